// New Zealand lines whose typed house-number letter, flat or level one
// street of the typed name lacks while another street of that name in the
// typed town (another type, or another suburb) has it exactly: the point
// that drops the detail and amends another part is never answered with its
// DPID; where no other street has the detail the house is still given
// without it.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using validatetest::Lib;

// One point line of the release's all-in-one file.
struct Pt {
    long id;
    const char* postcode;
    const char* suburb;
    const char* town;
    const char* street;
    const char* type;
    int number;
    const char* letter = "";
    const char* flatType = "";
    const char* flat = "";
    const char* levelType = "";
    const char* level = "";
    const char* primary = "P";
    std::string Line() const {
        return Join(std::vector<std::string>{std::to_string(id), postcode, suburb, town, "", "", street, type, "", "",
                                             std::to_string(number), letter, "", flatType, flat, levelType, level,
                                             "", "", "-36.85", "174.76", "1", primary},
                    '|');
    }
};

// Streets of names the generated release does not use, each with the
// house of the line in one street and the house with the typed detail in
// another street of the same name.
const anztest::BuiltSet& DetailSet() {
    const Pt points[] = {
        // The letter: AUCKLAND CENTRAL has 106 only, REMUERA 106B.
        {19000001, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "KOKAKO", "ROAD", 106},
        {19000002, "1050", "REMUERA", "AUCKLAND", "KOKAKO", "ROAD", 106, "B"},
        // The flat: AUCKLAND CENTRAL has 64 without flats, PARNELL flat 28.
        {19000003, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "TUIKARA", "AVENUE", 64},
        {19000004, "1052", "PARNELL", "AUCKLAND", "TUIKARA", "AVENUE", 64},
        {19000005, "1052", "PARNELL", "AUCKLAND", "TUIKARA", "AVENUE", 64, "", "FLAT", "28", "", "", "S"},
        // Another type in the typed suburb: WEKARU RISE 101, WEKARU TERRACE 101A.
        {19000006, "6023", "ISLAND BAY", "WELLINGTON", "WEKARU", "RISE", 101},
        {19000007, "6023", "ISLAND BAY", "WELLINGTON", "WEKARU", "TERRACE", 101, "A"},
        // A wrong postcode: HENDERSON (0612) has KEARU GROVE 8, GREY LYNN KEARU AVENUE 8B.
        {19000008, "0612", "HENDERSON", "AUCKLAND", "KEARU", "GROVE", 8},
        {19000009, "1021", "GREY LYNN", "AUCKLAND", "KEARU", "AVENUE", 8, "B"},
        // The level: CHRISTCHURCH CENTRAL has 40 without levels, RICCARTON FL 2.
        {19000010, "8011", "CHRISTCHURCH CENTRAL", "CHRISTCHURCH", "HUIRANGI", "STREET", 40},
        {19000011, "8011", "RICCARTON", "CHRISTCHURCH", "HUIRANGI", "STREET", 40},
        {19000012, "8011", "RICCARTON", "CHRISTCHURCH", "HUIRANGI", "STREET", 40, "", "", "", "FLOOR", "2", "S"},
        // No other street with the detail: MOARU ROAD 55 in AUCKLAND CENTRAL only.
        {19000013, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "MOARU", "ROAD", 55},
        {19000014, "1050", "REMUERA", "AUCKLAND", "MOARU", "ROAD", 57},
    };
    std::vector<std::string> lines;
    for (const Pt& p : points)
        lines.push_back(p.Line());
    return anztest::AmbrecNewZealandSet(3000, 1, "dropped_detail", lines);
}

struct Installed {
    TestScratch scratch;
    StanRtWrapper binding;
    explicit Installed(const std::string& arf) {
        anztest::InstallAnzGrammars(scratch.Dir(), arf);
        char error[256] = "";
        EXPECT_EQ(0, Lib().Load(error)) << error;
        EXPECT_EQ(0, binding.Load(error)) << error;
        int read = 0, switched = 0;
        if (SharedStanLib().stanUpdateGrammars)
            SharedStanLib().stanUpdateGrammars("_NzAddress.grm", &read, &switched);
    }
};

}  // namespace

TEST(NzDroppedDetail, Probe) {
    const anztest::BuiltSet& set = DetailSet();
    Installed installed(set.arf);
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("NZ." + set.arf).c_str()));
    const char* lines[] = {
        "106B KOKAKO RD, AUCKLAND",
        "106B KOKAKO RD, REMUERA, AUCKLAND",
        "FLAT 28, 64 TUIKARA AVENUE, AUCKLAND",
        "28/64 TUIKARA AVENUE, AUCKLAND",
        "101A WEKARU RISE, ISLAND BAY, WELLINGTON 6023",
        "8B KEARU AVENUE, AUCKLAND 0612",
        "FL 2, 40 HUIRANGI STREET, CHRISTCHURCH",
        "55B MOARU ROAD, AUCKLAND",
        "FLAT 3, 55 MOARU ROAD, AUCKLAND",
        "106 KOKAKO RD, AUCKLAND",
        "64 TUIKARA AVENUE, AUCKLAND",
    };
    for (const char* line : lines)
        for (int flags : {2, 0}) {
            char out[4096], error[256] = "";
            ASSERT_EQ(0, Lib().pafValidateFullAddressId(id, line, out, sizeof out, flags, error)) << error;
            const std::vector<std::string> f = SplitNoTrim(std::string(out), '\t');
            std::printf("%-48s %d  err=%s amend=%s dpid=%s | %s|%s|%s|%s|%s|%s|%s\n", line, flags, f[33].c_str(),
                        f[34].c_str(), f[9].c_str(), f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(),
                        f[4].c_str(), f[8].c_str(), f[13].c_str());
        }
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}
