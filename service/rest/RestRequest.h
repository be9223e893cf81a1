#pragma once

// The frame of one REST request: its names, parameters, reply format and user
// record, and the library handles it opens, which its destructor closes on
// every way out. Also the reply writers and error bodies of the REST face.

#include <string>

#include "service/auth/UserInfo.h"
#include "service/http/KeptHandles.h"
#include "service/rest/RestParameters.h"

struct soap;

enum RestRequestKind { kRestAddress = 0, kRestGrammar = 1, kRestMatch = 2, kRestSearchOne = 3, kRestRefresh = 4 };
enum RestReplyFormat { kRestXml = 0, kRestJson = 1, kRestText = 2, kRestHtml = 3 };

inline constexpr int ERR_REST_BAD_PARAMETER = 26003;
inline constexpr int ERR_REST_OUT_OF_MEMORY = 26008;
inline constexpr int ERR_REST_GRAMMAR_NOT_AVAILABLE = 26009;
inline constexpr int ERR_REST_MISSING_PARAMETER = 26017;
inline constexpr int ERR_REST_BAD_INPUT = 26023;
inline constexpr int ERR_REST_CREDENTIALS = 26024;

// Default options of the REST address validation (setting DefaultAddressValidationOptions).
extern unsigned int giDefaultAddressValidationOptions;
void LoadDefaultAddressValidationOptions();

// "f": "xml" 0, "json" 1 (without case), anything else the default.
int GetReplyFormat(const ParameterList& parameters, int defaultFormat);
int GetQueryReplyFormat(const std::string& text, int defaultFormat);

// Sends one whole reply with the format's content type; 0.
int SendRestReply(struct soap* soap, const std::string& body, int format, int status);
// 404 with the XML not-found body, whatever the request asked for.
int ReplyRestNotFound(struct soap* soap);
// The error body of a format (an XML body without a root name uses "Error").
std::string RestErrorBody(int format, const std::string& root, int code, const std::string& message);
// Builds, logs and sends a failure; 0.
int WriteRestError(struct soap* soap, const std::string& root, int code, const std::string& message, int status,
                   int format, const std::string& function, UserInfo& user, const std::string& input,
                   const std::string& arf, const std::string& gifs);
// The trace line of the debug console mode: "Thread=<id>. " and the text.
void RestTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

class RestRequest {
  public:
    RestRequest(struct soap* soap, int kind, std::string name, std::string xmlRoot, std::string authFunction);
    ~RestRequest();
    RestRequest(const RestRequest&) = delete;
    RestRequest& operator=(const RestRequest&) = delete;

    void ParseParameters(const std::string& text);
    // True when the request may go on; false once the refusal has been sent.
    bool Authenticate(unsigned int cost, bool resourceStyle);
    void AddJsonCredentials(const JsonValue& body);
    int Error(int code, const std::string& message, int status);
    int LibraryError(int code);
    void EndLog(int count, const std::string& state, bool finalAddress);

    struct soap* context;
    int kind;
    std::string name;
    std::string authFunction;
    std::string xmlRoot;
    std::string logInput;
    std::string arf;
    std::string geocodes;
    std::string grammar;
    std::string matchSpec;
    ParameterList properties;
    int format = kRestJson;
    UserInfo user;
    ParameterList parameters;
    int arfId = 0;
    int grammarHandle = 0;
    // Handles borrowed from the kept ones; arfId and grammarHandle then hold
    // their values. KeepHandles gives them back for later requests.
    BorrowedHandle keptArf{KeptKind::Arf};
    BorrowedHandle keptGrammar{KeptKind::Grammar};
    void KeepHandles();
    int matchId = 0;
    int searchHandle = 0;
    bool fromBody = false;
    bool arfGiven = false;
};
