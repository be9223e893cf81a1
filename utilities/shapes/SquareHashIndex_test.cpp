// The square hash index over a shape file: keys of the squares a box covers,
// building, and searching points.

#include "utilities/shapes/SquareHashIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "datafiles/testlib/HashIndexProbe.h"
#include "utilities/shapes/ShapeTestSupport.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

using namespace shapetest;

namespace {

TEST(SquareHashIndex, KeysOfTheSquaresABoxCovers) {
    TestScratch scratch;
    // At precision 1: columns 1500-1502 and rows -331..-330; and a box inside
    // column 0 (between longitudes 0 and 0.1), which is indexed too.
    ShapeFileShape a = Polygon({Square(150.05, -33.05, 150.25, -32.95)});
    ShapeFileShape zero = Polygon({Square(0.01, 5.01, 0.05, 5.05)});
    ShapeFileShape null;
    EXPECT_EQ(CountIndexSquares(a, 10), 6);
    EXPECT_EQ(CountIndexSquares(zero, 10), 1);
    EXPECT_EQ(CountIndexSquares(null, 10), 0);
    std::string path = scratch.Path("keys.hin");
    {
        HashIndex index;
        ASSERT_EQ(index.BeginCreate(path.c_str(), 10, 7), 0);
        ASSERT_EQ(IndexShapeSquares(a, index, 10, 3), 0);
        ASSERT_EQ(IndexShapeSquares(zero, index, 10, 4), 0);
        ASSERT_EQ(IndexShapeSquares(null, index, 10, 5), 0);
        ASSERT_EQ(index.EndCreate("", 1, 0, nullptr, 0), 0);
    }
    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0);
    HashIndex index;
    ASSERT_EQ(index.BeginRead(file, 255), 0);
    EXPECT_EQ(index.KeyCount(), 7u);
    for (const char* key : {"-331,1500", "-331,1501", "-331,1502", "-330,1500", "-330,1501", "-330,1502"})
        EXPECT_TRUE(ProbeMeets(index, key, 3)) << key;
    EXPECT_TRUE(ProbeMeets(index, "50,0", 4));
}

TEST(SquareHashIndex, BuildAndSearchTheRegions) {
    TestScratch scratch;
    std::string base = CopySet("regions", scratch.Dir());
    ShapeFileReader reader;
    std::string error;
    ASSERT_EQ(reader.Open(base, error, OpenPafType_Disk), 0) << error;
    std::string path = base + ".hin";
    ASSERT_EQ(CreateSquareHashIndex(reader, path.c_str(), 1), 0);
    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0);
    HashIndex index;
    ASSERT_EQ(index.BeginRead(file, 255), 0);
    EXPECT_EQ(ExtractMultibitFlag<unsigned long long>(index.GetFlags(), 7), 1ull);
    const struct {
        double lat, lon;
        int record;
    } cases[] = {
        {-33.5, 150.5, 0},   // the holed square
        {-33.0, 151.0, -1},  // in its hole
        {-33.25, 154.25, 1}, // the two-part shape's second part
        {-33.0, 152.2, 3},   // only in the overlapping square
        {-20.0, 151.0, -1},  // a square without keys
        {-33.9, 150.1, 0},   // on a square's bottom-left corner: that square
        {-32.5, 153.25, 1},  // on a polygon's top edge: the row above
    };
    for (const auto& c : cases) {
        int record = 99;
        EXPECT_EQ(SearchSquareHashIndex(index, reader, record, c.lat, c.lon), 0);
        EXPECT_EQ(record, c.record) << c.lat << "," << c.lon;
    }
    // Not a polygon file, or a zero-area box with automatic precision: nothing built.
    ShapeFileReader points;
    ASSERT_EQ(points.Open(Fixture("points"), error, OpenPafType_Disk), 0);
    std::string none = scratch.Path("none.hin");
    EXPECT_EQ(CreateSquareHashIndex(points, none.c_str(), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(none));
}

// A record whose box lies far outside the file's box is damaged: refused at
// once (it would have made a key for every square between), nothing written.
TEST(SquareHashIndex, RecordBoxOutsideTheFileBoxIsRefused) {
    TestScratch scratch;
    std::string base = scratch.Path("outside");
    ASSERT_TRUE(shapewriter::WritePolygons(
        base, {{{shapewriter::Rectangle(150, -34, 150.5, -33.5)}}, {{shapewriter::Rectangle(150.5, -34, 151, -33.5)}}},
        {{"NAME", 4}}, {{"A"}, {"B"}}));
    // The second record's box claims to reach 30 degrees further west.
    ShapeFileReader good;
    std::string error;
    ASSERT_EQ(good.Open(base, error, OpenPafType_Disk), 0) << error;
    std::string hin = base + ".hin";
    ASSERT_EQ(CreateSquareHashIndex(good, hin.c_str(), 2), 0);
    std::filesystem::remove(hin);
    good.Close();
    const long second = 100 + 8 + 4 + 32 + 4 + 4 + 4 + 5 * 16;  // the second record's box
    std::string west;
    shapewriter::PutDouble(west, 120.5);
    Patch(base + ".shp", second + 8 + 4, west);  // its Xmin
    ShapeFileReader bad;
    ASSERT_EQ(bad.Open(base, error, OpenPafType_Disk), 0) << error;
    EXPECT_EQ(CreateSquareHashIndex(bad, hin.c_str(), 2), ERR_SHAPEFILE_BOX_OUTSIDE);
    EXPECT_FALSE(std::filesystem::exists(hin));
    EXPECT_EQ(ShapeFileErrorText(ERR_SHAPEFILE_BOX_OUTSIDE, ""), "ERR_SHAPEFILE_BOX_OUTSIDE");
}

}  // namespace
