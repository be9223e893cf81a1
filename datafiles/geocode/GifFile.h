#pragma once

// Reader of geocode files (GifFormat.h): opens and checks a file, lists its
// fields (with a virtual "<name>%" field after each Common field that has no
// Calculated partner), its field groups and meta data, and reads any value of
// any record as text.
//
// Threads: Open and Close (and destruction) must not overlap any other call on
// the same object. Between them, value reads and the accessors may run in many
// threads at once: the fields and groups do not change after Open, the cached
// shared record and the buffer of large values are used only under the
// object's mutex, and every other read works in buffers of its own.
//
// Configuration (.corvane): "OpenGif" (top level) chooses how files are
// opened when the caller leaves it to the setting: "Mem" or "Ram" read the file
// into memory, "Map" maps it, anything else reads from disk.
// "Varley/<base name>/AggregateParameters" (comma list, one item per stored
// field: a number, a number and "%" for hundredths, or empty to keep the
// stored one) replaces the fields' aggregate parameters.

#include <cstdint>
#include <string>
#include <vector>

#include "common/files/MTFile.h"
#include "common/threads/QZMutex.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifFormat.h"

class GifFile;

// One stored field as its descriptor and the file's tables describe it.
struct GifFieldDef {
    std::string Name;
    uint32_t Size = 0;  // longest text of a value, in characters
    int Grouping = 0;
    int Type = 0;
    int Aggregate = 0;
    int DumpLevel = 0;
    double AggregateParameter = 0;
    int Precision = 0;
    uint64_t Offset = 0;  // in the concatenated record of all fields
    uint32_t Width = 0;
    uint64_t OffsetInRecord = 0;  // in the shared record
    uint32_t WidthInRecord = 0;
    int Column = 0;  // 1-based
    int64_t NullValue = 0;
    Huffman Coder;  // the field's own code (Char, VarChar), when it has one
    uint32_t CodeTableOffset = 0;
    uint32_t CodeTableLength = 0;
    GifTableRef RecnoTable, RecordsTable, LookupTable, VarLenTable;

    void Clear() { *this = GifFieldDef(); }
    // The stored field behind field n of the file's list; empty for a virtual
    // field or a number outside the list.
    void AssignFrom(const GifFile& file, unsigned n);
};

// The public view of one field of the list.
struct GifField {
    std::string Name;
    int Size = 0;
    int Grouping = 0;
    int Type = 0;
    int Aggregate = 0;
    int DumpLevel = 0;
    double AggregateParameter = 0;
    int Precision = 0;
    int Number = 0;  // 1-based position in the field list
    int Width = 0;
    int Column = 0;  // the stored field behind it; 0 for a virtual field

    bool IsVirtual() const { return Column == 0; }
    bool IsVariableLength() const { return IsVariableLengthType(Type); }
};

// Consecutive fields of one grouping, or the twin of such a group without its
// Calculated fields.
struct GifFieldGroup {
    std::string Name;  // the field names joined with "+"
    int Size = 0;      // room for the values joined by one separator each, NUL included
    int DumpLevel = 0;
    std::vector<int> Fields;  // field numbers, in order

    void AddField(const GifField& field);
};

class GifFile : private QZNonCopyable {
  public:
    GifFile();
    ~GifFile();

    // Opens "<name>.qzg" and checks its header. mode 0 takes the OpenGif
    // setting; headerOnly reads the header information and closes the file
    // again (no values can be read then). 0 or a code, with its text in error
    // (cut to errorSize) when error is given. After a failure call Close.
    int Open(const char* name, char* error, int errorSize, int mode, bool headerOnly);
    void Close();

    // The value of field n of the list (1-based), or of a field of the list, for
    // a record, as text in output (size bytes, NUL included). A virtual field or
    // a field number outside the list gives "" and 0. ValueRoom(field) bytes are
    // always enough; a value that does not fit gives 4330.
    int GetFieldValue(unsigned record, unsigned field, char* output, int size);
    int GetFieldValue(unsigned record, const GifField& field, char* output, int size);
    // The value of stored field column (1-based) of a record.
    int ReadValue(unsigned record, unsigned column, char* output, int size);
    // Bytes that hold any value of the field, NUL included.
    static int ValueRoom(const GifField& field);
    // Any value of the field as a string (empty on failure, with the code in rc).
    std::string Value(unsigned record, const GifField& field, int* rc = nullptr);

    const GifField& GetField(unsigned n) const;
    const GifField& GetField(const char* name) const;
    const GifFieldGroup& GetFieldGroup(unsigned n) const;
    const GifFieldGroup& GetFieldGroup(const char* name) const;
    // The group of that name (how 0); else the group named by the name up to
    // its last "+" (how 1); else the first group whose name without its last
    // "+" part is the name (how -1); else the empty group (how 0).
    const GifFieldGroup& FindFieldGroup(const char* name, int& how) const;

    unsigned RecordCount() const { return iRecordCount; }
    unsigned FieldCount() const { return static_cast<unsigned>(vFields.size()); }
    unsigned StoredFieldCount() const { return static_cast<unsigned>(vDefs.size()); }
    unsigned VirtualFieldCount() const { return FieldCount() - StoredFieldCount(); }
    // All groups (twins included) or only the counted ones.
    unsigned FieldGroupCount(bool all) const {
        return all ? static_cast<unsigned>(vGroups.size()) : static_cast<unsigned>(iCountedGroups);
    }
    int Version() const { return iVersion; }
    uint32_t Flags() const { return iFlags; }
    char ListDelimiter() const { return static_cast<char>((iFlags >> 8) & 0xFF); }
    int GifId() const { return iGifId; }
    const std::string& Name() const { return sName; }
    std::vector<std::string> MetaData() const { return vMetaData; }
    const GifFieldDef& Def(unsigned column) const { return vDefs[column - 1]; }
    bool IsOpen() const { return oFile.IsOpen(); }

    // The stored text of a fixed-width value (storedBytes bytes) into output.
    // 0, 4306 (no decoder or a number width outside 1-8), 4310 (fewer bytes
    // than a number's width), 4330 (longer than Size or the output) or 4341.
    static int DecodeFixedValue(const GifFieldDef& def, const unsigned char* stored, size_t storedBytes,
                                char* output, int size);
    // The open mode the OpenGif setting asks for.
    static int ReadOpenGifSetting();

    static const GifField emptyGifField;
    static const GifFieldGroup emptyGifGroup;

  private:
    int Fail(int code, const std::string& text, char* error, int errorSize);
    int ReadHeader(const std::string& path, char* error, int errorSize);
    int ReadTableRef(const unsigned char* at, GifTableRef& ref);
    int ReadCodeTableRef(const unsigned char* at, GifFieldDef& def);
    int ReadMetaData(uint32_t headerLength, uint32_t size);
    int CheckFields(char* error, int errorSize);
    void ReadAggregateParameters();
    void BuildFieldList();
    void BuildFieldGroups();
    bool NeedsPercentField(size_t column) const;

    int ReadEntry(const GifTableRef& table, uint64_t entry, unsigned char* out);
    int ReadLookup(const GifTableRef& table, uint32_t number, unsigned char* out);
    int FindRecnoRow(const GifTableRef& table, unsigned record, uint32_t& row);
    int FetchSharedRecord(unsigned record, unsigned char* out);
    int DecodeVariableValue(const GifFieldDef& def, uint32_t position, char* output, int size);

    MTFile oFile;
    int iFileSize = 0;
    std::string sName;
    int iVersion = 0;
    unsigned iRecordCount = 0;
    std::vector<GifFieldDef> vDefs;
    std::vector<GifField> vFields;
    std::vector<GifFieldGroup> vGroups;
    int iCountedGroups = 0;
    int iGifId = 0;
    uint32_t iFlags = 0;
    std::vector<std::string> vMetaData;
    GifTableRef oRecordRecnoTable, oRecordsTable, oRecordLookupTable;
    bool bHeaderOnly = false;

    QZMutex oMutex;  // guards the fields below
    unsigned iCachedRecord = 0;
    std::vector<unsigned char> vCache;  // the shared record of iCachedRecord
    std::vector<unsigned char> vLargeValue;
};
