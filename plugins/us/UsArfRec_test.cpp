/*
 * Checks the address record's text forms against literal strings, without a database. Small
 * hand-filled records are written in the delimited or formatted form, then checked by field index
 * or as whole address lines. The suffix test also reads its output back, so writing and reading
 * must agree under the same options. The fixed indexes pin the field order.
 */
#include "plugins/us/UsArfRec.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Low and high are the same number, so the range is a single house. Fields left unset, such as the
// post-direction and the unit, stay empty until a test fills them on a copy.
UsArfRec MainStreet() {
    UsArfRec rec;
    rec.oLocality.City = "SPRINGFIELD";
    rec.oLocality.State = "IL";
    rec.oLocality.ZipCode = "62701";
    rec.oGroup.PreDirection = "N";
    rec.oGroup.StreetName = "MAIN";
    rec.oGroup.Suffix = "ST";
    rec.oPoint.PrimaryLow = "123";
    rec.oPoint.PrimaryHigh = "123";
    return rec;
}

// Replaces the whole flag word, dropping any flags the constructor set, but keeps the default
// delimiter, which Fields needs to be a tab.
UsSearcherOptions WithFlags(uint32_t flags) {
    UsSearcherOptions options;
    options.iFlags = flags;
    return options;
}

std::vector<std::string> Fields(const std::string& record) {
    return SplitNoTrim(record, '\t');
}

}  // namespace

TEST(UsArfRec, SuffixesAndDirectionsOfTheDelimitedRecord) {
    struct Case {
        std::string suffix;
        uint32_t flags;
        std::string written;
    } cases[] = {
        {"ST", 0, "ST"},
        {"ST", UsSearcherOptions::ExpandAllSuffixes, "STREET"},
        {"ST", UsSearcherOptions::ExpandUncommonSuffixes, "ST"},
        {"ALY", UsSearcherOptions::ExpandUncommonSuffixes, "ALLEY"},
        {"RPDS", UsSearcherOptions::ExpandAllSuffixes, "RAPIDS"},
        {"XYZ", UsSearcherOptions::ExpandAllSuffixes, "XYZ"},
    };
    for (const Case& c : cases) {
        UsArfRec rec = MainStreet();
        rec.oGroup.Suffix = c.suffix;
        const std::vector<std::string> f = Fields(rec.GetDelimited(WithFlags(c.flags)));
        // Stops the test on a short record, before f[3] and f[4] are read past its end.
        ASSERT_EQ(42u, f.size());
        EXPECT_EQ("N MAIN", f[3]);
        // ST is a common suffix, so the uncommon flag leaves it alone but expands ALY; XYZ is not
        // in the table and passes unchanged.
        EXPECT_EQ(c.written, f[4]) << c.suffix << " " << c.flags;
        // Read back under the same options, the abbreviation returns.
        UsArfRec back;
        // Reading has to undo both steps of writing: N MAIN is split into direction and name, and
        // STREET goes back to ST.
        back.SetDelimited(rec.GetDelimited(WithFlags(c.flags)), WithFlags(c.flags));
        EXPECT_EQ(c.suffix, back.oGroup.Suffix);
        EXPECT_EQ("N", back.oGroup.PreDirection);
        EXPECT_EQ("MAIN", back.oGroup.StreetName);
    }
    EXPECT_EQ("Northeast", ExpandDirection("NE"));
    EXPECT_EQ("NNE", ExpandDirection("NNE"));
    EXPECT_EQ("XING", AbbreviateSuffix("CROSSING"));
    // The table's first and last pairs both ways, a pair that is one word
    // both ways, and words that are none (in another case, empty, a prefix)
    const char* const suffixes[][3] = {
        {"ALY", "ALLEY", "Y"}, {"XRDS", "CROSSROADS", "Y"}, {"FLS", "FALLS", "Y"}, {"FALL", "FALL", "Y"},
        {"ST", "STREET", "Y"}, {"st", "st", ""},            {"", "", ""},         {"STR", "STR", ""},
    };
    for (const auto& c : suffixes) {
        EXPECT_EQ(c[1], ExpandSuffix(c[0])) << c[0];
        EXPECT_EQ(c[0], AbbreviateSuffix(c[1])) << c[1];
        // The third column is Y for a suffix word and empty otherwise, so its first character
        // serves as the flag.
        EXPECT_EQ(*c[2] != 0, IsSuffixWord(c[0])) << c[0];
        EXPECT_EQ(*c[2] != 0, IsSuffixWord(c[1])) << c[1];
    }
    // A word outside the table must come back unchanged: the search recognises a type word by the
    // result differing from its input.
    EXPECT_EQ("MAIN", AbbreviateSuffix("MAIN"));
}

TEST(UsArfRec, FormattedLines) {
    const UsArfRec main = MainStreet();
    UsArfRec odd = main;
    odd.oGroup.Suffix = "XYZ";
    UsArfRec alley = main;
    alley.oGroup.Suffix = "ALY";
    alley.oGroup.PostDirection = "SW";
    UsArfRec box;
    box.oLocality = main.oLocality;
    box.oGroup.PostalType = "PO BOX";
    box.oPoint.PrimaryLow = "1234";
    UsArfRec unit = main, unitAbbreviation = main, unitBoth = main;
    unit.oPoint.SecondaryLow = "5";
    unitAbbreviation.oPoint.SecondaryAbbr = "APT";
    unitBoth.oPoint.SecondaryAbbr = "APT";
    unitBoth.oPoint.SecondaryLow = "5";
    struct Case {
        const UsArfRec* rec;
        int flags;
        std::string text;
    } cases[] = {
        {&main, 0, "123 N Main St\nSPRINGFIELD IL 62701"},
        {&main, 0x10, "123 North Main Street\nSPRINGFIELD IL 62701"},
        {&main, 0x20 | 0x10000, "123 N MAIN ST\nSPRINGFIELD IL 62701"},
        {&main, 0x10000, "123 N Main St\nSpringfield IL 62701"},
        {&main, 0x1, "123 N Main St, SPRINGFIELD IL 62701"},
        {&main, 0x4000, "123 N Main St\r\nSPRINGFIELD IL 62701"},
        {&main, 0x2, "123 N Main St"},
        {&odd, 0x2, "123 N Main Xyz"},
        {&alley, 0x2, "123 N Main Alley SW"},
        {&alley, 0x2 | 0x10 | 0x20, "123 NORTH MAIN ALLEY SOUTHWEST"},
        {&box, 0, "PO BOX 1234\nSPRINGFIELD IL 62701"},
        {&unit, 0x2, "123 N Main St #5"},
        {&unitAbbreviation, 0x2, "123 N Main St APT"},
        {&unitBoth, 0x2, "123 N Main St APT 5"},
    };
    // ALY comes out as Alley even without Expand, while ST stays St and SW stays short. A unit
    // number without an abbreviation gets a # sign, and UpperCase overrides the title-casing of
    // the city.
    for (const Case& c : cases) EXPECT_EQ(c.text, c.rec->Formatted(c.flags)) << c.flags;

    // The postal number goes into PostalNumber, not into primaryNumber.
    const std::vector<std::string> f = Fields(box.GetDelimited(UsSearcherOptions()));
    EXPECT_EQ("", f[8]);
    EXPECT_EQ("1234", f[19]);
    EXPECT_EQ("F", f[25]);
    EXPECT_EQ("PO BOX 1234", f[39]);
}

TEST(UsArfRec, DelimitedFormEdges) {
    UsArfRec cleared;
    // 42 fields need 41 delimiters, and a cleared record puts nothing between them.
    EXPECT_EQ(std::string(41, '\t'), cleared.GetDelimited(UsSearcherOptions()));
    EXPECT_EQ(42u, SplitNoTrim(UsArfRec::GetAddressFieldNames(), ';').size());

    UsArfRec rec;
    UsSearcherOptions options;
    rec.SetDelimited("IL\t62701\tSPRINGFIELD\tNE 5TH\tST", options);
    EXPECT_EQ("NE", rec.oGroup.PreDirection);
    EXPECT_EQ("5TH", rec.oGroup.StreetName);
    // NE was split off as a direction above, but NORTH in full stays in the name. The record is
    // reused, so the earlier NE must also be gone.
    rec.SetDelimited("IL\t62701\tSPRINGFIELD\tNORTH RIVER", options);
    EXPECT_EQ("", rec.oGroup.PreDirection);
    EXPECT_EQ("NORTH RIVER", rec.oGroup.StreetName);

    // 20 fields: padded, the score and pre-address stay empty; with 36 they are read.
    std::vector<std::string> f(20);
    f[0] = "IL";
    f[3] = " MAIN ";
    f[8] = "10";
    rec.SetDelimited(Join(f, '\t'), options);
    EXPECT_EQ("MAIN", rec.oGroup.StreetName);
    EXPECT_EQ("10", rec.oPoint.PrimaryLow);
    EXPECT_EQ("", rec.sScore);
    f.resize(36);
    f[33] = "77";
    f[35] = "PRE";
    options.cDelimiter = '|';
    rec.SetDelimited(Join(f, '|'), options);
    EXPECT_EQ("77", rec.sScore);
    EXPECT_EQ("PRE", rec.sPreAddress);
    const std::vector<std::string> out = SplitNoTrim(rec.GetDelimited(options), '|');
    ASSERT_EQ(42u, out.size());
    EXPECT_EQ("77", out[33]);
    EXPECT_EQ("PRE", out[35]);

    // The address lines of the record follow the formatting flags once they are set.
    const UsArfRec main = MainStreet();
    // Expand (0x10) takes effect here because 0x40000 is set too; alone, as in the next check, it
    // is ignored. The trailing tab precedes an empty second line.
    EXPECT_EQ("123 North Main Street\t", main.FormatAddress2(WithFlags(0x40000 | 0x10)));
    EXPECT_EQ("123 N Main St\t", main.FormatAddress2(WithFlags(0x10)));
    // JoinWithComma (0x1) leaves no trace, since field 39 holds the street line alone.
    EXPECT_EQ("123 North Main Street", Fields(main.GetDelimited(WithFlags(0x40000 | 0x10 | 0x1)))[39]);
}
