// Fuzz target of the client's reply reading: the input is the HTTP reply of a
// server, read by the generated deserialisers of the four operations tormic
// calls, from memory.

#include <cstddef>
#include <cstdint>

#include "service/testlib/SoapReplyFromMemory.h"

using selvanetest::ReadReplyFromMemory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns1__BatchStanResult r;
        soap_recv_ns1__BatchStan(s, r);
    });
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns1__GrammarInfoResult r;
        soap_recv_ns1__GetGrammarInfo(s, r);
    });
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns1__StringResult r;
        soap_recv_ns1__GetProperties(s, r);
    });
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns2__GetServerListResult r;
        soap_recv_ns2__GetServerList(s, r);
    });
    return 0;
}
