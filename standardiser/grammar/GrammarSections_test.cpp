/*
 * Reads small grammar texts and compares the error code and the parsed contents with what each
 * section should give. The table tests pair a text with an expected code and an optional check on
 * the resulting CGrammar, and RunGrammarCases goes through the rows; a nullptr check means that
 * only the code matters. OutputFormat loops over its own rows, because it compares the same three
 * fields each time. The global option test drives GrammarReader directly, since the settings it
 * looks at live in the reader and not in the grammar, and there BeginRead comes before
 * ReadGrammarText.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

using SectionCase = GrammarCase;

// Fixes what may follow a header and what may stand outside a section. Header names are
// case-sensitive, so \grammar is a syntax error. Blank and comment lines need no section, but a
// word does. \CASE_INSENSITIVE opens no section, which is why the v after it still lacks a header.
TEST(Sections, HeadersAndJunk) {
    const SectionCase cases[] = {
        {"\\GRAMMAR junk", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\GRAMMAR # comment", 0, nullptr},
        {"\\grammar", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\UNKNOWN", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"word", ERR_GRAMMAR_MISSING_HEADER, nullptr},
        {"  # comment\n\n   \n", 0, nullptr},
        {"\\VARIABLES\n   \nv\n", 0, [](const CGrammar& g) { EXPECT_EQ(1u, g.vVariables.size()); }},
        {"\\CASE_INSENSITIVE\nv\n", ERR_GRAMMAR_MISSING_HEADER, nullptr},
        {"\\CHARSET LATIN1", ERR_GRAMMAR_UNKNOWN_CHARSET, nullptr},
        {"\\PROPERTIES\n\\CHARSET UTF8\nP=\"\xC3\xA9\"\n\\CHARSET WINDOWS_1252\nQ=\"\xC3\xA9\"\n", 0,
         [](const CGrammar& g) {
             // The same two bytes are read under two charsets. As UTF8, C3 A9 is the one character
             // U+00E9 and comes back as the single byte E9. As WINDOWS_1252 it is two characters
             // and comes back unchanged. Finding Q at all also shows that \CHARSET leaves the
             // properties section open.
             char v[8];
             g.GetProperty("P", v, sizeof v);
             EXPECT_STREQ("\xE9", v);
             g.GetProperty("Q", v, sizeof v);
             EXPECT_STREQ("\xC3\xA9", v);
         }},
        {"\\CHARSET UTF8\n\\PROPERTIES\nP=\"\xC3(\"\n", ERR_GRAMMAR_INVALID_CHARACTER, nullptr},
        {"\\VARIABLES\n\\SUGGESTED_DIVIDER \"|\"\nv\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ('|', g.cSuggestedDivider);
             // The divider line stands between \VARIABLES and v, so a count of one shows that it
             // does not close the section.
             EXPECT_EQ(1u, g.vVariables.size());
         }},
        {"\\SUGGESTED_DIVIDER 124", 0, [](const CGrammar& g) { EXPECT_EQ('|', g.cSuggestedDivider); }},
        {"\\SUGGESTED_DIVIDER", ERR_GRAMMAR_EXPECTING_DIVIDER, nullptr},
        {"\\SUGGESTED_DIVIDER \"ab\"", ERR_GRAMMAR_EXPECTING_DIVIDER, nullptr},
        {"\\SUGGESTED_DIVIDER 256", ERR_GRAMMAR_EXPECTING_DIVIDER, nullptr},
        {"\\SUGGESTED_DIVIDER \"\\u0100\"", ERR_GRAMMAR_INVALID_CHARACTER, nullptr},
        {"\\TABLE Streets", 0, [](const CGrammar& g) { EXPECT_EQ(1u, g.vTables.size()); }},
        {"\\GRAMMAR\nStreet: WORD", 0, [](const CGrammar& g) { EXPECT_EQ(1u, g.vTokenDefs.size()); }},
        {"\\PRE_PARSE {\nx = 1\n}", ERR_GRAMMAR_INVALID_COMMAND_LINE, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);
}

// A description keeps the breaks between its lines, drops comment and blank lines, and is cut at
// 255 characters without an error.
TEST(Sections, Description) {
    std::string lines = "\\DESCRIPTION\n" + std::string(100, 'a') + "\n#comment\n" + std::string(100, 'b') +
                        "\n\n" + std::string(100, 'c') + "\n" + std::string(100, 'd') + "\n";
    CGrammar g;
    ASSERT_EQ(0, ReadGrammarString(g, lines).iCode);
    // The a's, the b's and their two newlines take 202 characters, which leaves 255 - 202 = 53 for
    // the c's and nothing for the d's.
    std::string expected = std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n" + std::string(53, 'c');
    EXPECT_EQ(expected, g.sDescription);
}

// Covers the three output formats and the forms in which a delimiter and a qualifier can be
// written: a quoted string, a character code or the name of a constant.
TEST(Sections, OutputFormat) {
    struct Case {
        // Text put after \OUTPUT_FIELDS. The checks also print it, so that a failure can be traced
        // to its row.
        const char* header;
        int code;
        // Expected iType: 0 for an empty header, 1 for DELIMITED and 2 for XML.
        int type;
        char delimiter;
        // Zero means that no qualifier was given. It must differ from the delimiter, and a
        // two-character string has its own error code, while the number 0 is a plain syntax error.
        char qualifier;
    } cases[] = {
        {"", 0, 0, 0, 0},
        {"XML", 0, 2, 0, 0},
        {"FIXED", ERR_GRAMMAR_SYNTAX_ERROR, 0, 0, 0},
        {"DELIMITED \",\"", 0, 1, ',', 0},
        {"DELIMITED 9", 0, 1, '\t', 0},
        {"DELIMITED \",\" \"'\"", 0, 1, ',', '\''},
        {"DELIMITED \",\" 34", 0, 1, ',', '"'},
        {"DELIMITED \"\\u20AC\"", 0, 1, '\x80', 0},
        {"DELIMITED \",\" \",\"", ERR_GRAMMAR_QUALIFIER_IS_DELIMITER, 0, 0, 0},
        {"DELIMITED \",,\"", ERR_GRAMMAR_EXPECTING_DELIMITER, 0, 0, 0},
        {"DELIMITED \"\"", ERR_GRAMMAR_EXPECTING_DELIMITER, 0, 0, 0},
        {"DELIMITED 0", ERR_GRAMMAR_EXPECTING_DELIMITER, 0, 0, 0},
        {"DELIMITED 300", ERR_GRAMMAR_EXPECTING_DELIMITER, 0, 0, 0},
        {"DELIMITED", ERR_GRAMMAR_EXPECTING_DELIMITER, 0, 0, 0},
        {"DELIMITED \"\\u0100\"", ERR_GRAMMAR_INVALID_CHARACTER, 0, 0, 0},
        {"DELIMITED \",\" \"ab\"", ERR_GRAMMAR_QUALIFIER_NOT_1_CHAR, 0, 0, 0},
        {"DELIMITED \",\" 0", ERR_GRAMMAR_SYNTAX_ERROR, 0, 0, 0},
        {"DELIMITED \",\" word", ERR_GRAMMAR_SYNTAX_ERROR, 0, 0, 0},
        {"DELIMITED TAB", 0, 1, '\t', 0},
    };
    for (const Case& c : cases) {
        CGrammar g;
        // The constants section comes first because the DELIMITED TAB row needs TAB to be defined
        // by the time the header is read.
        GrammarResult r =
            ReadGrammarString(g, std::string("\\CONSTANTS\nTAB=\"\\t\"\n\\OUTPUT_FIELDS ") + c.header);
        EXPECT_EQ(c.code, r.iCode) << c.header;
        // The zeros after the code in a failing row are padding, not expected values, so the
        // format is not compared.
        if (c.code) continue;
        EXPECT_EQ(c.type, g.oOutputFormat.iType) << c.header;
        EXPECT_EQ(c.delimiter, g.oOutputFormat.cDelimiter) << c.header;
        EXPECT_EQ(c.qualifier, g.oOutputFormat.cQualifier) << c.header;
    }
}

// Checks the braces around statement blocks, where each block starts in the shared command list,
// and which sections may be repeated.
TEST(Sections, StatementBlocks) {
    // Missing braces have two codes. \PRE_PARSE followed by a blank line or another header lacks
    // its opening brace, but \FINALISE as the very last text expects the code for a missing end.
    const SectionCase cases[] = {
        {"\\PRE_PARSE {\n}\n\\POST_PARSE\n{\n}\n\\PRE_PARSE { }", 0,
         [](const CGrammar& g) {
             // An empty block still stores one END command, so three blocks give three commands
             // and start at 0, 1 and 2.
             ASSERT_EQ(3u, g.vCommands.size());
             for (const Command& c : g.vCommands) EXPECT_EQ(END, c.iType);
             // \PRE_PARSE may be repeated, so its starts form a list. The post-parse block lies
             // between the two and takes index 1, which leaves 0 and 2 here.
             ASSERT_EQ(2u, g.vPreParse.size());
             EXPECT_EQ(0u, g.vPreParse[0]);
             EXPECT_EQ(2u, g.vPreParse[1]);
             ASSERT_EQ(1u, g.vPostParse.size());
             EXPECT_EQ(1u, g.vPostParse[0]);
         }},
        {"\\PRE_PARSE\n   \n", ERR_GRAMMAR_NO_BEGIN_COMMANDS, nullptr},
        {"\\PRE_PARSE\n\\GRAMMAR\n", ERR_GRAMMAR_NO_BEGIN_COMMANDS, nullptr},
        {"\\PRE_PARSE\n# comment\n{\n# inside\n} # closed\n\\VARIABLES\nv\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(1u, g.vVariables.size()); }},
        {"\\PRE_PARSE {\n} junk", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\PRE_PARSE {", ERR_GRAMMAR_NO_END_COMMANDS, nullptr},
        {"\\FINALISE", ERR_GRAMMAR_NO_END_COMMANDS, nullptr},
        {"\\INITIALISE {\n}\n\\FINALIZE {\n}\n", 0,
         [](const CGrammar& g) {
             // The S and Z spellings name the same section. Each of these two sections has a
             // single start index instead of a list, and a second block is a duplicate even when
             // it is spelled the other way.
             EXPECT_EQ(0, g.iInitialiseStart);
             EXPECT_EQ(1, g.iFinaliseStart);
         }},
        {"\\INITIALIZE {\n}\n\\INITIALIZE {\n}", ERR_GRAMMAR_DUPLICATE_INITIALISE, nullptr},
        {"\\INITIALISE {\n}\n\\INITIALIZE {\n}", ERR_GRAMMAR_DUPLICATE_INITIALISE, nullptr},
        {"\\FINALISE {\n}\n\\FINALISE {\n}", ERR_GRAMMAR_DUPLICATE_FINALISE, nullptr},
        {"\\SUBROUTINE S (a, b NUMERIC, c TABLE, d ARRAY) {\n}\n\\SUBROUTINE T()\n{\n}\n\\SUBROUTINE U\n{}",
         0,
         [](const CGrammar& g) {
             // A parameter with no type word is a constant string. STRING is not itself a type
             // word, so the row with (a STRING) fails where a comma or closing parenthesis was
             // expected.
             ASSERT_EQ(3u, g.vSubroutines.size());
             const Subroutine& s = g.vSubroutines[0];
             EXPECT_STREQ("S", s.sName);
             EXPECT_EQ(0, s.iStart);
             ASSERT_EQ(4u, s.vParameters.size());
             EXPECT_STREQ("b", s.vParameters[1].sName);
             EXPECT_EQ(SubroutineParameter::kConstString, s.vParameters[0].iType);
             EXPECT_EQ(SubroutineParameter::kConstNumeric, s.vParameters[1].iType);
             EXPECT_EQ(SubroutineParameter::kTable, s.vParameters[2].iType);
             EXPECT_EQ(SubroutineParameter::kArray, s.vParameters[3].iType);
             EXPECT_EQ(1, g.vSubroutines[1].iStart);
             EXPECT_TRUE(g.vSubroutines[1].vParameters.empty());
             // U has no parentheses and an empty block on one line, yet it still gets its own END
             // command: the starts are 0, 1 and 2.
             EXPECT_EQ(2, g.vSubroutines[2].iStart);
             EXPECT_EQ(3u, g.vCommands.size());
         }},
        {"\\SUBROUTINE S (a STRING) {\n}", ERR_GRAMMAR_MISSING_PARENTHESIS, nullptr},
        {"\\SUBROUTINE S (a", ERR_GRAMMAR_MISSING_PARENTHESIS, nullptr},
        {"\\SUBROUTINE S (a,,b) {\n}", ERR_GRAMMAR_NO_PARAMETER_NAME, nullptr},
        {"\\SUBROUTINE", ERR_GRAMMAR_NO_SUBROUTINE_NAME, nullptr},
        {"\\SUBROUTINE S {\n}\n\\SUBROUTINE S {\n}", ERR_GRAMMAR_DUPLICATE_SUBROUTINE, nullptr},
        {"\\VARIABLES\nS\n\\SUBROUTINE S {\n}", ERR_GRAMMAR_DUPLICATE_SUBROUTINE, nullptr},
        {"\\SUBROUTINE S (" + std::string(31, 'p') + ") {\n}", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);

    CGrammar g;
    // Read outside the table because a row's check receives only the grammar, not the result that
    // holds the message.
    GrammarResult r = ReadGrammarString(g, "\\SUBROUTINE Twice {\n}\n\\SUBROUTINE Twice {\n}");
    EXPECT_EQ(0u, r.sExtra.find("Twice. t.grm(3):"));
}

// Looks at reader state after each read, so the readers are used directly. Unknown options never
// fail a read here; the verbose flag only decides whether they are reported.
TEST(Sections, GlobalOptionsAndDelimiters) {
    CGrammar g;
    GrammarReader reader(g);
    ASSERT_EQ(0, reader.BeginRead(1, 0));
    const wchar_t* builtIn = reader.pDelimiters;
    EXPECT_EQ(74u, std::wcslen(builtIn));
    EXPECT_EQ(L'`', builtIn[0]);
    // Index 73 is the last of the 74 characters. An em dash there needs wide characters, which is
    // why the set is compared with wide literals.
    EXPECT_EQ(0x2014, builtIn[73]);
    const char text[] =
        "\\GLOBAL_OPTION TABLE CASE_INSENSITIVE\n"
        "\\GLOBAL_OPTION TABLE IGNORE_DUPLICATES\n"
        "\\GLOBAL_OPTION NO_DUPLICATE_TABLES\n"
        "\\GLOBAL_OPTION DEFAULT_TCASE TC\n"
        "\\GLOBAL_OPTION UNKNOWN_OPTION whatever\n"
        "\\GLOBAL_OPTION TABLE SOMETHING\n"
        "\\GLOBAL_OPTION DELIMITERS \" ,\"\n";
    // Must be in place before the text is read, because DEFAULT_TCASE names TC and gets its value
    // 3 from this define.
    reader.vDefines.push_back({"TC", "3"});
    // Two of the options above are unknown, and with flags 0 they must print nothing. GoogleTest
    // allows one stdout capture at a time, so this one has to be collected before the next begins.
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, reader.ReadGrammarText("g.grm", text, std::strlen(text)));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(reader.bCaseInsensitiveTables);
    EXPECT_EQ(Table::iDuplicatesIgnore, reader.iDefaultDuplicates);
    EXPECT_FALSE(reader.bDuplicateTablesAllowed);
    EXPECT_EQ(3, reader.iDefaultTitleCase);
    // The option replaces the built-in set instead of adding to it.
    EXPECT_STREQ(L" ,", reader.pDelimiters);

    // Warnings only in verbose reads.
    CGrammar g2;
    GrammarReader verbose(g2);
    ASSERT_EQ(0, verbose.BeginRead(1, GrammarReader::kDebugVerbose));
    const char warn[] = "\\GLOBAL_OPTION ODD x\n\\GLOBAL_OPTION TABLE WEIRD y\n";
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, verbose.ReadGrammarText("g.grm", warn, std::strlen(warn)));
    // The word TABLE moves into the prefix of the second warning, and only the rest of that line
    // is echoed.
    EXPECT_EQ(
        "Reading file: g.grm\nWARNING: Unknown GLOBAL_OPTION: ODD x\n"
        "WARNING: Unknown TABLE GLOBAL_OPTION: WEIRD y\n",
        testing::internal::GetCapturedStdout());

    // "\DELIMITERS" ends a section, except the grammar section.
    CGrammar g3;
    GrammarReader delimiters(g3);
    ASSERT_EQ(0, delimiters.BeginRead(1, 0));
    const char d1[] = "\\VARIABLES\n\\DELIMITERS \"-\"\n";
    ASSERT_EQ(0, delimiters.ReadGrammarText("g.grm", d1, std::strlen(d1)));
    // The section outlives the call to ReadGrammarText, so it can be inspected here and the same
    // reader can go on to the next text.
    EXPECT_EQ(GrammarReader::kSectionNone, delimiters.iSection);
    EXPECT_STREQ(L"-", delimiters.pDelimiters);
    const char d2[] = "\\GRAMMAR\n\\DELIMITERS \"+\"\n";
    ASSERT_EQ(0, delimiters.ReadGrammarText("g.grm", d2, std::strlen(d2)));
    EXPECT_EQ(GrammarReader::kSectionGrammar, delimiters.iSection);
    // The header needs a string after it; without one the read fails and does not fall back to a
    // default set.
    const char d3[] = "\\DELIMITERS";
    EXPECT_EQ(ERR_GRAMMAR_EXPECTING_CONSTANT, delimiters.ReadGrammarText("g.grm", d3, std::strlen(d3)));
}

// Each line gives a name and an optional file, and the names must not clash with each other or
// with variables.
TEST(Sections, SubGrammars) {
    const std::string longFile(256, 'f');
    // Both limits are tested from each side: 30 characters fit in a name and 31 do not, 255 fit in
    // a file name and 256 do not.
    const SectionCase cases[] = {
        {"\\DEFINE SUBFILE \"defined.grm\"\n\\DEFINE EMPTY\n\\SUB_GRAMMARS\n"
         "Plain other.grm\nAlone\nQuoted \"q u.grm\" # comment\nDefined SUBFILE\nEmptyDefine EMPTY\n",
         0,
         [](const CGrammar& g) {
             ASSERT_EQ(5u, g.vSubGrammars.size());
             EXPECT_STREQ("Plain", g.vSubGrammars[0].sName);
             EXPECT_STREQ("other.grm", g.vSubGrammars[0].sFile);
             // With no file on the line, the name serves as the file too.
             EXPECT_STREQ("Alone", g.vSubGrammars[1].sFile);
             EXPECT_STREQ("q u.grm", g.vSubGrammars[2].sFile);
             // SUBFILE is replaced by its defined text. EMPTY was defined without a value, so the
             // word itself stays as the file name.
             EXPECT_STREQ("defined.grm", g.vSubGrammars[3].sFile);
             EXPECT_STREQ("EMPTY", g.vSubGrammars[4].sFile);
             // Reading the section only records the name and file; no loader is attached yet.
             EXPECT_EQ(nullptr, g.vSubGrammars[0].pLoader);
         }},
        {"\\SUB_GRAMMARS\nA a.grm\nA b.grm", ERR_GRAMMAR_DUPLICATE_SUBGRAMMAR, nullptr},
        {"\\VARIABLES\nA\n\\SUB_GRAMMARS\nA a.grm", ERR_GRAMMAR_DUPLICATE_SUBGRAMMAR, nullptr},
        {"\\SUB_GRAMMARS\nA " + longFile, ERR_GRAMMAR_SUBGRAMMAR_TOO_LONG, nullptr},
        {"\\SUB_GRAMMARS\nA " + longFile.substr(1), 0, nullptr},
        {"\\SUB_GRAMMARS\n" + std::string(31, 'n'), ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\SUB_GRAMMARS\n" + std::string(30, 'n'), 0, nullptr},
        {"\\SUB_GRAMMARS\n\"x\"", ERR_GRAMMAR_EXPECTING_SUBGRAMMAR, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);
}

// Covers the short form of \DLL, with everything on the header line, the long form with lines of
// its own, and the function lines that follow.
TEST(Sections, Libraries) {
    // The name my.func is refused when it must double as the call name, but is fine as an export
    // name beside Call. In a clash with a variable, the later declaration decides the code:
    // duplicate function or duplicate variable.
    const SectionCase cases[] = {
        {"\\DLL sarvo\n\\DLL \"my lib\" ONLOADERROR CONTINUE Final Init ZERO_ERROR\n\\DLL lib3 . Init3\n", 0,
         [](const CGrammar& g) {
             ASSERT_EQ(3u, g.vLibrarySections.size());
             const DllDef& a = g.vLibrarySections[0];
             EXPECT_STREQ("sarvo", a.sLibraryName);
             EXPECT_TRUE(a.bFailOnLoadError);
             EXPECT_EQ(nullptr, a.pFinalFunction);
             EXPECT_EQ(nullptr, a.pInitFunction);
             EXPECT_EQ(DLL_NO_ERROR, a.iInitErrorType);  // no initialise function
             const DllDef& b = g.vLibrarySections[1];
             EXPECT_STREQ("my lib", b.sLibraryName);
             EXPECT_FALSE(b.bFailOnLoadError);
             EXPECT_STREQ("Final", b.pFinalFunction);
             EXPECT_STREQ("Init", b.pInitFunction);
             EXPECT_EQ(DLL_ZERO_ERROR, b.iInitErrorType);
             const DllDef& c = g.vLibrarySections[2];
             // The dot fills the position of the final function without naming one, so that Init3
             // can follow it.
             EXPECT_EQ(nullptr, c.pFinalFunction);
             EXPECT_STREQ("Init3", c.pInitFunction);
             // With an initialise function but no error word, a nonzero result counts as the
             // error.
             EXPECT_EQ(DLL_NONZERO_ERROR, c.iInitErrorType);
         }},
        {"\\DLL", ERR_GRAMMAR_NO_DLL_PATH, nullptr},
        {"\\DLL \"\"", ERR_GRAMMAR_NO_DLL_PATH, nullptr},
        {"\\DLL " + std::string(256, 'l'), ERR_GRAMMAR_DLL_TOO_LONG, nullptr},
        {"\\DLL " + std::string(255, 'l'), 0, nullptr},
        {"\\DLL lib ONLOADERROR MAYBE", ERR_GRAMMAR_EXPECTING_FAIL_OR_CONTINUE, nullptr},
        {"\\DLL lib\nFINALFUNC fin ONLOADERROR CONTINUE\nINITFUNC ini ONLOADERROR CONTINUE ZERO_ERROR "
         "CONTINUE\n"
         "CHARSET UTF8\n",
         0,
         [](const CGrammar& g) {
             // In the long form each function carries its own ONLOADERROR setting. The CONTINUE
             // after ZERO_ERROR is separate and clears bFailOnInitError.
             const DllDef& d = g.vLibrarySections[0];
             EXPECT_STREQ("fin", d.pFinalFunction);
             EXPECT_FALSE(d.bFinalRequired);
             EXPECT_STREQ("ini", d.pInitFunction);
             EXPECT_FALSE(d.bInitRequired);
             EXPECT_EQ(DLL_ZERO_ERROR, d.iInitErrorType);
             EXPECT_FALSE(d.bFailOnInitError);
             EXPECT_EQ(1, d.iCharset);
         }},
        {"\\DLL lib\nFINALFUNC\n", ERR_GRAMMAR_EXPECTING_DLL_FUNCTION, nullptr},
        {"\\DLL lib\nFINALFUNC a\nFINALFUNC b\n", ERR_GRAMMAR_DUPLICATE_FINALFUNC, nullptr},
        {"\\DLL lib fin ini\nINITFUNC b\n", ERR_GRAMMAR_DUPLICATE_INITFUNC, nullptr},
        {"\\DLL lib\nFINALFUNC a ONLOADERROR PERHAPS\n", ERR_GRAMMAR_EXPECTING_FAIL_OR_CONTINUE, nullptr},
        {"\\DLL lib\nCHARSET EBCDIC\n", ERR_GRAMMAR_UNKNOWN_CHARSET, nullptr},
        {"\\NUMERIC_VARIABLES\nn\n\\DLL wendle32\nCallPafFromStan\n"
         "pafCall ONERROR CONTINUE Call\n"
         "fn NONZERO_ERROR TO n RETURN \"x\" myFn ignored\n"
         "fn2 ONLOADERROR FAIL ONINITERROR TO n ZERO_ERROR RETURN \"y\" F2\n",
         0,
         [](const CGrammar& g) {
             ASSERT_EQ(4u, g.vLibraryFunctions.size());
             const DllFunction& a = g.vLibraryFunctions[0];
             EXPECT_STREQ("CallPafFromStan", a.pExportName);
             // A single name on the line is both the export name and the call name.
             EXPECT_STREQ("CallPafFromStan", a.sCallName);
             EXPECT_EQ(0, a.iLibrary);
             EXPECT_EQ(DllErrorAction::kFail, a.onLoadError.iMode);
             EXPECT_EQ(DLL_NONZERO_ERROR, a.iErrorType);
             const DllFunction& b = g.vLibraryFunctions[1];
             EXPECT_STREQ("Call", b.sCallName);
             // One ONERROR CONTINUE sets the action for all three stages: load, initialise and
             // call.
             EXPECT_EQ(DllErrorAction::kContinue, b.onLoadError.iMode);
             EXPECT_EQ(DllErrorAction::kContinue, b.onInitError.iMode);
             EXPECT_EQ(DllErrorAction::kContinue, b.onError.iMode);
             const DllFunction& c = g.vLibraryFunctions[2];
             EXPECT_STREQ("myFn", c.sCallName);
             EXPECT_EQ(DllErrorAction::kToAndReturn, c.onError.iMode);
             // An index, not a value: n is the first numeric variable, so 0. The returned text "x"
             // is likewise kept as an index into vLiterals. The word after myFn has no effect.
             EXPECT_EQ(0, c.onError.iNumericVariable);
             EXPECT_STREQ(L"x", g.vLiterals[static_cast<size_t>(c.onError.iLiteral)]);
             const DllFunction& d = g.vLibraryFunctions[3];
             EXPECT_STREQ("F2", d.sCallName);
             // Actions can also be set stage by stage. ZERO_ERROR here picks the error type, and
             // its RETURN applies to onError only.
             EXPECT_EQ(DllErrorAction::kTo, d.onInitError.iMode);
             EXPECT_EQ(DLL_ZERO_ERROR, d.iErrorType);
             EXPECT_EQ(DllErrorAction::kReturn, d.onError.iMode);
         }},
        {"\\NUMERIC_VARIABLES\nn\n\\DLL lib\nfn ONLOADERROR TO n\n", ERR_GRAMMAR_EXPECTING_ERR_ACTION,
         nullptr},
        {"\\DLL lib\nfn ZERO_ERROR\n", ERR_GRAMMAR_EXPECTING_ERR_ACTION, nullptr},
        {"\\DLL lib\nmy.func\n", ERR_GRAMMAR_INVALID_NAME, nullptr},
        {"\\DLL lib\nmy.func Call\n", 0, nullptr},
        {"\\DLL lib\n" + std::string(31, 'f') + "\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\DLL lib\nfn " + std::string(31, 'c') + "\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\DLL lib\nfn\nfn\n", ERR_GRAMMAR_DUPLICATE_DLL_FUNCTION, nullptr},
        {"\\VARIABLES\nv\n\\DLL lib\nexport v\n", ERR_GRAMMAR_DUPLICATE_DLL_FUNCTION, nullptr},
        {"\\DLL lib\nfn\n\\VARIABLES\nfn\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
