/*
 * Checks the text listings, unused-declaration warnings and checksum that the grammar compiler
 * produces. Most tests compile a small grammar from a string, then compare the output with exact
 * text, so a change in spacing, section order or index numbering shows up as a failure. The
 * listing tests capture what is written to a FILE or to stdout, while Warnings drives a
 * GrammarReader through its begin, read, end and check steps. The checksum tests rebuild the
 * expected value from a separate bitwise CRC and a hand-made byte stream. The last test compiles a
 * sample grammar from the source tree and pins the commands it yields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/CharSets.h"
#include "standardiser/grammar/GrammarChecksum.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

// Literals are numbered in order of appearance, and operand slots that a command does not use
// print as NONE -1. An empty block still compiles to one END.
TEST(Listing, OutputCommands) {
    CGrammar g;
    ASSERT_EQ(0, ReadGrammarString(g, "\\PRE_PARSE {\n}\n").iCode);
    EXPECT_EQ("\nLiterals\n\nCommands\n[0] END (NONE -1, NONE -1, NONE -1, NONE -1)\n",
              CaptureFile([&](FILE* f) { g.OutputCommands(f); }));

    CGrammar h;
    // The doubled backslashes leave the escapes for the grammar reader to resolve. The listing
    // then shows the resulting characters by decimal code: the tab as <9> and U+20AC as <8364>,
    // since 0x20AC is 8364.
    ASSERT_EQ(0,
              ReadGrammarString(h, "\\VARIABLES\ns\n\\PRE_PARSE {\ns = \"a\\tb\" & \"\\u20AC\"\n}\n").iCode);
    EXPECT_EQ(
        "\nLiterals\n[0] a<9>b\n[1] <8364>\n\nCommands\n"
        "[0] CONCAT_WITH_SPACE (VARIABLE 0, LITERAL 0, LITERAL 1, NONE -1)\n"
        "[1] END (NONE -1, NONE -1, NONE -1, NONE -1)\n",
        CaptureFile([&](FILE* f) { h.OutputCommands(f); }));
}

// Sets just the type and line, because the debug functions under test take operand names and
// values as separate arrays.
Command MakeCommand(CommandType type, int line) {
    Command c;
    c.iType = type;
    c.iLine = line;
    return c;
}

// For most commands the text has two lines: the statement rebuilt from operand names, then the
// input values with the result after an arrow. ADD with names a, b, c and values 5, 2, 3 gives "a
// = b + c" and "(2, 3) -> 5", so slot 0 is the result although it comes first in the arrays.
TEST(Listing, DebugOutputCommand) {
    // aNames and aValues run in parallel, one entry per operand slot, with an empty string for a
    // slot that has nothing to show. bBefore selects the text for the moment before the command
    // runs; when false, the call rows expect a "returned" line with the result.
    struct Case {
        CommandType iType;
        std::string aNames[4];
        std::wstring aValues[4];
        bool bBefore;
        const char* sExpected;
    };
    // The slot holding the callee's name differs by command: slot 2 for CALL, slot 3 for the
    // sub-grammar calls and slot 1 for SUBROUTINE_CALL. A call traced before it runs shows no
    // result, as its value is not known yet. FOR_EACH prints the value of its hidden index from
    // slot 0 but leaves the index name out of the statement. END_LOOP and SKIPELSE expect an empty
    // text, so they add nothing to a trace.
    const Case cases[] = {
        {ADD, {"a", "b", "c", ""}, {L"5", L"2", L"3", L""}, true, " 12: a = b + c\n\t(2, 3) -> 5\n"},
        {SLEEP, {"", "100", "", ""}, {L"", L"100", L"", L""}, true, " 12: SLEEP(100)\n\t(100) -> \n"},
        {MID,
         {"x", "s", "2", "3"},
         {L"bcd", L"abcde", L"2", L"3"},
         true,
         " 12: x = MID(s, 2, 3)\n\t(abcde, 2, 3) -> bcd\n"},
        {CONCAT_WITH_SPACE3,
         {"x", "s", "t", "u"},
         {L"a b c", L"a", L"b", L"c"},
         true,
         " 12: x = s & t & u\n\t(a, b, c) -> a b c\n"},
        {AND_NOT,
         {"a", "b", "c", ""},
         {L"1", L"3", L"2", L""},
         true,
         " 12: a = b AND NOT c\n\t(3, 2) -> 1\n"},
        {BOOL_ASSIGN_NOT, {"f", "g", "", ""}, {L"0", L"1", L"", L""}, true, " 12: f = NOT g\n\t(1) -> 0\n"},
        {IF_NOT_SAME, {"", "s", "\"\"", ""}, {L"", L"x", L"", L""}, true, " 12: IF s <> \"\"\n\t(x, )\n"},
        {IF_FALSE, {"", "f", "", ""}, {L"", L"1", L"", L""}, true, " 12: IF NOT f\n\t(1)\n"},
        {CALL, {"x", "s", "Func", ""}, {L"", L"in", L"", L""}, true, " 12: x = Func(s)\n\t(in)\n"},
        {CALL, {"x", "s", "Func", ""}, {L"out", L"in", L"", L""}, false, " 12: Func returned\n\t -> out\n"},
        {SUB_GRAMMAR_CALL,
         {"F1", "s", "0", "sub"},
         {L"", L"in", L"0", L""},
         true,
         " 12: F1 = sub(s, 0)\n\t(in, 0)\n"},
        {SUB_GRAMMAR_CALL_VECTOR,
         {"v", "s", "0", "sub"},
         {L"a", L"in", L"0", L""},
         false,
         " 12: sub returned\n\t -> a\n"},
        {SUBROUTINE_CALL, {"", "Sub", "s", ""}, {L"", L"", L"in", L""}, true, " 12: Sub(s)\n\t(in)\n"},
        {SUBROUTINE_CALL, {"", "Sub", "", ""}, {L"", L"", L"", L""}, false, " 12: Sub returned\n\t\n"},
        {FOR,
         {"a", "10", "1", ""},
         {L"3", L"10", L"1", L""},
         true,
         " 12: FOR a TO 10 STEP 1\n\t(3, 10, 1)\n"},
        {FOR_EACH, {"@index1", "v", "", ""}, {L"2", L"", L"", L""}, true, " 12: FOR_EACH v\n\t(index = 2)\n"},
        {DEBUGOUT_NUMERIC, {"", "n", "", ""}, {L"", L"7", L"", L""}, true, " 12: DEBUGOUT n\n\t7\n"},
        {SET_VECTOR_ELEM, {"v", "2", "s", ""}, {L"", L"2", L"x", L""}, true, " 12: v(2) = s\n\t(2, x)\n"},
        {GET_VECTOR_ELEM, {"x", "v", "2", ""}, {L"y", L"", L"2", L""}, true, " 12: x = v(2)\n\t(2) -> y\n"},
        {SET_PARAMETER,
         {"", "\"p\"", "s", ""},
         {L"", L"p", L"q", L""},
         true,
         " 12: SET_PARAMETER(, \"p\", s)\n\t(p, q)\n"},
        // Escapes: controls but the tab, the backslash; values in UTF-8.
        {COPY,
         {"x\ny", "s\\t", "", ""},
         {L"\x07\t\x85\x2028\u00E9", L"a\r\v\\", L"", L""},
         true,
         " 12: x\\ny = s\\\\t\n\t(a\\r\\v\\\\) -> \\x07\t\\x85\\u2028\xC3\xA9\n"},
        {END_LOOP, {"", "", "", ""}, {L"", L"", L"", L""}, true, ""},
        {SKIPELSE, {"", "", "", ""}, {L"", L"", L"", L""}, true, ""},
    };
    // The command type name is added to the failure message because the rows share one assertion
    // and one line number, 12.
    for (const Case& c : cases)
        EXPECT_EQ(c.sExpected, DebugCommandText(MakeCommand(c.iType, 12), c.aNames, c.aValues, c.bBefore))
            << CommandTypeName(c.iType);

    // The second half checks the function that prints to stdout, so the output has to be captured
    // around both calls.
    testing::internal::CaptureStdout();
    const std::string names[4] = {"a", "b", "c", ""};
    const std::wstring values[4] = {L"5", L"2", L"3", L""};
    DebugOutputCommand(MakeCommand(ADD, 3), names, values, true);
    DebugOutputCommand(MakeCommand(END, 0), names, values, true);
    EXPECT_EQ("  3: a = b + c\n\t(2, 3) -> 5\n", testing::internal::GetCapturedStdout());
}

// One grammar that touches many sections, so a single listing covers them together. The order of
// the text matters: literals and commands are numbered as they are met, so moving a section shifts
// indexes in the expected listing. In the library line the final function is written before the
// initialising one, as the listing's FINALFUNC: fin and INITFUNC: init confirm.
const char* const kListed =
    "\\DESCRIPTION\nTest grammar\n"
    "\\OUTPUT_FIELDS DELIMITED \",\" \"'\"\n5 F1 First field\nF2\n"
    "\\SUGGESTED_DIVIDER 124\n"
    "\\VARIABLES\n10 s\nv()\n"
    "\\NUMERIC_VARIABLES\nn\n"
    "\\BOOLEAN_VARIABLES\nf\n"
    "\\GLOBAL_VARIABLES\n3 G\n"
    "\\TABLE T\nA=B\nC\n"
    "\\DLL \"libx.so\" ONLOADERROR CONTINUE fin init ZERO_ERROR\nCHARSET UTF8\n"
    "Ex ONLOADERROR CONTINUE ONINITERROR TO n RETURN \"q\" NONZERO_ERROR TO n Call\n"
    "\\SUB_GRAMMARS\nsub other.grm\n"
    "\\SUBROUTINE Sub(p) {\n}\n"
    "\\INITIALISE {\n}\n"
    "\\PRE_PARSE {\ns = Call(\"a\")\n}\n"
    "\\GRAMMAR\n"
    "W: WORD < DELIMITERS \" \"\n"
    "Tab: TABLE T ! TOLERATE DIFFS 1 CHAR_SET \"ab\" < DELIMITERS \"-\"\n"
    "Cz: \"z\" DELIMITERS \"-\"\n"
    "C: W?(F1, s) Tab ~21 DELIMITERS \"x\"\n"
    "{\nn = 1\n}\n";

TEST(Listing, OutputReadGrammar) {
    CGrammar g;
    ASSERT_EQ(0, ReadGrammarString(g, kListed).iCode);
    // Field F1 starts at 0 with size 5, so F2 starts at 5; having no size, it lists 0. All blocks
    // share one command list: Sub takes command 0, INITIALISE 1, PRE_PARSE 2 and 3, and the action
    // of token C 4 and 5. Literal 0 is the "q" of the library's RETURN, which pushes the "a"
    // passed to Call to literal 1. Tolerance rule 0 (None) and the variable @temp1 appear without
    // being declared, so DIFFS 1 becomes rule 1. The table entry C, which has no value, lists as
    // "C=".
    const std::string expected =
        "\nDESCRIPTION:\nTest grammar\n"
        "\nOUTPUT FIELDS\n[0]\t0\t5\tF1\tFirst field\n[1]\t5\t0\tF2\t\n"
        "\nOutput delimited by char: 44, TextQualifier char: 39\n"
        "\nInput suggested to be divided by char: 124\n"
        "TABLES:\n[0] Table: T\nA=B\nC=\n\n"
        "\nDLLS:\n[0] libx.so (ONLOADERROR: CONTINUE) UTF8\n\tINITFUNC: init (ZERO_ERROR)\n\tFINALFUNC: fin\n"
        "\nDLL FUNCTIONS:\n[0] Ex (Call) (dll# 0)  (ONLOADERROR: CONTINUE) (ONINITERROR: TO numvar #0 RETURN "
        "literal #0)"
        " (NONZERO_ERROR: TO numvar #0)\n"
        "\nTOLERANCE RULES:\n[0] None\n[1] Diffs\n"
        "\nSUB GRAMMARS:\n[0] other.grm\n"
        "\nVARIABLES:\n[0] s (size: 10)\n[1] @temp1 (size: 0)\n"
        "\nNUMERIC VARIABLES:\n[0] n\n"
        "\nBOOLEAN VARIABLES:\n[0] f\n"
        "\nVECTOR VARIABLES:\n[0] v\n"
        "\nGLOBAL VARIABLES:\n[0] G (size: 3)\n"
        "\nSUBROUTINES:\n[0] Sub - Command #0\n"
        "\nINITIALISE Command #1\n"
        "\nPRE_PARSE Command #2\n"
        "\nTOKEN DEFINITIONS:\n"
        "\n[0]\tW\nDELIMITERS:  \nWORD\n\tDelimBefore\n"
        "\n[1]\tTab\nDELIMITERS: -\nTABLE# 0\nCharSet:\tab\n\tDelimBefore\tTolerance(#1)\tScanFromEnd\n"
        "\n[2]\tCz\nDELIMITERS: -\nz\n\n"
        "\n[3]\tC\nDELIMITERS: x\nSubTokens:\tW?(F1, Var#0) Tab() \n\tAnyOrder 21\nCommand #4\n"
        "\nLiterals\n[0] q\n[1] a\n"
        "\nCommands\n"
        "[0] END (NONE -1, NONE -1, NONE -1, NONE -1)\n"
        "[1] END (NONE -1, NONE -1, NONE -1, NONE -1)\n"
        "[2] CALL (VARIABLE 0, LITERAL 1, FUNCTION 0, NONE -1)\n"
        "[3] END (NONE -1, NONE -1, NONE -1, NONE -1)\n"
        "[4] ASSIGN (NUMERICVAR 0, NUMBER 1, NONE -1, NONE -1)\n"
        "[5] END (NONE -1, NONE -1, NONE -1, NONE -1)\n";
    EXPECT_EQ(expected, CaptureFile([&](FILE* f) { g.OutputReadGrammar(f); }));

    // A header-only grammar ends after its output format and divider.
    CGrammar h;
    // Stopping after the header is reported as a nonzero code, so a caller must accept this code
    // as the normal end of a header read. What was read up to there stays in the grammar and can
    // be listed.
    ASSERT_EQ(ERR_GRAMMAR_HEADER_READ_END, ReadGrammarString(h, kListed, CGrammar::kHeaderRead).iCode);
    EXPECT_EQ(
        "\nDESCRIPTION:\nTest grammar\n"
        "\nOUTPUT FIELDS\n[0]\t0\t5\tF1\tFirst field\n[1]\t5\t0\tF2\t\n"
        "\nOutput delimited by char: 44, TextQualifier char: 39\n"
        "\nInput suggested to be divided by char: 124\n",
        CaptureFile([&](FILE* f) { h.OutputReadGrammar(f); }));
}

// Reads the grammar (a text, or the file of that path) and returns the
// warnings written for it.
std::string Warnings(const std::string& text, bool isPath = false) {
    // The steps must run in this order, as the check works on the finished grammar. EXPECT is used
    // because ASSERT needs a function returning void; after a failed step the helper goes on and
    // still returns the text it captured.
    CGrammar g;
    GrammarReader reader(g);
    EXPECT_EQ(0, reader.BeginRead(1, 0));
    if (isPath)
        EXPECT_EQ(0, reader.ReadGrammarFile(text.c_str(), false));
    else
        EXPECT_EQ(0, reader.ReadGrammarText("t.grm", text.data(), text.size()));
    EXPECT_EQ(0, reader.EndRead());
    return CaptureFile([&](FILE* f) { reader.CheckForWarnings(f); });
}

TEST(Warnings, UnusedDeclarations) {
    // Numbers in the warnings are zero-based declaration indexes. T is used by token X and U by
    // LOOKUP, which leaves V as table 2. JOIN names F2 and F3 directly and W fills F1, so F4 is
    // field 3. Variables t and u are assigned but not read, and that is enough to avoid a warning.
    // Y is token 2; Top is not reported although no token refers to it, being the last definition.
    EXPECT_EQ(
        "\nWARNINGS:\nTable #2 not used\nOutput Field #3 may not be used\nNumeric Variable #1 not used\n"
        "Boolean Variable #0 not used\nToken #2 not used\n\n",
        Warnings("\\OUTPUT_FIELDS DELIMITED 9\nF1\nF2\nF3\nF4\n"
                 "\\VARIABLES\ns\nt\nu\n\\NUMERIC_VARIABLES\nn\nm\n\\BOOLEAN_VARIABLES\nf\n"
                 "\\TABLE T\nA\n\\TABLE U\nB\n\\TABLE V\nC\n"
                 "\\GRAMMAR\nW: WORD\nX: TABLE T\nY: NUMBER\nC: W(F1)\n: X\nTop: C\n"
                 "{\ns = JOIN(F2, 2, \",\")\nt = JOIN(F3, n, \",\")\nu = LOOKUP(s, U)\nn = 1\n}\n"));
    // Covers the kinds missing from the first case, each declared once and so numbered 0. W is the
    // last token here and raises no warning.
    EXPECT_EQ(
        "\nWARNINGS:\nArray Variable #0 not used\nDLL function #0 not used\nSub Grammar #0 not used\n"
        "Subroutine #0 not used\n\n",
        Warnings("\\VARIABLES\nv()\n\\DLL lib.so\nFn\n\\SUB_GRAMMARS\nsg x.grm\n\\SUBROUTINE S {\n}\n"
                 "\\GRAMMAR\nW: WORD\n"));
    // Used ones are not reported; a grammar of one table token names only the
    // unused tables.
    EXPECT_EQ(
        "\nWARNINGS:\n\n",
        Warnings("\\VARIABLES\nv()\ns\n\\DLL lib.so\nFn\n\\SUB_GRAMMARS\nsg x.grm\n\\SUBROUTINE S {\n}\n"
                 "\\PRE_PARSE {\nS()\nv = sg(s)\ns = Fn(s)\n}\n"));
    EXPECT_EQ("\nWARNINGS:\nTable #1 not used\n\n",
              Warnings("\\TABLE T\nA\n\\TABLE U\nB\n\\GRAMMAR\nK: TABLE T\n"));
}

// In verbose mode EndRead itself writes the warnings to stdout. For a grammar with an encrypted
// section it writes a notice in their place, so the names and numbers of its declarations are not
// listed.
TEST(Warnings, EndOfReadWritesThem) {
    for (bool encrypted : {false, true}) {
        CGrammar g;
        GrammarReader reader(g);
        ASSERT_EQ(0, reader.BeginRead(1, GrammarReader::kDebugVerbose));
        std::string text = "\\TABLE T\nA\n";
        testing::internal::CaptureStdout();
        ASSERT_EQ(0, reader.ReadGrammarText("t.grm", text.data(), text.size()));
        // The flag is set by hand after the read and before EndRead, which is where it is looked
        // at. This spares the test from needing encrypted input.
        g.bHasEncryptedSection = encrypted;
        ASSERT_EQ(0, reader.EndRead());
        // The capture covers the read as well as its end, so the text may hold other verbose
        // output. That is why the checks search it instead of comparing the whole.
        std::string out = testing::internal::GetCapturedStdout();
        if (encrypted) {
            EXPECT_NE(std::string::npos, out.find("Grammar has an encrypted section\n")) << out;
            EXPECT_EQ(std::string::npos, out.find("WARNINGS")) << out;
        } else {
            EXPECT_NE(std::string::npos, out.find("\nWARNINGS:\nTable #0 not used\n\n")) << out;
        }
    }
}

// A bitwise CRC-64/WE, independent of the table-driven one.
unsigned long long ReferenceCrc(const std::vector<unsigned char>& bytes) {
    // The register starts with all bits set and is inverted at the end. With no input the two
    // cancel, so the result for an empty sequence is 0.
    unsigned long long crc = ~0ull;
    for (unsigned char b : bytes) {
        // The byte enters at the top of the register because this model works from the most
        // significant bit down. The cast comes first, since shifting a promoted int by 56 would be
        // undefined.
        crc ^= static_cast<unsigned long long>(b) << 56;
        // One step per bit: when the top bit is about to be shifted out, the polynomial is folded
        // in; otherwise the register is just shifted.
        for (int i = 0; i < 8; ++i)
            crc = (crc & (1ull << 63)) ? (crc << 1) ^ 0x42F0E1EBA9EA3693ull : crc << 1;
    }
    return ~crc;
}

// Begin starts a fresh sum, so one CRC64 object can serve for several, as the sub-grammar checks
// further down do.
unsigned long long Crc(const void* data, size_t length) {
    CRC64 crc = GrammarCrc();
    crc.Begin();
    crc.Add(data, length);
    return crc.End();
}

TEST(Checksum, Crc64) {
    // The digits 1 to 9 are the customary check input for CRC models. The length of 9 keeps the
    // string's terminating zero out of the sum.
    EXPECT_EQ(0x62EC59E3F1A4F00Aull, Crc("123456789", 9));
    EXPECT_EQ(0x048B813AF9F49702ull, Crc("abc", 3));
    EXPECT_EQ(ReferenceCrc({}), Crc("", 0));

    // A reflected model through the same class: CRC-64/XZ.
    CRC64 xz(64, 0x42F0E1EBA9EA3693ull, true, ~0ull, ~0ull, 1, 1);
    // The polynomial, initial value and final inversion equal those of the reference above, so the
    // different result for the same nine digits comes from the reflection.
    xz.Begin();
    xz.Add("123456789", 9);
    EXPECT_EQ(0x995DC9BBDF1939FAull, xz.End());

    // An empty list feeds only its end mark.
    CRC64 a = GrammarCrc(), b = GrammarCrc();
    a.Begin();
    b.Begin();
    // The end mark keeps neighbouring lists apart: without it, the lists {1}, {} and {}, {1} would
    // feed the same bytes.
    AddToCrcV(a, std::vector<unsigned int>());
    AddToCrc(b, kCrcListEnd);
    EXPECT_EQ(a.End(), b.End());
}

// Writes the most significant byte first, so 0x01020304 becomes 01 02 03 04 on any machine. The
// shift counter must be signed, or the test against 0 would never end the loop.
void Put32(std::vector<unsigned char>& out, unsigned int v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// The closing zero marks where a text ends, so "ab", "c" and "a", "bc" give different streams. An
// empty text still adds one byte.
void PutText(std::vector<unsigned char>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Fixes the order and width of what is fed to the checksum. A field added, moved or widened in the
// feed changes the checksum of existing grammars, and this test then fails.
TEST(Checksum, FeedOrderAndByteForms) {
    CGrammar g;
    ASSERT_EQ(0, ReadGrammarString(g, "\\PROPERTIES\nA=\"b\"\n\\GRAMMAR\nW: WORD\n").iCode);

    // The byte stream the checksum is defined by, built by hand.
    std::vector<unsigned char> s;
    Put32(s, 0);            // output format type
    s.push_back(0);         // delimiter
    s.push_back(0);         // qualifier
    // A missing block is stored as index -1, which is four FF bytes here. It cannot be mistaken
    // for a block that starts at command 0.
    Put32(s, 0xFFFFFFFFu);  // no initialise block
    Put32(s, 0xFFFFFFFFu);  // no finalise block
    Put32(s, kCrcListEnd);  // pre-parse
    Put32(s, kCrcListEnd);  // post-parse
    Put32(s, 3);            // token W: kind WORD
    s.push_back(0);         // repeat
    Put32(s, 0);            // min
    Put32(s, 0);            // max
    s.push_back(0);         // character, two bytes
    s.push_back(0);
    Put32(s, 0);  // table
    // W declares no delimiters, so the default set is what gets fed, as UTF-8 with its closing
    // zero.
    PutText(s, WideToUtf8(kDefaultDelimiters));
    for (int i = 0; i < 7; ++i) s.push_back(0);         // flags
    Put32(s, 0xFFFFFFFFu);                              // no action
    Put32(s, 0);                                        // tolerance
    Put32(s, 0);                                        // case
    Put32(s, kCrcListEnd);                              // sub-tokens
    Put32(s, kCrcListEnd);                              // token definitions
    // An empty list still feeds its end mark, so these six add 24 bytes.
    for (int i = 0; i < 6; ++i) Put32(s, kCrcListEnd);  // output fields to library functions
    // Rule 0 exists even though the grammar declares no tolerance. It feeds 20 bytes of numbers, 5
    // single bytes and 120 more bytes of numbers, 145 in all, before the list's end mark.
    for (int i = 0; i < 5; ++i) Put32(s, 0);            // tolerance rule 0
    for (int i = 0; i < 5; ++i) s.push_back(0);
    for (int i = 0; i < 30; ++i) Put32(s, 0);
    Put32(s, kCrcListEnd);                              // tolerance rules
    for (int i = 0; i < 6; ++i) Put32(s, kCrcListEnd);  // variables to subroutines
    // The property enters as name, equals sign and value; the quotes around b in the grammar text
    // are not part of it.
    PutText(s, "A=b");
    Put32(s, kCrcListEnd);  // properties
    Put32(s, kCrcListEnd);  // parameters
    EXPECT_EQ(ReferenceCrc(s), GrammarChecksum(g));

    // Sub-grammars: the checksum of a loaded one, then 0xFACEBEEF each.
    CGrammar h;
    // Without a callback the sub-grammar adds just the part end mark, so the checksum can still be
    // taken when it is not loaded.
    ASSERT_EQ(0, ReadGrammarString(h, "\\SUB_GRAMMARS\nsub x.grm\n").iCode);
    CRC64 crc = GrammarCrc();
    crc.Begin();
    AddGrammarToCrc(crc, h);
    AddToCrc(crc, kCrcPartEnd);
    EXPECT_EQ(crc.End(), GrammarChecksum(h));
    crc.Begin();
    AddGrammarToCrc(crc, h);
    AddToCrc(crc, 0x0102030405060708ull);
    AddToCrc(crc, kCrcPartEnd);
    // The callback receives the sub-grammar's index, stores its checksum in v and returns true to
    // have it fed ahead of the mark. The eight bytes of the sample value all differ, so a wrong
    // byte order would show.
    EXPECT_EQ(crc.End(), GrammarChecksum(h, [](size_t, unsigned long long& v) {
                  v = 0x0102030405060708ull;
                  return true;
              }));

    // Library sections: a version text when there is one.
    CGrammar l;
    // The first callback is left empty because this grammar has no sub-grammars; the second
    // supplies the version text for a library section by index.
    ASSERT_EQ(0, ReadGrammarString(l, "\\DLL lib.so\n").iCode);
    crc.Begin();
    AddGrammarToCrc(crc, l);
    AddToCrc(crc, "1.2.3.4");
    AddToCrc(crc, kCrcPartEnd);
    EXPECT_EQ(crc.End(), GrammarChecksum(l, {}, [](size_t) { return std::string("1.2.3.4"); }));
    // A null library handle gives an empty version text.
    EXPECT_EQ("", LibraryVersionText(nullptr));
}

TEST(Checksum, WhatChangesIt) {
    const std::string base =
        "\\DESCRIPTION\nOne\n\\TABLE T\nA=B\n\\VARIABLES\ns\n\\GRAMMAR\nW: WORD DELIMITERS \" \"\n"
        "\\PRE_PARSE {\ns = \"x\" # note\n}\n";
    // The read result is ignored on purpose, because the header-only call at the end of this test
    // ends with a nonzero code.
    auto checksum = [](const std::string& text, int flag = 1) {
        CGrammar g;
        ReadGrammarString(g, text, flag);
        return GrammarChecksum(g);
    };
    unsigned long long first = checksum(base);
    EXPECT_NE(0ull, first);
    EXPECT_EQ(first, checksum(base));
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = base;
        // If the text to replace is missing, find returns npos and replace throws, so a mistyped
        // fragment fails the test instead of comparing the unchanged grammar.
        text.replace(text.find(from), from.size(), to);
        return checksum(text);
    };
    // Descriptions and comments do not affect parsing and leave the checksum alone. Table values,
    // delimiters and literals do change it.
    EXPECT_EQ(first, changed("One", "Two"));
    EXPECT_EQ(first, changed("# note", "# other"));
    EXPECT_NE(first, changed("A=B", "A=C"));
    EXPECT_NE(first, changed("DELIMITERS \" \"", "DELIMITERS \"-\""));
    EXPECT_NE(first, changed("s = \"x\"", "s = \"y\""));
    // A grammar read for its header alone has checksum 0, which is why the full grammar above is
    // also checked to be nonzero.
    EXPECT_EQ(0ull, checksum("\\OUTPUT_FIELDS DELIMITED 9\nF\n\\TABLE T\n", CGrammar::kHeaderRead));
}

TEST(SampleGrammar, Compiles) {
    const std::string path = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";
    CGrammar g;
    GrammarResult r = ReadGrammarPath(g, path);
    ASSERT_EQ(0, r.iCode) << r.sExtra;
    // These counts and the command list below are tied to the sample grammar, so an edit to that
    // file has to be matched here.
    EXPECT_EQ(19u, g.vOutputFields.size());
    EXPECT_EQ(12u, g.vTables.size());
    // ASSERT is needed because back() on an empty vector is undefined. The last token definition
    // must allow nothing before or after it, so it has to cover the whole input.
    ASSERT_FALSE(g.vTokenDefs.empty());
    EXPECT_STREQ("Address", g.vTokenDefs.back().sName);
    EXPECT_TRUE(g.vTokenDefs.back().bNothingBefore && g.vTokenDefs.back().bNothingAfter);
    ASSERT_EQ(1u, g.vPreParse.size());
    ASSERT_EQ(1u, g.vPostParse.size());
    // The list holds the pre-parse block, then the post-parse block, each closed by END. Jump
    // counts are relative to the following command: the first two tests of the second block, at
    // its positions 0 and 1, jump 27 and 26 and both land on position 28, the IF_SAME on
    // OUTPUTFIELD 16. The SKIPELSE at position 18 reaches the same place with a jump of 9.
    // Inserting a command between a jump and its target therefore raises the count.
    EXPECT_EQ(
        "UPPERCASE INPUT -1, INPUT -1\n"
        "REPLACE INPUT -1, INPUT -1, LITERAL 0, LITERAL 1\n"
        "REPLACE INPUT -1, INPUT -1, LITERAL 2, LITERAL 3\n"
        "INNERTRIM INPUT -1, INPUT -1, LITERAL 1\n"
        "STRING_REPLACE INPUT -1, INPUT -1, LITERAL 4, LITERAL 2\n"
        "TRIM INPUT -1, INPUT -1, LITERAL 1\n"
        "END\n"
        "IF_NOT_SAME JUMP 27, OUTPUTFIELD 14, LITERAL 5\n"
        "IF_NOT_SAME JUMP 26, OUTPUTFIELD 15, LITERAL 5\n"
        "CONCAT VARIABLE 0, VARIABLE 4, LITERAL 2\n"
        "CONCAT_WITH_SPACE VARIABLE 0, VARIABLE 0, OUTPUTFIELD 15\n"
        "POS_IN_STRING NUMERICVAR 0, INPUT -1, VARIABLE 0, NUMBER 1\n"
        "IF_EQUAL JUMP 22, NUMERICVAR 0, NUMBER 0\n"
        "COPY VARIABLE 1, VARIABLE 4\n"
        "COPY VARIABLE 0, LITERAL 5\n"
        "POS_IN_STRING NUMERICVAR 0, VARIABLE 4, LITERAL 1, NUMBER 1\n"
        "IF_LESS JUMP 4, NUMBER 0, NUMERICVAR 0\n"
        "SUBTRACT NUMERICVAR 1, NUMERICVAR 0, NUMBER 1\n"
        "LEFT VARIABLE 1, VARIABLE 4, NUMERICVAR 1\n"
        "ADD NUMERICVAR 1, NUMERICVAR 0, NUMBER 1\n"
        "MID VARIABLE 0, VARIABLE 4, NUMERICVAR 1, NUMBER 99\n"
        "LOOKUP VARIABLE 2, VARIABLE 1, TABLE 3, TOLERANCE 0\n"
        "IF_NOT_SAME JUMP 3, VARIABLE 0, LITERAL 5\n"
        "LOOKUP OUTPUTFIELD 14, VARIABLE 1, TABLE 2, TOLERANCE 0\n"
        "CONCAT_WITH_SPACE OUTPUTFIELD 15, VARIABLE 0, OUTPUTFIELD 15\n"
        "SKIPELSE JUMP 9\n"
        "IF_NOT_SAME JUMP 3, VARIABLE 2, LITERAL 5\n"
        "CONCAT_WITH_SPACE OUTPUTFIELD 15, VARIABLE 1, OUTPUTFIELD 15\n"
        "COPY OUTPUTFIELD 14, LITERAL 5\n"
        "SKIPELSE JUMP 5\n"
        "CONCAT_WITH_SPACE VARIABLE 0, OUTPUTFIELD 14, OUTPUTFIELD 15\n"
        "LOOKUP VARIABLE 0, VARIABLE 0, TABLE 4, TOLERANCE 0\n"
        "IF_NOT_SAME JUMP 2, VARIABLE 0, LITERAL 5\n"
        "COPY OUTPUTFIELD 15, VARIABLE 0\n"
        "COPY OUTPUTFIELD 14, LITERAL 5\n"
        "IF_SAME JUMP 5, OUTPUTFIELD 16, LITERAL 5\n"
        "IF_NOT_SAME JUMP 4, OUTPUTFIELD 15, LITERAL 5\n"
        "LOOKUP VARIABLE 0, OUTPUTFIELD 15, TABLE 10, TOLERANCE 0\n"
        "IF_NOT_SAME JUMP 2, VARIABLE 0, LITERAL 5\n"
        "COPY OUTPUTFIELD 16, VARIABLE 0\n"
        "COPY OUTPUTFIELD 15, LITERAL 5\n"
        "MAKE_DELIMITED VARIABLE 0, OUTPUTFIELD_ARRAY 0, NUMBER 18, LITERAL 5\n"
        "IF_SAME JUMP 2, VARIABLE 0, LITERAL 5\n"
        "IF_SAME JUMP 1, OUTPUTFIELD 18, LITERAL 5\n"
        "COPY OUTPUTFIELD 18, INPUT -1\n"
        "END\n",
        CommandList(g));
    // Reads the file again through its own reader, as Warnings needs one to run the check. The
    // sample must declare nothing that it leaves unused.
    EXPECT_EQ("\nWARNINGS:\n\n", Warnings(path, true));
    EXPECT_NE(0ull, GrammarChecksum(g));
}

}  // namespace
