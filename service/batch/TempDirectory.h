#pragma once

// The work directory of one upload: its files are deleted and the directory
// removed when the object goes. A descriptor that holds the directory's lock
// (what tells a running service's directory from one a killed service left)
// is closed after the removal.

#include <string>

class TempDirectory {
  public:
    explicit TempDirectory(std::string path, int lockFd = -1) : path(std::move(path)), lockFd(lockFd) {}
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path; }

  private:
    std::string path;
    int lockFd;
};
