/*
 * Checks the INI store through its public calls: text or a file is read in, then looked up or
 * written out, and the codes, messages and bytes are compared. A table drives the line grammar,
 * and the other tests each take one area, such as options, escaping, files, typed getters or
 * section order. Each test builds its own IniFile objects, so nothing carries over between tests.
 * Options are set before reading because they act while lines are taken in.
 */
#include "builder/frame/IniFile.h"

#include <gtest/gtest.h>

#include "common/TestScratch.h"

namespace {

// One input and the code its reading must return. Rows that expect an error leave section null,
// which skips the lookup.
struct ParseCase {
    const char* text;
    int code;
    const char* section;  // where the entry is looked for (null: no check)
    const char* key;
    const char* value;
};

// All rows run with the default options. "[abc" has neither a closing bracket nor "=" and is
// refused, while "[a=b" falls back to an entry with the key "[a". In the row with Key and KEY the
// later 3 replaces 1.
const ParseCase kParseCases[] = {
    {"[S]\n  key  =  value  \n", 0, "S", "key", "value"},
    {"[ Streets ]\na=b\n", 0, "Streets", "a", "b"},
    {"[]\n", ERR_INIFILE_INVALID_LINE, nullptr, nullptr, nullptr},
    {"[   ]\n", ERR_INIFILE_INVALID_LINE, nullptr, nullptr, nullptr},
    {"[S]\nkey=value ; note\n", 0, "S", "key", "value ; note"},
    {"[S]\n   ; note\n   # note\nk=v\n", 0, "S", "k", "v"},
    {"[S]\n=value\n", ERR_INIFILE_INVALID_LINE, nullptr, nullptr, nullptr},
    {"[S]\nkey=\n", 0, "S", "key", ""},
    {"[S]\na=b=c\n", 0, "S", "a", "b=c"},
    {"[S]\n[abc\n", ERR_INIFILE_INVALID_LINE, nullptr, nullptr, nullptr},
    {"[S]\n[a=b\n", 0, "S", "[a", "b"},
    {"[S]\nno equals sign\n", ERR_INIFILE_INVALID_LINE, nullptr, nullptr, nullptr},
    {"k=v\n[S]\nx=y\n", ERR_INIFILE_LINE_OUTOF_SECTION, nullptr, nullptr, nullptr},
    {"[S]\nKey=1\nother=2\nKEY=3\n", 0, "s", "key", "3"},
    {"[S]\r\nk=v\r\n", 0, "S", "k", "v"},
};

TEST(IniFileTest, ParsesLinesAsTheGrammarSays) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.text);
        IniFile ini;
        std::string error;
        EXPECT_EQ(c.code, ini.ReadFromText(c.text, &error));
        if (c.code) {
            EXPECT_EQ(0u, error.find(IniFile::LookupError(c.code) + ": ")) << error;
        }
        if (c.section) {
            EXPECT_EQ(c.value, ini.GetString(c.section, c.key, "<missing>"));
        }
    }
}

// The message is the name of the code, a colon and the offending line. Section B comes after that
// line, so it is never created.
TEST(IniFileTest, ReadingStopsAtTheFirstBadLineAndKeepsWhatCameBefore) {
    IniFile ini;
    std::string error;
    EXPECT_EQ(ERR_INIFILE_INVALID_LINE, ini.ReadFromText("[A]\nx=1\nbad line\n[B]\ny=2\n", &error));
    EXPECT_EQ("ERR_INIFILE_INVALID_LINE: bad line", error);
    EXPECT_EQ("1", ini.GetString("A", "x"));
    EXPECT_FALSE(ini.HasSection("B"));
}

TEST(IniFileTest, OptionsChangeTrimmingOutsideLinesAndDuplicates) {
    IniFile untrimmed;
    // Without trimming the value keeps its blanks, yet the entry is still found as "key": blanks
    // around keys are dropped either way.
    untrimmed.TrimBlanks = false;
    ASSERT_EQ(0, untrimmed.ReadFromText("[S]\n  key  =  value  \n[T] \nk=v\n"));
    EXPECT_EQ("  value  ", untrimmed.GetString("S", "key"));
    EXPECT_EQ("v", untrimmed.GetString("T", "k"));  // blanks after a header never count

    IniFile outside;
    outside.AllowLinesOutsideSections = true;
    ASSERT_EQ(0, outside.ReadFromText("k=v\n[S]\nx=y\n"));
    EXPECT_EQ("v", outside.GetString("", "k"));

    IniFile appended;
    appended.AppendDuplicateKeys = true;
    ASSERT_EQ(0, appended.ReadFromText("[S]\nk=1\nk=2\n"));
    EXPECT_EQ("1\n2", appended.GetString("S", "k"));

    // The second a=3 changes an entry that exists. With MoveChangedKeysToEnd off it keeps its
    // place (a, b); by default it moves behind b (b, a).
    IniFile inPlace;
    inPlace.MoveChangedKeysToEnd = false;
    ASSERT_EQ(0, inPlace.ReadFromText("[S]\na=1\nb=2\na=3\n"));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), inPlace.FindSection("S")->GetKeys());

    IniFile moved;
    ASSERT_EQ(0, moved.ReadFromText("[S]\na=1\nb=2\na=3\n"));
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), moved.FindSection("S")->GetKeys());
}

// A repeated header opens a second section A instead of joining the first, and SetString reaches
// the first. Line breaks and tabs are written as %0a and %09, but a lone % is left as it is, and
// reading does not undo the escapes.
TEST(IniFileTest, WritesEscapedValuesBothSectionsAndNoEmptyOnes) {
    IniFile ini;
    ASSERT_EQ(0, ini.ReadFromText("[A]\nx=1\n[Empty]\n[A]\ny=2\n"));
    ini.SetString("A", "text", "two\nlines\tand 100%");
    EXPECT_EQ("[A]\nx=1\ntext=two%0alines%09and 100%\n\n[A]\ny=2\n\n", ini.ToString());
    EXPECT_EQ("1", ini.GetString("A", "x"));
    EXPECT_EQ("", ini.GetString("A", "y"));  // lookups reach the first section of the name

    // Read back, the escape stays as written.
    IniFile again;
    ASSERT_EQ(0, again.ReadFromText(ini.ToString()));
    EXPECT_EQ("two%0alines%09and 100%", again.GetString("A", "text"));
}

TEST(IniFileTest, FileRoundTripKeepsTheByteOrderMark) {
    TestScratch scratch;
    for (bool bom : {true, false}) {
        SCOPED_TRACE(bom);
        std::string in = scratch.Write("in.ini", std::string(bom ? "\xEF\xBB\xBF" : "") + "[S]\nk=v\n");
        IniFile ini;
        ASSERT_EQ(0, ini.Read(in.c_str()));
        EXPECT_EQ(bom, ini.HasByteOrderMark());
        EXPECT_EQ(in, ini.GetPath());
        std::string out = scratch.Path("out.ini");
        ASSERT_EQ(0, ini.Write(out.c_str()));
        // The extra line end is the blank line that Write puts after a section.
        EXPECT_EQ(TestScratch::ReadAll(in) + "\n", TestScratch::ReadAll(out));
    }
}

// /dev/full can be opened but fails writes with ENOSPC. So short a text may sit in the stdio
// buffer until the flush or close, so Write has to check those too.
TEST(IniFileTest, FailuresToOpenAndToWriteGive1993) {
    IniFile ini;
    ini.SetString("S", "k", "v");
    std::string error;
    EXPECT_EQ(ERR_INIFILE_OPEN, ini.Read("/nonexistent/x.ini", &error));
    EXPECT_NE(std::string::npos, error.find(". Error in opening /nonexistent/x.ini")) << error;
    // A full disk: the write is never reported as done.
    error.clear();
    EXPECT_EQ(ERR_INIFILE_OPEN, ini.Write("/dev/full", &error));
    EXPECT_NE(std::string::npos, error.find("No space left")) << error;
    EXPECT_EQ("IniFile error 1993", IniFile::LookupError(1993));
}

TEST(IniFileTest, LongLinesArePiecesFromAFileAndRefusedFromText) {
    TestScratch scratch;
    // The file reader takes at most 4095 bytes at a time: "k=" with 4093 x, then the remaining
    // 905. The text reader refuses the whole line instead, but still takes one of 4096 bytes, as
    // the last check shows.
    std::string line = "k=" + std::string(4998, 'x');  // 5000 bytes
    std::string path = scratch.Write("long.ini", "[S]\n" + line + "\n");
    IniFile fromFile;
    std::string error;
    // The second piece (905 bytes of x) has no "=".
    EXPECT_EQ(ERR_INIFILE_INVALID_LINE, fromFile.Read(path.c_str(), &error));
    EXPECT_EQ(4093u, fromFile.GetString("S", "k").size());

    IniFile fromText;
    EXPECT_EQ(ERR_INIFILE_LINE_TOOLONG, fromText.ReadFromText("[S]\n" + line + "\n", &error));
    EXPECT_EQ("ERR_INIFILE_LINE_TOOLONG", error);
    EXPECT_EQ(0, fromText.ReadFromText("[S]\nk=" + std::string(4094, 'y') + "\n"));
}

TEST(IniFileTest, TypedGettersAndTheBufferForm) {
    IniFile ini;
    ASSERT_EQ(0, ini.ReadFromText("[S]\nyes=YES\ntrue=true\none=1\ny=y\non=On\nno=no\nnum=12abc\nneg= -7\n"
                                  "x=x\nd=2.5e1\nten=0123456789\n"));
    // yes, true and 1 are asked with the default false, and no with the default true, so a getter
    // that merely returned its default would fail here.
    EXPECT_TRUE(ini.GetBool("S", "yes", false));
    EXPECT_TRUE(ini.GetBool("S", "true", false));
    EXPECT_TRUE(ini.GetBool("S", "one", false));
    EXPECT_FALSE(ini.GetBool("S", "y", false));
    EXPECT_TRUE(ini.GetBool("S", "on", true));
    EXPECT_FALSE(ini.GetBool("S", "no", true));
    EXPECT_EQ(12, ini.GetInt("S", "num", 0));
    EXPECT_EQ(-7, ini.GetInt("S", "neg", 0));
    EXPECT_EQ(99, ini.GetInt("S", "x", 99));
    EXPECT_EQ(99, ini.GetInt("Missing", "num", 99));
    EXPECT_DOUBLE_EQ(25.0, ini.GetDouble("S", "d", 0));

    char buffer[16];
    // The value has 10 characters and needs 11 bytes. Size 10 returns 11 and keeps 9 characters
    // plus the terminator; size 11 fits and returns 0. With size 0 not even an empty default fits,
    // hence the 1 below.
    EXPECT_EQ(11, ini.GetString("S", "ten", buffer, 10, nullptr));
    EXPECT_STREQ("012345678", buffer);
    EXPECT_EQ(0, ini.GetString("S", "ten", buffer, 11, nullptr));
    EXPECT_STREQ("0123456789", buffer);
    EXPECT_EQ(1, ini.GetString("Missing", "k", buffer, 0, nullptr));
    EXPECT_EQ(0, ini.GetString("Missing", "k", buffer, 5, nullptr));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0, ini.GetString("S", "missing", buffer, 5, "def"));
    EXPECT_STREQ("def", buffer);
}

// From A, B, C, setting in C gives C, A, B. Setting in A puts it behind C, where it already
// stands, and the second change to C moves nothing. Unused B stays last.
TEST(IniFileTest, OrderedModeBringsUsedSectionsToTheFront) {
    IniFile ini;
    ASSERT_EQ(0, ini.ReadFromText("[A]\na=1\n[B]\nb=1\n[C]\nc=1\n"));
    ini.BeginOrderedSections();
    ini.SetString("C", "c", "2");
    ini.SetString("A", "a", "2");
    ini.SetString("C", "x", "3");
    EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), ini.GetSectionNames());
}

TEST(IniFileTest, ReadFlagsAndUnaccessedEntries) {
    IniFile ini;
    ASSERT_EQ(0, ini.ReadFromText("[A]\nused=1\nunused=2\n[B]\nseen=3\n"));
    // Only this call marks an entry, so "seen" is still listed although it was looked up twice.
    ini.FindSection("A")->FindEntry("USED");
    ini.GetString("B", "seen");  // getters leave the flag alone
    ini.FindSection("B")->LookupEntry("seen");
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ini.ShowUnaccessedEntries(out, "Warning. The following entries were not used");
    // The stream must be closed before text is compared, since open_memstream sets the pointer
    // only on flush or close. The buffer then belongs to the caller.
    fclose(out);
    EXPECT_STREQ("Warning. The following entries were not used\n[A]\nunused=2\n[B]\nseen=3\n", text);
    free(text);
}

TEST(IniFileTest, SectionEditingAndPrefixes) {
    IniFile ini;
    IniSection* s = ini.AddSection("Fields");
    s->SetString("Field1", "a");
    s->SetString("field2", "b");
    s->SetString("Other", "c");
    s->SetInt("n", 42);
    s->SetLong("l", -5L);
    s->SetDouble("d", 0.5);
    s->SetBool("b", true);
    s->SetChar("c", ',');
    // AppendValue joins with a line break, giving "c\nd".
    s->AppendValue("Other", "d");
    EXPECT_EQ((std::vector<std::string>{"Field1", "field2"}), s->GetKeysWithPrefix("FIELD"));
    EXPECT_EQ((std::vector<std::wstring>{L"Field1", L"field2"}), s->GetKeysWithPrefix(std::wstring(L"fie")));
    EXPECT_EQ("c\nd", s->GetString("other"));
    EXPECT_EQ("42|-5|0.5|True|,", s->GetString("n") + "|" + s->GetString("l") + "|" + s->GetString("d") + "|" +
                                      s->GetString("b") + "|" + s->GetString("c"));
    EXPECT_EQ(2, s->DeleteEntriesWithPrefix("field"));
    EXPECT_EQ(0, s->DeleteEntriesWithPrefix("zzz"));
    ini.DeleteEntry("Fields", "n");
    EXPECT_FALSE(ini.HasEntry("Fields", "n"));
    ini.DeleteSection("FIELDS");
    EXPECT_EQ(0u, ini.SectionCount());
}

TEST(IniFileTest, WideFormsConvertAtTheBoundary) {
    IniFile ini;
    ini.SetString(std::wstring(L"Straße"), std::wstring(L"Schlüssel"), std::wstring(L"Wert ä"));
    // The literal is split after \x9F because the next letter, e, is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ("Wert \xC3\xA4", ini.GetString("Stra\xC3\x9F" "e", "Schl\xC3\xBC" "ssel"));
    // Only ASCII letters fold, so ß and ü must be spelled as stored.
    EXPECT_EQ(L"Wert ä", ini.GetString(std::wstring(L"STRAßE"), std::wstring(L"SCHLüSSEL")));
    // Bytes that are no UTF-8 come back one code point each.
    ASSERT_EQ(0, ini.ReadFromText("[W]\nk=caf\xE9\n"));
    EXPECT_EQ(std::wstring(L"caf\u00E9"), ini.GetString(std::wstring(L"W"), std::wstring(L"k")));
    EXPECT_EQ((std::vector<std::wstring>{L"Straße", L"W"}), ini.GetSectionNamesW());
}

}  // namespace
