/*
 * Builds QZDB3 database files from the data sources described in an ini file. For each section
 * listed there, the source is read three times: the first pass counts records and settles how each
 * field is coded, the second measures the encoded sizes and picks the smallest of four record
 * layouts, and the third writes the records. The passes share the writer's fields and totals, so
 * they must run in that order on a source that does not change. The output holds the header, meta
 * data, Huffman blocks, lookup blocks, an offset table for records of varying size, and the
 * records. The header is written again at the end, when the block positions are known.
 */
#include "builder/columndb/Db3Writer.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/IniFile.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/ProgressDisplay.h"
#include "common/ByteOrder.h"
#include "common/checksums/CRC.h"
#include "datafiles/HashIndex.h"

namespace {

constexpr const char* kRecordsWorkFile = "tmp/Records.tmp";

// The comma-separated items of a value, trimmed of blanks and tabs, empty ones kept.
std::vector<std::string> SplitItems(const std::string& value) {
    // An empty value still gives one empty item, and a trailing comma gives an empty last one: "a,
    // b," becomes "a", "b" and "". ReadSpec relies on this to report blank fields.
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = item.find_first_not_of(" \t");
        size_t b = item.find_last_not_of(" \t");
        items.push_back(a == std::string::npos ? std::string() : item.substr(a, b - a + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// A field name as part of a file name: only [A-Za-z0-9_-] kept.
std::string FileNamePart(const std::string& name) {
    std::string out;
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            out += c;
    return out;
}

// The header being built: values appended big-endian, never past its maximum.
class HeaderBuffer {
  public:
    explicit HeaderBuffer(size_t maximum) : vBytes(maximum, 0) {}
    void Put(uint64_t value, int bytes) {
        // The highest byte goes first, so Put(0x0102, 2) appends 01 and then 02.
        for (int i = bytes - 1; i >= 0; --i) Byte(static_cast<unsigned char>(value >> (8 * i)));
    }
    void Text(const std::string& text) {
        for (char c : text) Byte(static_cast<unsigned char>(c));
        Byte(0);
    }
    void Byte(unsigned char c) {
        // Bytes past the maximum are dropped but still counted, which is how Overflowed can tell
        // and report the size that was needed.
        if (iUsed < vBytes.size()) vBytes[iUsed] = c;
        ++iUsed;
    }
    void PatchByte(size_t at, unsigned char c) {
        if (at < vBytes.size()) vBytes[at] = c;
    }
    // Overwrites bytes already appended and leaves iUsed alone, for lengths known only after what
    // they measure.
    void Patch16(size_t at, unsigned value) {
        PatchByte(at, static_cast<unsigned char>(value >> 8));
        PatchByte(at + 1, static_cast<unsigned char>(value));
    }
    size_t Used() const { return iUsed; }
    bool Overflowed() const { return iUsed > vBytes.size(); }
    unsigned char* Data() { return vBytes.data(); }

  private:
    std::vector<unsigned char> vBytes;
    size_t iUsed = 0;
};

bool WriteAll(FILE* file, const void* data, size_t size) { return size == 0 || fwrite(data, 1, size, file) == size; }

// Reads a line of any length, without its line feed only: false at the end.
bool ReadRawLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    // Tells a blank line, which is returned as an empty string, from the end of the file. A last
    // line without a line feed is returned too, and a carriage return stays in the text.
    bool any = false;
    while ((c = getc(file)) != EOF) {
        any = true;
        if (c == '\n') return true;
        line += static_cast<char>(c);
    }
    return any;
}

}  // namespace

int BitStreamWriter::Init(FILE* file, int bits) {
    pFile = file;
    iBits = bits;
    // As many bytes as a value has bits hold exactly eight values: with 13 bits, 8 x 13 = 104 bits
    // fill 13 bytes. A full buffer therefore ends on a byte boundary, and successive buffers join
    // without a gap.
    vBuffer.assign(static_cast<size_t>(bits), 0);
    iPosition = 0;
    return 0;
}

int BitStreamWriter::Put(uint64_t value) {
    for (int i = iBits - 1; i >= 0; --i) {
        // Bits are packed highest first and only ever switched on, so the buffer has to be all
        // zero before a new group of eight values begins.
        if ((value >> i) & 1) vBuffer[iPosition / 8] |= static_cast<unsigned char>(0x80 >> (iPosition % 8));
        ++iPosition;
    }
    if (iPosition == static_cast<uint64_t>(iBits) * 8) return Flush();
    return 0;
}

int BitStreamWriter::Flush() {
    if (iPosition == 0) return 0;
    // A part-filled buffer is rounded up to whole bytes with zero bits: three values of 13 bits
    // are 39 bits and take 5 bytes. Calling this between values would put that padding inside the
    // stream, so callers flush by hand only after the last value.
    size_t bytes = static_cast<size_t>((iPosition + 7) / 8);
    if (!WriteAll(pFile, vBuffer.data(), bytes)) return ERR_DB3W_WRITE;
    std::fill(vBuffer.begin(), vBuffer.end(), 0);
    iPosition = 0;
    return 0;
}

void Db3Writer::Clear() {
    DataSourceSpec::Clear();
    sOutputPath.clear();
    vFields.clear();
    sDatabaseName.clear();
    iDatabaseId = 0;
    bFixedSize = false;
    iFormatVersion = 0;
    iRecordCount = 0;
    iPresenceBytes = 0;
    vMetaData.clear();
    iOffsetsPosition = 0;
    iOffsetBits = 0;
    iRecordsPosition = 0;
    iRecordSize = 0;
    iMetaDataSize = 0;
}

// Starts from a cleared writer, so nothing of an earlier section carries over. A failure leaves
// the fields read so far in place until the next Clear.
int Db3Writer::ReadSpec(IniFile& spec, const char* section) {
    Clear();
    IniSection* s = spec.FindSection(section);
    if (!s) {
        fprintf(stderr, "\nCannot find [%s] entry in file '%s'\n", section, spec.GetPath().c_str());
        return ERR_DB3W_SPEC;
    }
    if (int rc = ReadSection(s)) return rc;
    IniEntry* output = s->FindEntry("OutputFile");
    if (!output) {
        fprintf(stderr, "\n'OutputFile=' entry missing from [%s] section in file '%s'\n", section,
                spec.GetPath().c_str());
        return ERR_DB3W_SPEC;
    }
    // An empty value is accepted here and leaves the path empty, which Create later refuses with
    // ERR_DB3W_NO_OUTPUT.
    if (!output->Value().empty()) sOutputPath = output->Value() + ".qzdb";
    IniEntry* fields = s->FindEntry("OutputFields");
    if (!fields) {
        fprintf(stderr, "\n'OutputFields=' entry missing from [%s] section in file '%s'\n", section,
                spec.GetPath().c_str());
        return ERR_DB3W_SPEC;
    }
    std::set<std::string> distinctNames;
    for (const std::string& item : SplitItems(fields->Value())) {
        if (item.empty()) {
            fprintf(stderr, "Blank field in\n OutputFields=%s\n", fields->Value().c_str());
            return ERR_DB3W_BLANK_FIELD;
        }
        int column = -1;
        // The first column whose name matches without regard to case wins, and the field takes the
        // source's spelling of the name, not that of the spec.
        for (size_t i = 0; i < FieldNames.size() && column < 0; ++i)
            if (strcasecmp(FieldNames[i].c_str(), item.c_str()) == 0) column = static_cast<int>(i);
        if (column < 0) {
            fprintf(stderr, "Field '%s' not found in list of fields\n", item.c_str());
            return ERR_DB3W_UNKNOWN_FIELD;
        }
        auto field = std::make_unique<Db3WriterField>(FieldNames[static_cast<size_t>(column)], column);
        // Each field its own Distinct file, even when names differ only in
        // characters that a file name cannot keep.
        std::string base = "tmp/Distinct_" + FileNamePart(field->sName);
        std::string path = base + ".txt";
        // The insert fails while a path is taken, so a second field with the same base gets "_2"
        // and a third "_3".
        for (int n = 2; !distinctNames.insert(path).second; ++n) path = base + "_" + std::to_string(n) + ".txt";
        field->sDistinctPath = path;
        vFields.push_back(std::move(field));
    }
    // The header stores the number of fields in a single byte.
    if (vFields.size() > 255) {
        fprintf(stderr, "Too many fields in\n OutputFields=%s\n (%zu, at most 255)\n", fields->Value().c_str(),
                vFields.size());
        return ERR_DB3W_BLANK_FIELD;
    }
    if (IniEntry* e = s->FindEntry("DatabaseName")) sDatabaseName = e->Value();
    if (IniEntry* e = s->FindEntry("DatabaseId")) iDatabaseId = static_cast<uint32_t>(atoi(e->Value().c_str()));
    // Gaps in the numbering are skipped, so MetaData1 and MetaData5 alone give two entries in that
    // order.
    for (int n = 1; n <= 255; ++n)
        if (IniEntry* e = s->FindEntry("MetaData" + std::to_string(n))) vMetaData.push_back(e->Value());
    return 0;
}

int Db3Writer::OpenReader(DataSourceReader& reader, const char* heading) {
    int rc = reader.Open();
    if (rc == 0) fprintf(stderr, "%s %s:\n", heading, reader.SourceName().c_str());
    return rc;
}

// Shows every value to its field, then lets each field decide its coding. SecondPass and Create
// depend on the record count and on the codings fixed here.
int Db3Writer::FirstPass() {
    DataSourceReader reader(*this);
    if (int rc = OpenReader(reader, "Scanning")) return rc;
    uint64_t count = 0;
    {
        ProgressDisplay progress("Records:");
        for (;;) {
            if (int rc = reader.ReadRecord()) return rc;
            if (reader.AtEnd()) break;
            // A read can succeed without yielding a record. All three passes skip such reads in
            // the same way, which keeps their counts comparable.
            if (!reader.HasRecord()) continue;
            ++count;
            for (auto& f : vFields) f->Observe(reader.GetField(f->iColumn));
            progress.Show(static_cast<long>(count));
        }
        progress.Final(static_cast<long>(count));
    }
    if (int rc = reader.Close()) return rc;
    // The header gives the record count four bytes.
    if (count > UINT32_MAX) {
        fprintf(stderr, "Too many records in %s: %llu\n", reader.SourceName().c_str(),
                static_cast<unsigned long long>(count));
        return ERR_DB3W_VALUE_TOO_BIG;
    }
    iRecordCount = static_cast<uint32_t>(count);
    iFormatVersion = 1;
    for (auto& f : vFields)
        if (int rc = f->DecideCoding(f->sDistinctPath)) return rc;
    WriteLog(StringPrintf("First pass of '%s'. %u records", reader.SourceName().c_str(), iRecordCount));
    return 0;
}

// Adds up what the records would take with every field stored, and with empty fields left out,
// both as the largest record and as a total. The cheapest layout sets bFixedSize, iPresenceBytes,
// iRecordSize and iOffsetBits, which the header and WriteRecords then follow.
int Db3Writer::SecondPass() {
    DataSourceReader reader(*this);
    if (int rc = OpenReader(reader, "Measuring")) return rc;
    std::vector<uint64_t> nonEmpty(vFields.size(), 0);
    uint64_t maxAll = 0, maxNonEmpty = 0, totalAll = 0, totalNonEmpty = 0, count = 0;
    {
        ProgressDisplay progress("Records:");
        for (;;) {
            if (int rc = reader.ReadRecord()) return rc;
            if (reader.AtEnd()) break;
            if (!reader.HasRecord()) continue;
            ++count;
            uint64_t allSum = 0, nonEmptySum = 0;
            for (size_t i = 0; i < vFields.size(); ++i) {
                Db3WriterField& f = *vFields[i];
                const char* v = reader.GetField(f.iColumn);
                uint64_t s = f.EncodedSize(v);
                // The width of Huffman-coded text outside a lookup is the longest encoded value,
                // so it is known only after the last record.
                bool sizedLater = f.IsText() && f.oHuffman.Populated() && !f.bLookup;
                if (sizedLater && static_cast<int>(s) > f.iWidth) f.iWidth = static_cast<int>(s);
                // A Char field takes its full width in each record that stores it, and that width
                // is still growing here. It counts as 0 for now and is added after the loop.
                if (sizedLater && f.iType == kDb3Char) s = 0;
                if (*v) {
                    nonEmptySum += s;
                    ++nonEmpty[i];
                }
                allSum += s;
            }
            if (allSum > maxAll) maxAll = allSum;
            if (nonEmptySum > maxNonEmpty) maxNonEmpty = nonEmptySum;
            totalAll += allSum;
            totalNonEmpty += nonEmptySum;
            progress.Show(static_cast<long>(count));
        }
        progress.Final(static_cast<long>(count));
    }
    if (int rc = reader.Close()) return rc;
    if (count != iRecordCount) {
        fprintf(stderr, "The records of %s changed while they were read\n", reader.SourceName().c_str());
        return ERR_DB3W_OPEN_READ;
    }
    const uint64_t n = iRecordCount;
    for (size_t i = 0; i < vFields.size(); ++i) {
        Db3WriterField& f = *vFields[i];
        // The header stores a field's width in two bytes.
        if (f.iWidth > 0xFFFF) {
            fprintf(stderr, "Values of field '%s' are too long to store (%d bytes)\n", f.sName.c_str(), f.iWidth);
            return ERR_DB3W_VALUE_TOO_BIG;
        }
        // Adds the Char widths held back above, now that they are final. A width of 12 over 1000
        // records, 300 of them with a value, adds 12000 to totalAll and 3600 to totalNonEmpty.
        if (f.iType == kDb3Char && f.oHuffman.Populated() && !f.bLookup) {
            uint64_t w = static_cast<uint64_t>(f.iWidth);
            maxAll += w;
            maxNonEmpty += w;
            totalAll += w * n;
            totalNonEmpty += w * nonEmpty[i];
        }
    }
    // One presence bit per field, rounded up to whole bytes: 8 fields need 1 byte and 9 need 2.
    // Each record pays for them when empty fields are left out.
    const uint64_t b = (vFields.size() + 7) / 8;
    maxNonEmpty += b;
    totalNonEmpty += n * b;
    // Records of varying size must be found through an offset table, so its estimated cost of
    // whole bytes per record is charged before comparing.
    const uint64_t totalAll2 = totalAll + n * BytesNeeded(totalAll);
    const uint64_t totalNonEmpty2 = totalNonEmpty + n * BytesNeeded(totalNonEmpty);
    // In order: fixed size with all fields, fixed size with presence bits, varying size with all
    // fields, varying size with presence bits. For 1000 records whose largest are 40 and 30 bytes,
    // the first two cost 40000 and 30000, and a varying total of 27000 would beat both.
    const uint64_t candidates[4] = {n * maxAll, n * maxNonEmpty, totalAll2, totalNonEmpty2};
    int winner = 0;
    for (int c = 1; c < 4; ++c)
        if (candidates[c] < candidates[winner]) winner = c;
    bFixedSize = winner < 2;
    iPresenceBytes = winner == 1 || winner == 3 ? static_cast<int>(b) : 0;
    if (bFixedSize) {
        iRecordSize = static_cast<uint32_t>(winner == 1 ? maxNonEmpty : maxAll);
        // Readers take a record size of 0 for no record layout at all: records
        // that hold nothing take one zero byte.
        if (iRecordSize == 0) iRecordSize = 1;
        iOffsetBits = 0;
    } else {
        iRecordSize = 0;
        // Taken from the whole total, offset bytes included, because the width must be settled
        // before the first offset is written.
        iOffsetBits = static_cast<int>(BitsNeeded(winner == 3 ? totalNonEmpty2 : totalAll2));
        if (iOffsetBits > 57) {
            fprintf(stderr, "The records of %s are too big to store\n", reader.SourceName().c_str());
            return ERR_DB3W_VALUE_TOO_BIG;
        }
    }
    WriteLog(StringPrintf("Second pass of '%s'. %u records", reader.SourceName().c_str(), iRecordCount));
    return 0;
}

// Writes to the path OutputStage supplies and hands the file over through Finish only when it is
// complete. Needs both passes to have run.
int Db3Writer::Create() {
    if (sOutputPath.empty()) {
        fprintf(stderr, "No output file specified\n");
        return ERR_DB3W_NO_OUTPUT;
    }
    std::string temp = OutputStage::WritePath(sOutputPath);
    FILE* file = fopen(temp.c_str(), "wb");
    if (!file) {
        perror(sOutputPath.c_str());
        return ERR_DB3W_CREATE;
    }
    // Closes the file before discarding it. The error paths up to the final fclose go through
    // here; after that the stream must not be closed again.
    auto fail = [&](int rc) {
        fclose(file);
        OutputStage::Discard(sOutputPath);
        return rc;
    };
    size_t headerSize = 0;
    // This first header reserves the space. The block positions in it are still zero and are
    // filled in by the steps that follow.
    if (int rc = WriteHeader(file, headerSize)) return fail(rc);
    if (int rc = WriteMetaData(file)) return fail(rc);
    for (auto& f : vFields)
        if (f->oHuffman.Populated())
            if (int rc = WriteHuffmanBlock(file, f->iHuffmanOffset, f->iHuffmanLength, f->oHuffman)) return fail(rc);
    // Must come before the records: WriteLookupBlock fills the oLookupIndexes that map each
    // distinct value to its index.
    for (auto& f : vFields)
        if (f->bLookup)
            if (int rc = WriteLookupBlock(file, *f)) return fail(rc);
    if (int rc = WriteRecords(file)) return fail(rc);
    // Goes back to the start to write the header with its real positions over the first one.
    if (fseeko(file, 0, SEEK_SET) != 0) return fail(ERR_DB3W_WRITE);
    if (int rc = WriteHeader(file, headerSize)) return fail(rc);
    bool failed = ferror(file) != 0;
    if (fclose(file) != 0 || failed) {
        perror(sOutputPath.c_str());
        OutputStage::Discard(sOutputPath);
        return ERR_DB3W_WRITE;
    }
    return OutputStage::Finish(sOutputPath) == 0 ? 0 : ERR_DB3W_CREATE;
}

// Called twice per file. Numbers take a fixed count of bytes whatever their value, so both calls
// give the same length and the second cannot run into the blocks behind it. expectedSize is 0 on
// the first call, which stores the length for the second to check.
int Db3Writer::WriteHeader(FILE* file, size_t& expectedSize) {
    const size_t maximum = vFields.size() * 144 + 158;
    HeaderBuffer h(maximum);
    size_t meta = 0;
    for (const std::string& m : vMetaData)
        if (!m.empty()) meta += m.size() + 1;
    // Rounded up to a multiple of four, so 13 bytes of text and terminators become 16. The size
    // must fit the two bytes the header has for it.
    meta = (meta + 3) / 4 * 4;
    if (meta > 0xFFFF) {
        fprintf(stderr, "\nMeta Data Size incorrect %zu\n", meta);
        return ERR_DB3W_META_DATA;
    }
    iMetaDataSize = static_cast<int>(meta);

    // The five letters and a zero byte fill positions 0 to 5, which puts the header length at
    // position 6, where Patch16 sets it.
    for (char c : std::string("QZDB3")) h.Byte(static_cast<unsigned char>(c));
    h.Byte(0);
    h.Put(0, 2);  // header length, patched below
    h.Put(iRecordCount, 4);
    h.Put(static_cast<uint64_t>(iFormatVersion), 2);
    h.Put(0, 4);
    h.Put(iDatabaseId, 4);
    h.Text(sDatabaseName);
    h.Byte(0);
    h.Byte(static_cast<unsigned char>(iPresenceBytes));
    h.Byte(static_cast<unsigned char>(vFields.size()));
    for (auto& fp : vFields) {
        const Db3WriterField& f = *fp;
        // Each field entry opens with its own length, patched in once the entry is complete. It
        // takes 44 bytes plus the name, so a field called "Town" has 48.
        size_t start = h.Used();
        h.Byte(0);
        h.Text(f.sName);
        h.Put(static_cast<uint64_t>(f.iType), 2);
        h.Put(static_cast<uint64_t>(f.iMaxTextLength), 4);
        h.Byte(static_cast<unsigned char>(f.iFixedLength));
        h.Byte(static_cast<unsigned char>(f.iDigits));
        h.Byte(static_cast<unsigned char>(f.iDecimals));
        h.Put(static_cast<uint64_t>(f.iWidth), 2);
        h.Put(static_cast<uint64_t>(f.iBase), 8);
        h.Put(f.iHuffmanOffset, 8);
        h.Put(static_cast<uint64_t>(f.iHuffmanLength), 2);
        h.Byte(static_cast<unsigned char>(f.iLookupIndexWidth));
        h.Put(f.iLookupOffset, 8);
        h.Put(f.iLookupLength, 4);
        h.PatchByte(start, static_cast<unsigned char>(h.Used() - start));
    }
    h.Put(iOffsetsPosition, 8);
    h.Byte(static_cast<unsigned char>(iOffsetBits));
    h.Put(iRecordsPosition, 8);
    h.Put(iRecordSize, 4);
    while (h.Used() % 4) h.Byte(0);
    // The padding before this and the eight bytes from here on keep the header length a multiple
    // of four.
    h.Put(meta, 2);
    h.Put(0, 2);
    h.Put(0, 4);  // CRC, set below
    size_t length = h.Used();
    // Checked before the CRC, because Data holds no more than the maximum and a longer length
    // would read past its end.
    if (h.Overflowed()) {
        WriteErrorLog(StringPrintf("System error. Header size is %zu but expecting maximum %zu", length, maximum));
        return ERR_DB3W_HEADER_TOO_BIG;
    }
    // The length has to be in place before the CRC is taken, since the CRC covers the whole header
    // except its own last four bytes.
    h.Patch16(6, static_cast<unsigned>(length));
    CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
    unsigned value = crc.crctablefast(h.Data(), length - 4);
    WriteBigEndian32(h.Data() + length - 4, value);
    if (!WriteAll(file, h.Data(), length)) return ERR_DB3W_WRITE;
    if (expectedSize == 0) expectedSize = length;
    if (expectedSize != length) {
        WriteErrorLog(StringPrintf("Header size is %zu but expected %zu", length, expectedSize));
        return ERR_DB3W_HEADER_SIZE;
    }
    return 0;
}

int Db3Writer::WriteMetaData(FILE* file) {
    if (iMetaDataSize == 0) return 0;
    // Relies on iMetaDataSize, set by WriteHeader. The entries follow each other with a zero byte
    // after each, and the rest of the block stays zero.
    std::vector<char> block(static_cast<size_t>(iMetaDataSize), 0);
    size_t used = 0;
    for (const std::string& m : vMetaData) {
        if (m.empty()) continue;
        if (used + m.size() + 1 > block.size()) {
            fprintf(stderr, "\nMeta Data Size incorrect %u\n", static_cast<unsigned>(iMetaDataSize));
            return ERR_DB3W_META_DATA;
        }
        memcpy(block.data() + used, m.c_str(), m.size() + 1);
        used += m.size() + 1;
    }
    return WriteAll(file, block.data(), block.size()) ? 0 : ERR_DB3W_WRITE;
}

int WriteHuffmanBlock(FILE* file, uint64_t& offset, int& length, const Huffman& coder) {
    // The offset points at the four-byte tag, while the length returned leaves the tag out. Lookup
    // blocks follow the same rule.
    offset = static_cast<uint64_t>(ftello(file));
    char block[4 + 265];
    memcpy(block, "QzHu", 4);
    char* end = coder.ExportCodeTable(block + 4, 265);
    if (!end) return ERR_DB3W_COMPRESS;
    size_t size = static_cast<size_t>(end - block);
    if (size > 0xFFFF) return ERR_DB3W_HUFFMAN_TOO_BIG;
    if (!WriteAll(file, block, size)) {
        perror("fwrite");
        return ERR_DB3W_WRITE;
    }
    length = static_cast<int>(size) - 4;
    return 0;
}

// Encodes each line of the field's Distinct file into the block and remembers under the line's
// exact text where it went. Sets the offset and length that the second header carries.
int Db3Writer::WriteLookupBlock(FILE* file, Db3WriterField& field) {
    field.oLookupIndexes.clear();
    std::vector<unsigned char> value(static_cast<size_t>(field.iWidth) + 60);
    field.iLookupOffset = static_cast<uint64_t>(ftello(file));
    if (!WriteAll(file, "QzLo", 4)) return ERR_DB3W_WRITE;
    FILE* distinct = fopen(field.sDistinctPath.c_str(), "rb");
    if (!distinct) {
        perror(field.sDistinctPath.c_str());
        return ERR_DB3W_OPEN_READ;
    }
    std::string line;
    uint64_t number = 0, offset = 0;
    int rc = 0;
    while (rc == 0 && ReadRawLine(distinct, line)) {
        size_t size = 0;
        rc = field.CompressField(line.c_str(), value.data(), value.size(), size);
        if (rc) break;
        if (!WriteAll(file, value.data(), size)) rc = ERR_DB3W_WRITE;
        ++number;
        // VarChar values differ in size, so they are indexed by byte offset after the tag; other
        // types are numbered from 1. Three values of 5, 3 and 4 bytes get 0, 5 and 8 as VarChar,
        // but 1, 2 and 3 otherwise.
        field.oLookupIndexes[line] = field.iType == kDb3VarChar ? offset : number;
        offset += size;
    }
    fclose(distinct);
    if (rc) return rc;
    uint64_t length = static_cast<uint64_t>(ftello(file)) - field.iLookupOffset;
    if (length > UINT32_MAX) return ERR_DB3W_LOOKUP_TOO_BIG;
    field.iLookupLength = length - 4;
    return 0;
}

int Db3Writer::EncodeRecord(const DataSourceReader& reader, unsigned char* buffer, size_t capacity,
                            size_t& length) {
    length = 0;
    const size_t b = static_cast<size_t>(iPresenceBytes);
    if (b) {
        memset(buffer, 0, b);
        length = b;
    }
    for (size_t i = 0; i < vFields.size(); ++i) {
        const Db3WriterField& f = *vFields[i];
        const char* v = reader.GetField(f.iColumn);
        // Presence bits run from the highest down: the tenth field, i = 9, sets 0x40 in the second
        // byte.
        if (b && *v) buffer[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        // With presence bits an empty value takes no room at all. Without them it is encoded like
        // any other value.
        if (b && !*v) continue;
        // Keeps capacity - length below from wrapping round, as both are unsigned.
        if (length > capacity) return ERR_DB3W_VALUE_TOO_BIG;
        if (f.bLookup) {
            size_t w = static_cast<size_t>(f.iLookupIndexWidth);
            if (length + w > capacity) return ERR_DB3W_VALUE_TOO_BIG;
            f.WriteLookupIndex(v, buffer + length);
            length += w;
        } else {
            size_t size = 0;
            if (int rc = f.CompressField(v, buffer + length, capacity - length, size)) return rc;
            length += size;
        }
    }
    return 0;
}

// Fixed-size records go straight into the database. Otherwise the offset table must come first in
// the file but grows along with the records, so the records go to a work file that is appended
// once the table is complete.
int Db3Writer::WriteRecords(FILE* file) {
    size_t capacity = 60;
    if (bFixedSize) {
        capacity += iRecordSize;
    } else {
        capacity += static_cast<size_t>(iPresenceBytes);
        for (auto& f : vFields) capacity += static_cast<size_t>(std::max(f->iWidth, f->iLookupIndexWidth));
    }
    std::vector<unsigned char> buffer(capacity);
    FILE* records = nullptr;
    BitStreamWriter offsets;
    if (bFixedSize) {
        iRecordsPosition = static_cast<uint64_t>(ftello(file));
        if (!WriteAll(file, "QzVa", 4)) return ERR_DB3W_WRITE;
    } else {
        iOffsetsPosition = static_cast<uint64_t>(ftello(file));
        if (!WriteAll(file, "QzPo", 4)) return ERR_DB3W_WRITE;
        records = fopen(kRecordsWorkFile, "wb");
        if (!records) {
            perror(kRecordsWorkFile);
            return ERR_DB3W_CREATE;
        }
        offsets.Init(file, iOffsetBits);
    }
    auto fail = [&](int rc) {
        if (records) fclose(records);
        return rc;
    };
    DataSourceReader reader(*this);
    if (int rc = OpenReader(reader, "Writing")) return fail(rc);
    uint64_t running = 0;
    uint32_t count = 0;
    {
        ProgressDisplay progress("Records:");
        for (;;) {
            if (int rc = reader.ReadRecord()) return fail(rc);
            if (reader.AtEnd()) break;
            if (!reader.HasRecord()) continue;
            // Holds the output to the number of records the header announces. A source that now
            // has fewer fails after the loop.
            if (count == iRecordCount) break;
            ++count;
            if (!bFixedSize)
                if (int rc = offsets.Put(running)) return fail(rc);
            size_t length = 0;
            if (int rc = EncodeRecord(reader, buffer.data(), capacity, length)) return fail(rc);
            if (bFixedSize) {
                if (length > iRecordSize) return fail(ERR_DB3W_VALUE_TOO_BIG);
                // The buffer is reused, so the unused end of a short record is cleared of bytes
                // left by the one before.
                memset(buffer.data() + length, 0, iRecordSize - length);
                length = iRecordSize;
            }
            running += length;
            if (!WriteAll(bFixedSize ? file : records, buffer.data(), length)) return fail(ERR_DB3W_WRITE);
            progress.Show(static_cast<long>(count));
        }
        progress.Final(static_cast<long>(count));
    }
    reader.Close();
    if (count != iRecordCount) {
        fprintf(stderr, "The records of %s changed while they were read\n", reader.SourceName().c_str());
        return fail(ERR_DB3W_OPEN_READ);
    }
    if (!bFixedSize) {
        // The last offsets may still be in the buffer. They must reach the file before ftello
        // gives the start of the records.
        if (int rc = offsets.Flush()) return fail(rc);
        iRecordsPosition = static_cast<uint64_t>(ftello(file));
        if (!WriteAll(file, "QzVa", 4)) return fail(ERR_DB3W_WRITE);
        bool failed = ferror(records) != 0;
        // Closing the work file writes out its buffered bytes before the copy opens it by name.
        // From here on errors return directly, since fail would close it a second time.
        if (fclose(records) != 0 || failed) {
            perror(kRecordsWorkFile);
            return ERR_DB3W_WRITE;
        }
        records = nullptr;
        // A failed append fails the database and keeps the work file.
        if (int rc = CopyFileToStream(file, kRecordsWorkFile)) {
            WriteErrorLog(StringPrintf("Cannot append %s to %s", kRecordsWorkFile, sOutputPath.c_str()));
            return rc < 0 ? ERR_DB3W_OPEN_READ : ERR_DB3W_WRITE;
        }
        DeleteTempFile(kRecordsWorkFile, false);
    }
    WriteLog(StringPrintf("Third pass of '%s'. %u records", reader.SourceName().c_str(), iRecordCount));
    return 0;
}

int CreateDb3FromSection(IniFile& spec, const char* section) {
    Db3Writer writer;
    if (int rc = writer.ReadSpec(spec, section)) return rc;
    // The directory must exist before the passes, which keep the Distinct files and the records
    // work file in it.
    if (!MakeDirectory("tmp")) return ERR_DB3W_TMP;
    if (int rc = writer.FirstPass()) return rc;
    if (int rc = writer.SecondPass()) return rc;
    return writer.Create();
}

int CreateDb3FromSpec(const char* specPath) {
    std::string path = specPath ? specPath : "";
    if (path.empty()) {
        path = ChooseFile("ARF Spec File", "*.ini");
        // Choosing no file counts as a normal end, not as an error.
        if (path.empty()) return 0;
    }
    IniFile spec;
    std::string error;
    if (int rc = spec.Read(path.c_str(), &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    IniSection* arf = spec.FindSection("ARF");
    if (!arf) {
        fprintf(stderr, "[ARF] section missing\n");
        return ERR_DB3W_SPEC;
    }
    IniEntry* files = arf->FindEntry("Files");
    if (!files) {
        fprintf(stderr, "Missing 'Files=' in [ARF] section\n");
        return ERR_DB3W_SPEC;
    }
    // Sections are built in the order listed, and the first failure stops the run. Databases
    // finished before it stay in place.
    for (const std::string& section : SplitItems(files->Value()))
        if (int rc = CreateDb3FromSection(spec, section.c_str())) return rc;
    return 0;
}
