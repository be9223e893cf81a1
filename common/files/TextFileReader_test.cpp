/*
 * Checks the text reader and writers against real files in a scratch folder, comparing exact bytes
 * and fields. Most reading tests go through ReadAll, which sets the layout, opens the file and
 * collects records until none is left; the line-length test calls ReadLineAnsi directly to see its
 * truncated flag. UTF-16 input and expected output are built by a helper of the tests' own, so the
 * code under test does not supply its own expected bytes.
 */
#include "common/files/TextFileReader.h"

#include <gtest/gtest.h>

#include "common/TestScratch.h"

namespace {

// What one pass over a file gave: the header's names, empty when no header was asked for, and the
// records in file order.
struct Read {
    std::vector<std::wstring> names;
    std::vector<std::vector<std::wstring>> records;
};

// A failed open is reported but does not stop the helper: ReadRecord then returns false at once
// and the records stay empty.
Read ReadAll(const std::string& path, int encoding, char delimiter, char qualifier, bool header) {
    TextFileReader reader;
    reader.encoding = encoding;
    reader.delimiter = delimiter;
    reader.qualifier = qualifier;
    reader.fieldNamesOnFirstLine = header;
    Read out;
    EXPECT_EQ(reader.Open(path.c_str(), out.names), 0);
    std::vector<std::wstring> fields;
    while (reader.ReadRecord(fields)) out.records.push_back(fields);
    return out;
}

// Encodes the low 16 bits of each character and adds no mark, so cases put one in front
// themselves. U+4E2D becomes 2D 4E when little is set, otherwise 4E 2D.
std::string Utf16(const std::wstring& text, bool little) {
    std::string s;
    for (wchar_t c : text) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        s += little ? lo : hi;
        s += little ? hi : lo;
    }
    return s;
}

// Each case holds a header and one record. Among them are a lone EB byte in UTF-8 that reads as
// U+00EB, a big-endian last line without a line feed, and a little-endian file without a mark,
// whose first two bytes must be read again as text.
TEST(TextFileReader, EncodingsAndMarks) {
    TestScratch scratch;
    struct Case {
        const char* name;
        std::string bytes;
        int encoding;
        std::wstring first;
    } cases[] = {
        {"utf8bom", "\xEF\xBB\xBFName,Street\r\nZo\xC3\xAB,1 A St\n", kTextUtf8Bom, L"Zo\u00EB"},
        {"utf8nobom", "Name,Street\nZo\xC3\xAB,1 A St\n", kTextUtf8, L"Zo\u00EB"},
        {"utf8bad", "Name,Street\nZo\xEB,1 A St\n", kTextUtf8, L"Zo\u00EB"},
        // Encoding 0 skips nothing: the mark's bytes are Windows-1252 letters.
        {"ansi", "\xEF\xBB\xBFName,Street\nZo\xEB,1 A St\n", kTextAnsi, L"Zo\u00EB"},
        {"le", "\xFF\xFE" + Utf16(L"Name,Street\r\nZo\u00EB,1 A St\r\n", true), kTextUtf16LE, L"Zo\u00EB"},
        {"be", "\xFE\xFF" + Utf16(L"Name,Street\nZo\u4E2D,1 A St", false), kTextUtf16BE, L"Zo\u4E2D"},
        {"lenomark", Utf16(L"Name,Street\nab,1 A St\n", true), kTextUtf16LE, L"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = ReadAll(scratch.Write(c.name, c.bytes), c.encoding, ',', '"', true);
        // The three mark bytes stay in front of the first name, as EF, BB and BF are letters or
        // signs in Windows-1252.
        std::wstring firstName = c.encoding == kTextAnsi ? L"\u00EF\u00BB\u00BFName" : L"Name";
        ASSERT_EQ(r.names.size(), 2u);
        EXPECT_EQ(r.names[0], firstName);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records[0][0], c.first);
        EXPECT_EQ(r.records[0][1], L"1 A St");
    }
}

TEST(TextFileReader, LongLinesAreCutAndMarked) {
    TestScratch scratch;
    // 4095 bytes fill a 4096-byte buffer before the line feed is seen, so even the line that fits
    // exactly counts as truncated; 5000 bytes lose their last 905.
    std::string exact(4095, 'x'), longer(5000, 'y');
    std::string path = scratch.Write("long.txt", exact + "\n" + longer + "\nshort\r\nlast");
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    char buffer[4096];
    bool truncated = false;
    ASSERT_TRUE(ReadLineAnsi(buffer, sizeof buffer, f, truncated));
    EXPECT_EQ(std::string(buffer), exact);
    EXPECT_TRUE(truncated);
    // Starts at the longer line, not at an empty one, because the call before also consumed the
    // line feed it had not stored.
    ASSERT_TRUE(ReadLineAnsi(buffer, sizeof buffer, f, truncated));
    EXPECT_EQ(std::string(buffer), longer.substr(0, 4095));
    EXPECT_TRUE(truncated);
    ASSERT_TRUE(ReadLineAnsi(buffer, sizeof buffer, f, truncated));
    EXPECT_EQ(std::string(buffer), "short");
    EXPECT_FALSE(truncated);
    // The file ends without a line feed, which sets the flag although no text was lost.
    ASSERT_TRUE(ReadLineAnsi(buffer, sizeof buffer, f, truncated));
    EXPECT_EQ(std::string(buffer), "last");
    EXPECT_TRUE(truncated);
    EXPECT_FALSE(ReadLineAnsi(buffer, sizeof buffer, f, truncated));
    fclose(f);
}

TEST(TextFileReader, NulByteDoesNotSwallowTheNextLine) {
    TestScratch scratch;
    // The length is given because a string built from the literal alone would end at the NUL.
    Read r = ReadAll(scratch.Write("nul.txt", std::string("a\0b,c\nd,e\n", 10)), kTextAnsi, ',', 0, false);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0][0], L"a b");
    EXPECT_EQ(r.records[1][0], L"d");
}

TEST(TextFileReader, QualifiedLineBreaksJoinRecords) {
    TestScratch scratch;
    // The first line leaves its qualifier open, so the second is joined to it with the line feed
    // kept inside the field.
    Read r = ReadAll(scratch.Write("q.txt", "\"a\nb\",c\nd,e\n\"open\nf\n"), kTextAnsi, ',', '"', false);
    // The record whose qualifier never closes at the end of the file is dropped.
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0], (std::vector<std::wstring>{L"a\nb", L"c"}));
    EXPECT_EQ(r.records[1], (std::vector<std::wstring>{L"d", L"e"}));

    // A qualifier that never closes stops joining past 4095 characters.
    std::string many = "\"x";
    // The text starts with 2 characters and each joined line adds 3. After 1364 lines it has 4094,
    // still within 4095, so one more is read; at 4097 joining stops. The other 1635 lines are
    // records of their own.
    for (int i = 0; i < 3000; ++i) many += "\nzz";
    r = ReadAll(scratch.Write("open.txt", many + "\n"), kTextAnsi, ',', '"', false);
    // "x" and 1365 lines of "zz" make one record; the lines after it are records of their own.
    ASSERT_EQ(r.records.size(), 1u + 3000 - 1365);
    EXPECT_EQ(r.records[1], std::vector<std::wstring>{L"zz"});
}

// U+00E9 exists in Windows-1252 as E9, while U+4E2D does not and becomes a question mark. For the
// unknown encoding both writers write nothing, so the file stays empty.
TEST(TextFileReader, WritersByEncoding) {
    TestScratch scratch;
    struct Case {
        int encoding;
        std::string bytes;
    } cases[] = {
        {kTextAnsi, "a\xE9?\n"},
        {kTextUtf8, "a\xC3\xA9\xE4\xB8\xAD\n"},
        {kTextUtf8Bom, "\xEF\xBB\xBF" "a\xC3\xA9\xE4\xB8\xAD\n"},
        {kTextUtf16LE, "\xFF\xFE" + Utf16(L"a\u00E9\u4E2D\n", true)},
        {kTextUtf16BE, "\xFE\xFF" + Utf16(L"a\u00E9\u4E2D\n", false)},
        {kTextUnknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string path = scratch.Path("w" + std::to_string(c.encoding));
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        WriteByteOrderMark(f, c.encoding);
        WriteTextLine(f, L"a\u00E9\u4E2D\n", c.encoding);
        // Closing flushes the buffered bytes, which must happen before the file is read back.
        fclose(f);
        std::ifstream in(path, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, c.bytes);
    }
}

TEST(TextFileReader, MissingFileAndUnknownEncoding) {
    TestScratch scratch;
    TextFileReader reader;
    std::vector<std::wstring> names;
    EXPECT_EQ(reader.Open(scratch.Path("none").c_str(), names), ERR_TEXTFILE_OPEN);
    reader.delimiter = ',';
    // The same reader is used again after the failed open. Its encoding is still the default
    // kTextUnknown, which Open accepts; the first ReadRecord then reports the end although the
    // file has text.
    EXPECT_EQ(reader.Open(scratch.Write("u.txt", "a,b\n").c_str(), names), 0);
    EXPECT_FALSE(reader.ReadRecord(names));
    TextFileReader copy(reader);
    EXPECT_EQ(copy.delimiter, ',');
    // The copy took the delimiter but has no file, so it returns false while the reader it came
    // from is still open.
    EXPECT_FALSE(copy.ReadRecord(names));
}

}  // namespace
