// The typed New Zealand line made ready for the NZ address grammar.

#include "plugins/anz/validate/NzWords.h"

#include <gtest/gtest.h>

TEST(NzReadableLine, LinesContactDetailsAndGluedPostcodes) {
    struct Case {
        const char* typed;
        const char* ready;
    };
    const Case cases[] = {
        // Lines one TAB apart, blanks one blank.
        {"62 DOMINION WAY\r\nISLAND BAY\nWELLINGTON 6023\r\n", "62 DOMINION WAY\tISLAND BAY\tWELLINGTON 6023"},
        {"  62  DOMINION WAY\t\tISLAND BAY ", "62 DOMINION WAY\tISLAND BAY"},
        // A town glued to its postcode; not other numbers, nor a short word.
        {"2318 MAUNGATAUTARI HWY, RD 6, ASHBURTON7771", "2318 MAUNGATAUTARI HWY, RD 6, ASHBURTON 7771"},
        {"wellington6023 NZ", "wellington 6023 NZ"},
        {"12 KOWHAI RD, RD 3, TIMARU-7971", "12 KOWHAI RD, RD 3, TIMARU 7971"},
        {"MANAWATU-WANGANUI 12-1234 AB-1234 TAUPO-12345", "MANAWATU-WANGANUI 12-1234 AB-1234 TAUPO-12345"},
        {"FLAT21 107 MACKAY AVE RD12345 SH16 AB1234", "FLAT21 107 MACKAY AVE RD12345 SH16 AB1234"},
        {"UNIT 3 BLOCK12345X", "UNIT 3 BLOCK12345X"},
        // Contact details gone, the house number after a phone kept.
        {"PH (04) 555 0134 62 DOMINION WAY", "62 DOMINION WAY"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 kim.ngata@example.co.nz",
         "62 DOMINION WAY ISLAND BAY WELLINGTON 6023"},
    };
    for (const Case& c : cases) {
        std::string ready = NzReadableLine(c.typed);
        while (!ready.empty() && ready.back() == ' ') ready.pop_back();
        while (!ready.empty() && ready.front() == ' ') ready.erase(0, 1);
        EXPECT_EQ(c.ready, ready) << c.typed;
    }
}
