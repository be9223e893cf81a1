/*
 * Carries out a list of moves and removals in a folder so that a later run can complete what a
 * killed one began. Run checks the paths, takes the process mutex and then the folder's flock,
 * completes a left record, syncs the staged files, renames the new record into place and hands the
 * steps to Apply. FinishSetCommit and SetReadLock::Acquire reach the same Apply through
 * FinishLocked, which parses the record from disk, so Apply has to accept steps already made. The
 * open folder descriptor carries the lock.
 */
#include "common/files/SetCommit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

constexpr const char* kHeader = "Corvane set commit 1";
constexpr const char* kEnd = "end";

// Keeps Joined from building a path at the root: an empty directory and "stage" give "./stage",
// not "/stage".
std::string FolderOf(const std::string& directory) { return directory.empty() ? std::string(".") : directory; }

std::string Joined(const std::string& directory, const std::string& path) {
    return FolderOf(directory) + "/" + path;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Waits until the flock is granted and starts again after a signal. On a descriptor that already
// holds a lock, flock converts it, which is how Acquire goes from shared to exclusive and back.
bool Locked(int fd, int operation) {
    for (;;) {
        if (flock(fd, operation) == 0) return true;
        if (errno != EINTR) return false;  // a file system without locks: go on without
    }
}

bool Exists(int dirFd, const std::string& path) {
    struct stat st;
    return fstatat(dirFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void SyncFolder(int dirFd, const std::string& path) {
    // A dup shares the open file description and with it the flock, so closing the copy leaves the
    // set locked.
    int fd = path.empty() ? dup(dirFd) : openat(dirFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// A failure to change the folder that another process with more rights could
// complete: the set is refused here.
bool NoRight(int error) { return error == EACCES || error == EPERM || error == EROFS; }

int Failure(int error, const std::string& what, const std::string& directory, std::string& text) {
    if (NoRight(error)) {
        text = "The set in '" + FolderOf(directory) + "' holds the record '" + kSetCommitRecord +
               "' of a build that did not finish, and this process may not complete it (" + what + ": " +
               strerror(error) + "); open the set once with the right to change its folder, or run ambrec there";
        return ERR_SETCOMMIT_UNFINISHED;
    }
    text = what + " in '" + FolderOf(directory) + "': " + strerror(error);
    return ERR_SETCOMMIT_WRITE;
}

// Makes the folders above a path inside the folder.
int MakeParents(int dirFd, const std::string& path) {
    // For "a/b/c" this makes "a" and then "a/b"; the last part is left to the rename. A folder
    // already there is no error.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdirat(dirFd, part.c_str(), 0775) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// Makes the moves and removals of the steps (those already made are found
// made), syncs the folders and removes the record, then the folders that go.
int Apply(int dirFd, const std::string& directory, const std::vector<SetCommitStep>& steps, std::string& text) {
    std::set<std::string> folders{""};
    for (const SetCommitStep& step : steps) {
        if (step.cKind == 'M') {
            // The move is tried first and the cause sought only on failure: ENOENT can mean a
            // missing source or a missing target folder, and looking for the source settles which.
            if (renameat(dirFd, step.sFrom.c_str(), dirFd, step.sTo.c_str()) == 0) {
                folders.insert(ParentOf(step.sTo));
                continue;
            }
            int error = errno;
            if (error == ENOENT && Exists(dirFd, step.sFrom)) {
                // The target's folder is missing.
                if ((error = MakeParents(dirFd, step.sTo)) == 0 &&
                    renameat(dirFd, step.sFrom.c_str(), dirFd, step.sTo.c_str()) == 0) {
                    folders.insert(ParentOf(step.sTo));
                    continue;
                }
                if (error == 0) error = errno;
            } else if (error == ENOENT) {
                if (Exists(dirFd, step.sTo)) continue;  // moved before the kill
                // Neither name is there, so a repeat could not succeed either; the record stays
                // and the next open is refused again.
                text = "The staged file '" + step.sFrom + "' of the record in '" + FolderOf(directory) +
                       "' is gone: the set cannot be completed";
                return ERR_SETCOMMIT_MISSING;
            }
            return Failure(error, "Cannot move '" + step.sFrom + "' to '" + step.sTo + "'", directory, text);
        }
        if (step.cKind == 'D' && unlinkat(dirFd, step.sFrom.c_str(), 0) != 0 && errno != ENOENT)
            return Failure(errno, "Cannot remove '" + step.sFrom + "'", directory, text);
    }
    for (const std::string& folder : folders) SyncFolder(dirFd, folder);
    // The record goes only after the steps and syncs above; until then a killed run can be
    // repeated from it.
    if (unlinkat(dirFd, kSetCommitRecord, 0) != 0 && errno != ENOENT)
        return Failure(errno, std::string("Cannot remove '") + kSetCommitRecord + "'", directory, text);
    SyncFolder(dirFd, "");
    // Folders go last, since a staging folder may hold sources that a repeat needs while the
    // record stands. Passing ec keeps a folder that cannot be removed from failing a finished
    // commit.
    for (const SetCommitStep& step : steps)
        if (step.cKind == 'F') {
            std::error_code ec;
            std::filesystem::remove_all(Joined(directory, step.sFrom), ec);
        }
    return 0;
}

bool ReadRecord(int dirFd, std::string& text) {
    int fd = openat(dirFd, kSetCommitRecord, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// With the folder locked: completes a record that is there.
int FinishLocked(int dirFd, const std::string& directory, std::string& text) {
    std::string record;
    if (!ReadRecord(dirFd, record)) {
        // Acquire and FinishSetCommit see the record before they hold the exclusive lock, so
        // another process may have completed it while they waited.
        if (errno == ENOENT) return 0;  // completed meanwhile
        return Failure(errno, std::string("Cannot read '") + kSetCommitRecord + "'", directory, text);
    }
    std::vector<SetCommitStep> steps;
    if (!ParseSetCommitRecord(record, steps)) {
        text = std::string("The record '") + kSetCommitRecord + "' in '" + FolderOf(directory) +
               "' does not read as the record of a build: the set cannot be opened until it is removed";
        return ERR_SETCOMMIT_BAD_RECORD;
    }
    return Apply(dirFd, directory, steps, text);
}

// A text longer than the buffer is cut to size - 1 bytes and still terminated.
void CopyText(const std::string& text, char* out, int size) {
    if (!out || size <= 0) return;
    snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

}  // namespace

// Run applies this before writing and the parser after reading, so both accept the same paths. The
// explicit length 4 keeps the zero byte among the refused characters.
bool SetCommitPathAllowed(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find_first_of(std::string("\t\n\r\0", 4)) != std::string::npos)
        return false;
    // "a/b" passes as "a" then "b"; "a//b" and "a/" fail on an empty part, "a/../b" on its "..".
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

bool ParseSetCommitRecord(const std::string& text, std::vector<SetCommitStep>& steps) {
    steps.clear();
    size_t start = 0;
    bool header = false;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // every line ends, "end" too
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!header) {
            if (line != kHeader) return false;
            header = true;
            continue;
        }
        if (line == kEnd) return start == text.size();
        if (line.size() < 3 || line[1] != '\t') return false;
        SetCommitStep step{line[0], line.substr(2), std::string()};
        if (step.cKind == 'M') {
            // For M, tab, "stage/a", tab, "a", sFrom starts as all that follows the first tab; the
            // tab at its index 7 then splits it into "stage/a" and "a". A further tab would stay
            // in sTo and fail the path check.
            const size_t tab = step.sFrom.find('\t');
            if (tab == std::string::npos) return false;
            step.sTo = step.sFrom.substr(tab + 1);
            step.sFrom.resize(tab);
            if (!SetCommitPathAllowed(step.sTo)) return false;
        } else if (step.cKind != 'D' && step.cKind != 'F') {
            return false;
        }
        if (!SetCommitPathAllowed(step.sFrom)) return false;
        steps.push_back(std::move(step));
    }
    // The text ran out before an end line, as with a cut or empty record.
    return false;
}

std::recursive_mutex& SetCommitProcessMutex() {
    // Never destroyed: a thread that stops the process may take it while the
    // process ends.
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

SetCommit::SetCommit(std::string directory) : sDirectory(std::move(directory)) {}

void SetCommit::Move(const std::string& from, const std::string& to) { vSteps.push_back({'M', from, to}); }

void SetCommit::Remove(const std::string& path) { vSteps.push_back({'D', path, std::string()}); }

void SetCommit::RemoveFolder(const std::string& path) { vSteps.push_back({'F', path, std::string()}); }

int SetCommit::Run(std::string& error) {
    bRecorded = false;
    if (vSteps.empty()) return 0;
    // Taken before the folder's flock. It is recursive, so a builder that already holds it around
    // the commit and its clean-up can call Run.
    std::lock_guard<std::recursive_mutex> process(SetCommitProcessMutex());
    std::string text = std::string(kHeader) + "\n";
    for (const SetCommitStep& step : vSteps) {
        if (!SetCommitPathAllowed(step.sFrom) || (step.cKind == 'M' && !SetCommitPathAllowed(step.sTo))) {
            error = "A build cannot commit the path '" + step.sFrom + (step.sTo.empty() ? "" : "' or '" + step.sTo) +
                    "' in '" + FolderOf(sDirectory) + "'";
            return ERR_SETCOMMIT_PATH;
        }
        text += std::string(1, step.cKind) + "\t" + step.sFrom + (step.cKind == 'M' ? "\t" + step.sTo : "") + "\n";
    }
    text += std::string(kEnd) + "\n";

    // Closed on exec because a flock lasts while any copy of its descriptor is open; a program
    // started meanwhile would otherwise keep the set locked.
    const int dirFd = open(FolderOf(sDirectory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = "Cannot open the folder '" + FolderOf(sDirectory) + "': " + strerror(errno);
        return ERR_SETCOMMIT_WRITE;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{dirFd};
    Locked(dirFd, LOCK_EX);
    // A record that a killed build left is completed before this one is written.
    if (Exists(dirFd, kSetCommitRecord))
        if (int rc = FinishLocked(dirFd, sDirectory, error)) return rc;

    // The staged files whole on the disk before the record names them.
    std::set<std::string> sources, targets;
    // A missing source is found here, before the new record exists and before any step of this
    // commit is made.
    for (const SetCommitStep& step : vSteps) {
        if (step.cKind != 'M') continue;
        const int fd = openat(dirFd, step.sFrom.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "Cannot commit '" + step.sFrom + "' in '" + FolderOf(sDirectory) + "': " + strerror(errno);
            return ERR_SETCOMMIT_MISSING;
        }
        (void)fdatasync(fd);
        close(fd);
        sources.insert(ParentOf(step.sFrom));
        if (!targets.insert(ParentOf(step.sTo)).second) continue;
        if (int e = MakeParents(dirFd, step.sTo))
            return Failure(e, "Cannot make the folder of '" + step.sTo + "'", sDirectory, error);
    }
    for (const std::string& folder : sources) SyncFolder(dirFd, folder);

    // The text is written under a work name and then renamed, so the record's own name never shows
    // half a text. The pid separates processes, and the mutex admits one commit at a time within
    // each.
    const std::string temp = std::string(kSetCommitRecord) + "." + std::to_string(getpid()) + ".0.tmp";
    const int fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Failure(errno, "Cannot write '" + temp + "'", sDirectory, error);
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // Kept because close and unlinkat may change errno before Failure reports it.
    int saved = errno;
    if (ok && fdatasync(fd) != 0) {
        ok = false;
        saved = errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    // The turning point: before this rename none of the steps has been made, after it whoever
    // finds the record completes them.
    if (ok && renameat(dirFd, temp.c_str(), dirFd, kSetCommitRecord) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlinkat(dirFd, temp.c_str(), 0);
        return Failure(saved, std::string("Cannot write '") + kSetCommitRecord + "'", sDirectory, error);
    }
    SyncFolder(dirFd, "");
    // Set before Apply because any failure Apply returns leaves the record in place, and
    // completing it needs the staged files.
    bRecorded = true;
    return Apply(dirFd, sDirectory, vSteps, error);
}

int FinishSetCommit(const std::string& directory, std::string& error) {
    const int dirFd = open(FolderOf(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    int rc = 0;
    // The lock is taken only when a record is seen, so a set without one causes no wait.
    if (Exists(dirFd, kSetCommitRecord)) {
        Locked(dirFd, LOCK_EX);
        rc = FinishLocked(dirFd, directory, error);
    }
    close(dirFd);
    return rc;
}

int FinishSetCommit(const char* directory, char* error, int errorSize) {
    std::string text;
    const int rc = FinishSetCommit(std::string(directory ? directory : ""), text);
    if (rc) CopyText(text, error, errorSize);
    return rc;
}

int SetReadLock::Acquire(const char* directory, char* error, int errorSize) {
    Release();
    const std::string folder(directory ? directory : "");
    iFd = open(FolderOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFd < 0) return 0;
    // Waits out a commit that holds the folder exclusively, so a record seen under this lock was
    // left behind, not one in use.
    Locked(iFd, LOCK_SH);
    if (!Exists(iFd, kSetCommitRecord)) return 0;
    Locked(iFd, LOCK_EX);
    std::string text;
    if (int rc = FinishLocked(iFd, folder, text)) {
        CopyText(text, error, errorSize);
        Release();
        return rc;
    }
    // Back to shared, so other openers can get in while commits still wait.
    Locked(iFd, LOCK_SH);
    return 0;
}

// Closing the descriptor releases the flock; the reset to -1 lets the destructor follow an
// explicit call.
void SetReadLock::Release() {
    if (iFd >= 0) close(iFd);
    iFd = -1;
}
