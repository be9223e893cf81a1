/*
 * Turns bytes from a stream into wide lines and writes them back in the same encoding.
 * ReadConsoleLine branches on the caller's encoding state; in Auto it settles that state from the
 * first bytes, so later calls go straight to the matching reader. The caller must therefore pass
 * the same state variable for the whole stream, and can then hand it to WriteByteOrderMark and
 * WriteConsoleLine. Byte encodings share ReadByteLine, while the two-byte ones share
 * ReadUtf16Units.
 */
#include "console/ConsoleLineIO.h"

#include "common/text/CharSets.h"

namespace {

// Appends the bytes of the rest of the line to `bytes` (the line feed and a
// carriage return before it are removed); false when the input ended before any byte.
bool ReadByteLine(FILE* file, std::string& bytes) {
    bool any = false;
    int c;
    // The unlocked read takes no stream lock, so no other thread may use the stream meanwhile.
    while ((c = getc_unlocked(file)) != EOF) {
        // Set before the line-feed test, so an empty line still counts as a line and only a true
        // end of input gives false.
        any = true;
        if (c == '\n') break;
        bytes.push_back(static_cast<char>(c));
    }
    // Looks at the whole buffer, including bytes the caller put there. For "ab\r\n" in Auto the
    // carriage return arrives as the third byte, before this call, and is still removed.
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    return any;
}

// With `haveFirst` the loop starts from `first`, a unit the caller already took from the stream
// while looking for a mark.
void ReadUtf16Units(std::wstring& line, bool& endOfFile, FILE* file, bool littleEndian, bool haveFirst,
                    unsigned int first) {
    line.clear();
    endOfFile = false;
    bool any = haveFirst;
    unsigned int unit = first;
    for (;;) {
        if (!haveFirst) {
            int a = getc_unlocked(file);
            if (a == EOF) break;
            int b = getc_unlocked(file);
            // A single byte left at the end can't form a unit and is dropped.
            if (b == EOF) break;
            unit = littleEndian ? (static_cast<unsigned>(a) | (static_cast<unsigned>(b) << 8))
                                : ((static_cast<unsigned>(a) << 8) | static_cast<unsigned>(b));
            any = true;
        }
        haveFirst = false;
        // Compares whole units, not bytes: little-endian 0A 41 is the character 0x410A and doesn't
        // end the line.
        if (unit == 10) {
            if (!line.empty() && line.back() == 13) line.pop_back();
            return;
        }
        line.push_back(static_cast<wchar_t>(unit));
    }
    // A last line without a line feed is returned normally; the end is reported by the next call.
    if (!any) endOfFile = true;
}

// Decodes a line of UTF-8; a NUL byte is kept as a character, as the other
// readers keep it.
std::wstring Utf8Line(const std::string& bytes) {
    std::wstring wide, piece;
    size_t pos = 0;
    for (;;) {
        size_t nul = bytes.find('\0', pos);
        // The decoder gets a C string, which stops at a NUL, so the line is decoded in pieces:
        // "a\0b" gives "a", then the NUL, then "b".
        ReadUtf8StringTolerant(
            piece, bytes.substr(pos, nul == std::string::npos ? std::string::npos : nul - pos).c_str());
        wide += piece;
        if (nul == std::string::npos) return wide;
        wide.push_back(L'\0');
        pos = nul + 1;
    }
}

}  // namespace

void ReadLineUtf16LE(std::wstring& line, bool& endOfFile, FILE* file) {
    ReadUtf16Units(line, endOfFile, file, true, false, 0);
}

void ReadLineUtf16BE(std::wstring& line, bool& endOfFile, FILE* file) {
    ReadUtf16Units(line, endOfFile, file, false, false, 0);
}

// An empty result may be a blank line, so callers must test `end` to know whether a line was read.
std::wstring ReadConsoleLine(FILE* file, ConsoleEncoding& state, bool& end, bool* firstLine) {
    end = false;
    std::wstring line;
    std::string bytes;
    switch (state) {
        case ConsoleEncoding_Auto: {
            if (firstLine) *firstLine = false;
            // Set in advance so that every return below without a mark leaves the state at
            // Windows-1252.
            state = ConsoleEncoding_Ansi;
            int b1 = getc_unlocked(file);
            if (b1 == EOF) {
                end = true;
                return line;
            }
            if (b1 == '\n') return line;
            int b2 = getc_unlocked(file);
            // The line has one byte at most. For "\r\n" that byte is the carriage return, so the
            // result is empty.
            if (b2 == EOF || b2 == '\n') {
                if (b1 != '\r') line.push_back(CharAnsiToWide(static_cast<unsigned char>(b1)));
                return line;
            }
            // The two-byte marks are tested before a third byte is read, because that byte would
            // already belong to the first character.
            if (b1 == 0xFF && b2 == 0xFE) {
                state = ConsoleEncoding_Ucs2Le;
                ReadLineUtf16LE(line, end, file);  // a file of the mark alone has no records
                return line;
            }
            if (b1 == 0xFE && b2 == 0xFF) {
                state = ConsoleEncoding_Ucs2Be;
                ReadLineUtf16BE(line, end, file);
                return line;
            }
            int b3 = getc_unlocked(file);
            bytes.push_back(static_cast<char>(b1));
            bytes.push_back(static_cast<char>(b2));
            // A two-byte line such as "a\r\n" ends here and gives "a".
            if (b3 == EOF || b3 == '\n') {
                if (bytes.back() == '\r') bytes.pop_back();
                return AnsiToWide(bytes);
            }
            if (b1 == 0xEF && b2 == 0xBB && b3 == 0xBF) {
                state = ConsoleEncoding_Utf8Bom;
                bytes.clear();
                // A file that holds nothing but the mark has no records.
                if (!ReadByteLine(file, bytes)) end = true;
                return Utf8Line(bytes);
            }
            bytes.push_back(static_cast<char>(b3));
            // The result can be ignored: three bytes are already held, so there is a line even if
            // the input stops now.
            ReadByteLine(file, bytes);
            return AnsiToWide(bytes);
        }
        case ConsoleEncoding_Ansi:
            if (!ReadByteLine(file, bytes)) end = true;
            return AnsiToWide(bytes);
        case ConsoleEncoding_Utf8:
        case ConsoleEncoding_Utf8Bom: {
            bool any = ReadByteLine(file, bytes);
            // A mark counts only at the start of the run; the same bytes on a later line stay
            // text.
            if (firstLine && *firstLine) {
                *firstLine = false;
                // The feof test separates a mark alone, which gives no record, from a mark
                // followed by a line feed, which gives one empty record.
                if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
                    state = ConsoleEncoding_Utf8Bom;
                    bytes.erase(0, 3);
                    // A file that holds nothing but the mark has no records.
                    if (bytes.empty() && feof(file)) any = false;
                }
            }
            if (!any) end = true;
            return Utf8Line(bytes);
        }
        case ConsoleEncoding_Ucs2Le:
        case ConsoleEncoding_Ucs2Be: {
            bool little = state == ConsoleEncoding_Ucs2Le;
            if (firstLine && *firstLine) {
                *firstLine = false;
                int a = getc_unlocked(file);
                int b = a == EOF ? EOF : getc_unlocked(file);
                if (a == EOF || b == EOF) {
                    end = true;
                    return line;
                }
                // A mark overrides the byte order chosen by the caller, for this line and, through
                // `state`, for later ones.
                if (a == 0xFF && b == 0xFE) {
                    state = ConsoleEncoding_Ucs2Le;
                    little = true;
                } else if (a == 0xFE && b == 0xFF) {
                    state = ConsoleEncoding_Ucs2Be;
                    little = false;
                } else {
                    // These two bytes are text, not a mark, so they are passed on as the first
                    // unit instead of being lost.
                    unsigned int unit = little ? (static_cast<unsigned>(a) | (static_cast<unsigned>(b) << 8))
                                               : ((static_cast<unsigned>(a) << 8) | static_cast<unsigned>(b));
                    ReadUtf16Units(line, end, file, little, true, unit);
                    return line;
                }
            }
            ReadUtf16Units(line, end, file, little, false, 0);
            return line;
        }
    }
    // Reached only for a state outside the enumeration; reporting the end keeps a reading loop
    // from running forever.
    end = true;
    return line;
}

std::wstring ReadRawConsoleLine(FILE* file, unsigned char replacement, bool& end) {
    end = false;
    std::wstring line;
    bool any = false;
    int c;
    while ((c = getc_unlocked(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Comes after the line-feed test, so a replacement of '\n' would be stored as text and not
        // split the line.
        if (c == 0) c = replacement;
        line.push_back(CharAnsiToWide(static_cast<unsigned char>(c)));
    }
    if (!any) end = true;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return line;
}

bool WriteConsoleLine(FILE* file, const std::wstring& text, ConsoleEncoding state) {
    std::string bytes;
    switch (state) {
        case ConsoleEncoding_Utf8:
        case ConsoleEncoding_Utf8Bom:
            bytes = WideToUtf8(text);
            break;
        case ConsoleEncoding_Ucs2Le:
            bytes = UnicodeToUCS2LE(text);
            break;
        case ConsoleEncoding_Ucs2Be:
            bytes = UnicodeToUCS2BE(text);
            break;
        default:
            // Characters that Windows-1252 lacks become '?'.
            bytes = WideToAnsi(text, '?');
            break;
    }
    // Covers only what the stream accepted; with buffering, a disk error may first show when the
    // stream is flushed or closed.
    return fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

void WriteByteOrderMark(FILE* file, int encoding) {
    switch (encoding) {
        case ConsoleEncoding_Utf8Bom:
            fputs("\xEF\xBB\xBF", file);
            break;
        case ConsoleEncoding_Ucs2Le:
            fputs("\xFF\xFE", file);
            break;
        case ConsoleEncoding_Ucs2Be:
            fputs("\xFE\xFF", file);
            break;
        default:
            break;
    }
}
