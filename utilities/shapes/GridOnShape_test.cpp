// The grid index over shape files: building over the fixtures and generated
// polygons, searching, and opening damaged index files.

#include "utilities/shapes/GridOnShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "utilities/shapes/ShapeTestSupport.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

using namespace shapetest;

namespace {

struct Found {
    int inside = 0;
    std::vector<int> candidates;
};

// The search of the file and the search through decoded columns: the same
// code, shape and candidates.
int BothSearches(const GridOnShapeFile& grid, double lat, double lon, int& inside, std::vector<int>& candidates) {
    const int rc = grid.Search(lat, lon, inside, candidates);
    GridSearchCache cache;
    int cachedInside = -1;
    std::vector<int> cached{-1};
    for (int pass = 0; pass < 2; ++pass) {  // the column decoded, then reused
        EXPECT_EQ(cache.Search(grid, lat, lon, cachedInside, cached), rc) << lat << "," << lon;
        if (rc != 0) continue;
        EXPECT_EQ(cachedInside, inside) << lat << "," << lon;
        EXPECT_EQ(cached, candidates) << lat << "," << lon;
    }
    return rc;
}

Found Search(const GridOnShapeFile& grid, double lat, double lon) {
    Found f;
    EXPECT_EQ(BothSearches(grid, lat, lon, f.inside, f.candidates), 0) << lat << "," << lon;
    return f;
}

CreateGridOnShapeOptions Precision(int p) {
    CreateGridOnShapeOptions o;
    o.iPrecision = p;
    return o;
}

TEST(GridOnShape, BuildsAndSearchesTheRegions) {
    TestScratch scratch;
    std::string base = CopySet("regions", scratch.Dir());
    ASSERT_EQ(CreateGridOnShape(base + ".shp", Precision(1)), 0);
    GridOnShapeFile grid;
    std::string error;
    ASSERT_EQ(grid.Open((base + ".gos").c_str(), error, OpenPafType_Disk), 0) << error;
    EXPECT_EQ(grid.Precision(), 1);
    EXPECT_EQ(grid.FirstColumn(), 1500);
    EXPECT_EQ(grid.ColumnCount(), 46);

    Found f = Search(grid, -33.45, 150.55);  // a square wholly inside the holed square
    EXPECT_EQ(f.inside, 1);
    EXPECT_TRUE(f.candidates.empty());
    f = Search(grid, -33.95, 150.55);  // on its bottom edge's row
    EXPECT_EQ(f.inside, 0);
    EXPECT_EQ(f.candidates, std::vector<int>{1});
    f = Search(grid, -33.0, 151.0);  // the hole's inner rows
    EXPECT_EQ(f.inside, 0);
    EXPECT_TRUE(f.candidates.empty());
    f = Search(grid, -33.15, 151.05);  // the hole's boundary row
    EXPECT_EQ(f.candidates, std::vector<int>{1});
    f = Search(grid, -33.0, 151.85);  // where the overlap would be inside both: a list
    EXPECT_EQ(f.inside, 0);
    EXPECT_EQ(f.candidates, (std::vector<int>{1, 4}));
    f = Search(grid, -33.25, 154.25);  // the second part of the two-part shape
    EXPECT_EQ(f.inside + (f.candidates.empty() ? 0 : f.candidates[0]), 2);
    for (auto [lat, lon] : {std::pair{-33.0, 149.0}, {-33.0, 155.0}, {-40.0, 151.0}}) {
        f = Search(grid, lat, lon);  // west, east, and a row of no range
        EXPECT_EQ(f.inside, 0);
        EXPECT_TRUE(f.candidates.empty());
    }
    // Columns 1501 to 1507 cross only the holed square's two edges: they share one data block.
    EXPECT_EQ(grid.ColumnOffset(1), grid.ColumnOffset(2));
    EXPECT_EQ(grid.ColumnOffset(2), grid.ColumnOffset(7));
    EXPECT_NE(grid.ColumnOffset(7), grid.ColumnOffset(8));

    std::ostringstream info;
    EXPECT_EQ(grid.ShowInfo(info, false), 0);
    EXPECT_NE(info.str().find("Precision: 1\nLongitude range: [150, 154.6]\n"), std::string::npos) << info.str();
    EXPECT_NE(info.str().find("Coordinates very well indexed: "), std::string::npos);
    std::ostringstream column;
    EXPECT_EQ(grid.DebugAColumn(column, 151.85), 0);
    EXPECT_NE(column.str().find("Longitude of 151.85 gives column 18\nThere are "), std::string::npos)
        << column.str();
    EXPECT_NE(column.str().find("List of shapes:\n1\n4\n0\n"), std::string::npos) << column.str();
    std::ostringstream out;
    EXPECT_EQ(grid.DebugAColumn(out, 140), 0);
    EXPECT_NE(out.str().find(" Column -100 is out of range [0,46]"), std::string::npos) << out.str();
}

// Searches the index at random points of the file's box: it never misses a
// polygon that holds a point, and an 'inside' answer always holds it. Counts
// the 'inside' answers and the lists of several candidates.
void ExpectAgreesWithTheShapes(const std::string& base, int points, int& insides, int& lists) {
    ShapeFileReader reader;
    GridOnShapeFile grid;
    std::string error;
    ASSERT_EQ(reader.Open(base, error, OpenPafType_Disk), 0) << error;
    ASSERT_EQ(reader.LoadShapesIntoMemory(), 0);
    ASSERT_EQ(grid.Open((base + ".gos").c_str(), error, OpenPafType_Mapped), 0) << error;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> lon(reader.MinX(), reader.MaxX()), lat(reader.MinY(), reader.MaxY());
    insides = lists = 0;
    for (int i = 0; i < points; ++i) {
        double y = lat(rng), x = lon(rng);
        Found f = Search(grid, y, x);
        if (f.inside) {
            ++insides;
            EXPECT_TRUE(reader.ReadShape(f.inside - 1).IsPointInShape(y, x));
        }
        if (f.candidates.size() > 1) ++lists;
        EXPECT_TRUE(std::is_sorted(f.candidates.begin(), f.candidates.end()));
        for (int r = 0; r < reader.RecordCount(); ++r) {
            if (!reader.ReadShape(r).IsPointInShape(y, x)) continue;
            bool listed = f.inside == r + 1 ||
                          std::find(f.candidates.begin(), f.candidates.end(), r + 1) != f.candidates.end();
            EXPECT_TRUE(listed) << "shape " << r + 1 << " at " << y << "," << x;
        }
    }
}

// Over generated polygons with holes, parts and overlaps.
TEST(GridOnShape, NeverMissesAPolygonOverGeneratedShapes) {
    TestScratch scratch;
    std::string base = scratch.Path("gen");
    ASSERT_TRUE(shapewriter::WriteGenerated(base, 300, 140, -38, 3, 2));
    ASSERT_EQ(CreateGridOnShape(base, Precision(2)), 0);
    int insides = 0, lists = 0;
    ExpectAgreesWithTheShapes(base, 4000, insides, lists);
    EXPECT_GT(insides, 100);
    EXPECT_GT(lists, 10);
}

// A lone ring is an outer ring whichever way it runs (the shape test says
// inside for points in a counter-clockwise one too): the index finds the
// points of every column of it, not only near its western edge. The rings
// of a shape of several keep their orientation: the hole stays empty.
TEST(GridOnShape, LoneRingOfEitherOrientationIsOuter) {
    using namespace shapewriter;
    TestScratch scratch;
    std::string base = scratch.Path("rings");
    std::mt19937 rng(11);
    Ring ccwBlob = Blob(rng, 146, -36, 0.3, 0.8, 16);
    std::reverse(ccwBlob.points.begin(), ccwBlob.points.end());
    std::vector<shapewriter::Polygon> polygons = {
        {{Rectangle(140, -38, 142, -36, false)}},                             // counter-clockwise
        {{Rectangle(142.5, -38, 144.5, -36, true)}},                          // clockwise
        {{ccwBlob}},                                                           // concave, counter-clockwise
        {{Rectangle(140, -35, 144, -33, true), Rectangle(141, -34.5, 143, -33.5, false)}},  // with a hole
    };
    ASSERT_TRUE(WritePolygons(base, polygons, {{"NAME", 4}}, {{"A"}, {"B"}, {"C"}, {"D"}}));
    ASSERT_EQ(CreateGridOnShape(base, Precision(1)), 0);
    int insides = 0, lists = 0;
    ExpectAgreesWithTheShapes(base, 3000, insides, lists);
    EXPECT_GT(insides, 500);
    GridOnShapeFile grid;
    std::string error;
    ASSERT_EQ(grid.Open((base + ".gos").c_str(), error, OpenPafType_Disk), 0) << error;
    for (double lon : {140.15, 140.95, 141.85})  // west, middle and east of the first
        EXPECT_EQ(Search(grid, -37.05, lon).inside, 1) << lon;
    Found hole = Search(grid, -34.05, 142.05);
    EXPECT_EQ(hole.inside, 0);
    EXPECT_TRUE(hole.candidates.empty());
}

TEST(GridOnShape, BuildRefusalsAndPrecision) {
    TestScratch scratch;
    std::string regions = CopySet("regions", scratch.Dir());
    std::string points = CopySet("points", scratch.Dir());
    EXPECT_EQ(CreateGridOnShape(points, Precision(1)), ERR_GRIDSHAPE_NOT_POLYGON);
    // One degree of longitude at precision 0 is a single column.
    std::string narrow = scratch.Path("narrow");
    ASSERT_TRUE(shapewriter::WritePolygons(narrow, {{{shapewriter::Rectangle(150.1, -33.9, 150.8, -33.1)}}},
                                           {{"NAME", 4}}, {{"a"}}));
    EXPECT_EQ(CreateGridOnShape(narrow, Precision(0)), ERR_GRIDSHAPE_TOO_FEW_COLUMNS);
    EXPECT_EQ(CreateGridOnShape(narrow, Precision(1)), 0);
    // A header box of zero area builds nothing with automatic precision.
    std::string flat = scratch.Path("flat");
    ASSERT_TRUE(shapewriter::WritePolygons(flat, {{{shapewriter::Rectangle(150, -33, 151, -33)}}}, {{"NAME", 4}},
                                           {{"a"}}));
    EXPECT_EQ(CreateGridOnShape(flat, Precision(-1)), 0);
    EXPECT_FALSE(std::filesystem::exists(flat + ".gos"));

    testing::internal::CaptureStderr();
    CreateGridOnShapeOptions o = Precision(1);
    o.sFilter = "NAME";
    EXPECT_EQ(CreateGridOnShape(regions, o), ERR_GRIDSHAPE_INVALID_FILTER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid filter: 'NAME'\n");
    o.sFilter = "NAME=Nobody";
    EXPECT_EQ(CreateGridOnShape(regions, o), ERR_GRIDSHAPE_NOTHING_PASSED);
    EXPECT_FALSE(std::filesystem::exists(regions + ".gos"));
    o.sFilter = "NAME=Overlap";
    ASSERT_EQ(CreateGridOnShape(regions, o), 0);
    GridOnShapeFile grid;
    std::string error;
    ASSERT_EQ(grid.Open((regions + ".gos").c_str(), error, OpenPafType_Disk), 0);
    Found f = Search(grid, -33.0, 151.85);  // only the overlapping square was indexed
    EXPECT_EQ(f.inside, 4);
    grid.Close();
    o = Precision(1);
    o.sSelectionField = "CODE";
    o.oAcceptedValues = {"101"};
    ASSERT_EQ(CreateGridOnShape(regions, o), 0);
    ASSERT_EQ(grid.Open((regions + ".gos").c_str(), error, OpenPafType_Disk), 0);
    f = Search(grid, -33.0, 151.85);
    EXPECT_EQ(f.inside, 1);
    // Nothing is left behind but the index.
    for (const auto& e : std::filesystem::directory_iterator(scratch.Dir()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();

    // Automatic precision: 10000 records over one square degree give 2, plus
    // one gives 3, and it never goes above 4.
    std::string many = scratch.Path("many");
    std::vector<shapewriter::Polygon> polygons(10000);
    polygons[0].rings.push_back(shapewriter::Rectangle(150, -34, 151, -33));
    ASSERT_TRUE(shapewriter::WritePolygons(many, polygons, {{"NAME", 1}}, std::vector<std::vector<std::string>>(10000)));
    ShapeFileReader reader;
    ASSERT_EQ(reader.Open(many, error, OpenPafType_Disk), 0);
    EXPECT_EQ(GridPrecisionFor(reader, -1), 2);
    EXPECT_EQ(GridPrecisionFor(reader, -2), 3);
    EXPECT_EQ(GridPrecisionFor(reader, 7), 2);
    EXPECT_EQ(GridPrecisionFor(reader, 0), 0);
    ASSERT_EQ(reader.Open(narrow, error, OpenPafType_Disk), 0);  // one record over 0.56 square degrees
    EXPECT_EQ(GridPrecisionFor(reader, -2), 1);
}

TEST(GridOnShape, ColumnMarkingAndLists) {
    // An outer ring traced 'L' below and 'U' above: the rows between are
    // inside; a second shape's stretch there makes them candidates of both.
    std::vector<TraceMarking> list = {
        {1, 'U', 8, 9}, {1, 'L', 2, 3}, {2, 'P', 5, 5},
    };
    std::vector<PerSquareMarking> squares;
    int firstRow = 0;
    MarkColumn(list, squares, firstRow);
    EXPECT_EQ(firstRow, 2);
    ASSERT_EQ(squares.size(), 8u);
    std::vector<RangeMarking> ranges = MakeRanges(squares, firstRow);
    std::vector<RangeMarking> want = {
        {'P', 2, 3, 0, {1}}, {'I', 4, 4, 1, {}}, {'P', 5, 5, 0, {1, 2}}, {'I', 6, 7, 1, {}}, {'P', 8, 9, 0, {1}},
    };
    EXPECT_TRUE(ranges == want);
    // A hole (traced the other way round) leaves its inner rows empty.
    std::vector<TraceMarking> holed = {{1, 'L', 0, 0}, {1, 'U', 2, 2}, {1, 'L', 6, 6}, {1, 'U', 9, 9}};
    MarkColumn(holed, squares, firstRow);
    ranges = MakeRanges(squares, firstRow);
    want = {{'P', 0, 0, 0, {1}}, {'I', 1, 1, 1, {}}, {'P', 2, 2, 0, {1}}, {' ', 3, 5, 0, {}},
            {'P', 6, 6, 0, {1}}, {'I', 7, 8, 1, {}}, {'P', 9, 9, 0, {1}}};
    EXPECT_TRUE(ranges == want);

    std::vector<int> area;
    EXPECT_EQ(FindOrAddList(area, {3, 5, 7}), 0u);
    EXPECT_EQ(FindOrAddList(area, {5, 7}), 1u);  // the tail of the first list
    EXPECT_EQ(FindOrAddList(area, {3, 5}), 4u);  // not followed by 0: appended
    EXPECT_EQ(area, (std::vector<int>{3, 5, 7, 0, 3, 5, 0}));
}

// Damaged index files: each header change and the code that opening or
// searching gives.
TEST(GridOnShape, DamagedIndexFilesGiveTheirCodes) {
    TestScratch scratch;
    std::string base = CopySet("regions", scratch.Dir());
    ASSERT_EQ(CreateGridOnShape(base, Precision(1)), 0);
    const std::string good = TestScratch::ReadAll(base + ".gos");
    ASSERT_GT(good.size(), 300u);
    GridOnShapeFile probe;
    std::string error;
    ASSERT_EQ(probe.Open((base + ".gos").c_str(), error, OpenPafType_Disk), 0);
    const long column18 = probe.ColumnOffset(18);  // holds an 'L' list
    probe.Close();
    const long entries18 = column18 + 4;
    // Entries of R = 2, S = 1: 6 bytes each.
    const struct {
        const char* what;
        long offset;
        std::string bytes;
        int openCode, searchCode;
    } cases[] = {
        {"tag", 0, "X", ERR_GRIDSHAPE_TAG, 0},
        {"precision", 20, "\x05", ERR_GRIDSHAPE_PRECISION, 0},
        {"table offset", 28, BE32(40), ERR_GRIDSHAPE_TABLE_OFFSET, 0},
        {"column count", 32, BE32(0), ERR_GRIDSHAPE_COLUMN_COUNT, 0},
        {"huge column count", 32, BE32(0x40000000), ERR_GRIDSHAPE_DATA_OFFSET, 0},
        {"row bytes", 40, "\x05", ERR_GRIDSHAPE_ROW_BYTES, 0},
        {"shape bytes", 41, std::string(1, '\0'), ERR_GRIDSHAPE_SHAPE_BYTES, 0},
        {"data offset", 36, BE32(100), ERR_GRIDSHAPE_DATA_OFFSET, 0},
        {"data offset past the end", 36, BE32(0x7FFFFF00), ERR_GRIDSHAPE_COLUMN_OFFSET, 0},
        {"column offset", 44 + 4 * 18, BE32(0x00FFFFFF), ERR_GRIDSHAPE_COLUMN_OFFSET, 0},
        {"range count", column18, BE32(0x10000000), 0, ERR_GRIDSHAPE_READ_COLUMN},
    };
    std::string path = scratch.Path("damaged.gos");
    for (const auto& c : cases) {
        WriteBytes(path, good);
        Patch(path, c.offset, c.bytes);
        GridOnShapeFile grid;
        int rc = grid.Open(path.c_str(), error, OpenPafType_Disk);
        EXPECT_EQ(rc, c.openCode) << c.what;
        if (rc != 0) continue;
        int inside;
        std::vector<int> candidates;
        EXPECT_EQ(BothSearches(grid, -33.0, 151.85, inside, candidates), c.searchCode) << c.what;
    }
    // An unknown kind of range, and a list position past the end of the file.
    int count = (unsigned char)good[column18 + 3];
    WriteBytes(path, good);
    for (int i = 0; i < count; ++i) Patch(path, entries18 + 6 * i + 5, "X");
    {
        GridOnShapeFile grid;
        ASSERT_EQ(grid.Open(path.c_str(), error, OpenPafType_Disk), 0);
        int inside;
        std::vector<int> candidates;
        EXPECT_EQ(BothSearches(grid, -33.0, 151.85, inside, candidates), ERR_GRIDSHAPE_RANGE_KIND);
    }
    WriteBytes(path, good);
    {
        GridOnShapeFile grid;
        ASSERT_EQ(grid.Open(path.c_str(), error, OpenPafType_Disk), 0);
        int inside;
        std::vector<int> candidates;
        ASSERT_EQ(grid.Search(-33.0, 151.85, inside, candidates), 0);
    }
    // A first run that reaches over the others: every run that holds the row counts.
    Patch(path, entries18 + 2, std::string("\x7F\xFF", 2));
    {
        GridOnShapeFile grid;
        ASSERT_EQ(grid.Open(path.c_str(), error, OpenPafType_Disk), 0);
        for (double lat = -34.05; lat < -32.0; lat += 0.1) Search(grid, lat, 151.85);
    }
    WriteBytes(path, good);
    for (int i = 0; i < count; ++i) {
        long e = entries18 + 6 * i;
        if (good[e + 5] == 'L') Patch(path, e + 4, "\xF0");
    }
    GridOnShapeFile grid;
    ASSERT_EQ(grid.Open(path.c_str(), error, OpenPafType_Disk), 0);
    int inside;
    std::vector<int> candidates;
    EXPECT_EQ(BothSearches(grid, -33.0, 151.85, inside, candidates), ERR_GRIDSHAPE_LIST_BEYOND_END);
    // Too short to hold a header.
    WriteBytes(path, good.substr(0, 43));
    EXPECT_EQ(grid.Open(path.c_str(), error, OpenPafType_Disk), ERR_GRIDSHAPE_FILE_SIZE);
    EXPECT_NE(grid.Open(scratch.Path("none.gos").c_str(), error, OpenPafType_Disk), 0);
    EXPECT_NE(error.find(scratch.Path("none.gos").substr(0, 100)), std::string::npos) << error;
}

}  // namespace
