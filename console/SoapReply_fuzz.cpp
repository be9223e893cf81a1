// Fuzz target of the client's reply reading: the input is the HTTP reply of a
// server, read by the generated deserialisers of the four operations tormic
// calls, from memory.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "service/interface/SoapClientContext.h"
#include "soapH.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at;
};

size_t ReceiveFromMemory(struct soap* soap, char* buffer, size_t length) {
    Input* in = static_cast<Input*>(soap->user);
    size_t n = in->size - in->at < length ? in->size - in->at : length;
    if (n == 0) return 0;
    memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return n;
}

template <class Receive>
void ReadReply(const uint8_t* data, size_t size, Receive receive) {
    struct soap* soap = NewSoapClientContext(0);
    Input in = {data, size, 0};
    soap->user = &in;
    soap->frecv = ReceiveFromMemory;
    receive(soap);
    FreeSoapClientContext(soap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadReply(data, size, [](struct soap* s) {
        ns1__BatchStanResult r;
        soap_recv_ns1__BatchStan(s, r);
    });
    ReadReply(data, size, [](struct soap* s) {
        ns1__GrammarInfoResult r;
        soap_recv_ns1__GetGrammarInfo(s, r);
    });
    ReadReply(data, size, [](struct soap* s) {
        ns1__StringResult r;
        soap_recv_ns1__GetProperties(s, r);
    });
    ReadReply(data, size, [](struct soap* s) {
        ns2__GetServerListResult r;
        soap_recv_ns2__GetServerList(s, r);
    });
    return 0;
}
