// Decoders of the compressed records of the AU/NZ reference files: points
// (Point.cdb and the G-NAF point file), groups, localities, synonyms and
// alternate street names. Each walks its record once, front to back, and
// stops at the end of the bytes it was given; fields after a cut stay empty.

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"

#include "common/ByteOrder.h"
#include "datafiles/Huffman.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>

// Process-wide statistics of ReadVariableCompressed: the most bytes one record used, and the
// number of records counted. While decoders run in parallel, every access must go through
// atomic_ref, as in CountVariablePoint.
int iLongestVariablePoint = 0;
int iNumberOfVariablePoints = 0;

namespace {

// Reads the items of one record within its bytes. Every read reports false
// once the record is exhausted; the decoders stop at the first such read.
class RecordCursor {
public:
    // Null bytes or a length of zero or less give an empty range, so the first read reports false.
    RecordCursor(const unsigned char* bytes, int length)
        : begin_(bytes), p_(bytes), end_(bytes + (length > 0 && bytes ? length : 0)) {}

    size_t Used() const { return static_cast<size_t>(p_ - begin_); }

    // A failed read changes neither the value nor the position, so a field keeps what it was
    // cleared to.
    bool Number(int width, uint32_t& value) {
        if (end_ - p_ < width)
            return false;
        value = ReadBigEndian(p_, width);
        p_ += width;
        return true;
    }
    // Serves fields of other integer types: the call with a uint32_t picks the overload above, and
    // the result is then narrowed to the field.
    template <typename T>
    bool Number(int width, T& value) {
        uint32_t v;
        if (!Number(width, v))
            return false;
        value = static_cast<T>(v);
        return true;
    }
    bool Signed32(int32_t& value) {
        uint32_t v;
        if (!Number(4, v))
            return false;
        // Reinterprets the four bytes as two's complement, so FF FF FF FF becomes -1.
        value = static_cast<int32_t>(v);
        return true;
    }
    bool Coordinate(double& value) {
        int32_t v;
        if (!Signed32(v))
            return false;
        // Stored as a signed count of ten-millionths: -338688000 becomes -33.8688.
        value = v / 10000000.0;
        return true;
    }
    // A text of the built-in code, cut to the field.
    bool Huffman(char* field, size_t size, int alphabet) {
        // Decoded into a large buffer first, so that the position moves past the whole code even
        // when the field is shorter. On failure neither the position nor the field changes.
        char text[4096];
        const int available = static_cast<int>(end_ - p_);
        int used = 0;
        if (HuffmanDecompressBounded(text, sizeof(text), p_, available, &used, alphabet) != 0)
            return false;
        p_ += used;
        CopyField(field, size, text);
        return true;
    }
    // Bytes up to and including the one with its top bit set (cleared).
    bool NegTermText(char* field, size_t size) {
        // The bytes 31 B2 give "12". A lone 80 gives an empty text, which ReadGnafCompressed uses
        // as a marker.
        size_t n = 0;
        for (;;) {
            if (p_ >= end_)
                return false;
            const unsigned char c = *p_++;
            const char ch = static_cast<char>(c & 0x7F);
            // Characters that do not fit are dropped but still consumed; otherwise the next item
            // would start inside this text.
            if (n + 1 < size)
                field[n++] = ch;
            if (c & 0x80)
                break;
        }
        field[n] = 0;
        return true;
    }
    // One stored character.
    bool Char(char* field) {
        if (p_ >= end_)
            return false;
        field[0] = static_cast<char>(*p_++);
        field[1] = 0;
        return true;
    }
    // A code index of the width given, its entry copied into the field.
    bool Code(int width, const CodeRecs& codes, int section, char* field, size_t size, unsigned add = 0) {
        uint32_t index;
        if (!Number(width, index))
            return false;
        // Index 0 and indexes beyond the list select an empty text, so an unknown code empties the
        // field and decoding goes on.
        CopyField(field, size, codes.Abbreviated(section, index + add));
        return true;
    }

private:
    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
};

// The decimal text of a value, cut to the field (as "%lld" would be).
template <size_t N>
void DecimalText(char (&field)[N], long long value) {
    // Room for any 64-bit value with its sign, at most 20 characters. to_chars writes no
    // terminator, so one is added after the copy.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const size_t n = std::min(static_cast<size_t>(end - digits), N - 1);
    std::memcpy(field, digits, n);
    field[n] = 0;
}

void CountVariablePoint(size_t used) {
    std::atomic_ref<int> longest(iLongestVariablePoint);
    std::atomic_ref<int> count(iNumberOfVariablePoints);
    count.fetch_add(1, std::memory_order_relaxed);
    int seen = longest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current maximum, so the loop ends as soon as another
    // thread has stored a value at least as large. Relaxed order is enough because no other data
    // depends on these counters.
    while (static_cast<int>(used) > seen &&
           !longest.compare_exchange_weak(seen, static_cast<int>(used), std::memory_order_relaxed)) {
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Point.cdb

int PointRec::ReadFixedCompressed(const unsigned char* fixed, bool& variable, unsigned& offset) {
    const unsigned char flags = fixed[0];
    // With the top bit set, the entry only points to a variable record: bytes 4 to 6 are its
    // offset, and the function returns before Clear, leaving the fields as they were. The caller
    // then decodes the record with ReadVariableCompressed.
    if (flags & 0x80) {
        variable = true;
        offset = ReadBigEndian(fixed + 4, 3);
        return 0;
    }
    variable = false;
    offset = 0;
    Clear();
    // The low 27 bits are the Dpid; the five bits above them are the flags tested below.
    Dpid = ReadBigEndian32(fixed) & 0x07FFFFFF;
    const unsigned byte4 = fixed[4];
    const unsigned number16 = ReadBigEndian16(fixed + 5);
    const bool house = flags & 0x40;
    const bool bit5 = flags & 0x20;
    // Bits 0x40 and 0x20 choose the meaning of byte 4 and the 16-bit number: both set, a house
    // with an optional second number; 0x40 alone, a house with a flat; 0x20 alone, a lot; neither,
    // a postal number.
    if (house && bit5) {
        StreetNumber1 = number16;
        PrimaryPointFlag = (flags & 0x10) ? 'R' : 'P';
        // The second number is stored as a distance from the first: 10 with byte 4 = 4 gives 14.
        // It can lie at most 255 above.
        if (flags & 0x08)
            StreetNumber2 = StreetNumber1 + byte4;
    } else if (house) {
        StreetNumber1 = number16;
        static const char* const kFlatTypes[4] = {"", "SE", "U", "SHOP"};
        // Bits 0x10 and 0x08 form the index: flags 0x50 give 2, hence "U". The code lists are not
        // consulted in this form.
        std::strcpy(FlatType, kFlatTypes[(flags >> 3) & 3]);
        // Byte 4 = 0 is a house without a flat number (the builder stores an
        // empty flat number so); a flat "0" goes to the variable form. Kept so
        // on purpose: sets built so read as they were written.
        if (byte4)
            DecimalText(FlatNumber, byte4);
    } else if (bit5) {
        DecimalText(LotNumber, number16);
        // Byte 4 is a character put after the digits: 12 with 'A' gives "12A". The number has at
        // most five digits, so the text needs up to seven bytes with its NUL.
        if (byte4) {
            const size_t n = std::strlen(LotNumber);
            LotNumber[n] = static_cast<char>(byte4);
            LotNumber[n + 1] = 0;
        }
    } else {
        // Byte 4 is shared: its low two bits extend the number to 18 bits, its upper six hold a
        // letter. Byte 4 = 0x05 with a 16-bit value of 1 gives the number 65537 and the letter 1 |
        // 0x40, 'A'.
        PostalNumber = ((byte4 & 3u) << 16) | number16;
        const unsigned letter = byte4 >> 2;
        if (letter) {
            char* field = (flags & 0x10) ? PostalNumberSuffix : PostalNumberPrefix;
            field[0] = static_cast<char>(letter | 0x40);
            field[1] = 0;
        }
    }
    return 0;
}

// The head word has the layout of the fixed entry's first four bytes. When fixed is given, the
// head is taken from there and bytes starts right after it; otherwise it is read from bytes. The
// result is 0 even for a cut record, which shows only in its missing fields.
int PointRec::ReadVariableCompressed(const unsigned char* bytes, int length, const CodeRecs& codes,
                                     const unsigned char* fixed) {
    Clear();
    RecordCursor in(bytes, length);
    uint32_t head = 0;
    if (fixed)
        head = ReadBigEndian32(fixed);
    else if (!in.Number(4, head))
        return 0;
    const unsigned flags = head >> 24;
    Dpid = head & 0x07FFFFFF;
    const bool house = flags & 0x40;
    const bool bit5 = flags & 0x20;
    // A lambda, so that a cut at any item leaves the decoding but still reaches
    // CountVariablePoint. A record too short for its head has returned before and is not counted.
    [&] {
        if (!house && !bit5) {
            // Postal point.
            if (!in.Number(3, PostalNumber))
                return;
            // For postal points 0x08 and 0x10 announce prefix and suffix; for houses the same bits
            // mean a second number and the 'R' flag.
            if ((flags & 0x08) && !in.NegTermText(PostalNumberPrefix, sizeof(PostalNumberPrefix)))
                return;
            if ((flags & 0x10) && !in.NegTermText(PostalNumberSuffix, sizeof(PostalNumberSuffix)))
                return;
            return;
        }
        // This second flag byte tells which optional items follow. Nothing in the data marks where
        // an item starts, so the reads must keep the stored order and each must consume exactly
        // its own bytes.
        uint32_t f;
        if (!in.Number(1, f))
            return;
        if (house) {
            if (!in.Number(3, StreetNumber1))
                return;
            if ((f & 0x80) && !in.Char(StreetNumberSuffix1))
                return;
            if ((flags & 0x08) && !in.Number(3, StreetNumber2))
                return;
            if ((f & 0x40) && !in.Char(StreetNumberSuffix2))
                return;
            if (bit5)
                PrimaryPointFlag = (flags & 0x10) ? 'R' : 'P';
        } else if (!in.NegTermText(LotNumber, sizeof(LotNumber))) {
            return;
        }
        // Here the flat type is an index into the loaded list, unlike the four built-in texts of
        // the fixed form.
        if ((f & 0x20) && !in.Code(1, codes, CodeRecs::FlatTypes, FlatType, sizeof(FlatType)))
            return;
        if ((f & 0x10) && !in.NegTermText(FlatNumber, sizeof(FlatNumber)))
            return;
        if ((f & 0x08) && !in.Code(1, codes, CodeRecs::LevelTypes, Level, sizeof(Level)))
            return;
        if ((f & 0x04) && !in.NegTermText(LevelNumber, sizeof(LevelNumber)))
            return;
        if ((f & 0x02) && !in.Huffman(BuildingName1, sizeof(BuildingName1), 0))
            return;
        if ((f & 0x01) && !in.Huffman(BuildingName2, sizeof(BuildingName2), 0))
            return;
    }();
    // Counts only what was read from bytes; a head taken from the fixed entry is not included.
    CountVariablePoint(in.Used());
    return 0;
}

// ---------------------------------------------------------------------------
// G-NAF point file

int PointRec::ReadGnafCompressed(const unsigned char* bytes, int length, const CodeRecs& codes) {
    Clear();
    RecordCursor in(bytes, length);
    uint32_t p;
    // Sixteen presence bits, one for each optional item or group of items. AddressId has no bit:
    // it is read from every record, between the flat type and the level number.
    if (!in.Number(2, p))
        return 0;
    [&] {
        if ((p & 0x0001) && !in.Huffman(BuildingName1, sizeof(BuildingName1), 0))
            return;
        if ((p & 0x0002) && !in.NegTermText(FlatNumber, sizeof(FlatNumber)))
            return;
        if ((p & 0x0004) && !in.Code(1, codes, CodeRecs::FlatTypes, FlatType, sizeof(FlatType)))
            return;
        if (!in.Huffman(AddressId, sizeof(AddressId), 1))
            return;
        if ((p & 0x0008) && !in.NegTermText(LevelNumber, sizeof(LevelNumber)))
            return;
        if ((p & 0x0010) && !in.Code(1, codes, CodeRecs::LevelTypes, Level, sizeof(Level)))
            return;
        if ((p & 0x0020) && !in.NegTermText(LotNumber, sizeof(LotNumber)))
            return;
        if ((p & 0x0040) && !in.Number(3, StreetNumber1))
            return;
        if (p & 0x0080) {
            if (!in.NegTermText(StreetNumberPrefix1, sizeof(StreetNumberPrefix1)))
                return;
            // An empty prefix (a single 80 byte) is no prefix but a marker that sets the flag to
            // 'F'; an empty second prefix sets 'D', which replaces 'F' when both occur.
            if (!StreetNumberPrefix1[0])
                PrimaryPointFlag = 'F';
        }
        if ((p & 0x0100) && !in.NegTermText(StreetNumberSuffix1, sizeof(StreetNumberSuffix1)))
            return;
        if ((p & 0x0200) && !in.Number(3, StreetNumber2))
            return;
        if (p & 0x0400) {
            if (!in.NegTermText(StreetNumberPrefix2, sizeof(StreetNumberPrefix2)))
                return;
            if (!StreetNumberPrefix2[0])
                PrimaryPointFlag = 'D';
        }
        if ((p & 0x0800) && !in.NegTermText(StreetNumberSuffix2, sizeof(StreetNumberSuffix2)))
            return;
        if (p & 0x1000) {
            // Nine bytes under one bit: two 4-byte coordinates and the reliability. A cut between
            // them can leave the latitude set and the longitude cleared.
            uint32_t reliability;
            if (!in.Coordinate(Latitude) || !in.Coordinate(Longitude) || !in.Number(1, reliability))
                return;
            Reliability = static_cast<int>(reliability);
        }
        if ((p & 0x2000) && !in.Number(3, PostalNumber))
            return;
        if ((p & 0x4000) && !in.NegTermText(PostalNumberPrefix, sizeof(PostalNumberPrefix)))
            return;
        if ((p & 0x8000) && !in.NegTermText(PostalNumberSuffix, sizeof(PostalNumberSuffix)))
            return;
    }();
    // Fallback when no marker set the flag: a house number without first prefix, first suffix,
    // flat or level gets 'R'. Number 12 alone qualifies, 12 with suffix 'A' does not; a second
    // number makes no difference. It also runs after a cut, on the fields read so far.
    if (!PrimaryPointFlag && StreetNumber1 && !StreetNumberSuffix1[0] && !StreetNumberPrefix1[0] &&
        !FlatNumber[0] && !FlatType[0] && !LevelNumber[0] && !Level[0])
        PrimaryPointFlag = 'R';
    return 0;
}

// ---------------------------------------------------------------------------
// Groups

namespace {

// DidNumber, latitude, longitude and reliability.
template <typename Part>
bool ReadGeocodeBlock(RecordCursor& in, Part& part) {
    // Thirteen bytes, shared by groups and localities. False can come after some of the fields are
    // already set.
    uint32_t reliability;
    if (!in.Signed32(part.DidNumber) || !in.Coordinate(part.Latitude) || !in.Coordinate(part.Longitude) ||
        !in.Number(1, reliability))
        return false;
    part.Reliability = static_cast<int>(reliability);
    return true;
}

}  // namespace

int GroupRec::ReadCompressed(const unsigned char* bytes, int length, int groupWidth, const CodeRecs& codes) {
    Clear();
    RecordCursor in(bytes, length);
    // A groupWidth of 4 selects the wide layout and any other value the 3-byte one. They differ in
    // the width of record numbers and in what bits 0x01, 0x02 and 0x08 of the flag byte announce,
    // so a wrong width misreads the record from its first field.
    const bool wide = groupWidth == 4;
    const int recnoWidth = wide ? 4 : 3;
    uint32_t b;
    if (!in.Number(recnoWidth, FirstPointRecno) || !in.Number(1, b))
        return 0;
    if ((b & 0x80) && !in.Huffman(StreetName, sizeof(StreetName), 0))
        return 0;
    // In the 3-byte form a stored 5 with bit 0x02 set selects entry 261; in the wide form the same
    // bit makes the index two bytes long.
    if (b & 0x40) {
        // 3-byte form: bit 1 selects the entries from 256 on; 4-byte form: a 16-bit index.
        const bool ok = wide ? in.Code((b & 0x02) ? 2 : 1, codes, CodeRecs::StreetTypes, StreetType, sizeof(StreetType))
                             : in.Code(1, codes, CodeRecs::StreetTypes, StreetType, sizeof(StreetType),
                                       (b & 0x02) ? 256 : 0);
        if (!ok)
            return 0;
    }
    if ((b & 0x20) && !in.Code(1, codes, CodeRecs::StreetSuffixes, StreetSuffix, sizeof(StreetSuffix)))
        return 0;
    if ((b & 0x10) && !in.Code(1, codes, CodeRecs::PostalTypes, PostalType, sizeof(PostalType)))
        return 0;
    if (wide) {
        // If both 0x01 and 0x08 are set, both items are consumed and the numeric one, read later,
        // stays in GroupDID.
        if ((b & 0x01) && !in.Huffman(GroupDID, sizeof(GroupDID), 1))
            return 0;
        if (b & 0x08) {
            int32_t did;
            if (!in.Signed32(did))
                return 0;
            DecimalText(GroupDID, did);
        }
        if ((b & 0x04) && !in.Number(3, FirstAlternRecno))
            return 0;
    } else {
        if (b & 0x08) {
            uint32_t did;
            if (!in.Number(3, did))
                return 0;
            // Stored as a 3-byte distance from a fixed base: 1234 becomes "26001234".
            DecimalText(GroupDID, did + 26000000LL);
        }
        if ((b & 0x04) && !in.Number(2, FirstAlternRecno))
            return 0;
        if (b & 0x01) {
            if (!ReadGeocodeBlock(in, *this))
                return 0;
            // The number of the geocode block fills GroupDID only when 0x08 gave none.
            if (!GroupDID[0])
                DecimalText(GroupDID, DidNumber);
        }
    }
    // The last item, so its result is not needed: if it is missing, the cleared value stays.
    in.Number(recnoWidth, EndPointRecno);
    return 0;
}

// ---------------------------------------------------------------------------
// Localities

int LocalityRec::ReadCompressed(const unsigned char* bytes, int length, const CodeRecs& codes, int recnoWidth,
                                bool nzLayout) {
    if (nzLayout)
        return ReadCompressedNz(bytes, length, codes, recnoWidth);
    // The AU layout sets every field it carries and leaves the New Zealand ones.
    FirstGroupRecno = EndGroupRecno = FirstSynonymRecno = 0;
    Postcode = 0;
    LocalityName[0] = State[0] = LocalityDID[0] = 0;
    DidNumber = 0;
    Reliability = 0;
    Latitude = Longitude = 0;
    RecordCursor in(bytes, length);
    uint32_t b;
    if (!in.Number(3, FirstGroupRecno) || !in.Huffman(LocalityName, sizeof(LocalityName), 0) ||
        !in.Number(2, Postcode) || !in.Number(1, b))
        return 0;
    // Four bits reach entry 15; bit 0x10 adds a low byte for longer lists. With b = 0x11 and a
    // next byte of 2 the index is 1 * 256 + 2 = 258.
    unsigned state = b & 0x0F;
    if (b & 0x10) {
        uint32_t low;
        if (!in.Number(1, low))
            return 0;
        state = state * 256 + low;
    }
    CopyField(State, codes.Abbreviated(CodeRecs::States, state));
    if (b & 0x80) {
        uint32_t did;
        if (!in.Number(2, did))
            return 0;
        // Two bytes above a fixed base: 5 becomes "28000005", and the largest is 28065535.
        DecimalText(LocalityDID, did + 28000000LL);
    }
    if ((b & 0x40) && !in.Number(recnoWidth, FirstSynonymRecno))
        return 0;
    if (b & 0x20) {
        if (!ReadGeocodeBlock(in, *this))
            return 0;
        // The stored identifier takes precedence, and a DidNumber of 0 leaves the text empty
        // instead of "0".
        if (!LocalityDID[0] && DidNumber)
            DecimalText(LocalityDID, DidNumber);
    }
    in.Number(3, EndGroupRecno);
    return 0;
}

int LocalityRec::ReadCompressedNz(const unsigned char* bytes, int length, const CodeRecs& codes, int recnoWidth) {
    Clear();
    RecordCursor in(bytes, length);
    uint32_t b3, low;
    if (!in.Number(3, FirstGroupRecno) || !in.Number(1, b3) || !in.Number(1, low))
        return 0;
    // The index always has twelve bits here: b3 = 0x41 and low = 0x2C select entry 300.
    CopyField(State, codes.Abbreviated(CodeRecs::States, (b3 & 0x0F) * 256 + low));
    if (!in.Number(2, Postcode))
        return 0;
    if ((b3 & 0x20) && !in.Number(recnoWidth, FirstSynonymRecno))
        return 0;
    bool ok = true;
    // The top two bits choose the single text a record carries. With 0 there is none, and
    // EndGroupRecno follows at once.
    switch (b3 >> 6) {
    case 1:
        ok = in.Huffman(LocalityName, sizeof(LocalityName), 0);
        break;
    case 2:
        ok = in.Huffman(LobbyName, sizeof(LobbyName), 0);
        break;
    case 3:
        ok = in.NegTermText(RdNumber, sizeof(RdNumber));
        break;
    }
    // Skipped after a failed text: a failed Huffman read does not advance, so the bytes of the
    // text would be taken for the record number.
    if (ok)
        in.Number(3, EndGroupRecno);
    return 0;
}

// ---------------------------------------------------------------------------
// Synonyms and alternate street names

int SynonymRec::ReadCompressed(const unsigned char* bytes, int length, int recnoWidth) {
    // Sets every field the record carries; SynonymRecno is the caller's.
    LocalityRecno = 0;
    Synonym[0] = 0;
    SynonymPostcode = 0;
    SynonymValid = SynonymBit6 = SynonymBit5 = false;
    RecordCursor in(bytes, length);
    uint32_t postcode, flags;
    if (!in.Number(recnoWidth, LocalityRecno) || !in.Huffman(Synonym, sizeof(Synonym), 0) ||
        !in.Number(2, postcode))
        return 0;
    // The postcode takes the low 14 bits, up to 16383; the two bits above are masked off. It is
    // stored before the flags are read, so a record cut here keeps its postcode with all three
    // flags false.
    SynonymPostcode = static_cast<uint16_t>(postcode & 0x3FFF);
    if (!in.Number(1, flags))
        return 0;
    SynonymValid = flags & 0x80;
    SynonymBit6 = flags & 0x40;
    SynonymBit5 = flags & 0x20;
    return 0;
}

int AlternStreetRec::ReadCompressed(const unsigned char* bytes, int length, const CodeRecs& codes) {
    Clear();
    RecordCursor in(bytes, length);
    uint32_t b;
    if (!in.Number(3, GroupRecno) || !in.Huffman(AlternateStreetName, sizeof(AlternateStreetName), 0) ||
        !in.Number(1, b))
        return 0;
    // The suffix index sits in the low five bits of the flag byte, so it reaches entry 31 and
    // takes no byte of its own. For example, b = 0xC3 selects suffix 3 and announces a street type
    // index in the next byte.
    if (b & 0x40)
        CopyField(AlternateStreetSuffix, codes.Abbreviated(CodeRecs::StreetSuffixes, b & 0x1F));
    AlternBit5 = (b & 0x20) ? 1 : 0;
    // The last item; if its byte is missing, the street type stays empty.
    if (b & 0x80)
        in.Code(1, codes, CodeRecs::StreetTypes, AlternateStreetType, sizeof(AlternateStreetType));
    return 0;
}
