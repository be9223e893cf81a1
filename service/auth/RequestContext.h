#pragma once

// What a request handler that reads a body and sends its own reply needs of
// the HTTP request it serves. The service's frame implements it over its
// connection; tests implement it over strings.

#include <string>

class RequestContext {
  public:
    virtual ~RequestContext() = default;
    virtual std::string Method() = 0;
    // The path as received, without the query.
    virtual std::string Path() = 0;
    // The next byte of the body, or -1 at its end (the declared length, or the
    // end of the input when the body is chunked or compressed).
    virtual int ReadBodyByte() = 0;
    // The client's address as text (a trusted proxy's header, else the peer).
    virtual std::string ClientIp() = 0;
    // Sends a whole reply; answers the transport's code for a reply sent.
    virtual int SendReply(int httpStatus, const char* contentType, const std::string& body) = 0;
};
