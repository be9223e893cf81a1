/*
 * Learns how one column of text is best stored, then turns its values into bytes. Observe gathers
 * statistics value by value, DecideCoding turns them into type, width, base, lookup table and
 * Huffman code, and the encoding methods work from those settled members. Numbers are stored
 * big-endian as their distance from iBase, with zero bytes kept for an empty value. DecideCoding
 * drops the distinct values at its end, so a lookup column's widths and file come before that. The
 * caller fills oLookupIndexes before WriteLookupIndex runs.
 */
#include "builder/columndb/Db3WriterField.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "common/ByteOrder.h"
#include "datafiles/HashIndex.h"

namespace {

bool AllDigits(const char* p) {
    // An empty text is no number, so a lone "-" fails when Observe passes on what follows its
    // sign.
    if (!*p) return false;
    for (; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Digits and at most... any number of points, with at least one digit.
bool DigitsAndPoints(const char* p) {
    bool digit = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            digit = true;
        else if (*p != '.')
            return false;
    }
    // Without the flag a lone "." would count as a number.
    return digit;
}

// A number text that its number would not give back: a zero before another
// digit ("007", "00.5"), a point that opens or ends it, or a negative zero.
bool NonCanonicalNumber(const char* v) {
    const char* p = *v == '-' ? v + 1 : v;
    if (p[0] == '0' && p[1] >= '0' && p[1] <= '9') return true;
    size_t length = strlen(p);
    if (length && (p[0] == '.' || p[length - 1] == '.')) return true;
    if (*v == '-') {
        for (const char* q = p; *q; ++q)
            if (*q >= '1' && *q <= '9') return false;
        return true;
    }
    return false;
}

// Unsigned subtraction gives INT64_MIN its magnitude of 2^63, where negating the signed value
// would overflow.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// The pattern stored for a value equal to the base, since zero bytes already mean empty: 255 in
// one unsigned byte, -128 in one signed byte. The width must be at least 1. With 8 bytes the
// unsigned marker is 2^64 - 1, too big for int64_t, hence the 128-bit type.
__int128 NullMarker(int width, bool isSigned) {
    if (isSigned) return -(static_cast<__int128>(1) << (8 * width - 1));
    return (static_cast<__int128>(1) << (8 * width)) - 1;
}

}  // namespace

// Multiplies by 256 until the room reaches the limit: 3 digits make 1000 and take 2 bytes, 5
// signed digits make 200000 and take 3.
int BytesForDigits(int digits, bool isSigned) {
    __int128 limit = 1;
    // The cap of 30 keeps the limit inside 128 bits for any digit count.
    for (int i = 0; i < digits && i < 30; ++i) limit *= 10;
    if (isSigned) limit *= 2;
    int n = 0;
    __int128 room = 1;
    while (room < limit && n < 16) {
        room *= 256;
        ++n;
    }
    return n;
}

// Gathers the digits into one integer and pads it with zeros: "1.5" at 2 decimals becomes 15, then
// 150. DecideCoding admits at most 18 digits, so for observed values the result stays below 10^18
// and the overflow limits do not come into play.
int64_t ParseScaledDecimal(const char* text, int decimals) {
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    uint64_t value = 0;
    bool point = false;
    int after = 0;
    for (; *p; ++p) {
        if (*p == '.') {
            // A second point ends the number: "1.2.3" at 3 decimals is read as 1.2 and padded to
            // 1200.
            if (point) break;
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        if (point) {
            if (after >= decimals) continue;  // cut, not rounded
            ++after;
        }
        if (value < UINT64_MAX / 10) value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    for (; after < decimals; ++after)
        if (value < UINT64_MAX / 10) value *= 10;
    // Clamping first keeps both the conversion to int64_t and the negation in range.
    if (value > static_cast<uint64_t>(INT64_MAX)) value = static_cast<uint64_t>(INT64_MAX);
    int64_t result = static_cast<int64_t>(value);
    return negative ? -result : result;
}

int WriteDistinctValues(const std::string& path, const std::set<std::string>& values) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        perror(path.c_str());
        return ERR_DB3W_CREATE;
    }
    for (const std::string& v : values) {
        fwrite(v.data(), 1, v.size(), file);
        fputc('\n', file);
    }
    // The error flag is read while the stream still exists. fclose can fail by itself when it
    // writes the last buffered bytes, so both results count.
    bool failed = ferror(file) != 0;
    if (fclose(file) != 0 || failed) {
        perror(path.c_str());
        return ERR_DB3W_CREATE;
    }
    return 0;
}

// Stops adding at the first value that passes the limit; a total equal to the limit does not
// exceed it.
bool TotalLengthExceeds(const std::set<std::string>& values, size_t limit) {
    size_t total = 0;
    for (const std::string& v : values) {
        total += v.size();
        if (total > limit) return true;
    }
    return false;
}

Db3WriterField::Db3WriterField(const std::string& name, int column) : sName(name), iColumn(column) {}

// Both number candidates start true and are dropped for good by the first value that breaks them,
// so a single odd value decides for the column. Empty values leave the length and number
// statistics alone but do enter the distinct set while it is being collected.
void Db3WriterField::Observe(const char* v) {
    FieldStatistics& s = oStats;
    int length = static_cast<int>(strlen(v));
    if (length) {
        ++s.NonEmptyCount;
        oHuffman.AddFrequency(v, true);
        int64_t x = 0;
        if (s.IntegerCandidate) {
            // strtoll reports a number beyond 64 bits through errno and does not reset it on
            // success, so an earlier error would count against this value.
            errno = 0;
            x = strtoll(v, nullptr, 10);
            if (errno) s.IntegerCandidate = false;
        }
        if (s.IntegerCandidate) {
            if (x > s.Maximum) s.Maximum = x;
            if (x < s.Minimum) s.Minimum = x;
            // strtoll also accepts leading spaces, a plus sign and trailing text. It reads " 5"
            // and "+5" as 5, which would not give the text back, so the characters themselves are
            // checked.
            if (AllDigits(v)) {
                if (length > s.IntegerDigits) s.IntegerDigits = length;
            } else if (v[0] == '-' && AllDigits(v + 1)) {
                if (length - 1 > s.IntegerDigits) s.IntegerDigits = length - 1;
                s.NegativeSeen = true;
            } else {
                s.IntegerCandidate = false;
            }
        }
        if (s.DecimalCandidate) {
            // "12.75" has d = 2 digits before the point and 2 decimals. The widest of each is kept
            // separately, as they may come from different values.
            const char* point = strchr(v, '.');
            int d = point ? static_cast<int>(point - v) : length;
            if (point && length - d - 1 > s.Decimals) s.Decimals = length - d - 1;
            if (DigitsAndPoints(v)) {
                if (d > s.IntegerDigits) s.IntegerDigits = d;
            } else if (v[0] == '-' && DigitsAndPoints(v + 1)) {
                if (d - 1 > s.IntegerDigits) s.IntegerDigits = d - 1;
                s.NegativeSeen = true;
            } else {
                s.DecimalCandidate = false;
            }
        }
        // Runs after this value has settled the candidates, so a text such as "007A" does not
        // count as a number with a leading zero.
        if ((s.IntegerCandidate || s.DecimalCandidate) && NonCanonicalNumber(v)) s.LeadingZero = true;
        if (length > s.MaximumLength) s.MaximumLength = length;
        if (length < s.MinimumLength) s.MinimumLength = length;
    }
    if (!s.CollectionStopped) {
        s.Distinct.insert(v);
        // The value goes in before the division, so the set is not empty there. At 16384 values,
        // 1639 distinct ones give a quotient of 9 and end the collection, as a lookup table would
        // not pay; 1638 give 10 and it goes on.
        if (s.NonEmptyCount % 16384 == 0 && s.NonEmptyCount / s.Distinct.size() < 10) {
            s.Distinct.clear();
            s.CollectionStopped = true;
        }
    }
}

// Tries integer, then decimal, then text, and adds a lookup table and a Huffman code afterwards.
// The order matters: the lookup choice compares the plain width, the choice of variable text
// depends on bLookup, and SetLookupWidths needs both the finished code and the distinct values.
int Db3WriterField::DecideCoding(const std::string& distinctPath) {
    FieldStatistics& s = oStats;
    iMaxTextLength = s.MaximumLength;
    if (s.NonEmptyCount == 0) {
        iType = kDb3Char;
        iWidth = 0;
        s.Distinct.clear();
        return 0;
    }

    // Values of one length, some of which begin with zeros: the length keeps them.
    bool fixedLength = false;
    if (s.MaximumLength == s.MinimumLength && s.MaximumLength == s.IntegerDigits && s.IntegerDigits <= 19) {
        // The power is the smallest number of this length without a leading zero. For "0800",
        // "2000" and "0600" it is 1000 and the minimum 600 lies below it. At 19 digits it is
        // 10^18, which still fits.
        int64_t power = 1;
        for (int i = 1; i < s.MaximumLength; ++i) power *= 10;
        fixedLength = s.Minimum < power;
    }
    bool integer = s.IntegerCandidate && s.IntegerDigits <= 19 && (!s.LeadingZero || fixedLength);
    if (integer) {
        bool negative = s.NegativeSeen;
        iDigits = s.IntegerDigits;
        iDecimals = 0;
        // Compares the bits of the plain values, plus one for a sign, with the bits of their
        // range. 5 and 7 need 3 bits but their range of 3 needs 2, so the base becomes 4 and they
        // are stored as 1 and 3. A base one below the minimum keeps 0 free for empty values.
        unsigned j = BitsNeeded(Magnitude(s.Maximum));
        if (BitsNeeded(Magnitude(s.Minimum)) > j) j = BitsNeeded(Magnitude(s.Minimum));
        if (negative) ++j;
        // Wraps to 0 when the values span all of int64_t; counting that as 65 bits keeps a base
        // from being chosen.
        uint64_t range = static_cast<uint64_t>(s.Maximum) - static_cast<uint64_t>(s.Minimum) + 1;
        unsigned rangeBits = range == 0 ? 65 : BitsNeeded(range);
        iBase = rangeBits < j && s.Minimum != INT64_MIN ? s.Minimum - 1 : 0;
        if (fixedLength) iFixedLength = s.MaximumLength;
        if (!negative) {
            iType = kDb3Int;
            // The added 1 leaves room for the marker: values from 0 to 255 would fill one byte, so
            // they get two.
            iWidth = static_cast<int>(BytesNeeded(static_cast<uint64_t>(s.Maximum - iBase) + 1));
            if (iWidth == 0) iWidth = 1;
        } else {
            iType = kDb3SignedInt;
            iWidth = 0;
            for (int w = 1; w <= 8 && iWidth == 0; ++w) {
                // The lowest number of a signed width belongs to the marker, so -127 fits in one
                // byte and -128 needs two. With a base the stored numbers start at 1, and testing
                // the upper end is enough.
                __int128 top = (static_cast<__int128>(1) << (8 * w - 1)) - 1;
                bool fits = iBase != 0 ? static_cast<__int128>(s.Maximum) - iBase <= top
                                       : s.Minimum > -top - 1 && s.Maximum <= top;
                if (fits) iWidth = w;
            }
            if (iWidth == 0) integer = false;  // no width holds them: kept as text
        }
    }
    if (!integer) {
        // The integer branch may have set both before it found that no width fits.
        iFixedLength = 0;
        iBase = 0;
        if (s.DecimalCandidate && !s.LeadingZero && s.IntegerDigits + s.Decimals <= 18) {
            iType = s.NegativeSeen ? kDb3SignedFixedFloat : kDb3FixedFloat;
            iDigits = s.IntegerDigits + s.Decimals;
            iDecimals = s.Decimals;
            iWidth = BytesForDigits(iDigits, s.NegativeSeen);
            if (iWidth == 0) iWidth = 1;
        } else {
            iType = kDb3Char;
            iDigits = 0;
            iDecimals = 0;
            iWidth = s.MaximumLength;
        }
    }

    // A table has to earn its place: at least 11 uses a value on average, and an index narrower
    // than the value it replaces.
    if (s.MaximumLength >= 2 && !s.Distinct.empty() && s.NonEmptyCount / s.Distinct.size() > 10 &&
        static_cast<unsigned>(iWidth) > BytesNeeded(s.Distinct.size())) {
        bLookup = true;
        sDistinctPath = distinctPath;
        if (int rc = WriteDistinctValues(distinctPath, s.Distinct)) return rc;
    } else {
        s.Distinct.clear();
    }

    // Small differences in length are padded with zeros instead. Variable text costs one byte
    // more, the closing NUL that CompressField stores, and the width counts it.
    if (iType == kDb3Char && s.MaximumLength - s.MinimumLength > (bLookup ? 2 : 1)) {
        iType = kDb3VarChar;
        iWidth += 1;
    }
    // Outside a lookup table the set is empty by now, so text of two or more characters gets a
    // code. Inside one, the distinct values must pass 200 bytes together. The plain width no
    // longer applies and is reset.
    if (IsText() && s.MaximumLength >= 2 && (s.Distinct.empty() || TotalLengthExceeds(s.Distinct, 200))) {
        iWidth = 0;
        if (!oHuffman.CreateCodeTable(iType == kDb3Char ? 2 : 0)) {
            fprintf(stderr, "System Error in creating Huffman table for field %s\n", sName.c_str());
            return ERR_DB3W_HUFFMAN;
        }
    }
    if (bLookup) SetLookupWidths();
    s.Distinct.clear();
    if (iWidth > 0xFFFF) {
        fprintf(stderr, "Values of field '%s' are too long to store (%d bytes)\n", sName.c_str(), iWidth);
        return ERR_DB3W_VALUE_TOO_BIG;
    }
    return 0;
}

// Compresses the distinct values as a trial to find the widest and the total. For variable text
// the index must reach the table's total bytes; for other types the number of values is enough.
// Needs oStats.Distinct still filled.
void Db3WriterField::SetLookupWidths() {
    const std::set<std::string>& values = oStats.Distinct;
    uint64_t total = 0;
    if (IsText() && oHuffman.Populated()) {
        std::vector<unsigned char> buffer(static_cast<size_t>(iMaxTextLength) * 2 + 16);
        int widest = 0;
        for (const std::string& v : values) {
            size_t n = oHuffman.Compress(buffer.data(), v.c_str(), buffer.size(), iType == kDb3VarChar);
            if (static_cast<int>(n) > widest) widest = static_cast<int>(n);
            total += n;
        }
        iWidth = widest;
    } else if (iType == kDb3VarChar) {
        for (const std::string& v : values) total += v.size() + 1;
    }
    iLookupIndexWidth = static_cast<int>(iType == kDb3VarChar ? BytesNeeded(total) : BytesNeeded(values.size()));
    if (iLookupIndexWidth == 0) iLookupIndexWidth = 1;
}

// A lookup field takes its index width whatever the value. Huffman text is measured by compressing
// it into vScratch, so two threads must not measure the same field at once, although the method is
// const.
size_t Db3WriterField::EncodedSize(const char* value) const {
    if (bLookup) return static_cast<size_t>(iLookupIndexWidth);
    if (IsNumeric()) return static_cast<size_t>(iWidth);
    if (IsText() && oHuffman.Populated()) {
        size_t room = strlen(value) * 2 + 16;
        if (vScratch.size() < room) vScratch.resize(room);
        return oHuffman.Compress(vScratch.data(), value, vScratch.size(), iType == kDb3VarChar);
    }
    if (iType == kDb3VarChar) return strlen(value) + 1;
    return static_cast<size_t>(iWidth);
}

void Db3WriterField::LogValue(const char* opening, const char* value) const {
    std::string message = std::string(opening) + sName + "' Field: " + value;
    if (message.size() > 255) message.resize(255);
    WriteErrorLog(message);
}

// Encodes the value itself, even for a lookup field. The width must be final before text with a
// Huffman code comes here. A number that does not fit is logged and stored as empty with a return
// of 0, while text that does not fit returns an error.
int Db3WriterField::CompressField(const char* value, unsigned char* out, size_t capacity, size_t& size) const {
    const size_t width = static_cast<size_t>(iWidth);
    if (capacity < width) {
        fprintf(stderr, "System error: CompressField buffer size too small (%zd < %d)\n", capacity, iWidth);
        return ERR_DB3W_VALUE_TOO_BIG;
    }
    if (IsNumeric()) {
        size = width;
        memset(out, 0, width);
        if (!*value) return 0;
        bool decimal = iType == kDb3FixedFloat || iType == kDb3SignedFixedFloat;
        __int128 x = decimal ? ParseScaledDecimal(value, iDecimals) : strtoll(value, nullptr, 10);
        __int128 s = x - iBase;
        __int128 marker = NullMarker(iWidth, IsSigned());
        // A number equal to the base would look like an empty value, so it takes the marker: with
        // base 0 in one byte, "0" is stored as 255. A real 255 would then read as the base, so it
        // is logged and stored as empty.
        if (s == marker) {
            LogValue("Number just too big in '", value);
            s = 0;
        } else if (s == 0) {
            s = marker;
        }
        for (size_t i = 0; i < width; ++i) out[width - 1 - i] = static_cast<unsigned char>(s >> (8 * i));
        // What remains above the stored bytes shows whether the number fits: 300 in one byte
        // leaves 1. A negative number leaves -1 and needs its top bit set, so in one signed byte
        // -5 gives 0xFB and fits, while -200 gives 0x38 and does not.
        __int128 r = s >> (8 * iWidth);
        bool fits = r == 0 || (r == -1 && IsSigned() && (out[0] & 0x80));
        if (!fits) {
            memset(out, 0, width);
            if (r != 0 && r != -1)
                LogValue("Number too big in '", value);
            else if (IsSigned())
                LogValue("Number too Big in '", value);
            else
                LogValue("Negative number in '", value);
        }
        return 0;
    }
    if (IsText()) {
        memset(out, 0, width);
        size_t length = strlen(value);
        if (oHuffman.Populated()) {
            size_t n = oHuffman.Compress(out, value, capacity, iType == kDb3VarChar);
            if (n != 0 && n <= width) {
                // Variable text reports the length of its code, fixed text the full width, filled
                // up with zeros.
                size = iType == kDb3VarChar ? n : width;
                if (n < width) memset(out + n, 0, width - n);
                return 0;
            }
            fprintf(stderr, "Value in field '%s' cannot be compressed into %d bytes: '%s'\n", sName.c_str(), iWidth,
                    value);
            return ERR_DB3W_COMPRESS;
        }
        if (iType == kDb3VarChar) {
            size = length + 1;
            if (size <= capacity) {
                memcpy(out, value, length + 1);
                return 0;
            }
            fprintf(stderr, "Value in field '%s' cannot be stored in %zd bytes: '%s'\n", sName.c_str(), capacity,
                    value);
            return ERR_DB3W_VALUE_TOO_BIG;
        }
        size = width;
        if (length <= width) {
            memcpy(out, value, length);
            return 0;
        }
        fprintf(stderr, "Value in field '%s' cannot be stored in %d bytes: '%s'\n", sName.c_str(), iWidth, value);
        return ERR_DB3W_VALUE_TOO_BIG;
    }
    fprintf(stderr, "\nField type (%d) not yet supported\n", iType);
    return ERR_DB3W_FIELD_TYPE;
}

// Writes the index most significant byte first. out needs room for iLookupIndexWidth bytes;
// clearing them at the start means both failures leave zeros.
void Db3WriterField::WriteLookupIndex(const char* value, unsigned char* out) const {
    const size_t width = static_cast<size_t>(iLookupIndexWidth);
    memset(out, 0, width);
    auto found = oLookupIndexes.find(value);
    if (found == oLookupIndexes.end()) {
        std::string message = std::string("Entry '") + value + "' not found in the lookup table";
        if (message.size() > 255) message.resize(255);
        WriteErrorLog(message);
        return;
    }
    uint64_t index = found->second;
    if (BytesNeeded(index) > width) {
        std::string message = "Offset " + std::to_string(index) + " too high. Value: " + value;
        if (message.size() > 255) message.resize(255);
        WriteErrorLog(message);
        return;
    }
    for (size_t i = 0; i < width; ++i) out[width - 1 - i] = static_cast<unsigned char>(index >> (8 * i));
}
