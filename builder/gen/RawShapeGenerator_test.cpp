// rawshapegen as a program over a generated set with its geocode file: the
// files read back through the shape-file readers and the spec file reader.

#include "builder/gen/RawShapeGenerator.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "builder/shapes/ShapeFileToGifSpec.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/SquareHashIndex.h"

namespace {

// "status:" and the program's standard error when it failed.
std::string Program(const std::string& command) {
    const int status = system((command + " >out.txt 2>err.txt </dev/null").c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return std::to_string(code) + ":" + (code ? TestScratch::ReadAll("err.txt") : std::string());
}

struct Point {
    std::string state;
    double lat, lon;
};

// Every positioned point of the set in the folder, with its state.
std::vector<Point> SetPoints() {
    std::vector<Point> points;
    ArfSet arf;
    EXPECT_EQ(0, arf.Open("."));
    GifFile gif;
    char message[256] = "";
    EXPECT_EQ(0, gif.Open("LatLong", message, sizeof message, OpenPafType_Disk, false)) << message;
    const GifField& lat = gif.GetField("Latitude");
    const GifField& lon = gif.GetField("Longitude");
    for (long n = 1; n <= arf.LocalityCount(); ++n) {
        LocalityRec l;
        if (arf.ReadLocalityRec(n, l) != 0) continue;
        for (long g = l.FirstGroupRecno; g < static_cast<long>(l.EndGroupRecno); ++g) {
            GroupRec group;
            if (arf.ReadGroupRec(g, group) != 0) continue;
            for (long p = group.FirstPointRecno; p < static_cast<long>(group.EndPointRecno); ++p) {
                const std::string a = gif.Value(static_cast<unsigned>(p), lat);
                const std::string b = gif.Value(static_cast<unsigned>(p), lon);
                if (!a.empty() && !b.empty()) points.push_back({l.State, atof(a.c_str()), atof(b.c_str())});
            }
        }
    }
    return points;
}

TEST(RawShapeGenerator, PolygonsCoverEveryPointAndReadBack) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    ASSERT_EQ("0:", Program(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 5 --arf . raw.txt"));
    ASSERT_EQ("0:", Program(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini"));
    const std::string gen = std::string(CORVANE_RAWSHAPEGEN_PATH) + " -s 3 --arf . --shapes 60";
    ASSERT_EQ("0:", Program(gen + " --bad shp"));
    const std::string csv = TestScratch::ReadAll("shp/Correlation.csv");
    const std::string spec = TestScratch::ReadAll("Shapes.ini");
    ASSERT_EQ("0:", Program(gen + " --bad shp"));
    EXPECT_EQ(csv, TestScratch::ReadAll("shp/Correlation.csv"));  // the same seed, the same bytes
    EXPECT_EQ(spec, TestScratch::ReadAll("Shapes.ini"));

    // The spec file reads and checks as it is.
    ShapeFileToGifSpec shapes;
    ASSERT_EQ(0, shapes.Read("Shapes.ini"));
    ASSERT_EQ(1u, shapes.ShapeFiles.size());
    ASSERT_EQ(1u, shapes.CorrelationFiles.size());

    const std::vector<Point> points = SetPoints();
    ASSERT_FALSE(points.empty());
    std::map<std::string, std::unique_ptr<ShapeFileReader>> files;
    for (const std::string& path : shapes.ShapeFiles[0].Paths) {
        auto reader = std::make_unique<ShapeFileReader>();
        std::string error;
        ASSERT_EQ(0, reader->Open(path, error, OpenPafType_Disk)) << path << " " << error;
        EXPECT_EQ(SHPT_POLYGON, reader->ShapeType());
        EXPECT_EQ(0, CreateSquareHashIndex(*reader, (path + ".hin").c_str(), -1)) << path;
        files[std::filesystem::path(path).stem().string()] = std::move(reader);
    }

    // Each point lies in a shape of its state's file (brute force over every
    // shape); some lie in two.
    std::map<std::pair<std::string, int>, int> held;
    long overlapped = 0;
    for (const Point& p : points) {
        ASSERT_TRUE(files.count(p.state)) << p.state;
        const ShapeFileReader& reader = *files[p.state];
        int in = 0;
        for (int i = 0; i < reader.RecordCount(); ++i) {
            ShapeFileShape shape;
            ASSERT_EQ(0, reader.ReadShape(i, shape, false));
            if (shape.IsPointInShape(p.lat, p.lon)) {
                ++in;
                ++held[{p.state, i}];
            }
        }
        EXPECT_GE(in, 1) << p.state << " " << p.lat << "," << p.lon;
        overlapped += in > 1;
    }
    EXPECT_GT(overlapped, 0);

    // Each file has a null record, a shape with a hole, one of several outer
    // parts and one holding no point; its codes are unique and all in the
    // correlation file.
    std::set<std::string> codes;
    for (const auto& [state, reader] : files) {
        bool null = false, hole = false, parts = false, empty = false;
        for (int i = 0; i < reader->RecordCount(); ++i) {
            ShapeFileShape shape;
            ASSERT_EQ(0, reader->ReadShape(i, shape, false));
            int outer = 0;
            for (unsigned part = 0; part < shape.PartCount(); ++part) {
                hole |= shape.GetRingDirection(part) == -1;
                outer += shape.GetRingDirection(part) == 1;
            }
            null |= shape.iShapeType == SHPT_NULL;
            parts |= outer > 1;
            empty |= shape.iShapeType != SHPT_NULL && !held.count({state, i});
            std::string code, name;
            ASSERT_EQ(0, reader->ReadStringAttribute(i, "MB_CODE", code));
            ASSERT_EQ(0, reader->ReadStringAttribute(i, "STATE", name));
            EXPECT_EQ(state, name);
            EXPECT_TRUE(codes.insert(code).second) << code;
            EXPECT_NE(std::string::npos, csv.find("\n" + code + ",")) << code;
        }
        EXPECT_TRUE(null && hole && parts && empty) << state << null << hole << parts << empty;
    }

    // The bad files: cut, a record box outside the file's, a polyline file, a "|".
    std::string error;
    ShapeFileReader cut;
    bool cutFails = cut.Open("shp/BadCut.shp", error, OpenPafType_Disk) != 0;
    for (int i = 0; !cutFails && i < cut.RecordCount(); ++i) {
        ShapeFileShape shape;
        cutFails = cut.ReadShape(i, shape, false) != 0;
    }
    EXPECT_TRUE(cutFails);
    ShapeFileReader box, line, pipe;
    ASSERT_EQ(0, box.Open("shp/BadBox.shp", error, OpenPafType_Disk)) << error;
    EXPECT_EQ(ERR_SHAPEFILE_BOX_OUTSIDE, CreateSquareHashIndex(box, "BadBox.hin", 2));
    ASSERT_EQ(0, line.Open("shp/BadLine.shp", error, OpenPafType_Disk)) << error;
    EXPECT_EQ(SHPT_POLYLINE, line.ShapeType());
    ShapeFileShape first;
    ASSERT_EQ(0, line.ReadShape(0, first, false));
    EXPECT_EQ(SHPT_POLYLINE, first.iShapeType);
    ASSERT_EQ(0, pipe.Open("shp/BadPipe.shp", error, OpenPafType_Disk)) << error;
    std::string name;
    ASSERT_EQ(0, pipe.ReadStringAttribute(1, "MB_NAME", name));
    EXPECT_EQ("Pipe|Block", name);

    // A set without a geocode file is refused.
    std::filesystem::remove("LatLong.qzg");
    EXPECT_EQ(0, Program(gen + " shp2").rfind("1:rawshapegen: cannot open", 0));
}

}  // namespace
