// Fuzz target of the DNS reply decoder: the input is a reply message.

#include <cstddef>
#include <cstdint>

#include "utilities/sarvo/Dns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) size = 4096;  // the reply buffer of a query
    DnsResultRec result;
    result.Decode(data, (int)size);
    return 0;
}
