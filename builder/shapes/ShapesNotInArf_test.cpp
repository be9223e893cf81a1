// A point inside a shape, and the shapes that hold no point of a set listed
// at the end of a shapes-to-GIF run.

#include "builder/shapes/ShapesNotInArf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/testlib/BuilderPrograms.h"
#include "builder/frame/testlib/StepKiller.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "common/text/TextUtil.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

// Checks the search for a point inside a shape, the listing of shapes without points, and the
// adding of fictitious points to a set. The first test calls the function on small hand-made
// polygons; the other two build whole sets in a scratch directory by running the real programs
// through RunProgram. That helper returns the exit code, or -1 when the program did not exit
// normally, and sends its output to out.txt and err.txt, which each run overwrites. The steps
// within a test build on each other's files, so their order matters.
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
    // In shape 1 the meridian 13 crosses at 10, 12, 14 and 16; both stretches are 2 long, so the
    // lower one gives latitude 11. In shape 2 the box's middle, 23, meets neither square, so the
    // first one's middle, 20.5, is used.
    const struct {
        int shape;
        bool found;
        double lat, lon;
    } cases[] = {{0, true, -1, 1}, {1, true, 11, 13}, {2, true, 0.5, 20.5}, {3, false, 0, 0}, {4, true, 0, 31}};
    for (const auto& c : cases) {
        // The outputs start with wrong values, found with the opposite of what is expected, so a
        // case passes only if the function really sets them.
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
    // The corners go in as latitude, longitude, latitude, longitude, in the same order as in the
    // function, so the tolerance can be tiny.
    EXPECT_NEAR(LatLongDist(-2, 0, 0, 2), diagonal, 1e-9);
}

// The run's listing: every shape whose code no point of the built file has,
// each with a point inside it; the null shapes in the empty list.
TEST(ShapesNotInArf, RunListsShapesWithoutPoints) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    // The order matters: the geocode spec is needed by the build that follows, and the shapes are
    // generated over the set in this directory.
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 5 --arf . raw.txt"));
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini"));
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_RAWSHAPEGEN_PATH) + " -s 3 --arf . --shapes 60 shp"));
    std::string spec = TestScratch::ReadAll("Shapes.ini");
    const size_t at = spec.find("[ShapeFile]\n");
    ASSERT_NE(std::string::npos, at);
    // 12 is the length of "[ShapeFile]" with its line end, so the setting becomes the first line
    // of that section. It asks for the hash kind of index, which takes the listing through its
    // search with checks.
    spec.insert(at + 12, "IndexType=hin\n");
    // The listing needs an index on the field it looks up, so the spec also asks for one on
    // MB_CODE.
    spec += "[ShapeFileToGif]\nListShapesNotInArf=True\n[CreateGifIndex1]\nField=MB_CODE\n";
    WriteTextFile("Shapes.ini", spec);
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Shapes.ini")) << TestScratch::ReadAll("err.txt");

    GifFile gif;
    char message[256] = "";
    ASSERT_EQ(0, gif.Open("MeshBlock", message, sizeof message, OpenPafType_Disk, false)) << message;
    // The expected answer is worked out without the index, by reading the code of each record in
    // the built file. Records are numbered from 1.
    std::set<std::string> held;
    const GifField& code = gif.GetField("MB_CODE");
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) held.insert(gif.Value(r, code));

    std::map<std::string, std::pair<double, double>> listed;
    std::istringstream list(TestScratch::ReadAll("tmp/Shapes_NotInArf.txt"));
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string value;
        double lat, lon, diagonal;
        // The value is read up to the tab because it may contain spaces; the numbers after it are
        // split at white space.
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
            // The set's own codes are tested first: a shape whose code is held must not be listed,
            // whatever its geometry. Only the remaining shapes are split into null ones and ones
            // that need a point.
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
            // The listed point has been rounded to six decimals, and it must still lie inside the
            // shape after that.
            EXPECT_TRUE(shape.IsPointInShape(listed[value].first, listed[value].second)) << value;
        }
    }
    // Guards against an empty check: the generated files must contain null shapes and at least two
    // shapes without points.
    EXPECT_EQ(2, nulls);
    EXPECT_GE(without, 2);
    // Each expected shape was found in the list above, so equal counts also rule out extra
    // entries.
    EXPECT_EQ(static_cast<size_t>(without), listed.size());

    // One square over every point: every shape is in the set, and adding
    // fictitious points changes nothing.
    ASSERT_TRUE(shapewriter::WritePolygons(
        "cover", {{{shapewriter::Rectangle(90, -60, 180, 0)}}},
        {{"MB_CODE", 11}, {"MB_NAME", 30}, {"STATE", 3}, {"POP", 8}, {"RANK", 4}}, {{"1", "All", "AU", "1", "1"}}));
    // Keeps the spec up to its first path, puts the single covering file there and goes on from
    // the correlation files, which drops the other shape paths.
    std::string one = spec.substr(0, spec.find("Path1="));
    one += "Path1=cover.shp\n" + spec.substr(spec.find("[CorrelationFile1]"));
    WriteTextFile("Cover.ini", one);
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Cover.ini")) << TestScratch::ReadAll("err.txt");
    // Taken after the build with the covering square, so that any later difference comes from the
    // fictitious points run alone.
    const std::string built = TestScratch::ReadAll("MeshBlock.qzg"), version = TestScratch::ReadAll("PAF.ver");
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " --add-fictitious-points Cover.ini"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("err.txt").find("All shapes already in the ARF\n"));
    EXPECT_EQ(built, TestScratch::ReadAll("MeshBlock.qzg"));
    EXPECT_EQ(version, TestScratch::ReadAll("PAF.ver"));
}

// Fictitious points on a generic set: appended after the streets' points with
// the LatLong file grown to match; a second run adds nothing; a run whose
// last step fails, or that is killed in its commit, leaves the set whole.
TEST(ShapesNotInArf, FictitiousPointsAreAtomic) {
    BuilderScratch scratch;
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_RAWNZGEN_PATH) + " -n 2000 -s 3 ."));
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " -a Nz.ini")) << TestScratch::ReadAll("err.txt");
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 5 --arf . raw.txt"));
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini"));
    // The number of points before anything is added; the new points must follow directly after it.
    long before = 0;
    {
        ArfSet set;
        ASSERT_EQ(0, set.Open("."));
        before = set.PointCount();
    }
    // The lines cover a full entry, a name with empty coordinates, and a 50-letter name without
    // the fourth column.
    WriteTextFile("list.txt", "Fict A\t-41.25\t174.75\t1.0\nFict B\t\t\t0\n" + std::string(50, 'L') + "\t-40\t175\n");
    const std::string points = TestScratch::ReadAll("GnafPoint.db"), gif = TestScratch::ReadAll("LatLong.qzg");
    const std::string version = TestScratch::ReadAll("PAF.ver");

    // A step after the points fails (an unreadable index of the geocode file): nothing changes.
    WriteTextFile("LatLong_Latitude+Longitude.hin", "not an index");
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_NE(0, AppendFictitiousPoints("", "list.txt", error));
    testing::internal::GetCapturedStderr();
    // The reason names the re-indexing step, which shows that the run failed there and not at an
    // earlier step that would leave the files alone anyway.
    EXPECT_NE(std::string::npos, error.find("re-indexing")) << error;
    EXPECT_EQ(points, TestScratch::ReadAll("GnafPoint.db"));
    EXPECT_EQ(gif, TestScratch::ReadAll("LatLong.qzg"));
    EXPECT_EQ(version, TestScratch::ReadAll("PAF.ver"));
    EXPECT_FALSE(std::filesystem::exists("tmp/FictitiousStage"));
    // The broken index has to go, or the runs below would fail in the same way.
    std::filesystem::remove("LatLong_Latitude+Longitude.hin");

    // Both runs must end with the same three added points. The second finds the names already
    // there, so a count of before + 6 would mean that the check for existing names had failed.
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStderr();
        ASSERT_EQ(0, AppendFictitiousPoints("", "list.txt", error)) << error;
        testing::internal::GetCapturedStderr();
        ArfSet set;
        ASSERT_EQ(0, set.Open("."));
        ASSERT_EQ(before + 3, set.PointCount()) << run;
        // Names are stored in capitals, so "Fict A" comes back as "FICT A".
        const char* names[] = {"FICT A", "FICT B", "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"};
        for (int i = 0; i < 3; ++i) {
            PointRec point;
            // The points are read in list order, from before + 1 to before + 3.
            ASSERT_EQ(0, set.ReadPointRec(before + 1 + i, point));
            EXPECT_EQ('F', point.PrimaryPointFlag);
            EXPECT_STREQ(names[i], point.BuildingName1);
        }
        GifFile latLong;
        char message[256] = "";
        ASSERT_EQ(0, latLong.Open("LatLong", message, sizeof message, OpenPafType_Disk, false)) << message;
        ASSERT_EQ(static_cast<unsigned>(before + 3), latLong.RecordCount());
        const GifField& lat = latLong.GetField("Latitude");
        const GifField& lon = latLong.GetField("Longitude");
        // Both coordinates are exact in binary, so they can be compared without a tolerance.
        EXPECT_EQ(-41.25, atof(latLong.Value(static_cast<unsigned>(before + 1), lat).c_str()));
        EXPECT_EQ(174.75, atof(latLong.Value(static_cast<unsigned>(before + 1), lon).c_str()));
        // Missing coordinates must stay empty text and not turn into 0, which would be a real
        // place.
        EXPECT_EQ("", latLong.Value(static_cast<unsigned>(before + 2), lat));
        EXPECT_NE(std::string::npos, TestScratch::ReadAll("PAF.ver").find("Points=" + std::to_string(before + 3) + "\n"));
    }
    // The three points can only be new in the first run, so this line of the log comes from the
    // second.
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("0 fictitious points added to ARF"));

    // The command over shapes generated on the set: a run killed part way
    // leaves the set whole (old or new), a whole run grows it.
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_RAWSHAPEGEN_PATH) + " -s 3 --arf . --shapes 40 shp"));
    std::string spec = TestScratch::ReadAll("Shapes.ini");
    spec.insert(spec.find("[ShapeFile]\n") + 12, "IndexCreationPrecision=1\n");
    WriteTextFile("Shapes.ini", spec + "[CreateGifIndex1]\nField=MB_CODE\n");
    ASSERT_EQ(0, RunProgram(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Shapes.ini")) << TestScratch::ReadAll("err.txt");
    // The point count, the records of the LatLong file and the count in PAF.ver must agree. A
    // failed ASSERT leaves only the lambda, which is why it returns nothing and hands the count
    // back through its argument.
    auto consistent = [](long& count) {
        ArfSet set;
        ASSERT_EQ(0, set.Open("."));
        count = set.PointCount();
        GifFile latLong;
        ASSERT_EQ(0, latLong.Open("LatLong", nullptr, 0, OpenPafType_Disk, false));
        EXPECT_EQ(static_cast<unsigned>(count), latLong.RecordCount());
        EXPECT_NE(std::string::npos, TestScratch::ReadAll("PAF.ver").find("Points=" + std::to_string(count) + "\n"));
    };
    const std::string command = std::string(CORVANE_AMBREC_PATH) + " --add-fictitious-points Shapes.ini";
    // Killed at chosen steps of the run (the steps are its file-changing
    // calls): as the commit record is put in place, at the first file moved
    // into the set, and as the record is removed.
    const std::string set = scratch.Dir() + "/";
    // An empty second string makes the first a prefix, for names that go on after the dot. "end"
    // asks for the whole call to match, so that only the removal of the journal itself stops the
    // run.
    const std::pair<std::string, std::string> steps[] = {{"renameat " + set + "Commit.journal.", ""},
                                                         {"renameat " + set + "tmp/FictitiousStage.", ""},
                                                         {"unlinkat " + set + "Commit.journal", "end"}};
    for (const auto& [start, whole] : steps) {
        // SIGKILL gives the program no chance to tidy up. Nothing is restored between the rounds,
        // so each run starts from what the killed one before it left behind.
        const StepRun run = RunToStep({CORVANE_AMBREC_PATH, "--add-fictitious-points", "Shapes.ini"}, scratch.Dir(), 0,
                                      SIGKILL, "/dev/null", {}, false, [&](long, pid_t, pid_t tid) {
                                          const std::string call = stepkiller::Describe(tid);
                                          return whole.empty() ? call.rfind(start, 0) == 0 : call == start;
                                      });
        const std::string& step = start;
        // Without this check a run that never reached the step would pass as if it had survived
        // the kill.
        ASSERT_TRUE(run.bStopped) << step << run.sError;
        long count = 0;
        // Only agreement is tested here, since a kill may leave either the old or the new set and
        // both are acceptable.
        consistent(count);
    }
    long grown = 0;
    ASSERT_EQ(0, RunProgram(command)) << TestScratch::ReadAll("err.txt");
    consistent(grown);
    // The shapes must add points of their own beyond the three from the list.
    EXPECT_GT(grown, before + 3);
    EXPECT_NE(std::string::npos,
              TestScratch::ReadAll("tmp/FormatArf.log").find("WARNING. All other GIFs (boundaries) need to be rebuilt for this ARF"));
    GifFile blocks;
    ASSERT_EQ(0, blocks.Open("MeshBlock", nullptr, 0, OpenPafType_Disk, false));
    // The boundary file has one record for each point, so equal counts show that it was built
    // again after the set grew.
    EXPECT_EQ(static_cast<unsigned>(grown), blocks.RecordCount());

    // The grown set opens through the address library.
    setenv("CORVANE_CONFIG_FILE",
           scratch.Write("corvane.cfg", "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) +
                                            "/grammars/anz\nStanRt/LogFile=" + scratch.Path("marrel.log") + "\n")
               .c_str(),
           1);
    char why[256] = "";
    // Loaded only after the variable is set, so that the library can find the configuration
    // written for this test.
    ASSERT_EQ(0, WendleLib().Load(why)) << why;
    int id = 0;
    EXPECT_EQ(0, WendleLib().pafOpenArfId(&id, 1, ("NZ." + scratch.Dir()).c_str()));
    EXPECT_EQ(0, WendleLib().pafClosePafId(id));
    // Removed so that later tests in the same process do not pick up this configuration.
    unsetenv("CORVANE_CONFIG_FILE");
}
