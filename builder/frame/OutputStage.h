#pragma once

// The final files of a build (databases, indexes, the version file) written
// under temporary names and put in place together at the end, so that a build
// that fails leaves the set it replaces as it was.
//
// A writer asks WritePath for the name to write a target under, and calls
// Finish when the file is whole (or Discard when it is not). Outside a held
// build Finish renames the file over its target at once; while a build holds
// (Begin), the files wait under their temporary names until Commit renames
// them all, or Abandon removes them. Steps that read a file of the build use
// ReadPath, which names the waiting file while there is one.
// One build at a time per process (the builder is single-threaded).

#include <string>

class OutputStage {
  public:
    static void Begin();
    static bool Holding();
    // "<name>.stage-<pid><extension>": the name the target is written under.
    static std::string WritePath(const std::string& target);
    // The waiting file of the target, the target itself when none waits, or
    // an empty name when the build removes it.
    static std::string ReadPath(const std::string& target);
    // 0, or -1 when the file cannot be put in place (reported).
    static int Finish(const std::string& target);
    static void Discard(const std::string& target);
    // The target goes: at once, or at Commit while holding.
    static void Remove(const std::string& target);
    // Puts every waiting file in place and removes those that go: 0 or -1.
    static int Commit();
    // Removes every waiting file; the targets stay as they were.
    static void Abandon();
};
