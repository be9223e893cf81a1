// New Zealand street names typed with two slips (two letters changed, or
// one changed and one dropped, doubled or swapped): lenient mode reads the
// one street of the typed place that near with the house, in a word of
// seven letters or more or in a name of several words; strict mode reads
// none. Two streets as near, a short name, a missing house or another
// place typed give none.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/NzValidation.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using validatetest::Lib;
using validatetest::OpenNzSet;
using Pt = validatetest::NzPoint;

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
        {19100005, "5889", "", "MASTERTON", "WHAREKAHIKA", "ROAD", 880, "", "", "", "", "", "P", "", 0, "2"},
        {19100006, "5889", "", "MASTERTON", "WHAREKAHIKA", "ROAD", 880, "", "", "", "", "", "P", "", 0, "3"},
        // A long name that two dropped letters make short; names of two
        // words, one with a word of two letters.
        {19100007, "6012", "KELBURN", "WELLINGTON", "TAMARIKI", "LANE", 8},
        {19100008, "6021", "NEWTOWN", "WELLINGTON", "MOANA VISTA", "ROAD", 33},
        {19100009, "6021", "NEWTOWN", "WELLINGTON", "TE HIWI", "STREET", 5},
        // One name of two types, each with the house.
        {19100010, "6021", "NEWTOWN", "WELLINGTON", "PAREKAWHIA", "STREET", 40},
        {19100011, "6021", "NEWTOWN", "WELLINGTON", "PAREKAWHIA", "CRESCENT", 40},
        // A name with an apostrophe, its house with a letter.
        {19100012, "6021", "NEWTOWN", "WELLINGTON", "O'HALLORAN", "STREET", 23, "A"},
        // One name in two suburbs of one town, of two types, each with the
        // house.
        {19100013, "6012", "KARORI", "WELLINGTON", "O'DRISCOLL", "TERRACE", 91},
        {19100014, "6021", "NEWTOWN", "WELLINGTON", "O'DRISCOLL", "CLOSE", 91},
        // In another town, two slips from a typed name of KELBURN's.
        {19100015, "3204", "FRANKTON", "HAMILTON", "KOWHAMGERAU", "ROAD", 12},
    };
    return anztest::AmbrecNewZealandSet(3000, 1, "twice_slipped", validatetest::NzPointLines(points));
}

// Town, postcode, suburb (or RD), street, type and house of a record that
// names a delivery point; else "-".
std::string Found(const std::vector<std::string>& f) {
    if (!validatetest::NamesPoint(f))
        return "-";
    return Join(std::vector<std::string>{f[0], f[1], f[2], f[3], f[4], f[8]}, '|');
}

}  // namespace

TEST(NzTwiceSlippedStreet, LenientReadsTheOneStreetSoNearStrictNone) {
    const OpenNzSet nz(SlipSet().arf);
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
        // A long name typed short; the town or the suburb misspelt too.
        {"8 TMARIK LANE, KELBURN, WELLINGTON 6012", "WELLINGTON|6012|KELBURN|TAMARIKI|LANE|8"},
        {"57 KOWHAMGAREU ROAD, KELBURN, WELINGTON 6012", kKelburn},
        {"57 KOWHAMGAREU ROAD KELBRUN WELLINGTON", kKelburn},
        {"880 WHAREKQHIKS ROAD, RD 3, MASTERTN", "MASTERTON|5889|RD 3|WHAREKAHIKA|RD|880"},
        // Two words: both slipped once, a shorter one twice beside one typed
        // as held, one of two letters and the other slipped once; a shorter
        // word twice beside another slipped is three slips.
        {"33 MONA VSTA ROAD, NEWTOWN, WELLINGTON 6021", "WELLINGTON|6021|NEWTOWN|MOANA VISTA|RD|33"},
        {"33 MOANA VTA ROAD, NEWTOWN, WELLINGTON 6021", "WELLINGTON|6021|NEWTOWN|MOANA VISTA|RD|33"},
        {"5 TA HIIW STREET, NEWTOWN, WELLINGTON 6021", "WELLINGTON|6021|NEWTOWN|TE HIWI|ST|5"},
        {"33 MONA VTA ROAD, NEWTOWN, WELLINGTON 6021", "-"},
        // The typed type tells the two streets of a name apart; no type or
        // another names neither.
        {"40 PARKEAWIA STREET, NEWTOWN, WELLINGTON 6021", "WELLINGTON|6021|NEWTOWN|PAREKAWHIA|ST|40"},
        {"40 PARKEAWIA, NEWTOWN, WELLINGTON 6021", "-"},
        {"40 PARKEAWIA ROAD, NEWTOWN, WELLINGTON 6021", "-"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.lenient, Found(nz.Validate(row.line, 2).fields)) << row.line << " (lenient)";
        EXPECT_EQ("-", Found(nz.Validate(row.line, 0).fields)) << row.line << " (strict)";
    }
    // Amended as a street one slip away is.
    const std::vector<std::string> once = nz.Validate("57 KOWHAMGARAU ROAD, KELBURN, WELLINGTON 6012", 2).fields;
    const std::vector<std::string> twice = nz.Validate(rows[0].line, 2).fields;
    ASSERT_EQ(kKelburn, Found(once));
    ASSERT_EQ(kKelburn, Found(twice));
    EXPECT_EQ(once[34], twice[34]);
    EXPECT_EQ(once[33], twice[33]);
}

// Lenient mode reads the one street so near also where the postcode typed
// is another place's (or none's) while the suburb, or the town of a rural
// delivery, names the street's; and a letter held down (three or four for
// two) counts as one slip. A street as near in the typed postcode's place
// leaves none; so does the town alone with another postcode. The town
// alone and misspelt names the one town a slip away. Strict mode reads none.
TEST(NzTwiceSlippedStreet, WrongPostcodeAndLettersHeldDown) {
    const OpenNzSet nz(SlipSet().arf);
    const char* const kKelburn = "WELLINGTON|6012|KELBURN|KOWHANGARAU|RD|57";
    const char* const kHalloran = "WELLINGTON|6021|NEWTOWN|O'HALLORAN|ST|23";
    const char* const kVista = "WELLINGTON|6021|NEWTOWN|MOANA VISTA|RD|33";
    const char* const kHiwi = "WELLINGTON|6021|NEWTOWN|TE HIWI|ST|5";
    const char* const rows[][2] = {
        // Another place's postcode, or none's: two slips in a long word,
        // one letter doubled and one lost, an apostrophe name's first letter
        // changed and one lost, two letters doubled in a word of a name of
        // two words, a slip in each word; words before.
        {"57 KOWHAMGAREU ROAD, KELBURN, WELLINGTON 6021", kKelburn},
        {"57 KOWHAMGAREU ROAD, KELBURN, WELLINGTON 9999", kKelburn},
        {"MRS K AHO, 57 KOWHANNGRAU RD, KELBURN, WELLINGTON 1010", kKelburn},
        {"23A O'BALORAN STREET, NEWTOWN, WELLINGTON 6012", kHalloran},
        {"33 MOANA VIISSTA ROAD, NEWTOWN, WELLINGTON 6012", kVista},
        {"5 TA HIIW ST, NEWTOWN, WELLINGTON 6012", kHiwi},
        // A rural delivery, the town and RD number as typed.
        {"880 WHAREKQHIKS ROAD, RD 3, MASTERTON 6012", "MASTERTON|5889|RD 3|WHAREKAHIKA|RD|880"},
        // The typed postcode's place has another street as near; the town
        // alone with another postcode does not name the suburb.
        {"57 KOWHAMGAREU ROAD, KELBURN, WELLINGTON 3204", "-"},
        {"57 KOWHAMGAREU ROAD, WELLINGTON 6021", "-"},
        // A letter held down, with the suburb or the town alone; the typed
        // type keeps its street where another suburb's of the name (another
        // type, the house too) is the name with its type's letters glued.
        {"57 KOWHANGARAUUU ROAD, KELBURN, WELLINGTON 6012", kKelburn},
        {"23A O'HALLLLORAN ST, WELLINGTON", kHalloran},
        {"91 O'DRISCOLLLL TERRACE, WELLINGTON", "WELLINGTON|6012|KARORI|O'DRISCOLL|TCE|91"},
        {"91 O'DRISCOLLLL CLOSE, WELLINGTON", "WELLINGTON|6021|NEWTOWN|O'DRISCOLL|CL|91"},
        // The town alone and misspelt: the one town a slip away.
        {"57 KOWHAMGAREU ROAD, WELINGTON", kKelburn},
        {"23A O'BALORAN ST, WELLLINGTON", kHalloran},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row[1], Found(nz.Validate(row[0], 2).fields)) << row[0] << " (lenient)";
        EXPECT_EQ("-", Found(nz.Validate(row[0], 0).fields)) << row[0] << " (strict)";
    }
}
