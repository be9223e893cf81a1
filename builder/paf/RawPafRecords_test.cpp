/*
 * Checks the raw line readers against lines built column by column. The first test drives all
 * eight readers through a table of minimum lengths and codes; the others compare stored fields
 * with hand-written columns. Both helpers pad with blanks to an exact width, so a wrong width in a
 * reader shifts the later fields and shows up as a wrong value.
 */
#include "builder/paf/RawPafRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A line of the given length: text at column 2 on, padded with blanks.
std::string Line(char code, const std::string& text, size_t length) {
    std::string line = std::string(1, code) + text;
    // resize also cuts: a text longer than the line loses its end, so the length is exact either
    // way.
    line.resize(length, ' ');
    return line;
}

// A text field of the given width.
std::string Field(const std::string& text, size_t width) {
    std::string field = text;
    // As in Line, a text wider than the field would be cut rather than push the next columns
    // along.
    field.resize(width, ' ');
    return field;
}

TEST(RawPafRecordsTest, ShortLinesAreRefusedWithTheirFilesCode) {
    struct {
        size_t minimum;
        int code;
        // The lambdas capture nothing and so convert to plain function pointers, which lets one
        // table hold readers of eight unrelated types. Each call starts with a fresh record.
        int (*read)(const char*);
    } cases[] = {
        {68, ERR_RAW_POINT_SHORT, [](const char* l) { RawPointRec r; return r.ReadRaw(l); }},
        {72, ERR_RAW_GROUP_SHORT, [](const char* l) { RawGroupRec r; return r.ReadRaw(l); }},
        {78, ERR_RAW_LOCALITY_SHORT, [](const char* l) { RawLocalityRec r; return r.ReadRaw(l); }},
        {71, ERR_RAW_SYNONYM_SHORT, [](const char* l) { RawSynonymRec r; return r.ReadRaw(l); }},
        {75, ERR_RAW_BORDER_SHORT, [](const char* l) { RawBorderRec r; return r.ReadRaw(l); }},
        {70, ERR_RAW_CODE_SHORT, [](const char* l) { RawCodeRec r; return r.ReadRaw(l); }},
        {69, ERR_RAW_BUILDING_SHORT, [](const char* l) { RawBuildingRec r; return r.ReadRaw(l); }},
        {45, ERR_RAW_ALTERN_SHORT, [](const char* l) { RawAlternStreetRec r; return r.ReadRaw(l); }},
    };
    for (const auto& c : cases) {
        // Puts the error code into a failure's message, which tells the table rows apart.
        SCOPED_TRACE(c.code);
        // Both sides of the limit: one character less is refused, the exact minimum is read. 'X'
        // passes as record code because the readers do not look at column 1.
        EXPECT_EQ(c.code, c.read(Line('X', "1", c.minimum - 1).c_str()));
        EXPECT_EQ(0, c.read(Line('X', "1", c.minimum).c_str()));
        EXPECT_EQ(c.code, c.read(""));
    }
}

TEST(RawPafRecordsTest, PointFieldsByColumn) {
    //                         DPID    group   SN1  s SN2  s flat   flatno lvlvno lot   postlprespr
    std::string line = "P" "30000001" "00001234" "  12 " "A" "12AB " " " "U      " "3A     " "L " "5    "
                       "      " "     " "   " "   " "P";
    // Guards the literal above: a miscounted blank fails here and not as a puzzling field value
    // further down.
    ASSERT_EQ(68u, line.size());
    RawPointRec p;
    ASSERT_EQ(0, p.ReadRaw(line.c_str()));
    EXPECT_EQ(30000001u, p.Dpid);
    EXPECT_EQ(1234, p.GroupId);
    EXPECT_EQ(12u, p.StreetNumber1);
    EXPECT_STREQ("A", p.StreetNumberSuffix1);
    // The columns hold "12AB ": the number stops at the A, and the letters are dropped. The suffix
    // comes from the next column, which is blank.
    EXPECT_EQ(12u, p.StreetNumber2);
    EXPECT_STREQ("", p.StreetNumberSuffix2);
    EXPECT_STREQ("U", p.FlatType);
    EXPECT_STREQ("3A", p.FlatNumber);
    EXPECT_STREQ("L", p.Level);
    EXPECT_STREQ("5", p.LevelNumber);
    EXPECT_STREQ("", p.LotNumber);
    // Five blank columns hold no digit and read as 0.
    EXPECT_EQ(0u, p.PostalNumber);
    EXPECT_EQ('P', p.PrimaryPointFlag);

    // A refused line leaves the record as it was.
    EXPECT_EQ(ERR_RAW_POINT_SHORT, p.ReadRaw(line.substr(0, 67).c_str()));
    // The length is checked before the first assignment, so the value of the earlier, accepted
    // line is still there.
    EXPECT_EQ(1234, p.GroupId);
}

TEST(RawPafRecordsTest, OtherFilesByColumn) {
    RawGroupRec g;
    ASSERT_EQ(0, g.ReadRaw(("G0000123400000056" + Field("  SMITH   ", 30) + " ST " + "N " +
                            "PO BOX     " + "26000001")
                               .c_str()));
    EXPECT_EQ(1234, g.GroupId);
    EXPECT_EQ(56, g.LocalityId);
    // Blanks go from both ends of the field, the two in front of SMITH as well.
    EXPECT_STREQ("SMITH", g.StreetName);
    EXPECT_STREQ("ST", g.StreetType);
    EXPECT_STREQ("N", g.StreetSuffix);
    EXPECT_STREQ("PO BOX", g.PostalType);
    EXPECT_STREQ("26000001", g.GroupDID);

    RawLocalityRec l;
    ASSERT_EQ(0, l.ReadRaw(("L00000056" + Field("DARWIN", 46) + "0800        NT 28000012").c_str()));
    EXPECT_EQ(56, l.LocalityId);
    EXPECT_STREQ("DARWIN", l.LocalityName);
    // The leading zero neither counts nor makes the number octal: 0800 is 800.
    EXPECT_EQ(800, l.Postcode);
    EXPECT_STREQ("NT", l.State);
    EXPECT_STREQ("28000012", l.LocalityDID);

    RawSynonymRec s;
    std::string synonym = "SNT 00000056" + Field("DARWIN CITY", 46) + "0800        ";
    ASSERT_EQ(0, s.ReadRaw((synonym + "U").c_str()));
    EXPECT_FALSE(s.SynonymValid);
    EXPECT_STREQ("NT", s.State);
    EXPECT_STREQ("DARWIN CITY", s.Synonym);
    EXPECT_EQ(800, s.SynonymPostcode);
    // The same record is read again without Clear; the reader assigns the flag anew each time.
    ASSERT_EQ(0, s.ReadRaw((synonym + "V").c_str()));
    EXPECT_TRUE(s.SynonymValid);

    RawBorderRec b;
    ASSERT_EQ(0, b.ReadRaw(("B0000005600000057" + Field("PALMERSTON", 46) + "0830        ").c_str()));
    EXPECT_EQ(57, b.BorderLocalityId);
    EXPECT_STREQ("PALMERSTON", b.BorderName);
    EXPECT_EQ(830, b.BorderPostcode);

    RawCodeRec c;
    ASSERT_EQ(0, c.ReadRaw(("CSTT" + Field("STREET", 40) + Field("ST", 25) + "V").c_str()));
    EXPECT_STREQ("STT", c.CodeType);
    EXPECT_STREQ("STREET", c.FullText);
    EXPECT_STREQ("ST", c.Code);
    EXPECT_EQ('V', c.VIndicator);

    RawBuildingRec n;
    std::string building = "N30000001" + Field("HARBOUR TOWER", 30) + Field("EAST WING", 30);
    // 1 + 8 + 30 + 30 columns and the line feed make 70 bytes, so here the line feed lies behind
    // the second name. The next line has 69 bytes and its line feed falls in the name's last
    // column.
    ASSERT_EQ(0, n.ReadRaw((building + "\n").c_str()));
    EXPECT_EQ(30000001, n.Dpid);
    EXPECT_STREQ("EAST WING", n.BuildingName2);
    // The line feed counts in the length and is no part of a name.
    ASSERT_EQ(0, n.ReadRaw(("N30000001" + Field("A", 30) + Field("B", 29) + "\n").c_str()));
    EXPECT_STREQ("B", n.BuildingName2);

    RawAlternStreetRec a;
    ASSERT_EQ(0, a.ReadRaw(("A00001234" + Field("KING", 30) + "RD  " + "  ").c_str()));
    EXPECT_EQ(1234, a.GroupId);
    EXPECT_STREQ("KING", a.AlternateStreetName);
    EXPECT_STREQ("RD", a.AlternateStreetType);
    EXPECT_STREQ("", a.AlternateStreetSuffix);
}

}  // namespace
