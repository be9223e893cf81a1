/*
 * Checks how \TABLE sections of a grammar text become sorted word lists, which error codes bad
 * lines give, and what lookups and dumps of the finished tables return. Most cases are rows of
 * grammar text run by RunGrammarCases, which reads each row into a fresh CGrammar, compares the
 * code and then calls the row's check, so rows share no state. Entries turns a table into text, so
 * that one string comparison covers words, abbreviations and order. The last test keeps one
 * grammar for all its steps, and their order matters because a flag set near its end stays set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "common/text/CharSets.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

using TableCase = GrammarCase;

// The entries of the first table as "word=abbreviation" lines ("word" alone
// without abbreviation), in their order.
std::string Entries(const CGrammar& g, size_t table = 0) {
    std::string out;
    for (const WordAbbr& e : g.vTables[table].vEntries) {
        out += WideToUtf8(e.Word());
        // A null pAbbr is the only sign of a word without abbreviation, so it must be tested
        // before the conversion.
        if (e.pAbbr) out += "=" + WideToUtf8(e.pAbbr);
        out += "\n";
    }
    return out;
}

TEST(Tables, EntryLines) {
    // With FIXED_LENGTH the word ends by count and the rest of the line is the abbreviation,
    // equals sign and spaces included: "XYZ =q" at length 3 gives the word XYZ and the
    // abbreviation " =q". Under UTF8 the count is in characters, so at length 2 the three bytes of
    // "\xC3\xA9t" are the word and "=x" is left over.
    const TableCase cases[] = {
        {"\\TABLE T CASE_INSENSITIVE\nStreet = St  \nRoad\n# comment\nLane # not a comment\n", 0,
         [](const CGrammar& g) {
             // Case folding touches the word only: "Street = St  " becomes STREET with St, without
             // the spaces around either. A "#" after other text belongs to the word, and the order
             // is by word, not by line.
             EXPECT_EQ("LANE # NOT A COMMENT\nROAD\nSTREET=St\n", Entries(g));
             EXPECT_EQ(Table::iInsensitivityCase, g.vTables[0].iFlags);
         }},
        {"\\TABLE T\n=St\n", ERR_GRAMMAR_NO_WORD, nullptr},
        {"\\TABLE T\nStreet=  \n", ERR_GRAMMAR_NO_ABBR, nullptr},
        {"\\TABLE T FIXED_LENGTH 3\nABCdef\nXYZ =q\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("ABC=def\nXYZ= =q\n", Entries(g)); }},
        {"\\TABLE T FIXED_LENGTH 3\nABC\n", ERR_GRAMMAR_NO_ABBR, nullptr},
        {"\\TABLE T FIXED_LENGTH 0\n", ERR_GRAMMAR_EXPECTING_NUMBER, nullptr},
        {"\\TABLE T\nNORTH  SYDNEY\n", ERR_GRAMMAR_DOUBLE_SPACING, nullptr},
        // Words count by single spaces; lengths by bytes of the line.
        {"\\TABLE T\nST KILDA EAST=x\nAB\n", 0,
         [](const CGrammar& g) {
             // Both maxima come from "ST KILDA EAST": two single spaces make three words, and 2 +
             // 1 + 5 + 1 + 4 makes 13 bytes, with "=x" left out.
             EXPECT_EQ(3, g.vTables[0].iMaxWords);
             EXPECT_EQ(13u, g.vTables[0].iMaxLength);
         }},
        {"\\TABLE T ACCENT_INSENSITIVE CASE_INSENSITIVE\n\xC9t\xE9=\xE9\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("ETE=\xC3\xA9\n", Entries(g)); }},
        {"\\CHARSET UTF8\n\\TABLE T\n\xC3\xA9t\xC3\xA9\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("\xC3\xA9t\xC3\xA9\n", Entries(g)); }},
        {"\\CHARSET UTF8\n\\TABLE T\n\xC3(\n", ERR_GRAMMAR_INVALID_CHARACTER, nullptr},
        {"\\CHARSET UTF8\n\\TABLE T FIXED_LENGTH 2\n\xC3\xA9t=x\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("\xC3\xA9t==x\n", Entries(g)); }},
        {"\\TABLE\n", ERR_GRAMMAR_NO_TABLE_NAME, nullptr},
        {"\\TABLE " + std::string(31, 'T') + "\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\TABLE T ALLOW_DUPLICATES junk\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Tables, DuplicatePolicies) {
    // Without a policy word, a repeat with another abbreviation is an error. ALLOW_DUPLICATES
    // merges equal entries, and "A" equals "A=A". REMOVE_DUPLICATES drops B altogether because 1
    // and 2 conflict, but keeps one A because both say x. For RANDOM_DUPLICATES only the count is
    // checked, as either entry may stay.
    const TableCase cases[] = {
        {"\\TABLE T NO_DUPLICATES\nB\nA\nB\n", ERR_GRAMMAR_DUPLICATES_IN_TABLE, nullptr},
        {"\\TABLE T ALLOW_DUPLICATES\nB=x\nA\nB=x\nA=A\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("A\nB=x\n", Entries(g)); }},
        {"\\TABLE T\nB=x\nB=y\n", ERR_GRAMMAR_DUPLICATES_IN_TABLE, nullptr},
        {"\\TABLE T OVERWRITE_DUPLICATES\nB=1\nA\nB=2\nB=3\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("A\nB=3\n", Entries(g)); }},
        {"\\TABLE T IGNORE_DUPLICATES\nB=1\nA\nB=2\nB=3\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("A\nB=1\n", Entries(g)); }},
        {"\\TABLE T RANDOM_DUPLICATES\nB=1\nB=2\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(1u, g.vTables[0].vEntries.size()); }},
        {"\\TABLE T REMOVE_DUPLICATES\nB=1\nA=x\nB=2\nA=x\nC\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("A=x\nC\n", Entries(g)); }},
        // The default policy of new tables follows the global option.
        {"\\GLOBAL_OPTION TABLE IGNORE_DUPLICATES\n\\TABLE T\nB=1\nB=2\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(Table::iDuplicatesIgnore, g.vTables[0].iDuplicates); }},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);

    // The whole file is read first; the text names the table and the word.
    CGrammar g;
    // Table U comes after the repeated word, so "T: B" shows that the table with the repeat is
    // named and not the last one opened.
    GrammarResult r = ReadGrammarString(g, "\\TABLE T NO_DUPLICATES\nB\nB\n\\TABLE U\nC\n");
    EXPECT_EQ(ERR_GRAMMAR_DUPLICATES_IN_TABLE, r.iCode);
    EXPECT_EQ("T: B", r.sExtra);
}

TEST(Tables, Reopening) {
    const TableCase cases[] = {
        {"\\TABLE T\nA\n\\TABLE U\nX\n\\TABLE T\nB\n", 0,
         [](const CGrammar& g) {
             // Three \TABLE lines give two tables, because the second T line continues the first
             // table and keeps its index 0.
             ASSERT_EQ(2u, g.vTables.size());
             EXPECT_EQ("A\nB\n", Entries(g));
         }},
        {"\\TABLE T\nA\n\\TABLE T RESET\nB\n", 0, [](const CGrammar& g) { EXPECT_EQ("B\n", Entries(g)); }},
        {"\\GLOBAL_OPTION NO_DUPLICATE_TABLES\n\\TABLE T\n\\TABLE T\n", ERR_GRAMMAR_DUP_TABLE_DEF, nullptr},
        {"\\TABLE T\n\\TABLE T CASE_INSENSITIVE\n", ERR_GRAMMAR_DUP_TABLE_DEF, nullptr},
        {"\\TABLE T CASE_INSENSITIVE\n\\TABLE T CASE_INSENSITIVE\n", 0, nullptr},
        // The last of the conflicting options on the line decides.
        {"\\TABLE T\n\\TABLE T CASE_INSENSITIVE ALLOW_DUPLICATES\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(Table::iInsensitivityCase, g.vTables[0].iFlags); }},
        {"\\TABLE T\n\\TABLE T ALLOW_DUPLICATES CASE_INSENSITIVE\n", ERR_GRAMMAR_DUP_TABLE_DEF, nullptr},
        {"\\TABLE T\n\\TABLE T ACCENT_INSENSITIVE\n", ERR_GRAMMAR_DUP_TABLE_DEF, nullptr},
        {"\\TABLE T ALLOW_DUPLICATES\n\\TABLE T IGNORE_DUPLICATES\nB=1\nB=2\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(Table::iDuplicatesIgnore, g.vTables[0].iDuplicates); }},
        {"\\TABLE T NO_DUPLICATES\n\\TABLE T RANDOM_DUPLICATES\n", ERR_GRAMMAR_DUP_TABLE_DEF, nullptr},
        {"\\TABLE T ALLOW_DUPLICATES\n\\TABLE T NO_DUPLICATES\n", ERR_GRAMMAR_DUP_TABLE_DEF, nullptr},
        // "IFUSED" drops a new table and its entries (which are still read).
        {"\\TABLE T IFUSED\nA  B\n\\TABLE U\nC\n", 0,
         [](const CGrammar& g) {
             // The double space in "A  B" is an error in an ordinary table but not in this dropped
             // one. U then moves up to index 0.
             ASSERT_EQ(1u, g.vTables.size());
             EXPECT_STREQ("U", g.vTables[0].sName);
         }},
        {"\\TABLE T\nA\n\\TABLE T IFUSED\nB\n", 0,
         [](const CGrammar& g) { EXPECT_EQ("A\nB\n", Entries(g)); }},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);

    CGrammar g;
    GrammarResult r = ReadGrammarString(g, "\\TABLE T\n\\TABLE T CASE_INSENSITIVE\n");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The 2 is the line of the second, conflicting definition.
    EXPECT_EQ(0u, r.sExtra.rfind("T. t.grm(2)", 0)) << r.sExtra;
}

TEST(Tables, SearchTreeAndDump) {
    CGrammar g;
    std::string text = "\\TABLE T\n";
    for (char c = 'A'; c <= 'Z'; ++c)
        text += std::string(1, c) + "=" + std::string(1, static_cast<char>(c + 32)) + "\n";
    // U holds one entry with and one without abbreviation, and V none, for the dump checks below.
    text += "\\TABLE U\nA=B\nC\n\\TABLE V\n";
    ASSERT_EQ(0, ReadGrammarString(g, text).iCode);
    const Table& t = g.vTables[0];
    ASSERT_EQ(26u, t.vEntries.size());
    for (size_t i = 0; i < t.vEntries.size(); ++i) {
        // Starting at -1 catches a search that reports success without setting the value. The
        // value found is the entry's position in vEntries, so "C" must give 2.
        int value = -1;
        ASSERT_TRUE(t.tIndex->Search(t.vEntries[i].Word(), value)) << i;
        EXPECT_EQ(static_cast<int>(i), value);
    }
    int value = 0;
    // "A" is a stored word, but a longer text that merely begins with it must not match.
    EXPECT_FALSE(t.tIndex->Search(L"AB", value));

    char* dump = nullptr;
    ASSERT_EQ(0, g.DumpTable(&dump, "U"));
    ASSERT_NE(nullptr, dump);
    // The dump has zero bytes inside, so memcmp over all 9 bytes is needed where a string
    // comparison would stop after "A=B". C has no abbreviation and is dumped with itself, and an
    // extra zero ends the list.
    EXPECT_EQ(0, std::memcmp(dump, "A=B\0C=C\0\0", 9));
    std::free(dump);
    ASSERT_EQ(0, g.DumpTable(&dump, "V"));
    ASSERT_NE(nullptr, dump);
    EXPECT_EQ(0, dump[0]);
    std::free(dump);
    // Table names are matched by case, and an unknown one is not an error. The pointer still holds
    // the freed block here, so the null check proves that DumpTable resets it.
    EXPECT_EQ(0, g.DumpTable(&dump, "u"));
    EXPECT_EQ(nullptr, dump);
    // The same table U was dumped above, so the flag alone makes this dump come back null, still
    // with code 0.
    g.bHasEncryptedSection = true;
    EXPECT_EQ(0, g.DumpTable(&dump, "U"));
    EXPECT_EQ(nullptr, dump);

    auto found = GrammarReader::FindInWordAbbrVector(g.vTables[1].vEntries, "C");
    ASSERT_NE(g.vTables[1].vEntries.end(), found);
    EXPECT_STREQ(L"C", found->Word());
    // B occurs in U only as an abbreviation, and the search looks at words alone.
    EXPECT_EQ(g.vTables[1].vEntries.end(), GrammarReader::FindInWordAbbrVector(g.vTables[1].vEntries, "B"));
}

}  // namespace
