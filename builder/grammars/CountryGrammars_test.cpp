/*
 * Checks the country tables at three levels: the maps built from small files, the field splitters
 * alone, and the menu driven by prepared answers. Input files are written through a scratch object
 * and opened again by bare name, and maps and finished tables are compared as exact text. Output
 * on stderr is captured because line numbers, error codes and the order of writing show only
 * there.
 */
#include "builder/grammars/CountryGrammars.h"

#include <gtest/gtest.h>

#include "builder/frame/BuilderTestSupport.h"

namespace {

// Gives a map the same "name=value" form that WriteMapFile writes, so one string checks keys,
// values and their order.
std::string Map(const NameMap& map) {
    std::string text;
    for (const auto& [key, value] : map) text += key + "=" + value + "\n";
    return text;
}

TEST(CountryGrammarsTest, PlaceNamesToPostcodesByCountry) {
    BuilderScratch scratch;
    const struct {
        Country country;
        const char* lines;
        const char* table;
    } cases[] = {
        {Country::Canada, "K1A 0B1,OTTAWA\nK1P 5G4,OTTAWA\nH4L 1A1,SAINT-LAURENT,QC\n",
         "OTTAWA=K1A_K1P\nSAINT LAURENT=H4L\n"},
        {Country::UnitedKingdom, "AB10 1XG,ABERDEEN\nAB1 2CD,ABERDEEN\nAB10 2XX,ABERDEEN\nSW1A1AA,LONDON\n",
         "ABERDEEN=AB10_AB1\n"},
        {Country::UnitedStates, "10001,NEW YORK,NY\n10451,BRONX,NY\n", "BRONX=104\nNEW YORK=100\n"},
        {Country::Australia,
         "2620,QUEANBEYAN,NSW\n2620,QUEANBEYAN EAST,NSW\n2611,WESTON,ACT\n3977,WESTON,VIC\n2611,WESTON,ACT\n",
         "QUEANBEYAN=NSW_2620\nQUEANBEYAN EAST=NSW_2620\nWESTON=VIC_ACT_2611_3977\n"},
    };
    for (const auto& c : cases) {
        // Each case gets a heading that must be skipped, an empty line that must be passed over in
        // silence, and a line that must be reported without ending the read.
        scratch.Write("places.csv", std::string("Code,Name,Other\n") + c.lines + "\nnodelimiter\n");
        NameMap map;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, CreateCityToPcodeMap("places.csv", true, ',', c.country, map, false));
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.table, Map(map)) << static_cast<int>(c.country);
        // The data lines, an empty line, then the line without a delimiter.
        int number = 2;
        // Canada has three data lines, so the empty line is number 4 and the bad one number 5; the
        // heading is not counted.
        for (const char* p = c.lines; *p; ++p) number += *p == '\n';
        EXPECT_NE(std::string::npos, out.find("Invalid line " + std::to_string(number) + ": 'nodelimiter'\n")) << out;
        if (c.country == Country::UnitedKingdom) {
            EXPECT_NE(std::string::npos, out.find("No space in postcode on line 4: 'SW1A1AA'\n"));
        }
    }
    NameMap map;
    testing::internal::CaptureStderr();
    // New Zealand is refused before the file is opened. Neither this call nor the missing file
    // adds to the map, which the ZIP check below relies on when it expects a single key.
    EXPECT_EQ(-8, CreateCityToPcodeMap("places.csv", false, ',', Country::NewZealand, map, false));
    EXPECT_EQ(-4, CreateCityToPcodeMap("missing.csv", false, ',', Country::Canada, map, false));
    scratch.Write("zips.csv", "10001,NEW YORK,NY\n10002,NEW YORK,NJ\n10451,BRONX,NY\n");
    EXPECT_EQ(0, CreateZipToStateMap("zips.csv", false, ',', map));
    EXPECT_EQ("10=NY_NJ\n", Map(map));
    // The third line has no suburb and must reach the towns only. The fourth puts a second town on
    // KELBURN, which goes to the front while its postcode 5010 goes to the end.
    scratch.Write("nz.csv", "6011,KELBURN,WELLINGTON\n6012,KELBURN,WELLINGTON\n6011,,WELLINGTON\n5010,KELBURN,LOWER HUTT\n");
    NameMap suburbs, towns;
    EXPECT_EQ(0, CreateNzSuburbMaps("nz.csv", false, ',', suburbs, towns, false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("KELBURN=LOWER HUTT_WELLINGTON_6011_6012_5010\n", Map(suburbs));
    EXPECT_EQ("LOWER HUTT=5010\nWELLINGTON=6011_6012\n", Map(towns));
}

TEST(CountryGrammarsTest, FieldSplitting) {
    std::string three[3];
    EXPECT_FALSE(SplitThreeFields("none", ',', three));
    ASSERT_TRUE(SplitThreeFields("a,b", ',', three));
    EXPECT_EQ("b", three[1]);
    EXPECT_EQ("", three[2]);
    ASSERT_TRUE(SplitThreeFields("a,b,c,d", ',', three));
    EXPECT_EQ("c,d", three[2]);
    std::string six[6];
    // Three delimiters are one too few. Four are accepted with an empty sixth field, and a sixth
    // delimiter cuts off what follows it.
    EXPECT_FALSE(SplitSixFields("a,b,c,d", ',', six));
    ASSERT_TRUE(SplitSixFields("a,b,c,d,e", ',', six));
    EXPECT_EQ("e", six[4]);
    EXPECT_EQ("", six[5]);
    ASSERT_TRUE(SplitSixFields("a,b,c,d,e,f,g", ',', six));
    EXPECT_EQ("f", six[5]);
}

TEST(CountryGrammarsTest, MenuItemsWriteTheirTables) {
    BuilderScratch scratch;
    // The Canadian line has just the four delimiters required, NEW-YORK must lose its hyphen, and
    // the French line matches none of the five countries and must appear in no table.
    scratch.Write("all.txt", "ISO;Postcode;Locality;City_Town;State;RD\n"
                             "CAN;K1A 0B1;;OTTAWA;ON\nUSA;10001;;NEW-YORK;NY;\nGBR;AB10 1XG;;ABERDEEN;;\n"
                             "AUS;2611;WESTON;;ACT;\nNZL;6011;KELBURN;WELLINGTON;;\nFRA;75001;;PARIS;;\n");
    scratch.Write("us.txt", "10001\tNEW YORK\tNY\n");
    testing::internal::CaptureStderr();
    {
        // Item 6 with a semicolon given by its code; item 2 with a tab; then a missing file.
        ConsoleAnswers answers("6\nall.txt\ny\n59\n2\nus.txt\nn\n9\n1\nnone.txt\n7\n0\n");
        EXPECT_EQ(0, CountryGrammarMenu());
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ("OTTAWA=K1A\n", TestScratch::ReadAll("CAMunicipalityToPcode.txt"));
    EXPECT_EQ("ABERDEEN=AB10\n", TestScratch::ReadAll("UKTownToPcode.txt"));
    EXPECT_EQ("NEW YORK=100\n", TestScratch::ReadAll("USCityToZip.txt"));
    // Comes from item 2 alone, as the combined item makes no table of states.
    EXPECT_EQ("10=NY\n", TestScratch::ReadAll("USZipToState.txt"));
    EXPECT_EQ("WESTON=ACT_2611\n", TestScratch::ReadAll("AULocalityToStatePcode.txt"));
    EXPECT_EQ("KELBURN=WELLINGTON_6011\n", TestScratch::ReadAll("NZSuburbToCityPcode.txt"));
    EXPECT_EQ("WELLINGTON=6011\n", TestScratch::ReadAll("NZCityToPcode.txt"));
    EXPECT_NE(std::string::npos, out.find("File doesn't exist: 'none.txt'\nError -2\n"));

    // Item 6 alone writes six files, never the ZIP table.
    std::filesystem::remove("USZipToState.txt");
    testing::internal::CaptureStderr();
    {
        // The semicolon is now typed as itself and the heading confirmed with a capital letter.
        // The answers run out after the item, so the menu ends with -9 and not 0.
        ConsoleAnswers answers("6\nall.txt\nY\n;\n");
        EXPECT_EQ(-9, CountryGrammarMenu());
    }
    out = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists("USZipToState.txt"));
    size_t at = 0;
    for (const char* file : {"CAMunicipalityToPcode.txt", "UKTownToPcode.txt", "USCityToZip.txt",
                             "AULocalityToStatePcode.txt", "NZSuburbToCityPcode.txt", "NZCityToPcode.txt"}) {
        // Each search starts where the last one matched, so the messages must also come in this
        // order. Once one is missing, at is npos and the later searches fail as well.
        at = out.find(std::string("1 records written to '") + file + "'", at);
        EXPECT_NE(std::string::npos, at) << file;
    }
}

}  // namespace
