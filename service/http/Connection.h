#pragma once

// Serving one accepted connection: the concurrency bound, the gSOAP serve
// loop, and the hooks through which the runtime calls back (the GET hook, the
// header parser, the POST handler for the requests that are not SOAP, the
// header-output hook and the attachment streaming callbacks). Also the
// per-request record of HTTP facts, the cleaning copy of reply strings into
// the SOAP context, and the body reader of the REST and ArcGIS requests.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "stdsoap2.h"

// Facts of the HTTP request being served; nothing survives into the next
// request of a kept-alive connection.
struct HttpRequestInfo {
    std::string attachmentFile;  // deleted once streamed into the reply
    std::string bearerToken;     // of an "Authorization: Bearer <token>" header
    std::string wwwAuthenticate; // value of the reply's WWW-Authenticate header
    std::string forwardedIp;     // value of the IpHeaderName header
    bool hasAttachmentFile = false, hasBearerToken = false, hasWwwAuthenticate = false, hasForwardedIp = false;
    // The open attachment file until the reply has streamed it.
    FILE* attachmentHandle = nullptr;
    // Every header received, in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
};

// The service's temporary directory, with a trailing "/".
extern std::string gsTempDir;
// TMPDIR, TMP, TEMP, else "/usr/tmp" or "/tmp" when a directory, else ".".
void InitTempDir();

// The request-target as received, with its query: also one longer than the
// runtime's own path buffer holds.
const char* RequestPath(struct soap* soap);

// The record of the request a connection context serves; null for a master context.
HttpRequestInfo* GetHttpRequestInfo(struct soap* soap);
void SetAttachmentFile(struct soap* soap, const char* path, FILE* handle = nullptr);
// Closes and deletes an attachment file that no reply streamed (a reply not
// sent, a refused attachment): no result file outlives its request.
void DiscardAttachmentFile(HttpRequestInfo& info);
void SetBearerToken(struct soap* soap, const char* token);
void SetWwwAuthenticate(struct soap* soap, const char* value);
void SetForwardedIp(struct soap* soap, const char* address);
// A further line of the IpHeaderName header: its list follows those before,
// as one line with commas would hold them.
void AddForwardedIp(struct soap* soap, const char* addresses);
const char* GetAttachmentFile(struct soap* soap);
const char* GetBearerToken(struct soap* soap);
const char* GetWwwAuthenticate(struct soap* soap);
const char* GetForwardedIp(struct soap* soap);
void AddHttpHeader(struct soap* soap, const char* name, const char* value);
const char* FindHttpHeader(struct soap* soap, const char* name);

// The client's address. The IpHeaderName header counts only when the peer is
// a trusted proxy (Selvane/TrustedProxies): of its comma-separated list the
// right-most address that is not a trusted proxy's. Otherwise the peer's.
std::string GetClientIp(struct soap* soap);

// Copies a text into the context's memory, control characters 1-8, 11, 12
// and 14-31 made blanks; null for null.
char* SoapStrDup(struct soap* soap, const char* text);
wchar_t* SoapStrDup(struct soap* soap, const wchar_t* text);
char* SoapStrDup(struct soap* soap, const std::string& text);
// Copies texts joined by their terminators ("a\0b\0") into one block of the
// context, cleaned as SoapStrDup cleans; null when memory runs out.
char* SoapStrDupJoined(struct soap* soap, const std::string& joined);
wchar_t* SoapStrDup(struct soap* soap, const std::wstring& text);

// True when the request's body comes in chunks.
bool ChunkedInput(struct soap* soap);

// True when the body's length is the declared content length. A request that
// is neither chunked nor compressed has exactly that many bytes: none when it
// declares 0 or no length at all, so that nothing waits for bytes that never come.
bool KnownLength(struct soap* soap);

// The request body, read up to the limit; tooBig set (and the rest of the
// body read and dropped) when it is longer. The connection has read the body
// whole before (ConnectionState::ReadRequest): this reads it from memory.
std::string ReadRequestBody(struct soap* soap, size_t limit, bool& tooBig);

// True when the request's body ended before its length (ReadRequestBody
// found it cut short): the request is refused with 400 and the connection ends.
bool RequestBodyBroken(struct soap* soap);

// What the route of a request (by its request line) takes of a body: the
// largest, and whether a body without a length runs to the end of the input
// (a SOAP POST; any other request without a length has none).
struct BodyRoute {
    unsigned long long bound;
    bool toEnd;
};
BodyRoute BodyRouteOf(const char* requestLine);

// Sends a WSDL text with the request's own service address and its closing text;
// with exposedSecure the address begins with ExposedSecureUrl when that is set.
int ServeWsdl(struct soap* soap, const char* wsdl, bool exposedSecure = false);
// Sends a file of the static directory: 0, or 404.
int ServeStaticFile(struct soap* soap, const std::string& directory, const std::string& path);
// True for a request path that may name a static file.
bool IsSafeStaticPath(const std::string& path);

// The head of a plain 200 reply with a body of the given length, byte for
// byte as the runtime writes it: false when the reply takes more than the
// runtime's plain head (another writer, CORS, cookies, extra headers,
// compression, a connection that closes after it), which the runtime writes.
bool WritePlainReplyHead(struct soap* soap, const char* contentType, size_t length, std::string& head);

// Sends a whole reply of a handler: status, content type and body.
int SendHttpReply(struct soap* soap, int status, const char* contentType, const std::string& body);

// The generated dispatcher of SOAP requests (soap_serve_request), set by the
// program before start-up.
extern int (*gSoapDispatcher)(struct soap*);

// The hooks.
extern "C" int qz_http_get(struct soap* soap);
extern "C" void* qz_process_request(void* soap);
int ParseHttpHeader(struct soap* soap, const char* name, const char* value);
int HandleHttpPost(struct soap* soap);
int RegisterHttpPostPlugin(struct soap* soap, struct soap_plugin* plugin, void* argument);
int AddWwwAuthenticateHeader(struct soap* soap, const char* name, const char* value);
// MTOM on input and output, and the callbacks that stream attached files.
void PrepareAttachmentStreaming(struct soap* soap);
// Trace files of the data sent and received, and the allowed origin.
void SetTraceFiles(struct soap* soap);

// The active-request count, kept only while ReloadOnError1993 is on.
void CountRequestStart();
void CountRequestEnd();

// Every secret of a message written out becomes "***": Authorization
// values, the fields password, token, access_token and client_secret of
// forms, queries, JSON and multipart bodies, and the SOAP elements Password
// and Token (with or without attributes) and the Value of a Name/Value pair
// whose Name is one of them.
std::string RedactTrace(const std::string& text);
// Whether a field or property of that name (any case) holds a secret.
bool IsSecretField(const std::string& name);
