/*
 * Reads records from a big-endian, bit-packed QZDB3 database and turns their values into text.
 * Open checks the header, fills one Db3Field per descriptor with its code table and lookup block,
 * and sets bOpen last, so a failed Open leaves the object refusing reads. ReadRecord then finds a
 * record through the offset table or the fixed record size, and DecompressRecord walks its fields
 * in order, passing each present value to DecodeValue. That walk depends on each value reporting
 * how many bytes it used. Record and field numbers start at 1 for callers and at 0 inside.
 */
#include "datafiles/Db3File.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <strings.h>

#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/checksums/CRC.h"
#include "common/files/SetCommit.h"

namespace {

const unsigned char kMagic[6] = {'Q', 'Z', 'D', 'B', '3', 0};
// Largest lookup block, in bytes, that LoadLookup copies into memory; values of larger blocks are
// read from the file one at a time.
const unsigned kSmallLookup = 4095;
// The longest text of a 64-bit number with its sign, point and leading zeros.
const unsigned kNumberText = 48;

// Reads the header with bounds: a number that would run past the end reads as
// 0 and leaves the cursor where it is.
struct Cursor {
    const unsigned char* bytes;
    size_t pos;
    size_t end;

    uint64_t Number(int n)
    {
        // Once String has run off the end, pos is end + 1, so later numbers read as 0 too.
        if (pos + n > end)
            return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | bytes[pos + i];
        pos += n;
        return v;
    }
    // A NUL-terminated string cut to the buffer; false when no NUL comes before
    // the end (the cursor then stands just past the end).
    bool String(char* out, size_t capacity)
    {
        size_t i = pos;
        while (i < end && bytes[i])
            ++i;
        // The copy is cut to the buffer, but the cursor still moves past the whole string, so the
        // numbers behind a long name are read from the right place.
        size_t n = std::min(i - pos, capacity - 1);
        std::memcpy(out, bytes + pos, n);
        out[n] = 0;
        ConvertFromAscii(out);
        bool terminated = i < end;
        pos = i + 1;
        return terminated;
    }
};

bool EndsWithNoCase(const char* text, const char* suffix)
{
    size_t n = std::strlen(text), m = std::strlen(suffix);
    // The length test comes first, since a text shorter than the suffix would put the pointer
    // before its start.
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

void SetError(char* error, size_t size, const char* a, const char* b = nullptr)
{
    if (error && size)
        ConcatStrings(error, size, a, b);
}

void SetError(char* error, size_t size, const char* a, long n)
{
    if (error && size)
        ConcatStrings(error, size, a, n, "");
}

// Writes the number as text: a decimal point before the last `decimals`
// digits, or zeros in front up to the pad width.
void FormatNumber(__int128 number, unsigned decimals, unsigned padWidth, char* out)
{
    bool negative = number < 0;
    // Negating in the unsigned type avoids the overflow that the lowest signed value would cause.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(number) : number;
    char digits[64];
    int n = 0;
    // The digits come out last first; do-while gives the number 0 its one digit.
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    std::string text;
    for (int i = n - 1; i >= 0; --i)
        text.push_back(digits[i]);
    if (decimals > 0) {
        // Zeros in front guarantee a digit before the point: 5 with 2 decimals becomes "005", then
        // "0.05".
        if (text.size() <= decimals)
            text.insert(0, decimals + 1 - text.size(), '0');
        text.insert(text.size() - decimals, 1, '.');
    }
    if (negative)
        text.insert(0, 1, '-');
    if (padWidth > text.size())
        text.insert(0, padWidth - text.size(), '0');
    // Writes without knowing the size of out, so the caller's buffer must come from BufferSize,
    // which allows for the decimals and the pad width.
    std::memcpy(out, text.c_str(), text.size() + 1);
}

// Room for the field's longest text, but never more than the bytes the value
// can come from can hold (a character takes at least one bit), or for a
// 64-bit number with its sign, point, leading zeros and padding.
size_t BufferSize(const Db3Field& f, size_t sourceBytes)
{
    // A damaged or generous iMaxLength is held down by the source: a maximum of 5000 over 10 bytes
    // gives 80 characters, so a buffer of 82. With a maximum of 60 the same bytes give 62.
    size_t text = std::min<size_t>(f.iMaxLength, 8 * sourceBytes);
    size_t number = kNumberText + f.iDecimals + f.iPadWidth;
    return std::max<size_t>(text + 2, number);
}

}  // namespace

Db3Field::Db3Field()
    : iType(0), iDigits(0), iDecimals(0), iBase(0), iPadWidth(0), iLookupIndexWidth(0), iMaxLength(0), iWidth(0),
      iZeroValue(0), pLookup(nullptr), iHuffmanPosition(0), iHuffmanLength(0), iLookupPosition(0), iLookupLength(0)
{
    sName[0] = 0;
}

Db3Field::~Db3Field()
{
    // The field owns its lookup copy; pLookup is null when the block is absent or is read from the
    // file.
    delete[] pLookup;
}

const char* Db3RecordHolder::operator[](int n) const
{
    // Numbers start at 1. After a failed decompression iCount is 0, so each number then gives an
    // empty text instead of a half-decoded value.
    if (n < 1 || static_cast<unsigned>(n) > iCount || static_cast<size_t>(n) > oBuffers.Capacity())
        return "";
    const char* text = oBuffers[n - 1].Get();
    return text ? text : "";
}

Db3File::Db3File()
    : pFields(nullptr), iFieldCount(0), iVersion(0), iReserved(0), iDatabaseId(0), iDatabaseLevel(0),
      iRecordCount(0), iPresenceMapLength(0), iOffsetTablePosition(0), iBitsPerOffset(0), iDataPosition(0),
      iFixedRecordSize(0), iReadSize(0), bOpen(false)
{
    sDatabaseName[0] = 0;
    sPath[0] = 0;
}

Db3File::~Db3File()
{
    Close();
}

void Db3File::Close()
{
    // Puts the object back to its state before Open, apart from sPath, which keeps the last path.
    // Open calls this first, so one object can be opened again and again.
    oFile.Close();
    delete[] pFields;
    pFields = nullptr;
    iFieldCount = 0;
    iVersion = 0;
    iReserved = 0;
    iDatabaseId = 0;
    sDatabaseName[0] = 0;
    iDatabaseLevel = 0;
    iRecordCount = 0;
    iPresenceMapLength = 0;
    iOffsetTablePosition = 0;
    iBitsPerOffset = 0;
    iDataPosition = 0;
    iFixedRecordSize = 0;
    iReadSize = 0;
    oMetaData.clear();
    bOpen = false;
}

// Gives the stored pattern that stands for the number zero, because a raw 0 means "no value" in
// DecodeValue. Unsigned fields use the highest value of the width and signed ones the lowest: for
// one byte 255 and -128, for two bytes 65535 and -32768. An unsigned width of 8 gives -1, the same
// 64 one-bits seen as signed. Widths outside 1 to 8 give 0, and DecodeValue refuses them later.
int64_t Db3File::GetZeroValue(int width, bool isSigned)
{
    if (width < 1 || width > 8)
        return 0;
    if (isSigned)
        return width == 8 ? INT64_MIN : -(static_cast<int64_t>(1) << (8 * width - 1));
    return width == 8 ? -1 : static_cast<int64_t>((static_cast<uint64_t>(1) << (8 * width)) - 1);
}

// Returns 0 or an error code, with a text in error for many of the failures. The order matters:
// the header gives the positions of the blocks, and the block positions are moved past their tags
// before the size checks use them. Fields loaded before a failure stay allocated until the next
// Close.
int Db3File::Open(const char* path, OpenPafType type, char* error, size_t errorSize)
{
    Close();
    if (error && errorSize)
        error[0] = 0;
    // A null path is treated as an empty one, and the extension is added unless it is already
    // there in either case.
    std::string full = path ? path : "";
    if (!EndsWithNoCase(full.c_str(), ".qzdb"))
        full += ".qzdb";
    // The path must fit sPath with its NUL; a cut path could name another file.
    if (full.size() >= sizeof(sPath)) {
        if (error && errorSize)
            ConcatStrings(error, errorSize, std::strerror(ENAMETOOLONG), ". ", full.c_str());
        return ERR_FILEREADING_OPEN;
    }
    ConcatStrings(sPath, sizeof(sPath), full.c_str());
    {
        // A build killed while it put databases in place left its commit
        // record in their folder: completed first, or the database is refused.
        const size_t slash = full.rfind('/');
        std::string why;
        if (int rc = FinishSetCommit(slash == std::string::npos ? std::string() : full.substr(0, slash + 1), why)) {
            if (error && errorSize)
                ConcatStrings(error, errorSize, why.c_str());
            return rc;
        }
    }
    // Derives the mapping's name from the path by replacing separators, dots and blanks: "/data/a
    // b.qzdb" becomes "_data_a_b_qzdb".
    std::string mapping = sPath;
    for (char& c : mapping)
        if (c == '\\' || c == '/' || c == ':' || c == '.' || c == ' ')
            c = '_';
    int rc = oFile.Open(sPath, type, mapping.c_str(), error, errorSize);
    if (rc)
        return rc;

    unsigned char magic[6];
    if ((rc = oFile.Read(magic, 0, 6)) != 0) {
        SetError(error, errorSize, "Error in reading file ", sPath);
        return rc;
    }
    if (std::memcmp(magic, kMagic, 6) != 0) {
        SetError(error, errorSize, "Invalid QZDB3 file (1): ", sPath);
        return ERR_DB3_BAD_MAGIC;
    }
    // The two bytes after the magic hold the header length, counted from the start of the file, so
    // the whole header can then be read in one go.
    unsigned char lengthBytes[2];
    if ((rc = oFile.Read(lengthBytes, 6, 2)) != 0)
        return rc;
    const size_t headerLength = ReadBigEndian16(lengthBytes);
    if (headerLength <= 55) {
        SetError(error, errorSize, "QZDB3 file invalid (2) ", static_cast<long>(headerLength));
        return ERR_DB3_HEADER_LENGTH;
    }
    std::vector<unsigned char> header(headerLength);
    if ((rc = oFile.Read(header.data(), 0, static_cast<int>(headerLength))) != 0) {
        SetError(error, errorSize, "Error in reading file: ", sPath);
        return rc;
    }

    // Starts at 8, behind the magic and the length. The fields have no markers of their own, so
    // the reads below must keep the order of the file.
    Cursor c{header.data(), 8, headerLength};
    iRecordCount = static_cast<unsigned>(c.Number(4));
    iVersion = static_cast<short>(c.Number(2));
    if (iVersion > 1) {
        SetError(error, errorSize, "Unsupported QZDB3 file format: ", static_cast<long>(iVersion));
        return ERR_DB3_UNSUPPORTED_VERSION;
    }
    iReserved = static_cast<unsigned>(c.Number(4));
    iDatabaseId = static_cast<unsigned>(c.Number(4));
    c.String(sDatabaseName, sizeof(sDatabaseName));
    // An unterminated name leaves the cursor one past the end; it is brought back so that the
    // position test below sees the header's end.
    if (c.pos > headerLength)
        c.pos = headerLength;
    iDatabaseLevel = static_cast<short>(c.Number(1));
    iPresenceMapLength = static_cast<short>(c.Number(1));
    iFieldCount = static_cast<int>(c.Number(1));
    // The count is a single byte, so at most 255 fields. One element is allocated even for none,
    // which keeps pFields non-null while open.
    pFields = new (std::nothrow) Db3Field[iFieldCount > 0 ? iFieldCount : 1];
    if (!pFields) {
        iFieldCount = 0;
        SetError(error, errorSize, "Out of memory");
        return ERR_DB3_OUTOFMEMORY;
    }
    if (c.pos >= headerLength) {
        SetError(error, errorSize, "QZDB3 file invalid (3) ", static_cast<long>(headerLength));
        return ERR_DB3_HEADER_SHORT;
    }

    for (int i = 0; i < iFieldCount; ++i) {
        Db3Field& f = pFields[i];
        size_t start = c.pos;
        // A descriptor's first byte is its length, counting that byte itself: at 40 with length 60
        // it ends at 100, and reading starts at 41. A length of 0 leaves an empty range, so the
        // name counts as unterminated and the descriptor is refused below.
        size_t descriptorEnd = start + (start < headerLength ? header[start] : 0);
        if (start >= headerLength || descriptorEnd > headerLength) {
            SetError(error, errorSize, "QZDB3 file invalid (4) ", static_cast<long>(headerLength));
            return ERR_DB3_DESCRIPTOR_PAST_HEADER;
        }
        Cursor d{header.data(), start + 1, descriptorEnd};
        bool named = d.String(f.sName, sizeof(f.sName));
        f.iType = static_cast<int>(d.Number(2));
        f.iMaxLength = static_cast<unsigned>(d.Number(4));
        f.iPadWidth = static_cast<unsigned>(d.Number(1));
        f.iDigits = static_cast<unsigned>(d.Number(1));
        f.iDecimals = static_cast<unsigned>(d.Number(1));
        f.iWidth = static_cast<unsigned>(d.Number(2));
        f.iBase = static_cast<int64_t>(d.Number(8));
        f.iHuffmanPosition = d.Number(8);
        f.iHuffmanLength = static_cast<unsigned>(d.Number(2));
        f.iLookupIndexWidth = static_cast<unsigned>(d.Number(1));
        f.iLookupPosition = d.Number(8);
        uint64_t lookupLength = d.Number(4);
        // A length that int cannot hold becomes -1, which LoadLookup refuses like any other length
        // below 1.
        f.iLookupLength = lookupLength > INT_MAX ? -1 : static_cast<int>(lookupLength);
        // Types 1 and 3 are unsigned numbers, 2 and 4 signed ones; the text types 5 and 6 have no
        // zero pattern.
        if (f.iType == 1 || f.iType == 3)
            f.iZeroValue = GetZeroValue(static_cast<int>(f.iWidth), false);
        else if (f.iType == 2 || f.iType == 4)
            f.iZeroValue = GetZeroValue(static_cast<int>(f.iWidth), true);
        else
            f.iZeroValue = 0;
        if ((rc = LoadHuffman(f)) != 0 || (rc = LoadLookup(f)) != 0)
            return rc;
        // Tested after the blocks are loaded, so a bad block is reported before a bad name.
        if (!named) {
            SetError(error, errorSize, "QZDB3 file invalid (5)");
            return ERR_DB3_NAME_PAST_DESCRIPTOR;
        }
        // Goes on from the stated end, not from where reading stopped, so extra bytes at the end
        // of a descriptor are skipped.
        c.pos = descriptorEnd;
    }

    iOffsetTablePosition = c.Number(8);
    iBitsPerOffset = static_cast<short>(c.Number(1));
    iDataPosition = c.Number(8);
    iFixedRecordSize = static_cast<unsigned>(c.Number(4));
    // What follows is aligned to four bytes: a cursor at 61 moves to 64. The tail starts with the
    // length of the metadata and ends with the checksum, hence the 8 bytes needed before a length
    // is read.
    size_t aligned = (c.pos + 3) & ~static_cast<size_t>(3);
    size_t remaining = aligned < headerLength ? headerLength - aligned : 0;
    size_t metaLength = remaining >= 8 ? ReadBigEndian16(header.data() + aligned) : 0;
    if (remaining >= 4) {
        CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
        unsigned expected = ReadBigEndian32(header.data() + headerLength - 4);
        // The checksum covers the header up to its own four bytes, so it includes the magic and
        // the descriptors read above.
        if (crc.crctablefast(header.data(), headerLength - 4) != expected) {
            SetError(error, errorSize, "QZDB3 file invalid (6)");
            return ERR_DB3_HEADER_CHECK;
        }
    }

    char tag[4];
    if (iOffsetTablePosition != 0) {
        if (iOffsetTablePosition > static_cast<uint64_t>(INT_MAX))
            return ERR_FILEREADING_INVALID_POSITION;
        if ((rc = oFile.Read(tag, static_cast<int>(iOffsetTablePosition), 4)) != 0)
            return rc;
        if (std::memcmp(tag, "QzPo", 4) != 0)
            return ERR_DB3_BLOCK_TAG;
        // From here on the position is that of the first entry, not of the tag; ReadOffset counts
        // bits from it.
        iOffsetTablePosition += 4;
    }
    if (iDataPosition != 0) {
        if (iDataPosition > static_cast<uint64_t>(INT_MAX))
            return ERR_FILEREADING_INVALID_POSITION;
        if ((rc = oFile.Read(tag, static_cast<int>(iDataPosition), 4)) != 0)
            return rc;
        if (std::memcmp(tag, "QzVa", 4) != 0)
            return ERR_DB3_BLOCK_TAG;
        // Record offsets are relative to the first byte behind the tag.
        iDataPosition += 4;
    }
    // One offset-table entry spans at most 8 bytes.
    if ((iOffsetTablePosition == 0 && iFixedRecordSize == 0) ||
        (iOffsetTablePosition != 0 && (iBitsPerOffset < 1 || iBitsPerOffset > 57)))
        return ERR_DB3_NO_RECORD_LAYOUT;

    // Lengths and blocks that the file cannot hold mark a damaged header: a
    // value takes at least one bit a character, and every block lies inside
    // the file. Refused here, they can never size a read or a buffer.
    const uint64_t fileSize = static_cast<uint64_t>(oFile.FileSize());
    bool damaged = false;
    if (iOffsetTablePosition != 0) {
        // Rounds the packed table up to whole bytes: 3 records of 13 bits are 39 bits, so 5 bytes.
        const uint64_t tableBytes = (static_cast<uint64_t>(iRecordCount) * iBitsPerOffset + 7) / 8;
        damaged = iOffsetTablePosition + tableBytes > fileSize;
    }
    for (int i = 0; i < iFieldCount && !damaged; ++i) {
        // The 4 added to the lookup position is the block's tag, which iLookupLength does not
        // count.
        const Db3Field& f = pFields[i];
        damaged = static_cast<uint64_t>(f.iMaxLength) > 8 * fileSize + kNumberText ||
                  (f.iLookupPosition != 0 &&
                   f.iLookupPosition + 4 + static_cast<uint64_t>(f.iLookupLength) > fileSize);
    }
    if (damaged) {
        SetError(error, errorSize, "QZDB3 file invalid (7): lengths past the end of the file");
        return ERR_DB3_DAMAGED;
    }

    // Estimates the bytes to fetch for one record: the longest text of each field with 20 to
    // spare, plus the presence map. ReadRecord reads this much at once, since the record's own
    // length is not stored with it.
    uint64_t readSize = 0;
    for (int i = 0; i < iFieldCount; ++i)
        readSize += pFields[i].iMaxLength + 20;
    iReadSize = static_cast<unsigned>(std::min<uint64_t>(readSize + iPresenceMapLength, INT_MAX));

    // The metadata lies directly behind the header as NUL-separated strings. Empty strings are
    // dropped, and a last one without a NUL is still kept.
    if (metaLength > 0) {
        std::vector<char> meta(metaLength);
        if ((rc = oFile.Read(meta.data(), static_cast<int>(headerLength), static_cast<int>(metaLength))) != 0)
            return rc;
        size_t p = 0;
        while (p < metaLength) {
            size_t q = p;
            while (q < metaLength && meta[q])
                ++q;
            if (q > p)
                oMetaData.emplace_back(meta.data() + p, q - p);
            p = q + 1;
        }
    }
    // Set only after the checks have passed; ReadRecord and the field accessors rely on it.
    bOpen = true;
    return 0;
}

// Loads the code table for a field's compressed text. Position and length must both be zero,
// meaning plain text, or both be set.
int Db3File::LoadHuffman(Db3Field& f)
{
    f.oHuffman.Clear();
    if (f.iHuffmanPosition == 0 && f.iHuffmanLength == 0)
        return 0;
    if (f.iHuffmanPosition == 0 || f.iHuffmanLength == 0)
        return ERR_DB3_HUFFMAN_OR_LOOKUP_TAG;
    // This limit is the room in block behind the tag, so it must change together with the array's
    // size.
    if (f.iHuffmanLength > 265)
        return ERR_DB3_HUFFMAN_TOO_LONG;
    if (f.iHuffmanPosition > static_cast<uint64_t>(INT_MAX))
        return ERR_FILEREADING_INVALID_POSITION;
    char block[4 + 265];
    int rc = oFile.Read(block, static_cast<int>(f.iHuffmanPosition), static_cast<int>(f.iHuffmanLength + 4));
    if (rc)
        return rc;
    if (std::memcmp(block, "QzHu", 4) != 0)
        return ERR_DB3_HUFFMAN_TAG;
    const char* end = f.oHuffman.ImportCodeTable(block + 4, f.iHuffmanLength);
    // The import must end exactly at the stated length. A table that stops early or fails is
    // cleared, so that Populated cannot lead DecodeValue to use it.
    if (end != block + 4 + f.iHuffmanLength) {
        f.oHuffman.Clear();
        return ERR_DB3_HUFFMAN_TABLE;
    }
    return 0;
}

// Checks a field's lookup block and keeps a copy of a small one. A null pLookup with a position
// set is a normal result: DecompressRecord then reads the value from the file.
int Db3File::LoadLookup(Db3Field& f)
{
    delete[] f.pLookup;
    f.pLookup = nullptr;
    if (f.iLookupPosition == 0 && f.iLookupLength == 0)
        return 0;
    if (f.iLookupPosition == 0 || f.iLookupLength <= 0)
        return ERR_DB3_LOOKUP_POSITION;
    // Leaves room for the 4-byte tag, so the start of the data still fits an int.
    if (f.iLookupPosition > static_cast<uint64_t>(INT_MAX) - 4)
        return ERR_FILEREADING_INVALID_POSITION;
    char tag[4];
    int rc = oFile.Read(tag, static_cast<int>(f.iLookupPosition), 4);
    if (rc)
        return rc;
    if (std::memcmp(tag, "QzLo", 4) != 0)
        return ERR_DB3_HUFFMAN_OR_LOOKUP_TAG;
    // A file opened in memory gets no second copy, whatever the block's size.
    if (static_cast<unsigned>(f.iLookupLength) <= kSmallLookup && oFile.GetOpenType() != OpenPafType_Memory) {
        f.pLookup = new (std::nothrow) char[f.iLookupLength];
        if (!f.pLookup)
            return ERR_DB3_OUTOFMEMORY;
        if ((rc = oFile.Read(f.pLookup, static_cast<int>(f.iLookupPosition + 4), f.iLookupLength)) != 0) {
            delete[] f.pLookup;
            f.pLookup = nullptr;
            return rc;
        }
    }
    return 0;
}

// Extracts one entry of the bit-packed offset table; index starts at 0. With 13 bits an entry,
// index 3 starts at bit 39: byte 4, bit 7. It touches (7 + 13 + 7) / 8 = 3 bytes, is shifted right
// by 4 to drop the bits of the next entry, and is masked to 13 bits.
int Db3File::ReadOffset(int index, uint64_t& offset)
{
    const uint64_t bits = static_cast<uint64_t>(iBitsPerOffset);
    uint64_t p = static_cast<uint64_t>(index) * bits;
    unsigned off = static_cast<unsigned>(p % 8);
    unsigned nbytes = static_cast<unsigned>((off + bits + 7) / 8);
    uint64_t at = iOffsetTablePosition + p / 8;
    if (at > static_cast<uint64_t>(INT_MAX))
        return ERR_DB3_RECORD_OFFSET;
    // Eight bytes are enough because Open limits an entry to 57 bits, and it can start at most 7
    // bits into a byte.
    unsigned char bytes[8];
    int rc = oFile.Read(bytes, static_cast<int>(at), static_cast<int>(nbytes));
    if (rc)
        return rc;
    uint64_t v = 0;
    for (unsigned i = 0; i < nbytes; ++i)
        v = v << 8 | bytes[i];
    // The outer remainder turns a shift of 8 into 0 when the entry ends on a byte boundary.
    v >>= (8 - (p + bits) % 8) % 8;
    offset = bits >= 64 ? v : (v & ((1ull << bits) - 1));
    return 0;
}

// Reads record n, counted from 1, into the holder.
int Db3File::ReadRecord(int n, Db3RecordHolder& holder)
{
    if (!bOpen || n < 1 || static_cast<unsigned>(n) > iRecordCount)
        return ERR_DB3_RECORD_RANGE;
    uint64_t offset;
    if (iOffsetTablePosition != 0) {
        uint64_t entry = 0;
        int rc = ReadOffset(n - 1, entry);
        if (rc)
            return rc;
        offset = iDataPosition + entry;
    } else {
        // Records of a fixed size need no table: with 40 bytes each, record 3 starts 80 bytes into
        // the data.
        offset = iDataPosition + static_cast<uint64_t>(iFixedRecordSize) * static_cast<uint64_t>(n - 1);
    }
    if (offset > static_cast<uint64_t>(oFile.FileSize()))
        return ERR_DB3_RECORD_OFFSET;
    // A mapped file cut since it was opened would fault on the next read.
    if (int rc = oFile.CheckMapping())
        return rc;
    // No more than the file holds from the record on.
    const uint64_t room = static_cast<uint64_t>(oFile.FileSize()) - offset;
    // Near the end of the file the estimate exceeds what is left, so the last records are read
    // with a shorter length.
    const unsigned readSize = static_cast<unsigned>(std::min<uint64_t>(iReadSize, room));
    // The extra byte keeps the buffer non-empty when the record starts exactly at the end of the
    // file.
    std::vector<unsigned char> bytes(readSize + 1);
    int count = static_cast<int>(readSize);
    int rc = oFile.Read(bytes.data(), static_cast<int>(offset), static_cast<int>(readSize), &count);
    if (rc)
        return rc;
    rc = DecompressRecord(bytes.data(), count, holder.oBuffers);
    holder.iCount = rc == 0 ? static_cast<unsigned>(iFieldCount) : 0;
    return rc;
}

// Splits a record into one text per field. A field is absent, stored in place, or stored as an
// index into its lookup block, and the cursor must move by exactly what each one occupies, or the
// fields behind it are misread.
int Db3File::DecompressRecord(const unsigned char* bytes, int length, DynamicArray<DynamicArray<char>>& buffers)
{
    const size_t len = length > 0 ? static_cast<size_t>(length) : 0;
    try {
        // The buffers are sized and emptied before decoding starts, so a field skipped by the
        // presence map gives an empty text and not that of the previous record.
        if (iFieldCount > 0)
            buffers.Resize(static_cast<size_t>(iFieldCount));
        for (int i = 0; i < iFieldCount; ++i) {
            const Db3Field& f = pFields[i];
            // A value comes from the record, or from its field's lookup block.
            size_t source = len;
            if (f.iLookupPosition != 0)
                source = f.iType == 6 ? static_cast<size_t>(std::max(f.iLookupLength, 0)) : f.iWidth;
            buffers[i].Resize(BufferSize(f, source));
            buffers[i][0] = 0;
        }
    } catch (const std::bad_alloc&) {
        return ERR_DB3_OUTOFMEMORY;
    }
    size_t cursor = 0;
    const unsigned char* map = nullptr;
    const size_t mapLength = static_cast<size_t>(iPresenceMapLength);
    if (mapLength > 0) {
        if (len < mapLength)
            return ERR_DB3_RECORD_SHORT;
        map = bytes;
        cursor = mapLength;
    }
    for (int i = 0; i < iFieldCount; ++i) {
        const Db3Field& f = pFields[i];
        if (map) {
            // One bit per field, highest bit first: the ninth field (i = 8) is 0x80 of the second
            // byte. An absent field occupies no bytes in the record, and fields beyond the map
            // count as absent.
            size_t byte = static_cast<size_t>(i) / 8;
            if (byte >= mapLength || !(map[byte] & (0x80 >> (i % 8))))
                continue;
        }
        if (cursor > len)
            return ERR_DB3_RECORD_SHORT;
        char* out = buffers[i].Get();
        const size_t room = buffers[i].Capacity();
        size_t used = 0;
        if (f.iLookupPosition != 0) {
            unsigned liw = f.iLookupIndexWidth;
            if (cursor + liw > len)
                return ERR_DB3_RECORD_SHORT;
            // The record holds only this big-endian index; the value itself is in the lookup
            // block.
            int64_t k = static_cast<int64_t>(ReadBigEndian(bytes + cursor, static_cast<int>(liw)));
            cursor += liw;
            // For type 6 the index is a byte offset into the block. For the other types it is an
            // entry number from 1: entry 3 of width 4 starts at byte 8, and entry 0 gives a
            // negative place, which is refused.
            int64_t place = f.iType == 6 ? k : (k - 1) * static_cast<int64_t>(f.iWidth);
            if (place < 0 || place >= f.iLookupLength)
                return ERR_DB3_LOOKUP_INDEX;
            // A value near the end of the block may have fewer than iWidth bytes left.
            size_t take = std::min<size_t>(f.iWidth, static_cast<size_t>(f.iLookupLength - place));
            // Filled with zeros, so bytes that the block or the read does not supply are defined
            // when a full width is decoded.
            std::vector<unsigned char> value(std::max<size_t>(f.iWidth, 1) + 1, 0);
            if (f.pLookup) {
                std::memcpy(value.data(), f.pLookup + place, take);
            } else {
                int count = static_cast<int>(take);
                int rc = oFile.Read(value.data(), static_cast<int>(f.iLookupPosition + 4 + place),
                                    static_cast<int>(take), &count);
                if (rc)
                    return rc;
                take = static_cast<size_t>(count);
            }
            // Integers and fixed-width text are always width bytes long.
            size_t available = (f.iType == 6) ? take : f.iWidth;
            // The value of used is ignored here: it counts bytes of the lookup value, and the
            // cursor has already passed the index.
            int rc = DecodeValue(f, value.data(), available, out, room, used);
            if (rc)
                return rc;
        } else {
            int rc = DecodeValue(f, bytes + cursor, len - cursor, out, room, used);
            if (rc)
                return rc;
            cursor += used;
        }
    }
    return 0;
}

// Turns one stored value into text in out and sets used to the bytes it took from src. Each type
// checks the available bytes before reading. An error ends the whole record, since the start of
// the next field is then unknown.
int Db3File::DecodeValue(const Db3Field& f, const unsigned char* src, size_t available, char* out, size_t room,
                         size_t& used) const
{
    out[0] = 0;
    switch (f.iType) {
    case 1:
    case 2:
    case 3:
    case 4: {
        const unsigned w = f.iWidth;
        // Must come before the shifts below: a width of 0 would shift a 64-bit number by 64, which
        // is undefined.
        if (w < 1 || w > 8)
            return ERR_DB3_FIELD_TYPE;
        if (available < w)
            return ERR_DB3_RECORD_SHORT;
        used = w;
        uint64_t raw = 0;
        for (unsigned i = 0; i < w; ++i)
            raw = raw << 8 | src[i];
        // A raw 0 is an empty value, not the number 0. The width is already in used, so the next
        // field is still found.
        if (raw == 0)
            return 0;
        const bool isSigned = f.iType == 2 || f.iType == 4;
        __int128 stored;
        if (isSigned) {
            // Shifts the value's sign bit to the top and back to extend it: the two bytes FFFE
            // become -2.
            int64_t s = static_cast<int64_t>(raw << (64 - 8 * w)) >> (64 - 8 * w);
            // The zero pattern stands for 0 before the base is added: unsigned, one byte and base
            // 100, a raw 255 gives 100 and a raw 5 gives 105.
            stored = s == f.iZeroValue ? 0 : s;
        } else {
            stored = static_cast<int64_t>(raw) == f.iZeroValue ? 0 : static_cast<__int128>(raw);
        }
        // Computed in 128 bits, because an 8-byte value plus the base can exceed 64 bits.
        __int128 number = stored + f.iBase;
        bool decimal = f.iType == 3 || f.iType == 4;
        // Types 3 and 4 take a decimal point (1250 with 2 decimals is "12.50"), types 1 and 2 zero
        // padding (800 padded to 4 is "0800").
        FormatNumber(number, decimal ? f.iDecimals : 0, decimal ? 0 : f.iPadWidth, out);
        return 0;
    }
    case 5: {
        const size_t w = f.iWidth;
        if (available < w)
            return ERR_DB3_RECORD_SHORT;
        // Fixed-width text takes its full width from the record, however short the text turns out.
        used = w;
        // One more than the longest text, for the NUL, but no more than the buffer that BufferSize
        // allowed.
        const size_t textRoom = std::min<size_t>(static_cast<size_t>(f.iMaxLength) + 1, room);
        if (f.oHuffman.Populated()) {
            if (f.oHuffman.Decompress(out, src, textRoom, w) == 0) {
                out[0] = 0;
                return ERR_DB3_FIXED_TEXT;
            }
        } else {
            size_t n = std::min<size_t>(textRoom - 1, w);
            std::memcpy(out, src, n);
            out[n] = 0;
        }
        return 0;
    }
    case 6: {
        const size_t textRoom = std::min<size_t>(static_cast<size_t>(f.iMaxLength) + 1, room);
        if (f.oHuffman.Populated()) {
            size_t n = f.oHuffman.Decompress(out, src, textRoom, available);
            if (n == 0) {
                out[0] = 0;
                return ERR_DB3_VARIABLE_TEXT;
            }
            // For compressed text the result of Decompress is taken as the bytes consumed, not as
            // the length of the text.
            used = n;
        } else {
            // Plain text must end within the available bytes; otherwise the search would run into
            // memory behind the record.
            const void* nul = std::memchr(src, 0, available);
            if (!nul)
                return ERR_DB3_VARIABLE_TEXT;
            size_t n = static_cast<size_t>(static_cast<const unsigned char*>(nul) - src);
            size_t copy = std::min<size_t>(n, textRoom - 1);
            std::memcpy(out, src, copy);
            out[copy] = 0;
            // Counts the whole stored text and its NUL even when the copy was cut, so the next
            // field starts in the right place.
            used = n + 1;
        }
        return 0;
    }
    default:
        return ERR_DB3_FIELD_TYPE;
    }
}

// The common gate of the accessors below: null when the database is not open or n is outside 1 to
// the field count, which they turn into an empty name or 0.
const Db3Field* Db3File::FieldAt(int n) const
{
    if (!bOpen || n < 1 || n > iFieldCount)
        return nullptr;
    return &pFields[n - 1];
}

// The list counts from 0, so the name of field 1 is its first element. It is empty when the
// database is not open.
std::vector<std::string> Db3File::FieldNames() const
{
    std::vector<std::string> names;
    if (bOpen)
        for (int i = 0; i < iFieldCount; ++i)
            names.push_back(pFields[i].sName);
    return names;
}

const char* Db3File::FieldName(int n) const
{
    const Db3Field* f = FieldAt(n);
    return f ? f->sName : "";
}

unsigned Db3File::FieldType(int n) const
{
    const Db3Field* f = FieldAt(n);
    return f ? static_cast<unsigned>(f->iType) : 0;
}

unsigned Db3File::FieldSize(int n) const
{
    const Db3Field* f = FieldAt(n);
    return f ? f->iMaxLength : 0;
}

// Returns the number, from 1, that the other accessors and the record holder expect, or 0 when the
// name is unknown. Case is ignored, and of two fields with the same name the first is found.
unsigned Db3File::FieldIndex(const char* name) const
{
    if (!bOpen || !name)
        return 0;
    for (int i = 0; i < iFieldCount; ++i)
        if (strcasecmp(pFields[i].sName, name) == 0)
            return static_cast<unsigned>(i) + 1;
    return 0;
}
