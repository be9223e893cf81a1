// The point-in-shape grammars: names, the filled template, a template file,
// refused names, and a generated grammar run through the standardiser.

#include "builder/shapes/PointInShapeGrammar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bindings/stanlib/StanLibWrapper.h"
#include "builder/frame/BuilderTestSupport.h"
#include "utilities/shapes/ShapeTestSupport.h"

namespace {

ShapeFileSpec Entry(std::vector<std::string> fields, const std::string& path) {
    ShapeFileSpec entry;
    entry.FieldNames = std::move(fields);
    entry.Paths = {path};
    return entry;
}

int Quietly(const std::function<int()>& run, std::string* err = nullptr) {
    testing::internal::CaptureStderr();
    const int rc = run();
    const std::string text = testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return rc;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(PointInShapeGrammar, NamesAndFilledTemplate) {
    BuilderScratch scratch;
    ShapeFileToGifSpec spec;
    spec.Gif.OutputFile = "NoSuchGif";
    spec.ShapeFiles = {Entry({"MB_CODE", "SA2_NAME"}, "/data/MB_2011_ACT.shp")};
    ASSERT_EQ(0, Quietly([&] { return GeneratePointInShapeGrammars(spec, "Lga"); }));
    const std::string g = TestScratch::ReadAll("Grammars/PointInShape_Lga.grm");
    EXPECT_TRUE(Has(g, "\tLooks up MB_CODE, SA2_NAME\n\tExpected input")) << g;
    EXPECT_TRUE(Has(g, "\tBased on Lga.ini, built on ")) << g;
    EXPECT_TRUE(Has(g, "\\DEFINE SHAPEFILE MB_2011_ACT.shp\n")) << g;
    EXPECT_TRUE(Has(g, "\\DEFINE SHAPE_ATTRIBUTES  MB_CODE,SA2_NAME\n")) << g;
    // Without the GIF every size is 50; the size lines are followed by an empty one.
    EXPECT_TRUE(Has(g, "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n50\tMB_CODE\n50\tSA2_NAME\n\n80\tErrorString\n")) << g;
    EXPECT_TRUE(Has(g, "\t\tMB_CODE = SPLIT(sTemp, 2, \"|\")\n\tELSE")) << g;
    EXPECT_FALSE(Has(g, "#<eg>"));
    for (const char* placeholder : {"<Fields", "<First", "<Field", "<Ini", "<Date", "<Shape"})
        EXPECT_FALSE(Has(g, placeholder)) << placeholder;
    EXPECT_EQ("}\n\n", g.substr(g.size() - 3));

    // Three entries: _A, _B, _C.
    spec.ShapeFiles.push_back(Entry({"X"}, "b.shp"));
    spec.ShapeFiles.push_back(Entry({"Y"}, "c.shp"));
    ASSERT_EQ(0, Quietly([&] { return GeneratePointInShapeGrammars(spec, "Lga"); }));
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(std::filesystem::exists(std::string("Grammars/PointInShape_Lga_") + name + ".grm")) << name;

    // No fields: -6 at the line that needs the first field; the grammar of an
    // earlier run stays as it was, and no part of the new one is left.
    spec.ShapeFiles = {Entry({}, "a.shp")};
    WriteBytes("Grammars/PointInShape_Empty.grm", "earlier");
    std::string err;
    EXPECT_EQ(ERR_SHAPEGRAMMAR_NO_FIELDS, Quietly([&] { return GeneratePointInShapeGrammars(spec, "Empty"); }, &err));
    EXPECT_EQ("No shape fields\n", err);
    EXPECT_EQ("earlier", TestScratch::ReadAll("Grammars/PointInShape_Empty.grm"));
    for (const auto& e : std::filesystem::directory_iterator("Grammars"))
        EXPECT_EQ(std::string::npos, e.path().string().find(".stage-")) << e.path();

    // Names that the grammar text cannot hold are refused.
    for (const auto& entry : {Entry({"A;B"}, "a.shp"), Entry({"A B"}, "a.shp"), Entry({"A"}, "a b.shp"),
                              Entry({"A"}, "x\";.shp")})
        EXPECT_EQ(ERR_SHAPEGRAMMAR_NAME, Quietly([&] {
                      return GeneratePointInShapeGrammar(entry, {}, "S", "Grammars/S.grm", PointInShapeGrammarTemplate());
                  }));
}

// A named template: the example marker cuts its line (a line left empty goes),
// only the first placeholder of a kind in a line is replaced, and a last line
// without a line break gets one.
TEST(PointInShapeGrammar, NamedTemplate) {
    BuilderScratch scratch;
    scratch.Write("T.txt", "#<eg>gone\r\nkeep #<eg> cut\n\n<Fields> <Fields>\n<FieldSizesAndNames>\nlast <FieldCount>");
    ShapeFileToGifSpec spec;
    spec.ShapeFiles = {Entry({"A", "Bb"}, "s.shp")};
    const std::map<std::string, int> sizes = {{"A", 7}, {"bb", 9}};
    ASSERT_EQ(0, Quietly([&] { return GeneratePointInShapeGrammars(spec, "T", "T.txt"); }));
    EXPECT_EQ("keep\n\nA,Bb <Fields>\n50\tA\n50\tBb\n\nlast 2\n", TestScratch::ReadAll("Grammars/PointInShape_T.grm"));
    ASSERT_EQ(0, GeneratePointInShapeGrammar(spec.ShapeFiles[0], sizes, "T", "T.grm", "<FieldSizesAndNames>"));
    EXPECT_EQ("7\tA\n50\tBb\n\n", TestScratch::ReadAll("T.grm"));  // "bb" is not "Bb"
    EXPECT_EQ(-68, Quietly([&] { return GeneratePointInShapeGrammars(spec, "T", "Missing.txt"); }));
}

// The generated grammar through the standardiser and the utilities library:
// a point gives the shape's attributes; an input that is not two numbers is
// refused before any request is made.
TEST(PointInShapeGrammar, GeneratedGrammarRuns) {
    BuilderScratch scratch;
    shapetest::CopySet("regions", scratch.Dir());
    ShapeFileToGifSpec spec;
    spec.ShapeFiles = {Entry({"NAME", "CODE"}, scratch.Path("regions.shp"))};
    ASSERT_EQ(0, Quietly([&] { return GeneratePointInShapeGrammars(spec, "Regions"); }));
    const std::string config = scratch.Path("corvane.cfg");
    scratch.Write("corvane.cfg", "StanRt/LogFile=" + scratch.Path("marrel.log") + "\n");
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    StanLibWrapper stan;
    char error[256] = "";
    ASSERT_EQ(stan.Load(error), 0) << error;
    ASSERT_EQ(stan.stanPut_Properties("UseSockets", "False"), 0);
    int handle = 0;
    const int rc = stan.stanOpen(scratch.Path("Grammars/PointInShape_Regions.grm").c_str(), 0, &handle);
    if (rc != 0) {
        char text[512] = "";
        stan.stanGetErrorMessage(rc, text);
        unsetenv("CORVANE_CONFIG_FILE");
        FAIL() << rc << " " << text;
    }
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"-33.5,150.5", "Holed Square\t101\t"},
        {"-33.0,152.2", "Overlap\t404\t"},
        {"-33.5,150.5;Fields=NOTE", "\t\tInput is not Latitude,Longitude"},
        {"-33.5,150.5,1", "\t\tInput is not Latitude,Longitude"},
        {"north,south", "\t\tInput is not Latitude,Longitude"},
        {"-33.5 150.5", "\t\tInput is not Latitude,Longitude"},
    };
    for (const auto& c : cases) {
        char out[2048] = "";
        EXPECT_EQ(stan.stanStan(handle, c.input, out, sizeof out), 0) << c.input;
        EXPECT_STREQ(c.output, out) << c.input;
    }
    EXPECT_EQ(stan.stanClose(handle), 0);
    unsetenv("CORVANE_CONFIG_FILE");
}
