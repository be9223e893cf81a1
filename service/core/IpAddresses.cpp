// Client addresses parsed and compared as addresses.

#include "service/core/IpAddresses.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {

std::string Trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The port is checked for its form only and then dropped, as IpAddress has no place for it.
bool IsPort(const std::string& text) {
    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool ParseIpAddress(const std::string& text, IpAddress& address) {
    // Clears all 16 bytes: an IPv4 address fills only four, and operator== compares the whole
    // array.
    address = IpAddress();
    std::string host = Trimmed(text);
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        std::string after = host.substr(close + 1);
        if (!after.empty() && (after[0] != ':' || !IsPort(after.substr(1)))) return false;
        host = host.substr(1, close - 1);
        if (host.find(':') == std::string::npos) return false;  // only IPv6 in brackets
    } else if (std::count(host.begin(), host.end(), ':') == 1) {
        size_t colon = host.find(':');
        if (!IsPort(host.substr(colon + 1))) return false;
        host.erase(colon);
    }
    in_addr v4;
    if (host.find(':') == std::string::npos) {
        if (inet_pton(AF_INET, host.c_str(), &v4) != 1) return false;
        memcpy(address.bytes.data(), &v4, 4);
        return true;
    }
    in6_addr v6;
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (memcmp(v6.s6_addr, kMapped, 12) == 0) {
        memcpy(address.bytes.data(), v6.s6_addr + 12, 4);
        return true;
    }
    address.v6 = true;
    memcpy(address.bytes.data(), v6.s6_addr, 16);
    return true;
}

std::string IpAddressText(const IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (!inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text)) return "";
    return text;
}

bool IsLoopbackAddress(const std::string& text) {
    IpAddress address;
    if (!ParseIpAddress(text, address)) return false;
    if (!address.v6) return address.bytes[0] == 127;
    static const unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return memcmp(address.bytes.data(), kLoopback, 16) == 0;
}

// Matches whole addresses; a list entry cannot stand for a range.
bool IsListedAddress(const IpAddress& address, const std::vector<IpAddress>& list) {
    return std::find(list.begin(), list.end(), address) != list.end();
}

std::vector<IpAddress> ParseAddressList(const std::vector<std::string>& texts) {
    std::vector<IpAddress> list;
    for (const std::string& text : texts) {
        IpAddress address;
        if (ParseIpAddress(text, address)) list.push_back(address);
    }
    return list;
}

std::string ForwardedClient(const std::string& header, const std::vector<IpAddress>& trustedProxies) {
    std::vector<std::string> entries;
    for (size_t start = 0;;) {
        size_t comma = header.find(',', start);
        std::string entry =
            Trimmed(header.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!entry.empty()) entries.push_back(entry);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (size_t i = entries.size(); i-- > 0;) {
        IpAddress address;
        // An entry that does not parse ends the walk, so nothing to its left is considered.
        if (!ParseIpAddress(entries[i], address)) return entries[i];
        // The left-most entry is returned even when it is listed, so the loop runs out only when
        // there are no entries.
        if (i == 0 || !IsListedAddress(address, trustedProxies)) return IpAddressText(address);
    }
    return "";
}
