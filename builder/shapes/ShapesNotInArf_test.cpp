// A point inside a shape, and the shapes that hold no point of a set listed
// at the end of a shapes-to-GIF run.

#include "builder/shapes/ShapesNotInArf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "common/text/TextUtil.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

int RunProgram(const std::string& command) {
    const int status = system((command + " >out.txt 2>err.txt </dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ShapesNotInArf, PointInsideShape) {
    BuilderScratch scratch;
    using shapewriter::Rectangle;
    const std::vector<shapewriter::Polygon> polygons = {
        {{Rectangle(0, -2, 2, 0)}},                                   // two crossings
        {{Rectangle(10, 10, 16, 16), Rectangle(12, 12, 14, 14, false)}},  // a hole in the middle: the lower stretch
        {{Rectangle(20, 0, 21, 1), Rectangle(25, 0, 26, 1)}},         // the box's middle misses both parts
        {},                                                           // null
        {{Rectangle(30, -1, 32, 1)}},                                 // a point on the equator is a point
    };
    ASSERT_TRUE(shapewriter::WritePolygons("p", polygons, {{"NAME", 4}}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}));
    ShapeFileReader reader;
    std::string error;
    ASSERT_EQ(0, reader.Open("p.shp", error, OpenPafType_Disk)) << error;
    const struct {
        int shape;
        bool found;
        double lat, lon;
    } cases[] = {{0, true, -1, 1}, {1, true, 11, 13}, {2, true, 0.5, 20.5}, {3, false, 0, 0}, {4, true, 0, 31}};
    for (const auto& c : cases) {
        double lat = 9, lon = 9, diagonal = 0;
        bool found = !c.found;
        ASSERT_EQ(0, FindPointInsideShape(reader, c.shape, lat, lon, diagonal, found)) << c.shape;
        EXPECT_EQ(c.found, found) << c.shape;
        EXPECT_NEAR(c.lat, lat, 1e-9) << c.shape;
        EXPECT_NEAR(c.lon, lon, 1e-9) << c.shape;
    }
    double lat, lon, diagonal;
    bool found;
    ASSERT_EQ(0, FindPointInsideShape(reader, 0, lat, lon, diagonal, found));
    EXPECT_NEAR(LatLongDist(-2, 0, 0, 2), diagonal, 1e-9);
}

// The run's listing: every shape whose code no point of the built file has,
// each with a point inside it; the null shapes in the empty list.
TEST(ShapesNotInArf, RunListsShapesWithoutPoints) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 5 --arf . raw.txt"));
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini"));
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_RAWSHAPEGEN_PATH) + " -s 3 --arf . --shapes 60 shp"));
    std::string spec = TestScratch::ReadAll("Shapes.ini");
    const size_t at = spec.find("[ShapeFile]\n");
    ASSERT_NE(std::string::npos, at);
    spec.insert(at + 12, "IndexType=hin\n");
    spec += "[ShapeFileToGif]\nListShapesNotInArf=True\n[CreateGifIndex1]\nField=MB_CODE\n";
    WriteTextFile("Shapes.ini", spec);
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Shapes.ini")) << TestScratch::ReadAll("err.txt");

    GifFile gif;
    char message[256] = "";
    ASSERT_EQ(0, gif.Open("MeshBlock", message, sizeof message, OpenPafType_Disk, false)) << message;
    std::set<std::string> held;
    const GifField& code = gif.GetField("MB_CODE");
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) held.insert(gif.Value(r, code));

    std::map<std::string, std::pair<double, double>> listed;
    std::istringstream list(TestScratch::ReadAll("tmp/Shapes_NotInArf.txt"));
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string value;
        double lat, lon, diagonal;
        std::getline(fields, value, '\t');
        fields >> lat >> lon >> diagonal;
        listed[value] = {lat, lon};
        EXPECT_GT(diagonal, 0) << line;
    }
    const std::string empty = TestScratch::ReadAll("tmp/Shapes_NotInArfEmptyShapes.txt");
    long nulls = 0, without = 0;
    for (const char* state : {"shp/NSW.shp", "shp/VIC.shp"}) {
        ShapeFileReader reader;
        std::string error;
        ASSERT_EQ(0, reader.Open(state, error, OpenPafType_Disk)) << error;
        for (int i = 0; i < reader.RecordCount(); ++i) {
            ShapeFileShape shape;
            ASSERT_EQ(0, reader.ReadShape(i, shape, false));
            std::string value;
            ASSERT_EQ(0, reader.ReadStringAttribute(i, "MB_CODE", value));
            if (held.count(value)) {
                EXPECT_FALSE(listed.count(value)) << value;
                continue;
            }
            if (shape.iShapeType == SHPT_NULL) {
                ++nulls;
                EXPECT_NE(std::string::npos, empty.find(value + "\n")) << value;
                continue;
            }
            ++without;
            ASSERT_TRUE(listed.count(value)) << value;
            EXPECT_TRUE(shape.IsPointInShape(listed[value].first, listed[value].second)) << value;
        }
    }
    EXPECT_EQ(2, nulls);
    EXPECT_GE(without, 2);
    EXPECT_EQ(static_cast<size_t>(without), listed.size());
}
