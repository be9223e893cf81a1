/*
 * Runs the line reader and writer on memory streams, so each case is an exact byte sequence.
 * ReadAll loops until the reader reports the end and leaves the detected encoding in its argument,
 * which the table test compares along with the lines. Written does the reverse and returns the
 * bytes produced, with a mark if asked for.
 */
#include "console/ConsoleLineIO.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads every line of `bytes` with the console reader, starting in `state`.
std::vector<std::wstring> ReadAll(const std::string& bytes, ConsoleEncoding& state) {
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    std::vector<std::wstring> lines;
    // `first` lives outside the loop because the reader clears it on the first call and must see
    // it cleared afterwards.
    bool first = true, end = false;
    for (;;) {
        std::wstring line = ReadConsoleLine(f, state, end, &first);
        // Tested before storing, as the call that meets the end returns an empty line that is no
        // record.
        if (end) break;
        lines.push_back(line);
    }
    fclose(f);
    return lines;
}

std::string Written(const std::wstring& text, ConsoleEncoding state, bool mark) {
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (mark) WriteByteOrderMark(f, state);
    WriteConsoleLine(f, text, state);
    // Must come before `data` and `size` are used: a memory stream brings them up to date only on
    // a flush or close.
    fclose(f);
    // The explicit size keeps the zero bytes of two-byte output. The buffer belongs to the caller
    // and is freed once copied.
    std::string out(data, size);
    free(data);
    return out;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    ConsoleEncoding start;
    // The state expected after the whole input has been read, not just after the first line.
    ConsoleEncoding detected;
    std::vector<std::wstring> lines;
};

TEST(ConsoleLineIOTest, ReadsAndDetectsEncodings) {
    const std::string longLine(5000, 'x');
    // Inputs with zero bytes need an explicit length, or the string would stop at the first one.
    // Some literals are split after a mark because a hex escape takes in every hex digit that
    // follows: "\xFEa" would be read as one escape.
    const ReadCase cases[] = {
        {"utf16le mark",
         std::string("\xFF\xFE"
                     "a\0b\0\r\0\n\0",
                     10),
         ConsoleEncoding_Auto,
         ConsoleEncoding_Ucs2Le,
         {L"ab"}},
        {"utf16be mark",
         std::string("\xFE\xFF\0a\0b\0\n\0c", 10),
         ConsoleEncoding_Auto,
         ConsoleEncoding_Ucs2Be,
         {L"ab", L"c"}},
        {"no mark is Windows-1252",
         "caf\xC3\xA9\r\n\xE9t\xE9\n",
         ConsoleEncoding_Auto,
         ConsoleEncoding_Ansi,
         {L"caf\u00C3\u00A9", L"\u00E9t\u00E9"}},
        {"1252 high controls", "\x80\x93x\n", ConsoleEncoding_Auto, ConsoleEncoding_Ansi, {L"\u20AC\u201Cx"}},
        {"utf8 mark in auto",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\nb\n",
         ConsoleEncoding_Auto,
         ConsoleEncoding_Utf8Bom,
         {L"caf\u00E9", L"b"}},
        {"--utf8 with mark",
         "\xEF\xBB\xBF"
         "\xC3\xA9\n",
         ConsoleEncoding_Utf8,
         ConsoleEncoding_Utf8Bom,
         {L"\u00E9"}},
        {"--utf8 without mark",
         "\xC3\xA9\n\xFFz\n",
         ConsoleEncoding_Utf8,
         ConsoleEncoding_Utf8,
         {L"\u00E9", L"\u00FFz"}},
        {"--ucs2 without mark is little-endian",
         std::string("a\0\n\0", 4),
         ConsoleEncoding_Ucs2Le,
         ConsoleEncoding_Ucs2Le,
         {L"a"}},
        {"ucs2 line without carriage return keeps its end",
         std::string("\xFF\xFEx\0y\0\n\0", 8),
         ConsoleEncoding_Auto,
         ConsoleEncoding_Ucs2Le,
         {L"xy"}},
        {"a long line is one record",
         longLine + "\nz\n",
         ConsoleEncoding_Auto,
         ConsoleEncoding_Ansi,
         {std::wstring(5000, L'x'), L"z"}},
        {"last line without line feed", "A", ConsoleEncoding_Auto, ConsoleEncoding_Ansi, {L"A"}},
        {"two bytes without line feed", "ab", ConsoleEncoding_Auto, ConsoleEncoding_Ansi, {L"ab"}},
        {"three bytes without line feed", "abc", ConsoleEncoding_Auto, ConsoleEncoding_Ansi, {L"abc"}},
        {"empty lines stay records",
         "\n\r\nx\n\n",
         ConsoleEncoding_Auto,
         ConsoleEncoding_Ansi,
         {L"", L"", L"x", L""}},
        {"empty file", "", ConsoleEncoding_Auto, ConsoleEncoding_Ansi, {}},
        {"mark alone", "\xEF\xBB\xBF", ConsoleEncoding_Utf8, ConsoleEncoding_Utf8Bom, {}},
        {"UTF-8 mark alone in auto", "\xEF\xBB\xBF", ConsoleEncoding_Auto, ConsoleEncoding_Utf8Bom, {}},
        {"UCS-2 mark alone in auto", "\xFF\xFE", ConsoleEncoding_Auto, ConsoleEncoding_Ucs2Le, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, since reading overwrites the state; it can be compared only after
        // ReadAll has run.
        ConsoleEncoding state = c.start;
        EXPECT_EQ(ReadAll(c.bytes, state), c.lines);
        EXPECT_EQ(state, c.detected);
    }
}

TEST(ConsoleLineIOTest, RawReaderReplacesNulBytes) {
    // Seven bytes, counting the NUL that the reader must turn into a blank.
    std::string bytes("a\0b\r\n\x80\n", 7);
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    bool end = false;
    EXPECT_EQ(ReadRawConsoleLine(f, ' ', end), L"a b");
    EXPECT_EQ(ReadRawConsoleLine(f, ' ', end), L"\u20AC");
    // Reading the last complete line doesn't report the end; only the extra call below finds no
    // byte and sets it.
    EXPECT_FALSE(end);
    ReadRawConsoleLine(f, ' ', end);
    EXPECT_TRUE(end);
    fclose(f);
}

TEST(ConsoleLineIOTest, WritesInTheEncodingThatWasRead) {
    // The three characters differ in Windows-1252: the first is C9, the euro sign is 80 and the
    // third has no code, so it becomes '?'.
    const std::wstring text = L"\u00C9\u20AC\u4E2D\n";
    // A mark is requested here too, but Windows-1252 and plain UTF-8 have none, so the text comes
    // first.
    EXPECT_EQ(Written(text, ConsoleEncoding_Ansi, true), "\xC9\x80?\n");
    EXPECT_EQ(Written(text, ConsoleEncoding_Utf8, true), "\xC3\x89\xE2\x82\xAC\xE4\xB8\xAD\n");
    EXPECT_EQ(Written(text, ConsoleEncoding_Utf8Bom, true), "\xEF\xBB\xBF\xC3\x89\xE2\x82\xAC\xE4\xB8\xAD\n");
    EXPECT_EQ(Written(L"a\n", ConsoleEncoding_Ucs2Le, true), std::string("\xFF\xFE"
                                                                         "a\0\n\0",
                                                                         6));
    EXPECT_EQ(Written(L"a\n", ConsoleEncoding_Ucs2Be, true), std::string("\xFE\xFF\0a\0\n", 6));
}

}  // namespace
