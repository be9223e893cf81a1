/*
 * Compares the envelope lines, the two-field delimited form, the in-place edits and the XML of
 * PafRec with exact expected text. Most address cases start from one sample address, which With
 * copies and a lambda alters, so a row shows just what differs. Words such as "Street" and "Ground
 * Floor" come from the built-in code tables, and a change there changes the expectations here. The
 * XML test builds its records from blank ones, since an empty field must produce no element.
 */
#include "plugins/anz/records/AnzRecordErrors.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/testlib/BuiltInCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace lo = LineOptions;
namespace fo = FormatOptions;

namespace {

const CodeRecs& Codes() {
    return BuiltInCodes();
}

// U 3, 12 SMITH ST, SUNNYVALE NSW 2000.
PafRec Unit3() {
    // The sample relies on a default-constructed record being blank: a field not set here must
    // read as empty or zero, or it would add words to the expected lines.
    PafRec r;
    std::strcpy(r.Point.FlatType, "U");
    std::strcpy(r.Point.FlatNumber, "3");
    r.Point.StreetNumber1 = 12;
    std::strcpy(r.Group.StreetName, "SMITH");
    std::strcpy(r.Group.StreetType, "ST");
    std::strcpy(r.Locality.LocalityName, "SUNNYVALE");
    std::strcpy(r.Locality.State, "NSW");
    r.Locality.Postcode = 2000;
    return r;
}

// The change is made on a fresh copy that is returned by value, so rows cannot influence one
// another.
PafRec With(std::function<void(PafRec&)> change) {
    PafRec r = Unit3();
    change(r);
    return r;
}

// Starts with an empty string because WriteFormatted appends; the reference it returns is not
// needed.
std::string Lines(const PafRec& r, unsigned options, bool nz = false) {
    std::string out;
    r.WriteFormatted(out, Codes(), options, nz);
    return out;
}

}  // namespace

TEST(FormattedAddress, Lines) {
    // nz stands last with a default, so rows for the Australian layout can leave it out and the
    // two New Zealand rows add true at the end.
    struct Case {
        const char* label;
        PafRec rec;
        unsigned options;
        std::string expected;
        bool nz = false;
    };
    // In capitals because the locality is title-cased only on request, unlike the street. Rows
    // that set TitleCaseLocality or change the locality spell out their own text.
    const std::string locality = "SUNNYVALE  NSW  2000";
    const Case cases[] = {
        {"flat and street", Unit3(), 0, "U 3  12 Smith St\n" + locality},
        {"one line", Unit3(), lo::OneLine, "U 3  12 Smith St, " + locality},
        {"one line wins over CR LF", Unit3(), lo::OneLine | lo::CrLf, "U 3  12 Smith St, " + locality},
        {"CR LF", Unit3(), lo::CrLf, "U 3  12 Smith St\r\n" + locality},
        {"flat on its own line", Unit3(), lo::FlatLevelOwnLine, "U 3\n12 Smith St\n" + locality},
        {"no locality line", Unit3(), lo::NoLocalityLine, "U 3  12 Smith St"},
        {"upper case", Unit3(), lo::UpperCase, "U 3  12 SMITH ST\n" + locality},
        {"full words, title-cased locality", Unit3(), lo::FlatLevelFullWords | lo::StreetTypeFullWords | lo::TitleCaseLocality,
         "Unit 3  12 Smith Street\nSunnyvale  NSW  2000"},
        {"flat number without type", With([](PafRec& r) { r.Point.FlatType[0] = 0; }), 0, "3/12 Smith St\n" + locality},
        {"default unit type", With([](PafRec& r) { r.Point.FlatType[0] = 0; }), lo::DefaultUnitType,
         "U 3  12 Smith St\n" + locality},
        {"range with suffix", With([](PafRec& r) {
             // Both flat fields must go: with the number alone left, the line would begin
             // "3/10-14A".
             r.Point.FlatType[0] = r.Point.FlatNumber[0] = 0;
             r.Point.StreetNumber1 = 10;
             r.Point.StreetNumber2 = 14;
             // The suffix belongs to the second number, so it follows 14 and not 10.
             std::strcpy(r.Point.StreetNumberSuffix2, "A");
         }),
         0, "10-14A Smith St\n" + locality},
        {"lot alone", With([](PafRec& r) {
             r.Point.FlatType[0] = r.Point.FlatNumber[0] = 0;
             // Without a street number the lot stands directly before the street name, with no
             // comma.
             r.Point.StreetNumber1 = 0;
             std::strcpy(r.Point.LotNumber, "5");
         }),
         0, "Lot 5 Smith St\n" + locality},
        {"lot and number", With([](PafRec& r) {
             // Lot and street number together force the flat onto its own line, although
             // FlatLevelOwnLine is not set.
             r.Point.StreetNumber1 = 7;
             std::strcpy(r.Point.LotNumber, "5");
         }),
         0, "U 3\nLot 5, 7 Smith St\n" + locality},
        {"lot left out", With([](PafRec& r) {
             // Same record as the row before. With the lot dropped nothing forces a separate line,
             // so flat and street share one again.
             r.Point.StreetNumber1 = 7;
             std::strcpy(r.Point.LotNumber, "5");
         }),
         lo::NoLotWithStreetNumber, "U 3  7 Smith St\n" + locality},
        {"floor without number", With([](PafRec& r) {
             r.Point.FlatType[0] = r.Point.FlatNumber[0] = 0;
             // No LevelNumber is set, which is what sends this floor code to a line of its own.
             std::strcpy(r.Point.Level, "L");
         }),
         0, "L\n12 Smith St\n" + locality},
        {"flat, level and street", With([](PafRec& r) {
             std::strcpy(r.Point.Level, "FL");
             // The number keeps "FL" from forcing its own line; the split comes instead from flat,
             // level and street being present together.
             std::strcpy(r.Point.LevelNumber, "4");
         }),
         0, "U 3\nFL 4  12 Smith St\n" + locality},
        {"post office box", With([](PafRec& r) {
             r.Point = PointRec();
             // Blanking the group removes the street name and type, so the street part is empty
             // and only the postal line and the locality remain.
             r.Group = GroupRec();
             std::strcpy(r.Group.PostalType, "PO BOX");
             r.Point.PostalNumber = 123;
         }),
         0, "PO Box 123\n" + locality},
        {"post office box in capitals", With([](PafRec& r) {
             r.Point = PointRec();
             r.Group = GroupRec();
             std::strcpy(r.Group.PostalType, "PO BOX");
             r.Point.PostalNumber = 123;
         }),
         lo::UpperCase, "PO BOX 123\n" + locality},
        {"postcode of three digits", With([](PafRec& r) { r.Locality.Postcode = 800; }), lo::OneLine,
         "U 3  12 Smith St, SUNNYVALE  NSW  0800"},
        {"building without street", With([](PafRec& r) {
             // Without a street the flat goes above the building. QuoteBuildingNames puts quotes
             // round the building name but not round "Shop 2".
             r.Point = PointRec();
             r.Group = GroupRec();
             std::strcpy(r.Point.BuildingName1, "CENTRAL PLAZA");
             std::strcpy(r.Point.FlatType, "SHOP");
             std::strcpy(r.Point.FlatNumber, "2");
         }),
         lo::QuoteBuildingNames, "Shop 2\n\"Central Plaza\"\n" + locality},
        {"point of interest's name in quotes", With([](PafRec& r) { r.Group.PoiRecno = 5; }), lo::QuoteBuildingNames,
         "U 3  12 \"Smith\" St\n" + locality},
        {"alternate name of a point of interest unquoted", With([](PafRec& r) {
             // PoiRecno would cause quotes, but the alternate name is chosen in a branch that does
             // not set them.
             r.Group.PoiRecno = 5;
             std::strcpy(r.AlternStreet.AlternateStreetName, "OLD");
             std::strcpy(r.AlternStreet.AlternateStreetType, "RD");
         }),
         lo::QuoteBuildingNames | lo::AlternateStreet, "U 3  12 Old Rd\n" + locality},
        {"valid synonym as locality", With([](PafRec& r) {
             std::strcpy(r.Synonym.Synonym, "NORTH SUNNYVALE");
             // Without this flag the synonym would be ignored and SUNNYVALE written.
             r.Synonym.SynonymValid = true;
         }),
         0, "U 3  12 Smith St\nNORTH SUNNYVALE  NSW  2000"},
        {"New Zealand rural delivery", With([](PafRec& r) {
             r.Point.FlatType[0] = r.Point.FlatNumber[0] = 0;
             // The place name sits in State here and the locality is empty, so the last line is
             // built from State and postcode. Title casing reaches it because the New Zealand
             // layout cases the two names together.
             r.Locality.LocalityName[0] = 0;
             std::strcpy(r.Locality.State, "CHRISTCHURCH");
             std::strcpy(r.Locality.RdNumber, "7");
             r.Locality.Postcode = 7671;
         }),
         lo::TitleCaseLocality, "12 Smith St\nRD 7\nChristchurch  7671", true},
        {"New Zealand lobby", With([](PafRec& r) {
             r.Point = PointRec();
             r.Group = GroupRec();
             std::strcpy(r.Group.PostalType, "PO BOX");
             r.Point.PostalNumber = 55;
             // The lobby differs from State and there is no building name; either condition
             // failing would suppress the middle line.
             std::strcpy(r.Locality.LobbyName, "SHORTLAND STREET");
             std::strcpy(r.Locality.LocalityName, "AUCKLAND");
             // Equal to the locality name, so AUCKLAND is expected once.
             std::strcpy(r.Locality.State, "AUCKLAND");
             r.Locality.Postcode = 1140;
         }),
         0, "PO Box 55\nShortland Street\nAUCKLAND  1140", true},
    };
    // EXPECT_EQ lets the remaining rows run after a failure, and the label tells which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Lines(c.rec, c.options, c.nz)) << c.label;
}

TEST(FormattedAddress, AddressLinesOfTheDelimitedRecord) {
    // The building name gives the address one line more than the sample, so FlatLevelOwnLine
    // brings it to the three lines that have to be reduced to two.
    PafRec r = With([](PafRec& r) { std::strcpy(r.Point.BuildingName1, "CENTRAL PLAZA"); });
    const unsigned given = fo::ReturnFormattedAddress | fo::FormattedOptionsGiven;
    // Without ReturnFormattedAddress both fields are empty but their delimiters are still there.
    EXPECT_EQ("\t\t", r.FormatAddress2('\t', Codes(), 0, false));
    EXPECT_EQ("Central Plaza\tU 3  12 Smith St\t", r.FormatAddress2('\t', Codes(), given, false));
    // Three lines: the second and third join outside the New Zealand layout,
    // the first and second in it.
    EXPECT_EQ("Central Plaza\tU 3, 12 Smith St\t",
              r.FormatAddress2('\t', Codes(), given | lo::FlatLevelOwnLine, false));
    // No own-line option is needed for three lines here, since the New Zealand layout puts flat,
    // building and street on separate lines anyway.
    EXPECT_EQ("U 3, Central Plaza\t12 Smith St\t", r.FormatAddress2('\t', Codes(), given, true));
    // Delimiters inside the lines; expanded words from the expansion options.
    EXPECT_EQ("Central_Plaza U_3__12_Smith_Street ",
              r.FormatAddress2(' ', Codes(), fo::ReturnFormattedAddress | fo::ExpandStreetType, false));
}

TEST(FormattedAddress, ApplyFormattingOptions) {
    PafRec r = With([](PafRec& r) {
        std::strcpy(r.Point.Level, "G");
        std::strcpy(r.Point.BuildingName1, "MCDONALD HOUSE");
        std::strcpy(r.Group.StreetSuffix, "NE");
    });
    // Each option set works on its own copy of r, because the method overwrites the short codes
    // that a second call would need for its lookup.
    PafRec full = r;
    full.ApplyFormattingOptions(Codes(), lo::StreetTypeFullWords | lo::FlatLevelFullWords);
    EXPECT_STREQ("Street", full.Group.StreetType);
    EXPECT_STREQ("North East", full.Group.StreetSuffix);
    EXPECT_STREQ("Unit", full.Point.FlatType);
    EXPECT_STREQ("Ground Floor", full.Point.Level);
    EXPECT_STREQ("McDonald House", full.Point.BuildingName1);
    EXPECT_STREQ("Smith", full.Group.StreetName);

    PafRec upper = r;
    upper.ApplyFormattingOptions(Codes(), lo::StreetTypeFullWords | lo::UpperCase);
    EXPECT_STREQ("STREET", upper.Group.StreetType);
    // FlatLevelFullWords is not set, so the type keeps its short code.
    EXPECT_STREQ("U", upper.Point.FlatType);
    EXPECT_STREQ("SMITH", upper.Group.StreetName);

    PafRec titled = r;
    titled.ApplyFormattingOptions(Codes(), 0);
    EXPECT_STREQ("St", titled.Group.StreetType);
    // The suffix is cased as ordinary text when it is not expanded, in contrast to "North East"
    // above.
    EXPECT_STREQ("Ne", titled.Group.StreetSuffix);
}

TEST(FormattedAddress, Xml) {
    PafRec r;
    std::strcpy(r.Locality.State, "NSW");
    // Three digits, to check that the XML pads the postcode to "0800" as the envelope lines do.
    r.Locality.Postcode = 800;
    std::strcpy(r.Locality.LocalityName, "SUNNYVALE");
    const std::string expected = "<Address>\n<State>NSW</State>\n<Pcode>0800</Pcode>\n<LocName>SUNNYVALE</LocName>\n</Address>\n";
    char out[256];
    EXPECT_EQ(0, r.WriteXml(out, sizeof(out)));
    EXPECT_EQ(expected, out);
    // The exact limit: the text plus one byte for the terminator fits, and one byte less is
    // refused.
    EXPECT_EQ(0, r.WriteXml(out, static_cast<int>(expected.size() + 1)));
    EXPECT_EQ(ERR_PAF_XML_TOO_LONG, r.WriteXml(out, static_cast<int>(expected.size())));

    // The first two pieces take 10 and 19 characters, 29 in all, and the terminator fills the
    // thirtieth byte. The next element no longer fits.
    char small[30];
    // Filling with 'x' makes the string comparison depend on the terminator that WriteXml writes
    // itself.
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(ERR_PAF_XML_TOO_LONG, r.WriteXml(small, sizeof(small)));
    EXPECT_STREQ("<Address>\n<State>NSW</State>\n", small);

    PafRec point;
    // Holds the three characters that have to be escaped.
    std::strcpy(point.Group.StreetName, "A&B <C>");
    point.Point.Dpid = 30000123;
    std::strcpy(point.Point.StreetNumberPrefix1, "A");
    point.Point.StreetNumber1 = 12;
    point.Point.PrimaryPointFlag = 'P';
    EXPECT_EQ(0, point.WriteXml(out, sizeof(out)));
    EXPECT_STREQ("<Address>\n<StName>A&amp;B &lt;C&gt;</StName>\n<DPID>30000123</DPID>\n<StNo1>A12</StNo1>\n"
                 "<Flag>P</Flag>\n</Address>\n",
                 out);
}
