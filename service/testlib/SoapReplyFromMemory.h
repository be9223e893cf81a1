#pragma once

// For the fuzz targets of the SOAP clients: a client context that reads its
// reply (HTTP head and body) from memory, handed to a generated receive call.
// Header-only.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "service/interface/SoapClientContext.h"
#include "soapH.h"

namespace selvanetest {

struct MemoryReply {
    const uint8_t* data;
    size_t size;
    size_t at;
};

inline size_t ReceiveFromMemory(struct soap* soap, char* buffer, size_t length) {
    MemoryReply* in = static_cast<MemoryReply*>(soap->user);
    size_t n = in->size - in->at < length ? in->size - in->at : length;
    if (n == 0) return 0;
    memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return n;
}

// Calls receive(soap) on a fresh client context whose input is the bytes.
template <class Receive>
void ReadReplyFromMemory(const uint8_t* data, size_t size, Receive receive) {
    struct soap* soap = NewSoapClientContext(0);
    MemoryReply in = {data, size, 0};
    soap->user = &in;
    soap->frecv = ReceiveFromMemory;
    receive(soap);
    FreeSoapClientContext(soap);
}

}  // namespace selvanetest
