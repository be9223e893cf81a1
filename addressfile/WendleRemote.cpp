// The client side of libwendle's remote mode: the request line of every
// remote call and the reading of its reply.

#include "addressfile/WendleRemote.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addressfile/WendleErrors.h"
#include "addressfile/WendleFrame.h"
#include "common/strings/NumberText.h"
#include "common/strings/StringTemplates.h"
#include "standardiser/net/SocketClient.h"

namespace {

// Reply buffers by kind of reply. A text reply holds a whole validated
// address of 2047 characters with its code.
constexpr int kCodeReply = 64;
constexpr int kNumberReply = 256;
constexpr int kTextReply = 4096;

// The one connection of the library. Replies are awaited at most
// TavroSvr/ReplyTimeout seconds (300 unless set; 0 without limit).
SocketClient& Client() {
    static SocketClient client("TavroSvr");
    return client;
}

// The code of a reply. A reply that does not begin with a whole number in
// range answers no request of ours: the client breaks the link (the next
// reconnecting call opens the id again) and the failure is stored.
bool ReplyCode(const char* reply, int* code) {
    char error[256];
    if (Client().TakeReplyCode(reply, code, error)) return true;
    SetErrorDescription(*code, error);
    return false;
}

class Line {
  public:
    explicit Line(const char* call) : sText(call) {}
    Line& Text(const char* text) {
        sText.push_back('\t');
        if (text) sText += text;
        return *this;
    }
    Line& Number(long n) {
        sText.push_back('\t');
        sText += std::to_string(n);
        return *this;
    }
    const char* c_str() const { return sText.c_str(); }

  private:
    std::string sText;
};

// One exchange; a failure of the link is stored for the calling thread with
// the connection's text.
int Exchange(const Line& line, char* reply, int size) {
    char error[256] = "";
    int rc = Client().CallSocSvr(line.c_str(), reply, size, error);
    if (rc) SetErrorDescription(rc, error);
    return rc;
}

int CallPafServerForCode(const Line& line) {
    char reply[kCodeReply];
    int rc = Exchange(line, reply, sizeof reply);
    if (rc) return rc;
    int code = 0;
    ReplyCode(reply, &code);
    return code;
}

int CallPafServerForNumber(const Line& line, int* number) {
    char reply[kNumberReply];
    int rc = Exchange(line, reply, sizeof reply);
    return rc ? rc : ParseNumberReply(reply, number);
}

// A failed exchange empties the caller's output (and error text): the
// buffer of an in-place call would else hand back its input as the answer.
int CallPafServerForText(const Line& line, char* output, int size, char* errorText, int tooSmall) {
    std::vector<char> reply(kTextReply);
    int rc = Exchange(line, reply.data(), kTextReply);
    if (rc == 0) return ParseTextReply(reply.data(), output, size, errorText, tooSmall);
    if (output && size > 0) output[0] = 0;
    if (errorText) errorText[0] = 0;
    return rc;
}

int ForText(const Line& line, char* output, int size) {
    return CallPafServerForText(line, output, size, nullptr, ERR_PAF_BUFFER_TOO_SMALL_PLUGIN);
}

// In-place calls: the answer replaces the input only when it fits whole.
int InPlace(const char* call, int id, char* address, int size) {
    return CallPafServerForText(Line(call).Number(id).Text(address), address, size, nullptr,
                                ERR_PAF_BUFFER_TOO_SMALL);
}

// The first number of a point text as strtod reads it, and the text after it.
std::string LeadingNumber(const char* text, const char** rest) {
    char* end = nullptr;
    std::strtod(text, &end);
    *rest = end;
    return std::string(text, static_cast<size_t>(end - text)).substr(0, 127);
}

// The first text of a hint request: a TAB in it would split the line, so it
// travels as a blank (a text that holds one is cut to 127 characters).
std::string HintText(const char* text) {
    std::string first = text ? text : "";
    if (first.find('\t') != std::string::npos) {
        first = first.substr(0, 127);
        ReplaceCharMe(first, '\t', ' ');
    }
    return first;
}

}  // namespace

int ParseNumberReply(const char* reply, int* number) {
    *number = 0;
    int code = 0;
    char error[256];
    if (!Client().TakeReplyNumber(reply, &code, number, error)) return SetErrorDescription(code, error);
    return code;
}

int ParseTextReply(const char* reply, char* output, int size, char* errorText, int tooSmall) {
    int code = 0;
    if (!ReplyCode(reply, &code)) {
        if (output && size > 0) output[0] = 0;
        if (errorText) errorText[0] = 0;
        return code;
    }
    const char* tab = std::strchr(reply, '\t');
    const char* text = tab ? tab + 1 : "";
    if (code != 0) {
        if (output && size > 0) output[0] = 0;
        if (errorText) QZ_strcpy(errorText, text, 256);
        return code;
    }
    if (!output || size < 1) return tooSmall;
    size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(size)) {
        if (tooSmall) return tooSmall;
        QZ_strcpy(output, text, static_cast<size_t>(size));
        return 0;
    }
    std::memcpy(output, text, n + 1);
    return 0;
}

const char* GetTcpHost() {
    return Client().Host();
}

const char* GetTcpPort() {
    return Client().Port();
}

void SetTcpHost(const char* host) {
    QZ_strcpy(Client().Host(), host ? host : "", SocketClient::kHostSize);
}

void SetTcpPort(const char* port) {
    QZ_strcpy(Client().Port(), port ? port : "", SocketClient::kPortSize);
}

bool IsSocketBroken() {
    return Client().IsBroken();
}

void AcknowlegeSocketIsBroken() {
    Client().AllowReConnect();
}

int OpenPafMemIdViaSocket(int* serverId, int openType) {
    return CallPafServerForNumber(Line("pafOpenPafMemId").Number(openType), serverId);
}

int OpenArfIdViaSocket(int* serverId, int openType, const char* arf) {
    return CallPafServerForNumber(Line("pafOpenArfId").Number(openType).Text(arf), serverId);
}

int ClosePafIdViaSocket(int id) {
    return CallPafServerForCode(Line("pafClosePafId").Number(id));
}

int GetDpidIdViaSocket(int id, char* address, int size) {
    return InPlace("pafGetDpidId", id, address, size);
}

int GetDpidNonAmasIdViaSocket(int id, char* address, int size) {
    return InPlace("pafGetDpidNonAmasId", id, address, size);
}

int FixLastLineIdViaSocket(int id, char* address, int size) {
    return InPlace("pafFixLastLineId", id, address, size);
}

int ValidatePartialAddressIdViaSocket(int id, char* address, int size) {
    return InPlace("pafValidatePartialAddressId", id, address, size);
}

int GetAddressIdViaSocket(int id, const char* request, char* address, int size) {
    return ForText(Line("pafGetAddressId").Number(id).Text(request), address, size);
}

int GetNextAddressIdViaSocket(int id, char* address, int size) {
    return ForText(Line("pafGetNextAddressId").Number(id), address, size);
}

int GetPopupHintIdViaSocket(int id, const char* text1, const char* text2, int number, char* hint, int size) {
    return ForText(
        Line("pafGetPopupHintId").Number(id).Text(HintText(text1).c_str()).Text(text2).Number(number), hint,
        size);
}

int GetNextPopupHintIdViaSocket(int id, char* hint, int size) {
    return ForText(Line("pafGetNextPopupHintId").Number(id), hint, size);
}

int DpidToAddressIdViaSocket(int id, long dpid, char* address, int size) {
    return CallPafServerForText(Line("pafDpidToAddressId").Number(id).Number(dpid), address, size, nullptr,
                                ERR_PAF_BUFFER_TOO_SMALL);
}

int GetAddressHintIdViaSocket(int id, const char* text1, const char* text2, char* hint, int size) {
    return ForText(Line("pafGetAddressHintId").Number(id).Text(HintText(text1).c_str()).Text(text2), hint,
                   size);
}

int GetNextAddressHintIdViaSocket(int id, char* hint, int size) {
    return ForText(Line("pafGetNextAddressHintId").Number(id), hint, size);
}

int GetFindStatusIdViaSocket(int id) {
    return CallPafServerForCode(Line("pafGetFindStatusId").Number(id));
}

int GetParsedInputIdViaSocket(int id, char* address, int size) {
    return ForText(Line("pafGetParsedInputId").Number(id), address, size);
}

int GetPropertiesIdViaSocket(int id, const char* name, char* value, int size) {
    return CallPafServerForText(Line("pafGetPropertiesId").Number(id).Text(name), value, size, nullptr,
                                ERR_PAF_BUFFER_TOO_SMALL);
}

int SetPropertiesIdViaSocket(int id, const char* name, const char* value) {
    return CallPafServerForCode(Line("pafSetPropertiesId").Number(id).Text(name).Text(value));
}

int ValidateFullAddressIdViaSocket(int id, const char* input, char* output, int size, int flags, char* errorText) {
    return CallPafServerForText(Line("pafValidateFullAddressId").Number(id).Number(flags).Text(input), output, size,
                                errorText, ERR_PAF_BUFFER_TOO_SMALL_PLUGIN);
}

int FormatAddressIdViaSocket(int id, const char* input, char* output, long options, int size) {
    return ForText(Line("pafFormatAddressId").Number(id).Number(options).Text(input), output, size);
}

int FormatAddressSViaSocket(char* address, int size) {
    return CallPafServerForText(Line("pafFormatAddressS").Text(address), address, size, nullptr,
                                ERR_PAF_BUFFER_TOO_SMALL);
}

int SetGeographicalCodesIdViaSocket(int id, const char* codes) {
    return CallPafServerForCode(Line("pafSetGeographicalCodesId").Number(id).Text(codes));
}

int BeginPolygonSearchViaSocket(int id, const char* polygon, const char* point) {
    std::string number1, number2;
    if (point) {
        const char* rest = point;
        number1 = LeadingNumber(point, &rest);
        if (!number1.empty() && *rest) {
            const char* end = rest + 1;
            number2 = LeadingNumber(rest + 1, &end);
        }
    }
    return CallPafServerForCode(
        Line("pafBeginPolygonSearch").Number(id).Text(number1.c_str()).Text(number2.c_str()).Text(polygon));
}

int GetNextAddressInPolygonViaSocket(int id, char* address, int size) {
    return ForText(Line("pafGetNextAddressInPolygon").Number(id), address, size);
}

int GetSearchStatisticsViaSocket(int id, const char* text1, const char* text2, const char* text3,
                                 const char* text4, char* output, int size) {
    return ForText(Line("pafGetSearchStatistics").Number(id).Text(text1).Text(text2).Text(text3).Text(text4),
                   output, size);
}

int GetErrorDescriptionViaSocket(char* text, int code, int size) {
    return CallPafServerForText(Line("pafGetErrorDescription").Number(code), text, size, nullptr, 0);
}
