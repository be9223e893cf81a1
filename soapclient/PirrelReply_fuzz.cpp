// Fuzz target of pirrel's reply reading: the input is the HTTP reply of a
// server (MTOM multipart included), read by the generated deserialisers of
// the operations of the menu, from memory.

#include <cstddef>
#include <cstdint>

#include "service/testlib/SoapReplyFromMemory.h"

using selvanetest::ReadReplyFromMemory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns1__StandardiseResult r;
        soap_recv_ns1__Standardise(s, r);
    });
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns1__AddressesResult r;
        soap_recv_ns1__GetAddresses(s, r);
    });
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns1__PolygonResult r;
        soap_recv_ns1__PolygonSearch(s, r);
    });
    ReadReplyFromMemory(data, size, [](struct soap* s) {
        ns1__FileAcknowledgeResult r;
        soap_recv_ns1__FileAcknowledge(s, r);
    });
    return 0;
}
