// Type-ahead hints over a small written set: localities by the typed
// locality line, streets and points by the typed street line, the other
// finders, the order and percentages of the lines, the listing and its end,
// and the outcome of too many candidates and of the time limit.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"
#include "common/text/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using anztest::Field;
using anztest::HintEngine;

namespace {

PointRec WithSuffix(PointRec p, const char* suffix) {
    std::strcpy(p.StreetNumberSuffix1, suffix);
    return p;
}

// ENMORE NSW 2042: GPO BOX (5), MAIN ST (1).
// NEWTOWN NSW 2042: PO BOX (25A, 30), CHURCH ST (2; also CHURCH LANE),
//   HARBOUR ST (3, U 7/3, 12, U 5/12, 20, U 12A/20, 30, U B/30),
//   HIGH LANE, HIGH RD (1, 2, 3), KING ST (11, 13, 15A, 15B, 17), MAIN ST (1).
// NEWTOWN VIC 3220: MAIN ST (1, L 2/1).  NORTH MOUNT COLAH NSW 2079: COLAH RD (1).
// Dpids 400000nn.
arfset::Set HintSet() {
    using namespace samplesets;
    arfset::Set set;
    set.buildingIndex = true;
    set.unitLevelIndexes = true;
    arfset::Locality enmore = Place("ENMORE", "NSW", 2042);
    arfset::Group gpo = PostalGroup("GPO BOX");
    gpo.points = {Box(40000001, 5)};
    arfset::Group enmoreMain = Street("MAIN", "ST");
    enmoreMain.points = {House(40000002, 1)};
    enmore.groups = {gpo, enmoreMain};

    arfset::Locality newtown = Place("NEWTOWN", "NSW", 2042);
    arfset::Group boxes = PostalGroup("PO BOX");
    PointRec box25 = Box(40000010, 25);
    std::strcpy(box25.PostalNumberSuffix, "A");
    boxes.points = {box25, Box(40000011, 30)};
    arfset::Group church = Street("CHURCH", "ST");
    church.points = {House(40000020, 2)};
    AlternStreetRec lane;
    std::strcpy(lane.AlternateStreetName, "CHURCH");
    std::strcpy(lane.AlternateStreetType, "LANE");
    church.alternates = {lane};
    arfset::Group harbour = Street("HARBOUR", "ST");
    harbour.points = {House(40000030, 3),       Unit(40000031, 3, "7"),  House(40000032, 12),
                      Unit(40000033, 12, "5"),  House(40000034, 20),     Unit(40000035, 20, "12A"),
                      House(40000036, 30),      Unit(40000037, 30, "B")};
    arfset::Group highRoad = Street("HIGH", "RD");
    highRoad.points = {House(40000040, 1), House(40000041, 2), House(40000042, 3)};
    arfset::Group king = Street("KING", "ST");
    king.points = {House(40000050, 11), House(40000051, 13), WithSuffix(House(40000052, 15), "A"),
                   WithSuffix(House(40000053, 15, '\0'), "B"), House(40000054, 17)};
    arfset::Group newtownMain = Street("MAIN", "ST");
    newtownMain.points = {House(40000060, 1)};
    newtown.groups = {boxes, church, harbour, Street("HIGH", "LANE"), highRoad, king, newtownMain};

    arfset::Locality victoria = Place("NEWTOWN", "VIC", 3220);
    arfset::Group victoriaMain = Street("MAIN", "ST");
    PointRec level = House(40000071, 1, '\0');
    std::strcpy(level.Level, "L");
    std::strcpy(level.LevelNumber, "2");
    victoriaMain.points = {House(40000070, 1), level};
    victoria.groups = {victoriaMain};

    arfset::Locality colah = Place("NORTH MOUNT COLAH", "NSW", 2079);
    arfset::Group colahRoad = Street("COLAH", "RD");
    colahRoad.points = {House(40000080, 1)};
    colah.groups = {colahRoad};
    set.localities = {enmore, newtown, victoria, colah};
    return set;
}

const std::string& HintSetDir() {
    return anztest::WrittenSet("hints", HintSet);
}

// The grammars configured in a scratch folder, before the engine opens.
struct Grammars {
    TestScratch scratch;
    Grammars() { anztest::UseAnzGrammars(scratch.Path("")); }
};

// An engine over the set; listing deeper and the find status off unless a
// test turns them on.
struct Engine : Grammars, HintEngine {
    Engine() : HintEngine(HintSetDir()) {
        options.bListDeeperIfOnly1Found = false;
        options.bUseFindStatus = false;
    }
    // "NAME STATE POSTCODE PERCENT" of the localities listed.
    std::vector<std::string> Localities(const std::string& line) {
        std::vector<std::string> shown;
        for (const std::string& l : Lines(line, ""))
            shown.push_back(Field(l, anztest::kLocalityName) + " " + Field(l, anztest::kState) + " " +
                            Field(l, anztest::kPostcode) + " " + Field(l, anztest::kErrorFlag));
        return shown;
    }
};

std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

TEST(HintSmallFunctions, PercentagesWordsAndTheSingleLineSplit) {
    const struct {
        uint64_t flags;
        const char* percent;
    } percents[] = {{0, "100%"}, {0x10000000000ull, "40%"}, {0x6C0000, "72%"}, {0x4000000000ull, "100%"},
                    {0x500000000ull, "81%"}, {0x40000000000ull, "95%"}, {0x801, "100%"}, {0x201, "85%"}};
    for (const auto& c : percents)
        EXPECT_EQ(c.percent, FindPaf2Hint::FormatMatchPercent(c.flags)) << Hex(c.flags);
    EXPECT_EQ(3, FindPaf2Hint::CountDifferenceClasses(0x20000000000ull | 0x8000 | 0x100000));

    const char* words[] = {"ST", "KILDA", "EAST", nullptr};
    EXPECT_STREQ("KILDA", FindPaf2Hint::LongestWord(words));
    const char* even[] = {"EAST", "WEST", nullptr};
    EXPECT_STREQ("EAST", FindPaf2Hint::LongestWord(even));
    EXPECT_EQ("MARKET", FindPaf2Hint::PoiKeyWord("OPPOSITE THE MARKET"));
    EXPECT_EQ("SIDE", FindPaf2Hint::PoiKeyWord("HE SIDE OF 12345"));
    EXPECT_TRUE(FindPaf2Hint::FindWholeWord("THE", "OF;THE;RD", ';'));
    EXPECT_FALSE(FindPaf2Hint::FindWholeWord("HE", "OF;THE;RD", ';'));
    EXPECT_TRUE(FindPaf2Hint::NumberStartsWith(2517, 25));
    EXPECT_FALSE(FindPaf2Hint::NumberStartsWith(125, 25));

    // The single-line search: postcode and state go to the locality line.
    Engine e;
    std::string first;
    ASSERT_EQ(0, DoBeginAddressSearch(e.hint.get(), e.client, "5 SMITH ST SYDNEY NSW 2000", first));
    const PafRec& parsed = DoGetHintParsedAddress(e.hint.get());
    EXPECT_STREQ("NSW", parsed.Locality.State);
    EXPECT_EQ(2000, parsed.Locality.Postcode);
    EXPECT_STREQ("SMITH", parsed.Group.StreetName);
    EXPECT_EQ(5u, parsed.Point.StreetNumber1);
}

TEST(HintLocalities, TypedLocalityLines) {
    Engine e;
    using V = std::vector<std::string>;
    const struct {
        const char* line;
        V shown;
    } cases[] = {
        // Brackets: the exact name, state and postcode; without a state every
        // locality that has one is rejected. Braces: the name in any state.
        {"[NEWTOWN NSW 2042]", {"NEWTOWN NSW 2042 100%"}},
        {"[NEWTOWN]", {}},
        {"{NEWTOWN}", {"NEWTOWN NSW 2042 100%", "NEWTOWN VIC 3220 100%"}},
        // A postcode alone: its localities, no name typed, by name.
        {"2042", {"ENMORE NSW 2042 100%", "NEWTOWN NSW 2042 100%"}},
        // The locality of the postcode whose name was not typed comes after.
        {"NEWTOWN NSW 2042", {"NEWTOWN NSW 2042 100%", "ENMORE NSW 2042 50%"}},
        // Compass words paired (N with NORTH), the words matched one by one.
        {"MOUNT COLAH N", {"NORTH MOUNT COLAH NSW 2079 81%"}},
        // Name and postcode off: tolerated; state, name and postcode all off: rejected.
        {"NEWTOWM NSW 2043", {"NEWTOWN NSW 2042 56%"}},
        {"NEWTOWM QLD 2043", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, e.Localities(c.line)) << c.line;
    e.Localities("MOUNT COLAH N");
    EXPECT_EQ(std::vector<uint64_t>{0x500000000ull}, e.hint->CandidateFlags());
}

TEST(HintPoints, TypedNumbersUnitsLevelsAndBoxes) {
    Engine e;
    const struct {
        const char* street;
        bool houseAsOther;
        std::vector<unsigned long long> dpids;  // of the lines, in order
        std::vector<uint64_t> flags;
    } cases[] = {
        // 11 and 13 rejected, the walk ends at 17; the suffix differs.
        {"15 KING ST", false, {40000052, 40000053}, {0x201, 0x201}},
        // Two numbers: unit 5 of house 12 first, then the house (12 is the
        // end of a typed range 5-12).
        {"5 12 HARBOUR ST", false, {40000033, 40000032}, {0x2, 0x401}},
        // The unit typed with its letter and digits swapped.
        {"UNIT A12 20 HARBOUR ST", false, {40000035, 40000034}, {0x21, 0x101}},
        // A basement without number against a unit B, which then stands
        // for its house.
        {"BASEMENT 30 HARBOUR ST", false, {40000037}, {0x1}},
        // The unit index: unit 5 of house 12 straight away.
        {"U 5 12 HARBOUR ST", false, {40000033}, {0}},
        // A box number without the suffix of the box.
        {"PO BOX 25", false, {40000010}, {0x8}},
        // A house number that is the unit number of a point.
        {"7 HARBOUR ST", true, {40000031}, {0x801}},
    };
    for (const auto& c : cases) {
        e.options.bSearchHouseNumAsOther = c.houseAsOther;
        std::vector<unsigned long long> dpids;
        for (const std::string& line : e.Lines("NEWTOWN NSW 2042", c.street))
            dpids.push_back(std::stoull("0" + Field(line, anztest::kDpid)));
        EXPECT_EQ(c.dpids, dpids) << c.street;
        EXPECT_EQ(c.flags, e.hint->CandidateFlags()) << c.street;
    }
    // A unit found through the house number says so in AmendedFlag.
    e.options.bSearchHouseNumAsOther = true;
    const std::vector<std::string> lines = e.Lines("NEWTOWN NSW 2042", "7 HARBOUR ST");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Y", Field(lines[0], anztest::kAmendedFlag));
    EXPECT_EQ("100%", Field(lines[0], anztest::kErrorFlag));
}

TEST(HintStreets, AlternateNamesCornersAndBoxes) {
    Engine e;
    auto streets = [&](const std::string& locality, const std::string& street) {
        std::vector<std::string> shown;
        for (const std::string& line : e.Lines(locality, street))
            shown.push_back(Field(line, anztest::kStreetName) + " " + Field(line, anztest::kStreetType) +
                            Field(line, anztest::kPostalType));
        return shown;
    };
    using V = std::vector<std::string>;
    // Found by its own name and by its alternate name: once.
    EXPECT_EQ((V{"CHURCH ST"}), streets("", "CHURCH"));
    // A corner: HIGH RD taken; with HIGH ST typed, HIGH LANE and HIGH RD are
    // both imperfect and the corner is ambiguous.
    EXPECT_EQ((V{"HIGH RD", "KING ST"}), streets("NEWTOWN NSW 2042", "CNR KING ST AND HIGH RD"));
    EXPECT_EQ((V{"KING ST"}), streets("NEWTOWN NSW 2042", "CNR KING ST AND HIGH ST"));
    // A PO box typed against a GPO box: tolerated after the PO boxes, but in
    // AMAS mode no box group of a locality whose name was not typed (only the
    // localities are left).
    EXPECT_EQ((V{" PO BOX", " GPO BOX"}), streets("2042", "PO BOX 12"));
    e.options.AmasCompliant(true);
    EXPECT_EQ((V{" ", " "}), streets("2042", "PO BOX 12"));
    const std::vector<std::string> enmore = e.Lines("ENMORE NSW", "PO BOX 5");
    ASSERT_EQ(1u, enmore.size());
    EXPECT_EQ("GPO BOX", Field(enmore[0], anztest::kPostalType));
    EXPECT_EQ("5", Field(enmore[0], anztest::kPostalNumber));
}

TEST(HintListing, EndOfTheListingSubListingAndPreAddress) {
    Engine e;
    std::string line, first;
    // Two streets, the end record, then the parsed address on every call.
    ASSERT_EQ(0, e.Search("NEWTOWN NSW 2042", "HIGH", first));
    EXPECT_EQ("LANE", Field(first, anztest::kStreetType));
    ASSERT_EQ(0, e.Next(line));
    EXPECT_EQ("RD", Field(line, anztest::kStreetType));
    ASSERT_EQ(0, e.Next(line));
    EXPECT_TRUE(anztest::IsEndRecord(line)) << line;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, e.Next(line));
        EXPECT_EQ("NEWTOWN", Field(line, anztest::kLocalityName));
        EXPECT_EQ("HIGH", Field(line, anztest::kStreetName));
        EXPECT_EQ("", Field(line, anztest::kStreetType));
    }
    // With the find status in use, empty records after the end.
    e.options.bUseFindStatus = true;
    ASSERT_EQ(0, e.Search("NEWTOWN NSW 2042", "HIGH", first));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(0, e.Next(line));
    EXPECT_TRUE(anztest::IsEndRecord(line)) << line;
    // Nothing found: empty records from the first call on.
    ASSERT_EQ(0, e.Search("ZZZZZZ", "", first));
    EXPECT_TRUE(anztest::IsEndRecord(first)) << first;
    ASSERT_EQ(0, e.Next(line));
    EXPECT_TRUE(anztest::IsEndRecord(line)) << line;

    // One locality and no street: the listing of the locality's streets.
    e.options.bListDeeperIfOnly1Found = true;
    const std::vector<std::string> deeper = e.Lines("NORTH MOUNT COLAH NSW", "");
    ASSERT_EQ(1u, deeper.size());
    EXPECT_EQ("COLAH", Field(deeper[0], anztest::kStreetName));
    e.options.bListDeeperIfOnly1Found = false;

    // The typed parts that a line does not show, in PreAddress.
    e.options.bReturnPreAddress = true;
    std::vector<std::string> lines = e.Lines("NEWTOWN NSW 2042", "UNIT 3 99A HARBOUR ST");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("HARBOUR", Field(lines[0], anztest::kStreetName));
    EXPECT_EQ("U 3 99A", Field(lines[0], anztest::kPreAddress));
    lines = e.Lines("[NEWTOWN VIC 3220]", "PO BOX 55");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("", Field(lines[0], anztest::kStreetName));
    EXPECT_EQ("PO BOX 55", Field(lines[0], anztest::kPreAddress));
}

TEST(HintOutcome, TooManyAndTimeUp) {
    Engine e;
    e.options.iMaxAddressesReturned = 2;
    std::string first, line;
    // MAIN ST in three localities, room for two: "Too Many", then the two.
    e.options.bXmlOutput = true;
    ASSERT_EQ(0, e.Search("", "MAIN ST", first));
    EXPECT_EQ("<MESSAGE>Too Many</MESSAGE>", first);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, e.Next(line));
        EXPECT_NE(std::string::npos, line.find("<StreetName>MAIN</StreetName>")) << line;
    }
    ASSERT_EQ(0, e.Next(line));
    EXPECT_EQ("", line);
    e.options.bXmlOutput = false;
    ASSERT_EQ(0, e.Search("", "MAIN ST", first));
    EXPECT_EQ("", first);
    ASSERT_EQ(0, e.Next(line));
    EXPECT_EQ("MAIN", Field(line, anztest::kStreetName));
    e.options.bUseFindStatus = true;
    ASSERT_EQ(0, e.Search("", "MAIN ST", first));
    EXPECT_EQ("MAIN", Field(first, anztest::kStreetName));
    EXPECT_EQ(1, DoGetFindStatus(e.hint.get()));

    // Every reading of the clock ten seconds on: the time limit passes at
    // the first street.
    struct Step {
        Step() { SetHintClockStep(10); }
        ~Step() { SetHintClockStep(0); }
    } step;
    e.options.iMaxAddressesReturned = 200;
    ASSERT_EQ(0, e.Search("", "MAIN ST", first));
    EXPECT_EQ("MAIN", Field(first, anztest::kStreetName));
    EXPECT_EQ(2, DoGetFindStatus(e.hint.get()));
    e.options.bUseFindStatus = false;
    e.options.bXmlOutput = true;
    ASSERT_EQ(0, e.Search("", "MAIN ST", first));
    EXPECT_EQ("<MESSAGE>Time up</MESSAGE>", first);
    ASSERT_EQ(0, e.Next(line));
    EXPECT_EQ("", line);
    ASSERT_EQ(0, e.Next(line));
    EXPECT_NE(std::string::npos, line.find("<StreetName>MAIN</StreetName>")) << line;
    e.options.bXmlOutput = false;
    ASSERT_EQ(0, e.Search("", "MAIN ST", first));
    EXPECT_EQ("", first);
}

TEST(HintGeocodes, FilterAndTheNearestPointsOfACorner) {
    static const anztest::SetPositions positions = anztest::WriteSetGifs(HintSetDir(), "Census");
    Engine e;
    std::string error;
    ASSERT_EQ(0, SetGeographicalCodes_(e.db, e.options.vGeographicalCodes, "Census.SA1", error)) << error;
    // HIGH LANE lies in area S2-1, HIGH RD in S2-0; a value no line has ends
    // the listing at once, then the parsed address.
    e.options.sGeographicalCodesFilter = "SA1=S2-0";
    std::vector<std::string> lines = e.Lines("NEWTOWN NSW 2042", "HIGH");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("RD", Field(lines[0], anztest::kStreetType));
    e.options.bXmlOutput = true;
    std::string first, line;
    ASSERT_EQ(0, e.Search("NEWTOWN NSW 2042", "HIGH", first));
    EXPECT_NE(std::string::npos, first.find("<StreetType>RD</StreetType>")) << first;
    ASSERT_EQ(0, e.Next(line));
    EXPECT_EQ("", line);
    e.options.bXmlOutput = false;
    e.options.sGeographicalCodesFilter = "SA1=NOPE";
    ASSERT_EQ(0, e.Search("NEWTOWN NSW 2042", "HIGH", first));
    EXPECT_TRUE(anztest::IsEndRecord(first)) << first;
    ASSERT_EQ(0, e.Next(line));
    EXPECT_EQ("HIGH", Field(line, anztest::kStreetName));

    // A corner without an intersection record: the points of both streets,
    // nearest to the corner first.
    e.options.sGeographicalCodesFilter.clear();
    ASSERT_EQ(0, SetGeographicalCodes_(e.db, e.options.vGeographicalCodes, "Census.Latitude+Longitude+Reliability",
                                       error))
        << error;
    e.options.iLatLongSearchRange = 100000;
    lines = e.Lines("NEWTOWN NSW 2042", "CNR KING ST AND HIGH RD");
    PafRec king, high;
    ASSERT_EQ(0, e.db.ReadGroupRec(8, king));
    ASSERT_EQ(0, e.db.ReadGroupRec(7, high));
    ASSERT_STREQ("KING", king.Group.StreetName);
    ASSERT_STREQ("HIGH", high.Group.StreetName);
    std::vector<GeocodeBuffer> buffers;
    GeocodeDefsToBuffers(buffers, e.options.vGeographicalCodes, 100);
    std::string latitude, longitude;
    int status = 0;
    ASSERT_EQ(0, GetCornerGeocodes(e.db, GetLatitudeLongitudeFile(buffers), king.Group, high.Group, latitude, longitude,
                                   status));
    ASSERT_FALSE(latitude.empty());
    std::map<unsigned long long, long> recordOfDpid;
    for (long n = 14; n <= 21; ++n) {
        PafRec p;
        ASSERT_EQ(0, e.db.ReadPointRec(n, p));
        recordOfDpid[p.Point.Dpid] = n;
    }
    ASSERT_EQ(8u, lines.size());
    double last = 0;
    for (const std::string& l : lines) {
        const long n = recordOfDpid.at(std::stoull(Field(l, anztest::kDpid)));
        const auto& at = positions.points.at(static_cast<int>(n));
        // Metres, as the look-up ranks them (whole metres).
        const double d = 1000 * LatLongDist(std::stod(latitude), std::stod(longitude), at.first, at.second);
        EXPECT_GE(d + 1, last) << l;
        last = d;
    }
}
