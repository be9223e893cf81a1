// Reading typed lines: the address-line grammars as a table of typed street
// lines, the locality line against the state table, the variants of a
// typed street name and the address record of both.

#include "plugins/anz/hints/AddressLineParse.h"

#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The position in this list is the position of the field in the grammar's tab-separated output:
// STREET_NAME is field 0, LOCALITY field 16. Both Fields functions index it by that position, so a
// field that moves in the grammar must move here and in the values array below too.
const char* const kFields[] = {"STREET_NAME",   "STREET_TYPE",   "STREET_SUFFIX", "POSTAL_TYPE",  "HOUSE_NUMBER_1",
                               "HOUSE_SUFFIX_1", "HOUSE_NUMBER_2", "HOUSE_SUFFIX_2", "FLAT_TYPE",  "FLAT_NUMBER",
                               "LEVEL_TYPE",    "LEVEL_NUMBER",  "LOT_NUMBER",    "POSTAL_NUMBER", "POSTAL_PREFIX",
                               "POSTAL_SUFFIX", "LOCALITY",      "BUILDING_NAME", "SECOND_STREET", "SECOND_TYPE"};

// The grammar folder of the plug-in in the configuration.
struct Grammars {
    TestScratch scratch;
    // Build this before the first client loads, since the configuration file is found through the
    // environment variable set here. The variable stays set when the object goes, so a later test
    // in the same process still sees it unless it makes its own Grammars.
    Grammars() {
        // setenv copies its value, so the temporary text may die at the end of the statement. The
        // final 1 replaces a value left by an earlier test.
        setenv("CORVANE_CONFIG_FILE",
               scratch.Write("corvane.cfg", "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) +
                                                "/grammars/anz\nStanRt/LogFile=" + scratch.Path("marrel.log") + "\n")
                   .c_str(),
               1);
    }
};

// The non-empty output fields of a grammar as "NAME=value" pairs.
std::string Fields(StanRtWrapper& client, const char* grammar, const std::string& line) {
    char error[256] = "";
    // These are EXPECT checks because ASSERT macros return without a value and do not compile in a
    // function that returns a string. Reading therefore goes on after a failure, and the code
    // below must cope with a short or empty output.
    EXPECT_EQ(0, client.Load(error)) << error;
    EXPECT_EQ(0, client.OpenGrammar(grammar, error)) << error;
    // The array starts all zero and the call is told of 511 characters, so the last byte remains a
    // terminator.
    char out[512] = "";
    EXPECT_EQ(0, client.Stan(line.c_str(), out, 511, error)) << error;
    // Empty fields have to survive the split, since a value is known only by its position. Even
    // the empty line must give 20 fields, all of them empty.
    const std::vector<std::string> f = SplitNoTrim(std::string(out), '\t');
    EXPECT_EQ(20u, f.size()) << line;
    std::string text;
    // Both bounds matter: the count check above does not stop the function, so a wrong count must
    // not run past f or past kFields.
    for (size_t i = 0; i < f.size() && i < 20; ++i)
        if (!f[i].empty())
            text += (text.empty() ? "" : " ") + std::string(kFields[i]) + "=" + f[i];
    return text;
}

// The same read from a parsed record.
std::string Fields(const GroupInfo& g, const char* rest) {
    // The values stand in the order of kFields. A number of 0 means not typed and becomes an empty
    // text, as the grammar leaves the field empty; without that, each line without a house would
    // show HOUSE_NUMBER_1=0. rest is made into a string, so it must be non-null and terminated.
    const std::string values[] = {g.streetName, g.streetType, g.streetSuffix, g.postalType,
                                  g.houseNumber1 ? std::to_string(g.houseNumber1) : "", g.houseSuffix1,
                                  g.houseNumber2 ? std::to_string(g.houseNumber2) : "", g.houseSuffix2, g.flatType,
                                  g.flatNumber, g.levelType, g.levelNumber, g.lotNumber,
                                  g.postalNumber ? std::to_string(g.postalNumber) : "", g.postalPrefix,
                                  g.postalSuffix, rest, g.buildingName, g.secondStreetName, g.secondStreetType};
    std::string text;
    for (size_t i = 0; i < 20; ++i)
        if (!values[i].empty())
            text += (text.empty() ? "" : " ") + std::string(kFields[i]) + "=" + values[i];
    return text;
}

// Takes a list that ends in a null entry. The word arrays of the records have kMostWords + 1
// entries, so even ten words leave room for that end.
std::vector<std::string> Words(const char* const* words) {
    std::vector<std::string> list;
    for (int i = 0; words[i]; ++i)
        list.emplace_back(words[i]);
    return list;
}

}  // namespace

// Each row is read four times: by both grammars directly, and by both again through
// ParseGroupLine. One expected text serves the raw output and the parsed record, so a field that
// the parser drops, shortens or puts in the wrong member shows up as a difference.
TEST(AddressLineParse, GrammarsReadLinesAsTyped) {
    Grammars g;
    struct Case {
        const char* line;
        const char* fields;
        const char* nzFields;  // null: as in Australia
    };
    // The expected texts list just the filled fields, in the order of kFields, not in the order
    // typed. So "2/15 QUEEN ST" gives house 15 before flat 2, and no FLAT_TYPE because none was
    // typed. "12 " fills both the house and the postal number, as nothing after it decides between
    // them.
    const Case cases[] = {
        {"U 3 12A HARBOUR ST", "STREET_NAME=HARBOUR STREET_TYPE=ST HOUSE_NUMBER_1=12 HOUSE_SUFFIX_1=A FLAT_TYPE=U FLAT_NUMBER=3",
         nullptr},
        {"LVL 2 10-14 SMITH RD", "STREET_NAME=SMITH STREET_TYPE=RD HOUSE_NUMBER_1=10 HOUSE_NUMBER_2=14 LEVEL_TYPE=L LEVEL_NUMBER=2",
         nullptr},
        {"LOT 5 MAIN RD", "STREET_NAME=MAIN STREET_TYPE=RD LOT_NUMBER=5", nullptr},
        {"PO BOX 123A", "POSTAL_TYPE=PO BOX POSTAL_NUMBER=123 POSTAL_SUFFIX=A", nullptr},
        {"GPO BOX A12B", "POSTAL_TYPE=GPO BOX POSTAL_NUMBER=12 POSTAL_PREFIX=A POSTAL_SUFFIX=B", nullptr},
        {"\"CITY TOWER\" 5 GEORGE ST", "STREET_NAME=GEORGE STREET_TYPE=ST HOUSE_NUMBER_1=5 BUILDING_NAME=CITY TOWER", nullptr},
        {"\"CITY TOW", "BUILDING_NAME=CITY TOW", nullptr},
        {"CNR HARBOUR ST AND BEACH RD", "STREET_NAME=HARBOUR STREET_TYPE=ST SECOND_STREET=BEACH SECOND_TYPE=RD", nullptr},
        {"CNR HARBOUR AND", "STREET_NAME=CNR HARBOUR AND", nullptr},
        {"12 SMITH ST NEWTOWN", "STREET_NAME=SMITH STREET_TYPE=ST HOUSE_NUMBER_1=12 LOCALITY=NEWTOWN", nullptr},
        {"12 smith street n sydney", "STREET_NAME=SMITH STREET_TYPE=ST STREET_SUFFIX=N HOUSE_NUMBER_1=12 LOCALITY=SYDNEY",
         nullptr},
        {"2/15 QUEEN ST", "STREET_NAME=QUEEN STREET_TYPE=ST HOUSE_NUMBER_1=15 FLAT_NUMBER=2", nullptr},
        {"12A-14B HIGH STREET RD", "STREET_NAME=HIGH STREET STREET_TYPE=RD HOUSE_NUMBER_1=12 HOUSE_SUFFIX_1=A "
                                   "HOUSE_NUMBER_2=14 HOUSE_SUFFIX_2=B", nullptr},
        {"12 SMI", "STREET_NAME=SMI HOUSE_NUMBER_1=12", nullptr},
        {"12 ", "HOUSE_NUMBER_1=12 POSTAL_NUMBER=12", nullptr},
        {"U", "FLAT_TYPE=U", nullptr},
        {"GROUND FLOOR 5 SMITH ST", "STREET_NAME=SMITH STREET_TYPE=ST HOUSE_NUMBER_1=5 LEVEL_TYPE=G", nullptr},
        // A basement stands alone before the house; B 2 is basement 2.
        {"BASEMENT 30 SMITH ST", "STREET_NAME=SMITH STREET_TYPE=ST HOUSE_NUMBER_1=30 LEVEL_TYPE=B", nullptr},
        {"B 2 30 SMITH ST", "STREET_NAME=SMITH STREET_TYPE=ST HOUSE_NUMBER_1=30 LEVEL_TYPE=B LEVEL_NUMBER=2", nullptr},
        // Two numbers before the street; a number with letters is a street name.
        {"5 12 SMITH ST", "STREET_NAME=SMITH STREET_TYPE=ST HOUSE_NUMBER_1=5 HOUSE_NUMBER_2=12", nullptr},
        {"5 1ST AVE", "STREET_NAME=1ST STREET_TYPE=AVE HOUSE_NUMBER_1=5", nullptr},
        // A weak street type that ends the street, or comes before a closing
        // suffix, is its type; before another word it stays in the name.
        {"19 PIER VIEW LR", "STREET_NAME=PIER STREET_TYPE=VIEW STREET_SUFFIX=LR HOUSE_NUMBER_1=19", nullptr},
        {"19 PIER VIEW", "STREET_NAME=PIER STREET_TYPE=VIEW HOUSE_NUMBER_1=19", nullptr},
        {"19 PIER VIEW BLUFF", "STREET_NAME=PIER VIEW BLUFF HOUSE_NUMBER_1=19", nullptr},
        {"STATE HIGHWAY 1", "STREET_NAME=STATE HIGHWAY 1", nullptr},
        // A suburb of the New Zealand release after a street without a type.
        {"3 TE RAPA JOHNSONVILLE", "STREET_NAME=TE RAPA JOHNSONVILLE HOUSE_NUMBER_1=3",
         "STREET_NAME=TE RAPA HOUSE_NUMBER_1=3 LOCALITY=JOHNSONVILLE"},
        {"CD 5", "STREET_NAME=CD 5", "POSTAL_TYPE=COUNTER DELIVERY POSTAL_NUMBER=5"},
        {"RD 2", "STREET_NAME=RD 2", "POSTAL_TYPE=RD POSTAL_NUMBER=2"},
        {"", "", nullptr},
    };
    StanRtWrapper au, nz;
    // The options keep their defaults here. The row "12 " depends on it: with bLoneNumberIsPostal
    // off, the record would lose the POSTAL_NUMBER=12 that the grammar gives.
    FindPafOptions options;
    for (const Case& c : cases) {
        EXPECT_EQ(c.fields, Fields(au, "_AddressLine.grm", c.line)) << c.line;
        const std::string nzFields = c.nzFields ? c.nzFields : c.fields;
        EXPECT_EQ(nzFields, Fields(nz, "_NzAddressLine.grm", c.line)) << c.line;
        // The parser keeps what the grammar read.
        for (bool newZealand : {false, true}) {
            GroupInfo info;
            // Left unset before the call, so ParseGroupLine must terminate it for each line, the
            // empty one included; Fields reads it straight afterwards.
            char rest[56];
            std::string error;
            ASSERT_EQ(0, ParseGroupLine(newZealand ? nz : au, options, c.line, newZealand, info, rest, error)) << error;
            EXPECT_EQ(newZealand ? nzFields : std::string(c.fields), Fields(info, rest)) << c.line;
        }
    }
}

// The steps share info and options, so their order counts: each parse must replace what the one
// before left in the record, and the option switched off midway stays off to the end.
TEST(AddressLineParse, StreetLines) {
    Grammars g;
    FindPafOptions options;
    GroupInfo info;
    std::string error;
    // An empty line: nothing read, no grammar opened.
    StanRtWrapper fresh;
    // A leftover value, to show that an empty line clears the record instead of returning early
    // with the old street in it.
    std::strcpy(info.streetName, "OLD");
    ASSERT_EQ(0, ParseGroupLine(fresh, options, "", false, info, nullptr, error));
    EXPECT_STREQ("", info.streetName);
    // A handle of 0 means no grammar is open. This needs a client that has read nothing yet, hence
    // the separate one.
    EXPECT_EQ(0u, fresh.Handle());
    // A number alone is a postal number only while the option says so.
    StanRtWrapper client;
    ASSERT_EQ(0, ParseGroupLine(client, options, "12", false, info, nullptr, error));
    EXPECT_EQ(12, info.postalNumber);
    // With the option off, 12 is kept as the house number alone. The option touches just the lone
    // number: "PO BOX 12" below names its postal type and still gives postal number 12.
    options.bLoneNumberIsPostal = false;
    ASSERT_EQ(0, ParseGroupLine(client, options, "12", false, info, nullptr, error));
    EXPECT_EQ(0, info.postalNumber);
    EXPECT_EQ(12, info.houseNumber1);
    ASSERT_EQ(0, ParseGroupLine(client, options, "PO BOX 12", false, info, nullptr, error));
    EXPECT_EQ(12, info.postalNumber);
    // The street words point into the record's own copy, also after a copy.
    ASSERT_EQ(0, ParseGroupLine(client, options, "12 GREAT NORTH RD", false, info, nullptr, error));
    // The copy is taken before info is cleared, so words that still pointed into info would be
    // lost or wrong in the checks below.
    GroupInfo copy = info;
    info.Clear();
    EXPECT_EQ((std::vector<std::string>{"GREAT", "NORTH"}), Words(copy.streetWords));
    // Comparing the words alone could pass by luck on a pointer into another record whose text
    // still reads the same. The two bounds prove that the first word lies inside the copy's own
    // streetWordText.
    EXPECT_GE(copy.streetWords[0], copy.streetWordText);
    EXPECT_LT(copy.streetWords[0], copy.streetWordText + sizeof(copy.streetWordText));
}

TEST(AddressLineParse, LocalityLines) {
    // Two reference files are open because the state entry is looked up in the table of the file
    // passed in: NSW is known to one, the towns to the other.
    PafDb au, nz;
    ASSERT_EQ(0, au.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    // New Zealand towns, one of two words.
    const std::string& towns = anztest::WrittenSet("nztowns", [] {
        arfset::Set set = samplesets::NewZealand();
        // AUCKLAND is also the end of NORTH AUCKLAND, so the longer entry must win: "MOUNT EDEN
        // NORTH AUCKLAND" has to give the state NORTH AUCKLAND and the name MOUNT EDEN, not
        // AUCKLAND with NORTH left in the name.
        set.states = {{"AUCKLAND", "AUCKLAND"},
                      {"NORTH AUCKLAND", "NORTH AUCKLAND"},
                      {"WELLINGTON", "WELLINGTON"},
                      {"CHRISTCHURCH", "CHRISTCHURCH"}};
        return set;
    });
    ASSERT_EQ(0, nz.Open(towns.c_str(), 1, nullptr, 0));
    struct Case {
        bool newZealand;
        const char* line;
        bool exact;
        int postcode;
        const char* state;
        std::vector<std::string> words;
        const char* name;
        const char* nameWithState;
        const char* rd;
    };
    using W = std::vector<std::string>;
    // Some limits show in the rows. Of eleven words the first ten are kept. rdNumber holds five
    // characters, so the six digits of "RD 123456 X" are dropped, neither stored nor left in the
    // name. "RD 12K" keeps its letter, while "RD 12A" gives 12 and leaves A as a word of the name.
    // Without the New Zealand rules RD is an ordinary word, and the 2 of "RD 2 TAURANGA" is taken
    // as the postcode.
    const Case cases[] = {
        {false, "beach rd 2", false, 2, nullptr, W{"BEACH", "RD"}, "BEACH RD", "", ""},
        {false, "BEACH RD 2", true, 2, nullptr, W{"BEACH", "RD"}, "BEACH RD", "", ""},
        {false, "  NEWTOWN NSW 2042 ", true, 2042, "NSW", W{"NEWTOWN"}, "NEWTOWN", "", ""},
        {false, "SURRY HILLS NEW SOUTH WALES 2010", false, 2010, "NSW", W{"SURRY", "HILLS"}, "SURRY HILLS",
         "SURRY HILLS NEW SOUTH WALES", ""},
        {false, "ACTON AUSTRALIAN CAPITAL TERRITORY", false, 0, "ACT", W{"ACTON"}, "ACTON", "", ""},
        {false, "VIC BOX HILL", false, 0, "VIC", W{"BOX", "HILL"}, "BOX HILL", "VIC BOX HILL", ""},
        {false, "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN", false, 0, nullptr,
         W{"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN"},
         "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN", "", ""},
        {true, "MOUNT EDEN AUCKLAND 1024", false, 1024, "AUCKLAND", W{"MOUNT", "EDEN"}, "MOUNT EDEN",
         "MOUNT EDEN AUCKLAND", ""},
        {true, "MOUNT EDEN NORTH AUCKLAND", false, 0, "NORTH AUCKLAND", W{"MOUNT", "EDEN"}, "MOUNT EDEN",
         "MOUNT EDEN NORTH AUCKLAND", ""},
        {true, "RD 2 TAURANGA", false, 0, nullptr, W{"TAURANGA"}, "TAURANGA", "", "2"},
        {true, "RD 12K", false, 0, nullptr, W{}, "", "", "12K"},
        {true, "RD 12A", false, 0, nullptr, W{"A"}, "A", "", "12"},
        {true, "RD K12", false, 0, nullptr, W{}, "", "", "K12"},
        {true, "RD 123456 X", false, 0, nullptr, W{"X"}, "X", "", ""},
        {true, "RDX", false, 0, nullptr, W{"RDX"}, "RDX", "", ""},
        {false, "RD 2 TAURANGA", false, 2, nullptr, W{"RD", "TAURANGA"}, "RD TAURANGA", "", ""},
    };
    for (const Case& c : cases) {
        // New Zealand rows that contain RD are read with the Australian file. The same file thus
        // gives rdNumber 2 or postcode 2 for "RD 2 TAURANGA", depending on the nz argument alone.
        const PafDb& db = c.newZealand && std::string(c.line).find("RD") == std::string::npos ? nz : au;
        LocalityInfo info;
        // The form with the nz argument is called so that the rows do not depend on the setting of
        // the build.
        ParseLocalityLine(db, c.line, info, c.exact, c.newZealand);
        EXPECT_EQ(c.postcode, info.postcode) << c.line;
        EXPECT_STREQ(c.state ? c.state : "(none)", info.state ? info.state : "(none)") << c.line;
        EXPECT_EQ(c.words, Words(info.words)) << c.line;
        EXPECT_STREQ(c.name, info.name) << c.line;
        EXPECT_STREQ(c.nameWithState, info.nameWithState) << c.line;
        EXPECT_STREQ(c.rd, info.rdNumber) << c.line;
        // Without a text there must be no words either: a caller may walk wordsWithState without
        // looking at nameWithState first.
        if (!info.nameWithState[0]) {
            EXPECT_EQ(nullptr, info.wordsWithState[0]) << c.line;
        }
        // A copy keeps its words when the original is parsed again; the line is never written.
        const LocalityInfo copy = info;
        char line[64];
        std::strcpy(line, c.line);
        // This parse writes over info.text. If copying had kept the pointers as they were, the
        // copy's words would now lead into the new text.
        ParseLocalityLine(db, "OTHER WORDS", info, false, c.newZealand);
        EXPECT_EQ(c.words, Words(copy.words)) << c.line;
        EXPECT_STREQ(c.line, line);
    }
}

// The lists are compared whole, so the order of the variants and any repeated ones are part of
// what is fixed here.
TEST(AddressLineParse, StreetNameVariants) {
    PafDb db;
    ASSERT_EQ(0, db.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    struct Case {
        const char* name;
        const char* type;
        const char* suffix;
        const char* second;
        std::vector<std::string> variants;  // name/type/suffix of each
        bool corner;
    };
    using V = std::vector<std::string>;
    // The slashes show where a word ended up: "MT VIEW//" has VIEW in the name, "MT/VIEW/" has it
    // as the type. SMITH, ST, N gives four variants: as typed, the type spelled out in the name,
    // the suffix spelled out in the name, and both. A corner word is taken off only if something
    // remains to search: CNR with type ST leaves ST as the name, CNR alone stays. With a second
    // street filled in, CNR HARBOUR is left whole.
    const Case cases[] = {
        {"MT VIEW", "", "", "", V{"MT VIEW//", "MOUNT VIEW//", "MOUNTAIN VIEW//", "MT/VIEW/", "MOUNT/VIEW/", "MOUNTAIN/VIEW/"},
         false},
        {"STATE HIGHWAY 1", "", "", "", V{"STATE HIGHWAY 1//", "SH 1//"}, false},
        {"SH 1", "", "", "", V{"SH 1//", "STATE HIGHWAY 1//"}, false},
        {"QUEEN STR", "", "", "", V{"QUEEN STR//", "QUEEN/STR/"}, false},
        {"CNR HARBOUR AND", "", "", "", V{"HARBOUR//", "HARBOUR//"}, true},
        {"CNRHARBOUR", "", "", "", V{"CNRHARBOUR//"}, false},
        {"CNR", "ST", "", "", V{"ST//", "ST//", "SAINT//"}, true},
        {"CNR", "", "", "", V{"CNR//"}, false},
        {"CNR HARBOUR", "ST", "", "BEACH", V{"CNR HARBOUR/ST/", "CNR HARBOUR STREET//"}, false},
        {"SMITH", "ST", "N", "", V{"SMITH/ST/N", "SMITH STREET//N", "SMITH NORTH/ST/", "SMITH STREET NORTH//"}, false},
        {"PARK VIEW", "", "", "", V{"PARK VIEW//", "PARK/VIEW/"}, false},
        {"", "", "", "", V{}, false},
    };
    for (const Case& c : cases) {
        // A new record for each row, so no variants or words carry over from the row before.
        GroupInfo g;
        std::strcpy(g.streetName, c.name);
        std::strcpy(g.streetType, c.type);
        std::strcpy(g.streetSuffix, c.suffix);
        std::strcpy(g.secondStreetName, c.second);
        // The fields are filled by hand, without ParseGroupLine, so the words must be cut here:
        // after streetName is set, which they are made from, and before the variants are built.
        g.SplitStreetName();
        g.PopulateAlternateStreetNames(db);
        V got;
        for (const StreetNameInfo& v : g.streetNameVariants)
            got.push_back(v.name + "/" + v.type + "/" + v.suffix);
        EXPECT_EQ(c.variants, got) << c.name;
        EXPECT_EQ(c.corner, g.cornerWord) << c.name;
    }
    // A variant's words and name: punctuation made blanks.
    const StreetNameInfo v("ST.  JOHN-SMITH/ROAD", "", "", false);
    // The dot and the two blanks after it shrink to one blank, so the name is always its words
    // joined by single blanks.
    EXPECT_EQ("ST JOHN SMITH ROAD", v.name);
    EXPECT_EQ((V{"ST", "JOHN", "SMITH", "ROAD"}), v.words);
}

TEST(AddressLineParse, RecordAndSmallTexts) {
    PafDb db;
    ASSERT_EQ(0, db.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    LocalityInfo l;
    // The trailing false turns the New Zealand rules off whatever the build says.
    ParseLocalityLine(db, "SUNNYVALE NSW 2000", l, false, false);
    GroupInfo g;
    std::strcpy(g.streetName, "SMITH");
    std::strcpy(g.streetType, "ST");
    g.houseNumber1 = 12;
    // One letter more than the address record holds: the typed record has room for 30 characters,
    // the address record keeps the first three, ABC.
    std::strcpy(g.houseSuffix1, "ABCD");
    std::strcpy(g.flatType, "U");
    std::strcpy(g.flatNumber, "3");
    std::strcpy(g.levelType, "L");
    std::strcpy(g.buildingName, "TOWER");
    PafRec rec;
    AddressInfoToPafRec(l, g, rec);
    EXPECT_STREQ("NSW", rec.Locality.State);
    EXPECT_EQ(2000, rec.Locality.Postcode);
    EXPECT_STREQ("SUNNYVALE", rec.Locality.LocalityName);
    EXPECT_STREQ("SMITH", rec.Group.StreetName);
    EXPECT_EQ(12u, rec.Point.StreetNumber1);
    EXPECT_STREQ("ABC", rec.Point.StreetNumberSuffix1);
    EXPECT_STREQ("L", rec.Point.Level);
    // The typed building name TOWER is not carried into the address record; code that needs it
    // must take it from GroupInfo.
    EXPECT_STREQ("", rec.Point.BuildingName1);

    // A writable array, not a literal, because SplitWords puts its terminators into the text
    // itself.
    char text[] = ",,ONE, TWO,,THREE";
    // Three entries for at most two words: the null entry needs a place of its own.
    const char* words[3];
    const char** end = SplitWords(text, words, 2, ", ");
    // The end pointer less the start gives the number of words, here 2. THREE is beyond the limit
    // and gets no entry.
    EXPECT_EQ(&words[2], end);
    EXPECT_STREQ("ONE", words[0]);
    EXPECT_STREQ("TWO", words[1]);
    EXPECT_TRUE(IsAllDigits("0123"));
    // An empty text counts as all digits, so a caller that needs a number must test for empty as
    // well.
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12A"));
    std::string bounded = "ABC";
    // The limit is for the whole text, not the addition: ABC has room for two more characters, so
    // DE is taken. At the limit nothing is added.
    AppendBounded(bounded, "DEFG", 5);
    EXPECT_EQ("ABCDE", bounded);
    AppendBounded(bounded, "X", 5);
    EXPECT_EQ("ABCDE", bounded);
    char buffer[8] = "WORLD";
    // The limit leaves out the terminator: 7 characters fill the 8 bytes. HELLO, a blank and WORLD
    // make 11, so the end of the old text is cut and the new front is kept whole.
    PrependText(buffer, "HELLO ", 7);
    EXPECT_STREQ("HELLO W", buffer);
    for (const char* d : {"E", "NORTH", "S"})
        EXPECT_TRUE(IsDirectionWord(d));
    EXPECT_FALSE(IsDirectionWord("NE"));
}

// Sixteen threads, each with its own standardiser client, read the same
// lines as one thread does.
TEST(AddressLineParse, ThreadsAgree) {
    // The environment is set before any thread starts, as setenv must not run while another thread
    // may read the environment.
    Grammars g;
    // One open file serves the main thread and all sixteen others without a lock, so the parsing
    // functions must only read it. The same holds for options below.
    PafDb db;
    ASSERT_EQ(0, db.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"SUNNYVALE NSW 2000", "U 3 12A SMITH ST"}, {"BEACH RD 2", "LVL 2 10-14 SMITH RD"},
        {"ACTON AUSTRALIAN CAPITAL TERRITORY", "CNR HARBOUR ST AND BEACH RD"}, {"2000", "PO BOX 123A"},
        {"WESTON", "MT VIEW"}, {"", "\"CITY TOWER\" 5 GEORGE ST"}};
    FindPafOptions options;
    // Returns everything read from the lines as one text: the address record and the street
    // variants of each, one line per pair. A single comparison then covers both parsers. A failed
    // read returns its error text instead, since an ASSERT cannot leave a lambda that returns a
    // string.
    auto parse = [&](StanRtWrapper& client) {
        std::string all;
        for (const auto& [locality, street] : lines) {
            LocalityInfo l;
            ParseLocalityLine(db, locality.c_str(), l, false);
            GroupInfo grp;
            std::string error;
            char rest[56];
            if (ParseGroupLine(client, options, street.c_str(), false, grp, rest, error) != 0)
                return "error " + error;
            // Comes after ParseGroupLine, which fills the name, type and suffix that the variants
            // are made from.
            grp.PopulateAlternateStreetNames(db);
            PafRec rec;
            AddressInfoToPafRec(l, grp, rec);
            rec.WriteDelimited(all, '|', true, db.Codes(), 0, false);
            for (const StreetNameInfo& v : grp.streetNameVariants)
                all += v.name + "/" + v.type + ";";
            all += "\n";
        }
        return all;
    };
    StanRtWrapper one;
    // Computed before the threads start, so the expected text comes from a run with no other
    // reader.
    const std::string expected = parse(one);
    // Sized before the threads start: each thread writes its own element and the vector never
    // moves, so no lock is needed.
    std::vector<std::string> results(16);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            // A client belongs to one thread and is made inside it. t is captured by value because
            // the loop changes its own t while the threads run.
            StanRtWrapper client;
            for (int round = 0; round < 5; ++round)
                results[t] = parse(client);
        });
    // Joining comes before the comparison, which would otherwise race with the writes, and before
    // the vector goes: destroying a thread that is still joinable ends the process.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& r : results)
        EXPECT_EQ(expected, r);
}
