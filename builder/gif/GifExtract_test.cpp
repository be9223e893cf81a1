// Text and binary extraction of geocode files of a set built by the PAF
// formatter, and the GIF spec file that rebuilds a file from its text export.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gen/RawGifGenerator.h"
#include "builder/gif/BinaryCoordinates.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifDerive.h"
#include "builder/gif/GifExtract.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "datafiles/geocode/GifFile.h"
#include "datafiles/geocode/testlib/GifTestWriter.h"

namespace {

const char kGroup[] = "Latitude+Longitude+Reliability";

// "LatLong.qzg" of generated input, with its street and locality files.
void BuildLatLong(bool levels) {
    RawGifGenOptions options;
    options.Seed = 5;
    options.ArfDirectory = ".";
    options.Output = "raw.txt";
    ASSERT_EQ(GenerateRawGif(options, nullptr, nullptr), 0);
    // Streets and localities take the average position of their points.
    std::ifstream in("Spec.ini");
    std::string spec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = spec.find("AggregateFunctions=,,,,");
    ASSERT_NE(at, std::string::npos);
    spec.replace(at, 23, "AggregateFunctions=,Average,Average,Highest,");
    WriteTextFile("Spec.ini", spec);
    testing::internal::CaptureStderr();
    int rc = BuildGif("Spec.ini");
    if (levels && rc == 0) rc = DeriveGif(false, "", GifDerive_StreetFromPoint, "LatLong", nullptr, 0);
    if (levels && rc == 0) rc = DeriveGif(false, "", GifDerive_LocalityFromStreet, "LatLong", nullptr, 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(rc, 0) << messages;
}

struct Outcome {
    int code = 0;
    std::string messages;
};

template <class F>
Outcome Quietly(F f) {
    Outcome run;
    testing::internal::CaptureStderr();
    run.code = f();
    run.messages = testing::internal::GetCapturedStderr();
    return run;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    ForEachFileLine(path, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

std::vector<std::string> GroupValues(GifFile& gif, unsigned r) {
    std::vector<std::string> v;
    for (const char* f : {"Latitude", "Longitude", "Reliability"}) v.push_back(gif.Value(r, gif.GetField(f)));
    return v;
}

// The 12-byte records of a binary coordinate file.
std::vector<std::pair<int64_t, int64_t>> Coordinates(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::pair<int64_t, int64_t>> out;
    unsigned char record[kBinaryCoordinateRecord];
    while (in.read(reinterpret_cast<char*>(record), sizeof record))
        out.emplace_back(DecodeBinaryCoordinate(record), DecodeBinaryCoordinate(record + 6));
    return out;
}

}  // namespace

TEST(GifExtract, EncodedCoordinates) {
    struct Case {
        const char* text;
        int64_t units;
    };
    const Case cases[] = {{"-33.8688", -3386880000000LL}, {"151.2093", 15120930000000LL}, {"180", 18000000000000LL},
                          {"-0.000000000019", -1},        {"181", kBinaryCoordinateNoValue}, {"-181", kBinaryCoordinateNoValue},
                          {"", kBinaryCoordinateNoValue}, {"abc", kBinaryCoordinateNoValue}, {"12x", kBinaryCoordinateNoValue},
                          // At the edge of the range, with and without digits past 10^-11.
                          {"180.00000000001", kBinaryCoordinateNoValue}, {"180.000000000001", kBinaryCoordinateNoValue},
                          {"-180.000000000000", -18000000000000LL}, {"-180.00000000000", -18000000000000LL},
                          {"179.99999999999", 17999999999999LL}, {"0180", 18000000000000LL},
                          // Other forms a number may take.
                          {" +.5 ", 50000000000LL}, {"5.", 500000000000LL}, {"1e2", 10000000000000LL},
                          {"000000000000000001", 100000000000LL}, {"12345678901234567", kBinaryCoordinateNoValue},
                          {"1.2.3", kBinaryCoordinateNoValue}, {"-", kBinaryCoordinateNoValue}, {".", kBinaryCoordinateNoValue}};
    for (const Case& c : cases) {
        EXPECT_EQ(BinaryCoordinateUnits(c.text), c.units) << c.text;
        unsigned char bytes[6];
        EncodeBinaryCoordinate(c.text, bytes);
        EXPECT_EQ(DecodeBinaryCoordinate(bytes), c.units) << c.text;
    }
    // Scrambled: the stored bytes are not the plain number.
    unsigned char bytes[6];
    EncodeBinaryCoordinate("0", bytes);
    EXPECT_NE(std::string(reinterpret_cast<char*>(bytes), 6), std::string(6, '\0'));
}

// "--extract-gif": a header line, the DPID, and only points with values;
// the binary files decode to the same values; merged points without values
// take their street's, then their locality's.
TEST(GifExtract, TextAndBinaryExports) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildLatLong(true);
    GifFile gif, streets, localities;
    ASSERT_EQ(gif.Open("LatLong", nullptr, 0, OpenPafType_Disk, false), 0);
    ASSERT_EQ(streets.Open("LatLong_G", nullptr, 0, OpenPafType_Disk, false), 0);
    ASSERT_EQ(localities.Open("LatLong_L", nullptr, 0, OpenPafType_Disk, false), 0);
    char group[] = "Latitude+Longitude+Reliability", gifName[] = "LatLong", out[] = "out.txt";
    char* args[] = {gifName, group, out};
    Outcome run = Quietly([&] { return ExtractGifJob(3, args); });
    ASSERT_EQ(run.code, 0) << run.messages;
    const std::vector<std::string> lines = Lines("out.txt");
    ASSERT_EQ(lines[0], "AddressId|Latitude|Longitude|Reliability");
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    size_t next = 1;
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
        const std::vector<std::string> v = GroupValues(gif, r);
        if (v[0].empty() && v[1].empty() && v[2].empty()) continue;
        ASSERT_LT(next, lines.size());
        EXPECT_EQ(lines[next++], std::to_string(dpids[r - 1]) + "|" + v[0] + "|" + v[1] + "|" + v[2]) << r;
    }
    EXPECT_EQ(next, lines.size());

    const std::string dir = scratch.Dir();
    ASSERT_EQ(Quietly([&] { return ExtractLatLongBinary(dir, false); }).code, 0);
    ASSERT_EQ(Quietly([&] { return ExtractLatLongBinary(dir, true); }).code, 0);
    const auto plain = Coordinates(dir + "/ExtractedLatLong.bin");
    const auto merged = Coordinates(dir + "/ExtractedLatLongMerged.bin");
    ASSERT_EQ(plain.size(), gif.RecordCount());
    ASSERT_EQ(merged.size(), gif.RecordCount());
    ArfSet arf;
    ASSERT_EQ(arf.Open("."), 0);
    long fromStreets = 0;
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
        std::vector<std::string> v = GroupValues(gif, r);
        EXPECT_EQ(plain[r - 1], std::make_pair(BinaryCoordinateUnits(v[0].c_str()), BinaryCoordinateUnits(v[1].c_str())));
        if (v[0].empty() && v[1].empty() && v[2].empty()) {
            PointRec point;
            ASSERT_EQ(arf.ReadPointRec(r, point), 0);
            int street = 0, locality = 0;
            for (long g = 1; g <= arf.GroupCount() && !street; ++g) {
                GroupRec rec;
                ASSERT_EQ(arf.ReadGroupRec(g, rec), 0);
                if (rec.FirstPointRecno <= r && r < rec.EndPointRecno) street = static_cast<int>(g);
            }
            ASSERT_EQ(arf.LocalityFromGroup(street, locality), 0);
            v = GroupValues(streets, static_cast<unsigned>(street));
            fromStreets += !v[0].empty();
            if (v[0].empty() && v[1].empty() && v[2].empty()) v = GroupValues(localities, static_cast<unsigned>(locality));
        }
        EXPECT_EQ(merged[r - 1], std::make_pair(BinaryCoordinateUnits(v[0].c_str()), BinaryCoordinateUnits(v[1].c_str())))
            << r;
    }
    EXPECT_GT(fromStreets, 0);

    // Street files with names, locality files always: the reference file's columns first.
    run = Quietly([] { return ExtractGif("LatLong_G", kGroup, "streets.txt", true, false, true); });
    ASSERT_EQ(run.code, 0) << run.messages;
    EXPECT_EQ(Lines("streets.txt")[0],
              "LocalityID|State|Postcode|Locality|GroupID|StName|StType|StSuffix|PostalType|Latitude|Longitude|Reliability");
    run = Quietly([] { return ExtractGif("LatLong_L", kGroup, "localities.txt", false, false, false); });
    ASSERT_EQ(run.code, 0) << run.messages;
    const std::vector<std::string> rows = Lines("localities.txt");
    EXPECT_EQ(rows[0], "LocalityID|State|Postcode|Locality|Latitude|Longitude|Reliability");
    ASSERT_EQ(static_cast<long>(rows.size()), arf.LocalityCount() + 1);
    LocalityRec first;
    ASSERT_EQ(arf.ReadLocalityRec(1, first), 0);
    EXPECT_EQ(rows[1].rfind(std::string(first.LocalityDID) + "|" + first.State + "|" + std::to_string(first.Postcode) + "|" +
                                first.LocalityName + "|",
                            0),
              0u)
        << rows[1];
}

// Refusals: counts that differ, an unknown group, a group without the
// coordinates first, a "|" inside a value, a merged export of a street file.
TEST(GifExtract, Refusals) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildLatLong(false);
    GifTestSpec small;
    small.Field({"Latitude", GifFieldType_Char}).Field({"Longitude", GifFieldType_Char}).Record({"1|2", "3"});
    WriteGifTestFile("Short", small);
    Outcome run = Quietly([] { return ExtractGif("Short", "Latitude+Longitude", "x.txt", false, false, true); });
    EXPECT_EQ(run.code, ERR_GIFEXTRACT_COUNTS);
    EXPECT_EQ(run.messages, "ARF record count (" + std::to_string(SampleGifDpids().size()) +
                                ") differs from GIF record count (1)\n");
    run = Quietly([] { return ExtractGifBinary("Short", "Latitude+Longitude", "x.bin"); });
    EXPECT_EQ(run.code, ERR_GIFEXTRACT_COUNTS);
    {
        ConsoleAnswers yes("y\n");
        run = Quietly([] { return ExtractGif("Short", "Latitude+Longitude", "x.txt", false, true, false); });
    }
    EXPECT_EQ(run.code, ERR_GIFEXTRACT_DELIMITER) << run.messages;
    EXPECT_NE(run.messages.find("Record 1, field Latitude"), std::string::npos) << run.messages;
    EXPECT_FALSE(std::filesystem::exists("x.txt"));

    run = Quietly([] { return ExtractGif("LatLong", "Nothing", "x.txt", false, false, true); });
    EXPECT_EQ(run.code, ERR_GIFEXTRACT_GROUP);
    EXPECT_EQ(run.messages, "Unknown GIF field group: Nothing\n");
    run = Quietly([] { return ExtractGifBinary("LatLong", "Boundary", "x.bin"); });
    EXPECT_EQ(run.code, ERR_GIFEXTRACT_LATLONG);
    EXPECT_EQ(run.messages, "Currently only available for Latitude+Longitude\n");
    run = Quietly([] { return ExtractGifBinaryMerged("LatLong_G", kGroup, "x.bin"); });
    EXPECT_EQ(run.code, ERR_GIFEXTRACT_LEVEL);
}

// The text export of a group and its spec rebuild the same values.
TEST(GifExtract, RecreateSpecRebuildsTheFile) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildLatLong(false);
    std::vector<std::vector<std::string>> before;
    {
        GifFile gif;
        ASSERT_EQ(gif.Open("LatLong", nullptr, 0, OpenPafType_Disk, false), 0);
        for (unsigned r = 1; r <= gif.RecordCount(); ++r) before.push_back(GroupValues(gif, r));
    }
    ASSERT_EQ(Quietly([] { return ExtractGif("LatLong", kGroup, "export.txt", false, false, false); }).code, 0);
    ASSERT_EQ(Quietly([] { return WriteRecreateGifSpec("LatLong", kGroup, "export.txt", "rebuild.ini"); }).code, 0);
    Outcome run = Quietly([] { return BuildGif("rebuild.ini"); });
    ASSERT_EQ(run.code, 0) << run.messages;
    GifFile gif;
    ASSERT_EQ(gif.Open("LatLong", nullptr, 0, OpenPafType_Disk, false), 0);
    ASSERT_EQ(gif.RecordCount(), before.size());
    EXPECT_EQ(gif.GetFieldGroup(1u).Name, kGroup);
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) ASSERT_EQ(GroupValues(gif, r), before[r - 1]) << r;
}

// The export by questions writes what the export of the group chosen writes;
// a street file asked for names carries them; a group out of range writes
// nothing.
TEST(GifExtract, ExportByQuestions) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildLatLong(true);
    struct Case {
        const char* answers;
        const char* file;
        bool names;
    };
    std::vector<std::vector<std::string>> written;
    for (const Case& c : {Case{"LatLong\n1\nasked.txt\n", "LatLong", false}, Case{"LatLong_G\ny\n1\nasked.txt\n", "LatLong_G", true},
                          Case{"LatLong_G\nn\n1\nasked.txt\n", "LatLong_G", false}}) {
        std::filesystem::remove("asked.txt");
        Outcome run;
        {
            ConsoleAnswers answers(c.answers);
            testing::internal::CaptureStdout();
            run = Quietly(ExtractGifInteractive);
            testing::internal::GetCapturedStdout();
        }
        ASSERT_EQ(run.code, 0) << c.answers << run.messages;
        EXPECT_NE(run.messages.find("We will now extract values of field(s) Latitude+Longitude+Reliability.\n"),
                  std::string::npos)
            << run.messages;
        ASSERT_EQ(Quietly([&] { return ExtractGif(c.file, kGroup, "direct.txt", c.names, true, true); }).code, 0);
        written.push_back(Lines("asked.txt"));
        EXPECT_EQ(written.back(), Lines("direct.txt")) << c.answers;
    }
    EXPECT_NE(written[1], written[2]);  // with and without the names
    std::filesystem::remove("asked.txt");
    ConsoleAnswers answers("LatLong\n9\nasked.txt\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Quietly(ExtractGifInteractive).code, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists("asked.txt"));
}
