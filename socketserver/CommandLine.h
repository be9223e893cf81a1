#pragma once

// carrowd's command line: options, then an optional host and the port.

#include <string>
#include <vector>

struct CommandLine {
    enum Action {
        kRun,      // serve the positional host and port
        kUsage,    // print the usage; end with -1
        kHelp,     // print the usage; end with 0
        kVersion,  // print the version; end with 0
        kStop,     // stop the running daemon
    };
    Action action = kRun;
    bool daemon = false;
    bool debugData = false;
    bool debugConnections = false;
    bool silent = false;
    bool hasErrorLog = false;
    std::string errorLog;
    std::vector<std::string> positional;  // the port, or the host and the port
    std::string unknownOption;            // the option that made it kUsage, if one did
    bool versionLineEnd = false;          // --version: the version ends with a line end (-v: without)
};

// Reads the arguments left to right; -h, -?, -v, -x, --help and --version act
// as soon as they are met.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The program name (argument 0 after its last "/") and the lock-file name.
void ProgramNames(const char* argument0, char* programName, char* lockFileName, int size);

void PrintSocketServerUsage();
