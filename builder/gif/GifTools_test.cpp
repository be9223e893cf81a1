// The console tools that look into geocode files, and the GIF menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/gen/RawGifGenerator.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifMenu.h"
#include "builder/gif/GifTools.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "datafiles/geocode/GifFile.h"
#include "datafiles/geocode/testlib/GifTestWriter.h"

namespace {

// "A.qzg": a Common field without its share (a virtual field follows), a
// code with some empty values; "B.qzg" of version 2.
void WriteSamples() {
    // Two fields are declared, but the file has three: the share of Suburb becomes a virtual field
    // "Suburb%" between Suburb and Code. That is why the tests below reach Code as field 3.
    GifTestSpec a;
    GifTestField suburb{"Suburb", GifFieldType_Char};
    suburb.aggregate = AggregateFunction_Common;
    suburb.parameter = 0.5;
    a.Field(suburb).Field({"Code", GifFieldType_Char, 0, 0, 2});
    // Suburb is the code with "S" before it, so record 1 reads "Sb" and "b". The codes hold one
    // empty value, one repeat ("B") and a pair that differs only in case, which the counting and
    // distinct-value checks rely on.
    for (const char* v : {"b", "B", "", "a", "B"}) a.Record({std::string("S") + v, v});
    WriteGifTestFile("A", a);
    GifTestSpec b;
    b.version = 2;
    b.Field({"N", GifFieldType_Int}).Record({"1"});
    WriteGifTestFile("B", b);
}

}  // namespace

TEST(GifTools, NameLevels) {
    // "_L" is level 3 because a name must be longer than its ending, and "GeoL" is level 3 because
    // the underscore is missing. "Geo_g" shows that the case of the ending does not matter.
    struct Case {
        const char* name;
        int level;
        int arfLevel;
    };
    for (const Case& c : {Case{"Geo_L", 1, ArfFileLevel_Locality}, Case{"Geo_g", 2, ArfFileLevel_Group},
                          Case{"_L", 3, ArfFileLevel_Point}, Case{"GeoL", 3, ArfFileLevel_Point}, Case{"Geo", 3, ArfFileLevel_Point}}) {
        EXPECT_EQ(GifNameLevel(c.name), c.level) << c.name;
        EXPECT_EQ(ArfFileLevelOfNameLevel(GifNameLevel(c.name)), c.arfLevel) << c.name;
    }
    // 7 is no level code, so the result is 0 and not the point level.
    EXPECT_EQ(ArfFileLevelOfNameLevel(7), 0);
    EXPECT_EQ(DecimalDigits(0), 1);
    // The minus sign counts as a character: "-120" has 4.
    EXPECT_EQ(DecimalDigits(-120), 4);
}

// Details (virtual fields, an old version, debug listing), the browser, the
// count of values and the distinct values.
TEST(GifTools, DetailsBrowsingAndCounts) {
    BuilderScratch scratch;
    WriteSamples();
    // The first answer picks number 1 of the listed files, which is A. N and P then move through
    // the records and the empty line ends the browser.
    ToolRun run = WithAnswers("1\nN\nP\n\n", BrowseGifRecords);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("\t1. A\n\t2. B\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Number of fields: 3 (of which 1 are virtual)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("GIF ID: 0\n"), std::string::npos);
    // "Suburb%" prints an empty value because the sample gives no share for the field.
    EXPECT_NE(run.out.find("Recno 1:\nSuburb: Sb\nSuburb%: \nCode: b\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Recno 0:\n"), std::string::npos);
    // The table listing shows up only when "debug" follows the file number, as in the next run.
    EXPECT_EQ(run.out.find("RecnoTable("), std::string::npos);

    // "2 debug" picks B and turns on the debug listing. The lambda is needed because WithAnswers
    // calls its tool without arguments, while ShowGifDetails takes three.
    run = WithAnswers("2 debug\n", [] {
        GifFile gif;
        return ShowGifDetails(gif, false, true);
    });
    EXPECT_NE(run.out.find("Version: 2 (DistinguishNullFromZero=False)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("RecnoTable("), std::string::npos);
    EXPECT_EQ(run.out.find("GIF ID"), std::string::npos);
    // An empty answer is no choice: the tool gives -66 and opens nothing.
    EXPECT_EQ(WithAnswers("\n", [] {
                  GifFile gif;
                  return ShowGifDetails(gif, false, true);
              }).code,
              -66);

    // The file is chosen by its name here, not by its number. Field 3 is Code, whose five records
    // hold one empty value, so 4 are counted.
    run = WithAnswers("A\n3\n", CountNonNullValues);
    EXPECT_NE(run.out.find("Non null value count: 4\n"), std::string::npos) << run.out;
    run = WithAnswers("A\n3\nvalues.txt\n", ExportDistinctGifValues);
    ASSERT_EQ(run.code, 0) << run.err;
    // The values b, B, empty, a, B come out once each in byte order: the empty one first as a
    // blank line, then "B" before "a" and "b".
    EXPECT_EQ(TestScratch::ReadAll("values.txt"), "\nB\na\nb\n");
    // The file has no field 9; the tool ends with 0 all the same.
    EXPECT_EQ(WithAnswers("A\n9\n", ExportDistinctGifValues).code, 0);
}

// The count field: each record's count of records sharing its value; the
// old file kept in "tmp"; a street file asks first.
TEST(GifTools, AddressCountField) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    std::string raw = "Dpid,Code\n";
    // Each fourth row has an empty code and the others K0, K1 or K2 by i % 3. K1 would fall on the
    // ten rows 1, 4, 7 to 28, but 4, 16 and 28 are empty, which leaves seven.
    for (size_t i = 0; i < 30; ++i) raw += std::to_string(dpids[i]) + "," + (i % 4 ? "K" + std::to_string(i % 3) : "") + "\n";
    WriteTextFile("raw.txt", raw);
    WriteTextFile("geo.ini", "[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=,\nFieldNamesOnFirstLine=True\n"
                             "FieldNames=Dpid,Code\nPrimaryKeyField=Dpid\nOutputFile=Geo\nFieldTypes=Int,Char\n"
                             "FieldWidthParams=10,\nFieldGroupings=0,1\nPutCrcInMetaData=False\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(BuildGif("geo.ini"), 0);
    testing::internal::GetCapturedStderr();
    // The answer 1 picks Code in this tool, as the name of the new field below shows.
    ToolRun run = WithAnswers("Geo\n1\n", AddAddressCountField);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists("tmp/Geo.qzg"));
    GifFile gif;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    // GetField counts from 0, so the new field stands after Dpid and Code.
    ASSERT_EQ(gif.GetField(2u).Name, "Code_Count");
    // The expected counts are taken from the rebuilt file itself, by a first pass over all
    // records; the second pass then compares each record's count field with them.
    std::map<std::string, int> counts;
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) ++counts[gif.Value(r, gif.GetField(1u))];
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
        const std::string code = gif.Value(r, gif.GetField(1u));
        // A record with an empty code gets an empty count, not the number of records that have no
        // code.
        EXPECT_EQ(gif.Value(r, gif.GetField(2u)), code.empty() ? "" : std::to_string(counts[code])) << r;
    }
    // Guards the loop above: with codes that were all different, a count of 1 everywhere would
    // pass too.
    EXPECT_GT(counts["K1"], 1);
    gif.Close();
    // The level is read from the name alone, so a copy with the "_G" ending is enough to bring up
    // the question, and the answer n ends the tool with 0.
    std::filesystem::copy_file("Geo.qzg", "Geo_G.qzg");
    run = WithAnswers("Geo_G\nn\n", AddAddressCountField);
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.err.find("You have selected a Locality or Street level GIF"), std::string::npos);
}

// The menu: "4a" and "4A" derive through libvarley, "4" without it, as "5a",
// "5" and "15" derive locality files; other
// numbers show the menu again; a failing tool's code follows its messages.
TEST(GifTools, Menu) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    RawGifGenOptions options;
    options.Seed = 2;
    options.ArfDirectory = ".";
    options.Output = "raw.txt";
    ASSERT_EQ(GenerateRawGif(options, nullptr, nullptr), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(BuildGif("Spec.ini"), 0);
    testing::internal::GetCapturedStderr();
    for (const char* choice : {"4a", "4A", "4"}) {
        // Removed before each pass, so that the file found afterwards was made by this choice and
        // not by the one before.
        std::filesystem::remove("LatLong_G.qzg");
        // choice[1] is the end of the string for "4" and a letter for "4a" and "4A". The plain
        // choice asks more questions and so needs the longer list of answers.
        const std::string answers = std::string(choice) + "\nLatLong\n" + (choice[1] ? "y\n" : "y\ny\n\ny\n") + "0\n";
        ToolRun run = WithAnswers(answers, GifMenu);
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(std::filesystem::exists("LatLong_G.qzg")) << choice << run.err;
        EXPECT_NE(run.err.find("LatLong_G.qzg will be created based on LatLong.qzg and Group.db/p\n"), std::string::npos)
            << choice;
        // The menu itself ends with 0 even when a tool fails, so a failure can only be seen from
        // the "Error" text in the output.
        EXPECT_EQ(run.out.find("Error"), std::string::npos) << choice << run.out;
    }
    // Locality files: from the street file (with or without libvarley) or
    // from the points.
    struct Locality {
        const char* answers;
        const char* source;
    };
    // The street file left by the last pass above is the source of the first two cases. The source
    // name in the message tells which file the tool really derived from.
    for (const Locality& c : {Locality{"5a\nLatLong\ny\n0\n", "LatLong_G"}, Locality{"5\nLatLong\ny\ny\n\ny\n0\n", "LatLong_G"},
                              Locality{"15\nLatLong\nn\nn\n\ny\n0\n", "LatLong"}}) {
        std::filesystem::remove("LatLong_L.qzg");
        ToolRun run = WithAnswers(c.answers, GifMenu);
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(std::filesystem::exists("LatLong_L.qzg")) << c.answers << run.err;
        EXPECT_NE(run.err.find(std::string("LatLong_L.qzg will be created based on ") + c.source + ".qzg and Locality.db/p\n"),
                  std::string::npos)
            << c.answers << run.err;
        EXPECT_EQ(run.out.find("Error"), std::string::npos) << c.answers << run.out;
    }
    // A no to "Continue?" makes nothing.
    std::filesystem::remove("LatLong_L.qzg");
    // The same answers as in the last case above, except that the final question gets a no.
    EXPECT_NE(WithAnswers("15\nLatLong\nn\nn\n\nn\n0\n", GifMenu).err.find("Cancelled.\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("LatLong_L.qzg"));
    GifFile streets;
    ASSERT_EQ(streets.Open("LatLong_G", nullptr, 0, OpenPafType_Disk, false), 0);
    // The name "Nothing" fits no file, so the tool fails: its code is printed and the menu goes on
    // until the 0.
    ToolRun run = WithAnswers("18\n\n12\nNothing\n0\n", GifMenu);
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("Error "), std::string::npos) << run.out;
    // Input that ends at once leaves the menu with 0 instead of showing it forever.
    EXPECT_EQ(WithAnswers("", GifMenu).code, 0);
}
