// The socket server carrowd: serves the calls of the address-file,
// standardiser and record-matching libraries to remote clients over the
// socket line protocol.

#include <unistd.h>

#include <cstdio>

#include "common/HelpOption.h"
#include "service/core/Daemon.h"
#include "socketserver/Carrowd.h"
#include "socketserver/CommandLine.h"

int main(int argc, char** argv) {
    ProgramNames(argc > 0 ? argv[0] : "", gServer.programName, gServer.lockFileName, sizeof gServer.programName);
    CommandLine c = ReadCommandLine(argc, argv);
    switch (c.action) {
        case CommandLine::kHelp:
            PrintSocketServerUsage();
            return 0;
        case CommandLine::kUsage:
            if (!c.unknownOption.empty()) ReportUnknownOption(argv[0], c.unknownOption.c_str());
            PrintSocketServerUsage();
            return -1;
        case CommandLine::kVersion:
            std::printf("%d.%d.%d.%d%s", kCarrowdVersion[0], kCarrowdVersion[1], kCarrowdVersion[2],
                        kCarrowdVersion[3], c.versionLineEnd ? "\n" : "");
            return 0;
        case CommandLine::kStop:
            return StopDaemon(gServer.programName, gServer.lockFileName);
        case CommandLine::kRun:
            break;
    }
    gServer.daemon = c.daemon;
    gServer.debugData = c.debugData;
    gServer.debugConnections = c.debugConnections;
    gServer.silent = c.silent;
    gServer.hasErrorLog = c.hasErrorLog;
    gServer.errorLogFile = c.errorLog;
    // Debug output appears line by line, also when it goes to a file.
    if (c.debugConnections) setvbuf(stdout, nullptr, _IOLBF, 0);
    int result = RunServer(c.positional[0].c_str(), c.positional.size() > 1 ? c.positional[1].c_str() : nullptr);
    // Detached client threads may still run: the process ends without the
    // destructors of the objects they use.
    std::fflush(nullptr);
    // A failure never ends with status 0, whatever its code's low eight bits.
    _exit(result != 0 && (result & 0xFF) == 0 ? 1 : result);
}
