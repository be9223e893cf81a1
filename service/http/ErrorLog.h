#pragma once

// The error output of selvane and its request log.
//
// Server errors go to the -l file (or ErrorLogFile), else to the system log
// when running as a daemon, else to standard error unless silent. Every
// request ends with one RequestLog record: a failed request reaches the error
// log (LogErrorFile or LogErrorStream, text or JSON), every request a line of
// the request log (LogFile), the customer plug-in's log function, and the
// query count of its token. LogItems selects the items of a line.

#include <string>

#include "common/threads/QZMutex.h"
#include "service/auth/UserInfo.h"

struct soap;

// Bits of LogItems and LogFuncItems.
enum LogItemBits : unsigned int {
    kLogTime = 1,
    kLogIp = 2,
    kLogUser = 4,
    kLogFunction = 8,
    kLogArf = 16,
    kLogState = 32,
    kLogFinalAddress = 64,
    kLogGifs = 128,
    kLogInput = 256,
    kLogGrammar = 512,
    kLogCount = 1024,
    kLogOutputSet = 2048,
    kLogAuthenticationMessage = 4096,
};

// Serialises every write to the request log, the error log and the error stream.
extern QZMutex gLogMutex;

// "%d/%.2d/%.2d %.2d:%.2d:%.2d" of the local time; "" when it cannot be read.
std::string FormatLogTime();
// A server error: the message and a system error number (0 for none).
void LogServerError(const char* message, int error);
// Logs the fault a context holds ("SOAP FAULT: ..."); -1 in every case.
int PrintSoapFault(struct soap* soap);

// One request as logged. The user record is the operation's; it must outlive
// the record.
struct RequestLog {
    RequestLog(UserInfo* user, std::string function, std::string arf, std::string state, bool finalAddress,
               std::string gifs, std::string input, std::string grammar, int count, std::string outputSet,
               struct soap* soap, int code, const char* message);
    // The same for a request served outside the SOAP layer: the client address given.
    RequestLog(UserInfo* user, std::string function, std::string input, int count, const std::string& clientIp,
               int code, const char* message);

    UserInfo* user;
    std::string function;
    std::string arf;
    std::string state;
    bool finalAddress;
    std::string gifs;
    std::string input;
    std::string grammar;
    int count;
    std::string outputSet;
    int code;
    std::string message;
    std::string time;
    std::string clientIp;
};

// The text line (no line end) and the JSON object of a record.
std::string FormatRequestLogText(const RequestLog& log);
std::string FormatRequestLogJson(const RequestLog& log);
// Writes the record to the error log, when one is set.
void WriteErrorLogLine(const RequestLog& log);
// The last step of every request.
void EndRequestLog(RequestLog& log);
// True when a request record may reach a log (a file, a stream or the
// plug-in); otherwise the last step of a request that succeeded only counts
// its token's queries, and its record need not be made.
bool AnyRequestLog();
// Fills state (field 1) and the final-address flag (field 26) from a
// delimited address record, as far as the gathered log mask asks for them.
void ParseValidationFlags(const char* record, char delimiter, std::string& state, bool& finalAddress);
