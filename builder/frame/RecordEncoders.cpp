/*
 * Turns point, group, locality, synonym and alternate street records into packed bytes. Most
 * encoders share one pattern: a lambda writes the whole record from the start of out and returns
 * its length and messages, and EncodeToFit runs it again with a shorter name while the result is
 * over the limit. CompressPointRecFixed instead tries a seven-byte form, reads it back, and falls
 * back to a general form. Codes are looked up in the shared gCodeRecs. The Compress functions
 * return true when there is something to report, not when they fail: the record is written either
 * way.
 */
#include "builder/frame/RecordEncoders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "builder/frame/BuilderLog.h"
#include "common/ByteOrder.h"
#include "datafiles/Huffman.h"

namespace {

// Writes the low n bytes of a number, most significant first.
void PutNumber(unsigned char*& cursor, unsigned long long value, int n) {
    // 300 in three bytes gives 00 01 2C. Higher bits are dropped without a message, so a value
    // that may be too large has to be tested before the call.
    for (int i = n - 1; i >= 0; --i) *cursor++ = static_cast<unsigned char>(value >> (8 * i));
}

void Append(std::string& message, const std::string& sentence) { message += sentence; }

// A copy of a text without its last character (names that do not fit).
template <size_t N>
bool Shorten(char (&field)[N]) {
    size_t n = strlen(field);
    // False for an empty field is what stops the loop in EncodeToFit when there is nothing left to
    // cut.
    if (n == 0) return false;
    field[n - 1] = '\0';
    return true;
}

bool IsDigits(const char* text) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The fields of a point that Point.cdb stores, compared.
bool SameStoredPoint(const PointRec& a, const PointRec& b) {
    // Coordinates, AddressId and house prefixes are left out, and one character of each house
    // suffix counts, because neither form written for Point.cdb holds more.
    return a.Dpid == b.Dpid && a.StreetNumber1 == b.StreetNumber1 && a.StreetNumber2 == b.StreetNumber2 &&
           a.PostalNumber == b.PostalNumber && strcmp(a.FlatType, b.FlatType) == 0 &&
           strcmp(a.FlatNumber, b.FlatNumber) == 0 && strcmp(a.Level, b.Level) == 0 &&
           strcmp(a.LevelNumber, b.LevelNumber) == 0 && strcmp(a.BuildingName1, b.BuildingName1) == 0 &&
           strcmp(a.BuildingName2, b.BuildingName2) == 0 && strcmp(a.LotNumber, b.LotNumber) == 0 &&
           strcmp(a.PostalNumberPrefix, b.PostalNumberPrefix) == 0 &&
           strcmp(a.PostalNumberSuffix, b.PostalNumberSuffix) == 0 && a.PrimaryPointFlag == b.PrimaryPointFlag &&
           a.StreetNumberSuffix1[0] == b.StreetNumberSuffix1[0] && a.StreetNumberSuffix2[0] == b.StreetNumberSuffix2[0];
}

// The variable part of a point in its general form (without the head bytes);
// flags is byte 0 of the fixed part, completed here. Returns the end.
unsigned char* WriteGeneralPoint(const PointRec& p, unsigned char& flags, unsigned char* out, std::string& message) {
    unsigned char* w = out;
    // Byte 0 already tells the kind of address: 0x40 is a house, 0x20 alone a lot, neither a
    // postal address. Only fields of that kind are written.
    if (flags & 0x60) {
        // Reserved first and filled as optional fields turn up. House 12 with suffix A and nothing
        // more gives 80 00 00 0C 41.
        unsigned char* secondary = w++;
        *secondary = 0;
        if (flags & 0x40) {
            PutNumber(w, p.StreetNumber1, 3);
            if (p.StreetNumberSuffix1[0]) {
                *secondary |= 0x80;
                *w++ = static_cast<unsigned char>(p.StreetNumberSuffix1[0]);
            }
            if (p.StreetNumber2 != 0) {
                // The secondary byte has no bit to spare, so the second house number is marked in
                // flags.
                flags |= 0x08;
                PutNumber(w, p.StreetNumber2, 3);
            }
            if (p.StreetNumberSuffix2[0]) {
                *secondary |= 0x40;
                *w++ = static_cast<unsigned char>(p.StreetNumberSuffix2[0]);
            }
        } else {
            w = CopyNegTerm(w, p.LotNumber, &message, "LotNumber");
        }
        if (p.FlatType[0]) {
            *secondary |= 0x20;
            CopyCode(w, CodeRecs::FlatTypes, p.FlatType, "Flat type", message);
        }
        if (p.FlatNumber[0]) {
            *secondary |= 0x10;
            w = CopyNegTerm(w, p.FlatNumber, &message, "FlatNumber");
        }
        if (p.Level[0]) {
            *secondary |= 0x08;
            CopyCode(w, CodeRecs::LevelTypes, p.Level, "Level type", message);
        }
        if (p.LevelNumber[0]) {
            *secondary |= 0x04;
            w = CopyNegTerm(w, p.LevelNumber, &message, "LevelNumber");
        }
        if (p.BuildingName1[0]) {
            *secondary |= 0x02;
            w = CopyHuffman(w, p.BuildingName1);
        }
        if (p.BuildingName2[0]) {
            *secondary |= 0x01;
            w = CopyHuffman(w, p.BuildingName2);
        }
    } else {
        PutNumber(w, p.PostalNumber, 3);
        if (p.PostalNumberPrefix[0]) {
            flags |= 0x08;
            w = CopyNegTerm(w, p.PostalNumberPrefix, &message, "PostalNumberPrefix");
        }
        if (p.PostalNumberSuffix[0]) {
            flags |= 0x10;
            w = CopyNegTerm(w, p.PostalNumberSuffix, &message, "PostalNumberSuffix");
        }
    }
    return w;
}

// The general form of a point whose building names are cut, when needed, so
// that its variable part fits what the readers take.
unsigned char* WriteGeneralPointThatFits(const PointRec& point, unsigned char& flags, unsigned char* out,
                                         std::string& message) {
    // WriteGeneralPoint only adds bits and sentences, so each attempt starts from fresh copies;
    // the marks of a rejected attempt would otherwise stay.
    unsigned char scratchFlags = flags;
    std::string scratchMessage;
    unsigned char* end = WriteGeneralPoint(point, scratchFlags, out, scratchMessage);
    if (end - out <= kMaxPointVariablePart) {
        flags = scratchFlags;
        message += scratchMessage;
        return end;
    }
    PointRec cut = point;
    do {
        // BuildingName2 is used up from its end before BuildingName1 loses a character. A name cut
        // to nothing also loses its bit in the secondary byte.
        if (!Shorten(cut.BuildingName2)) Shorten(cut.BuildingName1);
        scratchFlags = flags;
        scratchMessage.clear();
        end = WriteGeneralPoint(cut, scratchFlags, out, scratchMessage);
    } while (end - out > kMaxPointVariablePart && (cut.BuildingName1[0] || cut.BuildingName2[0]));
    flags = scratchFlags;
    message += scratchMessage;
    message += StringPrintf("Building name cut to fit the point record: %s. ", point.BuildingName1);
    return end;
}

// Encodes a record; when it would not fit its reader's limit, the name that
// shorten cuts is cut until it does, and sentence (with the original name) is
// added to the messages. The messages of the encoding go to message. Returns
// the length.
template <class Record, class Encode, class Cut>
int EncodeToFit(const Record& record, int limit, std::string& message, Encode encode, Cut shorten,
                const char* sentence, const char* name) {
    // The length is known only after writing, so the buffer behind encode needs room for the uncut
    // record, beyond limit.
    auto [n, m] = encode(record);
    if (n > limit) {
        // A copy is cut, so the caller's record keeps the full name for the message and for
        // WriteDelimited. The loop also ends when the name is used up.
        Record cut = record;
        while (n > limit && shorten(cut)) std::tie(n, m) = encode(cut);
        m += StringPrintf(sentence, name);
    }
    // Messages of the last attempt only; an unknown code would otherwise be reported once for each
    // character cut.
    message = m;
    return n;
}

void AppendDelimitedPoint(std::string& message, const PointRec& point) {
    if (!message.empty()) point.WriteDelimited(message, ',', 0, gCodeRecs);
}

}  // namespace

unsigned char* CopyNegTerm(unsigned char* destination, const char* text, std::string* message, const char* field) {
    unsigned char* w = destination;
    bool unusual = false;
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Bit 7 marks the last character, so a byte that has it already would end the text early;
        // a space takes its place.
        if (c >= 128) {
            c = ' ';
            unusual = true;
        }
        *w++ = c;
    }
    // Empty text still needs one byte for the end mark: it becomes 80, while AB becomes 41 C2.
    if (w == destination) *w++ = 0;
    w[-1] |= 0x80;
    if (unusual && message) Append(*message, StringPrintf("Unusual character in %s: %s. ", field ? field : "text", text));
    return w;
}

// Positions count from 1, leaving 0 for not found. A null or an empty entry ends the list.
int FindNameInList(const char* const* list, const char* text) {
    if (!list) return 0;
    for (int i = 1; list[i] && list[i][0]; ++i)
        if (strcmp(list[i], text) == 0) return i;
    return 0;
}

int FindNameInList(const CodeRecs& codes, int section, const char* text) {
    int count = codes.Count(section);
    for (int i = 1; i <= count; ++i) {
        const char* entry = codes.Abbreviated(section, static_cast<unsigned>(i));
        // An empty entry ends the search even when Count is higher, so the names of a section have
        // to stand without gaps.
        if (!entry[0]) break;
        if (strcmp(entry, text) == 0) return i;
    }
    return 0;
}

// A byte is written in every case, 0 when the text has no usable number, because callers have
// already set the bit that announces it. Leaving it out would shift the fields that follow.
void CopyCode(unsigned char*& cursor, int section, const char* text, const char* kind, std::string& message,
              int limit) {
    int n = FindNameInList(gCodeRecs, section, text);
    if (n == 0) {
        Append(message, StringPrintf("Unknown %s: %s. ", kind, text));
    } else if (n >= limit) {
        Append(message, StringPrintf("Too many %s: %s. ", kind, text));
        n = 0;
    }
    *cursor++ = static_cast<unsigned char>(n);
}

unsigned char* CopyHuffman(unsigned char* destination, const char* text) {
    bool allCoded = true;
    unsigned char* end = HuffmanCompress(destination, text, allCoded, 0);
    if (!allCoded) {
        // A side record of texts for which allCoded came back false; the encoding goes on when the
        // file cannot be opened. A name cut by EncodeToFit can be listed several times, each time
        // shorter.
        if (FILE* f = fopen("tmp/NotWellCompressed.txt", "a")) {
            fprintf(f, "%s\n", text);
            fclose(f);
        }
    }
    return end;
}

bool LatLongFits(double degrees) {
    // Whole ten-millionths of a degree in a signed 32-bit number reach about 214.7 degrees either
    // way. The test is made in double because converting an out-of-range double to an integer is
    // undefined; a NaN fails both comparisons.
    const double units = std::trunc(degrees * 10000000.0);
    return units >= -2147483648.0 && units <= 2147483647.0;
}

void CopyLatLong(unsigned char*& cursor, double value) {
    // -33.5 becomes -335000000, written in two's complement. A value that does not fit is stored
    // as 0 without a message; LatLongFits lets a caller find out beforehand.
    const long long v = LatLongFits(value) ? static_cast<long long>(std::trunc(value * 10000000.0)) : 0;
    PutNumber(cursor, static_cast<unsigned long long>(v), 4);
}

// With fixedOut, variableOut is written only when the compact form cannot hold the point, and
// variableLength stays 0 otherwise. Without fixedOut the general form is always used, with four
// head bytes in front that count in the length.
bool CompressPointRecFixed(const PointRec& point, unsigned char* variableOut, int& variableLength,
                           std::string& message, unsigned char* fixedOut, unsigned variableOffset) {
    message.clear();
    variableLength = 0;
    unsigned char f[7] = {};
    bool general = fixedOut == nullptr;

    unsigned long long dpid = point.Dpid;
    // The number has the low 27 bits of the first four bytes, up to 134217727; the top five bits
    // of f[0] are the flags set below. A larger number would spill into them, so it is stored as
    // 0.
    if (dpid > 0x7FFFFFFull) {
        Append(message, StringPrintf("Dpid too big: %llu. ", dpid));
        dpid = 0;
    }
    WriteBigEndian32(f, static_cast<unsigned>(dpid));

    if (point.StreetNumberSuffix1[0] || point.StreetNumberSuffix2[0] || point.Level[0] || point.LevelNumber[0] ||
        point.BuildingName1[0] || point.BuildingName2[0])
        general = true;

    if (point.StreetNumber1 != 0) {
        f[0] |= 0x40;
        // House, lot and postal are tried in that order, and the first that applies decides what
        // is stored. Fields of another kind are not written in either form, so the message is
        // their only trace.
        if (point.LotNumber[0] || point.PostalNumber || point.PostalNumberPrefix[0] || point.PostalNumberSuffix[0]) {
            Append(message, "Lot or Postal info in House number address. ");
            general = true;
        }
        if (!general) {
            if (point.StreetNumber1 < 65536)
                WriteBigEndian16(f + 5, static_cast<unsigned short>(point.StreetNumber1));
            else
                general = true;
        }
        // These bits are set even when the general form is already chosen, because it keeps them:
        // beside 0x40, 0x20 marks a primary point and 0x10 the flag R.
        if (point.PrimaryPointFlag) {
            f[0] |= 0x20;
            if (point.FlatNumber[0] || point.FlatType[0]) {
                Append(message, "Flat info in Primary Point. ");
                general = true;
            }
            if (point.PrimaryPointFlag == 'R') {
                f[0] |= 0x10;
            } else if (point.PrimaryPointFlag != 'P') {
                Append(message, StringPrintf("Invalid Prmary Point: %c. ", point.PrimaryPointFlag));
            }
            if (point.StreetNumber2 != 0) {
                f[0] |= 0x08;
                // The range is stored as a distance: 10 to 14 gives f[4] = 4. A second number
                // below the first wraps to a huge distance and so takes the general form.
                unsigned long long range = point.StreetNumber2 - point.StreetNumber1;
                if (!general && range <= 255)
                    f[4] = static_cast<unsigned char>(range);
                else
                    general = true;
            }
        } else if (!general) {
            // Here f[4] holds the flat number, which leaves no place for a second house number.
            if (point.StreetNumber2 != 0) general = true;
            if (strcmp(point.FlatType, "U") == 0)
                f[0] |= 0x10;
            else if (strcmp(point.FlatType, "SE") == 0)
                f[0] |= 0x08;
            else if (strcmp(point.FlatType, "SHOP") == 0)
                f[0] |= 0x18;
            else if (point.FlatType[0])
                general = true;
            if (point.FlatNumber[0] && !IsDigits(point.FlatNumber)) general = true;
            if (!general) {
                // A missing flat number gives 0. The texts 7 and 007 give the same byte, so at
                // most one of them can pass the read-back below; the other takes the general form.
                int value = atoi(point.FlatNumber);
                if (value <= 254)
                    f[4] = static_cast<unsigned char>(value);
                else
                    general = true;
            }
        }
    } else if (point.LotNumber[0]) {
        f[0] |= 0x20;
        if (point.StreetNumber2 || point.PostalNumber || point.PostalNumberPrefix[0] || point.PostalNumberSuffix[0]) {
            Append(message, "Postal info in Lot address. ");
            general = true;
        }
        if (!general) {
            if (point.FlatType[0] || point.FlatNumber[0]) {
                general = true;
            } else {
                // The lot must be a number with at most one character behind it: 12A puts 12 in
                // the last two bytes and the letter in f[4], and 12 leaves f[4] at 0. A12 has no
                // leading digits, so all of it is the rest, which is too long.
                char* rest = nullptr;
                unsigned long number = strtoul(point.LotNumber, &rest, 10);
                if (strlen(rest) > 1 || number > 65535) {
                    general = true;
                } else {
                    f[4] = static_cast<unsigned char>(rest[0]);
                    WriteBigEndian16(f + 5, static_cast<unsigned short>(number));
                }
            }
        }
    } else {
        // A point without any house, lot or postal number ends up here too.
        if (point.StreetNumber2 || point.FlatNumber[0] || point.FlatType[0]) {
            Append(message, "House info in Postal address. ");
            general = true;
        }
        if (!general) {
            // The number has 18 bits: 70000 puts 1 in the low two bits of f[4] and 4464 in the
            // last two bytes.
            if (point.PostalNumber < 262144) {
                f[4] = static_cast<unsigned char>((point.PostalNumber >> 16) & 3);
                WriteBigEndian16(f + 5, static_cast<unsigned short>(point.PostalNumber & 0xFFFF));
            } else {
                general = true;
            }
            // There is room for one letter, from the suffix or the prefix, and 0x10 tells which.
            // Both together, or a longer text, need the general form.
            unsigned char c = static_cast<unsigned char>(point.PostalNumberSuffix[0]);
            if (c) {
                f[0] |= 0x10;
                if (point.PostalNumberPrefix[0] || point.PostalNumberSuffix[1]) general = true;
            } else {
                c = static_cast<unsigned char>(point.PostalNumberPrefix[0]);
                if (c && point.PostalNumberPrefix[1]) general = true;
            }
            // Six bits hold the letter less 64: letters "A" (65) to 127 only.
            if (c && (c < 65 || c > 127)) general = true;
            // Times 4 and cut to eight bits, the letter loses 64 and moves above the number's two
            // bits: B (66) gives 264, kept as 8.
            if (!general) f[4] |= static_cast<unsigned char>((c * 4) & 255);
        }
    }

    if (!general) {
        // The compact form is kept only when it reads back as the point.
        PointRec decoded;
        bool variable = false;
        unsigned offset = 0;
        decoded.ReadFixedCompressed(f, variable, offset);
        PointRec wanted = point;
        // Allows for what was already changed and reported above: a Dpid stored as 0 and an
        // invalid primary flag stored as P. Without this such points would fail the comparison.
        wanted.Dpid = dpid;
        if (wanted.PrimaryPointFlag && wanted.PrimaryPointFlag != 'R') wanted.PrimaryPointFlag = 'P';
        if (!SameStoredPoint(decoded, wanted)) general = true;
    }

    if (general) {
        f[0] |= 0x80;
        // In the compact form 0x08 means a range or a flat type, in the general form a second
        // house number or a postal prefix. It is cleared so that WriteGeneralPoint can set it by
        // the new meaning.
        f[0] &= static_cast<unsigned char>(~0x08);
        unsigned char* body = fixedOut ? variableOut : variableOut + 4;
        unsigned char* end = WriteGeneralPointThatFits(point, f[0], body, message);
        if (fixedOut) {
            // The bytes that held the compact address now give the position of the variable part,
            // so variableOffset has to be at most 16777215.
            f[4] = static_cast<unsigned char>(variableOffset >> 16);
            f[5] = static_cast<unsigned char>(variableOffset >> 8);
            f[6] = static_cast<unsigned char>(variableOffset);
            variableLength = static_cast<int>(end - variableOut);
        } else {
            // Flags and Dpid go in front of the body, but are copied after it, because f[0] is
            // complete only once the body is written.
            memcpy(variableOut, f, 4);
            variableLength = static_cast<int>(end - variableOut);
        }
    }
    if (fixedOut) memcpy(fixedOut, f, 7);
    AppendDelimitedPoint(message, point);
    return !message.empty();
}

// Fields follow the two flag bytes in the order of the code, which is not the order of their bits,
// so moving a line changes the format.
bool CompressPointRecVariable(const PointRec& point, unsigned char* out, int& length, std::string& message) {
    message.clear();
    auto encode = [&](const PointRec& p) {
        std::string m;
        // Leaves room for the flags, which are known only at the end. Flat number 5 at house 12
        // sets 0x0002 and 0x0040, giving 00 42.
        unsigned char* w = out + 2;
        unsigned flags = 0;
        auto text = [&](unsigned flag, const char* value, const char* field) {
            flags |= flag;
            w = CopyNegTerm(w, value, &m, field);
        };
        auto code = [&](unsigned flag, int section, const char* value, const char* kind) {
            flags |= flag;
            CopyCode(w, section, value, kind, m);
        };
        auto number = [&](unsigned flag, unsigned long long value) {
            flags |= flag;
            PutNumber(w, value, 3);
        };
        if (p.BuildingName1[0]) {
            flags |= 0x0001;
            w = CopyHuffman(w, p.BuildingName1);
        }
        if (p.FlatNumber[0]) text(0x0002, p.FlatNumber, "FlatNumber");
        if (p.FlatType[0]) code(0x0004, CodeRecs::FlatTypes, p.FlatType, "Flat type");
        bool allCoded = true;
        // AddressId has no flag bit: it is written for every point, even when empty.
        w = HuffmanCompress(w, p.AddressId, allCoded, 1);
        if (!allCoded) m += StringPrintf("Not efficiently compressed: %s. ", p.AddressId);
        if (p.LevelNumber[0]) text(0x0008, p.LevelNumber, "LevelNumber");
        if (p.Level[0]) code(0x0010, CodeRecs::LevelTypes, p.Level, "Level type");
        if (p.LotNumber[0]) text(0x0020, p.LotNumber, "LotNumber");
        if (p.StreetNumber1) number(0x0040, p.StreetNumber1);
        // The primary flags "F" and "D" travel as an empty house prefix.
        if (p.StreetNumberPrefix1[0] || p.PrimaryPointFlag == 'F')
            text(0x0080, p.StreetNumberPrefix1, "StreetNumberPrefix1");
        if (p.StreetNumberSuffix1[0]) text(0x0100, p.StreetNumberSuffix1, "StreetNumberSuffix1");
        if (p.StreetNumber2) number(0x0200, p.StreetNumber2);
        if (p.StreetNumberPrefix2[0] || p.PrimaryPointFlag == 'D')
            text(0x0400, p.StreetNumberPrefix2, "StreetNumberPrefix2");
        if (p.StreetNumberSuffix2[0]) text(0x0800, p.StreetNumberSuffix2, "StreetNumberSuffix2");
        // A zero in either coordinate counts as no position. The block is nine bytes, the last one
        // for Reliability.
        if (p.Latitude != 0 && p.Longitude != 0) {
            flags |= 0x1000;
            CopyLatLong(w, p.Latitude);
            CopyLatLong(w, p.Longitude);
            *w++ = static_cast<unsigned char>(p.Reliability);
        }
        if (p.PostalNumber) number(0x2000, p.PostalNumber);
        if (p.PostalNumberPrefix[0]) text(0x4000, p.PostalNumberPrefix, "PostalNumberPrefix");
        if (p.PostalNumberSuffix[0]) text(0x8000, p.PostalNumberSuffix, "PostalNumberSuffix");
        WriteBigEndian16(out, static_cast<unsigned short>(flags));
        return std::make_pair(static_cast<int>(w - out), m);
    };
    length = EncodeToFit(point, kMaxGnafPointRecord, message, encode,
                         [](PointRec& p) { return Shorten(p.BuildingName1); },
                         "Building name cut to fit the point record: %s. ", point.BuildingName1);
    AppendDelimitedPoint(message, point);
    return !message.empty();
}

// width is the size of the first point number and also selects the layout of what follows. Bit
// 0x01 of the flag byte depends on it: a delivery ID kept as text with width 4, a block with
// DidNumber and coordinates otherwise.
bool CompressGroupRec(const GroupRec& group, unsigned char* out, int width, int& length, std::string& message) {
    message.clear();
    auto encode = [&](const GroupRec& g) {
        std::string m;
        unsigned char* w = out;
        if (width == 4) {
            PutNumber(w, g.FirstPointRecno, 4);
        } else {
            unsigned long first = g.FirstPointRecno;
            if (first > 16777215) {
                m += StringPrintf("Point record number too big: %lu. ", first);
                first = 0;
            }
            PutNumber(w, first, 3);
        }
        unsigned char* c = w++;
        *c = 0;
        // The first alternate number in n bytes, when it fits them.
        auto alternate = [&](int n) {
            // Taken as signed, so a number with its top bit set is reported as invalid. 0 means no
            // alternate and writes nothing. The limit follows n: 65535 for two bytes, 16777215 for
            // three.
            long a = static_cast<int32_t>(g.FirstAlternRecno);
            if (a == 0) return;
            if (a >= (1L << (8 * n)))
                m += StringPrintf("Alternate record number too high: %ld. ", a);
            else if (a < 0)
                m += StringPrintf("Invalid Alternate record number: %ld. ", a);
            else {
                *c |= 0x04;
                PutNumber(w, static_cast<unsigned long long>(a), n);
            }
        };
        if (g.StreetName[0]) {
            *c |= 0x80;
            w = CopyHuffman(w, g.StreetName);
        }
        if (g.StreetType[0]) {
            *c |= 0x40;
            // Bit 0x02 marks a number above 255. With width 4, 300 is written whole as 01 2C;
            // otherwise the bit itself stands for 256 and the byte is 44, so 511 is the highest.
            int n = FindNameInList(gCodeRecs, CodeRecs::StreetTypes, g.StreetType);
            if (width == 4) {
                if (n > 65535) n = 0;
                if (n == 0) m += StringPrintf("Unknown %s: %s. ", "Street type", g.StreetType);
                if (n >= 256) {
                    *c |= 0x02;
                    PutNumber(w, static_cast<unsigned>(n), 2);
                } else {
                    *w++ = static_cast<unsigned char>(n);
                }
            } else {
                if (n == 0 || n >= 512) {
                    m += StringPrintf("Unknown %s: %s. ", "Street type", g.StreetType);
                    n = 0;
                }
                if (n >= 256) {
                    *c |= 0x02;
                    n -= 256;
                }
                *w++ = static_cast<unsigned char>(n);
            }
        }
        if (g.StreetSuffix[0]) {
            *c |= 0x20;
            CopyCode(w, CodeRecs::StreetSuffixes, g.StreetSuffix, "Street suffix", m);
        }
        if (g.PostalType[0]) {
            *c |= 0x10;
            CopyCode(w, CodeRecs::PostalTypes, g.PostalType, "Postal type", m);
        }
        if (width == 4) {
            long long v = 0;
            if (g.GroupDID[0]) {
                // A number must read back as the same text: no leading zero.
                if (strlen(g.GroupDID) <= 9 && IsDigits(g.GroupDID) && g.GroupDID[0] != '0') {
                    // Nine digits are sure to fit four bytes. 123 is stored as a number, while
                    // 0123 goes as compressed text under 0x01.
                    v = atoll(g.GroupDID);
                } else {
                    *c |= 0x01;
                    bool allCoded = true;
                    w = HuffmanCompress(w, g.GroupDID, allCoded, 1);
                }
            } else {
                v = g.DidNumber;
            }
            if (v != 0) {
                *c |= 0x08;
                PutNumber(w, static_cast<unsigned long long>(v), 4);
            }
            alternate(3);
        } else {
            if (g.GroupDID[0]) {
                // Stored as the distance from 26000000: 26000005 gives 00 00 05. Text that does
                // not begin with a number reads as 0 and is reported as too small. An ID out of
                // range gets neither flag nor bytes, which keeps the two in step.
                long long v = atoll(g.GroupDID);
                if (v <= 25999999)
                    m += StringPrintf("Group Delivery ID too small: %s. ", g.GroupDID);
                else if (v - 26000000 > 16777215)
                    m += StringPrintf("Group Delivery ID too big: %s. ", g.GroupDID);
                else {
                    *c |= 0x08;
                    PutNumber(w, static_cast<unsigned long long>(v - 26000000), 3);
                }
            }
            alternate(2);
            // In this layout DidNumber brings the coordinates with it, 13 bytes in all, and does
            // not stand in for an empty GroupDID.
            if (g.DidNumber != 0) {
                *c |= 0x01;
                PutNumber(w, static_cast<uint32_t>(g.DidNumber), 4);
                CopyLatLong(w, g.Latitude);
                CopyLatLong(w, g.Longitude);
                *w++ = static_cast<unsigned char>(g.Reliability);
            }
        }
        return std::make_pair(static_cast<int>(w - out), m);
    };
    length = EncodeToFit(group, kMaxGroupRecordWithTail - width, message, encode,
                         [](GroupRec& g) { return Shorten(g.StreetName); }, "Name cut to fit the record: %s. ",
                         group.StreetName);
    if (!message.empty()) group.WriteDelimited(message, ',', 0, gCodeRecs);
    return !message.empty();
}

namespace {

// The state (or city) position of a locality; 0 with a message when unknown or too high.
int StatePosition(const LocalityRec& l, std::string& m, bool nz) {
    // Positions start at 1, so 0 is free to mean unknown. The highest is 4095 because both
    // locality layouts give the number 12 bits.
    int n = FindNameInList(gCodeRecs, CodeRecs::States, l.State);
    if (n == 0) {
        m += StringPrintf(nz ? "Unknown City: %s. " : "Unknown State: %s. ", l.State);
    } else if (n > 4095) {
        m += nz ? "Too many Cities. " : "Too many States. ";
        n = 0;
    }
    return n;
}

// The first synonym number when it fits the width; 0 (with a message) otherwise.
long long SynonymNumber(const LocalityRec& l, int width, std::string& m) {
    long long s = static_cast<int32_t>(l.FirstSynonymRecno);
    if (s == 0) return 0;
    // Any width but 3 is held to the two-byte limit, so callers have to pass 2 or 3.
    long long highest = width == 3 ? 16777215 : 65535;
    if (s > highest) {
        m += StringPrintf("Synonym rec no too high: %lld. ", s);
        return 0;
    }
    if (s < 0) {
        m += StringPrintf("Invalid Synonym rec no : %lld. ", s);
        return 0;
    }
    return s;
}

unsigned long FirstGroup(const LocalityRec& l, std::string& m) {
    unsigned long first = l.FirstGroupRecno;
    // The number is replaced, not cut: its low three bytes alone would point to some other group.
    if (first > 16777215) {
        m += StringPrintf("Group record number too big: %lu. ", first);
        first = 0;
    }
    return first;
}

}  // namespace

bool CompressLocalityRec(const LocalityRec& locality, unsigned char* out, int& length, int width, bool nzLayout,
                         std::string& message) {
    if (nzLayout) return CompressLocalityRecNz(locality, out, length, width, message);
    message.clear();
    auto encode = [&](const LocalityRec& l) {
        std::string m;
        unsigned char* w = out;
        PutNumber(w, FirstGroup(l, m), 3);
        w = CopyHuffman(w, l.LocalityName);
        PutNumber(w, l.Postcode, 2);
        // Filled in as the optional parts are written: 0x80 short delivery ID, 0x40 synonym
        // number, 0x20 geocode block, 0x10 long state number.
        unsigned char* b = w++;
        *b = 0;
        // State 7 fits in the low four bits. State 300 makes the flag byte 0x11 and adds 2C, which
        // has to come before the other optional parts.
        int state = StatePosition(l, m, false);
        if (state <= 15) {
            *b = static_cast<unsigned char>(state);
        } else {
            *b = static_cast<unsigned char>(0x10 | (state >> 8));
            *w++ = static_cast<unsigned char>(state & 255);
        }
        long long geocode = static_cast<uint32_t>(l.DidNumber);
        if (l.LocalityDID[0]) {
            // IDs from 28000000 to 28065535 are stored as a two-byte distance, 28000007 giving 00
            // 07. A larger one takes the place of the geocode number when DidNumber is 0; when
            // that is in use it is reported and not stored.
            long long v = atoll(l.LocalityDID);
            if (v <= 27999999) {
                m += StringPrintf("Locality Delivery ID too small: %s. ", l.LocalityDID);
            } else if (v <= 28065535) {
                *b |= 0x80;
                PutNumber(w, static_cast<unsigned long long>(v - 28000000), 2);
            } else if (geocode == 0) {
                geocode = v;
            } else {
                m += StringPrintf("Locality Delivery ID too big: %s. ", l.LocalityDID);
            }
        }
        long long s = SynonymNumber(l, width, m);
        if (s) {
            *b |= 0x40;
            PutNumber(w, static_cast<unsigned long long>(s), width);
        }
        // Coordinates follow even when a delivery ID has taken the number's place, so the block
        // keeps its 13 bytes.
        if (geocode != 0) {
            *b |= 0x20;
            PutNumber(w, static_cast<unsigned long long>(geocode), 4);
            CopyLatLong(w, l.Latitude);
            CopyLatLong(w, l.Longitude);
            *w++ = static_cast<unsigned char>(l.Reliability);
        }
        return std::make_pair(static_cast<int>(w - out), m);
    };
    length = EncodeToFit(locality, kMaxLocalityRecord, message, encode,
                         [](LocalityRec& l) { return Shorten(l.LocalityName); }, "Name cut to fit the record: %s. ",
                         locality.LocalityName);
    if (!message.empty()) locality.WriteDelimited(message, ',');
    return !message.empty();
}

// The two bytes after the group number hold the kind of name in the top two bits, the synonym mark
// in 0x20 and the city in the low 12 bits: city 300 with a suburb name gives 41 2C. Delivery ID
// and coordinates have no place in this layout.
bool CompressLocalityRecNz(const LocalityRec& locality, unsigned char* out, int& length, int width,
                           std::string& message) {
    message.clear();
    auto encode = [&](const LocalityRec& l) {
        std::string m;
        unsigned char* w = out;
        PutNumber(w, FirstGroup(l, m), 3);
        unsigned char* kind = w++;
        unsigned char* low = w++;
        *kind = l.LocalityName[0] ? 0x40 : l.LobbyName[0] ? 0x80 : l.RdNumber[0] ? 0xC0 : 0;
        int city = StatePosition(l, m, true);
        *kind |= static_cast<unsigned char>(city >> 8);
        *low = static_cast<unsigned char>(city & 255);
        PutNumber(w, l.Postcode, 2);
        long long s = SynonymNumber(l, width, m);
        if (s) {
            *kind |= 0x20;
            PutNumber(w, static_cast<unsigned long long>(s), width);
        }
        // One name is stored, chosen in the same order as the kind bits above. The two choices
        // must stay alike: the RD number is not compressed, so a reader misled by the kind would
        // decode it wrongly. A second name is reported but not written.
        if (l.LocalityName[0]) {
            w = CopyHuffman(w, l.LocalityName);
            if (l.LobbyName[0])
                m += "Suburb and Lobby. ";
            else if (l.RdNumber[0])
                m += "Suburb and RD. ";
        } else if (l.LobbyName[0]) {
            w = CopyHuffman(w, l.LobbyName);
            if (l.RdNumber[0]) m += StringPrintf("Lobby and RD %s. ", l.LobbyName);
        } else if (l.RdNumber[0]) {
            w = CopyNegTerm(w, l.RdNumber, &m, "RdNumber");
        }
        return std::make_pair(static_cast<int>(w - out), m);
    };
    // The lobby name is cut only once the suburb name is empty, since it is not stored before
    // that.
    length = EncodeToFit(locality, kMaxLocalityRecord, message, encode,
                         [](LocalityRec& l) { return Shorten(l.LocalityName) || Shorten(l.LobbyName); },
                         "Name cut to fit the record: %s. ",
                         locality.LocalityName[0] ? locality.LocalityName : locality.LobbyName);
    if (!message.empty()) locality.WriteDelimited(message, ',');
    return !message.empty();
}

bool CompressSynonymRec(const SynonymRec& synonym, unsigned char* out, int& length, int width,
                        std::string& message) {
    message.clear();
    auto encode = [&](const SynonymRec& s) {
        std::string m;
        unsigned char* w = out;
        unsigned long locality = s.LocalityRecno;
        if (locality > (width == 3 ? 16777215ul : 65535ul)) {
            m += StringPrintf("Locality record number too big: %lu. ", locality);
            locality = 0;
        }
        PutNumber(w, locality, width);
        w = CopyHuffman(w, s.Synonym);
        // Postcode and flags form a fixed three-byte tail behind the name. A valid synonym with
        // SynonymBit5 set ends in A0.
        PutNumber(w, s.SynonymPostcode, 2);
        *w++ = static_cast<unsigned char>((s.SynonymValid ? 0x80 : 0) | (s.SynonymBit6 ? 0x40 : 0) |
                                          (s.SynonymBit5 ? 0x20 : 0));
        return std::make_pair(static_cast<int>(w - out), m);
    };
    length = EncodeToFit(synonym, kMaxSynonymRecord, message, encode,
                         [](SynonymRec& r) { return Shorten(r.Synonym); }, "Name cut to fit the record: %s. ",
                         synonym.Synonym);
    if (!message.empty()) synonym.WriteDelimited(message, ',');
    return !message.empty();
}

bool CompressAlternStreetRec(const AlternStreetRec& altern, unsigned char* out, int& length, std::string& message) {
    message.clear();
    auto encode = [&](const AlternStreetRec& a) {
        std::string m;
        unsigned char* w = out;
        unsigned long group = a.GroupRecno;
        if (group > 16777215) {
            m += StringPrintf("Group record number too big: %lu. ", group);
            group = 0;
        }
        PutNumber(w, group, 3);
        w = CopyHuffman(w, a.AlternateStreetName);
        unsigned char* f = w++;
        *f = 0;
        // The suffix number shares the flag byte, in its low five bits. Suffix 3 together with a
        // street type gives C3, and the type's own byte follows.
        if (a.AlternateStreetSuffix[0]) {
            *f |= 0x40;
            int n = FindNameInList(gCodeRecs, CodeRecs::StreetSuffixes, a.AlternateStreetSuffix);
            // CopyCode would write a separate byte, so the lookup is made here. An unknown suffix
            // is stored as 0 with 0x40 still set.
            if (n == 0 || n > 30) {
                m += StringPrintf("Unknown Street suffix: %s. ", a.AlternateStreetSuffix);
                n = 0;
            }
            *f |= static_cast<unsigned char>(n);
        }
        if (a.AlternateStreetType[0]) {
            *f |= 0x80;
            CopyCode(w, CodeRecs::StreetTypes, a.AlternateStreetType, "Street type", m);
        }
        if (a.AlternBit5) *f |= 0x20;
        return std::make_pair(static_cast<int>(w - out), m);
    };
    length = EncodeToFit(altern, kMaxAlternRecord, message, encode,
                         [](AlternStreetRec& a) { return Shorten(a.AlternateStreetName); },
                         "Name cut to fit the record: %s. ", altern.AlternateStreetName);
    if (!message.empty()) altern.WriteDelimited(message, ',', 0, gCodeRecs);
    return !message.empty();
}
