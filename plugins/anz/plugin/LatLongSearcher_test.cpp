#include "plugins/anz/plugin/LatLongSearcher.h"

#include "common/text/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// A cell as its corner in integer steps from zero.
using Cell = std::pair<long, long>;

long Steps(double corner, double size) {
    return std::lround(corner / size);
}

// The coordinate of a cell nearest to the point on one axis: the point's own
// in its row or column; else the nearest edge of the interval the cell
// covers (a corner of 0 or more is its lower edge, a negative corner its
// upper edge).
double Nearest(double point, long pointSteps, long steps, double size) {
    if (steps == pointSteps)
        return point;
    const double corner = steps * size;
    return steps >= 0 ? std::clamp(point, corner, corner + size) : std::clamp(point, corner - size, corner);
}

// Every cell within range, by brute force over a square around the point.
std::set<Cell> BruteForce(double lat, double lon, unsigned decimals, unsigned metres) {
    const double size = std::pow(10.0, -static_cast<double>(decimals));
    const double range = metres / 1000.0;
    const long la = Steps(std::trunc(lat / size) * size, size), lo = Steps(std::trunc(lon / size) * size, size);
    std::set<Cell> cells = {{la, lo}};
    const long reach = 60;
    for (long i = la - reach; i <= la + reach; ++i)
        for (long j = lo - reach; j <= lo + reach; ++j)
            if (LatLongDist(lat, lon, Nearest(lat, la, i, size), Nearest(lon, lo, j, size)) < range)
                cells.insert({i, j});
    return cells;
}

}  // namespace

TEST(LatLongSearcher, FirstCellsOfTheSpiral) {
    LatLongSearcher s;
    s.FirstBox(-36.8485, 174.7633, 2, 1000);
    EXPECT_NEAR(-36.84, s.GetLatitude(), 1e-9);
    EXPECT_NEAR(174.76, s.GetLongitude(), 1e-9);
    EXPECT_DOUBLE_EQ(1.0, s.GetSearchRange());
    ASSERT_TRUE(s.NextBox());
    EXPECT_NEAR(174.75, s.GetLongitude(), 1e-9);  // west
    EXPECT_NEAR(-36.84, s.GetLatitude(), 1e-9);
    EXPECT_LT(s.DistanceOfPointToBox(), 1.0);
    ASSERT_TRUE(s.NextBox());
    EXPECT_NEAR(-36.83, s.GetLatitude(), 1e-9);  // north
    ASSERT_TRUE(s.NextBox());
    EXPECT_NEAR(174.76, s.GetLongitude(), 1e-9);  // east
    EXPECT_NEAR(-36.83, s.GetLatitude(), 1e-9);

    // A radius of 0: no cell qualifies; nine moves and five turns end the search.
    s.FirstBox(-36.8485, 174.7633, 2, 0);
    EXPECT_FALSE(s.NextBox());

    // Cut toward zero: a point just below zero lies in the cell with corner 0.
    s.FirstBox(-0.005, -0.005, 2, 100);
    EXPECT_DOUBLE_EQ(0.0, s.GetLatitude());
    EXPECT_DOUBLE_EQ(0.0, s.GetLongitude());
}

// The cells the spiral reports are exactly the cells within range.
TEST(LatLongSearcher, AgreesWithBruteForce) {
    struct Case {
        double lat, lon;
        unsigned decimals, metres;
    };
    const Case cases[] = {
        {-36.8485, 174.7633, 2, 3000}, {-33.8688, 151.2093, 3, 450}, {0.004, -0.007, 2, 2500},
        {51.5007, -0.1246, 2, 5000},   {-42.8821, 147.3272, 1, 30000}, {12.3456, 0.0005, 3, 777},
    };
    for (const Case& c : cases) {
        LatLongSearcher s;
        s.FirstBox(c.lat, c.lon, c.decimals, c.metres);
        const double size = std::pow(10.0, -static_cast<double>(c.decimals));
        std::set<Cell> found;
        auto record = [&] { found.insert({Steps(s.GetLatitude(), size), Steps(s.GetLongitude(), size)}); };
        record();  // the point's own cell
        int guard = 0;
        while (s.NextBox() && ++guard < 100000)
            record();
        std::set<Cell> expected = BruteForce(c.lat, c.lon, c.decimals, c.metres);
        EXPECT_EQ(expected, found) << c.lat << "," << c.lon;
    }
}
