// The seeded geocode files of polygon searches (see the header).

#include "plugins/anz/polygon/testlib/PolygonFixture.h"

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace polygonfixture {

namespace {

std::string Cell(const char* prefix, double lat, double lon, double size, double shift) {
    const long row = static_cast<long>(std::floor((-lat + shift) / size));
    const long column = static_cast<long>(std::floor((lon + shift) / size));
    return std::string(prefix) + std::to_string(row) + "_" + std::to_string(column);
}

}  // namespace

double DistanceMetres(double lat1, double lon1, double lat2, double lon2) {
    const double r = 6371000.0, d = M_PI / 180.0;
    const double a = std::sin((lat2 - lat1) * d / 2), b = std::sin((lon2 - lon1) * d / 2);
    const double h = a * a + std::cos(lat1 * d) * std::cos(lat2 * d) * b * b;
    return 2 * r * std::asin(std::sqrt(std::min(1.0, h)));
}

int InsideCircle(double latitude, double longitude, double metres, double pointLatitude, double pointLongitude) {
    const double d = DistanceMetres(latitude, longitude, pointLatitude, pointLongitude);
    return std::fabs(d - metres) < 1 ? -1 : d <= metres ? 1 : 0;
}

int InsidePolygon(const std::vector<std::pair<double, double>>& corners, double lat, double lon) {
    bool inside = false;
    double nearest = 1e18;
    const double mLat = 111195.0, mLon = 111195.0 * std::cos(lat * M_PI / 180);
    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const double yi = corners[i].first, xi = corners[i].second, yj = corners[j].first, xj = corners[j].second;
        if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi)
            inside = !inside;
        const double ax = (xi - lon) * mLon, ay = (yi - lat) * mLat, bx = (xj - lon) * mLon, by = (yj - lat) * mLat;
        const double dx = bx - ax, dy = by - ay;
        const double t = std::clamp(-(ax * dx + ay * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(ax + t * dx, ay + t * dy));
    }
    return nearest < 1 ? -1 : inside ? 1 : 0;
}

const TestSet& PolygonTestSet() {
    static const TestSet set = [] {
        TestSet s;
        s.arf = anztest::AmbrecAustralianSet(20000, 32).arf;
        s.fixture = WritePolygonFixture(s.arf, 32, true);
        return s;
    }();
    return set;
}

Fixture WritePolygonFixture(const std::string& arf, uint64_t seed, bool weights) {
    PafDb db;
    char error[256] = "";
    if (db.Open(arf.c_str(), 1, error, sizeof(error)) != 0)
        throw std::runtime_error("open " + arf + ": " + error);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> streetAt(-0.005, 0.005), pointAt(-0.0008, 0.0008);
    Fixture fixture;
    std::vector<anztest::GifRecord> points, groups, localities, population, area;
    const char* items[] = {"L1", "L2", "L3", "L4", "L5"};
    PafRec rec;
    for (long l = 1; l <= db.LocalityRecCount(); ++l) {
        if (db.ReadLocalityRec(l, rec) != 0)
            throw std::runtime_error("locality read");
        const LocalityRec loc = rec.Locality;
        const double lat0 = -33.0 - 0.012 * static_cast<double>((l - 1) % 40);
        const double lon0 = 151.0 + 0.012 * static_cast<double>((l - 1) / 40);
        double localityLat = 0, localityLon = 0;
        long localityPoints = 0;
        bool localityWhole = true;  // every point of the locality real
        std::vector<std::string> localityCodes;  // shared by all its points so far ("" when not)
        for (uint32_t g = loc.FirstGroupRecno; g < loc.EndGroupRecno; ++g) {
            if (db.ReadGroupRec(g, rec) != 0)
                throw std::runtime_error("group read");
            const GroupRec grp = rec.Group;
            double groupLat = 0, groupLon = 0;
            long groupPoints = 0;
            bool groupWhole = true;
            std::vector<std::string> groupCodes;
            const double streetLat = lat0 + streetAt(random), streetLon = lon0 + streetAt(random);
            for (uint32_t p = grp.FirstPointRecno; p < grp.EndPointRecno; ++p) {
                if (static_cast<long>(p) >= db.FirstFictitiousPoint()) {
                    groupWhole = false;
                    continue;
                }
                PointValues v;
                v.record = static_cast<int>(p);
                v.latitudeText = anztest::Coordinate(streetLat + pointAt(random));
                v.longitudeText = anztest::Coordinate(streetLon + pointAt(random));
                v.latitude = std::strtod(v.latitudeText.c_str(), nullptr);
                v.longitude = std::strtod(v.longitudeText.c_str(), nullptr);
                v.reliability = "1";
                v.mb = Cell("MB", v.latitude, v.longitude, 0.002, 0);
                v.region1 = Cell("RA", v.latitude, v.longitude, 0.01, 0);
                v.region2 = Cell("RB", v.latitude, v.longitude, 0.01, 0.005);
                const int n = static_cast<int>(random() % 4);
                const int first = static_cast<int>(random() % 5);
                for (int i = 0; i < n; ++i)
                    v.list += std::string(i ? ";" : "") + items[(first + i) % 5];
                PafRec full;
                if (db.ReadFullRec(static_cast<long>(p), full) != 0)
                    throw std::runtime_error("point read");
                v.dpid = full.Point.Dpid;
                groupLat += v.latitude;
                groupLon += v.longitude;
                ++groupPoints;
                const std::vector<std::string> codes = {v.mb, v.region1, v.region2};
                if (groupPoints == 1)
                    groupCodes = codes;
                for (size_t i = 0; i < codes.size(); ++i)
                    if (groupCodes[i] != codes[i])
                        groupCodes[i].clear();
                MeshBlock& block = fixture.meshBlocks[v.mb];
                ++block.points;
                points.push_back({v.record,
                                  {v.latitudeText, v.longitudeText, v.reliability, v.mb, v.region1, v.region2, v.list}});
                fixture.points.push_back(v);
            }
            if (!groupWhole || !groupPoints)
                localityWhole = false;
            if (groupPoints) {
                // Codes at street level only when every point of the street shares them.
                if (!groupWhole)
                    groupCodes.assign(3, "");
                if (localityPoints == 0)
                    localityCodes = groupCodes;
                for (size_t i = 0; i < 3; ++i)
                    if (localityCodes[i] != groupCodes[i])
                        localityCodes[i].clear();
                groups.push_back({static_cast<int>(g),
                                  {anztest::Coordinate(groupLat / static_cast<double>(groupPoints)),
                                   anztest::Coordinate(groupLon / static_cast<double>(groupPoints)), "4",
                                   groupCodes[0], groupCodes[1], groupCodes[2], std::to_string(grp.FirstPointRecno),
                                   std::to_string(grp.EndPointRecno)}});
                localityLat += groupLat;
                localityLon += groupLon;
                localityPoints += groupPoints;
            }
        }
        if (localityPoints) {
            if (!localityWhole)
                localityCodes.assign(3, "");
            localities.push_back({static_cast<int>(l),
                                  {anztest::Coordinate(localityLat / static_cast<double>(localityPoints)),
                                   anztest::Coordinate(localityLon / static_cast<double>(localityPoints)), "5",
                                   localityCodes[0], localityCodes[1], localityCodes[2],
                                   std::to_string(loc.FirstGroupRecno), std::to_string(loc.EndGroupRecno)}});
        }
    }
    char crc[16];
    std::snprintf(crc, sizeof(crc), "%x", db.GetPafVersion().fileCrcs[ArfGroupDb]);
    const std::string crcLine = std::string("MetaData:_CrcGroupDb_=") + crc;
    anztest::WriteGif(arf, "G", "Latitude+Longitude+Reliability;MB_CODE;REGION1;REGION2;LIST", 3,
                      {crcLine, "Spec:ListDelimiter=;"}, points);
    anztest::WriteGif(arf, "G_G", "Latitude+Longitude+Reliability;MB_CODE;REGION1;REGION2;FirstPoint;EndPoint", 2,
                      {crcLine}, groups);
    anztest::WriteGif(arf, "G_L", "Latitude+Longitude+Reliability;MB_CODE;REGION1;REGION2;FirstGroup;EndGroup", 1,
                      {crcLine}, localities);
    if (weights) {
        for (auto& [code, block] : fixture.meshBlocks) {
            block.population = 10 + static_cast<long long>(random() % 500);
            block.area = 1000 + static_cast<long long>(random() % 90000);
        }
        for (const PointValues& v : fixture.points) {
            const MeshBlock& block = fixture.meshBlocks[v.mb];
            const std::string count = std::to_string(block.points);
            population.push_back({v.record, {v.mb, std::to_string(block.population), count}});
            area.push_back({v.record, {v.mb, std::to_string(block.area), count}});
        }
        anztest::WriteGif(arf, "POP", "MB_CODE;Population;MB_CODE_Count", 3, {crcLine}, population);
        anztest::WriteGif(arf, "AREA", "MB_CODE;AREA;MB_CODE_Count", 3, {crcLine}, area);
    }
    return fixture;
}

}  // namespace polygonfixture
