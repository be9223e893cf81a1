/*
 * Tests the raw PAF generator in two ways: through its command-line program for repeatable bytes
 * and refused arguments, and through GenerateRawPaf for what the files hold. The content tests
 * read the files in order of dependence: locality ids collected first vouch for synonyms and
 * groups, group ids for alternate streets and points, and delivery point ids for building names.
 * Along the way the second test tags the forms it meets in a set of kinds and at the end checks
 * that set against the forms a release must show. Every test writes to its own scratch folder.
 */
#include "builder/gen/RawPafGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/paf/RawPafRecords.h"
#include "common/Portability.h"
#include "common/TestScratch.h"

#include <fstream>
#include <functional>
#include <set>

namespace {

// Name endings of the eight files; with cycle 2011 and release 4 the first is
// PAF_V2011-4_CODE.DAT.
const char* const kFiles[] = {"CODE.DAT",    "LOCALITY.DAT", "SYNONYM.DAT", "BORDERING_LOCALITY.DAT",
                              "GROUP.DAT",   "STREET_ALTERNATE.DAT", "POINT.DAT", "BLDG_PROP_NAME.DAT"};

// The program's output is discarded, so the exit status is the sole result that the tests see.
std::string Command(const std::string& arguments) {
    return std::string(CORVANE_RAWPAFGEN_PATH) + " " + arguments + " >/dev/null 2>&1";
}

TEST(RawPafGeneratorTest, TheSameSeedGivesTheSameBytes) {
    TestScratch scratch;
    ASSERT_EQ(0, system(Command("-n 3000 -s 42 -c 2011 -r 4 " + scratch.Path("a")).c_str()));
    ASSERT_EQ(0, system(Command("-n 3000 -s 42 -c 2011 -r 4 " + scratch.Path("b")).c_str()));
    // Differs from the first two runs in the seed alone, so a difference in POINT.DAT below can
    // come from nothing else.
    ASSERT_EQ(0, system(Command("-n 3000 -s 43 -c 2011 -r 4 " + scratch.Path("c")).c_str()));
    for (const char* file : kFiles) {
        std::string name = std::string("/PAF_V2011-4_") + file;
        std::string a = TestScratch::ReadAll(scratch.Path("a") + name);
        // Two empty texts would compare equal, so emptiness is ruled out before the comparison.
        EXPECT_FALSE(a.empty()) << file;
        EXPECT_EQ(a, TestScratch::ReadAll(scratch.Path("b") + name)) << file;
    }
    // Just POINT.DAT has to differ between seeds; nothing is asked of the other files.
    EXPECT_NE(TestScratch::ReadAll(scratch.Path("a") + "/PAF_V2011-4_POINT.DAT"),
              TestScratch::ReadAll(scratch.Path("c") + "/PAF_V2011-4_POINT.DAT"));
    EXPECT_NE(0, system(Command("-n 10 " + scratch.Path("d")).c_str()));  // no seed
    EXPECT_NE(0, system(Command("-n x -s 1 " + scratch.Path("d")).c_str()));
}

TEST(RawPafGeneratorTest, TenThousandPointsHoldEveryKindOfLine) {
    TestScratch scratch;
    RawPafGenOptions options;
    options.Points = 10000;
    options.Seed = 7;
    options.Directory = scratch.Dir();
    RawPafCounts counts;
    std::string error;
    ASSERT_EQ(0, GenerateRawPaf(options, &counts, &error)) << error;
    EXPECT_EQ(10000, counts.Points);
    // Cycle and Release keep their defaults, 2010 and 1, which gives this prefix.
    auto path = [&](const char* file) { return scratch.Path(std::string("PAF_V2010-1_") + file); };

    std::set<std::string> states, kinds, postalTypes, flatTypes, levels;
    std::set<int> localityIds, groupIds;
    // An ASSERT inside these lambdas leaves the lambda, not the test, so reading goes on with the
    // next line.
    ForEachFileLine(path("LOCALITY.DAT"), [&](const std::string& line) {
        RawLocalityRec r;
        ASSERT_EQ(0, r.ReadRaw(line.c_str())) << line;
        states.insert(r.State);
        localityIds.insert(r.LocalityId);
        EXPECT_GE(atoi(r.LocalityDID), 28000000) << line;
    });
    // Compares the whole set, so an unexpected state fails as well as a missing one.
    EXPECT_EQ((std::set<std::string>{"ACT", "NSW", "NT", "QLD", "SA", "TAS", "VIC", "WA"}), states);

    ForEachFileLine(path("SYNONYM.DAT"), [&](const std::string& line) {
        RawSynonymRec r;
        ASSERT_EQ(0, r.ReadRaw(line.c_str())) << line;
        EXPECT_TRUE(localityIds.count(r.LocalityId)) << line;
        std::string name = r.Synonym;
        // Searching backwards from position 0 tests the start of the name only; "MT " later in the
        // name does not count.
        if (name.rfind("MT ", 0) == 0) kinds.insert("MT");
        if (name.find('.') != std::string::npos) kinds.insert("punctuation");
        for (const char* d : {"NORTH", "SOUTH", "EAST", "WEST"})
            if (name.find(d) != std::string::npos) kinds.insert("direction");
        kinds.insert(r.SynonymValid ? "V" : "not V");
    });
    // Pairs keep their direction. They can be judged only after the whole file is read, because
    // the reverse of a pair may come later.
    std::set<std::pair<int, int>> borders;
    ForEachFileLine(path("BORDERING_LOCALITY.DAT"), [&](const std::string& line) {
        RawBorderRec r;
        ASSERT_EQ(0, r.ReadRaw(line.c_str())) << line;
        borders.insert({r.LocalityId, r.BorderLocalityId});
    });
    // (5, 9) is "both ways" when (9, 5) is there too, otherwise "one way".
    for (const auto& [a, b] : borders) kinds.insert(borders.count({b, a}) ? "both ways" : "one way");

    ForEachFileLine(path("GROUP.DAT"), [&](const std::string& line) {
        // Fixed-column check: a group line has exactly 72 characters in a release without Bad.
        EXPECT_EQ(72u, line.size());
        RawGroupRec r;
        ASSERT_EQ(0, r.ReadRaw(line.c_str())) << line;
        EXPECT_TRUE(localityIds.count(r.LocalityId)) << line;
        groupIds.insert(r.GroupId);
        if (r.PostalType[0]) postalTypes.insert(r.PostalType);
        if (r.StreetSuffix[0]) kinds.insert("street suffix");
        if (r.GroupDID[0]) kinds.insert("group DID");
    });
    // These types must occur; others may occur beside them.
    for (const char* type : {"PO BOX", "GPO BOX", "LOCKED BAG", "CMB", "RMB"}) EXPECT_TRUE(postalTypes.count(type)) << type;
    ForEachFileLine(path("STREET_ALTERNATE.DAT"), [&](const std::string& line) {
        RawAlternStreetRec r;
        ASSERT_EQ(0, r.ReadRaw(line.c_str())) << line;
        EXPECT_TRUE(groupIds.count(r.GroupId)) << line;
        kinds.insert("alternate street");
    });
    std::set<long long> dpids;
    ForEachFileLine(path("POINT.DAT"), [&](const std::string& line) {
        RawPointRec r;
        ASSERT_EQ(0, r.ReadRaw(line.c_str())) << line;
        EXPECT_TRUE(groupIds.count(r.GroupId)) << line;
        EXPECT_GE(r.Dpid, 30000000u);
        dpids.insert(static_cast<long long>(r.Dpid));
        if (r.StreetNumberSuffix1[0]) kinds.insert("house suffix");
        if (r.StreetNumber2) kinds.insert("range");
        if (r.FlatType[0]) flatTypes.insert(r.FlatType);
        if (r.Level[0]) levels.insert(r.Level);
        if (r.LevelNumber[0]) kinds.insert("level number");
        if (r.LotNumber[0]) kinds.insert("lot");
        // The flag is a character with zero for none, so the tags become "primary P" and "primary
        // R".
        if (r.PrimaryPointFlag) kinds.insert(std::string("primary ") + r.PrimaryPointFlag);
        if (r.PostalNumberPrefix[0]) kinds.insert("postal prefix");
        if (r.PostalNumberSuffix[0]) kinds.insert("postal suffix");
    });
    // A set drops repeats, so 10000 entries for 10000 points also prove that the ids are unique.
    EXPECT_EQ(10000u, dpids.size());
    ForEachFileLine(path("BLDG_PROP_NAME.DAT"), [&](const std::string& line) {
        RawBuildingRec r;
        // Here the record is read with its newline put back, unlike the lines of the other files.
        ASSERT_EQ(0, r.ReadRaw((line + "\n").c_str())) << line;
        EXPECT_TRUE(dpids.count(r.Dpid)) << line;
        kinds.insert(r.BuildingName2[0] ? "building name 2" : "building name");
    });
    // Code lines need only parse; no other file is checked against them.
    ForEachFileLine(path("CODE.DAT"), [&](const std::string& line) {
        RawCodeRec r;
        ASSERT_EQ(0, r.ReadRaw(line.c_str())) << line;
    });
    for (const char* kind : {"MT", "punctuation", "direction", "V", "not V", "both ways", "one way", "street suffix",
                             "group DID", "alternate street", "house suffix", "range", "level number", "lot",
                             "primary P", "primary R", "postal prefix", "postal suffix", "building name",
                             "building name 2"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
    for (const char* type : {"U", "SE", "SHOP", "APT"}) EXPECT_TRUE(flatTypes.count(type)) << type;
    // Levels must match exactly, while the flat types above are a minimum.
    EXPECT_EQ((std::set<std::string>{"B", "LG", "G", "UG", "M", "L", "FL"}), levels);
}

TEST(RawPafGeneratorTest, BadReleasesHoldOrphansAndACutLine) {
    TestScratch scratch;
    RawPafGenOptions options;
    options.Points = 500;
    options.Bad = true;
    options.Directory = scratch.Dir();
    // Passes null for the counts and the error text, so this call also covers leaving both out.
    ASSERT_EQ(0, GenerateRawPaf(options, nullptr, nullptr));
    std::set<int> localityIds, groupIds;
    int cut = 0, orphanGroups = 0, orphanPoints = 0;
    ForEachFileLine(scratch.Path("PAF_V2010-1_LOCALITY.DAT"), [&](const std::string& line) {
        // Cuts the locality id straight from the columns: eight characters after the first one.
        localityIds.insert(atoi(line.substr(1, 8).c_str()));
    });
    ForEachFileLine(scratch.Path("PAF_V2010-1_GROUP.DAT"), [&](const std::string& line) {
        RawGroupRec r;
        // The reader refuses the cut line, so that group's id never enters groupIds and its points
        // count as orphans below.
        if (r.ReadRaw(line.c_str()) != 0) {
            ++cut;
            return;
        }
        // The orphan group's own id is still recorded: it lacks a locality, but its points have a
        // group.
        groupIds.insert(r.GroupId);
        if (!localityIds.count(r.LocalityId)) ++orphanGroups;
    });
    ForEachFileLine(scratch.Path("PAF_V2010-1_POINT.DAT"), [&](const std::string& line) {
        // The group id of a point stands in the eight characters from offset 9.
        if (!groupIds.count(atoi(line.substr(9, 8).c_str()))) ++orphanPoints;
    });
    EXPECT_EQ(1, cut);
    EXPECT_EQ(1, orphanGroups);
    EXPECT_EQ(3, orphanPoints);  // two of the cut group's, one of an unknown group
}

}  // namespace
