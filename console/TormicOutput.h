#pragma once
// The output file of a batch run. A regular file is written under a
// temporary name beside it ("<name>.partial-XXXXXX") and takes its name only
// when the run completes, so that a run that fails, is killed or fills the
// disk never leaves a partial output that looks finished under the final name
// (an earlier file of that name stays as it was). An output that is not a
// regular file (a device, a pipe) is written in place, as is a file in a
// folder where no temporary file can be made.

#include <cstdio>
#include <string>

#include "common/threads/QZNonCopyable.h"

class TormicOutput : private QZNonCopyable {
  public:
    TormicOutput() = default;
    // A file that was not committed is removed.
    ~TormicOutput();

    // Opens the output for writing; on failure prints the system's message
    // for the path and returns null.
    FILE* Open(const std::string& path);
    FILE* f() const { return pFile; }
    // Writes out what is buffered, closes the file and gives it its name;
    // false, with a message, when any of that fails (the temporary file is
    // then removed).
    bool Commit();
    // Closes the file and removes the temporary file.
    void Discard();
    // The name being written: the temporary one, or the final one in place.
    const std::string& WritingPath() const { return sWriting; }

  private:
    FILE* pFile = nullptr;
    std::string sFinal;    // where the output goes (a symbolic link's target)
    std::string sWriting;  // the temporary name, or sFinal when written in place
};
