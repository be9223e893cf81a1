// The shared parts of the operation frame.

#include "service/core/RequestStrings.h"
#include "service/soap/SoapFrame.h"

#include <cstdarg>
#include <cstdio>

#include "service/auth/Authenticate.h"
#include "service/batch/StanGrammar.h"
#include "service/core/ServiceLibraries.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/ArfAccess.h"
#include "service/http/ServerSettings.h"

// Gives the operations their error texts, grammar and record checks, and trace lines. Both error
// texts answer "" for 0 and test for authentication codes before they turn to a library, so the
// message in the user record wins over a library's description. Address texts come from the loaded
// library, which ArfId also needs to close its id.
void TraceLine(const char* format, ...) {
    if (!bDebug2) return;
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "Thread=%d. %s", CurrentThreadId(), text);
}

std::string PafErrorString(int code, const UserInfo& user) {
    if (code == 0) return "";
    if (IsAuthenticationError(code)) return user.Message.empty() ? "Authentication error" : user.Message;
    if (code == ERR_ARF_NOT_AVAILABLE) return "ARF not available";
    char text[256] = "";
    // A missing function, a failed lookup and an empty text share one fallback.
    if (!gSoapsvr_PafLib.pafGetErrorDescription || gSoapsvr_PafLib.pafGetErrorDescription(text, code, 255) != 0 ||
        !text[0])
        return "Undefined PAF error";
    return NameFilesOnly(text);
}

std::string StanErrorString(int code, const UserInfo& user, size_t limit) {
    if (code == 0) return "";
    if (IsAuthenticationError(code))
        return user.Message.empty() || user.Message.size() > limit ? "Authentication error" : user.Message;
    if (code == ERR_GRAMMAR_NOT_AVAILABLE) return "Grammar not available";
    return StanErrorTextOf(code);
}

bool GrammarUsable(const char* grammar) {
    return IsPlainGrammarName(grammar) && IsGrammarAllowed(grammar);
}

std::string TraceText(const char* text, char from, char to) {
    std::string out = Str(text);
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

bool IsEndRecord(const char* record, char delimiter) {
    if (!record || !record[0]) return true;
    // With a tab as delimiter, two tabs alone end the list, but two tabs followed by QLD do not.
    for (int i = 0; i < 6 && record[i]; ++i)
        if (record[i] != delimiter) return false;
    return true;
}

void ArfId::Close() {
    if (value) gSoapsvr_PafLib.pafClosePafId(value);
    // Makes a later Close, such as the destructor's, do nothing.
    value = 0;
}
