// Geocodes of a validated address over geocode files of the libvarley
// stand-in: the run a candidate stands for, a street by its points, several
// ambiguous streets, and the random draws that a point of interest never makes.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "common/text/TextUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// ALPHA NSW 2000: SMITH ST (group 1) U 1/12, U 2/12, U 3/12 (points 1 to 3), 20
// (point 4); ODD ST (group 2) 1 (point 5). Geocode file G (point, street and
// locality levels) and P (point level only), field SA1: points A to E,
// streets GS and GO, the locality L1.
arfset::Set Alpha() {
    arfset::Set set;
    arfset::Locality alpha = samplesets::Place("ALPHA", "NSW", 2000);
    arfset::Group smith = samplesets::Street("SMITH", "ST");
    smith.points = {samplesets::Unit(1, 12, "1"), samplesets::Unit(2, 12, "2"), samplesets::Unit(3, 12, "3"),
                    samplesets::House(4, 20)};
    arfset::Group odd = samplesets::Street("ODD", "ST");
    odd.points = {samplesets::House(5, 1)};
    alpha.groups = {smith, odd};
    set.localities = {alpha};
    return set;
}

struct Fixture {
    std::string dir;
    std::unique_ptr<PafDb> db;
    FindPafOptions options;
    std::unique_ptr<AnzValidate> v;

    Fixture() {
        dir = anztest::ProcessFolder("validate_geocodes");
        arfset::Write(Alpha(), dir);
        db = validatetest::OpenDb(dir);
        const std::vector<std::string> props = anztest::GifPropertiesOf(dir, 5);
        std::vector<anztest::GifRecord> points;
        for (int p = 1; p <= 5; ++p)
            points.push_back({p, {std::string(1, static_cast<char>('A' + p - 1))}});
        anztest::WriteGif(dir, "G", "SA1", 3, props, points);
        anztest::WriteGif(dir, "P", "SA1", 3, props, points);
        std::vector<std::string> groupProps = props, localityProps = props;
        groupProps[0] = "RecordCount=2";
        localityProps[0] = "RecordCount=1";
        anztest::WriteGif(dir, "G_G", "SA1", 2, groupProps, {{1, {"GS"}}, {2, {"GO"}}});
        anztest::WriteGif(dir, "G_L", "SA1", 1, localityProps, {{1, {"L1"}}});
        v = std::make_unique<AnzValidate>(*db, options);
    }
    // A fresh validation asking for SA1 of a file, with SMITH ST and ODD ST found.
    void Begin(const char* gif, int dumpLevel = 10, bool random = false) {
        GeocodeDef def;
        std::string error;
        ASSERT_EQ(0, def.InitGeocodeDef(gif, "SA1", *db, error)) << error;
        def.iDumpLevel = dumpLevel;
        options.vGeographicalCodes = {def};
        options.iMaxAddressesReturned = 10;
        ASSERT_EQ(0, v->BeginValidation());
        v->SetRandomGeocodes(random);
        for (int recno = 1; recno <= 2; ++recno) {
            PafRec r;
            ASSERT_EQ(0, db->ReadLocalityAndGroupRec(recno, r));
            ASSERT_EQ(0, v->AddToFoundGroups(r.Group, AlternStreetRec(), 1, 0, &r.Locality, nullptr, 0));
        }
    }
    // A point candidate of a found group standing for points first to last.
    AnzValidate::PointFound Candidate(int group, long first, long last) {
        PafRec r;
        EXPECT_EQ(0, db->ReadPointRec(first, r));
        AnzValidate::PointFound p;
        p.groupIndex = group;
        p.point = r.Point;
        p.lastRecno = last == first ? 0 : static_cast<int>(last);
        return p;
    }
    // GifFlags and the value: "2|B".
    std::string Result() {
        std::string out;
        AppendGeocodes(v->Geocodes(), '|', out, true);
        return out;
    }
};

}  // namespace

TEST(ValidationGeocodes, RunOfRecordsWithoutACommonValue) {
    Fixture f;
    TestPafRec in;
    in.StreetNumber1 = 12;
    f.Begin("G");
    ASSERT_EQ(0, f.v->LookupGifPoint(f.Candidate(0, 1, 3), in, false, false));
    const std::string plain = f.Result();
    EXPECT_TRUE(plain == "2|A" || plain == "2|B" || plain == "2|C") << plain;
    // With random draws any record of the run, never past it.
    std::set<std::string> drawn;
    for (int i = 0; i < 40; ++i) {
        f.Begin("G", 10, true);
        ASSERT_EQ(0, f.v->LookupGifPoint(f.Candidate(0, 1, 3), in, false, false));
        drawn.insert(f.Result());
    }
    for (const std::string& r : drawn)
        EXPECT_TRUE(r == "c|A" || r == "c|B" || r == "c|C") << r;
}

TEST(ValidationGeocodes, StreetByItsPointsOnlyAboveDumpLevel5) {
    Fixture f;
    f.Begin("P", 5);
    ASSERT_EQ(0, f.v->LookupGifGroupAndLocality(f.v->Group(1), nullptr));
    EXPECT_EQ("0|", f.Result());
    f.Begin("P", 6);
    ASSERT_EQ(0, f.v->LookupGifGroupAndLocality(f.v->Group(1), nullptr));
    EXPECT_EQ("5|E", f.Result());
}

TEST(ValidationGeocodes, AmbiguousStreetsGiveTheirLocality) {
    Fixture f;
    f.Begin("G");
    ASSERT_EQ(0, f.v->AddFoundPoint(f.Candidate(0, 4, 4)));
    ASSERT_EQ(0, f.v->AddFoundPoint(f.Candidate(1, 5, 5)));
    ASSERT_EQ(0, f.v->LookupGifAmbiguousBestMatching(nullptr));
    EXPECT_EQ("7|L1", f.Result());
    // Both candidates of one street: their street's value.
    f.Begin("G");
    ASSERT_EQ(0, f.v->AddFoundPoint(f.Candidate(0, 1, 1)));
    ASSERT_EQ(0, f.v->AddFoundPoint(f.Candidate(0, 4, 4)));
    ASSERT_EQ(0, f.v->LookupGifAmbiguousBestMatching(nullptr));
    const std::string street = f.Result();
    EXPECT_TRUE(street == "3|A" || street == "3|D") << street;
}

TEST(ValidationGeocodes, PointOfInterestNeverDraws) {
    Fixture f;
    f.Begin("G", 10, true);
    ASSERT_EQ(0, f.v->LookupGifLocality_(f.v->Locality(0).locality, true));
    EXPECT_EQ("7|L1", f.Result());
    f.Begin("G", 10, true);
    ASSERT_EQ(0, f.v->LookupGifLocality_(f.v->Locality(0).locality, false));
    const std::string drawn = f.Result();
    EXPECT_EQ('e', drawn[0]) << drawn;
}

namespace {

// New Zealand suburbs GREY LYNN (1), KARORI (2), PONSONBY (3) and TE ARO (4)
// of AUCKLAND, one point each.
arfset::Set Suburbs() {
    arfset::Set set = validatetest::NewZealandSet();
    unsigned long long dpid = 1;
    for (const char* name : {"GREY LYNN", "KARORI", "PONSONBY", "TE ARO"}) {
        arfset::Locality l = samplesets::Place(name, "AUCKLAND", 1000 + static_cast<unsigned>(dpid));
        arfset::Group road = samplesets::Street("MAIN", "RD");
        road.points = {samplesets::House(dpid, dpid)};
        ++dpid;
        l.groups = {road};
        set.localities.push_back(l);
    }
    return set;
}

// A latitude south of the reference by at most km on its meridian, as text.
std::string SouthBy(double latitude, double longitude, double km) {
    char text[32];
    for (double degrees = km / 6371.0 * 180.0 / 3.14159265358979323846;; degrees -= 1e-9) {
        std::snprintf(text, sizeof(text), "%.9f", latitude - degrees);
        if (LatLongDist(latitude, longitude, std::atof(text), longitude) <= km)
            return text;
    }
}

}  // namespace

TEST(ValidationGeocodes, FarLocalitiesDroppedNz) {
    const std::string dir = anztest::ProcessFolder("validate_far_localities");
    arfset::Write(Suburbs(), dir);
    const auto db = validatetest::OpenDb(dir);
    const double latitude = -36.8, longitude = 174.7;
    const std::string at40 = SouthBy(latitude, longitude, 40.0), at40_1 = SouthBy(latitude, longitude, 40.1);
    ASSERT_NEAR(40.0, LatLongDist(latitude, longitude, std::atof(at40.c_str()), longitude), 1e-6);
    ASSERT_GT(LatLongDist(latitude, longitude, std::atof(at40_1.c_str()), longitude), 40.09);
    std::vector<std::string> props = anztest::GifPropertiesOf(dir, 4);
    const std::string east = "174.700000000";
    anztest::WriteGif(dir, "LL", "Latitude+Longitude", 3, props,
                      {{1, {"-36.8", east}}, {2, {"-36.8", east}}, {3, {"-36.8", east}}, {4, {"-36.8", east}}});
    anztest::WriteGif(dir, "LL_L", "Latitude+Longitude", 1, props,
                      {{1, {at40, east}}, {2, {at40_1, east}}, {3, {"-36.800000000", east}}, {4, {"-39", east}}});
    FindPafOptions options;
    GeocodeDef def;
    std::string error;
    ASSERT_EQ(0, def.InitGeocodeDef("LL", "Latitude+Longitude", *db, error)) << error;
    AnzValidate v(*db, options);
    TestPafRec in;
    CopyField(in.LocalityName, "PONSONBY");
    CopyField(in.State, "AUCKLAND");
    CopyField(in.StreetName, "MAIN");
    for (bool asked : {true, false}) {
        options.vGeographicalCodes.clear();
        if (asked)
            options.vGeographicalCodes = {def};
        ASSERT_EQ(0, v.BeginValidation());
        v.SetNzMode(true);
        // The reference suburb, then GREY LYNN at 40 km, KARORI at 40.1 km,
        // TE ARO far away but without a wrong postcode.
        for (auto [recno, bits] : {std::pair{3, uint64_t{0}}, std::pair{1, PEN_EXTRA_LOCALITY | PEN_POSTCODE_WRONG},
                                   std::pair{2, PEN_EXTRA_LOCALITY | PEN_POSTCODE_WRONG},
                                   std::pair{4, PEN_EXTRA_LOCALITY}}) {
            PafRec r;
            ASSERT_EQ(0, db->ReadLocalityRec(recno, r));
            ASSERT_EQ(0, v.AddToFoundLocalities(r, bits, -1));
        }
        ASSERT_EQ(0, v.DontMatchToFarLocalities(in));
        std::vector<std::string> kept;
        for (int l = 0; l < v.LocalityCount(); ++l)
            kept.push_back(v.Locality(l).locality.LocalityName);
        const std::vector<std::string> all = {"PONSONBY", "GREY LYNN", "KARORI", "TE ARO"};
        const std::vector<std::string> near = {"PONSONBY", "GREY LYNN", "TE ARO"};
        EXPECT_EQ(asked ? near : all, kept) << asked;
    }
}
