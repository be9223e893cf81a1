/*
 * Feeds hand-built byte strings to the compressed-record decoders and compares a text dump of the
 * decoded part with the expected text. One table of rows drives two tests: Decode runs each row at
 * its full length for the comparison, then runs the rows again at every shorter length to look for
 * reads past the end. Code indexes in the rows are looked up in the built-in table while the table
 * is built, and rows that need larger indexes or New Zealand cities switch to a generated code
 * file. The last tests check which old field values survive a decode, and how the global counters
 * of variable points move. Both code tables are shared by all tests and are only read after
 * loading.
 */
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/testlib/BuiltInCodes.h"
#include "plugins/anz/records/testlib/RecordBytes.h"
#include "plugins/anz/records/testlib/RecordDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Rows of the case table leave the fields after their last one at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace recordbytes;
using recorddump::Dump;

namespace {

// A Code.cpr with New Zealand cities and 300 street types T1 to T300, so
// that the indexes from 256 on exist.
std::string WideCodeFile() {
    std::string file;
    // Writes one section: a two-byte count, then the abbreviations, then the full words in the
    // same order, so that entry n of one list belongs to entry n of the other. An empty list gives
    // just a zero count.
    auto section = [&](const std::vector<std::string>& abbreviated) {
        file += Be(abbreviated.size(), 2);
        // Adding '\0' as a character stores a real NUL in the std::string, and this NUL ends the
        // entry. A "\0" string literal would add nothing.
        for (const std::string& a : abbreviated)
            file += a + '\0';
        for (const std::string& a : abbreviated)
            file += "Full " + a + '\0';
    };
    // The first section is the one the decoders take State from: index 2 decodes as WELLINGTON in
    // the row "NZ suburb W=2". The street types have to follow as the second section.
    section({"AUCKLAND", "WELLINGTON", "CHRISTCHURCH"});
    std::vector<std::string> types;
    for (int i = 1; i <= 300; ++i)
        types.push_back("T" + std::to_string(i));
    section(types);
    // Four empty sections bring the file to six, so the sections after the street types exist but
    // have no entries.
    for (int s = 2; s < 6; ++s)
        section({});
    return file;
}

const CodeRecs& BuiltIn() {
    return BuiltInCodes();
}

// Builds the table on the first call and returns the same object from then on. It is never
// deleted, so the reference stays valid until the process ends.
const CodeRecs& Wide() {
    static CodeRecs* codes = [] {
        auto* c = new CodeRecs;
        const std::string file = WideCodeFile();
        // The size is passed explicitly because the data is full of NULs. A failed load is
        // reported in whichever test calls Wide() first; later callers get the same object without
        // another check.
        EXPECT_EQ(0, c->LoadFromMemory(reinterpret_cast<const unsigned char*>(file.data()), file.size(), false));
        return c;
    }();
    return *codes;
}

// Index of an abbreviated entry of the built-in table.
unsigned Index(int section, const char* abbreviation) {
    // Indexes run from 1 to Count inclusive, which leaves 0 free to mean "no entry".
    for (int i = 1; i <= BuiltIn().Count(section); ++i)
        if (std::strcmp(BuiltIn().Abbreviated(section, static_cast<unsigned>(i)), abbreviation) == 0)
            return static_cast<unsigned>(i);
    // ADD_FAILURE marks the test as failed but does not stop it, so a value must still be returned
    // and the remaining rows are still built.
    ADD_FAILURE() << abbreviation;
    return 0;
}

// The 7 fixed bytes of a Point.cdb point.
std::string Fixed(unsigned flags, unsigned dpid, unsigned byte4, unsigned number16) {
    // The identifier has 27 bits: its top three share the first byte with the flags, so flags must
    // leave those three bits clear. For 30000123 (0x1C9C3FB) and flags 0x78 the first byte is
    // 0x79, followed by C9 C3 FB. The largest identifier that fits is 134217727, used by the row
    // "lot".
    return Byte(flags | (dpid >> 24)) + Be(dpid & 0xFFFFFF, 3) + Byte(byte4) + Be(number16, 2);
}

// Several values lead to the same decoder method with other arguments: Variable and VariableAlone
// differ in where the fixed bytes come from, Group3 and Group4 in the record number width,
// LocalityAu and LocalityNz in the last flag.
enum class Decoder { Fixed, Variable, VariableAlone, Gnaf, Group3, Group4, LocalityAu, LocalityNz, Synonym, Altern };

// Rows are filled by position, so a row that sets a later field must also spell out the ones
// before it. That is why the variable points carry "2, false" in front of their fixed part.
struct DecodeCase {
    const char* label;
    Decoder decoder;
    std::string bytes;
    std::string expected;
    // Reaches only the locality and synonym decoders; for the other decoders the value has no
    // effect.
    int recnoWidth = 2;     // W
    // Needed where a type index is 256 or more, or where the state is a New Zealand city. In
    // "group type 261" the index byte is 5 and the result T261, so the missing 256 comes from the
    // flag byte 0xCE.
    bool wideCodes = false;  // the Code.cpr above instead of the built-in table
    // Read for Decoder::Variable alone. It is not part of bytes, so cutting a record short never
    // shortens it.
    std::string fixed;       // the fixed part of a variable point
};

// Decodes exactly the bytes given (a heap copy of that size, so that the
// sanitizers see any read past them).
std::string Decode(const DecodeCase& c, size_t length) {
    const CodeRecs& codes = c.wideCodes ? Wide() : BuiltIn();
    // length must not exceed the size of c.bytes, or the end iterator would lie outside the
    // string.
    std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.begin() + static_cast<long>(length));
    // An empty record is passed as a null pointer with length 0, so a decoder has to check the
    // length before it touches the first byte.
    const unsigned char* p = bytes.empty() ? nullptr : bytes.data();
    const int n = static_cast<int>(length);
    PafRec rec;
    switch (c.decoder) {
    case Decoder::Fixed: {
        // Both outputs start with values that would make the row fail, so a decoder that forgets
        // to set one of them is noticed.
        bool variable = true;
        unsigned offset = 99;
        rec.Point.ReadFixedCompressed(p, variable, offset);
        // A variable point has no fields to dump here, just the place of its variable part. The
        // row "variable marker" has 01 02 03 in its last three bytes, which is 0x010203 or 66051.
        if (variable)
            return "variable at " + std::to_string(offset);
        EXPECT_EQ(0u, offset);
        return Dump(rec.Point);
    }
    case Decoder::Variable: {
        // The Dpid in the expected text comes from these bytes: Fixed(0xF8, 6, 0, 0) gives Dpid=6,
        // while the variable bytes hold none.
        const std::vector<unsigned char> fixed(c.fixed.begin(), c.fixed.end());
        rec.Point.ReadVariableCompressed(p, n, codes, fixed.data());
        return Dump(rec.Point);
    }
    // With a null fixed pointer the decoder takes the flags and identifier from the start of the
    // record itself. The row begins with the four bytes C0 00 00 09 and decodes to Dpid=9.
    case Decoder::VariableAlone:
        rec.Point.ReadVariableCompressed(p, n, codes, nullptr);
        return Dump(rec.Point);
    case Decoder::Gnaf:
        rec.Point.ReadGnafCompressed(p, n, codes);
        return Dump(rec.Point);
    case Decoder::Group3:
    case Decoder::Group4:
        rec.Group.ReadCompressed(p, n, c.decoder == Decoder::Group3 ? 3 : 4, codes);
        return Dump(rec.Group);
    case Decoder::LocalityAu:
    case Decoder::LocalityNz:
        rec.Locality.ReadCompressed(p, n, codes, c.recnoWidth, c.decoder == Decoder::LocalityNz);
        return Dump(rec.Locality);
    case Decoder::Synonym:
        rec.Synonym.ReadCompressed(p, n, c.recnoWidth);
        return Dump(rec.Synonym);
    case Decoder::Altern:
        rec.AlternStreet.ReadCompressed(p, n, codes);
        return Dump(rec.AlternStreet);
    }
    // Each Decoder value returns inside the switch, so this line just gives the function a return
    // value on its formal last path.
    return "";
}

// Some rows show how values are put together. "house range R" stores 10 and 5 and gives the range
// 10 to 15, so the second number is kept as a distance. "postal suffix" has the byte (1 << 2) | 2:
// the low two bits extend the number to 2 * 65536 + 5 = 131077 and the upper bits pick the letter
// A. Short numeric identifiers get a base added: 0 becomes GroupDID 26000000 and 65535 becomes
// LocalityDID 28065535.
std::vector<DecodeCase> Cases() {
    using S = CodeRecs;
    // Looking the indexes up keeps the rows correct when entries of the built-in table move.
    const unsigned u = Index(S::FlatTypes, "U"), shop = Index(S::FlatTypes, "SHOP"), l = Index(S::LevelTypes, "L");
    // north is later combined with 0xE0 into one byte, as is nsw, so both must fit into the low
    // five bits. A larger index would run into the flag bits.
    const unsigned rd = Index(S::StreetTypes, "RD"), north = Index(S::StreetSuffixes, "N");
    const unsigned poBox = Index(S::PostalTypes, "PO BOX"), nsw = Index(S::States, "NSW"), tas = Index(S::States, "TAS");
    // Longer than the street name field, to show that the name is cut to 60 characters while the
    // suffix and end number after it are still read from the right place.
    const std::string a80(80, 'A');
    return {
        // Fixed-only points.
        {"house range R", Decoder::Fixed, Fixed(0x78, 30000123, 5, 10),
         "Dpid=30000123 StreetNumber1=10 StreetNumber2=15 PrimaryPointFlag=R"},
        {"house P", Decoder::Fixed, Fixed(0x60, 1, 0, 7), "Dpid=1 StreetNumber1=7 PrimaryPointFlag=P"},
        {"flat U", Decoder::Fixed, Fixed(0x50, 2, 3, 12), "Dpid=2 StreetNumber1=12 FlatType=U FlatNumber=3"},
        {"flat SE", Decoder::Fixed, Fixed(0x48, 2, 9, 12), "Dpid=2 StreetNumber1=12 FlatType=SE FlatNumber=9"},
        {"flat SHOP 254", Decoder::Fixed, Fixed(0x58, 2, 254, 12),
         "Dpid=2 StreetNumber1=12 FlatType=SHOP FlatNumber=254"},
        {"flat without type", Decoder::Fixed, Fixed(0x40, 2, 7, 12), "Dpid=2 StreetNumber1=12 FlatNumber=7"},
        {"house without flat", Decoder::Fixed, Fixed(0x40, 2, 0, 12), "Dpid=2 StreetNumber1=12"},
        {"flat type without number", Decoder::Fixed, Fixed(0x50, 2, 0, 12), "Dpid=2 StreetNumber1=12 FlatType=U"},
        {"lot with letter", Decoder::Fixed, Fixed(0x20, 3, 0x41, 123), "Dpid=3 LotNumber=123A"},
        {"lot", Decoder::Fixed, Fixed(0x20, 134217727, 0, 123), "Dpid=134217727 LotNumber=123"},
        {"postal suffix", Decoder::Fixed, Fixed(0x10, 4, (1 << 2) | 2, 5),
         "Dpid=4 PostalNumber=131077 PostalNumberSuffix=A"},
        {"postal prefix", Decoder::Fixed, Fixed(0x00, 4, 3 << 2, 9), "Dpid=4 PostalNumber=9 PostalNumberPrefix=C"},
        {"postal no letter", Decoder::Fixed, Fixed(0x10, 4, 0, 9), "Dpid=4 PostalNumber=9"},
        {"variable marker", Decoder::Fixed, Fixed(0xC0, 5, 0x01, 0x0203), "variable at 66051"},
        // Variable parts.
        {"variable house", Decoder::Variable,
         Byte(0xFF) + Be(1234, 3) + "A" + Be(1240, 3) + "B" + Byte(u) + Neg("12") + Byte(l) + Neg("3") +
             Huff("CENTRAL PLAZA") + Huff("TOWER B"),
         "Dpid=6 StreetNumber1=1234 StreetNumber2=1240 FlatType=U FlatNumber=12 Level=L LevelNumber=3 "
         "BuildingName1=CENTRAL PLAZA BuildingName2=TOWER B PrimaryPointFlag=R StreetNumberSuffix1=A "
         "StreetNumberSuffix2=B",
         2, false, Fixed(0xF8, 6, 0, 0)},
        {"variable lot, empty flat number", Decoder::Variable, Byte(0x30) + Neg("12B") + Byte(shop) + Neg(""),
         "Dpid=7 FlatType=SHOP LotNumber=12B", 2, false, Fixed(0xA0, 7, 0, 0)},
        {"variable postal", Decoder::Variable, Be(300000, 3) + Neg("RM") + Neg("AB"),
         "Dpid=8 PostalNumber=300000 PostalNumberPrefix=RM PostalNumberSuffix=AB", 2, false, Fixed(0x98, 8, 0, 0)},
        {"variable after its fixed bytes", Decoder::VariableAlone, Be((0xC0u << 24) | 9, 4) + Byte(0) + Be(77, 3),
         "Dpid=9 StreetNumber1=77"},
        // G-NAF points.
        {"gnaf empty prefix 1", Decoder::Gnaf,
         Be(0x10C1, 2) + Huff("THE GABLES") + Huff("GANSW123456789", 1) + Be(25, 3) + Neg("") +
             Coord(-33.8688197) + Coord(151.2092955) + Byte(2),
         "StreetNumber1=25 BuildingName1=THE GABLES PrimaryPointFlag=F AddressId=GANSW123456789 "
         "Latitude=-33.8688197 Longitude=151.2092955 Reliability=2"},
        {"gnaf empty prefix 2", Decoder::Gnaf, Be(0x0640, 2) + Huff("GAVIC1", 1) + Be(3, 3) + Be(9, 3) + Neg(""),
         "StreetNumber1=3 StreetNumber2=9 PrimaryPointFlag=D AddressId=GAVIC1"},
        {"gnaf number and lot", Decoder::Gnaf, Be(0x0060, 2) + Huff("GAQLD7", 1) + Neg("55") + Be(12, 3),
         "StreetNumber1=12 LotNumber=55 PrimaryPointFlag=R AddressId=GAQLD7"},
        {"gnaf flat and postal", Decoder::Gnaf,
         Be(0xE15E, 2) + Neg("4") + Byte(u) + Huff("GAWA_9", 1) + Neg("2") + Byte(l) + Be(8, 3) + Neg("C") +
             Be(77, 3) + Neg("P") + Neg("S"),
         "StreetNumber1=8 PostalNumber=77 FlatType=U FlatNumber=4 Level=L LevelNumber=2 PostalNumberPrefix=P "
         "PostalNumberSuffix=S AddressId=GAWA_9 StreetNumberSuffix1=C"},
        // Groups, 3-byte form.
        {"group type 261", Decoder::Group3,
         Be(100, 3) + Byte(0xCE) + Huff("SMITH") + Byte(5) + Be(0, 3) + Be(7, 2) + Be(112, 3),
         "FirstPointRecno=100 EndPointRecno=112 FirstAlternRecno=7 StreetName=SMITH StreetType=T261 "
         "GroupDID=26000000",
         2, true},
        {"group index beyond the list", Decoder::Group3, Be(100, 3) + Byte(0xC2) + Huff("SMITH") + Byte(5) + Be(112, 3),
         "FirstPointRecno=100 EndPointRecno=112 StreetName=SMITH"},
        {"group geocode", Decoder::Group3,
         Be(1, 3) + Byte(0xE1) + Huff("SMITH") + Byte(rd) + Byte(north) + Be(123456, 4) + Coord(-35.5) +
             Coord(149.25) + Byte(3) + Be(4, 3),
         "FirstPointRecno=1 EndPointRecno=4 StreetName=SMITH StreetType=RD StreetSuffix=N GroupDID=123456 "
         "DidNumber=123456 Reliability=3 Latitude=-35.5000000 Longitude=149.2500000"},
        {"postal group", Decoder::Group3, Be(5, 3) + Byte(0x10) + Byte(poBox) + Be(9, 3),
         "FirstPointRecno=5 EndPointRecno=9 PostalType=PO BOX"},
        {"over-long name is cut", Decoder::Group3, Be(5, 3) + Byte(0xA0) + Huff(a80) + Byte(north) + Be(9, 3),
         "FirstPointRecno=5 EndPointRecno=9 StreetName=" + a80.substr(0, 60) + " StreetSuffix=N"},
        // Groups, 4-byte form.
        {"group 4 both identifiers", Decoder::Group4,
         Be(70000, 4) + Byte(0xCF) + Huff("KING") + Be(rd, 2) + Huff("G123X", 1) + Be(987654321, 4) +
             Be(65536, 3) + Be(70010, 4),
         "FirstPointRecno=70000 EndPointRecno=70010 FirstAlternRecno=65536 StreetName=KING StreetType=RD "
         "GroupDID=987654321"},
        {"group 4 text identifier", Decoder::Group4,
         Be(3, 4) + Byte(0x41) + Byte(rd) + Huff("GSA0001234567", 1) + Be(8, 4),
         "FirstPointRecno=3 EndPointRecno=8 StreetType=RD GroupDID=GSA0001234567"},
        // Localities.
        {"AU locality W=2", Decoder::LocalityAu,
         Be(10, 3) + Huff("SUNNYVALE") + Be(2000, 2) + Byte(0xE0 | nsw) + Be(65535, 2) + Be(4, 2) + Be(77, 4) +
             Coord(-33.5) + Coord(150.5) + Byte(1) + Be(12, 3),
         "FirstGroupRecno=10 EndGroupRecno=12 FirstSynonymRecno=4 Postcode=2000 LocalityName=SUNNYVALE State=NSW "
         "LocalityDID=28065535 DidNumber=77 Reliability=1 Latitude=-33.5000000 Longitude=150.5000000"},
        {"AU locality W=3, 12-bit state", Decoder::LocalityAu,
         Be(10, 3) + Huff("HOBART") + Be(7000, 2) + Byte(0x70) + Byte(tas) + Be(70000, 3) + Be(555, 4) +
             Coord(-42.9) + Coord(147.3) + Byte(0) + Be(10, 3),
         "FirstGroupRecno=10 EndGroupRecno=10 FirstSynonymRecno=70000 Postcode=7000 LocalityName=HOBART State=TAS "
         "LocalityDID=555 DidNumber=555 Latitude=-42.9000000 Longitude=147.3000000",
         3},
        {"AU locality without state", Decoder::LocalityAu, Be(1, 3) + Huff("NOWHERE") + Be(800, 2) + Byte(0) + Be(2, 3),
         "FirstGroupRecno=1 EndGroupRecno=2 Postcode=800 LocalityName=NOWHERE"},
        {"NZ suburb W=2", Decoder::LocalityNz,
         Be(3, 3) + Byte(0x60) + Byte(2) + Be(6011, 2) + Be(9, 2) + Huff("KELBURN") + Be(8, 3),
         "FirstGroupRecno=3 EndGroupRecno=8 FirstSynonymRecno=9 Postcode=6011 LocalityName=KELBURN State=WELLINGTON", 2,
         true},
        {"NZ lobby W=3", Decoder::LocalityNz,
         Be(3, 3) + Byte(0xA0) + Byte(1) + Be(1010, 2) + Be(70001, 3) + Huff("SHORTLAND STREET") + Be(4, 3),
         "FirstGroupRecno=3 EndGroupRecno=4 FirstSynonymRecno=70001 Postcode=1010 State=AUCKLAND "
         "LobbyName=SHORTLAND STREET",
         3, true},
        {"NZ rural delivery", Decoder::LocalityNz, Be(5, 3) + Byte(0xC0) + Byte(3) + Be(7671, 2) + Neg("7") + Be(6, 3),
         "FirstGroupRecno=5 EndGroupRecno=6 Postcode=7671 State=CHRISTCHURCH RdNumber=7", 2, true},
        {"NZ city only", Decoder::LocalityNz, Be(5, 3) + Byte(0x00) + Byte(3) + Be(8011, 2) + Be(5, 3),
         "FirstGroupRecno=5 EndGroupRecno=5 Postcode=8011 State=CHRISTCHURCH", 2, true},
        // Synonyms and alternate streets.
        {"synonym W=2", Decoder::Synonym, Be(17, 2) + Huff("NORTH BEACH") + Byte(0xC0) + Byte(0x01) + Byte(0xE0),
         "Synonym=NORTH BEACH SynonymPostcode=1 SynonymValid SynonymBit6 SynonymBit5 LocalityRecno=17"},
        {"synonym W=3", Decoder::Synonym, Be(70000, 3) + Huff("X") + Be(6019, 2) + Byte(0),
         "Synonym=X SynonymPostcode=6019 LocalityRecno=70000", 3},
        {"alternate street", Decoder::Altern, Be(42, 3) + Huff("OLD SOUTH") + Byte(0xE0 | north) + Byte(rd),
         "AlternateStreetName=OLD SOUTH AlternateStreetType=RD AlternateStreetSuffix=N AlternBit5=1 GroupRecno=42"},
        {"alternate street, name only", Decoder::Altern, Be(42, 3) + Huff("NEW") + Byte(0),
         "AlternateStreetName=NEW GroupRecno=42"},
    };
}

}  // namespace

TEST(CompressedRecords, DecodeEveryForm) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all failing rows, each
    // with its label.
    for (const DecodeCase& c : Cases())
        EXPECT_EQ(c.expected, Decode(c, c.bytes.size())) << c.label;
}

// Every record cut short at every length: nothing is read past the bytes
// given (the sanitizers watch), and the decoder does not fail.
TEST(CompressedRecords, CutShortRecordsStayWithinTheirBytes) {
    for (const DecodeCase& c : Cases()) {
        // The fixed decoder is given no length, so it has no way to notice a shorter buffer.
        if (c.decoder == Decoder::Fixed)
            continue;  // always 7 bytes
        // Starts at 0, the null pointer case, and stops one short of the full length, which
        // DecodeEveryForm covers. The returned dump is ignored because the point here is the
        // memory access.
        for (size_t n = 0; n < c.bytes.size(); ++n)
            Decode(c, n);
    }
    // A group cut inside its type index keeps the name decoded before it.
    const std::string group = Be(1, 3) + Byte(0xC0) + Huff("SMITH");
    GroupRec g;
    // The bytes end where the type index would start, so neither a street type nor an end record
    // number can appear in the dump.
    g.ReadCompressed(reinterpret_cast<const unsigned char*>(group.data()), static_cast<int>(group.size()), 3,
                     BuiltIn());
    EXPECT_EQ("FirstPointRecno=1 StreetName=SMITH", Dump(g));
}

// The AU locality and synonym decoders set only the fields their records
// carry; the other decoders clear their part first.
TEST(CompressedRecords, WhatTheDecodersLeave) {
    // The four fields are filled beforehand to see which of them the decoder touches. The record's
    // flag byte is 0, so it carries no state, identifier or synonym number.
    LocalityRec loc;
    std::strcpy(loc.LobbyName, "KEPT");
    std::strcpy(loc.LocalityDID, "OLD");
    loc.FirstSynonymRecno = 9;
    loc.LocalityRecno = 5;
    const std::string au = Be(1, 3) + Huff("A") + Be(2000, 2) + Byte(0) + Be(2, 3);
    loc.ReadCompressed(reinterpret_cast<const unsigned char*>(au.data()), static_cast<int>(au.size()), BuiltIn(), 2,
                       false);
    // LobbyName and LocalityRecno keep their old values. LocalityDID and FirstSynonymRecno do not:
    // the dump lacks OLD and 9, so the decoder resets these two even when the flags say they are
    // absent.
    EXPECT_EQ("FirstGroupRecno=1 EndGroupRecno=2 Postcode=2000 LocalityName=A LobbyName=KEPT LocalityRecno=5",
              Dump(loc));

    // Unlike LobbyName above, the old GroupDID must vanish although this record has no identifier.
    GroupRec group;
    std::strcpy(group.GroupDID, "OLD");
    const std::string g = Be(1, 3) + Byte(0) + Be(2, 3);
    group.ReadCompressed(reinterpret_cast<const unsigned char*>(g.data()), static_cast<int>(g.size()), 3, BuiltIn());
    EXPECT_EQ("FirstPointRecno=1 EndPointRecno=2", Dump(group));
}

TEST(CompressedRecords, VariablePointStatistics) {
    // The counter is global and other tests also decode variable points, so just the difference
    // counts.
    const int before = iNumberOfVariablePoints;
    // Eight bytes in all: four with flags and identifier, one second flag byte and a three-byte
    // street number.
    const std::string bytes = Be((0xC0u << 24) | 9, 4) + Byte(0) + Be(77, 3);
    PointRec p;
    p.ReadVariableCompressed(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                             BuiltIn(), nullptr);
    EXPECT_EQ(before + 1, iNumberOfVariablePoints);
    // An earlier test may already have decoded a longer point, so the maximum is at least 8 but
    // need not be equal to it.
    EXPECT_GE(iLongestVariablePoint, 8);
}
