// Fuzz target of the shape-file readers: the input is cut into a .shp, a
// .shx and a .dbf (each preceded by a 2-byte length), which are opened,
// decoded record by record, searched and, when small, indexed.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "utilities/shapes/GridOnShape.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/SquareHashIndex.h"

// Runs one reader object over the same three files twice, first from disk and then mapped. Query
// results are dropped and nothing is compared, so a bad input shows up only by stopping the
// process, as a crash or sanitizer report does. Loops over records, rings and fields are capped to
// bound the work per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = FuzzScratchPath("shapefile_fuzz");
    const char* exts[] = {".shp", ".shx", ".dbf"};
    size_t at = 0;
    for (const char* ext : exts) {
        size_t n = 0;
        if (at + 2 <= size) {
            // Big-endian, so bytes 01 02 ask for 258 bytes and one part holds at most 65535.
            n = (size_t)data[at] << 8 | data[at + 1];
            at += 2;
        }
        // at never passes size, so the subtraction cannot wrap. For input 00 01 41 00 09, .shp
        // gets the byte 41, .shx asks for 9 and gets 0, and .dbf is empty.
        if (n > size - at) n = size - at;
        if (!FuzzWriteFile(base + ext, data + at, n)) return 0;
        at += n;
    }
    ShapeFileReader reader;
    std::string error;
    for (OpenPafType mode : {OpenPafType_Disk, OpenPafType_Mapped}) {
        if (reader.Open(base, error, mode) != 0) continue;
        int records = reader.RecordCount() < 64 ? reader.RecordCount() : 64;
        ShapeFileShape shape;
        ShapeFileReader::ShapeCache cache;
        for (auto& slot : cache.slots) slot.Clear();
        DbfFileReader::ShapeAttributeCache attributes;
        for (auto& slot : attributes.slots) slot.Clear();
        for (int i = 0; i < records; ++i) {
            reader.ReadShape(i, shape, true);
            // Only this second read decides whether the geometry calls run; the result of the
            // first is ignored.
            if (reader.ReadShape(i, shape, false) == 0) {
                double lat = (shape.dYmin + shape.dYmax) / 2, lon = (shape.dXmin + shape.dXmax) / 2;
                shape.IsPointInShape(lat, lon);
                shape.GetLongitudeIntersections(lon);
                for (unsigned p = 0; p < shape.PartCount() && p < 4; ++p) shape.GetRingDirection(p);
            }
            const ShapeFileShape* cached;
            reader.ReadShape(i, cache, cached);
            std::string text;
            const std::string* cachedText;
            for (int f = 0; f < reader.FieldCount() && f < 8; ++f) {
                reader.ReadStringAttribute(i, f, text);
                reader.ReadStringAttribute(i, f, attributes, cachedText);
                reader.ReadStringAttribute_not_MT(i, f, text);
            }
        }
        // Indexes only for boxes that make small ones.
        double w = reader.MaxX() - reader.MinX(), h = reader.MaxY() - reader.MinY();
        // A NaN extent fails these comparisons and skips the block. The last test holds only when
        // the cap of 64 cut nothing off, so larger files are never indexed.
        if (mode == OpenPafType_Disk && w > 1 && w < 50 && h >= 0 && h < 50 && records == reader.RecordCount()) {
            CreateGridOnShapeOptions options;
            options.iPrecision = 0;
            if (CreateGridOnShape(base, options) == 0) {
                GridOnShapeFile grid;
                if (grid.Open((base + ".gos").c_str(), error, OpenPafType_Disk) == 0) {
                    int inside;
                    std::vector<int> candidates;
                    grid.Search((reader.MinY() + reader.MaxY()) / 2, (reader.MinX() + reader.MaxX()) / 2, inside,
                                candidates);
                }
            }
            // Built even when the grid could not be created or opened.
            CreateSquareHashIndex(reader, (base + ".hin").c_str(), 0);
        }
        // Comes last in the pass, so the reads above run before this load.
        reader.LoadShapesIntoMemory();
    }
    for (const char* ext : {".shp", ".shx", ".dbf", ".gos", ".hin"}) unlink((base + ext).c_str());
    return 0;
}
