/*
 * Writes a polygon shapefile for each state of a reference-file set, as a grid over that state's
 * positioned points, with a correlation file and a spec that names them all. Generator::Run drives
 * it: ReadPoints groups the positions by state, StateShapes turns the box around them into
 * polygons, and Add stores a polygon with its attributes and notes its code. The correlation file
 * is made from those codes, so it has to follow the last state. With Bad, WriteBad also makes four
 * damaged copies of the first state's shapes, which the spec does not list.
 */
#include "builder/gen/RawShapeGenerator.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/gen/GenText.h"
#include "builder/gen/SeededRandom.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

using shapewriter::Polygon;
using shapewriter::Rectangle;

// Column names and widths. The records built in Add must keep this order, and WriteBad counts on
// MB_NAME being the second.
const std::vector<shapewriter::Field> kFields = {
    {"MB_CODE", 11}, {"MB_NAME", 30}, {"STATE", 3}, {"POP", 8}, {"RANK", 4}};

// Grows to enclose the points added, with x for longitude and y for latitude. While any is false
// the zeros are not a corner; without that flag a box around longitude 150 would stretch to 0.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    void Add(double x, double y) {
        if (!any || x < x0) x0 = x;
        if (!any || x > x1) x1 = x;
        if (!any || y < y0) y0 = y;
        if (!any || y > y1) y1 = y;
        any = true;
    }
};

// The polygons and attribute records of one file.
struct ShapeSet {
    // Runs in parallel with records: polygon i has record i. Add appends to both, which keeps them
    // in step.
    std::vector<Polygon> polygons;
    std::vector<std::vector<std::string>> records;
};

// State of a single run over one set. The options and the set are held by reference and must
// outlive it.
class Generator {
  public:
    Generator(const RawShapeGenOptions& options, ArfSet& arf) : o(options), arf(arf), rng(options.Seed) {}
    int Run(RawShapeCounts& counts, std::string& error);

  private:
    // The set's point positions by state; false with the reason when the set has none.
    bool ReadPoints(std::map<std::string, std::vector<std::pair<double, double>>>& points, std::string& error);
    ShapeSet StateShapes(const std::string& state, int stateNumber, const Box& box, int perState);
    void Add(ShapeSet& set, const Polygon& p, const std::string& state, long code, const std::string& name);
    int WriteBad(const ShapeSet& model, std::string& error);

    const RawShapeGenOptions& o;
    ArfSet& arf;
    Rng rng;
    std::vector<std::string> vCodes;  // every MB_CODE written, for the correlation file
};

// Walks localities, their groups and their points, using the point number as the record number in
// the geocode file and the locality's state as the key. Pairs are latitude, then longitude. The
// map sorts the states, which fixes their numbering in Run. Unreadable records and points without
// a position are passed over.
bool Generator::ReadPoints(std::map<std::string, std::vector<std::pair<double, double>>>& points, std::string& error) {
    const std::string latLong = (std::filesystem::path(o.ArfDirectory) / "LatLong").string();
    GifFile gif;
    char message[256] = "";
    // Unlike the POI generator, this one cannot do without positions, so a missing geocode file
    // ends the run.
    if (!std::filesystem::exists(latLong + ".qzg") ||
        gif.Open(latLong.c_str(), message, sizeof message, OpenPafType_Disk, false) != 0) {
        error = "cannot open " + latLong + ".qzg " + message;
        return false;
    }
    const GifField& latitude = gif.GetField("Latitude");
    const GifField& longitude = gif.GetField("Longitude");
    if (latitude.Name.empty() || longitude.Name.empty()) {
        error = latLong + ".qzg has no Latitude and Longitude fields";
        return false;
    }
    for (long n = 1; n <= arf.LocalityCount(); ++n) {
        LocalityRec l;
        if (arf.ReadLocalityRec(n, l) != 0) continue;
        for (long g = l.FirstGroupRecno; g < static_cast<long>(l.EndGroupRecno); ++g) {
            GroupRec group;
            if (arf.ReadGroupRec(g, group) != 0) continue;
            for (long p = group.FirstPointRecno; p < static_cast<long>(group.EndPointRecno); ++p) {
                if (p < 1 || p > static_cast<long>(gif.RecordCount())) continue;
                const std::string a = gif.Value(static_cast<unsigned>(p), latitude);
                const std::string b = gif.Value(static_cast<unsigned>(p), longitude);
                if (a.empty() || b.empty()) continue;
                // The key becomes a file name in Run, so an empty state needs a word of its own.
                points[l.State[0] ? l.State : "NONE"].push_back({atof(a.c_str()), atof(b.c_str())});
            }
        }
    }
    // Stopping here also protects Run, which divides by the number of states.
    if (points.empty()) {
        error = "the set in " + o.ArfDirectory + " has no positioned point";
        return false;
    }
    return true;
}

void Generator::Add(ShapeSet& set, const Polygon& p, const std::string& state, long code, const std::string& name) {
    const std::string mb = std::to_string(code);
    set.polygons.push_back(p);
    // POP and RANK are text of equal width, so that a byte comparison orders them.
    char pop[16], rank[16];
    // 742 becomes "00000742", which sorts before "00012345"; unpadded, "742" would sort after
    // "12345".
    snprintf(pop, sizeof pop, "%08ld", rng.Below(100000));
    snprintf(rank, sizeof rank, "%04ld", rng.Below(10000));
    set.records.push_back({mb, name, state, pop, rank});
    // Codes are noted in the order written, across all states, for the correlation file.
    vCodes.push_back(mb);
}

// Lays k by k squares over the box and gives some of them a special form, then adds a null record
// and an empty square. The result holds more shapes than perState, because the grid is rounded up
// and some squares yield two shapes.
ShapeSet Generator::StateShapes(const std::string& state, int stateNumber, const Box& points, int perState) {
    ShapeSet set;
    // A square grid over the points' box, with a margin so that no point lies on its edge.
    const int k = std::max(2, static_cast<int>(std::ceil(std::sqrt(perState))));
    // The fixed part keeps the squares from having no size when all points coincide. For
    // longitudes 150 to 151 and a smaller spread of latitudes the margin is 0.011, so the grid
    // starts at 149.989 and is 1.022 wide.
    const double margin = 0.001 + 0.01 * std::max(points.x1 - points.x0, points.y1 - points.y0);
    const double x0 = points.x0 - margin, y0 = points.y0 - margin;
    const double w = (points.x1 - x0 + margin) / k, h = (points.y1 - y0 + margin) / k;
    // The first state's codes start at 1000001, the second's at 2000001. They stay unique across
    // states while no state has a million shapes.
    long code = (stateNumber + 1) * 1000000L;
    int block = 0;
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            const double cx0 = x0 + c * w, cy0 = y0 + r * h, cx1 = cx0 + w, cy1 = cy0 + h;
            const std::string name = state + " Block " + std::to_string(++block);
            Polygon p;
            p.rings.push_back(Rectangle(cx0, cy0, cx1, cy1));
            // The square's number in the grid picks its form. A 2 by 2 grid has numbers 0 to 3, so
            // it gets a hole and a second part but no overlap, which needs at least 3 by 3.
            switch ((r * k + c) % 6) {
                case 1: {
                    // A hole, whose inside is a shape of its own.
                    const double hx0 = cx0 + 0.3 * w, hy0 = cy0 + 0.3 * h, hx1 = cx1 - 0.3 * w, hy1 = cy1 - 0.3 * h;
                    // The hole takes the middle 40 percent of the width and height. The final
                    // false sets this ring apart from an outer one; the same rectangle without it
                    // is the outer ring of the Inner shape, so a point in the hole still has a
                    // shape.
                    p.rings.push_back(Rectangle(hx0, hy0, hx1, hy1, false));
                    Add(set, p, state, ++code, name);
                    Add(set, Polygon{{Rectangle(hx0, hy0, hx1, hy1)}}, state, ++code, name + " Inner");
                    // Goes on to the next square: both shapes are stored, and the Add after the
                    // switch would store the first again.
                    continue;
                }
                case 3:
                    // A second part away from every point.
                    p.rings.push_back(Rectangle(x0 + k * w + w, cy0, x0 + k * w + 1.5 * w, cy0 + 0.5 * h));
                    // Leaves the switch for the common Add, so both parts share one record and one
                    // code. The second part starts a full square's width east of the grid.
                    break;
                case 5: {
                    // Overlaps half of this square and half of its neighbour in the row.
                    const double ox0 = c + 1 < k ? cx0 + 0.5 * w : cx0 - 0.5 * w;
                    // The last column overlaps to the left, the others to the right; k is at least
                    // 2, so a neighbour always exists. Points in the shared area lie in two
                    // shapes.
                    Add(set, p, state, ++code, name);
                    Add(set, Polygon{{Rectangle(ox0, cy0, ox0 + w, cy1)}}, state, ++code, name + " Overlap");
                    continue;
                }
            }
            Add(set, p, state, ++code, name);
        }
    // A null record and a square that holds no point.
    Add(set, Polygon{}, state, ++code, state + " Null");
    // This square stands off the grid's south-west corner with a gap of one square, outside the
    // box of the points.
    Add(set, Polygon{{Rectangle(x0 - 2 * w, y0 - 2 * h, x0 - w, y0 - h)}}, state, ++code, state + " Empty");
    return set;
}

// Overwrites bytes of a written file.
bool Patch(const std::string& path, long offset, const std::string& bytes) {
    // Mode "r+b" keeps the file's content and does not create a missing file.
    FILE* f = fopen(path.c_str(), "r+b");
    if (!f) return false;
    const bool ok = fseek(f, offset, SEEK_SET) == 0 && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the condition so that the file is closed even when the write failed.
    return fclose(f) == 0 && ok;
}

std::string LittleEndian32(uint32_t v) {
    std::string s;
    shapewriter::PutLE32(s, v);
    return s;
}

// Writes four good copies of the model, then damages three in place and rewrites the fourth. The
// model needs at least two records and a first one that is not null, which StateShapes guarantees.
int Generator::WriteBad(const ShapeSet& model, std::string& error) {
    const std::filesystem::path out(o.Output);
    auto fail = [&](const std::string& name) {
        error = (out / name).string() + ": write failed";
        return -1;
    };
    for (const char* name : {"BadCut", "BadBox", "BadLine", "BadPipe"})
        if (!shapewriter::WritePolygons((out / name).string(), model.polygons, kFields, model.records))
            return fail(name);
    // Cut in the middle of the last record.
    std::error_code ec;
    const std::string cut = (out / "BadCut.shp").string();
    // A polygon record ends with its points of 16 bytes, so 20 bytes take the last point and part
    // of the one before, while the lengths in the headers still speak of the full file.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut, ec) - 20, ec);
    if (ec) return fail("BadCut.shp");
    // The first record's box moved a degree east of the file's box.
    Box all;
    for (const Polygon& p : model.polygons)
        for (const auto& ring : p.rings)
            for (const auto& [x, y] : ring.points) all.Add(x, y);
    std::string box, boxMax;
    // Xmin goes to offset 112 and Xmax to 128, with Ymin between them. Both move, so the box stays
    // well formed and is wrong only in its place.
    shapewriter::PutDouble(box, all.x1 + 1);
    shapewriter::PutDouble(boxMax, all.x1 + 2);
    // Record header 8 bytes, type 4, then Xmin, Ymin, Xmax, Ymax.
    if (!Patch((out / "BadBox.shp").string(), 100 + 8 + 4, box) ||
        !Patch((out / "BadBox.shp").string(), 100 + 8 + 4 + 16, boxMax))
        return fail("BadBox.shp");
    // Polyline records have the polygon layout: only the type codes change.
    const std::string line = LittleEndian32(3);
    long at = 100;
    for (const Polygon& p : model.polygons) {
        size_t n = 0;
        for (const auto& ring : p.rings) n += ring.points.size();
        // A null record is just its 4-byte type. A polygon has 44 fixed bytes, 4 for each ring and
        // 16 for each point: one ring of five points makes 128, and with the 8-byte record header
        // the next record starts 136 bytes on.
        const long content = p.rings.empty() ? 4 : 44 + 4 * static_cast<long>(p.rings.size()) + 16 * static_cast<long>(n);
        // Null records keep their type, since they may stand in a file of any shape type.
        if (!p.rings.empty() && !Patch((out / "BadLine.shp").string(), at + 8, line)) return fail("BadLine.shp");
        at += 8 + content;
    }
    // The main file and its index both carry the shape type at offset 32 of their headers, so the
    // two are changed together.
    if (!Patch((out / "BadLine.shp").string(), 32, line) || !Patch((out / "BadLine.shx").string(), 32, line))
        return fail("BadLine.shp");
    // "|" in the second record's MB_NAME.
    ShapeSet pipe = model;
    // Changes a copy, in the column that kFields places second.
    pipe.records[1][1] = "Pipe|Block";
    if (!shapewriter::WritePolygons((out / "BadPipe").string(), pipe.polygons, kFields, pipe.records))
        return fail("BadPipe");
    return 0;
}

int Generator::Run(RawShapeCounts& counts, std::string& error) {
    std::map<std::string, std::vector<std::pair<double, double>>> points;
    if (!ReadPoints(points, error)) return -1;
    std::error_code ec;
    std::filesystem::create_directories(o.Output, ec);
    // Shares the requested shapes evenly, with at least 4 for a state: 100 over 8 states gives 12
    // each, which StateShapes rounds up to a 4 by 4 grid.
    const int perState = std::max(4, o.Shapes / static_cast<int>(points.size()));
    std::vector<std::string> paths;
    ShapeSet first;
    int stateNumber = 0;
    for (const auto& [state, list] : points) {
        Box box;
        // The list holds latitude first, while the box wants x first, so the two change places
        // here.
        for (const auto& [lat, lon] : list) box.Add(lon, lat);
        ShapeSet set = StateShapes(state, stateNumber++, box, perState);
        const std::string base = std::filesystem::absolute(std::filesystem::path(o.Output) / state).string();
        if (!shapewriter::WritePolygons(base, set.polygons, kFields, set.records)) {
            error = base + ".shp: write failed";
            return -1;
        }
        paths.push_back(base + ".shp");
        counts.Shapes += static_cast<long>(set.polygons.size());
        counts.Points += static_cast<long>(list.size());
        // Keeps the first state's shapes as the model for WriteBad.
        if (first.polygons.empty()) first = set;
    }
    counts.States = static_cast<long>(points.size());
    if (o.Bad && WriteBad(first, error) != 0) return -1;

    // The correlation file: statistical areas of ten blocks each.
    const std::string correlation =
        std::filesystem::absolute(std::filesystem::path(o.Output) / "Correlation.csv").string();
    GenWriter csv;
    if (!csv.Open(correlation, &error)) return -1;
    csv.Put("MB_CODE,SA1_CODE,SA2_NAME\n");
    for (const std::string& code : vCodes) {
        // Dropping the last digit groups the codes: 1000020 to 1000029 share area 100002, named
        // "Area 2". Numbering starts at 1, so a state's first area has nine codes. The names
        // repeat between states: 200002 is "Area 2" as well.
        const long area = atol(code.c_str()) / 10;
        csv.Put(code + "," + std::to_string(area) + ",Area " + std::to_string(area % 1000) + "\n");
    }
    if (!csv.Close(&error)) return -1;

    // The spec file, beside the set.
    GenWriter spec;
    // Written last, so a spec appears only when the files that it names are complete.
    if (!spec.Open((std::filesystem::path(o.ArfDirectory) / "Shapes.ini").string(), &error)) return -1;
    // The lists under the first heading run in parallel: six field names, and a type, a width
    // entry and a grouping for each, where an empty width still needs its comma.
    spec.Put(
        "[GeographicalCodeFile]\nPath=tmp/LatLongAttributes.txt\nDelimiter=9\nFieldNamesOnFirstLine=False\n"
        "FieldNames=AddressId,MB_CODE,MB_NAME,STATE,SA1_CODE,SA2_NAME\nPrimaryKeyField=AddressId\n"
        "OutputFile=MeshBlock\nFieldTypes=Int,Char,Char,Char,Char,Char\nFieldWidthParams=10,,,,,\n"
        "FieldGroupings=0,1,1,2,3,3\n"
        "[ShapeFile]\nFieldNames=MB_CODE,MB_NAME,STATE\n");
    // Paths are numbered from 1 in the sorted order of the states.
    for (size_t p = 0; p < paths.size(); ++p) spec.Put("Path" + std::to_string(p + 1) + "=" + paths[p] + "\n");
    spec.Put("[CorrelationFile1]\nPath=" + correlation +
             "\nDelimiter=,\nFieldNamesOnFirstLine=True\nFieldNames=MB_CODE,SA1_CODE,SA2_NAME\nJoinField=MB_CODE\n"
             "ShapeFileJoinField=MB_CODE\nFieldsToUse=SA1_CODE,SA2_NAME\n");
    return spec.Close(&error) ? 0 : -1;
}

}  // namespace

int GenerateRawShapes(const RawShapeGenOptions& options, RawShapeCounts* counts, std::string* error) {
    std::string why;
    ArfSet arf;
    if (arf.Open(options.ArfDirectory.c_str()) != 0) {
        if (error) *error = "cannot open the set in " + options.ArfDirectory;
        return -1;
    }
    RawShapeCounts c;
    Generator generator(options, arf);
    // The counts are built up in a local copy, so a failed run leaves the caller's as they were.
    if (generator.Run(c, why) != 0) {
        if (error) *error = why;
        return -1;
    }
    if (counts) *counts = c;
    return 0;
}
