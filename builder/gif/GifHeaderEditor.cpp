// The header of a geocode file read, re-encoded and written back in place;
// the in-place version change; meta-data removal; the interactive editor.

#include "builder/gif/GifHeaderEditor.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builder/frame/Console.h"
#include "builder/gif/GifTools.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/Db3File.h"
#include "datafiles/geocode/GifCodecs.h"

namespace {

// Appends four bytes, high byte first, whatever the byte order of the machine.
void PutBig32(std::vector<unsigned char>& out, uint32_t value) {
    unsigned char b[4];
    WriteBigEndian32(b, value);
    out.insert(out.end(), b, b + 4);
}

// Twelve bytes in the order offset, count, width. GifHeader::ReadTableRef reads the same order, so
// the two must change together.
void PutRef(std::vector<unsigned char>& out, const GifTableRef& ref) {
    PutBig32(out, ref.Offset);
    PutBig32(out, ref.Count);
    PutBig32(out, ref.Width);
}

// Pads by the size of the whole vector, so the result is aligned in the file only if the vector
// starts at file position 0, as it does in Encode.
void PadTo4(std::vector<unsigned char>& out, unsigned char fill = 0) {
    while (out.size() % 4) out.push_back(fill);
}

// Strips spaces at both ends but leaves tabs. Text made up of spaces alone gives an empty string,
// which the editor takes as "keep the current value".
std::string Trimmed(const char* text) {
    std::string s = text;
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The code of a name of a table (codes 1 to count), any case; 0 for none.
int CodeOfName(const char* (*name)(int), int count, const std::string& text) {
    for (int code = 1; code <= count; ++code)
        if (strcasecmp(name(code), text.c_str()) == 0) return code;
    return 0;
}

// Takes the names by code, from 1 as in CodeOfName, so code 0 does not appear in the list shown to
// the user.
std::string NamesJoined(const char* (*name)(int), int count) {
    std::string out;
    for (int code = 1; code <= count; ++code) out += (code > 1 ? ", " : "") + std::string(name(code));
    return out;
}

// Reads one answer; false at the end of input.
bool Ask(const char* prompt, std::string& answer) {
    fprintf(stderr, "%s", prompt);
    char buffer[PATH_MAX];
    // On end of input the caller's answer keeps its old text, so callers must test the result
    // before they use it.
    if (!ReadAnswer(buffer, sizeof buffer)) return false;
    answer = buffer;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

void GifHeader::NoteDataOffset(uint32_t offset) {
    // Keeps the lowest table position seen, which is the limit up to which Save may let the header
    // grow. An offset of 0 means no such table and is ignored.
    if (offset > 0 && (FirstDataOffset == 0 || offset < FirstDataOffset)) FirstDataOffset = offset;
}

// Moves p on by the 12 bytes it used, so consecutive calls walk through a run of references. Each
// offset is also noted as a possible start of data.
void GifHeader::ReadTableRef(GifTableRef& ref, const unsigned char*& p) {
    ref.Offset = ReadBigEndian32(p);
    ref.Count = ReadBigEndian32(p + 4);
    ref.Width = ReadBigEndian32(p + 8);
    p += 12;
    NoteDataOffset(ref.Offset);
}

// Loads the header in two steps: the first 8 bytes give the magic and the total length, then the
// rest is read and passed to Parse. Returns 0 or an error code, with error holding the text; the
// file is closed on each path.
int GifHeader::Read(const std::string& path, std::string& error) {
    *this = GifHeader();
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        perror(path.c_str());
        error = "Error in opening file " + path;
        return ERR_GIFHEADER_OPEN;
    }
    unsigned char start[8];
    if (fread(start, 1, 8, file) != 8) {
        perror("fread");
        fclose(file);
        error = "Error in reading file " + path;
        return ERR_GIFHEADER_READ;
    }
    if (memcmp(start, kGifMagic, 6) != 0) {
        fclose(file);
        error = "File not a GIF: " + path;
        return ERR_GIF_NOT_A_GIF;
    }
    const uint32_t length = ReadBigEndian16(start + 6);
    // The length counts the 8 bytes already read. Anything not above 8 must stop here, or the
    // unsigned subtraction below would wrap to a huge size.
    if (length <= 8) {
        fclose(file);
        error = "GIF file invalid (2) " + std::to_string(length);
        return ERR_GIF_INVALID_2;
    }
    std::vector<unsigned char> header(length);
    // The first 8 bytes go back in front because Parse uses positions counted from the start of
    // the file and both checksums cover them.
    memcpy(header.data(), start, 8);
    if (fread(header.data() + 8, 1, length - 8, file) != length - 8) {
        perror("fread");
        fclose(file);
        error = "Error in reading file " + path;
        return ERR_GIFHEADER_READ;
    }
    int rc = Parse(header.data(), header.size(), error);
    // The meta-data can be read only after Parse has set HeaderLength and MetaDataSize.
    if (rc == 0) rc = ReadMetaData(file, error);
    fclose(file);
    return rc;
}

// Decodes a complete header held in memory. The field descriptors come first and their number
// fixes where everything behind them lies. From version 2 on, two checksums are tested too, and
// the parts that older headers may lack are read only if they fit within count.
int GifHeader::Parse(const unsigned char* h, size_t count, std::string& error) {
    Fields.clear();
    MetaData.clear();
    FirstDataOffset = 0;
    GifFlags = 0;
    GifId = 0;
    MetaDataSize = 0;
    RecordRecnoTable.Clear();
    RecordsTable.Clear();
    RecordLookupTable.Clear();
    // The fixed part takes 14 bytes: 6 of magic, 2 of length, 4 of record count, 1 of version and
    // 1 of field count.
    if (count < 14) {
        error = "GIF file invalid (2) " + std::to_string(count);
        return ERR_GIF_INVALID_2;
    }
    HeaderLength = static_cast<uint32_t>(count);
    RecordCount = ReadBigEndian32(h + 8);
    FormatVersion = h[12];
    if (FormatVersion > kGifHighestVersion) {
        error = "Unsupported GIF file format: " + std::to_string(FormatVersion);
        return ERR_GIF_UNSUPPORTED_VERSION;
    }
    const int n = h[13];
    // From version 6 on, size, type and width take four bytes each instead of one.
    const bool wide = FormatVersion >= 6;
    size_t pos = 14;
    uint64_t offset = 0;
    for (int i = 0; i < n; ++i) {
        // The first byte of a descriptor is its length, that byte included. A length of 0 passes
        // this test but leaves no space for a name, so it is refused as invalid (4) below.
        if (pos >= count || pos + h[pos] > count) {
            error = "GIF file invalid (3)";
            return ERR_GIF_INVALID_3;
        }
        const size_t end = pos + h[pos];
        GifFieldDef f;
        size_t p = pos + 1;
        const void* nul = p < end ? memchr(h + p, 0, end - p) : nullptr;
        // Size, grouping, type, aggregate, precision and width: 4+1+4+1+1+4 = 15 bytes in the wide
        // form, six single bytes in the narrow one.
        const size_t items = wide ? 15 : 6;
        // The name must end inside its own descriptor and the fixed items must still fit after it,
        // so the reads below stay within the descriptor.
        if (!nul || static_cast<const unsigned char*>(nul) + 1 + items > h + end) {
            error = "GIF file invalid (4)";
            return ERR_GIF_INVALID_4;
        }
        const size_t nameEnd = static_cast<size_t>(static_cast<const unsigned char*>(nul) - h);
        f.Name.assign(reinterpret_cast<const char*>(h + p), nameEnd - p);
        p = nameEnd + 1;
        if (wide) {
            f.Size = ReadBigEndian32(h + p);
            f.Grouping = h[p + 4];
            // The top bit of the stored type is masked off, which keeps the value non-negative as
            // an int.
            f.Type = static_cast<int>(ReadBigEndian32(h + p + 5) & 0x7FFFFFFF);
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
        // The aggregate parameter and the dump level are optional and recognised by the length
        // alone. A descriptor that ends early leaves the defaults of GifFieldDef in place.
        if (p + 4 <= end) {
            f.AggregateParameter = UnpackFloat4(h + p);
            p += 4;
            if (p + 1 <= end) f.DumpLevel = h[p];
        }
        // Position of the field in a record, as the sum of the widths before it: widths 4, 2 and 8
        // give offsets 0, 4 and 6.
        f.Offset = offset;
        offset += f.Width;
        f.Column = i + 1;
        // From version 3 on, numeric fields get a null value that depends on their width and sign.
        // Widths outside 1 to 8 and other types keep the default.
        if (FormatVersion >= 3 && f.Width >= 1 && f.Width <= 8) {
            if (f.Type == GifFieldType_Int || f.Type == GifFieldType_FixedFloat)
                f.NullValue = Db3File::GetZeroValue(static_cast<int>(f.Width), false);
            else if (f.Type == GifFieldType_SignedInt || f.Type == GifFieldType_SignedFixedFloat)
                f.NullValue = Db3File::GetZeroValue(static_cast<int>(f.Width), true);
        }
        Fields.push_back(f);
        // Steps by the stored length and not by what was decoded, so extra bytes at the end of a
        // descriptor are skipped.
        pos = end;
    }
    // Before version 2 there are no table references or checksums: the records follow the header
    // at once, each as wide as all fields together. FirstDataOffset stays 0, so Save refuses to
    // let such a header grow.
    if (FormatVersion < 2) {
        RecordsTable.Offset = HeaderLength;
        RecordsTable.Count = RecordCount;
        RecordsTable.Width = static_cast<uint32_t>(offset);
        return 0;
    }
    // Positions of the parts behind the descriptors. With 2 fields in version 10, counted from
    // tail: check word at 108, flags at 112, variable-length tables at 116, ID at 140, code tables
    // at 144, meta-data size at 160 and CRC at 164.
    const size_t tail = RoundUp4(pos);
    const size_t un = static_cast<size_t>(n);
    // Three groups of references, each with one for the whole file and one per field, at 12 bytes
    // apiece: 36 * (n + 1).
    const size_t checkPos = tail + 36 * (un + 1);
    const size_t flagsPos = checkPos + 4, varLenPos = flagsPos + 4, idPos = varLenPos + 12 * un;
    const size_t codePos = idPos + 4;
    const size_t metaPos = codePos + (FormatVersion >= 8 ? 8 * un : 0);
    const size_t crcPos = metaPos + (FormatVersion >= 10 ? 4 : 0);
    // Just the table references must be there in full; each later part is tested on its own before
    // it is read.
    if (checkPos > count) {
        error = "GIF file invalid (2) " + std::to_string(count);
        return ERR_GIF_INVALID_2;
    }
    const unsigned char* ref = h + tail;
    // The references lie one behind the other, so these six steps must keep this order.
    ReadTableRef(RecordRecnoTable, ref);
    for (GifFieldDef& f : Fields) ReadTableRef(f.RecnoTable, ref);
    ReadTableRef(RecordsTable, ref);
    for (GifFieldDef& f : Fields) ReadTableRef(f.RecordsTable, ref);
    ReadTableRef(RecordLookupTable, ref);
    for (GifFieldDef& f : Fields) ReadTableRef(f.LookupTable, ref);
    // The check word is chosen so that the words up to and including it cancel out to 0 under XOR.
    if (checkPos + 4 <= count && XorWords(h, checkPos + 4) != 0) {
        error = "GIF file invalid (14)";
        return ERR_GIF_INVALID_14;
    }
    if (flagsPos + 4 <= count) GifFlags = ReadBigEndian32(h + flagsPos);
    // idPos is where the variable-length references end, so this condition means that all of them
    // lie inside the header.
    if (FormatVersion >= 4 && idPos <= count) {
        ref = h + varLenPos;
        for (GifFieldDef& f : Fields) ReadTableRef(f.VarLenTable, ref);
    }
    if (idPos + 4 <= count) GifId = h[idPos];
    if (FormatVersion >= 8 && metaPos <= count)
        for (size_t i = 0; i < un; ++i) {
            Fields[i].CodeTableOffset = ReadBigEndian32(h + codePos + 8 * i);
            Fields[i].CodeTableLength = ReadBigEndian32(h + codePos + 8 * i + 4);
            // Code tables are data as well, so they too limit how far the header may grow.
            NoteDataOffset(Fields[i].CodeTableOffset);
        }
    // The size is in the first two bytes of a four-byte slot.
    if (FormatVersion >= 10 && metaPos + 4 <= count) MetaDataSize = ReadBigEndian16(h + metaPos);
    const bool crcInside = crcPos + 4 <= count;
    // A CRC that fits in the header must match whatever the version. A missing one is accepted
    // below version 5 and is an error from there on.
    if ((crcInside && GifHeaderCrc(h, crcPos) != ReadBigEndian32(h + crcPos)) || (!crcInside && FormatVersion >= 5)) {
        error = "GIF file invalid (16)";
        return ERR_GIF_INVALID_16;
    }
    return 0;
}

// The block starts right behind the header and holds entries that each end in a zero byte. It
// relies on HeaderLength and MetaDataSize as set by Parse, and a size of 0 means there is nothing
// to read.
int GifHeader::ReadMetaData(FILE* file, std::string& error) {
    MetaData.clear();
    if (MetaDataSize == 0) return 0;
    if (fseek(file, static_cast<long>(HeaderLength), SEEK_SET) != 0) {
        perror("fseek");
        error = "File positioning error at position " + std::to_string(HeaderLength);
        return ERR_GIFHEADER_SEEK;
    }
    std::vector<char> block(MetaDataSize);
    if (fread(block.data(), 1, block.size(), file) != block.size()) {
        perror("fread");
        error = "File reading error";
        return ERR_GIFHEADER_READ;
    }
    size_t start = 0;
    // The loop goes one step past the end so that a last entry without a zero byte is still taken.
    // Empty stretches are skipped, which drops the zero padding that Encode adds.
    for (size_t i = 0; i <= block.size(); ++i)
        if (i == block.size() || block[i] == '\0') {
            if (i > start) MetaData.emplace_back(block.data() + start, i - start);
            start = i + 1;
        }
    return 0;
}

// ---------------------------------------------------------------------------
// Writing

std::vector<unsigned char> GifHeader::Encode() const {
    // Builds the header and the meta-data block as one run of bytes, in the layout Parse expects.
    // Length and checksums depend on what follows them, so their places are filled with zeros
    // first and set at the end. Values are cut to the stored width without a test here; Save calls
    // RuleBroken beforehand.
    std::vector<unsigned char> out(kGifMagic, kGifMagic + 6);
    out.push_back(0);
    out.push_back(0);
    PutBig32(out, RecordCount);
    out.push_back(static_cast<unsigned char>(FormatVersion));
    out.push_back(static_cast<unsigned char>(Fields.size()));
    const bool wide = FormatVersion >= 6;
    for (const GifFieldDef& f : Fields) {
        const size_t start = out.size();
        // Place for the descriptor length, which is set once the descriptor is complete.
        out.push_back(0);
        out.insert(out.end(), f.Name.begin(), f.Name.end());
        out.push_back(0);
        if (wide) PutBig32(out, f.Size); else out.push_back(static_cast<unsigned char>(f.Size));
        out.push_back(static_cast<unsigned char>(f.Grouping));
        if (wide) PutBig32(out, static_cast<uint32_t>(f.Type)); else out.push_back(static_cast<unsigned char>(f.Type));
        out.push_back(static_cast<unsigned char>(f.Aggregate));
        out.push_back(static_cast<unsigned char>(f.Precision));
        if (wide) PutBig32(out, f.Width); else out.push_back(static_cast<unsigned char>(f.Width));
        // The parameter and the dump level are written in each case, even if the descriptor read
        // had ended before them. An old header may therefore come out longer with no edit made.
        unsigned char parameter[4];
        PackFloat4(parameter, f.AggregateParameter);
        out.insert(out.end(), parameter, parameter + 4);
        out.push_back(static_cast<unsigned char>(f.DumpLevel));
        out[start] = static_cast<unsigned char>(out.size() - start);
    }
    // Parse looks for the table references at the next multiple of 4, so the padding must match
    // that.
    PadTo4(out);
    uint32_t metaSize = 0;
    // Each entry takes one byte more for its closing zero. Entries of 3 and 4 characters need 4 +
    // 5 = 9 bytes, which is rounded up to 12.
    for (const std::string& entry : MetaData) metaSize += static_cast<uint32_t>(entry.size()) + 1;
    metaSize = static_cast<uint32_t>(RoundUp4(metaSize));
    size_t checkPos = 0, crcPos = 0;
    if (FormatVersion >= 2) {
        PutRef(out, RecordRecnoTable);
        for (const GifFieldDef& f : Fields) PutRef(out, f.RecnoTable);
        PutRef(out, RecordsTable);
        for (const GifFieldDef& f : Fields) PutRef(out, f.RecordsTable);
        PutRef(out, RecordLookupTable);
        for (const GifFieldDef& f : Fields) PutRef(out, f.LookupTable);
        checkPos = out.size();
        // The check word must be 0 while the XOR is taken; storing the result there then makes the
        // total 0.
        PutBig32(out, 0);
        PutBig32(out, GifFlags);
        for (const GifFieldDef& f : Fields) PutRef(out, f.VarLenTable);
        out.push_back(static_cast<unsigned char>(GifId));
        // The ID takes one byte, and three zero bytes keep the following parts aligned.
        out.insert(out.end(), 3, 0);
        if (FormatVersion >= 8)
            for (const GifFieldDef& f : Fields) {
                PutBig32(out, f.CodeTableOffset);
                PutBig32(out, f.CodeTableLength);
            }
        if (FormatVersion >= 10) {
            // The size goes in high byte first, followed by two unused bytes. It is already
            // rounded up, so it counts the padding as well.
            out.push_back(static_cast<unsigned char>(metaSize >> 8));
            out.push_back(static_cast<unsigned char>(metaSize));
            out.insert(out.end(), 2, 0);
        }
        crcPos = out.size();
        PutBig32(out, 0);
    }
    // Must be set before the two checksums, since both cover it. It counts the header alone,
    // without the meta-data block.
    WriteBigEndian16(out.data() + 6, static_cast<unsigned short>(out.size()));
    if (FormatVersion >= 2) {
        // The check word comes before the CRC because the CRC also covers the check word; the
        // other way round the CRC would no longer match.
        WriteBigEndian32(out.data() + checkPos, XorWords(out.data(), checkPos + 4));
        WriteBigEndian32(out.data() + crcPos, GifHeaderCrc(out.data(), crcPos));
    }
    // The block is placed behind the finished header, outside its length and its checksums. Below
    // version 10 there is no slot for its size, so entries are not written.
    if (FormatVersion >= 10 && metaSize > 0) {
        const size_t block = out.size();
        for (const std::string& entry : MetaData) {
            out.insert(out.end(), entry.begin(), entry.end());
            out.push_back(0);
        }
        out.resize(block + metaSize, 0);
    }
    return out;
}

// Tests what the stored format and the aggregate functions allow, and returns the first rule
// broken as text or an empty string if there is none. The editor accepts some values unchecked, so
// this is where they are caught.
std::string GifHeader::RuleBroken() const {
    if (GifId < 0 || GifId > 63) return "Invalid GIF ID. Must be between 0 and 63";
    // An upper estimate: the 3 stands for the most padding that may follow the descriptors.
    size_t length = 14 + (FormatVersion >= 2 ? static_cast<size_t>(GifTailLength(FormatVersion, static_cast<int>(Fields.size()))) + 3 : 3);
    size_t meta = 0;
    for (const std::string& entry : MetaData) meta += entry.size() + 1;
    // The size is rounded up to a multiple of 4 and stored in 16 bits. 65532 still fits, while
    // 65533 would become 65536.
    if (meta > 65532) return "Meta data too long";
    for (const GifFieldDef& f : Fields) {
        const int descriptor = GifDescriptorLength(FormatVersion, f.Name.size());
        // A descriptor stores its own length in one byte.
        if (descriptor > 255) return "Field name too long: " + f.Name;
        length += static_cast<size_t>(descriptor);
        const double p = f.AggregateParameter;
        if (f.Grouping < 1 || f.Grouping > 255) return "Invalid group number for field " + f.Name;
        // A fraction must lie above 0 and below 0.5, and from 1 on it must be whole. So 0.02 and 3
        // pass, while 0, 0.5 and 2.5 are refused.
        if (f.Aggregate == AggregateFunction_NearlyUnique && (p <= 0 || (p >= 0.5 && p < 1) || (p >= 1 && p != std::floor(p))))
            return "NearlyUnique parameter of field " + f.Name + " must be between 0 and 0.5, or a positive integer";
        if (f.Aggregate == AggregateFunction_Common && (p < 0 || p > 1))
            return "Common parameter of field " + f.Name + " must be between 0 and 1";
        if (f.Aggregate < 0 || f.Aggregate > 11) return "Invalid aggregate function of field " + f.Name;
        if (f.DumpLevel < 0 || f.DumpLevel > 10) return "Invalid AllowDumpLevel of field " + f.Name;
    }
    // The header length is a 16-bit number in the file.
    if (length > 65535) return "Header too long";
    return "";
}

// Writes the edited header over the old one without moving the data behind it. It needs the object
// filled by Read from the same file, because HeaderLength, MetaDataSize and FirstDataOffset tell
// how much space there is. After writing, the file is opened as a test, and the old bytes go back
// if that fails.
int GifHeader::Save(const std::string& path, std::string& error) {
    const std::string rule = RuleBroken();
    if (!rule.empty()) {
        error = "Cannot save changes. " + rule;
        return ERR_GIFHEADER_RULE;
    }
    // The end of the old header and its meta-data in the file. Edits change the list MetaData but
    // not MetaDataSize, so this still describes what is on disk.
    const uint32_t oldEnd = HeaderLength + MetaDataSize;
    FILE* file = fopen(path.c_str(), "r+b");
    if (!file) {
        perror(path.c_str());
        error = "Error in opening file " + path;
        return ERR_GIFHEADER_OPEN;
    }
    std::vector<unsigned char> bytes = Encode();
    const size_t newLength = bytes.size();
    // A longer header may grow only into filler bytes of 0xFF that lie between its old end and the
    // first table.
    if (newLength > oldEnd) {
        auto noRoom = [&](size_t from) {
            error = "Cannot save changes. Header size would increase from " + std::to_string(from) + " to " +
                    std::to_string(newLength);
            fclose(file);
            return ERR_GIFHEADER_SPACE;
        };
        // Without this test the unsigned subtraction below would wrap when no gap exists or no
        // table was noted.
        if (oldEnd >= FirstDataOffset) return noRoom(oldEnd);
        std::vector<unsigned char> gap(FirstDataOffset - oldEnd);
        if (fseek(file, static_cast<long>(oldEnd), SEEK_SET) != 0) {
            perror("fseek");
            fclose(file);
            return ERR_GIFHEADER_SEEK;
        }
        if (fread(gap.data(), 1, gap.size(), file) != gap.size()) {
            perror("fread");
            fclose(file);
            return ERR_GIFHEADER_READ;
        }
        // Counts just the unbroken filler from the old end on. With an old end of 400, data at 480
        // and 60 filler bytes, the header may reach 460 even though the data starts later.
        size_t run = 0;
        while (run < gap.size() && gap[run] == 0xFF) ++run;
        if (oldEnd + run < newLength) return noRoom(oldEnd + run);
    }
    // A shorter header is filled up to the old end, so no old bytes remain there and a later save
    // can grow into the space again. newLength keeps the true length.
    if (newLength < oldEnd) bytes.resize(oldEnd, 0xFF);
    // The bytes replaced, to put back when the file would not open again.
    std::vector<unsigned char> old(bytes.size());
    // The position is set again between reading and writing because a stream open for update needs
    // that when it changes direction.
    bool ok = fseek(file, 0, SEEK_SET) == 0 && fread(old.data(), 1, old.size(), file) == old.size();
    ok = ok && fseek(file, 0, SEEK_SET) == 0 && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close stands first in the condition so that it happens even after a failed step.
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        perror("fwrite");
        error = "Error in writing to file";
        return ERR_GIFHEADER_WRITE;
    }
    std::string base = path;
    // GifFile is opened by the name without its extension.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".qzg") == 0) base.resize(base.size() - 4);
    GifFile check;
    char reason[256] = "";
    const int opened = check.Open(base.c_str(), reason, sizeof reason, OpenPafType_Disk, false);
    check.Close();
    // The new header was refused, so the saved bytes are written back over the same range and the
    // caller gets the code from Open.
    if (opened) {
        if (FILE* back = fopen(path.c_str(), "r+b")) {
            fwrite(old.data(), 1, old.size(), back);
            fclose(back);
        }
        error = std::string("The changed file would not open (") + reason + "); the header is as it was";
        return opened;
    }
    if (newLength < oldEnd)
        fprintf(stderr, "Note: Header sized shorted from %u to %zu\n", oldEnd, newLength);
    // The header as now written: a later save starts from it.
    HeaderLength = ReadBigEndian16(bytes.data() + 6);
    // What lies beyond the header length is the meta-data block, so this gives 0 if none was
    // written. FirstDataOffset needs no change because the tables have not moved.
    MetaDataSize = static_cast<uint32_t>(newLength) - HeaderLength;
    return 0;
}

// ---------------------------------------------------------------------------
// Version change and meta-data removal

int PatchGifHeader(const std::string& base, int version) {
    // Changes the version in the raw bytes and sets length, check word and CRC to suit.
    // Descriptors are left as they are, so the old and new versions must share one descriptor
    // form, and the layout must have the table references of version 2 or later. No table moves,
    // so the stored offsets stay right.
    const std::string path = base + ".qzg";
    FILE* file = fopen(path.c_str(), "r+b");
    if (!file) {
        perror("fopen");
        return ERR_GIFHEADER_PATCH_OPEN;
    }
    unsigned char start[8];
    if (fread(start, 1, 8, file) != 8) {
        perror("fread failed");
        fclose(file);
        return ERR_GIFHEADER_READ;
    }
    const uint32_t oldLength = ReadBigEndian16(start + 6);
    if (oldLength > 2048) {
        fprintf(stderr, "Header too big. Sorry, file is now corrupt\n");
        fclose(file);
        return ERR_GIFHEADER_SPACE;
    }
    // At least 14 bytes are allocated so that the version and field count below exist; a header
    // shorter than that is turned away by the next test.
    std::vector<unsigned char> h(oldLength < 14 ? 14 : oldLength);
    if (fseek(file, 0, SEEK_SET) != 0 || fread(h.data(), 1, oldLength, file) != oldLength || oldLength < 14) {
        perror("fread failed");
        fclose(file);
        return ERR_GIFHEADER_READ;
    }
    h[12] = static_cast<unsigned char>(version);
    const size_t n = h[13];
    size_t pos = 14;
    for (size_t i = 0; i < n; ++i) {
        // A descriptor of length 0 would keep the walk on one spot, and one that runs past the
        // header would take it out of the buffer.
        if (pos >= oldLength || h[pos] == 0 || pos + h[pos] > oldLength) {
            fprintf(stderr, "ERROR: Corrupt file\n");
            fclose(file);
            return ERR_GIFHEADER_SPACE;
        }
        pos += h[pos];
    }
    // Steps over the padding and the three groups of table references, 36 bytes for the file and
    // 36 for each field, to the check word.
    pos = RoundUp4(pos) + 36 + 36 * n;
    const size_t checkPos = pos;
    if (checkPos + 4 > oldLength) {
        fprintf(stderr, "Corrupt file\n");
        fclose(file);
        return ERR_GIFHEADER_SPACE;
    }
    // Adds up the parts between the check word and the CRC for the new version. With 2 fields,
    // going from 10 to 9 drops the 4-byte size slot, and going to 7 drops the 16 bytes of code
    // tables too, so the CRC moves 4 or 20 bytes forward.
    pos += 4 + 4 + 12 * n + 4 + (version >= 8 ? 8 * n : 0) + (version >= 10 ? 4 : 0);
    const bool crcSlot = pos + 4 <= oldLength;
    // The header never becomes longer than it was, so the table data behind it is not touched.
    const size_t newLength = std::min<size_t>(crcSlot ? pos + 4 : pos, oldLength);
    WriteBigEndian16(h.data() + 6, static_cast<unsigned short>(newLength));
    // The old check word has to be cleared first, or it would be part of its own sum.
    WriteBigEndian32(h.data() + checkPos, 0u);
    WriteBigEndian32(h.data() + checkPos, XorWords(h.data(), checkPos + 4));
    if (crcSlot) WriteBigEndian32(h.data() + pos, GifHeaderCrc(h.data(), pos));
    // The bytes no longer used become 0xFF, the filler that Save recognises as room to grow.
    for (size_t i = newLength; i < oldLength; ++i) h[i] = 0xFF;
    if (fseek(file, 0, SEEK_SET) != 0) {
        perror("fseek failed");
        fclose(file);
        return ERR_GIFHEADER_SEEK;
    }
    const bool written = fwrite(h.data(), 1, oldLength, file) == oldLength;
    if (fclose(file) != 0 || !written) {
        perror("fwrite failed");
        return ERR_GIFHEADER_WRITE;
    }
    return 0;
}

// Lowers a version 10 file to a version without a meta-data slot. Any older version has nothing to
// remove and counts as success. The GIF must be open on entry, and it is closed before its file is
// patched.
int RemoveGifMetaData(GifFile& gif) {
    const int version = gif.Version();
    if (version > kGifHighestVersion) {
        fprintf(stderr, "GIF version too recent (%d > %d). Nothing done.\n", version, kGifHighestVersion);
        return ERR_GIF_UNSUPPORTED_VERSION;
    }
    if (version != 10) {
        fprintf(stderr, "No meta-data in this GIF. Nothing done.\n");
        return 0;
    }
    bool common = false, text = false, phones = false;
    for (unsigned c = 1; c <= gif.StoredFieldCount(); ++c) {
        const GifFieldDef& f = gif.Def(c);
        common = common || f.Aggregate == AggregateFunction_Common;
        text = text || f.Type == GifFieldType_Char || f.Type == GifFieldType_VarChar;
        phones = phones || f.Type == GifFieldType_PhoneNumList;
    }
    // The target is the highest version called for by a field: 9 for a Common aggregate, 8 for
    // character types, 7 for phone number lists and 6 otherwise. A file with both a Char field and
    // a Common aggregate therefore gets 9.
    const int target = common ? 9 : text ? 8 : phones ? 7 : 6;
    // The name is copied while the GIF is open, since it is needed after the close.
    const std::string base = gif.Name();
    gif.Close();
    fprintf(stderr, "Converting to version %d. ", target);
    const int rc = PatchGifHeader(base, target);
    fprintf(stderr, rc ? "FAILED.\n" : "Done.\n");
    return rc;
}

// Offers to treat the whole directory first. A "no" to that leads on to the choice of a single
// GIF, while a "no" to the backup question ends the run with 0.
int RemoveGifMetaDataInteractive() {
    const std::vector<std::string> names = SortedFileNames("./*.qzg");
    if (!names.empty()) {
        fprintf(stderr, "Remove meta-data from all %zd GIFs in this directory (y/n) ?", names.size());
        if (GetYesNo(false)) {
            fprintf(stderr, "Please back up all .qzg files before continuing.\nContinue (y/n) ?");
            if (!GetYesNo(false)) {
                fprintf(stderr, "Cancelled.\n");
                return 0;
            }
            fprintf(stderr, "\n");
            for (std::string name : names) {
                // The search pattern ensures the 4 characters of the extension. The loop works on
                // a copy of the name, so the list stays as it was.
                name.resize(name.size() - 4);
                fprintf(stderr, "%s: ", name.c_str());
                GifFile gif;
                char error[256] = "";
                // A file that does not open is reported and passed over, so it does not keep the
                // others from being treated. The run still returns 0.
                if (int rc = gif.Open(name.c_str(), error, sizeof error, OpenPafType_Disk, false)) {
                    fprintf(stderr, "Error %d: %s\n", rc, error);
                    continue;
                }
                RemoveGifMetaData(gif);
            }
            return 0;
        }
    }
    GifFile gif;
    if (int rc = ShowGifDetails(gif, true, true)) return rc;
    fprintf(stderr,
            "\nWe will now remove meta-data from this GIF.\nPlease back up this .qzg file before continuing.\nContinue (y/n) ?");
    if (!GetYesNo(false)) {
        fprintf(stderr, "Cancelled.\n");
        return 0;
    }
    return RemoveGifMetaData(gif);
}

// ---------------------------------------------------------------------------
// The interactive editor

std::string AggregateDescription(const GifFieldDef& field) {
    // Puts function and parameter into one short text for the menu. NearlyUnique with 0.02 reads "
    // <= 2%" after its name and with 3 " <= 3", while Common with 0.6 reads " >= 60%". A parameter
    // outside the expected range is shown raw in brackets.
    std::string text = AggregateFunctionName(field.Aggregate);
    const double p = field.AggregateParameter;
    char number[64];
    snprintf(number, sizeof number, "%.7g", 100 * p);
    // Copied because the same buffer is used again for the plain number.
    const std::string percent = number;
    snprintf(number, sizeof number, "%.7g", p);
    if (field.Aggregate == AggregateFunction_NearlyUnique) {
        if (p >= 1) return text + " <= " + std::to_string(static_cast<long long>(p));
        if (p > 0) return text + " <= " + percent + "%";
        return text + "(" + number + ")";
    }
    if (field.Aggregate == AggregateFunction_Common) {
        if (p >= 0 && p <= 1) return text + " >= " + percent + "%";
        return text + "(" + number + ")";
    }
    return p == 0 ? text : text + "(" + number + ")";
}

// Gives readable names to delimiters that would be hard to see in the menu. Other characters from
// code 33 on are shown in quotes, and control characters without a name give an empty text.
std::string ListDelimiterName(char c) {
    switch (c) {
        case 0: return "nothing";
        case 9: return "tab";
        case 10: return "LineFeed";
        case 13: return "CarriageReturn";
        case 32: return "space";
        case 34: return "double-quotes";
        case 39: return "single-quote";
        case 44: return "comma";
        case 59: return "semi-colon";
        default: break;
    }
    // char may be signed, in which case codes above 127 would be negative and fail the comparison.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 33) return std::string("\"") + c + "\"";
    return "";
}

// Asks for four values in turn and changes the field in memory at once; an empty answer keeps a
// value. If input ends midway, the changes made so far remain. Ranges are not tested here but by
// RuleBroken when the header is saved.
void EditGifFieldParameters(GifFieldDef& field) {
    fprintf(stderr, "Modifying field: %s\n", field.Name.c_str());
    const std::string functions = NamesJoined(AggregateFunctionName, 11);
    std::string answer;
    for (;;) {
        const std::string prompt = "Enter aggregate function (one of " + functions + " or nothing to keep '" +
                                   AggregateFunctionName(field.Aggregate) + "'):";
        if (!Ask(prompt.c_str(), answer) || Trimmed(answer.c_str()).empty()) break;
        const int code = CodeOfName(AggregateFunctionName, 11, Trimmed(answer.c_str()));
        if (code) {
            field.Aggregate = code;
            break;
        }
        fprintf(stderr, "Unknown aggregate function: %s\n", answer.c_str());
    }
    // The hint follows the function just chosen, not the one the field had before.
    const char* hint = field.Aggregate == AggregateFunction_NearlyUnique
                           ? "\n (Between 0 and 0.5 for percentage tolerance, or whole number for number tolerance.) "
                       : field.Aggregate == AggregateFunction_Common ? "\n (Between 0 and 1, for minimum percentage.) "
                                                                     : "\n (Not applicable for this aggregate function.) ";
    char prompt[256];
    snprintf(prompt, sizeof prompt, "Enter aggregate function parameter (or nothing to keep as %.7g):%s",
             field.AggregateParameter, hint);
    if (!Ask(prompt, answer)) return;
    // Text that is not a number becomes 0, which RuleBroken later refuses for NearlyUnique but
    // accepts for Common.
    if (!answer.empty()) field.AggregateParameter = atof(answer.c_str());
    snprintf(prompt, sizeof prompt, "Enter group number (or nothing to keep as %d):", field.Grouping);
    if (!Ask(prompt, answer)) return;
    if (!answer.empty()) field.Grouping = atoi(answer.c_str());
    const std::string levels = NamesJoined(AllowDumpLevelName, 10);
    for (;;) {
        const std::string text = "Enter AllowDumpLevel (one of " + levels + ", - for not specified; nothing to keep as '" +
                                 AllowDumpLevelName(field.DumpLevel) + "'):";
        if (!Ask(text.c_str(), answer)) return;
        const std::string trimmed = Trimmed(answer.c_str());
        if (trimmed.empty()) return;
        if (trimmed == "-") {
            // Named levels start at code 1, so 0 is free to mean "not specified".
            field.DumpLevel = 0;
            return;
        }
        if (const int code = CodeOfName(AllowDumpLevelName, 10, trimmed)) {
            field.DumpLevel = code;
            return;
        }
        fprintf(stderr, "Unknown AllowDumpLevel: %s\n", answer.c_str());
    }
}

// Lets the user pick a GIF, then shows a menu again and again and applies each choice to a
// GifHeader in memory. The file is changed by choice Y alone; Z, a field number of 0 and the end
// of input at the menu leave it as it is.
int EditGifHeader() {
    fprintf(stderr, "\nWARNING. PLEASE BACK UP THE .qzg FILE BEFORE CONTINUING\n\n");
    GifFile gif;
    if (int rc = ShowGifDetails(gif, true, true)) return rc;
    if (gif.Version() > kGifHighestVersion) {
        fprintf(stderr, "This GIF requires a more recent Ambrec to modify it.\n");
        return ERR_GIF_UNSUPPORTED_VERSION;
    }
    // The path is taken before the close. The GIF is closed because the header is read and written
    // through a separate file handle from here on.
    const std::string path = gif.Name() + ".qzg";
    gif.Close();
    GifHeader header;
    std::string error;
    if (int rc = header.Read(path, error)) {
        fprintf(stderr, "Error %d: %s\n", rc, error.c_str());
        return rc;
    }
    std::string answer;
    for (;;) {
        fprintf(stderr, "\n\n    %-29s %5s %-20s %17s\n", "Field name", "Group", "Aggregate function", "AllowDumpLevel");
        for (size_t i = 0; i < header.Fields.size(); ++i) {
            const GifFieldDef& f = header.Fields[i];
            fprintf(stderr, "%2zu. %-29s %5d %-20s %17s\n", i + 1, f.Name.c_str(), f.Grouping,
                    AggregateDescription(f).c_str(), AllowDumpLevelName(f.DumpLevel));
        }
        // The list delimiter is kept in bits 8 to 15 of the flags, next to the flag switched by
        // choice A.
        const char delimiter = static_cast<char>((header.GifFlags >> 8) & 0xFF);
        fprintf(stderr, "\n A. Toggle IncludeNullInAggregates (currently = %s)\n",
                (header.GifFlags & kGifFlagIncludeNullInAggregates) ? "True" : "False");
        fprintf(stderr, " B. List delimiter (currently %s, ASCII %d)\n", ListDelimiterName(delimiter).c_str(),
                static_cast<int>(static_cast<signed char>(delimiter)));
        fprintf(stderr, " C. GIF ID (currently %d)\n", header.GifId);
        if (header.FormatVersion >= 8) fprintf(stderr, " D. Add metadata field (header space permitting)\n");
        for (size_t i = 0; i < header.MetaData.size(); ++i)
            fprintf(stderr, " E%zu.Metadata: %s\n", i + 1, header.MetaData[i].c_str());
        fprintf(stderr, " Y. Save changes\n Z. Quit without saving changes\nEnter item to modify, or action to take: ");
        if (!Ask("", answer)) return 0;
        if (answer.empty()) continue;
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(answer[0])));
        // Answers that start with a digit are field numbers, counted from 1 as in the list. A
        // number beyond the last field just shows the menu again.
        if (isdigit(static_cast<unsigned char>(answer[0]))) {
            const int n = atoi(answer.c_str());
            if (n == 0) return 0;
            if (n >= 1 && static_cast<size_t>(n) <= header.Fields.size())
                EditGifFieldParameters(header.Fields[static_cast<size_t>(n) - 1]);
            continue;
        }
        switch (c) {
            case 'A': header.GifFlags ^= kGifFlagIncludeNullInAggregates; break;
            case 'B': {
                char prompt[64];
                snprintf(prompt, sizeof prompt, "List Delimiter [%d]:", static_cast<unsigned char>(delimiter));
                if (!Ask(prompt, answer) || answer.empty()) break;
                // A number is taken as a character code, anything else by its first character:
                // "44" and "," both give a comma. A typed 9 therefore means tab and not the digit,
                // and "0" alone means no delimiter.
                int code = atoi(answer.c_str()) & 0xFF;
                if (code == 0 && answer != "0") code = static_cast<unsigned char>(answer[0]);
                // Just the delimiter byte is cleared and set, so the other flags survive.
                header.GifFlags = (header.GifFlags & ~0xFF00u) | (static_cast<uint32_t>(code) << 8);
                break;
            }
            case 'C': {
                if (header.FormatVersion < 4) {
                    fprintf(stderr, "Note: cannot set GIF ID\n");
                    break;
                }
                char prompt[32];
                snprintf(prompt, sizeof prompt, "GIF ID [%d]:", header.GifId);
                if (!Ask(prompt, answer) || answer.empty()) break;
                const int id = atoi(answer.c_str());
                // The same range as in RuleBroken, tested here so that the user learns of it at
                // once.
                if (id >= 0 && id <= 63) {
                    header.GifId = id;
                } else {
                    fprintf(stderr, "Invalid GIF ID. Must be between 0 and 63\n");
                    PressEnter();
                }
                break;
            }
            case 'D': {
                if (header.FormatVersion < 8) break;
                if (!Ask("Enter new data, or nothing to cancel: ", answer)) return 0;
                if (answer.empty()) break;
                if (answer.find('=') == std::string::npos) {
                    fprintf(stderr, "Invalid data. Required format: Name=Value\n");
                    PressEnter();
                    break;
                }
                header.MetaData.push_back(answer);
                // Encode writes meta-data from version 10 on, so without the raise the new entry
                // would be lost on saving.
                if (header.FormatVersion < 10) header.FormatVersion = 10;
                break;
            }
            case 'E': {
                // The entry number follows the letter, as in E2. A letter alone gives 0 and is
                // ignored.
                const int n = atoi(answer.c_str() + 1);
                if (n < 1 || static_cast<size_t>(n) > header.MetaData.size()) break;
                if (!Ask("Enter new data, X to delete, or nothing to keep current: ", answer)) return 0;
                if (answer == "X" || answer == "x") {
                    header.MetaData.erase(header.MetaData.begin() + (n - 1));
                    // With the last entry gone the version drops to 9, so the header loses its
                    // size slot again.
                    if (header.MetaData.empty() && header.FormatVersion == 10) header.FormatVersion = 9;
                } else if (!answer.empty() && answer.find('=') == std::string::npos) {
                    fprintf(stderr, "Invalid data. Required format: Name=Value\n");
                    PressEnter();
                } else if (!answer.empty()) {
                    header.MetaData[static_cast<size_t>(n) - 1] = answer;
                }
                break;
            }
            case 'Y': {
                // After a failed save the edits are still in memory and the menu returns, so the
                // user can correct the value and try again.
                if (int rc = header.Save(path, error)) {
                    fprintf(stderr, "Error %d: %s\n", rc, error.c_str());
                    PressEnter();
                    break;
                }
                fprintf(stderr, "GIF file saved\n");
                PressEnter();
                return 0;
            }
            case 'Z': return 0;
            default: break;
        }
    }
}
