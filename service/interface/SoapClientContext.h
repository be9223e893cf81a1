#pragma once
// What the service's SOAP clients (tormic, pirrel) share around the generated
// client calls: a context that sends the clients' User-Agent, TLS set-up that
// verifies the server by default, and the SOAP action of each namespace.

#include <string>

struct soap;

// The SOAP action of every request of the clients: the namespace URI of the
// service's first namespace.
extern const char* const kSoapClientAction;
// The User-Agent of the clients' HTTP requests.
extern const char* const kSoapClientUserAgent;

// A new SOAP context with the namespace table and the clients' User-Agent.
// A time-out above 0 (seconds) bounds connecting, sending and receiving.
struct soap* NewSoapClientContext(int timeoutSeconds);
// Ends the context's connection and frees it with everything it allocated.
void FreeSoapClientContext(struct soap* soap);
// Puts the User-Agent hook on a context made elsewhere.
void UseSoapClientUserAgent(struct soap* soap);

// True when the URL's scheme is "https" in any case.
bool IsHttpsUrl(const std::string& url);
// True when the URL's host is the loopback interface ("localhost", 127.x.x.x, [::1]).
bool IsLoopbackUrl(const std::string& url);

// Initialises TLS for a client context: the server's certificate must chain
// to the CA file or folder given (both empty: the system's CA store), be valid
// now and name the URL's host, unless verify is false. A gSOAP error code
// (the context holds the fault) or 0.
int SetUpSoapClientTls(struct soap* soap, bool verify, const std::string& caFile, const std::string& caPath);

// The fault of a failed call as one line (code, text and detail as gSOAP
// gives them), at most maxLength characters.
std::string SoapFaultText(struct soap* soap, size_t maxLength);
