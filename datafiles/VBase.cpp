/*
 * Keeps numbered records of varying length in a pair of files: the .db file holds the records end
 * to end, the .p file a 4-byte little-endian start position for each. A record's length is not
 * stored; it is the distance to the next start, or to the end of the file for the last record.
 * Open picks how records are reached and notes it in iState, which ReadRec and UpdateRec go by.
 * Writers collect bytes in two pending buffers that Flush writes out, and Close finishes the job,
 * putting newly created files in place.
 */
#include "datafiles/VBase.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ByteOrder.h"
#include "common/strings/PathText.h"
#include "common/Portability.h"
#include "common/files/ReadAt.h"
#include "common/strings/NumberText.h"

// Joins a directory and a name unless the name is already absolute: a leading slash or backslash,
// or a colon as second character. Returns false, with the destination untouched, if the result
// does not fit.
bool PrependDirectory(char* destination, const char* directory, const char* name, size_t size)
{
    size_t nameLen = std::strlen(name);
    bool absolute = name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':');
    if (directory && *directory && !absolute) {
        size_t dirLen = std::strlen(directory);
        // Leaves room for a separator and the final zero. For "ab" and "c" the result ab/c needs 5
        // bytes: 2 + 1 + 1 is below a size of 5 but not below 4. The separator is counted even if
        // the directory already ends in one.
        if (dirLen + nameLen + 1 >= size)
            return false;
        std::memcpy(destination, directory, dirLen);
        size_t p = dirLen;
        char last = directory[dirLen - 1];
        if (last != '/' && last != '\\')
            destination[p++] = '/';
        std::memcpy(destination + p, name, nameLen + 1);
        return true;
    }
    if (nameLen >= size)
        return false;
    std::memcpy(destination, name, nameLen + 1);
    return true;
}

// The result is built in a string of its own, so the destination changes on success alone and may
// even be the same buffer as the name.
bool MakeQzPafName(char* destination, const char* name, const char* extension, const char* directory,
                   unsigned size)
{
    std::string result;
    if (directory && *directory) {
        std::string joined(size, '\0');
        if (!PrependDirectory(joined.data(), directory, name, size))
            return false;
        // Taken through c_str to end at the terminator; the string itself is size bytes long and
        // padded with zeros.
        result = joined.c_str();
    } else {
        result = name;
    }
    if (extension && *extension)
        result += extension;
    if (result.size() + 1 > size)
        return false;
    std::memcpy(destination, result.c_str(), result.size() + 1);
    return true;
}

namespace {

// Asks the descriptor, so the stream's position does not move.
bool FileSizeOf(FILE* f, int64_t& size)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0)
        return false;
    size = st.st_size;
    return true;
}

// Fewer bytes than expected count as failure. With a size of 0 there is nothing to read and the
// image is not touched.
bool ReadWhole(FILE* f, char* image, int64_t size)
{
    if (std::fseek(f, 0, SEEK_SET) != 0)
        return false;
    return size == 0 || std::fread(image, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
}

}  // namespace

VBase::VBase()
    : iState(state_closed), pRecordImage(nullptr), pOffsetImage(nullptr), pRecordFile(nullptr),
      pOffsetFile(nullptr), iRecordWritten(0), iOffsetWritten(0), bWriteFailed(false), iRecordSize(0),
      iOffsetSize(0), oMutex(QZMUTEX_DEFER),
      pRecordMapped(nullptr), pOffsetMapped(nullptr), pRecordCaller(nullptr), pOffsetCaller(nullptr), iMode(-1)
{
    sBaseName[0] = 0;
    sError[0] = 0;
}

// The result of Close is lost here. A writer who must know whether the last block reached the
// files has to call Close itself.
VBase::~VBase()
{
    Close();
}

// Reads errno, so it must run before any clean-up call that could change it; that is why callers
// fetch the code first and close files afterwards. Where no system call has failed, they set errno
// themselves.
int VBase::SetSystemError(int code, const char* path)
{
    // A long folder gives way before the file's name.
    CopyFittingPaths(sError, sizeof(sError), std::string(std::strerror(errno)) + ". " + path);
    return code;
}

int VBase::SetRecNoError(long n)
{
    ConcatStrings(sError, sizeof(sError), sBaseName, " RecNum ", n);
    return ERR_VBASE_INVALID_RECNO;
}

// Returns 0 or an error code with its text in sError for most failures. Two files of which either
// is empty also open with 0, but in state_empty, where no record can be read. In create and append
// modes iState stays state_closed, so such an object writes and does not read.
int VBase::Open(const char* baseName, open_mode mode, const char* mappingName)
{
    Close();
    iState = state_closed;
    sError[0] = 0;
    ConcatStrings(sBaseName, sizeof(sBaseName), baseName);
    // Set after the Close above, which resets it, and before the files are opened: Close later
    // uses it to recognise a create.
    iMode = mode;

    const char* offsetMode = "rb";
    const char* recordMode = "rb";
    if (mode == append) {
        offsetMode = recordMode = "ab";
    } else if (mode == update) {
        // Just the record file is opened for writing. An update keeps each record's length, so the
        // offsets never change.
        recordMode = "r+b";
    }

    char offsetPath[PATH_MAX];
    char recordPath[PATH_MAX];
    if (!MakeQzPafName(offsetPath, sBaseName, ".p", nullptr, sizeof(offsetPath)) ||
        !MakeQzPafName(recordPath, sBaseName, ".db", nullptr, sizeof(recordPath))) {
        errno = ENAMETOOLONG;
        return SetSystemError(ERR_VBASE_OPEN_PAF, sBaseName);
    }
    if (mode == create) {
        // New files beside the old ones, which stay whole for their readers
        // until Close puts the new ones in their place.
        if (!oNewOffsetFile.Open(offsetPath))
            return SetSystemError(ERR_VBASE_OPEN_PAF, offsetPath);
        if (!oNewRecordFile.Open(recordPath)) {
            // The message is made first, while errno still belongs to the failed open.
            int rc = SetSystemError(ERR_VBASE_OPEN_PAF, recordPath);
            oNewOffsetFile.Abandon();
            return rc;
        }
        // Borrowed streams: oNewOffsetFile and oNewRecordFile own them, so Close must drop these
        // pointers without calling fclose on them.
        pOffsetFile = oNewOffsetFile.f();
        pRecordFile = oNewRecordFile.f();
        iOffsetWritten = iRecordWritten = 0;
        bWriteFailed = false;
        return 0;
    }
    pOffsetFile = std::fopen(offsetPath, offsetMode);
    if (!pOffsetFile)
        return SetSystemError(ERR_VBASE_OPEN_PAF, offsetPath);
    pRecordFile = std::fopen(recordPath, recordMode);
    if (!pRecordFile) {
        int rc = SetSystemError(ERR_VBASE_OPEN_PAF, recordPath);
        std::fclose(pOffsetFile);
        pOffsetFile = nullptr;
        return rc;
    }
    if (mode == append) {
        // Records are added after what the files already hold.
        if (!FileSizeOf(pOffsetFile, iOffsetWritten) || !FileSizeOf(pRecordFile, iRecordWritten)) {
            int rc = SetSystemError(ERR_VBASE_OPEN_PAF, sBaseName);
            std::fclose(pOffsetFile);
            std::fclose(pRecordFile);
            pOffsetFile = pRecordFile = nullptr;
            return rc;
        }
        bWriteFailed = false;
        return 0;
    }

    // Nulling the members keeps a later Close from closing the same streams twice.
    auto closeStreams = [this] {
        if (pOffsetFile)
            std::fclose(pOffsetFile);
        if (pRecordFile)
            std::fclose(pRecordFile);
        pOffsetFile = pRecordFile = nullptr;
    };

    if (!FileSizeOf(pRecordFile, iRecordSize) || !FileSizeOf(pOffsetFile, iOffsetSize)) {
        int rc = SetSystemError(ERR_VBASE_FILE_READ, recordPath);
        closeStreams();
        return rc;
    }
    if (iRecordSize == 0 || iOffsetSize == 0) {
        iState = state_empty;
        closeStreams();
        return 0;
    }
    // Every entry is 4 bytes: an offset file of another length is damaged
    // (cut while written, or not an offset file at all).
    if (iOffsetSize % 4 != 0) {
        ConcatStrings(sError, sizeof(sError), "offset file not a whole number of entries. ", offsetPath);
        closeStreams();
        return ERR_VBASE_FILE_READ;
    }
    // Provisional for the memory and mapped modes, which replace it below once their data is
    // ready.
    iState = mode == update ? state_update : state_files;

    if (mode == read_memory || mode == memory) {
        pRecordImage = new (std::nothrow) char[static_cast<size_t>(iRecordSize)];
        pOffsetImage = new (std::nothrow) char[static_cast<size_t>(iOffsetSize)];
        if (!pRecordImage || !pOffsetImage) {
            delete[] pRecordImage;
            delete[] pOffsetImage;
            pRecordImage = pOffsetImage = nullptr;
            // Without enough memory, memory mode fails, while read_memory falls back: its streams
            // stay open, iState remains state_files and records are read from disk.
            if (mode == memory) {
                closeStreams();
                iState = state_closed;
                return ERR_VBASE_OUTOFMEMORY;
            }
        } else {
            const char* failed = nullptr;
            if (!ReadWhole(pRecordFile, pRecordImage, iRecordSize))
                failed = recordPath;
            else if (!ReadWhole(pOffsetFile, pOffsetImage, iOffsetSize))
                failed = offsetPath;
            if (failed) {
                int rc = SetSystemError(ERR_VBASE_FILE_READ, failed);
                closeStreams();
                delete[] pRecordImage;
                delete[] pOffsetImage;
                pRecordImage = pOffsetImage = nullptr;
                iState = state_closed;
                return rc;
            }
            // Both images are complete, so the files are no longer needed.
            closeStreams();
            iState = state_memory;
        }
    } else if (mode == mapped) {
        closeStreams();
        std::string name = mappingName ? mappingName : "";
        // The two mappings need different names: a mappingName of "X" gives "X_DB" and "X_P".
        int rc = oRecordMapping.Open(recordPath, (name + "_DB").c_str(), FILEMAPPING_READONLY, sError);
        if (rc == 0)
            rc = oOffsetMapping.Open(offsetPath, (name + "_P").c_str(), FILEMAPPING_READONLY, sError);
        if (rc != 0) {
            oRecordMapping.Close();
            oOffsetMapping.Close();
            iState = state_closed;
            return rc;
        }
        pRecordMapped = static_cast<const char*>(oRecordMapping.GetMemoryPointer());
        pOffsetMapped = static_cast<const char*>(oOffsetMapping.GetMemoryPointer());
        // The sizes the mappings were made with are the ones read against.
        iRecordSize = oRecordMapping.FileSize();
        iOffsetSize = oOffsetMapping.FileSize();
        // Checked again because the size now comes from the mapping, and the file may have changed
        // since it was measured above.
        if (iOffsetSize % 4 != 0) {
            ConcatStrings(sError, sizeof(sError), "offset file not a whole number of entries. ", offsetPath);
            oRecordMapping.Close();
            oOffsetMapping.Close();
            iState = state_closed;
            return ERR_VBASE_FILE_READ;
        }
        iState = state_mapped;
    }

    if (iState == state_files || iState == state_update)
        oMutex.Init(0);
    if (iState == state_files) {
        // Attached to the descriptors of the open streams, so Close releases these handles before
        // it closes the streams.
        oRecordHandles.Attach(fileno(pRecordFile));
        oOffsetHandles.Attach(fileno(pOffsetFile));
    }
    return 0;
}

// Serves records from two images that belong to the caller. The pointers are kept and nothing is
// copied, so both images must stay valid until Close or the next Open. Sizes below zero count as
// 0.
void VBase::SetMemoryLocation(const char* baseName, const void* recordImage, int recordSize, const void* offsetImage,
                              int offsetSize)
{
    Close();
    ConcatStrings(sBaseName, sizeof(sBaseName), baseName);
    // An offset image that is not a whole number of entries is damaged: it
    // is not served (every read gives ERR_VBASE_INVALID_RECNO).
    if (offsetSize > 0 && offsetSize % 4 != 0) {
        ConcatStrings(sError, sizeof(sError), "offset image not a whole number of entries. ", sBaseName);
        return;
    }
    pRecordCaller = static_cast<const char*>(recordImage);
    pOffsetCaller = static_cast<const char*>(offsetImage);
    iRecordSize = recordSize > 0 ? recordSize : 0;
    iOffsetSize = offsetSize > 0 ? offsetSize : 0;
    iState = state_caller_memory;
}

namespace {

// A block of this many bytes is written at once.
const size_t kWriteBlock = 1 << 20;

}  // namespace

// After a write that did not reach the disk whole: drops what is buffered and
// cuts both files back to the end of the last block written whole.
int VBase::WriteFailed()
{
    // Saved at once, as the truncating and seeking below may overwrite it.
    int saved = errno;
    // Bytes left in a stream's buffer would be written by a later flush or fclose, after the files
    // had been cut back.
    for (FILE* f : {pOffsetFile, pRecordFile}) {
        __fpurge(f);
        std::clearerr(f);
    }
    if (ftruncate(fileno(pOffsetFile), static_cast<off_t>(iOffsetWritten)) != 0 ||
        ftruncate(fileno(pRecordFile), static_cast<off_t>(iRecordWritten)) != 0) {
        // Nothing more can be done: the error below still tells the caller.
    }
    std::fseek(pOffsetFile, 0, SEEK_END);
    std::fseek(pRecordFile, 0, SEEK_END);
    oOffsetPending.clear();
    oRecordPending.clear();
    // The pending records are gone, so a later Flush can succeed with nothing to write. Close
    // looks at this flag to report the loss all the same.
    bWriteFailed = true;
    errno = saved ? saved : EIO;
    return SetSystemError(ERR_VBASE_FILE_WRITE, sBaseName);
}

// Moves the pending bytes of both buffers into the files as one block. On failure the whole block
// is dropped, including records for which AddRec had already returned 0.
int VBase::Flush()
{
    if (!Writing())
        return ERR_VBASE_SYS_OPENMODE;
    if (oOffsetPending.empty() && oRecordPending.empty())
        return 0;
    auto write = [](FILE* f, const std::vector<char>& bytes) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    };
    // The records before their offsets: an offset never points past the
    // records written.
    errno = 0;
    // errno is 0 beforehand so that WriteFailed can tell a short write without a cause and report
    // EIO. Each stream is flushed as well, because fwrite alone may leave the bytes in the
    // stream's buffer.
    if (!write(pRecordFile, oRecordPending) || std::fflush(pRecordFile) != 0 || !write(pOffsetFile, oOffsetPending) ||
        std::fflush(pOffsetFile) != 0)
        return WriteFailed();
    // The counters move after both files took the block whole. They are the lengths WriteFailed
    // cuts back to.
    iRecordWritten += static_cast<int64_t>(oRecordPending.size());
    iOffsetWritten += static_cast<int64_t>(oOffsetPending.size());
    oRecordPending.clear();
    oOffsetPending.clear();
    return 0;
}

// Adds a record at the end and stores where it starts. A return of 0 may mean no more than that
// the record is buffered; a write error can surface in a later AddRec, in Flush or in Close.
int VBase::AddRec(const char* data, unsigned length)
{
    if (!Writing())
        return ERR_VBASE_SYS_OPENMODE;
    // The start counts bytes still waiting as well: with 100 written and 20 pending, the new entry
    // is 120.
    const uint64_t recordEnd = static_cast<uint64_t>(iRecordWritten) + oRecordPending.size();
    // A position that does not fit in 32 bits cannot be stored.
    if (recordEnd > 0xFFFFFFFFull) {
        errno = EFBIG;
        return SetSystemError(ERR_VBASE_FILE_WRITE, sBaseName);
    }
    unsigned char entry[4];
    WriteLittleEndian32(entry, static_cast<unsigned int>(recordEnd));
    oOffsetPending.insert(oOffsetPending.end(), entry, entry + 4);
    if (length > 0)
        oRecordPending.insert(oRecordPending.end(), data, data + length);
    // Both buffers count together towards the block of 1048576 bytes, so even a long series of
    // empty records is written out in time.
    if (oRecordPending.size() + oOffsetPending.size() >= kWriteBlock)
        return Flush();
    return 0;
}

// Puts bytes before the first record without an offset entry. Records added later start behind
// them: after a header of 16 bytes, record 1 has offset 16. Pending bytes count as content too,
// and so does what an appended file already held.
int VBase::WriteHeader(const char* data, unsigned length)
{
    if (!Writing())
        return ERR_VBASE_SYS_OPENMODE;
    if (iOffsetWritten != 0 || iRecordWritten != 0 || !oOffsetPending.empty() || !oRecordPending.empty()) {
        ConcatStrings(sError, sizeof(sError), "ERR_VBASE_HEADER_NOTFIRST");
        return ERR_VBASE_HEADER_NOTFIRST;
    }
    if (length > 0)
        oRecordPending.insert(oRecordPending.end(), data, data + length);
    return Flush();
}

// Adds bytes after the last record without an offset entry. Nothing in the files marks where they
// begin, so a reader has to pass their length as tailLength, or they are taken for part of the
// last record.
int VBase::WriteTailer(const char* data, unsigned length)
{
    if (!Writing())
        return ERR_VBASE_SYS_OPENMODE;
    if (length > 0)
        oRecordPending.insert(oRecordPending.end(), data, data + length);
    return Flush();
}

// Derived from the size of the offset file, 4 bytes to a record. It is 0 for closed and empty
// states, and while writing, since iState is then state_closed.
long VBase::RecCount() const
{
    switch (iState) {
    case state_files:
    case state_mapped:
    case state_memory:
    case state_caller_memory:
    case state_update:
        return static_cast<long>(iOffsetSize / 4);
    default:
        return 0;
    }
}

// Turns offsets into a start and a length, and refuses any that do not lie in order within the
// record data. Equal offsets are valid and mean an empty record.
bool VBase::Locate(uint32_t start, bool hasEnd, uint32_t end, int tailLength, uint32_t& outStart,
                   uint32_t& outLength) const
{
    if (!hasEnd) {
        // The last record ends where the tailer begins. With 120 bytes of data, a tail of 10 and a
        // start of 90, the end is 110 and the length 20. A tail longer than the data gives an end
        // of 0.
        int64_t e = iRecordSize - (tailLength > 0 ? tailLength : 0);
        if (e < 0)
            e = 0;
        end = static_cast<uint32_t>(e);
    }
    if (start > iRecordSize || end > iRecordSize || end < start)
        return false;
    outStart = start;
    outLength = end - start;
    return true;
}

// Reads the offset entries of record n (and of the next one when there is one)
// from the offset file and locates the record; the caller holds the mutex.
int VBase::LocateOnDisk(long n, bool hasNext, int tailLength, uint32_t& start, uint32_t& length)
{
    unsigned char entries[8];
    // One read fetches the record's start and its end together, since the end is the next entry.
    size_t want = hasNext ? 8 : 4;
    const int fd = iState == state_files ? oOffsetHandles.Fd() : fileno(pOffsetFile);
    const long long got = ReadAtFd(fd, entries, want, 4 * static_cast<uint64_t>(n - 1));
    if (got != static_cast<long long>(want)) {
        // A short read sets no errno, so the message would otherwise show an unrelated error.
        if (got >= 0)
            errno = EIO;
        return SetSystemError(ERR_VBASE_FILE_READ, sBaseName);
    }
    uint32_t next = hasNext ? ReadLittleEndian32(entries + 4) : 0;
    if (!Locate(ReadLittleEndian32(entries), hasNext, next, tailLength, start, length)) {
        ConcatStrings(sError, sizeof(sError), sBaseName, " RecNum ", n);
        return ERR_VBASE_FILE_READ;
    }
    return 0;
}

// Copies record n, counted from 1, and up to tailLength bytes that follow it. recordLength
// receives the record's own length, not the number of bytes copied: for a length of 20, a tail of
// 4 and a large buffer, 24 bytes are copied and 20 is reported. A small buffer gets the first part
// without an error, so callers must compare the two. No terminator is added, and recordLength is
// left unset on failure.
int VBase::ReadRec(long n, char* buffer, int bufferSize, int tailLength, int* recordLength)
{
    long i = n - 1;
    if (i < 0 || static_cast<int64_t>(i) * 4 >= iOffsetSize)
        return SetRecNoError(n);
    const int tail = tailLength > 0 ? tailLength : 0;
    const size_t room = bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0;
    uint32_t start = 0, length = 0;
    // With 12 bytes of offsets, record 2 has a next entry (8 < 12) and record 3 does not (12 < 12
    // is false).
    const bool hasNext = static_cast<int64_t>(i + 1) * 4 < iOffsetSize;

    if (iState == state_mapped || iState == state_memory || iState == state_caller_memory) {
        const char* records = iState == state_mapped   ? pRecordMapped
                              : iState == state_memory ? pRecordImage
                                                       : pRecordCaller;
        const char* offsets = iState == state_mapped   ? pOffsetMapped
                              : iState == state_memory ? pOffsetImage
                                                       : pOffsetCaller;
        if (!records || !offsets) {
            ConcatStrings(sError, sizeof(sError), sBaseName);
            return ERR_VBASE_SYS_OPENMODE;
        }
        uint32_t first = ReadLittleEndian32(offsets + 4 * i);
        uint32_t next = hasNext ? ReadLittleEndian32(offsets + 4 * (i + 1)) : 0;
        if (!Locate(first, hasNext, next, tail, start, length)) {
            ConcatStrings(sError, sizeof(sError), sBaseName, " RecNum ", n);
            return ERR_VBASE_FILE_READ;
        }
        size_t copy = static_cast<size_t>(length) + tail;
        // The tail asked for may reach past the data. Locate has made sure that start is not above
        // iRecordSize, so the difference cannot be negative.
        if (copy > static_cast<size_t>(iRecordSize - start))
            copy = static_cast<size_t>(iRecordSize - start);
        if (copy > room)
            copy = room;
        if (copy)
            std::memcpy(buffer, records + start, copy);
    } else if (iState == state_files || iState == state_update) {
        if (!pRecordFile || !pOffsetFile) {
            ConcatStrings(sError, sizeof(sError), sBaseName);
            return ERR_VBASE_SYS_OPENMODE;
        }
        // Positional reads: readers of a file opened for reading share no
        // file position and take no lock; only a file open for update waits
        // for a record being rewritten.
        QZScopedLock lock(oMutex, false);
        if (iState == state_update)
            lock.Lock();
        int rc = LocateOnDisk(n, hasNext, tail, start, length);
        if (rc)
            return rc;
        size_t copy = static_cast<size_t>(length) + tail;
        if (copy > static_cast<size_t>(iRecordSize - start))
            copy = static_cast<size_t>(iRecordSize - start);
        if (copy > room)
            copy = room;
        // A read that comes back short (the file was cut, or the disk failed)
        // is an error: the caller's buffer would hold stale bytes.
        if (copy) {
            const int fd = iState == state_files ? oRecordHandles.Fd() : fileno(pRecordFile);
            const long long got = ReadAtFd(fd, buffer, copy, start);
            if (got != static_cast<long long>(copy)) {
                if (got >= 0)
                    errno = EIO;
                return SetSystemError(ERR_VBASE_FILE_READ, sBaseName);
            }
        }
    } else {
        // Closed, or an open that was refused: no record is served, and none
        // may pass for an empty one.
        ConcatStrings(sError, sizeof(sError), sBaseName);
        return ERR_VBASE_SYS_OPENMODE;
    }
    if (recordLength)
        *recordLength = static_cast<int>(length);
    return 0;
}

// Overwrites a record in place. The new data must have exactly the old length, or the starts of
// all later records would be wrong.
int VBase::UpdateRec(long n, const char* data, int length, int tailLength)
{
    if (iState != state_update)
        return ERR_VBASE_SYS_OPENMODE;
    long i = n - 1;
    if (i < 0 || static_cast<int64_t>(i) * 4 >= iOffsetSize)
        return SetRecNoError(n);
    if (!pRecordFile || !pOffsetFile) {
        ConcatStrings(sError, sizeof(sError), sBaseName);
        return ERR_VBASE_SYS_OPENMODE;
    }
    // Held from the look-up to the flush, so that ReadRec in update mode sees a record either
    // before or after the change.
    QZScopedLock lock(oMutex, true);
    const bool hasNext = static_cast<int64_t>(i + 1) * 4 < iOffsetSize;
    uint32_t start = 0, recLength = 0;
    int rc = LocateOnDisk(n, hasNext, tailLength > 0 ? tailLength : 0, start, recLength);
    if (rc)
        return rc;
    // For the last record this depends on tailLength: with 120 bytes of data and a start of 90, a
    // length of 20 is accepted with a tail of 10 and refused with a tail of 0.
    if (length < 0 || recLength != static_cast<uint32_t>(length))
        return ERR_VBASE_UPDATE_LENGTH;
    if (std::fseek(pRecordFile, start, SEEK_SET) != 0 ||
        (length > 0 && std::fwrite(data, 1, static_cast<size_t>(length), pRecordFile) != static_cast<size_t>(length)) ||
        std::fflush(pRecordFile) != 0) {
        std::clearerr(pRecordFile);
        return SetSystemError(ERR_VBASE_FILE_WRITE, sBaseName);
    }
    return 0;
}

// Writes what is pending, then releases everything and returns to the closed state. The release
// goes on even after an error, so the object can be opened again. Calling it twice does no harm.
// For a writer the result is the final word on whether the data was stored.
int VBase::Close()
{
    int rc = 0;
    if (Writing()) {
        rc = Flush();
        if (rc == 0 && bWriteFailed)
            rc = ERR_VBASE_FILE_WRITE;
    }
    if (iMode == create && oNewRecordFile.IsOpen()) {
        // The records before the offsets, as when writing blocks.
        pOffsetFile = pRecordFile = nullptr;
        // After a failed write neither file is committed. If the record file cannot be committed,
        // the offset file is not tried.
        if (rc == 0 && (!oNewRecordFile.Commit() || !oNewOffsetFile.Commit()))
            rc = SetSystemError(ERR_VBASE_FILE_WRITE, sBaseName);
        oNewRecordFile.Abandon();
        oNewOffsetFile.Abandon();
    }
    // Released before the fclose calls below end the descriptors they were attached to.
    oRecordHandles.Release();
    oOffsetHandles.Release();
    if (pOffsetFile)
        std::fclose(pOffsetFile);
    if (pRecordFile)
        std::fclose(pRecordFile);
    pOffsetFile = pRecordFile = nullptr;
    oOffsetPending.clear();
    oRecordPending.clear();
    // clear keeps the capacity, which may be a megabyte or more after writing, so the buffers are
    // asked to give it back.
    oOffsetPending.shrink_to_fit();
    oRecordPending.shrink_to_fit();
    iOffsetWritten = iRecordWritten = 0;
    bWriteFailed = false;
    oRecordMapping.Close();
    oOffsetMapping.Close();
    pRecordMapped = pOffsetMapped = nullptr;
    // These images were allocated by Open. The caller's images are merely forgotten two steps
    // below, never deleted.
    delete[] pRecordImage;
    delete[] pOffsetImage;
    pRecordImage = pOffsetImage = nullptr;
    pRecordCaller = pOffsetCaller = nullptr;
    oMutex.Delete();
    iRecordSize = iOffsetSize = 0;
    iState = state_closed;
    iMode = -1;
    // sError and sBaseName are left as they were, so the reason for a failed Close can still be
    // read.
    return rc;
}

// Gives the text of the last failure that set one. Some codes, such as ERR_VBASE_UPDATE_LENGTH,
// set none, and a successful read does not clear it, so the text means something right after a
// failing call that sets it.
char* VBase::GetLastErrorMessage(char* buffer, size_t size) const
{
    QZ_strcpy(buffer, sError, size);
    return buffer;
}
