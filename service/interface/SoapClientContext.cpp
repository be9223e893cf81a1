// Client contexts of the service's SOAP interface.

#include "service/interface/SoapClientContext.h"

#include <strings.h>

#include <cstring>
#include <mutex>

#include "soapH.h"

const char* const kSoapClientAction = "http://corvane.example/soap/";
const char* const kSoapClientUserAgent = "PirrelSoap/1.1";

namespace {

// gSOAP's own header writer, the same function in every context.
int (*gDefaultPostHeader)(struct soap*, const char*, const char*) = nullptr;

int PostHeaderWithUserAgent(struct soap* soap, const char* key, const char* value) {
    if (key && strcasecmp(key, "User-Agent") == 0) value = kSoapClientUserAgent;
    return gDefaultPostHeader(soap, key, value);
}

std::string HostOf(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t at = url.find('@', start);
    size_t slash = url.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) start = at + 1;
    if (start < url.size() && url[start] == '[') {
        size_t close = url.find(']', start);
        return close == std::string::npos ? url.substr(start) : url.substr(start, close - start + 1);
    }
    size_t end = url.find_first_of(":/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

void UseSoapClientUserAgent(struct soap* soap) {
    static std::once_flag once;
    std::call_once(once, [soap] { gDefaultPostHeader = soap->fposthdr; });
    if (soap->fposthdr != PostHeaderWithUserAgent) soap->fposthdr = PostHeaderWithUserAgent;
}

struct soap* NewSoapClientContext(int timeoutSeconds) {
    struct soap* soap = soap_new();
    if (!soap) return nullptr;
    soap_set_namespaces(soap, namespaces);
    UseSoapClientUserAgent(soap);
    if (timeoutSeconds > 0) {
        soap->connect_timeout = timeoutSeconds;
        soap->send_timeout = timeoutSeconds;
        soap->recv_timeout = timeoutSeconds;
    }
    return soap;
}

void FreeSoapClientContext(struct soap* soap) {
    if (!soap) return;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

bool IsHttpsUrl(const std::string& url) { return url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0; }

bool IsLoopbackUrl(const std::string& url) {
    std::string host = HostOf(url);
    return strcasecmp(host.c_str(), "localhost") == 0 || host.rfind("127.", 0) == 0 || host == "[::1]";
}

int SetUpSoapClientTls(struct soap* soap, bool verify, const std::string& caFile, const std::string& caPath) {
    static std::once_flag once;
    std::call_once(once, [] { soap_ssl_init(); });
    unsigned short flags = verify ? SOAP_SSL_DEFAULT : SOAP_SSL_NO_AUTHENTICATION;
    return soap_ssl_client_context(soap, flags, nullptr, nullptr, caFile.empty() ? nullptr : caFile.c_str(),
                                   caPath.empty() ? nullptr : caPath.c_str(), nullptr);
}

std::string SoapFaultText(struct soap* soap, size_t maxLength) {
    char text[2048];
    text[0] = '\0';
    soap_sprint_fault(soap, text, sizeof text);
    std::string out(text);
    // One line: gSOAP's report spreads over several.
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > maxLength) out.resize(maxLength);
    return out;
}
