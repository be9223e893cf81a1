// Serving one connection and the HTTP hooks of the gSOAP runtime.

#include "service/http/Connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "common/Portability.h"
#include "service/auth/AuthenToken.h"
#include "service/auth/Authenticate.h"
#include "service/auth/TokenEndpoint.h"
#include "service/core/IpAddresses.h"
#include "service/core/QZSemaphore.h"
#include "service/core/RequestStrings.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/ConnectionState.h"
#include "service/http/ConnectionThreads.h"
#include "service/http/ErrorLog.h"
#include "service/http/HttpHandlers.h"
#include "service/http/RequestHead.h"
#include "service/http/ServerSettings.h"
#include "service/http/ServiceSettings.h"
#include "service/interface/WsdlTexts.h"
#include "soapH.h"

std::string gsTempDir;
HttpHandlers gHttpHandlers;
QZMutex gRequestMutex(QZMUTEX_DEFER);
QZSemaphore gRequestSemaphore;
QZMutex gActiveRequestsMutex(QZMUTEX_DEFER);
int (*gSoapDispatcher)(struct soap*) = nullptr;

namespace {

const char kPostPluginId[] = "QZ-HTTP-POST-PLUGIN-1.0";
constexpr size_t kMaxRestBody = 256000;
// The largest body of the web UI (a file of its user's, 10 MB).
constexpr unsigned long long kMaxOwnBody = 10000000;
constexpr long long kMaxDrop = 1000000000LL;

struct HttpPostPluginData {
    int (*previousParser)(struct soap*, const char*, const char*);
};

// The header writer the contexts had before the WWW-Authenticate hook.
int (*gPreviousHeaderWriter)(struct soap*, const char*, const char*) = nullptr;
// The runtime's own writer of a reply's status line and head.
int (*gRuntimeResponse)(struct soap*, int, ULONG64) = nullptr;

ConnectionState* StateOf(struct soap* soap) {
    return soap ? static_cast<ConnectionState*>(soap->user) : nullptr;
}

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// The request line's POST routes that the POST handler serves, not the SOAP dispatcher.
bool IsFormRoute(const char* requestLine) {
    static const char* const kRoutes[] = {"POST /arcgis/generateToken", "POST /arcgis/rest", "POST /arcgis/tokens",
                                          "POST /rest/generateToken", "POST /rest/"};
    for (const char* r : kRoutes)
        if (StartsWith(requestLine, r)) return true;
    return false;
}

}  // namespace

// --- the temporary directory -------------------------------------------------

void InitTempDir() {
    const char* dir = nullptr;
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const char* value = getenv(name);
        if (value && *value) {
            dir = value;
            break;
        }
    }
    if (!dir) dir = DirectoryExists_("/usr/tmp") ? "/usr/tmp" : DirectoryExists_("/tmp") ? "/tmp" : ".";
    gsTempDir = dir;
    if (gsTempDir.empty() || gsTempDir.back() != '/') gsTempDir += '/';
}

// --- the per-request record ----------------------------------------------------

HttpRequestInfo* GetHttpRequestInfo(struct soap* soap) {
    ConnectionState* state = StateOf(soap);
    return state ? &state->request : nullptr;
}

const char* RequestPath(struct soap* soap) {
    ConnectionState* state = StateOf(soap);
    return state && !state->longTarget.empty() ? state->longTarget.c_str() : soap->path;
}

void SetAttachmentFile(struct soap* soap, const char* path, FILE* handle) {
    // An attachment streams from its file: the reply is not kept whole in memory.
    if ((soap->omode & SOAP_IO) == SOAP_IO_STORE) soap->omode = (soap->omode & ~SOAP_IO) | SOAP_IO_BUFFER;
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (!info || !path) return;
    info->attachmentFile = path;
    info->hasAttachmentFile = true;
    info->attachmentHandle = handle;
}

void DiscardAttachmentFile(HttpRequestInfo& info) {
    if (info.attachmentHandle) fclose(info.attachmentHandle);
    info.attachmentHandle = nullptr;
    if (info.hasAttachmentFile && !info.attachmentFile.empty()) unlink(info.attachmentFile.c_str());
    info.hasAttachmentFile = false;
}

void SetBearerToken(struct soap* soap, const char* token) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (!info || !token) return;
    info->bearerToken = token;
    info->hasBearerToken = true;
}

void SetWwwAuthenticate(struct soap* soap, const char* value) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (!info || !value) return;
    info->wwwAuthenticate = value;
    info->hasWwwAuthenticate = true;
}

void SetForwardedIp(struct soap* soap, const char* address) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (!info || !address) return;
    info->forwardedIp = address;
    info->hasForwardedIp = true;
}

void AddForwardedIp(struct soap* soap, const char* addresses) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (!info || !addresses) return;
    if (!info->hasForwardedIp) return SetForwardedIp(soap, addresses);
    info->forwardedIp += std::string(", ") + addresses;
}

const char* GetAttachmentFile(struct soap* soap) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    return info && info->hasAttachmentFile ? info->attachmentFile.c_str() : nullptr;
}

const char* GetBearerToken(struct soap* soap) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    return info && info->hasBearerToken ? info->bearerToken.c_str() : nullptr;
}

const char* GetWwwAuthenticate(struct soap* soap) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    return info && info->hasWwwAuthenticate ? info->wwwAuthenticate.c_str() : nullptr;
}

const char* GetForwardedIp(struct soap* soap) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    return info && info->hasForwardedIp ? info->forwardedIp.c_str() : nullptr;
}

void AddHttpHeader(struct soap* soap, const char* name, const char* value) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (!info || !name || !value) return;
    std::string cleaned = value;
    for (char& c : cleaned) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 1 && u <= 8) || u == 11 || u == 12 || (u >= 14 && u <= 31)) c = ' ';
    }
    info->headers.emplace_back(name, std::move(cleaned));
}

const char* FindHttpHeader(struct soap* soap, const char* name) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (!info) return nullptr;
    // The newest header of the name.
    for (auto h = info->headers.rbegin(); h != info->headers.rend(); ++h)
        if (strcasecmp(h->first.c_str(), name) == 0) return h->second.c_str();
    return nullptr;
}

namespace {

// The connection's peer as an address: the one the accept recorded (IPv4 or
// IPv6), else the runtime's IPv4 number.
IpAddress PeerAddress(struct soap* soap) {
    IpAddress address;
    if (soap->peerlen >= sizeof(sockaddr_in6) && soap->peer.addr.sa_family == AF_INET6) {
        char text[INET6_ADDRSTRLEN] = "";
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&soap->peer.storage);
        if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) && ParseIpAddress(text, address)) return address;
    }
    ParseIpAddress(IpToString(static_cast<uint32_t>(soap->ip)), address);
    return address;
}

}  // namespace

std::string GetClientIp(struct soap* soap) {
    IpAddress peer = PeerAddress(soap);
    const char* forwarded = GetForwardedIp(soap);
    // The header is believed only from a trusted proxy, and of its list only
    // what the trusted proxies added.
    if (forwarded && *forwarded && !gTrustedProxies.empty()) {
        std::vector<IpAddress> trusted = ParseAddressList(gTrustedProxies);
        if (IsListedAddress(peer, trusted)) {
            std::string client = ForwardedClient(forwarded, trusted);
            if (!client.empty()) return client;
        }
    }
    return IpAddressText(peer);
}

// --- strings for replies ---------------------------------------------------------

namespace {

template <class C>
bool IsControl(C c) {
    return (c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31);
}

}  // namespace

char* SoapStrDup(struct soap* soap, const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(soap_malloc(soap, n + 1));
    if (!copy) return nullptr;
    for (size_t i = 0; i <= n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        copy[i] = IsControl(c) ? ' ' : static_cast<char>(c);
    }
    return copy;
}

wchar_t* SoapStrDup(struct soap* soap, const wchar_t* text) {
    if (!text) return nullptr;
    size_t n = wcslen(text);
    wchar_t* copy = static_cast<wchar_t*>(soap_malloc(soap, (n + 1) * sizeof(wchar_t)));
    if (!copy) return nullptr;
    for (size_t i = 0; i <= n; ++i) copy[i] = IsControl(static_cast<unsigned int>(text[i])) ? L' ' : text[i];
    return copy;
}

char* SoapStrDup(struct soap* soap, const std::string& text) {
    return SoapStrDup(soap, text.c_str());
}

char* SoapStrDupJoined(struct soap* soap, const std::string& joined) {
    char* copy = static_cast<char*>(soap_malloc(soap, joined.size() + 1));
    if (!copy) return nullptr;
    for (size_t i = 0; i < joined.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(joined[i]);
        copy[i] = IsControl(c) ? ' ' : static_cast<char>(c);
    }
    copy[joined.size()] = '\0';
    return copy;
}

wchar_t* SoapStrDup(struct soap* soap, const std::wstring& text) {
    return SoapStrDup(soap, text.c_str());
}

// --- bodies and replies ------------------------------------------------------------

bool ChunkedInput(struct soap* soap) {
    // Once the runtime reads the chunks, its input mode no longer says so.
    return (soap->imode & SOAP_IO) == SOAP_IO_CHUNK || (soap->mode & SOAP_IO) == SOAP_IO_CHUNK;
}

bool KnownLength(struct soap* soap) {
    return !ChunkedInput(soap) && !soap->zlib_in;
}

std::string ReadRequestBody(struct soap* soap, size_t limit, bool& tooBig) {
    std::string body;
    tooBig = false;
    bool known = KnownLength(soap);
    unsigned long long length = known ? soap->length : 0;
    long long dropped = 0;
    // The runtime's bound of a message (set for SOAP bodies) leaves room for
    // this body and a head, so that a body within the limit is read whole.
    ULONG64 bound = soap->recv_maxlength;
    if (bound && bound < limit + kMaxRequestHead) soap->recv_maxlength = limit + kMaxRequestHead;
    if (known && length > limit) {
        tooBig = true;
    } else {
        for (;;) {
            if (known && body.size() >= length) break;
            soap_wchar c = soap_getchar(soap);
            if (static_cast<int>(c) == EOF) break;
            if (body.size() >= limit) {
                tooBig = true;
                ++dropped;
                break;
            }
            body += static_cast<char>(c);
        }
    }
    soap->recv_maxlength = bound;
    // A body whose input ended before its length was cut short: it is no
    // request to act on.
    if (ConnectionState* state = StateOf(soap); state && !tooBig && known && body.size() < length)
        state->badBody = true;
    if (tooBig) {
        long long rest = known ? static_cast<long long>(length) - static_cast<long long>(body.size()) - dropped : kMaxDrop;
        while (rest > 0 && dropped < kMaxDrop) {
            soap_wchar c = soap_getchar(soap);
            if (static_cast<int>(c) == EOF) break;
            --rest;
            ++dropped;
        }
    }
    return body;
}

bool WritePlainReplyHead(struct soap* soap, const char* contentType, size_t length, std::string& head) {
    // Anything the runtime would add or write otherwise is left to it.
    if (!contentType || !*contentType || !gRuntimeResponse || soap->fresponse != gRuntimeResponse ||
        soap->fposthdr != AddWwwAuthenticateHeader || soap->http_extra_header || soap->cors_origin ||
        soap->cors_allow || soap->cookies || soap->keep_alive <= 0 || soap->max_keep_alive <= 0 || soap->recv_timeout <= 0 ||
        (soap->omode & SOAP_IO) != SOAP_IO_STORE ||
        (soap->omode & (SOAP_ENC_PLAIN | SOAP_ENC_ZLIB)) || soap->mime.first || soap->dime.first ||
        soap->zlib_out != SOAP_ZLIB_NONE || soap->status == SOAP_HEAD || !soap->http_version ||
        strcmp(soap->http_version, "1.1") != 0)
        return false;
    if (ConnectionState* state = StateOf(soap); state && state->staticLength >= 0) return false;
    size_t typeLength = strcspn(contentType, "\r\n");
    if (contentType[typeLength]) return false;
    const char* frame = soap->x_frame_options;
    size_t frameLength = frame ? strlen(frame) : 0;
    // Gathered in one block and handed over whole: the fixed lines, the
    // content type, three numbers of at most 20 digits and the frame option.
    static constexpr char kStart[] = "HTTP/1.1 200 OK\r\nServer: gSOAP/2.8\r\n";
    static constexpr char kFrame[] = "X-Frame-Options: ";
    static constexpr char kType[] = "Content-Type: ";
    static constexpr char kLength[] = "\r\nContent-Length: ";
    static constexpr char kTimeout[] = "\r\nKeep-Alive: timeout=";
    static constexpr char kMax[] = ", max=";
    static constexpr char kEnd[] = "\r\nConnection: keep-alive\r\n\r\n";
    const size_t bound = typeLength + frameLength + 256;
    char block[512];
    std::unique_ptr<char[]> large;
    char* at = block;
    if (bound > sizeof block) {
        large.reset(new char[bound]);
        at = large.get();
    }
    char* const first = at;
    auto put = [&at](const char* text, size_t n) {
        memcpy(at, text, n);
        at += n;
    };
    auto number = [&at](auto value) { at = std::to_chars(at, at + 24, value).ptr; };
    put(kStart, sizeof kStart - 1);
    if (frame) {
        put(kFrame, sizeof kFrame - 1);
        put(frame, frameLength);
        put("\r\n", 2);
    }
    put(kType, sizeof kType - 1);
    put(contentType, typeLength);
    put(kLength, sizeof kLength - 1);
    number(length);
    put(kTimeout, sizeof kTimeout - 1);
    number(soap->recv_timeout);
    put(kMax, sizeof kMax - 1);
    number(soap->keep_alive);
    put(kEnd, sizeof kEnd - 1);
    head.assign(first, static_cast<size_t>(at - first));
    return true;
}

int SendHttpReply(struct soap* soap, int status, const char* contentType, const std::string& body) {
    // A plain 200 reply of a kept-alive connection: its head, as the runtime
    // writes it, and its body go straight into the connection's output.
    if (ConnectionState* state = StateOf(soap); status == 200 && state && state->KeepsWritesOf(soap)) {
        thread_local std::string head;
        soap->http_content = contentType;
        soap->length = body.size();
        if (WritePlainReplyHead(soap, contentType, body.size(), head)) {
            if (state->sendFailed) return soap_closesock(soap);
            state->replyStarted = true;
            if (!state->Queue(head.data(), head.size()) || !state->Queue(body.data(), body.size()))
                return soap_closesock(soap);
            return SOAP_STOP;
        }
    }
    // The runtime's writes wait in the connection's output and leave together.
    soap->http_content = contentType;
    soap->length = body.size();
    bool failed = soap_response(soap, status == 200 ? SOAP_FILE : SOAP_FILE + status) ||
                  soap_send_raw(soap, body.data(), body.size()) || soap_end_send(soap);
    if (failed) return soap_closesock(soap);
    return SOAP_STOP;
}

namespace {

// A host name or IPv4 address, with an optional port.
bool IsHostAndPort(const char* host) {
    if (!host || !*host) return false;
    const char* p = host;
    while (*p && (isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-')) ++p;
    if (p == host) return false;
    if (*p == ':') {
        const char* digits = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p == digits || p - digits > 5) return false;
    }
    return *p == '\0';
}

}  // namespace

int ServeWsdl(struct soap* soap, const char* wsdl, bool exposedSecure) {
    const char* host = FindHttpHeader(soap, "Host");
    std::string base = soap->ssl ? "https://" : "http://";
    if (exposedSecure && !gsExposedSecureUrl.empty()) {
        base = gsExposedSecureUrl;
    } else if (IsHostAndPort(host)) {
        base += host;
    } else {
        base += gsListenHost + ":" + std::to_string(soap->ssl ? giPortSSL : giPort);
    }
    const char* path = RequestPath(soap);
    std::string address = base + (path[0] ? path : "/");
    size_t question = address.rfind('?');
    if (question != std::string::npos) {
        address.erase(question);
    } else {
        size_t slash = address.rfind('/');
        if (slash != std::string::npos) address.erase(slash + 1);
    }
    if (address.size() > 255) address.erase(255);
    std::string body = std::string(wsdl) + XmlEscape(address) + kWsdlTail;
    SendHttpReply(soap, 200, "text/xml", body);
    return SOAP_OK;
}

bool IsSafeStaticPath(const std::string& path) {
    if (path.find("..") != std::string::npos) return false;
    return path.find_first_of("\\$:*?<>|\"") == std::string::npos;
}

namespace {

const char* StaticContentType(const std::string& extension) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".pdf", "application/pdf"},
        {".doc", "DOWNLOAD"},
        {".exe", "DOWNLOAD"},
        {".zip", "application/zip"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".xml", "application/xml"},
        {".txt", "text/plain"},
        {".js", "application/javascript"},
        {".ico", "image/x-icon"},
        {".css", "text/css"},
        {".eot", "application/vnd.ms-fontobject"},
        {".ttf", "font/ttf"},
        {".woff", "font/woff"},
    };
    for (const auto& t : kTypes)
        if (extension == t.first) return t.second;
    return "unknown";
}

}  // namespace

int ServeStaticFile(struct soap* soap, const std::string& directory, const std::string& path) {
    std::string name = directory;
    if (name.empty() || name.back() != '/') name += '/';
    std::string relative = path.empty() || path[0] != '/' ? path : path.substr(1);
    name += relative.empty() ? "index.html" : relative;
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 404;
    // The file must stay inside the directory once links are resolved.
    char root[PATH_MAX], real[PATH_MAX];
    if (!realpath(directory.c_str(), root) || !realpath(name.c_str(), real)) return 404;
    size_t rootLength = strlen(root);
    if (strncmp(real, root, rootLength) != 0 || real[rootLength] != '/') return 404;
    FILE* f = fopen(real, "rbe");
    if (!f) return 404;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return 404;
    }
    soap->http_content = StaticContentType(name.substr(dot));
    ConnectionState* state = StateOf(soap);
    if (!state) {
        fclose(f);
        return 404;
    }
    // The runtime writes the reply's head, with the file's length; the file
    // follows it in pieces once the request has let go of its share of the
    // concurrency bound, never whole in memory.
    state->staticLength = static_cast<long long>(st.st_size);
    soap->length = 0;
    bool headWritten = !soap_response(soap, SOAP_FILE) && !soap_end_send(soap);
    state->staticLength = -1;
    int fd = dup(fileno(f));
    fclose(f);
    if (headWritten && fd >= 0)
        state->QueueFile(fd, static_cast<off_t>(st.st_size));
    else if (fd >= 0)
        close(fd);
    if (bDebug2) fprintf(stderr, "Thread=%d. Request=GET \"%s\"\n", CurrentThreadId(), relative.c_str());
    return SOAP_OK;
}

// --- the GET hook -----------------------------------------------------------------

extern "C" int qz_http_get(struct soap* soap) {
    const char* path = RequestPath(soap);
    if (StartsWithNoCase(path, "/rest/")) {
        if (StartsWith(path, "/rest/ui/"))
            return gHttpHandlers.replyToUiServer ? gHttpHandlers.replyToUiServer(soap, path + 9, "GET") : 404;
        return gHttpHandlers.replyToRest ? gHttpHandlers.replyToRest(soap, path + 6, std::string()) : 404;
    }
    if (StartsWithNoCase(path, "/arcgis/")) {
        if (StartsWithNoCase(path, "/arcgis/rest") && (path[12] == '/' || path[12] == '?' || path[12] == '\0'))
            return gHttpHandlers.replyToArcGisRest ? gHttpHandlers.replyToArcGisRest(soap, path + 12) : 404;
        if (strcasecmp(path, "/arcgis/services?wsdl") == 0 || strcasecmp(path, "/arcgis/services/?wsdl") == 0)
            return gHttpHandlers.arcGisCatalogWsdl ? ServeWsdl(soap, gHttpHandlers.arcGisCatalogWsdl, true) : 404;
        if (StartsWithNoCase(path, "/arcgis/services/Locators/") &&
            (EndsWithNoCase(path, "GeocodeServer/?wsdl") || EndsWithNoCase(path, "GeocodeServer?wsdl")))
            return gHttpHandlers.arcGisGeocodeServerWsdl ? ServeWsdl(soap, gHttpHandlers.arcGisGeocodeServerWsdl, true) : 404;
        return 404;
    }
    // The settings a refresh may change, as they are now (the routes above need none).
    std::string directory;
    const char* binding;
    {
        QZScopedLock lock(gSettingsMutex, true);
        directory = gSettings.httpGetDirectory;
        binding = gSettings.bindingWsdl ? gSettings.bindingWsdl : kWsdl_ostrel;
    }
    const char* question = strchr(path, '?');
    if (question && strcasecmp(question, "?wsdl") == 0) {
        if (EndsWithNoCase(path, "/namf/?wsdl"))
            return gHttpHandlers.namfWsdl ? ServeWsdl(soap, gHttpHandlers.namfWsdl) : 404;
        return ServeWsdl(soap, binding);
    }
    const char* last = strrchr(path, '/');
    if (!last) return SOAP_GET_METHOD;
    if (strcasecmp(last, "/ostrel.wsdl") == 0) return ServeWsdl(soap, kWsdl_ostrel);
    if (strcasecmp(last, "/ostrel2.wsdl") == 0) return ServeWsdl(soap, kWsdl_ostrel2);
    if (strcasecmp(last, "/ostrel2a.wsdl") == 0) return ServeWsdl(soap, kWsdl_ostrel2a);
    if (strcasecmp(last, "/ostrel3.wsdl") == 0)
        return gHttpHandlers.namfWsdl ? ServeWsdl(soap, gHttpHandlers.namfWsdl) : 404;
    if (directory.empty()) return SOAP_GET_METHOD;
    if (!IsSafeStaticPath(path)) return 404;
    return ServeStaticFile(soap, directory, path);
}

// --- the POST handler and the header hooks ---------------------------------------

namespace {

// The token endpoint's view of a connection.
class SoapRequestContext : public RequestContext {
  public:
    explicit SoapRequestContext(struct soap* soap) : soap(soap), known(KnownLength(soap)) {}
    std::string Method() override { return "POST"; }
    std::string Path() override { return RequestPath(soap); }
    int ReadBodyByte() override {
        if (known && read >= soap->length) return -1;
        soap_wchar c = soap_getchar(soap);
        if (static_cast<int>(c) == EOF) return -1;
        ++read;
        return static_cast<unsigned char>(c);
    }
    std::string ClientIp() override { return GetClientIp(soap); }
    int SendReply(int status, const char* contentType, const std::string& body) override {
        return SendHttpReply(soap, status, contentType, body);
    }

  private:
    struct soap* soap;
    bool known;
    ULONG64 read = 0;
};

class TokenServices : public TokenEndpointServices {
  public:
    // Tokens stand for passwords that a plug-in checked.
    bool AuthenticationRequired() override { return HasAuthenticationPlugin(); }
    int Authenticate(RequestContext& request, UserInfo& user) override {
        return ::Authenticate(request.ClientIp(), user, "", "", "", "", 0);
    }
    void EndRequestLog(RequestContext& request, UserInfo& user, const std::string& input, int code,
                       const std::string& message) override {
        RequestLog log(&user, "GenerateToken", input, 0, request.ClientIp(), code, message.c_str());
        ::EndRequestLog(log);
    }
    bool Debug() override { return bDebug2; }
};

}  // namespace

BodyRoute BodyRouteOf(const char* requestLine) {
    if (!StartsWith(requestLine, "POST ")) return {kMaxRestBody, false};
    if (!IsFormRoute(requestLine)) return {static_cast<unsigned long long>(giMaxSoapBytes), true};
    if (StartsWith(requestLine, "POST /rest/varnel") || StartsWith(requestLine, "POST /rest/ui/")) {
        // The upload batch and the web UI read their bodies themselves, each
        // within its own bound; multipart framing comes on top of an upload.
        unsigned long long upload = gHttpHandlers.uploadBound ? gHttpHandlers.uploadBound() : 0;
        return {std::max<unsigned long long>(upload, kMaxOwnBody) + 65536, false};
    }
    return {kMaxRestBody, false};
}

bool RequestBodyBroken(struct soap* soap) {
    ConnectionState* state = StateOf(soap);
    return state && state->badBody;
}

namespace {

// A body that went wrong or was cut short: the handler never sees it.
bool BadBody(struct soap* soap) {
    return RequestBodyBroken(soap);
}

// The routes of the POST handler; 400, 404 and 413 for what it refuses.
int RoutePost(struct soap* soap) {
    const char* path = RequestPath(soap);
    if (IsTokenPath(path)) {
        SoapRequestContext request(soap);
        TokenServices services;
        return ReplyToGenerateToken(request, services);
    }
    bool tooBig = false;
    if (StartsWith(path, "/arcgis/rest")) {
        std::string body = ReadRequestBody(soap, kMaxRestBody, tooBig);
        if (tooBig) return 413;
        if (BadBody(soap)) return 400;
        if (!gHttpHandlers.replyToArcGisRest) return 404;
        gHttpHandlers.replyToArcGisRest(soap, std::string(path + 12) + "?" + body);
        return SOAP_STOP;
    }
    if (!StartsWith(path, "/rest/")) return 404;
    if (StartsWith(path, "/rest/varnel")) {
        if (!gHttpHandlers.replyToVarnel) return 404;
        gHttpHandlers.replyToVarnel(soap, path + 12);
        return SOAP_STOP;
    }
    if (StartsWith(path, "/rest/ui/")) {
        if (!gHttpHandlers.replyToUiServer) return 404;
        gHttpHandlers.replyToUiServer(soap, path + 9, "POST");
        return SOAP_STOP;
    }
    std::string body = ReadRequestBody(soap, kMaxRestBody, tooBig);
    if (tooBig) return 413;
    if (BadBody(soap)) return 400;
    if (!gHttpHandlers.replyToRest) return 404;
    gHttpHandlers.replyToRest(soap, path + 6, body);
    return SOAP_STOP;
}

}  // namespace

int HandleHttpPost(struct soap* soap) {
    int status = RoutePost(soap);
    if (status == SOAP_STOP) return SOAP_STOP;
    // A refusal is answered here, and the connection ends after it.
    soap->keep_alive = 0;
    SendHttpReply(soap, status, "text/plain",
                  status == 413 ? "Request body too large\n" : status == 404 ? "Not found\n" : "Bad Request\n");
    return SOAP_STOP;
}

int ParseHttpHeader(struct soap* soap, const char* name, const char* value) {
    auto* data = static_cast<HttpPostPluginData*>(soap_lookup_plugin(soap, kPostPluginId));
    if (!data) return SOAP_PLUGIN_ERROR;
    ConnectionState* state = StateOf(soap);
    // Without an allowed origin the runtime never learns of the Origin header,
    // so that it sends no Access-Control-Allow-Origin header of its own.
    bool hideOrigin = strcasecmp(name, "Origin") == 0 && (!state || state->corsAllowOrigin.empty());
    soap->error = hideOrigin ? SOAP_OK : data->previousParser(soap, name, value);
    if (soap->error) return soap->error;
    bool host = strcasecmp(name, "Host") == 0;
    // Only this header depends on the route of the request line.
    bool form = host && IsFormRoute(soap->msgbuf);
    if (host && form) {
        // The runtime hands such a request to its form handler, not to the dispatcher.
        soap->fform = HandleHttpPost;
        soap->error = SOAP_FORM;
    } else if (strcasecmp(name, "Authorization") != 0) {
        if (!gsIpHeaderName.empty() && strcasecmp(name, gsIpHeaderName.c_str()) == 0) AddForwardedIp(soap, value);
    } else if (StartsWithNoCase(value, "Bearer ")) {
        SetBearerToken(soap, value + 7);
    }
    AddHttpHeader(soap, name, value);
    return soap->error;
}

namespace {

void DeletePostPlugin(struct soap*, struct soap_plugin* plugin) {
    free(plugin->data);
}

}  // namespace

int RegisterHttpPostPlugin(struct soap* soap, struct soap_plugin* plugin, void*) {
    auto* data = static_cast<HttpPostPluginData*>(malloc(sizeof(HttpPostPluginData)));
    if (!data) return SOAP_EOM;
    data->previousParser = soap->fparsehdr;
    plugin->id = kPostPluginId;
    plugin->data = data;
    plugin->fdelete = DeletePostPlugin;
    soap->fparsehdr = ParseHttpHeader;
    soap->fform = HandleHttpPost;
    return SOAP_OK;
}

int AddWwwAuthenticateHeader(struct soap* soap, const char* name, const char* value) {
    if (name && strcmp(name, "WWW-Authenticate") == 0) {
        const char* recorded = GetWwwAuthenticate(soap);
        if (recorded) value = recorded;
    }
    // The head of a static file announces the file, which follows it apart.
    char length[24];
    if (ConnectionState* state = StateOf(soap); state && state->staticLength >= 0 && name &&
                                                strcmp(name, "Content-Length") == 0) {
        snprintf(length, sizeof length, "%lld", state->staticLength);
        value = length;
    }
    return gPreviousHeaderWriter ? gPreviousHeaderWriter(soap, name, value) : SOAP_OK;
}

void InstallHeaderWriter(struct soap* soap) {
    if (!gPreviousHeaderWriter) gPreviousHeaderWriter = soap->fposthdr;
    if (!gRuntimeResponse) gRuntimeResponse = soap->fresponse;
    soap->fposthdr = AddWwwAuthenticateHeader;
}

// --- attachments -----------------------------------------------------------------

namespace {

void* AttachmentReadOpen(struct soap*, void* handle, const char*, const char*, const char*) {
    return handle;
}

size_t AttachmentRead(struct soap*, void* handle, char* buffer, size_t size) {
    return fread(buffer, 1, size, static_cast<FILE*>(handle));
}

void AttachmentReadClose(struct soap* soap, void* handle) {
    HttpRequestInfo* info = GetHttpRequestInfo(soap);
    if (info && info->attachmentHandle == handle) info->attachmentHandle = nullptr;
    if (handle) fclose(static_cast<FILE*>(handle));
    const char* file = GetAttachmentFile(soap);
    if (file && *file) unlink(file);
    if (info) info->hasAttachmentFile = false;
}

}  // namespace

void PrepareAttachmentStreaming(struct soap* soap) {
    InitTempDir();
    soap_set_imode(soap, SOAP_ENC_MTOM);
    soap_set_omode(soap, SOAP_ENC_MTOM);
    soap->fdimereadopen = AttachmentReadOpen;
    soap->fdimeread = AttachmentRead;
    soap->fdimereadclose = AttachmentReadClose;
    soap->fmimereadopen = AttachmentReadOpen;
    soap->fmimeread = AttachmentRead;
    soap->fmimereadclose = AttachmentReadClose;
}

// --- active requests -----------------------------------------------------------------

void CountRequestStart() {
    if (!gbReloadOnError1993) return;
    QZScopedLock lock(gActiveRequestsMutex, true);
    ++giActiveRequests;
}

void CountRequestEnd() {
    if (!gbReloadOnError1993) return;
    QZScopedLock lock(gActiveRequestsMutex, true);
    --giActiveRequests;
}

// --- one connection --------------------------------------------------------------------

namespace {

// Holds one unit of the concurrency bound while a request is served.
class ConcurrencyBound {
  public:
    ConcurrencyBound() : user(gRequestSemaphore) {
        if (giMaxCPUs == 1) {
            gRequestMutex.Lock();
            locked = true;
        } else if (giMaxCPUs >= 2) {
            // A signal that arrives while the request waits ends the wait
            // early: the request waits on, it is not lost.
            for (;;) {
                try {
                    user.Wait();
                    break;
                } catch (const QZ_Semaphore_exception& e) {
                    if (e.Error() != EINTR) throw;
                }
            }
        }
    }
    ~ConcurrencyBound() {
        if (locked) gRequestMutex.Unlock();
    }

  private:
    QZSemaphoreUser user;
    bool locked = false;
};

// Frees what a request of a kept-alive connection left in the context: its
// objects and its data. The runtime's own tables of the request are cleared
// when the next request begins (and by soap_end when the connection ends), so
// they are not cleared here a second time.
void EndRequestData(struct soap* soap) {
    soap_destroy(soap);
    soap_dealloc(soap, nullptr);
}

#if GSOAP_VERSION == 208124
// A request that the GET hook or the form handler answers (a GET, or a POST of
// a form route) needs of the runtime only its reading of the HTTP head. What
// soap_begin_recv does for it, without what serves SOAP messages alone:
// clearing the tables of ids and pointers of a message (which the next SOAP
// request clears in any case), the namespace table and the check for MIME,
// DIME or compressed input. As this version of the runtime does it, step by
// step; true when the request was answered that way, with soap->error set as
// soap_begin_recv sets it.
bool HttpOnlyRequest(const std::string& head) {
    bool get = head.compare(0, 4, "GET ") == 0;
    if (!get && !IsFormRoute(head.c_str())) return false;
    // Compressed input wants the runtime's own set-up.
    for (size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at + 1))
        if (strncasecmp(head.c_str() + at + 1, "Content-Encoding:", 17) == 0) return false;
    return true;
}

int BeginHttpOnly(struct soap* soap) {
    soap->error = SOAP_OK;
    soap->recverror = SOAP_OK;
    soap->version = 0;
    soap_mode in = soap->imode;
    if ((in & SOAP_IO) == SOAP_IO_CHUNK) {
        soap->omode |= SOAP_IO_CHUNK;
        in &= ~SOAP_IO;
    }
    soap->mode = soap->imode = in & ~(SOAP_ENC_DIME | SOAP_ENC_MIME | SOAP_ENC_ZLIB);
    if (!(in & SOAP_IO_KEEPALIVE)) soap->keep_alive = 0;
    if (!soap->keep_alive) soap->buflen = soap->bufidx = 0;
    soap->shaky = 0;
    soap->position = 0;
    soap->mustUnderstand = 0;
    soap->null = 0;
    soap->ahead = 0;
    soap->peeked = 0;
    soap->level = 0;
    soap->part = SOAP_BEGIN_RECV;
    soap->cdata = 0;
    soap->count = 0;
    soap->length = 0;
    if (!(in & SOAP_ENC_PLAIN)) {
        soap->endpoint[0] = '\0';
        soap->action = nullptr;
        soap->fform = nullptr;
    }
    soap->status = 0;
    soap->body = 1;
    soap->dom = nullptr;
    soap->zlib_in = soap->zlib_out = SOAP_ZLIB_NONE;
    soap->header = nullptr;
    soap->fault = nullptr;
    if (soap->ssl) ERR_clear_error();
    soap->start = static_cast<ULONG64>(time(nullptr));
    soap_mode kept = soap->imode;
    soap->error = soap->fparse(soap);
    soap->mode = soap->imode;
    soap->imode = kept;
    soap->mode &= ~SOAP_ENC_ZLIB;
    if (soap->error && soap->error < SOAP_STOP) return soap->error;
    if (soap->status == SOAP_GET && soap->fget) {
        soap->fform = nullptr;
        soap->error = soap->fget(soap);
    } else if (soap->status == SOAP_POST && soap->fform) {
        int (*form)(struct soap*) = soap->fform;
        soap->fform = nullptr;
        soap->error = form(soap);
    } else {
        // Not what it was taken for: nothing answered it.
        soap->error = SOAP_NO_METHOD;
        return soap->error;
    }
    if (soap->error == SOAP_OK) soap->error = SOAP_STOP;
    return soap->error;
}
#endif

// What soap_begin_serve does, without the clearing of the runtime's tables
// of a message (1999 ids, 4096 pointers) that soap_begin makes just before
// soap_begin_recv makes it again: a good part of a small request's cost.
// The fields soap_begin resets are reset here as it resets them.
int BeginServe(struct soap* soap) {
    static const char kNoEncodingStyle[] = "";
    soap->error = SOAP_OK;
    // The previous reply was written into the buffer: what was received
    // beyond the previous request is kept by the connection, not here.
    soap->buflen = 0;
    soap->bufidx = 0;
    soap->mode = 0;
    soap->encoding = 0;
    soap->part = SOAP_END;
    soap->peeked = 0;
    soap->ahead = 0;
    soap->level = 0;
    soap->encodingStyle = kNoEncodingStyle;
    // The body is framed as the header is read (ConnectionState::FrameBody).
    bool failed;
#if GSOAP_VERSION == 208124
    ConnectionState* state = StateOf(soap);
    if (state && !soap->fprepareinitrecv && !soap->fpreparerecv && HttpOnlyRequest(state->inputHead))
        failed = BeginHttpOnly(soap) != SOAP_OK;
    else
#endif
        failed = soap_begin_recv(soap) != SOAP_OK;
    if (failed || soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap)) {
        if (soap->error < SOAP_STOP) return soap_send_fault(soap);
        return soap_closesock(soap);
    }
    return SOAP_OK;
}

// The processor time a connection waited for the concurrency bound and was served.
struct ServeTimes {
    clock_t waiting = 0, serving = 0;
};

// Serves one request that has been read: false when the connection ends after it.
bool ServeRequest(struct soap* soap) {
    ConnectionState* state = StateOf(soap);
    if (BeginServe(soap)) {
        // A request the runtime could not take whole gets 400 (see
        // EnsureStatusLine); the connection ends.
        if (soap->error == SOAP_EOF) return false;
        if (soap->error > SOAP_FORM) {
            soap->keep_alive = 0;
            if (soap_valid_socket(soap->socket) && !(state && state->replyStarted))
                SendHttpReply(soap, 400, "text/plain", "Incomplete request\n");
            return false;
        }
        if (soap->error >= SOAP_STOP) {
            EndRequestData(soap);
            return !(state && state->badBody);
        }
        // A request that could not be read (a malformed header, a line too
        // long) gets its HTTP error.
        soap_send_fault(soap);
        return false;
    }
    if (!gSoapDispatcher) {
        soap->error = SOAP_NO_METHOD;
        soap_send_fault(soap);
        return false;
    }
    bool failed = (gSoapDispatcher(soap) || (soap->fserveloop && soap->fserveloop(soap))) && soap->error &&
                  soap->error < SOAP_STOP;
    if (failed) {
        soap_send_fault(soap);
        return false;
    }
    EndRequestData(soap);
    return !(state && state->badBody);
}

// Serves a request that has been read, holding a unit of the concurrency
// bound: false when the connection ends after it.
bool ServeWithinBound(struct soap* soap, ConnectionState* state, ServeTimes& times) {
    // Requests that begin while the matching library is reloaded wait for it.
    while (gbMatchLibraryReloading) sleep(1);
    bool goOn = false;
    clock_t waitStart = gbDebugTime ? clock() : 0;
    // A request counts as active only once it holds the bound: a reload
    // waits for the active ones, which could otherwise be waiting for the
    // bound that the reloading request holds.
    ConcurrencyBound bound;
    ScopeExitCall countEnd(CountRequestEnd);
    CountRequestStart();
    clock_t serveStart = gbDebugTime ? clock() : 0;
    times.waiting += serveStart - waitStart;
    if (gbMatchLibraryReloading) {
        if (state) state->SendError(soap, 503);
    } else {
        goOn = ServeRequest(soap);
    }
    if (gbDebugTime) times.serving += clock() - serveStart;
    return goOn;
}

// Serves the connection's requests. Each is read whole before it takes a
// unit of the concurrency bound, and its reply leaves after it gave the unit
// back: waiting for a request, reading it and sending its reply happen
// without one, at whatever pace the client keeps within the time-outs.
void ServeConnection(struct soap* soap, ServeTimes& times) {
    ConnectionState* state = StateOf(soap);
    // A connection an event loop served goes on with the requests it has left.
    soap->keep_alive = state && state->keepAliveLeft >= 0 ? state->keepAliveLeft : soap->max_keep_alive + 1;
    // A reply that carried a DIME attachment changed the output mode.
    soap_mode outputMode = ConnectionOutputMode(soap->omode);
    if (state && state->resumeSend) {
        // The reply the loop could not send at once goes first.
        state->resumeSend = false;
        if (!state->SendOutput(soap) || state->endAfterSend || state->disconnectAsked) return;
    }
    do {
        if (soap->keep_alive > 0 && soap->max_keep_alive > 0) soap->keep_alive--;
        soap->omode = outputMode;
        if (state) {
            // A client that did not take a reply is let go.
            if (state->sendFailed) break;
            state->NewRequest();
            ConnectionAwaitsRequest(state->live, !state->following.empty());
            if (!state->ReadRequest(soap)) {
                // A refusal goes out before the connection ends.
                state->SendOutput(soap);
                break;
            }
        }
        bool goOn = ServeWithinBound(soap, state, times);
        if (state) {
            state->EnsureStatusLine(soap);
            if (!state->SendOutput(soap) || state->disconnectAsked) break;
        }
        if (!goOn) break;
    } while (soap->keep_alive);
}

}  // namespace

extern "C" void* qz_process_request(void* argument) {
    struct soap* soap = static_cast<struct soap*>(argument);
    // The connection leaves the count of live threads last of all, once it
    // has let go of the concurrency bound and of everything it used: the
    // TLS library's state for this thread too, which it would free only
    // when the thread has ended, maybe after a stop had ended the program.
    struct CountedThread {
        LiveConnection* live;
        ~CountedThread() {
            OPENSSL_thread_stop();
            ConnectionThreadEnded(live);
        }
    } counted{StateOf(soap) ? StateOf(soap)->live : nullptr};
    if (!gbThreadingSingle) pthread_detach(pthread_self());
    // The context goes first, then the state, which closes the socket.
    std::unique_ptr<ConnectionState> state(StateOf(soap));
    auto release = [&] {
        soap_destroy(soap);
        soap_end(soap);
        if (state) state->FlushTrace();
        soap_free(soap);
        soap = nullptr;
    };
    ServeTimes times;
    try {
        if (state && state->secure && !state->AcceptTls(soap)) {
            if (bDebug2) fprintf(stderr, "SSL connection failed.\n");
        } else {
            if (state && !soap->ssl) UseNonBlockingSocket(soap);
            soap->fget = qz_http_get;
            ServeConnection(soap, times);
        }
        if (state) state->Close(soap);
        release();
    } catch (const std::exception& e) {
        // No exception leaves a connection thread.
        LogServerError((std::string("Connection failed: ") + e.what()).c_str(), 0);
        if (soap && state) state->Close(soap);
        if (soap) release();
    }
    if (gbDebugTime) {
        double waiting = static_cast<double>(times.waiting) / 1000000.0 * 1000.0;
        if (waiting >= 50)
            fprintf(stderr, "Thread=%d. Time waiting for other threads: %.3f seconds.\n", CurrentThreadId(),
                    static_cast<float>(waiting / 1000.0));
        int ms = static_cast<int>(static_cast<double>(times.serving) / 1000000.0 * 1000.0);
        fprintf(stderr, "Thread=%d. Time taken to process request:  %d.%03d seconds.\n", CurrentThreadId(), ms / 1000,
                ms % 1000);
    }
    return nullptr;
}

soap_mode ConnectionOutputMode(soap_mode mode) {
    // A buffered reply is kept whole and sent with its length: the runtime
    // then writes it once instead of twice (once only to count its bytes).
    // A reply that streams an attachment goes back to buffered output.
    if ((mode & SOAP_IO) == SOAP_IO_FLUSH || (mode & SOAP_IO) == SOAP_IO_BUFFER)
        mode = (mode & ~SOAP_IO) | SOAP_IO_STORE;
    return mode;
}

LoopStep ServeLoopRequest(struct soap* soap, ConnectionState* state, soap_mode outputMode) {
    soap->keep_alive = state->keepAliveLeft >= 0 ? state->keepAliveLeft : soap->max_keep_alive + 1;
    if (soap->keep_alive > 0 && soap->max_keep_alive > 0) soap->keep_alive--;
    soap->omode = outputMode;
    state->NewRequest();
    ConnectionAwaitsRequest(state->live, true);
    LoopStep step;
    if (!state->ReadRequest(soap)) {
        // A refusal goes out, and lets the client take it, on a thread.
        state->resumeSend = state->endAfterSend = true;
        step = state->output.Empty() && !state->lingerOnClose ? LoopStep::kClose : LoopStep::kThread;
    } else {
        ServeTimes times;
        bool goOn = ServeWithinBound(soap, state, times);
        state->EnsureStatusLine(soap);
        bool end = !goOn || state->disconnectAsked || !soap->keep_alive;
        switch (state->SendNow(soap)) {
            case ConnectionState::kFailed:
                step = LoopStep::kClose;
                break;
            case ConnectionState::kPending:
                state->resumeSend = true;
                state->endAfterSend = end;
                step = LoopStep::kThread;
                break;
            default:
                step = end ? LoopStep::kClose : LoopStep::kKeep;
                // A refusal's linger waits on a thread, not on the loop.
                if (end && state->lingerOnClose) {
                    state->endAfterSend = true;
                    step = LoopStep::kThread;
                }
                break;
        }
    }
    // The runtime ends its request data as the connection's next request
    // begins; on a loop the next request may be another connection's.
    state->keepAliveLeft = soap->keep_alive;
    return step;
}

namespace {

// Whether the bytes, which begin with a head of the length checked with the
// status, hold the whole request.
bool WholeAfterHead(const std::string& bytes, size_t length, int status, const RequestHead& head) {
    // A head refused as it stands needs nothing more.
    if (status != 0) return true;
    if (head.chunked) return false;
    if (head.hasLength) return head.contentLength <= bytes.size() - length;
    return !BodyRouteOf(bytes.c_str() + head.lineStart).toEnd;
}

}  // namespace

bool RequestWhole(const std::string& bytes) {
    size_t length = RequestHeadLength(bytes.data(), bytes.size());
    if (length == 0) return false;
    RequestHead head;
    int status = CheckRequestHead(bytes.data(), length, head);
    return WholeAfterHead(bytes, length, status, head);
}

bool RequestWhole(ConnectionState& state) {
    const std::string& bytes = state.following;
    state.checkedLength = 0;
    size_t length = RequestHeadLength(bytes.data(), bytes.size());
    if (length == 0) return false;
    RequestHead head;
    int status = CheckRequestHead(bytes.data(), length, head);
    if (!WholeAfterHead(bytes, length, status, head)) return false;
    state.checkedLength = length;
    state.checkedStatus = status;
    state.checkedHead = head;
    return true;
}

bool ServeOnThread(struct soap* loopContext, ConnectionState* state) {
    struct soap* copy = soap_copy(loopContext);
    if (!copy) return false;
    state->LendTo(copy);
    copy->fget = qz_http_get;
    pthread_attr_t attributes;
    int rc = pthread_attr_init(&attributes);
    if (rc == 0) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        rc = pthread_create(&thread, &attributes, qz_process_request, copy);
        pthread_attr_destroy(&attributes);
    }
    if (rc == 0) return true;
    LogServerError("pthread_create", rc);
    copy->user = nullptr;
    copy->socket = SOAP_INVALID_SOCKET;
    soap_destroy(copy);
    soap_end(copy);
    soap_free(copy);
    return false;
}
