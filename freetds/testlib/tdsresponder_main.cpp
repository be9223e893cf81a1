// tdsresponder: the test TDS server as a program, for tests that run other
// programs against it. Usage: tdsresponder [-h Host] [-p Port] [-t Seconds] ScriptFile
// It prints its port on the first line of standard output, then serves until
// standard input ends or the time limit passes (600 seconds unless given).

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "freetds/testlib/TdsResponder.h"

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", scriptFile;
    int port = 0, seconds = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 && i + 1 < argc)
            host = argv[++i];
        else if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else
            scriptFile = argv[i];
    }
    if (scriptFile.empty()) {
        std::fprintf(stderr, "Usage: tdsresponder [-h Host] [-p Port] [-t Seconds] ScriptFile\n");
        return 2;
    }
    std::ifstream in(scriptFile);
    if (!in) {
        std::perror(scriptFile.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    TdsScript script;
    std::string error;
    if (!TdsScript::Parse(text.str(), script, error)) {
        std::fprintf(stderr, "%s: %s\n", scriptFile.c_str(), error.c_str());
        return 1;
    }
    TdsResponder responder(script);
    if (!responder.Start(host, port, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%d\n", responder.Port());
    std::fflush(stdout);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd pfd{0, POLLIN, 0};
        if (poll(&pfd, 1, 200) > 0) {
            char c;
            if (read(0, &c, 1) <= 0) break;
        }
    }
    responder.Stop();
    return 0;
}
