#pragma once

// The final files of a build (databases, indexes, geocode files, grammars, the
// version file) written under temporary names and put in place together at
// the end, so that a build that fails or is killed leaves the set it
// replaces as it was.
//
// A writer asks WritePath for the name to write a target under, and calls
// Finish when the file is whole (or Discard when it is not). Outside a held
// build Finish renames the file over its target at once; while a build holds
// (Begin), the files wait under their temporary names until Commit puts them
// all in place as one step (a commit record in the folder where the build
// began, see common/files/SetCommit.h), or Abandon removes them. Steps that
// read a file of the build use ReadPath, which names the waiting file while
// there is one. A Begin inside a held build joins it: only the outermost
// Commit puts the files in place, and an Abandon at any depth ends the hold.
// One build at a time per process (the builder is single-threaded).

#include <cstdio>
#include <string>
#include <utility>

#include "common/files/ReplacingFile.h"

class OutputStage {
  public:
    static void Begin();
    static bool Holding();
    // "<name>.stage-<pid><extension>": the name the target is written under.
    static std::string WritePath(const std::string& target);
    // The waiting file of the target, the target itself when none waits, or
    // an empty name when the build removes it.
    static std::string ReadPath(const std::string& target);
    // For readers that add the extension themselves: ReadPath of name +
    // extension without the extension.
    static std::string ReadBase(const std::string& name, const std::string& extension);
    // 0, or -1 when the file cannot be put in place (reported).
    static int Finish(const std::string& target);
    static void Discard(const std::string& target);
    // The target goes: at once, or at Commit while holding.
    static void Remove(const std::string& target);
    // Puts every waiting file in place and removes those that go: 0 or -1.
    static int Commit();
    // Removes every waiting file; the targets stay as they were.
    static void Abandon();

    // Holds for the life of the object: Commit when told, else Abandon.
    class Hold {
      public:
        Hold() { Begin(); }
        ~Hold() {
            if (!bDone) Abandon();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // rc 0 commits (the result: 0 or -1), any other code abandons and is returned.
        int End(int rc) {
            bDone = true;
            if (rc) {
                Abandon();
                return rc;
            }
            return Commit();
        }

      private:
        bool bDone = false;
    };

    // The builds held in this process are set aside while the object lives
    // (a step that builds in a folder of its own and commits there).
    class Apart {
      public:
        Apart();
        ~Apart();
        Apart(const Apart&) = delete;
        Apart& operator=(const Apart&) = delete;

      private:
        struct Saved;
        Saved* pSaved;
    };
};

// A table or index written whole under its work name (a ReplacingFile), then
// put in place as OutputStage puts it: at once, or with the held build.
class StagedFile {
  public:
    StagedFile() = default;
    ~StagedFile() { Abandon(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False with errno set when the file cannot be created.
    bool Open(const std::string& target) {
        sTarget = target;
        return oFile.Open(OutputStage::WritePath(target));
    }
    FILE* f() const { return oFile.f(); }
    bool IsOpen() const { return oFile.IsOpen(); }
    const std::string& Target() const { return sTarget; }
    // False (errno set, the target as it was) when a write failed or the file
    // cannot be put in place.
    bool Commit() {
        if (!oFile.Commit()) return false;
        if (OutputStage::Finish(sTarget) == 0) return true;
        OutputStage::Discard(sTarget);
        return false;
    }
    void Abandon() { oFile.Abandon(); }

  private:
    ReplacingFile oFile;
    std::string sTarget;
};

// An output file written through stdio under its work name, put in place as
// OutputStage puts it when Finish is called; one not finished is removed.
class StagedOutput {
  public:
    explicit StagedOutput(std::string target) : sTarget(std::move(target)) {}
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    ~StagedOutput() {
        if (pFile) {
            fclose(pFile);
            OutputStage::Discard(sTarget);
        }
    }
    // The open file, or null (the system error printed).
    FILE* Open(const char* mode) {
        const std::string path = OutputStage::WritePath(sTarget);
        pFile = fopen(path.c_str(), mode);
        if (!pFile) perror(path.c_str());
        return pFile;
    }
    FILE* f() const { return pFile; }
    // 0; 517 when a write or the close failed ("File write failed" in the
    // log), -1 when the file cannot be put in place.
    int Finish();

  private:
    std::string sTarget;
    FILE* pFile = nullptr;
};
