#include "builder/frame/StagedBuild.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "builder/frame/BuildStaging.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "common/files/SetCommit.h"

namespace fs = std::filesystem;

namespace {

// Moves every regular file of a folder into another (made when missing),
// replacing files of the same name: false when one could not be moved.
bool MoveFiles(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to, error);
    bool ok = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        if (!entry.is_regular_file()) continue;
        fs::path target = to / entry.path().filename();
        fs::rename(entry.path(), target, error);
        if (error) {
            WriteErrorLog(StringPrintf("Cannot move '%s' to '%s': %s", entry.path().c_str(), target.c_str(),
                                       error.message().c_str()));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

StagedBuild::~StagedBuild() {
    if (bEntered) Abandon();
}

int StagedBuild::Enter(const char* const* carried) {
    std::error_code error;
    fs::path home = fs::current_path(error);
    if (error) {
        perror("getcwd");
        return -1;
    }
    sHome = home.string();
    if (int rc = PrepareBuildFolder(sHome)) return rc;
    fs::path staging = home / "tmp" / ("batch." + std::to_string(getpid()));
    RegisterStaging(staging.string());
    fs::remove_all(staging, error);
    fs::create_directories(staging / "tmp", error);
    if (error) {
        WriteErrorLog(StringPrintf("Cannot make the staging folder '%s': %s", staging.c_str(), error.message().c_str()));
        UnregisterStaging(staging.string());
        return -1;
    }
    sStaging = staging.string();
    for (const char* const* name = carried; name && *name; ++name) {
        if (!fs::is_regular_file(home / *name, error)) continue;
        fs::create_directories((staging / *name).parent_path(), error);
        fs::copy_file(home / *name, staging / *name, fs::copy_options::overwrite_existing, error);
        if (error) {
            WriteErrorLog(StringPrintf("Cannot copy '%s' to the staging folder: %s", *name, error.message().c_str()));
            fs::remove_all(staging, error);
            UnregisterStaging(staging.string());
            return -1;
        }
    }
    sOldLog = SetBuilderLogPath(Outside(BuilderLogPath()));
    if (chdir(sStaging.c_str()) != 0) {
        perror(sStaging.c_str());
        SetBuilderLogPath(sOldLog);
        fs::remove_all(staging, error);
        UnregisterStaging(staging.string());
        return -1;
    }
    bEntered = true;
    return 0;
}

std::string StagedBuild::Outside(const std::string& path) const {
    if (path.empty() || path[0] == '/' || sHome.empty()) return path;
    return (fs::path(sHome) / path).string();
}

int StagedBuild::Leave() {
    bEntered = false;
    SetBuilderLogPath(sOldLog);
    if (chdir(sHome.c_str()) != 0) {
        perror(sHome.c_str());
        return -1;
    }
    return 0;
}

int StagedBuild::MoveWorkFiles() {
    return MoveFiles(fs::path(sStaging) / "tmp", fs::path(sHome) / "tmp") ? 0 : -1;
}

int StagedBuild::Commit(const char* const* replaced) {
    if (!bEntered) return -1;
    if (Leave()) return -1;
    const fs::path staging(sStaging), home(sHome);
    std::error_code error;
    // One step: the built files over those of the set (a folder's files into
    // the folder of that name) and the older set's files that the build did
    // not write removed. A stop signal waits for it and its clean-up.
    std::lock_guard<std::recursive_mutex> stop(SetCommitProcessMutex());
    SetCommit commit(sHome);
    for (const char* const* name = replaced; name && *name; ++name)
        if (!fs::exists(staging / *name, error) && fs::exists(home / *name, error)) commit.Remove(*name);
    bool ok = true;
    auto moveFiles = [&](const fs::path& from, const std::string& to) {
        for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
            if (!entry.is_regular_file()) continue;
            const std::string file = entry.path().filename().string();
            commit.Move(entry.path().lexically_relative(home).string(), to.empty() ? file : to + "/" + file);
        }
        if (error) {
            WriteErrorLog(StringPrintf("Cannot list '%s': %s", from.c_str(), error.message().c_str()));
            ok = false;
        }
    };
    moveFiles(staging, "");
    for (const fs::directory_entry& entry : fs::directory_iterator(staging, error))
        if (entry.is_directory() && entry.path().filename() != "tmp")
            moveFiles(entry.path(), entry.path().filename().string());
    std::string why;
    bool left = false;
    if (ok && commit.Run(why) != 0) {
        WriteErrorLog(why);
        ok = false;
        left = commit.Recorded();
    }
    // The work files go to "tmp" once the set is in place (a kill before
    // loses them with the staging folder, which the next run removes); a
    // record left by a failed commit still needs the staged files.
    if (ok) ok = MoveWorkFiles() == 0;
    if (!left) fs::remove_all(staging, error);
    UnregisterStaging(sStaging);
    return ok ? 0 : -1;
}

void StagedBuild::Abandon() {
    if (!bEntered) return;
    if (Leave()) return;
    MoveWorkFiles();
    std::error_code error;
    fs::remove_all(sStaging, error);
    UnregisterStaging(sStaging);
}
