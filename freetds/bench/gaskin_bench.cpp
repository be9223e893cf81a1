// gaskin_bench: rows per second read through the wrapper, beside the bare
// DB-Library loop (dbbind + dbnextrow) of the same run, from the test TDS
// server answering 200,000 rows of five VARCHAR(40) columns over loopback.
// Usage: gaskin_bench [Rows] [WorkDir]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/HelpOption.h"
#include "common/threads/QZThread.h"
#include "freetds/dblib/FreeTdsConnection.h"
#include "freetds/testlib/TdsResponder.h"

extern "C" {
// These calls take their arguments and hand back their answer in the same buffer, so it has to be
// filled or cleared anew before each one.
int ftdsOpenConnection(char* buffer, int size);
int ftdsExecuteCommand(char* buffer, int size);
int ftdsGetNextRow(char* buffer, int size);
int ftdsCloseConnection(char* buffer, int size);
}

namespace {

// The server's script names this same text as its statement, and the three loops all send it.
const char* kQuery = "SELECT c1, c2, c3, c4, c5 FROM bench";

// The steady clock cannot jump when the system time is set, so a difference is a true duration.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare loop: DB-Library alone, five columns bound to text buffers.
long BareLoop(const std::string& server, double& seconds) {
    // Uses the wrapper's function pointers directly, so the library must be loaded already; the
    // warm-up connection in main sees to that.
    FreeTdsWrapper& w = gFreeTdsWrapper;
    LOGINREC* login = w.dblogin();
    w.dbsetlname(login, "bench", DBSETUSER);
    w.dbsetlname(login, "bench", DBSETPWD);
    w.dbsetlversion(login, DBVERSION_74);
    // This pointer may be null, so it is tested before the call.
    if (w.dbsetlbool) w.dbsetlbool(login, FALSE, DBSETENCRYPT);
    DBPROCESS* process = w.open(login, server.c_str());
    // Freed before the result is looked at, so a failed open does not leak the login.
    w.dbloginfree(login);
    if (!process) return -1;
    // 40 characters and the terminating zero that NTBSTRINGBIND adds.
    char columns[5][41];
    // The clock starts after the login here and in the other two loops, so connecting does not
    // count in the rates.
    auto start = std::chrono::steady_clock::now();
    w.dbcmd(process, kQuery);
    w.dbsqlexec(process);
    long rows = 0;
    if (w.dbresults(process) == SUCCEED) {
        // Columns can be bound only once dbresults has made the result current, and they are
        // numbered from 1.
        for (int c = 0; c < 5; ++c) w.dbbind(process, c + 1, NTBSTRINGBIND, sizeof columns[c], (BYTE*)columns[c]);
        while (w.dbnextrow(process) == REG_ROW) ++rows;
    }
    seconds = Seconds(start);
    w.dbclose(process);
    return rows;
}

// A failed connection gives -1. An error while reading just ends the loop, and main notices it by
// the row count.
long ConnectionLoop(const std::string& server, double& seconds) {
    FreeTdsConnection connection;
    std::string error;
    if (connection.OpenConnection("bench", "bench", server, "master", "SQLServer", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> row;
    long rows = 0;
    if (connection.ExecuteCommand(kQuery, error) == 0 && connection.NextResultSet(error) == 0)
        while (connection.ReadNextRow(row, error) == 0 && !connection.Eof()) ++rows;
    seconds = Seconds(start);
    return rows;
}

// Takes the same path as a caller of the exported C functions, with the login fields joined by
// tabs.
long ExportLoop(const std::string& server, double& seconds) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "bench\tbench\t%s\tmaster\tSQLServer", server.c_str());
    if (ftdsOpenConnection(buffer, sizeof buffer)) {
        std::fprintf(stderr, "%s\n", buffer);
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    std::snprintf(buffer, sizeof buffer, "%s", kQuery);
    long rows = 0;
    if (ftdsExecuteCommand(buffer, sizeof buffer) == 0)
        for (;;) {
            // Cleared first, because a buffer still empty after a successful call marks the end of
            // the rows; the previous row's text would hide it.
            buffer[0] = 0;
            if (ftdsGetNextRow(buffer, sizeof buffer) != 0 || buffer[0] == 0) break;
            ++rows;
        }
    seconds = Seconds(start);
    buffer[0] = 0;
    ftdsCloseConnection(buffer, sizeof buffer);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Rows] [WorkDir]\n"
        "Rows per second read through libgaskin beside the bare DB-Library loop of the same run,\n"
        "from the test TDS server over loopback.\n"
        "Rows: rows the server answers (200000); WorkDir: where its files go (/tmp).\n");
    long rows = argc > 1 ? WholeNumberArgument(argv[0], "Rows", argv[1]) : 200000;
    std::string dir = argc > 2 ? argv[2] : "/tmp";
    // The server offers no TLS: the wrapper is told to log in without it.
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    std::string config = dir + "/gaskin_bench_" + std::to_string(getpid()) + ".corvane";
    FILE* f = std::fopen(config.c_str(), "w");
    // Buffered text may fail to reach the disk until the file is closed, so the result of fclose
    // counts as well.
    if (!f || std::fputs("FreeTds/Encryption=off\n", f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "gaskin_bench: cannot write %s\n", config.c_str());
        return 1;
    }
    // Set before the first connection is opened; the 1 replaces a value inherited from the
    // environment.
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);

    TdsScript script;
    std::string error;
    TdsScript::Parse(std::string("statement ") + kQuery +
                         "\ncolumns c1 VARCHAR(40)\tc2 VARCHAR(40)\tc3 VARCHAR(40)\tc4 VARCHAR(40)\tc5 VARCHAR(40)\n"
                         "generate " + std::to_string(rows) + "\n",
                     script, error);
    TdsResponder responder(script);
    // Port 0 lets the system pick a free port, and Address() is what the clients connect to
    // afterwards.
    if (!responder.Start("127.0.0.1", 0, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Loads and initialises DB-Library through the wrapper.
    FreeTdsConnection warm;
    // Without this, the first bare run would find no library loaded, and loading would weigh on
    // the measurements.
    if (warm.OpenConnection("bench", "bench", responder.Address(), "master", "SQLServer", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    warm.CloseConnection();

    std::printf("%ld rows of five VARCHAR(40) columns over loopback, best of 3 runs each:\n", rows);
    // Larger than any real run, so the first time measured replaces it.
    double best[3] = {1e30, 1e30, 1e30};
    const char* names[3] = {"bare DB-Library (dbbind + dbnextrow)", "FreeTdsConnection::ReadNextRow",
                            "ftdsGetNextRow"};
    // The three ways take turns within a round, so a slow spell of the machine does not fall on
    // one of them alone.
    for (int round = 0; round < 3; ++round)
        for (int kind = 0; kind < 3; ++kind) {
            double seconds = 0;
            long got = kind == 0   ? BareLoop(responder.Address(), seconds)
                       : kind == 1 ? ConnectionLoop(responder.Address(), seconds)
                                   : ExportLoop(responder.Address(), seconds);
            // A rate counts only if all rows arrived; this also catches the -1 of a failed
            // connection.
            if (got != rows) {
                std::fprintf(stderr, "%s read %ld rows of %ld\n", names[kind], got, rows);
                return 1;
            }
            if (seconds < best[kind]) best[kind] = seconds;
        }
    // The row count cancels out in the percentages, so they reduce to a ratio of times: 0.100 s
    // bare against 0.125 s gives 80.0%.
    double bare = rows / best[0];
    for (int kind = 0; kind < 3; ++kind)
        std::printf("  %-40s %10.0f rows/s  %5.1f%% of bare\n", names[kind], rows / best[kind],
                    100.0 * (rows / best[kind]) / bare);
    std::printf("gaskin_bench: ReadNextRow %.1f%%, ftdsGetNextRow %.1f%% of bare DB-Library (%.0f rows/s)\n",
                100.0 * best[0] / best[1], 100.0 * best[0] / best[2], bare);
    responder.Stop();
    std::remove(config.c_str());
    return 0;
}
