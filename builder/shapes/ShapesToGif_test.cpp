// The shapes-to-GIF run as a program over a generated set and generated shape
// files: every point's values in the built file against a brute-force
// point-in-polygon test over every shape, in grid and square modes.

#include "builder/shapes/ShapesToGif.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/BinaryCoordinates.h"
#include "builder/gif/GifExtract.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/ShapeFileErrors.h"

namespace {

struct ProgramRun {
    int code;
    std::string err;
};

ProgramRun Program(const std::string& command) {
    const int status = system((command + " >out.txt 2>err.txt </dev/null").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TestScratch::ReadAll("err.txt")};
}

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
}

// A copy of the sample set with its LatLong file, shape files in "shp" and "Shapes.ini".
void PrepareSet(const std::string& dir) {
    CopySampleGifArf(dir);
    ASSERT_EQ(0, Program(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 5 --arf . raw.txt").code);
    ASSERT_EQ(0, Program(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini").code);
    ASSERT_EQ(0, Program(std::string(CORVANE_RAWSHAPEGEN_PATH) + " -s 3 --arf . --shapes 60 --bad shp").code);
    // The points spread over the continent: a grid of tenths of a degree.
    std::string spec = TestScratch::ReadAll("Shapes.ini");
    ReplaceOnce(spec, "[ShapeFile]\n", "[ShapeFile]\nIndexCreationPrecision=1\n");
    WriteTextFile("Shapes.ini", spec);
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The shape-file paths of the spec, in order.
std::vector<std::string> SpecPaths(const std::string& spec) {
    std::vector<std::string> paths;
    for (int n = 1;; ++n) {
        const std::string key = "\nPath" + std::to_string(n) + "=";
        const size_t at = spec.find(key);
        if (at == std::string::npos) return paths;
        const size_t start = at + key.size();
        paths.push_back(spec.substr(start, spec.find('\n', start) - start));
    }
}

enum class Overlap { Lowest, ByRank };

// Checks every point of the built file against every shape: the first file in
// path order that holds the point gives its values; where several shapes of
// the file hold it, the lowest-numbered (grid) or the greatest RANK.
void CheckAgainstBruteForce(const std::vector<std::string>& paths, Overlap overlap, bool counts) {
    std::vector<std::unique_ptr<ShapeFileReader>> readers;
    std::vector<std::vector<ShapeFileShape>> shapes;
    for (const std::string& path : paths) {
        auto reader = std::make_unique<ShapeFileReader>();
        std::string error;
        ASSERT_EQ(0, reader->Open(path, error, OpenPafType_Disk)) << error;
        shapes.emplace_back(static_cast<size_t>(reader->RecordCount()));
        for (int i = 0; i < reader->RecordCount(); ++i) ASSERT_EQ(0, reader->ReadShape(i, shapes.back()[i], false));
        readers.push_back(std::move(reader));
    }
    std::map<std::string, std::string> area;  // MB_CODE to the correlation line's SA1_CODE,SA2_NAME
    {
        std::istringstream csv(TestScratch::ReadAll("shp/Correlation.csv"));
        std::string line;
        std::getline(csv, line);
        while (std::getline(csv, line)) area[line.substr(0, line.find(','))] = line.substr(line.find(',') + 1);
    }
    const std::string bin = TestScratch::ReadAll("ExtractedLatLong6.bin");
    GifFile gif;
    char message[256] = "";
    ASSERT_EQ(0, gif.Open("MeshBlock", message, sizeof message, OpenPafType_Disk, false)) << message;
    ASSERT_EQ(bin.size() / 12, gif.RecordCount());
    const GifField& code = gif.GetField("MB_CODE");
    const GifField& name = gif.GetField("MB_NAME");
    const GifField& sa1 = gif.GetField("SA1_CODE");
    const GifField& sa2 = gif.GetField("SA2_NAME");
    std::vector<std::string> expectedCodes;
    long located = 0, overlapping = 0;
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(bin.data()) + 12 * (r - 1);
        const double lat = DecodeBinaryCoordinateDegrees(bytes), lon = DecodeBinaryCoordinateDegrees(bytes + 6);
        int file = -1, shape = -1;
        std::string best;
        for (size_t f = 0; f < readers.size() && file < 0; ++f)
            for (int i = 0; i < readers[f]->RecordCount(); ++i) {
                if (readers[f]->IsDeleted(i) || !shapes[f][static_cast<size_t>(i)].IsPointInShape(lat, lon)) continue;
                std::string rank;
                ASSERT_EQ(0, readers[f]->ReadStringAttribute(i, "RANK", rank));
                if (file >= 0) ++overlapping;
                if (file < 0 || (overlap == Overlap::ByRank && rank > best)) {
                    file = static_cast<int>(f);
                    shape = i;
                    best = rank;
                }
            }
        std::string wantCode, wantName;
        if (file >= 0) {
            ++located;
            ASSERT_EQ(0, readers[static_cast<size_t>(file)]->ReadStringAttribute(shape, "MB_CODE", wantCode));
            ASSERT_EQ(0, readers[static_cast<size_t>(file)]->ReadStringAttribute(shape, "MB_NAME", wantName));
        }
        expectedCodes.push_back(wantCode);
        EXPECT_EQ(wantCode, gif.Value(r, code)) << "point " << r << " at " << lat << "," << lon;
        EXPECT_EQ(wantName, gif.Value(r, name)) << r;
        const std::string joined = area.count(wantCode) ? area[wantCode] : ",";
        EXPECT_EQ(joined, gif.Value(r, sa1) + "," + gif.Value(r, sa2)) << r;
    }
    EXPECT_GT(located, static_cast<long>(gif.RecordCount()) / 2);
    EXPECT_GT(overlapping, 0);
    if (!counts) return;
    std::map<std::string, int> n;
    for (const std::string& c : expectedCodes) ++n[c];
    const GifField& count = gif.GetField("MB_CODE_Count");
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
        const std::string& c = expectedCodes[r - 1];
        EXPECT_EQ(c.empty() ? std::string() : std::to_string(n[c]), gif.Value(r, count)) << r;
    }
}

}  // namespace

// Grid mode: values as the brute force finds them, the first overlap warned
// with its position and counted in the summary; a second run keeps the
// coordinate file; a correlation value holding "|" fails the run and leaves
// the built file as it was.
TEST(ShapesToGif, GridModeMatchesBruteForce) {
    BuilderScratch scratch;
    PrepareSet(scratch.Dir());
    const std::string ambrec = std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Shapes.ini";
    ProgramRun run = Program(ambrec);
    ASSERT_EQ(0, run.code) << run.err;
    EXPECT_EQ(1u, Occurrences(run.err, "WARNING. Overlapping shapes at ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(" points with overlapping shapes\n")) << run.err;
    EXPECT_TRUE(std::filesystem::exists("ExtractedLatLong6.bin"));
    const std::vector<std::string> paths = SpecPaths(TestScratch::ReadAll("Shapes.ini"));
    ASSERT_GT(paths.size(), 1u);
    for (const std::string& p : paths)
        EXPECT_TRUE(std::filesystem::exists(p.substr(0, p.size() - 4) + ".gos")) << p;
    CheckAgainstBruteForce(paths, Overlap::Lowest, false);
    // The run's coordinate file is the binary export of the GIF tools, and
    // both refuse a group they cannot export alike.
    ASSERT_EQ(0, ExtractGifBinary("LatLong", "Latitude+Longitude+Reliability", "tmp/Export.bin"));
    EXPECT_EQ(TestScratch::ReadAll("tmp/Export.bin"), TestScratch::ReadAll("ExtractedLatLong6.bin"));
    EXPECT_EQ(ERR_GIFEXTRACT_GROUP, ExtractPointCoordinates("LatLong", "Nothing", "tmp/Refused.bin"));
    EXPECT_FALSE(std::filesystem::exists("tmp/Refused.bin"));

    // The grid indexes show how far they are, as the other steps do: built
    // beside the coordinates' extract, their count follows it; up to date, no
    // count; rebuilt on their own (Reindex), the count again.
    const std::string heading = "Creating grid indexes (shapes and columns):";
    auto lastCount = [&](const std::string& err) {
        const size_t at = err.rfind(heading);
        return at == std::string::npos ? -1L : atol(err.c_str() + at + heading.size());
    };
    const long counted = lastCount(run.err);
    EXPECT_GT(counted, 0) << run.err;
    EXPECT_LT(run.err.find("Record:"), run.err.find(heading)) << run.err;
    run = Program(ambrec);
    ASSERT_EQ(0, run.code) << run.err;
    EXPECT_EQ(1u, Occurrences(TestScratch::ReadAll("tmp/FormatArf.log"), "Extracted file move to ExtractedLatLong6.bin"));
    EXPECT_EQ(-1, lastCount(run.err)) << run.err;
    const std::string spec = TestScratch::ReadAll("Shapes.ini");
    WriteTextFile("Reindex.ini", std::string(spec).insert(spec.find("[ShapeFile]\n") + 12, "Reindex=True\n"));
    const ProgramRun reindexed = Program(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Reindex.ini");
    ASSERT_EQ(0, reindexed.code) << reindexed.err;
    EXPECT_EQ(counted, lastCount(reindexed.err)) << reindexed.err;

    const std::string built = TestScratch::ReadAll("MeshBlock.qzg");
    std::string csv = TestScratch::ReadAll("shp/Correlation.csv");
    ReplaceOnce(csv, ",Area ", ",Area|");
    WriteTextFile("shp/Correlation.csv", csv);
    run = Program(ambrec);
    EXPECT_NE(0, run.code);
    EXPECT_NE(std::string::npos, run.err.find("Line 2 of correlation file ")) << run.err;
    EXPECT_EQ(built, TestScratch::ReadAll("MeshBlock.qzg"));
}

// Square mode with OverlapResolution by RANK and a count field.
TEST(ShapesToGif, SquareModeResolvesByRankAndCounts) {
    BuilderScratch scratch;
    PrepareSet(scratch.Dir());
    std::string spec = TestScratch::ReadAll("Shapes.ini");
    ReplaceOnce(spec, "[ShapeFile]\n", "[ShapeFile]\nIndexType=hin\nOverlapResolution=Max(RANK)\n");
    spec += "[ShapeFileToGif]\nCountField=MB_CODE\n";
    WriteTextFile("Shapes.ini", spec);
    const ProgramRun run = Program(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Shapes.ini");
    ASSERT_EQ(0, run.code) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("WARNING. Overlapping shapes at ")) << run.err;
    CheckAgainstBruteForce(SpecPaths(spec), Overlap::ByRank, true);
}

// A shape attribute holding "|" is refused with its file and record.
TEST(ShapesToGif, PipeInAttributeIsRefused) {
    BuilderScratch scratch;
    PrepareSet(scratch.Dir());
    std::string spec = TestScratch::ReadAll("Shapes.ini");
    const std::vector<std::string> paths = SpecPaths(spec);
    ASSERT_FALSE(paths.empty());
    const std::string dir = paths[0].substr(0, paths[0].find_last_of('/') + 1);
    ReplaceOnce(spec, "\nPath1=" + paths[0] + "\n", "\nPath1=" + dir + "BadPipe.shp\n");
    WriteTextFile("Shapes.ini", spec);
    const ProgramRun run = Program(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Shapes.ini");
    EXPECT_NE(0, run.code);
    EXPECT_NE(std::string::npos, run.err.find("BadPipe.shp, record ")) << run.err;
    EXPECT_FALSE(std::filesystem::exists("MeshBlock.qzg"));
}

// A grid filter that only the first file's shapes pass: the other files'
// indexes fail (built side by side) and the run fails with nothing built.
TEST(ShapesToGif, GridIndexFailureFailsTheRun) {
    BuilderScratch scratch;
    PrepareSet(scratch.Dir());
    std::string spec = TestScratch::ReadAll("Shapes.ini");
    const std::vector<std::string> paths = SpecPaths(spec);
    ASSERT_GE(paths.size(), 2u);
    const std::string state = std::filesystem::path(paths[0]).stem().string();
    ReplaceOnce(spec, "[ShapeFile]\n", "[ShapeFile]\nFilter=STATE=" + state + "\n");
    WriteTextFile("Shapes.ini", spec);
    const ProgramRun run = Program(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif Shapes.ini");
    EXPECT_EQ(ERR_GRIDSHAPE_NOTHING_PASSED % 256, run.code) << run.err;
    EXPECT_TRUE(std::filesystem::exists(paths[0].substr(0, paths[0].size() - 4) + ".gos"));
    EXPECT_FALSE(std::filesystem::exists("MeshBlock.qzg"));
}

TEST(ShapesToGif, FilterComparisonsAndCoordinates) {
    const struct {
        const char* value;
        const char* filter;
        int op;
        bool result;
    } cases[] = {
        {"Active", "active", FilterOperator_Equal, true},   {"", "x", FilterOperator_Equal, false},
        {"", "x", FilterOperator_NotEqual, false},          {"", "x", FilterOperator_Less, true},
        {"9", "10", FilterOperator_Greater, true},          {"b", "B", FilterOperator_GreaterOrEqual, true},
        {"a", "b", FilterOperator_LessOrEqual, true},       {"a", "b", 9, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, CompareFilterValue(c.value, c.filter, c.op)) << c.value << c.op;

    unsigned char bytes[6];
    EncodeBinaryCoordinate("-33.86751", bytes);
    EXPECT_NEAR(-33.86751, DecodeBinaryCoordinateDegrees(bytes), 1e-9);
    EncodeBinaryCoordinate("", bytes);
    EXPECT_EQ(360.0, DecodeBinaryCoordinateDegrees(bytes));
}

// End of input at the digits question writes no spec and is an error.
TEST(ShapesToGif, DigitsQuestionWithoutAnswer) {
    BuilderScratch scratch;
    WriteTextFile("S.ini", "[GeographicalCodeFile]\nFieldNames=A\n");
    ShapeFileToGifSpec spec;
    spec.CountField = "A";
    ConsoleAnswers none("");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_SHAPEGIF_NO_DIGITS, WriteShapeGifSpec(spec, "S.ini", "tmp/S_Tmp.ini", "tmp/x.txt", 0));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists("tmp/S_Tmp.ini"));
}

// The main menu's shape-file menu: the steps one at a time on a chosen spec
// build the file; 7 to 10 show the menu again.
TEST(ShapesToGif, StepsFromTheMenus) {
    BuilderScratch scratch;
    PrepareSet(scratch.Dir());
    WriteTextFile("in.txt", "14\n7\n2\nShapes.ini\n1\n3\n4\n5\n6\n0\n0\n0\n");
    const int status = system((std::string(CORVANE_AMBREC_PATH) + " <in.txt >out.txt 2>err.txt").c_str());
    const std::string err = TestScratch::ReadAll("err.txt");
    EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << err;
    EXPECT_EQ(3u, Occurrences(err, "\nShape File menu:\n")) << err;
    EXPECT_EQ(6u, Occurrences(err, "\nGIF from Shape File menu:\n")) << err;
    EXPECT_TRUE(std::filesystem::exists("MeshBlock.qzg")) << err;
    EXPECT_TRUE(std::filesystem::exists("Grammars/PointInShape_Shapes.grm")) << err;
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("out.txt").find("Maximum Count value: 0 (1 digits)\n"));

    // The GIF menu's item 13 opens the same menu.
    WriteTextFile("in.txt", "7\n13\nShapes.ini\n0\n0\n0\n");
    EXPECT_EQ(0, system((std::string(CORVANE_AMBREC_PATH) + " <in.txt >out.txt 2>err.txt").c_str()));
    EXPECT_EQ(1u, Occurrences(TestScratch::ReadAll("err.txt"), "\nGIF from Shape File menu:\n"));
}

// The spec editor of the shape file menu: fields chosen by number (others
// ignored), a set of two files, a type asked again after a bad answer; the
// spec written runs. An empty first answer writes nothing.
TEST(ShapesToGif, SpecWizardWritesASpecThatRuns) {
    BuilderScratch scratch;
    PrepareSet(scratch.Dir());
    const std::string ambrec = std::string(CORVANE_AMBREC_PATH) + " <in.txt >out.txt 2>err.txt";
    WriteTextFile("in.txt", "14\n4\nEmpty.ini\n\n0\n0\n");
    EXPECT_EQ(0, system(ambrec.c_str()));
    EXPECT_FALSE(std::filesystem::exists("Empty.ini"));
    std::string answers = "14\n4\nW.ini\nshp/NSW.shp\n2,x,9,1\n1\n\n\n\n\nshp/VIC.shp\n\n\n\nOut\n\n\n\nx\n\ni\ny\n";
    answers += std::string(12, '\n') + "0\n0\n";
    WriteTextFile("in.txt", answers);
    EXPECT_EQ(0, system(ambrec.c_str()));
    const std::string err = TestScratch::ReadAll("err.txt");
    EXPECT_NE(std::string::npos, err.find(" 1.MB_CODE, 2.MB_NAME, 3.STATE, 4.POP, 5.RANK\n")) << err;
    EXPECT_EQ(1u, Occurrences(err, "INVALID field type. Try again\n")) << err;
    const std::string spec = TestScratch::ReadAll("W.ini");
    EXPECT_NE(std::string::npos, spec.find("\nFieldNames=MB_NAME,MB_CODE\n")) << spec;
    EXPECT_NE(std::string::npos, spec.find("\nFieldTypes=Char,SignedInt\n")) << spec;
    EXPECT_NE(std::string::npos, spec.find("Path1=shp/NSW.shp\nPath2=shp/VIC.shp\nIndexCreationPrecision=1\n")) << spec;
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("out.txt").find("Changes saved to file: W.ini\n"));
    const ProgramRun run = Program(std::string(CORVANE_AMBREC_PATH) + " --shapefiles-to-gif W.ini");
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_TRUE(std::filesystem::exists("Out.qzg"));
}
