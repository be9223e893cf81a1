// Whole searches of the kinds of address besides a plain house: flats and
// levels by the unit and level indexes, building names, points of interest,
// streets too common to read with their localities, and New Zealand postal
// lines without a locality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "bindings/stanlib/StanRtWrapper.h"
#include "datafiles/testlib/TinWriter.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/AnzSearch.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

namespace {

class Engine {
public:
    Engine(PafDb& db, bool nz) : list(NewListObject(db, options, client)), search(db, options, list, client, nz) {}
    ~Engine() { DeleteListObject(list); }
    FindPafOptions options;
    StanRtWrapper client;
    void* list;
    AnzSearch search;
};

// Writes the locality and street name indexes of a written set (and for New
// Zealand the town index); streets named in common are listed so often that
// they count as too many.
void WriteNameIndexes(const std::string& dir, bool nz, const std::vector<std::string>& common = {}) {
    PafDb db;
    ASSERT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
    std::map<std::string, std::vector<int>> localities, streets, towns;
    for (long l = 1; l <= db.LocalityRecCount(); ++l) {
        PafRec rec;
        ASSERT_EQ(0, db.ReadLocalityRec(l, rec));
        if (rec.Locality.LocalityName[0])
            localities[rec.Locality.LocalityName].push_back(static_cast<int>(l));
        towns[rec.Locality.State].push_back(static_cast<int>(l));
    }
    for (long g = 1; g <= db.GroupRecCount(); ++g) {
        PafRec rec;
        ASSERT_EQ(0, db.ReadGroupRec(g, rec));
        const std::string name = rec.Group.StreetName;
        if (name.empty())
            continue;
        const bool many = std::find(common.begin(), common.end(), name) != common.end();
        for (int k = 0; k < (many ? kSearchTooMany + 2 : 1); ++k)
            streets[name].push_back(static_cast<int>(g));
    }
    arfset::WriteFile(arfset::Path(dir, "Locality.tin"), TinBuild(localities));
    arfset::WriteFile(arfset::Path(dir, "Street.tin"), TinBuild(streets));
    if (nz)
        arfset::WriteFile(arfset::Path(dir, "State.tin"), TinBuild(towns));
}

// The Australian sample with the unit and level indexes, a level of
// BENJAMIN WAY (L 2, 7), O'CONNELL ST (3) of WATERLOO, two points of interest
// of SUNNYVALE, and KING ST
// so common a name that it is read without its locality.
std::string KindsSet() {
    static const std::string dir = [] {
        const std::string d = anztest::WrittenSet("search_kinds", [] {
            arfset::Set set = samplesets::Australian();
            set.unitLevelIndexes = true;
            PointRec level = samplesets::House(30000005, 7);
            std::strcpy(level.Level, "L");
            std::strcpy(level.LevelNumber, "2");
            set.localities[0].groups[0].points.push_back(level);
            arfset::Group oconnell = samplesets::Street("O'CONNELL", "ST");
            oconnell.points = {samplesets::House(30000032, 3)};
            set.localities[3].groups.push_back(oconnell);
            arfset::PoiSet sights;
            sights.name = "Sights";
            sights.records = {{"OPERA HOUSE", 3, "-33.856800", "151.215300", 0, {}},
                              {"SMITH PARK", 3, "-33.857000", "151.215000", 0, {}}};
            set.poiSets = {sights};
            return set;
        });
        WriteNameIndexes(d, false, {"KING"});
        return d;
    }();
    return dir;
}

struct Case {
    const char* line;
    unsigned long long dpid;  // of the first result; 0: its street or locality
    const char* street;       // of the first result ("" none); nullptr: no result
};

void Check(AnzSearch& search, const Case& c) {
    std::string error;
    ASSERT_EQ(0, search.BeginAddressSearch_(c.line, error)) << c.line << ": " << error;
    const auto& results = search.Results();
    if (!c.street) {
        EXPECT_TRUE(results.empty()) << c.line << ": " << results[0].rec.Group.StreetName;
        return;
    }
    ASSERT_FALSE(results.empty()) << c.line;
    EXPECT_EQ(results[0].rec.Point.Dpid, c.dpid) << c.line;
    EXPECT_STREQ(results[0].rec.Group.StreetName, c.street) << c.line;
}

TEST(SearchKinds, FlatsLevelsBuildingsAndCommonStreets) {
    PafDb db;
    ASSERT_EQ(0, db.Open(KindsSet().c_str(), 1, nullptr, 0));
    ASSERT_TRUE(db.UnitNumIndex().IsOpen());
    Engine engine(db, false);
    const Case cases[] = {
        // Flats and levels by the unit and level indexes.
        {"U 2 5 BENJAMIN WAY BELCONNEN ACT 2617", 30000004, "BENJAMIN"},
        {"2/5 BENJAMIN WAY BELCONNEN", 30000004, "BENJAMIN"},
        {"1/5 BENJAMIN WAY", 30000003, "BENJAMIN"},
        {"UNIT 1 5 BENJAMIN WAY BELCONNEN", 30000003, "BENJAMIN"},
        {"LEVEL 2 7 BENJAMIN WAY BELCONNEN", 30000005, "BENJAMIN"},
        {"L 2 7 BENJAMIN WAY", 30000005, "BENJAMIN"},
        {"3/5 BENJAMIN WAY BELCONNEN", 0, "BENJAMIN"},  // no such flat: the house or street, no flat
        // Building names, with and without the number.
        {"CENTRAL PLAZA BELCONNEN", 30000004, "BENJAMIN"},
        {"CENTRAL PLAZA 5 BENJAMIN WAY BELCONNEN", 30000004, "BENJAMIN"},
        // A street too common to read with its localities: read alone, then
        // its houses and locality compared.
        {"7 KING ST", 30000030, "KING"},
        {"7 KING ST NSW", 30000030, "KING"},
        {"7 KING ST NSW 2017", 30000030, "KING"},
        {"7 KING ST WATERLOO", 30000030, "KING"},
        {"7 KING ST VIC", 0, nullptr},
        {"7 KING ST 3000", 0, nullptr},
    };
    for (const Case& c : cases)
        Check(engine.search, c);

    // A name typed with its apostrophe is the name as stored: 100%.
    const Case apostrophe{"3 O'CONNELL ST WATERLOO NSW 2017", 30000032, "O'CONNELL"};
    Check(engine.search, apostrophe);
    EXPECT_EQ(engine.search.Results()[0].score, 1.0f);
}

TEST(SearchKinds, PointsOfInterestAndTheirPriority) {
    PafDb db;
    ASSERT_EQ(0, db.Open(KindsSet().c_str(), 1, nullptr, 0));
    Engine engine(db, false);
    engine.options.vPointsOfInterest = {"Sights"};
    std::string error;
    ASSERT_EQ(0, engine.search.BeginAddressSearch_("OPERA HOUSE SUNNYVALE", error)) << error;
    ASSERT_FALSE(engine.search.Results().empty());
    const PafRec& opera = engine.search.Results()[0].rec;
    EXPECT_STREQ(opera.Group.StreetName, "OPERA HOUSE");
    EXPECT_EQ(opera.Group.PoiRecno, 1u);
    EXPECT_STREQ(opera.Locality.LocalityName, "SUNNYVALE");
    // A point of interest of another locality is not given.
    ASSERT_EQ(0, engine.search.BeginAddressSearch_("OPERA HOUSE WATERLOO", error)) << error;
    for (const SearchResult& r : engine.search.Results())
        EXPECT_NE(r.rec.Group.PoiRecno, 1u) << r.rec.Locality.LocalityName;

    // SMITH finds the street and SMITH PARK: the street first, unless points
    // of interest come first.
    ASSERT_EQ(0, engine.search.BeginAddressSearch_("SMITH SUNNYVALE", error)) << error;
    ASSERT_GE(engine.search.Results().size(), 2u);
    EXPECT_EQ(engine.search.Results()[0].rec.Group.PoiRecno, 0u);
    engine.options.sResultPriority = "PointsOfInterest";
    ASSERT_EQ(0, engine.search.BeginAddressSearch_("SMITH SUNNYVALE", error)) << error;
    ASSERT_GE(engine.search.Results().size(), 2u);
    EXPECT_EQ(engine.search.Results()[0].rec.Group.PoiRecno, 2u);
    EXPECT_STREQ(engine.search.Results()[0].rec.Group.StreetName, "SMITH PARK");
}

TEST(SearchKinds, NewZealandPostalLinesWithoutALocality) {
    static const std::string dir = [] {
        const std::string d = anztest::WrittenSet("search_kinds_nz", samplesets::NewZealand);
        WriteNameIndexes(d, true);
        return d;
    }();
    PafDb db;
    ASSERT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
    Engine engine(db, true);
    std::string error;
    struct {
        const char* line;
        unsigned long long dpid;  // 0: the postal group
        unsigned long long box;
    } cases[] = {
        {"PO BOX 55", 1000010, 55},
        {"PO BOX 5", 1000010, 55},  // the beginning of a box number
        {"PO BOX", 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, engine.search.BeginAddressSearch_(c.line, error)) << c.line << ": " << error;
        ASSERT_FALSE(engine.search.Results().empty()) << c.line;
        const PafRec& first = engine.search.Results()[0].rec;
        EXPECT_EQ(first.Point.Dpid, c.dpid) << c.line;
        EXPECT_EQ(first.Point.PostalNumber, c.box) << c.line;
        EXPECT_STREQ(first.Group.PostalType, "PO BOX") << c.line;
    }
    ASSERT_EQ(0, engine.search.BeginAddressSearch_("PO BOX 77", error)) << error;
    for (const SearchResult& r : engine.search.Results())
        EXPECT_NE(r.rec.Point.PostalNumber, 55u);
}

}  // namespace
