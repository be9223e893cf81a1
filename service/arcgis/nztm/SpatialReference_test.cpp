// Well-known ids from request parameters, point spatial references from WKID
// and WKT, and Web Mercator against PROJ's cs2cs (EPSG:4326 to EPSG:3857).

#include "service/arcgis/nztm/SpatialReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "service/json/JsonReader.h"

namespace {

// Checks the id parsing, the choice of a spatial reference and the conversions, mostly with tables
// of inputs and expected results. This helper builds the JSON reader over the same text that it
// hands to ParseWkid, as that function needs both views of one parameter. The conversion tests
// compare with outside reference values, then feed results back through the inverse. Outputs are
// often preset to values the call must change, so that a function that forgets to write them fails
// the test.
int Wkid(const std::string& text, int defaultWkid = kWkidWgs84) {
    JsonReader reader(text);
    return ParseWkid(text, reader, defaultWkid);
}

TEST(SpatialReference, ParseWkidTable) {
    const struct {
        const char* text;
        int expected;
    } rows[] = {
        {"102100", 102100},
        {"{\"wkid\":102100}", 102100},
        {"{\"WKID\":2193}", 2193},
        {"{\"wkid\":\"2193\"}", 7},  // a string member is not a number
        {"3857", 3857},
        {" 2193", 2193},
        {"4326abc", 4326},
        {"", 7},
        {"1234", 7},
        {"{\"latestWkid\":3857}", 7},
        {"{\"wkid\":9999}", 7},
        {"99999999999999999999999", 7},
        {"{\"wkid\":99999999999999999999999}", 7},
        {"-2193", 7},
        {"[2193]", 7},
    };
    // The default 7 is no known id, so a fallback cannot be mistaken for a match.
    for (const auto& r : rows) EXPECT_EQ(Wkid(r.text, 7), r.expected) << r.text;
    EXPECT_EQ(Wkid("{\"wkid\":3857}", 0), 3857);
    EXPECT_EQ(Wkid("{}", 0), 0);
}

TEST(SpatialReference, WkidJsonHasOneBlank) {
    EXPECT_EQ(WkidJson(4326), "{\"wkid\": 4326}");
    EXPECT_EQ(WkidJson(102100), "{\"wkid\": 102100}");
}

TEST(SpatialReference, WebMercatorMatchesProj) {
    // `cs2cs EPSG:4326 EPSG:3857`; the clients' half circumference is
    // rounded to the centimetre, so x differs from PROJ by up to 2.8 mm at 180.
    const struct {
        double latitude, longitude, x, y;
    } rows[] = {
        {45, 90, 10018754.17139, 5621521.48619},
        {0, 180, 20037508.34279, 0},
        {-41.2865, 174.7762, 19455997.58678, -5054692.63658},
    };
    for (const auto& r : rows) {
        double x, y, lat, lon;
        ASSERT_TRUE(LatLongToWebMercator(r.latitude, r.longitude, x, y));
        // The 3 mm tolerance leaves room for the rounded half circumference, which puts x off by
        // 2.79 mm at longitude 180.
        EXPECT_NEAR(x, r.x, 0.003) << r.latitude;
        EXPECT_NEAR(y, r.y, 0.003) << r.latitude;
        ASSERT_TRUE(WebMercatorToLatLong(x, y, lat, lon));
        // Much tighter than the comparison with PROJ, because both directions use the same
        // constants and their rounding cancels out.
        EXPECT_NEAR(lat, r.latitude, 1e-12);
        EXPECT_NEAR(lon, r.longitude, 1e-12);
    }
    double x, y;
    LatLongToWebMercator(0, 180, x, y);
    EXPECT_EQ(x, 20037508.34);
    EXPECT_NEAR(y, -1.06e-8, 0.01e-8);  // pi to 15 digits leaves latitude 0 just below 0
    LatLongToWebMercator(45, 90, x, y);
    // Lies 0.78 mm below the PROJ value in the table: the shortfall of 2.79 mm at the half
    // circumference, scaled by 5621521 / 20037508.
    EXPECT_NEAR(y, 5621521.48541, 1e-5);
}

TEST(SpatialReference, WebMercatorNeverGivesNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Start at 1 so that the zeros expected after a refusal must have been written by the call.
    double x = 1, y = 1;
    // Pi to 15 digits keeps latitude 90 just finite (y about 2.2e8 m); -90
    // and beyond the poles have no image.
    ASSERT_TRUE(LatLongToWebMercator(90, 10, x, y));
    EXPECT_TRUE(std::isfinite(y));
    // -90 leads to log(0); 95 and -200 give the tangent of 92.5 and -55 degrees, both negative, so
    // the logarithm is a NaN.
    for (double lat : {-90.0, 95.0, -200.0, nan, inf}) {
        EXPECT_FALSE(LatLongToWebMercator(lat, 10, x, y)) << lat;
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    EXPECT_FALSE(LatLongToWebMercator(10, inf, x, y));
    double lat = 1, lon = 1;
    EXPECT_FALSE(WebMercatorToLatLong(nan, 0, lat, lon));
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
    // Without the check on the input this would answer latitude -90, since exp of minus infinity
    // is 0.
    EXPECT_FALSE(WebMercatorToLatLong(0, -inf, lat, lon));
    // Far outside the world is still a finite answer.
    ASSERT_TRUE(WebMercatorToLatLong(1e300, 1e300, lat, lon));
    EXPECT_TRUE(std::isfinite(lon));
    // The exponential overflows to infinity here, and its arc tangent, a quarter turn, brings the
    // latitude to 90.
    EXPECT_NEAR(lat, 90, 1e-9);
}

TEST(SpatialReference, PointReferenceFromWkidOrWkt) {
    const int wgs = 4326, web = 3857, arc = 102100, nztm = 2193, other = 9999;
    const struct {
        const int* wkid;
        const char* wkt;
        bool ok;
        PointReference reference;
        const char* message;
    } rows[] = {
        {nullptr, nullptr, true, PointReference::Wgs84, ""},
        {nullptr, "", true, PointReference::Wgs84, ""},
        {&wgs, nullptr, true, PointReference::Wgs84, ""},
        {&web, nullptr, true, PointReference::WebMercator, ""},
        {&arc, nullptr, true, PointReference::WebMercator, ""},
        {&nztm, "GEOGCS[\"GCS_WGS_1984\"", true, PointReference::Nztm, ""},  // WKID decides
        {&other, "GEOGCS[\"GCS_WGS_1984\"", false, PointReference::Wgs84,
         "Unknown spatial reference"},
        {nullptr, "geogcs[\"gcs_wgs_1984\",DATUM[...]]", true, PointReference::Wgs84, ""},
        {nullptr, "PROJCS[\"WGS 84 / Pseudo-Mercator\"", true, PointReference::WebMercator, ""},
        {nullptr, "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS", true,
         PointReference::WebMercator, ""},
        {nullptr, "PROJCS[\"NZGD2000 / New Zealand Transverse Mercator 2000\" and more", true,
         PointReference::Nztm, ""},
        {nullptr, "PROJCS[\"NZGD2000 / New Zealand Transverse Mercator", false,
         PointReference::Wgs84, "Unknown spatial reference (WKT)"},
        {nullptr, "GEOGCS", false, PointReference::Wgs84, "Unknown spatial reference (WKT)"},
    };
    for (const auto& r : rows) {
        // Starts as Nztm so that a row expecting Wgs84 passes only if the function sets it.
        PointReference reference = PointReference::Nztm;
        std::string message;
        EXPECT_EQ(ReadPointSpatialReference(r.wkid, r.wkt, reference, message), r.ok)
            << (r.wkt ? r.wkt : "(no wkt)");
        if (r.ok) {
            // The reference column of the failing rows is not compared.
            EXPECT_EQ(reference, r.reference) << (r.wkt ? r.wkt : "(no wkt)");
        }
        // Compared in successful rows too, where the message has to stay empty.
        EXPECT_EQ(message, r.message);
    }
}

TEST(SpatialReference, OutputReference) {
    const int nztm = 2193, other = 9999;
    // Carried from call to call, so the order matters: the first call must keep 4326 and the
    // second must replace it with 2193.
    int out = 4326;
    std::string message;
    EXPECT_TRUE(CheckOutputSpatialReference(nullptr, nullptr, out, message));
    EXPECT_EQ(out, 4326);
    EXPECT_TRUE(CheckOutputSpatialReference(&nztm, "anything", out, message));
    EXPECT_EQ(out, 2193);
    EXPECT_FALSE(CheckOutputSpatialReference(&other, nullptr, out, message));
    EXPECT_EQ(message, "Unknown output spatial reference");
    // The same WKT is accepted for an input point; for output even a known one is refused.
    EXPECT_FALSE(CheckOutputSpatialReference(nullptr, "GEOGCS[\"GCS_WGS_1984\"", out, message));
    EXPECT_EQ(message, "Unknown output spatial reference. Please use WKID instead of WKT.");
}

TEST(SpatialReference, PointToLatLong) {
    double lat, lon, x, y;
    ASSERT_TRUE(LatLongToWebMercator(-41.2865, 174.7762, x, y));
    ASSERT_TRUE(PointToLatLong(PointReference::WebMercator, x, y, lat, lon));
    EXPECT_NEAR(lat, -41.2865, 1e-9);
    EXPECT_NEAR(lon, 174.7762, 1e-9);
    // 1600000 is the false easting of NZTM2000, so the point lies on the central meridian and its
    // longitude is exactly 173.
    ASSERT_TRUE(PointToLatLong(PointReference::Nztm, 1600000, 5000000, lat, lon));
    EXPECT_NEAR(lat, -45.153477184, 1e-8);
    EXPECT_EQ(lon, 173);
    EXPECT_FALSE(PointToLatLong(PointReference::Nztm, 174.7, -41.2, lat, lon));  // degrees, not grid
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
    // The point goes in as x, y, longitude first, and comes out as latitude, longitude.
    ASSERT_TRUE(PointToLatLong(PointReference::Wgs84, 174.7, -41.2, lat, lon));
    EXPECT_EQ(lat, -41.2);
    EXPECT_EQ(lon, 174.7);
    EXPECT_FALSE(PointToLatLong(PointReference::Wgs84, std::nan(""), -41.2, lat, lon));
    // The call before left 174.7 here, so 0 shows that a refusal clears the outputs.
    EXPECT_EQ(lon, 0);
}

}  // namespace
