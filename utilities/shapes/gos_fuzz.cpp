// Fuzz target of the grid index reader: the input is a .gos file, opened
// mapped and on disk, searched at points spread over its columns, and
// described.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
        int inside;
        std::vector<int> candidates;
        int columns = grid.ColumnCount() < 16 ? grid.ColumnCount() : 16;
        for (int c = 0; c < columns; ++c)
            for (int row = -3; row <= 3; ++row)
                grid.Search((row * 40) / scale, (grid.FirstColumn() + c + 0.5) / scale, inside, candidates);
        if (grid.ColumnCount() < 1000) {
            std::ostringstream out;
            grid.ShowInfo(out, false);
            grid.DebugAColumn(out, (grid.FirstColumn() + 0.5) / scale);
        }
    }
    unlink(path.c_str());
    return 0;
}
