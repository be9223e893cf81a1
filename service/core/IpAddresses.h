#pragma once

// Client addresses as parsed addresses (IPv4 and IPv6), never as text:
// the address a proxy forwards for its client, loopback tests, and the
// comparison of an address with a list of them.

#include <array>
#include <string>
#include <vector>

struct IpAddress {
    bool v6 = false;
    // IPv4 in the first four bytes; an IPv4-mapped IPv6 address is taken as
    // its IPv4 address.
    std::array<unsigned char, 16> bytes{};
    bool operator==(const IpAddress& other) const { return v6 == other.v6 && bytes == other.bytes; }
};

// A dotted-quad IPv4 or an IPv6 address; IPv6 also in brackets, either form
// also with a port after a ":" (IPv6 only in brackets). Blanks around it are
// ignored. False for any other text.
bool ParseIpAddress(const std::string& text, IpAddress& address);
// The address in its usual text form ("127.0.0.1", "::1").
std::string IpAddressText(const IpAddress& address);
// 127.0.0.0/8 or ::1; false for a text that is no address.
bool IsLoopbackAddress(const std::string& text);
bool IsListedAddress(const IpAddress& address, const std::vector<IpAddress>& list);
// The list's entries that are addresses, parsed (the others left out).
std::vector<IpAddress> ParseAddressList(const std::vector<std::string>& texts);

// The client named by a forwarded-address header of the comma-separated
// form ("client, proxy1, proxy2"): the right-most entry that is not a
// trusted proxy, or the left-most when all are. An entry that is no
// address is taken as it stands (so no address test ever holds for it);
// "" when the header names nothing.
std::string ForwardedClient(const std::string& header, const std::vector<IpAddress>& trustedProxies);
