// The header of a geocode file being built, its meta-data area, and the
// planning of the offsets of its code tables and blocks.

#include <clocale>
#include <cstring>
#include <ctime>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/gif/GifBuilder.h"
#include "datafiles/geocode/GifCodecs.h"

namespace {

// Appends v most significant byte first, so 0x01020304 becomes 01 02 03 04 on any host.
void Put32(std::vector<unsigned char>& h, uint32_t v) {
    for (int i = 3; i >= 0; --i) h.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Overwrites four bytes already in h, in the byte order of Put32. The caller must have appended
// them before: WriteHeader uses this to fill check words it first wrote as zeros.
void Set32(std::vector<unsigned char>& h, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A present table gets the running offset, rounded up to a multiple of 4;
// the offset then moves past its tag and entries. Every table takes 12 bytes.
void PlaceTableRef(GifTableRef& table, std::vector<unsigned char>& header, uint64_t& running) {
    if (table.Present()) {
        running = RoundUp4(running);
        table.Offset = static_cast<uint32_t>(running);
        // The 4 is the tag. From running 1001, a table of 10 bytes gets offset 1004 and leaves
        // running at 1018; the next present table then starts at 1020. An absent one leaves
        // running alone.
        running += table.Bytes() + 4;
    }
    Put32(header, table.Offset);
    Put32(header, table.Count);
    Put32(header, table.Width);
}

// Each entry that isn't empty counts its text and a terminating zero: texts of 5 and 3 bytes need
// 6 + 4 = 10, rounded up to 12. WriteMetaData has to skip the same entries, or the area won't
// match this size.
size_t MetaDataBytes(const std::vector<std::string>& metaData) {
    size_t n = 0;
    for (const std::string& m : metaData)
        if (!m.empty()) n += m.size() + 1;
    return RoundUp4(n);
}

}  // namespace

// Measures the table by exporting it into a scratch buffer; a null result from the export counts
// as 0 bytes.
int HuffmanTableBytes(const Huffman& coder) {
    char table[265];
    char* end = coder.ExportCodeTable(table, sizeof table);
    return end ? static_cast<int>(end - table) : 0;
}

// Replaces the first tag found after an entry's first '='; an entry without '=' and a tag standing
// before it are left alone.
void ExpandTodayInMetaData(std::vector<std::string>& metaData) {
    for (std::string& entry : metaData) {
        size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        size_t today = entry.find("<today>", equals);
        if (today == std::string::npos) continue;
        // Stays empty if the local time can't be had, in which case the tag is replaced by
        // nothing.
        char date[256] = "";
        time_t now = time(nullptr);
        struct tm local {};
        if (localtime_r(&now, &local)) {
            const char* old = setlocale(LC_TIME, nullptr);
            // Copied because a later setlocale call may overwrite the string it returned.
            std::string saved = old ? old : "C";
            // The empty name selects the locale of the environment, so %x gives the user's date
            // form. The setting is process-wide, hence the restore right after formatting.
            setlocale(LC_TIME, "");
            strftime(date, sizeof date, "%x", &local);
            setlocale(LC_TIME, saved.c_str());
        }
        entry.replace(today, 7, date);
    }
}

// Builds the header in memory, planning offsets into spec as it goes, and writes it in one piece
// at the current position of output. Returns 0, -75 for a header that can't be built or has
// changed length, or -80 for a failed write. With headerLength 0 the length is stored there;
// otherwise it must match.
int GifBuilder::WriteHeader(GifSpec& spec, FILE* output, int& headerLength) {
    const int v = spec.FormatVersion;
    std::vector<const GifSpecField*> grouped;
    std::vector<size_t> columns;
    for (size_t i = 0; i < spec.Fields.size(); ++i)
        if (spec.Fields[i].Grouping) {
            grouped.push_back(&spec.Fields[i]);
            // The index in spec.Fields is kept because FieldSizes is looked up by it, and the
            // planning below needs it to reach the fields for writing.
            columns.push_back(i);
        }
    const int n = static_cast<int>(grouped.size());
    // The field count is stored in one byte.
    if (n > 255) {
        WriteErrorLog("Too many fields for a GIF header");
        return -75;
    }
    // Has to come before the size is taken, since a date seldom has the length of the tag.
    ExpandTodayInMetaData(spec.MetaData);
    const size_t metaSize = v >= 10 ? MetaDataBytes(spec.MetaData) : 0;
    // The size is stored in two bytes, and 65532 is the largest multiple of 4 that fits.
    if (metaSize > 65532) {
        WriteErrorLog(StringPrintf("Meta data of %zd bytes too large for a GIF header", metaSize));
        return -75;
    }
    spec.MetaDataSize = static_cast<int>(metaSize);

    std::vector<unsigned char> h(kGifMagic, kGifMagic + 6);
    // Bytes 6 and 7 are held for the header length, known only at the end.
    h.push_back(0);
    h.push_back(0);
    Put32(h, static_cast<uint32_t>(spec.ArfRecordCount));
    h.push_back(static_cast<unsigned char>(v));
    h.push_back(static_cast<unsigned char>(n));
    for (int k = 0; k < n; ++k) {
        const GifSpecField& f = *grouped[static_cast<size_t>(k)];
        const size_t i = columns[static_cast<size_t>(k)];
        const std::string& name = f.OutputName;
        const int length = GifDescriptorLength(v, name.size());
        if (length > 255) {
            WriteErrorLog("Field name too long for a GIF header: " + name);
            return -75;
        }
        uint32_t size = static_cast<uint32_t>(std::max(i < spec.FieldSizes.size() ? spec.FieldSizes[i] : 0, f.MaxValueLength));
        h.push_back(static_cast<unsigned char>(length));
        h.insert(h.end(), name.begin(), name.end());
        h.push_back(0);
        // Four bytes from version 6 on; before that a single byte, where a value such as 300 is
        // stored as 255.
        auto item = [&](uint32_t value) {
            if (v >= 6)
                Put32(h, value);
            else
                h.push_back(static_cast<unsigned char>(value > 255 ? 255 : value));
        };
        item(size);
        h.push_back(static_cast<unsigned char>(f.Grouping));
        item(static_cast<uint32_t>(f.Type));
        h.push_back(static_cast<unsigned char>(f.Aggregate));
        h.push_back(static_cast<unsigned char>(f.Precision));
        item(static_cast<uint32_t>(f.Width));
        unsigned char parameter[4];
        PackFloat4(parameter, f.AggregateParameter);
        h.insert(h.end(), parameter, parameter + 4);
        h.push_back(static_cast<unsigned char>(f.DumpLevel));
    }
    while (h.size() % 4) h.push_back(0);

    if (v >= 2) {
        const size_t tailLength = static_cast<size_t>(GifTailLength(v, n));
        // Offsets count from the start of the file, so planning begins past the whole header and
        // the meta data. The tail isn't appended yet: its computed length must equal what follows,
        // or every offset is shifted.
        uint64_t running = h.size() + tailLength + metaSize;
        for (size_t k = 0; k < grouped.size(); ++k) {
            GifSpecField& f = spec.Fields[columns[k]];
            // Cleared first, so that a repeated call keeps no offset from an earlier plan.
            f.CodeTableOffset = f.CodeTableSize = 0;
            if (v >= 8 && HasOwnCodeTableType(f.Type) && f.Coder.Populated()) {
                running = RoundUp4(running);
                f.CodeTableOffset = static_cast<uint32_t>(running);
                f.CodeTableSize = static_cast<uint32_t>(HuffmanTableBytes(f.Coder));
                running += f.CodeTableSize + 4;
            }
        }
        const size_t tail = h.size();
        // The order of these calls fixes both the order of the references in the header and that
        // of the tables in the file, after the code tables.
        PlaceTableRef(spec.RecordRecnoTable, h, running);
        for (size_t k = 0; k < grouped.size(); ++k) PlaceTableRef(spec.Fields[columns[k]].RecnoTable, h, running);
        PlaceTableRef(spec.RecordsTable, h, running);
        for (size_t k = 0; k < grouped.size(); ++k) PlaceTableRef(spec.Fields[columns[k]].RecordsTable, h, running);
        PlaceTableRef(spec.RecordLookupTable, h, running);
        for (size_t k = 0; k < grouped.size(); ++k) PlaceTableRef(spec.Fields[columns[k]].LookupTable, h, running);
        const size_t checkAt = h.size();
        // Three references for the file and three for each field, 12 bytes apiece: two fields give
        // 9 * 12 = 108, which is 36 * 2 + 36.
        if (checkAt - tail != static_cast<size_t>(36 * n + 36))
            WriteErrorLog(StringPrintf("System error. Extra header size is %zd but expecting %d", checkAt - tail + 4,
                                       36 * n + 40));
        // Held for the XOR check of all bytes before it.
        Put32(h, 0);
        Put32(h, spec.GifFlags);
        for (size_t k = 0; k < grouped.size(); ++k) PlaceTableRef(spec.Fields[columns[k]].VarLenTable, h, running);
        h.push_back(static_cast<unsigned char>(spec.GifId));
        h.push_back(0);
        h.push_back(0);
        h.push_back(0);
        if (v >= 8)
            for (size_t k = 0; k < grouped.size(); ++k) {
                Put32(h, spec.Fields[columns[k]].CodeTableOffset);
                Put32(h, spec.Fields[columns[k]].CodeTableSize);
            }
        if (v >= 10) {
            h.push_back(static_cast<unsigned char>(metaSize >> 8));
            h.push_back(static_cast<unsigned char>(metaSize));
            h.push_back(0);
            h.push_back(0);
        }
        // Held for the CRC, the last word of the header.
        Put32(h, 0);
        if (h.size() > 65535) {
            WriteErrorLog(StringPrintf("System error. Header size is %zd but expecting maximum 65535", h.size()));
            return -75;
        }
        // The order matters: the length lies within the bytes the XOR covers, and the CRC covers
        // both the length and the XOR word.
        h[6] = static_cast<unsigned char>(h.size() >> 8);
        h[7] = static_cast<unsigned char>(h.size());
        Set32(h, checkAt, XorWords(h.data(), checkAt));
        Set32(h, h.size() - 4, GifHeaderCrc(h.data(), h.size() - 4));
    } else {
        h[6] = static_cast<unsigned char>(h.size() >> 8);
        h[7] = static_cast<unsigned char>(h.size());
    }
    if (fwrite(h.data(), 1, h.size(), output) != h.size()) {
        perror("fwrite");
        return -80;
    }
    const int length = static_cast<int>(h.size());
    if (headerLength == 0) {
        headerLength = length;
    } else if (headerLength != length) {
        WriteErrorLog(StringPrintf("Header size is %d but expected %d", length, headerLength));
        return -75;
    }
    return 0;
}

// Relies on WriteHeader having set MetaDataSize and expanded the entries. The planned offsets
// place this area directly after the header.
int GifBuilder::WriteMetaData(GifSpec& spec, FILE* output) {
    // Zero-filled, so the padding after the last entry is written as zeros.
    std::vector<char> area(static_cast<size_t>(spec.MetaDataSize), 0);
    size_t at = 0;
    for (const std::string& m : spec.MetaData) {
        if (m.empty() || spec.FormatVersion < 10) continue;
        // Fails with -83, before anything is written, if the entries have outgrown the size
        // recorded in the header.
        if (at + m.size() + 1 > area.size()) {
            fprintf(stderr, "\nMeta Data Size incorrect %d\n", spec.MetaDataSize);
            return -83;
        }
        std::memcpy(area.data() + at, m.c_str(), m.size() + 1);
        at += m.size() + 1;
    }
    if (!area.empty() && fwrite(area.data(), 1, area.size(), output) != area.size()) {
        perror("fwrite");
        return -80;
    }
    return 0;
}
