/*
 * Checks the code lists against the built-in table, against files written to a scratch directory
 * and against small hand-made byte strings. The built-in bytes serve twice: loaded directly they
 * give the expected lists, and written out as Code.cpr they must load to the same ones, or fail
 * once cut short. Return codes are compared with the ERR_PAF constants, and reason texts with what
 * Load leaves in the caller's buffer. The ARF.txt test needs no Code.cpr, because its tables are
 * filled and searched separately from the code lists.
 */
#include "plugins/anz/records/AnzRecordErrors.h"
#include "plugins/anz/records/CodeRecs.h"

#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length is passed explicitly because the table holds NUL bytes, the first of them in its
// opening 16-bit count; a string built from the pointer alone would end there.
std::string BuiltInFile() {
    return std::string(reinterpret_cast<const char*>(CodeRecs::GetDefaultCodeFile()), CodeRecs::GetDefaultCodeFileLen());
}

}  // namespace

TEST(CodeRecs, BuiltInTable) {
    CodeRecs codes;
    ASSERT_EQ(0, codes.LoadWithDefault());
    EXPECT_EQ(3117u, CodeRecs::GetDefaultCodeFileLen());
    const int counts[6] = {9, 202, 12, 12, 23, 7};
    for (int s = 0; s < CodeRecs::kSections; ++s)
        EXPECT_EQ(counts[s], codes.Count(s)) << s;
    EXPECT_EQ(3, codes.MaxStateWords());
    EXPECT_STREQ("U", codes.DefaultUnitType());
    // The list has 9 states, so index 9 is the last real entry.
    EXPECT_STREQ("WA", codes.Abbreviated(CodeRecs::States, 9));
    EXPECT_STREQ("", codes.Abbreviated(CodeRecs::States, 10));  // the empty entry after the list
    EXPECT_STREQ("", codes.Abbreviated(CodeRecs::States, 11));  // beyond the list

    EXPECT_STREQ("Road", codes.StreetTypeExpanded("RD"));
    // An unknown text comes back unchanged here, while ExpandStreetType reports the unknown "XX"
    // as an empty string.
    EXPECT_STREQ("NOTATYPE", codes.StreetTypeExpanded("NOTATYPE"));
    EXPECT_STREQ("", codes.StreetTypeExpanded(""));
    EXPECT_STREQ("RD", codes.StreetTypeAbbreviated("road"));
    EXPECT_STREQ("RD", codes.StreetTypeAbbreviated("ROAD"));
    EXPECT_EQ("ROAD", codes.ExpandStreetType("RD"));
    // The look-up by abbreviation is case-sensitive: "RD" is found and "rd" is not, though the
    // look-up by expanded word takes any case.
    EXPECT_EQ("", codes.ExpandStreetType("rd"));
    EXPECT_EQ("NORTH EAST", codes.ExpandStreetSuffix("NE"));
    EXPECT_STREQ("CARE PO", codes.Abbreviated(CodeRecs::PostalTypes, 1));
    EXPECT_EQ("", codes.ExpandStreetType("XX"));
    EXPECT_TRUE(codes.IsStreetType("avenue"));
    EXPECT_TRUE(codes.IsStreetType("ave"));
    EXPECT_FALSE(codes.IsStreetType(""));
    EXPECT_STREQ("Ground Floor", codes.LevelTypeExpanded("G"));
    EXPECT_STREQ("SE", codes.FlatTypeAbbreviated("suite"));
}

TEST(CodeRecs, FileOfTheBuiltInTableLoadsTheSameLists) {
    TestScratch scratch;
    const std::string path = scratch.Write("Code.cpr", BuiltInFile());
    CodeRecs file, builtIn;
    // Starting from "x" shows that a successful Load empties the reason text.
    char reason[128] = "x";
    ASSERT_EQ(0, file.Load(path.c_str(), reason, sizeof(reason)));
    EXPECT_STREQ("", reason);
    ASSERT_EQ(0, builtIn.LoadWithDefault());
    EXPECT_EQ(builtIn.BlockSize(), file.BlockSize());
    for (int s = 0; s < CodeRecs::kSections; ++s) {
        ASSERT_EQ(builtIn.Count(s), file.Count(s));
        // Runs from 0 to Count + 1 so that the empty entries at both ends are compared too.
        for (unsigned i = 0; i <= static_cast<unsigned>(builtIn.Count(s)) + 1; ++i) {
            EXPECT_STREQ(builtIn.Abbreviated(s, i), file.Abbreviated(s, i));
            EXPECT_STREQ(builtIn.Expanded(s, i), file.Expanded(s, i));
        }
    }
}

TEST(CodeRecs, DamagedAndMissingFiles) {
    TestScratch scratch;
    CodeRecs codes;
    std::string file = BuiltInFile();
    // The cut takes the closing NUL and two letters, so the last string runs into the end of the
    // data.
    file.resize(file.size() - 3);  // inside the last string ("Upper Ground Floor")
    EXPECT_EQ(ERR_PAF_CODE_CORRUPT, codes.Load(scratch.Write("cut.cpr", file).c_str(), nullptr, 0));
    EXPECT_EQ(0, codes.Count(CodeRecs::StreetTypes));  // a failed load leaves no lists
    // One byte cannot hold the 16-bit count of the first section.
    EXPECT_EQ(ERR_PAF_CODE_CORRUPT, codes.Load(scratch.Write("count.cpr", std::string("\0", 1)).c_str(), nullptr, 0));

    char reason[256];
    const std::string missing = scratch.Path("none/Code.cpr");
    EXPECT_EQ(ERR_PAF_CODE_OPEN, codes.Load(missing.c_str(), reason, sizeof(reason)));
    EXPECT_EQ("No such file or directory. " + missing, reason);
    char small[8];
    // Eight bytes leave room for seven characters and the NUL, so the message is cut after "No
    // such".
    EXPECT_EQ(ERR_PAF_CODE_OPEN, codes.Load(missing.c_str(), small, sizeof(small)));
    EXPECT_STREQ("No such", small);
}

// The 37 bytes are given as a length because of the NULs inside: 17 for the state section, 6 for
// three empty sections, 12 for the flat types and 2 for the last empty one.
TEST(CodeRecs, EmptySectionAndUnitSpeltInFull) {
    // States: one; street types: none; suffixes: none; postal: none; flats: "UNIT"; levels: none.
    std::string file("\0\1NZ\0New Zealand\0\0\0\0\0\0\0\0\1UNIT\0Unit\0\0\0", 37);
    CodeRecs codes;
    ASSERT_EQ(0, codes.LoadFromMemory(reinterpret_cast<const unsigned char*>(file.data()), file.size(), false));
    EXPECT_EQ(0, codes.Count(CodeRecs::StreetTypes));
    // An empty section still has its array of 0 + 2 entries, both empty, so callers can walk it
    // without a null check.
    const char* const* types = codes.GetAbbreviatedArray(CodeRecs::AbbrStreetType);
    ASSERT_NE(nullptr, types);
    EXPECT_STREQ("", types[0]);
    EXPECT_STREQ("", types[1]);
    EXPECT_STREQ("UNIT", codes.DefaultUnitType());
    // The count comes from the expanded "New Zealand"; the abbreviation "NZ" is a single word.
    EXPECT_EQ(2, codes.MaxStateWords());
    EXPECT_EQ(nullptr, codes.GetAbbreviatedArray(4));
    EXPECT_TRUE(codes.GetList(7).empty());
}

TEST(CodeRecs, ArfTxtPairs) {
    TestScratch scratch;
    const std::string path = scratch.Write("ARF.txt",
                                           "Road=ignored before any header\n"
                                           "[streettypeabbreviations]\n"
                                           "  Road=Rd  \r\n"
                                           "Street =St\n"
                                           "=Nothing\n"
                                           "Nothing=\n"
                                           "no equals sign\n"
                                           "[Unknown]\n"
                                           "Lane=Ln\n"
                                           "[FlatTypeAbbreviations]\n"
                                           "U=Unit\n"
                                           "[LevelTypeAbbreviations]\n"
                                           "L=Lvl\n"
                                           "[StreetSuffixList]\n"
                                           "N=North\n");
    CodeRecs codes;
    EXPECT_EQ(1, codes.LoadAbbreviations(path.c_str()));
    EXPECT_STREQ("Rd", codes.Abbreviate("Road", CodeRecs::AbbrStreetType));
    EXPECT_STREQ("Road", codes.Expand("Rd", CodeRecs::AbbrStreetType));
    // Blanks are trimmed at the ends of a line but not before the equals sign, so the key is
    // "Street " and plain "Street" finds nothing.
    EXPECT_STREQ("St", codes.Abbreviate("Street ", CodeRecs::AbbrStreetType));
    EXPECT_STREQ("Street", codes.Abbreviate("Street", CodeRecs::AbbrStreetType));
    // A pair with either side empty is not stored, so the text comes back unchanged.
    EXPECT_STREQ("Nothing", codes.Expand("Nothing", CodeRecs::AbbrStreetType));
    EXPECT_STREQ("Lane", codes.Abbreviate("Lane", CodeRecs::AbbrStreetType));
    EXPECT_STREQ("Unit", codes.Abbreviate("U", CodeRecs::AbbrFlatType));
    EXPECT_STREQ("Lvl", codes.Abbreviate("L", CodeRecs::AbbrLevelType));
    EXPECT_STREQ("L", codes.Abbreviate("L", CodeRecs::AbbrFlatType));
    EXPECT_EQ((std::vector<std::string>{"N", "North"}), codes.GetList(CodeRecs::AbbrStreetSuffix));

    // A failed open also drops the tables of the earlier load, so "Road" no longer has an
    // abbreviation.
    EXPECT_EQ(0, codes.LoadAbbreviations(scratch.Path("missing.txt").c_str()));
    EXPECT_STREQ("Road", codes.Abbreviate("Road", CodeRecs::AbbrStreetType));
    EXPECT_TRUE(codes.GetList(CodeRecs::AbbrStreetSuffix).empty());
}
