// Every record of a generated raw release, read by the raw readers, goes
// through the record encoders and back through the decoders unchanged.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/RecordEncoders.h"
#include "builder/frame/testlib/EncoderTestSupport.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/paf/CodeFile.h"
#include "builder/paf/RawPafRecords.h"
#include "datafiles/Huffman.h"

namespace {

using GeneratedReleaseRecords = EncoderTest;

// Each raw file is read line by line; a line is parsed, encoded, decoded and compared with what
// was parsed. Seed and size are fixed, so a run asks for the same release each time. The code
// lists come first because the decoders of points, groups, localities and alternates are handed
// gCodeRecs.
TEST_F(GeneratedReleaseRecords, EveryRecordRoundTripsThroughTheEncoders) {
    BuilderScratch scratch;
    RawPafGenOptions options;
    options.Points = 10000;
    options.Seed = 11;
    options.Directory = "raw";
    std::filesystem::create_directories("raw");
    ASSERT_EQ(0, GenerateRawPaf(options, nullptr, nullptr));
    auto path = [](const char* file) { return std::string("raw/PAF_V2010-1_") + file; };
    PafFormatSettings settings;
    settings.CodeFile = path("CODE.DAT");
    testing::internal::CaptureStderr();
    // Builds Code.cpr from the generated codes and fills gCodeRecs, which the rest of the test
    // depends on; hence ASSERT and not EXPECT.
    ASSERT_EQ(0, CreateCodeFile(gCodeRecs, settings));
    testing::internal::GetCapturedStderr();

    // Every code of CODE.DAT with the V indicator (all states) is in the loaded lists.
    ForEachFileLine(path("CODE.DAT"), [&](const std::string& line) {
        RawCodeRec r;
        // Inside a lambda ASSERT_EQ leaves only the lambda: the rest of this line's checks are
        // skipped, but the test is still marked as failed.
        ASSERT_EQ(0, r.ReadRaw(line.c_str()));
        const char* types[] = {"STA", "STT", "STS", "PDT", "FUT", "FLT"};
        // The section number is the position of the list in Code.cpr, and the condition repeats
        // the rule of WriteCodeCpr: states always count, other types only with a V.
        for (int section = 0; section < 6; ++section)
            if (strcmp(r.CodeType, types[section]) == 0 && (section == 0 || r.VIndicator == 'V')) {
                EXPECT_NE(0, FindNameInList(gCodeRecs, section, r.Code)) << line;
            }
    });

    // Building names come in a file of their own, so they are gathered by Dpid before the points
    // are read and can be joined to them.
    std::map<long long, RawBuildingRec> buildings;
    ForEachFileLine(path("BLDG_PROP_NAME.DAT"), [&](const std::string& line) {
        RawBuildingRec b;
        ASSERT_EQ(0, b.ReadRaw((line + "\n").c_str()));
        buildings[b.Dpid] = b;
    });
    unsigned char fixed[7];
    int length = 0, points = 0;
    std::string message;
    ForEachFileLine(path("POINT.DAT"), [&](const std::string& line) {
        RawPointRec p;
        ASSERT_EQ(0, p.ReadRaw(line.c_str()));
        // Points with no building line keep the names that ReadRaw left in them.
        if (auto it = buildings.find(static_cast<long long>(p.Dpid)); it != buildings.end()) {
            strcpy(p.BuildingName1, it->second.BuildingName1);
            strcpy(p.BuildingName2, it->second.BuildingName2);
        }
        PointRec back = RoundTrip(p, message, fixed);
        EXPECT_EQ("", message) << line;
        unsigned char head[kEncoderBufferSize];
        // The same point is encoded once more and decoded with ReadVariableCompressed, so that two
        // ways of decoding are held to the same raw values in the loop below.
        CompressPointRecFixed(p, head, length, message, nullptr, 0);
        PointRec general;
        general.ReadVariableCompressed(head, length, gCodeRecs, nullptr);
        for (const PointRec* q : {&back, &general}) {
            EXPECT_EQ(p.Dpid, q->Dpid) << line;
            EXPECT_EQ(p.StreetNumber1, q->StreetNumber1) << line;
            EXPECT_EQ(p.StreetNumber2, q->StreetNumber2) << line;
            EXPECT_EQ(p.PostalNumber, q->PostalNumber) << line;
            EXPECT_EQ(p.PrimaryPointFlag, q->PrimaryPointFlag) << line;
            EXPECT_STREQ(p.FlatType, q->FlatType) << line;
            EXPECT_STREQ(p.StreetNumberSuffix1, q->StreetNumberSuffix1) << line;
            EXPECT_STREQ(p.StreetNumberSuffix2, q->StreetNumberSuffix2) << line;
            EXPECT_STREQ(p.PostalNumberPrefix, q->PostalNumberPrefix) << line;
            EXPECT_STREQ(p.PostalNumberSuffix, q->PostalNumberSuffix) << line;
            EXPECT_STREQ(p.FlatNumber, q->FlatNumber) << line;
            EXPECT_STREQ(p.Level, q->Level) << line;
            EXPECT_STREQ(p.LevelNumber, q->LevelNumber) << line;
            EXPECT_STREQ(p.LotNumber, q->LotNumber) << line;
            EXPECT_STREQ(p.BuildingName1, q->BuildingName1) << line;
            EXPECT_STREQ(p.BuildingName2, q->BuildingName2) << line;
        }
        ++points;
    });
    // Without this count an empty or shortened POINT.DAT would pass, since the checks above run
    // only for lines that exist.
    EXPECT_EQ(10000, points);

    // The spare bytes make room for the three that are put behind an encoded group below.
    unsigned char out[kEncoderBufferSize + 4] = {};
    int n = 0;
    ForEachFileLine(path("GROUP.DAT"), [&](const std::string& line) {
        RawGroupRec g;
        ASSERT_EQ(0, g.ReadRaw(line.c_str()));
        g.FirstPointRecno = static_cast<uint32_t>(++n * 7);
        g.FirstAlternRecno = static_cast<uint32_t>(n % 3 ? 0 : n);
        EXPECT_FALSE(CompressGroupRec(g, out, 3, length, message)) << message;
        // The end of a group's points is not part of its own encoding: the decoder takes it from
        // the bytes that follow the record. These three, high byte first, make the 9 expected
        // below.
        memcpy(out + length, "\x00\x00\x09", 3);
        GroupRec back;
        back.ReadCompressed(out, length + 3, 3, gCodeRecs);
        EXPECT_TRUE(back == g) << line;
        // Checked apart from ==, so that these fields are compared whatever the operator covers.
        EXPECT_STREQ(g.GroupDID, back.GroupDID) << line;
        EXPECT_EQ(g.FirstPointRecno, back.FirstPointRecno);
        EXPECT_EQ(g.FirstAlternRecno, back.FirstAlternRecno);
        EXPECT_EQ(9u, back.EndPointRecno);
    });
    n = 0;
    ForEachFileLine(path("LOCALITY.DAT"), [&](const std::string& line) {
        RawLocalityRec l;
        ASSERT_EQ(0, l.ReadRaw(line.c_str()));
        l.FirstGroupRecno = static_cast<uint32_t>(++n);
        // Odd lines get a synonym number, even ones 0, so both cases are encoded.
        l.FirstSynonymRecno = static_cast<uint32_t>(n % 2 ? 40000 + n : 0);
        for (int width : {2, 3}) {
            if (width == 2) l.FirstSynonymRecno %= 30000;
            EXPECT_FALSE(CompressLocalityRec(l, out, length, width, false, message)) << message;
            LocalityRec back;
            back.ReadCompressed(out, length + 3, gCodeRecs, width, false);
            EXPECT_TRUE(back == l) << line;
            EXPECT_STREQ(l.LocalityDID, back.LocalityDID) << line;
            EXPECT_EQ(l.FirstSynonymRecno, back.FirstSynonymRecno) << line;
        }
    });
    ForEachFileLine(path("SYNONYM.DAT"), [&](const std::string& line) {
        RawSynonymRec s;
        ASSERT_EQ(0, s.ReadRaw(line.c_str()));
        // Set by hand before encoding; 77 is then expected back from a field two bytes wide.
        s.LocalityRecno = 77;
        s.SynonymBit6 = true;
        EXPECT_FALSE(CompressSynonymRec(s, out, length, 2, message)) << message;
        SynonymRec back;
        back.ReadCompressed(out, length, 2);
        EXPECT_TRUE(back == s) << line;
        EXPECT_EQ(77u, back.LocalityRecno);
    });
    ForEachFileLine(path("STREET_ALTERNATE.DAT"), [&](const std::string& line) {
        RawAlternStreetRec a;
        ASSERT_EQ(0, a.ReadRaw(line.c_str()));
        // Larger than 65535, so the number comes back whole only if more than two bytes of it are
        // kept.
        a.GroupRecno = 123456;
        EXPECT_FALSE(CompressAlternStreetRec(a, out, length, message)) << message;
        AlternStreetRec back;
        back.ReadCompressed(out, length, gCodeRecs);
        EXPECT_STREQ(a.AlternateStreetName, back.AlternateStreetName);
        EXPECT_STREQ(a.AlternateStreetType, back.AlternateStreetType);
        EXPECT_STREQ(a.AlternateStreetSuffix, back.AlternateStreetSuffix);
        EXPECT_EQ(123456u, back.GroupRecno);
    });
}

}  // namespace
