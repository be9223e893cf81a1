// Text files in five encodings, read line by line and record by record.

#include "common/files/TextFileReader.h"

#include <cstring>

#include "common/text/CharSets.h"
#include "common/text/DelimitedSplit.h"

// Bytes are stored until a line feed, the end of the file or size - 1 of them, which leaves room
// for the terminator. The unlocked getc takes no stream lock, so no other thread may use the
// stream meanwhile.
char* ReadLineAnsi(char* buffer, int size, FILE* stream, bool& truncated) {
    truncated = false;
    if (!buffer || size < 2 || !stream) return nullptr;
    int n = 0, c = 0;
    while (n < size - 1 && (c = getc_unlocked(stream)) != EOF) {
        if (c == '\n') {
            // The carriage return was stored before the line feed arrived, so it is taken back
            // here; one elsewhere in the line stays.
            if (n > 0 && buffer[n - 1] == '\r') --n;
            buffer[n] = '\0';
            return buffer;
        }
        // A NUL byte would end the text early: it is read as a blank.
        buffer[n++] = c ? static_cast<char>(c) : ' ';
    }
    // With size at least 2 the loop reads at least once, so n is 0 here only at the end of the
    // file. A last line without a line feed has n above 0 and is still returned.
    if (n == 0 && c == EOF) return nullptr;
    buffer[n] = '\0';
    // No line feed within the buffer: the rest of the line is dropped.
    while (c != EOF && c != '\n') c = getc_unlocked(stream);
    truncated = true;
    return buffer;
}

namespace {

// eof starts true and the first whole unit clears it, so a last line without a line feed is still
// delivered and the next call reports the end. A single byte left over at the end is dropped. Line
// length has no limit here.
void ReadLineUtf16(std::wstring& line, bool& eof, FILE* stream, bool littleEndian) {
    line.clear();
    eof = true;
    if (!stream) return;
    for (;;) {
        int a = getc(stream);
        if (a == EOF) return;
        int b = getc(stream);
        if (b == EOF) return;
        eof = false;
        // In little-endian order the low byte comes first: 2D 4E gives 0x2D + 256 * 0x4E = 0x4E2D.
        wchar_t unit = littleEndian ? static_cast<wchar_t>(a + 256 * b) : static_cast<wchar_t>(256 * a + b);
        if (unit == L'\n') {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            return;
        }
        line += unit;
    }
}

}  // namespace

void ReadLineUtf16LE(std::wstring& line, bool& eof, FILE* stream) {
    ReadLineUtf16(line, eof, stream, true);
}

void ReadLineUtf16BE(std::wstring& line, bool& eof, FILE* stream) {
    ReadLineUtf16(line, eof, stream, false);
}

// Adds no mark, not even for kTextUtf8Bom: WriteByteOrderMark has to be called once before the
// first line. An unknown encoding writes nothing.
void WriteTextLine(FILE* stream, const std::wstring& line, int encoding) {
    if (!stream) return;
    std::string bytes;
    switch (encoding) {
        case kTextAnsi: bytes = WideToAnsi(line, '?'); break;
        case kTextUtf8:
        case kTextUtf8Bom: bytes = WideToUtf8(line); break;
        case kTextUtf16LE: bytes = UnicodeToUCS2LE(line); break;
        case kTextUtf16BE: bytes = UnicodeToUCS2BE(line); break;
        default: return;
    }
    fwrite(bytes.data(), 1, bytes.size(), stream);
}

void WriteByteOrderMark(FILE* stream, int encoding) {
    if (!stream) return;
    if (encoding == kTextUtf8Bom) fwrite("\xEF\xBB\xBF", 1, 3, stream);
    if (encoding == kTextUtf16LE) fwrite("\xFF\xFE", 1, 2, stream);
    if (encoding == kTextUtf16BE) fwrite("\xFE\xFF", 1, 2, stream);
}

TextFileReader& TextFileReader::operator=(const TextFileReader& other) {
    // Without this check, assigning a reader to itself would close its own open file.
    if (this == &other) return *this;
    Close();
    encoding = other.encoding;
    delimiter = other.delimiter;
    qualifier = other.qualifier;
    fieldNamesOnFirstLine = other.fieldNamesOnFirstLine;
    return *this;
}

void TextFileReader::Close() {
    if (file) fclose(file);
    file = nullptr;
}

// The layout fields must be set before this call, since the mark and the header line are read by
// them. A reader can be opened again: the file before is closed first.
int TextFileReader::Open(const char* path, std::vector<std::wstring>& fieldNames) {
    Close();
    fieldNames.clear();
    file = path ? fopen(path, "r") : nullptr;
    if (!file) return ERR_TEXTFILE_OPEN;
    auto skipMark = [&](const char* mark, size_t n) {
        char head[3] = {};
        // A file shorter than the mark, or one that starts otherwise, is read from its first byte;
        // rewind also clears the end-of-file state that a short read leaves.
        if (fread(head, 1, n, file) != n || memcmp(head, mark, n) != 0) rewind(file);
    };
    if (encoding == kTextUtf8 || encoding == kTextUtf8Bom) skipMark("\xEF\xBB\xBF", 3);
    if (encoding == kTextUtf16LE) skipMark("\xFF\xFE", 2);
    if (encoding == kTextUtf16BE) skipMark("\xFE\xFF", 2);
    // The result is not passed on: an empty file still opens with 0 and gives no names.
    if (fieldNamesOnFirstLine) ReadRecord(fieldNames);
    return 0;
}

void TextFileReader::ReadLine(std::wstring& line, bool& eof, bool& truncated) {
    eof = false;
    truncated = false;
    // One byte more than the longest line, for the terminator.
    char buffer[kMaxTextLine + 1];
    switch (encoding) {
        case kTextAnsi:
            if (!ReadLineAnsi(buffer, sizeof buffer, file, truncated)) {
                eof = true;
                return;
            }
            line = AnsiToWide(buffer);
            return;
        case kTextUtf8:
        case kTextUtf8Bom:
            if (!ReadLineAnsi(buffer, sizeof buffer, file, truncated)) {
                eof = true;
                return;
            }
            line.clear();
            ReadUtf8StringTolerant(line, buffer);
            return;
        case kTextUtf16LE: ReadLineUtf16LE(line, eof, file); return;
        case kTextUtf16BE: ReadLineUtf16BE(line, eof, file); return;
        // An unknown encoding reads as an empty file, so that a caller's loop ends.
        default: eof = true; return;
    }
}

// Splits one line and, while a qualified field is still open, adds the next line and splits again.
// Returns false before touching fields when no file is open or no line is left.
bool TextFileReader::ReadRecord(std::vector<std::wstring>& fields) {
    if (!file) return false;
    std::wstring line;
    bool eof = false, truncated = false;
    ReadLine(line, eof, truncated);
    if (eof) return false;
    const wchar_t delim = CharAnsiToWide(static_cast<unsigned char>(delimiter));
    const wchar_t qual = qualifier ? CharAnsiToWide(static_cast<unsigned char>(qualifier)) : 0;
    if (!delimiter) {
        // Without a delimiter the whole line is one field.
        fields.assign(1, line);
        return true;
    }
    bool unclosed = false;
    SplitDelimitedW(line.c_str(), delim, qual, fields, unclosed);
    // A truncated line is not joined with the next one, since its closing qualifier may be in the
    // part that was dropped; its fields are returned as split.
    if (!unclosed || truncated) return true;
    std::wstring joined = line;
    // The size is checked before each read, so the joined text can pass the limit by its last
    // line. The record is then returned as split, and the next call goes on with the following
    // line.
    while (unclosed && !truncated && joined.size() <= static_cast<size_t>(kMaxTextLine)) {
        ReadLine(line, eof, truncated);
        if (eof) return false;
        joined += L'\n';
        joined += line;
        // The whole joined text is split anew, because the split has to start at the record's
        // beginning to know which qualifier is open.
        SplitDelimitedW(joined.c_str(), delim, qual, fields, unclosed);
    }
    return true;
}
