// The Find-records menu, its record lines, look-ups and walkers, and the
// street-corner item, over small sets written by the record encoders and a
// set built by the PAF batch.

#include "builder/inspect/FindRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "builder/columndb/TinIndexBuilders.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/inspect/RecordLines.h"
#include "builder/inspect/RecordWalker.h"
#include "builder/inspect/StreetCorner.h"
#include "builder/inspect/testlib/InspectTestSupport.h"
#include "builder/paf/ArfIndexes.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/paf/RawPafRecords.h"
#include "datafiles/Huffman.h"
#include "plugins/anz/testlib/SampleSets.h"

namespace {

using Output = ItemOutput;
// auto takes the address of each test-support function, so these short names work only while the
// functions have a single overload each.
const auto Count = CountOf;
const auto Has = Holds;
const auto WriteSet = WriteSampleSet;

// Covers the lines printed for a single record, then the paged street list. Locality 120 alone has
// synonyms and locality 1 alone has streets, so every number in an expected line can belong to
// just one record.
TEST(FindRecordsTest, LocalityAndGroupLinesDetailsAndPaging) {
    BuilderScratch scratch;
    arfset::Set set;
    for (int i = 1; i <= 120; ++i) {
        char name[24];
        snprintf(name, sizeof name, "PLACE%03d", i);
        // Postcode and identifier both follow the record number: record 5 gets 3005 and 28000005,
        // record 120 gets 3120 and 28000120. A line built from the wrong record therefore shows at
        // once.
        set.localities.push_back(samplesets::Place(name, "VIC", 3000 + i, std::to_string(28000000 + i).c_str()));
    }
    for (int s = 1; s <= 7; ++s) {
        SynonymRec synonym;
        snprintf(synonym.Synonym, sizeof synonym.Synonym, "OTHER%d", s);
        synonym.SynonymPostcode = 3120;
        // Both flags are set on synonym 7 alone, so the V and the A in its expected line cannot
        // come from one of the other six.
        synonym.SynonymValid = s == 7;
        synonym.SynonymBit6 = s == 7;
        set.localities[119].synonyms.push_back(synonym);
    }
    for (int g = 1; g <= 45; ++g) {
        char name[24];
        snprintf(name, sizeof name, "ROAD%02d", g);
        set.localities[0].groups.push_back(samplesets::Street(name, "RD"));
    }
    // Street 2 is the only one with a point. That is why its record, chosen below, must span
    // exactly one point record, with the end number one past the last.
    set.localities[0].groups[1].points = {samplesets::House(30000001, 1)};
    WriteSet(set);

    // A negative number means a synonym: -7 prints locality 120, which owns synonym 7. The second
    // argument is the entry number put before the line; with 0, as in the next call, the line
    // starts with a tab instead.
    Output r = RunItem("", [] { return ShowLocality(-7, 3); });
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("     3: [  120] VIC,3120,PLACE120,,,28000120 ([7] OTHER7,3120,V) A\n", r.out);
    r = RunItem("", [] { return ShowLocality(5, 0); });
    EXPECT_EQ("\t[    5] VIC,3005,PLACE005,,,28000005\n", r.out);
    // A record with nothing filled in must print no detail lines at all, not labels with empty
    // values.
    r = RunItem("", [] {
        PrintPafRecDetails(PafRec(), 'L');
        return 0;
    });
    EXPECT_EQ("", r.out);
    r = RunItem("", [] { return ShowGroup(2, 0); });
    EXPECT_EQ("\t[      2] ROAD02,RD,,,\n", r.out);

    // 45 streets: the paging question after 20 and 40; a choice outside the
    // list is refused and asked again.
    long group = 0;
    GroupRec record;
    r = RunItem("\n\n46\n2\n", [&] { return ChooseGroupOfLocality(1, group, record); });
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(2, Count(r.err, "Hit <Enter> for more, A for all, Q to quit, or enter choice:"));
    EXPECT_EQ(45, Count(r.out, ",RD,,,"));
    EXPECT_TRUE(Has(r.out, "    45: [     45] ROAD45,RD,,,\n"));
    EXPECT_TRUE(Has(r.err, "Choose from 1 to 45."));
    EXPECT_EQ(2, group);
    EXPECT_STREQ("ROAD02", record.StreetName);
    EXPECT_EQ(1u, record.EndPointRecno - record.FirstPointRecno);
}

TEST(FindRecordsTest, PostcodesNamesBordersStreetsAndPoints) {
    // Runs the whole test with postcodeHin off and on; the same answers must give the same output
    // both times. SCOPED_TRACE puts the value into a failure message.
    for (bool hin : {false, true}) {
        SCOPED_TRACE(hin);
        BuilderScratch scratch;
        arfset::Set set = samplesets::Australian();
        set.postcodeHin = hin;
        WriteSet(set);
        // Postcode 2000: the locality and its synonym; the locality, its
        // streets (with the alternate name), then its points and one in detail.
        Output r = RunItem("1\n2000\n1\n\n1\n2\n\n0\n", [] { return FindArfRecordsMenu(); });
        // The answers in turn: menu item 1, postcode 2000, entry 1, an empty line to show the
        // streets, street 1, then its point 2. The later 0 leaves the menu, which is why the code
        // is 0.
        EXPECT_EQ(0, r.code);
        EXPECT_TRUE(Has(r.out, "Note: record number are in brackets.A=abbreviation. D=Direction. V=Valid synonym\n"));
        EXPECT_TRUE(Has(r.out, ": [    3] NSW,2000,SUNNYVALE,,,\n")) << r.out;
        EXPECT_TRUE(Has(r.out, ": [    3] NSW,2000,SUNNYVALE,,, ([1] NORTH BEACH,2000,V) \n"));
        // After the choice the locality is printed again with a tab in place of an entry number,
        // which tells this line from the list lines above.
        EXPECT_TRUE(Has(r.out, "\t[    3] NSW,2000,SUNNYVALE,,,\n"));
        EXPECT_TRUE(Has(r.err, "\nHit <Enter> to show groups (or B for borders or Q to quit):"));
        // Entry numbers and record numbers differ: entry 1 is street record 2. The alternate name
        // stands under its street without an entry number, so it cannot be chosen and does not
        // shift the numbers after it.
        EXPECT_TRUE(Has(r.out, "     1: [      2] SMITH,ST,,,\n      : [      1] OLD SMITH,RD,\n     2: [      3] "
                               "JONES,AVE,,,\n     3: [      4] ,,,PO BOX,\n"))
            << r.out;
        EXPECT_TRUE(Has(r.out, "   1 [      5] 30000010,10,"));
        EXPECT_TRUE(Has(r.out, "   3 [      7] 30000014,14,,16,"));
        EXPECT_TRUE(Has(r.out, "     Locality: SUNNYVALE\n     Postcode: 2000\n   StreetName: SMITH\n"));
        // Point entry 2 is record 6, between records 5 and 7 listed above, and its details show
        // identifier 30000012 and house number 12.
        EXPECT_TRUE(Has(r.out, "      PointId: 30000012\n    HouseNum1: 12\n PrimaryPoint: P\n"));

        // Without synonyms one locality is left and chosen without asking;
        // B lists its bordering localities; "#-1" picks the synonym.
        r = RunItem("-2000\nQ\n", [] { return FindByPostcodeOrLocality(); });
        // The minus sign before the postcode leaves synonyms out. One entry remains, so the test
        // gives no choice and the prompt for it must not appear.
        EXPECT_FALSE(Has(r.err, "Enter choice:"));
        // Skips the first output line and compares exactly 38 characters, line end included. A
        // synonym printed after the locality would push the line end away and fail the comparison.
        EXPECT_EQ("     1: [    3] NSW,2000,SUNNYVALE,,,\n", r.out.substr(r.out.find('\n') + 1, 38)) << r.out;
        // After the borders, "#-1" names a locality by its signed number, here synonym 1. The
        // streets that follow are those of locality 3, to which the synonym belongs.
        r = RunItem("-2617\nB\n#-1\n\n1\n\n", [] { return FindByPostcodeOrLocality(); });
        EXPECT_TRUE(Has(r.out, "Border localities:\n\t[    5] ACT,2611,WESTON,,,\n")) << r.out;
        EXPECT_TRUE(Has(r.out, "\t[    3] NSW,2000,SUNNYVALE,,, ([1] NORTH BEACH,2000,V) \n"));
        EXPECT_TRUE(Has(r.out, "     1: [      2] SMITH,ST,,,\n"));
    }
}

TEST(FindRecordsTest, RecordNumbersUnitTypesAndWalks) {
    BuilderScratch scratch;
    WriteSet(samplesets::Australian());
    // Point 12, the next, it again in detail, back twice, then the end.
    Output r = RunItem("P\n12\nN\nD\nB\nB\n\n", [] { return BrowseByRecordNumber(); });
    EXPECT_EQ(0, r.code);
    std::vector<std::string> shown;
    // Collects the record number of each line shown, from its opening bracket to the first comma.
    // After the first match only a bracket right after a line end counts, so brackets inside a
    // line add no entry.
    for (size_t at = r.out.find('['); at != std::string::npos; at = r.out.find("\n[", at + 1))
        shown.push_back(r.out.substr(r.out[at] == '\n' ? at + 1 : at, r.out.find(',', at + 1) - (r.out[at] == '\n' ? at + 1 : at)));
    EXPECT_EQ((std::vector<std::string>{"[12", "[13", "[13", "[12", "[11"}), shown) << r.out;
    // Record 13 is shown twice, by N and by D, but the details come once, since only D asks for
    // them.
    EXPECT_EQ(1, Count(r.out, "      PointId: 30000031\n"));
    // B as the very first answer, before a kind of record is chosen, shows nothing.
    r = RunItem("B\n", [] { return BrowseByRecordNumber(); });
    EXPECT_EQ("", r.out);
    // One run may change the kind of record: after synonym 1, the answer A switches to alternate
    // street names, and 1 is then a number among those.
    r = RunItem("S\n1\nA\n1\n\n", [] { return BrowseByRecordNumber(); });
    EXPECT_TRUE(Has(r.out, "[1] NORTH BEACH -> SUNNYVALE NSW\n"));
    EXPECT_TRUE(Has(r.out, "[1] OLD SMITH RD   -> [0,2,3] ")) << r.out;

    // Every unit type is listed; "U" finds the two units; a number beyond the list is searched as text.
    r = RunItem("U\n", [] { return FindByUnitType(); });
    EXPECT_TRUE(Has(r.out, "FLAT UNIT TYPES\n---------------\n"));
    // Two units are in the set, so an entry 2 must be listed and an entry 3 must not.
    EXPECT_EQ(1, Count(r.out, "\n   2. "));
    EXPECT_EQ(0, Count(r.out, "\n   3. "));
    EXPECT_TRUE(Has(r.err, "Looking for records with unit type 'U'\n"));
    r = RunItem("999\n", [] { return FindByUnitType(); });
    EXPECT_TRUE(Has(r.err, "Looking for records with unit type '999'\n"));
    EXPECT_FALSE(Has(r.out, "   1. "));

    // The walks see every point and every street once.
    std::set<unsigned long long> dpids;
    int points = 0, streets = 0;
    testing::internal::CaptureStderr();
    // The last argument picks the walk: false visits points, true visits streets. The callback's
    // return value decides whether the walk goes on.
    EXPECT_EQ(0, WalkArfRecords(
                     [&](const PafRec& rec) {
                         ++points;
                         dpids.insert(rec.Point.Dpid);
                         return true;
                     },
                     false));
    EXPECT_EQ(0, WalkArfRecords(
                     [&](const PafRec&) {
                         ++streets;
                         return true;
                     },
                     true));
    int stopped = 0;
    // The callback returns false on its third call. The walk must end there, with exactly three
    // calls, and still return 0, because stopping early is not an error.
    EXPECT_EQ(0, WalkArfRecords([&](const PafRec&) { return ++stopped < 3; }, false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(12, points);  // the points after the last street's are no street's
    // Twelve calls and twelve different identifiers together prove that no point was visited
    // twice.
    EXPECT_EQ(12u, dpids.size());
    EXPECT_EQ(9, streets);
    EXPECT_EQ(3, stopped);
}

TEST(FindRecordsTest, GroupOfAPoint) {
    BuilderScratch scratch;
    arfset::Set set;
    arfset::Locality place = samplesets::Place("PLACE", "VIC", 3000);
    arfset::Group a = samplesets::Street("A", "ST"), b = samplesets::Street("B", "ST"), c = samplesets::Street("C", "ST"),
                  d = samplesets::Street("D", "ST");
    a.points = {samplesets::House(30000001, 1), samplesets::House(30000002, 2), samplesets::House(30000003, 3)};
    c.points = {samplesets::House(30000004, 1), samplesets::House(30000005, 2), samplesets::House(30000006, 3)};
    d.points = {samplesets::House(30000007, 1), samplesets::House(30000008, 2)};
    // B has no points, so its first point number equals that of C, the street after it. This is
    // the case that a search by first point must settle.
    place.groups = {a, b, c, d};  // first points 1, 4, 4, 7
    set.localities = {place};
    WriteSet(set);
    VBase groups;
    ASSERT_EQ(0, groups.Open("Group", VBase::read));
    // Points 3 and 4 lie on either side of a border. Point 4 must give street 3 and not the empty
    // street 2, as the last street starting at or before it wins. Point 100 belongs to no street
    // but still gives street 4, so the result alone does not prove membership.
    const struct {
        long point, group;
    } cases[] = {{1, 1}, {3, 1}, {4, 3}, {6, 3}, {7, 4}, {100, 4}};
    for (const auto& c : cases) {
        // Set back to 0 in each round, so an answer left from the round before cannot pass for a
        // new one.
        long group = 0;
        EXPECT_EQ(0, FindGroupOfPoint(c.point, group, groups, 3));
        EXPECT_EQ(c.group, group) << c.point;
    }
}

// Works on a set built from raw files instead of one written directly. The expected names and
// identifiers are read back from those raw files, independent of the look-ups under test.
TEST(FindRecordsTest, BuiltSetNamesAndIdentifiersThroughTheDpidIndexAndAddrIdHin) {
    BuilderScratch scratch;
    BuildPafSample(300, 23);
    testing::internal::CaptureStderr();
    // The index must exist before the first look-up by identifier below, which answers n and so
    // does without AddrId.hin.
    ASSERT_EQ(0, CreateDpidIndex(2, false));
    testing::internal::GetCapturedStderr();
    std::vector<std::string> dpids;
    ForEachFileLine("raw/PAF_V2010-1_POINT.DAT", [&](const std::string& line) {
        RawPointRec p;
        // An ASSERT inside a lambda leaves only the lambda. A bad line is recorded as a failure
        // and its identifier skipped, while the loop over the file goes on.
        ASSERT_EQ(0, p.ReadRaw(line.c_str()));
        dpids.push_back(std::to_string(p.Dpid));
    });
    // A locality name by its sound: one letter short of the name.
    RawLocalityRec locality;
    ForEachFileLine("raw/PAF_V2010-1_LOCALITY.DAT", [&](const std::string& line) {
        RawLocalityRec l;
        // Keeps the first name that fits: the test on locality.LocalityName[0] blocks later ones.
        // Six letters or more leave enough to search by once the last is cut, and names with a
        // space are passed over.
        if (l.ReadRaw(line.c_str()) == 0 && !locality.LocalityName[0] && strlen(l.LocalityName) >= 6 &&
            !strchr(l.LocalityName, ' '))
            locality = l;
    });
    // Stops the test when no name fitted, because the line that cuts off the last letter needs a
    // name with letters in it.
    ASSERT_TRUE(locality.LocalityName[0]);
    std::string name = locality.LocalityName;
    Output r = RunItem(name.substr(0, name.size() - 1) + "\nQ\nQ\n", [] { return FindByPostcodeOrLocality(); });
    EXPECT_TRUE(Has(r.out, "," + name + ",")) << name << "\n" << r.out;

    // The n declines AddrId.hin. Each identifier is then asked for with the word DPID before it,
    // followed by one that is not in the set and an empty line to end.
    std::string answers = "n\n";
    for (const std::string& dpid : dpids) answers += "DPID " + dpid + "\n";
    answers += "12345678\n\n";
    r = RunItem(answers, [] { return FindByDpidOrAddressId(); });
    EXPECT_EQ(0, r.code);
    EXPECT_TRUE(Has(r.err, "Do you want to use the new AddrId.hin index (y/n)? "));
    EXPECT_EQ(static_cast<int>(dpids.size()), Count(r.out, "PointRecno:"));
    // On this path an unknown identifier gives its own "Not found" line, so no result line may
    // carry point record 0.
    EXPECT_EQ(0, Count(r.out, "PointRecno:0."));
    for (const std::string& dpid : dpids) EXPECT_TRUE(Has(r.out, "      PointId: " + dpid + "\n")) << dpid;
    EXPECT_TRUE(Has(r.out, "Not found (12345678)\n"));

    // The same through AddrId.hin.
    answers = "y\n";
    for (const std::string& dpid : dpids) answers += dpid + "\n";
    answers += "NOSUCHID\n\n";
    r = RunItem(answers, [] { return FindByDpidOrAddressId(); });
    // Here the unknown identifier does get a result line, with all three record numbers 0. That
    // makes one line more than there are points.
    EXPECT_EQ(static_cast<int>(dpids.size()) + 1, Count(r.out, "PointRecno:"));
    EXPECT_EQ(1, Count(r.out, "PointRecno:0. GroupRecno: 0. LocalityRecno: 0\n"));
}

TEST(FindRecordsTest, GnafAndNewZealandSets) {
    {
        // The inner block destroys this BuilderScratch before the New Zealand part creates its
        // own, so the two never exist together.
        BuilderScratch scratch;
        WriteSet(samplesets::Gnaf());
        // The first answer is already an identifier, without a y or n before it as in the PAF
        // test.
        Output r = RunItem("GAVIC411711442\nVIC1234567\nGAVIC411711441\n\n", [] { return FindByDpidOrAddressId(); });
        EXPECT_TRUE(Has(r.out, "PointRecno:2. GroupRecno: 1. LocalityRecno: 1\n")) << r.out;
        EXPECT_TRUE(Has(r.out, "      PointId: GAVIC411711442\n    HouseNum1: 102\n     FlatType: U\n      FlatNum: 3\n"));
        // A street's result: the point record is 0 but street and locality are found. It comes
        // from VIC1234567, as the other two identifiers are points 2 and 1.
        EXPECT_TRUE(Has(r.out, "PointRecno:0. GroupRecno: 1. LocalityRecno: 1\n"));
        EXPECT_TRUE(Has(r.out, "     Latitude: -37.799001\n    Longitude: 144.967002\n  Reliability: 2\n"));
        r = RunItem("P\n1\nD\n\n", [] { return BrowseByRecordNumber(); });
        EXPECT_TRUE(Has(r.out, "      PointId: GAVIC411711441\n"));
    }
    BuilderScratch scratch;
    WriteSet(samplesets::NewZealand());
    // No entry number is given for either postcode. The tab lines expected below show that each
    // locality was chosen without one.
    Output r = RunItem("1140\n\n\n7671\nQ\n", [] { return FindByPostcodeOrLocality(); });
    EXPECT_TRUE(Has(r.out, "\t[    1] AUCKLAND,1140,,SHORTLAND STREET,,\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\t[    2] CHRISTCHURCH,7671,,,7,\n"));
    // AUCKLAND has two short names. AKL can thus give an exact match and a near one, while CHCX,
    // which is not in the file, can give near matches only.
    scratch.Write("cities.txt", "AKL,AUCKLAND\nCHCH,CHRISTCHURCH\nAUCK,AUCKLAND\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, CreateStateSynonymIndex(false, "cities.txt"));
    testing::internal::GetCapturedStderr();
    r = RunItem("AKL\nCHCX\n\n", [] { return FindCitySynonym(); });
    EXPECT_TRUE(Has(r.out, "\nAUCKLAND\nNear matches found:\nAUCKLAND")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nNear matches found:\nCHRISTCHURCH"));
}

TEST(FindRecordsTest, StreetCorners) {
    BuilderScratch scratch;
    WriteSet(samplesets::Australian());
    setenv("CORVANE_FAKE_CORNER_ANSWER", "0\t-33.8\t151.2", 1);
    // Street 1 is chosen first; 9 is refused because the locality has three streets; then 2 is
    // taken. The locality is not asked for again before the second street.
    Output r = RunItem("-2000\n1\n9\n2\n\n", [] { return FindStreetCornerCoordinates(CORVANE_FAKE_VARLEY_PATH); });
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Has(r.out, "Corner SMITH ST & JONES AVE: -33.8\t151.2\n")) << r.out;
    EXPECT_TRUE(Has(r.err, "\nFirst street chosen. Please choose a second street\n\n"));
    EXPECT_TRUE(Has(r.err, "Choose from 1 to 3."));
    // With a code other than 0 the second field is the reason, and it is printed after the code in
    // place of coordinates.
    setenv("CORVANE_FAKE_CORNER_ANSWER", "3\tno crossing", 1);
    r = RunItem("-2000\n1\n1\n\n", [] { return FindStreetCornerCoordinates(CORVANE_FAKE_VARLEY_PATH); });
    EXPECT_TRUE(Has(r.out, "Corner SMITH ST & SMITH ST: Cannot find intersection. Reason 3: no crossing\n"));
    // Without an answer set the stand-in gives back the lists it was given:
    // odd and even numbered points of each street (14-16 counts as even).
    unsetenv("CORVANE_FAKE_CORNER_ANSWER");
    r = RunItem("-2000\n1\n1\n\n", [] { return FindStreetCornerCoordinates(CORVANE_FAKE_VARLEY_PATH); });
    // Each street gives an odd list and an even list, each ended by a semicolon. SMITH ST has
    // houses 10, 12 and 14-16 in records 5, 6 and 7, so its odd list is empty, and choosing it
    // twice repeats the pair.
    EXPECT_TRUE(Has(r.out, "Corner SMITH ST & SMITH ST: ;5,6,7;;5,6,7;\n")) << r.out;
    // The answers are empty: a library that cannot be loaded must end the item with its code
    // before anything is asked.
    r = RunItem("", [] { return FindStreetCornerCoordinates("/nonexistent/libvarley.so"); });
    EXPECT_EQ(4470, r.code);
    EXPECT_TRUE(Has(r.err, "Error 4470 in loading varley.dll: "));
}

}  // namespace
