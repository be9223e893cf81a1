// Reader of geocode files: header checks, field list and groups, and the value
// of any field of any record as text.

#include "datafiles/geocode/GifFile.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/ByteOrder.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/SetCommit.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/Db3File.h"
#include "datafiles/geocode/GifCodecs.h"

// Opens a geocode file and turns its header into field definitions, then reads values from it one
// record and one column at a time. Open runs in a fixed order: the header is parsed, its layout is
// checked, configured parameters are applied, and the public field list and groups are built from
// the result. A value read goes from the record number to a row, through optional lookup tables to
// the stored bytes, and then to a fixed or variable length decoder. The last shared record read is
// kept in a cache, and that cache and the large-value buffer are guarded by one mutex.
const GifField GifFile::emptyGifField;
const GifFieldGroup GifFile::emptyGifGroup;

namespace {

// Descriptor sizes above this are refused: no value can be that long, and
// callers size their buffers from them.
constexpr uint32_t kMaxFieldSize = 1u << 24;

// Values whose stored bytes need this much room are read into the object's
// large-value buffer under its mutex.
constexpr size_t kLargeValue = 1024;

// A zeroed scratch buffer, on the stack while small.
class Scratch {
  public:
    // The heap buffer is requested without throwing, so a failed allocation shows up as a null
    // pointer from Get, which ReadValue turns into an error code. Both branches zero the memory.
    // The size test must stay the same as the one in Get: 256 bytes stay on the stack, 257 go to
    // the heap.
    explicit Scratch(size_t size) : size_(size) {
        if (size > sizeof small_) {
            big_.reset(new (std::nothrow) unsigned char[size]());
        } else {
            std::memset(small_, 0, sizeof small_);
        }
    }
    unsigned char* Get() { return size_ > sizeof small_ ? big_.get() : small_; }

  private:
    size_t size_;
    unsigned char small_[256];
    std::unique_ptr<unsigned char[]> big_;
};

// A big-endian number of 0 to 8 bytes; false when wider.
bool ReadNumber(const unsigned char* p, size_t width, uint64_t& value) {
    // A width of 0 passes and yields 0, which the callers treat as no entry or no value. The limit
    // of 8 keeps the shifts below from pushing leading bytes out of the result.
    if (width > 8) return false;
    value = 0;
    // The bytes 01 2C give 1 and then 1 * 256 + 44 = 300.
    for (size_t i = 0; i < width; ++i) value = value << 8 | p[i];
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fields and groups

void GifFieldDef::AssignFrom(const GifFile& file, unsigned n) {
    // The number n counts the public list, which also holds virtual percent fields, so it has to
    // be translated to a stored column first. A virtual field has no stored definition and leaves
    // this object cleared.
    const GifField& field = file.GetField(n);
    if (field.IsVirtual() || static_cast<unsigned>(field.Column) > file.StoredFieldCount()) {
        Clear();
        return;
    }
    *this = file.Def(static_cast<unsigned>(field.Column));
}

void GifFieldGroup::AddField(const GifField& field) {
    // The first field names the group and sets its dump level; later ones extend the name with a
    // plus sign, so fields A and B make the group "A+B". FindFieldGroup relies on this form when
    // it cuts names at the last plus.
    if (Fields.empty()) {
        Name = field.Name;
        DumpLevel = field.DumpLevel;
    } else {
        Name += "+" + field.Name;
    }
    // One extra character is counted for each field: sizes 2 and 30 add up to 3 + 31 = 34.
    Size += field.Size + 1;
    Fields.push_back(field.Number);
}

GifFile::GifFile() = default;

GifFile::~GifFile() = default;

// Hands the code back so that a caller can report and return in one statement. The text is cut to
// fit, leaving one byte for the terminator, and is dropped when there is no buffer.
int GifFile::Fail(int code, const std::string& text, char* error, int errorSize) {
    if (error && errorSize > 0) {
        size_t n = std::min(text.size(), static_cast<size_t>(errorSize) - 1);
        std::memcpy(error, text.data(), n);
        error[n] = 0;
    }
    return code;
}

// Puts back the state of an object with no file, apart from the mutex, which stays initialised for
// the next Open. References handed out by GetField and GetFieldGroup into the lists end here.
void GifFile::Close() {
    oFile.Close();
    iFileSize = 0;
    sName.clear();
    iVersion = 0;
    iRecordCount = 0;
    vDefs.clear();
    vFields.clear();
    vGroups.clear();
    iCountedGroups = 0;
    iGifId = 0;
    iFlags = 0;
    vMetaData.clear();
    oRecordRecnoTable.Clear();
    oRecordsTable.Clear();
    oRecordLookupTable.Clear();
    // Records count from 1, so 0 marks the cache as empty. Without this reset, a file opened next
    // could be answered with a record of the previous one.
    iCachedRecord = 0;
    vCache.clear();
    // Clearing a vector keeps its capacity; the shrink asks for the memory to be given back as
    // well.
    vCache.shrink_to_fit();
    vLargeValue.clear();
    vLargeValue.shrink_to_fit();
    bHeaderOnly = false;
}

// A missing key, a missing value and an unknown word all fall back to reading from disk. The words
// are compared without regard to case.
int GifFile::ReadOpenGifSetting() {
    CorvaneConfig config;
    std::string value;
    if (!config.OpenKey("") || !config.ReadValue("OpenGif", value)) return OpenPafType_Disk;
    if (strcasecmp(value.c_str(), "Mem") == 0 || strcasecmp(value.c_str(), "Ram") == 0) return OpenPafType_Memory;
    if (strcasecmp(value.c_str(), "Map") == 0) return OpenPafType_Mapped;
    return OpenPafType_Disk;
}

int GifFile::Open(const char* name, char* error, int errorSize, int mode, bool headerOnly) {
    if (error && errorSize > 0) error[0] = 0;
    // Opening again forgets the file opened before.
    Close();
    // Set after Close, which resets this flag. ReadValue refuses to work while it is set.
    bHeaderOnly = headerOnly;
    if (!name) name = "";
    sName.assign(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(kGifMaxNameLength)));
    if (std::strlen(name) > static_cast<size_t>(kGifMaxNameLength))
        return Fail(ERR_GIF_NAME_TOO_LONG, "GIF name longer than " + std::to_string(kGifMaxNameLength) + " characters",
                    error, errorSize);
    // A header-only open reads from disk whatever the mode or the setting says, since the file is
    // closed again at the end. Otherwise a mode of 0 leaves the choice to the configuration.
    int type = headerOnly ? OpenPafType_Disk : (mode ? mode : ReadOpenGifSetting());
    const std::string path = sName + ".qzg";
    {
        // A build killed while it put geocode files in place left its commit
        // record in their folder: completed first, or the file is refused.
        const size_t slash = sName.rfind('/');
        std::string why;
        // This has to come before the file is opened, so that the open sees the files as the
        // finished commit leaves them. The folder is passed with its trailing slash, or as an
        // empty string when the name has none.
        if (int rc = FinishSetCommit(slash == std::string::npos ? std::string() : sName.substr(0, slash + 1), why))
            return Fail(rc, why, error, errorSize);
    }
    char text[512] = "";
    int rc = oFile.Open(path.c_str(), static_cast<OpenPafType>(type), nullptr, text, sizeof text);
    if (rc) return Fail(rc, text, error, errorSize);
    iFileSize = oFile.FileSize();
    if ((rc = ReadHeader(path, error, errorSize)) != 0) return rc;
    if ((rc = CheckFields(error, errorSize)) != 0) return rc;

    // The cache holds a record in its expanded form. With a record lookup table, the records table
    // holds just entry numbers, so the width that counts is that of the lookup entry.
    size_t cacheLength = oRecordLookupTable.Present() ? oRecordLookupTable.Width
                         : oRecordsTable.Present()    ? oRecordsTable.Width
                                                      : 0;
    vCache.assign(cacheLength, 0);
    iCachedRecord = 0;
    // Initialised once and kept across reopening. A header-only object reads no values and so does
    // not need it.
    if (!headerOnly && !oMutex.IsInitialised()) oMutex.Init(0);

    // The order matters: the configured parameters go into the stored definitions, the field list
    // copies them from there, and the groups refer to positions in the finished field list.
    ReadAggregateParameters();
    BuildFieldList();
    BuildFieldGroups();
    if (headerOnly) oFile.Close();
    return 0;
}

// Parses from the front and checks as it goes: fixed part, field descriptors, then, from version 2
// on, a tail of table references. Positions in the tail depend on the field count and the version,
// so they are computed once and compared with the header length before use. The fields' places
// inside a record are left to CheckFields.
int GifFile::ReadHeader(const std::string& path, char* error, int errorSize) {
    unsigned char start[8];
    int rc = oFile.Read(start, 0, 6);
    if (rc) return Fail(rc, "Error in reading file " + path, error, errorSize);
    if (std::memcmp(start, kGifMagic, 6) != 0) return Fail(ERR_GIF_NOT_A_GIF, "File not a GIF: " + path, error, errorSize);
    if ((rc = oFile.Read(start + 6, 6, 2)) != 0) return Fail(rc, "Error in reading file: " + path, error, errorSize);
    // The length is needed before the whole header can be read. The minimum of 14 covers the fixed
    // part: 6 bytes of magic, 2 of length, 4 of record count, 1 of version and 1 of field count.
    const uint32_t headerLength = ReadBigEndian16(start + 6);
    // A header beyond the end of the file is refused as one that is too short.
    if (headerLength < 14 || headerLength > static_cast<uint32_t>(iFileSize))
        return Fail(ERR_GIF_INVALID_2, "GIF file invalid (2) " + std::to_string(headerLength), error, errorSize);
    std::vector<unsigned char> header(headerLength);
    if ((rc = oFile.Read(header.data(), 0, static_cast<int>(headerLength))) != 0)
        return Fail(rc, "Error in reading file: " + path, error, errorSize);
    const unsigned char* h = header.data();

    iRecordCount = ReadBigEndian32(h + 8);
    iVersion = h[12];
    if (iVersion < 1 || iVersion > kGifHighestVersion)
        return Fail(ERR_GIF_UNSUPPORTED_VERSION, "Unsupported GIF file format: " + std::to_string(iVersion), error,
                    errorSize);
    const int n = h[13];
    vDefs.resize(static_cast<size_t>(n));

    // Field descriptors.
    const bool wide = iVersion >= 6;
    size_t pos = 14;
    uint64_t offset = 0;
    for (int i = 0; i < n; ++i) {
        GifFieldDef& f = vDefs[static_cast<size_t>(i)];
        // The first byte of a descriptor is its length, counting that byte itself. A length of 0
        // makes the end equal to the start, so no name is found and the descriptor is refused; the
        // loop therefore moves forward whenever it continues.
        if (pos >= headerLength || pos + h[pos] > headerLength)
            return Fail(ERR_GIF_INVALID_3, "GIF file invalid (3)", error, errorSize);
        const size_t end = pos + h[pos];
        const std::string invalid4 = "GIF file invalid (4)";
        size_t p = pos + 1;
        // The name must end with a zero byte inside its own descriptor. The search is limited to
        // the descriptor so that a missing terminator cannot run on into the next one.
        const void* nul = p < end ? std::memchr(h + p, 0, end - p) : nullptr;
        if (!nul) return Fail(ERR_GIF_INVALID_4, invalid4, error, errorSize);
        const size_t nameEnd = static_cast<size_t>(static_cast<const unsigned char*>(nul) - h);
        f.Name.assign(reinterpret_cast<const char*>(h + p), nameEnd - p);
        p = nameEnd + 1;
        const size_t items = wide ? 15 : 6;  // Size, Grouping, Type, Aggregate, Precision, Width
        if (p + items > end) return Fail(ERR_GIF_INVALID_4, invalid4, error, errorSize);
        // From version 6 on, size, type and width take four bytes each; before that, each item is
        // a single byte. The order of the items is the same in both forms.
        if (wide) {
            f.Size = ReadBigEndian32(h + p);
            f.Grouping = h[p + 4];
            f.Type = static_cast<int>(std::min<uint32_t>(ReadBigEndian32(h + p + 5), 0x7FFFFFFF));
            f.Aggregate = h[p + 9];
            f.Precision = h[p + 10];
            f.Width = ReadBigEndian32(h + p + 11);
        } else {
            f.Size = h[p];
            f.Grouping = h[p + 1];
            f.Type = h[p + 2];
            f.Aggregate = h[p + 3];
            f.Precision = h[p + 4];
            f.Width = h[p + 5];
        }
        p += items;
        if (f.Size > kMaxFieldSize) return Fail(ERR_GIF_INVALID_4, invalid4, error, errorSize);
        // The aggregate parameter and, after it, the dump level are optional and recognised by the
        // bytes left in the descriptor. The subtraction cannot wrap, because the items were
        // checked to end within the descriptor.
        if (end - p >= 4) {
            f.AggregateParameter = UnpackFloat4(h + p);
            p += 4;
            if (end - p >= 1) f.DumpLevel = h[p];
        }
        f.Column = i + 1;
        f.Offset = offset;
        offset += f.Width;
        // From version 3 on, a numeric column has a special stored value that stands for the
        // number zero, as a raw 0 means that there is no value. DecodeFixedValue compares against
        // it; it depends on the width and on whether the type is signed.
        if (iVersion >= 3 && f.Width >= 1 && f.Width <= 8) {
            if (f.Type == GifFieldType_Int || f.Type == GifFieldType_FixedFloat)
                f.NullValue = Db3File::GetZeroValue(static_cast<int>(f.Width), false);
            else if (f.Type == GifFieldType_SignedInt || f.Type == GifFieldType_SignedFixedFloat)
                f.NullValue = Db3File::GetZeroValue(static_cast<int>(f.Width), true);
        }
        // Continues at the declared end, not where parsing stopped, so further bytes in a
        // descriptor are skipped.
        pos = end;
    }

    // Version 1 has no table references: each record is simply its columns one after another, so
    // the record width is the sum of the column widths. The product is taken in 64 bits so that a
    // large record count cannot wrap past the size check.
    if (iVersion == 1) {
        // The records follow the header.
        if (offset > 0xFFFFFFFFu ||
            headerLength + static_cast<uint64_t>(iRecordCount) * offset > static_cast<uint64_t>(iFileSize))
            return Fail(ERR_GIF_POSITION, "GIF file invalid: the records run past the end of the file", error,
                        errorSize);
        oRecordsTable.Offset = headerLength;
        oRecordsTable.Count = iRecordCount;
        oRecordsTable.Width = static_cast<uint32_t>(offset);
        return 0;
    }

    // The tail: where each item lies. The table references must be there;
    // the items after them only while the header holds them.
    const size_t tail = RoundUp4(pos);
    // Three kinds of table reference, each of 12 bytes, for the whole record and for each field
    // give 36 * (n + 1) bytes. With n = 2 and a tail at 48, the check word is at 156, the flags at
    // 160, the heap references at 164 and the id at 188. In version 10, code tables follow at 192,
    // the meta data size at 208, and the checksum can start no earlier than 212.
    const size_t checkPos = tail + 36 * static_cast<size_t>(n + 1);
    const size_t flagsPos = checkPos + 4;
    const size_t varLenPos = flagsPos + 4;
    const size_t idPos = varLenPos + 12 * static_cast<size_t>(n);
    const size_t codePos = idPos + 4;
    const size_t metaPos = codePos + (iVersion >= 8 ? 8 * static_cast<size_t>(n) : 0);
    const size_t crcPos = metaPos + (iVersion >= 10 ? 4 : 0);
    if (checkPos > headerLength)
        return Fail(ERR_GIF_INVALID_2, "GIF file invalid (2) " + std::to_string(headerLength), error, errorSize);

    // The header's integrity first, before any of its references is followed.
    if (checkPos + 4 <= headerLength && XorWords(h, checkPos + 4) != 0)
        return Fail(ERR_GIF_INVALID_14, "GIF file invalid (14)", error, errorSize);
    if (crcPos + 4 <= headerLength) {
        // The checksum is taken from the last four bytes of the header, not from its computed
        // position, and covers everything before them. A header with room for it is checked in
        // older versions too; from version 5 on that room is required.
        if (GifHeaderCrc(h, headerLength - 4) != ReadBigEndian32(h + headerLength - 4))
            return Fail(ERR_GIF_INVALID_16, "GIF file invalid (16)", error, errorSize);
    } else if (iVersion >= 5) {
        return Fail(ERR_GIF_INVALID_16, "GIF file invalid (16)", error, errorSize);
    }

    const unsigned char* ref = h + tail;
    // Each call takes the next 12 bytes, so the order of the calls is the file layout: for each
    // kind of table, first the reference of the whole record, then those of the fields in column
    // order. Swapping two calls would give tables to the wrong owner.
    auto next = [&](GifTableRef& table) {
        int code = ReadTableRef(ref, table);
        ref += 12;
        return code;
    };
    rc = next(oRecordRecnoTable);
    for (int i = 0; rc == 0 && i < n; ++i) rc = next(vDefs[static_cast<size_t>(i)].RecnoTable);
    if (rc == 0) rc = next(oRecordsTable);
    for (int i = 0; rc == 0 && i < n; ++i) rc = next(vDefs[static_cast<size_t>(i)].RecordsTable);
    if (rc == 0) rc = next(oRecordLookupTable);
    for (int i = 0; rc == 0 && i < n; ++i) rc = next(vDefs[static_cast<size_t>(i)].LookupTable);
    if (rc) return Fail(rc, rc == ERR_GIF_BLOCK_TAG ? "GIF file invalid: block tag missing"
                              : rc == ERR_GIF_POSITION ? "GIF file invalid: a block runs past the end of the file"
                                                       : "GIF file invalid: bad table reference",
                        error, errorSize);

    if (flagsPos + 4 <= headerLength) iFlags = ReadBigEndian32(h + flagsPos);
    if (idPos <= headerLength && iVersion >= 4) {
        ref = h + varLenPos;
        for (int i = 0; rc == 0 && i < n; ++i) rc = next(vDefs[static_cast<size_t>(i)].VarLenTable);
        if (rc) return Fail(rc, "GIF file invalid: bad heap reference", error, errorSize);
    }
    // Four bytes are set aside for the id, but just the first of them is kept.
    if (idPos + 4 <= headerLength) iGifId = h[idPos];
    if (iVersion >= 8 && metaPos <= headerLength) {
        for (int i = 0; i < n; ++i) {
            GifFieldDef& f = vDefs[static_cast<size_t>(i)];
            // A field of another type still takes up its 8 bytes in the header, which is why the
            // position is computed from the column index instead of being advanced.
            if (!HasOwnCodeTableType(f.Type)) continue;
            if ((rc = ReadCodeTableRef(h + codePos + 8 * static_cast<size_t>(i), f)) != 0)
                return Fail(rc, "GIF file invalid: bad code table of field " + f.Name, error, errorSize);
        }
    }
    if (iVersion >= 10 && metaPos + 4 <= headerLength) {
        const uint32_t metaSize = ReadBigEndian16(h + metaPos);
        if (metaSize && (rc = ReadMetaData(headerLength, metaSize)) != 0)
            return Fail(rc, "GIF file invalid: meta data past the end of the file", error, errorSize);
    }
    return 0;
}

int GifFile::ReadTableRef(const unsigned char* at, GifTableRef& table) {
    table.Clear();
    const uint32_t offset = ReadBigEndian32(at), count = ReadBigEndian32(at + 4), width = ReadBigEndian32(at + 8);
    // An offset of 0 means that the table does not exist, and then the count and width must be 0
    // too. The table has been cleared, so it stays absent.
    if (offset == 0) return (count || width) ? ERR_GIF_REF_NO_OFFSET : 0;
    if (width == 0) return ERR_GIF_REF_NO_WIDTH;
    // Never followed beyond the file: the tag, and every entry, must lie in it.
    const uint64_t end = static_cast<uint64_t>(offset) + 4 + static_cast<uint64_t>(count) * width;
    if (static_cast<uint64_t>(offset) + 4 > static_cast<uint64_t>(iFileSize)) return ERR_GIF_BLOCK_TAG;
    // The width is also tested alone, because with a count of 0 it would add nothing to the end.
    // ReadValue sizes its buffer from the width even then.
    if (end > static_cast<uint64_t>(iFileSize) || width > static_cast<uint64_t>(iFileSize)) return ERR_GIF_POSITION;
    char tag[4];
    if (oFile.Read(tag, static_cast<int>(offset), 4) != 0 || std::memcmp(tag, kGifBlockTag, 4) != 0)
        return ERR_GIF_BLOCK_TAG;
    // The stored offset points at the tag; moving it past the tag lets the readers compute an
    // entry's place as offset plus entry times width.
    table.Offset = offset + 4;
    table.Count = count;
    table.Width = width;
    return 0;
}

int GifFile::ReadCodeTableRef(const unsigned char* at, GifFieldDef& def) {
    const int32_t offset = static_cast<int32_t>(ReadBigEndian32(at));
    const int32_t length = static_cast<int32_t>(ReadBigEndian32(at + 4));
    def.Coder.Clear();
    // Both values 0 mean that the field has no code table, which is accepted here and leaves the
    // coder empty. One of them 0, or a negative one, is an error.
    if (offset <= 0 || length <= 0) return (offset || length) ? ERR_GIF_CODE_TABLE_REF : 0;
    // The length limit comes before the read, as the bytes go into an array on the stack sized for
    // exactly that maximum plus the tag.
    if (length > kGifMaxCodeTableLength ||
        static_cast<int64_t>(offset) + 4 + length > static_cast<int64_t>(iFileSize))
        return ERR_GIF_CODE_TABLE_REF;
    unsigned char bytes[4 + kGifMaxCodeTableLength];
    if (oFile.Read(bytes, offset, 4 + length) != 0) return ERR_GIF_CODE_TABLE_REF;
    if (std::memcmp(bytes, kGifCodeTableTag, 4) != 0) return ERR_GIF_CODE_TABLE_TAG;
    const char* table = reinterpret_cast<const char*>(bytes + 4);
    // The import must end exactly at the declared length. If it stops elsewhere the coder is
    // cleared, so that a partly filled table is not left behind.
    if (def.Coder.ImportCodeTable(table, static_cast<size_t>(length)) != table + length) {
        def.Coder.Clear();
        return ERR_GIF_CODE_TABLE;
    }
    def.CodeTableOffset = static_cast<uint32_t>(offset);
    def.CodeTableLength = static_cast<uint32_t>(length);
    return 0;
}

int GifFile::ReadMetaData(uint32_t headerLength, uint32_t size) {
    if (static_cast<uint64_t>(headerLength) + size > static_cast<uint64_t>(iFileSize)) return ERR_GIF_POSITION;
    std::vector<char> bytes(size);
    if (int rc = oFile.Read(bytes.data(), static_cast<int>(headerLength), static_cast<int>(size))) return rc;
    size_t start = 0;
    // Runs one step past the last byte so that a final string without a terminator is stored too.
    // Empty strings are dropped: the bytes a, 0, 0, b give the two entries "a" and "b".
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || bytes[i] == 0) {
            if (i > start) vMetaData.emplace_back(bytes.data() + start, i - start);
            start = i + 1;
        }
    }
    return 0;
}

// Checks that the tables agree with one another and fixes where each field lies in the shared
// record. ReadValue depends on these results when it slices a record without further tests of the
// offsets. There are two layouts: a shared record that mixes values and lookup numbers, or records
// that are just numbers into a table of whole records.
int GifFile::CheckFields(char* error, int errorSize) {
    for (size_t i = 0; i < vDefs.size(); ++i) {
        const GifFieldDef& f = vDefs[i];
        const std::string at = std::to_string(i);
        // A field with its own records table needs the table of starting record numbers that goes
        // with it, and the reverse. A field without them must be found in the shared records
        // table.
        if (f.RecnoTable.Present() != f.RecordsTable.Present())
            return Fail(ERR_GIF_INVALID_6, "GIF file invalid (6) " + at, error, errorSize);
        if (!f.RecordsTable.Present() && !oRecordsTable.Present())
            return Fail(ERR_GIF_INVALID_7, "GIF file invalid (7) " + at, error, errorSize);
        // Under a record lookup table the whole record is expanded at once, so no field may have
        // tables of its own.
        if (oRecordLookupTable.Present() &&
            (f.RecordsTable.Present() || f.RecnoTable.Present() || f.LookupTable.Present()))
            return Fail(ERR_GIF_INVALID_8, "GIF file invalid (8) " + at, error, errorSize);
        if (f.VarLenTable.Present() != IsVariableLengthType(f.Type))
            return Fail(ERR_GIF_INVALID_15, "GIF file invalid (15) " + at, error, errorSize);
    }
    if (oRecordsTable.Present()) {
        uint64_t sum = 0;
        if (!oRecordLookupTable.Present()) {
            for (GifFieldDef& f : vDefs) {
                // A field with its own records takes no room in the shared record, one with a
                // lookup table takes just the bytes of an entry number, and the others are stored
                // in full.
                f.WidthInRecord = f.RecnoTable.Present()    ? 0
                                  : f.LookupTable.Present() ? static_cast<uint32_t>(BytesForValue(f.LookupTable.Count))
                                                            : f.Width;
                f.OffsetInRecord = sum;
                sum += f.WidthInRecord;
            }
            // With an exact match, every field's slice ends within the record. The same holds
            // below for the width of the record lookup entry.
            if (sum != oRecordsTable.Width) return Fail(ERR_GIF_INVALID_5, "GIF file invalid (5)", error, errorSize);
        } else {
            if (oRecordsTable.Width != static_cast<uint32_t>(BytesForValue(oRecordLookupTable.Count)))
                return Fail(ERR_GIF_INVALID_9, "GIF file invalid (9)", error, errorSize);
            for (GifFieldDef& f : vDefs) {
                f.WidthInRecord = f.Width;
                f.OffsetInRecord = sum;
                sum += f.Width;
            }
            if (sum != oRecordLookupTable.Width)
                return Fail(ERR_GIF_INVALID_10, "GIF file invalid (10)", error, errorSize);
        }
    }
    for (size_t i = 0; i < vDefs.size(); ++i) {
        const GifFieldDef& f = vDefs[i];
        // After a lookup ReadValue takes the field's width as the number of bytes it has, so the
        // entries must be exactly that wide.
        if (f.LookupTable.Present() && f.LookupTable.Width != f.Width)
            return Fail(ERR_GIF_INVALID_11, "GIF file invalid (11) " + std::to_string(i), error, errorSize);
        if (f.Type < 1 || f.Type > kGifLastFieldType)
            return Fail(ERR_GIF_FIELD_TYPE, "Invalid field type in GIF file: " + std::to_string(f.Type), error,
                        errorSize);
        if (f.Aggregate == AggregateFunction_Common && (f.AggregateParameter < 0 || f.AggregateParameter > 1))
            return Fail(ERR_GIF_AGGREGATE_PARAMETER, "Invalid aggregate parameter in GIF file", error, errorSize);
    }
    return 0;
}

void GifFile::ReadAggregateParameters() {
    size_t cut = sName.find_last_of(":\\/");
    // The settings are stored under the bare file name, so the same name in another folder shares
    // them.
    std::string base = cut == std::string::npos ? sName : sName.substr(cut + 1);
    if (base.size() > 255) base.resize(255);
    CorvaneConfig config;
    std::string value;
    if (!config.OpenKey("Varley\\" + base) || !config.ReadValue("AggregateParameters", value)) return;
    const std::vector<std::string> items = Split(value, ",", true, true);
    for (size_t i = 0; i < items.size() && i < vDefs.size(); ++i) {
        // Items belong to stored columns by position. An empty one leaves the parameter from the
        // file in place.
        if (items[i].empty()) continue;
        char* end = nullptr;
        double parameter = std::strtod(items[i].c_str(), &end);
        // A number followed directly by a percent sign is turned into a fraction: "15%" becomes
        // 0.15.
        if (end && *end == '%') parameter /= 100;
        vDefs[i].AggregateParameter = parameter;
    }
}

bool GifFile::NeedsPercentField(size_t column) const {
    const GifFieldDef& f = vDefs[column];
    if (f.Aggregate != AggregateFunction_Common) return false;
    // The percent field is needed just when the file does not already supply a calculated field
    // directly after this one in the same grouping.
    return !(column + 1 < vDefs.size() && vDefs[column + 1].Grouping == f.Grouping &&
             vDefs[column + 1].Aggregate == AggregateFunction_Calculated);
}

void GifFile::BuildFieldList() {
    vFields.clear();
    for (size_t i = 0; i < vDefs.size(); ++i) {
        const GifFieldDef& d = vDefs[i];
        GifField f;
        f.Name = d.Name;
        f.Size = static_cast<int>(d.Size);
        f.Grouping = d.Grouping;
        f.Type = d.Type;
        f.Aggregate = d.Aggregate;
        f.DumpLevel = d.DumpLevel;
        f.AggregateParameter = d.AggregateParameter;
        f.Precision = d.Precision;
        // Number is the place in this list and Column the place among the stored columns; they
        // part after the first virtual field. If the first of two stored columns needs a percent
        // field, the numbers 1, 2, 3 have the columns 1, 0, 2.
        f.Number = static_cast<int>(vFields.size()) + 1;
        f.Width = static_cast<int>(std::min<uint32_t>(d.Width, 0x7FFFFFFF));
        f.Column = d.Column;
        vFields.push_back(f);
        if (NeedsPercentField(i)) {
            GifField v;
            v.Name = d.Name + "%";
            v.Size = 3;
            v.Grouping = d.Grouping;
            v.Type = GifFieldType_Int;
            v.Aggregate = AggregateFunction_Calculated;
            v.DumpLevel = d.DumpLevel;
            v.Number = static_cast<int>(vFields.size()) + 1;
            v.Width = 1;
            v.Column = 0;
            vFields.push_back(v);
        }
    }
}

void GifFile::BuildFieldGroups() {
    vGroups.clear();
    for (const GifField& f : vFields) {
        // Groups must be numbered 1, 2, 3 in order of appearance. Groupings 1, 1, 2, 0, 2, 4 make
        // group 1 with two fields and group 2 with two; the 0 is passed over, and the 4 ends the
        // scan because group 3 was not there.
        if (f.Grouping <= 0) continue;
        if (f.Grouping == static_cast<int>(vGroups.size()) && !vGroups.empty()) {
            vGroups.back().AddField(f);
        } else if (f.Grouping == static_cast<int>(vGroups.size()) + 1) {
            vGroups.emplace_back();
            vGroups.back().AddField(f);
        } else {
            break;  // later fields join no group
        }
    }
    // Remembered before the twins are added, so it counts the groups that come from the file's
    // numbering. It also keeps the loop below from visiting the twins.
    iCountedGroups = static_cast<int>(vGroups.size());
    for (int g = 0; g < iCountedGroups; ++g) {
        // A copy, not a reference: adding a twin at the end of the loop may move the vector's
        // elements. The twin is the same group without its calculated fields, so it can be found
        // by the shorter name.
        const GifFieldGroup group = vGroups[static_cast<size_t>(g)];
        bool calculated = false;
        for (int number : group.Fields)
            if (vFields[static_cast<size_t>(number) - 1].Aggregate == AggregateFunction_Calculated) calculated = true;
        if (!calculated) continue;
        GifFieldGroup twin;
        for (int number : group.Fields) {
            const GifField& f = vFields[static_cast<size_t>(number) - 1];
            if (f.Aggregate != AggregateFunction_Calculated) twin.AddField(f);
        }
        vGroups.push_back(twin);
    }
}

const GifField& GifFile::GetField(unsigned n) const {
    // An unknown number gives the shared empty field, so callers get a valid reference in either
    // case. The lookups by name and those for groups do the same.
    return n >= 1 && n <= vFields.size() ? vFields[n - 1] : emptyGifField;
}

const GifField& GifFile::GetField(const char* name) const {
    for (const GifField& f : vFields)
        if (name && strcasecmp(f.Name.c_str(), name) == 0) return f;
    return emptyGifField;
}

const GifFieldGroup& GifFile::GetFieldGroup(unsigned n) const {
    return n >= 1 && n <= vGroups.size() ? vGroups[n - 1] : emptyGifGroup;
}

const GifFieldGroup& GifFile::GetFieldGroup(const char* name) const {
    for (const GifFieldGroup& g : vGroups)
        if (name && strcasecmp(g.Name.c_str(), name) == 0) return g;
    return emptyGifGroup;
}

// Looks for an exact name first, then for a group with one part fewer, then for one with one part
// more. With how = 1, "A+B" has found the group "A"; with how = -1, "A" has found "A+B". A how of
// 0 means either an exact match or none, and the empty group tells them apart.
const GifFieldGroup& GifFile::FindFieldGroup(const char* name, int& how) const {
    how = 0;
    if (!name) return emptyGifGroup;
    const GifFieldGroup& exact = GetFieldGroup(name);
    // Compared by address, since the empty group is a single shared object.
    if (&exact != &emptyGifGroup) return exact;
    const std::string text = name;
    size_t plus = text.rfind('+');
    if (plus != std::string::npos) {
        const GifFieldGroup& shorter = GetFieldGroup(text.substr(0, plus).c_str());
        if (&shorter != &emptyGifGroup) {
            how = 1;
            return shorter;
        }
    }
    for (const GifFieldGroup& g : vGroups) {
        size_t last = g.Name.rfind('+');
        if (last != std::string::npos && strcasecmp(g.Name.substr(0, last).c_str(), name) == 0) {
            how = -1;
            return g;
        }
    }
    return emptyGifGroup;
}

// ---------------------------------------------------------------------------
// Values

int GifFile::ValueRoom(const GifField& field) {
    if (field.IsVirtual()) return 1;
    // A fixed field that declares no size can still produce text, up to the 127 characters and
    // terminator that DecodeFixedValue allows.
    if (!field.IsVariableLength() && field.Size <= 0) return 128;
    return field.Size + 1;
}

std::string GifFile::Value(unsigned record, const GifField& field, int* rc) {
    std::vector<char> buffer(static_cast<size_t>(ValueRoom(field)));
    int code = GetFieldValue(record, field, buffer.data(), static_cast<int>(buffer.size()));
    if (rc) *rc = code;
    // An error and an empty value both come back as an empty string, so a caller who needs the
    // difference has to pass rc.
    return code ? std::string() : std::string(buffer.data());
}

int GifFile::GetFieldValue(unsigned record, unsigned field, char* output, int size) {
    return GetFieldValue(record, GetField(field), output, size);
}

int GifFile::GetFieldValue(unsigned record, const GifField& field, char* output, int size) {
    if (size > 0) output[0] = 0;
    // Virtual fields have no bytes in the file: they read as empty text with success, without a
    // check of the record number.
    if (field.IsVirtual()) return 0;
    return ReadValue(record, static_cast<unsigned>(field.Column), output, size);
}

int GifFile::ReadEntry(const GifTableRef& table, uint64_t entry, unsigned char* out) {
    if (entry >= table.Count) return ERR_GIF_POSITION;
    const uint64_t at = table.Offset + entry * table.Width;
    return oFile.Read(out, static_cast<int>(at), static_cast<int>(table.Width));
}

int GifFile::ReadLookup(const GifTableRef& table, uint32_t number, unsigned char* out) {
    // Entry numbers count from 1, so 5 reads entry 4. Number 0 stands for an entry of zero bytes,
    // which the decoders in turn read as no value.
    if (number == 0) {
        std::memset(out, 0, table.Width);
        return 0;
    }
    if (number > table.Count) return ERR_GIF_POSITION;
    return ReadEntry(table, number - 1, out);
}

// Each row holds the first record number it applies to, and the row wanted is the last one that
// starts at or before the record. The search reads two neighbouring rows at a time to see both
// ends of a row's range. With starts 1, 5 and 9, record 6 reads 5 and 9 and gets row 1, while
// record 9 matches the second number and gets row 2.
int GifFile::FindRecnoRow(const GifTableRef& table, unsigned record, uint32_t& row) {
    const size_t width = table.Width;
    unsigned char pair[16];
    if (width > 8) return ERR_GIF_POSITION;
    int64_t low = 0, high = static_cast<int64_t>(table.Count) - 1;
    while (low < high) {
        const int64_t mid = (low + high) / 2;
        const uint64_t at = table.Offset + static_cast<uint64_t>(mid) * width;
        // The second row of the pair exists because low < high keeps mid below the last row.
        if (int rc = oFile.Read(pair, static_cast<int>(at), static_cast<int>(2 * width))) return rc;
        uint64_t a, b;
        ReadNumber(pair, width, a);
        ReadNumber(pair + width, width, b);
        if (record < a) {
            high = mid - 1;
        } else if (record <= b) {
            row = static_cast<uint32_t>(record == b ? mid + 1 : mid);
            return 0;
        } else {
            low = mid + 1;
        }
    }
    // Reached when one row is left or the range is empty. For a table without rows this gives 0,
    // which ReadEntry then refuses because it is not below the count.
    row = static_cast<uint32_t>(low);
    return 0;
}

int GifFile::FetchSharedRecord(unsigned record, unsigned char* out) {
    const size_t length = vCache.size();
    {
        // The lock covers the test and the copy together, so that another thread cannot replace
        // the record between them.
        QZScopedLock lock(oMutex, true);
        if (iCachedRecord == record) {
            std::memcpy(out, vCache.data(), length);
            return 0;
        }
    }
    // Without a table of starting numbers there is one row for each record, and record 1 is row 0.
    uint32_t row = record - 1;
    int rc = 0;
    if (oRecordRecnoTable.Present() && (rc = FindRecnoRow(oRecordRecnoTable, record, row)) != 0) return rc;
    if ((rc = ReadEntry(oRecordsTable, row, out)) != 0) return rc;
    if (oRecordLookupTable.Present()) {
        uint64_t number = 0;
        if (!ReadNumber(out, oRecordsTable.Width, number) || number > 0xFFFFFFFFu) return ERR_GIF_POSITION;
        // The number has already been taken out of the buffer, so the expanded record can
        // overwrite it in place.
        if ((rc = ReadLookup(oRecordLookupTable, static_cast<uint32_t>(number), out)) != 0) return rc;
    }
    // The file was read without the lock, so two threads may fetch the same record at once; each
    // then stores a complete one. The record number and the bytes must change under the same lock.
    QZScopedLock lock(oMutex, true);
    std::memcpy(vCache.data(), out, length);
    iCachedRecord = record;
    return 0;
}

// Gets the stored bytes in up to three steps: the row from the field's own table or the shared
// record, then the field's lookup table if it has one, then the heap for variable length types.
// The output is emptied first, so that early errors leave a terminated string when there is room
// for one.
int GifFile::ReadValue(unsigned record, unsigned column, char* output, int size) {
    if (size > 0) output[0] = 0;
    if (!oFile.IsOpen() || bHeaderOnly) return ERR_FILEREADING_FILENOTOPEN;
    if (record < 1 || record > iRecordCount) return ERR_GIF_RECORD_RANGE;
    if (column < 1 || column > vDefs.size()) return ERR_GIF_COLUMN_RANGE;
    if (size < 1) return ERR_GIF_VALUE_TOO_LONG;
    const GifFieldDef& f = vDefs[column - 1];

    // Every width here was checked against the file's size on open.
    size_t room = std::max<size_t>({vCache.size(), f.RecordsTable.Width, oRecordsTable.Width,
                                    oRecordLookupTable.Width, f.LookupTable.Width, f.WidthInRecord, f.Width, 8});
    // One buffer serves all steps in turn, so it is sized for the widest of them. The minimum of 8
    // keeps it from being empty.
    Scratch scratch(room);
    unsigned char* buffer = scratch.Get();
    if (!buffer) return ERR_GIF_OUT_OF_MEMORY;
    const unsigned char* bytes = buffer;
    size_t count = 0;
    int rc = 0;
    if (f.RecordsTable.Present()) {
        uint32_t row = 0;
        if ((rc = FindRecnoRow(f.RecnoTable, record, row)) != 0 || (rc = ReadEntry(f.RecordsTable, row, buffer)) != 0)
            return rc;
        count = f.RecordsTable.Width;
    } else {
        if ((rc = FetchSharedRecord(record, buffer)) != 0) return rc;
        bytes = buffer + f.OffsetInRecord;
        count = f.WidthInRecord;
    }
    if (f.LookupTable.Present()) {
        uint64_t number = 0;
        // The number is read before the lookup writes to the buffer, because bytes still points
        // into that buffer here.
        if (!ReadNumber(bytes, count, number) || number > 0xFFFFFFFFu) return ERR_GIF_POSITION;
        if ((rc = ReadLookup(f.LookupTable, static_cast<uint32_t>(number), buffer)) != 0) return rc;
        bytes = buffer;
        count = f.Width;
    }
    if (!IsVariableLengthType(f.Type)) return DecodeFixedValue(f, bytes, count, output, size);
    uint64_t position = 0;
    // For variable length types the stored bytes are not the text but a position in the field's
    // heap.
    if (!ReadNumber(bytes, std::min<size_t>(count, f.Width), position) || position > 0xFFFFFFFFu)
        return ERR_GIF_POSITION;
    return DecodeVariableValue(f, static_cast<uint32_t>(position), output, size);
}

int GifFile::DecodeVariableValue(const GifFieldDef& f, uint32_t position, char* output, int size) {
    output[0] = 0;
    // Positions count from 1, which leaves 0 for no value: position 1 is the first byte of the
    // heap.
    if (position == 0) return 0;
    if (position > f.VarLenTable.Count) return ERR_GIF_POSITION;
    // The bytes a value of Size characters can take: two a character with
    // escapes, and a 4-byte word per list element.
    const uint64_t needed = f.Type == GifFieldType_PhoneNumList ? 4 * (static_cast<uint64_t>(f.Size) + 2)
                                                                : 2 * static_cast<uint64_t>(f.Size) + 3;
    // The value's real length is not known before decoding, so the largest possible one is read,
    // cut at the end of the heap. A text of size 100 asks for 203 bytes; if it starts 50 bytes
    // before the end, 50 are read.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(needed, f.VarLenTable.Count - (position - 1)));
    // The text is limited by the caller's buffer and by the declared size, whichever is smaller.
    const int outRoom = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(size), f.Size + 1ull));

    auto decode = [&](const unsigned char* bytes) -> int {
        switch (f.Type) {
            case GifFieldType_VarAlphaNum:
            case GifFieldType_VarNumAlpha:
            case GifFieldType_VarNumAlpha2: {
                const int alphabet = f.Type == GifFieldType_VarAlphaNum ? 0 : f.Type == GifFieldType_VarNumAlpha ? 1 : 2;
                if (HuffmanDecompressBounded(output, outRoom, bytes, static_cast<int>(length), nullptr, alphabet) == 0)
                    return 0;
                // The decoder reports just that it failed, so the cause is judged from the output:
                // if the room was filled the value was too long, otherwise the bytes could not be
                // decoded. The partial text is then erased.
                const bool full = std::strlen(output) + 1 >= static_cast<size_t>(outRoom);
                output[0] = 0;
                return full ? ERR_GIF_VALUE_TOO_LONG : ERR_GIF_UNDECODABLE;
            }
            case GifFieldType_PhoneNumList:
                DecodeNumberList(output, bytes, outRoom - 1, length, ListDelimiter(), iVersion >= 7);
                return 0;
            case GifFieldType_VarChar: {
                // Mind the opposite convention: here a result of 0 is the failure, whereas
                // HuffmanDecompressBounded above returns 0 on success. A field without a code
                // table cannot be decoded at all.
                if (!f.Coder.Populated() || f.Coder.Decompress(output, bytes, static_cast<size_t>(outRoom), length) == 0) {
                    const bool full = std::strlen(output) + 1 >= static_cast<size_t>(outRoom);
                    output[0] = 0;
                    return full && f.Coder.Populated() ? ERR_GIF_VALUE_TOO_LONG : ERR_GIF_UNDECODABLE;
                }
                return 0;
            }
            default:
                return ERR_GIF_FIELD_TYPE;
        }
    };
    const uint64_t at = static_cast<uint64_t>(f.VarLenTable.Offset) + position - 1;
    if (length < kLargeValue) {
        unsigned char bytes[kLargeValue];
        if (int rc = oFile.Read(bytes, static_cast<int>(at), static_cast<int>(length))) return rc;
        return decode(bytes);
    }
    // Held until decoding is finished, since the bytes being decoded lie in the buffer that all
    // threads share. The buffer just grows, and is given back in Close.
    QZScopedLock lock(oMutex, true);
    if (vLargeValue.size() < length) {
        try {
            vLargeValue.resize(length);
        } catch (const std::bad_alloc&) {
            return ERR_GIF_OUT_OF_MEMORY;
        }
    }
    if (int rc = oFile.Read(vLargeValue.data(), static_cast<int>(at), static_cast<int>(length))) return rc;
    return decode(vLargeValue.data());
}

// Builds the text in a local buffer and copies it out at the end, so a failed decode leaves the
// caller's output untouched.
int GifFile::DecodeFixedValue(const GifFieldDef& def, const unsigned char* stored, size_t storedBytes, char* output,
                              int size) {
    char text[130];
    text[0] = 0;
    switch (def.Type) {
        case GifFieldType_Int:
        case GifFieldType_SignedInt:
        case GifFieldType_FixedFloat:
        case GifFieldType_SignedFixedFloat: {
            const size_t width = def.Width;
            if (width < 1 || width > 8) return ERR_GIF_FIELD_TYPE;
            if (storedBytes < width) return ERR_GIF_POSITION;
            uint64_t raw = 0;
            ReadNumber(stored, width, raw);
            // A raw 0 is a missing value and gives empty text. A real zero is stored as the
            // column's special value and is printed as a number below.
            if (raw == 0) break;  // no value
            const bool isSigned = def.Type == GifFieldType_SignedInt || def.Type == GifFieldType_SignedFixedFloat;
            const int precision =
                def.Type == GifFieldType_FixedFloat || def.Type == GifFieldType_SignedFixedFloat ? def.Precision : 0;
            bool negative = false;
            uint64_t magnitude = raw;
            if (isSigned) {
                // Moves the stored sign bit to the top and back down to extend it. For width 2 the
                // shift is 48, so FF FE becomes -2, passed on as magnitude 2 with the negative
                // flag.
                const int shift = static_cast<int>(64 - 8 * width);
                const int64_t value = static_cast<int64_t>(raw << shift) >> shift;
                negative = value < 0;
                // Subtracting in unsigned arithmetic also works for the smallest 64-bit number,
                // whose positive counterpart does not fit a signed one.
                magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
                if (def.NullValue != 0 && value == def.NullValue) magnitude = 0, negative = false;
            } else if (def.NullValue != 0 && raw == static_cast<uint64_t>(def.NullValue)) {
                magnitude = 0;
            }
            if (FormatScaledNumber(magnitude, negative, precision, text, 128) < 0) return ERR_GIF_VALUE_TOO_LONG;
            break;
        }
        case GifFieldType_AlphaNum:
        case GifFieldType_NumAlpha:
            if (HuffmanDecompressBounded(text, 128, stored, static_cast<int>(std::min<size_t>(storedBytes, 0x7FFFFFFF)),
                                         nullptr, def.Type == GifFieldType_AlphaNum ? 0 : 1) != 0)
                return std::strlen(text) >= 127 ? ERR_GIF_VALUE_TOO_LONG : ERR_GIF_UNDECODABLE;
            break;
        case GifFieldType_Char:
            if (def.Coder.Populated()) {
                if (def.Coder.Decompress(text, stored, 128, storedBytes) == 0) return ERR_GIF_UNDECODABLE;
            } else {
                size_t n = std::min<size_t>(storedBytes, 127);
                // Plain text ends at the declared size, at the stored bytes or at the first zero
                // byte, whichever comes first; the stored form need not be terminated.
                if (def.Size > 0) n = std::min<size_t>(n, def.Size);
                const void* nul = std::memchr(stored, 0, n);
                if (nul) n = static_cast<size_t>(static_cast<const unsigned char*>(nul) - stored);
                std::memcpy(text, stored, n);
                text[n] = 0;
            }
            break;
        default:
            return ERR_GIF_FIELD_TYPE;
    }
    const size_t length = std::strlen(text);
    // A value that does not fit is refused instead of being cut, so a caller does not mistake part
    // of a value for the whole. A declared size of 0 sets no limit of its own.
    if ((def.Size > 0 && length > def.Size) || size < 1 || length + 1 > static_cast<size_t>(size))
        return ERR_GIF_VALUE_TOO_LONG;
    std::memcpy(output, text, length + 1);
    return 0;
}
