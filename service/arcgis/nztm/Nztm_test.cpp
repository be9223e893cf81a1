// NZTM2000 against the values PROJ's cs2cs gives (EPSG:4326 to EPSG:2193 and
// back), the grid's range checks and the projection's constants.

#include "service/arcgis/nztm/Nztm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct GridPoint {
    double latitude, longitude, northing, easting;
    double tolerance;  // metres; the series drifts a few millimetres far from the meridian
};

// Northing and easting from `cs2cs EPSG:4326 EPSG:2193`.
const GridPoint kGridPoints[] = {
    {-41, 174, 5460761.4107, 1684102.1344, 0.001},
    {-36.8485, 174.7633, 5920482.8089, 1757209.2535, 0.001},
    {-46.6, 168.3, 4828546.1983, 1240044.2090, 0.001},
    {-34.4, 172.7, 6193450.5844, 1572426.1367, 0.001},
    {-44, -176.5, 5074225.2261, 2441977.4801, 0.005},
};

TEST(Nztm, ForwardMatchesProj) {
    for (const GridPoint& p : kGridPoints) {
        double n = 1, e = 1;
        ASSERT_TRUE(GeodeticToNztm(n, e, p.latitude, p.longitude)) << p.latitude;
        EXPECT_NEAR(n, p.northing, p.tolerance) << p.latitude << " " << p.longitude;
        EXPECT_NEAR(e, p.easting, p.tolerance) << p.latitude << " " << p.longitude;
    }
}

TEST(Nztm, InverseReturnsTheSamePoint) {
    for (const GridPoint& p : kGridPoints) {
        double n, e, lat, lon;
        ASSERT_TRUE(GeodeticToNztm(n, e, p.latitude, p.longitude));
        ASSERT_TRUE(NztmToGeodetic(lat, lon, n, e));
        // A micro-degree is about 0.1 m; the series loses a few centimetres
        // 10 degrees off the central meridian.
        EXPECT_NEAR(lat, p.latitude, 1e-6);
        // East of 180 the longitude is not wrapped back: -176.5 returns as 183.5.
        EXPECT_NEAR(lon, p.longitude < 0 ? p.longitude + 360 : p.longitude, 1e-6);
    }
}

TEST(Nztm, InverseMatchesProj) {
    // `cs2cs EPSG:2193 EPSG:4326`
    struct {
        double northing, easting, latitude, longitude;
    } const rows[] = {
        {5000000, 1600000, -45.153477184, 173.0},
        {5460761.411, 1684102.134, -40.999999998, 173.999999995},
    };
    for (const auto& r : rows) {
        double lat = 1, lon = 1;
        ASSERT_TRUE(NztmToGeodetic(lat, lon, r.northing, r.easting));
        EXPECT_NEAR(lat, r.latitude, 1e-8);
        EXPECT_NEAR(lon, r.longitude, 1e-8);
    }
    double lat, lon;
    ASSERT_TRUE(NztmToGeodetic(lat, lon, 5000000, 1600000));
    EXPECT_EQ(lon, 173.0);  // on the central meridian exactly
}

TEST(Nztm, OutsideTheGridIsRefusedWithZeros) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double degrees[][2] = {{-21.9, 174}, {-57.1, 174}, {-41, 154.9}, {-41, 200.1},
                                 {-41, -159.9}, {-41, -205.1}, {-41, 0},     {nan, 174},
                                 {-41, nan},    {-inf, 174},  {-41, inf}};
    for (const auto& d : degrees) {
        double n = 1, e = 1;
        EXPECT_FALSE(GeodeticToNztm(n, e, d[0], d[1])) << d[0] << " " << d[1];
        EXPECT_EQ(n, 0);
        EXPECT_EQ(e, 0);
    }
    const double grid[][2] = {{3499999.9, 1600000}, {7500000.1, 1600000}, {5000000, 49999},
                              {5000000, 4000001},   {nan, 1600000},       {5000000, nan},
                              {inf, 1600000}};
    for (const auto& g : grid) {
        double lat = 1, lon = 1;
        EXPECT_FALSE(NztmToGeodetic(lat, lon, g[0], g[1])) << g[0] << " " << g[1];
        EXPECT_EQ(lat, 0);
        EXPECT_EQ(lon, 0);
    }
    // The bounds themselves are inside.
    double a, b;
    EXPECT_TRUE(GeodeticToNztm(a, b, -22, 155));
    EXPECT_TRUE(GeodeticToNztm(a, b, -57, -205));
    EXPECT_TRUE(NztmToGeodetic(a, b, 3500000, 50000));
    EXPECT_TRUE(NztmToGeodetic(a, b, 7500000, 4000000));
}

TEST(Nztm, ProjectionConstants) {
    EXPECT_EQ(gNztmProjection.meridian, 3.0194196059501968);
    EXPECT_EQ(gNztmProjection.originArc, 0);
    TmProjection sphere;
    DefineTmProjection(sphere, 6371000, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(sphere.f, 0);  // inverse flattening 0 is a sphere, not a division by zero
    EXPECT_NEAR(MeridianArc(sphere, 1.0), 6371000.0, 1e-6);
    EXPECT_NEAR(FootPointLatitude(sphere, 6371000.0), 1.0, 1e-12);
}

}  // namespace
