// The point-in-shape export over the fixture sets: open and close requests,
// searches with fields, names and distances, request errors, damaged files,
// threads opening one new file, and agreement with another reader of
// ogr2ogr-written files.

#include "utilities/sarvo/PointInShape.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/text/TextUtil.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoTestSupport.h"
#include "utilities/shapes/GridOnShape.h"
#include "utilities/shapes/ShapeTestSupport.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

using namespace shapetest;

namespace {

// One buffer of size bytes carries the request in and the answer out, so size has to suit both.
SarvoAnswer Pis(const std::string& request, int size = 2048) {
    return CallSarvo(qzuPointInShape, request, size);
}

// The NOTE text expected of the holed square: 24 + 250 + 4 = 278 characters, long enough to make
// the answer longer than the request in the buffer size checks.
const std::string kNote = "outer ring with a hole; " + std::string(250, 'x') + " end";

// Follows one file through its whole life: unknown, opened, searched, opened again and closed
// twice. The scratch directory gives the file a path of its own, so the process-wide table holds
// no entry for it at the start.
TEST(PointInShape, OpenSearchAndClose) {
    TestScratch scratch;
    std::string shp = CopySet("regions", scratch.Dir()) + ".shp";
    EXPECT_EQ(Pis("ShapeFile=" + shp + ";LatLong=-33.5,150.5;").code, ERR_SHAPEFILE_NOT_OPEN);
    EXPECT_EQ(Pis("ShapeFile=" + shp + ";LatLong=-33.5,150.5;").text, "ERR_SHAPEFILE_NOT_OPEN");
    SarvoAnswer open = Pis("OpenShapeFile=" + shp + ";");
    ASSERT_EQ(open.code, 0) << open.text;
    EXPECT_EQ(open.text, "");
    EXPECT_TRUE(std::filesystem::exists(scratch.Path("regions.gos")));

    const std::string f = "ShapeFile=" + shp + ";";
    // A hole's ring is boundary like the outer one, so its corner can be the nearest point. The
    // cast to int below cuts the metres just as the export does.
    double metres = LatLongDist(-33.2, 150.8, -33.5, 150.5) * 1000;  // the hole's corner is nearest
    const struct {
        std::string request;
        int code;
        std::string answer;
    } cases[] = {
        {f + "LatLong=-33.5,150.5;", 0, "Holed Square|101|" + kNote},
        {f + "LatLong=-33.5 150.5;Fields=NAME,CODE;FieldNames=True;Distance=True;", 0,
         "NAME=Holed Square|CODE=101|" + std::to_string((int)metres) + "m"},
        {f + "LatLong=-33.5,150.5;Fields=code;FieldNames=true;", 0, "code=101"},
        {f + "LatLong=-33.5,150.5;Fields=;FieldNames=True;", 0, "NAME=Holed Square|CODE=101|NOTE=" + kNote},
        {f + "LatLong=-33.0,151.0;", 0, ""},                // in the hole
        {f + "LatLong=-33.25,154.25;Fields=NAME;", 0, "Two Parts"},
        {f + "LatLong=-33.0,152.2;Fields=NAME;", 0, "Overlap"},
        {f + "LatLong=0,151;", 0, ""},                      // latitude 0 is a point like any other
        {f + "LatLong=-33.5,0;", 0, ""},
        {f + "LatLong=-33.5,150.5;Fields=NAME,,CODE;", ERR_SHAPEFILE_NO_SUCH_FIELD, "ERR_SHAPEFILE_NO_SUCH_FIELD"},
        {f + "LatLong=-33.5;", -2, "Missing or invalid LatLong"},
        {f + "LatLong=north,south;", -2, "Missing or invalid LatLong"},
        {f + "LatLong=-33.5,x;", -2, "Missing or invalid LatLong"},
        {f + "LatLong=nan,150;", -2, "Missing or invalid LatLong"},
        {f, -2, "Missing or invalid LatLong"},
        {f + "LatLong=-33.5,150.5", -2, "Missing or invalid LatLong"},  // the last pair lacks its ";"
        {"LatLong=-33.5,150.5;", -1, "ShapeFile not provided"},
        {"ShapeFile= , ;LatLong=-33.5,150.5;", -1, "ShapeFile not provided"},
        {f + "IndexPrecision=x;LatLong=-33.5,150.5;", -2, "Invalid Precision"},
        {f + "IndexPrecision=0;LatLong=-33.5,150.5;Fields=CODE;", 0, "101"},
    };
    // The cases share one open entry: a refused request neither closes the file nor changes its
    // open count. The case with "NAME,,CODE" shows that the empty name between the commas is kept
    // and then refused as a field.
    for (const auto& c : cases) {
        SarvoAnswer a = Pis(c.request);
        EXPECT_EQ(a.code, c.code) << c.request;
        EXPECT_EQ(a.text, c.answer) << c.request;
    }
    // An answer of size - 1 characters fits; one of size characters does not.
    std::string request = f + "LatLong=-33.5,150.5;";
    // 17 characters ahead of the note and 278 in it make 295, so a buffer of 296 holds the answer
    // and one of 295 does not.
    std::string whole = "Holed Square|101|" + kNote;
    // The request travels in the same buffer. Were it the longer text, a buffer sized to the
    // answer would cut the request and the checks below would test something else.
    ASSERT_GT(whole.size(), request.size());
    EXPECT_EQ(Pis(request, (int)whole.size() + 1).text, whole);
    SarvoAnswer small = Pis(request, (int)whole.size());
    EXPECT_EQ(small.code, -6);
    EXPECT_EQ(small.text, "Buffer too small");
    // Can be appended because the request already ends with ";", which a pair needs to be read at
    // all.
    request += "Fields=NAME;";

    // Two opens need two closes.
    EXPECT_EQ(Pis("OpenShapeFile=" + shp + ";").code, 0);
    // Brings the open count from 2 to 1, so the file stays searchable. The ShapeFile pair behind
    // the close is not read; otherwise the unknown name would matter.
    EXPECT_EQ(Pis("CloseShapeFile=" + shp + ";ShapeFile=ignored;").code, 0);
    EXPECT_EQ(Pis(request).text, "Holed Square");
    EXPECT_EQ(Pis("CloseShapeFile=" + shp + ";").code, 0);
    EXPECT_EQ(Pis(request).code, ERR_SHAPEFILE_NOT_OPEN);
    // Closing a name that is not in the table succeeds, so callers need not track what the idle
    // closer has already taken.
    EXPECT_EQ(Pis("CloseShapeFile=never-opened.shp;").code, 0);
}

// Covers requests that name several files, a file type the index builder refuses, and a file
// without attribute fields.
TEST(PointInShape, SeveralFilesAndTheirOwnCodes) {
    TestScratch scratch;
    std::string regions = CopySet("regions", scratch.Dir()) + ".shp";
    std::string z = CopySet("regionsz", scratch.Dir()) + ".shp";
    std::string points = CopySet("points", scratch.Dir()) + ".shp";
    // One request opens both files, and the precision applies to each index it has to build.
    ASSERT_EQ(Pis("OpenShapeFile=" + z + "," + regions + ";IndexPrecision=1;").code, 0);
    // The files are searched in order until one holds the point.
    EXPECT_EQ(Pis("ShapeFile=" + z + "," + regions + ";LatLong=-33.5,150.5;Fields=NAME;").text, "Holed Square");
    EXPECT_EQ(Pis("ShapeFile=" + z + "," + regions + ";LatLong=10.5,12.5;").text, "Z only");
    // A point file gets no index: its opening fails with the builder's code.
    SarvoAnswer p = Pis("OpenShapeFile=" + points + ";");
    // The failed entry is removed by its last user, which is why the points file needs no close at
    // the end.
    EXPECT_EQ(p.code, ERR_GRIDSHAPE_NOT_POLYGON);
    // The builder returns a code only, so the export forms the text from the number.
    EXPECT_EQ(p.text, "Error 28104 in openning shape file");
    // A polygon file without attribute fields answers the distance alone.
    std::string bare = scratch.Path("bare");
    ASSERT_TRUE(shapewriter::WritePolygons(bare, {{{shapewriter::Rectangle(150, -34, 152, -32)}}}, {}, {{}}));
    ASSERT_EQ(Pis("OpenShapeFile=" + bare + ".shp;").code, 0);
    SarvoAnswer d = Pis("ShapeFile=" + bare + ".shp;LatLong=-33,151.9;Distance=True;");
    EXPECT_EQ(d.code, 0);
    // The point is 0.1 degrees west of the east edge, about 9.3 km. The answer begins with "|"
    // because the distance is appended to an empty list of attributes.
    EXPECT_EQ(d.text, "|" + std::to_string((int)(LatLongDist(-33, 152, -33, 151.9) * 1000)) + "m");
    // The table outlives each test. IdleEntriesAreClosed expects to close exactly one entry, so
    // files left open here could make it fail.
    Pis("CloseShapeFile=" + z + "," + regions + "," + bare + ".shp;");
}

// A polygon whose attribute record is deleted is no polygon of the file:
// where it overlaps another, the other answers; elsewhere nothing does.
TEST(PointInShape, DeletedRecordsAreSkipped) {
    TestScratch scratch;
    std::string base = scratch.Path("deleted");
    ASSERT_TRUE(shapewriter::WriteOverlapWithFirstDeleted(base));
    const std::string f = "ShapeFile=" + base + ".shp;Fields=NAME;";
    ASSERT_EQ(Pis("OpenShapeFile=" + base + ".shp;IndexPrecision=1;").code, 0);
    EXPECT_EQ(Pis(f + "LatLong=-33,151.5;").text, "B");
    EXPECT_EQ(Pis(f + "LatLong=-33,150.5;").text, "");
    Pis("CloseShapeFile=" + base + ".shp;");
}

// Overwrites bytes of a good copy, one place per case, and expects the open request to return the
// code of the component that noticed. The second half does the same to the index.
TEST(PointInShape, DamagedFilesGiveTheirCodes) {
    TestScratch scratch;
    // One patch: the bytes go to the given offset of the file with this extension. Some components
    // give a text that names the path, which differs from run to run, so such cases leave text
    // empty.
    struct Damage {
        const char* what;
        const char* ext;
        long offset;
        std::string bytes;
        int code;
        std::string text;  // empty: the path's text is checked instead
    };
    // The offsets follow the file formats. The point count of the first polygon is at 148: 100
    // bytes of file header, 8 of record header, 4 of shape type, 32 of box and 4 of part count
    // come before it.
    const Damage cases[] = {
        {"file code", ".shp", 0, BE32(1), ERR_SHAPEFILE_INVALID_HEADER, ""},
        {"headers differ", ".shx", 40, "\x01", ERR_SHAPEFILE_MISMATCH, ""},
        {"record number", ".shp", 100, BE32(7), ERR_SHAPEFILE_CORRUPT_1, "ERR_SHAPEFILE_CORRUPT_1"},
        {"point count", ".shp", 148, LE32(1u << 30), ERR_SHAPEFILE_CORRUPT_6, "ERR_SHAPEFILE_CORRUPT_6"},
        {".dbf header", ".dbf", 10, LE16(3), ERR_SHAPEFILE_READ, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a copy under its own name, d0, d1 and so on, so no damage or index
        // carries over to the next.
        std::string base = CopySet("regions", scratch.Dir(), "d" + std::to_string(n++));
        Patch(base + c.ext, c.offset, c.bytes);
        SarvoAnswer a = Pis("OpenShapeFile=" + base + ".shp;");
        EXPECT_EQ(a.code, c.code) << c.what;
        if (c.text.empty())
            EXPECT_NE(a.text.find(base), std::string::npos) << c.what << ": " << a.text;
        else
            EXPECT_EQ(a.text, c.text) << c.what;
        // A .gos left behind by a failed open would be found by the next one and used in place of
        // a new build.
        EXPECT_FALSE(std::filesystem::exists(base + ".gos")) << c.what;
    }
    // A damaged index is refused with its code; one made for another box is rebuilt.
    std::string base = CopySet("regions", scratch.Dir(), "g");
    ASSERT_EQ(CreateGridOnShape(base, CreateGridOnShapeOptions()), 0);
    // The index file exists, so opening does not build one but reads this one, whose first byte is
    // now wrong. An index that fails to open is reported; only one that opens and covers another
    // box is rebuilt.
    Patch(base + ".gos", 0, "X");
    SarvoAnswer a = Pis("OpenShapeFile=" + base + ".shp;");
    EXPECT_EQ(a.code, ERR_GRIDSHAPE_TAG);
    EXPECT_EQ(a.text, "Error 28115 in openning shape file");
    std::string other = scratch.Path("other");
    // Its box, 10 to 20 both ways, is far from the regions. The index copied from it is intact and
    // opens, so the box comparison alone has to find it out.
    ASSERT_TRUE(shapewriter::WritePolygons(other, {{{shapewriter::Rectangle(10, 10, 20, 20)}}}, {{"N", 2}}, {{"a"}}));
    ASSERT_EQ(CreateGridOnShape(other, CreateGridOnShapeOptions()), 0);
    std::filesystem::copy_file(other + ".gos", base + ".gos", std::filesystem::copy_options::overwrite_existing);
    int builds = ShapeFileGridBuilds();
    // Works under the same name as the failed open above, because that entry was deleted and this
    // request starts with a new one.
    ASSERT_EQ(Pis("OpenShapeFile=" + base + ".shp;IndexPrecision=1;").code, 0);
    // Exactly one build: the wrong index is replaced once, and the new one passes the comparison.
    EXPECT_EQ(ShapeFileGridBuilds(), builds + 1);
    EXPECT_EQ(Pis("ShapeFile=" + base + ".shp;LatLong=-33.5,150.5;Fields=NAME;").text, "Holed Square");
    Pis("CloseShapeFile=" + base + ".shp;");
}

// The precision of an index built by an open request: 3 unless one is
// asked for; a value above 4 takes the automatic rule, and the higher one the
// automatic plus one (the regions: 4 polygons over 9 square degrees give 0).
TEST(PointInShape, PrecisionOfTheIndexItBuilds) {
    // "-2" given by a caller is below 0 and falls back to 3; it does not reach the builder as the
    // internal -2, which HigherIndexPrecision produces. The last two rows differ in order: a
    // precision behind the higher one cancels it and gives 2, one ahead of it is overridden and
    // gives 0 + 1 = 1.
    const struct {
        const char* pairs;
        int precision;
    } cases[] = {
        {"", 3},
        {"IndexPrecision=1;", 1},
        {"IndexPrecision=7;", 0},
        {"IndexPrecision=-2;", 3},
        {"HigherIndexPrecision=True;", 1},
        {"HigherIndexPrecision=true;IndexPrecision=2;", 2},
        {"IndexPrecision=4;HigherIndexPrecision=TRUE;", 1},
    };
    TestScratch scratch;
    int n = 0;
    for (const auto& c : cases) {
        // A fresh copy per case is needed because an index already on disk is kept whatever its
        // precision, so a shared copy would show the first case's value throughout.
        std::string base = CopySet("regions", scratch.Dir(), "p" + std::to_string(n++));
        SarvoAnswer a = Pis("OpenShapeFile=" + base + ".shp;" + c.pairs);
        ASSERT_EQ(a.code, 0) << c.pairs << ": " << a.text;
        GridOnShapeFile grid;
        std::string error;
        // Reads the index file itself, since the export has no answer that tells the precision.
        ASSERT_EQ(grid.Open((base + ".gos").c_str(), error, OpenPafType_Disk), 0) << c.pairs;
        EXPECT_EQ(grid.Precision(), c.precision) << c.pairs;
        Pis("CloseShapeFile=" + base + ".shp;");
    }
}

// Eight threads opening one new file at once: it is built and opened once,
// and all of them then search it.
TEST(PointInShape, ThreadsOpenANewFileOnce) {
    TestScratch scratch;
    std::string base = scratch.Path("many");
    ASSERT_TRUE(shapewriter::WriteGenerated(base, 2000, 150, -35, 2, 2));
    // The counter runs over the whole process, so only the difference from here says anything
    // about this test.
    int builds = ShapeFileGridBuilds();
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // A thread counts only if both its calls succeed. Those that arrive during the opening
            // wait for it, and their search then finds the entry open.
            if (Pis("OpenShapeFile=" + base + ".shp;IndexPrecision=2;").code == 0 &&
                Pis("ShapeFile=" + base + ".shp;LatLong=-34,151;").code == 0)
                ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 8);
    // One thread became the opener; a second build would mean two threads had both seen the entry
    // as new.
    EXPECT_EQ(ShapeFileGridBuilds(), builds + 1);
    // Eight open requests raised the open count to 8, so it takes eight closes until the search
    // below finds the file gone.
    for (int t = 0; t < 8; ++t) Pis("CloseShapeFile=" + base + ".shp;");
    EXPECT_EQ(Pis("ShapeFile=" + base + ".shp;LatLong=-34,151;").code, ERR_SHAPEFILE_NOT_OPEN);
}

// Moves the time passed in rather than sleeping.
TEST(PointInShape, IdleEntriesAreClosed) {
    TestScratch scratch;
    std::string shp = CopySet("regions", scratch.Dir()) + ".shp";
    int before = ShapeFileTableSize();
    ASSERT_EQ(Pis("OpenShapeFile=" + shp + ";IndexPrecision=1;").code, 0);
    EXPECT_EQ(ShapeFileTableSize(), before + 1);
    // The file was used just now, so the idle time is about 0 and nothing goes.
    EXPECT_EQ(CloseIdleShapeFiles(time(nullptr), 60), 0);
    // 61 s is more than 60, so the entry goes although no close request came. The result of 1 also
    // needs the earlier tests to have closed their files.
    EXPECT_EQ(CloseIdleShapeFiles(time(nullptr) + 61, 60), 1);
    EXPECT_EQ(ShapeFileTableSize(), before);
}

TEST(PointInShape, DistanceToTheBoundary) {
    ShapeFileShape square = Polygon({Square(150, -34, 152, -32)});
    // 0.1 degrees from the south edge and a full degree from the sides: the nearest point lies
    // straight south, on the same longitude.
    EXPECT_NEAR(DistanceToShapeBoundary(square, -33.9, 151), LatLongDist(-33.9, 151, -34, 151), 1e-6);
    EXPECT_NEAR(DistanceToShapeBoundary(square, -33, 151.95), LatLongDist(-33, 151.95, -33, 152), 1e-3);
    // The point is beyond the ends of both edges that meet at the south-west corner, so each of
    // them gives that corner as its nearest point.
    EXPECT_NEAR(DistanceToShapeBoundary(square, -35, 149), LatLongDist(-35, 149, -34, 150), 1e-6);  // a corner
    // 0.1 degrees from the east edge (9.4 km on the ground here) is nearer than
    // 0.09 degrees from the north edge (10 km): a degree of longitude counts
    // for less than one of latitude, never the other way round.
    EXPECT_NEAR(DistanceToShapeBoundary(square, -32.09, 151.9), LatLongDist(-32.09, 151.9, -32.09, 152), 1e-3);
    // A shape without parts has no edge to measure, which gives 0 and not the large starting
    // value.
    EXPECT_EQ(DistanceToShapeBoundary(ShapeFileShape(), 1, 1), 0);
}

// Files written by ogr2ogr: point-in-shape agrees with ogrinfo's SQLite
// ST_Contains at random points.
TEST(PointInShape, AgreesWithOgrOnOgrWrittenFiles) {
    if (std::system("command -v ogr2ogr >/dev/null 2>&1 && command -v ogrinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal-bin not installed";
    TestScratch scratch;
    // A fixed seed repeats the same shapes and points from run to run with the same standard
    // library, so a disagreement can be reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ux(144, 146), uy(-38, -36), ur(0.05, 0.3);
    std::ostringstream csv;
    csv << "ID,WKT\n";
    for (int i = 1; i <= 60; ++i) {
        double cx = ux(rng), cy = uy(rng), r = ur(rng);
        std::ostringstream ring, hole;
        for (int k = 0; k <= 9; ++k) {
            double a = 2 * 3.14159265358979 * (k % 9) / 9;
            // The factor takes the steps 0.6, 0.7, 0.8, 0.9 and 1.0; for i = 1 and k = 1 it is 0.6
            // + 0.4 * 3 / 4 = 0.9. The angle only grows, so the ring is jagged but does not cross
            // itself.
            double q = r * (0.6 + 0.4 * (((k % 9) * 7 + i) % 5) / 4.0);  // closed: point 9 is point 0
            ring << (k ? "," : "") << cx + q * cos(a) << " " << cy + q * sin(a);
        }
        // The hole's corners are about 0.28 r from the centre, while the ring stays more than 0.5
        // r away, so the hole lies wholly inside it.
        double h = r * 0.2;
        hole << cx - h << " " << cy - h << "," << cx + h << " " << cy - h << "," << cx + h << " " << cy + h << ","
             << cx - h << " " << cy + h << "," << cx - h << " " << cy - h;
        csv.precision(12);
        // Of 60 shapes, 20 get a hole, 8 get a second part and 32 are plain; multiples of 15 go to
        // the first branch. The second part starts 2 r east of the centre and the ring reaches r
        // at most, so the parts lie apart.
        if (i % 3 == 0)
            csv << i << ",\"POLYGON((" << ring.str() << "),(" << hole.str() << "))\"\n";
        else if (i % 5 == 0)
            csv << i << ",\"MULTIPOLYGON(((" << ring.str() << ")),((" << cx + 2 * r << " " << cy << "," << cx + 2 * r
                << " " << cy + r << "," << cx + 3 * r << " " << cy + r << "," << cx + 2 * r << " " << cy << ")))\"\n";
        else
            csv << i << ",\"POLYGON((" << ring.str() << "))\"\n";
    }
    std::string csvPath = scratch.Write("polys.csv", csv.str());
    std::string shp = scratch.Path("polys.shp");
    std::string cmd = "ogr2ogr -f 'ESRI Shapefile' " + shp + " " + csvPath +
                      " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo X_POSSIBLE_NAMES=none "
                      "-nlt PROMOTE_TO_MULTI -a_srs EPSG:4326 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    std::vector<std::pair<double, double>> points;
    std::ostringstream sql;
    // Twelve digits here and "%.12g" in the requests below give both readers the same point; a
    // difference in rounding could put it on different sides of an edge.
    sql.precision(12);
    for (int i = 0; i < 300; ++i) {
        double x = ux(rng), y = uy(rng);
        // Kept as latitude, longitude, the order of LatLong, while MakePoint takes x first.
        points.push_back({y, x});
        // One query covers the 300 points, so ogrinfo runs once; PID tells which point a row
        // belongs to.
        sql << (i ? " UNION ALL " : "") << "SELECT " << i << " AS PID, ID FROM polys WHERE ST_Contains(geometry, MakePoint("
            << x << "," << y << "))";
    }
    std::string sqlPath = scratch.Write("query.sql", sql.str());
    std::string query = "ogrinfo -ro -q -dialect SQLite -sql @" + sqlPath + " " + shp + " 2>&1";
    FILE* p = popen(query.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::map<int, std::set<std::string>> contains;
    char line[512];
    int pid = -1;
    while (fgets(line, sizeof line, p)) {
        int v;
        char id[64];
        // PID is selected ahead of ID, so the value read here belongs to the ID line that follows.
        if (sscanf(line, "  PID (Integer) = %d", &v) == 1) pid = v;
        // The ID column may come back as text or as a number, so both forms are accepted.
        if (sscanf(line, "  ID (String) = %63s", id) == 1 || sscanf(line, "  ID (Integer) = %63s", id) == 1)
            contains[pid].insert(id);
    }
    ASSERT_EQ(pclose(p), 0);
    // Guards against a comparison that proves nothing: if the output were not understood, the map
    // would be empty and the points would seem to lie in no polygon.
    ASSERT_GT(contains.size(), 20u);

    ASSERT_EQ(Pis("OpenShapeFile=" + shp + ";IndexPrecision=2;").code, 0);
    int agreed = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        char request[512];
        snprintf(request, sizeof request, "ShapeFile=%s;LatLong=%.12g,%.12g;Fields=ID;", shp.c_str(),
                 points[i].first, points[i].second);
        SarvoAnswer a = Pis(request);
        ASSERT_EQ(a.code, 0) << a.text;
        // A point missing from the map gets an empty set, meaning that no polygon holds it.
        // Polygons can overlap while the export names one of them, so any ID of the set is right.
        const std::set<std::string>& want = contains[(int)i];
        if (want.empty())
            EXPECT_EQ(a.text, "") << request;
        else
            EXPECT_TRUE(want.count(a.text)) << request << " gave " << a.text;
        agreed += want.empty() ? 0 : 1;
    }
    // At least 21 of the points must lie in a polygon, so the agreement does not rest on empty
    // answers alone.
    EXPECT_GT(agreed, 20);
    Pis("CloseShapeFile=" + shp + ";");
}

}  // namespace
