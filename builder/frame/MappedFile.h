#pragma once

// A whole file mapped read-only into memory, of any size (an empty file maps
// to no bytes).

#include <cstddef>
#include <string>

class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { Close(); }

    // 0, or 4003 (cannot be opened), 4007 (no status) or 4004 (cannot be
    // mapped), with the system's reason in error.
    int Open(const std::string& path, std::string& error);
    void Close();
    const char* Data() const { return pData; }
    size_t Size() const { return iSize; }

  private:
    const char* pData = nullptr;
    size_t iSize = 0;
};
