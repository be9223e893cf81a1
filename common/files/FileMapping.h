#pragma once

// Maps a whole file into memory.

#include "common/threads/QZNonCopyable.h"

inline constexpr int ERR_FILEMAPPING_OPENFILEMAPPING = 4002;
inline constexpr int ERR_FILEMAPPING_CREATEFILE = 4003;         // the file cannot be opened
inline constexpr int ERR_FILEMAPPING_CREATEFILEMAPPING = 4004;  // the mapping fails
inline constexpr int ERR_FILEMAPPING_MAPVIEWOFFILE = 4005;
inline constexpr int ERR_FILEMAPPING_NOTSUPPORTED = 4006;
inline constexpr int ERR_FILEMAPPING_STAT = 4007;  // the file's status cannot be read
inline constexpr int ERR_FILEMAPPING_DACL = 4008;
inline constexpr int ERR_FILEMAPPING_INIT_SD = 4009;
inline constexpr int ERR_FILEMAPPING_SET_SD_DACL = 4010;

// Flags of FileMapping::Open.
enum {
    FILEMAPPING_READONLY = 1,          // else read and write
    FILEMAPPING_REMOVE_AFTER_OPEN = 4  // the file disappears when the mapping is closed
};

class FileMapping : private QZNonCopyable {
  public:
    FileMapping() : iFd(-1), iSize(0), pAddress(nullptr) {}
    ~FileMapping() { Close(); }

    // Maps the whole file: 0, 4003, 4007 or 4004. The mapping name has no
    // effect here. When error is given (at least 256 bytes) it receives the
    // system's error text of a failure.
    int Open(const char* path, const char* mappingName, int flags, char* error);
    void Close();

    void* GetMemoryPointer() { return pAddress; }
    const void* GetMemoryPointer() const { return pAddress; }
    bool FileIsOpen() const { return pAddress != nullptr; }
    int FileSize() const { return iSize; }
    // False when the mapped file was cut since it was mapped, so that reading
    // its last mapped pages would fault (one fstat; true when nothing is mapped).
    bool StillWhole() const;

  private:
    int iFd;
    int iSize;
    void* pAddress;
};
