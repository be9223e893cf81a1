// Geocode assignment over a small set with geocode files of the libvarley
// stand-in: the point, the other points of the house, the neighbours up and
// down the street, the street corner, the point of interest, the street and
// the locality.

#include "plugins/anz/plugin/GeocodeAssignment.h"

#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using samplesets::House;

// ALPHA NSW 2000:
//   group 1 SMITH ST: p1 10, p2 12, p3 14-16, p4 U 1/20, p5 U 2/20, p6 (no number)
//   group 2 ODD ST:   p7 7, p8 9, p9 10, p10 11-13, p11 12, p12 14, p13 15, p14 17
//   group 3 CROSS RD: p15 1, p16 3
// Intersections: SMITH ST with CROSS RD (the first record), ODD ST with CROSS RD.
// Points of interest "Sights": OPERA HOUSE (locality 1, suburb "THE ROCKS").
arfset::Set Streets() {
    arfset::Set set;
    arfset::Locality alpha = samplesets::Place("ALPHA", "NSW", 2000);
    arfset::Group smith = samplesets::Street("SMITH", "ST");
    PointRec range = House(3, 14);
    range.StreetNumber2 = 16;
    PointRec none = House(6, 0);
    smith.points = {House(1, 10), House(2, 12), range, samplesets::Unit(4, 20, "1"), samplesets::Unit(5, 20, "2"), none};
    arfset::Group odd = samplesets::Street("ODD", "ST");
    PointRec oddRange = House(10, 11);
    oddRange.StreetNumber2 = 13;
    odd.points = {House(7, 7), House(8, 9), House(9, 10), oddRange, House(11, 12), House(12, 14), House(13, 15),
                  House(14, 17)};
    arfset::Group cross = samplesets::Street("CROSS", "RD");
    cross.points = {House(15, 1), House(16, 3)};
    alpha.groups = {smith, odd, cross};
    set.localities = {alpha};
    set.intersections = {{2, 3, "-33.600000", "151.600000"}, {1, 3, "-33.500000", "151.500000"}};
    arfset::PoiSet sights;
    sights.name = "Sights";
    sights.extraFields = {"Suburb"};
    sights.metaData = {"CorrespondingGifField/Suburb=G.SUBURB"};
    sights.records = {{"OPERA HOUSE", 1, "-33.856800", "151.215300", 0, {"THE ROCKS"}}};
    set.poiSets = {sights};
    return set;
}

struct Fixture {
    std::string dir;
    PafDb db;
    FindPafOptions options;
    std::vector<GeocodeBuffer> buffers;
    static constexpr const char* kFields = "Latitude+Longitude+Reliability;SA1;SUBURB";
    std::vector<std::string> pointProps;
    std::vector<anztest::GifRecord> points;

    Fixture() {
        dir = anztest::ProcessFolder("geocodes");
        arfset::Write(Streets(), dir);
        EXPECT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
        // Points: their number as SA1; some have no value. The street
        // "close" to the corner at (-33.5, 151.5): points 15 and 1 within 50 m.
        const std::vector<std::string> props = anztest::GifPropertiesOf(dir, 16);
        // (the values of a field fit the longest value the file holds: the
        // suburb of the last point is long enough for the point of interest's)
        auto point = [](int n, const char* lat, const char* lon, const char* reliability) {
            return anztest::GifRecord{n, {lat, lon, reliability, "P" + std::to_string(n), n == 16 ? "ALPHA HEIGHTS" : "ALPHA"}};
        };
        pointProps = props;
        points = {point(1, "-33.500100", "151.500100", "1"), point(3, "-33.400300", "151.400300", "2"),
                  point(4, "-33.400400", "151.400400", "1"), point(8, "-33.400800", "151.400800", "1"),
                  point(12, "-33.401200", "151.401200", "1"), point(13, "-33.401300", "151.401300", "1"),
                  point(14, "-33.401400", "151.401400", "1"), point(15, "-33.500200", "151.500200", "1"),
                  point(16, "-33.700000", "151.700000", "1")};
        anztest::WriteGif(dir, "G", kFields, 3, props, points);
        std::vector<std::string> groupProps = props;
        groupProps[0] = "RecordCount=3";
        anztest::WriteGif(dir, "G_G", kFields, 2, groupProps,
                          {{1, {"-33.4", "151.4", "4", "G1", "ALPHA"}}, {3, {"-33.7", "151.7", "4", "G3", "ALPHA"}}});
        std::vector<std::string> localityProps = props;
        localityProps[0] = "RecordCount=1";
        anztest::WriteGif(dir, "G_L", kFields, 1, localityProps,
                          {{1, {"-33", "151", "5", "L1", "ALPHA"}}});
        options.vPointsOfInterest = {"Sights"};
    }
    // The buffers of the requests, POI fields matched.
    void Request(const std::vector<const char*>& fields) {
        std::vector<GeocodeDef> defs;
        for (const char* field : fields) {
            GeocodeDef def;
            std::string error;
            EXPECT_EQ(0, def.InitGeocodeDef("G", field, db, error)) << error;
            defs.push_back(def);
        }
        CheckForCorrespondingPoiFields(db, defs, options.vPointsOfInterest);
        options.vGeographicalCodes = defs;
        GeocodeDefsToBuffers(buffers, defs, 0);
    }
    PafRec Point(long n) {
        PafRec rec;
        EXPECT_EQ(0, db.ReadFullRec(n, rec));
        return rec;
    }
    // GifFlags characters and the single fields of a result.
    std::string Assign(const PafRec& rec) {
        EXPECT_EQ(0, LookupGeocodes(buffers, options, rec, db));
        std::string out;
        AppendGeocodes(buffers, '|', out, true);
        return out;
    }
};

}  // namespace

TEST(GeocodeAssignment, LevelsOfAPoint) {
    Fixture f;
    f.Request({"Latitude+Longitude+Reliability", "SA1"});
    struct Case {
        long point;
        int range;
        const char* result;
    };
    const Case cases[] = {
        {1, 20, "11|-33.500100|151.500100|1|P1"},  // its own point
        // 12, not in the file, between 10 and 14-16 (gap 2 each): '4', the
        // value of both together (the library gives the first), reliability 3.
        {2, 20, "44|-33.500100|151.500100|3|P1"},
        {2, 0, "55|-33.4|151.4|4|G1"},  // no neighbours: the street, reliability at least 4
        // U 2/20: the other point of the house (U 1/20).
        {5, 20, "22|-33.400400|151.400400|1|P4"},
        // A point without a house number: no house or neighbour values.
        {6, 20, "55|-33.4|151.4|4|G1"},
        // 11-13: below 11 (9, gap 2) and above 13 (15, gap 2), never the even 10, 12 or 14.
        {10, 20, "44|-33.400800|151.400800|3|P8"},
        // 11-13 with a range of 1: no neighbour at an even distance, the locality (street 2 has no value).
        {10, 1, "77|-33|151|5|L1"},
    };
    for (const Case& c : cases) {
        f.options.iGifHouseNumberRange = c.range;
        EXPECT_EQ(c.result, f.Assign(f.Point(c.point))) << c.point << " range " << c.range;
    }
    // The gap is the larger of the two sides.
    f.options.iGifHouseNumberRange = 20;
    f.Assign(f.Point(10));
    EXPECT_EQ(2, f.buffers[0].iNumber);
    // Code dump off: the point, then the street.
    f.options.bTavroCodeDump = false;
    EXPECT_EQ("55|-33.4|151.4|4|G1", f.Assign(f.Point(2)));
}

TEST(GeocodeAssignment, CornersAndPointsOfInterest) {
    Fixture f;
    f.Request({"Latitude+Longitude+Reliability", "SA1", "Latitude+Longitude"});
    // SMITH ST and CROSS RD: the first intersection record ('a', reliability
    // 3), then the points of the two streets within 50 m for the others ('9').
    PafRec corner;
    ASSERT_EQ(0, f.db.ReadLocalityAndGroupRec(1, corner));
    PafRec second;
    ASSERT_EQ(0, f.db.ReadGroupRec(3, second));
    corner.IntersectingGroup = second.Group;
    EXPECT_EQ("a99|-33.500000|151.500000|3|P1|-33.500100|151.500100", f.Assign(corner));

    std::string latitude, longitude;
    ASSERT_EQ(0, GetStreetIntersection(f.db, 2, 3, latitude, longitude));
    EXPECT_EQ("-33.600000", latitude);
    ASSERT_EQ(0, GetStreetIntersection(f.db, 3, 1, latitude, longitude));
    EXPECT_EQ("", latitude);
    std::vector<int> crossings;
    ASSERT_EQ(0, GetStreetIntersections(f.db, 1, crossings));
    EXPECT_EQ(std::vector<int>{3}, crossings);
    ASSERT_EQ(0, GetStreetIntersections(f.db, 3, crossings));
    EXPECT_TRUE(crossings.empty());

    int status = 0;
    ASSERT_EQ(0, GetCornerGeocodes(f.db, &f.buffers[0], corner.Group, second.Group, latitude, longitude, status));
    EXPECT_EQ(0, status);
    EXPECT_EQ("-33.500150", latitude);  // between the nearest points of the two streets
    ASSERT_EQ(0, GetCornerGeocodes(f.db, nullptr, corner.Group, second.Group, latitude, longitude, status));
    EXPECT_EQ(4, status);

    // A point of interest: its position ('b', reliability 2) and the
    // corresponding field of its file; nothing of its own in the geocode file.
    f.Request({"Latitude+Longitude+Reliability", "SUBURB"});
    PafRec poi;
    poi.Group.PoiRecno = 1;
    poi.Group.PoiFileNumber = 0;
    EXPECT_EQ("bb|-33.856800|151.215300|2|THE ROCKS", f.Assign(poi));
    poi.Group.PoiFileNumber = 1;  // no such file in the list
    EXPECT_EQ("00||||", f.Assign(poi));
}

TEST(GeocodeAssignment, ReverseLookUpFailingMidFetchIsEnded) {
    Fixture f;
    f.Request({"Latitude+Longitude+Reliability", "SA1"});
    std::vector<std::string> props = f.pointProps;
    props.push_back("ReverseLookupFailAfter=1");
    anztest::WriteGif(f.dir, "F", Fixture::kFields, 3, props, f.points);
    GeocodeBuffer latLong = f.buffers[0];
    std::strcpy(latLong.def.acPointFile, arfset::Path(f.dir, "F").c_str());
    char open[32] = "";
    ASSERT_EQ(0, VarleyGetGeocodeFileProperties(latLong.def.acPointFile, "Library:OpenLookups", open, sizeof(open)));
    PafRec corner;
    ASSERT_EQ(0, f.db.ReadLocalityAndGroupRec(1, corner));
    f.buffers[1].SetToNull();
    EXPECT_NE(0, LookupGifNearCorner(f.db, f.buffers, latLong, "-33.5", "151.5", corner.Group, corner.Group));
    char after[32] = "";
    ASSERT_EQ(0, VarleyGetGeocodeFileProperties(latLong.def.acPointFile, "Library:OpenLookups", after, sizeof(after)));
    EXPECT_STREQ(open, after);

    std::vector<GeocodeSearchResult> results = {{1, 3, 7}, {2, 3, 3}, {3, 3, 5}};
    std::sort(results.begin(), results.end());
    EXPECT_EQ(3, results[0].rank);
    EXPECT_EQ(5, results[1].rank);
    EXPECT_EQ(7, results[2].rank);
    EXPECT_TRUE(AllGeocodesAssigned({}, 5, true));
}
