// New Zealand street names typed with two slips (two letters changed, or
// one changed and one dropped, doubled or swapped): lenient mode reads the
// one street of the typed place that near with the house, in a word of
// seven letters or more; strict mode reads none. Two streets as near, a
// short name, a missing house or a place not named as typed give none.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/InstalledGrammars.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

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
    const char* rd = "";
    std::string Line() const {
        return Join(std::vector<std::string>{std::to_string(id), postcode, suburb, town, "", rd, street, type, "", "",
                                             std::to_string(number), "", "", "", "", "", "", "", "", "-41.29",
                                             "174.78", "1", "P"},
                    '|');
    }
};

const anztest::BuiltSet& SlipSet() {
    const Pt points[] = {
        // One long name in KELBURN.
        {19100001, "6012", "KELBURN", "WELLINGTON", "KOWHANGARAU", "ROAD", 57},
        // Two names as near a typed one, each with the house.
        {19100002, "6021", "NEWTOWN", "WELLINGTON", "TARAPUKEWA", "STREET", 14},
        {19100003, "6021", "NEWTOWN", "WELLINGTON", "TARAPAKEWE", "STREET", 14},
        // A short name.
        {19100004, "6012", "KARORI", "WELLINGTON", "TAWHAI", "ROAD", 21},
        // One road through two rural deliveries, the house in both.
        {19100005, "5889", "", "MASTERTON", "WHAREKAHIKA", "ROAD", 880, "2"},
        {19100006, "5889", "", "MASTERTON", "WHAREKAHIKA", "ROAD", 880, "3"},
    };
    std::vector<std::string> lines;
    for (const Pt& p : points)
        lines.push_back(p.Line());
    return anztest::AmbrecNewZealandSet(3000, 1, "twice_slipped", lines);
}

struct Installed : validatetest::InstalledGrammars {
    explicit Installed(const std::string& arf) : InstalledGrammars(arf, {"_NzAddress.grm"}) {}
};

// Town, postcode, suburb (or RD), street, type and house of a record that
// names a delivery point; else "-".
std::string Found(const std::vector<std::string>& f) {
    if (f.size() < 42 || f[33].empty() || !std::isdigit(static_cast<unsigned char>(f[33][0])) ||
        (std::atoi(f[33].c_str()) & 0x30) != 0)
        return "-";
    return Join(std::vector<std::string>{f[0], f[1], f[2], f[3], f[4], f[8]}, '|');
}

std::vector<std::string> Validate(int id, const char* line, int flags) {
    char out[4096], error[256] = "";
    EXPECT_EQ(0, Lib().pafValidateFullAddressId(id, line, out, sizeof out, flags, error)) << line << ": " << error;
    return SplitNoTrim(std::string(out), '\t');
}

}  // namespace

TEST(NzTwiceSlippedStreet, LenientReadsTheOneStreetSoNearStrictNone) {
    const anztest::BuiltSet& set = SlipSet();
    Installed installed(set.arf);
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("NZ." + set.arf).c_str()));
    const char* const kKelburn = "WELLINGTON|6012|KELBURN|KOWHANGARAU|RD|57";
    struct Row {
        const char* line;
        const char* lenient;  // strict gives none for every row
    };
    const Row rows[] = {
        // Two letters changed; one changed and one dropped, doubled or
        // swapped; the type left out.
        {"57 KOWHAMGAREU ROAD, KELBURN, WELLINGTON 6012", kKelburn},
        {"57 KOWHNGARAE ROAD, KELBURN, WELLINGTON 6012", kKelburn},
        {"57 KOWHANGGARAE RD KELBURN WELLINGTON 6012", kKelburn},
        {"57 KOWAHNGARAE ROAD, KELBURN, WELLINGTON 6012", kKelburn},
        {"57 KOWHAMGAREU, KELBURN, WELLINGTON 6012", kKelburn},
        // The town alone names the place; with the suburb's postcode too.
        {"57 KOWHAMGAREU ROAD, WELLINGTON", kKelburn},
        {"57 KOWHAMGAREU ROAD, WELLINGTON 6012", kKelburn},
        // The road's RD number picks the delivery; without it two hold the house.
        {"880 WHAREKQHIKS ROAD, RD 3, MASTERTON 5889", "MASTERTON|5889|RD 3|WHAREKAHIKA|RD|880"},
        {"880 WHAREKQHIKS ROAD, MASTERTON 5889", "-"},
        // The house missing; three slips; another suburb typed.
        {"59 KOWHAMGAREU ROAD, KELBURN, WELLINGTON 6012", "-"},
        {"57 KOWHAMGEREU ROAD, KELBURN, WELLINGTON 6012", "-"},
        {"57 KOWHAMGAREU ROAD, NEWTOWN, WELLINGTON 6021", "-"},
        // Two streets two slips away, both with the house.
        {"14 TARAPEKEWI STREET, NEWTOWN, WELLINGTON 6021", "-"},
        // A name of six letters.
        {"21 TAWHEE ROAD, KARORI, WELLINGTON 6012", "-"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.lenient, Found(Validate(id, row.line, 2))) << row.line << " (lenient)";
        EXPECT_EQ("-", Found(Validate(id, row.line, 0))) << row.line << " (strict)";
    }
    // Amended as a street one slip away is.
    const std::vector<std::string> once = Validate(id, "57 KOWHAMGARAU ROAD, KELBURN, WELLINGTON 6012", 2);
    const std::vector<std::string> twice = Validate(id, rows[0].line, 2);
    ASSERT_EQ(kKelburn, Found(once));
    ASSERT_EQ(kKelburn, Found(twice));
    EXPECT_EQ(once[34], twice[34]);
    EXPECT_EQ(once[33], twice[33]);
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}
