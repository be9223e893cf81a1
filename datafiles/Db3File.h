#pragma once

// Reader of QZDB3 column databases (".qzdb"): one read-only file holding a
// table of records with named, typed fields stored field by field (integers
// as differences from a per-field base, text with a per-field Huffman code,
// repeated values once in a lookup block). Every value is handed back as text.
// All integers in the file are big-endian.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/DynamicArray.h"
#include "common/files/MTFile.h"
#include "datafiles/Huffman.h"

inline constexpr int ERR_DB3_OUTOFMEMORY = 6101;
inline constexpr int ERR_DB3_BAD_MAGIC = 6102;
inline constexpr int ERR_DB3_UNSUPPORTED_VERSION = 6103;
inline constexpr int ERR_DB3_RECORD_RANGE = 6104;
inline constexpr int ERR_DB3_FIELD_TYPE = 6105;
inline constexpr int ERR_DB3_HEADER_LENGTH = 6112;
inline constexpr int ERR_DB3_HEADER_SHORT = 6113;
inline constexpr int ERR_DB3_DESCRIPTOR_PAST_HEADER = 6114;
inline constexpr int ERR_DB3_NAME_PAST_DESCRIPTOR = 6115;
inline constexpr int ERR_DB3_HEADER_CHECK = 6116;
inline constexpr int ERR_DB3_HUFFMAN_TOO_LONG = 6117;
inline constexpr int ERR_DB3_HUFFMAN_TAG = 6118;
inline constexpr int ERR_DB3_HUFFMAN_TABLE = 6119;
inline constexpr int ERR_DB3_HUFFMAN_OR_LOOKUP_TAG = 6120;  // Huffman position/length disagree, or "QzLo" missing
inline constexpr int ERR_DB3_LOOKUP_POSITION = 6122;
inline constexpr int ERR_DB3_BLOCK_TAG = 6123;
inline constexpr int ERR_DB3_NO_RECORD_LAYOUT = 6124;
inline constexpr int ERR_DB3_RECORD_OFFSET = 6131;
inline constexpr int ERR_DB3_RECORD_SHORT = 6132;
inline constexpr int ERR_DB3_FIXED_TEXT = 6133;
inline constexpr int ERR_DB3_VARIABLE_TEXT = 6134;
inline constexpr int ERR_DB3_LOOKUP_INDEX = 6135;
// A damaged header: lengths or blocks that the file cannot hold (refused on
// open, with the text "QZDB3 file invalid (7)"). The code of an offset past
// the end of the file, for the same kind of fault.
inline constexpr int ERR_DB3_DAMAGED = ERR_DB3_RECORD_OFFSET;

// One field descriptor.
class Db3Field : private QZNonCopyable {
public:
    Db3Field();
    ~Db3Field();

    char sName[60];
    int iType;
    unsigned iDigits;
    unsigned iDecimals;
    int64_t iBase;
    unsigned iPadWidth;
    Huffman oHuffman;
    unsigned iLookupIndexWidth;
    unsigned iMaxLength;
    unsigned iWidth;
    int64_t iZeroValue;
    char* pLookup;  // copy of a small lookup block, or null
    uint64_t iHuffmanPosition;
    unsigned iHuffmanLength;
    uint64_t iLookupPosition;
    int iLookupLength;
};

// The values of one decoded record, one NUL-terminated text a field.
class Db3RecordHolder {
public:
    Db3RecordHolder() : iCount(0) {}
    // Field n (1-based); "" out of range or when the field holds nothing.
    const char* operator[](int n) const;
    unsigned FieldCount() const { return iCount; }

    DynamicArray<DynamicArray<char>> oBuffers;
    unsigned iCount;
};

class Db3File : private QZNonCopyable {
public:
    Db3File();
    ~Db3File();

    // Opens and checks a database; ".qzdb" is appended unless the path ends
    // with it. A text for most failures goes into the error buffer when given.
    int Open(const char* path, OpenPafType type, char* error = nullptr, size_t errorSize = 0);
    void Close();
    // Reads and decodes record n (1-based). Safe from several threads at once,
    // each with its own holder.
    int ReadRecord(int n, Db3RecordHolder& holder);
    int DecompressRecord(const unsigned char* bytes, int length, DynamicArray<DynamicArray<char>>& buffers);

    static int64_t GetZeroValue(int width, bool isSigned);

    bool IsOpen() const { return bOpen; }
    unsigned RecordCount() const { return bOpen ? iRecordCount : 0; }
    unsigned FieldCount() const { return bOpen ? static_cast<unsigned>(iFieldCount) : 0; }
    unsigned DatabaseLevel() const { return bOpen ? static_cast<unsigned>(iDatabaseLevel) : 0; }
    unsigned DatabaseId() const { return bOpen ? iDatabaseId : 0; }
    const char* DatabaseName() const { return bOpen ? sDatabaseName : ""; }
    const std::vector<std::string>& MetaData() const { return oMetaData; }
    std::vector<std::string> FieldNames() const;
    const char* FieldName(int n) const;
    unsigned FieldType(int n) const;
    unsigned FieldSize(int n) const;
    unsigned FieldIndex(const char* name) const;

private:
    int LoadHuffman(Db3Field& field);
    int LoadLookup(Db3Field& field);
    int ReadOffset(int index, uint64_t& offset);
    int DecodeValue(const Db3Field& field, const unsigned char* src, size_t available, char* out, size_t room,
                    size_t& used) const;
    const Db3Field* FieldAt(int n) const;

    Db3Field* pFields;
    int iFieldCount;
    short iVersion;
    unsigned iReserved;
    unsigned iDatabaseId;
    char sDatabaseName[128];
    short iDatabaseLevel;
    unsigned iRecordCount;
    short iPresenceMapLength;
    uint64_t iOffsetTablePosition;
    short iBitsPerOffset;
    uint64_t iDataPosition;
    unsigned iFixedRecordSize;
    std::vector<std::string> oMetaData;
    MTFile oFile;
    char sPath[PATH_MAX];
    unsigned iReadSize;
    bool bOpen;
};
