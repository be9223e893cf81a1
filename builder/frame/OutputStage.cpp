/*
 * Lets output files be written under temporary names beside their targets and put in place later.
 * A writer fills WritePath and calls Finish: outside a build that renames at once, inside one it
 * only adds the target to a pending list. Begin and Commit nest by a depth count, and the
 * outermost Commit hands the list to one SetCommit per folder. Until then ReadPath leads readers
 * to the staged files. The list and depth are one static state for the process, which Apart swaps
 * out for a while.
 */
#include "builder/frame/OutputStage.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "common/files/SetCommit.h"

namespace fs = std::filesystem;

namespace {

struct Pending {
    std::string target;  // absolute
    bool remove;         // the target goes instead of being replaced
};

struct HeldBuild {
    int depth = 0;
    std::string folder;  // where the build began: its commit record goes there
    std::vector<Pending> pending;
};

HeldBuild& Held() {
    static HeldBuild held;
    return held;
}

// "<name>.stage-<pid><extension>": readers that add a missing extension find it.
std::string TempName(const std::string& target) {
    // A dot counts as the start of the extension only after the last slash. With pid 812,
    // "/a.b/roads.idx" becomes "/a.b/roads.stage-812.idx" and "/a.b/roads" becomes
    // "/a.b/roads.stage-812".
    size_t slash = target.rfind('/');
    size_t dot = target.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = target.size();
    return target.substr(0, dot) + ".stage-" + std::to_string(getpid()) + target.substr(dot);
}

// Pending targets are compared as strings, so "./a" and "a" must come out equal. The disk is not
// consulted for this, and symbolic links stay unresolved.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// The pointer goes into the pending vector and is void after an insertion or erasure.
Pending* Find(const std::string& target) {
    const std::string absolute = Absolute(target);
    for (Pending& p : Held().pending)
        if (p.target == absolute) return &p;
    return nullptr;
}

void Forget(const std::string& target) {
    const std::string absolute = Absolute(target);
    std::vector<Pending>& pending = Held().pending;
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending[i].target == absolute) {
            pending.erase(pending.begin() + static_cast<long>(i));
            return;
        }
}

int PutInPlace(const std::string& target) {
    std::string temp = TempName(target);
    if (rename(temp.c_str(), target.c_str()) == 0) return 0;
    // Saved before the logging calls, which may change errno.
    int error = errno;
    WriteErrorLog(StringPrintf("Cannot rename '%s' to '%s': %s", temp.c_str(), target.c_str(), strerror(error)));
    unlink(temp.c_str());
    return -1;
}

// The path below the folder, or empty when it lies outside.
std::string Below(const std::string& folder, const std::string& path) {
    // For the folder /job, "/job/out/a.idx" gives "out/a.idx", while "/data/a.idx" gives
    // "../data/a.idx" and so counts as outside.
    const fs::path relative = fs::path(path).lexically_relative(folder);
    const std::string text = relative.string();
    if (text.empty() || text == "." || text.rfind("..", 0) == 0) return std::string();
    return text;
}

}  // namespace

void OutputStage::Begin() {
    HeldBuild& held = Held();
    if (held.depth++ > 0) return;
    held.pending.clear();
    held.folder = Absolute(".");
}

bool OutputStage::Holding() { return Held().depth > 0; }

std::string OutputStage::WritePath(const std::string& target) { return TempName(target); }

std::string OutputStage::ReadPath(const std::string& target) {
    if (Pending* p = Find(target)) return p->remove ? std::string() : TempName(target);
    return target;
}

std::string OutputStage::ReadBase(const std::string& name, const std::string& extension) {
    std::string path = ReadPath(name + extension);
    // Cutting the extension off "roads.stage-812.idx" leaves a base to which a reader can add
    // ".idx" again. A target pending removal gives an empty base.
    if (path.size() >= extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
        path.resize(path.size() - extension.size());
    return path;
}

int OutputStage::Finish(const std::string& target) {
    if (!Holding()) return PutInPlace(target);
    // A target has at most one pending entry; finishing it again after Remove turns the removal
    // back into a replacement.
    if (Pending* p = Find(target))
        p->remove = false;
    else
        Held().pending.push_back({Absolute(target), false});
    return 0;
}

void OutputStage::Discard(const std::string& target) {
    unlink(TempName(target).c_str());
    // The temporary file is gone, so its pending move must go too. A pending removal needs no such
    // file and stays.
    if (Pending* p = Find(target); p && !p->remove) Forget(target);
}

void OutputStage::Remove(const std::string& target) {
    unlink(TempName(target).c_str());
    if (!Holding()) {
        unlink(target.c_str());
        return;
    }
    if (Pending* p = Find(target))
        p->remove = true;
    else
        Held().pending.push_back({Absolute(target), true});
}

int OutputStage::Commit() {
    HeldBuild& held = Held();
    if (held.depth == 0) return 0;
    // An inner Commit only lowers the depth; its files wait for the outermost one.
    if (--held.depth > 0) return 0;
    // One commit for the files below the folder where the build began, one
    // for each other folder that a target lies in.
    std::map<std::string, SetCommit> commits;
    for (const Pending& p : held.pending) {
        std::string folder = held.folder, name = Below(held.folder, p.target);
        if (name.empty()) {
            folder = fs::path(p.target).parent_path().string();
            name = fs::path(p.target).filename().string();
        }
        SetCommit& commit = commits.try_emplace(folder, folder).first->second;
        if (p.remove)
            commit.Remove(name);
        else
            commit.Move(TempName(name), name);
    }
    int result = 0;
    std::lock_guard<std::recursive_mutex> stop(SetCommitProcessMutex());
    for (auto& [folder, commit] : commits) {
        std::string error;
        if (commit.Run(error) != 0) {
            WriteErrorLog(error);
            result = -1;
            // A failed folder does not stop the others. Its temporary files are deleted only if
            // the commit was not recorded.
            if (!commit.Recorded())
                for (const Pending& p : held.pending)
                    if (!p.remove && p.target.rfind(folder + "/", 0) == 0) unlink(TempName(p.target).c_str());
        }
    }
    held.pending.clear();
    return result;
}

// Ends every nesting level at once; a Commit still to come from an outer level then finds depth 0
// and returns 0.
void OutputStage::Abandon() {
    HeldBuild& held = Held();
    for (const Pending& p : held.pending)
        if (!p.remove) unlink(TempName(p.target).c_str());
    held.pending.clear();
    held.depth = 0;
}

struct OutputStage::Apart::Saved {
    HeldBuild held;
};

OutputStage::Apart::Apart() : pSaved(new Saved{Held()}) { Held() = HeldBuild(); }

OutputStage::Apart::~Apart() {
    // Must run before the saved state returns, or it would delete the outer build's staged files.
    Abandon();
    Held() = std::move(pSaved->held);
    delete pSaved;
}

int StagedOutput::Finish() {
    int rc = CloseOutput(pFile);
    // A failed close skips this step, so an incomplete file never replaces the target.
    if (rc == 0) rc = OutputStage::Finish(sTarget);
    if (rc) OutputStage::Discard(sTarget);
    return rc;
}
