#pragma once

// Geocode files of the libvarley stand-in for polygon searches over a built
// Australian set, made from a seed:
//   - "G" (with "G_G" and "G_L"): every real point near its street, and each
//     street somewhere in its locality's square (0.01 degrees, localities
//     0.012 degrees apart); streets and localities at the mean of their
//     points; the point file also holds a mesh block "MB_CODE" (a 0.002
//     degree grid), two region codes ("REGION1" a 0.01 degree grid of whole
//     mesh blocks, "REGION2" the same grid shifted by 0.005 degrees, which
//     cuts mesh blocks in two) and "LIST", zero to three items joined by ";"
//     (the file's list delimiter); streets and localities hold a code only
//     when all their points share it, and the records below them
//     ("FirstPoint"/"EndPoint", "FirstGroup"/"EndGroup") for the stand-in's
//     look-ups by value;
//   - with weights: "POP" and "AREA", point files of "MB_CODE", "Population"
//     or "AREA", and "MB_CODE_Count" (the mesh block's number of points).
// The values are returned for brute-force comparisons.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace polygonfixture {

struct PointValues {
    int record = 0;
    unsigned long long dpid = 0;
    double latitude = 0, longitude = 0;  // as the texts read
    std::string latitudeText, longitudeText, reliability, mb, region1, region2, list;
};

struct MeshBlock {
    long long population = 0, area = 0;
    int points = 0;
};

struct Fixture {
    std::vector<PointValues> points;  // the real points, by record number
    std::map<std::string, MeshBlock> meshBlocks;
};

Fixture WritePolygonFixture(const std::string& arf, uint64_t seed, bool weights);

// The tests' set: a built Australian set of 20,000 points with its fixture
// (without weights), made once per process.
struct TestSet {
    std::string arf;
    Fixture fixture;
};
const TestSet& PolygonTestSet();

// The distance in metres of the stand-in's radius look-ups.
double DistanceMetres(double lat1, double lon1, double lat2, double lon2);

// Where a point lies for a brute-force comparison: 1 inside, 0 outside, -1
// within a metre of the edge. A circle by the stand-in's distance; a polygon
// of latitude, longitude corners by the even-odd rule, its edges measured flat.
int InsideCircle(double latitude, double longitude, double metres, double pointLatitude, double pointLongitude);
int InsidePolygon(const std::vector<std::pair<double, double>>& corners, double latitude, double longitude);

}  // namespace polygonfixture
