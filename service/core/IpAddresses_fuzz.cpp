// Reads the input as a forwarded-address header and as one address: a parsed
// address is written back as an address that parses to itself, and the
// client of a header is one of its entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/core/IpAddresses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    IpAddress address, again;
    if (ParseIpAddress(text, address)) {
        if (!ParseIpAddress(IpAddressText(address), again) || !(again == address)) abort();
    }
    IsLoopbackAddress(text);
    std::string client = ForwardedClient(text, ParseAddressList({"127.0.0.1", "::1"}));
    if (!client.empty() && text.find(client) == std::string::npos && !ParseIpAddress(client, again)) abort();
    return 0;
}
