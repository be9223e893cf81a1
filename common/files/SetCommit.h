#pragma once

// A build's change of a reference-file set as one step. The builder writes
// every new file of the set under a name of its own (a staging folder, or a
// work name beside the target), then lists the moves (staged file to its
// place) and removals in a commit record, "Commit.journal" in the set's
// folder: the record is written whole before the first move and removed after
// the last. Whoever finds a record that a killed build left (the next open of
// the set, the next run of the builder) completes it under the set's lock, so
// that a set is always the old one or the new one, never a mix of both.
//
// The lock is the folder's own flock: a commit holds it exclusively, an open
// of the set holds it shared (SetReadLock) while it opens the files, so that
// no commit runs in the middle of an open. Paths in a record are relative to
// the set's folder and never leave it.

#include <mutex>
#include <string>
#include <vector>

inline constexpr int ERR_SETCOMMIT_UNFINISHED = 4030;  // a left record cannot be completed here: the set is refused
inline constexpr int ERR_SETCOMMIT_WRITE = 4031;       // the record, a move or a removal failed while committing
inline constexpr int ERR_SETCOMMIT_MISSING = 4032;     // a staged file that a record names is gone
inline constexpr int ERR_SETCOMMIT_BAD_RECORD = 4033;  // a left record that does not read as one
inline constexpr int ERR_SETCOMMIT_PATH = 4034;        // a path that a record cannot hold

inline constexpr const char* kSetCommitRecord = "Commit.journal";

// One step of a record: M moves From over To, D removes From (when there),
// F removes the folder From with what it holds (after the record is gone).
struct SetCommitStep {
    char cKind;
    std::string sFrom, sTo;
};

// Reads the text of a record: false when it is not a whole, valid record.
bool ParseSetCommitRecord(const std::string& text, std::vector<SetCommitStep>& steps);
// A path a record may hold: relative, within the folder, without tab or line end.
bool SetCommitPathAllowed(const std::string& path);

class SetCommit {
  public:
    // directory: the set's folder ("" is the current directory).
    explicit SetCommit(std::string directory);

    // Paths relative to the set's folder.
    void Move(const std::string& from, const std::string& to);
    void Remove(const std::string& path);
    void RemoveFolder(const std::string& path);
    bool Empty() const { return vSteps.empty(); }

    // Checks that every staged file is there and on the disk, writes the
    // record, makes the moves and removals and removes the record, holding
    // the set's lock: 0, or a code with its text. Recorded tells whether the
    // record was written: after a failure that left it, the staged files
    // must stay for whoever completes it.
    int Run(std::string& error);
    bool Recorded() const { return bRecorded; }

  private:
    std::string sDirectory;
    std::vector<SetCommitStep> vSteps;
    bool bRecorded = false;
};

// Completes a record left in the folder: 0 when there is none or it was
// completed; else a code with its text (ERR_SETCOMMIT_UNFINISHED when the
// process may not change the folder), and the set must not be opened.
int FinishSetCommit(const char* directory, char* error, int errorSize);
int FinishSetCommit(const std::string& directory, std::string& error);

// Held by an opener of a set while it opens the set's files: completes a left
// record first, and keeps commits out until released.
class SetReadLock {
  public:
    SetReadLock() = default;
    ~SetReadLock() { Release(); }
    SetReadLock(const SetReadLock&) = delete;
    SetReadLock& operator=(const SetReadLock&) = delete;

    // 0 (also when the folder cannot be opened: the opener reports that), or
    // the code of FinishSetCommit with its text.
    int Acquire(const char* directory, char* error, int errorSize);
    void Release();

  private:
    int iFd = -1;
};

// Held by every commit of this process while it runs (and by a builder
// around a commit and the clean-up that belongs to it): a process that stops
// itself takes it to wait for a running commit and keep new ones out.
std::recursive_mutex& SetCommitProcessMutex();
