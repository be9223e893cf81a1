/*
 * Turns library calls into lines of tab-separated fields, sends them through stanSocketClient and
 * decodes the answers. A typical function names the call, appends its arguments with the Add
 * helpers and hands the line to one of the CallServerFor functions, chosen by whether a bare code,
 * a number or a text comes back. The result is either the code of a failed exchange or the
 * server's own code. Standardising and fetching an error message go to Exchange() by their own
 * paths, because their replies need other handling.
 */
#include "standardiser/api/StanRemote.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/text/CharSets.h"
#include "standardiser/api/StanErrors.h"
#include "standardiser/api/StanLibrary.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/net/SocketClient.h"

namespace {

// Reply buffers by kind of reply.
constexpr int kCodeReply = 64;
constexpr int kNumberReply = 256;
constexpr int kTextReply = 2048;
constexpr int kMessageReply = 1024;

// Replies are awaited at most StanRt/ReplyTimeout seconds (300 unless set;
// 0 without limit).
SocketClient stanSocketClient("StanRt");

std::string Request(const char* call) {
    return std::string(call);
}

// Null is sent as an empty field; the tab is still written, so the fields after it keep their
// places.
void AddText(std::string& request, const char* text) {
    request.push_back('\t');
    if (text) request += text;
}

void AddNumber(std::string& request, int n) {
    request.push_back('\t');
    request += std::to_string(n);
}

// Bytes travel as signed chars in decimal, so bytes above 127 are negative.
void AddByte(std::string& request, char c) {
    // Going through signed char gives the same number where plain char is unsigned: byte 0xA6 is
    // sent as -90, and GetByte() casts -90 back to 0xA6.
    AddNumber(request, static_cast<int>(static_cast<signed char>(c)));
}

// Only transport failures are recorded as the last error here; a non-zero code inside a reply is
// left to the caller.
int Exchange(const std::string& request, char* reply, int size) {
    char error[256];
    int rc = stanSocketClient.CallSocSvr(request.c_str(), reply, size, error);
    if (rc) SetLastErrorInfo(rc, error);
    return rc;
}

// The code of a reply into code; false when the reply does not begin with
// one. Such a reply answers no request of ours: the client breaks the link,
// so that the next call reconnects instead of reading the wrong replies, and
// code is the transport failure 4550.
bool ReplyCode(const char* reply, int& code) {
    char error[256];
    if (stanSocketClient.TakeReplyCode(reply, &code, error)) return true;
    SetLastErrorInfo(code, error);
    return false;
}

}  // namespace

// Hands out the client's own buffer, which PutSocketProperty() overwrites in place; writers must
// keep to GetStanTcpHostSize().
char* GetStanTcpHost() {
    return stanSocketClient.Host();
}
char* GetStanTcpPort() {
    return stanSocketClient.Port();
}
int GetStanTcpHostSize() {
    return SocketClient::kHostSize;
}
int GetStanTcpPortSize() {
    return SocketClient::kPortSize;
}
bool IsStanSocketBroken() {
    return stanSocketClient.IsBroken();
}
// Once the link is broken, calls fail at once until this lets the client connect again.
void AcknowlegeStanSocketIsBroken() {
    stanSocketClient.AllowReConnect();
}

int CallServerForCode(const char* request) {
    char reply[kCodeReply];
    int rc = Exchange(request, reply, sizeof reply);
    if (rc) return rc;
    int code = 0;
    // The result can be ignored because code is filled in either way, with the server's code or
    // with 4550.
    ReplyCode(reply, code);
    return code;
}

int CallServerForNumber(const char* request, int* value) {
    char reply[kNumberReply];
    int rc = Exchange(request, reply, sizeof reply);
    if (rc) return rc;
    int code = 0, number = 0;
    char error[256];
    // value is written only after a well-formed reply, so callers that pass the number on
    // unconditionally start it at 0.
    if (!stanSocketClient.TakeReplyNumber(reply, &code, &number, error)) return SetLastErrorInfo(code, error);
    if (value) *value = number;
    return code;
}

namespace {

// A standardise exchange: the reply "code<TAB>output" goes into reply, rest
// points at its output. The code of a failed exchange or of the server.
int ExchangeForOutput(const std::string& request, char (&reply)[kTextReply], char*& rest) {
    // On a failed exchange rest is not set, so callers look at it only when the code is 0. It
    // points into reply, which must outlive it, and it keeps later tabs: "0\t\t2\t" gives code 0
    // and the output "\t2\t".
    int rc = Exchange(request, reply, sizeof reply);
    if (rc) return rc;
    int code = 0;
    bool understood = ReplyCode(reply, code);
    SplitAtTab(reply, rest);
    if (!understood) *rest = 0;
    return code;
}

}  // namespace

// A failed exchange, or a reply that answers no request, empties the text.
int CallServerForText(const char* request, char* text, int size) {
    char reply[kTextReply];
    int rc = Exchange(request, reply, sizeof reply);
    if (rc) {
        CopyCut(text, size, "");
        return rc;
    }
    int code = 0;
    if (!ReplyCode(reply, code)) {
        CopyCut(text, size, "");
        return code;
    }
    char* rest;
    SplitAtTab(reply, rest);
    // The text is delivered whatever the code says, so a cut value that the server returns with a
    // non-zero code still reaches the caller.
    CopyCut(text, size, rest);
    return code;
}

// The server handle is 0 unless the open succeeded; the property calls take a non-zero
// serverHandle as the sign of a remote handle.
int OpenViaSocket(const char* grammarName, int openFlag, int* serverHandle) {
    std::string r = Request("stanOpen");
    AddNumber(r, openFlag);
    AddText(r, grammarName);
    int h = 0;
    int code = CallServerForNumber(r.c_str(), &h);
    *serverHandle = code == 0 ? h : 0;
    return code;
}

int DebugOpenViaSocket(const char* grammarName, int openFlag, int debugFlags, int* serverHandle) {
    // Non-zero debug flags are refused before anything is sent; 0 makes this a plain open.
    if (debugFlags != 0) {
        *serverHandle = 0;
        return ERR_STAN32_NOT_VIA_SOCKETS;
    }
    return OpenViaSocket(grammarName, openFlag, serverHandle);
}

int CloseViaSocket(int h) {
    std::string r = Request("stanClose");
    AddNumber(r, h);
    return CallServerForCode(r.c_str());
}

// The output of a remote standardise is delivered only whole, as locally: an
// output that does not fit gives 61 and leaves the caller's buffer alone. A
// failed exchange or a failure on the server leaves the output empty.
int StanViaSocket(int h, const char* input, char* output, int outputSize) {
    std::string r = Request("stanStan");
    AddNumber(r, h);
    AddText(r, input);
    char reply[kTextReply];
    char* rest;
    int code = ExchangeForOutput(r, reply, rest);
    if (code) {
        output[0] = 0;
        return code;
    }
    size_t length = std::strlen(rest);
    // Equal lengths fail too, because the NUL needs a place: 8 characters for a buffer of 8 record
    // the detail "8>8".
    if (length >= static_cast<size_t>(outputSize)) {
        std::string detail = std::to_string(length) + ">" + std::to_string(outputSize);
        return SetLastErrorInfo(ERR_STAN_OUTPUT_TOO_LONG, detail.c_str());
    }
    std::memcpy(output, rest, length + 1);
    return 0;
}

namespace {

// A wide output as locally: in format 3 the server sends each NUL as
// character 30, which becomes NUL again; only a whole output is delivered.
int CopyWideOutput(std::wstring& text, short type, wchar_t* output, int outputSize) {
    // The NULs are restored before measuring, and size() counts them where wcslen() would stop. In
    // format 3, "ab", 30, "cd", 30 is 6 characters and needs an outputSize of 7. That size counts
    // wide characters, hence the factor sizeof(wchar_t) in the copy.
    if (type == 3)
        for (wchar_t& c : text)
            if (c == 30) c = 0;
    if (text.size() >= static_cast<size_t>(outputSize)) {
        std::string detail = std::to_string(text.size()) + ">" + std::to_string(outputSize);
        return SetLastErrorInfo(ERR_STAN_OUTPUT_TOO_LONG, detail.c_str());
    }
    std::memcpy(output, text.data(), text.size() * sizeof(wchar_t));
    output[text.size()] = 0;
    return 0;
}

}  // namespace

int StanWViaSocket(int h, const wchar_t* input, wchar_t* output, int outputSize) {
    std::string r = Request("stanStanUtf8");
    AddNumber(r, h);
    AddText(r, WideToUtf8(input).c_str());
    char reply[kTextReply];
    char* rest;
    int code = ExchangeForOutput(r, reply, rest);
    if (code == 0) {
        std::wstring text;
        ReadUtf8StringTolerant(text, rest);
        short type = 0;
        // A second exchange is needed because the reply does not tell its format, and character 30
        // stands for NUL only in format 3. If it fails, the text already received is dropped.
        code = GetOutputFormatTypeViaSocket(h, &type);
        if (code == 0) return CopyWideOutput(text, type, output, outputSize);
    }
    output[0] = 0;
    return code;
}

int GetDescriptionViaSocket(int h, char* description) {
    std::string r = Request("stanGetDescription");
    AddNumber(r, h);
    // description must hold 255 bytes. Line breaks arrive as tabs, since a line break would end
    // the reply line; only the first tab, after the code, is taken off before the loop turns the
    // rest back. After a failed exchange the text is empty and the loop ends at once.
    int code = CallServerForText(r.c_str(), description, 255);
    for (char* p = description; *p; ++p)
        if (*p == '\t') *p = '\n';
    return code;
}

namespace {

int GetNumber(const char* call, int h, int* value) {
    std::string r = Request(call);
    AddNumber(r, h);
    return CallServerForNumber(r.c_str(), value);
}

// A failed exchange stores NUL, which is also a legitimate qualifier, so only the code tells the
// two apart.
int GetByte(const char* call, int h, char* byte) {
    int n = 0;
    int code = GetNumber(call, h, &n);
    *byte = static_cast<char>(n);
    return code;
}

int PutByte(const char* call, int h, char byte) {
    std::string r = Request(call);
    AddNumber(r, h);
    AddByte(r, byte);
    return CallServerForCode(r.c_str());
}

int GetFieldNumber(const char* call, int h, int field, int* value) {
    std::string r = Request(call);
    AddNumber(r, h);
    AddNumber(r, field);
    return CallServerForNumber(r.c_str(), value);
}

}  // namespace

int GetOutputDelimiterViaSocket(int h, char* delimiter) {
    return GetByte("stanGetOutputDelimiter", h, delimiter);
}
int PutOutputDelimiterViaSocket(int h, char delimiter) {
    return PutByte("stanPutOutputDelimiter", h, delimiter);
}
int GetOutputQualifierViaSocket(int h, char* qualifier) {
    return GetByte("stanGetOutputQualifier", h, qualifier);
}
int PutOutputQualifierViaSocket(int h, char qualifier) {
    return PutByte("stanPutOutputQualifier", h, qualifier);
}
int GetSuggestedDividerViaSocket(int h, char* divider) {
    return GetByte("stanGetSuggestedDivider", h, divider);
}

int GetOutputFieldCountViaSocket(int h, int* count) {
    int n = 0;
    int code = GetNumber("stanGetOutputFieldCount", h, &n);
    *count = n;
    return code;
}

int GetOutputFieldDescriptionViaSocket(int h, int field, char* description, int size) {
    std::string r = Request("stanGetOutputFieldDescriptions");
    AddNumber(r, h);
    AddNumber(r, field);
    return CallServerForText(r.c_str(), description, size);
}

// name must hold 30 bytes; longer names are cut to 29 characters.
int GetOutputFieldNamesViaSocket(int h, int field, char* name) {
    std::string r = Request("stanGetOutputFieldNames");
    AddNumber(r, h);
    AddNumber(r, field);
    return CallServerForText(r.c_str(), name, 30);
}

int GetOutputFieldSizesViaSocket(int h, int field, int* size) {
    int n = 0;
    int code = GetFieldNumber("stanGetOutputFieldSizes", h, field, &n);
    *size = n;
    return code;
}

int GetOutputFormatTypeViaSocket(int h, short* type) {
    int n = 0;
    int code = GetNumber("stanGetOutputFormatType", h, &n);
    *type = static_cast<short>(n);
    return code;
}

int PutOutputFormatTypeViaSocket(int h, short type) {
    std::string r = Request("stanPutOutputFormatType");
    AddNumber(r, h);
    AddNumber(r, type);
    return CallServerForCode(r.c_str());
}

int PutPropertyViaSocket(int h, const char* name, const char* value) {
    std::string r = Request("stanPutProperty");
    AddNumber(r, h);
    AddText(r, name);
    AddText(r, value);
    return CallServerForCode(r.c_str());
}

// Serves handle properties as well: GetHandleProperty() passes a name such as "7:Country", so
// reading needs no counterpart to PutPropertyViaSocket().
int GetPropertiesViaSocket(const char* name, char* value, int size) {
    std::string r = Request("stanGetProperties");
    AddText(r, name);
    return CallServerForText(r.c_str(), value, size);
}

int PutPropertiesViaSocket(const char* name, const char* value) {
    std::string r = Request("stanPutProperties");
    AddText(r, name);
    AddText(r, value);
    return CallServerForCode(r.c_str());
}

namespace {

int NameCall(const char* call, const char* name) {
    std::string r = Request(call);
    AddText(r, name);
    return CallServerForCode(r.c_str());
}

}  // namespace

int KeepLoadedViaSocket(const char* grammarName) {
    return NameCall("stanKeepLoaded", grammarName);
}
int DontKeepLoadedViaSocket(const char* grammarName) {
    return NameCall("stanDontKeepLoaded", grammarName);
}
int UpdateViaSocket(const char* grammarName) {
    return NameCall("stanUpdate", grammarName);
}
int PutDefaultDirectoryViaSocket(const char* directory) {
    return NameCall("stanPutDefaultDirectory", directory);
}

int GetDefaultDirectoryViaSocket(char* directory, int size) {
    return CallServerForText("stanGetDefaultDirectory", directory, size);
}

int GetDefaultProcessesViaSocket(int index, char* name, int size) {
    std::string r = Request("stanGetDefaultProcesses");
    AddNumber(r, index);
    return CallServerForText(r.c_str(), name, size);
}

// This reply carries no code: the whole line is the message, so it bypasses ReplyCode() and any
// line received counts as success. message must hold 256 bytes; longer texts are cut to 255
// characters.
int GetErrorMessageViaSocket(int code, char* message) {
    std::string r = Request("stanGetErrorMessage");
    AddNumber(r, code);
    char reply[kMessageReply];
    int rc = Exchange(r, reply, sizeof reply);
    if (rc) {
        CopyCut(message, 256, "");
        return rc;
    }
    CopyCut(message, 256, reply);
    return 0;
}

int DumpGrammarTableViaSocket(int, char** text, const char*) {
    // Nothing is sent; the pointer is cleared so that the caller is not left with an old one.
    if (text) *text = nullptr;
    return ERR_STAN32_NOT_VIA_SOCKETS;
}
