// New Zealand lines whose typed house-number letter, flat or level one
// street of the typed name lacks while another street of that name in the
// typed town (another type, or another suburb) has it exactly: the point
// that drops the detail and amends another part is never answered with its
// DPID; where no other street has the detail the house is still given
// without it. The same for a range that holds the typed number, a street
// without the typed suffix, another suburb's street where the typed suburb
// has one of the name, and a town's central suburb where another suburb
// has the house. A line with the town alone is answered by the one house
// of the town that agrees with every typed part, and by none where two do.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/NzValidation.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using validatetest::Answer;
using validatetest::Dpid;
using validatetest::Lib;
using validatetest::OpenNzSet;
using Pt = validatetest::NzPoint;

// Streets of names the generated release does not use, each with the
// house of the line in one street and the house with the typed detail in
// another street of the same name.
const anztest::BuiltSet& DetailSet() {
    const Pt points[] = {
        // The letter: AUCKLAND CENTRAL has 106 only, REMUERA 106B.
        {19000001, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "KOKAKO", "ROAD", 106},
        {19000002, "1050", "REMUERA", "AUCKLAND", "KOKAKO", "ROAD", 106, "B"},
        // The flat: AUCKLAND CENTRAL has 64 without flats, PARNELL flat 28.
        {19000003, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "TUIKARA", "AVENUE", 64},
        {19000004, "1052", "PARNELL", "AUCKLAND", "TUIKARA", "AVENUE", 64},
        {19000005, "1052", "PARNELL", "AUCKLAND", "TUIKARA", "AVENUE", 64, "", "FLAT", "28", "", "", "S"},
        // Another type in the typed suburb: WEKARU RISE 101, WEKARU TERRACE 101A.
        {19000006, "6023", "ISLAND BAY", "WELLINGTON", "WEKARU", "RISE", 101},
        {19000007, "6023", "ISLAND BAY", "WELLINGTON", "WEKARU", "TERRACE", 101, "A"},
        // A wrong postcode: HENDERSON (0612) has KEARU GROVE 8, GREY LYNN KEARU AVENUE 8B.
        {19000008, "0612", "HENDERSON", "AUCKLAND", "KEARU", "GROVE", 8},
        {19000009, "1021", "GREY LYNN", "AUCKLAND", "KEARU", "AVENUE", 8, "B"},
        // The level: CHRISTCHURCH CENTRAL has 40 without levels, RICCARTON FL 2.
        {19000010, "8011", "CHRISTCHURCH CENTRAL", "CHRISTCHURCH", "HUIRANGI", "STREET", 40},
        {19000011, "8011", "RICCARTON", "CHRISTCHURCH", "HUIRANGI", "STREET", 40},
        {19000012, "8011", "RICCARTON", "CHRISTCHURCH", "HUIRANGI", "STREET", 40, "", "", "", "FLOOR", "2", "S"},
        // No other street with the detail: MOARU ROAD 55 in AUCKLAND CENTRAL only.
        {19000013, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "MOARU", "ROAD", 55},
        {19000014, "1050", "REMUERA", "AUCKLAND", "MOARU", "ROAD", 57},
        // A range over the exact number: PARNELL has KOROMIKO ROAD 140-147
        // and KOROMIKO GROVE 147; KAHIKA ROAD 1424-1433 and 1425 FLOOR 6 on it.
        {19000015, "1052", "PARNELL", "AUCKLAND", "KOROMIKO", "ROAD", 140, "", "", "", "", "", "P", "", 147},
        {19000016, "1052", "PARNELL", "AUCKLAND", "KOROMIKO", "GROVE", 147},
        {19000017, "1052", "PARNELL", "AUCKLAND", "KAHIKA", "ROAD", 1424, "", "", "", "", "", "P", "", 1433},
        {19000018, "1052", "PARNELL", "AUCKLAND", "KAHIKA", "ROAD", 1425, "", "", "", "FLOOR", "6", "S"},
        // Only the range has the number: TOTARANUI ROAD 20-28 in PARNELL.
        {19000019, "1052", "PARNELL", "AUCKLAND", "TOTARANUI", "ROAD", 20, "", "", "", "", "", "P", "", 28},
        // The typed suffix: ROSLYN has RATAPIKO WAY 23 and RATAPIKO CRESCENT
        // SOUTH 23; PARNELL MAHUTONGA STREET 133 and MAHUTONGA WAY NORTH 133,
        // TAWHITI NORTH STREET 133 and TAWHITI NORTH WAY NORTH 133.
        {19000020, "9010", "ROSLYN", "DUNEDIN", "RATAPIKO", "WAY", 23},
        {19000021, "9010", "ROSLYN", "DUNEDIN", "RATAPIKO", "CRESCENT", 23, "", "", "", "", "", "P", "SOUTH"},
        {19000022, "1052", "PARNELL", "AUCKLAND", "MAHUTONGA", "STREET", 133},
        {19000023, "1052", "PARNELL", "AUCKLAND", "MAHUTONGA", "WAY", 133, "", "", "", "", "", "P", "NORTH"},
        {19000025, "1052", "PARNELL", "AUCKLAND", "TAWHITI NORTH", "STREET", 133},
        {19000026, "1052", "PARNELL", "AUCKLAND", "TAWHITI NORTH", "WAY", 133, "", "", "", "", "", "P", "NORTH"},
        // The typed suburb: MOUNT EDEN has KORIMAKO CRESCENT 89, ONEHUNGA
        // KORIMAKO AVENUE 89.
        {19000027, "1024", "MOUNT EDEN", "AUCKLAND", "KORIMAKO", "CRESCENT", 89},
        {19000028, "1061", "ONEHUNGA", "AUCKLAND", "KORIMAKO", "AVENUE", 89},
        // A town's house in two suburbs: MATAIRA ROAD 257 in AUCKLAND CENTRAL
        // and TAKAPUNA.
        {19000029, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "MATAIRA", "RD", 257},
        {19000030, "0622", "TAKAPUNA", "AUCKLAND", "MATAIRA", "ROAD", 257},
        // And MATAIRA PLACE 257 in AUCKLAND CENTRAL: no other suburb has
        // MATAIRA PLACE.
        {19000031, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "MATAIRA", "PLACE", 257},
        // No other street keeps the suffix: PUKEKO STREET 9 in ROSLYN.
        {19000024, "9010", "ROSLYN", "DUNEDIN", "PUKEKO", "STREET", 9},
        // KOWHAIRU GROVE 9 in EPSOM, KOWHAIRU STREET 9 in AUCKLAND CENTRAL;
        // HOROKIWI LANE 30 in PONSONBY and in HOWICK, HOROKIWI LANE 31 in
        // PONSONBY alone; TAUPIRI PLACE 230 in KELBURN, TAUPIRI DRIVE 230 in
        // KARORI (both 6012) and TAUPIRI ROAD 230 in NEWTOWN.
        {19000034, "1023", "EPSOM", "AUCKLAND", "KOWHAIRU", "GROVE", 9},
        {19000035, "1010", "AUCKLAND CENTRAL", "AUCKLAND", "KOWHAIRU", "STREET", 9},
        {19000036, "1011", "PONSONBY", "AUCKLAND", "HOROKIWI", "LANE", 30},
        {19000037, "2014", "HOWICK", "AUCKLAND", "HOROKIWI", "LANE", 30},
        {19000038, "1011", "PONSONBY", "AUCKLAND", "HOROKIWI", "LANE", 31},
        {19000039, "6012", "KELBURN", "WELLINGTON", "TAUPIRI", "PLACE", 230},
        {19000040, "6012", "KARORI", "WELLINGTON", "TAUPIRI", "DRIVE", 230},
        {19000041, "6021", "NEWTOWN", "WELLINGTON", "TAUPIRI", "ROAD", 230},
        // KOROMIKO STREET LOWER 14 in TE ARO, KOROMIKO STREET 14 in NEWTOWN.
        {19000042, "6011", "TE ARO", "WELLINGTON", "KOROMIKO", "STREET", 14, "", "", "", "", "", "P", "LOWER"},
        {19000043, "6021", "NEWTOWN", "WELLINGTON", "KOROMIKO", "STREET", 14},
        // A town's house on a street of another type or spelling: WAIMARU
        // AVENUE 52 in PONSONBY; PAREKURA TERRACE 41 (and its flat 8) in
        // EPSOM, PAREKURA TERRACE 43 in REMUERA, PAREKUTA TERRACE 45 in
        // PONSONBY; MANUHIRI STREET 77 in REMUERA and MANUHIRI ROAD 77 in
        // TAKAPUNA; TAIKURA PLACE 15 in KELBURN beside TAIKURA CRESCENT 18
        // in KARORI.
        {19000044, "1011", "PONSONBY", "AUCKLAND", "WAIMARU", "AVENUE", 52},
        {19000045, "1023", "EPSOM", "AUCKLAND", "PAREKURA", "TERRACE", 41},
        {19000046, "1023", "EPSOM", "AUCKLAND", "PAREKURA", "TERRACE", 41, "", "FLAT", "8", "", "", "S"},
        {19000051, "1050", "REMUERA", "AUCKLAND", "PAREKURA", "TERRACE", 43},
        {19000052, "1011", "PONSONBY", "AUCKLAND", "PAREKUTA", "TERRACE", 45},
        {19000047, "1050", "REMUERA", "AUCKLAND", "MANUHIRI", "STREET", 77},
        {19000048, "0622", "TAKAPUNA", "AUCKLAND", "MANUHIRI", "ROAD", 77},
        {19000049, "6012", "KELBURN", "WELLINGTON", "TAIKURA", "PLACE", 15},
        {19000050, "6012", "KARORI", "WELLINGTON", "TAIKURA", "CRESCENT", 18},
        // Misspelt streets of a town: TARAKIHI STREET 61 in KARORI beside
        // TARAKIHO STREET 63 and TARAKIHI ROAD 61A in NEWTOWN and TARAKIHI
        // GROVE 20 in KELBURN; KAHAWAI ROAD 18 in PONSONBY and KAHAWAU ROAD
        // 18 in REMUERA; MOKIHINUI ROAD 5 in KARORI and in REMUERA (1050).
        {19000053, "6012", "KARORI", "WELLINGTON", "TARAKIHI", "STREET", 61},
        {19000054, "6021", "NEWTOWN", "WELLINGTON", "TARAKIHO", "STREET", 63},
        {19000059, "6021", "NEWTOWN", "WELLINGTON", "TARAKIHI", "ROAD", 61, "A"},
        {19000060, "6012", "KELBURN", "WELLINGTON", "TARAKIHI", "GROVE", 20},
        {19000055, "1011", "PONSONBY", "AUCKLAND", "KAHAWAI", "ROAD", 18},
        {19000056, "1050", "REMUERA", "AUCKLAND", "KAHAWAU", "ROAD", 18},
        {19000057, "6012", "KARORI", "WELLINGTON", "MOKIHINUI", "ROAD", 5},
        {19000058, "1050", "REMUERA", "AUCKLAND", "MOKIHINUI", "ROAD", 5},
        // KARAMURU ROAD 17 in MIRAMAR alone; TOHERAU STREET 44 in KELBURN
        // and TOHERAU ROAD 44 in NEWTOWN; HOKOWHITU ROAD 12 in ROSLYN, named
        // like a suburb of another town.
        {19000061, "6022", "MIRAMAR", "WELLINGTON", "KARAMURU", "ROAD", 17},
        {19000062, "6012", "KELBURN", "WELLINGTON", "TOHERAU", "STREET", 44},
        {19000063, "6021", "NEWTOWN", "WELLINGTON", "TOHERAU", "ROAD", 44},
        {19000064, "9010", "ROSLYN", "DUNEDIN", "HOKOWHITU", "ROAD", 12},
        // PUKATEA NORTH AVENUE 88 in TE ARO alone; STATE HIGHWAY 75 154 in
        // CHRISTCHURCH CENTRAL and STATE HIGHWAY 73 154 in RICCARTON.
        {19000065, "6011", "TE ARO", "WELLINGTON", "PUKATEA NORTH", "AVENUE", 88},
        {19000066, "8011", "CHRISTCHURCH CENTRAL", "CHRISTCHURCH", "STATE HIGHWAY 75", "", 154},
        {19000067, "8011", "RICCARTON", "CHRISTCHURCH", "STATE HIGHWAY 73", "", 154},
        // Short names: RUKU ROAD 31 in KARORI, RIKU ROAD 31 in NEWTOWN.
        {19000068, "6012", "KARORI", "WELLINGTON", "RUKU", "ROAD", 31},
        {19000069, "6021", "NEWTOWN", "WELLINGTON", "RIKU", "ROAD", 31},
        // PIHAUTEA CLOSE 133 in CHRISTCHURCH CENTRAL, PIHAUTEA LANE 133 in
        // RICCARTON, both of 8011.
        {19000070, "8011", "CHRISTCHURCH CENTRAL", "CHRISTCHURCH", "PIHAUTEA", "CLOSE", 133},
        {19000071, "8011", "RICCARTON", "CHRISTCHURCH", "PIHAUTEA", "LANE", 133},
        // KAURIKI PARADE LOWER 95 and KAURIKI PARADE 95 in EPSOM; TARANUI
        // PARADE LOWER 95 in EPSOM and TARANUI PARADE 95 in REMUERA.
        {19000072, "1023", "EPSOM", "AUCKLAND", "KAURIKI", "PARADE", 95, "", "", "", "", "", "P", "LOWER"},
        {19000073, "1023", "EPSOM", "AUCKLAND", "KAURIKI", "PARADE", 95},
        {19000074, "1023", "EPSOM", "AUCKLAND", "TARANUI", "PARADE", 95, "", "", "", "", "", "P", "LOWER"},
        {19000075, "1050", "REMUERA", "AUCKLAND", "TARANUI", "PARADE", 95},
        // KOTARE ROAD WEST 261 in PONSONBY, KOTARE TERRACE 261 in REMUERA.
        {19000076, "1011", "PONSONBY", "AUCKLAND", "KOTARE", "ROAD", 261, "", "", "", "", "", "P", "WEST"},
        {19000077, "1050", "REMUERA", "AUCKLAND", "KOTARE", "TERRACE", 261},
        // HILLCREST in HAMILTON and in AUCKLAND: KERERU ROAD 40 in the one,
        // KERERU LANE 40 in the other; TIKAU ROAD 7 in HAMILTON's alone.
        {19000078, "3216", "HILLCREST", "HAMILTON", "KERERU", "ROAD", 40},
        {19000079, "0627", "HILLCREST", "AUCKLAND", "KERERU", "LANE", 40},
        {19000080, "3216", "HILLCREST", "HAMILTON", "TIKAU", "ROAD", 7},
        // WAHINERU STREET 23 in KELBURN beside WAHINERU ROAD 25 in NEWTOWN
        // (no house 23); PUAWANA STREET 11 in KELBURN beside PUAWANA ROAD
        // 9-13 in NEWTOWN.
        {19000081, "6012", "KELBURN", "WELLINGTON", "WAHINERU", "STREET", 23},
        {19000082, "6021", "NEWTOWN", "WELLINGTON", "WAHINERU", "ROAD", 25},
        {19000083, "6012", "KELBURN", "WELLINGTON", "PUAWANA", "STREET", 11},
        {19000084, "6021", "NEWTOWN", "WELLINGTON", "PUAWANA", "ROAD", 9, "", "", "", "", "", "P", "", 13},
        // Houses of flats and levels: KOROWHITI CRESCENT 17 with FLOOR 10;
        // PAREHUIA WAY 97 with FLAT 7 and FLAT 24 on LEVEL 5; MAKORURU LANE
        // 235 and 235B, with FLAT 3 and UNIT 19 on FLOOR 12 of 235B.
        {19000085, "1061", "ONEHUNGA", "AUCKLAND", "KOROWHITI", "CRESCENT", 17},
        {19000086, "1061", "ONEHUNGA", "AUCKLAND", "KOROWHITI", "CRESCENT", 17, "", "", "", "FLOOR", "10"},
        {19000087, "1050", "REMUERA", "AUCKLAND", "PAREHUIA", "WAY", 97},
        {19000088, "1050", "REMUERA", "AUCKLAND", "PAREHUIA", "WAY", 97, "", "FLAT", "7", "", "", "S"},
        {19000089, "1050", "REMUERA", "AUCKLAND", "PAREHUIA", "WAY", 97, "", "FLAT", "24", "LEVEL", "5", "S"},
        {19000090, "8023", "SYDENHAM", "CHRISTCHURCH", "MAKORURU", "LANE", 235},
        {19000091, "8023", "SYDENHAM", "CHRISTCHURCH", "MAKORURU", "LANE", 235, "B"},
        {19000092, "8023", "SYDENHAM", "CHRISTCHURCH", "MAKORURU", "LANE", 235, "B", "UNIT", "19", "FLOOR", "12", "S"},
        {19000093, "8023", "SYDENHAM", "CHRISTCHURCH", "MAKORURU", "LANE", 235, "B", "FLAT", "3", "", "", "S"},
        // Streets named ST and STATE with houses 108 and 108B, 40 and 40A;
        // UNIT 11 of PAREKOWHAI AVENUE 26-31.
        {19000095, "8053", "PAPANUI", "CHRISTCHURCH", "ST KOROWAI", "WAY", 108, "B"},
        {19000096, "8053", "PAPANUI", "CHRISTCHURCH", "ST KOROWAI", "WAY", 108},
        {19000097, "9012", "ST CLAIR", "DUNEDIN", "STATE HIGHWAY 93", "", 40, "A"},
        {19000098, "9012", "ST CLAIR", "DUNEDIN", "STATE HIGHWAY 93", "", 40},
        {19000101, "9012", "ST CLAIR", "DUNEDIN", "STATE HIGHWAY 93", "", 52},
        {19000102, "9012", "ST CLAIR", "DUNEDIN", "STATE HIGHWAY 93", "", 52, "", "FLAT", "3", "", "", "S"},
        {19000103, "5889", "", "MASTERTON", "WHAKAPIRI", "ROAD", 1331, "", "FLAT", "4", "", "", "S", "", 0, "3"},
        {19000099, "1024", "MOUNT EDEN", "AUCKLAND", "PAREKOWHAI", "AVENUE", 26, "", "UNIT", "11", "", "", "S", "", 31},
        // A rural house: WHAKAPIRI ROAD 1331, RD 3, MASTERTON 5889.
        {19000100, "5889", "", "MASTERTON", "WHAKAPIRI", "ROAD", 1331, "", "", "", "", "", "P", "", 0, "3"},
        // Two towns one first letter apart, each with TUIKORA ROAD 12.
        {19000032, "4471", "AWAROA", "KORETO", "TUIKORA", "ROAD", 12},
        {19000033, "4472", "HIRAKA", "MORETO", "TUIKORA", "ROAD", 12},
        // KOPUKU CLOSE 151: apartment 2 in AUCKLAND, the house in DUNEDIN.
        {19000104, "1061", "ONEHUNGA", "AUCKLAND", "KOPUKU", "CLOSE", 151, "", "APARTMENT", "2", "", "", "S"},
        {19000105, "9011", "MORNINGTON", "DUNEDIN", "KOPUKU", "CLOSE", 151},
        {19000106, "9011", "MORNINGTON", "DUNEDIN", "KOPUKU", "CLOSE", 151, "B"},
    };
    return anztest::AmbrecNewZealandSet(3000, 1, "dropped_detail", validatetest::NzPointLines(points));
}

// The address of a record that names a delivery point: town, postcode,
// suburb, street, type, house number and letter, flat and level; else "-".
std::string Found(const std::vector<std::string>& f) {
    if (!validatetest::NamesPoint(f))
        return "-";
    std::string out = Join(std::vector<std::string>{f[0], f[1], f[2], f[3], f[4], f[8] + f[9]}, '|');
    if (!f[13].empty())
        out += "|flat " + f[13];
    if (!f[15].empty())
        out += "|level " + f[15];
    return out;
}

// A line, the answer it must give in both modes ("-" for none) and whether
// that answer carries a given amendment letter.
struct MarkedRow {
    const char* line;
    const char* address;
    bool marked;
};

// Validates each row in lenient and strict mode on the open set: the answer,
// and where there is one, whether field 34 (the amendments) holds the mark.
void ExpectAnswersAndMark(const OpenNzSet& nz, const std::vector<MarkedRow>& rows, char mark) {
    for (const MarkedRow& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string& out = a.record;
            const std::vector<std::string>& f = a.fields;
            EXPECT_EQ(row.address, Found(f)) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << out;
            if (std::string(row.address) != "-" && f.size() > 34) {
                EXPECT_EQ(row.marked, f[34].find(mark) != std::string::npos) << row.line << ": " << out;
            }
        }
}

}  // namespace

TEST(NzDroppedDetail, PointWithoutTheTypedDetailWhereAnotherStreetHasIt) {
    const OpenNzSet nz(DetailSet().arf);
    struct Row {
        const char* line;
        const char* address;  // in both modes
    };
    const Row rows[] = {
        // The point that drops the detail and amends the suburb, the type
        // or the postcode is no answer: the line is ambiguous.
        {"8B KEARU AVENUE, AUCKLAND 0612", "-"},
        // A town only: the one house of the town with the typed detail (a
        // flat typed without its type too).
        {"28/64 TUIKARA AVENUE, AUCKLAND", "AUCKLAND|1052|PARNELL|TUIKARA|AVE|64|flat 28"},
        {"106B KOKAKO RD, AUCKLAND", "AUCKLAND|1050|REMUERA|KOKAKO|RD|106B"},
        {"FLAT 28, 64 TUIKARA AVENUE, AUCKLAND", "AUCKLAND|1052|PARNELL|TUIKARA|AVE|64|flat 28"},
        {"FL 2, 40 HUIRANGI STREET, CHRISTCHURCH", "CHRISTCHURCH|8011|RICCARTON|HUIRANGI|ST|40|level 2"},
        // Another type in the typed suburb has the letter.
        {"101A WEKARU RISE, ISLAND BAY, WELLINGTON 6023", "-"},
        // The line that names the street with the detail finds it.
        {"106B KOKAKO RD, REMUERA, AUCKLAND", "AUCKLAND|1050|REMUERA|KOKAKO|RD|106B"},
        {"FLAT 28, 64 TUIKARA AVENUE, PARNELL, AUCKLAND 1052", "AUCKLAND|1052|PARNELL|TUIKARA|AVE|64|flat 28"},
        {"101A WEKARU TERRACE, ISLAND BAY, WELLINGTON 6023", "WELLINGTON|6023|ISLAND BAY|WEKARU|TCE|101A"},
        // No other street of the name has the detail: the house is given
        // without it, as before.
        {"55B MOARU ROAD, AUCKLAND", "AUCKLAND|1010|AUCKLAND CENTRAL|MOARU|RD|55B"},
        {"FLAT 3, 55 MOARU ROAD, AUCKLAND", "AUCKLAND|1010|AUCKLAND CENTRAL|MOARU|RD|55|flat 3"},
        // Nothing else amended and the other street in another suburb: the
        // typed suburb's house stands.
        {"106B KOKAKO RD, AUCKLAND CENTRAL, AUCKLAND 1010", "AUCKLAND|1010|AUCKLAND CENTRAL|KOKAKO|RD|106B"},
        // Without a detail nothing changes.
        {"106 KOKAKO RD, AUCKLAND", "AUCKLAND|1010|AUCKLAND CENTRAL|KOKAKO|RD|106"},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string& out = a.record;
            const std::vector<std::string>& f = a.fields;
            EXPECT_EQ(row.address, Found(f)) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << out;
            // An ambiguous line carries the engine's ambiguity letter.
            if (std::string(row.address) == "-" && f.size() > 33) {
                EXPECT_EQ("S", f[33]) << row.line << ": " << out;
            }
        }
}

TEST(NzDroppedDetail, PointWithoutTheExactNumberOrTypedSuffixWhereAnotherHasIt) {
    const OpenNzSet nz(DetailSet().arf);
    struct Row {
        const char* line;
        const char* address;           // lenient
        const char* strict = nullptr;  // where strict mode differs
        const char* error = "S";       // of a line without an answer in both modes
    };
    const Row rows[] = {
        // A range holding the number, where another street of the name in
        // the suburb has the number exactly: the line is ambiguous.
        {"147 KOROMIKO RD, PARNELL, AUCKLAND 1052", "-"},
        // The typed suffix dropped where another street of the name keeps it.
        {"23 RATAPIKO WAY SOUTH, ROSLYN, DUNEDIN", "-"},
        {"133 TAWHITI NORTH N, PARNELL, AUCKLAND 1052", "-"},
        // Another suburb's street that agrees on the type, where the typed
        // suburb (also written short) has a street that agrees on the
        // name: that street, or none (refused for its differences).
        {"89 NORIMAKO AVENUE, MT EDEN, AUCKLAND", "AUCKLAND|1024|MOUNT EDEN|KORIMAKO|CRES|89", "-"},
        {"89 NORIMAKO AVENUE, MOUNT EDEN, AUCKLAND", "AUCKLAND|1024|MOUNT EDEN|KORIMAKO|CRES|89", "-"},
        // A town only, and two of its suburbs have the house.
        {"257 MATAIRA RD, AUCKLAND", "-"},
        {"257 MATAIRA RD~AUCKLAND, 3RD NOTE UNDER BIG", "-"},
        // The postcode of one of them tells the suburb; one of neither
        // does not.
        {"257 MATAIRA RD, AUCKLAND 1010", "AUCKLAND|1010|AUCKLAND CENTRAL|MATAIRA|RD|257"},
        {"257 mataira rd auckland 0622", "AUCKLAND|0622|TAKAPUNA|MATAIRA|RD|257"},
        {"257 MATAIRA RD, AUCKLAND 1050", "-"},
        // The one point with the number, level or suffix is the answer.
        {"147 KOROMIKO GROVE, PARNELL, AUCKLAND 1052", "AUCKLAND|1052|PARNELL|KOROMIKO|GR|147"},
        {"FLOOR 6, 1425 KAHIKA HIGHWAY, PARNELL, AUCKLAND 1052", "AUCKLAND|1052|PARNELL|KAHIKA|RD|1425|level 6"},
        {"23 RATAPIKO CRESCENT SOUTH, ROSLYN, DUNEDIN", "DUNEDIN|9010|ROSLYN|RATAPIKO|CRES|23"},
        {"133 MAHUTONGA N, PARNELL, AUCKLAND 1052", "AUCKLAND|1052|PARNELL|MAHUTONGA|WAY|133"},
        // The central suburb's house where no other suburb has it.
        {"257 MATAIRA PLACE, AUCKLAND", "AUCKLAND|1010|AUCKLAND CENTRAL|MATAIRA|PL|257"},
        // Nothing else has the number or the suffix: the answers stand (the
        // range's in lenient mode only, as before).
        {"24 TOTARANUI ROAD, PARNELL, AUCKLAND 1052", "AUCKLAND|1052|PARNELL|TOTARANUI|RD|20", "-"},
        {"9 PUKEKO STREET SOUTH, ROSLYN, DUNEDIN", "DUNEDIN|9010|ROSLYN|PUKEKO|ST|9"},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string& out = a.record;
            const std::vector<std::string>& f = a.fields;
            const std::string address = !flags && row.strict ? row.strict : row.address;
            EXPECT_EQ(address, Found(f)) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << out;
            if (!row.strict && row.error && address == "-" && f.size() > 33) {
                EXPECT_EQ(row.error, f[33]) << row.line << ": " << out;
            }
        }
}

// A town typed with its first letter wrong that is as near to two towns of
// the release names neither: no DPID, whatever else the line holds; a
// spelling near one of them, or its suburb, finds that one, and the answer
// carries the town's amendment (7) in both modes.
TEST(NzDroppedDetail, TownNearTwoTowns) {
    const OpenNzSet nz(DetailSet().arf);
    const char* const kKoreto = "KORETO|4471|AWAROA|TUIKORA|RD|12";
    ExpectAnswersAndMark(nz, {
        {"12 TUIKORA ROAD, PORETO", "-", false},
        {"12 TUIKORA ROAD PORETO RING BELL TWICE", "-", false},
        {"12 TUIKORA RD\nPORETO 4473 PLEASE KNOCK", "-", false},
        {"12 TUIKORA ROAD, KORETP", kKoreto, true},
        {"12 TUIKORA ROAD, ORETO", "-", false},
        {"12 TUIKORA ROAD, AWAROA, PORETO", kKoreto, false},
        {"12 TUIKORA ROAD PORETO 4471", kKoreto, true},
        {"12 TUIKORA ROAD AWAROA KORETO 4471", kKoreto, false},
    }, '7');
    // The other town typed as it is, its street misspelt, the postcode
    // this town's: strict mode never answers the postcode's town.
    for (const char* line : {"12 TUIKOEA ROAD, MORETO 4471", "ACCOUNTS, FLAT 2 12 TUIKOEA RD, MORETO 4471",
                             "ACCOUNTS DEPT, FLAT 2 151 KOPUKO CLOSE, AUCKLAND 9011"}) {
        const Answer a = nz.Validate(line, 0);
        EXPECT_NE("19000032", Dpid(a)) << line << " (strict): " << a.record;
        EXPECT_NE("19000105", Dpid(a)) << line << " (strict): " << a.record;
    }
}

// A line with the town alone (or with a postcode of another town): the
// house that agrees with the typed name, type, suffix and number in one
// suburb of the town is the answer, before a street of another type in the
// central suburb; where two suburbs have it, or the typed postcode's
// suburb has it too, or no type tells the streets apart, none is.
TEST(NzDroppedDetail, TownOnlyTheTypedPartsDecide) {
    const OpenNzSet nz(DetailSet().arf);
    const char* const kGrove = "AUCKLAND|1023|EPSOM|KOWHAIRU|GR|9";
    const char* const kTerrace = "AUCKLAND|1023|EPSOM|PAREKURA|TCE|41";
    const char* const kTarakihi = "WELLINGTON|6012|KARORI|TARAKIHI|ST|61";
    const char* const kClose = "CHRISTCHURCH|8011|CHRISTCHURCH CENTRAL|PIHAUTEA|CL|133";
    struct Row {
        const char* line;
        const char* address;
        const char* amended = "";      // amendment letters besides the suburb's
        const char* strict = nullptr;  // where strict mode differs
    };
    const Row rows[] = {
        {"9 KOWHAIRU GROVE, AUCKLAND", kGrove},
        {"9 Kowhairu Grove\r\nAucklnad\tLEFT SIDE", kGrove},
        {"9 KOWHAIRU STREET, AUCKLAND", "AUCKLAND|1010|AUCKLAND CENTRAL|KOWHAIRU|ST|9"},
        {"9 KOWHAIRU, AUCKLAND", "-"},
        {"30 HOROKIWI LANE, AUCKLAND", "-"},
        {"31 HOROKIWI LANE, AUCKLAND", "AUCKLAND|1011|PONSONBY|HOROKIWI|LANE|31"},
        {"31 HOROKIWI LANE, AUKLAND", "AUCKLAND|1011|PONSONBY|HOROKIWI|LANE|31"},
        {"230 TAUPIRI DRIVE, WELLINGTON", "WELLINGTON|6012|KARORI|TAUPIRI|DR|230"},
        {"230 TAUPIRI WELLINGTON", "-"},
        // The suffix written short before the town keeps its street.
        {"14 KOROMIKO STREET LWR\nWELLINGTON", "WELLINGTON|6011|TE ARO|KOROMIKO|ST|14"},
        {"14 Koromiko St Lwr Wellington", "WELLINGTON|6011|TE ARO|KOROMIKO|ST|14"},
        {"14 KOROMIKO STREET LOWER, WELLINGTON", "WELLINGTON|6011|TE ARO|KOROMIKO|ST|14"},
        {"14 KOROMIKO STREET, WELLINGTON", "WELLINGTON|6021|NEWTOWN|KOROMIKO|ST|14"},
        // No street of the typed name and type has the house: the one house
        // of the town on the name with another type, or on a name one edit
        // away (its first letter too), amended as such. Strict mode refuses
        // another type without the suburb and postcode, and a wrong first
        // letter of the street; the two faults together are too many.
        {"52 WAIMARU LANE, AUCKLAND", "AUCKLAND|1011|PONSONBY|WAIMARU|AVE|52", "l", "-"},
        {"41 PAREKUA TCE, AUCKLAND", kTerrace, "j"},
        {"41 BAREKURA TERRACE AUCKLAND", kTerrace, "j", "-"},
        {"8 / 41 parekua tce auckland", "AUCKLAND|1023|EPSOM|PAREKURA|TCE|41|flat 8", "j"},
        {"41 PAREKUA ROAD, AUCKLAND", "-"},
        // Two suburbs have the house under other types; a street of the
        // typed type lacks the house that another type has: lenient mode
        // takes that one house of the name.
        {"77 MANUHIRI LANE, AUCKLAND", "-"},
        {"15 TAIKURA CRESCENT, WELLINGTON", "WELLINGTON|6012|KELBURN|TAIKURA|PL|15", "l", "-"},
        // A misspelt street (letters swapped or doubled), and a postcode of
        // another town: the one house of the town on a street within one
        // slip of the typed name, amended as such; strict mode still
        // refuses a wrong first letter.
        {"61 TARAKHII STREET WELLINGTON", kTarakihi, "j"},
        {"61 tarrakihi st, wellington", kTarakihi, "j"},
        {"61 TARAKIHI STREET, WELLINGTON 0612", kTarakihi, "g"},
        {"61 TARAKHII ST WELLINGTON 0612", kTarakihi, "jg"},
        {"61 BARAKIHI STREET WELLINGTON 0612", kTarakihi, "jg", "-"},
        {"5 MOKIHINIU ROAD, WELLINGTON", "WELLINGTON|6012|KARORI|MOKIHINUI|RD|5", "j"},
        // The town's central suburb and another both have the misspelt
        // name: the typed type decides, with or without the postcode.
        {"133 PIHAUTAE CLOSE CHRISTCHURCH 8011", kClose, "j"},
        {"133 PIHAUTA CLOSE, CHRISTCHURCH", kClose, "j"},
        {"133 PIHUATEA CL CHRISTCHURCH 8011", kClose, "j"},
        {"133 PIHAUTAE LANE CHRISTCHURCH 8011", "CHRISTCHURCH|8011|RICCARTON|PIHAUTEA|LANE|133", "j"},
        {"40 HUIRANGU STREET CHRISTCHURCH 8011", "-"},
        // No answer: two suburbs hold the house on streets near the typed
        // name; the typed name is a street of the town without the house;
        // the typed postcode's suburb has the house too.
        {"18 KAHAWAO ROAD, AUCKLAND", "-"},
        {"18 KAHAWAO RD AUCKLAND 6012", "-"},
        {"61 TARAKIHO STREET, WELLINGTON", "-"},
        {"5 MOKIHINIU ROAD, WELLINGTON 1050", "-"},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string& out = a.record;
            const std::vector<std::string>& f = a.fields;
            const std::string address = !flags && row.strict ? row.strict : row.address;
            EXPECT_EQ(address, Found(f)) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << out;
            // The suburb the line left out is an amendment.
            if (address != "-" && f.size() > 34) {
                for (char letter : "a" + std::string(row.amended))
                    EXPECT_NE(std::string::npos, f[34].find(letter)) << row.line << ": " << letter << " in " << out;
            }
        }
}

// The town alone with the street's type left out or the name misspelt:
// the one house of the town on a street of the name (any type where none
// is typed; the typed type before another where the name is misspelt) is
// the answer in lenient mode; strict mode refuses a street without its
// type, suburb and postcode. A suburb's name right after the number is the
// street's. Two houses the line could name give none.
TEST(NzDroppedDetail, TownOnlyNoTypeOrMisspeltStreet) {
    const OpenNzSet nz(DetailSet().arf);
    const char* const kKaramuru = "WELLINGTON|6022|MIRAMAR|KARAMURU|RD|17";
    const char* const kToherau = "WELLINGTON|6012|KELBURN|TOHERAU|ST|44";
    const char* const kHokowhitu = "DUNEDIN|9010|ROSLYN|HOKOWHITU|RD|12";
    const char* const kRuku = "WELLINGTON|6012|KARORI|RUKU|RD|31";
    const char* const kHighway = "CHRISTCHURCH|8011|CHRISTCHURCH CENTRAL|STATE HIGHWAY 75||154";
    struct Row {
        const char* line;
        const char* lenient;
        const char* strict;
    };
    const Row rows[] = {
        {"17 KARAMURU, WELLINGTON", kKaramuru, "-"},
        {"Mrs H Ruatapu\n17 karamuru\nwelington", kKaramuru, "-"},
        {"17 KARAMURU ROAD, WELLINGTON", kKaramuru, kKaramuru},
        {"17 KARAMRU RD WELLINGTON", kKaramuru, kKaramuru},
        {"44 TOHERUA ST, WELLINGTON", kToherau, kToherau},
        {"44 TOHERAUU STREET WELLINGTON NZ", kToherau, kToherau},
        {"44 TOHERAU, WELLINGTON", "-", "-"},
        {"44 TOHERUA WELLINGTON", "-", "-"},
        {"12 HOKOWHITU, DUNEDIN", kHokowhitu, "-"},
        {"12 HOKOWHITU ROSLYN DUNEDIN 9010", kHokowhitu, kHokowhitu},
        {"12 HOKOWHITU RD, DUNEDIN", kHokowhitu, kHokowhitu},
        {"12 HOKOWHITU RD, DUNEDN, LEAVE AT DOOR", kHokowhitu, kHokowhitu},
        // A name that ends in a suffix's word; a suburb after a state
        // highway's number stays the suburb.
        {"88 PUKATEA NORTH, WELLINGTON", "WELLINGTON|6011|TE ARO|PUKATEA NORTH|AVE|88", "-"},
        {"154 STATE HIGHWAY 75 CHRISTCHURCH CENTRAL CHRISTCHURCH 8011", kHighway, kHighway},
        {"154 SH 75 CHRISTCHURCH CENTRAL CHRISTCHURCH", kHighway, kHighway},
        {"154 STAET HIHGWAY 75, CHRISTCHURCH CENTRAL, CHRISTCHURCH", kHighway, kHighway},
        // A slip in a name of four letters, never where two names are a
        // slip away.
        {"31 RUUKU RD, WELLINGTON", kRuku, kRuku},
        {"31 ruk road wellington", kRuku, kRuku},
        {"31 RAKU RD WELLINGTON", "-", "-"},
        // A misspelt town with a note after it and no comma between.
        {"17 KARAMURU RD WELINGTON LEAVE AT DOOR", kKaramuru, kKaramuru},
        {"44 toherau st wellingotn ring bell twice", kToherau, kToherau},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            EXPECT_EQ(flags ? row.lenient : row.strict, Found(a.fields))
                << row.line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
        }
}

// A state highway's words typed with a slip find the highway of the typed
// number and carry the street's spelling mark (j) in both modes; written
// short or right they carry none; a number no highway has finds none.
TEST(NzDroppedDetail, StateHighwayWordsSlipped) {
    const OpenNzSet nz(DetailSet().arf);
    const char* const k75 = "CHRISTCHURCH|8011|CHRISTCHURCH CENTRAL|STATE HIGHWAY 75||154";
    const char* const k73 = "CHRISTCHURCH|8011|RICCARTON|STATE HIGHWAY 73||154";
    ExpectAnswersAndMark(nz, {
        {"154 STAET HIGHWAY 75, CHRISTCHURCH CENTRAL, CHRISTCHURCH", k75, true},
        {"154 State Higwhay 75 Christchurch Central Christchurch 8011", k75, true},
        {"154 STATR HWY 73, CHRISTCHURCH", k73, true},
        {"154 STAET HIHGWAY 73, RICCARTON, CHRISTCHURCH", k73, true},
        {"154 STATE HWY 75, CHRISTCHURCH CENTRAL, CHRISTCHURCH", k75, false},
        {"154 SH 73 RICCARTON CHRISTCHURCH", k73, false},
        {"154 STATE HIGHWAY 73, CHRISTCHURCH", k73, false},
        {"154 STATR HIGHWAY 74, CHRISTCHURCH", "-", false},
        {"154 STAET HIHGWAY 76, CHRISTCHURCH CENTRAL, CHRISTCHURCH", "-", false},
    }, 'j');
}

// A misspelt town (its first letter too) right after the suburb with a note
// after it and no comma between is the town: the answer carries the town's
// amendment (7) in both modes; a town's name that begins its suburb's
// (AUCKLAND CENTRAL) is the suburb's, so the misspelt town after it is
// still read.
TEST(NzDroppedDetail, MisspeltTownAfterSuburbBeforeNote) {
    const OpenNzSet nz(DetailSet().arf);
    const char* const kKaramuru = "WELLINGTON|6022|MIRAMAR|KARAMURU|RD|17";
    const char* const kMoaru = "AUCKLAND|1010|AUCKLAND CENTRAL|MOARU|RD|55";
    ExpectAnswersAndMark(nz, {
        {"17 KARAMURU MIRAMAR WELINGTON LEAVE AT DOOR", kKaramuru, true},
        {"17 KARAMURU RD MIRAMAR QELLINGTON PLEASE KNOCK TWICE", kKaramuru, true},
        {"17 karamuru rd, miramar wellingtn ring bell", kKaramuru, true},
        {"55 MOARU, AUCKLAND CENTRAL AUKLAND, RING BELL", kMoaru, true},
        {"55 Moaru Rd\tAuckland Central Aucklnd leave at door", kMoaru, true},
        {"55 MOARU RD AUCKLAND CENTRAL BEHIND SHED", kMoaru, false},
        {"17 KARAMURU RD MIRAMAR NELSON BAY", kKaramuru, false},
        // A word after the suburb as near to two towns is no town.
        {"12 TUIKORA ROAD AWAROA PORETO RING BELL", "KORETO|4471|AWAROA|TUIKORA|RD|12", false},
    }, '7');
}

// A typed street suffix that the answer lacks, where another street of the
// name in the town keeps it and has the house: never the street without
// it, in either mode, whether the suffix was read as one or as the first
// word of a misspelt suburb ("PDE LWR EPSM"); the point that also amends
// the suburb, the type or the postcode is no answer. A suburb typed in full
// keeps the suffix apart, and a line without the suffix keeps its street.
TEST(NzDroppedDetail, TypedSuffixTheAnswerLacks) {
    const OpenNzSet nz(DetailSet().arf);
    const validatetest::DpidRow rows[] = {
        // The suffix taken into a misspelt suburb: the same suburb's
        // street without it, or another suburb's.
        {"95 KAURIKI PDE LWR EPSM AUCKLAND", "-"},
        {"95 KAURIKI PDE LWR EPSM 1023", "-"},
        {"95 TARANUI PDE LWR EPSM AUCKLAND", "-"},
        {"95 TARANUI PDE LOWER EPSM, AUCKLAND", "-"},
        // Read as a suffix: another type without it in the postcode's suburb.
        {"261 kotare rd west auckland 1050 | always press", "-"},
        {"261 KOTARE WEST REMUERA AUCKLAND", "-"},
        {"95 TARANUI PDE LWR REMURA", "-"},
        // The street that keeps the suffix.
        {"95 KAURIKI PDE LWR, EPSOM, AUCKLAND", "19000072"},
        {"95 KAURIKI PARADE LOWER EPSOM AUCKLAND 1023", "19000072"},
        {"95 TARANUI PDE LWR AUCKLAND", "19000074"},
        {"95 TARANUI PDE LWR EPSON AUCKLAND", "19000074"},
        {"261 kotare road west auckland", "19000076"},
        // No suffix typed.
        {"95 KAURIKI PDE EPSM", "19000073"},
        {"95 TARANUI PARADE, REMUERA, AUCKLAND", "19000075"},
        {"261 KOTARE TCE, REMUERA, AUCKLAND 1050", "19000077"},
    };
    nz.ExpectDpidsInBothModes(rows);
}

// A place word written short (its vowels left out) that is no suburb of
// the answer but the suburb of another street of the name in the town with
// the house: the line names both, so none, whatever the typed type; written
// short for the answer's own suburb, or for no other, it keeps the answer.
TEST(NzDroppedDetail, PlaceWrittenShortForAnotherSuburb) {
    const OpenNzSet nz(DetailSet().arf);
    const validatetest::DpidRow rows[] = {
        {"44 TOHERAU ST NWTN WELLINGTON", "-"},
        {"44 TOHERAU ST NTWN WELLINGTON", "-"},
        {"261 KOTARE TCE PNSNBY AUCKLAND", "-"},
        {"44 TOHERAU ST KLBRN WELLINGTON", "19000062"},
        {"44 TOHERAU ST NEWTWN WELLINGTON", "19000063"},
        {"17 KARAMURU RD MRMR WELLINGTON", "19000061"},
    };
    nz.ExpectDpidsInBothModes(rows);
}

// A suburb typed as it is and nothing else of the place, with the street's
// type wrong or left out and no postcode or a wrong one: too many
// differences for strict mode, while lenient mode answers the one house of
// the suburb's street where no other suburb of the typed name has the house.
// Another street of the name in the town with the house is told apart by the
// typed suburb, as with the town typed, unless a type was typed (wrong for
// the suburb's street, or the other's) that with the typed suffix fits the
// suburb's street no better, or the postcode is the other's. A
// misspelt suburb, a wrong postcode of another suburb of the typed name, or
// another house number or letter gives none.
TEST(NzDroppedDetail, SuburbOnlyWithTheTypeWrongOrLeftOut) {
    const OpenNzSet nz(DetailSet().arf);
    struct Row {
        const char* line;
        const char* lenient;  // the DPID, "-" for none; strict mode gives none
    };
    const Row rows[] = {
        {"17 KARAMURU STREET, MIRAMAR", "19000061"},
        {"17 KARAMURU, MIRAMAR 6012", "19000061"},
        {"17 karamuru street miramar 6012 leave at door", "19000061"},
        {"12 HOKOWHITU STREET, ROSLYN", "19000064"},
        {"7 TIKAU STREET, HILLCREST", "19000080"},
        // Not the suburb as typed, not the house, not the one place.
        {"17 KARAMURU STREET, MIRAMR", "-"},
        {"19 KARAMURU STREET, MIRAMAR", "-"},
        {"17A KARAMURU STREET, MIRAMAR", "-"},
        {"17 KARAMURU STREET, KELBURN", "-"},
        {"7 TIKAU, HILLCREST 0627", "-"},
        {"40 KERERU STREET, HILLCREST", "-"},
        // Another street of the name in the town without the house.
        {"23 WAHINERU AVENUE, KELBURN", "19000081"},
        {"23 WAHINERU, KELBURN", "19000081"},
        // Another street of the name in the town with the house, or a range
        // that holds it: the typed suburb's street without a type typed.
        {"11 PUAWANA, KELBURN", "19000083"},
        {"44 TOHERAU, KELBURN", "19000062"},
        {"9 KOWHAIRU, EPSOM", "19000034"},
        {"9 kowhairu epsom leave at door", "19000034"},
        // With a type typed (neither's, or the other's) or the other's
        // postcode, or the town misspelt: none.
        {"11 PUAWANA AVENUE, KELBURN", "-"},
        {"44 TOHERAU AVENUE, KELBURN", "-"},
        {"44 TOHERAU ROAD, KELBURN", "-"},
        {"44 TOHERAU RD KELBURN", "-"},
        {"44 TOHERAU, KELBURN 6021", "-"},
        {"9 KOWHAIRU AVENUE, EPSOM", "-"},
        {"9 KOWHAIRU STREET, EPSOM", "-"},
        {"MAIL ROOM DEPT, 9 KOWHAIRU AVENUE,\nUUCKLAND", "-"},
        {"261 KOTARE AVE, REMUERA", "-"},
        // A typed suffix that the typed suburb's street alone has tells it
        // apart, unless the typed type is the other's.
        {"261 KOTARE AVE WEST, PONSONBY", "19000076"},
        {"95 TARANUI AVE LOWER, EPSOM", "19000074"},
        {"261 KOTARE TCE WEST, PONSONBY", "-"},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string dpid = Dpid(a);
            EXPECT_EQ(flags ? row.lenient : "-", dpid) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
        }
}

// A flat or level typed in a short form the street reading lacks (FLR, LEV.,
// UNT, FLT, APMT), glued to its number (FLOOR10), as U or F after the
// street, with NO or NR before the house number, or as #n before a level, is
// read and finds its point, LEVEL and FLOOR for each other. A typed flat
// that the house has only under another type word (FL 7 for FLAT 7) never
// gives the house itself: that is another delivery point.
TEST(NzDroppedDetail, FlatOrLevelInOtherWordsNeverTheHouse) {
    const OpenNzSet nz(DetailSet().arf);
    const validatetest::DpidRow rows[] = {
        {"FLR 10, 17 KOROWHITI CRES, ONEHUNGA, AUCKLAND 1061", "19000086"},
        {"Flr. 10 17 Korowhiti Cr Onehunga Auckland 1061", "19000086"},
        {"Flt 7, 97 Parehuia Way, Remuera, Auckland 1050", "19000088"},
        {"APMT 7 97 PAREHUIA WAY REMUERA AUCKLAND", "19000088"},
        {"Lv 5, Unt 24, 97 Parehuia Way, Remuera, Auckland 1050", "19000089"},
        {"Unt 19 Floor 12 No 235B Makoruru Lane Sydenham Christchurch 8023", "19000092"},
        {"3/no.235B Makoruru Lane, Sydenham, Christchurch 8023", "19000093"},
        // A lone number before NO is the flat.
        {"3 No 235B Makoruru Lane, Sydenham, Christchurch 8023", "19000093"},
        {"Floor 12 19 No 235B Makoruru Lane Sydenham Christchurch 8023", "19000092"},
        {"#19, Floor 12, 235B Makoruru Lane, Sydenham, Christchurch 8023", "19000092"},
        {"#19, Floor12, 235B Makoruru Lane, Sydenham, Christchurch 8023", "19000092"},
        {"Floor10, 17 Korowhiti Crescent, Onehunga, Auckland 1061", "19000086"},
        {"L 5, F24/97 PAREHUIA WAY, REMUERA, AUCKLAND 1050", "19000089"},
        {"97 parehuia way, f 7 remuera auckland 1050", "19000088"},
        {"nr 235b makoruru lane, sydenham, christchurch 8023", "19000091"},
        // NO after a name, or in a note after the address, keeps the house.
        {"ATTN J SMITH NR 235B MAKORURU LANE SYDENHAM CHRISTCHURCH 8023", "19000091"},
        {"235B MAKORURU LANE SYDENHAM CHRISTCHURCH 8023 NEXT TO NO 12", "19000091"},
        {"235B Makoruru Lane, Sydenham, Christchurch 8023 opposite 3 No 12", "19000091"},
        {"235B Makoruru Lane, Sydenham, Christchurch 8023, No 12 next door", "19000091"},
        // LEVEL typed for the point's FLOOR is that point.
        {"LEVEL 10, 17 KOROWHITI CRESCENT, ONEHUNGA, AUCKLAND 1061", "19000086"},
        {"Lev. 10 17 Korowhiti Cr Onehunga Auckland 1061", "19000086"},
        // The typed unit under another type word: none.
        {"FL 7, 97 PAREHUIA WAY, REMUERA, AUCKLAND 1050", "-"},
        // A level or flat that names no one unit of the house: none.
        {"Floor 12 No 235B Makoruru Lane Sydenham Christchurch 8023", "-"},
        {"19/no.235B Makoruru Lane, Sydenham, Christchurch 8023", "-"},
        // A level the house has in no form: the house, as before.
        {"LEVEL 3, 17 KOROWHITI CRESCENT, ONEHUNGA, AUCKLAND 1061", "19000085"},
    };
    nz.ExpectDpidsInBothModes(rows);
}

// The house number's letter written apart before a street named ST or STATE,
// a flat's house range written with blanks round its dash, marks typed
// after a word or alone between the parts, a name with a number before the
// address, and a town misspelt after an RD number are read as the address.
TEST(NzDroppedDetail, LettersAndMarksAroundTheNumber) {
    const OpenNzSet nz(DetailSet().arf);
    const validatetest::DpidRow rows[] = {
        {"108 B St Korowai Way, Papanui, Christchurch 8053", "19000095"},
        {"108 St Korowai Way, Papanui, Christchurch 8053", "19000096"},
        {"40 A STATE HIGHWAY 93, ST CLAIR, DUNEDIN 9012", "19000097"},
        // A flat after a state highway's number, its mark apart or not.
        {"52 STATE HIGHWAY 93 #3, ST CLAIR, DUNEDIN 9012", "19000102"},
        {"52 State Highway 93, #3\nSt Clair\nDunedin 9012", "19000102"},
        {"52 SH 93 # 3 St Clair Dunedin 9012", "19000102"},
        {"# 3 52 STATE HIGHWAY 93, ST CLAIR, DUNEDIN 9012", "19000102"},
        // After RD the street's type; the rural delivery's RD after a comma.
        {"1331 Whakapiri Rd #4, RD 3, Masterton 5889", "19000103"},
        {"1331 WHAKAPIRI RD, #4, RD3, MASTERTON 5889", "19000103"},
        {"U11/26 - 31 Parekowhai Avenue, Mount Eden, Auckland 1024", "19000099"},
        {"Flr- 10, 17 Korowhiti Crescent, Onehunga,' Auckland 1061", "19000086"},
        {"C/- J SMITH, 17 KOROWHITI CRES, ONEHUNGA, AUCKLAND 1061 --", "19000085"},
        // A name with a number before the address.
        {"Studio 9 Design, 17 Korowhiti Crescent, Onehunga, Auckland 1061", "19000085"},
        {"ATTN J SMITH, STUDIO 9 DESIGN, HR DEPT, FLR 10, 17 KOROWHITI CRES, ONEHUNGA, AUCKLAND 1061", "19000086"},
        {"Liam Brown Studio 9 Design 108B St Korowai Way Papanui Christchurch 8053", "19000095"},
        // A town misspelt past its reading between the RD number and the
        // postcode.
        {"1331 Whakapiri Road RD 3 Psterton 5889", "19000100"},
        {"1331 WHAKAPIRI RD RD3 MASTEBLON 5889", "19000100"},
        {"1331 Whakapiri Road RD 3 Masterton 5889", "19000100"},
    };
    nz.ExpectDpidsInBothModes(rows);
    // The words before and after keep their marks (PreAddress, PostAddress).
    const Answer a = nz.Validate("C/- J SMITH, 17 KOROWHITI CRES, ONEHUNGA, AUCKLAND 1061 --", 2);
    ASSERT_GT(a.fields.size(), 36u) << a.record;
    EXPECT_EQ("C/- J SMITH", a.fields[35]) << a.record;
    EXPECT_EQ("--", a.fields[36]) << a.record;
}

// Houses of a range, of a level with a house letter, of a level under the
// other level word beside a same-named street of another type, and of two
// RD areas of one road.
const anztest::BuiltSet& RangeLevelSet() {
    const Pt points[] = {
        // PAREMATA CRESCENT 310-314, 316, 318B-322 and flat 7 of 330-334.
        {19100001, "8053", "PAPANUI", "CHRISTCHURCH", "PAREMATA", "CRESCENT", 310, "", "", "", "", "", "P", "", 314},
        {19100002, "8053", "PAPANUI", "CHRISTCHURCH", "PAREMATA", "CRESCENT", 316},
        {19100003, "8053", "PAPANUI", "CHRISTCHURCH", "PAREMATA", "CRESCENT", 318, "B", "", "", "", "", "P", "", 322},
        {19100004, "8053", "PAPANUI", "CHRISTCHURCH", "PAREMATA", "CRESCENT", 314},
        {19100005, "8053", "PAPANUI", "CHRISTCHURCH", "PAREMATA", "CRESCENT", 330, "", "", "", "", "", "P", "", 334},
        {19100006, "8053", "PAPANUI", "CHRISTCHURCH", "PAREMATA", "CRESCENT", 330, "", "FLAT", "7", "", "", "S", "",
         334},
        // MAKOHINE WAY 57, and 57B with FLOOR 4 only.
        {19100007, "6011", "TE ARO", "WELLINGTON", "MAKOHINE", "WAY", 57},
        {19100008, "6011", "TE ARO", "WELLINGTON", "MAKOHINE", "WAY", 57, "B", "", "", "FLOOR", "4"},
        // KORIMU CRESCENT 45 on FLOOR 8 beside KORIMU GROVE 45; TAWAPOU
        // CLOSE 133 on LEVEL 2 beside TAWAPOU STREET 133.
        {19100009, "6012", "KELBURN", "WELLINGTON", "KORIMU", "CRESCENT", 45, "", "", "", "FLOOR", "8"},
        {19100010, "6012", "KELBURN", "WELLINGTON", "KORIMU", "GROVE", 45},
        {19100011, "6012", "KARORI", "WELLINGTON", "TAWAPOU", "CLOSE", 133, "", "", "", "LEVEL", "2"},
        {19100012, "6012", "KARORI", "WELLINGTON", "TAWAPOU", "STREET", 133},
        // MANGAKINO HIGHWAY 612 in RD 2, and in RD 4 on FLOOR 3 of a named
        // building.
        {19100013, "3496", "", "CAMBRIDGE", "MANGAKINO", "HIGHWAY", 612, "", "", "", "", "", "P", "", 0, "2"},
        {19100014, "3496", "", "CAMBRIDGE", "MANGAKINO", "HIGHWAY", 612, "", "", "", "FLOOR", "3", "P", "", 0, "4",
         "KAHU TOWER"},
        // KAWAKAWA CLOSE 55, its FLAT 5 on LEVEL 1 and its FLAT 6.
        {19100015, "3204", "FRANKTON", "HAMILTON", "KAWAKAWA", "CLOSE", 55},
        {19100016, "3204", "FRANKTON", "HAMILTON", "KAWAKAWA", "CLOSE", 55, "", "FLAT", "5", "LEVEL", "1", "S"},
        {19100017, "3204", "FRANKTON", "HAMILTON", "KAWAKAWA", "CLOSE", 55, "", "FLAT", "6", "", "", "S"},
        // PUKEATUA STREET 48, its SUITE 4, UNIT 3, SHOP 2, UNIT 7 on LEVEL 2
        // and FLOOR 5.
        {19100018, "3204", "FRANKTON", "HAMILTON", "PUKEATUA", "STREET", 48},
        {19100019, "3204", "FRANKTON", "HAMILTON", "PUKEATUA", "STREET", 48, "", "SUITE", "4", "", "", "S"},
        {19100020, "3204", "FRANKTON", "HAMILTON", "PUKEATUA", "STREET", 48, "", "UNIT", "3", "", "", "S"},
        {19100021, "3204", "FRANKTON", "HAMILTON", "PUKEATUA", "STREET", 48, "", "SHOP", "2", "", "", "S"},
        {19100022, "3204", "FRANKTON", "HAMILTON", "PUKEATUA", "STREET", 48, "", "UNIT", "7", "LEVEL", "2", "S"},
        {19100023, "3204", "FRANKTON", "HAMILTON", "PUKEATUA", "STREET", 48, "", "", "", "FLOOR", "5", "S"},
        // KOHEKOHE CRESCENT 21-25 and 23 on LEVEL 8 beside KOHEKOHE GROVE 23.
        {19100024, "6012", "KELBURN", "WELLINGTON", "KOHEKOHE", "CRESCENT", 21, "", "", "", "", "", "P", "", 25},
        {19100025, "6012", "KELBURN", "WELLINGTON", "KOHEKOHE", "CRESCENT", 23, "", "", "", "LEVEL", "8", "S"},
        {19100026, "6012", "KELBURN", "WELLINGTON", "KOHEKOHE", "GROVE", 23},
    };
    return anztest::AmbrecNewZealandSet(3000, 1, "range_level", validatetest::NzPointLines(points));
}

// TO between two house numbers is a range's dash; a level with a house
// letter keeps the letter; LEVEL and FLOOR find each other's point on the
// street of the typed type; an RD number typed that is not the answer's
// gives no answer in strict mode; a town glued to its postcode by a hyphen,
// a flat with its level after the street and #n after it are read.
TEST(NzDroppedDetail, RangesWithToLevelsAndRdNumbers) {
    const OpenNzSet nz(RangeLevelSet().arf);
    struct Row {
        const char* line;
        const char* dpid;              // lenient; "-" for none
        const char* strict = nullptr;  // where strict mode differs
    };
    const Row rows[] = {
        {"310 TO 314 PAREMATA CRESCENT, PAPANUI, CHRISTCHURCH 8053", "19100001"},
        {"310 to 314 paremata cres papanui christchurch 8053", "19100001"},
        {"318B TO 322 PAREMATA CRESCENT PAPANUI CHRISTCHURCH 8053", "19100003"},
        {"7/330 TO 334 PAREMATA CRESCENT, PAPANUI, CHRISTCHURCH 8053", "19100006"},
        // A level and a house letter.
        {"L 4 57B MAKOHINE WAY  TE ARO, WELLINGTON 6011", "19100008"},
        {"Flr 4 57B Makohine Way, Te Aro, Wellington 6011", "19100008"},
        // LEVEL for FLOOR and FLOOR for LEVEL, the typed type's street.
        {"LEVEL 8 45 KORIMU CRESCENT KELBURN WELLINGTON 6012", "19100009"},
        {"L 8, 45 KORIMU CRES, KELBURN, WELLINGTON 6012", "19100009"},
        {"Flr 2 133 TAWAPOU CLOSE, KARORI,WELLINGTON 6012", "19100011"},
        // The RD number typed.
        {"Level 3 612 MANGAKINO HIGHWAY, RD 4  CAMBRIDGE 3496", "19100014"},
        {"612 MANGAKINO HIGHWAY, RD 2, CAMBRIDGE 3496", "19100013"},
        {"612 MANGAKINO HIGHWAY, RD 7, CAMBRIDGE 3496", "19100013", "-"},
        // The town glued to its postcode by a hyphen.
        {"612 Mangakino Hwy, RD 2, Cambridge-3496", "19100013"},
        // A flat and its level after the street, in either order.
        {"55 KAWAKAWA CLOSE,Flat 5 Level 1, FRANKTON, HAMILTON 3204", "19100016"},
        {"55 kawakawa cl level 1 flat 5 frankton hamilton 3204", "19100016"},
        // A flat as #n after the street.
        {"55 KAWAKAWA CLOSE #6, FRANKTON, HAMILTON 3204", "19100017"},
        {"55 Kawakawa Cl #6 Frankton Hamilton", "19100017"},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string dpid = Dpid(a);
            const char* want = !flags && row.strict ? row.strict : row.dpid;
            EXPECT_EQ(want, dpid) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
        }
    // The RD 4 house typed without its level is never the RD 2 house.
    for (int flags : {2, 0}) {
        const Answer a = nz.Validate("612 MANGAKINO HIGHWAY, RD 4, CAMBRIDGE 3496", flags);
        EXPECT_NE("19100013", Dpid(a)) << a.record;
    }
}

// A flat or level written after the street, in any of the words read before
// the house and with NO before its number, after a comma, a hyphen or a line
// break, finds the same point as written before the house; one the house
// lacks gives what the same words before the house give, never another
// unit of the house.
TEST(NzDroppedDetail, FlatOrLevelAfterTheStreet) {
    const OpenNzSet nz(RangeLevelSet().arf);
    struct Row {
        const char* line;
        const char* before;  // the same flat before the house
        const char* dpid;    // in both modes; "-" for none
    };
    const Row rows[] = {
        {"48 PUKEATUA STREET, Suite 4, FRANKTON, HAMILTON 3204", "SUITE 4, 48 PUKEATUA STREET, FRANKTON, HAMILTON 3204",
         "19100019"},
        {"48 Pukeatua St Suite 4 Frankton Hamilton", "Suite 4 48 Pukeatua St Frankton Hamilton", "19100019"},
        {"48 PUKEATUA ST UNIT NO 3 FRANKTON HAMILTON 3204", "UNIT 3 48 PUKEATUA ST FRANKTON HAMILTON 3204", "19100020"},
        {"48 Pukeatua St - Unit 3, Frankton, Hamilton 3204", "Unit 3, 48 Pukeatua St, Frankton, Hamilton 3204",
         "19100020"},
        {"48 Pukeatua St-Unit 3, Frankton, Hamilton 3204", "Unit 3, 48 Pukeatua St, Frankton, Hamilton 3204",
         "19100020"},
        {"48 PUKEATUA STREET -SUITE 4 FRANKTON HAMILTON 3204", "SUITE 4 48 PUKEATUA STREET FRANKTON HAMILTON 3204",
         "19100019"},
        // The flat alone between commas before the town or the suburb is
        // no place.
        {"48 Pukeatua St, Suite 4, Hamilton", "Suite 4, 48 Pukeatua St, Hamilton", "19100019"},
        {"48 PUKEATUA ST, SHOP 2, FRANKTON", "SHOP 2, 48 PUKEATUA ST, FRANKTON", "19100021"},
        {"55 KAWAKAWA CLOSE, FLAT 6, HAMILTON", "FLAT 6, 55 KAWAKAWA CLOSE, HAMILTON", "19100017"},
        {"48 PUKEATUA STREET\nSHOP 2\nFRANKTON HAMILTON 3204", "SHOP 2\n48 PUKEATUA STREET\nFRANKTON HAMILTON 3204",
         "19100021"},
        {"48 Pukeatua St, Lvl 2, Unit 7, Frankton, Hamilton 3204", "Lvl 2, Unit 7, 48 Pukeatua St, Frankton, Hamilton 3204",
         "19100022"},
        {"48 PUKEATUA ST U 7 L 2 FRANKTON HAMILTON 3204", "U 7 L 2 48 PUKEATUA ST FRANKTON HAMILTON 3204", "19100022"},
        {"48 pukeatua st level 2 - suite 7, frankton, hamilton 3204", "level 2 suite 7 48 pukeatua st frankton hamilton",
         nullptr},
        {"48 PUKEATUA ST FLOOR 5, FRANKTON, HAMILTON 3204", "FLOOR 5, 48 PUKEATUA ST, FRANKTON, HAMILTON 3204",
         "19100023"},
        {"48 Pukeatua St Flr 5 Frankton Hamilton 3204", "Flr 5 48 Pukeatua St Frankton Hamilton 3204", "19100023"},
        {"48 PUKEATUA ST APT NO. 3, FRANKTON, HAMILTON 3204", "APT 3, 48 PUKEATUA ST, FRANKTON, HAMILTON 3204", nullptr},
        // A flat the house lacks.
        {"48 PUKEATUA STREET SUITE 12, FRANKTON, HAMILTON 3204", "SUITE 12, 48 PUKEATUA STREET, FRANKTON, HAMILTON 3204",
         nullptr},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string dpid = Dpid(a);
            const Answer b = nz.Validate(row.before, flags);
            const std::string want = Dpid(b);
            if (row.dpid) {
                EXPECT_EQ(row.dpid, want) << row.before << ": " << b.record;
            }
            EXPECT_EQ(want, dpid) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
            // A unit the house has is never answered by the house itself.
            if (row.dpid) {
                EXPECT_NE("19100018", dpid) << row.line << ": " << a.record;
            }
        }
}

// A typed street whose only point at the house is on a level, the house
// also inside a range of that street, is never answered with the house of
// another street type of the name: that street's point or none.
TEST(NzDroppedDetail, LevelPointInsideARangeKeepsTheTypedStreet) {
    const OpenNzSet nz(RangeLevelSet().arf);
    const char* lines[] = {
        "23 KOHEKOHE CRESCENT, KELBURN, WELLINGTON 6012",
        "23 Kohekohe Cres Kelburn Wellington",
        "L8 23 KOHEKOHE CRESCENT, KELBURN, WELLINGTON 6012",
        "23 KOHEKOHE CRES, LEVEL 8, KELBURN, WELLINGTON 6012",
        "23 KOHEKOHE CRESCENT, WELLINGTON",
    };
    for (const char* line : lines)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(line, flags);
            const std::string dpid = Dpid(a);
            EXPECT_TRUE(dpid == "-" || dpid == "19100024" || dpid == "19100025")
                << line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
        }
    // The level typed finds its point; the other street's house when typed.
    for (int flags : {2, 0}) {
        Answer a = nz.Validate("LEVEL 8, 23 KOHEKOHE CRESCENT, KELBURN, WELLINGTON 6012", flags);
        EXPECT_EQ("19100025", Dpid(a)) << a.record;
        a = nz.Validate("23 KOHEKOHE GROVE, KELBURN, WELLINGTON 6012", flags);
        EXPECT_EQ("19100026", Dpid(a)) << a.record;
    }
}

// Houses for ranges joined by "&" and for flats and levels written after
// the street, the suburb or the town.
const anztest::BuiltSet& AppendedFlatSet() {
    const Pt points[] = {
        // TAWHAKI AVENUE 20-23 beside TAWHAKI STREET 23 and 20.
        {19200001, "1024", "MOUNT EDEN", "AUCKLAND", "TAWHAKI", "AVENUE", 20, "", "", "", "", "", "P", "", 23},
        {19200002, "1024", "MOUNT EDEN", "AUCKLAND", "TAWHAKI", "STREET", 23},
        {19200003, "1024", "MOUNT EDEN", "AUCKLAND", "TAWHAKI", "STREET", 20},
        // KAURUKU STREET 44 with FLAT 15, APARTMENT 2, FLAT 29A, LEVEL 11.
        {19200004, "9010", "ROSLYN", "DUNEDIN", "KAURUKU", "STREET", 44},
        {19200005, "9010", "ROSLYN", "DUNEDIN", "KAURUKU", "STREET", 44, "", "FLAT", "15", "", "", "S"},
        {19200006, "9010", "ROSLYN", "DUNEDIN", "KAURUKU", "STREET", 44, "", "APARTMENT", "2", "", "", "S"},
        {19200007, "9010", "ROSLYN", "DUNEDIN", "KAURUKU", "STREET", 44, "", "FLAT", "29A", "", "", "S"},
        {19200008, "9010", "ROSLYN", "DUNEDIN", "KAURUKU", "STREET", 44, "", "", "", "LEVEL", "11", "S"},
        // WHARERATA ROAD 258 and its LEVEL 8 and LEVEL 1.
        {19200009, "6023", "ISLAND BAY", "WELLINGTON", "WHARERATA", "ROAD", 258},
        {19200010, "6023", "ISLAND BAY", "WELLINGTON", "WHARERATA", "ROAD", 258, "", "", "", "LEVEL", "8", "S"},
        {19200011, "6023", "ISLAND BAY", "WELLINGTON", "WHARERATA", "ROAD", 258, "", "", "", "LEVEL", "1", "S"},
    };
    return anztest::AmbrecNewZealandSet(3000, 1, "appended_flat", validatetest::NzPointLines(points));
}

// "&" between house numbers is a range's dash, never the second number on
// a street of another type; a flat or level with its number alone after
// the postcode or town, or a level between the street and the suburb, is
// the address's; other words there stay a note.
TEST(NzDroppedDetail, AmpersandRangesAndFlatsAfterTheTown) {
    const OpenNzSet nz(AppendedFlatSet().arf);
    struct Row {
        const char* line;
        const char* dpid;  // in both modes; "-" for none
        const char* post = "";  // PostAddress (lenient)
    };
    const Row rows[] = {
        {"20&23 Tawhaki Avenue, Mount Eden, Auckland 1024", "19200001"},
        {"20 & 23 TAWHAKI AVENUE MOUNT EDEN AUCKLAND 1024", "19200001"},
        {"20& 23 Tawhaki Ave\nMount Eden\nAuckland 1024", "19200001"},
        {"20 &23 Tawhaki Avenue\r\nMount Eden, Auckland", "19200001"},
        {"20 &\n23 Tawhaki Avenue\nMount Eden\nAuckland 1024", "19200001"},
        // The range typed on the street without it names no house of that
        // street; the street's own house stays found.
        {"20 & 23 Tawhaki Street, Mount Eden, Auckland 1024", "-"},
        {"23 Tawhaki Street, Mount Eden, Auckland 1024", "19200002"},
        // A flat or level after the postcode or the town.
        {"44 Kauruku Street, Roslyn, DUNEDIN 9010, FLAT 15", "19200005"},
        {"44 KAURUKU ST ROSLYN DUNEDIN 9010 APT. 2", "19200006"},
        {"44 Kauruku St, Roslyn, Dunedin 9010, #29A", "19200007"},
        {"44 Kauruku St\tRoslyn\tDunedin 9010\tL11", "19200008"},
        {"44 Kauruku Street, Roslyn, Dunedin, Flat 15", "19200005"},
        {"44 Kauruku Street, Roslyn, Dunedin, #29A", "19200007"},
        // A note with a number there is no flat.
        {"44 Kauruku Street, Roslyn, Dunedin 9010, RING 3 TIMES", "19200004", "RING 3 TIMES"},
        {"44 Kauruku Street, Roslyn, Dunedin 9010, UNIT 2 AT BACK", "19200004", "UNIT 2 AT BACK"},
        // Levels between the street and the suburb, and after the town.
        {"258 Wharerata Road, L8, Island Bay, Wellington 6023", "19200010"},
        {"258 WHARERATA RD LEVEL 8 ISLAND BAY WELLINGTON 6023", "19200010"},
        {"258 Wharerata Road, Island Bay, Wellington 6023, lvl 1", "19200011"},
        {"258 Wharerata Road, Island Bay, Level 8, Wellington 6023", "19200010"},
        {"L8/258 Wharerata Road, Island Bay, Wellington 6023", "19200010"},
        {"258 Wharerata Road, L8, Wellington 6023", "19200010"},
        {"258 Wharerata Road, Level 8, Island Bay", "19200010"},
        {"258 Wharerata Road, Island Bay 6023, Floor 8, New Zealand", "19200010", "NEW ZEALAND"},
        {"8th Floor, 258 Wharerata Road, Island Bay, Wellington 6023", "19200010"},
        {"258 Wharerata Road, Level-8, Island Bay, Wellington 6023", "19200010"},
        {"L1 258 Wharerata Road, Island Bay, Wellington 6023", "19200011"},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::string dpid = Dpid(a);
            EXPECT_EQ(row.dpid, dpid) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
            if (flags && a.fields.size() > 36) {
                EXPECT_EQ(row.post, a.fields[36]) << row.line << ": " << a.record;
            }
        }
}
