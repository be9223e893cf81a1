#pragma once

// The credentials of one request, from the moment the operation reads them out
// of the request until its request-log line is written. The operation owns the
// record; a request-log record only points to it.

#include <strings.h>

#include <ctime>
#include <string>

struct UserInfo {
    std::string UserId;
    std::string Password;
    // The token sent with the request, or the one just issued.
    std::string Token;
    // The reason for a refusal, or the authentication plug-in's text.
    std::string Message;
    // Expiry of a validated token in Unix seconds; 0 when none was validated.
    time_t Expiry = 0;
    // Queries the token still allows; -1 for no limit.
    int QueriesLeft = -1;
    // The token's query limit; -1 for none.
    int QueryLimit = -1;
    // Queries charged to the token when the request was authenticated.
    int QueriesCharged = 0;
};

namespace userinfo_detail {
inline const char* Text(const char* text) {
    return text;
}
inline const char* Text(const std::string& text) {
    return text.c_str();
}
}  // namespace userinfo_detail

// Copies "UserId", "Password" and "Token" (names without regard to case, a
// later pair winning, an absent value read as "") of a request's name/value
// pairs into the record, and "GeographicalCodes" into geocodes when a place is
// given. A view has Count(), Name(i) and Value(i): C strings (null when absent)
// or standard strings.
template <class PropertyView>
void GetCredentials(const PropertyView& properties, UserInfo& user, std::string* geocodes = nullptr) {
    int count = properties.Count();
    for (int i = 0; i < count; ++i) {
        auto nameHeld = properties.Name(i);
        const char* name = userinfo_detail::Text(nameHeld);
        if (!name) continue;
        auto valueHeld = properties.Value(i);
        const char* value = userinfo_detail::Text(valueHeld);
        if (!value) value = "";
        if (strcasecmp(name, "UserId") == 0)
            user.UserId = value;
        else if (strcasecmp(name, "Password") == 0)
            user.Password = value;
        else if (strcasecmp(name, "Token") == 0)
            user.Token = value;
        else if (geocodes && strcasecmp(name, "GeographicalCodes") == 0)
            *geocodes = value;
    }
}
