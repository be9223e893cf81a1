/*
 * Db3Build assembles the whole file in memory and returns its bytes. It encodes the records first,
 * since that fills the lookup blocks whose sizes the descriptors state, then builds the header
 * once with zero positions to learn its length, places the blocks behind the header and the
 * meta-data, and builds the header again with the real positions. Db3Integer and Db3Text make the
 * cells that go into the records, and Db3HuffmanTable makes the bytes for a field's huffmanTable.
 * Cells are copied unchecked, so they must already fit the type and width of their field.
 */
#pragma once

// A small QZDB3 writer for test fixtures: it lays out the header, the field
// descriptors, the meta-data and the data blocks from values that the test
// has already encoded in each field's value coding.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/checksums/CRC.h"
#include "datafiles/Huffman.h"

// The type number steers the layout: 2 and 4 hold signed integers, 5 is text of a fixed width, and
// 6 is text of varying length.
struct Db3TestField {
    std::string name;
    int type = 1;
    unsigned maxLength = 10;
    unsigned padWidth = 0;
    unsigned digits = 0;
    unsigned decimals = 0;
    // Bytes of one stored value for types up to 5. In a lookup block it is also the entry size
    // that turns the block's length into an entry number, so there it must not be 0 and cells must
    // have exactly this length.
    unsigned width = 4;
    int64_t base = 0;
    std::string huffmanTable;  // exported code table; empty for none
    bool lookup = false;
    // The index written into the record has this many bytes and loses its higher ones beyond that:
    // with 1, the largest index that survives is 255.
    unsigned lookupIndexWidth = 2;
};

inline Db3TestField Db3Field_(const char* name, int type, unsigned maxLength, unsigned padWidth = 0,
                              unsigned digits = 0, unsigned decimals = 0, unsigned width = 4, int64_t base = 0)
{
    Db3TestField f;
    f.name = name;
    f.type = type;
    f.maxLength = maxLength;
    f.padWidth = padWidth;
    f.digits = digits;
    f.decimals = decimals;
    f.width = width;
    f.base = base;
    return f;
}

struct Db3TestOptions {
    std::string name = "TestDb";
    unsigned id = 7;
    bool presenceMap = false;
    bool fixedSize = false;
    bool headerCheck = true;  // meta-data length and header check
    std::vector<std::string> metaData;
};

// A value in its field's inline coding; nullopt for a field absent from the
// record (presence map).
typedef std::optional<std::string> Db3Cell;

// Writes the lowest width bytes of v, highest first: 0x1234 in 4 bytes gives 00 00 12 34, in 1
// byte just 34. The width may be at most 8, as a longer shift of a 64-bit value is undefined.
inline std::string Db3BigEndian(uint64_t v, unsigned width)
{
    std::string s(width, '\0');
    for (unsigned i = 0; i < width; ++i)
        s[width - 1 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The stored form of an integer value v of the field (v - base, or the zero marker).
inline std::string Db3Integer(const Db3TestField& f, int64_t v)
{
    bool isSigned = f.type == 2 || f.type == 4;
    // A value equal to the base would be stored as zeros, which is what Db3Build writes for an
    // absent cell, so a marker takes its place. With width 2 it is 0x8000 for signed types and
    // 0xFFFF otherwise; width 8 has its own case because a shift by 64 is undefined. With type 1,
    // width 2 and base 100, the value 103 is stored as 0003 and 100 as FFFF.
    uint64_t marker = isSigned ? (1ull << (8 * f.width - 1)) : (f.width == 8 ? ~0ull : (1ull << (8 * f.width)) - 1);
    uint64_t stored = v == f.base ? marker : static_cast<uint64_t>(v - f.base);
    return Db3BigEndian(stored, f.width);
}

inline std::string Db3Text(const Db3TestField& f, const Huffman* coder, const std::string& text)
{
    // Fixed-width text fills exactly width bytes. Without a coder, "ab" in width 4 is followed by
    // two zero bytes, while "abcdef" is cut to "abcd" and has no terminator.
    if (f.type == 5) {
        std::string out(f.width, '\0');
        if (coder)
            coder->Compress(reinterpret_cast<unsigned char*>(out.data()), text.c_str(), f.width, false);
        else
            out.replace(0, std::min<size_t>(text.size(), f.width), text.substr(0, f.width));
        return out;
    }
    if (coder) {
        std::string out(text.size() * 3 + 8, '\0');
        size_t n = coder->Compress(reinterpret_cast<unsigned char*>(out.data()), text.c_str(), out.size(), true);
        out.resize(n);
        return out;
    }
    return text + std::string(1, '\0');
}

inline std::string Db3Build(const std::vector<Db3TestField>& fields, const std::vector<std::vector<Db3Cell>>& records,
                            const Db3TestOptions& options)
{
    const size_t F = fields.size();
    // One bit per field, rounded up to whole bytes: 9 fields take 2 bytes.
    const unsigned P = options.presenceMap ? static_cast<unsigned>((F + 7) / 8) : 0;

    // Lookup blocks and the records' bytes.
    std::vector<std::string> lookups(F);
    std::vector<std::map<std::string, uint64_t>> lookupIndex(F);
    std::vector<std::string> recordBytes;
    // A variable-length text field in a lookup block reads its longest entry.
    std::vector<unsigned> widths;
    for (const Db3TestField& f : fields)
        widths.push_back(f.type == 6 && f.lookup ? 1 : f.width);
    for (const auto& rec : records) {
        std::string bytes(P, '\0');
        for (size_t i = 0; i < F; ++i) {
            // A record may be shorter than the field list; its missing cells count as absent. The
            // conditional yields a temporary, which the reference keeps alive for this pass of the
            // loop.
            const Db3Cell& cell = i < rec.size() ? rec[i] : Db3Cell();
            if (!cell) {
                // With a presence map the clear bit says enough and no bytes follow. Without one,
                // zeros hold the field's place, a single zero byte being an empty terminated text.
                if (!P)
                    bytes += std::string(fields[i].type <= 5 ? fields[i].width : 1, '\0');
                continue;
            }
            // Field 0 is the highest bit of the first byte; field 9 sets 0x40 in the second.
            if (P)
                bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
            if (!fields[i].lookup) {
                bytes += *cell;
                continue;
            }
            // Equal cells share one entry, so a repeated value adds its index but nothing to the
            // block.
            auto it = lookupIndex[i].find(*cell);
            uint64_t k;
            if (it != lookupIndex[i].end()) {
                k = it->second;
            } else {
                // Text of varying length is found by its byte offset in the block, counted from 0;
                // other types by an entry number counted from 1. With width 4, a block of 8 bytes
                // gives the next value number 3. This has to be taken before the cell is appended.
                k = fields[i].type == 6 ? lookups[i].size() : lookups[i].size() / fields[i].width + 1;
                lookups[i] += *cell;
                lookupIndex[i][*cell] = k;
                if (fields[i].type == 6)
                    widths[i] = std::max<unsigned>(widths[i], static_cast<unsigned>(cell->size()));
            }
            bytes += Db3BigEndian(k, fields[i].lookupIndexWidth);
        }
        recordBytes.push_back(bytes);
    }

    // The header without positions, to learn its length.
    auto descriptor = [](const Db3TestField& f, unsigned width, uint64_t huffPos, uint64_t lookPos, uint32_t lookLen) {
        std::string d = f.name + std::string(1, '\0');
        d += Db3BigEndian(static_cast<uint64_t>(f.type), 2) + Db3BigEndian(f.maxLength, 4);
        d += static_cast<char>(f.padWidth);
        d += static_cast<char>(f.digits);
        d += static_cast<char>(f.decimals);
        d += Db3BigEndian(width, 2) + Db3BigEndian(static_cast<uint64_t>(f.base), 8);
        d += Db3BigEndian(huffPos, 8) + Db3BigEndian(f.huffmanTable.size(), 2);
        d += static_cast<char>(f.lookup ? f.lookupIndexWidth : 0);
        d += Db3BigEndian(lookPos, 8) + Db3BigEndian(lookLen, 4);
        // The leading length byte counts itself: a name of 4 letters gives 4 + 1 + 42 + 1 = 48.
        // Names must be short enough to keep the sum within 255. Positions take 8 bytes whatever
        // their value, which is why a header built with zeros has the final length.
        return std::string(1, static_cast<char>(d.size() + 1)) + d;
    };
    auto buildHeader = [&](const std::vector<uint64_t>& huffPos, const std::vector<uint64_t>& lookPos,
                           uint64_t offsetPos, unsigned bits, uint64_t dataPos, uint32_t fixed, uint16_t metaLength) {
        // The count of 6 takes in the terminating zero of the tag. "LL" holds the place of the
        // header length, filled in at bytes 6 and 7 once the rest is there.
        std::string h = std::string("QZDB3", 6) + "LL";
        h += Db3BigEndian(records.size(), 4) + Db3BigEndian(1, 2) + Db3BigEndian(0, 4) + Db3BigEndian(options.id, 4);
        h += options.name + std::string(1, '\0');
        h += '\0';
        h += static_cast<char>(P);
        h += static_cast<char>(F);
        for (size_t i = 0; i < F; ++i)
            h += descriptor(fields[i], widths[i], huffPos[i], lookPos[i], static_cast<uint32_t>(lookups[i].size()));
        h += Db3BigEndian(offsetPos, 8) + static_cast<char>(bits) + Db3BigEndian(dataPos, 8) + Db3BigEndian(fixed, 4);
        while (h.size() % 4)
            h += '\0';
        // The check bytes are appended as a placeholder now, so that the length counts them too.
        // The meta-data length has 2 bytes, which limits all the meta-data to 65535 bytes.
        if (options.headerCheck)
            h += Db3BigEndian(metaLength, 2) + std::string(2, '\0') + "CCCC";
        std::string len = Db3BigEndian(h.size(), 2);
        h[6] = len[0];
        h[7] = len[1];
        if (options.headerCheck) {
            // The CRC covers everything before its own four bytes, including the length, so the
            // length must be patched in first.
            CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
            unsigned v = crc.crctablefast(reinterpret_cast<const unsigned char*>(h.data()), h.size() - 4);
            h.replace(h.size() - 4, 4, Db3BigEndian(v, 4));
        }
        return h;
    };

    std::string meta;
    for (const std::string& m : options.metaData)
        meta += m + std::string(1, '\0');
    std::vector<uint64_t> zeros(F, 0);
    // The arguments do not change the length, so zeros serve for this first pass.
    const size_t headerLength = buildHeader(zeros, zeros, 0, 0, 0, 0, 0).size();

    // Blocks after the header and the meta-data.
    uint64_t pos = headerLength + meta.size();
    std::string blocks;
    std::vector<uint64_t> huffPos(F, 0), lookPos(F, 0);
    for (size_t i = 0; i < F; ++i) {
        if (!fields[i].huffmanTable.empty()) {
            // Positions count from the start of the file and point at the block's four-letter tag,
            // not at the content behind it.
            huffPos[i] = pos + blocks.size();
            blocks += "QzHu" + fields[i].huffmanTable;
        }
        if (fields[i].lookup) {
            lookPos[i] = pos + blocks.size();
            blocks += "QzLo" + lookups[i];
        }
    }
    uint32_t fixed = 0;
    uint64_t offsetPos = 0;
    unsigned bits = 0;
    std::string data;
    // Records of equal size need no offset table: each is padded with zeros to the longest, and
    // the offset position and bit count stay 0 in the header.
    if (options.fixedSize) {
        for (const std::string& r : recordBytes)
            fixed = std::max<uint32_t>(fixed, static_cast<uint32_t>(r.size()));
        for (const std::string& r : recordBytes)
            data += r + std::string(fixed - r.size(), '\0');
    } else {
        std::vector<uint64_t> offsets;
        for (const std::string& r : recordBytes) {
            // Offsets count from the first record, behind the tag of the data block.
            offsets.push_back(data.size());
            data += r;
        }
        // Offsets never decrease, so the last one decides how many bits each entry gets, with 1 as
        // the minimum. For offsets 0, 20 and 40 that is 6 bits, and the table takes (3 * 6 + 7) /
        // 8 = 3 bytes.
        uint64_t largest = offsets.empty() ? 0 : offsets.back();
        bits = 1;
        while ((largest >> bits) != 0)
            ++bits;
        std::string table((offsets.size() * bits + 7) / 8, '\0');
        for (size_t i = 0; i < offsets.size(); ++i)
            for (unsigned b = 0; b < bits; ++b)
                if ((offsets[i] >> (bits - 1 - b)) & 1) {
                    // Entries are packed without gaps, highest bit first; with 6 bits, entry 1
                    // starts at bit 6 of the first byte.
                    size_t bit = i * bits + b;
                    table[bit / 8] = static_cast<char>(table[bit / 8] | (0x80 >> (bit % 8)));
                }
        offsetPos = pos + blocks.size();
        blocks += "QzPo" + table;
    }
    uint64_t dataPos = pos + blocks.size();
    blocks += "QzVa" + data;
    return buildHeader(huffPos, lookPos, offsetPos, bits, dataPos, fixed, static_cast<uint16_t>(meta.size())) + meta +
           blocks;
}

// Exports a Huffman code built from the texts (with their terminators).
inline std::string Db3HuffmanTable(Huffman& coder, const std::vector<std::string>& texts, int flags = 1)
{
    // Frequencies must be complete before the code is made from them. The coder then holds that
    // code, so the same object can be handed to Db3Text.
    for (const std::string& t : texts)
        coder.AddFrequency(t.c_str(), true);
    coder.CreateCodeTable(flags);
    char table[265];
    char* end = coder.ExportCodeTable(table, sizeof(table));
    // A null end from the export gives an empty string, which Db3Build takes as a field without a
    // table.
    return std::string(table, end ? end : table);
}
