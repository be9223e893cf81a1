#pragma once
// The batch standardising console tormic: process entry, command line and the
// hand-over to the mode that runs.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "bindings/stanlib/StanLibWrapper.h"
#include "console/ConsoleOptions.h"

// The process's one binding of the standardiser library; every stan* call of
// tormic goes through it. Loaded once, by TormicMain.
extern StanLibWrapper gTormi_StanLib;

// Program version, printed as "%d.%d.%d.%d".
constexpr int kTormicVersion[4] = {5, 10, 74, 7};

// Results of the command line and the modes.
constexpr int TORMIC_SYNTAX_ERROR = -7;
constexpr int TORMIC_FAILED = -1;

// Help screens, written to standard error (to standard output for --help).
enum class HelpScreen { Syntax, Debug, Batch, Project, Report, Soap, Version, Combined, Alternate };
void PrintHelp(HelpScreen screen, FILE* out = stderr);

// Reads the command line (without the process-level one-argument commands).
// When `finished` comes back true the run is over and the result is its exit
// code (a help screen or a message was written); otherwise the result is 0 and
// `options` holds the settings.
int ParseCommandLine(int argc, char** argv, ConsoleOptions& options, bool& finished);

// tormic --freetds: the FreeTDS catalogue and statement tools (argument 1 is
// "--freetds"); the code of the database call, or -7 after the usage text.
int RunFreeTdsTool(int argc, char** argv);

// Runs the mode chosen by the options (after the command line was read).
int DispatchOptions(ConsoleOptions& options);

// Runs one mode; an exception that escapes it is reported on standard error and
// gives a non-zero result (the library's load error code, else -1).
int RunCatchingExceptions(const std::function<int()>& run);

// The library's message of a code (at most 255 characters).
std::string TormicErrorText(int code);

// Runs one standardise call; while the library finds the handle busy (1112:
// an update of the grammar holds every handle for a moment) the call is tried
// again every 20 ms, for at most 30 seconds (the update itself waits 15 s at
// most for a handle), and then the last answer stands.
template <class Call>
int StanRetryingWhileBusy(Call call) {
    constexpr int kBusy = 1112;
    int code = call();
    if (code != kBusy) return code;
    // The clock is read only once the handle was found busy.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (code == kBusy && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        code = call();
    }
    return code;
}

// Opens a file of the run, printing the system's message for the path on failure.
FILE* TormicOpenFile(const std::string& path, const char* mode);

// The whole process: returns main's result.
int TormicMain(int argc, char** argv);

// Worker-thread default and the library load error, set by TormicMain.
extern int gTormicDefaultThreads;
extern int gTormicLoadErrorCode;
extern std::string gTormicLoadErrorText;

// Worker-thread default from the configuration value of "WorkerThreads" and the
// number of online processors.
int WorkerThreadsDefault(const std::string& value, long processors);
