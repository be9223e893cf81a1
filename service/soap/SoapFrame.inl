// Template parts of the operation frame.

#include "service/auth/Authenticate.h"

template <class View>
int AuthenticateRequest(struct soap* soap, const View& properties, UserInfo& user, std::string* geocodes,
                        const char* arf, const char* function, const char* grammar, unsigned int count) {
    GetCredentials(properties, user, geocodes);
    return Authenticate(AuthenticationUsesClientIp(user) ? GetClientIp(soap) : std::string(), user, arf,
                        geocodes ? geocodes->c_str() : "", function, grammar, count);
}
