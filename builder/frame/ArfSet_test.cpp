/*
 * Checks ArfSet's record reads and look-ups, GetArfPath and GetGroupDbFormat against files written
 * afresh for each test. The SmallArf fixture builds a complete ARF directory: the record databases
 * and Point.cdb go through the record encoders, Postcode.idx is put together byte by byte, and the
 * name and state indexes come from CreateTinIndex. The files refer to one another by record
 * number, so a record added or moved in one of them changes the numbers in the others and in the
 * expectations. The two ArfPathTest cases do without the fixture and write just the file they
 * need.
 */
#include "builder/frame/ArfSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "builder/columndb/TinIndexWriter.h"
#include "builder/frame/ArfPath.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/RecordEncoders.h"
#include "datafiles/Huffman.h"

namespace {

// The ASSERT macros need a function returning void. A failure here leaves only this helper, not
// SetUp, but googletest then skips the test body because the failure was fatal.
void AddRecord(VBase& db, const unsigned char* bytes, int length) {
    ASSERT_EQ(0, db.AddRec(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(length)));
}

// Lowest width bytes of value, highest first: 2 in width 2 gives 00 02, and synonym number -1
// gives FF FF.
std::string BigEndian(long value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 255);
    return out;
}

// A small ARF: localities 1 ABBOTSFORD (group 1), 2 BONDI (group 2), 3 CARLTON
// (no groups), 4 CARLTON (group 3), then 120 localities named SAME without
// groups; synonym 1 BONDI BEACH of locality 2; groups 1 SMITH ST (points 1-2),
// 2 KING ST (point 3, alternate name OLD KING), 3 PO BOX (points 4-5).
class SmallArf : public testing::Test {
  protected:
    // Runs before each SmallArf test. The Huffman and code tables are set up ahead of the first
    // Compress call, and numbers gathered while the records are written (names, states,
    // byPostcode) feed the indexes made at the end.
    void SetUp() override {
        HuffmanInitialiseCompress();
        ASSERT_EQ(0, gCodeRecs.LoadWithDefault());
        std::string codes(reinterpret_cast<const char*>(CodeRecs::GetDefaultCodeFile()),
                          CodeRecs::GetDefaultCodeFileLen());
        scratch.Write("arf/Code.cpr", codes);
        // ArfSet takes the locality width from this file. It has to come out as 2, the width given
        // to the encoders below and used for the references in Postcode.idx.
        scratch.Write("arf/PAF.ver", "PAF Version 2010.1\n\nPafCycle=2010\n");
        std::string message;
        unsigned char out[kEncoderBufferSize];
        int length = 0;

        // A locality's groups run from its own first group up to the first group of the next
        // record. Localities 3 and 4 both start at group 3, so 3 gets the empty range 3 to 3 and 4
        // gets 3 to 4.
        struct {
            const char* name;
            int postcode;
            const char* state;
            int firstGroup;
            int firstSynonym;
        } localities[] = {{"ABBOTSFORD", 2046, "NSW", 1, 0}, {"BONDI", 2026, "NSW", 2, 1},
                          {"CARLTON", 3053, "VIC", 3, 0}, {"CARLTON", 3054, "VIC", 3, 0}};
        VBase db;
        ASSERT_EQ(0, db.Open("arf/Locality", VBase::create));
        std::vector<StringInt> names, states;
        std::map<int, std::vector<std::pair<std::string, int>>> byPostcode;
        int n = 0;
        for (const auto& l : localities) {
            LocalityRec rec;
            strcpy(rec.LocalityName, l.name);
            rec.Postcode = static_cast<uint16_t>(l.postcode);
            strcpy(rec.State, l.state);
            rec.FirstGroupRecno = static_cast<uint32_t>(l.firstGroup);
            rec.FirstSynonymRecno = static_cast<uint32_t>(l.firstSynonym);
            // The encoders return true on failure and explain it in message. Here 2 is the
            // locality width and false selects the layout other than New Zealand's.
            ASSERT_FALSE(CompressLocalityRec(rec, out, length, 2, false, message)) << message;
            AddRecord(db, out, length);
            ++n;
            names.push_back({l.name, n});
            states.push_back({l.state, n});
            byPostcode[l.postcode].push_back({l.name, n});
        }
        // More equal names than the 100 hits ArfSet keeps for a name look-up. These records go
        // into neither the state index nor Postcode.idx, so they leave those look-ups alone.
        for (int i = 0; i < 120; ++i) {
            LocalityRec rec;
            strcpy(rec.LocalityName, "SAME");
            strcpy(rec.State, "WA");
            rec.Postcode = 6000;
            // One past the last group, 3. The first of these records thereby ends locality 4's
            // range, and the rest have empty ranges.
            rec.FirstGroupRecno = 4;
            ASSERT_FALSE(CompressLocalityRec(rec, out, length, 2, false, message));
            AddRecord(db, out, length);
            names.push_back({"SAME", ++n});
        }
        // Stands where the next record's first group would be, so that the last locality has an
        // end too: group 4 in three bytes. The length is passed because the bytes contain zeros.
        ASSERT_EQ(0, db.WriteTailer("\x00\x00\x04", 3));
        db.Close();

        ASSERT_EQ(0, db.Open("arf/Synonym", VBase::create));
        SynonymRec synonym;
        strcpy(synonym.Synonym, "BONDI BEACH");
        synonym.SynonymPostcode = 2026;
        // The look-ups reach BONDI through this number: -1 leads to Synonym record 1, and that to
        // locality 2.
        synonym.LocalityRecno = 2;
        ASSERT_FALSE(CompressSynonymRec(synonym, out, length, 2, message));
        AddRecord(db, out, length);
        db.Close();
        names.push_back({"BONDI BEACH", -1});
        byPostcode[2026].push_back({std::string("\x80") + "BONDI BEACH", -1});

        struct {
            const char* street;
            const char* type;
            const char* postal;
            int firstPoint;
            int firstAltern;
        } groups[] = {{"SMITH", "ST", "", 1, 0}, {"KING", "ST", "", 3, 1}, {"", "", "PO BOX", 4, 0}};
        ASSERT_EQ(0, db.Open("arf/Group", VBase::create));
        for (const auto& g : groups) {
            GroupRec rec;
            strcpy(rec.StreetName, g.street);
            strcpy(rec.StreetType, g.type);
            strcpy(rec.PostalType, g.postal);
            rec.FirstPointRecno = static_cast<uint32_t>(g.firstPoint);
            rec.FirstAlternRecno = static_cast<uint32_t>(g.firstAltern);
            // The 3 is the byte width of point numbers, which ArfSet later finds from Group record
            // 1. It stands before length in this call, unlike the width in the locality and
            // synonym encoders.
            ASSERT_FALSE(CompressGroupRec(rec, out, 3, length, message)) << message;
            AddRecord(db, out, length);
        }
        // Point 6, one past the last point, ends group 3's range (4 to 6) and is what EndPoint()
        // returns.
        ASSERT_EQ(0, db.WriteTailer("\x00\x00\x06", 3));
        db.Close();
        ASSERT_EQ(0, db.Open("arf/Altern", VBase::create));
        AlternStreetRec altern;
        strcpy(altern.AlternateStreetName, "OLD KING");
        altern.GroupRecno = 2;
        ASSERT_FALSE(CompressAlternStreetRec(altern, out, length, message));
        AddRecord(db, out, length);
        db.Close();

        // Point.cdb: 5 points.
        PointRec points[5];
        points[0].StreetNumber1 = 5;
        points[1].StreetNumber1 = 7;
        strcpy(points[1].FlatType, "U");
        strcpy(points[1].FlatNumber, "1");
        points[2].StreetNumber1 = 9;
        strcpy(points[2].BuildingName1, "KING HOUSE");
        points[3].PostalNumber = 1;
        points[4].PostalNumber = 2;
        strcpy(points[4].PostalNumberSuffix, "A");
        std::string fixedParts = BigEndian(0, 0), variableParts;
        // Point.cdb starts with the point count, low byte first. The explicit length keeps the
        // zero bytes, at which a plain literal would end.
        fixedParts += std::string("\x05\0\0\0", 4);
        for (int i = 0; i < 5; ++i) {
            points[i].Dpid = static_cast<unsigned long long>(30000001 + i);
            unsigned char fixed[7];
            // Each point has a fixed part of 7 bytes and a variable part. The offset passed is the
            // size of the variable parts so far, so it must be taken before this point's part is
            // appended; it counts from the start of the variable area, not of the file.
            ASSERT_FALSE(CompressPointRecFixed(points[i], out, length, message, fixed,
                                               static_cast<unsigned>(variableParts.size())));
            fixedParts.append(reinterpret_cast<char*>(fixed), 7);
            variableParts.append(reinterpret_cast<char*>(out), static_cast<size_t>(length));
        }
        scratch.Write("arf/Point.cdb", fixedParts + variableParts);

        // Postcode.idx: counts of postcodes up to each value, then the references.
        std::string counts, references;
        long entries = 0;
        // Each count includes its own postcode, so the references of p lie between the counts of
        // p-1 and p. With the data above, the count is 0 at 2025, 2 at 2026, 3 at 2046, 4 at 3053
        // and 5 from 3054 on.
        for (int p = 0; p < 10000; ++p) {
            if (auto it = byPostcode.find(p); it != byPostcode.end()) {
                for (const auto& [name, number] : it->second) references += BigEndian(number, 2);
                entries += static_cast<long>(it->second.size());
            }
            counts += BigEndian(entries, 2);
        }
        scratch.Write("arf/Postcode.idx", counts + references);

        int count = static_cast<int>(names.size());
        testing::internal::CaptureStderr();
        ASSERT_EQ(0, CreateTinIndex(scratch.Path("arf/Locality.tin").c_str(), names.data(), count, 124, nullptr));
        count = static_cast<int>(states.size());
        ASSERT_EQ(0, CreateTinIndex(scratch.Path("arf/State.tin").c_str(), states.data(), count, 4, nullptr));
        // Drops what the index writer printed and ends the capture; googletest allows one at a
        // time, and tests start their own.
        testing::internal::GetCapturedStderr();
    }

    // Files are named both through scratch and by relative names such as arf/Locality, so the
    // scratch folder has to stay the current directory while a test runs.
    BuilderScratch scratch;
};

TEST_F(SmallArf, ReadsRecordsByNumber) {
    ArfSet arf;
    ASSERT_EQ(0, arf.Open("arf"));
    EXPECT_EQ(5, arf.PointCount());
    EXPECT_EQ(3, arf.PointNumberWidth());
    EXPECT_EQ(2, arf.LocalityWidth());
    EXPECT_EQ(6, arf.EndPoint());

    PafRec rec;
    ASSERT_EQ(0, arf.ReadLocalityRec(-1, rec));
    EXPECT_STREQ("BONDI BEACH", rec.Synonym.Synonym);
    EXPECT_EQ(1u, rec.Synonym.SynonymRecno);
    EXPECT_STREQ("BONDI", rec.Locality.LocalityName);
    EXPECT_EQ(2u, rec.Locality.LocalityRecno);
    ASSERT_EQ(0, arf.ReadLocalityRec(4, rec));
    // The same rec still held BONDI BEACH from the read before: reading a real locality must blank
    // the synonym.
    EXPECT_STREQ("", rec.Synonym.Synonym);
    EXPECT_STREQ("CARLTON", rec.Locality.LocalityName);
    EXPECT_EQ(3054, rec.Locality.Postcode);
    EXPECT_EQ(3u, rec.Locality.FirstGroupRecno);
    EXPECT_EQ(4u, rec.Locality.EndGroupRecno);

    ASSERT_EQ(0, arf.ReadGroupRec(-1, rec));
    EXPECT_STREQ("OLD KING", rec.AlternStreet.AlternateStreetName);
    EXPECT_STREQ("KING", rec.Group.StreetName);
    EXPECT_EQ(3u, rec.Group.FirstPointRecno);
    EXPECT_EQ(4u, rec.Group.EndPointRecno);

    ASSERT_EQ(0, arf.ReadPointRec(3, rec));
    EXPECT_STREQ("KING HOUSE", rec.Point.BuildingName1);
    ASSERT_EQ(0, arf.ReadPointRec(5, rec));
    EXPECT_STREQ("A", rec.Point.PostalNumberSuffix);
    EXPECT_EQ(30000005u, rec.Point.Dpid);
    testing::internal::CaptureStderr();
    // Points count from 1, so 0 and 6 lie just outside the five. The messages show the number less
    // one, hence -1 and 5.
    EXPECT_EQ(511, arf.ReadPointRec(0, rec));
    EXPECT_EQ(511, arf.ReadPointRec(6, rec));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("Invalid point record number: -1.\n"));
    EXPECT_NE(std::string::npos, out.find("Invalid point record number: 5.\n"));
    // Past the 124 localities the code comes from the record database, not the 511 used for
    // points.
    EXPECT_EQ(811, arf.ReadLocalityRec(200, rec));

    EXPECT_EQ(3, arf.GetStateNumber("NSW"));
    // State names are matched by case, and 0 means not found.
    EXPECT_EQ(0, arf.GetStateNumber("nsw"));
    EXPECT_EQ(9, arf.StateCount());
    EXPECT_STREQ("Street", arf.StreetTypeExpanded("ST"));
}

TEST_F(SmallArf, LookUpsByPostcodeNameAndState) {
    ArfSet arf;
    ASSERT_EQ(0, arf.Open("arf"));
    PafRec rec;
    // A look-up ends with return code 0 and an empty locality name, so the loop tests both. EXPECT
    // is used because ASSERT cannot stand in a lambda that returns a value.
    auto postcode = [&](int p) {
        std::string found;
        EXPECT_EQ(0, arf.BeginPostcodeLookup(p));
        while (arf.NextPostcodeLocality(rec) == 0 && rec.Locality.LocalityName[0])
            found += std::string(rec.Locality.LocalityName) + "/" + rec.Synonym.Synonym + ";";
        return found;
    };
    EXPECT_EQ("BONDI/;BONDI/BONDI BEACH;", postcode(2026));
    EXPECT_EQ("CARLTON/;", postcode(3053));
    // No references: the counts at 1999 and 2000 are equal. Postcode 0 has no count before it and
    // 10000 lies past the last one, yet both begin without an error.
    EXPECT_EQ("", postcode(2000));
    EXPECT_EQ("", postcode(0));
    EXPECT_EQ("", postcode(10000));

    arf.BeginLocalityNameLookup("BONDI BEACH");
    ASSERT_EQ(0, arf.NextLocalityByName(rec));
    EXPECT_EQ(1u, rec.Synonym.SynonymRecno);
    ASSERT_EQ(0, arf.NextLocalityByName(rec));
    EXPECT_STREQ("", rec.Locality.LocalityName);
    arf.BeginLocalityNameLookup("SAME");
    int hits = 0;
    while (arf.NextLocalityByName(rec) == 0 && rec.Locality.LocalityName[0]) ++hits;
    // Of the 120 records named SAME, the look-up yields the 100 that fit its hit table and ends
    // without an error.
    EXPECT_EQ(100, hits);

    arf.BeginStateLookup("VIC");
    std::vector<unsigned> vic;
    while (arf.NextLocalityInState(rec) == 0 && rec.Locality.LocalityName[0]) vic.push_back(rec.Locality.LocalityRecno);
    EXPECT_EQ((std::vector<unsigned>{3, 4}), vic);
}

TEST_F(SmallArf, LocalityOfAPointOrAGroup) {
    ArfSet arf;
    ASSERT_EQ(0, arf.Open("arf"));
    struct {
        long point;
        // Point 4 is in group 3, where localities 3 and 4 both start; the last such locality wins,
        // so the empty 3 is passed over. Points below 1 give locality 0 with return code 0.
        int locality;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 4}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        // Starts at -1 so that an expected 0 shows the call really set it.
        int locality = -1;
        EXPECT_EQ(0, arf.LocalityFromPoint(c.point, locality));
        EXPECT_EQ(c.locality, locality) << c.point;
    }
    int locality = 0;
    EXPECT_EQ(0, arf.LocalityFromGroup(3, locality));
    EXPECT_EQ(4, locality);
    EXPECT_EQ(0, arf.LocalityFromGroup(2, locality));
    EXPECT_EQ(2, locality);
}

TEST(ArfPathTest, NamesPathsAndTheConfiguration) {
    BuilderScratch scratch;
    scratch.Write(".corvane", "ArfBaseDir=/base\nARF/Big=/data/big\n");
    char buffer[64];
    struct {
        const char* name;
        const char* path;
    } cases[] = {{"/data/arf", "/data/arf"}, {"./arf", "./arf"}, {"..", ".."}, {"Big/", "/base/Big/"},
                 {"Big", "/data/big"},        {"", ""}};
    // Names starting with a slash or a dot come back unchanged, a trailing slash puts the name
    // under ArfBaseDir, and a plain name is looked up as an ARF/ entry.
    for (const auto& c : cases) {
        ASSERT_EQ(0, GetArfPath(c.name, buffer, sizeof buffer)) << c.name;
        EXPECT_STREQ(c.path, buffer);
    }
    // The size includes the closing zero: "/abc" just fits in 5 bytes, while "/abcd" needs 6 and
    // gives -90.
    EXPECT_EQ(0, GetArfPath("/abc", buffer, 5));
    EXPECT_EQ(-90, GetArfPath("/abcd", buffer, 5));
    EXPECT_EQ(-90, GetArfPath("Big/", buffer, 11));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1302, GetArfPath("Small", buffer, sizeof buffer));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Error 1302: ARF not installed: 'Small'\n"));
}

// The first group starts at point 1, so its leading bytes show the width: 00 00 00 01 means 4 and
// 00 00 01 means 3. Anything else, such as 00 01 01, counts as 3 with a warning, and the call
// still returns 0.
TEST(ArfPathTest, GroupFormatFromTheFirstGroup) {
    BuilderScratch scratch;
    struct {
        std::string head;
        int width;
        bool warning;
    } cases[] = {{std::string("\0\0\0\1\x80", 5), 4, false},
                 {std::string("\0\0\1\x80", 4), 3, false},
                 {std::string("\0\1\1\x80", 4), 3, true}};
    for (const auto& c : cases) {
        VBase db;
        // Creating Group again must replace the file of the case before, since the width is read
        // from record 1.
        ASSERT_EQ(0, db.Open("Group", VBase::create));
        ASSERT_EQ(0, db.AddRec(c.head.data(), static_cast<unsigned>(c.head.size())));
        ASSERT_EQ(0, db.WriteTailer("\0\0\0\2", 4));
        db.Close();
        ASSERT_EQ(0, db.Open("Group", VBase::read));
        int width = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, GetGroupDbFormat(db, width));
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.warning, out.find("WARNING. Group.db doesn't begin as expected") != std::string::npos);
    }
}

}  // namespace
