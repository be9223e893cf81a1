// Single steps of the PAF formatter on small inputs.

#include <gtest/gtest.h>

#include <cstring>

#include "builder/columndb/TinIndexBuilders.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/ArfRecords.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/PafWorkIndexes.h"
#include "datafiles/Huffman.h"
#include "datafiles/TstIndexFile.h"

namespace {

TEST(PafStepsTest, LocalityNamesMatch) {
    struct {
        const char* first;
        const char* second;
        bool match, direction, secondIsVariant;
    } cases[] = {
        {"MT WAVERLEY", "MOUNT WAVERLEY", true, false, false},  // abbreviation pair
        {"PT COOK", "POINT COOK", true, false, false},
        {"NORTH KILDA", "KILDA", true, true, false},            // direction word added
        {"KILDA NORTH", "KILDA", true, true, false},
        {"KILDA NORTH", "KILDA NTH", true, false, true},        // substitute: the NTH form is the variant
        {"KILDA NTH", "KILDA NORTH", true, false, false},
        {"ST. KILDA", "ST KILDA", true, false, false},         // same letters: the longer is the variant
        {"ST KILDA", "ST. KILDA", true, false, true},
        {"EAST BRIGHTON", "BRIGHTON EAST", true, false, false},
        {"KEW NORTH", "K E W", false, false, false},           // no word in the second name: no match
        {"CARLTON", "FITZROY", false, false, false},
        {"MTWAVERLEY", "MOUNT WAVERLEY", false, false, false},  // not a whole word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        // Both outputs start as true, so the rows expecting false prove that the function sets
        // them, even when the names do not match.
        bool direction = true, variant = true;
        EXPECT_EQ(c.match, LocalityNamesMatch(c.first, c.second, direction, variant));
        EXPECT_EQ(c.direction, direction);
        EXPECT_EQ(c.secondIsVariant, variant);
    }
    // The apostrophe, hyphen, blank and full stop go, while the digit stays.
    char text[] = "O'BRIEN-2 ST.";
    KeepAlphanumeric(text);
    EXPECT_STREQ("OBRIEN2ST", text);
}

// The locality-id work index of localities numbered 1 to n (raw id 100 + number).
void LocalityIds(int n) {
    LocalityIdWorkIndex index;
    ASSERT_EQ(0, index.OpenCreate(50000, 0));
    for (int i = 1; i <= n; ++i) {
        // The key is the raw id with its least significant byte first: locality 1 has id 101,
        // stored as hex 65 00 00 00. The order number is the value found under it.
        unsigned char key[4];
        WriteLittleEndian32(key, static_cast<uint32_t>(100 + i));
        ASSERT_EQ(0, index.AddRec(key, static_cast<uint32_t>(i)));
    }
    // The index has to be finished before CreateBorderFile runs, since the step finds it through
    // its file and not through this object.
    ASSERT_EQ(0, FinishWorkIndex(index));
}

std::string BorderLine(int locality, int border) {
    char line[128];
    // Ids are zero-padded to eight digits, so BorderLine(2, 9) starts with B0000010200000109. The
    // whole line is 76 characters, well within the buffer.
    snprintf(line, sizeof line, "B%08d%08d%-46s%-12s\n", 100 + locality, 100 + border, "NAME", "2000");
    return line;
}

TEST(PafStepsTest, BorderFileLayoutAndUnknownIds) {
    BuilderScratch scratch;
    LocalityIds(3);
    // Locality 2 gets neighbours 3 and then 1, out of order, to show that they are written in
    // ascending order. Number 9 gives id 109, which is not among the three indexed localities.
    scratch.Write("border.dat", BorderLine(2, 3) + BorderLine(3, 2) + BorderLine(2, 1) + BorderLine(2, 9));
    PafFormatSettings settings;
    settings.BorderFile = "border.dat";
    // Numbers take two bytes with this setting, as the expected neighbours below show.
    settings.MoreLocalities = 2;
    testing::internal::CaptureStderr();
    // The unknown id leaves out its own line and the step still succeeds.
    ASSERT_EQ(0, CreateBorderFile(settings));
    std::string out = testing::internal::GetCapturedStderr();
    // Header 0 3 2 0; positions 0 0 2 3; neighbours 1 3 2.
    EXPECT_EQ(std::string("\0\3\2\0" "\0\0\0\0\0\2\0\3" "\0\1\0\3\0\2", 18), TestScratch::ReadAll("Border.cdb"));
    // Positions count neighbours, not bytes: locality 1 runs from 0 to 0 and has none, locality 2
    // from 0 to 2 has 1 and 3, and locality 3 from 2 to 3 has 2. That makes 4 header bytes, 8 for
    // positions and 6 for neighbours, 18 in all.
    EXPECT_EQ("109\n", TestScratch::ReadAll("tmp/BorderLocalitiesIdErrors.txt"));
    EXPECT_NE(std::string::npos, out.find("\nLocality Id missing: (3) 109\n"));

    // More localities than the header holds: the step fails.
    LocalityIds(65536);
    testing::internal::CaptureStderr();
    // The count fills two header bytes, whose highest value is 65535, so 65536 is the first number
    // that does not fit.
    EXPECT_EQ(-15, CreateBorderFile(settings));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("Too many localities for Border File"));

    // Without the work index (step 5 not run) the step cannot start.
    remove("tmp/Locality.in3");
    testing::internal::CaptureStderr();
    EXPECT_NE(0, CreateBorderFile(settings));
    testing::internal::GetCapturedStderr();
}

TEST(PafStepsTest, StateSynonymIndex) {
    BuilderScratch scratch;
    HuffmanInitialiseCompress();
    // The length is passed explicitly because the binary table may hold zero bytes, which would
    // end a plain C string early.
    scratch.Write("Code.cpr", std::string(reinterpret_cast<const char*>(CodeRecs::GetDefaultCodeFile()),
                                          CodeRecs::GetDefaultCodeFileLen()));
    // Each line is a synonym, a comma and the state. The first names its state in full and the
    // second by its abbreviation; the last two are faulty and must be reported without failing the
    // step.
    scratch.Write("states.txt", "N.S.W.,NEW SOUTH WALES\nVICT,VIC\nNOWHERE,ATLANTIS\nno comma\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, CreateStateSynonymIndex(false, nullptr));  // no path, no prompt: nothing
    EXPECT_FALSE(std::filesystem::exists("StateSyn.tin"));
    ASSERT_EQ(0, CreateStateSynonymIndex(false, "states.txt"));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("State not found: ATLANTIS\n"));
    EXPECT_NE(std::string::npos, out.find("Invalid line: no comma\n"));
    TstIndexFile tin;
    char error[256];
    ASSERT_EQ(0, tin.Read("StateSyn.tin", error, sizeof error));
    int values[4];
    // One match is expected for each synonym, so the two ways of naming a state must both lead to
    // a single code.
    ASSERT_EQ(1, tin.Search("N.S.W.", values, 4));
    EXPECT_EQ(3, values[0]);
    ASSERT_EQ(1, tin.Search("VICT", values, 4));
    EXPECT_EQ(8, values[0]);
}

}  // namespace
