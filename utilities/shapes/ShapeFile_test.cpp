// Shape-file and dBASE readers over the fixture sets of testdata/ and
// corrupted copies of them.

#include "utilities/shapes/ShapeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <string>

#include "utilities/shapes/ShapeTestSupport.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

using namespace shapetest;

namespace {

TEST(ShapeFileReader, OpensBySetWithAnyExtensionOrCase) {
    TestScratch scratch;
    std::string upper = scratch.Path("UP");
    for (const char* ext : {"shp", "shx", "dbf"}) {
        std::string e = ext;
        std::string E = e;
        for (char& c : E) c = (char)toupper(c);
        std::filesystem::copy_file(Fixture("regions." + e), upper + "." + E);
    }
    for (std::string path : {Fixture("regions.shp"), Fixture("regions.dbf"), Fixture("regions"), upper + ".shp"}) {
        ShapeFileReader r;
        std::string error;
        ASSERT_EQ(r.Open(path, error, OpenPafType_Disk), 0) << path << ": " << error;
        EXPECT_EQ(r.RecordCount(), 4);
        EXPECT_EQ(r.ShapeType(), SHPT_POLYGON);
        EXPECT_EQ(r.MinX(), 150);
        EXPECT_EQ(r.MaxX(), 154.5);
        EXPECT_EQ(r.MinY(), -34);
        EXPECT_EQ(r.MaxY(), -32);
        EXPECT_EQ(r.FieldCount(), 3);
    }
    ShapeFileReader r;
    std::string error;
    EXPECT_NE(r.Open(scratch.Path("missing.shp"), error, OpenPafType_Disk), 0);
    // The reason and the path, as far as the caller's buffer goes.
    const std::string whole = std::string(std::strerror(ENOENT)) + ". " + scratch.Path("missing.shp");
    EXPECT_EQ(whole.substr(0, error.size()), error);
    EXPECT_GE(error.size(), std::min<size_t>(whole.size(), 200));
}

TEST(ShapeFileReader, DecodesRecordsInEveryMode) {
    for (OpenPafType mode : {OpenPafType_Disk, OpenPafType_Memory, OpenPafType_Mapped}) {
        ShapeFileReader r;
        std::string error;
        ASSERT_EQ(r.Open(Fixture("regions"), error, mode), 0) << error;
        ShapeFileShape s;
        ASSERT_EQ(r.ReadShape(0, s, false), 0);
        EXPECT_EQ(s.iShapeType, SHPT_POLYGON);
        ASSERT_EQ(s.PartCount(), 2u);
        EXPECT_EQ(s.vPoints.size(), 10u);
        EXPECT_EQ(s.GetRingDirection(0), 1);   // outer ring, clockwise
        EXPECT_EQ(s.GetRingDirection(1), -1);  // hole
        EXPECT_EQ(s.GetRingDirection(2), 0);   // no such part
        EXPECT_EQ(s.dXmin, 150);
        EXPECT_EQ(s.dYmax, -32);

        ASSERT_EQ(r.ReadShape(2, s, false), 0);  // a null record
        EXPECT_EQ(s.iShapeType, 0);
        EXPECT_TRUE(s.vPoints.empty());
        EXPECT_FALSE(s.IsPointInShape(-33, 151));

        ASSERT_EQ(r.ReadShape(3, s, true), 0);  // box only
        EXPECT_EQ(s.dXmin, 151.5);
        EXPECT_EQ(s.dYmin, -33.5);
        EXPECT_TRUE(s.vPoints.empty());
        EXPECT_TRUE(s.vPartStarts.empty());

        EXPECT_EQ(r.ReadShape(4, s, false), ERR_SHAPEFILE_INVALID_RECORD_NUM);
        EXPECT_EQ(r.ReadShape(-1, s, false), ERR_SHAPEFILE_INVALID_RECORD_NUM);

        ASSERT_EQ(r.LoadShapesIntoMemory(), 0);
        EXPECT_EQ(r.ReadShape(1).PartCount(), 2u);
        EXPECT_EQ(r.ReadShape(9).iShapeType, 0);
    }
}

TEST(ShapeFileReader, PolygonZWithAndWithoutMValues) {
    ShapeFileReader r;
    std::string error;
    ASSERT_EQ(r.Open(Fixture("regionsz"), error, OpenPafType_Disk), 0) << error;
    ShapeFileShape s;
    ASSERT_EQ(r.ReadShape(0, s, false), 0);
    EXPECT_EQ(s.vZ, (std::vector<double>{1, 2, 3, 4, 1}));
    EXPECT_EQ(s.vM, (std::vector<double>{5, 6, 7, 8, 5}));
    EXPECT_EQ(s.dZmax, 4);
    ASSERT_EQ(r.ReadShape(1, s, false), 0);
    EXPECT_EQ(s.vZ.size(), 5u);
    EXPECT_TRUE(s.vM.empty());
    EXPECT_TRUE(s.IsPointInShape(10.5, 12.5));
}

TEST(ShapeFileReader, PointTypesHaveNoBox) {
    ShapeFileReader r;
    std::string error;
    ASSERT_EQ(r.Open(Fixture("points"), error, OpenPafType_Disk), 0) << error;
    ShapeFileShape s;
    ASSERT_EQ(r.ReadShape(0, s, false), 0);
    ASSERT_EQ(s.vPoints.size(), 1u);
    EXPECT_EQ(s.vPoints[0].x, 151.2);
    EXPECT_EQ(s.dXmin, 0);
    EXPECT_EQ(s.dXmax, 0);
}

// Each corruption of a copy and the first code that opening and reading every
// record give.
TEST(ShapeFileReader, CorruptCopiesGiveTheirCodes) {
    // regions.shp: record 0 at 100 (header), content at 108: type, box at 112,
    // parts at 144, points at 148, part starts at 152 and 156; 212 bytes of content.
    const struct {
        const char* what;
        const char* ext;
        long offset;
        std::string bytes;
        int code;
    } cases[] = {
        {"file code", ".shp", 0, BE32(9995), ERR_SHAPEFILE_INVALID_HEADER},
        {".shx file code", ".shx", 0, BE32(1), ERR_SHAPEFILE_INVALID_HEADER},
        {".shx shorter than its header", ".shx", 24, BE32(10), ERR_SHAPEFILE_INVALID_HEADER},
        {"version", ".shp", 28, LE32(1001), ERR_SHAPEFILE_UNSUPPORTED_VERSION},
        {"headers differ", ".shx", 99, std::string(1, '\x01'), ERR_SHAPEFILE_MISMATCH},
        {"record number", ".shp", 100, BE32(2), ERR_SHAPEFILE_CORRUPT_1},
        {"content length", ".shp", 104, BE32(105), ERR_SHAPEFILE_CORRUPT_2},
        {"shape type", ".shp", 108, LE32(3), ERR_SHAPEFILE_CORRUPT_3},
        {"part count", ".shp", 144, LE32(0xFFFFFFFFu), ERR_SHAPEFILE_CORRUPT_6},
        {"point count", ".shp", 148, LE32(1000), ERR_SHAPEFILE_CORRUPT_6},
        {"huge point count", ".shp", 148, LE32(0x7FFFFFFF), ERR_SHAPEFILE_CORRUPT_6},
        {"part start past the points", ".shp", 156, LE32(10), ERR_SHAPEFILE_CORRUPT_6},
        {"part starts fall", ".shp", 152, LE32(6), ERR_SHAPEFILE_CORRUPT_6},
        {"negative first part start", ".shp", 152, LE32(0xFFFFFFFFu), ERR_SHAPEFILE_CORRUPT_6},
        {"record past the .shp", ".shx", 100, BE32(0x7FFFFFF0), ERR_FILEREADING_READ_EOF},
        {"entry past the .shx", ".shx", 24, BE32(1000), ERR_FILEREADING_READ_EOF},
        {".dbf header length", ".dbf", 8, LE16(20), ERR_SHAPEFILE_READ},
        {".dbf fields past the record", ".dbf", 10, LE16(30), ERR_SHAPEFILE_READ},
        {".dbf record count", ".dbf", 4, LE32(0x80000000u), ERR_SHAPEFILE_READ},
    };
    TestScratch scratch;
    for (const auto& c : cases) {
        std::string base = CopySet("regions", scratch.Dir(), "c");
        Patch(base + c.ext, c.offset, c.bytes);
        ShapeFileReader r;
        std::string error;
        int rc = r.Open(base + ".shp", error, OpenPafType_Disk);
        ShapeFileShape s;
        for (int i = 0; rc == 0 && i < r.RecordCount(); ++i) rc = r.ReadShape(i, s, false);
        EXPECT_EQ(rc, c.code) << c.what << ": " << error;
    }
}

TEST(ShapeFileReader, ShortContentCodes) {
    TestScratch scratch;
    // Content lengths set in both files: 2 bytes (too short for anything), 20
    // bytes (shorter than a polygon's fixed part).
    const struct {
        unsigned words;
        int code;
    } cases[] = {{1, ERR_SHAPEFILE_CORRUPT_4}, {10, ERR_SHAPEFILE_CORRUPT_5}};
    for (const auto& c : cases) {
        std::string base = CopySet("regions", scratch.Dir(), "s");
        Patch(base + ".shp", 104, BE32(c.words));
        Patch(base + ".shx", 104, BE32(c.words));
        ShapeFileReader r;
        std::string error;
        ASSERT_EQ(r.Open(base, error, OpenPafType_Disk), 0) << error;
        ShapeFileShape s;
        EXPECT_EQ(r.ReadShape(0, s, false), c.code) << c.words;
    }
    // A PolygonZ record that cannot hold all its Z values.
    std::string base = CopySet("regionsz", scratch.Dir(), "z");
    // Record 0: 5 points, one part: 60 + 4 + 24 * 5 = 184 bytes without M; cut to 176.
    Patch(base + ".shp", 104, BE32(88));
    Patch(base + ".shx", 104, BE32(88));
    ShapeFileReader r;
    std::string error;
    ASSERT_EQ(r.Open(base, error, OpenPafType_Disk), 0) << error;
    ShapeFileShape s;
    EXPECT_EQ(r.ReadShape(0, s, false), ERR_SHAPEFILE_CORRUPT_6);
    EXPECT_EQ(r.ReadShape(0, s, true), 0);  // counts are checked after the box
}

TEST(ShapeFileReader, ShapeCacheKeepsTwentyMostRecent) {
    ShapeFileReader r;
    std::string error;
    ASSERT_EQ(r.Open(Fixture("regions"), error, OpenPafType_Disk), 0) << error;
    ShapeFileReader::ShapeCache cache;
    for (auto& slot : cache.slots) slot.Clear();
    const ShapeFileShape* a = nullptr;
    const ShapeFileShape* b = nullptr;
    ASSERT_EQ(r.ReadShape(0, cache, a), 0);
    ASSERT_EQ(r.ReadShape(1, cache, b), 0);
    const ShapeFileShape* again = nullptr;
    ASSERT_EQ(r.ReadShape(0, cache, again), 0);
    EXPECT_EQ(again, a);  // a hit: the same slot
    EXPECT_EQ(cache.slots[0].iAge, 1);
    EXPECT_EQ(cache.slots[1].iAge, 2);
    EXPECT_EQ(r.ReadShape(7, cache, again), ERR_SHAPEFILE_INVALID_RECORD_NUM);
    EXPECT_EQ(cache.slots[2].iRecord, -1);  // a failed fill leaves the slot empty

    // Fill all 20 slots with different records (through a reader of the
    // fixture loaded into memory would need 20 records: fake the keys).
    for (int i = 0; i < 20; ++i) {
        cache.slots[i].iRecord = 100 + i;
        cache.slots[i].iAge = i + 1;
    }
    cache.slots[7].iAge = 20;  // least recently used
    cache.slots[19].iAge = 8;
    const ShapeFileShape* c = nullptr;
    ASSERT_EQ(r.ReadShape(3, cache, c), 0);
    EXPECT_EQ(c, &cache.slots[7].oShape);
    EXPECT_EQ(cache.slots[7].iRecord, 3);
    EXPECT_EQ(cache.slots[7].iAge, 1);
    // No slot free and none of age 20.
    for (int i = 0; i < 20; ++i) cache.slots[i].iAge = 1;
    EXPECT_EQ(r.ReadShape(0, cache, c), ERR_SHAPEFILE_NO_CACHE_SLOT);
}

TEST(DbfFileReader, AttributesByNumberNameAndCache) {
    ShapeFileReader r;
    std::string error;
    ASSERT_EQ(r.Open(Fixture("regions"), error, OpenPafType_Mapped), 0) << error;
    EXPECT_EQ(r.FieldName(0), "NAME");
    EXPECT_EQ(r.Dbf().FieldSize(2), 300);  // a C field wider than 255
    EXPECT_EQ(r.Dbf().FieldSize(3), 0);
    EXPECT_EQ(r.FieldName(-1), "");
    EXPECT_EQ(r.FieldNameToNumber("code"), 1);
    EXPECT_EQ(r.FieldNameToNumber("nope"), -1);
    std::string text;
    ASSERT_EQ(r.ReadStringAttribute(0, 0, text), 0);
    EXPECT_EQ(text, "Holed Square");
    ASSERT_EQ(r.ReadStringAttribute(3, "Code", text), 0);
    EXPECT_EQ(text, "404");
    ASSERT_EQ(r.ReadStringAttribute(0, 2, text), 0);
    EXPECT_EQ(text, "outer ring with a hole; " + std::string(250, 'x') + " end");
    EXPECT_EQ(r.ReadStringAttribute(0, "NOPE", text), ERR_SHAPEFILE_NO_SUCH_FIELD);
    EXPECT_EQ(r.ReadStringAttribute(4, 0, text), ERR_SHAPEFILE_INVALID_RECORD_NUM);
    EXPECT_EQ(r.ReadStringAttribute(0, 3, text), ERR_SHAPEFILE_INVALID_FIELD_NUM);
    ASSERT_EQ(r.ReadStringAttribute_not_MT(1, 0, text), 0);
    EXPECT_EQ(text, "Two Parts");
    ASSERT_EQ(r.ReadStringAttribute_not_MT(1, 1, text), 0);
    EXPECT_EQ(text, "202");

    DbfFileReader::ShapeAttributeCache cache;
    for (auto& slot : cache.slots) slot.Clear();
    const std::string* p = nullptr;
    const std::string* q = nullptr;
    ASSERT_EQ(r.ReadStringAttribute(1, 1, cache, p), 0);
    EXPECT_EQ(*p, "202");
    ASSERT_EQ(r.ReadStringAttribute(1, 0, cache, q), 0);
    EXPECT_NE(p, q);  // keyed by record and field
    ASSERT_EQ(r.ReadStringAttribute(1, 1, cache, q), 0);
    EXPECT_EQ(p, q);
}

// A record marked deleted in the .dbf is not read (as other readers skip
// it); the others are, and the record count stays the file's.
TEST(DbfFileReader, DeletedRecordsAreNotRead) {
    TestScratch scratch;
    std::string base = scratch.Path("deleted");
    ASSERT_TRUE(shapewriter::WriteOverlapWithFirstDeleted(base));
    for (OpenPafType mode : {OpenPafType_Disk, OpenPafType_Mapped}) {
        ShapeFileReader r;
        std::string error, text;
        ASSERT_EQ(r.Open(base, error, mode), 0) << error;
        EXPECT_EQ(r.RecordCount(), 2);
        EXPECT_EQ(r.Dbf().RecordCount(), 2);
        EXPECT_TRUE(r.IsDeleted(0));
        EXPECT_FALSE(r.IsDeleted(1));
        EXPECT_FALSE(r.IsDeleted(2));
        EXPECT_EQ(r.ReadStringAttribute(0, 0, text), ERR_SHAPEFILE_DELETED_RECORD);
        EXPECT_EQ(r.ReadStringAttribute_not_MT(0, 0, text), ERR_SHAPEFILE_DELETED_RECORD);
        DbfFileReader::ShapeAttributeCache cache;
        for (auto& slot : cache.slots) slot.Clear();
        const std::string* cached = nullptr;
        EXPECT_EQ(r.ReadStringAttribute(0, 0, cache, cached), ERR_SHAPEFILE_DELETED_RECORD);
        ASSERT_EQ(r.ReadStringAttribute(1, "NAME", text), 0);
        EXPECT_EQ(text, "B");
    }
    EXPECT_EQ(ShapeFileErrorText(ERR_SHAPEFILE_DELETED_RECORD, ""), "ERR_SHAPEFILE_DELETED_RECORD");
}

TEST(ShapeFileShape, PointInPolygonRules) {
    // A square with a hole, probed inside, in the hole, outside, on the right
    // edge (inside) and on the bottom edge (outside: the ray crosses both
    // horizontal edges).
    ShapeFileShape holed = Polygon({Square(0, 0, 10, 10), Square(2, 2, 4, 4, false)});
    const struct {
        double lat, lon;
        bool inside;
    } cases[] = {
        {5, 5, true}, {3, 3, false}, {11, 5, false}, {5, -1, false}, {1, 2, true}, {5, 10, true}, {0, 5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(holed.IsPointInShape(c.lat, c.lon), c.inside) << c.lat << "," << c.lon;

    // A triangle whose apex lies on the probe's meridian: the two edges meeting
    // there are counted once (their x-spans are open at the lower end).
    ShapeFileShape diamond = Polygon({{{0, 5}, {5, 10}, {10, 5}, {5, 0}, {0, 5}}});
    EXPECT_TRUE(diamond.IsPointInShape(1, 5));
    EXPECT_FALSE(diamond.IsPointInShape(11, 5));

    // Two parts: a second clockwise ring holding the point answers inside; a
    // last part that is a hole while no outer ring held the point answers outside.
    ShapeFileShape twoOuter = Polygon({Square(20, 20, 30, 30), Square(0, 0, 10, 10)});
    EXPECT_TRUE(twoOuter.IsPointInShape(5, 5));
    ShapeFileShape holeLast = Polygon({Square(20, 20, 30, 30), Square(0, 0, 10, 10, false)});
    EXPECT_FALSE(holeLast.IsPointInShape(5, 5));

    EXPECT_FALSE(holed.IsPointInShapePart(5, 5, 2));
}

TEST(ShapeFileShape, MeridianCrossingsAndPartBoxes) {
    ShapeFileShape s = Polygon({Square(0, 0, 10, 10), Square(2, 2, 4, 6, false)});
    std::vector<double> crossings = s.GetLongitudeIntersections(3);
    std::sort(crossings.begin(), crossings.end());
    EXPECT_EQ(crossings, (std::vector<double>{0, 2, 6, 10}));
    EXPECT_TRUE(s.GetLongitudeIntersections(11).empty());
    double minX, maxX, minY, maxY;
    s.GetPartBoundingBox(1, minX, maxX, minY, maxY);
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(maxY, 6);
    s.GetPartBoundingBox(5, minX, maxX, minY, maxY);  // no such part: the shape's box
    EXPECT_EQ(maxX, 10);
}

TEST(ShapeFileReader, TypeNames) {
    EXPECT_EQ(ShapeFileReader::ShapeTypeToString(15), "PolygonZ");
    EXPECT_EQ(ShapeFileReader::ShapeTypeToString(31), "MultiPatch");
    EXPECT_EQ(ShapeFileReader::ShapeTypeToString(2), "Unknown type 2");
    EXPECT_EQ(ShapeFileErrorText(28016, "x"), "ERR_SHAPEFILE_CORRUPT_6");
    EXPECT_EQ(ShapeFileErrorText(28021, "x"), "ERR_SHAPEFILE_NOT_OPEN");
    EXPECT_EQ(ShapeFileErrorText(28022, "in reading attribute"), "Error 28022 in reading attribute");
    EXPECT_EQ(ShapeFileErrorText(28114, "in searching shapefile"), "Error 28114 in searching shapefile");
}

// The fixtures are valid shape files for another reader too.
TEST(ShapeFixtures, OgrinfoAcceptsThem) {
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo not installed";
    for (const char* set : {"regions", "regionsz", "points"}) {
        std::string cmd = "ogrinfo -ro -al -q " + Fixture(std::string(set) + ".shp") + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        EXPECT_EQ(pclose(p), 0) << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        EXPECT_NE(out.find("OGRFeature"), std::string::npos) << out;
    }
}

}  // namespace
