// The error output and the request log of selvane.

#include "service/http/ErrorLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/Portability.h"
#include "service/auth/AuthPlugin.h"
#include "service/auth/Authenticate.h"
#include "service/core/Daemon.h"
#include "service/core/RequestStrings.h"
#include "service/http/Connection.h"
#include "service/http/ServerSettings.h"
#include "service/http/ServiceSettings.h"
#include "service/json/JsonWriter.h"
#include "stdsoap2.h"

// Turns server errors and finished requests into log lines and sends each to the outputs that the
// settings name. A request's record goes through EndRequestLog, which sends a failure to the error
// log first, then rewrites the record as a plain line for the request log and the plug-in.
// LogServerError builds a record of its own for the error log when running as a daemon, then
// writes to the error output. The functions that write take gLogMutex themselves, so a caller must
// not already hold it; the formatters work on their record alone and run before the lock is taken.
QZMutex gLogMutex;

namespace {

// The request log, kept open between lines (under gLogMutex): opened again
// when its name changes or the name no longer leads to the open file (moved
// away or removed), so that a rotated log starts afresh as before.
struct KeptLogFile {
    std::string path;
    // Below 0 while no file is open, which makes the next AppendLine open one.
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};
KeptLogFile gRequestLogFile;

// The caller holds gLogMutex, as the kept descriptor and its identity are shared by all threads.
void AppendLine(KeptLogFile& log, const std::string& path, const std::string& line) {
    struct stat st;
    // The order matters: st is compared only after stat has filled it. If the log was renamed, its
    // path now leads nowhere or to another inode, so either way the file is opened anew.
    bool same = log.fd >= 0 && log.path == path && stat(path.c_str(), &st) == 0 && st.st_dev == log.device &&
                st.st_ino == log.inode;
    if (!same) {
        if (log.fd >= 0) close(log.fd);
        log.path = path;
        // A failed open leaves fd below 0: this line is dropped, and the next call tries again.
        log.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log.fd < 0) return;
        // The identity comes from the open descriptor, not from the path, so it belongs to the
        // file being written even if the name has moved since the open.
        if (fstat(log.fd, &st) != 0) {
            close(log.fd);
            log.fd = -1;
            return;
        }
        log.device = st.st_dev;
        log.inode = st.st_ino;
    }
    std::string text(line.c_str());  // as far as a C string goes
    text += '\n';
    size_t done = 0;
    // A write may take only part of the text, so the rest is sent from where it stopped. An
    // interrupted write is repeated; another failure gives up the remainder of the line.
    while (done < text.size()) {
        ssize_t n = write(log.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

// A log file opened for appending; one that is new is readable by the
// service's user alone, whatever the umask (its lines hold customers' data).
FILE* OpenLogFile(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "a");
    // A failed fdopen does not take over the descriptor, so it is closed here; after a success,
    // fclose closes it.
    if (!file) close(fd);
    return file;
}

}  // namespace

std::string FormatLogTime() {
    time_t now = time(nullptr);
    struct tm t;
    if (!Localtime(&now, t)) return "";
    char buffer[64];
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000/01.
    snprintf(buffer, sizeof buffer, "%d/%.2d/%.2d %.2d:%.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
    return buffer;
}

namespace {

std::string SystemText(int error) {
    char text[256];
    // This form of strerror_r returns the text's address, which need not be the buffer, so the
    // result is what gets used.
    return strerror_r(error, text, sizeof text);
}

}  // namespace

void LogServerError(const char* message, int error) {
    if (gbDaemon) {
        // Code 0 means success to the formatters, so an error without a system number is recorded
        // as -1 to keep its code and message in the line.
        RequestLog record(nullptr, "Error", "", 0, "", error ? error : -1, message);
        WriteErrorLogLine(record);
    }
    std::string systemText = error ? SystemText(error) : "";
    // Until a daemon has let go of the standard error of the process that
    // started it, its errors show there as well: so a start that fails says why.
    bool console = !gbDaemon || DaemonStillAttached();
    FILE* out = nullptr;
    bool file = false;
    if (!gsErrorLogFile.empty()) {
        out = OpenLogFile(gsErrorLogFile);
        file = out != nullptr;
    }
    // Reached with no file when none is set or when it could not be opened. A daemon then uses the
    // system log, and still goes on to standard error while that is attached and not silenced.
    if (!out) {
        if (gbDaemon) {
            openlog(gsProgramName, LOG_PID, LOG_DAEMON);
            if (error)
                syslog(LOG_ERR, "%s: (%d) %s", message, error, systemText.c_str());
            else
                syslog(LOG_ERR, "%s", message);
            closelog();
        }
        if (gbSilent || !console) return;
        out = stderr;
    }
    std::string time = FormatLogTime();
    {
        QZScopedLock lock(gLogMutex, true);
        if (error)
            fprintf(out, "%s %s: %s: (%d) %s\n", time.c_str(), gsProgramName, message, error, systemText.c_str());
        else
            fprintf(out, "%s %s: %s\n", time.c_str(), gsProgramName, message);
        // Flushed while the lock is held, because the fclose below runs after its release.
        fflush(out);
    }
    if (file) {
        fclose(out);
        if (!gbSilent && console) fprintf(stderr, "Error: %s. %s\n", message, systemText.c_str());
    }
}

// soap_set_fault first fills in the fault from the error code; each part is then cut to 256
// characters. The number passed on is 0 because a SOAP error code is not a system error number.
int PrintSoapFault(struct soap* soap) {
    if (soap->error) {
        soap_set_fault(soap);
        const char** code = soap_faultcode(soap);
        const char** text = soap_faultstring(soap);
        const char** detail = soap_faultdetail(soap);
        std::string line = "SOAP FAULT: ";
        line += std::string(code && *code ? *code : "").substr(0, 256);
        line += ". ";
        line += std::string(text && *text ? *text : "").substr(0, 256);
        if (detail && *detail && **detail) line += ". Detail: " + std::string(*detail).substr(0, 256);
        LogServerError(line.c_str(), 0);
    }
    return -1;
}

bool AnyRequestLog() {
    return !gsLogFile.empty() || gAuthPlugin.log || !gsLogErrorFile.empty() || gLogErrorStream;
}

// The time is that of the record's construction, not of its writing. Time and client address stay
// empty when no log would show them, which spares the work.
RequestLog::RequestLog(UserInfo* user, std::string function, std::string arf, std::string state, bool finalAddress,
                       std::string gifs, std::string input, std::string grammar, int count, std::string outputSet,
                       struct soap* soap, int code, const char* message)
    : user(user),
      function(std::move(function)),
      arf(std::move(arf)),
      state(std::move(state)),
      finalAddress(finalAddress),
      gifs(std::move(gifs)),
      input(std::move(input)),
      grammar(std::move(grammar)),
      count(count),
      outputSet(std::move(outputSet)),
      code(code),
      message(message ? message : ""),
      time(AnyRequestLog() ? FormatLogTime() : std::string()),
      clientIp(soap && AnyRequestLog() ? GetClientIp(soap) : std::string()) {}

// Leaves arf, state, gifs, grammar and outputSet empty.
RequestLog::RequestLog(UserInfo* user, std::string function, std::string input, int count, const std::string& clientIp,
                       int code, const char* message)
    : user(user),
      function(std::move(function)),
      finalAddress(false),
      input(std::move(input)),
      count(count),
      code(code),
      message(message ? message : ""),
      time(AnyRequestLog() ? FormatLogTime() : std::string()),
      clientIp(clientIp) {}

namespace {

std::string Quoted(const std::string& text) {
    return QuoteIfNeeded(text, '\t', '"');
}

std::string NoLineBreaks(std::string line) {
    // The pair is replaced first so that it becomes one character; replaced singly it would leave
    // two.
    ReplaceText(line, "\r\n", "\x0B");
    ReplaceCharInPlace(line, '\n', '\x0B');
    ReplaceCharInPlace(line, '\r', '\x0B');
    return line;
}

}  // namespace

std::string FormatRequestLogText(const RequestLog& log) {
    std::string line;
    // Once the line has text, a selected item gets its tab even when empty, so later columns keep
    // their place: with function "Find", an empty state and count 3 selected, the line is "Find",
    // two tabs, "3".
    auto item = [&](unsigned int bit, const std::string& text) {
        if (!(giLogItems & bit)) return;
        if (!line.empty()) line += '\t';
        line += text;
    };
    std::string userId = log.user ? log.user->UserId : "";
    item(kLogTime, log.time);
    item(kLogIp, log.clientIp);
    item(kLogUser, userId.empty() ? "Anonymous" : Quoted(userId));
    item(kLogFunction, log.function);
    item(kLogArf, Quoted(log.arf));
    item(kLogState, log.state);
    item(kLogFinalAddress, log.finalAddress ? "F" : "");
    item(kLogGifs, Quoted(log.gifs));
    item(kLogInput, Quoted(log.input));
    item(kLogGrammar, log.grammar);
    item(kLogCount, log.count ? std::to_string(log.count) : "");
    item(kLogOutputSet, log.outputSet);
    item(kLogAuthenticationMessage, log.user ? log.user->Message : "");
    // The error columns do not depend on LogItems. Request log lines lack them, since
    // EndRequestLog has set the code to 0 by then.
    if (log.code != 0) {
        if (!line.empty()) line += '\t';
        line += std::to_string(log.code) + "\t" + log.message;
    }
    return NoLineBreaks(line);
}

std::string FormatRequestLogJson(const RequestLog& log) {
    JsonWriter w;
    unsigned int items = giLogItems;
    if (items & kLogTime) w["time"] = log.time;
    if (items & kLogIp) w["IP"] = log.clientIp;
    if (items & kLogUser) w["user"] = log.user ? log.user->UserId : std::string();
    if (items & kLogFunction) w["function"] = log.function;
    if (items & kLogArf) w["arf"] = log.arf;
    if (items & kLogState) w["state"] = log.state;
    if (items & kLogFinalAddress) w["finalAddress"] = log.finalAddress;
    if (items & kLogGifs) w["gifs"] = log.gifs;
    if (items & kLogInput) w["input"] = log.input;
    if (items & kLogGrammar) w["grammar"] = log.grammar;
    if (items & kLogCount) w["count"] = log.count;
    if (items & kLogOutputSet) w["outputSet"] = log.outputSet;
    // Left out when empty, unlike the items above, which are written even when empty or 0.
    if ((items & kLogAuthenticationMessage) && log.user && !log.user->Message.empty())
        w["authenticationMessage"] = log.user->Message;
    if (log.code != 0) {
        JsonWriter error;
        error["code"] = log.code;
        error["message"] = log.message;
        w["error"] = error;
    }
    return w.Text();
}

void WriteErrorLogLine(const RequestLog& log) {
    if (gsLogErrorFile.empty() && !gLogErrorStream) return;
    std::string line = gbLogErrorJson ? FormatRequestLogJson(log) : FormatRequestLogText(log);
    QZScopedLock lock(gLogMutex, true);
    if (!gsLogErrorFile.empty()) {
        // Opened and closed for each line, so a renamed file needs no check as in AppendLine. If
        // it cannot be opened, the stream below still gets the line.
        if (FILE* f = OpenLogFile(gsLogErrorFile)) {
            fprintf(f, "%s\n", line.c_str());
            fclose(f);
        }
    }
    if (gLogErrorStream) {
        fprintf(gLogErrorStream, "%s\n", line.c_str());
        fflush(gLogErrorStream);
    }
}

// Changes the record it is given, so a caller that needs the original code, message or input must
// read them before.
void EndRequestLog(RequestLog& log) {
    if (log.code != 0) {
        WriteErrorLogLine(log);
        // Folds the error into the input item: function "Find", code 5, message "bad" and input
        // "x" give "Find|5|bad|x". The error log line is written before this, while the fields are
        // still apart.
        std::string folded = log.function + "|" + std::to_string(log.code) + "|" + log.message;
        // Never the password itself, nor its length.
        if (IsAuthenticationError(log.code)) folded += "|***";
        folded += "|" + log.input;
        // The cut at 255 bytes falls on the end, so a long input is shortened before the function
        // and code are.
        log.input = folded.substr(0, 255);
        log.code = 0;
        log.message.clear();
        log.function = "Error";
    } else if (log.function == "RefreshModules") {
        WriteErrorLogLine(log);
    }
    if (!gsLogFile.empty()) {
        std::string line = FormatRequestLogText(log);
        QZScopedLock lock(gLogMutex, true);
        AppendLine(gRequestLogFile, gsLogFile, line);
    }
    // Called without gLogMutex, so calls from several threads can overlap. It gets all items
    // whatever LogItems selects; its last text is the user's Message, and an error's own message
    // arrives only within the input.
    if (gAuthPlugin.log) {
        std::string userId = log.user ? log.user->UserId : "";
        std::string message = log.user ? log.user->Message : "";
        gAuthPlugin.log(log.time.c_str(), log.clientIp.c_str(), userId.c_str(), log.function.c_str(), log.arf.c_str(),
                        log.state.c_str(), log.finalAddress ? "F" : "", log.gifs.c_str(), log.input.c_str(),
                        log.grammar.c_str(), log.count, log.outputSet.c_str(), message.c_str());
    }
    // Runs even when no log is set. A failed request is passed on under the function name "Error".
    if (log.user) CountTokenQueries(*log.user, log.function, log.count);
}

// Outputs that the mask does not ask for keep the caller's values, as both do for a null record.
void ParseValidationFlags(const char* record, char delimiter, std::string& state, bool& finalAddress) {
    if (!record) return;
    if (giLogMask & kLogState) {
        const char* first = strchr(record, delimiter);
        // A record without a delimiter leaves state as it was.
        if (first) state.assign(record, static_cast<size_t>(first - record));
    }
    if (giLogMask & kLogFinalAddress) {
        finalAddress = false;
        const char* p = record;
        int delimiters = 0;
        // The count is tested before the search, so after the 25th delimiter p stays at the start
        // of field 26. With fewer delimiters strchr returns null and the flag stays false; an
        // empty field 26 gives false too.
        while (delimiters < 25 && (p = strchr(p, delimiter))) {
            ++delimiters;
            ++p;
        }
        if (delimiters == 25 && p) finalAddress = *p == 'F';
    }
}
