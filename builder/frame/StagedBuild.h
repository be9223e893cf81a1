#pragma once

// A batch build of a reference-file set in a staging folder. The steps run
// inside "tmp/batch.<pid>" (with its own "tmp" for their work files); the
// built files move into the directory where the build began only when every
// step succeeded, so that a failed, cut or killed build leaves the previous
// set as it was; the move is one step (a commit record that the next open of
// the set or the next run completes, see common/files/SetCommit.h). The log
// stays where the build began.

#include <string>

class StagedBuild {
  public:
    StagedBuild() = default;
    // Abandons a build that was entered and neither committed nor abandoned.
    ~StagedBuild();
    StagedBuild(const StagedBuild&) = delete;
    StagedBuild& operator=(const StagedBuild&) = delete;

    // Completes a commit left in the current directory and removes the
    // staging of builds no longer running there, makes the staging folder,
    // copies into it the files of the current set that the steps read (those
    // of carried that exist; null-terminated list) and makes it the working
    // directory: 0, or -1 or the code of a left commit (reported).
    int Enter(const char* const* carried = nullptr);
    // The path as seen from the staging folder: a relative path is made
    // absolute from the directory where the build began.
    std::string Outside(const std::string& path) const;
    // Goes back and moves the built files over those of the set (a folder's
    // files into the folder of that name); the files of replaced
    // (null-terminated list) that the build did not write are removed, so
    // that no file of an older set stays beside the new one. The work files
    // go to "tmp". All of it is one step: 0, or -1 (reported) when it could
    // not be made (the set stays as it was, or, when the commit record was
    // written, as whoever completes it makes it).
    int Commit(const char* const* replaced = nullptr);
    // Goes back and removes the staging folder; the set stays as it was. The
    // work files and lists of rejected lines go to "tmp" for the operator.
    void Abandon();

  private:
    int Leave();
    int MoveWorkFiles();

    std::string sHome, sStaging, sOldLog;
    bool bEntered = false;
};
