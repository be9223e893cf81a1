/*
 * Checks the UK record by building small addresses, writing them out and comparing fields, lines
 * and the record read back. The helpers supply the options, a base address and the split fields,
 * so a test changes only the parts it is about. The first test covers both delimited layouts and
 * their round trips, the second the splitting of flats and building names, and the third the
 * formatted address lines. Fields are checked by position, so a change in field order shows up
 * here.
 */
#include "plugins/uk/UkArfRec.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Options not set here keep their defaults, so the expected texts also depend on
// SetDefaultOptions.
UkSearcherOptions Layout(bool au, char delimiter = '\t') {
    UkSearcherOptions options;
    options.bAuRecordFormat = au;
    options.cDelimiter = delimiter;
    return options;
}

std::vector<std::string> Fields(const UkArfRec& rec, const UkSearcherOptions& options) {
    // Empty fields must survive the split, or the positions used in the tests would shift.
    return SplitNoTrim(rec.GetDelimited(options), options.cDelimiter);
}

// Has no building, dependent locality or penalty, so whatever a test adds is the only source of
// the extra output.
UkArfRec HighStreet() {
    UkArfRec rec;
    rec.oLocality.PostTown = "BATH";
    rec.oLocality.OutCode = "BA1";
    rec.oGroup.StreetName = "HIGH";
    rec.oGroup.StreetDesc = "STREET";
    rec.oPoint.Postcode = "BA1 1AA";
    return rec;
}

}  // namespace

TEST(UkArfRec, DelimitedLayouts) {
    const UkArfRec cleared;
    // Of the 27 fields only the last is filled, so 26 delimiters precede the score 99 of a zero
    // penalty.
    EXPECT_EQ(std::string(26, '\t') + "99", cleared.GetDelimited(Layout(false)));
    std::vector<std::string> f = Fields(cleared, Layout(true));
    ASSERT_EQ(42u, f.size());
    EXPECT_EQ("99", f[33]);
    EXPECT_EQ(27u, SplitNoTrim(UkArfRec::GetAddressFieldNames(Layout(false)), ';').size());
    EXPECT_EQ(42u, SplitNoTrim(UkArfRec::GetAddressFieldNames(Layout(true)), ';').size());

    // The outward code stands in for an empty postcode in both layouts.
    UkArfRec rec = HighStreet();
    rec.oPoint.Postcode.clear();
    EXPECT_EQ("BA1", Fields(rec, Layout(false))[0]);
    EXPECT_EQ("BA1", Fields(rec, Layout(true))[1]);

    // Building numbers, the delivery point suffix and dependent names in the 42-field layout.
    rec = HighStreet();
    rec.oPoint.BuildingNumber = "12A-14";
    rec.oPoint.DeliveryPointSuffix = "1A";
    rec.oGroup.DepStreetName = "ABBEY";
    rec.oGroup.DepStreetDesc = "MEWS";
    rec.oLocality.DepLoc = "WIDCOMBE";
    rec.oLocality.DepLoc2 = "LYNCOMBE";
    rec.iPenalty = 9;
    f = Fields(rec, Layout(true));
    EXPECT_EQ((std::vector<std::string>{"12", "A", "14", ""}), std::vector<std::string>(f.begin() + 8, f.begin() + 12));
    EXPECT_EQ("BA1 1AA 1A", f[7]);
    EXPECT_EQ("F", f[25]);
    // The score is 99 less the penalty of 9.
    EXPECT_EQ("90", f[33]);
    EXPECT_EQ("ABBEY  MEWS  HIGH", f[3]);
    EXPECT_EQ("LYNCOMBE  WIDCOMBE", f[2]);
    // Address lines leave out the localities, and title case also lowers the suffix letter of the
    // number.
    EXPECT_EQ("12a-14 Abbey Mews", f[39]);
    EXPECT_EQ("High Street", f[40]);
    UkArfRec back;
    back.SetDelimited(rec.GetDelimited(Layout(true)), Layout(true));
    EXPECT_EQ("12A-14", back.oPoint.BuildingNumber);
    EXPECT_EQ("1A", back.oPoint.DeliveryPointSuffix);
    EXPECT_EQ("BA1 1AA", back.oPoint.Postcode);
    EXPECT_TRUE(back.oGroup == rec.oGroup);
    EXPECT_TRUE(back.oLocality == rec.oLocality);
    // The UK layout reads back its 17 fields.
    back.SetDelimited(rec.GetDelimited(Layout(false, '|')), Layout(false, '|'));
    // The bar in place of the tab shows that writing and reading both follow the delimiter of the
    // options.
    EXPECT_TRUE(back.oGroup == rec.oGroup && back.oLocality == rec.oLocality);
    EXPECT_EQ("12A-14", back.oPoint.BuildingNumber);
    // The written record had penalty 9, but the score field is not read and Clear resets the
    // penalty.
    EXPECT_EQ(0, back.iPenalty);

    // A post town without dependent localities moves to the locality field and back.
    UkSearcherOptions suburb = Layout(true);
    suburb.bSuburbOverCity = true;
    rec = HighStreet();
    f = Fields(rec, suburb);
    EXPECT_EQ("", f[0]);
    EXPECT_EQ("BATH", f[2]);
    // Reading needs the same option; without it BATH would end up as the dependent locality.
    back.SetDelimited(rec.GetDelimited(suburb), suburb);
    EXPECT_EQ("BATH", back.oLocality.PostTown);
    EXPECT_EQ("", back.oLocality.DepLoc);

    // Too many and too few fields.
    back.SetDelimited(std::string(60, '\t') + "X", Layout(false));
    EXPECT_EQ("", back.oLocality.OutCode);
    // A single field is padded with empty ones. The same text lands elsewhere in each layout: the
    // 42-field layout starts with the post town, the UK layout with the postcode.
    back.SetDelimited("SW1A", Layout(true));
    EXPECT_EQ("SW1A", back.oLocality.PostTown);
    back.SetDelimited("SW1A 2AA\tLONDON", Layout(false));
    EXPECT_EQ("SW1A", back.oLocality.OutCode);
    EXPECT_EQ("SW1A 2AA", back.oPoint.Postcode);
}

TEST(UkArfRec, FlatsAndBuildingsOfThe42FieldLayout) {
    // The names read back may sit at other levels than those written. FLAT 3 and ROSE COURT fill
    // FlatType, FlatNumber and Building1, and a lone Building1 beside a flat returns as the
    // sub-building, with FLAT 3 below it.
    struct Case {
        const char *sub, *building, *subSub;
        std::vector<std::string> split;  // FlatType, FlatNumber, Building1, Building2
        std::vector<std::string> back;   // SubBuildingName, BuildingName, SubSubBuilding read back
    } cases[] = {
        {"FLAT 3", "ROSE COURT", "", {"FLAT", "3", "ROSE COURT", ""}, {"ROSE COURT", "", "FLAT 3"}},
        {"2", "ROSE COURT", "", {"", "", "2 ROSE COURT", ""}, {"2", "ROSE COURT", ""}},
        {"FLAT 3 REAR", "ROSE COURT", "", {"", "", "FLAT 3 REAR", "ROSE COURT"}, {"FLAT 3 REAR", "ROSE COURT", ""}},
        {"FLAT", "ROSE COURT", "", {"FLAT", "", "ROSE COURT", ""}, {"ROSE COURT", "", "FLAT"}},
        {"EAST WING", "", "3", {"", "", "3 EAST WING", ""}, {"3", "EAST WING", ""}},
        {"", "", "", {"", "", "", ""}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        // The base address has no building number, so a lone Building1 without a flat is read as a
        // building name.
        UkArfRec rec = HighStreet();
        rec.oPoint.SubBuildingName = c.sub;
        rec.oPoint.BuildingName = c.building;
        rec.oPoint.SubSubBuilding = c.subSub;
        const std::vector<std::string> f = Fields(rec, Layout(true));
        EXPECT_EQ(c.split, (std::vector<std::string>{f[12], f[13], f[16], f[17]})) << c.sub;
        UkArfRec back;
        back.SetDelimited(rec.GetDelimited(Layout(true)), Layout(true));
        EXPECT_EQ(c.back, (std::vector<std::string>{back.oPoint.SubBuildingName, back.oPoint.BuildingName,
                                                    back.oPoint.SubSubBuilding}))
            << c.sub;
    }
    EXPECT_TRUE(IsFlatType("APARTMENT"));
    EXPECT_FALSE(IsFlatType("Flat"));
    EXPECT_FALSE(IsFlatType(""));
    // The whole word must match, so a list of valid types is not itself one.
    EXPECT_FALSE(IsFlatType("UNIT,FLAT"));
    for (const char* yes : {"12", "3-5", "12A", "A", "9"}) EXPECT_TRUE(IsNumberLike(yes)) << yes;
    // A letter may follow the last digit only once, and a text longer than one character must
    // start with a digit.
    for (const char* no : {"12AB", "A1", "", "FLAT"}) EXPECT_FALSE(IsNumberLike(no)) << no;
}

TEST(UkArfRec, FormattedLines) {
    UkArfRec named = HighStreet();
    // A number-like sub-building shares the line of the building name, giving 2 Rose Court.
    named.oPoint.SubBuildingName = "2";
    named.oPoint.BuildingName = "ROSE COURT";
    UkArfRec box = HighStreet();
    box.oPoint.POBox = "123";
    // The street goes with the old group, leaving only the box type and number to format.
    box.oGroup = UkGroupRec();
    box.oGroup.POBoxType = "PO BOX";
    UkArfRec boxGroup = box;
    boxGroup.oPoint.POBox.clear();
    UkArfRec noPostcode = HighStreet();
    noPostcode.oPoint.Postcode.clear();
    noPostcode.oPoint.BuildingNumber = "7";
    UkArfRec office = HighStreet();
    office.oPoint.OrganisationName = "BATH ABBEY";
    office.oPoint.DepartmentName = "VISITOR CENTRE";
    office.oPoint.BuildingName = "ABBEY HOUSE";
    // Without a street the building number leads the locality line, 12 Widcombe; with address only
    // it stands alone.
    UkArfRec farm;
    farm.oLocality.PostTown = "BATH";
    farm.oLocality.DepLoc = "WIDCOMBE";
    farm.oPoint.BuildingNumber = "12";
    farm.oPoint.Postcode = "BA2 6AA";
    // Fills nearly every element. Compression has to bring its seven address parts down to three
    // lines, and uncompressed it has more lines than the UK layout can hold.
    UkArfRec many = office;
    many.oPoint.SubBuildingName = "EAST WING";
    many.oPoint.SubSubBuilding = "ROOM 1";
    many.oGroup.DepStreetName = "ABBEY";
    many.oGroup.DepStreetDesc = "MEWS";
    many.oLocality.DepLoc = "CENTRAL";
    many.oLocality.DepLoc2 = "OLD TOWN";
    // Each case points at a record above, so those records must stay alive until the loop ends.
    struct Case {
        const UkArfRec* rec;
        int flags;
        std::string text;
    } cases[] = {
        {&named, 0, "2 Rose Court\nHigh Street\nBATH\nBA1 1AA"},
        {&named, 0x1, "2 Rose Court, High Street, BATH, BA1 1AA"},
        {&named, 0x2 | 0x20, "2 ROSE COURT\nHIGH STREET"},
        {&named, 0x4000, "2 Rose Court\r\nHigh Street\r\nBATH\r\nBA1 1AA"},
        {&box, 0x2, "PO Box 123"},
        {&boxGroup, 0x2, "PO Box"},
        {&noPostcode, 0, "7 High Street\nBATH\nBA1"},
        {&office, 0x2 | 0x40, "Bath Abbey Visitor Centre\nAbbey House\nHigh Street"},
        {&office, 0x2, "Bath Abbey\nVisitor Centre\nAbbey House\nHigh Street"},
        {&farm, 0, "12 Widcombe\nBATH\nBA2 6AA"},
        {&farm, 0x2, "12"},
        {&many, 0x2 | 0x40, "Bath Abbey Visitor Centre\nRoom 1 East Wing Abbey House\nAbbey Mews High Street"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.rec->Formatted(c.flags)) << c.flags;
    EXPECT_EQ("", UkArfRec().Formatted(0));
    // An empty record must not yield stray separators when parts are joined with commas.
    EXPECT_EQ("", UkArfRec().Formatted(0x40 | 0x1));

    // More than nine lines: the UK layout keeps nine.
    const std::vector<std::string> f = Fields(many, Layout(false));
    ASSERT_EQ(27u, f.size());
    EXPECT_EQ("Bath Abbey", f[17]);
    // The nine lines fill fields 17 to 25, so the post town and postcode, which come after
    // Central, are cut off and the score keeps field 26.
    EXPECT_EQ("Old Town", f[24]);
    EXPECT_EQ("Central", f[25]);
    EXPECT_EQ("99", f[26]);

    // The older one-line form.
    UkArfRec old = HighStreet();
    // A number range at the end of the building name moves to the street, giving 3-5 HIGH STREET,
    // while UNIT 3A below stays whole on its own part.
    old.oPoint.BuildingName = "ROSE COURT 3-5";
    EXPECT_EQ("ROSE COURT, 3-5 HIGH STREET, BATH, BA1 1AA", old.Formatted_old(0x20));
    old.oPoint.BuildingName = "UNIT 3A";
    EXPECT_EQ("UNIT 3A, HIGH STREET", old.Formatted_old(0x2));
}
