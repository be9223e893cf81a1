// The word tables of the US hints: sizes, order, a few rows.

#include "plugins/us/hints/UsWordTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the US word tables in three ways: their shape, chosen rows, and the variants of street
// words. Rows and Find both walk a table up to the row whose name is empty, so a table without
// that closing row would send them past its end. The size test holds the walked count and the
// table's count constant to the same number before it looks at single rows.
int Rows(const UsWordRow* table) {
    int n = 0;
    while (table[n].name[0]) ++n;
    return n;
}

// Compares whole names, case included, one row after another, and gives the first match or null.
// It does not rely on the order that the size test checks.
const UsWordRow* Find(const UsWordRow* table, const char* name) {
    for (int n = 0; table[n].name[0]; ++n)
        if (std::strcmp(table[n].name, name) == 0) return &table[n];
    return nullptr;
}

}  // namespace

TEST(UsWordTables, SizesOrderAndWordCounts) {
    struct Table {
        const UsWordRow* rows;
        int count;
    } tables[] = {{kUsStateRows, kUsStateRowCount},     {kUsDirectionRows, kUsDirectionRowCount},
                  {kUsSuffixRows, kUsSuffixRowCount},   {kUsPoBoxRows, kUsPoBoxRowCount},
                  {kUsUnitRows, kUsUnitRowCount}};
    // Paired with tables by position, so a table added or moved there needs the same change here.
    const int expected[] = {108, 24, 541, 1, 14};
    for (size_t t = 0; t < std::size(tables); ++t) {
        const Table& table = tables[t];
        ASSERT_EQ(expected[t], Rows(table.rows)) << t;
        EXPECT_EQ(expected[t], table.count);
        for (int n = 0; n < table.count; ++n) {
            const UsWordRow& row = table.rows[n];
            // Ascending byte order: a scan stops at the first greater row.
            if (n > 0) {
                // Strictly less, so a repeated name fails too. A blank sorts before letters, which
                // puts "N CAROLINA" ahead of "NC".
                EXPECT_LT(std::strcmp(table.rows[n - 1].name, row.name), 0) << row.name;
            }
            // Blanks plus one: "DISTRICT OF COLUMBIA" has two blanks and so three words.
            int words = 1;
            for (const char* p = row.name; *p; ++p) words += *p == ' ';
            EXPECT_EQ(words, row.words) << row.name;
            EXPECT_LE(std::strlen(row.name), 30u);
            EXPECT_LE(std::strlen(row.abbr), 4u);
        }
    }
    // Every suffix row carries its abbreviation.
    for (int n = 0; n < kUsSuffixRowCount; ++n) EXPECT_NE('\0', kUsSuffixRows[n].abbr[0]) << kUsSuffixRows[n].name;
}

TEST(UsWordTables, Rows) {
    struct Case {
        const UsWordRow* table;
        const char* name;
        const char* abbr;
    } cases[] = {
        {kUsStateRows, "AK", "AK"},           {kUsStateRows, "DISTRICT OF COLUMBIA", "DC"},
        {kUsStateRows, "N CAROLINA", "NC"},   {kUsStateRows, "WV", "WV"},
        {kUsDirectionRows, "NORTH EAST", "NE"}, {kUsDirectionRows, "NE", "NE"},
        {kUsDirectionRows, "WEST", "W"},      {kUsSuffixRows, "RAPID", "RPD"},
        {kUsSuffixRows, "RAPIDS", "RPDS"},    {kUsSuffixRows, "CENTRE", "CTR"},
        {kUsSuffixRows, "AVENUE", "AVE"},     {kUsSuffixRows, "XRDS", "XRDS"},
        {kUsSuffixRows, "PKY", "PKWY"},       {kUsPoBoxRows, "PO BOX", "PO BOX"},
        {kUsUnitRows, "APARTMENT", "APT"},    {kUsUnitRows, "UNIT", "UNIT"},
    };
    for (const Case& c : cases) {
        const UsWordRow* row = Find(c.table, c.name);
        ASSERT_NE(nullptr, row) << c.name;
        // "PO BOX" has six characters, more than the four the size test allows in abbr, so for
        // such a row Abbr() must draw on something other than that field.
        EXPECT_STREQ(c.abbr, row->Abbr()) << c.name;
    }
    EXPECT_STREQ("ALLEE", kUsSuffixRows[0].name);
    EXPECT_STREQ("XRDS", kUsSuffixRows[kUsSuffixRowCount - 1].name);
    EXPECT_EQ(nullptr, Find(kUsStateRows, "CALIF"));
}

TEST(UsWordTables, StreetWords) {
    ASSERT_STREQ("MT", kUsStreetWordRows[0][0]);
    EXPECT_STREQ("HEIGHTS", kUsStreetWordRows[kUsStreetWordRowCount - 1][0]);
    EXPECT_STREQ("HTS", kUsStreetWordRows[kUsStreetWordRowCount - 1][1]);
    using V = std::vector<std::string>;
    EXPECT_EQ((V{"MOUNT", "MOUNTAIN"}), UsStreetWordVariants("MT"));
    EXPECT_EQ((V{"HEIGHTS"}), UsStreetWordVariants("HTS"));
    EXPECT_EQ((V{"TWELVE"}), UsStreetWordVariants("12"));
    EXPECT_EQ((V{"ONE O FIVE"}), UsStreetWordVariants("105"));
    // A number or word without a variant gives an empty list, not the word itself.
    EXPECT_EQ((V{}), UsStreetWordVariants("1000"));
    EXPECT_EQ((V{}), UsStreetWordVariants("MAIN"));
}
