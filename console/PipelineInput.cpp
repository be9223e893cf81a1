/*
 * Splits a stream into lines without decoding them. The constructor reads up to three bytes to
 * look for a mark; those that belong to no mark stay in `ahead`, which both line readers use up
 * before they turn to the stream. Next picks the byte reader or the unit reader by the settled
 * encoding and hands out a pointer into `raw` or `joined`, which the following call overwrites.
 * PipelineWideLine uses none of this state and works only on the bytes it is given.
 */
#include "console/PipelineInput.h"

#include <cstdlib>
#include <cstring>

#include "common/text/CharSets.h"

bool IsUcs2Encoding(ConsoleEncoding encoding) {
    return encoding == ConsoleEncoding_Ucs2Le || encoding == ConsoleEncoding_Ucs2Be;
}

PipelineInput::PipelineInput(FILE* in, ConsoleEncoding requested) : in(in) {
    // Called in the body, not in the initialiser list: it fills `ahead`, `aheadAt` and
    // `markAloneEnds`, which are declared after `encoding` and would not be constructed yet.
    encoding = ReadByteOrderMark(requested);
}

PipelineInput::~PipelineInput() {
    // getline allocates `raw` with malloc, hence free; the stream itself stays open for the
    // caller.
    free(raw);
}

int PipelineInput::Get() {
    // The cast keeps a byte FF apart from EOF, which is -1.
    return aheadAt < ahead.size() ? static_cast<unsigned char>(ahead[aheadAt++]) : getc_unlocked(in);
}

ConsoleEncoding PipelineInput::ReadByteOrderMark(ConsoleEncoding requested) {
    size_t want = requested == ConsoleEncoding_Ansi ? 0 : IsUcs2Encoding(requested) ? 2 : 3;
    for (int c; ahead.size() < want && (c = getc_unlocked(in)) != EOF;) ahead.push_back(static_cast<char>(c));
    // compare stops at the end of a shorter string, so an input of one or two bytes simply does
    // not match.
    const bool utf8Mark = ahead.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const bool littleMark = ahead.compare(0, 2, "\xFF\xFE") == 0;
    const bool bigMark = ahead.compare(0, 2, "\xFE\xFF") == 0;
    switch (requested) {
        case ConsoleEncoding_Auto:
            if (littleMark || bigMark) {
                // The third byte read is already text: after FF FE 41, the 41 stays in `ahead` as
                // the first byte of the first unit.
                aheadAt = 2;
                return littleMark ? ConsoleEncoding_Ucs2Le : ConsoleEncoding_Ucs2Be;
            }
            if (utf8Mark) {
                aheadAt = 3;
                return ConsoleEncoding_Utf8Bom;
            }
            return ConsoleEncoding_Ansi;
        case ConsoleEncoding_Utf8:
        case ConsoleEncoding_Utf8Bom:
            if (utf8Mark) aheadAt = 3;
            // As with one thread, a mark that only a line end follows at the end
            // of the input gives no record.
            markAloneEnds = utf8Mark;
            return utf8Mark ? ConsoleEncoding_Utf8Bom : ConsoleEncoding_Utf8;
        case ConsoleEncoding_Ucs2Le:
        case ConsoleEncoding_Ucs2Be:
            if (littleMark || bigMark) aheadAt = 2;
            // A mark overrides the byte order asked for: Ucs2Le with FE FF at the start is read as
            // Ucs2Be.
            return littleMark ? ConsoleEncoding_Ucs2Le : bigMark ? ConsoleEncoding_Ucs2Be : requested;
        default:
            return ConsoleEncoding_Ansi;
    }
}

bool PipelineInput::Next(const char*& data, size_t& length) {
    bool any = IsUcs2Encoding(encoding) ? NextUnits() : NextBytes();
    data = line;
    length = lineLength;
    return any;
}

bool PipelineInput::NextBytes() {
    ssize_t n;
    if (aheadAt < ahead.size()) {
        // The bytes read ahead begin the first line (or are lines of their own).
        size_t end = ahead.find('\n', aheadAt);
        joined.assign(ahead, aheadAt, end == std::string::npos ? std::string::npos : end - aheadAt);
        aheadAt = end == std::string::npos ? ahead.size() : end + 1;
        // Without a line feed in `ahead` the line goes on in the stream. If nothing follows there,
        // the bytes at hand are still a line.
        if (end == std::string::npos && (n = getline(&raw, &capacity, in)) > 0)
            joined.append(raw, static_cast<size_t>(n));
        if (!joined.empty() && joined.back() == '\n') joined.pop_back();
        line = joined.data();
        lineLength = joined.size();
    } else {
        if ((n = getline(&raw, &capacity, in)) < 0) return false;
        line = raw;
        lineLength = static_cast<size_t>(n);
        if (lineLength > 0 && line[lineLength - 1] == '\n') --lineLength;
    }
    if (lineLength > 0 && line[lineLength - 1] == '\r') --lineLength;
    if (markAloneEnds) {
        markAloneEnds = false;
        if (lineLength == 0 && feof(in)) return false;
    }
    return true;
}

bool PipelineInput::NextUnits() {
    const bool little = encoding == ConsoleEncoding_Ucs2Le;
    joined.clear();
    bool any = false, lineFeed = false;
    for (;;) {
        int a = Get();
        int b = a == EOF ? EOF : Get();
        if (b == EOF) break;
        any = true;
        // The whole unit is compared, since a byte 0A may be half of another character: 41 0A in
        // little-endian order is unit 0A41 and ends no line.
        if ((lineFeed = (little ? a | b << 8 : a << 8 | b) == 10)) break;
        joined.push_back(static_cast<char>(a));
        joined.push_back(static_cast<char>(b));
    }
    // A carriage-return unit before the line feed goes with it.
    const size_t n = joined.size();
    // Unlike NextBytes, this drops a carriage return only before a line feed, not at the end of
    // the input.
    if (lineFeed && n >= 2 && joined[n - 2] == (little ? '\r' : '\0') && joined[n - 1] == (little ? '\0' : '\r'))
        joined.resize(n - 2);
    line = joined.data();
    lineLength = joined.size();
    return any;
}

bool PipelineWideLine(const char* line, size_t length, ConsoleEncoding encoding, std::wstring& wide) {
    wide.clear();
    bool nul = false;
    if (IsUcs2Encoding(encoding)) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
        const bool little = encoding == ConsoleEncoding_Ucs2Le;
        for (size_t i = 0; i + 1 < length; i += 2) {
            // One unit gives one wide character; surrogate pairs are not joined.
            wchar_t unit = static_cast<wchar_t>(little ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1]);
            if (unit == 0) {
                nul = true;
                unit = L' ';
            }
            wide.push_back(unit);
        }
        return nul;
    }
    // The decoder reads up to a NUL: a copy holds the line with blanks. A NUL
    // may also be written as a longer sequence (C0 80), and becomes a blank too.
    std::string text(line, length);
    for (char& c : text)
        if (c == '\0') {
            nul = true;
            c = ' ';
        }
    ReadUtf8StringTolerant(wide, text.c_str());
    for (wchar_t& c : wide)
        if (c == L'\0') {
            nul = true;
            c = L' ';
        }
    return nul;
}
