/*
 * Tests the database reader against files that Db3Build assembles in memory and TestScratch writes
 * to a scratch directory. Sample supplies the field definitions, the encoded cells and the texts
 * they must decode to, and ExpectRecords compares those texts with what an opened database
 * returns. The damage tests start from a good image, change chosen bytes at offsets worked out by
 * DescriptorOffset, and call Reseal when the header check must still match, so that the intended
 * error is reached. The remaining tests cover exact byte values, reopening, threads sharing one
 * database and a file that shrinks while mapped.
 */
#include "datafiles/Db3File.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ByteOrder.h"
#include "common/checksums/CRC.h"
#include "datafiles/testlib/Db3Writer.h"
#include "common/TestScratch.h"

namespace {

// A database with every field type, Huffman codes, lookups and meta-data.
struct Sample {
    std::vector<Db3TestField> fields;
    // Outer index is the record, inner index the field in the order of fields; texts uses the same
    // indexes, so the three vectors must stay in step.
    std::vector<std::vector<Db3Cell>> cells;
    std::vector<std::vector<std::string>> texts;  // what the reader must give back
    // Filled by Db3HuffmanTable before any cell is encoded: the table stored in the file and the
    // codes used by Db3Text must come from the same coder.
    Huffman streetCode, nameCode;

    Sample()
    {
        const std::vector<std::string> streets = {"MAIN STREET", "HIGH STREET", "STATION ROAD", "MAIN ROAD"};
        const std::vector<std::string> names = {"ALPHA", "BETA", "GAMMA", "DELTA"};
        std::string streetTable = Db3HuffmanTable(streetCode, streets);
        std::string nameTable = Db3HuffmanTable(nameCode, names);
        // After the name and the type comes the maximum length, then the pad width; the last three
        // numbers are decimals, stored width in bytes and base. The largest Id is 100000 + 39 * 37
        // = 101443, so only differences up to 1443 have to fit the three bytes.
        Db3TestField id = Db3Field_("Id", 1, 6, 6, 6, 0, 3, 100000);
        Db3TestField level = Db3Field_("Level", 2, 4, 0, 3, 0, 1, 0);
        Db3TestField price = Db3Field_("Price", 3, 8, 0, 6, 2, 4, 0);
        Db3TestField lat = Db3Field_("Lat", 4, 12, 0, 9, 6, 4, -33000000);
        Db3TestField name = Db3Field_("Name", 5, 8, 0, 0, 0, 4);
        name.huffmanTable = nameTable;
        // Fixed text without a Huffman table: the longest value, "C39", leaves half of the six
        // bytes unused, and the reader must not return that filler.
        Db3TestField code = Db3Field_("Code", 5, 6, 0, 0, 0, 6);
        Db3TestField street = Db3Field_("Street", 6, 20);
        street.huffmanTable = streetTable;
        street.lookup = true;
        street.lookupIndexWidth = 1;
        Db3TestField note = Db3Field_("Note", 6, 30);
        // A lookup over plain integers, next to Street, which combines a lookup with Huffman text.
        // Both repeat a few values over the 40 records, so many records share one lookup entry.
        Db3TestField kind = Db3Field_("Kind", 1, 3, 0, 3, 0, 2, 0);
        kind.lookup = true;
        fields = {id, level, price, lat, name, code, street, note, kind};
        for (int r = 0; r < 40; ++r) {
            int64_t idValue = 100000 + r * 37;
            // Runs through -2 to 2, so both negative numbers and a true zero occur. A true zero
            // must come back as "0", while stored zero bytes mean an empty value.
            int64_t levelValue = r % 5 - 2;
            int64_t priceValue = r * 125;
            int64_t latValue = -33000000 - r * 1001;
            std::string n = names[r % 4], c = "C" + std::to_string(r), s = streets[r % 4];
            // Empty for r = 0, 3, 6 and so on. With a presence map this gives records that lack a
            // field, and in the other layouts an empty variable text.
            std::string text = r % 3 ? "note " + std::to_string(r) : "";
            int64_t kindValue = 10 + r % 3;
            cells.push_back({Db3Integer(id, idValue), Db3Integer(level, levelValue), Db3Integer(price, priceValue),
                             Db3Integer(lat, latValue), Db3Text(name, &nameCode, n), Db3Text(code, nullptr, c),
                             Db3Text(street, &streetCode, s), Db3Text(note, nullptr, text),
                             Db3Integer(kind, kindValue)});
            // Builds the expected decimal text from the scaled integer, independently of the
            // reader. The sign is split off first so that zeros are inserted after it, and padding
            // leaves at least one digit before the point: 0 with two places becomes "000" and then
            // "0.00", while -33001001 with six places gives "-33.001001".
            auto decimal = [](int64_t v, int places) {
                std::string sign = v < 0 ? "-" : "";
                std::string d = std::to_string(v < 0 ? -v : v);
                while (static_cast<int>(d.size()) <= places)
                    d.insert(0, "0");
                return sign + d.substr(0, d.size() - places) + "." + d.substr(d.size() - places);
            };
            texts.push_back({std::to_string(idValue), std::to_string(levelValue), decimal(priceValue, 2),
                             decimal(latValue, 6), n, c, s, text, std::to_string(kindValue)});
        }
    }
};

void ExpectRecords(Db3File& db, const Sample& s)
{
    // One holder serves all records on purpose: a value left over from the record before would
    // show, for example "note 2" where the fourth record has an empty note.
    Db3RecordHolder holder;
    for (size_t r = 0; r < s.texts.size(); ++r) {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(db.ReadRecord(static_cast<int>(r) + 1, holder), 0) << r;
        ASSERT_EQ(holder.FieldCount(), s.fields.size());
        for (size_t f = 0; f < s.fields.size(); ++f)
            EXPECT_EQ(std::string(holder[static_cast<int>(f) + 1]), s.texts[r][f]) << r << " " << s.fields[f].name;
    }
}

// Recomputes the header check after a change to the header.
void Reseal(std::string& bytes)
{
    // Bytes 6 and 7 hold the header length, and the last four bytes of the header are the check,
    // which covers everything before them. The length must therefore be intact when this runs. The
    // parameters are those of the common reflected CRC-32.
    size_t h = ReadBigEndian16(reinterpret_cast<const unsigned char*>(bytes.data()) + 6);
    CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
    unsigned v = crc.crctablefast(reinterpret_cast<const unsigned char*>(bytes.data()), h - 4);
    bytes.replace(h - 4, 4, Db3BigEndian(v, 4));
}

// The offset of field i's descriptor in the header.
size_t DescriptorOffset(const std::string& bytes, int i)
{
    // The zero-terminated database name starts here. For "TestDb" the terminator is at 28, so the
    // first descriptor is at 32.
    size_t p = 22;
    while (bytes[p])
        ++p;
    p += 4;  // terminator, level, presence-map length, field count
    for (int k = 0; k < i; ++k)
        p += static_cast<unsigned char>(bytes[p]);
    return p;
}

}  // namespace

TEST(Db3File, RoundTripInEveryLayout)
{
    TestScratch dir;
    Sample s;
    for (int layout = 0; layout < 4; ++layout) {
        Db3TestOptions options;
        // Bit 0 of the layout selects fixed-size records and bit 1 the presence map, so 0 to 3
        // cover the four combinations.
        options.fixedSize = layout & 1;
        options.presenceMap = layout & 2;
        options.metaData = {"Built by test", "", "second"};
        std::string path = dir.Write("all" + std::to_string(layout) + ".qzdb", Db3Build(s.fields, s.cells, options));
        for (OpenPafType type : {OpenPafType_Disk, OpenPafType_Memory, OpenPafType_Mapped}) {
            Db3File db;
            char error[256];
            ASSERT_EQ(db.Open(path.c_str(), type, error, sizeof(error)), 0) << error;
            EXPECT_EQ(db.RecordCount(), 40u);
            EXPECT_EQ(db.FieldCount(), 9u);
            EXPECT_STREQ(db.DatabaseName(), "TestDb");
            EXPECT_EQ(db.DatabaseId(), 7u);
            // The empty entry written between the two texts is dropped by the reader.
            EXPECT_EQ(db.MetaData(), (std::vector<std::string>{"Built by test", "second"}));
            // Field names match without regard to case, and numbers start at 1, which leaves 0
            // free to mean not found.
            EXPECT_EQ(db.FieldIndex("street"), 7u);
            EXPECT_EQ(db.FieldIndex("nothing"), 0u);
            EXPECT_STREQ(db.FieldName(2), "Level");
            EXPECT_STREQ(db.FieldName(10), "");
            EXPECT_EQ(db.FieldType(7), 6u);
            EXPECT_EQ(db.FieldSize(8), 30u);
            EXPECT_EQ(db.FieldSize(0), 0u);
            EXPECT_EQ(db.FieldNames().size(), 9u);
            ExpectRecords(db, s);
            Db3RecordHolder holder;
            EXPECT_EQ(db.ReadRecord(0, holder), ERR_DB3_RECORD_RANGE);
            EXPECT_EQ(db.ReadRecord(41, holder), ERR_DB3_RECORD_RANGE);
            EXPECT_STREQ(holder[0], "");
            EXPECT_STREQ(holder[99], "");
        }
    }
}

TEST(Db3File, IntegerAndDecimalCoding)
{
    TestScratch dir;
    Db3TestField base1000 = Db3Field_("B", 1, 8, 0, 4, 0, 2, 1000);
    Db3TestField u1 = Db3Field_("U", 1, 3, 0, 3, 0, 1, 50);
    Db3TestField s1 = Db3Field_("S", 2, 4, 0, 3, 0, 1, 50);
    Db3TestField dec = Db3Field_("D", 4, 8, 0, 3, 2, 2, 0);
    Db3TestField padded = Db3Field_("P", 2, 4, 4, 3, 0, 1, 0);
    Db3TestField wide = Db3Field_("W", 1, 20, 0, 20, 0, 8, 0);
    std::vector<Db3TestField> fields = {base1000, u1, s1, dec, padded, wide};
    // Gives the stored bytes directly instead of going through Db3Integer, so the test can place
    // empty values and zero markers itself.
    auto raw = [](uint64_t v, unsigned w) { return Db3Cell(Db3BigEndian(v, w)); };
    std::vector<std::vector<Db3Cell>> cells = {
        {raw(0, 2), raw(0, 1), raw(0, 1), raw(5, 2), raw(7, 1), raw(~0ull - 1, 8)},
        {raw(5, 2), raw(255, 1), raw(0x80, 1), raw(123, 2), raw(0xFB, 1), raw(~0ull, 8)},
        {raw(0xFFFF, 2), raw(254, 1), raw(0xFF, 1), raw(0xFFFB, 2), raw(0x80, 1), raw(1, 8)},
    };
    // A stored 0 is an empty value where the base is not needed, and other values are added to the
    // base: 5 + 1000 = 1005, 254 + 50 = 304, and 0xFF as signed -1 + 50 = 49. Padding goes in
    // front of the sign, so 0xFB, which is -5, becomes "00-5". In the eight-byte field all ones is
    // the marker, so the largest value that can be stored is one less than that.
    const std::vector<std::vector<std::string>> expected = {
        {"", "", "", "0.05", "0007", "18446744073709551614"},
        {"1005", "50", "50", "1.23", "00-5", "0"},  // zero markers give the base
        {"1000", "304", "49", "-0.05", "0000", "1"},
    };
    std::string path = dir.Write("ints.qzdb", Db3Build(fields, cells, {}));
    Db3File db;
    ASSERT_EQ(db.Open(path.c_str(), OpenPafType_Disk), 0);
    Db3RecordHolder holder;
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(db.ReadRecord(static_cast<int>(r) + 1, holder), 0);
        for (size_t f = 0; f < fields.size(); ++f)
            EXPECT_EQ(std::string(holder[static_cast<int>(f) + 1]), expected[r][f]) << r << " " << f;
    }
    // The marker is the highest unsigned or the lowest signed value of the width. For eight
    // unsigned bytes all ones appears as -1 in the int64_t result, and a width above eight gives
    // 0.
    EXPECT_EQ(Db3File::GetZeroValue(1, false), 255);
    EXPECT_EQ(Db3File::GetZeroValue(1, true), -128);
    EXPECT_EQ(Db3File::GetZeroValue(8, false), -1);
    EXPECT_EQ(Db3File::GetZeroValue(8, true), INT64_MIN);
    EXPECT_EQ(Db3File::GetZeroValue(9, true), 0);
}

TEST(Db3File, TextEdgeCases)
{
    TestScratch dir;
    Huffman coder;
    std::string table = Db3HuffmanTable(coder, {"ABAB", "BA"});
    Db3TestField fixed = Db3Field_("F", 5, 8, 0, 0, 0, 1);
    fixed.huffmanTable = table;
    // ABAB with A and B of two bits or less fits one byte exactly.
    std::string code = Db3Text(fixed, &coder, "ABAB");
    // Guards the premise of the test: the code must fill the one-byte field, so that decoding has
    // to stop at the field width with the next field directly behind it.
    ASSERT_EQ(code.size(), 1u);
    Db3TestField raw = Db3Field_("R", 5, 3, 0, 0, 0, 3);
    // "XYZ" takes all three bytes of its field and leaves no room for a terminator, so the reader
    // has to add one itself.
    std::vector<std::vector<Db3Cell>> cells = {{code, std::string("XYZ")}};
    std::string path = dir.Write("text.qzdb", Db3Build({fixed, raw}, cells, {}));
    Db3File db;
    ASSERT_EQ(db.Open(path.c_str(), OpenPafType_Memory), 0);
    Db3RecordHolder holder;
    ASSERT_EQ(db.ReadRecord(1, holder), 0);
    EXPECT_STREQ(holder[1], "ABAB");
    EXPECT_STREQ(holder[2], "XYZ");
}

TEST(Db3File, PathsHeadersAndMetaData)
{
    TestScratch dir;
    Sample s;
    Db3TestOptions plain;
    plain.headerCheck = false;
    plain.name = std::string(200, 'N');
    std::string path = dir.Write("plain.QZDB", Db3Build(s.fields, s.cells, plain));
    Db3File db;
    // The extension in any case is kept; without it, ".qzdb" is added.
    ASSERT_EQ(db.Open(path.c_str(), OpenPafType_Disk), 0);
    // The name buffer has 128 bytes, so a name of 200 characters is cut to 127 plus the
    // terminator. This file also has no header check and must open all the same.
    EXPECT_EQ(std::string(db.DatabaseName()), std::string(127, 'N'));
    EXPECT_TRUE(db.MetaData().empty());
    ExpectRecords(db, s);

    Db3TestOptions withMeta;
    withMeta.metaData = {"first"};
    dir.Write("meta.qzdb", Db3Build(s.fields, s.cells, withMeta));
    ASSERT_EQ(db.Open(dir.Path("meta").c_str(), OpenPafType_Disk), 0);
    EXPECT_EQ(db.MetaData(), std::vector<std::string>{"first"});
    withMeta.metaData = {"other"};
    dir.Write("meta2.qzdb", Db3Build(s.fields, s.cells, withMeta));
    // Opened again without a Close in between: the meta-data must be replaced, not added to that
    // of the earlier file.
    ASSERT_EQ(db.Open(dir.Path("meta2").c_str(), OpenPafType_Disk), 0);
    EXPECT_EQ(db.MetaData(), std::vector<std::string>{"other"});
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.RecordCount(), 0u);
    EXPECT_STREQ(db.DatabaseName(), "");

    char error[256];
    EXPECT_EQ(db.Open(dir.Path("missing").c_str(), OpenPafType_Disk, error, sizeof(error)), ERR_FILEREADING_OPEN);
    // The message names the path after the extension was added, which shows the file that was
    // really looked for.
    EXPECT_NE(std::string(error).find("missing.qzdb"), std::string::npos);
}

TEST(Db3File, DamagedFiles)
{
    TestScratch dir;
    Sample s;
    const std::string good = Db3Build(s.fields, s.cells, {});
    const size_t h = ReadBigEndian16(reinterpret_cast<const unsigned char*>(good.data()) + 6);
    const size_t streetDesc = DescriptorOffset(good, 6);
    // Offsets of members within a descriptor "Street": length byte, name.
    const size_t streetType = streetDesc + 1 + 7;
    // Skips two bytes of type, four of maximum length and 13 more, so the Huffman position lies 27
    // bytes into the descriptor, its two-byte length at 35, the lookup position at 38 and the
    // lookup length at 46. A change to the descriptor layout must be carried over here.
    const size_t streetHuffPos = streetType + 2 + 4 + 3 + 2 + 8;
    const size_t streetHuffLen = streetHuffPos + 8;
    const size_t streetLookPos = streetHuffLen + 2 + 1;
    const size_t streetLookLen = streetLookPos + 8;
    auto u64 = [&](const std::string& b, size_t at) {
        return ReadBigEndian64(reinterpret_cast<const unsigned char*>(b.data()) + at);
    };
    const uint64_t huffPos = u64(good, streetHuffPos);
    const uint64_t lookPos = u64(good, streetLookPos);
    // The eight bytes here are the position of the offset table. The cases below follow it to
    // damage the table's tag, or set it to zero to leave the records without a layout.
    const size_t trailer = DescriptorOffset(good, 9);  // after the last descriptor

    // Set reseal for header changes that a later check must find, since otherwise the header check
    // would fail first. Damage to the tags of blocks outside the header needs none, and the header
    // check case leaves the sum stale on purpose.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int code;
        bool reseal;
        const char* text;
    } cases[] = {
        {"magic", [](std::string& b) { b[2] = 'X'; }, ERR_DB3_BAD_MAGIC, false, "Invalid QZDB3 file (1): "},
        {"header check", [](std::string& b) { b[20] ^= 1; }, ERR_DB3_HEADER_CHECK, false, "QZDB3 file invalid (6)"},
        {"header length", [](std::string& b) { b[6] = 0; b[7] = 55; }, ERR_DB3_HEADER_LENGTH, false,
         "QZDB3 file invalid (2) 55"},
        {"version", [](std::string& b) { b[13] = 2; }, ERR_DB3_UNSUPPORTED_VERSION, true,
         "Unsupported QZDB3 file format: 2"},
        {"descriptor past header", [&](std::string& b) { b[DescriptorOffset(b, 8)] = static_cast<char>(250); },
         ERR_DB3_DESCRIPTOR_PAST_HEADER, true, "QZDB3 file invalid (4) "},
        {"name past descriptor", [&](std::string& b) { b[streetDesc] = 4; }, ERR_DB3_NAME_PAST_DESCRIPTOR, true,
         "QZDB3 file invalid (5)"},
        {"huffman too long", [&](std::string& b) { b.replace(streetHuffLen, 2, Db3BigEndian(266, 2)); },
         ERR_DB3_HUFFMAN_TOO_LONG, true, ""},
        {"huffman tag", [&](std::string& b) { b[huffPos] = 'x'; }, ERR_DB3_HUFFMAN_TAG, false, ""},
        {"huffman table", [&](std::string& b) { b.replace(streetHuffLen, 2, Db3BigEndian(5, 2)); },
         ERR_DB3_HUFFMAN_TABLE, true, ""},
        {"huffman half", [&](std::string& b) { b.replace(streetHuffPos, 8, Db3BigEndian(0, 8)); },
         ERR_DB3_HUFFMAN_OR_LOOKUP_TAG, true, ""},
        {"lookup tag", [&](std::string& b) { b[lookPos + 1] = 'x'; }, ERR_DB3_HUFFMAN_OR_LOOKUP_TAG, false, ""},
        {"lookup half", [&](std::string& b) { b.replace(streetLookLen, 4, Db3BigEndian(0, 4)); },
         ERR_DB3_LOOKUP_POSITION, true, ""},
        {"offset tag", [&](std::string& b) { b[u64(b, trailer)] = 'x'; }, ERR_DB3_BLOCK_TAG, false, ""},
        {"no layout", [&](std::string& b) { b.replace(trailer, 8, Db3BigEndian(0, 8)); }, ERR_DB3_NO_RECORD_LAYOUT,
         true, ""},
        // Lengths the file cannot hold would size every record read.
        {"huge maximum length", [&](std::string& b) { b.replace(streetType + 2, 4, Db3BigEndian(0x7FFFFFF0, 4)); },
         ERR_DB3_DAMAGED, true, "QZDB3 file invalid (7)"},
        {"lookup past the end", [&](std::string& b) { b.replace(streetLookLen, 4, Db3BigEndian(1 << 20, 4)); },
         ERR_DB3_DAMAGED, true, "QZDB3 file invalid (7)"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so changes don't add up from one case to the next.
        std::string bytes = good;
        c.damage(bytes);
        if (c.reseal)
            Reseal(bytes);
        std::string path = dir.Write("bad.qzdb", bytes);
        Db3File db;
        char error[256] = "";
        EXPECT_EQ(db.Open(path.c_str(), OpenPafType_Disk, error, sizeof(error)), c.code) << c.what;
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves details such as a path open.
        EXPECT_EQ(std::string(error).rfind(c.text, 0), 0u) << c.what << ": " << error;
        EXPECT_FALSE(db.IsOpen());
    }
    (void)h;
}

TEST(Db3File, DamagedRecords)
{
    TestScratch dir;
    Db3TestField num = Db3Field_("N", 1, 5, 0, 5, 0, 2, 0);
    Db3TestField look = Db3Field_("L", 1, 5, 0, 5, 0, 2, 0);
    look.lookup = true;
    look.lookupIndexWidth = 1;
    Db3TestField text = Db3Field_("T", 6, 10);
    // The length 3 keeps the terminator of "ok" in the cell, whereas "no end" is written without
    // one. Record 1 thus takes 2 + 1 + 3 = 6 bytes: number, lookup index, text.
    std::vector<std::vector<Db3Cell>> cells = {
        {Db3BigEndian(1, 2), Db3BigEndian(7, 2), std::string("ok", 3)},
        {Db3BigEndian(2, 2), Db3BigEndian(8, 2), std::string("no end")},  // last record: text runs to the end
    };
    std::string bytes = Db3Build({num, look, text}, cells, {});
    std::string path = dir.Write("rec.qzdb", bytes);
    Db3File db;
    ASSERT_EQ(db.Open(path.c_str(), OpenPafType_Disk), 0);
    Db3RecordHolder holder;
    ASSERT_EQ(db.ReadRecord(1, holder), 0);
    EXPECT_STREQ(holder[2], "7");
    EXPECT_STREQ(holder[3], "ok");
    EXPECT_EQ(db.ReadRecord(2, holder), ERR_DB3_VARIABLE_TEXT);

    // A lookup index of 0, and one past the block.
    size_t rec1 = bytes.find("QzVa") + 4;
    // Lookup indexes start at 1 and the block holds two values, 7 and 8, so 0 and 3 are the
    // nearest invalid ones on either side.
    for (int k : {0, 3}) {
        std::string b = bytes;
        b[rec1 + 2] = static_cast<char>(k);
        dir.Write("look.qzdb", b);
        ASSERT_EQ(db.Open(dir.Path("look").c_str(), OpenPafType_Memory), 0);
        EXPECT_EQ(db.ReadRecord(1, holder), ERR_DB3_LOOKUP_INDEX) << k;
    }
    // A record cut short, and one that starts beyond the end.
    std::string cut = bytes.substr(0, rec1 + 1);
    dir.Write("cut.qzdb", cut);
    // Opening still succeeds, because the blocks it checks come before the first record. One byte
    // of record 1 is left, too few for its two-byte number, while record 2 would start five bytes
    // past the end; hence the two different errors.
    ASSERT_EQ(db.Open(dir.Path("cut").c_str(), OpenPafType_Disk), 0);
    EXPECT_EQ(db.ReadRecord(1, holder), ERR_DB3_RECORD_SHORT);
    EXPECT_EQ(db.ReadRecord(2, holder), ERR_DB3_RECORD_OFFSET);

    // An unknown field type met while decoding.
    std::string b = bytes;
    // Skips the length byte and the name "T" with its terminator. Opening accepts the unknown type
    // 7, and the error comes only when a record is decoded.
    size_t typeAt = DescriptorOffset(b, 2) + 1 + 2;
    b.replace(typeAt, 2, Db3BigEndian(7, 2));
    Reseal(b);
    dir.Write("type.qzdb", b);
    ASSERT_EQ(db.Open(dir.Path("type").c_str(), OpenPafType_Disk), 0);
    EXPECT_EQ(db.ReadRecord(1, holder), ERR_DB3_FIELD_TYPE);
}

TEST(Db3File, ManyThreadsReadOneDatabase)
{
    TestScratch dir;
    Sample s;
    Db3TestOptions options;
    options.presenceMap = true;
    std::string path = dir.Write("threads.qzdb", Db3Build(s.fields, s.cells, options));
    for (OpenPafType type : {OpenPafType_Disk, OpenPafType_Memory}) {
        Db3File db;
        ASSERT_EQ(db.Open(path.c_str(), type), 0);
        std::vector<std::thread> threads;
        // One counter for each thread, so no lock is needed; the counters are read only after all
        // threads have joined.
        std::vector<int> failures(8, 0);
        for (int t = 0; t < 8; ++t) {
            // t is captured by value because the loop changes it while the threads run; the
            // database is shared by reference.
            threads.emplace_back([&, t] {
                Db3RecordHolder holder;
                for (int round = 0; round < 20; ++round) {
                    // Starting at t with a step of 3 makes the threads overlap: threads 0, 3 and 6
                    // read many of the same records at the same time.
                    for (size_t r = t; r < s.texts.size(); r += 3) {
                        if (db.ReadRecord(static_cast<int>(r) + 1, holder) != 0) {
                            ++failures[t];
                            continue;
                        }
                        for (size_t f = 0; f < s.fields.size(); ++f)
                            if (s.texts[r][f] != holder[static_cast<int>(f) + 1])
                                ++failures[t];
                    }
                }
            });
        }
        for (auto& th : threads)
            th.join();
        for (int f : failures)
            EXPECT_EQ(f, 0) << type;
    }
}

// A database cut in place while mapped is refused at the next record instead
// of ending the process.
TEST(Db3File, CutWhileMapped)
{
    TestScratch dir;
    Sample s;
    std::string path = dir.Write("cut.qzdb", Db3Build(s.fields, s.cells, {}));
    Db3File db;
    ASSERT_EQ(db.Open(path.c_str(), OpenPafType_Mapped), 0);
    Db3RecordHolder holder;
    // Reads the record once while the file is whole, so the later failure can only come from the
    // cut.
    ASSERT_EQ(db.ReadRecord(1, holder), 0);
    // The cut falls inside the header, so the records lie past the new end. Touching a mapped page
    // wholly beyond the end raises SIGBUS, and the rest of the last page reads as zeros, so the
    // reader must report an error instead of either crashing or returning empty values.
    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    EXPECT_EQ(db.ReadRecord(1, holder), ERR_FILEREADING_READ);
}
