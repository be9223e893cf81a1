// Fuzz target of the shape searcher over a whole shape file: the input is cut
// into a .shp, a .shx and a .dbf (each preceded by a 2-byte length); when the
// set opens, its square index is built and points around every shape's box
// are searched, with and without the list of all matches.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/shapes/ShapeFileIndex.h"
#include "builder/shapes/ShapeFileSearcher.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = FuzzScratchPath("ShapeFileSearcher_fuzz");
    size_t at = 0;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        size_t n = 0;
        if (at + 2 <= size) {
            n = (size_t)data[at] << 8 | data[at + 1];
            at += 2;
        }
        if (n > size - at) n = size - at;
        if (!FuzzWriteFile(base + ext, data + at, n)) return 0;
        at += n;
    }
    {
        ShapeFileReader reader;
        std::string error;
        if (reader.Open(base + ".shp", error, OpenPafType_Disk) == 0) {
            // Only boxes that make small indexes.
            const double w = reader.MaxX() - reader.MinX(), h = reader.MaxY() - reader.MinY();
            if (w >= 0 && w < 20 && h >= 0 && h < 20) CreateShapeFileHashIndex(reader, (base + ".hin").c_str(), 0);
        }
    }
    ShapeFileSearcher searcher;
    std::string error;
    if (searcher.Open(base + ".shp", OpenPafType_Mapped, error, 1) == 0) {
        const int records = searcher.RecordCount() < 64 ? searcher.RecordCount() : 64;
        std::vector<int> all;
        int shape = 0;
        for (int i = 0; i < records; ++i) {
            ShapeFileShape box;
            if (searcher.ReadShape(i, box, true) != 0) continue;
            const double points[][2] = {{(box.dYmin + box.dYmax) / 2, (box.dXmin + box.dXmax) / 2},
                                        {box.dYmin, box.dXmin},
                                        {box.dYmax, box.dXmax}};
            for (const auto& p : points) {
                searcher.Search(shape, &all, p[0], p[1]);
                searcher.Search(shape, nullptr, p[0], p[1]);
            }
            const std::string* text = nullptr;
            if (searcher.FieldCount() > 0) searcher.ReadCachedAttribute(i, 0, text);
        }
    }
    searcher.Close();
    for (const char* ext : {".shp", ".shx", ".dbf", ".hin"}) unlink((base + ext).c_str());
    return 0;
}
