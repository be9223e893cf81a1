// The geocode-file reader over files of the test writer.

#include "datafiles/geocode/GifFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "common/files/MTFile.h"
#include "datafiles/geocode/GifCodecs.h"
#include "datafiles/geocode/testlib/GifTestWriter.h"

namespace {

// Writes the bytes as two-digit upper-case pairs, with a space between pairs and none in front.
// Text from Zeros starts with a space, so it can be appended directly behind such a string.
std::string Hex(const std::string& bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast, a byte such as FF could be widened to a negative int and print as
        // FFFFFFFF. The buffer fits the longest piece exactly: a space, two digits and the NUL.
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
        s += b;
    }
    return s;
}

// Every byte brings its own leading space, so Zeros(2) is " 00 00" and pieces can be chained; a
// following literal must begin with a space too.
std::string Zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " 00";
    return s;
}

// One Int field named Mb, three records: 12, empty and 0.
GifTestSpec Example() {
    // The three values cover the cases a number column must tell apart. In two bytes 12 is stored
    // as 00 0C, the empty value as 00 00 and a real zero as FF FF. Size 5 is the length of 65535,
    // the longest text two bytes can give.
    GifTestSpec spec;
    spec.version = 4;
    spec.Field({.name = "Mb", .type = GifFieldType_Int, .width = 2, .size = 5});
    spec.Record({"12"}).Record({""}).Record({"0"});
    return spec;
}

// Opens a file in its constructor and keeps the code and error text, so a test can examine a
// failed open as well as a good one. The name is a path without ".qzg"; mode 0 leaves the choice
// to the configuration.
struct Opened {
    GifFile gif;
    int rc = 0;
    char error[256] = "";
    Opened(const std::string& name, int mode = OpenPafType_Disk, bool headerOnly = false) {
        rc = gif.Open(name.c_str(), error, sizeof error, mode, headerOnly);
    }
    // A failed read comes back as its code in angle brackets, so it cannot pass for an empty
    // value. An unknown field name is no failure: GetField then gives emptyGifField, which reads
    // as "", so a misspelled name looks like an empty value.
    std::string Get(unsigned record, const char* field) {
        int code = 0;
        std::string v = gif.Value(record, gif.GetField(field), &code);
        return code ? "<" + std::to_string(code) + ">" : v;
    }
};

// A record of values of every type, from a few choices each, so that runs and
// repeats occur; empty values among them.
std::vector<std::string> SampleRecord(std::mt19937& random) {
    // Plain % on the generator's output is used because the mt19937 sequence is fixed by the
    // standard, so a seed gives the same choices with every standard library.
    auto pick = [&](std::initializer_list<const char*> choices) {
        size_t i = random() % choices.size();
        return std::string(*(choices.begin() + i));
    };
    // The thirteen values must stay in the order of the Field calls in SampleSpec, since a record
    // matches values to fields by position alone. The braces also fix the order in which the
    // choices are drawn, which keeps the data repeatable for a seed.
    return {pick({"12", "0", "", "65000", "7"}),
            pick({"-5", "0", "127", "", "-32000"}),
            pick({"-33.87", "151.21", "0.00", "", "0.05"}),
            pick({"0.0012", "2.5000", "", "9999.9999"}),
            pick({"MB 7001", "SA1 10203", "", "QUEEN ST"}),
            pick({"12345", "A1", "", "2000 NSW"}),
            pick({"ABCD", "", "XY", "Z"}),
            pick({"Wellington", "Cuba St", "", "Lambton Quay"}),
            pick({"NORTH SYDNEY", "", "ST KILDA", "A"}),
            pick({"1234567890", "", "0 1 2"}),
            pick({"MIXED 12 abc", "", "k"}),
            pick({"0298765432|0412345678", "05", "", "|012", "0412345678"}),
            pick({"Mount Eden Road, Auckland 1024", "", "Te Aro"})};
}

// Builds a data set with thirteen fields of different types, without special storage. Tests copy
// or alter the result to choose runs, lookups and separate tables. The same seed and count give
// the same records.
GifTestSpec SampleSpec(int records, unsigned seed) {
    GifTestSpec spec;
    // The list delimiter sits in bits 8 to 15 of the flags. It has to be "|" here because the
    // phone values of SampleRecord separate their items with it.
    spec.flags = '|' << 8;
    spec.Field({.name = "Count", .type = GifFieldType_Int});
    spec.Field({.name = "Delta", .type = GifFieldType_SignedInt});
    spec.Field({.name = "Latitude", .type = GifFieldType_SignedFixedFloat, .grouping = 2, .precision = 2});
    spec.Field({.name = "Area", .type = GifFieldType_FixedFloat, .grouping = 2, .precision = 4});
    spec.Field({.name = "Mesh", .type = GifFieldType_AlphaNum, .grouping = 3});
    spec.Field({.name = "Code", .type = GifFieldType_NumAlpha, .grouping = 4});
    spec.Field({.name = "Short", .type = GifFieldType_Char, .grouping = 5});
    spec.Field({.name = "Street", .type = GifFieldType_Char, .grouping = 6, .ownCode = true});
    spec.Field({.name = "Locality", .type = GifFieldType_VarAlphaNum, .grouping = 7});
    spec.Field({.name = "Digits", .type = GifFieldType_VarNumAlpha, .grouping = 8});
    spec.Field({.name = "Mixed", .type = GifFieldType_VarNumAlpha2, .grouping = 9});
    spec.Field({.name = "Phones", .type = GifFieldType_PhoneNumList, .grouping = 10});
    spec.Field({.name = "Address", .type = GifFieldType_VarChar, .grouping = 11, .ownCode = true});
    std::mt19937 random(seed);
    std::vector<std::string> last;
    for (int r = 0; r < records; ++r) {
        // On average one record in three repeats the previous one in full, which gives the run
        // form consecutive equal rows to share. The first record is always drawn because last is
        // still empty.
        if (last.empty() || random() % 3) last = SampleRecord(random);
        spec.Record(last);
    }
    return spec;
}

}  // namespace

// Pins the exact bytes of a small file. Bytes 6 and 7 hold the header length 132, 8 to 11 the
// record count 3, 12 the version and 13 the field count. The 15-byte descriptor starts at 14, the
// table reference (offset 132, three rows, width 2) at 56, the check word at 104 and the CRC at
// 128. The header is followed by a four-byte tag and three two-byte rows: 132 + 4 + 6 = 142.
TEST(GifFile, WorkedExampleFile) {
    const std::string bytes = GifTestBytes(Example());
    const std::string expected = "51 5A 47 49 46 00 00 84 00 00 00 03 04 01"
                                 " 0F 4D 62 00 05 01 01 00 00 02 00 00 00 00 00" +
                                 Zeros(3) + Zeros(24) + " 00 00 00 84 00 00 00 03 00 00 00 02" + Zeros(36) +
                                 " 70 5B 4D 05" + Zeros(20) + " DA 0D B0 9C 51 7A 47 69 00 0C 00 00 FF FF";
    EXPECT_EQ(Hex(bytes), expected);
    EXPECT_EQ(bytes.size(), 142u);

    TestScratch scratch;
    scratch.Write("mb.qzg", bytes);
    for (int mode : {OpenPafType_Disk, OpenPafType_Memory, OpenPafType_Mapped}) {
        Opened o(scratch.Path("mb"), mode);
        ASSERT_EQ(o.rc, 0) << o.error;
        EXPECT_EQ(o.gif.RecordCount(), 3u);
        EXPECT_EQ(o.gif.Version(), 4);
        // The field is named Mb in the file, so this lookup also holds GetField to ignoring letter
        // case.
        EXPECT_EQ(o.Get(1, "mb"), "12");
        EXPECT_EQ(o.Get(2, "Mb"), "");
        EXPECT_EQ(o.Get(3, "Mb"), "0");
        char out[16];
        // Record numbers start at 1, so 0 and 4 are the nearest numbers outside the three records
        // and catch a bound that is off by one on either side.
        EXPECT_EQ(o.gif.GetFieldValue(0, 1, out, sizeof out), ERR_GIF_RECORD_RANGE);
        EXPECT_EQ(o.gif.GetFieldValue(4, 1, out, sizeof out), ERR_GIF_RECORD_RANGE);
        // ReadValue takes a stored column and reports a bad one as an error, whereas GetFieldValue
        // takes a list number and answers an unknown one with an empty text and 0.
        EXPECT_EQ(o.gif.ReadValue(1, 2, out, sizeof out), ERR_GIF_COLUMN_RANGE);
        EXPECT_EQ(o.gif.GetFieldValue(1, 2, out, sizeof out), 0);  // no such field: empty
        EXPECT_STREQ(out, "");
    }
}

TEST(GifFile, OpenErrors) {
    TestScratch scratch;
    const std::string good = GifTestBytes(Example());
    // One kind of damage to the good file: replaced bytes first, then an optional cut. Both the
    // code and the complete error text must match.
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, unsigned char>> bytes;  // replaced bytes
        long cutTo;  // the file's new size, -1 for none
        int code;
        std::string text;
    };
    const std::string path = scratch.Path("bad.qzg");
    // The offsets are those of the 142-byte example. Byte 6 set to 1 makes the length 0x0184 =
    // 388, past the end of the file. The case of the unended name overwrites every zero in the
    // descriptor from the name's end on, leaving no terminator to find. A cut to 140 leaves the
    // 132-byte header whole but takes two bytes from the last row, while a cut to 100 goes through
    // the header itself.
    const Case cases[] = {
        {"magic", {{0, 'X'}}, -1, ERR_GIF_NOT_A_GIF, "File not a GIF: " + path},
        {"version 11", {{12, 11}}, -1, ERR_GIF_UNSUPPORTED_VERSION, "Unsupported GIF file format: 11"},
        {"version 0", {{12, 0}}, -1, ERR_GIF_UNSUPPORTED_VERSION, "Unsupported GIF file format: 0"},
        {"header length 13", {{7, 13}}, -1, ERR_GIF_INVALID_2, "GIF file invalid (2) 13"},
        {"header past the file", {{6, 1}}, -1, ERR_GIF_INVALID_2, "GIF file invalid (2) 388"},
        {"CRC", {{130, 0xB1}}, -1, ERR_GIF_INVALID_16, "GIF file invalid (16)"},
        {"record count", {{11, 4}}, -1, ERR_GIF_INVALID_14, "GIF file invalid (14)"},
        {"descriptor past the header", {{14, 200}}, -1, ERR_GIF_INVALID_3, "GIF file invalid (3)"},
        {"name without its end", {{17, 'x'}, {21, 'x'}, {22, 'x'}, {24, 'x'}, {25, 'x'}, {26, 'x'}, {27, 'x'}, {28, 'x'}},
         -1, ERR_GIF_INVALID_4, "GIF file invalid (4)"},
        {"cut file", {}, 140, ERR_GIF_POSITION, "GIF file invalid: a block runs past the end of the file"},
        {"cut header", {}, 100, ERR_GIF_INVALID_2, "GIF file invalid (2) 132"},
        {"three bytes", {}, 3, ERR_FILEREADING_READ_EOF, "Error in reading file " + path},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        for (const auto& b : c.bytes) bytes[b.first] = static_cast<char>(b.second);
        if (c.cutTo >= 0) bytes.resize(static_cast<size_t>(c.cutTo));
        scratch.Write("bad.qzg", bytes);
        // A truncated or damaged file must give the same code and text whether it is read from
        // disk or through a mapping, so the bounds may not depend on a short read being reported.
        for (int mode : {OpenPafType_Disk, OpenPafType_Mapped}) {
            Opened o(scratch.Path("bad"), mode);
            EXPECT_EQ(o.rc, c.code) << c.what;
            EXPECT_EQ(std::string(o.error), c.text) << c.what;
        }
    }
    // Every byte of the header before the check word that leaves its layout
    // whole is guarded by the check word; the bytes after it by the CRC.
    for (size_t at = 8; at < 132; ++at) {
        if (at == 13 || at == 17) continue;  // field count, end of the name: the layout changes
        std::string bytes = good;
        // Flipping only the lowest bit keeps the header readable: version 4 becomes 5, which is
        // still supported, and descriptor length 15 becomes 14, which still fits. A larger change
        // there ends in another code before the check word is compared, as the cases for version
        // 11 and length 200 show.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        scratch.Write("bad.qzg", bytes);
        Opened o(scratch.Path("bad"));
        // Bytes 104 to 107 are the check word itself, so changing them also gives code 14. The CRC
        // covers the first 128 bytes and thus this part too, which means the check word has to be
        // compared before the CRC.
        EXPECT_EQ(o.rc, at < 108 ? ERR_GIF_INVALID_14 : ERR_GIF_INVALID_16) << at;
    }
    // References are followed only after the header checked out.
    const struct {
        size_t at;
        uint32_t value;
        // Offset, row count and row width stand at 56, 60 and 64. Offset 131 misses the block tag
        // by one byte, and width 5 needs 15 bytes where 6 are left. The two large values probe the
        // arithmetic: 0x40000000 rows of width 2 make 2^31 bytes, one more than a signed 32-bit
        // int can hold.
        int code;
    } refs[] = {{56, 0, ERR_GIF_REF_NO_OFFSET},          {64, 0, ERR_GIF_REF_NO_WIDTH},
                {56, 131, ERR_GIF_BLOCK_TAG},              {64, 5, ERR_GIF_POSITION},
                {56, 0xFFFFFFF0u, ERR_GIF_BLOCK_TAG},      {60, 0x40000000u, ERR_GIF_POSITION}};
    for (const auto& r : refs) {
        std::string bytes = good;
        // Header numbers are stored with the highest byte first, so i = 0 takes the top eight
        // bits.
        for (int i = 0; i < 4; ++i) bytes[r.at + i] = static_cast<char>(r.value >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i) bytes[104 + i] = 0;
        // The header is sealed again so that Open gets as far as the reference. The check word is
        // the XOR of the four-byte words before it, 705B4D05 for the unchanged example. It must be
        // written before the CRC is computed, because the CRC covers it.
        uint32_t check = XorWords(reinterpret_cast<const unsigned char*>(bytes.data()), 104);
        for (int i = 0; i < 4; ++i) bytes[104 + i] = static_cast<char>(check >> (24 - 8 * i));
        uint32_t crc = GifHeaderCrc(reinterpret_cast<const unsigned char*>(bytes.data()), 128);
        for (int i = 0; i < 4; ++i) bytes[128 + i] = static_cast<char>(crc >> (24 - 8 * i));
        scratch.Write("bad.qzg", bytes);
        Opened o(scratch.Path("bad"));
        EXPECT_EQ(o.rc, r.code) << r.at << "=" << r.value;
    }
    // A missing file keeps the open's code and the system's reason.
    Opened missing(scratch.Path("none"));
    EXPECT_EQ(missing.rc, ERR_FILEREADING_OPEN);
    EXPECT_NE(std::string(missing.error).find("none.qzg"), std::string::npos);
}

TEST(GifFile, NameLengthAndCrcWord) {
    TestScratch scratch;
    // A name (a path without ".qzg") of exactly the most characters, a file
    // that fits PATH_MAX, opens; one more is refused.
    const size_t most = static_cast<size_t>(kGifMaxNameLength);
    // The directory must exist under a path of exactly the right total length. Each step adds 151
    // characters until at most 200 are left for the file name, so every component, with ".qzg"
    // added, stays under the usual limit of 255 bytes.
    std::string name = scratch.Dir() + "/";
    while (most - name.size() > 200) name += std::string(150, 'd') + "/";
    std::filesystem::create_directories(name);
    name += std::string(most - name.size(), 'g');
    ASSERT_EQ(name.size(), most);
    WriteGifTestFile(name, Example());
    Opened ok(name);
    EXPECT_EQ(ok.rc, 0) << ok.error;
    // No such file was written, so the expected code also shows that the length is refused before
    // an open is tried; otherwise the open error would come back.
    Opened longer(name + "x");
    EXPECT_EQ(longer.rc, ERR_GIF_NAME_TOO_LONG);

    // A header that ends before the CRC word opens up to version 4.
    for (int version : {2, 3, 4, 5}) {
        GifTestSpec spec = Example();
        spec.version = version;
        spec.noCrc = true;
        spec.records.pop_back();  // zero needs no null value before version 3
        WriteGifTestFile(scratch.Path("short"), spec);
        Opened o(scratch.Path("short"));
        // Version 5 is the first that requires the CRC word, so 4 and 5 test both sides of that
        // limit with the same header form.
        EXPECT_EQ(o.rc, version < 5 ? 0 : ERR_GIF_INVALID_16) << version;
        if (version < 5) {
            EXPECT_EQ(o.Get(1, "Mb"), "12");
        }
    }
}

// One data set stored in every storage form and read back alike, in every
// open mode.
TEST(GifFile, StorageFormsReadBackTheirValues) {
    // The expected values are the strings given to the writer, so a form passes only when the
    // reader undoes its storage exactly.
    TestScratch scratch;
    const GifTestSpec base = SampleSpec(60, 5);
    struct Form {
        const char* what;
        bool runs, recordLookup, lookups, apart;
        int version;
    };
    const Form forms[] = {
        {"plain", false, false, false, false, 10},      {"runs", true, false, false, false, 10},
        {"record lookup", false, true, false, false, 9}, {"runs and record lookup", true, true, false, false, 10},
        {"field lookups", false, false, true, false, 8}, {"fields apart", true, false, false, true, 10},
        {"apart with lookups", false, false, true, true, 10},
    };
    for (const Form& form : forms) {
        // Each form starts from a fresh copy, so lookup and apart marks of one form do not carry
        // over to the next.
        GifTestSpec spec = base;
        spec.version = form.version;
        spec.runs = form.runs;
        spec.recordLookup = form.recordLookup;
        for (size_t f = 0; f < spec.fields.size(); ++f) {
            spec.fields[f].lookup = form.lookups && f % 2 == 0;
            // The two patterns are chosen to overlap. With both switched on, fields 0, 2, 6, 8 and
            // 12 are apart with a lookup, 4 and 10 have a lookup in the shared record, 3, 5, 9 and
            // 11 are only apart, and 1 and 7 are neither.
            spec.fields[f].apart = form.apart && f % 3 != 1;
        }
        // Every form reuses one file name. The readers of the previous form are already destroyed
        // here, so no mapping of the old content is in use while it is overwritten.
        WriteGifTestFile(scratch.Path("forms"), spec);
        for (int mode : {OpenPafType_Disk, OpenPafType_Memory, OpenPafType_Mapped}) {
            Opened o(scratch.Path("forms"), mode);
            ASSERT_EQ(o.rc, 0) << form.what << ": " << o.error;
            // The sample has no field that gets a virtual partner, so the list must be as long as
            // the stored fields.
            ASSERT_EQ(o.gif.FieldCount(), spec.fields.size());
            for (unsigned r = 1; r <= o.gif.RecordCount(); ++r)
                for (size_t f = 0; f < spec.fields.size(); ++f)
                    ASSERT_EQ(o.Get(r, spec.fields[f].name.c_str()), spec.records[r - 1][f])
                        << form.what << " record " << r << " field " << spec.fields[f].name;
        }
    }
}

// Records 1-4, 5-8 and 9 on share rows: the run table holds 1, 5, 9.
TEST(GifFile, RunsAndLookupNumberZero) {
    TestScratch scratch;
    GifTestSpec spec;
    spec.runs = true;
    spec.recordCount = 14;  // 13 and 14 are empty
    spec.Field({.name = "Name", .type = GifFieldType_VarAlphaNum, .lookup = true});
    for (const char* v : {"A", "A", "A", "A", "B", "B", "B", "B", "C", "C", "C", "C"}) spec.Record({v});
    const std::string bytes = GifTestBytes(spec);
    // The table keeps the first record number of each run in one byte. A record belongs to the
    // last start not above it: record 6 lies between 5 and 9 and so uses the second row, value B.
    EXPECT_NE(bytes.find(std::string("QzGi\x01\x05\x09", 7)), std::string::npos);
    scratch.Write("runs.qzg", bytes);
    Opened o(scratch.Path("runs"));
    ASSERT_EQ(o.rc, 0) << o.error;
    const char* expected[] = {"A", "A", "A", "A", "B", "B", "B", "B", "C", "C", "C", "C", "", ""};
    for (unsigned r = 1; r <= 14; ++r) EXPECT_EQ(o.Get(r, "Name"), expected[r - 1]) << r;

    // Lookup number 0 reads empty without touching the heap: spoil the heap.
    const GifTableRef heap = o.gif.Def(1).VarLenTable;
    std::string spoiled = bytes;
    for (uint32_t i = 0; i < heap.Count; ++i) spoiled[heap.Offset + i] = '\xFF';
    scratch.Write("runs.qzg", spoiled);
    Opened s(scratch.Path("runs"));
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.Get(14, "Name"), "");
    // Confirms that the heap really was spoiled; without this the empty result for record 14 would
    // prove nothing.
    EXPECT_NE(s.Get(1, "Name"), "A");
}

TEST(GifFile, FieldsGroupsAndVirtualFields) {
    TestScratch scratch;
    GifTestSpec spec;
    spec.Field({.name = "A", .grouping = 1});
    spec.Field({.name = "B", .grouping = 1});
    spec.Field({.name = "C", .grouping = 2, .aggregate = AggregateFunction_Common, .parameter = 0.6, .dumpLevel = 8});
    spec.Field({.name = "D", .grouping = 4});
    spec.Field({.name = "E", .grouping = 2});
    spec.Record({"1", "2", "3", "4", "5"});
    WriteGifTestFile(scratch.Path("groups"), spec);
    Opened o(scratch.Path("groups"));
    ASSERT_EQ(o.rc, 0) << o.error;
    // C is Common without a Calculated partner: "C%" follows it.
    EXPECT_EQ(o.gif.FieldCount(), 6u);
    EXPECT_EQ(o.gif.VirtualFieldCount(), 1u);
    const GifField& percent = o.gif.GetField("c%");
    EXPECT_EQ(percent.Number, 4);
    EXPECT_TRUE(percent.IsVirtual());
    EXPECT_EQ(percent.Aggregate, AggregateFunction_Calculated);
    EXPECT_EQ(percent.DumpLevel, 8);
    EXPECT_EQ(percent.Size, 3);
    char out[8] = "x";
    // The file has one record, yet 99 is no error: a virtual field is answered before the record
    // number is checked. Starting with "x" shows that the output is really set to empty.
    EXPECT_EQ(o.gif.GetFieldValue(99, 4, out, sizeof out), 0);  // whatever the record
    EXPECT_STREQ(out, "");
    EXPECT_NEAR(o.gif.GetField("C").AggregateParameter, 0.6, 1e-9);
    // Groupings 1, 1, 2, 4, 2: the scan stops at D, so E joins no group; the
    // group with the virtual field has a twin without it.
    EXPECT_EQ(o.gif.FieldGroupCount(false), 2u);
    EXPECT_EQ(o.gif.FieldGroupCount(true), 3u);
    EXPECT_EQ(o.gif.GetFieldGroup(1u).Name, "A+B");
    // Both fields hold one character. Each adds one byte more, for the separator after the first
    // and for the NUL after the second.
    EXPECT_EQ(o.gif.GetFieldGroup(1u).Size, 2 + 2);
    EXPECT_EQ(o.gif.GetFieldGroup(2u).Name, "C+C%");
    EXPECT_EQ(o.gif.GetFieldGroup(2u).DumpLevel, 8);
    // Twins are numbered after all counted groups, so adding them does not shift the numbers from
    // 1 to FieldGroupCount(false).
    EXPECT_EQ(o.gif.GetFieldGroup(3u).Name, "C");
    EXPECT_EQ(&o.gif.GetFieldGroup(4u), &GifFile::emptyGifGroup);
    EXPECT_EQ(&o.gif.GetField("nothing"), &GifFile::emptyGifField);
    EXPECT_EQ(o.gif.GetFieldGroup("a+b").Fields, (std::vector<int>{1, 2}));

    // A Common field followed by a Calculated one of its group gets none.
    GifTestSpec pair;
    pair.Field({.name = "Latitude", .type = GifFieldType_SignedFixedFloat, .precision = 6});
    pair.Field({.name = "Longitude", .type = GifFieldType_SignedFixedFloat, .precision = 6});
    pair.Field({.name = "Reliability"});
    pair.Field({.name = "SA1", .grouping = 2, .aggregate = AggregateFunction_Common, .parameter = 1});
    pair.Field({.name = "SA1PCT", .grouping = 2, .aggregate = AggregateFunction_Calculated});
    pair.Field({.name = "Tail", .grouping = 3, .aggregate = AggregateFunction_Common});
    pair.Record({"-41.286500", "174.776200", "2", "7001", "80", "x"});
    WriteGifTestFile(scratch.Path("pair"), pair);
    Opened p(scratch.Path("pair"));
    ASSERT_EQ(p.rc, 0) << p.error;
    EXPECT_EQ(p.gif.FieldCount(), 7u);  // only Tail, at the end, gets "Tail%"
    EXPECT_EQ(p.gif.GetField(7u).Name, "Tail%");
    // The counted groups are the three coordinates, SA1+SA1PCT and Tail+Tail%, so number 4 is the
    // first twin.
    EXPECT_EQ(p.gif.GetFieldGroup(4u).Name, "SA1");  // the twin of SA1+SA1PCT
    // Starts with a value FindFieldGroup does not give, so a call that left how unset would show.
    int how = 9;
    // No group has this exact name, and cutting it to "Latitude" finds none either. Only the last
    // rule fits: a group whose name without its final part equals the request.
    EXPECT_EQ(p.gif.FindFieldGroup("Latitude+Longitude", how).Name, "Latitude+Longitude+Reliability");
    EXPECT_EQ(how, -1);
    EXPECT_EQ(p.gif.FindFieldGroup("SA1+SA1PCT+Other", how).Name, "SA1+SA1PCT");
    EXPECT_EQ(how, 1);
    EXPECT_EQ(p.gif.FindFieldGroup("sa1", how).Name, "SA1");
    EXPECT_EQ(how, 0);
    EXPECT_EQ(&p.gif.FindFieldGroup("Nothing", how), &GifFile::emptyGifGroup);
    EXPECT_EQ(p.Get(1, "Latitude"), "-41.286500");
    GifFieldDef def;
    def.AssignFrom(p.gif, 5);
    EXPECT_EQ(def.Name, "SA1PCT");
    // The same object is used again on purpose: assigning from the virtual field must clear what
    // SA1PCT left in it.
    def.AssignFrom(p.gif, 7);
    EXPECT_EQ(def.Name, "");

    // A Common parameter outside 0 to 1 is refused.
    pair.fields[3].parameter = 1.5;
    WriteGifTestFile(scratch.Path("pair"), pair);
    Opened bad(scratch.Path("pair"));
    EXPECT_EQ(bad.rc, ERR_GIF_AGGREGATE_PARAMETER);
    EXPECT_STREQ(bad.error, "Invalid aggregate parameter in GIF file");
}

TEST(GifFile, MetaDataFlagsAndHeaderOnly) {
    TestScratch scratch;
    GifTestSpec spec = Example();
    spec.version = 10;
    spec.gifId = 17;
    spec.flags = kGifFlagIncludeNullInAggregates | (',' << 8);
    spec.metaData = {"abc", "", "defg"};
    const std::string bytes = GifTestBytes(spec);
    // The metadata size stands eight bytes before the end of the header, so the header length is
    // needed to find it. The casts prevent a byte of 80 or more from being extended as negative.
    const size_t headerLength = static_cast<unsigned char>(bytes[6]) << 8 | static_cast<unsigned char>(bytes[7]);
    EXPECT_EQ(Hex(bytes.substr(headerLength - 8, 2)), "00 0C");  // 4 + 5, rounded up
    scratch.Write("meta.qzg", bytes);
    for (bool headerOnly : {false, true}) {
        Opened o(scratch.Path("meta"), OpenPafType_Disk, headerOnly);
        ASSERT_EQ(o.rc, 0) << o.error;
        // Each text is stored with its NUL, which makes 4 and 5 bytes. The empty item does not
        // come back, so positions in the list read can differ from those written.
        EXPECT_EQ(o.gif.MetaData(), (std::vector<std::string>{"abc", "defg"}));
        EXPECT_EQ(o.gif.GifId(), 17);
        EXPECT_EQ(o.gif.ListDelimiter(), ',');
        EXPECT_EQ(o.gif.Flags() & kGifFlagIncludeNullInAggregates, 1u);
        EXPECT_EQ(o.gif.GetField(1u).Name, "Mb");
        // A header-only open keeps fields, flags and metadata available after closing the file,
        // and a value read then reports that no file is open.
        EXPECT_EQ(o.Get(1, "Mb"), headerOnly ? "<" + std::to_string(ERR_FILEREADING_FILENOTOPEN) + ">" : "12");
    }
}

// Files of every format version open and read, with the features each allows.
TEST(GifFile, EveryVersion) {
    TestScratch scratch;
    const std::string longName(64, 'L');
    for (int version = 1; version <= 10; ++version) {
        GifTestSpec spec;
        spec.version = version;
        spec.flags = ',' << 8;
        spec.Field({.name = "Mb", .type = GifFieldType_Int});
        spec.Field({.name = longName, .type = GifFieldType_AlphaNum});
        if (version >= 4) spec.Field({.name = "Name", .type = GifFieldType_VarAlphaNum, .grouping = 2});
        if (version >= 6) spec.Field({.name = "Phones", .type = GifFieldType_PhoneNumList, .grouping = 3});
        if (version >= 8) spec.Field({.name = "Street", .type = GifFieldType_VarChar, .grouping = 4, .ownCode = true});
        if (version >= 9)
            spec.Field({.name = "SA1", .grouping = 5, .aggregate = AggregateFunction_Common, .parameter = 0.25});
        if (version >= 10) spec.metaData = {"Built=2024-01-01"};
        spec.gifId = version >= 5 ? 3 : 0;
        // Before version 3 a stored zero cannot be told from an empty value, so those files use 9
        // in its place.
        std::vector<std::string> one = {version >= 3 ? "0" : "9", "SA1 10203", "TE ARO", "0412345678,05", "Cuba Street", "7"};
        std::vector<std::string> two = {"65535", "", "", "", "", ""};
        // Later versions only add fields at the end, so cutting both lists to the field count
        // keeps each value with its field.
        one.resize(spec.fields.size());
        two.resize(spec.fields.size());
        spec.Record(one).Record(two);
        spec.runs = version >= 2;
        WriteGifTestFile(scratch.Path("v" + std::to_string(version)), spec);
        Opened o(scratch.Path("v" + std::to_string(version)));
        ASSERT_EQ(o.rc, 0) << version << ": " << o.error;
        EXPECT_EQ(o.gif.Version(), version);
        for (size_t f = 0; f < spec.fields.size(); ++f) {
            EXPECT_EQ(o.Get(1, spec.fields[f].name.c_str()), one[f]) << version << " " << spec.fields[f].name;
            EXPECT_EQ(o.Get(2, spec.fields[f].name.c_str()), two[f]) << version << " " << spec.fields[f].name;
        }
    }
}

TEST(GifFile, SettingsOfTheConfiguration) {
    TestScratch scratch;
    GifTestSpec spec;
    // The stored parameters all differ from their replacements, so a setting that was not applied
    // would show. A goes from 3 to 0.5, B keeps 0.75 because its item is empty, and C takes 25% as
    // 0.25.
    spec.Field({.name = "A", .aggregate = AggregateFunction_NearlyUnique, .parameter = 3});
    spec.Field({.name = "B", .aggregate = AggregateFunction_Common, .parameter = 0.75});
    spec.Field({.name = "C", .aggregate = AggregateFunction_Common, .parameter = 0.5});
    spec.Record({"1", "2", "3"});
    // The base name of the file is part of the configuration key, so it must stay the same as in
    // the text below.
    WriteGifTestFile(scratch.Path("Census"), spec);
    const std::string config = scratch.Write("corvane.cfg",
                                             "OpenGif=ram\n"
                                             "Varley/Census/AggregateParameters=0.5,,25%\n");
    const char* old = getenv("CORVANE_CONFIG_FILE");
    // The text is copied because setenv may invalidate the pointer from getenv; afterwards old
    // only tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    EXPECT_EQ(GifFile::ReadOpenGifSetting(), OpenPafType_Memory);
    Opened o(scratch.Path("Census"), 0);
    ASSERT_EQ(o.rc, 0) << o.error;
    EXPECT_DOUBLE_EQ(o.gif.GetField("A").AggregateParameter, 0.5);
    EXPECT_DOUBLE_EQ(o.gif.GetField("B").AggregateParameter, 0.75);
    EXPECT_DOUBLE_EQ(o.gif.GetField("C").AggregateParameter, 0.25);
    EXPECT_EQ(o.Get(1, "C"), "3");
    // The file is rewritten in each round and the result must follow, so ReadOpenGifSetting may
    // not keep its first answer. Letter case does not matter, and an unknown word means disk.
    for (const char* value : {"Disk", "MAP", "Mem", "whatever"}) {
        scratch.Write("corvane.cfg", std::string("OpenGif=") + value + "\n");
        const int expected = value[0] == 'M' ? (value[1] == 'A' ? OpenPafType_Mapped : OpenPafType_Memory)
                                             : OpenPafType_Disk;
        EXPECT_EQ(GifFile::ReadOpenGifSetting(), expected) << value;
    }
    // An unset variable is not the same as an empty one, so it is removed again when there was
    // none before.
    if (old)
        setenv("CORVANE_CONFIG_FILE", saved.c_str(), 1);
    else
        unsetenv("CORVANE_CONFIG_FILE");
}

// Eight threads reading random (record, field) pairs agree with one pass.
TEST(GifFile, ThreadsAgreeWithOnePass) {
    TestScratch scratch;
    GifTestSpec spec = SampleSpec(400, 9);
    spec.runs = true;
    // Fields 0, 4, 8 and 12 get tables of their own and the others stay in the shared record, so
    // threads use the cached record and the separate reads side by side. Lookups are added to one
    // field of each kind, 2 and 4.
    for (size_t f = 0; f < spec.fields.size(); f += 4) spec.fields[f].apart = true;
    spec.fields[2].lookup = true;
    spec.fields[4].lookup = true;
    spec.fields[12].size = 800;  // VarChar values through the large-value buffer
    WriteGifTestFile(scratch.Path("threads"), spec);
    for (int mode : {OpenPafType_Disk, OpenPafType_Memory, OpenPafType_Mapped}) {
        Opened o(scratch.Path("threads"), mode);
        ASSERT_EQ(o.rc, 0) << o.error;
        const unsigned records = o.gif.RecordCount(), fields = o.gif.FieldCount();
        // The extra row and column let the 1-based record and field numbers index directly. The
        // table is filled before any thread starts and only read afterwards, so it needs no lock.
        std::vector<std::vector<std::string>> once(records + 1, std::vector<std::string>(fields + 1));
        for (unsigned r = 1; r <= records; ++r)
            for (unsigned f = 1; f <= fields; ++f) once[r][f] = o.gif.Value(r, o.gif.GetField(f));
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // Each thread has its own generator with its own seed, so the threads ask for
                // different records at the same time and keep replacing each other's cached one.
                std::mt19937 random(static_cast<unsigned>(t));
                for (int i = 0; i < 3000; ++i) {
                    unsigned r = 1 + random() % records, f = 1 + random() % fields;
                    int rc = 0;
                    // The code is tested as well as the text, because a failed read returns an
                    // empty string and would otherwise agree with a value that is empty.
                    if (o.gif.Value(r, o.gif.GetField(f), &rc) != once[r][f] || rc) ++wrong;
                }
            });
        // All threads must end before the count is read and before the reader they share is
        // destroyed.
        for (auto& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0) << mode;
    }
}
