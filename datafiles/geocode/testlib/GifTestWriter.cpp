// The geocode-file writer of the tests.

#include "datafiles/geocode/testlib/GifTestWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "datafiles/Db3File.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifCodecs.h"

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    std::fprintf(stderr, "GifTestWriter: %s\n", why.c_str());
    std::abort();
}

using Bytes = std::string;

void PutBE(Bytes& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void SetBE(Bytes& out, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

bool IsSigned(int type) { return type == GifFieldType_SignedInt || type == GifFieldType_SignedFixedFloat; }
bool IsNumber(int type) { return type >= GifFieldType_Int && type <= GifFieldType_SignedFixedFloat; }
int Precision(const GifTestField& f) {
    return f.type == GifFieldType_FixedFloat || f.type == GifFieldType_SignedFixedFloat ? f.precision : 0;
}

// A decimal text scaled by 10^precision, rounded half up.
int64_t ParseScaled(const std::string& text, int precision) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i) value = value * 10 + (text[i] - '0');
    int decimals = 0;
    int next = 0;
    if (i < text.size() && text[i] == '.') ++i;
    for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (decimals < precision) {
            value = value * 10 + (text[i] - '0');
            ++decimals;
        } else if (decimals == precision && next == 0) {
            next = text[i] - '0' + 1;
        }
    }
    for (; decimals < precision; ++decimals) value *= 10;
    if (next > 5) ++value;
    return negative ? -value : value;
}

struct Layout {
    const GifTestSpec& spec;
    size_t n;
    std::vector<Huffman> coders;
    std::vector<Bytes> codeTables;
    std::vector<uint32_t> widths, sizes;
    std::vector<Bytes> heaps;
    std::vector<std::vector<Bytes>> stored;  // per field, per record: the field's stored bytes

    explicit Layout(const GifTestSpec& s) : spec(s), n(s.fields.size()) {}

    uint32_t RecordCount() const {
        return std::max<uint32_t>(spec.recordCount, static_cast<uint32_t>(spec.records.size()));
    }
    std::string Text(size_t record, size_t field) const {
        if (record >= spec.records.size() || field >= spec.records[record].size()) return "";
        return spec.records[record][field];
    }

    Bytes EncodeVariable(size_t f, const std::string& text) {
        const GifTestField& field = spec.fields[f];
        std::vector<unsigned char> out(text.size() * 4 + 16);
        size_t length = 0;
        if (field.type == GifFieldType_PhoneNumList) {
            length = EncodeNumberList(out.data(), out.size(), text.c_str(), static_cast<char>(spec.flags >> 8));
        } else if (field.type == GifFieldType_VarChar) {
            // A VarChar value is stored only in its field's own code.
            if (!coders[f].Populated()) Refuse("VarChar field " + field.name + " has no code table (set ownCode)");
            length = coders[f].Compress(out.data(), text.c_str(), out.size(), true);
            if (length == 0) Refuse("VarChar value not coded: " + text);
        } else {
            bool all = true;
            int alphabet = field.type == GifFieldType_VarAlphaNum ? 0 : field.type == GifFieldType_VarNumAlpha ? 1 : 2;
            length = static_cast<size_t>(HuffmanCompress(out.data(), text.c_str(), all, alphabet) - out.data());
        }
        return Bytes(reinterpret_cast<const char*>(out.data()), length);
    }

    // The coded bytes of a fixed-width text value, unpadded.
    Bytes EncodeText(size_t f, const std::string& text) {
        const GifTestField& field = spec.fields[f];
        std::vector<unsigned char> out(text.size() * 2 + 16);
        size_t length = 0;
        if (field.type == GifFieldType_AlphaNum || field.type == GifFieldType_NumAlpha) {
            bool all = true;
            length = static_cast<size_t>(
                HuffmanCompress(out.data(), text.c_str(), all, field.type == GifFieldType_AlphaNum ? 0 : 1) -
                out.data());
        } else if (field.type == GifFieldType_Char) {
            if (coders[f].Populated()) {
                length = text.empty() ? 0 : coders[f].Compress(out.data(), text.c_str(), out.size(), true);
            } else {
                std::memcpy(out.data(), text.data(), text.size());
                length = text.size();
            }
        } else {
            Refuse("no fixed-width form for type " + std::to_string(field.type));
        }
        return Bytes(reinterpret_cast<const char*>(out.data()), length);
    }

    // A fixed-width value in w bytes.
    Bytes EncodeFixed(size_t f, const std::string& text, uint32_t w) {
        const GifTestField& field = spec.fields[f];
        if (IsNumber(field.type)) {
            Bytes out(w, '\0');
            if (text.empty()) return out;
            int64_t value = ParseScaled(text, Precision(field));
            uint64_t bits = static_cast<uint64_t>(value);
            if (value == 0) {
                if (spec.version < 3) Refuse("zero needs format version 3");
                bits = static_cast<uint64_t>(Db3File::GetZeroValue(static_cast<int>(w), IsSigned(field.type)));
            }
            SetBE(out, 0, bits, static_cast<int>(w));
            return out;
        }
        Bytes bytes = EncodeText(f, text);
        if (bytes.size() > w) Refuse("value does not fit its width: " + text);
        bytes.resize(w, '\0');
        return bytes;
    }

    // The fewest bytes that hold every value of a fixed-width field.
    uint32_t FixedWidth(size_t f) {
        const GifTestField& field = spec.fields[f];
        uint32_t w = 1;
        for (uint32_t r = 0; r < RecordCount(); ++r) {
            const std::string text = Text(r, f);
            if (IsNumber(field.type)) {
                if (text.empty()) continue;
                int64_t v = ParseScaled(text, Precision(field));
                for (;; ++w) {
                    const int bits = 8 * static_cast<int>(w);
                    const bool fits = IsSigned(field.type)
                                          ? (bits >= 64 || (v > -(int64_t(1) << (bits - 1)) && v < (int64_t(1) << (bits - 1))))
                                          : (v >= 0 && (bits >= 64 || static_cast<uint64_t>(v) < (uint64_t(1) << bits) - 1));
                    if (fits) break;
                }
            } else {
                w = std::max<uint32_t>(w, static_cast<uint32_t>(EncodeText(f, text).size()));
            }
        }
        return w;
    }

    void Build() {
        coders.resize(n);
        codeTables.resize(n);
        widths.resize(n);
        sizes.resize(n);
        heaps.resize(n);
        stored.assign(n, {});
        for (size_t f = 0; f < n; ++f) {
            const GifTestField& field = spec.fields[f];
            if (field.ownCode) {
                for (uint32_t r = 0; r < RecordCount(); ++r) coders[f].AddFrequency(Text(r, f).c_str(), true);
                coders[f].AddFrequency("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", true);
                if (!coders[f].CreateCodeTable(1)) Refuse("no code table for " + field.name);
                char table[300];
                char* end = coders[f].ExportCodeTable(table, sizeof table);
                if (!end) Refuse("code table does not export");
                codeTables[f].assign(table, end);
            }
            // Values and sizes.
            uint32_t size = 0;
            std::map<Bytes, uint32_t> heapPositions;
            std::vector<Bytes> values;
            if (IsVariableLengthType(field.type)) {
                std::vector<uint32_t> positions;
                for (uint32_t r = 0; r < RecordCount(); ++r) {
                    const std::string text = Text(r, f);
                    uint32_t position = 0;
                    if (!text.empty()) {
                        Bytes encoded = EncodeVariable(f, text);
                        auto found = heapPositions.find(encoded);
                        if (found == heapPositions.end()) {
                            position = static_cast<uint32_t>(heaps[f].size()) + 1;
                            heapPositions[encoded] = position;
                            heaps[f] += encoded;
                        } else {
                            position = found->second;
                        }
                        size = std::max<uint32_t>(size, static_cast<uint32_t>(ReadBackLength(f, encoded, text)));
                    }
                    positions.push_back(position);
                }
                widths[f] = field.width ? field.width : static_cast<uint32_t>(BytesForValue(heaps[f].size()));
                for (uint32_t p : positions) {
                    Bytes b;
                    PutBE(b, p, static_cast<int>(widths[f]));
                    values.push_back(b);
                }
            } else {
                widths[f] = field.width ? field.width : FixedWidth(f);
                for (uint32_t r = 0; r < RecordCount(); ++r) {
                    const std::string text = Text(r, f);
                    values.push_back(EncodeFixed(f, text, widths[f]));
                    size = std::max<uint32_t>(size, static_cast<uint32_t>(ReadBackLength(f, values.back(), text)));
                }
            }
            sizes[f] = field.size ? field.size : size;
            stored[f] = values;
        }
    }

    // The length of the text a value reads back as.
    size_t ReadBackLength(size_t f, const Bytes& encoded, const std::string& text) {
        const GifTestField& field = spec.fields[f];
        if (field.type == GifFieldType_PhoneNumList) {
            // The least room in which the whole list reads back (each element
            // after the first needs more than ten characters of room left).
            std::vector<char> whole(encoded.size() * 4 + 16), out(whole.size());
            auto decode = [&](std::vector<char>& into, int room) {
                DecodeNumberList(into.data(), reinterpret_cast<const unsigned char*>(encoded.data()), room,
                                 encoded.size(), static_cast<char>(spec.flags >> 8), spec.version >= 7);
                return std::string(into.data());
            };
            const std::string all = decode(whole, static_cast<int>(whole.size() - 1));
            int room = static_cast<int>(all.size());
            while (decode(out, room) != all) ++room;
            return static_cast<size_t>(room);
        }
        if (IsNumber(field.type) && !text.empty()) {
            int64_t v = ParseScaled(text, Precision(field));
            char out[64];
            return static_cast<size_t>(FormatScaledNumber(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v),
                                                          v < 0, Precision(field), out, sizeof out));
        }
        return text.size();
    }
};

struct Block {
    GifTableRef ref;
    Bytes data;
};

// Runs of equal rows: the first record (1-based) of each run and the rows.
void Runs(const std::vector<Bytes>& rows, Block& recno, Block& records, int recnoWidth) {
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0 && rows[r] == rows[r - 1]) continue;
        PutBE(recno.data, r + 1, recnoWidth);
        recno.ref.Count++;
        records.data += rows[r];
        records.ref.Count++;
    }
    recno.ref.Width = static_cast<uint32_t>(recnoWidth);
}

// Distinct non-zero rows: the table and each row's lookup number.
std::vector<uint64_t> Lookup(const std::vector<Bytes>& rows, Block& table, uint32_t width) {
    std::map<Bytes, uint64_t> numbers;
    std::vector<uint64_t> out;
    for (const Bytes& row : rows) {
        if (row.find_first_not_of('\0') == std::string::npos) {
            out.push_back(0);
            continue;
        }
        auto found = numbers.find(row);
        if (found == numbers.end()) {
            table.data += row;
            found = numbers.emplace(row, ++table.ref.Count).first;
        }
        out.push_back(found->second);
    }
    table.ref.Width = width;
    return out;
}

}  // namespace

std::string GifTestBytes(const GifTestSpec& spec) {
    Layout l(spec);
    const int v = spec.version;
    const size_t n = l.n;
    if (v < 1 || v > 10 || n > 255) Refuse("bad version or field count");
    l.Build();
    const uint32_t records = l.RecordCount();

    // Descriptors.
    Bytes head(kGifMagic, 6);
    head += Bytes(2, '\0');
    PutBE(head, records, 4);
    head.push_back(static_cast<char>(v));
    head.push_back(static_cast<char>(n));
    for (size_t f = 0; f < n; ++f) {
        const GifTestField& field = spec.fields[f];
        Bytes d;
        d.push_back(static_cast<char>(GifDescriptorLength(v, field.name.size())));
        d += field.name;
        d.push_back('\0');
        const int wide = v >= 6 ? 4 : 1;
        if (wide == 1 && (l.sizes[f] > 255 || l.widths[f] > 255)) Refuse("size or width needs version 6");
        PutBE(d, l.sizes[f], wide);
        d.push_back(static_cast<char>(field.grouping));
        PutBE(d, static_cast<uint32_t>(field.type), wide);
        d.push_back(static_cast<char>(field.aggregate));
        d.push_back(static_cast<char>(field.precision));
        PutBE(d, l.widths[f], wide);
        unsigned char p[4];
        PackFloat4(p, field.parameter);
        d.append(reinterpret_cast<const char*>(p), 4);
        d.push_back(static_cast<char>(field.dumpLevel));
        head += d;
    }
    head.resize(RoundUp4(head.size()), '\0');

    if (v == 1) {
        SetBE(head, 6, head.size(), 2);
        Bytes file = head;
        for (uint32_t r = 0; r < records; ++r)
            for (size_t f = 0; f < n; ++f) {
                if (IsVariableLengthType(spec.fields[f].type)) Refuse("version 1 has no heaps");
                file += l.stored[f][r];
            }
        return file;
    }

    // Blocks.
    Block recordRecno, recordsTable, recordLookup;
    std::vector<Block> recnos(n), ownRecords(n), lookups(n), heaps(n);
    const int recnoWidth = BytesForValue(records);
    std::vector<uint32_t> widthInRecord(n, 0);
    std::vector<std::vector<Bytes>> inRecord(n);  // the bytes each field puts in the shared row (or its own)
    for (size_t f = 0; f < n; ++f) {
        const GifTestField& field = spec.fields[f];
        std::vector<Bytes> bytes = l.stored[f];
        if (field.lookup) {
            if (spec.recordLookup) Refuse("field lookups beside a record lookup");
            std::vector<uint64_t> numbers = Lookup(bytes, lookups[f], l.widths[f]);
            const int w = BytesForValue(lookups[f].ref.Count);
            for (size_t r = 0; r < bytes.size(); ++r) {
                bytes[r].clear();
                PutBE(bytes[r], numbers[r], w);
            }
        }
        if (field.apart) {
            if (spec.recordLookup) Refuse("own tables beside a record lookup");
            Runs(bytes, recnos[f], ownRecords[f], recnoWidth);
            ownRecords[f].ref.Width = bytes.empty() ? static_cast<uint32_t>(field.lookup ? BytesForValue(lookups[f].ref.Count) : l.widths[f])
                                                    : static_cast<uint32_t>(bytes[0].size());
        } else {
            inRecord[f] = bytes;
            widthInRecord[f] = bytes.empty() ? static_cast<uint32_t>(field.lookup ? BytesForValue(lookups[f].ref.Count) : l.widths[f])
                                             : static_cast<uint32_t>(bytes[0].size());
        }
        if (IsVariableLengthType(field.type)) {
            heaps[f].data = l.heaps[f];
            heaps[f].ref.Count = static_cast<uint32_t>(l.heaps[f].size());
            heaps[f].ref.Width = 1;
        }
    }
    std::vector<Bytes> rows(records);
    uint32_t rowWidth = 0;
    for (size_t f = 0; f < n; ++f) {
        if (spec.fields[f].apart) continue;
        rowWidth += widthInRecord[f];
        for (uint32_t r = 0; r < records; ++r) rows[r] += inRecord[f][r];
    }
    if (rowWidth > 0) {
        if (spec.recordLookup) {
            std::vector<uint64_t> numbers = Lookup(rows, recordLookup, rowWidth);
            const int w = BytesForValue(recordLookup.ref.Count);
            for (uint32_t r = 0; r < records; ++r) {
                rows[r].clear();
                PutBE(rows[r], numbers[r], w);
            }
            rowWidth = static_cast<uint32_t>(w);
        }
        if (spec.runs) {
            Runs(rows, recordRecno, recordsTable, recnoWidth);
        } else {
            for (const Bytes& row : rows) recordsTable.data += row;
            recordsTable.ref.Count = records;
        }
        recordsTable.ref.Width = rowWidth;
    }

    // Meta data.
    Bytes meta;
    if (v >= 10)
        for (const std::string& m : spec.metaData)
            if (!m.empty()) meta += m + '\0';
    if (v < 10 && !spec.metaData.empty()) Refuse("meta data needs version 10");
    meta.resize(RoundUp4(meta.size()), '\0');
    if (meta.size() > 65532) Refuse("meta data too large");

    // Offsets: header, meta data, code tables, blocks.
    const size_t headerLength =
        head.size() + static_cast<size_t>(GifTailLength(v, static_cast<int>(n))) - (spec.noCrc ? 4 : 0);
    Bytes body;
    size_t at = headerLength + meta.size();
    body += meta;
    auto place = [&](size_t& offset, const char* tag, const Bytes& data) {
        size_t aligned = RoundUp4(at);
        body += Bytes(aligned - at, '\0');
        offset = aligned;
        body.append(tag, 4);
        body += data;
        at = aligned + 4 + data.size();
    };
    std::vector<size_t> codeOffsets(n, 0);
    if (v >= 8)
        for (size_t f = 0; f < n; ++f)
            if (!l.codeTables[f].empty()) place(codeOffsets[f], kGifCodeTableTag, l.codeTables[f]);
    auto placeBlock = [&](Block& b) {
        if (!b.ref.Present()) return;
        size_t offset;
        place(offset, kGifBlockTag, b.data);
        b.ref.Offset = static_cast<uint32_t>(offset);
    };
    placeBlock(recordRecno);
    for (Block& b : recnos) placeBlock(b);
    placeBlock(recordsTable);
    for (Block& b : ownRecords) placeBlock(b);
    placeBlock(recordLookup);
    for (Block& b : lookups) placeBlock(b);
    for (Block& b : heaps) placeBlock(b);

    // The tail.
    auto ref = [&](const Block& b) {
        PutBE(head, b.ref.Offset, 4);
        PutBE(head, b.ref.Count, 4);
        PutBE(head, b.ref.Width, 4);
    };
    ref(recordRecno);
    for (const Block& b : recnos) ref(b);
    ref(recordsTable);
    for (const Block& b : ownRecords) ref(b);
    ref(recordLookup);
    for (const Block& b : lookups) ref(b);
    const size_t checkPos = head.size();
    head += Bytes(4, '\0');
    PutBE(head, spec.flags, 4);
    for (const Block& b : heaps) {
        if (v >= 4)
            ref(b);
        else
            head += Bytes(12, '\0');
    }
    head.push_back(static_cast<char>(spec.gifId));
    head += Bytes(3, '\0');
    if (v >= 8)
        for (size_t f = 0; f < n; ++f) {
            PutBE(head, codeOffsets[f], 4);
            PutBE(head, l.codeTables[f].size(), 4);
        }
    if (v >= 10) {
        PutBE(head, meta.size(), 2);
        head += Bytes(2, '\0');
    }
    if (!spec.noCrc) head += Bytes(4, '\0');
    if (head.size() != headerLength) Refuse("header length differs from its plan");
    SetBE(head, 6, headerLength, 2);
    SetBE(head, checkPos, XorWords(reinterpret_cast<const unsigned char*>(head.data()), checkPos), 4);
    if (!spec.noCrc)
        SetBE(head, headerLength - 4, GifHeaderCrc(reinterpret_cast<const unsigned char*>(head.data()), headerLength - 4),
              4);
    return head + body;
}

void WriteGifTestFile(const std::string& name, const GifTestSpec& spec) {
    std::ofstream out(name + ".qzg", std::ios::binary);
    out << GifTestBytes(spec);
    if (!out) Refuse("cannot write " + name + ".qzg");
}
