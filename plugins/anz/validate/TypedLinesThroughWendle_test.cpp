// Free text validated through libwendle by the plug-in's address grammars,
// installed with the tables of the release of the reference file and, for
// comparison, with the sample tables: lines typed as one line from the
// points of a generated release, each checked for its point's DPID.

#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/TypedLines.h"
#include "plugins/anz/validate/TypedAddress.h"
#include "plugins/anz/validate/testlib/InstalledGrammars.h"
#include "plugins/anz/validate/testlib/TypedLineRows.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

using validatetest::ExpectLenientStrict;
using validatetest::Lib;
using validatetest::Point;
using validatetest::RawGroup;
using validatetest::RawHouse;
using validatetest::RawLocality;

// A generated release of 10,000 points with localities that the sample
// release does not have, each with a street of four houses (DPIDs from
// 83000001).
const anztest::BuiltSet& ReleaseSet() {
    const struct {
        const char* name;
        int postcode;
        const char* state;
        const char* street;
        const char* type;
    } places[] = {
        {"KILLARNEY HEIGHTS", 2087, "NSW", "TALLAWONG", "AVE"}, {"MOUNT COTTON", 4165, "QLD", "BAYVIEW", "RD"},
        {"GLEN OSMOND", 5064, "SA", "PORTRUSH", "RD"},         {"TEA TREE GULLY", 5091, "SA", "HANCOCK", "RD"},
        {"FOREST GLEN", 4556, "QLD", "BRUCE", "PDE"},           {"KALAMUNDA", 6076, "WA", "CANNING", "RD"},
    };
    anztest::RawLines extra;
    long dpid = 83000000, place = 0;
    for (const auto& p : places) {
        ++place;
        extra["LOCALITY.DAT"].push_back(RawLocality(93000 + place, p.name, p.postcode, p.state, 28993000 + place));
        extra["GROUP.DAT"].push_back(RawGroup(9300000 + place, 93000 + place, p.street, p.type, "", "", 26993000 + place));
        for (long house = 1; house <= 4; ++house)
            extra["POINT.DAT"].push_back(RawHouse(++dpid, 9300000 + place, 2 * house + 1));
    }
    return anztest::AmbrecAustralianSet(10000, 17, "validate_release_tables", extra);
}

struct Rates {
    size_t complete = 0, completeFound = 0, others = 0, othersFound = 0;
    double Complete() const { return complete ? 100.0 * static_cast<double>(completeFound) / static_cast<double>(complete) : 0; }
    double Others() const { return others ? 100.0 * static_cast<double>(othersFound) / static_cast<double>(others) : 0; }
};

// The grammars installed with a release's tables (the sample ones when
// tables is empty), the validation grammars read again.
struct Installed : validatetest::InstalledGrammars {
    explicit Installed(const std::string& tables)
        : InstalledGrammars(tables, {"_ArfGeocode.grm", "_GnafAddress.grm", "_ArfAddress.grm"}) {}
};

// The lines validated (flags 2 and 4) with the grammars installed into a
// folder of the test, with the release's tables or the sample ones.
Rates Validate(const std::string& arf, const std::vector<anztest::TypedLine>& lines, bool releaseTables,
               std::vector<std::string>* missed = nullptr) {
    Installed installed(releaseTables ? arf : "");
    char error[256] = "";
    int id = 0;
    EXPECT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + arf).c_str()));
    Rates rates;
    for (const anztest::TypedLine& line : lines) {
        char out[4096] = "";
        error[0] = 0;
        const int rc = Lib().pafValidateFullAddressId(id, line.text.c_str(), out, sizeof out, 2 | 4, error);
        const std::vector<std::string> fields = SplitNoTrim(std::string(out), '\t');
        const bool found = rc == 0 && fields.size() > 7 && fields[7] == line.dpid;
        (line.complete ? rates.complete : rates.others) += 1;
        (line.complete ? rates.completeFound : rates.othersFound) += found;
        if (!found && missed)
            missed->push_back(line.text + " -> " + std::to_string(rc) + " " + out);
    }
    EXPECT_EQ(0, Lib().pafClosePafId(id));
    return rates;
}

// What lenient (flags 2) and strict (flags 0) mode give for a line, a letter
// each: R the DPID expected, - none, W another DPID (printed with its record).
std::string LenientStrict(int id, const char* text, const char* dpid) {
    std::string got;
    for (const int flags : {2, 0}) {
        char out[4096] = "";
        char error[256] = "";
        const int rc = Lib().pafValidateFullAddressId(id, text, out, sizeof out, flags, error);
        EXPECT_EQ(0, rc) << text << ": " << error;
        const std::vector<std::string> fields = SplitNoTrim(std::string(rc ? "" : out), '\t');
        EXPECT_GT(fields.size(), 33u) << text;
        if (fields.size() <= 33) {
            got += '?';
            continue;
        }
        got += fields[7] == dpid ? 'R' : fields[7].empty() ? '-' : 'W';
        if (fields[7] != dpid && !fields[7].empty())
            std::printf("  %s gives %s (flags %d): %s\n", text, fields[7].c_str(), flags,
                        Join(std::vector<std::string>(fields.begin(), fields.begin() + 34), '|').c_str());
    }
    return got;
}

// A line, the DPID it names and what lenient and strict mode give for it, a
// letter each as LenientStrict tells them: R, - or W.
struct RightOrNoneRow {
    const char* text;
    const char* dpid;
    const char* want;
};

// Validates each row in both modes on the open set.
void ExpectRightOrNone(int id, std::span<const RightOrNoneRow> rows) {
    for (const RightOrNoneRow& row : rows)
        EXPECT_EQ(row.want, LenientStrict(id, row.text, row.dpid)) << "[" << row.text << "] lenient, strict";
}

}  // namespace

// Lines of points spread over the release and of its localities that the
// sample release lacks: the release's tables give the point of at least 98%
// of the complete lines and 90% of the others, more than the sample tables.
TEST(TypedLinesThroughWendle, ReleaseTablesAgainstSampleTables) {
    const anztest::BuiltSet& set = ReleaseSet();
    auto db = validatetest::OpenDb(set.arf);
    std::vector<anztest::TypedLine> lines = anztest::TypedLines(*db, 600, false);
    ASSERT_EQ(600u, lines.size());
    for (long p = 1; p <= db->PointRecCount(); ++p) {
        PafRec r;
        if (db->ReadFullRec(p, r) == 0 && r.Point.Dpid > 83000000 && r.Point.Dpid <= 83000024)
            anztest::AddTypedLines(r, lines, lines.size() + 6);
    }
    ASSERT_EQ(600u + 24 * 6, lines.size());
    std::vector<std::string> missed;
    const Rates sample = Validate(set.arf, lines, false);
    const Rates release = Validate(set.arf, lines, true, &missed);
    std::printf("points found: release tables %.1f%% of %zu complete lines, %.1f%% of %zu others; "
                "sample tables %.1f%%, %.1f%%\n",
                release.Complete(), release.complete, release.Others(), release.others, sample.Complete(),
                sample.Others());
    for (size_t i = 0; i < missed.size() && i < 40; ++i)
        std::printf("  missed: %s\n", missed[i].substr(0, 160).c_str());
    EXPECT_GE(release.Complete(), 98.0);
    EXPECT_GE(release.Others(), 90.0);
    EXPECT_GT(release.completeFound + release.othersFound, sample.completeFound + sample.othersFound);
}

// On the grammars installed with the release's tables: geocodes follow the
// 42 fields of the address; a G-NAF set is read by "_GnafAddress.grm", and
// by "_ArfAddress.grm" when that one is missing; after 10,000 validations on
// eight ids, once the ids are closed, the plug-in holds nothing.
TEST(TypedLinesThroughWendle, ReleaseTablesGeocodesGnafAndClosedIds) {
    const std::string dir = anztest::ProcessFolder("validate_release_gif");
    std::filesystem::copy(ReleaseSet().arf, dir, std::filesystem::copy_options::recursive);
    const anztest::SetPositions positions = anztest::WriteSetGifs(dir, "Census");
    Installed installed(dir);
    const std::string& grammars = installed.grammars;
    auto validate = [](int id, const std::string& text, int& rc) {
        char out[4096] = "";
        char message[256] = "";
        rc = Lib().pafValidateFullAddressId(id, text.c_str(), out, sizeof out, 2 | 4, message);
        return SplitNoTrim(std::string(rc ? message : out), '\t');
    };

    // The point 3 TALLAWONG AVE, KILLARNEY HEIGHTS NSW 2087 with its position.
    auto db = validatetest::OpenDb(dir);
    long point = 0;
    for (long p = 1; p <= db->PointRecCount() && !point; ++p) {
        PafRec r;
        if (db->ReadFullRec(p, r) == 0 && r.Point.Dpid == 83000001)
            point = p;
    }
    ASSERT_TRUE(positions.points.count(point)) << point;
    int id = 0, rc = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + dir).c_str()));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "GeographicalCodes", "Census.Latitude+Longitude"));
    std::vector<std::string> fields = validate(id, "3 TALLAWONG AVE\tKILLARNEY HEIGHTS NSW 2087", rc);
    ASSERT_EQ(0, rc) << Join(fields, '|');
    ASSERT_GE(fields.size(), 44u) << Join(fields, '|');
    EXPECT_EQ("83000001", fields[7]);
    EXPECT_EQ(anztest::Coordinate(positions.points.at(point).first), fields[42]) << Join(fields, '|');
    EXPECT_EQ(anztest::Coordinate(positions.points.at(point).second), fields[43]) << Join(fields, '|');
    EXPECT_EQ(0, Lib().pafClosePafId(id));

    // G-NAF: each step on a new id, the grammar files as they are then.
    const std::string gnaf = "AU." + anztest::WrittenSet("validate_gnaf", samplesets::Gnaf);
    const std::string source = std::string(CORVANE_SOURCE_DIR) + "/grammars/anz/";
    const struct {
        const char* step;
        const char* remove;   // grammar removed from the installed folder
        const char* restore;  // grammar copied back
        bool found;
    } steps[] = {
        {"both grammars", nullptr, nullptr, true},
        {"no _ArfAddress.grm", "_ArfAddress.grm", nullptr, true},
        {"neither", "_GnafAddress.grm", nullptr, false},
        {"only _ArfAddress.grm", nullptr, "_ArfAddress.grm", true},
    };
    for (const auto& s : steps) {
        if (s.remove)
            std::filesystem::remove(grammars + "/" + s.remove);
        if (s.restore)
            std::filesystem::copy_file(source + s.restore, grammars + "/" + s.restore);
        ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, gnaf.c_str()));
        fields = validate(id, "100 Lygon Street\tCarlton VIC 3053", rc);
        if (s.found) {
            EXPECT_EQ(0, rc) << s.step << ": " << Join(fields, '|');
            EXPECT_EQ("LYGON", fields.size() > 3 ? fields[3] : "") << s.step << ": " << Join(fields, '|');
        } else {
            EXPECT_NE(0, rc) << s.step << ": " << Join(fields, '|');
        }
        EXPECT_EQ(0, Lib().pafClosePafId(id));
    }

    // 10,000 validations of the added streets' houses on eight ids.
    std::atomic<int> wrong{0};
    const int unopened = validatetest::OnEightIds("AU." + dir, [&](int each, int t) {
        const char* const places[] = {"TALLAWONG AVE\tKILLARNEY HEIGHTS NSW 2087", "BAYVIEW RD\tMOUNT COTTON QLD 4165",
                                      "PORTRUSH RD\tGLEN OSMOND SA 5064",         "HANCOCK RD\tTEA TREE GULLY SA 5091",
                                      "BRUCE PDE\tFOREST GLEN QLD 4556",          "CANNING RD\tKALAMUNDA WA 6076"};
        for (int i = 0; i < 1250; ++i) {
            const int place = (i + t) % 6, house = 1 + i % 4;
            int code = 0;
            const std::vector<std::string> got =
                validate(each, std::to_string(2 * house + 1) + " " + places[place], code);
            if (code != 0 || got.size() < 8 || got[7] != std::to_string(83000000 + 4 * place + house))
                ++wrong;
        }
    });
    EXPECT_EQ(0, unopened);
    EXPECT_EQ(0, wrong.load());
    void* plugin = dlopen("libnorrow.so", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(nullptr, plugin);
    EXPECT_EQ(1, reinterpret_cast<int (*)()>(dlsym(plugin, "CanUnloadNow"))());
    dlclose(plugin);
}

namespace {

// A generated release of 2,000 points with places whose lines are easily
// misread: localities that end in a street-type word and begin with MOUNT,
// a locality that begins with a direction beside one whose street has that
// direction as suffix, a flat on a level without a number, a level type with
// a number, PKWY, a street named after a saint and one in two localities of
// one postcode. DPIDs from 84000001.
const anztest::BuiltSet& HardPlacesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(94001, "MOUNT COLAH HEIGHTS", 2079, "NSW", 28994001),
                             RawLocality(94002, "NORTH KELLYVILLE", 2155, "NSW", 28994002),
                             RawLocality(94003, "KELLYVILLE", 2155, "NSW", 28994003),
                             RawLocality(94004, "BAYVIEW PARK", 3200, "VIC", 28994004),
                             RawLocality(94005, "BAYVIEW", 3200, "VIC", 28994005)};
    extra["GROUP.DAT"] = {RawGroup(9400001, 94001, "PARK", "RD", "", "", 26994001),
                          RawGroup(9400002, 94002, "GEORGE", "ST", "", "", 26994002),
                          RawGroup(9400003, 94003, "GEORGE", "ST", "N", "", 26994003),
                          RawGroup(9400004, 94004, "CHURCH", "CH", "", "", 26994004),
                          RawGroup(9400005, 94004, "HARBOUR", "PKWY", "", "", 26994005),
                          RawGroup(9400006, 94004, "MAGPIE", "RD", "", "", 26994006),
                          RawGroup(9400007, 94005, "MAGPIE", "RD", "", "", 26994007),
                          RawGroup(9400008, 94005, "ST JOHNS", "AVE", "", "", 26994008),
                          RawGroup(9400009, 94001, "MOUNT PLEASANT", "DR", "", "", 26994009),
                          RawGroup(9400010, 94004, "M DONALD", "PL", "", "", 26994010)};
    extra["POINT.DAT"] = {Point(84000001, 9400001, 12),
                          Point(84000002, 9400002, 14),
                          Point(84000003, 9400003, 16),
                          Point(84000004, 9400004, 27, "", "", "", "", "", 'P'),
                          Point(84000005, 9400004, 27, "U", "924", "M"),
                          Point(84000006, 9400004, 27, "U", "1"),
                          Point(84000007, 9400005, 11),
                          Point(84000008, 9400006, 7),
                          Point(84000009, 9400007, 7),
                          Point(84000010, 9400008, 5),
                          Point(84000011, 9400008, 8, "", "", "G", "3"),
                          Point(84000012, 9400009, 9)};
    validatetest::RawPoint lettered;
    lettered.dpid = 84000013;
    lettered.group = 9400006;
    lettered.number1 = 21;
    lettered.suffix1 = 'B';
    extra["POINT.DAT"].push_back(lettered.Line());
    lettered.dpid = 84000014;
    lettered.group = 9400005;
    lettered.number1 = 30;
    lettered.number2 = 34;
    extra["POINT.DAT"].push_back(lettered.Line());
    extra["POINT.DAT"].push_back(Point(84000015, 9400010, 9));
    return anztest::AmbrecAustralianSet(2000, 5, "validate_hard_places", extra);
}

}  // namespace

// Lines as people type them, each validated in lenient (flags 2) and strict
// (flags 0) mode: the DPID, or none with the ErrorFlag for an ambiguous line,
// a primary point without its unit, a street whose first letter changed and
// (strict) a locality without state or postcode.
TEST(TypedLinesThroughWendle, LinesAsPeopleTypeThem) {
    const validatetest::OpenAuSet set(HardPlacesSet().arf);
    const int id = set.id;
    struct Case {
        const char* text;
        const char* lenient;  // DPID, or "" and the ErrorFlag after a colon
        const char* strict;
    };
    const Case cases[] = {
        // As the release writes them.
        {"12 PARK RD MOUNT COLAH HEIGHTS NSW 2079", "84000001", "84000001"},
        {"U 924 / M 27 Church Ch\tBAYVIEW PARK VIC 3200", "84000005", "84000005"},
        {"11 HARBOUR PKWY BAYVIEW PARK VIC 3200", "84000007", "84000007"},
        {"14 GEORGE ST NORTH KELLYVILLE NSW 2155", "84000002", "84000002"},
        {"16 GEORGE ST N KELLYVILLE NSW 2155", "84000003", "84000003"},
        {"16 George Street North, Kellyville NSW 2155", "84000003", "84000003"},
        {"G 3 8 ST JOHNS AVE BAYVIEW VIC 3200", "84000011", "84000011"},
        // Spoilt.
        {"12 PARC RD MOUNT COLAH HEIGHTS NSW 2079", "84000001", "84000001"},
        {"12 PARK RD MOUNT COLAH HIEGHTS NSW 2079", "84000001", "84000001"},
        {"11 HARBOUR PKWY BAYVIEW PARK VIC", "84000007", "84000007"},
        {"9 MOUNT PLEASANT MOUNT COLAH HEIGHTS NSW 2079", "84000012", "84000012"},
        {"11 HARBOUR WAY BAYVIEW PARK VIC 3200", "84000007", "84000007"},
        {"9 MT PLEASANT DRIVE MT COLAH HEIGHTS NEW SOUTH WALES 2079", "84000012", "84000012"},
        {"5 SAINT JOHNS AVENUE BAYVIEW VICTORIA 3200", "84000010", "84000010"},
        {"14 George Street, Nth Kellyville NSW 2155", "84000002", "84000002"},
        // A house number's letter apart from it.
        {"21 b magpie rd bayview park vic 3200", "84000013", "84000013"},
        {"30 B-34 HARBOUR PKWY, BAYVIEW PARK VIC 3200", "84000014", "84000014"},
        {"9 M DONALD PL BAYVIEW PARK VIC 3200", "84000015", "84000015"},
        // A range written with blanks; a hyphen after a flat or a postcode joins nothing.
        {"30B - 34 HARBOUR PKWY, BAYVIEW PARK VIC 3200", "84000014", "84000014"},
        {"U 1 - 27 CHURCH CH BAYVIEW PARK VIC 3200", "84000006", "84000006"},
        {"11 HARBOUR PKWY BAYVIEW PARK VIC 3200 - 2 COPIES", "84000007", "84000007"},
        // Words around the address.
        {"ATTN JOHN SMITH\t12 PARK RD\tMOUNT COLAH HEIGHTS NSW 2079\tAUSTRALIA", "84000001", "84000001"},
        {"C/O MARY JONES, U 924 / M 27 CHURCH CH, BAYVIEW PARK VIC 3200, LEAVE AT FRONT DOOR", "84000005",
         "84000005"},
        {"11 HARBOUR PKWY BAYVIEW PARK VIC 3200 PLEASE LEAVE PARCEL AT BACK DOOR", "84000007", "84000007"},
        {"Care of Dr A Nguyen 12 Park Rd Mount Colah Heights Australia", "84000001", ":A"},
        // No single answer, a primary point without its unit, a first letter changed.
        {"7 MAGPIE RD VIC 3200", ":S", ":S"},
        {"27 CHURCH CH, BAYVIEW PARK VIC 3200", ":X", ":X"},
        {"12 DARK RD MOUNT COLAH HEIGHTS NSW 2079", "84000001", ":32"},
    };
    for (const Case& c : cases) {
        for (const int flags : {2, 0}) {
            char out[4096] = "";
            char error[256] = "";
            const int rc = Lib().pafValidateFullAddressId(id, c.text, out, sizeof out, flags, error);
            ASSERT_EQ(0, rc) << c.text << ": " << error;
            const std::vector<std::string> fields = SplitNoTrim(std::string(out), '\t');
            ASSERT_GT(fields.size(), 33u) << c.text;
            const std::string want = flags ? c.lenient : c.strict;
            const std::string got = fields[7].empty() ? ":" + fields[33] : fields[7];
            EXPECT_EQ(want, got) << c.text << " (flags " << flags << "): " << out;
        }
    }
}

namespace {

// A generated release of 2,000 points with places for the forms people type
// around an address: flats glued to their numbers, a lot, a level, a
// locality with a compass word beside the same name without it (whose
// street has that compass letter as suffix), a locality to misspell at its
// first letter, a building (primary point) with a flat in it. DPIDs from
// 85000001.
const anztest::BuiltSet& TypedKindsSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(95001, "TALLAROOK", 3659, "VIC", 28995001),
                             RawLocality(95002, "NORTH WYNDHAM", 2550, "NSW", 28995002),
                             RawLocality(95003, "WYNDHAM", 2550, "NSW", 28995003),
                             RawLocality(95004, "PARRAWEENA", 2390, "NSW", 28995004),
                             RawLocality(95005, "BIRREGURRA WEST", 3242, "VIC", 28995005)};
    extra["GROUP.DAT"] = {RawGroup(9500001, 95001, "MERRIGAL", "ST", "", "", 26995001),
                          RawGroup(9500002, 95002, "BELLBIRD", "RD", "", "", 26995002),
                          RawGroup(9500003, 95003, "BELLBIRD", "RD", "N", "", 26995003),
                          RawGroup(9500004, 95004, "CURRAWONG", "GR", "", "", 26995004),
                          RawGroup(9500005, 95005, "YARRAN", "LANE", "", "", 26995005)};
    extra["POINT.DAT"] = {Point(85000001, 9500001, 13, "U", "301"),
                          Point(85000002, 9500001, 45, "U", "3"),
                          Point(85000003, 9500001, 45, "U", "4"),
                          Point(85000004, 9500001, 0, "", "", "", "", "12"),
                          Point(85000005, 9500001, 7),
                          Point(85000006, 9500001, 20, "", "", "L", "2"),
                          Point(85000007, 9500002, 14),
                          Point(85000008, 9500003, 16),
                          Point(85000009, 9500004, 31),
                          Point(85000010, 9500005, 9),
                          Point(85000011, 9500002, 5),
                          Point(85000012, 9500005, 21, "", "", "", "", "", 'R'),
                          Point(85000013, 9500005, 21, "U", "2"),
                          Point(85000014, 9500005, 21, "U", "6", "M")};
    return anztest::AmbrecAustralianSet(2000, 11, "validate_typed_kinds", extra);
}

}  // namespace

// Lines as people type them around an address, each naming one point of the
// release: notes after it, names before it, phone numbers and e-mail and
// web addresses, glued premises and postcodes, parts on separate lines,
// marks, no postcode with a misspelt first letter or a compass letter, and
// the REST validation's join of its two lines. Each row records what
// lenient (flags 2) and strict (flags 0) mode give: R the row's DPID, -
// none (strict mode refuses a first letter misspelt), W another DPID
// (never). A row of DPID "none" names no point: it must give none.
TEST(TypedLinesThroughWendle, WordsMarksAndLayoutsAroundTheAddress) {
    const validatetest::OpenAuSet set(TypedKindsSet().arf);
    const int id = set.id;
    const RightOrNoneRow rows[] = {
        // As the release writes it.
        {"7 MERRIGAL ST TALLAROOK VIC 3659", "85000005", "RR"},
        // Notes after the address.
        {"7 MERRIGAL ST TALLAROOK VIC 3659 RING BELL TWICE", "85000005", "RR"},
        {"7 MERRIGAL ST, TALLAROOK VIC 3659, BEHIND THE GREEN SHED", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 DO NOT BEND", "85000005", "RR"},
        {"7 Merrigal St Tallarook VIC 3659 if not home leave with no 9", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 KINDLY KNOCK LOUDLY", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 AU", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 2ND GATE ON LEFT", "85000005", "RR"},
        // Names, companies, departments before it.
        {"K & M BROS PTY LTD 7 MERRIGAL ST TALLAROOK VIC 3659", "85000005", "RR"},
        {"SHIPPING DEPT 31 CURRAWONG GR PARRAWEENA NSW 2390", "85000009", "RR"},
        {"MRS D OKONKWO, 9 YARRAN LANE, BIRREGURRA WEST VIC 3242", "85000010", "RR"},
        // Numbers in the words before it: the house is the number the street
        // follows; a flat before a building's name stays the address's.
        {"DOCK 4, HARROWGATE FREIGHT, 7 MERRIGAL ST TALLAROOK VIC 3659", "85000005", "RR"},
        {"LEVEL 3 RECEPTION 31 CURRAWONG GR PARRAWEENA NSW 2390", "85000009", "RR"},
        {"2XU APPAREL, 9 YARRAN LANE, BIRREGURRA WEST VIC 3242", "85000010", "RR"},
        {"Unit 3, Merrigal Court, 45 Merrigal St, Tallarook VIC 3659", "85000002", "RR"},
        {"BAY 7 TRADE HALL U 4 45 MERRIGAL ST TALLAROOK VIC 3659", "85000003", "RR"},
        {"UNIT 6, MEZZANINE, BLOCK C, 21 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000014", "RR"},
        {"UNIT 5 THE ELMS 45 MERRIGAL ST TALLAROOK VIC 3659", "none", "--"},  // no unit 5
        // A number without a flat type after such words: lenient mode reads
        // it as theirs where the house has no such flat, strict mode refuses;
        // one of five digits is no flat's, and both read it as theirs.
        {"GATE 2 7 MERRIGAL ST TALLAROOK VIC 3659", "85000005", "R-"},
        {"Order 55123, 31 Currawong Gr, Parraweena NSW 2390", "85000009", "RR"},
        {"GATE 9 45 MERRIGAL ST TALLAROOK VIC 3659", "none", "--"},  // 45 has units
        // Contact details.
        {"7 MERRIGAL ST TALLAROOK VIC 3659 0412 345 678", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 PH (03) 5550 0101", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659, +61 3 5550 0101", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 T 0502 2342", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 jo.bloggs@example.com.au", "85000005", "RR"},
        {"www.example.net.au 31 CURRAWONG GR PARRAWEENA NSW 2390", "85000009", "RR"},
        // Glued forms.
        {"U3/45 MERRIGAL ST TALLAROOK VIC 3659", "85000002", "RR"},
        {"U301 13 MERRIGAL ST TALLAROOK VIC 3659", "85000001", "RR"},
        {"UNIT301 13 MERRIGAL ST TALLAROOK VIC 3659", "85000001", "RR"},
        {"#301 13 MERRIGAL ST TALLAROOK VIC 3659", "85000001", "RR"},
        {"301 / 13 MERRIGAL ST TALLAROOK VIC 3659", "85000001", "RR"},
        {"#2 21 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000013", "RR"},
        {"U2/21 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000013", "RR"},
        {"MEZZANINE #6 21 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000014", "RR"},
        {"MEZZANINE, UNIT 6, 21 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000014", "RR"},
        {"LOT12 MERRIGAL ST TALLAROOK VIC 3659", "85000004", "RR"},
        {"L2 20 MERRIGAL ST TALLAROOK VIC 3659", "85000006", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC3659", "85000005", "RR"},
        {"31 CURRAWONG GR PARRAWEENA NSW2390", "85000009", "RR"},
        // Layout.
        {"7 MERRIGAL ST\nTALLAROOK VIC 3659", "85000005", "RR"},
        {"7 MERRIGAL ST\r\nTALLAROOK\r\nVIC 3659\r\n", "85000005", "RR"},
        {"7\tMERRIGAL   ST ,  TALLAROOK  VIC   3659", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 -", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659!", "85000005", "RR"},
        // No postcode: the first letter misspelt, a compass letter.
        {"31 CURRAWONG GR BARRAWEENA NSW", "85000009", "R-"},
        {"9 YARRAN LANE BIRREGURRA W VIC", "85000010", "RR"},
        {"14 BELLBIRD RD N WYNDHAM NSW", "85000007", "RR"},
        // Several in one line.
        {"ATTN ACCOUNTS, U3/45 MERRIGAL ST\nTALLAROOK VIC3659 MOB 0412 345 678!", "85000002", "RR"},
        {"C/O J NGUYEN LOT12 MERRIGAL ST TALLAROOK VIC 3659 LEAVE BESIDE TANK", "85000004", "RR"},
        // The REST validation's join of addressLine and localityLine.
        {"c/o Mary Kowalski 7 Merrigal St\tTallarook VIC 3659", "85000005", "RR"},
        {"ATTN ROB FENWICK 31 CURRAWONG GR\tPARRAWEENA NSW 2390", "85000009", "RR"},
    };
    ExpectRightOrNone(id, rows);
    std::vector<std::string> waiting;
    for (const RightOrNoneRow& row : rows)
        if (std::string(row.want) != "RR" && std::string(row.want) != "R-" && std::string(row.dpid) != "none") {
            std::string shown = row.text;
            for (char& c : shown)
                if (c == '\t' || c == '\n' || c == '\r')
                    c = c == '\t' ? '|' : '~';
            waiting.push_back(std::string(row.want) + " " + shown);
        }
    for (const std::string& w : waiting)
        std::printf("  waits for the reading: %s\n", w.c_str());
}

// A typed text of 600 to 4,000 characters gives an answer, not a code: the
// address at its start is found; one buried after 4,000 characters of notes
// is past what is read, and the answer is that no point was found.
TEST(TypedLinesThroughWendle, LongTextsGiveAnAnswer) {
    const validatetest::OpenAuSet set(TypedKindsSet().arf);
    const int id = set.id;
    const std::string address = "7 MERRIGAL ST TALLAROOK VIC 3659";
    for (const size_t length : {600u, 1000u, 4000u}) {
        std::string after = address, before;
        for (int i = 0; after.size() < length; ++i)
            after += i % 3 ? " RING 2 BELLS" : ", LEAVE AT 3000 BACK DOOR";
        while (before.size() + address.size() + 1 < length)
            before += "NOTE 12 ST ";
        before += address;
        for (const std::string* text : {&after, &before})
            for (const int flags : {2, 0}) {
                char out[4096] = "";
                char error[256] = "";
                ASSERT_EQ(0, Lib().pafValidateFullAddressId(id, text->c_str(), out, sizeof out, flags, error))
                    << length << " " << flags << ": " << error;
                const std::vector<std::string> fields = SplitNoTrim(std::string(out), '\t');
                ASSERT_GT(fields.size(), 33u);
                if (text == &after) {
                    EXPECT_EQ("85000005", fields[7]) << length << " " << flags;
                } else if (length > kTypedAddressBytes) {
                    EXPECT_EQ("", fields[7]) << length << " " << flags;
                }
            }
    }
}

namespace {

// A generated release of 2,000 points with localities that begin or end
// with a compass word, each beside another locality of its postcode (or
// state) that has the same street and house, so that a line read with the
// compass letter as the street's suffix finds the wrong point; and a street
// whose suffix W stands before a locality that no WEST one matches. DPIDs
// from 86000001.
const anztest::BuiltSet& CompassPlacesSet() {
    anztest::RawLines extra;
    const struct {
        const char* name;
        int postcode;
        const char* state;
        const char* street;
        const char* type;
        const char* suffix;
        long house;
        const char* flat;
    } places[] = {
        {"WEST CANBERRA POINT", 2602, "ACT", "WATTLE", "RD", "", 5, ""},         // 86000001
        {"OAKDALE", 2602, "ACT", "WATTLE", "RD", "", 5, ""},                     // 86000002
        {"NORTH GOULBURN BEACH", 2580, "NSW", "CHURCH", "PKWY", "", 27, ""},     // 86000003
        {"GOULBURN", 2580, "NSW", "CHURCH", "PKWY", "", 27, ""},                 // 86000004
        {"WEST NOOSA HEADS BAY", 4567, "QLD", "TRAFALGAR", "HWY", "", 5, "4"},   // 86000005
        {"NOOSA HEADS", 4567, "QLD", "TRAFALGAR", "HWY", "W", 5, "4"},           // 86000006
        {"NORTH SOUTH BRISBANE WEST", 4701, "QLD", "ORCHID", "GR", "", 12, ""},  // 86000007
        {"ROCKVILLE", 4701, "QLD", "ORCHID", "GR", "", 12, ""},                  // 86000008
        {"VICTOR HARBOR EAST", 5211, "SA", "CHARLES", "TCE", "", 19, ""},        // 86000009
        {"VICTOR HARBOR", 5211, "SA", "CHARLES", "TCE", "E", 19, ""},            // 86000010
        {"PARRAMATTA", 2150, "NSW", "SMITH", "ST", "W", 12, ""},                 // 86000011
        {"HARRIS PARK", 2150, "NSW", "SMITH", "ST", "", 12, ""},                 // 86000012
        {"BEENLEIGH FLAT", 4211, "QLD", "OXFORD", "LANE", "W", 35, ""},          // 86000013
        {"WEST BEENLEIGH FLAT", 4210, "QLD", "OXFORD", "LANE", "", 35, ""},      // 86000014
    };
    long place = 0;
    for (const auto& p : places) {
        ++place;
        extra["LOCALITY.DAT"].push_back(RawLocality(96000 + place, p.name, p.postcode, p.state, 28996000 + place));
        extra["GROUP.DAT"].push_back(
            RawGroup(9600000 + place, 96000 + place, p.street, p.type, p.suffix, "", 26996000 + place));
        validatetest::RawPoint point;
        point.dpid = 86000000 + place;
        point.group = 9600000 + place;
        point.number1 = p.house;
        if (*p.flat) {
            point.flatType = "U";
            point.flatNumber = p.flat;
        }
        extra["POINT.DAT"].push_back(point.Line());
    }
    return anztest::AmbrecAustralianSet(2000, 23, "validate_compass_places", extra);
}

}  // namespace

// Localities with a compass word written short (N, NTH, S, STH, E, W, WST)
// at their start or end, also with a word misspelt, without a postcode or
// with a wrong one: the locality with the compass word, not the street's
// suffix and another locality of the postcode; a suffix W before a
// locality that no WEST one matches stays the suffix. Lenient (flags 2) and
// strict (flags 0): R the row's DPID, - none (strict mode refuses a
// misspelt locality without a postcode), W another DPID (never).
TEST(TypedLinesThroughWendle, CompassWordsOfLocalities) {
    const validatetest::OpenAuSet set(CompassPlacesSet().arf);
    const int id = set.id;
    const RightOrNoneRow rows[] = {
        // At the start.
        {"5 WATTLE ROAD W CANBERRA POINT ACT 2602", "86000001", "RR"},
        {"5 Wattle Rd Wst Canberra Point ACT 2602", "86000001", "RR"},
        {"5 WATTLE RD, W CANBERRA POINT ACT 2602", "86000001", "RR"},
        {"5 WATTLE RD W CANBERRA POINT ACT", "86000001", "RR"},
        {"5 WATTLE RD W CANBERRA POINT ACT 2612", "86000001", "RR"},
        {"5 WATTLE RD W CANBERRA POINT ACT 2602 RING BELL TWICE", "86000001", "RR"},
        {"5 WATTLE RD W CANBRERA POINT ACT 2602", "86000001", "RR"},
        {"5 WATTLE RD W CANBERA POINT ACT", "86000001", "RR"},
        {"5 WATTLE RD W KANBERRA POINT", "86000001", "R-"},
        {"27 CHURCH PKWY N GOULBURN BEACH NSW 2580", "86000003", "RR"},
        {"27 CHURCH PARKWAY NTH GOUULBURN BEACH NSW", "86000003", "RR"},
        {"27 CHURCH PARKWAY N GOULBURN BAECH NSW 2580", "86000003", "RR"},
        {"27 CHURCH PARKWAY NORTH GOUULBURN BEACH NSW", "86000003", "RR"},
        // At the end, and at both.
        {"19 CHARLES TCE VICTOR HARBOR E SA 5211", "86000009", "RR"},
        {"19 CHARLES TERRACE VICTOR HARBOUR E SA", "86000009", "RR"},
        {"19 CHARLES TCE VICTR HARBOR E 5211", "86000009", "RR"},
        {"12 ORCHID GR N STH BRISBANE W 4701", "86000007", "RR"},
        {"12 ORCHID GROVE N S BRISBANE W QLD 4701", "86000007", "RR"},
        // The compass word as the first word of a locality beside one
        // without it.
        {"4/5 TRAFALGAR HIGHWAY W NOOSA HEADS BAY QLD 4567", "86000005", "RR"},
        {"4/5 TRAFALGAR HIGHWAY W NOOSA HEAD BAY QLD", "86000005", "RR"},
        {"4/5 TRAFALGAR HWY W, NOOSA HEADS QLD 4567", "86000006", "RR"},
        {"4/5 TRAFALGAR HWY W NOOSA HEADS QLD 4567", "86000006", "RR"},
        // The suffix where no locality with the compass word matches.
        {"12 SMITH ST W, PARRAMATTA NSW 2150", "86000011", "RR"},
        {"19 CHARLES TCE E VICTOR HARBOR SA 5211", "86000010", "RR"},
        {"12 SMITH ST W PARRAMATTA NSW 2150", "86000011", "RR"},
        {"12 SMITH ST WEST PARRAMATTA NSW 2150", "86000011", "RR"},
        {"12 SMITH ST HARRIS PARK NSW 2150", "86000012", "RR"},
        // Both readings name a locality: the one whose street has the house.
        {"35 OXFORD LANE W BEENLEIGH FLAT QLD 4211", "86000013", "RR"},
        {"35 oxford lane w beenleig flat qld 4211", "86000013", "RR"},
        {"35 OXFORD LANE W DEENLEIGH FLAT QLD", "86000013", "R-"},
        {"35 OXFORD LANE W BEENLEIGH FLAT QLD 4210", "86000014", "RR"},
        {"35 OXFORD LANE WEST BEENLEIGH FLAT QLD 4210", "86000014", "RR"},
    };
    ExpectRightOrNone(id, rows);
}

namespace {

// A generated release of 2,000 points with a locality of a few streets to
// misspell: a long name, two names two letters apart, a 4-letter and a
// 3-letter name, and a building with lower and upper ground and numbered
// levels; for lines without their postcode or with another one, a locality
// of one name in two states, two a letter apart, two streets a letter
// apart and streets of one name in two localities. DPIDs from 87000001.
const anztest::BuiltSet& MisspeltStreetsSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(97001, "BRAMBLEWOOD", 3871, "VIC", 28997001),
                             RawLocality(97002, "QUOLLBROOK", 3873, "VIC", 28997002),
                             RawLocality(97003, "NORTH KOONAWARRA EAST", 3224, "VIC", 28997003),
                             RawLocality(97004, "NORTH BIBBULMUN JUNCTION", 6031, "WA", 28997004),
                             RawLocality(97005, "MERBEIN BAY", 3505, "VIC", 28997005),
                             RawLocality(97006, "SOUTH WILLOBANK", 3874, "VIC", 28997006),
                             RawLocality(97007, "NORTH GILLAMBA", 2341, "NSW", 28997007),
                             RawLocality(97008, "WARRAGUL CREEK", 2342, "NSW", 28997008),
                             RawLocality(97009, "NORTH GILLAMBA", 4341, "QLD", 28997009),
                             RawLocality(97010, "SOUTH WILLOWBANK", 3879, "VIC", 28997010)};
    extra["GROUP.DAT"] = {RawGroup(9700001, 97001, "MACKINTOSH", "ST", "", "", 26997001),
                          RawGroup(9700002, 97001, "CORELLA", "CL", "", "", 26997002),
                          RawGroup(9700003, 97001, "CARDINAL", "ST", "", "", 26997003),
                          RawGroup(9700004, 97001, "CARDIGAN", "ST", "", "", 26997004),
                          RawGroup(9700005, 97001, "DUNE", "WAY", "", "", 26997005),
                          RawGroup(9700006, 97001, "ASH", "CT", "", "", 26997006),
                          RawGroup(9700007, 97001, "WATERFORD", "PDE", "", "", 26997007),
                          RawGroup(9700008, 97002, "MACKINTOSH", "ST", "", "", 26997008),
                          RawGroup(9700009, 97003, "BLAKE", "SQ", "", "", 26997009),
                          RawGroup(9700010, 97004, "CALLENS", "ROW", "", "", 26997010),
                          RawGroup(9700011, 97005, "ASHFORD", "RISE", "", "", 26997011),
                          RawGroup(9700012, 97005, "MOONBEAM", "GLEN", "", "", 26997012),
                          RawGroup(9700013, 97006, "BRAMBLETON", "CT", "", "", 26997013),
                          RawGroup(9700014, 97006, "GARRISON", "ST", "", "", 26997014),
                          RawGroup(9700015, 97006, "HARRISON", "ST", "", "", 26997015),
                          RawGroup(9700016, 97007, "CALLAGHAN", "WALK", "", "", 26997016),
                          RawGroup(9700017, 97008, "TELOPEA", "ST", "", "", 26997017),
                          RawGroup(9700018, 97002, "BRAMBLETON", "CT", "", "", 26997018),
                          RawGroup(9700019, 97009, "WARATAH", "ST", "", "", 26997019),
                          RawGroup(9700020, 97010, "WARATAH", "ST", "", "", 26997020),
                          RawGroup(9700021, 97008, "CALLAGHAN", "ST", "", "", 26997021)};
    extra["POINT.DAT"] = {Point(87000001, 9700001, 5),         Point(87000002, 9700002, 11),
                          Point(87000003, 9700003, 15),        Point(87000004, 9700004, 15),
                          Point(87000005, 9700005, 8),         Point(87000006, 9700006, 2),
                          Point(87000007, 9700007, 28, "", "", "LG"),  Point(87000008, 9700007, 28, "", "", "UG"),
                          Point(87000009, 9700007, 28, "", "", "L", "8"), Point(87000010, 9700008, 5),
                          Point(87000011, 9700009, 7),         Point(87000012, 9700010, 7),
                          Point(87000013, 9700011, 0, "", "", "", "", "946"), Point(87000014, 9700012, 16),
                          Point(87000015, 9700013, 5),         Point(87000016, 9700014, 9),
                          Point(87000017, 9700015, 9),         Point(87000018, 9700016, 27),
                          Point(87000019, 9700017, 3),         Point(87000020, 9700018, 5),
                          Point(87000021, 9700019, 1),         Point(87000022, 9700020, 1),
                          Point(87000023, 9700021, 27)};
    return anztest::AmbrecAustralianSet(2000, 29, "validate_misspelt_streets", extra);
}

}  // namespace

// Street names misspelt beyond one letter in a locality found by its
// postcode and name: the one street of the locality within two edits (one
// for a 4- or 5-letter name, none for 3 letters) that has the house, in
// lenient mode only (strict mode refuses the amended name); two streets as
// close give none. A level written short as a part of its own, before a
// comma, is the level.
// Lenient (flags 2) and strict (flags 0): R the row's DPID, - none, W
// another DPID (never).
TEST(TypedLinesThroughWendle, StreetsMisspeltAndShortLevels) {
    const validatetest::OpenAuSet set(MisspeltStreetsSet().arf);
    const int id = set.id;
    const RightOrNoneRow rows[] = {
        {"5 MACKINTOSH ST BRAMBLEWOOD VIC 3871", "87000001", "RR"},
        // Two edits in a long name, the first letter and one more, a short
        // typed form of a long name; with the postcode, or the name alone.
        {"5 MACINTOSJ ST BRAMBLEWOOD VIC 3871", "87000001", "R-"},
        {"5 MACKNITOHS STREET, BRAMBLEWOOD VIC 3871", "87000001", "R-"},
        {"5 MACINTOSJ BRAMBLEWOOD VIC 3871", "87000001", "R-"},
        {"5 MACINTOSJ ST BRAMBLEWOOD VIC", "87000001", "R-"},
        {"11 VORELA CL BRAMBLEWOOD VIC 3871", "87000002", "R-"},
        {"11 ORELLAA CLOSE, BRAMBLEWOOD VIC 3871", "87000002", "R-"},
        {"11 RELLA CL BRAMBLEWOOD VIC 3871", "87000002", "R-"},
        {"7 KALLTNS ROW NORTH BIBBULMUN JUNCTION WA 6031", "87000012", "R-"},
        {"LOT 946 XSHFFORD RISE MERBEIN BAY VIC 3505", "87000013", "R-"},
        // One edit, also the first letter, in localities with compass words.
        {"7 LAKE SQUARE, NORTH KOONAWARRA EAST VIC 3224", "87000011", "R-"},
        {"7 BLAEK SQ N KOONAWARRA EAST VIC 3224", "87000011", "RR"},
        {"7 CALLTNS ROW, NTH BIBBULMUN JUNCTION WA 6031", "87000012", "RR"},
        {"16 MOOBNEAM GLEN MERBEIN BAY VIC 3505", "87000014", "RR"},
        {"16 MONNBEAM GLEN, MERBEIN BAY, VIC 3505", "87000014", "RR"},
        // One edit in a 4-letter name; two with no other street near.
        {"8 KUNE WAY BRAMBLEWOOD VIC 3871", "87000005", "R-"},
        {"8 KUNR WAY BRAMBLEWOOD VIC 3871", "87000005", "R-"},
        // Another type where the name alone decides.
        {"11 VORELA ST BRAMBLEWOOD VIC 3871", "87000002", "R-"},
        // Three edits, a 3-letter name, a house not on it.
        {"5 MXCKXNTXSH ST BRAMBLEWOOD VIC 3871", "87000001", "--"},
        {"2 EXH CT BRAMBLEWOOD VIC 3871", "87000006", "--"},
        {"7 MACINTOSJ ST BRAMBLEWOOD VIC 3871", "87000001", "--"},
        // Two edits without the postcode or with another one: the locality
        // by its name, also misspelt or with its compass word short, beside
        // one of that name in another state and one a letter from it.
        {"27 CALAHGAN WALK, NORTH GILLAMBA NSW", "87000018", "R-"},
        {"27 CALAGAN WALK NORTH GILAMBA NSW", "87000018", "R-"},
        {"27 CALAHGAN WALK N GILLAMBA NSW", "87000018", "R-"},
        {"5 brmblton ct s willobank vic", "87000015", "R-"},
        {"27 CALAHGAN WALK NORTH GILLAMBA NSW 2342", "87000018", "R-"},
        {"5 brmblton ct s willobank vic 3871", "87000015", "R-"},
        // There: two streets as near, the house not on the street.
        {"9 ARRISSN ST SOUTH WILLOBANK VIC", "87000016", "--"},
        {"9 ARRISSN ST SOUTH WILLOBANK VIC 3871", "87000016", "--"},
        {"7 BRMBLTON CT SOUTH WILLOBANK VIC", "87000015", "--"},
        // The street with the house also in the typed postcode's locality:
        // the locality named exactly outweighs the postcode, unless only
        // the postcode's street has the typed type.
        {"5 BRMBLTON CT SOUTH WILLOBANK VIC 3873", "87000015", "R-"},
        {"5 BRMBLTON CT QUOLLBROOK VIC 3874", "87000020", "R-"},
        {"27 CALAHGAN NORTH GILLAMBA NSW 2342", "87000018", "R-"},
        {"27 CALAHGAN ST NORTH GILLAMBA NSW 2342", "87000023", "--"},
        // A locality named exactly without the street, the typed postcode's
        // locality of a name far from it with the street: only the street
        // as typed answers; of a name near it, as a misspelt one, the
        // street's damage is weighed as usual.
        {"3 TELOPEA AVE NORTH GILLAMBA NSW 2342", "87000019", "--"},
        {"3 TELOPAE ST NORTH GILLAMBA NSW 2342", "87000019", "--"},
        {"3 TELOPEA ST NORTH GILLAMBA NSW 2342", "87000019", "RR"},
        {"3 TELOPEA AVE WARRAGUL CREEK NSW 2342", "87000019", "RR"},
        {"9 GARRISON RD SOUTH WILLOWBANK VIC 3874", "87000016", "RR"},
        // Two edits from two streets: ambiguous.
        {"15 CARDIPAM ST BRAMBLEWOOD VIC 3871", "87000003", "--"},
        {"15 CARDINAL ST BRAMBLEWOOD VIC 3871", "87000003", "RR"},
        // Levels written short before a comma.
        {"LG 28 WATERFORD PDE BRAMBLEWOOD VIC 3871", "87000007", "RR"},
        {"LG, 28 WATERFORD PDE, BRAMBLEWOOD VIC 3871", "87000007", "RR"},
        {"UG, 28 WATERFORD PDE BRAMBLEWOOD VIC 3871", "87000008", "RR"},
        {"L 8, 28 WATERFORD PDE, BRAMBLEWOOD VIC 3871", "87000009", "RR"},
        {"LVL 8, 28 WATERFORD PARADE BRAMBLEWOOD VIC 3871", "87000009", "RR"},
        {"LG,\n28 WATERFORD PDE\nBRAMBLEWOOD VIC 3871", "87000007", "RR"},
        {"ATTN ACCOUNTS, LG, 28 WATERFORD PDE BRAMBLEWOOD VIC 3871", "87000007", "RR"},
        // A level the house lacks: none, as without the comma; initials
        // before a comma stay a name's.
        {"G, 5 MACKINTOSH ST BRAMBLEWOOD VIC 3871", "87000001", "--"},
        {"MRS D M, 5 MACKINTOSH ST BRAMBLEWOOD VIC 3871", "87000001", "RR"},
        {"J B, 5 MACKINTOSH ST BRAMBLEWOOD VIC 3871", "87000001", "RR"},
        {"ATTN R L, 5 MACKINTOSH ST BRAMBLEWOOD VIC 3871", "87000001", "RR"},
    };
    ExpectRightOrNone(id, rows);
}

namespace {

// A generated release of 2,000 points with localities of streets to damage
// as people type them: short names, a long one, names one letter apart, a
// name of two words and a long one-word name; two 4-letter names one letter
// apart and one name of two types elsewhere; a locality with a compass
// word; streets with a one- and a two-letter suffix beside localities of
// the compass words elsewhere; a street and house that another locality
// has under an alternate name; a street whose name is one edit further
// from a slip of another in another locality; a locality whose name is
// also a synonym of another. DPIDs from 88100001.
const anztest::BuiltSet& DamagedStreetsSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98101, "WILLOWMERE", 3875, "VIC", 28998101),
                             RawLocality(98102, "KESTREL HILL", 3876, "VIC", 28998102),
                             RawLocality(98103, "NORTH ELLERSLIE", 3877, "VIC", 28998103),
                             RawLocality(98104, "EAST WILLOWMERE", 3878, "VIC", 28998104),
                             RawLocality(98105, "WEST WILLOWMERE", 3879, "VIC", 28998105),
                             RawLocality(98106, "WILLOWMERE WEST", 3881, "VIC", 28998106)};
    // WILLOWMERE WEST is also a name of WEST WILLOWMERE.
    extra["SYNONYM.DAT"] = {"SVIC" + validatetest::RawId(98105) + validatetest::Raw("WILLOWMERE WEST", 46) +
                            validatetest::RawPostcode(3879) + "V"};
    extra["GROUP.DAT"] = {RawGroup(9810001, 98101, "TARN", "ST", "", "", 26998101),
                          RawGroup(9810002, 98101, "FINCH", "PL", "", "", 26998102),
                          RawGroup(9810003, 98101, "LOMA", "RD", "", "", 26998103),
                          RawGroup(9810004, 98101, "HAZEL", "AVE", "", "", 26998104),
                          RawGroup(9810005, 98101, "MARLOW", "CL", "", "", 26998105),
                          RawGroup(9810006, 98101, "MARLO", "CL", "", "", 26998106),
                          RawGroup(9810007, 98101, "STANFORD", "RD", "", "", 26998107),
                          RawGroup(9810008, 98101, "HAMPSHIRE", "CL", "", "", 26998108),
                          RawGroup(9810009, 98101, "OAK HOLLOW", "DR", "", "", 26998109),
                          RawGroup(9810010, 98101, "FITZGERALD", "ST", "", "", 26998110),
                          RawGroup(9810011, 98102, "CORK", "ST", "", "", 26998111),
                          RawGroup(9810012, 98102, "YORK", "ST", "", "", 26998112),
                          RawGroup(9810013, 98103, "HARTLEY", "ST", "", "", 26998113),
                          RawGroup(9810014, 98102, "WATTLEBIRD", "ST", "", "", 26998114),
                          RawGroup(9810015, 98102, "WATTLEBIRD", "CL", "", "", 26998115),
                          RawGroup(9810016, 98101, "PEMBERTON", "CL", "E", "", 26998116),
                          RawGroup(9810017, 98101, "CASUARINA", "WAY", "NW", "", 26998117),
                          RawGroup(9810018, 98101, "KINGFISHER", "RD", "", "", 26998118),
                          RawGroup(9810019, 98102, "MULGA", "RD", "", "", 26998119),
                          RawGroup(9810020, 98101, "PELICAN", "CL", "", "", 26998120),
                          RawGroup(9810021, 98102, "PLENTY", "RD", "", "", 26998121),
                          RawGroup(9810022, 98106, "GRANDVIEW", "ESP", "", "", 26998122)};
    // KINGFISHER RD is the alternate name of MULGA RD in KESTREL HILL.
    extra["STREET_ALTERNATE.DAT"] = {"A" + validatetest::RawId(9810019) + validatetest::Raw("KINGFISHER", 30) +
                                     validatetest::Raw("RD", 4) + validatetest::Raw("", 2)};
    extra["POINT.DAT"] = {Point(88100001, 9810001, 5),  Point(88100002, 9810002, 12), Point(88100003, 9810003, 3),
                          Point(88100004, 9810004, 40), Point(88100005, 9810005, 7),  Point(88100006, 9810006, 7),
                          Point(88100007, 9810007, 9),  Point(88100008, 9810008, 18), Point(88100009, 9810009, 8),
                          Point(88100010, 9810010, 8),  Point(88100011, 9810011, 6),  Point(88100012, 9810012, 6),
                          Point(88100013, 9810013, 14), Point(88100014, 9810014, 2),  Point(88100015, 9810015, 4),
                          Point(88100016, 9810014, 10), Point(88100017, 9810015, 10), Point(88100018, 9810016, 3),
                          Point(88100019, 9810017, 5),  Point(88100020, 9810018, 11), Point(88100021, 9810019, 11),
                          Point(88100022, 9810020, 15), Point(88100023, 9810021, 15), Point(88100024, 9810022, 16)};
    return anztest::AmbrecAustralianSet(2000, 31, "validate_damaged_streets", extra);
}

}  // namespace

// Street names damaged beyond what the comparisons read, in lenient mode
// only (strict mode refuses every amended name): a short name two edits
// away when every other street of the locality is at least two further, a
// letter held down counted once, another or no type where the name alone
// decides, the name's words split or joined beside a wrong first letter,
// a locality of the typed postcode near the typed one. None for a name as
// near two streets, a next street only one edit further, a house not on
// the street. Lenient (flags 2) and strict (flags 0): R the row's DPID, -
// none, W another DPID (never).
TEST(TypedLinesThroughWendle, StreetNamesDamagedTwiceOrShort) {
    const validatetest::OpenAuSet set(DamagedStreetsSet().arf);
    const int id = set.id;
    const RightOrNoneRow rows[] = {
        // Short names two edits away: letters swapped, repeated, changed.
        {"5 TNRAN ST WILLOWMERE VIC 3875", "88100001", "R-"},
        {"5 TRRAN STREET, WILLOWMERE VIC 3875", "88100001", "R-"},
        {"12 FNICHH PL WILLOWMERE VIC 3875", "88100002", "R-"},
        {"3 LLOMAA RD WILLOWMERE VIC 3875", "88100003", "R-"},
        {"40 HAZZELL AVE WILLOWMERE VIC 3875", "88100004", "R-"},
        // A letter held down: one edit however long.
        {"40 HAZELLL AVE WILLOWMERE VIC 3875", "88100004", "R-"},
        {"9 STANFFFFORD RD WILLOWMERE VIC 3875", "88100007", "R-"},
        // Held down beside a swap or a changed letter of a doubled one.
        {"10 WATLTEBIRRRD ST KESTREL HILL VIC 3876", "88100016", "R-"},
        {"4 WAZTLEBIRRRD CL KESTREL HILL VIC 3876", "88100015", "R-"},
        // Another type or none beside the misspelt name.
        {"18 HAMPSHRE PL WILLOWMERE VIC 3875", "88100008", "R-"},
        {"40 HAZZELL WILLOWMERE VIC 3875", "88100004", "R-"},
        {"5 TNRAN RD WILLOWMERE VIC 3875", "88100001", "R-"},
        // A name of three letters one edit from a longer name, with its
        // type or without; none where two are as near.
        {"5 ARN ST WILLOWMERE VIC 3875", "88100001", "R-"},
        {"5 ARN WILLOWMERE VIC 3875", "88100001", "R-"},
        {"6 ORK ST KESTREL HILL VIC 3876", "88100011", "--"},
        // One name of two types: the house picks, the typed type first.
        {"4 WATLEBRD ST KESTREL HILL VIC 3876", "88100015", "R-"},
        {"2 WATLEBRD CL KESTREL HILL VIC 3876", "88100014", "R-"},
        {"10 WATLEBRD ST KESTREL HILL VIC 3876", "88100016", "R-"},
        {"10 WATLEBRD RD KESTREL HILL VIC 3876", "88100016", "--"},
        // Words joined or split, with the first letter wrong.
        {"8 BAKHOLLOW DR WILLOWMERE VIC 3875", "88100009", "R-"},
        {"8 VITZ GERALD ST WILLOWMERE VIC 3875", "88100010", "R-"},
        // The locality of the postcode near the typed one: misspelt, its
        // compass word as a letter, or left out.
        {"14 HRATLY ST N ELRSLIE VIC 3877", "88100013", "R-"},
        {"14 HRATLY ST NTH ELLERSLIE VIC 3877", "88100013", "R-"},
        {"14 HRATLY ST ELLERSLIE VIC 3877", "88100013", "R-"},
        {"14 HRATLY ST N ELLERSLIE VIC 3877", "88100013", "R-"},
        // The type left out and the suffix written out after the name where
        // a locality has the compass word: the name before it is amended as
        // without one; another compass word is no suffix of the street.
        {"3 PEMBRTN EAST WILLOWMERE VIC 3875", "88100018", "R-"},
        {"3 PEMBRTN WEST WILLOWMERE VIC 3875", "88100018", "--"},
        // The street and house also in the locality of the typed postcode,
        // there only as an alternate name: the typed locality's own street;
        // the other way round its own street in the postcode's locality
        // leaves none.
        {"11 KINGFFISHR RD WILLOWMERE VIC 3876", "88100020", "R-"},
        {"11 KINGFFISHR RD KESTREL HILL VIC 3875", "88100021", "--"},
        // Another type typed, the next street one edit further only in the
        // locality of the typed postcode: the margin is the locality's own.
        {"15 PLEICN RD WILLOWMERE VIC 3876", "88100022", "R-"},
        // The typed name is a synonym of the typed postcode's locality,
        // which has no street near: the locality of that name.
        {"16 GANVDIEW ESP WILLOWMERE WEST VIC 3879", "88100024", "R-"},
        // As near two streets, the next street one edit further, the house
        // not on the street: none.
        {"7 MARLW CL WILLOWMERE VIC 3875", "88100005", "--"},
        {"6 YCROK ST KESTREL HILL VIC 3876", "88100011", "--"},
        {"6 OCRYK ST KESTREL HILL VIC 3876", "88100011", "--"},
        {"9 TNRAN ST WILLOWMERE VIC 3875", "88100001", "--"},
        {"7 STANFFFFORD RD WILLOWMERE VIC 3875", "88100007", "--"},
    };
    ExpectRightOrNone(id, rows);
}

namespace {

// A generated release of 2,000 points with places for lines that give no
// locality: postcodes of two or three localities where a street is in one
// only, or (with the same house) in two, a street without a type, and a
// locality that ends in a street-type word. DPIDs from 88000001.
const anztest::BuiltSet& NoLocalitySet() {
    anztest::RawLines extra;
    const struct {
        const char* name;
        int postcode;
        const char* state;
    } localities[] = {
        {"WARRUMBEEN", 4297, "QLD"},    {"MARRAWAH VALE", 4297, "QLD"}, {"TINTARRA", 5271, "SA"},
        {"YELTUKKA", 5271, "SA"},       {"KELLEVIE PARK", 7013, "TAS"}, {"MANDOGALUP", 6109, "WA"},
        {"YALLAMBIE VALE", 3197, "VIC"}, {"WOLLOMBI CREEK", 2331, "NSW"}, {"MOWBRAY HEIGHTS", 7250, "TAS"},
        {"INVERMAY PARK", 7250, "TAS"}, {"KOOYONGA", 5093, "SA"},      {"MYRTLE GROVE", 2471, "NSW"},
        {"GUNDARING", 6109, "WA"},
    };
    long id = 98000;
    for (const auto& l : localities) {
        ++id;
        extra["LOCALITY.DAT"].push_back(RawLocality(id, l.name, l.postcode, l.state, 28900000 + id));
    }
    const struct {
        long locality;  // 98001 + index above
        const char* street;
        const char* type;
        long house;
        const char* flatType;
        const char* flat;
        const char* lot;
    } points[] = {
        {0, "DINGO", "PDE", 17, "", "", ""},        // 88000001
        {1, "SCRIBBLY", "CL", 17, "", "", ""},       // 88000002
        {2, "BOOBIALLA", "TCE", 3, "", "", ""},      // 88000003
        {4, "BRIGALOW", "WAY", 22, "U", "4", ""},    // 88000004
        {5, "PLOVER", "CT", 9, "", "6", ""},         // 88000005
        {6, "CURLEW", "RISE", 10, "", "", ""},       // 88000006
        {7, "COOLABAH", "RD", 0, "", "", "31"},      // 88000007
        {8, "WIRRA", "ST", 2, "", "", ""},           // 88000008
        {8, "GIDGEE", "ST", 5, "", "", ""},          // 88000009
        {9, "GIDGEE", "ST", 5, "", "", ""},          // 88000010
        {10, "KOOKABURRA", "", 44, "", "", ""},      // 88000011
        {11, "BANKSIA", "AVE", 8, "", "", ""},       // 88000012
        {3, "BOOBIALLA", "TCE", 7, "", "", ""},      // 88000013
        {12, "PLOVER", "CT", 11, "", "", ""},        // 88000014
    };
    long group = 9800000, dpid = 88000000;
    for (const auto& p : points) {
        ++group;
        extra["GROUP.DAT"].push_back(RawGroup(group, 98001 + p.locality, p.street, p.type, "", "", 26900000 + group));
        validatetest::RawPoint point;
        point.dpid = ++dpid;
        point.group = group;
        point.number1 = p.house;
        point.flatType = p.flatType;
        point.flatNumber = p.flat;
        point.lot = p.lot;
        extra["POINT.DAT"].push_back(point.Line());
    }
    return anztest::AmbrecAustralianSet(2000, 31, "validate_no_locality", extra);
}

}  // namespace

// Lines with no locality: the street, then the state and postcode (either,
// glued or in full, any case), with words or numbers after them that are
// not read. The postcode's localities are looked up: a street and house in
// one of them is that point; in two, no single answer (S); in none, no
// point. Lines with a locality read as before, also a misspelt one before a
// note that begins with a number or a street word.
TEST(TypedLinesThroughWendle, NoLocalityBeforeThePostcodeOrState) {
    const validatetest::OpenAuSet set(NoLocalitySet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        // The street, state and postcode, a note after them. Strict mode
        // refuses a line without the state or the street type.
        {"17 DINGO PARADE, QLD 4297 LEAVE WITH NEIGHBOUR", "88000001", "88000001"},
        {"17 DINGO PDE QLD 4297", "88000001", "88000001"},
        {"17 Scribbly Cl Qld 4297 Behind The Shed", "88000002", "88000002"},
        {"3 BOOBIALLA TCE 5271 2 CARTONS 8841", "88000003", "-"},
        {"7 BOOBIALLA TERRACE, 5271, RING 3 TIMES", "88000013", "-"},
        {"Unit 4 22 Brigalow Way\nTasmania 7013 Pls Ring First", "88000004", "88000004"},
        {"#6 9 Plover Ct, Wa 6109 1187 Side Gate", "88000005", "88000005"},
        {"10 CURLEW RISE VIC3197 (FRAGILE)", "88000006", "88000006"},
        {"10 CURLEW RISE VICTORIA 3197 CALL 0400 111 222", "88000006", "88000006"},
        {"LOT 31 COOLABAH RD NSW2331 (NO CALLS)", "88000007", "88000007"},
        {"2 WIRRA ST\ttas 7250", "88000008", "88000008"},
        {"2 wirra st tas 7250 blue door", "88000008", "88000008"},
        {"10 CURLEW RISE 3197 VIC ROAD SIDE BOX", "88000006", "88000006"},
        {"17 DINGO PDE, 4297 QLD, 581 LEAVE AT SIDE", "88000001", "88000001"},
        {"10 CURLEW RISE 3197 VICTORIA 2876 KINDLY CALL", "88000006", "88000006"},
        {"3 BOOBIALLA TCE 5271 OPEN SIDE GATE 1234", "88000003", "-"},
        {"10 CURLEW RISE 3197 LEAVE 2 BOXES", "88000006", "-"},
        {"17 DINGO PDE QLD 4297 LEFT AT THE YARD 2919", "88000001", "88000001"},
        // The state alone after the street: no street is looked up in a
        // state without its locality, and no other point is given.
        {"10 CURLEW RISE VIC RING BELL", "-", "-"},
        // A street without a type, and one typed without its type.
        {"44 KOOKABURRA, SA 5093 BACK GATE", "88000011", "88000011"},
        {"44 KOOKABURRA SA 5093 BACK GATE", "88000011", "88000011"},
        {"3 BOOBIALLA SA 5271 WITH CARE", "88000003", "-"},
        // The street in two localities of the postcode: the one with the
        // house; the house in both, no single answer; the street in none.
        {"5 GIDGEE ST TAS 7250 LEAVE AT DOOR", ":S", ":S"},
        {"5 GIDGEE ST, 7250", ":S", "-"},
        {"11 PLOVER CT WA 6109 SIDE GATE", "88000014", "88000014"},
        {"12 NOWHERE ST QLD 4297 LEAVE WITH NEIGHBOUR", "-", "-"},
        // A locality given, misspelt, or whose name ends in a street word.
        {"17 DINGO PDE WARRUMBEEN QLD 4297 LEAVE WITH NEIGHBOUR", "88000001", "88000001"},
        {"17 DINGO PDE WARUMBEEN QLD 4297 2 BOXES", "88000001", "88000001"},
        {"17 DINGO PDE WARRUMBEN QLD 4297 ST JOHNS GATE", "88000001", "88000001"},
        {"17 DINGO PDE WARRUMBEEN QLD 4297 MARRAWAH VALE DEPOT", "88000001", "88000001"},
        {"17 DINGO PDE WARUMBEEN 4297 2 BOXES", "88000001", "88000001"},
        {"17 DINGO PDE HARRUMBEEN QLD 4297 3 PARCELS", "88000001", "88000001"},
        {"17 DINGO PDE WARRUMBEEN QLD 4297 RD SIDE MAILBOX", "88000001", "88000001"},
        {"8 BANKSIA AVE MYRTEL GROVE NSW 2471 GATE CODE 1234", "88000012", "88000012"},
        {"8 BANKSIA AVE MYRTLE GROVE NSW 2471 CNR 2 ST", "88000012", "88000012"},
        {"8 BANKSIA AVE MYRTLE GROVE NSW 2471 LEAVE AT DOOR", "88000012", "88000012"},
        {"8 BANKSIA AVE MYRTLE GROVE NSW 2471", "88000012", "88000012"},
        {"8 BANKSIA AVE, MYRTLE GROVE 2471 3RD HOUSE", "88000012", "88000012"},
    });
}

namespace {

// A generated release of 2,000 points with three localities of one state
// for lines of two or three damages: a locality of long street names, one
// of another postcode to type wrongly, and one whose street has the name of
// a street of the first with another type and the same house. DPIDs from
// 88200001.
const anztest::BuiltSet& CombinedDamagesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98201, "BRAMBLEWOOD", 3881, "VIC", 28998201),
                             RawLocality(98202, "ASHGROVE PARK", 3882, "VIC", 28998202),
                             RawLocality(98203, "MERRIVALE", 3883, "VIC", 28998203),
                             RawLocality(98204, "NORTH KELLYVILLE", 3884, "VIC", 28998204)};
    extra["GROUP.DAT"] = {RawGroup(9820001, 98201, "CARRINGTON", "ST", "", "", 26998201),
                          RawGroup(9820002, 98201, "LOCKWOOD", "CRES", "", "", 26998202),
                          RawGroup(9820003, 98201, "PEMBERTON", "RD", "", "", 26998203),
                          RawGroup(9820004, 98202, "HOLLAND", "ST", "", "", 26998204),
                          RawGroup(9820005, 98203, "PEMBERTON", "AVE", "", "", 26998205),
                          RawGroup(9820006, 98204, "ORCHARD", "RD", "UP", "", 26998206),
                          RawGroup(9820007, 98204, "WATTLEBIRD", "ST", "", "", 26998207)};
    extra["POINT.DAT"] = {Point(88200001, 9820001, 11), Point(88200002, 9820002, 23), Point(88200003, 9820003, 9),
                          Point(88200004, 9820004, 3), Point(88200005, 9820005, 9), Point(88200006, 9820006, 14),
                          Point(88200007, 9820007, 5)};
    return anztest::AmbrecAustralianSet(2000, 37, "validate_combined_damages", extra);
}

}  // namespace

// Two or three damages in one line, read in lenient mode only (strict mode
// refuses an amended street or postcode): a street slipped twice with no
// postcode or another postcode of the state, a wrong type with a wrong
// postcode, a wrong first letter with a misspelt locality and no postcode,
// also in lower case with a name before. A street of the typed name and
// type in the typed postcode's locality with the house leaves the line
// without a single answer. A suffix written in full after a name without
// a type (ORCHARD UPPER for ORCHARD RD UP) is the suffix, also with words
// before the address, no postcode or the locality's compass word short.
TEST(TypedLinesThroughWendle, CombinedDamages) {
    const validatetest::OpenAuSet set(CombinedDamagesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"11 CARINGTONN ST BRAMBLEWOOD VIC", "88200001", "-"},
        {"11 CARINGTONN ST, BRAMBLEWOOD VIC 3882", "88200001", "-"},
        {"11 CARINGTONN AVE BRAMBLEWOOD VIC", "88200001", "-"},
        {"attn r okafor, 11 carringtn st\tbramblewood vic 3883", "88200001", "-"},
        {"23 LOCKWOOD AVE BRAMBLEWOOD VIC 3882", "88200002", "-"},
        {"23 LOCKWOOD PL\tBRAMBLEWOOD VIC 3883", "88200002", "-"},
        {"23 BOCKWOOD CRES BRAMLEWOOD VIC", "88200002", "-"},
        {"23 rockwood cres, bramblewod vic", "88200002", "-"},
        {"9 PEMBERTON AVE BRAMBLEWOOD VIC 3883", ":S", ":S"},
        {"5 WATTLEBIRD ST N KELLYVILE 3884", "88200007", "88200007"},
        {"5 WATTLEBIRD ST NTH KELYVILLE 3884", "88200007", "88200007"},
        {"14 ORCHARD UPPER NORTH KELLYVILLE VIC 3884", "88200006", "88200006"},
        {"14 ORCHARD UPPER NORTH KELLYVILLE VIC", "88200006", "-"},
        {"ATTN B NAIDOO 14 ORCHARD UPPER NORTH KELLYVILLE VIC 3884", "88200006", "88200006"},
        {"B NAIDOO, 14 ORCHARD UPPER NORTH KELLYVILLE VIC 3884", "88200006", "88200006"},
        {"ATTN B NAIDOO 14 ORCHARD UPPER N KELLYVILLE VIC 3884", "88200006", "88200006"},
        {"14 ORCHARD UPPER N KELLYVILLE VIC", "88200006", "-"},
        {"14 orchard upper north kelyville vic", "88200006", "-"},
        {"14 ORCHARD UPR NORTH KELLYVILLE VIC", "88200006", "-"},
    });
}

// Words before the address that hold numbers: a name's word with its
// number (and a flat word with its number right after that), a number
// with a hyphen or slash, one after "#", a group in brackets; and what
// follows the postcode: a note that begins with a number, a phone in the
// +61 form, an e-mail glued to it by a comma. The point is the one of the
// house the street follows; 45 MERRIGAL ST has only units 3 and 4, so a
// line that reads a name's number as its unit there names another point.
TEST(TypedLinesThroughWendle, NumbersInTheWordsBeforeTheAddress) {
    const validatetest::OpenAuSet set(TypedKindsSet().arf);
    const int id = set.id;
    const RightOrNoneRow rows[] = {
        // A name's word and its number, then a flat word and its number.
        {"DEPT 7, ROOM 12, 31 CURRAWONG GR PARRAWEENA NSW 2390", "85000009", "RR"},
        {"STORES DIV 4, SUITE 2, 7 MERRIGAL ST TALLAROOK VIC 3659", "85000005", "RR"},
        {"NORTHCOTT 17K, U 4 45 MERRIGAL ST TALLAROOK VIC 3659", "85000003", "RR"},
        {"CREW 5, ROOM 2, U 4 45 MERRIGAL ST TALLAROOK VIC 3659", "85000003", "RR"},
        {"DEPT 9, ROOM 3, 45 MERRIGAL ST TALLAROOK VIC 3659", "none", "--"},
        // Right before the house a flat is the house's: 7 has none.
        {"STORES DIV 4 SUITE 2 7 MERRIGAL ST TALLAROOK VIC 3659", "none", "--"},
        // Numbers with a hyphen or slash.
        {"INV 2024-1187 7 MERRIGAL ST TALLAROOK VIC 3659", "85000005", "RR"},
        {"REF 88/2, 31 CURRAWONG GR PARRAWEENA NSW 2390", "85000009", "RR"},
        {"JOB 17-3 U 2 21 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000013", "RR"},
        {"CON NOTE 3/4 45 MERRIGAL ST TALLAROOK VIC 3659", "none", "--"},
        // "#" after a word.
        {"ORDER #55123 - 9 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000010", "RR"},
        {"TICKET #3, 45 MERRIGAL ST TALLAROOK VIC 3659", "none", "--"},
        {"TRACKING #42 LOT 12 MERRIGAL ST TALLAROOK VIC 3659", "85000004", "RR"},
        // Right before the house, after a name: the house's flat.
        {"HARROWGATE FREIGHT #4 45 MERRIGAL ST TALLAROOK VIC 3659", "85000003", "RR"},
        {"MEZZANINE #6 21 YARRAN LANE BIRREGURRA WEST VIC 3242", "85000014", "RR"},
        // A group in brackets.
        {"(ROOM 4) 7 MERRIGAL ST TALLAROOK VIC 3659", "85000005", "RR"},
        {"HARROWGATE FREIGHT (ROOM 3) 45 MERRIGAL ST TALLAROOK VIC 3659", "none", "--"},
        // After the postcode.
        {"7 MERRIGAL ST TALLAROOK VIC 3659 3RD DOOR ON LEFT", "85000005", "RR"},
        {"31 CURRAWONG GR PARRAWEENA NSW 2390 2 HOUSES PAST THE BRIDGE", "85000009", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659 +61 3 5550 0101", "85000005", "RR"},
        {"7 MERRIGAL ST TALLAROOK VIC 3659,jo.bloggs@example.com.au", "85000005", "RR"},
        {"31 CURRAWONG GR, PARRAWEENA NSW 2390,orders@quillfeather.net.au", "85000009", "RR"},
    };
    ExpectRightOrNone(id, rows);
}

namespace {

// A generated release of 2,000 points with a building of two flats at a
// house of one street and a house of another street of the locality. DPIDs
// from 88300001.
const anztest::BuiltSet& BuildingNameSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98301, "CALDERWOOD", 3991, "VIC", 28998301)};
    extra["GROUP.DAT"] = {RawGroup(9830001, 98301, "KURRAJONG", "CH", "", "", 26998301),
                          RawGroup(9830002, 98301, "WOMBEYAN", "ST", "", "", 26998302)};
    extra["POINT.DAT"] = {Point(88300001, 9830001, 35, "", "", "", "", "", 'P'), Point(88300002, 9830001, 35, "U", "3"),
                          Point(88300003, 9830001, 35, "U", "4"), Point(88300004, 9830002, 26)};
    extra["BLDG_PROP_NAME.DAT"] = {"N88300001BELLAMY TOWER" + std::string(47, ' '),
                                   "N88300002BELLAMY TOWER" + std::string(47, ' '),
                                   "N88300003BELLAMY TOWER" + std::string(47, ' ')};
    return anztest::AmbrecAustralianSet(2000, 41, "validate_building_names", extra);
}

}  // namespace

// A street that the locality lacks, close to the name of a building in it,
// is looked up as the building's name: the flat of the line is the
// building's where the line's house number is the building's or stands as
// the flat. A house or lot number that the building does not carry names
// another address: no point, not the building's.
TEST(TypedLinesThroughWendle, StreetReadAsBuildingNameKeepsItsNumbers) {
    const validatetest::OpenAuSet set(BuildingNameSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"3 BELLAMY LOWER, CALDERWOOD VIC 3991", "88300002", "-"},
        {"U 4 35 BELLAMY LOWER, CALDERWOOD VIC 3991", "88300003", "-"},
        {"U 3 26 BELLAMY LOWER, CALDERWOOD VIC 3991", "-", "-"},
        {"U 3 26 BELLAMY LOWER CALDERWOOD VIC", "-", "-"},
        {"SHOP 4 FL 2 19 BELLAMY LOWER\tCALDERWOOD VIC 3991", "-", "-"},
        {"26 BELLAMY LOWER, CALDERWOOD VIC 3991", "-", "-"},
        {"LOT 77 BELLAMY LOWER, CALDERWOOD VIC 3991", "-", "-"},
    });
}

namespace {

// A generated release of 2,000 points with three localities of one state:
// one of three streets, one with a street of the name of one of those with
// another type and the same house, and one only for a postcode to type
// wrongly. DPIDs from 88400001.
const anztest::BuiltSet& HeavyDamagesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98401, "KOORNALLA HEIGHTS", 3871, "VIC", 28998401),
                             RawLocality(98402, "BELLBRAE DOWNS", 3872, "VIC", 28998402),
                             RawLocality(98403, "TARRAWINGEE", 3873, "VIC", 28998403)};
    extra["GROUP.DAT"] = {RawGroup(9840001, 98401, "WARATAH", "CL", "", "", 26998401),
                          RawGroup(9840002, 98401, "PELICAN", "ST", "", "", 26998402),
                          RawGroup(9840003, 98401, "KESTREL", "RD", "", "", 26998403),
                          RawGroup(9840004, 98402, "WARATAH", "PL", "", "", 26998404)};
    extra["POINT.DAT"] = {Point(88400001, 9840001, 9), Point(88400002, 9840002, 14), Point(88400003, 9840003, 5),
                          Point(88400004, 9840004, 9)};
    return anztest::AmbrecAustralianSet(2000, 43, "validate_heavy_damages", extra);
}

}  // namespace

// Lines whose own damages add up past the usual limit of differences, the
// street slipped twice (too far for the free-text search's second reading)
// with another type and another or no postcode: in lenient mode the one
// point that the line can mean is its answer, strict mode refuses it. A
// line that a street of another locality explains as well has no answer;
// nor has a line with too little left of itself.
TEST(TypedLinesThroughWendle, HeavilyDamagedLinesWithOneMeaning) {
    const validatetest::OpenAuSet set(HeavyDamagesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"9 WRATAAH WAY KOORNALLA HEIGHTS VIC 3873", "88400001", "-"},
        {"14 pleican rd, koornalla heights vic 3873", "88400002", "-"},
        {"5 KSETREL AVE\tKOORNALLA HEIGHTS VIC", "88400003", "-"},
        // WARATAH with the house in the typed locality and in the typed
        // postcode's: the locality named exactly, unless the typed type is
        // only the postcode's street's.
        {"9 WRATAAH WAY KOORNALLA HEIGHTS VIC 3872", "88400001", "-"},
        {"9 WRATAAH WAY BELLBRAE DOWNS VIC 3871", "88400004", "-"},
        {"9 WRATAAH PL KOORNALLA HEIGHTS VIC 3872", ":S", "-"},
        {"9 WRATAAH CL BELLBRAE DOWNS VIC 3871", ":S", "-"},
        // As the same lines with the name spelt right.
        {"9 WARATAH WAY KOORNALLA HEIGHTS VIC 3872", "88400001", "-"},
        {"9 WARATAH PL KOORNALLA HEIGHTS VIC 3872", ":S", ":S"},
        // The state left out or wrong as well.
        {"9 WRATAAH WAY KOORNALLA HEIGHTS 3873", "-", "-"},
        {"9 WRATAAH WAY, KOORNALLA HEIGHTS NSW 3873", "-", "-"},
    });
}

namespace {

// A generated release of 2,000 points with two localities of two states a
// letter from one typed name (KELIDE DOWNS: KELIE DOWNS of TAS, KELSIDE
// DOWNS of SA), each with a street the other lacks, and a locality whose
// compass word a street type's abbreviation (EST) can stand for, beside the
// locality without it, and one beside the same name with a compass word
// first, whose street has a suffix of two compass words (NW). DPIDs from
// 88500001.
const anztest::BuiltSet& NearLocalitiesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98501, "KELSIDE DOWNS", 5961, "SA", 28998501),
                             RawLocality(98502, "KELIE DOWNS", 7391, "TAS", 28998502),
                             RawLocality(98503, "EAST WOORINEN HEIGHTS", 3634, "VIC", 28998503),
                             RawLocality(98504, "WOORINEN HEIGHTS", 3636, "VIC", 28998504),
                             RawLocality(98505, "BUNDALOO FLAT", 4675, "QLD", 28998505),
                             RawLocality(98506, "WEST BUNDALOO FLAT", 4675, "QLD", 28998506)};
    extra["GROUP.DAT"] = {RawGroup(9850001, 98501, "HOBART", "PL", "", "", 26998501),
                          RawGroup(9850002, 98502, "LAUNCESTON", "ST", "", "", 26998502),
                          RawGroup(9850003, 98503, "CORONATION", "ROW", "", "", 26998503),
                          RawGroup(9850004, 98504, "CORONATION", "ROW", "", "", 26998504),
                          RawGroup(9850005, 98505, "GRANDVIEW", "LANE", "NW", "", 26998505),
                          RawGroup(9850006, 98506, "GRANDVIEW", "LANE", "", "", 26998506)};
    extra["POINT.DAT"] = {Point(88500001, 9850001, 14), Point(88500002, 9850002, 6), Point(88500003, 9850003, 18),
                          Point(88500004, 9850004, 18), Point(88500005, 9850005, 7), Point(88500006, 9850006, 9)};
    return anztest::AmbrecAustralianSet(2000, 47, "validate_near_localities", extra);
}

}  // namespace

// A misspelt locality that names two localities as near, beside a street
// slipped twice: the one whose street has the house, in lenient mode,
// whichever of the two the reading tries first. A street
// type's abbreviation after a comma or line end begins the locality (EST
// for EAST), where before it the street has its type. A street without its
// type before a misspelt locality with a compass word first: the two
// compass words the street's suffix where the rest names a locality whose
// street has the house; the first reading stands where its street has it.
TEST(TypedLinesThroughWendle, LocalitiesNamedAsNearAndCompassWordsAfterABreak) {
    const validatetest::OpenAuSet set(NearLocalitiesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"14 HOBAATR PL KELIDE DOWNS SA", "88500001", "-"},
        {"14 hobaatr pl, kelide downs sa", "88500001", "-"},
        {"14 HOBART PL KELIDE DOWNS SA", "88500001", "-"},
        {"6 LAUNCESTON ST KELIDE DOWNS TAS", "88500002", "88500002"},
        {"18 CORONATION ROW, EST WOORINEN HEIGHTS VIC 3634", "88500003", "88500003"},
        {"18 CORONATION ROW\tEST WOORINEN HEIGHTS VIC 3634", "88500003", "88500003"},
        {"18 CORONATION ROW, WOORINEN HEIGHTS VIC 3636", "88500004", "88500004"},
        {"7 GRANDVIEW NORTH WEST BUNDALOO FALT QLD 4675", "88500005", "88500005"},
        {"7 grandview north west bundaloo flat qld", "88500005", "-"},
        {"9 GRANDVIEW NORTH WEST BUNDALOO FALT QLD 4675", "88500006", "88500006"},
        {"9 GRANDVIEW WEST BUNDALOO FALT QLD 4675", "88500006", "88500006"},
    });
}

namespace {

// A generated release of 2,000 points with a locality of VIC whose streets
// are a Parkway and a Pathway, another of its postcode with a street of
// the Parkway's name and another type, the same house in both, and one of
// SA. DPIDs from 88700001.
const anztest::BuiltSet& TypesAndStatesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98701, "YARRAGON HEIGHTS", 3823, "VIC", 28998701),
                             RawLocality(98702, "MAGILL DOWNS", 5072, "SA", 28998702),
                             RawLocality(98703, "DARNUM FLAT", 3823, "VIC", 28998703)};
    extra["GROUP.DAT"] = {RawGroup(9870001, 98701, "BANKSIA", "PKWY", "", "", 26998701),
                          RawGroup(9870002, 98701, "MYALL", "PHWY", "", "", 26998702),
                          RawGroup(9870003, 98702, "CURRAWONG", "AVE", "", "", 26998703),
                          RawGroup(9870004, 98703, "BANKSIA", "CL", "", "", 26998704)};
    extra["POINT.DAT"] = {Point(88700001, 9870001, 15), Point(88700002, 9870002, 8), Point(88700003, 9870003, 27),
                          Point(88700004, 9870004, 15)};
    return anztest::AmbrecAustralianSet(2000, 59, "validate_types_and_states", extra);
}

}  // namespace

// PARKWAY in full is the Parkway type, with a locality or without one (a
// street of its name and another type in the postcode's other locality
// does not make the line ambiguous); strict mode never takes it for a
// Pathway. A state joined to its postcode
// by a hyphen reads as the two, with a locality or without; a state joined
// to a number that is no postcode is not parted, and strict mode refuses it.
TEST(TypedLinesThroughWendle, ParkwayInFullAndStateHyphenPostcode) {
    const validatetest::OpenAuSet set(TypesAndStatesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"15 Banksia Parkway, VIC 3823", "88700001", "88700001"},
        {"15 BANKSIA PARKWAY VIC 3823 LEAVE AT GATE", "88700001", "88700001"},
        {"15 BANKSIA PARKWAY YARRAGON HEIGHTS VIC 3823", "88700001", "88700001"},
        {"15 banksia parkway vic-3823", "88700001", "88700001"},
        {"15 BANKSIA CLOSE VIC 3823", "88700004", "88700004"},
        {"8 Myall Pathway Yarragon Heights Vic 3823", "88700002", "88700002"},
        {"8 MYALL PARKWAY VIC 3823", "88700002", "-"},
        {"27 CURRAWONG AVE MAGILL DOWNS SA-5072", "88700003", "88700003"},
        {"27 currawong avenue, magill downs, sa-5072", "88700003", "88700003"},
        {"27 Currawong Ave\tSa-5072", "88700003", "88700003"},
        {"27 CURRAWONG AVE MAGILL DOWNS SA-50722", "88700003", "-"},
    });
}

namespace {

// A generated release of 2,000 points with three localities of one
// postcode (one the name of another with EAST first), each with a street of
// one name and another type (one with a suffix of two compass words), the
// same house in all. DPIDs from 88800001.
const anztest::BuiltSet& OnePostcodeTwoLocalitiesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98801, "MERBEIN HEIGHTS", 3507, "VIC", 28998801),
                             RawLocality(98802, "IRYMPLE DOWNS", 3507, "VIC", 28998802),
                             RawLocality(98803, "EAST MERBEIN HEIGHTS", 3507, "VIC", 28998803)};
    extra["GROUP.DAT"] = {RawGroup(9880001, 98801, "WATTLE", "CRES", "", "", 26998801),
                          RawGroup(9880002, 98802, "WATTLE", "LOOP", "", "", 26998802),
                          RawGroup(9880003, 98801, "ACACIA", "CRES", "NW", "", 26998803),
                          RawGroup(9880004, 98802, "ACACIA", "LANE", "", "", 26998804),
                          RawGroup(9880005, 98803, "WATTLE", "CRES", "", "", 26998805)};
    extra["POINT.DAT"] = {Point(88800001, 9880001, 3),  Point(88800002, 9880002, 3), Point(88800003, 9880003, 10),
                          Point(88800004, 9880004, 10), Point(88800005, 9880002, 5), Point(88800006, 9880005, 3)};
    return anztest::AmbrecAustralianSet(2000, 61, "validate_one_postcode", extra);
}

}  // namespace

// A wrong street type with the postcode of the typed locality and of
// another, whose street of the name has the typed type: in lenient mode
// the typed locality's point (also misspelt, and with a suffix of two
// compass words, and after a compass word that begins the locality);
// strict mode gives no single answer. Where the typed locality's street
// lacks the house, the other's point is the only one. A compass letter
// between the type and the locality stays ambiguous: the street's suffix
// or the locality's first word.
TEST(TypedLinesThroughWendle, WrongTypeWithThePostcodeOfTwoLocalities) {
    const validatetest::OpenAuSet set(OnePostcodeTwoLocalitiesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"3 WATTLE LOOP MERBEIN HEIGHTS VIC 3507", "88800001", ":S"},
        {"3 wattle loop, merbein heights vic 3507", "88800001", ":S"},
        {"3 WATTLE CRES IRYMPLE DOWNS VIC 3507", "88800002", ":S"},
        {"3 WATTLE LOOP MERBEIN HIGHTS VIC 3507", "88800001", ":S"},
        {"10 ACACIA LANE NW, MERBEIN HEIGHTS VIC 3507", "88800003", ":S"},
        {"10 Acacia Lane North West\tMerbein Heights Vic 3507", "88800003", ":S"},
        {"10 ACACIA LN, MERBEIN HEIGHTS VIC 3507", "88800003", ":S"},
        {"5 WATTLE CRES MERBEIN HEIGHTS VIC 3507", "88800005", "-"},
        {"3 WATTLE LOOP EAST MERBEIN HEIGHTS VIC 3507", "88800006", ":S"},
        {"3 Wattle Loop, East Merbein Heights VIC 3507", "88800006", ":S"},
        {"3 WATTLE LOOP E MERBEIN HEIGHTS VIC 3507", ":S", ":S"},
        {"3 WATTLE CRES E MERBEIN HEIGHTS VIC 3507", "88800006", "88800006"},
    });
}

namespace {

// A generated release of 2,000 points with a locality of one name in three
// states: a street with flats in one of them, a street of another name
// with the same flat in two, and in the third a border neighbour with a
// street of the first name and another type. DPIDs from 88900001.
const anztest::BuiltSet& OneNameInThreeStatesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98901, "KOONDROOK FLAT", 7255, "TAS", 28998901),
                             RawLocality(98902, "KOONDROOK FLAT", 2650, "NSW", 28998902),
                             RawLocality(98903, "KOONDROOK FLAT", 4650, "QLD", 28998903),
                             RawLocality(98904, "TUMBLONG PARK", 2650, "NSW", 28998904)};
    extra["GROUP.DAT"] = {RawGroup(9890001, 98901, "BRAESIDE", "ST", "", "", 26998901),
                          RawGroup(9890002, 98901, "TELOPEA", "AVE", "", "", 26998902),
                          RawGroup(9890003, 98903, "TELOPEA", "AVE", "", "", 26998903),
                          RawGroup(9890004, 98902, "GIDYA", "CL", "", "", 26998904),
                          RawGroup(9890005, 98904, "BRAESIDE", "CT", "", "", 26998905)};
    extra["POINT.DAT"] = {Point(88900001, 9890001, 11, "F", "4"), Point(88900002, 9890001, 11, "F", "5"),
                          Point(88900003, 9890002, 6, "U", "2"),  Point(88900004, 9890003, 6, "U", "2"),
                          Point(88900005, 9890004, 3), Point(88900006, 9890005, 11)};
    extra["BORDERING_LOCALITY.DAT"] = {validatetest::RawBorder(98902, 98904, "TUMBLONG PARK", 2650)};
    return anztest::AmbrecAustralianSet(2000, 67, "validate_one_name_three_states", extra);
}

}  // namespace

// A flat in a locality typed with a state whose locality of that name
// lacks the street (a neighbour has one of its name and another type) and
// without a postcode: in lenient mode the point of the locality of the
// name in the state that has it, however the flat type is written; strict
// mode refuses it. With a postcode, or where two other states' localities
// have the street, no point; the typed state's locality stands where it
// has the street.
TEST(TypedLinesThroughWendle, FlatInALocalityOfAnotherState) {
    const validatetest::OpenAuSet set(OneNameInThreeStatesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"F 4 11 BRAESIDE ST KOONDROOK FLAT NSW", "88900001", "-"},
        {"Flat 4/11 Braeside Street, Koondrook Flat NSW", "88900001", "-"},
        {"unit 4 11 braeside st\tkoondrook flat nsw", "88900001", "-"},
        {"U5 11 BRAESIDE ST KOONDROOK FLAT NEW SOUTH WALES", "88900002", "-"},
        {"F 4 11 BRAESIDE ST KOONDROOK FLAT TAS", "88900001", "88900001"},
        {"F 4 11 BRAESIDE ST KOONDROOK FLAT NSW 2650", "-", "-"},
        {"U 2 6 TELOPEA AVE KOONDROOK FLAT NSW", ":S", "-"},
        {"U 2 6 TELOPEA AVE KOONDROOK FLAT QLD", "88900004", "88900004"},
    });
}

namespace {

// A generated release of 2,000 points with a locality whose street has
// units, a level, shops on a level, a ground floor, a warehouse on a floor
// of a building (its primary point), a lot and a range of houses; and two
// streets whose names differ by a first letter (RIDGE, BRIDGE), one with a
// lettered house, the other with a house of a basement and a unit; and a
// locality whose name ends in a flat word (MOOLORT FLAT); a PO box. DPIDs
// from 88600001.
const anztest::BuiltSet& PremisesAfterStreetSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98601, "KOONWARRA", 3954, "VIC", 28998601),
                             RawLocality(98602, "MOOLORT FLAT", 3465, "VIC", 28998602)};
    extra["GROUP.DAT"] = {RawGroup(9860001, 98601, "BILLABONG", "RD", "", "", 26998601),
                          RawGroup(9860002, 98601, "RIDGE", "ST", "", "", 26998602),
                          RawGroup(9860003, 98601, "BRIDGE", "ST", "", "", 26998603),
                          RawGroup(9860004, 98602, "QUARRY", "RD", "", "", 26998604),
                          RawGroup(9860005, 98601, "", "", "", "PO BOX", 26998605)};
    validatetest::RawPoint range;
    range.dpid = 88600012;
    range.group = 9860001;
    range.number1 = 24;
    range.number2 = 28;
    validatetest::RawPoint box;
    box.dpid = 88600020;
    box.group = 9860005;
    box.postal = 720;
    validatetest::RawPoint lettered;
    lettered.dpid = 88600014;
    lettered.group = 9860002;
    lettered.number1 = 7;
    lettered.suffix1 = 'B';
    validatetest::RawPoint lettered11 = lettered;
    lettered11.dpid = 88600024;
    lettered11.number1 = 11;
    extra["POINT.DAT"] = {Point(88600001, 9860001, 14, "U", "1"),
                          Point(88600002, 9860001, 14, "U", "2"),
                          Point(88600003, 9860001, 14, "", "", "", "", "", 'P'),
                          Point(88600004, 9860001, 16, "", "", "FL", "3"),
                          Point(88600005, 9860001, 18, "SHOP", "5", "L", "1"),
                          Point(88600006, 9860001, 20, "", "", "G"),
                          Point(88600007, 9860001, 22, "", "", "", "", "", 'P'),
                          Point(88600008, 9860001, 22, "WE", "4", "FL", "5"),
                          Point(88600009, 9860001, 0, "", "", "", "", "9"),
                          range.Line(),
                          Point(88600013, 9860002, 5),
                          lettered.Line(),
                          Point(88600015, 9860003, 5),
                          Point(88600016, 9860003, 9),
                          Point(88600017, 9860003, 11, "", "", "B"),
                          Point(88600018, 9860003, 11, "U", "1"),
                          Point(88600019, 9860004, 6),
                          Point(88600021, 9860001, 30, "", "", "L", "14"),
                          Point(88600022, 9860001, 30, "SHOP", "11", "L", "14"),
                          Point(88600023, 9860001, 30, "", "", "", "", "", 'P'),
                          lettered11.Line(),
                          box.Line()};
    return anztest::AmbrecAustralianSet(2000, 29, "validate_premises_after_street", extra);
}

}  // namespace

// The flat or level written after the street, with or without a comma, a
// hyphen or a line break between them, alone or with a level, in full or
// short; NO or # before a premises number; a range written with TO or a
// hyphen on one side; a level as an ordinal; a house number glued to the
// street's name, its letter the house's where the case shows it or where
// the name without it names the street; a building's letter. A flat that
// the house lacks names no point: never the house's or another flat's.
TEST(TypedLinesThroughWendle, PremisesAfterTheStreetRangesAndGluedNumbers) {
    const validatetest::OpenAuSet set(PremisesAfterStreetSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        // A flat after the street.
        {"14 BILLABONG RD, UNIT 2, KOONWARRA VIC 3954", "88600002", "88600002"},
        {"14 Billabong Road Unit 1\tKoonwarra VIC 3954", "88600001", "88600001"},
        {"14 BILLABONG RD U 2 KOONWARRA VIC 3954", "88600002", "88600002"},
        {"14 billabong rd - unit no. 1\nkoonwarra vic 3954", "88600001", "88600001"},
        {"14 BILLABONG RD #2, KOONWARRA VIC 3954", "88600002", "88600002"},
        {"14 BILLABONG RD, UNIT 3, KOONWARRA VIC 3954", "-", "-"},
        // Nor before it, nor a level: never the building's primary point.
        {"UNIT 3 14 BILLABONG RD KOONWARRA VIC 3954", "-", "-"},
        {"14 BILLABONG RD LEVEL 2 KOONWARRA VIC 3954", "-", "-"},
        // A level, a flat with its level, a level without a number.
        {"16 BILLABONG RD FLOOR 3, KOONWARRA VIC 3954", "88600004", "88600004"},
        {"16 BILLABONG RD, 3RD FLR, KOONWARRA VIC 3954", "88600004", "88600004"},
        {"16 BILLABONG RD 3RD FLR KOONWARRA VIC 3954", "88600004", "88600004"},
        {"16 Billabong Rd 3 Floor Koonwarra VIC 3954", "88600004", "88600004"},
        {"3rd Floor, 16 Billabong Rd, Koonwarra VIC 3954", "88600004", "88600004"},
        {"18 BILLABONG RD SHOP 5 L 1, KOONWARRA VIC 3954", "88600005", "88600005"},
        {"18 Billabong Rd - Shp 5 Lvl 1 Koonwarra VIC 3954", "88600005", "88600005"},
        {"20 BILLABONG RD GROUND FLOOR KOONWARRA VIC 3954", "88600006", "88600006"},
        {"20 BILLABONG RD, G, KOONWARRA VIC 3954", "88600006", "88600006"},
        // A warehouse on a floor, before or after the street: never the
        // building's point.
        {"WHSE 4 FLOOR 5 22 BILLABONG RD KOONWARRA VIC 3954", "88600008", "88600008"},
        {"22 BILLABONG RD, WAREHOUSE 4 FL 5, KOONWARRA VIC 3954", "88600008", "88600008"},
        {"BLDG 4 FLOOR 5 22 BILLABONG RD KOONWARRA VIC 3954", "-", "-"},
        // NO before a lot number; ranges.
        {"LOT NO. 9 BILLABONG RD KOONWARRA VIC 3954", "88600009", "88600009"},
        // A level as an ordinal of two digits, with or without a flat,
        // before or after the street; a house's letter after a blank.
        {"14TH FLOOR 30 BILLABONG RD KOONWARRA VIC 3954", "88600021", "88600021"},
        {"30 BILLABONG RD 14TH FLR, KOONWARRA VIC 3954", "88600021", "88600021"},
        {"SHOP 11 14TH FLOOR, 30 BILLABONG RD, KOONWARRA VIC 3954", "88600022", "88600022"},
        {"30 BILLABONG RD, SHOP 11 14TH FL, KOONWARRA VIC 3954", "88600022", "88600022"},
        {"15TH FLOOR 30 BILLABONG RD KOONWARRA VIC 3954", "-", "-"},
        {"SHOP 12 14TH FLOOR 30 BILLABONG RD KOONWARRA VIC 3954", "-", "-"},
        {"11 B RIDGE ST, KOONWARRA VIC 3954", "88600024", "88600024"},
        // Commas after nearly every word are blanks: LOT before a number
        // stays a lot, never a house number.
        {"LOT, 5, RIDGE, ST, KOONWARRA, VIC, 3954", "-", "-"},
        {"lot, 14, billabong, rd, koonwarra, vic, 3954", "-", "-"},
        {"lot, 9, billabong, rd, koonwarra, vic, 3954", "88600009", "88600009"},
        {"5, ridge, st, koonwarra, vic, 3954", "88600013", "88600013"},
        {"5, RIDGE ST, KOONWARRA, VIC, 3954", "88600013", "88600013"},
        // A whole line in brackets, beginning with a level word or not.
        {"(GROUND FLOOR 20 BILLABONG RD, KOONWARRA VIC 3954)", "88600006", "88600006"},
        {"(LEVEL 1 SHOP 5 18 BILLABONG RD, KOONWARRA VIC 3954)", "88600005", "88600005"},
        {"(L 1 SHOP 5 18 BILLABONG RD KOONWARRA VIC 3954)", "88600005", "88600005"},
        {"(L 2 SHOP 5 18 BILLABONG RD KOONWARRA VIC 3954)", "-", "-"},
        {"(5 RIDGE ST, KOONWARRA VIC 3954)", "88600013", "88600013"},
        {"24 TO 28 BILLABONG RD KOONWARRA VIC 3954", "88600012", "88600012"},
        {"24 -28 BILLABONG RD, KOONWARRA VIC 3954", "88600012", "88600012"},
        {"24- 28 Billabong Rd Koonwarra VIC 3954", "88600012", "88600012"},
        // A range that the release lacks names neither of its houses.
        {"5 to 9 Bridge St, Koonwarra VIC 3954", "-", "-"},
        // Glued house numbers.
        {"5BRIDGE ST KOONWARRA VIC 3954", "88600015", "88600015"},
        {"5Ridge St, Koonwarra VIC 3954", "88600013", "88600013"},
        {"7BRidge St, Koonwarra VIC 3954", "88600014", "88600014"},
        {"7BRIDGE ST KOONWARRA VIC 3954", "88600014", "88600014"},
        {"9BRIDGE ST KOONWARRA VIC 3954", "88600016", "88600016"},
        {"Unit 2 14Billabong Rd Koonwarra VIC 3954", "88600002", "88600002"},
        {"24-28BILLABONG RD KOONWARRA VIC 3954", "88600012", "88600012"},
        // A building's letter is no level: never the basement's point.
        {"BLOCK B 11 BRIDGE ST KOONWARRA VIC 3954", "-", "-"},
        {"Tower B 11 Bridge St, Koonwarra VIC 3954", "-", "-"},
        {"11 BRIDGE ST, BLOCK B, KOONWARRA VIC 3954", "-", "-"},
        {"BLOCK B U 1 11 BRIDGE ST KOONWARRA VIC 3954", "88600018", "88600018"},
        {"11 BRIDGE ST, B, KOONWARRA VIC 3954", "88600017", "88600017"},
        // A name's initial before a range stays the name's.
        {"ATTN MARIA K SMITH 24-28 BILLABONG RD\tKOONWARRA VIC 3954", "88600012", "88600012"},
        {"BASEMENT 11 BRIDGE ST KOONWARRA VIC 3954", "88600017", "88600017"},
        // The postcode after a locality whose name ends in a flat word is
        // no flat's number.
        {"6 Quarry Rd, Moolort Flat 3465", "88600019", "88600019"},
        {"6 QUARRY RD MOOLORT FLAT 3465", "88600019", "88600019"},
        // A postal delivery's number is its own, with its locality, state
        // and postcode after it and no comma between.
        {"PO BOX 720 KOONWARRA VIC 3954", "88600020", "88600020"},
        {"PO Box 720 Koonwarra  VIC  3954", "88600020", "88600020"},
        {"PO BOX 720, KOONWARRA VIC 3954", "88600020", "88600020"},
        {"PO BOX 721 KOONWARRA VIC 3954", "-", "-"},
    });
}

namespace {

const anztest::BuiltSet& PremisesAfterPostcodeSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98701, "TARWIN LOWER", 3956, "VIC", 28998701),
                             RawLocality(98702, "TARWIN", 3956, "VIC", 28998702),
                             RawLocality(98703, "WEST TARWIN LOWER", 3956, "VIC", 28998703)};
    extra["GROUP.DAT"] = {RawGroup(9870001, 98701, "QUOLL", "CL", "", "", 26998701),
                          RawGroup(9870002, 98701, "GANNET", "PDE", "", "", 26998702),
                          RawGroup(9870003, 98702, "QUOLL", "CL", "", "", 26998703),
                          RawGroup(9870004, 98703, "QUOLL", "CL", "", "", 26998704)};
    validatetest::RawPoint range;
    range.dpid = 88700020;
    range.group = 9870002;
    range.number1 = 11;
    range.number2 = 13;
    extra["POINT.DAT"] = {Point(88700001, 9870001, 6, "U", "2"),
                          Point(88700002, 9870001, 6, "U", "4"),
                          Point(88700003, 9870001, 6, "", "", "", "", "", 'P'),
                          Point(88700004, 9870001, 2),
                          Point(88700005, 9870001, 4),
                          Point(88700006, 9870001, 8, "SHOP", "7"),
                          Point(88700007, 9870001, 10, "", "", "L", "2"),
                          Point(88700008, 9870001, 10, "", "", "G"),
                          Point(88700009, 9870001, 10, "", "", "", "", "", 'P'),
                          Point(88700010, 9870001, 12, "SE", "5"),
                          range.Line(),
                          Point(88700021, 9870002, 11),
                          Point(88700022, 9870002, 13),
                          Point(88700023, 9870002, 9),
                          Point(88700024, 9870002, 32),
                          Point(88700030, 9870003, 4),
                          Point(88700040, 9870004, 4)};
    return anztest::AmbrecAustralianSet(2000, 31, "validate_premises_after_postcode", extra);
}

}  // namespace

// A flat or level written after the postcode (a form's second line) is the
// address's when it alone follows; its number never becomes the house, and
// a flat the house lacks names no point. Other words there stay a note. A
// range written with "&"; a phone number before the address; a slash or
// hyphen between the words of the locality, state and postcode.
TEST(TypedLinesThroughWendle, PremisesAfterThePostcodeAmpersandRangesAndPhones) {
    const validatetest::OpenAuSet set(PremisesAfterPostcodeSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        // Flats, shops and suites after the postcode, glued or apart.
        {"6 QUOLL CL, TARWIN LOWER VIC 3956, U2", "88700001", "88700001"},
        {"6 Quoll Cl Tarwin Lower VIC 3956\nUnit 4", "88700002", "88700002"},
        {"6 QUOLL CL TARWIN LOWER VIC 3956 #4", "88700002", "88700002"},
        {"8 Quoll Cl, Tarwin Lower Vic 3956, Shop No 7", "88700006", "88700006"},
        {"12 QUOLL CL, TARWIN LOWER VIC 3956, STE 5", "88700010", "88700010"},
        {"6 QUOLL CL TARWIN LOWER, U 4", "88700002", "-"},
        {"6 QUOLL CL TARWIN LOWER VIC, U 4", "88700002", "88700002"},
        // Its number never the house's; a flat the house lacks is no point.
        {"6 QUOLL CL, TARWIN LOWER VIC 3956, U4", "88700002", "88700002"},
        {"6 QUOLL CL, TARWIN LOWER VIC 3956, U2 ", "88700001", "88700001"},
        {"2 QUOLL CL, TARWIN LOWER VIC 3956, U4", "-", "-"},
        {"14 QUOLL CL, TARWIN LOWER VIC 3956, U4", "-", "-"},
        {"14 QUOLL CL, TARWIN LOWER VIC 3956, LEVEL 2", "-", "-"},
        {"6 QUOLL CL, TARWIN LOWER VIC 3956, UNIT 8", "-", "-"},
        // Levels, with a number or a word alone.
        {"10 QUOLL CL, TARWIN LOWER VIC 3956, L2", "88700007", "88700007"},
        {"10 Quoll Cl Tarwin Lower VIC 3956 Level 2", "88700007", "88700007"},
        {"10 quoll cl, tarwin lower vic 3956, grnd floor", "88700008", "88700008"},
        {"Ground Flr 10 Quoll Cl Tarwin Lower VIC 3956", "88700008", "88700008"},
        {"10 Quoll Cl, Grd Floor, Tarwin Lower VIC 3956", "88700008", "88700008"},
        {"10 QUOLL CL TARWIN LOWER VIC 3956 2ND FLOOR", "88700007", "88700007"},
        {"10 QUOLL CL TARWIN LOWER VIC 3956, MEZZANINE", "-", "-"},
        // A level's number and the house apart by a slash.
        {"L2/10 QUOLL CL TARWIN LOWER VIC 3956", "88700007", "88700007"},
        {"Level 2 / 10 Quoll Cl, Tarwin Lower VIC 3956", "88700007", "88700007"},
        {"L3/10 QUOLL CL TARWIN LOWER VIC 3956", "-", "-"},
        // Other words after the postcode are a note.
        {"4 QUOLL CL TARWIN LOWER VIC 3956 RING BELL 2 TIMES", "88700005", "88700005"},
        {"4 QUOLL CL TARWIN LOWER VIC 3956, GATE 2", "88700005", "88700005"},
        {"4 QUOLL CL TARWIN LOWER VIC 3956 SHED 12", "88700005", "88700005"},
        // A range with "&": never one of its houses, nor "&" in the street.
        {"11&13 Gannet Pde, Tarwin Lower VIC 3956", "88700020", "88700020"},
        {"11 & 13 GANNET PDE TARWIN LOWER VIC 3956", "88700020", "88700020"},
        {"9 & 32 GANNET PDE TARWIN LOWER VIC 3956", "-", "-"},
        // A phone before the address.
        {"+61 3 564 9832, 4 quoll cl, tarwin lower vic 3956", "88700005", "88700005"},
        {"(03) 5664 9832 4 QUOLL CL TARWIN LOWER VIC 3956", "88700005", "88700005"},
        {"13 74 27 4 QUOLL CL TARWIN LOWER VIC 3956", "88700005", "88700005"},
        {"13 7427, info@tarwin.com.au, 4 quoll cl, tarwin lower vic 3956", "88700005", "88700005"},
        {"1300 123 456 4 QUOLL CL TARWIN LOWER VIC 3956", "88700005", "88700005"},
        // A slash or hyphen among the locality, state and postcode.
        {"4 QUOLL CL TARWIN / LOWER VICTORIA 3956;", "88700005", "88700005"},
        {"4 QUOLL CL, TARWIN LOWER / VIC - 3956;", "88700005", "88700005"},
        {"4 QUOLL CL TARWIN / VIC 3956", "88700030", "88700030"},
        {"4 QUOLL CL WEST TARWIN LOWER / VIC - 3956;", "88700040", "88700040"},
        {"4 Quoll Cl West Tarwin / Lower Victoria 3956;", "88700040", "88700040"},
        {"4 QUOLL CL / TARWIN LOWER VIC 3956", "88700005", "88700005"},
        {"4 QUOLL CL, TARWIN - VIC 3956", "88700030", "88700030"},
    });
}

namespace {

// A generated release of 2,000 points with a locality of postal deliveries
// of several types, box numbers with letters before or after them beside
// the bare number, a bare CARE PO and a numbered one, two groups of RMB
// (F290 in one, 290 in the other) and of LOCKED BAG, and a street with
// houses of the same numbers. DPIDs from 89500001.
const anztest::BuiltSet& PostalDeliveriesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(99501, "TOOLANGI", 3777, "VIC", 28999501)};
    extra["GROUP.DAT"] = {RawGroup(9950001, 99501, "", "", "", "PO BOX", 26999501),
                          RawGroup(9950002, 99501, "", "", "", "CMB", 26999502),
                          RawGroup(9950003, 99501, "", "", "", "RSD", 26999503),
                          RawGroup(9950004, 99501, "", "", "", "PRIVATE BAG", 26999504),
                          RawGroup(9950005, 99501, "", "", "", "CARE PO", 26999505),
                          RawGroup(9950006, 99501, "", "", "", "MS", 26999506),
                          RawGroup(9950007, 99501, "MYRTLE", "ST", "", "", 26999507),
                          RawGroup(9950008, 99501, "", "", "", "GPO BOX", 26999508),
                          RawGroup(9950009, 99501, "", "", "", "RMB", 26999509),
                          RawGroup(9950010, 99501, "", "", "", "RMB", 26999510),
                          RawGroup(9950011, 99501, "", "", "", "LOCKED BAG", 26999511),
                          RawGroup(9950012, 99501, "", "", "", "LOCKED BAG", 26999512)};
    auto box = [](long dpid, long group, long number, const char* prefix = "", const char* suffix = "") {
        validatetest::RawPoint p;
        p.dpid = dpid;
        p.group = group;
        p.postal = number;
        p.prefix = prefix;
        p.suffix = suffix;
        return p.Line();
    };
    validatetest::RawPoint office;
    office.dpid = 89500030;
    office.group = 9950005;
    extra["POINT.DAT"] = {box(89500001, 9950001, 46),       box(89500002, 9950001, 46, "", "A"),
                          box(89500003, 9950001, 7),        box(89500004, 9950001, 7, "B"),
                          box(89500005, 9950001, 315, "CD"), box(89500006, 9950001, 229, "", "AB"), box(89500010, 9950002, 12),
                          box(89500011, 9950002, 12, "", "F"), box(89500020, 9950003, 677),
                          box(89500021, 9950003, 677, "", "F"), box(89500025, 9950004, 9),
                          office.Line(),                    box(89500031, 9950005, 29, "F"),
                          box(89500035, 9950006, 21),       Point(89500040, 9950007, 46),
                          Point(89500041, 9950007, 7),      box(89500050, 9950008, 88),
                          box(89500060, 9950009, 290, "F"), box(89500061, 9950010, 290),
                          box(89500070, 9950011, 5),        box(89500071, 9950012, 6)};
    return anztest::AmbrecAustralianSet(2000, 71, "validate_postal_deliveries", extra);
}

}  // namespace

// A postal delivery typed as people type it: its type's initials dotted,
// spaced or glued (C.M.B., R S D, CARE P.O., P. M. B.), its number with
// the letters before or after it (B7, 46A, CD315, F29), which name that
// box and never the bare number's or the post office's; with or without
// a comma before the locality. A box the release lacks names no point.
TEST(TypedLinesThroughWendle, PostalDeliveriesTypedAsPeopleTypeThem) {
    const validatetest::OpenAuSet set(PostalDeliveriesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        // Letters before or after the number belong to the box.
        {"PO BOX 46A TOOLANGI VIC 3777", "89500002", "89500002"},
        {"PO Box 46 Toolangi VIC 3777", "89500001", "89500001"},
        {"P.O. BOX B7, TOOLANGI VIC 3777", "89500004", "89500004"},
        {"PO Box B7 Toolangi VIC 3777", "89500004", "89500004"},
        {"POBOX 7 TOOLANGI VIC 3777", "89500003", "89500003"},
        {"po box cd315\ttoolangi vic 3777", "89500005", "89500005"},
        {"PO BOX 229AB TOOLANGI VIC", "89500006", "89500006"},
        {"PO BOX7, TOOLANGI VIC 3777", "89500003", "89500003"},
        {"RSD677F TOOLANGI VIC 3777", "89500021", "89500021"},
        {"r.m.b290, toolangi vic 3777", "89500061", "89500061"},
        {"Roadside Delivery677F Toolangi VIC 3777", "89500021", "89500021"},
        {"Locked Bag 5AB, Toolangi VIC 3777", "-", "-"},
        {"CMB 12F TOOLANGI VIC 3777", "89500011", "89500011"},
        {"RSD 677F, TOOLANGI VIC 3777", "89500021", "89500021"},
        {"CARE PO F29 TOOLANGI VIC 3777", "89500031", "89500031"},
        {"CARE PO TOOLANGI VIC 3777", "89500030", "89500030"},
        {"PO BOX 46B TOOLANGI VIC 3777", "-", "-"},
        {"PO BOX C7 TOOLANGI VIC 3777", "-", "-"},
        // Initials dotted or spaced, with the word before or after them.
        {"C.M.B. 12 TOOLANGI VIC 3777", "89500010", "89500010"},
        {"C M B 12F, Toolangi VIC 3777", "89500011", "89500011"},
        {"R. S. D. 677 TOOLANGI VIC 3777", "89500020", "89500020"},
        {"r.s.d 677f\ttoolangi vic 3777", "89500021", "89500021"},
        {"P. M. B. 9 TOOLANGI VIC 3777", "89500025", "89500025"},
        {"Care P.O. F29, Toolangi VIC 3777", "89500031", "89500031"},
        {"CARE P O TOOLANGI VIC 3777", "89500030", "89500030"},
        {"M.S. 21 TOOLANGI VIC 3777", "89500035", "89500035"},
        {"C. M. B. F380, TOOLANGI VIC 3777", "-", "-"},
        {"Community Mail Bag 12F Toolangi VIC 3777", "89500011", "89500011"},
        {"C/- POST OFFICE F29\tTOOLANGI VIC 3777", "89500031", "89500031"},
        {"CARE OF POST OFFICE F29 TOOLANGI VIC 3777", "89500031", "89500031"},
        {"GENERAL POST OFFICE BOX 88 TOOLANGI VIC", "89500050", "89500050"},
        {"G.P.O.BOX 88, TOOLANGI VIC 3777", "89500050", "89500050"},
        // Each of two groups of one type holds boxes of its own.
        {"RMB 290 TOOLANGI VIC 3777", "89500061", "89500061"},
        {"R.M.B. F290, TOOLANGI VIC 3777", "89500060", "89500060"},
        {"LOCKED BAG 5 TOOLANGI VIC 3777", "89500070", "89500070"},
        {"Locked Bag 6, Toolangi VIC 3777", "89500071", "89500071"},
        {"LOCKED BAG 7 TOOLANGI VIC 3777", "-", "-"},
        // With a street as well: the box when it comes first, the house
        // (lenient only) when the street does.
        {"PO BOX 7 46 MYRTLE ST TOOLANGI VIC 3777", "89500003", "89500003"},
        {"PO BOX 46A, 7 MYRTLE ST TOOLANGI VIC 3777", "89500002", "89500002"},
        {"46 MYRTLE ST, PO BOX 7, TOOLANGI VIC 3777", "89500040", "-"},
        {"46 MYRTLE ST, PO BOX B7, TOOLANGI VIC 3777", "89500040", "-"},
        // A letter apart after the number: the box's suffix where the
        // release has such a box; else no point (it may be a note's).
        {"PO BOX 46 A TOOLANGI VIC 3777", "89500002", "89500002"},
        {"PO Box 46 a, Toolangi VIC 3777", "89500002", "89500002"},
        {"PO BOX 229 AB TOOLANGI VIC 3777", "89500006", "89500006"},
        {"PO BOX 46 C TOOLANGI VIC 3777", "-", "-"},
        {"PO BOX 7 B TOOLANGI VIC 3777", "-", "-"},
        // A GPO box and a PO box are boxes of their own.
        {"GPO BOX 7 TOOLANGI VIC 3777", "-", "-"},
        {"G.P.O. BOX 46, TOOLANGI VIC 3777", "-", "-"},
        {"PO BOX 88 TOOLANGI VIC 3777", "-", "-"},
        // A number without the letter before it that the only box of the
        // number has: lenient only.
        {"PO BOX 315 TOOLANGI VIC 3777", "89500005", "-"},
        {"CARE PO 29 TOOLANGI VIC 3777", "89500031", "-"},
        // A name's initials stay the name's.
        {"ATTN J M S KELLY, PO BOX 7 TOOLANGI VIC 3777", "89500003", "89500003"},
        {"M S KELLY 46 MYRTLE ST TOOLANGI VIC 3777", "89500040", "89500040"},
    });
}

namespace {

// A generated release of 2,000 points with a street whose house 30 has a
// ground floor, a first and a second level besides its primary point,
// house 32 a third floor and its primary point, house 34 no levels, a lot 7
// beside a house 7; and a street named by an ordinal word. DPIDs from
// 89200001.
const anztest::BuiltSet& LevelFormsSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(99201, "KORUMBURRA", 3950, "VIC", 28999201)};
    extra["GROUP.DAT"] = {RawGroup(9920001, 99201, "LYREBIRD", "AVE", "", "", 26999201),
                          RawGroup(9920002, 99201, "FIRST", "AVE", "", "", 26999202)};
    extra["POINT.DAT"] = {Point(89200001, 9920001, 30, "", "", "L", "2"),
                          Point(89200002, 9920001, 30, "", "", "G"),
                          Point(89200003, 9920001, 30, "", "", "FL", "1"),
                          Point(89200004, 9920001, 30, "", "", "", "", "", 'P'),
                          Point(89200005, 9920001, 32, "", "", "FL", "3"),
                          Point(89200006, 9920001, 32, "", "", "", "", "", 'P'),
                          Point(89200007, 9920001, 34),
                          Point(89200008, 9920002, 5),
                          Point(89200009, 9920001, 0, "", "", "", "", "7"),
                          Point(89200010, 9920001, 7),
                          Point(89200011, 9920001, 32, "", "", "B", "1")};
    return anztest::AmbrecAustralianSet(2000, 71, "validate_level_forms", extra);
}

}  // namespace

// Levels written as G/F or GF (the ground floor), as an ordinal word (SECOND
// FLOOR), with a hyphen to their number (LEVEL-2) or in brackets, before the
// house, after the street or after the postcode. A level the house lacks
// names no point: never the house's or its building's. An ordinal word
// without a level word stays a name's.
TEST(TypedLinesThroughWendle, LevelFormsInAnyPosition) {
    const validatetest::OpenAuSet set(LevelFormsSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        // The ground floor.
        {"G/F 30 LYREBIRD AVE KORUMBURRA VIC 3950", "89200002", "89200002"},
        {"GF, 30 Lyrebird Ave, Korumburra VIC 3950", "89200002", "89200002"},
        {"30 LYREBIRD AVE G/F KORUMBURRA VIC 3950", "89200002", "89200002"},
        {"30 Lyrebird Ave, Korumburra VIC 3950, GF", "89200002", "89200002"},
        {"g/f, 30 lyrebird ave korumburra vic 3950", "89200002", "89200002"},
        // Ordinal words.
        {"SECOND FLOOR 30 LYREBIRD AVE KORUMBURRA VIC 3950", "89200001", "89200001"},
        {"30 Lyrebird Ave, First Floor, Korumburra VIC 3950", "89200003", "89200003"},
        {"32 LYREBIRD AVE THIRD FLR KORUMBURRA VIC 3950", "89200005", "89200005"},
        {"32 LYREBIRD AVE 3/F KORUMBURRA VIC 3950", "89200005", "89200005"},
        {"3/F 32 LYREBIRD AVE KORUMBURRA VIC 3950", "89200005", "89200005"},
        {"32 Lyrebird Ave Korumburra VIC 3950 Third Level", "89200005", "89200005"},
        {"Second Lvl, 30 Lyrebird Ave, Korumburra VIC 3950", "89200001", "89200001"},
        {"30 Lyrebird Ave, Level Two, Korumburra VIC 3950", "89200001", "89200001"},
        // A hyphen between the level word and its number.
        {"LEVEL-2 30 LYREBIRD AVE KORUMBURRA VIC 3950", "89200001", "89200001"},
        {"30 LYREBIRD AVE LVL-2 KORUMBURRA VIC 3950", "89200001", "89200001"},
        {"30 Lyrebird Ave, Korumburra VIC 3950, Floor-1", "89200003", "89200003"},
        // In brackets.
        {"(Level 2) 30 Lyrebird Ave Korumburra VIC 3950", "89200001", "89200001"},
        {"30 Lyrebird Ave (L2) Korumburra VIC 3950", "89200001", "89200001"},
        {"30 LYREBIRD AVE KORUMBURRA VIC 3950 [LEVEL 2]", "89200001", "89200001"},
        {"30 LYREBIRD AVE (GROUND FLOOR), KORUMBURRA VIC 3950", "89200002", "89200002"},
        {"32 Lyrebird Ave {3rd Floor} Korumburra VIC 3950", "89200005", "89200005"},
        // With a comma after it, anywhere.
        {"Level 2, 30 Lyrebird Ave, Korumburra VIC 3950", "89200001", "89200001"},
        {"30 Lyrebird Ave, Level 2, Korumburra VIC 3950", "89200001", "89200001"},
        {"30 Lyrebird Ave, Korumburra VIC 3950, Level 2,", "89200001", "89200001"},
        // Level words written short: the basement, the ground floor.
        {"BSMT 1, 32 LYREBIRD AVE KORUMBURRA VIC 3950", "89200011", "89200011"},
        {"32 Lyrebird Ave Bsmt 1 Korumburra VIC 3950", "89200011", "89200011"},
        {"32 LYREBIRD AVE, KORUMBURRA VIC 3950, BSMNT 1", "89200011", "89200011"},
        {"G FLOOR 30 LYREBIRD AVE KORUMBURRA VIC 3950", "89200002", "89200002"},
        {"30 Lyrebird Ave, Korumburra VIC 3950, G Floor", "89200002", "89200002"},
        {"Gnd Flr, 30 Lyrebird Ave, Korumburra VIC 3950", "89200002", "89200002"},
        {"30 LYREBIRD AVE GRD KORUMBURRA VIC 3950", "89200002", "89200002"},
        // GRND, GRD and G with FLOOR or FLR, in any case and position.
        {"grnd floor, 30 lyrebird ave korumburra vic 3950", "89200002", "89200002"},
        {"30 Lyrebird Ave Grnd Floor Korumburra VIC 3950", "89200002", "89200002"},
        {"30 lyrebird ave, korumburra vic 3950, grnd floor", "89200002", "89200002"},
        {"GRND 30 LYREBIRD AVE KORUMBURRA VIC 3950", "89200002", "89200002"},
        {"30 LYREBIRD AVE, GRND, KORUMBURRA VIC 3950", "89200002", "89200002"},
        {"30 Lyrebird Ave Korumburra VIC 3950 Grnd", "89200002", "89200002"},
        {"Ground Flr 30 Lyrebird Ave Korumburra VIC 3950", "89200002", "89200002"},
        {"30 lyrebird ave ground flr korumburra vic 3950", "89200002", "89200002"},
        {"30 LYREBIRD AVE KORUMBURRA VIC 3950 GROUND FLR", "89200002", "89200002"},
        {"grd fl 30 lyrebird ave korumburra vic 3950", "89200002", "89200002"},
        {"30 Lyrebird Ave, Grd Fl, Korumburra VIC 3950", "89200002", "89200002"},
        {"30 LYREBIRD AVE KORUMBURRA VIC 3950 GRD FL", "89200002", "89200002"},
        {"G Fl 30 Lyrebird Ave Korumburra VIC 3950", "89200002", "89200002"},
        {"30 lyrebird ave g fl korumburra vic 3950", "89200002", "89200002"},
        {"30 LYREBIRD AVE KORUMBURRA VIC 3950 G FL", "89200002", "89200002"},
        {"GRND FLOOR 34 LYREBIRD AVE KORUMBURRA VIC 3950", "-", "-"},
        {"34 lyrebird ave korumburra vic 3950 grnd floor", "-", "-"},
        // A level the house lacks: no point.
        {"BSMT 2 32 LYREBIRD AVE KORUMBURRA VIC 3950", "-", "-"},
        {"G FLOOR 34 LYREBIRD AVE KORUMBURRA VIC 3950", "-", "-"},
        {"FOURTH FLOOR 30 LYREBIRD AVE KORUMBURRA VIC 3950", "-", "-"},
        {"G/F 34 LYREBIRD AVE KORUMBURRA VIC 3950", "-", "-"},
        {"34 Lyrebird Ave (L5) Korumburra VIC 3950", "-", "-"},
        {"34 LYREBIRD AVE LEVEL-3, KORUMBURRA VIC 3950", "-", "-"},
        {"GF 32 LYREBIRD AVE KORUMBURRA VIC 3950", "-", "-"},
        // An ordinal word before no level word is a name's.
        {"5 FIRST AVE KORUMBURRA VIC 3950", "89200008", "89200008"},
        {"5 First Ave, Korumburra VIC 3950 (Second Gate)", "89200008", "89200008"},
    });
}

// Marks that belong to no address word: commas repeated, a hyphen or slash
// glued to a word. A lot word with a hyphen glued to it stays the lot's:
// never the house of the lot's number.
TEST(TypedLinesThroughWendle, StrayMarksBetweenAndOnWords) {
    const validatetest::OpenAuSet set(LevelFormsSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"-LOT 7 LYREBIRD AVE, , KORUMBURRA VIC 3950", "89200009", "89200009"},
        {"Lot/ 7 Lyrebird Ave Korumburra VIC 3950", "89200009", "89200009"},
        {"7 LYREBIRD AVE,, , KORUMBURRA VIC 3950", "89200010", "89200010"},
        {"34 Lyrebird Ave/ Korumburra VIC 3950", "89200007", "89200007"},
        {"34 LYREBIRD AVE- KORUMBURRA; VIC. 3950", "89200007", "89200007"},
        {"34 -Lyrebird Ave, -Korumburra VIC 3950", "89200007", "89200007"},
        {"34 Lyrebird Ave, , Korumburra, , VIC 3950", "89200007", "89200007"},
        {"C/- J SMITH, 34 LYREBIRD AVE KORUMBURRA VIC 3950", "89200007", "89200007"},
        // A mark before a level's number: the level's, never the house alone.
        {"L /2 30 LYREBIRD AVE KORUMBURRA VIC 3950", "89200001", "89200001"},
        {"FLOOR //3 32 Lyrebird Ave, Korumburra VIC 3950", "89200005", "89200005"},
        {"L /5 34 LYREBIRD AVE KORUMBURRA VIC 3950", "-", "-"},
    });
}

namespace {

// A generated release of 2,000 points with localities that differ only in
// their first word (EAST and WEST KOONDARRA RISE beside KOONDARRA RISE) and
// streets that other localities of their postcodes have too. DPIDs from
// 89600001.
const anztest::BuiltSet& FirstWordPlacesSet() {
    const struct {
        const char* locality;
        int postcode;
        const char* street;
        const char* type;
        const char* suffix;
        long house;
    } points[] = {
        {"EAST KOONDARRA RISE", 3931, "BANKSIA", "ST", "", 5},        // 89600001
        {"WEST KOONDARRA RISE", 3932, "BANKSIA", "ST", "", 5},        // 89600002
        {"KOONDARRA RISE", 3930, "BANKSIA", "ST", "", 9},             // 89600003
        {"NORTH YARRAMBAT VALE", 3933, "CORELLA", "AVE", "", 11},     // 89600004
        {"YARRAMBAT WEST", 3933, "CORELLA", "CT", "", 11},            // 89600005
        {"EAST KOONDARRA RISE", 3931, "GANNET", "RD", "", 10},        // 89600006
        {"TARWIN FLAT", 3931, "GANNET", "ST", "", 10},                // 89600007
        {"KOONDARRA RISE", 3930, "BOTTLEBRUSH", "ROW", "", 14},       // 89600008
        {"EAST KOONDARRA RISE", 3931, "BOTTLEBRUSH", "CIR", "", 14},  // 89600009
        {"KOONDARRA RISE", 3930, "MAGPIE", "LANE", "E", 3},           // 89600010
        {"EAST KOONDARRA RISE", 3931, "MAGPIE", "LANE", "", 3},       // 89600011
    };
    anztest::RawLines extra;
    std::vector<std::string> localities;
    long n = 0;
    for (const auto& p : points) {
        ++n;
        long locality = 0;
        for (size_t i = 0; i < localities.size(); ++i)
            if (localities[i] == p.locality)
                locality = 99601 + static_cast<long>(i);
        if (!locality) {
            locality = 99601 + static_cast<long>(localities.size());
            localities.push_back(p.locality);
            extra["LOCALITY.DAT"].push_back(
                RawLocality(locality, p.locality, p.postcode, "VIC", 28999600 + locality % 100));
        }
        extra["GROUP.DAT"].push_back(RawGroup(9960000 + n, locality, p.street, p.type, p.suffix, "", 26999600 + n));
        extra["POINT.DAT"].push_back(RawHouse(89600000 + n, 9960000 + n, p.house));
    }
    return anztest::AmbrecAustralianSet(2000, 29, "validate_first_word_places", extra);
}

}  // namespace

// A locality's first word with its first letter wrong (WAST for EAST or
// WEST), also beside a wrong street type: the typed postcode decides
// between the localities it names, never another locality of the postcode
// that has the street as typed (strict mode refuses). A comma or hyphen
// inside a locality's name (EAST, KOONDARRA RISE): the name across it where
// that reading has fewer amendments; as many, the locality after it.
TEST(TypedLinesThroughWendle, LocalitiesDamagedAtTheirFirstWord) {
    const validatetest::OpenAuSet set(FirstWordPlacesSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        // The first letter wrong: the postcode decides.
        {"5 BANKSIA ST WAST KOONDARRA RISE VIC 3931", "89600001", ":S"},
        {"5 Banksia St, Wast Koondarra Rise 3932", "89600002", "89600002"},
        {"5 banksia st\teest koondarra rise vic 3931", "89600001", "89600001"},
        {"5 BANKSIA ST WAST KOONDARRA RISE VIC", ":S", ":S"},
        {"5 BANKSIA ST EAST KOONDARRA RISE VIC 3931", "89600001", "89600001"},
        // With a wrong street type too.
        {"11 CORELLA CT FORTH YARRAMBAT VALE VIC 3933", "89600004", ":S"},
        {"10 GANNET ST, WAST KOONDARRA RISE VIC 3931", "89600006", ":S"},
        {"10 gannet st, tarwin flat vic 3931", "89600007", "89600007"},
        // A comma or hyphen inside the name.
        {"14 BOTTLEBRUSH CIR EAST, KOONDARRA RISE VIC", "89600009", "89600009"},
        {"14 Bottlebrush Cir\tEast, Koondarra Rise VIC 3931", "89600009", "89600009"},
        {"5 BANKSIA ST EAST-KOONDARRA RISE VIC 3931", "89600001", "89600001"},
        {"14 BOTTLEBRUSH ROW, KOONDARRA RISE VIC 3930", "89600008", "89600008"},
        {"3 MAGPIE LANE EAST, KOONDARRA RISE VIC", "89600010", "89600010"},
        {"9 BANKSIA ST KOONDARRA RISE VIC 3930, EAST ENTRANCE", "89600003", "89600003"},
    });
}

namespace {

// A generated release of 2,000 points with a house whose flats lie on
// levels beside its primary point, and a house without flats. DPIDs from
// 89700001.
const anztest::BuiltSet& FlatsOnLevelsSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(99701, "MOOROODUC", 3936, "VIC", 28999701)};
    extra["GROUP.DAT"] = {RawGroup(9970001, 99701, "LORIKEET", "WAY", "", "", 26999701)};
    extra["POINT.DAT"] = {Point(89700001, 9970001, 21, "", "", "", "", "", 'P'),
                          Point(89700002, 9970001, 21, "U", "5", "L", "2"),
                          Point(89700003, 9970001, 21, "U", "5", "L", "3"),
                          Point(89700004, 9970001, 21, "U", "6", "L", "2"),
                          Point(89700005, 9970001, 21, "SHOP", "2", "G"),
                          Point(89700006, 9970001, 23)};
    return anztest::AmbrecAustralianSet(2000, 31, "validate_flats_on_levels", extra);
}

}  // namespace

// A flat and a level both after the postcode, in either order and with a
// level's letter beside the flat, or a level before the house and the flat
// after the street: the flat's point. Premises after the postcode that do
// not read as a flat and a level never give the house's primary point.
TEST(TypedLinesThroughWendle, FlatAndLevelAfterThePostcode) {
    const validatetest::OpenAuSet set(FlatsOnLevelsSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"21 LORIKEET WAY, MOOROODUC VIC 3936 UNIT 5 LEVEL 2", "89700002", "89700002"},
        {"21 Lorikeet Way, Moorooduc VIC 3936, Level 3, Unit 5", "89700003", "89700003"},
        {"21 LORIKEET WAY MOOROODUC VIC 3936 U 6 L 2", "89700004", "89700004"},
        {"21 lorikeet way moorooduc vic 3936 shop 2 g", "89700005", "89700005"},
        {"21 LORIKEET WAY MOOROODUC VIC 3936 G, SHOP 2", "89700005", "89700005"},
        {"21 LORIKEET WAY MOOROODUC VIC 3936 UNIT 6 LEVEL 3", "-", "-"},
        {"21 LORIKEET WAY MOOROODUC VIC 3936 UNIT 5 WEST WING LEVEL 2", "-", "-"},
        {"21 LORIKEET WAY MOOROODUC VIC 3936 UNIT 6", "89700004", "89700004"},
        {"23 LORIKEET WAY MOOROODUC VIC 3936 LEAVE AT DOOR", "89700006", "89700006"},
        // A level before the house and the flat after the street.
        {"LEVEL 2 21 LORIKEET WAY UNIT 6, MOOROODUC VIC 3936", "89700004", "89700004"},
        {"g 21 lorikeet way shop 2, moorooduc vic 3936", "89700005", "89700005"},
        {"L 3 21 LORIKEET WAY U 6, MOOROODUC VIC 3936", "-", "-"},
    });
}
