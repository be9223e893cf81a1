/*
 * Builds a small reference-file set with geocode files beside it and checks how requests are
 * resolved, how values are found by point, street and locality, and how the searcher offers both.
 * The fixture writes and opens the set before it builds any geocode file, since the builder works
 * inside the set's folder and requests are resolved against the open database. Each test makes its
 * own scratch directory and fixture. Expected values trace back to the few input lines that the
 * fixture fills; the other lines only bring each level to its record count.
 */
#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/TestScratch.h"
#include "builder/gif/GifBuildDriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The Australian set and geocode files beside it, built by the GIF builder
// from sorted inputs (one line a record of the level).
struct GeocodedSet {
    std::string dir;
    PafDb db;

    // The folder name lets one scratch directory hold two sets. The "../arf/..." names used in the
    // tests count on the default.
    explicit GeocodedSet(const TestScratch& scratch, const char* name = "arf") {
        dir = scratch.Path(name);
        arfset::Write(samplesets::Australian(), dir);
        EXPECT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
        // Record counts as the reference file's: 14 points, 9 streets, 5 localities.
        // Points by position and census area with its share;
        std::vector<std::string> points(14, ",,,");
        // Records are numbered from 1, so index 4 is point 5. Points 5 and 6 share area A1 with
        // shares 80 and 70, and point 7 has another area; the strict look-ups need this mix.
        points[4] = "-33.5,151.1,A1,80";
        points[5] = "-33.6,151.2,A1,70";
        points[6] = "-33.7,151.3,B2,90";
        Gif("Census", "Point", "Latitude,Longitude,SA1,SA1PCT",
            "FieldTypes=SignedFixedFloat,SignedFixedFloat,AlphaNum,Int\nFieldPrecisions=1,1,,\n"
            "FieldWidthParams=4,4,,\nFieldGroupings=1,1,2,2\nAggregateFunctions=,,Common,Calculated\n"
            "AggregateParameters=,,50%,\n",
            points);
        // streets by area and mesh block;
        std::vector<std::string> streets(9, ",");
        // Index 1 is street 2, the one street with values. MB stands in no other level, so a
        // look-up of it has to reach the street file.
        streets[1] = "A1,M7";
        Gif("Census", "Group", "SA1,MB", "FieldTypes=AlphaNum,AlphaNum\nFieldGroupings=1,2\n", streets);
        // localities with a common value: three of five share X.
        Gif("Census", "Locality", "SA1",
            "FieldTypes=AlphaNum\nFieldGroupings=1\nAggregateFunctions=Common\nAggregateParameters=50%\n",
            {"X", "X", "X", "Y4", "Y5"});
        // The builder is told not to store the set's checksum and gets the value 1 as metadata
        // instead, so the file does not match this set and its requests get status "w".
        std::vector<std::string> one(14, "");
        one[0] = "Z";
        Gif("Other", "Point", "SA1",
            "FieldTypes=AlphaNum\nFieldGroupings=1\nPutCrcInMetaData=False\nMetaData1=_CrcGroupDb_=1\n", one);
        // The point file limits the dump level. A group file is built all the same, so that an
        // empty group path in the request comes from that limit and not from an absent file.
        Gif("Shallow", "Point", "SA1", "FieldTypes=AlphaNum\nFieldGroupings=1\nAllowDumpLevels=Corner\n", one);
        one.resize(9);
        Gif("Shallow", "Group", "SA1", "FieldTypes=AlphaNum\nFieldGroupings=1\n", one);
        // Positions at street level only, with no point file, for the case where no buffer counts
        // as the source of a position.
        std::vector<std::string> positions(9, ",");
        positions[0] = "-33,151";
        Gif("Streets", "Group", "Latitude,Longitude", "FieldTypes=SignedInt,SignedInt\nFieldGroupings=1,1\n",
            positions);
        arfset::WriteFile(arfset::Path(dir, "Broken.qzg"), "no equals sign here\n");
    }

    // Builds "<name>[_G|_L].qzg" in the set's folder with "ambrec -g" of this process.
    void Gif(const std::string& name, const char* level, const std::string& fields, const std::string& keys,
             const std::vector<std::string>& lines) {
        // The level is part of the input names, so the point, street and locality inputs of one
        // geocode file do not overwrite each other.
        const std::string base = name + "_" + level;
        std::string raw;
        for (const std::string& line : lines) raw += line + "\n";
        arfset::WriteFile(arfset::Path(dir, base + ".txt"), raw);
        // The paths in the settings are relative, which is why the builder has to run with the
        // set's folder as working directory.
        arfset::WriteFile(arfset::Path(dir, base + ".ini"),
                          "[GeographicalCodeFile]\nPath=" + base + ".txt\nDelimiter=,\nFieldNames=" + fields +
                              "\nFileAlreadySorted=True\nArfFileLevel=" + level + "\nOutputFile=" + name + "\n" + keys);
        char here[4096];
        const std::string old = getcwd(here, sizeof(here)) ? here : ".";
        ASSERT_EQ(0, chdir(dir.c_str()));
        std::filesystem::create_directories("tmp");
        // The builder's messages are held back and shown only when the build fails.
        testing::internal::CaptureStderr();
        const int rc = BuildGif((base + ".ini").c_str());
        const std::string messages = testing::internal::GetCapturedStderr();
        // The old directory is restored before the result is checked: a failed ASSERT returns at
        // once and would leave the process in the set's folder.
        ASSERT_EQ(0, chdir(old.c_str()));
        ASSERT_EQ(0, rc) << base << messages;
    }

    // Expects 0 even for a file or field that does not exist, because such a result is reported in
    // cStatus. Only a request that cannot be worked out at all fails here.
    GeocodeDef Request(const char* gif, const char* field) {
        GeocodeDef def;
        std::string error;
        EXPECT_EQ(0, def.InitGeocodeDef(gif, field, db, error)) << gif << "." << field << ": " << error;
        return def;
    }
};

}  // namespace

TEST(Geocodes, RequestsAndTheirStatus) {
    TestScratch scratch;
    GeocodedSet s(scratch);
    GeocodeDef ok = s.Request("Census", "SA1");
    EXPECT_EQ(0, ok.cStatus);
    EXPECT_TRUE(ok.bCommon);
    EXPECT_EQ("SA1+SA1%", ok.sPercentField);
    // The paths hold no ".qzg" ending, although the files on disk have one.
    EXPECT_STREQ((s.dir + "/Census").c_str(), ok.acPointFile);
    EXPECT_STREQ((s.dir + "/Census_G").c_str(), ok.acGroupFile);
    EXPECT_EQ(1, ok.iFieldCount);
    EXPECT_EQ(10, ok.iDumpLevel);

    struct Case {
        const char* gif;
        const char* field;
        char status;
        int code;
        std::string text;
    };
    // "../arf/Census" leads back to a file that does exist, so its "y" shows that the name itself
    // is refused. Request succeeds for each row; TestGeocodeDef turns the status letter into a
    // code and text.
    const Case cases[] = {
        {"Nowhere", "SA1", 'y', ERR_PAF_GIF_NOT_FOUND, "GIF not found: Nowhere.SA1"},
        {"../arf/Census", "SA1", 'y', ERR_PAF_GIF_NOT_FOUND, "GIF not found: ../arf/Census.SA1"},
        {"Other", "SA1", 'w', ERR_PAF_GIF_ARF_MISMATCH, "GIF ARF mismatch: Other.SA1"},
        {"Census", "NOPE", 'v', ERR_PAF_GIF_FIELD_NOT_FOUND, "GIF field not found: Census.NOPE"},
    };
    for (const Case& c : cases) {
        GeocodeDef def = s.Request(c.gif, c.field);
        EXPECT_EQ(c.status, def.cStatus) << c.gif;
        std::string text;
        EXPECT_EQ(c.code, TestGeocodeDef(def, text));
        EXPECT_EQ(c.text, text);
    }
    // A missing file: as many fields as the request names, a value of TABs.
    GeocodeBuffer buffer;
    // The buffer first serves a one-field request, so the next SetDef has to replace a definition
    // already in use.
    ASSERT_TRUE(buffer.SetDef(ok, 0));
    GeocodeDef missing = s.Request("Nowhere", "A+B");
    EXPECT_EQ(2, missing.iFieldCount);
    ASSERT_TRUE(buffer.SetDef(missing, 0));
    buffer.SetToNull();
    // Two empty values joined by one TAB: n fields give n - 1 TABs. The level code takes over the
    // letter of the request's status.
    EXPECT_STREQ("\t", buffer.Value());
    EXPECT_EQ('y', buffer.cLevelCode);

    // A dump level of 5 keeps only the point file.
    GeocodeDef shallow = s.Request("Shallow", "SA1");
    EXPECT_EQ(5, shallow.iDumpLevel);
    EXPECT_STREQ("", shallow.acGroupFile);
    EXPECT_STREQ("", shallow.acLocalityFile);

    std::string status;
    ASSERT_EQ(0, GetGifStatus(s.db, "Census", status));
    EXPECT_EQ("Ok", status);
    ASSERT_EQ(0, GetGifStatus(s.db, "Other", status));
    EXPECT_EQ("Wrong ARF", status);
    ASSERT_EQ(0, GetGifStatus(s.db, "Nowhere", status));
    EXPECT_EQ("File not found", status);
    std::vector<std::string> fields;
    ASSERT_EQ(0, GetGeographicalCodeFields(s.dir.c_str(), "Census", fields));
    // Each level's groups: the twin "SA1" of "SA1+SA1PCT", the group of the
    // locality file's Common field with its share.
    EXPECT_EQ((std::vector<std::string>{"Latitude+Longitude", "SA1+SA1PCT", "SA1", "MB", "SA1+SA1%"}), fields);
}

TEST(Geocodes, LookUps) {
    TestScratch scratch;
    GeocodedSet s(scratch);
    std::vector<GeocodeBuffer> buffers;
    GeocodeDefsToBuffers(buffers, {s.Request("Census", "Latitude+Longitude"), s.Request("Census", "MB")}, 0);
    // Each list ends with 0. Point 6 is the line "-33.6,151.2,A1,70", whose first two fields come
    // back joined by a TAB.
    const int points[] = {6, 0}, groups[] = {2, 0}, localities[] = {3, 0};
    ASSERT_EQ(0, LookupGeographicalCodes(buffers, points, groups, localities));
    EXPECT_STREQ("-33.6\t151.2", buffers[0].Value());
    EXPECT_FALSE(buffers[0].bIsNull);
    EXPECT_STREQ("M7", buffers[1].Value());  // from the street
    // The result points into the vector, so it holds only until the vector is resized.
    EXPECT_EQ(&buffers[0], GetLatitudeLongitudeFile(buffers));
    std::vector<GeocodeBuffer> streetsOnly;
    GeocodeDefsToBuffers(streetsOnly, {s.Request("Streets", "latitude+longitude")}, 0);
    EXPECT_EQ(nullptr, GetLatitudeLongitudeFile(streetsOnly));

    // A common value shared by 11 of 20 listed localities is 55%: below 60 it
    // is dropped (localities 1-3 hold X, 4 and 5 others).
    GeocodeBuffer common;
    common.SetDef(s.Request("Census", "SA1"), 60);
    // Twenty records and the closing 0. Repeats count each time: 11 of 20 is 55%, while the
    // distinct localities alone would give 3 of 5, or 60%, and pass the minimum.
    int all[21];
    for (int i = 0; i < 11; ++i)
        all[i] = 1 + i % 3;
    for (int i = 11; i < 20; ++i)
        all[i] = 4 + i % 2;
    all[20] = 0;
    ASSERT_EQ(0, LookupGeographicalCodeL(common, all));
    EXPECT_TRUE(common.bIsNull);
    // A new minimum reaches only buffers whose request changes.
    std::vector<GeocodeBuffer> listed(1);
    // The assignment leaves the request behind, so SetDef has to supply it; only then does the
    // next call meet an unchanged request and keep 60 instead of 50.
    listed[0] = common;
    listed[0].SetDef(common.def, 60);
    GeocodeDefsToBuffers(listed, {common.def}, 50);
    EXPECT_EQ(60, listed[0].iMinimumPercent);
    GeocodeBuffer fifty;
    fifty.SetDef(s.Request("Census", "SA1"), 50);
    ASSERT_EQ(0, LookupGeographicalCodeL(fifty, all));
    EXPECT_STREQ("X", fifty.Value());

    // One value shared by all records, with the lowest share.
    GeocodeBuffer strict;
    strict.SetDef(s.Request("Census", "SA1+SA1PCT"), 0);
    EXPECT_TRUE(strict.def.bCommon);
    // The request names its own share field, so no "%" field is added.
    EXPECT_EQ("", strict.def.sPercentField);
    // Points 5 and 6 agree on A1, and the lower of 80 and 70 is kept. Points 5 and 7 hold A1 and
    // B2, so the result is null.
    const int twoSame[] = {5, 6, 0}, twoDifferent[] = {5, 7, 0};
    ASSERT_EQ(0, LookupGifStrictUnique(strict, twoSame, strict.def.acPointFile));
    EXPECT_STREQ("A1\t70", strict.Value());
    ASSERT_EQ(0, LookupGifStrictUnique(strict, twoDifferent, strict.def.acPointFile));
    EXPECT_TRUE(strict.bIsNull);
}

TEST(Geocodes, SearcherRequests) {
    TestScratch scratch;
    GeocodedSet s(scratch);
    // An empty configuration file, named before the searcher is made. The variable stays set for
    // the rest of the process.
    const std::string config = scratch.Write("corvane.cfg", "");
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    FindPaf2 searcher(s.db);
    char error[128];
    // An item without a file name, with or without the leading ".", takes the file of the item
    // before it. A file of another set does not make the call fail.
    ASSERT_EQ(0, searcher.SetGeographicalCodes("Census.SA1,Latitude+Longitude,.MB,Other.SA1", error, sizeof(error)));
    ASSERT_EQ(4u, searcher.Options().vGeographicalCodes.size());
    EXPECT_EQ("Census.SA1,Census.Latitude+Longitude,Census.MB,Other.SA1", searcher.Options().GetGeographicalCodes());
    // One malformed file fails the whole list, and the requests accepted earlier are dropped as
    // well.
    EXPECT_NE(0, searcher.SetGeographicalCodes("Census.SA1,Broken.SA1", error, sizeof(error)));
    EXPECT_NE(std::string::npos, std::string(error).find("malformed"));
    EXPECT_TRUE(searcher.Options().vGeographicalCodes.empty());

    char value[256];
    ASSERT_EQ(0, searcher.GetProperties("GIFStatus:Other", value, sizeof(value)));
    EXPECT_STREQ("Wrong ARF", value);
    // Geocode files are plain names in the reference directory: a path to the
    // same files counts as absent.
    for (const char* name : {"GIFStatus:../arf/Other", "GIFFields:../arf/Census", "GIFProperty:../arf/Census:RecordCount"}) {
        ASSERT_EQ(0, searcher.GetProperties(name, value, sizeof(value))) << name;
        EXPECT_STREQ("", value) << name;
    }
    ASSERT_EQ(0, searcher.GetProperties("GIFFields:Census", value, sizeof(value)));
    EXPECT_STREQ("Latitude+Longitude,SA1+SA1PCT,SA1,MB,SA1+SA1%", value);
    // The count is that of the point file, which got 14 lines.
    ASSERT_EQ(0, searcher.GetProperties("GIFProperty:Census:RecordCount", value, sizeof(value)));
    EXPECT_STREQ("14", value);

    // Copied requests read the files of the copy's own directory.
    ASSERT_EQ(0, searcher.SetGeographicalCodes("Census.SA1", error, sizeof(error)));
    // The second set has the same content, so only the folder in the path can tell which one the
    // copied request uses.
    GeocodedSet other(scratch, "other");
    FindPaf2 copy(other.db);
    copy.CopyProperties(&searcher);
    ASSERT_EQ(1u, copy.Options().vGeographicalCodes.size());
    EXPECT_STREQ((other.dir + "/Census").c_str(), copy.Options().vGeographicalCodes[0].acPointFile);
}
