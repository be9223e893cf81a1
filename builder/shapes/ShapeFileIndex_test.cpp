// The square index of a shape file (precision, keys, clipped record boxes,
// refused files) and the viewers.

#include "builder/shapes/ShapeFileIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "common/ByteOrder.h"
#include "datafiles/HashIndex.h"
#include "datafiles/testlib/HashIndexProbe.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

using shapewriter::Rectangle;

// Overwrites eight bytes in place; the mode "r+b" keeps the rest of the file, where "w" would
// empty it. A failed ASSERT_TRUE leaves only this helper, and the calling test goes on.
void PatchDouble(const std::string& path, long offset, double value) {
    std::string bytes;
    shapewriter::PutDouble(bytes, value);
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    fseek(f, offset, SEEK_SET);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Opens an index for probing. The file is declared before the index that reads from it, so it is
// constructed first and destroyed last. The checks are EXPECT because a fatal assertion can't be
// used in a constructor.
struct Index {
    MTFile file;
    HashIndex index;
    explicit Index(const std::string& path) {
        EXPECT_EQ(0, file.Open(path.c_str(), OpenPafType_Disk));
        EXPECT_EQ(0, index.BeginRead(file, 1));
    }
};

}  // namespace

TEST(ShapeFileIndex, IntPowerIsSixtyFourBit) {
    EXPECT_EQ(1, IntPower(10, 0));
    // A negative exponent never enters the loop, so the result is the starting 1 and not a
    // fraction.
    EXPECT_EQ(1, IntPower(10, -3));
    EXPECT_EQ(10000000, IntPower(10, 7));
    EXPECT_EQ(1000000000000LL, IntPower(10, 12));
}

// The squares of a box at precision 2 (row first), a box south and west of
// zero without "-0", and the precision kept in the flags.
TEST(ShapeFileIndex, KeysOfEveryTouchedSquare) {
    BuilderScratch scratch;
    ASSERT_TRUE(shapewriter::WritePolygons("a", {{{Rectangle(1.001, 2.001, 1.051, 2.051)}},
                                                 {{Rectangle(-0.004, -0.004, -0.001, -0.001)}}},
                                           {{"NAME", 4}}, {{"A"}, {"B"}}));
    ShapeFileReader reader;
    std::string error;
    ASSERT_EQ(0, reader.Open("a.shp", error, OpenPafType_Disk)) << error;
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, CreateShapeFileHashIndex(reader, "a.hin", 2));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Shape file index precision: 2\n"));
    Index hin("a.hin");
    // The first box covers rows 200 to 205 and columns 100 to 105, which makes 36 squares; the
    // second lies within a single one, which makes 37.
    EXPECT_EQ(37u, hin.index.KeyCount());
    EXPECT_EQ(2u, ExtractMultibitFlag<unsigned long long>(hin.index.GetFlags(), 7));
    for (int row = 200; row <= 205; ++row)
        for (int column = 100; column <= 105; ++column) {
            const std::string key = std::to_string(row) + "," + std::to_string(column);
            EXPECT_TRUE(ProbeMeets(hin.index, key, 1)) << key;
        }
    // floor(-0.4) and floor(-0.1) are both -1, so the whole box falls into square -1,-1; cutting
    // off the decimals would give 0 instead. The value is 2 because B is the second record.
    EXPECT_TRUE(ProbeMeets(hin.index, "-1,-1", 2));

    // Precision 7 fits the three bits of the flags; its keys are beyond 32-bit products.
    ASSERT_TRUE(shapewriter::WritePolygons("b", {{{Rectangle(100.00000015, 2.00000015, 100.00000035, 2.00000035)}}},
                                           {{"NAME", 4}}, {{"A"}}));
    ShapeFileReader small;
    ASSERT_EQ(0, small.Open("b.shp", error, OpenPafType_Disk)) << error;
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, CreateShapeFileHashIndex(small, "b.hin", 7));
    testing::internal::GetCapturedStderr();
    Index fine("b.hin");
    EXPECT_EQ(7u, ExtractMultibitFlag<unsigned long long>(fine.index.GetFlags(), 7));
    // Three rows, 20000001 to 20000003, by three columns, 1000000001 to 1000000003. The scaled
    // corners lie at halves (20000001.5 and 20000003.5), so rounding in the doubles can't push
    // them over the edge of a square.
    EXPECT_EQ(9u, fine.index.KeyCount());
    EXPECT_TRUE(ProbeMeets(fine.index, "20000001,1000000001", 1));
}

// Automatic precision from the shape count per square degree; a file without
// area writes nothing; a polyline file is refused.
TEST(ShapeFileIndex, AutomaticPrecisionAndRefusedFiles) {
    BuilderScratch scratch;
    std::vector<shapewriter::Polygon> grid;
    std::vector<std::vector<std::string>> records;
    for (int i = 0; i < 100; ++i) {
        // Ten by ten boxes of 0.1 degree fill the square degree from 150, -34 to 151, -33, so the
        // density is about 100 shapes per square degree.
        const double x = 150 + (i % 10) * 0.1, y = -34 + (i / 10) * 0.1;
        grid.push_back({{Rectangle(x, y, x + 0.1, y + 0.1)}});
        records.push_back({std::to_string(i)});
    }
    ASSERT_TRUE(shapewriter::WritePolygons("grid", grid, {{"N", 4}}, records));
    ShapeFileReader reader;
    std::string error;
    ASSERT_EQ(0, reader.Open("grid.shp", error, OpenPafType_Disk)) << error;
    // log10(100) is 2, half of it 1, and floor(1.5) gives 1; the -2 in the next check adds one
    // digit.
    EXPECT_EQ(1, ShapeIndexPrecision(reader, -1));
    EXPECT_EQ(2, ShapeIndexPrecision(reader, -2));
    EXPECT_EQ(1, ShapeIndexPrecision(reader, 9));  // outside 0 to 7: automatic
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, CreateShapeFileHashIndexForFile("grid.shp"));
    testing::internal::GetCapturedStderr();
    Index hin("grid.hin");
    // The call for a whole file passes -2, so the flags hold 2 and not 1.
    EXPECT_EQ(2u, ExtractMultibitFlag<unsigned long long>(hin.index.GetFlags(), 7));

    ASSERT_TRUE(shapewriter::WritePolygons("flat", {{{Rectangle(150, -34, 151, -34)}}}, {{"N", 4}}, {{"1"}}));
    ShapeFileReader flat;
    ASSERT_EQ(0, flat.Open("flat.shp", error, OpenPafType_Disk)) << error;
    // The automatic choice matters here: with a given precision the missing height wouldn't be
    // noticed and an index would be written.
    EXPECT_EQ(0, CreateShapeFileHashIndex(flat, "flat.hin", -1));
    EXPECT_FALSE(std::filesystem::exists("flat.hin"));

    ASSERT_TRUE(shapewriter::WritePolygons("line", {{{Rectangle(150, -34, 151, -33)}}}, {{"N", 4}}, {{"1"}}));
    // Turns the polygon file into a polyline file, type 3. The type stands at byte 32 of the
    // header in both files, and again in the .shp at byte 108, after the 100-byte file header and
    // the 8-byte record header. It is little-endian, so changing its lowest byte is enough.
    for (const char* file : {"line.shp", "line.shx"}) {
        FILE* f = fopen(file, "r+b");
        ASSERT_TRUE(f);
        fseek(f, 32, SEEK_SET);
        fputc(3, f);
        if (std::string(file) == "line.shp") {
            fseek(f, 108, SEEK_SET);
            fputc(3, f);
        }
        fclose(f);
    }
    ShapeFileReader line;
    ASSERT_EQ(0, line.Open("line.shp", error, OpenPafType_Disk)) << error;
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, CreateShapeFileHashIndex(line, "line.hin", 2));
    // The message is the whole output: the refusal comes before the precision and progress lines.
    EXPECT_EQ("\nUnsupported shape type: 3\n", testing::internal::GetCapturedStderr());
}

// A record whose box claims to reach 30 degrees west of the file's box is
// indexed over the file's box only.
TEST(ShapeFileIndex, RecordBoxOutsideTheFileBoxIsClipped) {
    BuilderScratch scratch;
    ASSERT_TRUE(shapewriter::WritePolygons(
        "out", {{{Rectangle(150, -34, 150.5, -33.5)}}, {{Rectangle(150.5, -34, 151, -33.5)}}}, {{"NAME", 4}},
        {{"A"}, {"B"}}));
    // Start of the second record: 100 bytes of file header, then the first record with its header
    // (8), type (4), box (32), part count (4), point count (4), one part start (4) and five points
    // of 16 bytes, 236 in all.
    const long second = 100 + 8 + 4 + 32 + 4 + 4 + 4 + 5 * 16;
    // Past the record header and the type stands the box, whose first double is the western limit;
    // 120.5 replaces 150.5 there.
    PatchDouble("out.shp", second + 8 + 4, 120.5);
    ShapeFileReader reader;
    std::string error;
    ASSERT_EQ(0, reader.Open("out.shp", error, OpenPafType_Disk)) << error;
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, CreateShapeFileHashIndex(reader, "out.hin", 2));
    testing::internal::GetCapturedStderr();
    // At precision 2 the patched box would span columns 12050 to 15100; cut at the file's western
    // edge of 150, it keeps 15000 to 15100.
    Index hin("out.hin");
    // 51 x 51 squares for A, and B over the whole file's box: 101 x 51.
    EXPECT_EQ(51u * 51u + 101u * 51u, hin.index.KeyCount());
    // The south-west corner square of the file. B's own rectangle starts only at column 15050, so
    // finding B here shows that the patched box was used and then cut, not passed over.
    EXPECT_TRUE(ProbeMeets(hin.index, "-3400,15000", 2));
}

// The viewers: header data; dBASE records by number, all, and answers that end.
TEST(ShapeFileIndex, Viewers) {
    BuilderScratch scratch;
    ASSERT_TRUE(shapewriter::WritePolygons(
        "v", {{{Rectangle(150, -34, 151, -33)}}, {{Rectangle(151, -34, 152, -33)}}}, {{"CODE", 4}, {"LONGNAME", 8}},
        {{"1", "One"}, {"2", "Two"}}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, ShowShapeFileInfo("v.shp"));
    // Type 5 is the polygon. Its name is taken from the function under the viewer, so this check
    // doesn't fix the wording.
    EXPECT_EQ("Shape File  : v.shp\nShape count : 2\nShape type  : " + ShapeFileReader::ShapeTypeToString(5) +
                  "\nBounding box: 150.000000, 152.000000, -34.000000, -33.000000\nFields: CODE,LONGNAME\n",
              testing::internal::GetCapturedStdout());

    // Each case gives the typed answers and the text they must produce. After a single record the
    // viewer asks again, so the first case needs the 0 to end it; -1 and 3 lie just outside the
    // two records, and the empty string is input that ends at once.
    struct Case {
        const char* answers;
        const char* records;  // what follows the header lines
    } cases[] = {
        {"2\n0\n", "RecNo    : 2\nCODE     : 2\nLONGNAME : Two\n"},
        {"-1\n", ""},
        {"3\n", ""},
        {"", ""},
        {"*\n", ",CODE,LONGNAME\n1,1,One\n2,2,Two\n"},
    };
    const std::string header = "File name    : v.dbf\nRecord count : 2\nField count  : 2\nFields names : CODE,LONGNAME\n";
    for (const Case& c : cases) {
        ConsoleAnswers console(c.answers);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, ShowDbfFile("v.dbf"));
        // The prompts go to standard error and are taken off here, so the comparison below sees
        // only the header and the records.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(header + c.records, testing::internal::GetCapturedStdout()) << c.answers;
    }

    testing::internal::CaptureStderr();
    // The viewer swaps the extension itself, so it is given the .shp name and reports v.gos.
    EXPECT_NE(0, ShowGridIndexInfo("v.shp"));  // no v.gos
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("in opening v.gos"));
    testing::internal::CaptureStderr();
    EXPECT_NE(0, ShowDbfFile("none.dbf"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("in opening file none.dbf"));
}
