/*
 * Sends builder messages to standard error first and then to the log, so a message is still seen
 * when the log cannot be opened. StringPrintf builds the line, and AppendLogLine opens, appends
 * and closes the file for that one line. The path is a single shared value, so a change of it
 * applies from the next line on.
 */
#include "builder/frame/BuilderLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "common/Portability.h"

namespace {

std::string& LogPath() {
    static std::string path = kBuilderLogPath;
    return path;
}

int AppendLogLine(const std::string& line) {
    FILE* log = nullptr;
    if (!OpenFile(log, LogPath().c_str(), "a")) return -1;
    fputs(line.c_str(), log);
    fclose(log);
    return 0;
}

}  // namespace

const std::string& BuilderLogPath() { return LogPath(); }

std::string SetBuilderLogPath(const std::string& path) {
    std::string previous = LogPath();
    LogPath() = path;
    return previous;
}

int WriteLog(const char* message) {
    fprintf(stderr, "\n%s\n", message);
    time_t now = time(nullptr);
    struct tm t {};
    Localtime(&now, t);
    return AppendLogLine(StringPrintf("%d/%d/%d %02d:%02d:%02d - %s\n", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                                      t.tm_hour, t.tm_min, t.tm_sec, message));
}

int WriteLog(const std::string& message) { return WriteLog(message.c_str()); }

int WriteErrorLog(const char* message) {
    fprintf(stderr, "\nERROR: %s\n", message);
    return AppendLogLine(StringPrintf("ERROR: %s\n", message));
}

int WriteErrorLog(const std::string& message) { return WriteErrorLog(message.c_str()); }

// The first pass measures and the second writes; each pass uses up its va_list, hence the copy.
// Empty when n is zero or negative.
std::string StringPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // The extra byte takes the terminating NUL and is cut off afterwards: "a%d" with 42 gives
        // n = 3, a buffer of 4, then a string of 3.
        out.resize(static_cast<size_t>(n) + 1);
        vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}
