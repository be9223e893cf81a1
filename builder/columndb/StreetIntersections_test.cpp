// The street-intersection build over a small set written by the record
// encoders: road pairs matched by postcode, suburb and city, sorted and
// written as a QZDB3 database that reads back.

#include "builder/columndb/StreetIntersections.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include "builder/columndb/TinIndexBuilders.h"
#include "builder/columndb/testlib/IndexedSet.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "datafiles/Db3File.h"
#include "datafiles/Huffman.h"
#include "datafiles/VBase.h"
#include "plugins/anz/testlib/SampleSets.h"

namespace {

// EASTWOOD 2000: [1] SAINT JOHNS RD. NEWTOWN 2000: [2] HIGH ST.
// SUNNYVALE 2000: [3] HIGH ST, [4] MAIN ST, [5] SMITH AND JONES ST.
// WATERLOO 2017: [6] KING ST, [7] MAIN ST, [8] QUEEN ST.
void WriteRoadSet() {
    using samplesets::Place;
    using samplesets::Street;
    // The numbers in brackets above follow from the order here: streets are counted from 1 through
    // the localities, 1 + 1 + 3 + 3 = 8. Adding or moving a street shifts the numbers expected by
    // the tests below.
    arfset::Set set;
    arfset::Locality eastwood = Place("EASTWOOD", "NSW", 2000), newtown = Place("NEWTOWN", "NSW", 2000),
                     sunnyvale = Place("SUNNYVALE", "NSW", 2000), waterloo = Place("WATERLOO", "NSW", 2017);
    eastwood.groups = {Street("SAINT JOHNS", "RD")};
    newtown.groups = {Street("HIGH", "ST")};
    sunnyvale.groups = {Street("HIGH", "ST"), Street("MAIN", "ST"), Street("SMITH AND JONES", "ST")};
    waterloo.groups = {Street("KING", "ST"), Street("MAIN", "ST"), Street("QUEEN", "ST")};
    set.localities = {eastwood, newtown, sunnyvale, waterloo};
    WriteIndexedSet(set);
}

const char kSpec[] =
    "[RoadIntersectionFile]\nPath=roads.csv\nDelimiter=,\nQuoteChar=\"\nFieldNamesOnFirstLine=True\n"
    "FieldNames=Road1,Road2,Suburb,City,Postcode,Lat,Long\nRoadName1Field=Road1\nRoadName2Field=Road2\n"
    "SuburbField=Suburb\nCityField=City\nPostcodeField=Postcode\nLatitudeField=Lat\nLongitudeField=Long\nARF=\n";

// Eight crossings. They cover ST for SAINT, STREET for ST, a road settled by its pair, a pair with
// no shared locality, an ampersand with mixed case and long decimals, a postcode that disagrees
// with the suburb, two unknown roads, and a pair given twice.
const char kRoads[] =
    "Road1,Road2,Suburb,City,Postcode,Lat,Long\n"
    "ST JOHNS RD,MAIN ST,SUNNYVALE,NSW,2000,-33.8001,151.2001\n"
    "KING STREET,QUEEN ST,WATERLOO,NSW,2017,-33.9,151.2\n"
    "HIGH ST,MAIN ST,,,2000,-33.7,151.1\n"
    "HIGH ST,SAINT JOHNS RD,,,2000,-33.6,151.0\n"
    "SMITH & JONES ST,Main St,SUNNYVALE,NSW,2000,-33.81234567890123,151.21234567890123\n"
    "MAIN ST,KING ST,WATERLOO,NSW,2000,-33.5,151.5\n"
    "NOWHERE RD,NOPE ST,SUNNYVALE,NSW,2000,-33.4,151.4\n"
    "KING ST,QUEEN ST,WATERLOO,NSW,2017,-33.91,151.21\n";

// Holds back the progress output and shows it when the build fails. The capture has to end before
// anything is written to cerr, or the text would be captured as well.
int BuildIntersections(const char* spec) {
    testing::internal::CaptureStderr();
    const int code = CreateStreetIntersections(spec);
    const std::string err = testing::internal::GetCapturedStderr();
    if (code) std::cerr << err;
    return code;
}

// The set, the spec file and the road file of the sample, built.
int BuildSample(const TestScratch& scratch) {
    WriteRoadSet();
    scratch.Write("roads.ini", kSpec);
    scratch.Write("roads.csv", kRoads);
    return BuildIntersections("roads.ini");
}

TEST(StreetIntersectionsTest, RoadPairsMatchedSortedAndWritten) {
    BuilderScratch scratch;
    ASSERT_EQ(0, BuildSample(scratch));

    // Sorted by the two streets; long coordinates cut to 14 characters.
    Db3File db;
    char error[256] = "";
    ASSERT_EQ(0, db.Open("StreetIntersections.qzdb", OpenPafType_Disk, error, sizeof error)) << error;
    ASSERT_EQ(4, db.FieldCount());
    const char* names[] = {"Street1Recno", "Street2Recno", "Latitude", "Longitude"};
    for (int f = 0; f < 4; ++f) EXPECT_STREQ(names[f], db.FieldName(f + 1));
    // Six rows from eight lines. Row 3|4 comes from the pair step: HIGH ST ties between streets 2
    // and 3, and 3 shares its locality with MAIN ST. In row 7|6 the postcode 2000 favours street 4
    // with 4 + 3 = 7, but suburb and city give street 7 a score of 8.
    const std::vector<std::vector<std::string>> rows = {
        {"1", "4", "-33.8001", "151.2001"},    {"3", "4", "-33.7", "151.1"},
        {"5", "4", "-33.8123456789", "151.2123456789"}, {"6", "8", "-33.9", "151.2"},
        {"6", "8", "-33.91", "151.21"},        {"7", "6", "-33.5", "151.5"}};
    ASSERT_EQ(rows.size(), db.RecordCount());
    Db3RecordHolder holder;
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(0, db.ReadRecord(static_cast<int>(r) + 1, holder));
        EXPECT_EQ(rows[r][0], holder[1]) << "record " << r + 1;
        EXPECT_EQ(rows[r][1], holder[2]) << "record " << r + 1;
        // The coordinates are stored as decimals of a fixed number of places.
        for (int f = 2; f < 4; ++f)
            EXPECT_DOUBLE_EQ(atof(rows[r][f].c_str()), atof(holder[f + 1])) << "record " << r + 1 << " " << names[f];
    }
    // The command line job builds the same database.
    const std::string first = TestScratch::ReadAll("StreetIntersections.qzdb");
    // Removed so that the comparison cannot pass on the file of the first build.
    std::filesystem::remove("StreetIntersections.qzdb");
    // Input from /dev/null keeps the job from waiting for an answer.
    const int status = system((std::string(CORVANE_AMBREC_PATH) + " --street-intersections roads.ini </dev/null >out.txt 2>err.txt").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TestScratch::ReadAll("err.txt");
    EXPECT_EQ(first, TestScratch::ReadAll("StreetIntersections.qzdb"));
    const std::string errors = TestScratch::ReadAll("tmp/StreetIntersectionErrors.txt");
    // Each message appears once although two builds have run, because each build starts by
    // deleting the file. Matching messages come before the duplicate, which is found while
    // exporting. HIGH ST stays open since neither of its localities holds SAINT JOHNS RD, street
    // 1.
    EXPECT_EQ("First road not found: HIGH ST,SAINT JOHNS RD,,,2000,-33.6,151.0\n"
              "Roads not found: NOWHERE RD,NOPE ST,SUNNYVALE,NSW,2000,-33.4,151.4\n"
              "Duplicate road pair: 6|8|-33.91|151.21\n",
              errors);
}

TEST(StreetIntersectionsTest, TheSavedSpecServesARunWithoutOne) {
    BuilderScratch scratch;
    ASSERT_EQ(0, BuildSample(scratch));
    const std::string built = TestScratch::ReadAll("StreetIntersections.qzdb");
    std::filesystem::remove("StreetIntersections.qzdb");
    // The name the build looks for when it is given no spec path.
    scratch.Write("tmp/StreetIntersections.ini", kSpec);
    testing::internal::CaptureStderr();
    {
        ConsoleAnswers answers("y\n");
        EXPECT_EQ(0, CreateStreetIntersections(""));
    }
    EXPECT_TRUE(testing::internal::GetCapturedStderr().find("Use current spec 'tmp/StreetIntersections.ini' (y/n) [y] ?") !=
                std::string::npos);
    EXPECT_EQ(built, TestScratch::ReadAll("StreetIntersections.qzdb"));

    // The generic menu's item builds them the same way.
    std::filesystem::remove("StreetIntersections.qzdb");
    // The y answers the question about the saved spec, as in the direct call above.
    const int status =
        system((std::string(CORVANE_AMBREC_PATH) + " >out.txt 2>err.txt <<EOF\n8\n4\ny\n0\n0\nEOF").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TestScratch::ReadAll("err.txt");
    EXPECT_EQ(built, TestScratch::ReadAll("StreetIntersections.qzdb")) << TestScratch::ReadAll("err.txt");
}

TEST(StreetIntersectionsTest, NamesTypesAndCandidateScores) {
    const struct {
        const char* road;
        const char* alternative;
    } names[] = {{"ST JOHNS RD", "SAINTJOHNSRD"}, {"SMITH & JONES ST", "SMITHANDJONESST"},
                 {"MOUNT-ST JOHN RD", "MOUNTSAINTJOHNRD"}, {"MAIN ST", ""}, {"BEST ROAD", ""}};
    // "BEST ROAD" has no alternative because ST counts only at the start of the name or after a
    // hyphen, with a blank behind it.
    for (const auto& n : names) EXPECT_EQ(n.alternative, AlternativeRoadName(n.road)) << n.road;
    EXPECT_EQ("STJOHNSRD", NormaliseRoadName("ST JOHNS-RD"));
    EXPECT_EQ("-33.8123456789|151.2", TrimLatLongText("-33.81234567890123|151.2", 14));
    // The latitude fits in 14 characters, so the long longitude is left whole too.
    EXPECT_EQ("-33.8|151.21234567890123", TrimLatLongText("-33.8|151.21234567890123", 14));

    // Two candidates with the same best score leave the road open; one is always taken.
    std::vector<RoadCandidate> candidates(2);
    for (size_t i = 0; i < 2; ++i) {
        candidates[i].record.Group.GroupRecno = static_cast<uint32_t>(10 + i);
        strcpy(candidates[i].record.Locality.State, "NSW");
        candidates[i].record.Locality.Postcode = 2000;
    }
    strcpy(candidates[0].record.Locality.LocalityName, "EASTWOOD");
    strcpy(candidates[1].record.Locality.LocalityName, "NEWTOWN");
    // Both score 4 for the city and 3 for the postcode; the tie gives 0.
    EXPECT_EQ(0, ChooseRoadCandidate(candidates, "", "NSW", 2000));
    EXPECT_EQ(7, candidates[0].score);
    // The suburb adds 4 to the second candidate, 8 against 4. A postcode of 0 is not compared.
    EXPECT_EQ(11, ChooseRoadCandidate(candidates, "NEWTOWN", "NSW", 0));
    strcpy(candidates[1].record.Locality.RdNumber, "RD 1");
    // Both earn 3 for the postcode, and the RdNumber takes 1 off the second: 3 against 2.
    EXPECT_EQ(10, ChooseRoadCandidate(candidates, "", "", 2000));
    candidates.resize(1);
    // A lone candidate is taken although nothing about it fits, and its score is set back to 0.
    EXPECT_EQ(10, ChooseRoadCandidate(candidates, "X", "Y", 9999));
    EXPECT_EQ(0, candidates[0].score);
}

TEST(StreetIntersectionsTest, BadSpecsAndBadLinesLeaveTheSetAsItWas) {
    BuilderScratch scratch;
    ASSERT_EQ(0, BuildSample(scratch));
    const std::string built = TestScratch::ReadAll("StreetIntersections.qzdb");

    // 64 is the first value past the range of 0 to 63.
    scratch.Write("gif.ini", std::string(kSpec) + "GIFID=64\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_GIF_ID_RANGE, CreateStreetIntersections("gif.ini"));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().find("GIF ID out of range: 64\n") != std::string::npos);
    std::string noLongitude = kSpec;
    // 19 is the length of "LongitudeField=Long"; the key stays in the file without a value.
    noLongitude.replace(noLongitude.find("LongitudeField=Long"), 19, "LongitudeField=");
    scratch.Write("nolong.ini", noLongitude);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_INTERSECTION_FIELD_MISSING, CreateStreetIntersections("nolong.ini"));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().find("\nLongitudeField missing\n") != std::string::npos);

    const std::string header = "Road1,Road2,Suburb,City,Postcode,Lat,Long\nKING ST,QUEEN ST,WATERLOO,NSW,2017,-33.9,151.2\n";
    // In order: a quote left open, a latitude below -90, a latitude that is no number, an empty
    // first road, and a line that ends before its coordinates.
    const char* bad[] = {"KING ST,\"QUEEN ST,WATERLOO,NSW,2017,-33.9,151.2",
                         "KING ST,QUEEN ST,WATERLOO,NSW,2017,-95.0,151.2",
                         "KING ST,QUEEN ST,WATERLOO,NSW,2017,north,151.2",
                         ",QUEEN ST,WATERLOO,NSW,2017,-33.9,151.2",
                         "KING ST,QUEEN ST,WATERLOO,NSW"};
    std::vector<std::string> lines(bad, bad + std::size(bad));
    // A longitude of 100000 digits overflows to infinity in strtod and is refused as not finite.
    // It also makes a line far longer than usual, so the failure messages show its first 60
    // characters.
    lines.push_back("KING ST,QUEEN ST,WATERLOO,NSW,2017,-33.9," + std::string(100000, '1'));
    for (const std::string& line : lines) {
        scratch.Write("roads.csv", header + line + "\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ERR_INTERSECTION_BAD_LINE, CreateStreetIntersections("roads.ini")) << line.substr(0, 60);
        EXPECT_TRUE(testing::internal::GetCapturedStderr().find("roads.csv:3: ") != std::string::npos)
            << line.substr(0, 60);
        // The good line before the bad one must not reach the database either.
        EXPECT_EQ(built, TestScratch::ReadAll("StreetIntersections.qzdb"));
    }

    // No pair matched: an empty database.
    scratch.Write("roads.csv", "Road1,Road2,Suburb,City,Postcode,Lat,Long\nNO RD,NONE ST,,,9999,-33.9,151.2\n");
    // Unknown roads are logged and are no error, so the build succeeds. With no record to sort,
    // the export reads /dev/null and the database is written with its fields and no rows.
    ASSERT_EQ(0, BuildIntersections("roads.ini"));
    Db3File db;
    ASSERT_EQ(0, db.Open("StreetIntersections.qzdb", OpenPafType_Disk));
    EXPECT_EQ(0u, db.RecordCount());
}

}  // namespace
