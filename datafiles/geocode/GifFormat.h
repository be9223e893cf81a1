#pragma once

// The geocode file (".qzg"): named values (coordinates, mesh blocks, boundary
// names, counts) for every record of one level of a reference-file set:
// points, groups (streets) or localities. Record r of the file belongs to
// record r of that level. A group-level file carries "_G" and a locality-level
// file "_L" before ".qzg"; readers are given the name without ".qzg".
//
// Layout (every integer big-endian and unsigned; numbers of records, fields
// and lookups 1-based, 0 for none):
//
//   header      "QZGIF\0", HeaderLength (2), RecordCount (4), FormatVersion (1),
//               FieldCount (1), the field descriptors, zero padding to a
//               multiple of 4, and from version 2 the tail:
//                 table references (12 bytes each: Offset, Count, Width) of
//                 RecordRecnoTable, each field's RecnoTable, RecordsTable, each
//                 field's RecordsTable, RecordLookupTable, each field's LookupTable;
//                 CheckWord (the XOR of all header words up to here is 0);
//                 GifFlags (bit 0 include nulls in aggregates, bits 8-15 the
//                 list delimiter); each field's VarLenTable reference (read from
//                 version 4); the GIF ID (1 byte and 3 zero bytes); from version 8
//                 each field's code table (Offset, Length); from version 10
//                 MetaDataSize (2 bytes and 2 zero bytes); the CRC-32 of the
//                 header before it.
//   meta data   version 10: "Name=Value" texts, each NUL-terminated, zero-padded
//               to MetaDataSize.
//   code tables "QzTa" and a Huffman code table, for Char and VarChar fields
//               that have one, each at a multiple of 4.
//   blocks      "QzGi" and Count x Width bytes, each at a multiple of 4, in the
//               order of the references.
//
// A field descriptor: Length (1), Name and NUL, Size (4 from version 6, else
// 1), Grouping (1), Type (4 / 1), Aggregate (1), Precision (1), Width (4 / 1),
// AggregateParameter (4, PackFloat4) and DumpLevel (1), the last two only while
// the descriptor's Length leaves room for them.
//
// A version 1 file has no tail: RecordCount records of the summed field widths
// follow the header directly.
//
// The value of field c of record r: the row is found by the field's own
// RecnoTable, else by RecordRecnoTable (the last entry not above r), else it is
// r - 1. A field with its own RecordsTable takes that row; the others take the
// shared row of RecordsTable, which is a number into RecordLookupTable when
// that table is present, and their bytes at their place in it. A field
// LookupTable turns the bytes, as a number, into that entry (0: no bytes).
// Variable-length fields hold a 1-based position into their VarLenTable heap,
// 0 for no value.

#include <climits>
#include <cstddef>
#include <cstdint>

inline constexpr char kGifMagic[6] = {'Q', 'Z', 'G', 'I', 'F', 0};
inline constexpr char kGifBlockTag[4] = {'Q', 'z', 'G', 'i'};
inline constexpr char kGifCodeTableTag[4] = {'Q', 'z', 'T', 'a'};
inline constexpr int kGifHighestVersion = 10;
// Of the name given to open, without ".qzg": a path whose file (with ".qzg") fits PATH_MAX.
inline constexpr int kGifMaxNameLength = PATH_MAX - 5;
inline constexpr int kGifMaxCodeTableLength = 269;
inline constexpr uint32_t kGifFlagIncludeNullInAggregates = 1;

// Reader codes.
inline constexpr int ERR_GIF_OUT_OF_MEMORY = 4300;
inline constexpr int ERR_GIF_NOT_A_GIF = 4301;             // "File not a GIF: <path>"
inline constexpr int ERR_GIF_UNSUPPORTED_VERSION = 4302;   // "Unsupported GIF file format: <version>"
inline constexpr int ERR_GIF_RECORD_RANGE = 4304;
inline constexpr int ERR_GIF_COLUMN_RANGE = 4305;
inline constexpr int ERR_GIF_FIELD_TYPE = 4306;            // type outside 1-13, or without a decoder
inline constexpr int ERR_GIF_NAME_TOO_LONG = 4307;
inline constexpr int ERR_GIF_POSITION = 4310;              // entry, lookup number or heap position outside its block
inline constexpr int ERR_GIF_BLOCK_TAG = 4311;             // "QzGi" missing
inline constexpr int ERR_GIF_INVALID_2 = 4312;             // header length
inline constexpr int ERR_GIF_INVALID_3 = 4313;             // a descriptor ends beyond the header
inline constexpr int ERR_GIF_INVALID_4 = 4314;             // descriptor items run past its end
inline constexpr int ERR_GIF_INVALID_5 = 4315;             // shared record widths
inline constexpr int ERR_GIF_INVALID_6 = 4316;             // RecnoTable without RecordsTable or the reverse
inline constexpr int ERR_GIF_INVALID_7 = 4317;             // no RecordsTable for a field
inline constexpr int ERR_GIF_INVALID_8 = 4318;             // own tables next to RecordLookupTable
inline constexpr int ERR_GIF_INVALID_9 = 4319;             // RecordsTable width for RecordLookupTable numbers
inline constexpr int ERR_GIF_INVALID_10 = 4320;            // field widths against RecordLookupTable
inline constexpr int ERR_GIF_INVALID_11 = 4321;            // LookupTable width against the field's
inline constexpr int ERR_GIF_REF_NO_OFFSET = 4322;         // Count or Width without Offset
inline constexpr int ERR_GIF_REF_NO_WIDTH = 4323;          // Offset without Width
inline constexpr int ERR_GIF_INVALID_14 = 4324;            // check word
inline constexpr int ERR_GIF_INVALID_15 = 4325;            // VarLenTable against the type
inline constexpr int ERR_GIF_INVALID_16 = 4326;            // CRC
inline constexpr int ERR_GIF_CODE_TABLE_REF = 4327;
inline constexpr int ERR_GIF_CODE_TABLE_TAG = 4328;
inline constexpr int ERR_GIF_CODE_TABLE = 4329;
inline constexpr int ERR_GIF_VALUE_TOO_LONG = 4330;
inline constexpr int ERR_GIF_AGGREGATE_PARAMETER = 4332;
inline constexpr int ERR_GIF_UNDECODABLE = 4341;

// Field types (a descriptor's Type).
enum GifFieldType {
    GifFieldType_Int = 1,
    GifFieldType_SignedInt = 2,
    GifFieldType_FixedFloat = 3,
    GifFieldType_SignedFixedFloat = 4,
    GifFieldType_Float = 5,  // no stored form
    GifFieldType_AlphaNum = 6,
    GifFieldType_NumAlpha = 7,
    GifFieldType_VarAlphaNum = 8,
    GifFieldType_VarNumAlpha = 9,
    GifFieldType_PhoneNumList = 10,
    GifFieldType_VarNumAlpha2 = 11,
    GifFieldType_Char = 12,
    GifFieldType_VarChar = 13,
};
inline constexpr int kGifLastFieldType = 13;

// How the values of several records (or input lines) combine into one.
enum AggregateFunction {
    AggregateFunction_None = 0,
    AggregateFunction_Unique = 1,
    AggregateFunction_Highest = 2,
    AggregateFunction_Lowest = 3,
    AggregateFunction_Average = 4,
    AggregateFunction_First = 5,
    AggregateFunction_Last = 6,
    AggregateFunction_Sum = 7,
    AggregateFunction_List = 8,
    AggregateFunction_NearlyUnique = 9,
    AggregateFunction_Common = 10,
    AggregateFunction_Calculated = 11,
};

// Which levels of dumping may receive a field's value (each includes those below).
enum AllowDumpLevel {
    AllowDumpLevel_NotSpecified = 0,
    AllowDumpLevel_None = 1,
    AllowDumpLevel_PrimaryPoint = 2,
    AllowDumpLevel_AmbiguousPoint = 3,
    AllowDumpLevel_UpDownPoint = 4,
    AllowDumpLevel_Corner = 5,
    AllowDumpLevel_Group = 6,
    AllowDumpLevel_AmbiguousGroup = 7,
    AllowDumpLevel_Locality = 8,
    AllowDumpLevel_AmbiguousLocality = 9,
    AllowDumpLevel_All = 10,
};

// The level of reference-file records a geocode file (or spec) belongs to.
enum ArfFileLevel { ArfFileLevel_Point = 1, ArfFileLevel_Group = 2, ArfFileLevel_Locality = 3 };

// Names of the codes ("" for 0 and for codes outside the table).
const char* GifFieldTypeName(int type);
const char* AggregateFunctionName(int aggregate);
const char* AllowDumpLevelName(int level);
const char* ArfFileLevelName(int level);

inline bool IsVariableLengthType(int type) {
    return (type >= GifFieldType_VarAlphaNum && type <= GifFieldType_VarNumAlpha2) || type == GifFieldType_VarChar;
}
inline bool HasOwnCodeTableType(int type) { return type == GifFieldType_Char || type == GifFieldType_VarChar; }
inline bool IsNumericFieldType(int type) { return type >= GifFieldType_Int && type <= GifFieldType_Float; }
inline bool AggregateHasParameter(int aggregate) {
    return aggregate == AggregateFunction_NearlyUnique || aggregate == AggregateFunction_Common;
}

// One data block of a geocode file. Present when Width is not 0. In the file
// Offset is that of the block's "QzGi" tag; the reader keeps the offset of the
// data, 4 bytes further.
struct GifTableRef {
    uint32_t Offset = 0;
    uint32_t Count = 0;
    uint32_t Width = 0;

    bool Present() const { return Width != 0; }
    void Clear() { Offset = Count = Width = 0; }
    uint64_t Bytes() const { return static_cast<uint64_t>(Count) * Width; }
};

// Bytes of the smallest big-endian number that holds x: 1 below 256 (0
// included), 2 below 65536, ... up to 8.
int BytesForValue(uint64_t x);

// The XOR of the big-endian 4-byte words of a buffer whose length is a multiple of 4.
uint32_t XorWords(const unsigned char* bytes, size_t length);

// The CRC-32 of zlib and IEEE 802.3 that guards the header.
uint32_t GifHeaderCrc(const unsigned char* bytes, size_t length);

// Bytes of a written field descriptor with a name of nameLength characters.
inline int GifDescriptorLength(int version, size_t nameLength) {
    return static_cast<int>(nameLength) + (version >= 6 ? 22 : 13);
}

// Bytes of the header tail of a file with n stored fields (0 for version 1).
inline int GifTailLength(int version, int n) {
    if (version < 2) return 0;
    return 36 * (n + 1) + 4 + 4 + 12 * n + 4 + (version >= 8 ? 8 * n : 0) + (version >= 10 ? 4 : 0) + 4;
}

inline uint64_t RoundUp4(uint64_t x) { return (x + 3) & ~static_cast<uint64_t>(3); }
