/*
 * Serves reads at any offset from a file on disk, a heap copy, a mapping or a caller's image. Open
 * and SetMemoryLocation first close what was open, then set the source and iMode, which Read
 * switches on and where 0 means closed. Read checks the range once against the size noted at open,
 * whatever the source, and then copies. These members change without a lock, so opening and
 * closing must not run beside reads.
 */
#include "common/files/MTFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/Portability.h"
#include "common/files/ReadAt.h"
#include "common/strings/NumberText.h"

MTFile::MTFile()
    : pStream(nullptr),
      iMode(0),
      pMemory(nullptr),
      pMapped(nullptr),
      iSize(0),
      tModified(0),
      sPath(),
      pCallerMemory(nullptr) {}

MTFile::~MTFile() {
    Close();
}

int MTFile::Open(const char* path, OpenPafType type, const char* mappingName, char* error, size_t errorSize) {
    if (error && errorSize > 0) error[0] = 0;
    Close();
    // A caller's image comes in through SetMemoryLocation instead. Close has already run, so the
    // object stays closed.
    if (type == OpenPafType_SharedMemory) return ERR_FILEREADING_INVALID_OPTION;

    FILE* stream = fopen(path, "rb");
    if (!stream) {
        if (error && errorSize > 0) {
            char text[256];
            ConcatStrings(error, errorSize, strerror_r(errno, text, sizeof text), ". ", path);
        }
        return ERR_FILEREADING_OPEN;
    }

    long long size;
    struct stat st;
    if (fstat(fileno(stream), &st) == 0) {
        size = (long long)st.st_size;
        tModified = st.st_mtime;
    } else {
        // This moves the stream to its end, which is why memory mode rewinds before reading.
        fseeko(stream, 0, SEEK_END);
        size = (long long)ftello(stream);
        tModified = 0;
    }
    // Sizes and offsets are 32-bit: a file of 2 GiB or more cannot be served.
    if (size < 0 || size > INT_MAX) {
        fclose(stream);
        tModified = 0;
        if (error && errorSize > 0) ConcatStrings(error, errorSize, "File too large", ". ", path);
        return ERR_FILEREADING_OPEN;
    }
    pStream = stream;
    // Disk mode is the default: a type that matches neither branch below, such as 9, stays in it.
    iMode = OpenPafType_Disk;
    iSize = (int)size;
    QZ_strcpy(sPath, path, sizeof sPath);

    if (type == OpenPafType_Mapped) {
        // The mapping opens the path itself, so the stream is no longer needed. With iMode back at
        // 0, a failed mapping leaves the object closed.
        fclose(pStream);
        pStream = nullptr;
        iMode = 0;
        char mapError[256] = "";
        int rc = oMapping.Open(path, mappingName, FILEMAPPING_READONLY | 2, mapError);
        if (rc != 0) {
            if (error && errorSize > 0) QZ_strcpy(error, mapError, errorSize);
            return rc;
        }
        pMapped = static_cast<const char*>(oMapping.GetMemoryPointer());
        iMode = OpenPafType_Mapped;
        return 0;
    }

    if (type == OpenPafType_Memory) {
        pMemory = new char[iSize > 0 ? iSize : 1];
        rewind(pStream);
        size_t got = fread(pMemory, 1, (size_t)iSize, pStream);
        fclose(pStream);
        pStream = nullptr;
        // The file became shorter after its size was taken. The partial image is dropped rather
        // than served.
        if (got != (size_t)iSize) {
            delete[] pMemory;
            pMemory = nullptr;
            iMode = 0;
            return ERR_FILEREADING_READ;
        }
        iMode = OpenPafType_Memory;
        return 0;
    }

    oHandles.Attach(fileno(pStream));
    return 0;
}

int MTFile::Read(void* buffer, int offset, int length, int* count) {
    if (iMode == 0) return ERR_FILEREADING_FILENOTOPEN;
    if (offset < 0 || length < 0) return ERR_FILEREADING_INVALID_POSITION;
    // The sum is taken in 64 bits, as offset 2147483647 plus 10 would overflow an int. For a size
    // of 100, offset 95 with length 10 is shortened to 5, offset 100 to 0, and offset 101 gives -1
    // and is refused. A read that fits leaves count untouched.
    if ((long long)offset + length > iSize) {
        if (!count) return ERR_FILEREADING_READ_EOF;
        length = iSize - offset;
        if (length < 0) return ERR_FILEREADING_INVALID_POSITION;
        *count = length;
    }

    switch (iMode) {
        case OpenPafType_Disk: {
            // A positional read: threads reading the file at once share no
            // position and wait for no lock.
            long long got = ReadAtFd(oHandles.Fd(), buffer, (size_t)length, (uint64_t)offset);
            if (got < 0) return ERR_FILEREADING_READ;
            if (got < length) {
                // The file ended early (it changed on disk). Never report success
                // for a buffer left partly unfilled: with a count pointer the
                // caller learns how much arrived, else the read fails.
                if (!count) return ERR_FILEREADING_READ;
                *count = (int)got;
            }
            return 0;
        }
        case OpenPafType_Memory:
            memcpy(buffer, pMemory + offset, (size_t)length);
            return 0;
        case OpenPafType_Mapped:
            memcpy(buffer, pMapped + offset, (size_t)length);
            return 0;
        case OpenPafType_SharedMemory:
            memcpy(buffer, pCallerMemory + offset, (size_t)length);
            return 0;
        default:
            return ERR_FILEREADING_SYS;
    }
}

void MTFile::SetMemoryLocation(const char* path, const char* memory, int size) {
    Close();
    pCallerMemory = memory;
    iSize = size;
    tModified = 0;
    if (path) QZ_strcpy(sPath, path, sizeof sPath);
    // A null or empty image leaves the object closed, whereas an empty file opens in disk and
    // memory mode.
    iMode = (memory && size != 0) ? OpenPafType_SharedMemory : 0;
}

void MTFile::Close() {
    // The handles go first, while the stream whose descriptor they were attached to is still open.
    oHandles.Release();
    if (pStream) {
        fclose(pStream);
        pStream = nullptr;
    }
    delete[] pMemory;
    pMemory = nullptr;
    oMapping.Close();
    iMode = 0;
    pMapped = nullptr;
    pCallerMemory = nullptr;
}

int MTFile::CheckMapping() const {
    if (iMode != OpenPafType_Mapped || oMapping.StillWhole()) return 0;
    return ERR_FILEREADING_READ;
}

OpenPafType MTFile::GetOpenType() const {
    // A closed object and a caller's image both report disk mode, so IsOpen must be asked
    // separately.
    if (iMode == OpenPafType_Memory) return OpenPafType_Memory;
    if (iMode == OpenPafType_Mapped) return OpenPafType_Mapped;
    return OpenPafType_Disk;
}
