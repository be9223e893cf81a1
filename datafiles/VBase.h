#pragma once

// VBase: a container of variable-length records numbered from 1, kept in two
// files with one base name: the record file (".db") holds the records one
// after another, optionally after a header and before a tailer; the offset
// file (".p") holds each record's position in the record file as a 32-bit
// little-endian number. Positions are 32-bit: a container stays below 4 GiB.

#include <climits>
#include <cstdint>
#include <cstdio>

#include <vector>

#include "common/files/FileMapping.h"
#include "common/files/ReplacingFile.h"
#include "common/files/ThreadHandles.h"
#include "common/threads/QZMutex.h"

inline constexpr int ERR_VBASE_OPEN_PAF = 810;          // a file cannot be opened
inline constexpr int ERR_VBASE_INVALID_RECNO = 811;     // record number out of range
inline constexpr int ERR_VBASE_SYS_OPENMODE = 812;      // the operation does not fit the state
inline constexpr int ERR_VBASE_HEADER_NOTFIRST = 813;   // header written after other bytes
inline constexpr int ERR_VBASE_OUTOFMEMORY = 814;       // images not allocated in mode 3
inline constexpr int ERR_VBASE_FILE_READ = 815;         // a file not read whole, a damaged offset file, or offsets outside the record file
inline constexpr int ERR_VBASE_MUTEX_INIT = 816;        // not returned: the mutex throws
inline constexpr int ERR_VBASE_MUTEX_LOCK = 817;        // not returned
inline constexpr int ERR_VBASE_MUTEX_UNLOCK = 818;      // not returned
inline constexpr int ERR_VBASE_UPDATE_LENGTH = 819;     // update with a length other than the record's
inline constexpr int ERR_VBASE_FILE_WRITE = 823;        // a write failed (nothing of the record kept)

// Joins a directory and a file name with "/" (unless the directory ends in a
// slash or backslash); the name alone when the directory is null or empty or
// the name is absolute. False, writing nothing, when the result does not fit.
bool PrependDirectory(char* destination, const char* directory, const char* name, size_t size);

// The name of a data file: the directory and the name joined, then the
// extension appended when given. False when it does not fit in size bytes.
bool MakeQzPafName(char* destination, const char* name, const char* extension, const char* directory,
                   unsigned size);

class VBase : private QZNonCopyable {
public:
    enum open_mode {
        create = 0,       // "wb", "wb": writing
        read = 1,         // through the two streams under the mutex
        read_memory = 2,  // whole in memory, else through the streams
        memory = 3,       // whole in memory
        mapped = 4,       // mapped read-only
        update = 5,       // records can be overwritten in place
        append = 6,       // "ab", "ab": writing
    };
    enum state {
        state_closed = 0,  // closed or writing
        state_empty = 1,
        state_files = 2,
        state_mapped = 3,
        state_memory = 4,
        state_caller_memory = 5,
        state_update = 7,
    };

    VBase();
    ~VBase();

    // The mapping name is used by mode 4.
    int Open(const char* baseName, open_mode mode, const char* mappingName = nullptr);
    // Reads from two images that the caller keeps alive until Close.
    void SetMemoryLocation(const char* baseName, const void* recordImage, int recordSize, const void* offsetImage,
                           int offsetSize);

    // Writing, in the create and append modes. The bytes are gathered in
    // memory and written in large blocks (Flush, when a block is full, and
    // Close); each block is checked: when it does not reach the disk whole,
    // the call gives ERR_VBASE_FILE_WRITE and both files are cut back to the
    // end of the last block written whole, so that they always agree. Create
    // mode writes temporary files beside the targets and renames them over
    // the targets at Close; after a failed write Close removes them instead,
    // so a failed build leaves the previous container as it was.
    int AddRec(const char* data, unsigned length);
    int WriteHeader(const char* data, unsigned length);
    int WriteTailer(const char* data, unsigned length);
    int Flush();

    long RecCount() const;
    // Copies record n and the tailLength bytes after it (the start of the next
    // record, or the tailer), at most bufferSize bytes; *recordLength receives
    // the record's own length.
    int ReadRec(long n, char* buffer, int bufferSize, int tailLength, int* recordLength);
    int UpdateRec(long n, const char* data, int length, int tailLength);
    // Releases everything. After writing: 0 when every byte was written (and,
    // in create mode, the new files took the place of the old), else
    // ERR_VBASE_FILE_WRITE; 0 in the other modes.
    int Close();

    char* GetLastErrorMessage(char* buffer, size_t size) const;
    int State() const { return iState; }

private:
    int SetSystemError(int code, const char* path);
    int SetRecNoError(long n);
    int WriteFailed();
    bool Writing() const { return (iMode == create || iMode == append) && pRecordFile && pOffsetFile; }
    // Start and length of record i (0-based) from the offset entries; false
    // when the entries point outside the record file.
    bool Locate(uint32_t start, bool hasEnd, uint32_t end, int tailLength, uint32_t& outStart,
                uint32_t& outLength) const;
    int LocateOnDisk(long n, bool hasNext, int tailLength, uint32_t& start, uint32_t& length);

    int iState;
    char sBaseName[PATH_MAX];
    char* pRecordImage;
    char* pOffsetImage;
    FILE* pRecordFile;
    FILE* pOffsetFile;
    // Writing: the bytes not yet written, the lengths of both files up to the
    // last block written whole, and whether a write failed.
    std::vector<char> oRecordPending;
    std::vector<char> oOffsetPending;
    int64_t iRecordWritten;
    int64_t iOffsetWritten;
    bool bWriteFailed;
    ReplacingFile oNewRecordFile;
    ReplacingFile oNewOffsetFile;
    int64_t iRecordSize;
    int64_t iOffsetSize;
    char sError[256];
    QZMutex oMutex;
    FileMapping oRecordMapping;
    FileMapping oOffsetMapping;
    const char* pRecordMapped;
    const char* pOffsetMapped;
    const char* pRecordCaller;
    const char* pOffsetCaller;
    int iMode;
    // Opened for reading: each reading thread's own handles of the two files.
    ThreadHandles oRecordHandles;
    ThreadHandles oOffsetHandles;
};
