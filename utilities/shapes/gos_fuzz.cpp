// Fuzz target of the grid index reader: the input is a .gos file, opened
// mapped and on disk, searched at points spread over its columns, and
// described; the search through decoded columns must agree with it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "utilities/shapes/GridOnShape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("gos_fuzz", ".gos");
    if (!FuzzWriteFile(path, data, size)) return 0;
    // Mapped, and read from disk (each column read through the file).
    for (OpenPafType type : {OpenPafType_Mapped, OpenPafType_Disk}) {
        GridOnShapeFile grid;
        std::string error;
        if (grid.Open(path.c_str(), error, type) != 0) continue;
        double scale = GridScale(grid.Precision());
        int inside, cachedInside;
        std::vector<int> candidates, cached;
        GridSearchCache cache;
        int columns = grid.ColumnCount() < 16 ? grid.ColumnCount() : 16;
        for (int c = 0; c < columns; ++c)
            for (int row = -3; row <= 3; ++row) {
                const double lat = (row * 40) / scale, lon = (grid.FirstColumn() + c + 0.5) / scale;
                const int rc = grid.Search(lat, lon, inside, candidates);
                // The decoded columns give what the file gives.
                if (cache.Search(grid, lat, lon, cachedInside, cached) != rc ||
                    (rc == 0 && (cachedInside != inside || cached != candidates)))
                    abort();
            }
        if (grid.ColumnCount() < 1000) {
            std::ostringstream out;
            grid.ShowInfo(out, false);
            grid.DebugAColumn(out, (grid.FirstColumn() + 0.5) / scale);
        }
    }
    unlink(path.c_str());
    return 0;
}
