// The GeoJSON export of small shape files: parts as rings, a null shape,
// escaped properties, no attribute fields, and a file that is not polygons.

#include "builder/shapes/GeoJsonExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

// The newline that ends the last line adds no empty element, so the size is the number of lines
// written. A file that cannot be opened gives an empty list.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The capture is ended even when the caller wants no messages, since gtest allows only one at a
// time.
int Export(const std::string& shape, const std::string& out, std::string* messages = nullptr) {
    testing::internal::CaptureStderr();
    const int rc = ExportShapeFileToGeoJson(shape, out);
    const std::string text = testing::internal::GetCapturedStderr();
    if (messages) *messages = text;
    return rc;
}

}  // namespace

TEST(GeoJsonExport, FeaturesOfEachShape) {
    BuilderScratch scratch;
    using namespace shapewriter;
    // The records are a shape of two parts, a null shape and one rectangle at negative
    // coordinates. The last name holds quotes and a backslash to exercise the escaping.
    ASSERT_TRUE(WritePolygons("s", {{{Rectangle(0, 0, 1, 1), Rectangle(2, 0, 3, 0.5)}}, {}, {{Rectangle(-1, -2, 0, 0)}}},
                              {{"NAME", 20}, {"CODE", 8}},
                              {{"Two parts", "1"}, {"Null", "2"}, {"Say \"hi\" \\ ok", "3"}}));
    std::string messages;
    ASSERT_EQ(Export("s.shp", "out.txt", &messages), 0) << messages;
    // With three records only record 0 falls on the step of 100, so 0% is followed directly by the
    // closing 100%.
    EXPECT_EQ(messages, "Progress:     \b\b\b\b  0%\b\b\b\b100%\n");
    const std::vector<std::string> lines = Lines("out.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "NAME\tCODE\tgeoJsonFeature");
    // The box spans both parts, x from 0 to 3 and y from 0 to 1. Each ring has five points, the
    // first repeated to close it.
    EXPECT_EQ(lines[1],
              "Two parts\t1\t{\"type\":\"Feature\",\"bbox\":[0.000000,0.000000,3.000000,1.000000],\"geometry\":{\"type\":"
              "\"Polygon\",\"coordinates\":[[[0.000000,0.000000],[0.000000,1.000000],[1.000000,1.000000],[1.000000,"
              "0.000000],[0.000000,0.000000]],[[2.000000,0.000000],[2.000000,0.500000],[3.000000,0.500000],[3.000000,"
              "0.000000],[2.000000,0.000000]]]},\"properties\":{\"NAME\":\"Two parts\",\"CODE\":\"1\"}}");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The box numbers of a null shape are left open.
    EXPECT_EQ(lines[2].rfind("Null\t2\t{\"type\":\"Feature\",\"bbox\":[", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("\"coordinates\":null}"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("Say \"hi\" \\ ok\t3\t", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("\"properties\":{\"NAME\":\"Say \\\"hi\\\" \\\\ ok\",\"CODE\":\"3\"}}"), std::string::npos)
        << lines[3];

    // Every feature is JSON to a JSON reader.
    if (std::system("python3 -c 'import json' 2>/dev/null") == 0) {
        // The script skips the header and parses what follows the last tab. Bad JSON or a failed
        // assert ends it with a nonzero status, which pclose returns.
        scratch.Write("check.py",
                      "import json, sys\n"
                      "lines = open('out.txt').read().splitlines()[1:]\n"
                      "for line in lines:\n"
                      "    f = json.loads(line.split('\\t')[-1])\n"
                      "    assert f['type'] == 'Feature' and len(f['bbox']) == 4, line\n"
                      "print(len(lines))\n");
        FILE* pipe = popen("python3 check.py", "r");
        ASSERT_NE(pipe, nullptr);
        char out[64] = "";
        // The line must be read before pclose ends the stream; the result is kept so that the pipe
        // is closed even if nothing came.
        const bool read = fgets(out, sizeof out, pipe) != nullptr;
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_TRUE(read);
        EXPECT_STREQ(out, "3\n");
    }
}

TEST(GeoJsonExport, NoFieldsAndRefusals) {
    BuilderScratch scratch;
    using namespace shapewriter;
    ASSERT_TRUE(WritePolygons("bare", {{{Rectangle(0, 0, 1, 1)}}}, {}, {{}}));
    ASSERT_EQ(Export("bare.shp", "bare.txt"), 0);
    const std::vector<std::string> lines = Lines("bare.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "geoJsonFeature");
    EXPECT_EQ(lines[1].rfind("{\"type\":\"Feature\"", 0), 0u);
    // The expected ending is 17 characters long: an empty properties object and the brace that
    // closes the feature.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 17), ",\"properties\":{}}");

    // A polyline file: refused, and an old output stays as it was.
    ASSERT_TRUE(WritePolygons("line", {{{Rectangle(0, 0, 1, 1)}}}, {{"A", 4}}, {{"x"}}));
    // The shape type is a little-endian integer at byte 32 of both headers, and 3 means polyline.
    // Opening for reading as well as writing keeps the rest of each file.
    for (const char* name : {"line.shp", "line.shx"}) {
        std::fstream file(name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(32);
        file.write("\x03\0\0\0", 4);
    }
    scratch.Write("old.txt", "old");
    std::string messages;
    EXPECT_EQ(Export("line.shp", "old.txt", &messages), -1);
    // The text has no progress part, because the type is refused before the export starts its
    // output.
    EXPECT_EQ(messages, "\nUnsupported shape type: 3\n");
    EXPECT_EQ(TestScratch::ReadAll("old.txt"), "old");
    EXPECT_NE(Export("missing.shp", "x.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists("x.txt"));
}
