// Feeds the input to the reading of a request's head as a connection reads
// it (its end, its checks, whether it has come whole, a long request-target
// kept whole), to the scan of a chunked body, and, split into header lines,
// URL texts and static paths, to the header parser of a connection, the URL
// decoder and the static-path check.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "service/core/RequestStrings.h"
#include "service/http/Connection.h"
#include "service/http/ConnectionState.h"
#include "service/http/RequestHead.h"
#include "service/http/ServerSettings.h"

namespace {

struct soap* Master() {
    static struct soap* master = [] {
        struct soap* s = soap_new();
        soap_register_plugin_arg(s, RegisterHttpPostPlugin, nullptr);
        return s;
    }();
    return master;
}

// The bytes as what a client sent before it closed its side: the request
// read as a connection reads it (head and body), then refused or kept for the
// runtime, which reads it whole.
void ReadHeadOf(const uint8_t* data, size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fds[1], SHUT_WR);
    struct soap* soap = soap_copy(Master());
    soap->socket = fds[0];
    ConnectionState* state = AttachConnectionState(soap);
    if (state->ReadRequest(soap)) {
        RequestPath(soap);
        char block[4096];
        while (state->TakeInput(block, sizeof block) > 0) {
        }
        state->FlushTrace();
    }
    delete state;
    soap->user = nullptr;
    soap->socket = SOAP_INVALID_SOCKET;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    giHeaderTimeout = 1;
    giBodyTimeout = 1;
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t length = RequestHeadLength(bytes, size);
    RequestHead head;
    if (length) CheckRequestHead(bytes, length, head);
    // Whether an event loop serves it as it stands.
    if (RequestWhole(std::string(bytes, size)) && length == 0) abort();
    ConnectionState::ChunkScan chunks;
    std::string chunkData;
    size_t taken = chunks.Scan(bytes, size, &chunkData);
    if (chunkData.size() > taken) abort();
    ReadHeadOf(data, size);

    struct soap* soap = soap_copy(Master());
    ConnectionState* state = AttachConnectionState(soap);
    FuzzInput in{data, size};
    std::string requestLine = in.Take(in.Byte());
    snprintf(soap->msgbuf, sizeof soap->msgbuf, "%s", requestLine.c_str());
    while (in.n > 0) {
        std::string name = in.Take(in.Byte());
        std::string value = in.Take(in.Byte());
        ParseHttpHeader(soap, name.c_str(), value.c_str());
        UrlDecode(value);
        IsSafeStaticPath(name);
        RedactTrace(name + ": " + value);
    }
    GetClientIp(soap);
    delete state;
    soap->user = nullptr;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return 0;
}
