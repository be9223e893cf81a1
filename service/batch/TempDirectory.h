#pragma once

// The work directory of one upload: its files are deleted and the directory
// removed when the object goes.

#include <string>

class TempDirectory {
  public:
    explicit TempDirectory(std::string path) : path(std::move(path)) {}
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path; }

  private:
    std::string path;
};
