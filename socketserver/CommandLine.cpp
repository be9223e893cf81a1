/*
 * Turns the argument list into a CommandLine value, derives the program and lock-file names from
 * argument 0, and prints the usage text. ReadCommandLine makes one pass and returns early once the
 * action is settled, so options met before that point stay recorded and later arguments go unread.
 * Nothing is printed or started while reading; the caller acts on the result.
 */
#include "socketserver/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "common/strings/NumberText.h"

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine c;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0) {
            c.action = CommandLine::kHelp;
            return c;
        }
        if (std::strcmp(a, "--version") == 0) {
            c.action = CommandLine::kVersion;
            c.versionLineEnd = true;
            return c;
        }
        // Only the second character selects the option, so "-debug" equals "-d". A lone "-" has
        // the terminating NUL there and falls to the default case.
        if (a[0] == '-') {
            switch (a[1]) {
                case 'h':
                case '?': c.action = CommandLine::kHelp; return c;
                case 'v': c.action = CommandLine::kVersion; return c;
                case 'x': c.action = CommandLine::kStop; return c;
                case 'a': c.daemon = true; break;
                case 'd':
                    c.debugData = true;
                    c.debugConnections = true;
                    break;
                case 'D': c.debugConnections = true; break;
                case 's': c.silent = true; break;
                case 'l':
                    c.hasErrorLog = true;
                    // The file name is joined to the option: "-lerr.txt" gives "err.txt". A bare
                    // "-l" still sets hasErrorLog, with an empty name.
                    c.errorLog = a + 2;
                    break;
                default:
                    c.action = CommandLine::kUsage;
                    c.unknownOption = a;
                    return c;
            }
        } else if (c.positional.size() == 2) {
            // unknownOption stays empty here, which tells a third positional argument from a bad
            // option.
            c.action = CommandLine::kUsage;
            return c;
        } else {
            c.positional.push_back(a);
        }
    }
    // Options alone, such as "-a -s", also end as kUsage, since a port is required.
    if (c.positional.empty()) c.action = CommandLine::kUsage;
    return c;
}

void ProgramNames(const char* argument0, char* programName, char* lockFileName, int size) {
    const char* name = argument0 ? argument0 : "";
    const char* slash = std::strrchr(name, '/');
    if (slash) name = slash + 1;
    QZ_strcpy(programName, name, static_cast<size_t>(size));
    // An argument 0 that is null or ends in "/" leaves the program name empty, so the lock name
    // falls back to a fixed one.
    std::string lock = *programName ? std::string(programName) + ".lock" : "carrowd.lock";
    QZ_strcpy(lockFileName, lock.c_str(), static_cast<size_t>(size));
}

void PrintSocketServerUsage() {
    std::printf(
        "carrowd [-a] [-d | -s] [-lFile] [hostname] port\n"
        "carrowd [-h | -v | -x]\n"
        "\n"
        "   -a   Run as a daemon\n"
        "   -h   Show this help message\n"
        "   -d   Debug. Show data sent and received via sockets\n"
        "   -D   Debug connections only\n"
        "   -s   Silent. No writing to terminal\n"
        "   -l   Log errors to file specified\n"
        "   -x   Close currently running daemon\n"
        "   -v   Show version number\n");
}
