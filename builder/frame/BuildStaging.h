#pragma once

// What a build leaves beside a set while it runs, and what becomes of it when
// the build ends early: its staging folders ("tmp/batch.<pid>",
// "tmp/FictitiousStage.<pid>"), files under work names ("*.stage-<pid>.*",
// "*.<pid>.<n>.tmp") and the commit record of a commit it did not finish.
//
// A run of the builder first completes a commit record left in its folder,
// then removes what builds of processes no longer running left there. A
// build stopped by SIGTERM or SIGINT waits for a commit it is making, removes
// its own staging, says so on standard error and in the log, and ends.

#include <string>

// Completes a commit record left in the folder, then removes the staging of
// processes no longer running in it, its "tmp" and its "Grammars": 0, or the
// code of the record that cannot be completed (reported; nothing is removed
// then, and no build may go on in the folder).
int PrepareBuildFolder(const std::string& folder);

// The process id that a staging name carries, 0 when it is none: folders
// "batch.<pid>" and "FictitiousStage.<pid>" (in "tmp"), files
// "<name>.stage-<pid>", "<name>.stage-<pid>.<extension>" and
// "<name>.<pid>.<n>.tmp" (elsewhere).
long StagingNameProcess(const std::string& name, bool inTmp);

// The stop of a build by SIGTERM or SIGINT, for the builder program: a thread
// (named kStopWatchThreadName) waits for the signals from the start on (the
// folder is where the run began, its log "tmp/FormatArf.log" there).
inline constexpr const char* kStopWatchThreadName = "ambrec-stop";
void WatchForStopSignals(const std::string& folder);
// Staging folders and set folders of the running build, for the stop: a
// staging folder goes whole, a set folder loses this process's work files.
void RegisterStaging(const std::string& folder);
void UnregisterStaging(const std::string& folder);
void RegisterSetFolder(const std::string& folder);
