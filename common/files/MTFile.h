#pragma once

// A read-only data file that many threads read at random offsets at once.

#include <climits>
#include <cstdio>
#include <ctime>

#include "common/files/FileMapping.h"
#include "common/files/ThreadHandles.h"
#include "common/threads/QZMutex.h"

enum OpenPafType {
    OpenPafType_Disk = 1,         // kept open; each read is one positional read of the file
    OpenPafType_Memory = 2,       // read whole into memory at open
    OpenPafType_Mapped = 3,       // mapped into memory read-only
    OpenPafType_SharedMemory = 4  // an image supplied by the caller (SetMemoryLocation)
};

inline constexpr int ERR_FILEREADING_SEEK = 4020;
inline constexpr int ERR_FILEREADING_READ = 4021;
inline constexpr int ERR_FILEREADING_INVALID_POSITION = 4022;
inline constexpr int ERR_FILEREADING_FILENOTOPEN = 4023;
inline constexpr int ERR_FILEREADING_SYS = 4024;
inline constexpr int ERR_FILEREADING_OPEN = 4025;  // text "Open file error"
inline constexpr int ERR_FILEREADING_INVALID_OPTION = 4026;
inline constexpr int ERR_FILEREADING_READ_EOF = 4027;

class MTFile : private QZNonCopyable {
  public:
    MTFile();
    ~MTFile();

    // 0 or an error code. When error is given it is emptied first and
    // receives the reason of a failure, cut to errorSize.
    int Open(const char* path, OpenPafType type, const char* mappingName = nullptr, char* error = nullptr,
             size_t errorSize = 0);
    // Copies length bytes from offset into buffer. A read that runs past the
    // end gives 4027 without a count pointer; with one, the read is shortened
    // to the end and the number of bytes copied is stored through it.
    int Read(void* buffer, int offset, int length, int* count = nullptr);
    // Serves later reads from an image that the caller owns and keeps alive
    // and unchanged until the file is closed.
    void SetMemoryLocation(const char* path, const char* memory, int size);
    void Close();
    // Mapped mode: 0 while the file still holds every mapped byte, 4021 when
    // it was cut in place since it was opened (reading it would end the
    // process). Costs one system call; readers call it where that is cheap
    // beside their work. 0 in the other modes.
    int CheckMapping() const;

    int FileSize() const { return iSize; }
    OpenPafType GetOpenType() const;
    bool IsOpen() const { return iMode != 0; }

  private:
    FILE* pStream;
    unsigned int iMode;
    char* pMemory;
    const char* pMapped;
    int iSize;
    time_t tModified;
    char sPath[PATH_MAX];
    const char* pCallerMemory;
    FileMapping oMapping;
    // Disk mode: each reading thread's own handle of the file.
    ThreadHandles oHandles;
};
