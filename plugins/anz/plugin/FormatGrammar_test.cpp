// Address lines of "_FormatAddress.grm" (grammars/anz) through the
// standardiser library: for the points of an ambrec set and of New Zealand
// sets they are the lines the record writer gives (two-letter flat and level
// codes in capitals, as it keeps them), and the options of the
// custom formatting act on them. Through libwendle both formatting grammars
// ("_FormatAddress.grm" by flag 2048, "_TavroFormat.grm" by flag 32768)
// give the plug-in's own formatting of every point.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Formatter {
    TestScratch scratch;
    StanRtWrapper client;
    Formatter() {
        setenv("CORVANE_CONFIG_FILE",
               scratch.Write("corvane.cfg", "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) +
                                                "/grammars/anz\nStanRt/LogFile=" + scratch.Path("marrel.log") + "\n")
                   .c_str(),
               1);
    }
    // The lines of every point of a set against the record writer's.
    void Compare(const std::string& dir, long step) {
        PafDb db;
        ASSERT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
        int compared = 0;
        for (long p = 1; p < db.FirstFictitiousPoint(); p += step) {
            PafRec rec;
            ASSERT_EQ(0, db.ReadFullRec(p, rec));
            // The lines of the record writer.
            std::string expected;
            rec.WriteFormatted(expected, db.Codes(), 0, db.IsNz());
            char out[1024];
            ASSERT_EQ(0, CustomFormatAddress(rec, db, client, 0, out, sizeof(out))) << p;
            EXPECT_EQ(expected, out) << dir << " point " << p;
            ++compared;
        }
        EXPECT_GT(compared, 0);
    }
};

}  // namespace

TEST(FormatGrammar, LinesOfTheRecordWriter) {
    Formatter f;
    f.Compare(anztest::AmbrecAustralianSet(5000, 7).arf, 7);
    f.Compare(anztest::WrittenSet("australian", samplesets::Australian), 1);
    f.Compare(anztest::WrittenSet("newzealand", samplesets::NewZealand), 1);
}

TEST(FormatGrammar, OptionsAndTwoLines) {
    Formatter f;
    PafDb db;
    ASSERT_EQ(0, db.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    PafRec rec;
    ASSERT_EQ(0, db.ReadFullRec(4, rec));  // U 2/5 BENJAMIN WAY "CENTRAL PLAZA", BELCONNEN ACT 2617
    struct Case {
        unsigned flags;
        const char* lines;
    };
    const Case cases[] = {
        {0x0, "Central Plaza\nU 2  5 Benjamin Way\nBELCONNEN  ACT  2617"},
        {0x1, "Central Plaza, U 2  5 Benjamin Way, BELCONNEN  ACT  2617"},
        {0x4000, "Central Plaza\r\nU 2  5 Benjamin Way\r\nBELCONNEN  ACT  2617"},
        {0x2, "Central Plaza\nU 2  5 Benjamin Way"},
        {0x104, "Unit 2  5 Benjamin Way\nBELCONNEN  ACT  2617"},
        {0x12, "Central Plaza\nU 2  5 Benjamin Way"},
    };
    for (const Case& c : cases) {
        char out[512];
        ASSERT_EQ(0, CustomFormatAddress(rec, db, f.client, c.flags, out, sizeof(out))) << c.flags;
        EXPECT_STREQ(c.lines, out) << std::hex << c.flags;
    }
    char small[20];
    EXPECT_NE(0, CustomFormatAddress(rec, db, f.client, 0x4000, small, 16));
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL, CustomFormatAddress(rec, db, f.client, 0, small, 1));

    // Two lines: of three, the shorter first one joins the second, else the
    // second joins the third; four become two pairs.
    std::string line1, line2;
    PafRec three = rec;
    std::strcpy(three.Point.Level, "L");
    std::strcpy(three.Point.LevelNumber, "3");  // flat, then level and street
    ASSERT_EQ(0, CustomFormatAddress2(three, db, f.client, 0, line1, line2));
    EXPECT_EQ("Central Plaza, U 2", line1);
    EXPECT_EQ("L 3  5 Benjamin Way", line2);
    std::strcpy(three.Point.BuildingName1, "THE GREAT CENTRAL PLAZA TOWERS");
    ASSERT_EQ(0, CustomFormatAddress2(three, db, f.client, 0, line1, line2));
    EXPECT_EQ("The Great Central Plaza Towers", line1);
    EXPECT_EQ("U 2, L 3  5 Benjamin Way", line2);
    std::strcpy(three.Group.PostalType, "PO BOX");
    three.Point.PostalNumber = 12;
    ASSERT_EQ(0, CustomFormatAddress2(three, db, f.client, 0, line1, line2));
    EXPECT_EQ("PO Box 12, The Great Central Plaza Towers", line1);
    EXPECT_EQ("U 2, L 3  5 Benjamin Way", line2);
    ASSERT_EQ(0, CustomFormatAddress2(rec, db, f.client, 0x100, line1, line2));
    EXPECT_EQ("U 2  5 Benjamin Way", line1);
    EXPECT_EQ("", line2);

    // Into a delimited result, with the delimiter of the options.
    FindPafOptions options;
    options.cDelimiter = '|';
    options.iFormatOptions = FormatOptions::ReturnFormattedAddress | 0x800;
    std::string text = "NSW|2000";
    ASSERT_EQ(0, CustomReformatAddress(rec, db, f.client, options, text));
    const std::vector<std::string> fields = SplitNoTrim(text, '|');
    ASSERT_EQ(41u, fields.size());
    EXPECT_EQ("NSW", fields[0]);
    EXPECT_EQ("Central Plaza", fields[39]);
    EXPECT_EQ("U 2  5 Benjamin Way", fields[40]);
}

namespace {

// A generated New Zealand set: the sample's lobby and rural delivery
// localities and PONSONBY, and suburbs of three cities with three streets
// each, of ten houses of which every third has two flats.
const std::string& GeneratedNewZealand() {
    return anztest::WrittenSet("newzealand_generated", [] {
        arfset::Set set = samplesets::NewZealand();
        const struct {
            const char* name;
            const char* city;
            unsigned postcode;
        } suburbs[] = {
            {"GREY LYNN", "AUCKLAND", 1021},      {"HERNE BAY", "AUCKLAND", 1011},     {"MOUNT EDEN", "AUCKLAND", 1024},
            {"PARNELL", "AUCKLAND", 1052},        {"REMUERA", "AUCKLAND", 1050},       {"FENDALTON", "CHRISTCHURCH", 8041},
            {"MERIVALE", "CHRISTCHURCH", 8014},   {"RICCARTON", "CHRISTCHURCH", 8011}, {"SYDENHAM", "CHRISTCHURCH", 8023},
            {"KARORI", "WELLINGTON", 6012},       {"KELBURN", "WELLINGTON", 6012},     {"NEWTOWN", "WELLINGTON", 6021},
            {"THORNDON", "WELLINGTON", 6011},
        };
        const char* const streets[][2] = {{"ALBERT", "ST"}, {"GREAT NORTH", "RD"}, {"HIGH", "ST"},
                                          {"KING EDWARD", "AVE"}, {"QUEEN", "TCE"}, {"VICTORIA", "CRES"}};
        unsigned long long dpid = 2000000;
        int n = 0;
        for (const auto& s : suburbs) {
            arfset::Locality place = samplesets::Place(s.name, s.city, s.postcode);
            for (int k = 0; k < 3; ++k) {
                const auto& street = streets[(n + 2 * k) % 6];
                arfset::Group group = samplesets::Street(street[0], street[1]);
                for (unsigned house = 1; house <= 10; ++house) {
                    if (house % 3 == 0) {
                        group.points.push_back(samplesets::Unit(++dpid, 2 * house - 1, "1"));
                        group.points.push_back(samplesets::Unit(++dpid, 2 * house - 1, "2"));
                    } else {
                        group.points.push_back(samplesets::House(++dpid, 2 * house - 1));
                    }
                }
                place.groups.push_back(group);
            }
            std::sort(place.groups.begin(), place.groups.end(), [](const arfset::Group& a, const arfset::Group& b) {
                return std::strcmp(a.rec.StreetName, b.rec.StreetName) < 0;
            });
            set.localities.push_back(place);
            ++n;
        }
        std::stable_sort(set.localities.begin(), set.localities.end(),
                         [](const arfset::Locality& a, const arfset::Locality& b) {
                             return std::strcmp(a.rec.LocalityName, b.rec.LocalityName) < 0;
                         });
        return set;
    });
}

}  // namespace

// Every point of a generated release (with the grammars on its tables), of
// a generated New Zealand set and of the sample sets through libwendle: the
// grammars' lines are the built-in formatter's, with the record written with
// any delimiter.
TEST(FormatGrammar, GrammarsThroughTheLibraryGiveTheBuiltInLines) {
    const anztest::BuiltSet& release = anztest::AmbrecAustralianSet(10000, 7);
    TestScratch scratch;
    anztest::InstallAnzGrammars(scratch.Dir(), release.arf);
    wendletest::LoadLib();
    // The formatting grammars read again from the folder installed: the
    // standardiser keeps compiled grammars by name while they are in use.
    StanRtWrapper binding;
    char error[256] = "";
    ASSERT_EQ(0, binding.Load(error)) << error;
    if (SharedStanLib().stanUpdateGrammars) {
        int read = 0, switched = 0;
        for (const char* grammar : {"_FormatAddress.grm", "_TavroFormat.grm"})
            SharedStanLib().stanUpdateGrammars(grammar, &read, &switched);
    }
    PafLibWrapper& lib = anztest::Lib();
    const struct {
        std::string country, dir;
    } sets[] = {
        {"AU", release.arf},
        {"NZ", GeneratedNewZealand()},
        {"AU", anztest::WrittenSet("australian", samplesets::Australian)},
    };
    for (const auto& set : sets) {
        PafDb db;
        ASSERT_EQ(0, db.Open(set.dir.c_str(), 1, nullptr, 0));
        int id = 0;
        ASSERT_EQ(0, lib.pafOpenArfId(&id, 1, (set.country + "." + set.dir).c_str()));
        long compared = 0, lobbies = 0;
        for (const char delimiter : {'\t', '|', ','}) {
            ASSERT_EQ(0, lib.pafSetPropertiesId(id, "Delimiter", std::string(1, delimiter).c_str()));
            // Every point; the other delimiters on a fifth of them.
            for (long p = 1; p < db.FirstFictitiousPoint(); p += delimiter == '\t' ? 1 : 5) {
                PafRec rec;
                ASSERT_EQ(0, db.ReadFullRec(p, rec));
                std::string record;
                rec.WriteDelimited(record, delimiter, true, db.Codes(), 0, set.country == "NZ");
                auto format = [&](int flags) {
                    char out[1024] = "";
                    const int rc = lib.pafFormatAddressId(id, record.c_str(), out, flags, sizeof(out));
                    return std::to_string(rc) + ":" + out;
                };
                const std::string where = set.dir + " point " + std::to_string(p) + " " + record;
                const std::string builtIn = format(0);
                ASSERT_EQ("0:", builtIn.substr(0, 2)) << where;
                ASSERT_EQ(builtIn, format(0x8000)) << where;
                ++compared;
                if (delimiter != '\t')
                    continue;
                if (rec.Locality.LobbyName[0]) {
                    // A New Zealand lobby: the delimited record names none,
                    // so the built-in formatter takes it for the locality;
                    // the custom lines show it as the set's own record does.
                    std::string lines;
                    rec.WriteFormatted(lines, db.Codes(), 0, true);
                    EXPECT_EQ("0:" + lines, format(0x800)) << where;
                    EXPECT_NE(builtIn, format(0x800)) << where;
                    ++lobbies;
                    continue;
                }
                ASSERT_EQ(builtIn, format(0x800)) << where;
                ASSERT_EQ(format(0x1), format(0x801)) << where;
                ASSERT_EQ(format(0x4000), format(0x4800)) << where;
            }
        }
        EXPECT_GE(compared, db.FirstFictitiousPoint() - 1) << set.dir;
        EXPECT_EQ(set.country == "NZ" ? 1 : 0, lobbies) << set.dir;
        EXPECT_EQ(0, lib.pafClosePafId(id));
    }
}
