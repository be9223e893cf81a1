// The shape searcher against a brute-force point-in-polygon test over every
// shape, through the square index and through the grid.

#include "builder/shapes/ShapeFileSearcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/shapes/ShapeFileIndex.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

// Every shape holding the point, by testing each one.
std::vector<int> BruteForce(const ShapeFileReader& reader, double lat, double lon) {
    // Shape numbers come out in ascending order, so a searcher's list, which is in the order
    // found, has to be sorted before it is compared with this one.
    std::vector<int> out;
    for (int i = 0; i < reader.RecordCount(); ++i) {
        ShapeFileShape shape;
        EXPECT_EQ(0, reader.ReadShape(i, shape, false));
        // Deleted records are left out even when their polygon holds the point, so a searcher that
        // reports one fails the comparison.
        if (!reader.IsDeleted(i) && shape.IsPointInShape(lat, lon)) out.push_back(i);
    }
    return out;
}

void BuildHashIndex(const std::string& shp) {
    // Captured stderr text is dropped to keep the test output readable. The check below is an
    // EXPECT, so a failed build still reaches the line that ends the capture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, CreateShapeFileHashIndexForFile(shp));
    testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(ShapeFileSearcher, SquareKeys) {
    // Keys round down, not towards zero: -33.8675 * 1000 is -33867.5 and gives -33868, while
    // 151206.9 gives 151206.
    EXPECT_EQ("-33868,151206", ShapeFileSearcher::SquareKey(1000, -33.8675, 151.2069));
    // Squares on the two sides of zero stay apart: 0.4 falls in square 0 and -0.4 in square -1.
    EXPECT_EQ("0,-1", ShapeFileSearcher::SquareKey(1000, 0.0004, -0.0004));
    // Negative zero must print as "0", or one square would have two keys.
    EXPECT_EQ("0,0", ShapeFileSearcher::SquareKey(100, -0.0, 0.0));
    EXPECT_EQ("-1,1000000001", ShapeFileSearcher::SquareKey(10000000, -0.00000001, 100.00000015));
}

// Random points over generated shapes (holes, two parts, overlaps): the
// square index finds exactly the shapes the brute force finds, the last as
// the shape number; the grid finds a subset with the first, and only the
// shape it knows when it lists fewer.
TEST(ShapeFileSearcher, AgreesWithBruteForce) {
    BuilderScratch scratch;
    ASSERT_TRUE(shapewriter::WriteGenerated("hash", 60, 150, -34, 2, 2));
    // Both sets are made with the same arguments, and the test relies on them holding the same
    // shapes: the brute force runs over "hash" alone and is the yardstick for all three searchers.
    ASSERT_TRUE(shapewriter::WriteGenerated("grid", 60, 150, -34, 2, 2));
    BuildHashIndex("hash.shp");
    BuildHashIndex("grid.shp");
    CreateGridOnShapeOptions options;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Only grid.shp gets a grid, so hash.shp falls back to its square index with hashOnly 0, and
    // grid.shp can be opened both ways.
    ASSERT_EQ(0, CreateGridOnShape("grid.shp", options));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    ShapeFileSearcher hash, grid, gridHashOnly;
    std::string error;
    ASSERT_EQ(0, hash.Open("hash.shp", OpenPafType_Mapped, error, 0)) << error;
    ASSERT_EQ(0, grid.Open("grid.shp", OpenPafType_Mapped, error, 0)) << error;
    ASSERT_EQ(0, gridHashOnly.Open("grid.shp", OpenPafType_Disk, error, 1)) << error;
    EXPECT_FALSE(hash.GridMode());
    EXPECT_TRUE(grid.GridMode());
    EXPECT_FALSE(gridHashOnly.GridMode());
    EXPECT_STREQ("hash.shp", hash.SearcherFileName());

    // The fixed seed repeats the same points on each run, so a failure can be reproduced.
    std::mt19937 rng(11);
    // The range reaches 0.1 beyond the box on each side, so that some points fall outside it.
    std::uniform_real_distribution<double> lat(hash.MinY() - 0.1, hash.MaxY() + 0.1),
        lon(hash.MinX() - 0.1, hash.MaxX() + 0.1);
    long several = 0, outside = 0;
    for (int i = 0; i < 3000; ++i) {
        const double y = lat(rng), x = lon(rng);
        const std::vector<int> expected = BruteForce(hash, y, x);
        several += expected.size() > 1;
        outside += (x < hash.MinX() || x > hash.MaxX() || y < hash.MinY() || y > hash.MaxY());
        for (ShapeFileSearcher* s : {&hash, &gridHashOnly}) {
            // The stale 7 and 99 show that Search resets both outputs, also when nothing is found.
            int shape = 7;
            std::vector<int> all{99};
            ASSERT_EQ(0, s->Search(shape, &all, y, x));
            std::vector<int> sorted = all;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(expected, sorted) << y << "," << x;
            EXPECT_EQ(all.empty() ? -1 : all.back(), shape);
            // Without a list, which of several overlapping shapes is named is left open; it only
            // has to be one of the expected ones.
            ASSERT_EQ(0, s->Search(shape, nullptr, y, x));
            EXPECT_EQ(expected.empty(), shape == -1);
            EXPECT_TRUE(shape == -1 || std::count(expected.begin(), expected.end(), shape));
        }
        int shape = 7;
        std::vector<int> all{99};
        ASSERT_EQ(0, grid.Search(shape, &all, y, x));
        EXPECT_EQ(expected.empty(), all.empty()) << y << "," << x;
        for (int n : all) EXPECT_TRUE(std::count(expected.begin(), expected.end(), n)) << y << "," << x;
        EXPECT_TRUE(all.size() == expected.size() || all.size() == 1) << y << "," << x;
        EXPECT_EQ(all.empty() ? -1 : all.front(), shape);
    }
    // Guards the test itself: without overlaps or outside points in the sample, the checks above
    // would prove little.
    EXPECT_GT(several, 0);
    EXPECT_GT(outside, 0);
}

// Two overlapping squares: the square index lists both and names the last;
// a point outside the file's box is not searched; a missing index fails Open.
TEST(ShapeFileSearcher, OverlapsOutsidePointsAndMissingIndex) {
    BuilderScratch scratch;
    using shapewriter::Rectangle;
    ASSERT_TRUE(shapewriter::WritePolygons("two", {{{Rectangle(150, -34, 152, -32)}}, {{Rectangle(151, -34, 153, -32)}}},
                                           {{"NAME", 4}}, {{"A"}, {"B"}}));
    ShapeFileSearcher missing;
    std::string error;
    // Must run before the index is built: the shape file is there, but neither index is.
    EXPECT_NE(0, missing.Open("two.shp", OpenPafType_Disk, error, 0));
    EXPECT_FALSE(error.empty());

    BuildHashIndex("two.shp");
    ShapeFileSearcher s;
    ASSERT_EQ(0, s.Open("two.shp", OpenPafType_Mapped, error, 0)) << error;
    int shape = 0;
    std::vector<int> all;
    // Longitude 151.5 lies in both squares, which span 150 to 152 and 151 to 153.
    ASSERT_EQ(0, s.Search(shape, &all, -33, 151.5));
    std::vector<int> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<int>{0, 1}), sorted);
    EXPECT_EQ(all.back(), shape);
    const std::string* text = nullptr;
    ASSERT_EQ(0, s.ReadCachedAttribute(1, 0, text));
    EXPECT_EQ("B", *text);
    // One point west of the box, one north of it, one far beyond any coordinate, and a NaN. Each
    // is a successful search that finds nothing, not an error.
    for (auto [y, x] : {std::pair{-33.0, 149.0}, {-31.0, 151.0}, {360.0, 360.0}, {NAN, 151.0}}) {
        all = {5};
        EXPECT_EQ(0, s.Search(shape, &all, y, x));
        EXPECT_EQ(-1, shape);
        EXPECT_TRUE(all.empty());
    }
}
