#pragma once
// The output file of a batch run. A regular file is written as a replacing
// file (a temporary file beside it, "<name>.<pid>.<n>.tmp") and takes its name
// only when the run completes, so that a run that fails, is killed or fills
// the disk never leaves a partial output that looks finished under the final
// name (an earlier file of that name stays as it was). The new file keeps the
// mode of the file it replaces, and a symbolic link keeps pointing at it. An
// output that is not a regular file (a device, a pipe) is written in place, as
// is a file in a folder where no temporary file can be made.

#include <cstdio>
#include <string>

#include "common/files/ReplacingFile.h"
#include "common/threads/QZNonCopyable.h"

class TormicOutput : private QZNonCopyable {
  public:
    TormicOutput() = default;
    // A file that was not committed is removed.
    ~TormicOutput() { Discard(); }

    // Opens the output for writing; on failure prints the system's message
    // for the path and returns null.
    FILE* Open(const std::string& path);
    FILE* f() const { return pInPlace ? pInPlace : oReplacing.f(); }
    // Writes out what is buffered, closes the file and gives it its name;
    // false, with a message, when any of that fails (the temporary file is
    // then removed).
    bool Commit();
    // Closes the file; a temporary file is removed.
    void Discard();

  private:
    ReplacingFile oReplacing;
    FILE* pInPlace = nullptr;  // an output written in place
};
