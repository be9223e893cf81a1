#pragma once

// Writes a data file anew without touching an existing file of that name until
// the new one is whole: the bytes go to a temporary file beside the target,
// and Commit renames it over the target. A reader that has the old file open or
// mapped keeps its old image; a writer that fails, is killed or is destroyed
// before Commit leaves the target as it was and no temporary file behind
// (a killed process can leave one, named "<target>.<pid>.<n>.tmp"; one that
// ends itself at once calls RemoveAllTemporary first).

#include <cstdio>
#include <string>

#include "common/threads/QZNonCopyable.h"

class ReplacingFile : private QZNonCopyable {
  public:
    ReplacingFile() : pFile(nullptr) {}
    ~ReplacingFile() { Abandon(); }

    // Creates the temporary file for the target (binary, written from the
    // start; a writer may also read its own bytes back, and a scratch file is
    // simply never committed). False with errno set when it cannot be created.
    bool Open(const std::string& target);
    FILE* f() const { return pFile; }
    bool IsOpen() const { return pFile != nullptr; }
    const std::string& Target() const { return sTarget; }
    const std::string& TempPath() const { return sTemp; }

    // Writes what is buffered, checks that every write reached the file and
    // renames the temporary file over the target. False, with the temporary
    // file removed and the target untouched, when any of that fails (errno
    // tells why).
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon();

    // Removes the temporary file of every writer still open in this process,
    // for a process about to end at once (_exit) without its destructors: the
    // targets stay as they were.
    static void RemoveAllTemporary();

  private:
    FILE* pFile;
    std::string sTarget;
    std::string sTemp;
};
