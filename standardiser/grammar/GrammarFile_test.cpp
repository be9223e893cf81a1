/*
 * Reads small grammars from memory and from files in scratch folders, and checks the return code,
 * the error text and the grammar that results. Most tests go through ReadGrammarString and
 * ReadGrammarPath, which return the code and error text together; the header test drives
 * GrammarReader itself. Texts in memory appear in errors as t.grm. Files must be written before
 * the read that opens or includes them, and each read fills a fresh CGrammar.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/strings/PathText.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

const char kSmallGrammar[] =
    "# a small grammar\n"
    "\\DESCRIPTION\n"
    "Test grammar\n"
    "\\OUTPUT_FIELDS\n"
    "10 Street EXTERNAL_NAME(\"StreetName\") the street\n"
    "5 Number\n"
    "\\PROPERTIES\n"
    "Country=\"NZ\"\n";

// Shared by both ways of reading. A failing ASSERT leaves only this function, not the calling
// test, but it guards the element accesses that follow it.
void ExpectSmallGrammar(const CGrammar& g) {
    EXPECT_STREQ("Test grammar", g.sDescription);
    ASSERT_EQ(2u, g.vOutputFields.size());
    EXPECT_STREQ("StreetName", g.vOutputFields[0].sExternalName);
    EXPECT_STREQ("the street", g.vOutputFields[0].sDescription);
    // Street takes 10 positions from 0, so Number starts at 10.
    EXPECT_EQ(10, g.vOutputFields[1].iStart);
    ASSERT_EQ(1u, g.vProperties.size());
    EXPECT_STREQ("Country=NZ", g.vProperties[0]);
    EXPECT_EQ(1, g.iReadFlag);
    ASSERT_EQ(1u, g.vToleranceRules.size());  // the empty rule 0
}

TEST(GrammarFiles, FromMemoryAndFromFile) {
    CGrammar fromText;
    GrammarResult r = ReadGrammarString(fromText, kSmallGrammar);
    ASSERT_EQ(0, r.iCode) << r.sExtra;
    ExpectSmallGrammar(fromText);
    EXPECT_STREQ("t.grm", fromText.sGrammarFile);

    std::string dir = ScratchDir("fromfile");
    WriteFile(dir + "/small.grm", kSmallGrammar);
    CGrammar fromFile;
    r = ReadGrammarPath(fromFile, dir + "/small.grm");
    ASSERT_EQ(0, r.iCode) << r.sExtra;
    ExpectSmallGrammar(fromFile);
    // The main file's path is kept as given, folder included.
    EXPECT_EQ(dir + "/small.grm", fromFile.sGrammarFile);

    CGrammar missing;
    r = ReadGrammarPath(missing, dir + "/none.grm");
    EXPECT_EQ(ERR_OPEN_GRAMMAR_FILE, r.iCode);
    // The open fails before any line is read, so the text is the bare path without a line number.
    EXPECT_EQ(dir + "/none.grm", r.sExtra);
}

TEST(GrammarFiles, ByteOrderMarks) {
    std::string dir = ScratchDir("bom");
    // The value is the bytes C3 A9. As UTF-8 they are one character, 3 * 64 + 41 = 233 or E9; read
    // byte by byte they stay two characters.
    const std::string body = "\\PROPERTIES\nP=\"\xC3\xA9\"\n";
    struct Case {
        const char* name;
        std::string content;
        int code;
        const char* value;
    } cases[] = {
        {"utf8.grm", "\xEF\xBB\xBF" + body, 0, "\xE9"},  // decoded as UTF-8
        {"ansi.grm", body, 0, "\xC3\xA9"},               // taken as Windows-1252
        {"le.grm", "\xFF\xFE\\PROPERTIES\n", ERR_GRAMMAR_UNICODE_FILE, nullptr},
        {"be.grm", "\xFE\xFF\\PROPERTIES\n", ERR_GRAMMAR_UNICODE_FILE, nullptr},
        {"one.grm", "#", 0, nullptr},
        {"empty.grm", "", 0, nullptr},
    };
    // The one-byte and empty inputs are shorter than the three-byte probe for a mark, so they
    // check that a short read is still taken as plain text.
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        WriteFile(path, c.content);
        // ReadGrammarFile and ReadGrammarText each have their own test for the marks, so every
        // case runs through both.
        for (int fromFile = 0; fromFile < 2; ++fromFile) {
            CGrammar g;
            GrammarResult r = fromFile ? ReadGrammarPath(g, path) : ReadGrammarString(g, c.content);
            EXPECT_EQ(c.code, r.iCode) << c.name << " " << r.sExtra;
            if (c.code == ERR_GRAMMAR_UNICODE_FILE) {
                EXPECT_EQ(fromFile ? path : "t.grm", r.sExtra) << c.name;
            }
            if (c.value) {
                char value[8];
                g.GetProperty("P", value, sizeof value);
                EXPECT_STREQ(c.value, value) << c.name;
            }
        }
    }
}

TEST(GrammarFiles, LineLengthsAndContinuation) {
    std::string dir = ScratchDir("lines");
    const std::string head = "\\DESCRIPTION\n";
    struct Case {
        std::string text;
        int code;
        std::string extraStart;
    } cases[] = {
        {head + std::string(1500, 'x') + "\n", 0, ""},
        {head + std::string(1500, 'x') + "\r\n#\r\n", 0, ""},
        {head + std::string(1501, 'x') + "\n", ERR_GRAMMAR_LINE_TOO_LONG, "t.grm(2):xxx"},
        {head + std::string(1000, 'x') + "\\\n" + std::string(501, 'y') + "\n", ERR_GRAMMAR_LINE_TOO_LONG,
         "t.grm(3):xxx"},
        {head + std::string(5000, 'x') + "\n", ERR_GRAMMAR_LINE_TOO_LONG, "t.grm(2):"},
        // A joined line counts every physical line; the error names the last.
        {"\\VARI\\\nABLES\n1 a\\\n\\\nb c\n", ERR_GRAMMAR_SYNTAX_ERROR, "t.grm(5):1 ab c"},
        // A backslash on the last line is dropped.
        {"\\DESCRIPTION\nabc\\", 0, ""},
    };
    for (const Case& c : cases) {
        for (int fromFile = 0; fromFile < 2; ++fromFile) {
            CGrammar g;
            GrammarResult r;
            if (fromFile) {
                WriteFile(dir + "/t.grm", c.text);
                r = ReadGrammarPath(g, dir + "/t.grm");
                std::string prefix = dir + "/";
                // Removes the folder so that file and memory reads compare with the same expected
                // start; a shortened folder does not match and stays.
                if (r.sExtra.compare(0, prefix.size(), prefix) == 0) r.sExtra.erase(0, prefix.size());
            } else {
                r = ReadGrammarString(g, c.text);
            }
            EXPECT_EQ(c.code, r.iCode) << c.text.substr(0, 40);
            // From a file the text starts with its folder, or, where that is
            // too long for the 255 characters, with a shortened one.
            const size_t at = r.sExtra.find(c.extraStart);
            // An empty extraStart is found at 0, so the successful cases pass here and are judged
            // by their code.
            EXPECT_TRUE(at == 0 || (fromFile && at != std::string::npos && r.sExtra[at - 1] == '/')) << r.sExtra;
            EXPECT_LE(r.sExtra.size(), 255u);
        }
    }
    CGrammar g;
    // The blank that begins the second line survives the join and separates the words.
    ASSERT_EQ(0, ReadGrammarString(g, "\\DESCRIPTION\nabc\\\n def\n").iCode);
    EXPECT_STREQ("abc def", g.sDescription);
    CGrammar g2;
    ASSERT_EQ(0, ReadGrammarString(g2, "\\DESCRIPTION\nabc\\").iCode);
    EXPECT_STREQ("abc", g2.sDescription);
}

TEST(GrammarFiles, ErrorDecoration) {
    std::string text;
    for (int i = 1; i < 12; ++i) text += "# line\n";
    text += "\\IF FOO\n";
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, text);
    EXPECT_EQ(ERR_GRAMMAR_DONTKNOW_PRE_IF, r.iCode);
    EXPECT_EQ("FOO. t.grm(12):\\IF FOO", r.sExtra);

    // Without detail text the decoration starts with the file.
    CGrammar g2;
    r = ReadGrammarString(g2, "\\VARIABLES\n  0 x\n");
    EXPECT_EQ(ERR_GRAMMAR_INVALID_LENGTH, r.iCode);
    // The two leading blanks are kept, because the error shows the whole line and not the text
    // after its white space.
    EXPECT_EQ("t.grm(2):  0 x", r.sExtra);

    // The line is shown after substitution, and the whole text stays within
    // 255 characters.
    CGrammar g3;
    // LEN becomes 0, which is what makes the length invalid. The full text would have 9 + 2 + 300
    // = 311 characters, so it has to be cut to 255.
    r = ReadGrammarString(g3, "\\DEFINE2 LEN 0\n\\VARIABLES\nLEN " + std::string(300, 'v') + "\n");
    EXPECT_EQ(ERR_GRAMMAR_INVALID_LENGTH, r.iCode);
    EXPECT_EQ(0u, r.sExtra.find("t.grm(3):0 vvv"));
    EXPECT_EQ(255u, r.sExtra.size());

    // The failing line is printed with the debug flags.
    CGrammar g4;
    testing::internal::CaptureStdout();
    r = ReadGrammarString(g4, "\\GRAMMAR junk\n", 1, GrammarReader::kDebugVerbose);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ERR_GRAMMAR_SYNTAX_ERROR, r.iCode);
    // The order shows the path through the reader: the name is printed before any line is read,
    // and the failing line comes last, from DecorateError.
    EXPECT_EQ("Reading file: t.grm\nJUNK: junk\n\\GRAMMAR junk\n", out);
}

TEST(GrammarFiles, HeaderOnlyRead) {
    // The first and third cases stop at a section that follows the output fields. In the second
    // the table and the variables come first and are passed over, so "0 bad" raises no error, and
    // the read runs to the end of the text and returns 0.
    struct Case {
        const char* text;
        int code;
        size_t fields;
    } cases[] = {
        {"\\OUTPUT_FIELDS\n5 A\n\\TABLE T\nX=Y\n", ERR_GRAMMAR_HEADER_READ_END, 1},
        {"\\TABLE T\nX=Y\n\\VARIABLES\n0 bad\n\\OUTPUT_FIELDS\n5 A\n5 B\n", 0, 2},
        {"\\DESCRIPTION\nd\n\\SUGGESTED_DIVIDER \",\"\n\\OUTPUT_FIELDS\n5 A\n\\GRAMMAR\n",
         ERR_GRAMMAR_HEADER_READ_END, 1},
    };
    for (const Case& c : cases) {
        CGrammar g;
        GrammarReader reader(g);
        // BeginRead has to come first, as it clears the grammar and sets the read flag that makes
        // this a header read.
        ASSERT_EQ(0, reader.BeginRead(CGrammar::kHeaderRead, 0));
        int rc = reader.ReadGrammarText("h.grm", c.text, std::strlen(c.text));
        EXPECT_EQ(c.code, rc) << c.text;
        // Ending a header read early must not be decorated like an error.
        EXPECT_STREQ("", reader.sExtraInfo) << c.text;
        EXPECT_EQ(c.fields, g.vOutputFields.size()) << c.text;
        EXPECT_TRUE(g.vTables.empty());
        EXPECT_TRUE(g.vVariables.empty());
    }
}

TEST(GrammarFiles, Includes) {
    std::string dir = ScratchDir("include");
    WriteFile(dir + "/inc.grm",
              "\\DEFINE FROMINC \"included\"\n"
              "\\OUTPUT_FIELDS\n"
              "5 IncField\n"
              "\\IF DEF NOTHING\n");  // left open: dropped at the end of the file
    // The bad line is the third, so its number differs from that of the \INCLUDE line in the main
    // file.
    WriteFile(dir + "/bad.grm", "# first\n\\VARIABLES\n0 x\n");
    WriteFile(dir + "/endif.grm", "\\ENDIF\n");
    // INCNAME is resolved through the define. MainField has no section line of its own and relies
    // on the one opened in inc.grm, and FROMINC is defined only there.
    WriteFile(dir + "/main.grm",
              "\\DEFINE INCNAME \"inc.grm\"\n"
              "\\INCLUDE INCNAME # comment\n"
              "7 MainField\n"
              "\\PROPERTIES\n"
              "P=FROMINC\n");
    CGrammar g;
    GrammarResult r = ReadGrammarPath(g, dir + "/main.grm");
    ASSERT_EQ(0, r.iCode) << r.sExtra;
    ASSERT_EQ(2u, g.vOutputFields.size());  // the section state carries over
    EXPECT_STREQ("MainField", g.vOutputFields[1].sName);
    EXPECT_EQ(dir + "/main.grm", g.sGrammarFile);
    char value[16];
    g.GetProperty("P", value, sizeof value);
    EXPECT_STREQ("included", value);

    // A failure inside an include lists the inner place first and then the \INCLUDE line. In the
    // last case X is not defined, so the include in the \ELSE branch is read, and its \ENDIF finds
    // no \IF of its own file.
    struct Case {
        const char* main;
        int code;
        std::string extra;
    } cases[] = {
        {"\\INCLUDE missing.grm\n", ERR_OPEN_GRAMMAR_FILE,
         dir + "/missing.grm. " + dir + "/m.grm(1):\\INCLUDE missing.grm"},
        {"#\n\\INCLUDE \"bad.grm\"\n", ERR_GRAMMAR_INVALID_LENGTH,
         dir + "/bad.grm(3):0 x. " + dir + "/m.grm(2):\\INCLUDE \"bad.grm\""},
        {"\\IF DEF X\n\\ELSE\n\\INCLUDE endif.grm\n\\ENDIF\n", ERR_GRAMMAR_PRE_ENDIF_WITHOUT_IF, ""},
    };
    for (const Case& c : cases) {
        WriteFile(dir + "/m.grm", c.main);
        CGrammar m;
        r = ReadGrammarPath(m, dir + "/m.grm");
        EXPECT_EQ(c.code, r.iCode) << c.main;
        if (!c.extra.empty()) {
            // The scratch folder can be long, so the expected text is shortened in the same way as
            // the reported one.
            EXPECT_EQ(FitPathsInText(c.extra, 255), r.sExtra) << c.main;
        }
    }
}

TEST(GrammarFiles, CircularAndDirectoryIncludes) {
    std::string dir = ScratchDir("circular");
    WriteFile(dir + "/a.grm", "\\INCLUDE b.grm\n");
    WriteFile(dir + "/b.grm", "\\INCLUDE a.grm\n");
    CGrammar g;
    GrammarResult r = ReadGrammarPath(g, dir + "/a.grm");
    EXPECT_EQ(ERR_GRAMMAR_CIRCULAR_RECURSION, r.iCode);
    // The folder, or a shortened one where the chain of files is long.
    EXPECT_EQ(0u, r.sExtra.find('/')) << r.sExtra;
    // The deepest file is named first, followed by the place of its \INCLUDE; each level on the
    // way out adds another, which fills all 255 characters.
    EXPECT_NE(std::string::npos, r.sExtra.find("/b.grm. ")) << r.sExtra;
    EXPECT_EQ(255u, r.sExtra.size());

    // A directory is no grammar file, also when named without a file.
    WriteFile(dir + "/c.grm", "\\INCLUDE\n");
    CGrammar g2;
    r = ReadGrammarPath(g2, dir + "/c.grm");
    EXPECT_EQ(ERR_OPEN_GRAMMAR_FILE, r.iCode);
    CGrammar g3;
    r = ReadGrammarPath(g3, dir);
    EXPECT_EQ(ERR_OPEN_GRAMMAR_FILE, r.iCode);
    // The main path is refused before reading, so no line is added to it.
    EXPECT_EQ(FitPathsInText(dir, 255), r.sExtra);
}

TEST(GrammarFiles, IncludeFromDefaultDirectory) {
    std::string dir = ScratchDir("defaultdir");
    // The shared file lies in a folder of its own, so it cannot be found beside the main grammar
    // and must come from the configured path.
    std::filesystem::create_directories(dir + "/lib");
    std::filesystem::create_directories(dir + "/main");
    WriteFile(dir + "/lib/shared.grm", "\\OUTPUT_FIELDS\n5 Shared\n");
    WriteFile(dir + "/main/main.grm", "\\INCLUDE shared.grm\n");
    // The setting has to be in place while the grammar is read, since the include is looked up
    // during the read.
    ScopedConfig config("defaultdir", ("StanRt/GrammarPath=" + dir + "/lib\n").c_str());
    CGrammar g;
    GrammarResult r = ReadGrammarPath(g, dir + "/main/main.grm");
    ASSERT_EQ(0, r.iCode) << r.sExtra;
    ASSERT_EQ(1u, g.vOutputFields.size());
    EXPECT_STREQ("Shared", g.vOutputFields[0].sName);
}

}  // namespace
