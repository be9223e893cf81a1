/*
 * Two tables of texts drive these tests, one for single addresses and one for forwarded headers.
 * Each row gives the input beside the expected result, and the input is streamed into the failure
 * message to name the row. The header test builds its trusted list once and uses it for each row.
 */
#include "service/core/IpAddresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IpAddresses, ParsedAndCompared) {
    struct Case {
        const char* text;
        const char* parsed;  // "" when no address
        bool loopback;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {" 127.9.8.7:443 ", "127.9.8.7", true},
        {"::1", "::1", true},
        {"[0:0::1]:8080", "::1", true},
        {"::ffff:127.0.0.1", "127.0.0.1", true},
        {"10.1.2.3", "10.1.2.3", false},
        {"2001:DB8::1", "2001:db8::1", false},
        {"127.evil", "", false},
        {"127.0.0.1, 10.1.2.3", "", false},
        {"127.0.0.1.nip.io", "", false},
        {"127.1", "", false},
        {"localhost", "", false},
        {"[127.0.0.1]", "", false},
        {"::1:80x", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        IpAddress address;
        bool parsed = ParseIpAddress(c.text, address);
        // An empty expected text stands for a refusal, so "127.1" must make the parser return
        // false.
        EXPECT_EQ(parsed, *c.parsed != 0) << c.text;
        if (parsed) {
            // The canonical form is compared, not the input: "[0:0::1]:8080" must come back as
            // "::1", without brackets, port or spare zeros.
            EXPECT_EQ(IpAddressText(address), c.parsed) << c.text;
        }
        EXPECT_EQ(IsLoopbackAddress(c.text), c.loopback) << c.text;
    }
}

TEST(IpAddresses, TheForwardedClientIsTheRightMostUntrustedEntry) {
    std::vector<IpAddress> trusted = ParseAddressList({"127.0.0.1", "not an address", "2001:db8::7"});
    // The middle entry is no address and is dropped. A wrong size stops the test here, before
    // trusted[1] is read below.
    ASSERT_EQ(trusted.size(), 2u);
    struct Case {
        const char* header;
        const char* client;
    } cases[] = {
        {"10.1.2.3", "10.1.2.3"},
        {"127.0.0.1, 10.1.2.3", "10.1.2.3"},  // a forged first entry
        {"10.1.2.3, 127.0.0.1", "10.1.2.3"},  // passed through a trusted proxy
        {"10.1.2.3,[2001:db8::7]:443", "10.1.2.3"},
        {"127.0.0.1, 127.0.0.1", "127.0.0.1"},  // all trusted: the left-most
        {"127.0.0.1, 127.evil", "127.evil"},    // no address: as it stands
        {" , ", ""},
        {"::ffff:10.1.2.3", "10.1.2.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(ForwardedClient(c.header, trusted), c.client) << c.header;
    // The two spellings differ in case and zero groups, so they match only as parsed addresses,
    // not as text.
    EXPECT_TRUE(IsListedAddress(trusted[1], ParseAddressList({"2001:DB8:0::7"})));
}

}  // namespace
