// Feeds header lines, URL texts and static paths of the input to the header
// parser of a connection, the URL decoder and the static-path check.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "service/core/RequestStrings.h"
#include "service/http/Connection.h"
#include "service/http/ConnectionState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static struct soap* master = [] {
        struct soap* s = soap_new();
        soap_register_plugin_arg(s, RegisterHttpPostPlugin, nullptr);
        return s;
    }();
    struct soap* soap = soap_copy(master);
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
