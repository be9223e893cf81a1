// Popup hints through libwendle with the plug-in: the sources of choices for
// each field, in their order, and the parsed lines afterwards.

#include "plugins/anz/hints/FindPaf2Popup.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include "bindings/paflib/PafLibWrapper.h"
#include "bindings/stanlib/StanRtWrapper.h"
#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using anztest::Lib;
using anztest::Wendle;

// Every hint of a popup up to its empty line.
std::vector<std::string> Popup(int id, const char* locality, const char* street, int flags, size_t most = 400) {
    std::vector<std::string> hints;
    char hint[512];
    int rc = Lib().pafGetPopupHintId(id, locality, street, flags, hint, sizeof(hint));
    while (rc == 0 && hint[0] && hints.size() < most) {
        hints.emplace_back(hint);
        rc = Lib().pafGetNextPopupHintId(id, hint, sizeof(hint));
    }
    EXPECT_EQ(0, rc) << locality << "|" << street;
    return hints;
}

// MELBOURNE VIC 3000: BASELINE RD (1 "BASEL HOUSE", 2); TWIN TOWN NSW 2222
// with a synonym of the same name.
arfset::Set PopupSet() {
    arfset::Set set;
    set.buildingIndex = true;
    set.streetList = true;
    arfset::Locality melbourne = samplesets::Place("MELBOURNE", "VIC", 3000);
    arfset::Group baseline = samplesets::Street("BASELINE", "RD");
    PointRec one = samplesets::House(1, 1);
    std::strcpy(one.BuildingName1, "BASEL HOUSE");
    baseline.points = {one, samplesets::House(2, 2)};
    melbourne.groups = {baseline};
    arfset::Locality twin = samplesets::Place("TWIN TOWN", "NSW", 2222);
    SynonymRec same;
    std::strcpy(same.Synonym, "TWIN TOWN");
    same.SynonymPostcode = 2222;
    same.SynonymValid = true;
    twin.synonyms = {same};
    arfset::Group main = samplesets::Street("MAIN", "ST");
    main.points = {samplesets::House(3, 1)};
    twin.groups = {main};
    set.localities = {melbourne, twin};
    return set;
}

}  // namespace

TEST(PopupThroughWendle, LocalitiesStreetsBuildingsAndTypes) {
    Wendle w;
    const int id = w.Open("AU." + anztest::WrittenSet("australian", samplesets::Australian));
    using V = std::vector<std::string>;
    // Localities that begin with the text; a postcode of three digits with its zero.
    EXPECT_EQ((V{"WATERLOO  NSW  2017", "WESTON  ACT  2611"}), Popup(id, "W", "", 0x1));
    EXPECT_EQ((V{"EMPTYVILLE  NT  0800"}), Popup(id, "EMPTY", "", 0x1));
    // A typed postcode: its localities and synonyms first.
    EXPECT_EQ((V{"NORTH BEACH  NSW  2000", "SUNNYVALE  NSW  2000"}), Popup(id, "SUNNYVALE 2000", "", 0x1));
    // The localities that have the typed street.
    EXPECT_EQ((V{"SUNNYVALE  NSW  2000"}), Popup(id, "SUN", "SMITH", 0x1));
    // Raw text, a state after a tab: only that state's localities.
    EXPECT_EQ((V{"WATERLOO"}), Popup(id, "W*\tNSW", "", 0x4000));
    EXPECT_EQ((V{"WESTON"}), Popup(id, "WESTON\tACT", "", 0x4000));
    // Streets of the typed locality; raw street names.
    EXPECT_EQ((V{"SMITH  ST"}), Popup(id, "SUNNYVALE NSW 2000", "SM", 0x2));
    EXPECT_EQ((V{"OLD SMITH  RD"}), Popup(id, "SUNNYVALE NSW 2000", "OLD", 0x2));
    EXPECT_EQ((V{"SMITH"}), Popup(id, "", "SM*", 0x2000));
    // A street line in double quotes: buildings only.
    EXPECT_EQ((V{"\"CENTRAL PLAZA\""}), Popup(id, "BELCONNEN 2617", "\"CENT", 0x2));
    // Code lists.
    EXPECT_EQ((V{" PO BOX", " PRIVATE BAG"}), Popup(id, "", "P*", 0x1000));
    EXPECT_EQ((V{}), Popup(id, "", "", 0x100));
    EXPECT_EQ(202u, Popup(id, "", "*", 0x100).size());
    EXPECT_EQ((V{" Floor"}), Popup(id, "", "F*", 0x400));
    EXPECT_EQ((V{" Ground Floor"}), Popup(id, "", "g", 0x400));  // exact without "*"
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "Delimiter", "|"));
    EXPECT_EQ((V{"Street|ST", "Strand|STRA", "Strip|STRP", "Stairs|STRS"}), Popup(id, "", "STR*", 0x8100));
    EXPECT_EQ((V{"North|N", "North East|NE", "North West|NW"}), Popup(id, "", "N*", 0x8200));
    // No request bit: an empty hint, code 0.
    EXPECT_EQ((V{}), Popup(id, "SUNNYVALE", "SMITH", 0));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PopupThroughWendle, OrderOfSourcesAndRepeats) {
    Wendle w;
    const int id = w.Open("AU." + anztest::WrittenSet("popup", PopupSet));
    using V = std::vector<std::string>;
    // A flat and its number without a house number: level types, then buildings, then streets.
    EXPECT_EQ((V{" Basement", "\"BASEL HOUSE\"", "BASELINE"}), Popup(id, "", "U 3 BASE", 0x2));
    // With a house number the streets come first, then what is still open.
    EXPECT_EQ((V{"BASELINE", " Basement"}), Popup(id, "", "U 3 12 BASE", 0x2 | 0x4));
    // With the locality the streets of it, with their type.
    EXPECT_EQ((V{"BASELINE  RD"}), Popup(id, "MELBOURNE VIC", "12 BASE", 0x2 | 0x3C));
    // The same line never twice in a row (a synonym spelt as its locality).
    EXPECT_EQ((V{"TWIN TOWN  NSW  2222"}), Popup(id, "2222", "", 0x1));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PopupThroughWendle, BuffersParsedLinesAndAnAmbrecSet) {
    Wendle w;
    const anztest::BuiltSet& set = anztest::AmbrecAustralianSet(5000, 7);
    const int id = w.Open("AU." + set.arf);
    // Every locality that begins with the text, in the order of the file, no line twice in a row.
    PafDb db;
    ASSERT_EQ(0, db.Open(set.arf.c_str(), 1, nullptr, 0));
    std::vector<std::string> expected;
    for (long l = 1; l <= db.LocalityRecCount(); ++l) {
        PafRec r;
        ASSERT_EQ(0, db.ReadLocalityRec(l, r));
        if (std::strncmp(r.Locality.LocalityName, "BA", 2) != 0)
            continue;
        char line[128];
        std::snprintf(line, sizeof(line), "%s  %s  %04d", r.Locality.LocalityName, r.Locality.State, r.Locality.Postcode);
        if (expected.empty() || expected.back() != line)
            expected.emplace_back(line);
    }
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(expected, Popup(id, "BA", "", 0x1));

    // A hint of size - 1 characters fits; one more character gives 601, the
    // hint in LastResult, and the popup goes on after it.
    const int size = static_cast<int>(expected[1].size()) + 1;
    char hint[512];
    ASSERT_EQ(0, Lib().pafGetPopupHintId(id, "BA", "", 0x1, hint, sizeof(hint)));
    ASSERT_EQ(0, Lib().pafGetNextPopupHintId(id, hint, size));
    EXPECT_EQ(expected[1], hint);
    ASSERT_EQ(0, Lib().pafGetPopupHintId(id, "BA", "", 0x1, hint, sizeof(hint)));
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL, Lib().pafGetNextPopupHintId(id, hint, size - 1));
    char kept[512];
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "LastResult", kept, sizeof(kept)));
    EXPECT_EQ(expected[1], kept);
    if (expected.size() > 2) {
        ASSERT_EQ(0, Lib().pafGetNextPopupHintId(id, hint, sizeof(hint)));
        EXPECT_EQ(expected[2], hint);
    }

    // The parsed lines of the last popup, delimited and in XML.
    ASSERT_EQ(0, Lib().pafGetPopupHintId(id, "SYDNEY NSW 2000", "U 3 12A HARBOUR ST", 0x2, hint, sizeof(hint)));
    char parsed[2048];
    ASSERT_EQ(0, Lib().pafGetParsedInputId(id, parsed, sizeof(parsed)));
    const std::vector<std::string> f = SplitNoTrim(std::string(parsed), '\t');
    ASSERT_EQ(42u, f.size());
    EXPECT_EQ("NSW", f[0]);
    EXPECT_EQ("2000", f[1]);
    EXPECT_EQ("SYDNEY", f[2]);
    EXPECT_EQ("HARBOUR", f[3]);
    EXPECT_EQ("ST", f[4]);
    EXPECT_EQ("12", f[8]);
    EXPECT_EQ("A", f[9]);
    EXPECT_EQ("U", f[12]);
    EXPECT_EQ("3", f[13]);
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL, Lib().pafGetParsedInputId(id, parsed, 20));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "OutputType", "XML"));
    ASSERT_EQ(0, Lib().pafGetParsedInputId(id, parsed, sizeof(parsed)));
    EXPECT_EQ("<Address><State>NSW</State><Postcode>2000</Postcode><LocalityName>SYDNEY</LocalityName>"
              "<StreetName>HARBOUR</StreetName><StreetType>ST</StreetType><StreetNumber1>12</StreetNumber1>"
              "<StreetNumberSuffix1>A</StreetNumberSuffix1><FlatType>U</FlatType><FlatNumber>3</FlatNumber></Address>",
              std::string(parsed));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PopupThroughWendle, ClosedDatabase) {
    PafDb closed;
    FindPafOptions options;
    FindPaf2Popup popup(closed, options);
    StanRtWrapper client;
    std::string line, error;
    EXPECT_EQ(ERR_PAF_NOT_OPEN, popup.GetPopupHint_(client, "SYDNEY", "", 0x1, line, error));
    EXPECT_EQ(ERR_PAF_NOT_OPEN, popup.GetNextPopupHint_(line));
}
