#pragma once

// A file written under a temporary name of its own beside its target and
// renamed over the target only when complete, so that readers of the target
// never see a partly written file and a failed write keeps the old one.

#include <cstdio>
#include <string>

#include "common/threads/QZNonCopyable.h"

class UniqueTempFile : private QZNonCopyable {
  public:
    // Creates target + "." + process id + "." + a counter + ".tmp" exclusively
    // (no other writer, in this process or another, has that name).
    explicit UniqueTempFile(const std::string& target);
    // Removes the temporary file unless it was committed.
    ~UniqueTempFile();

    bool IsOpen() const { return pFile != nullptr; }
    FILE* f() const { return pFile; }
    const std::string& Path() const { return sPath; }
    // Flushes and closes the file and renames it over the target: false when
    // a write failed or either step fails (the temporary file is then removed).
    bool Commit(const std::string& target);

  private:
    FILE* pFile = nullptr;
    std::string sPath;
};
