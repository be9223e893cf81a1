// Fuzz target of the NTv2 ASCII grid reader: the bytes as a whole grid file;
// a grid that loads is interpolated at its corners and centre.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "builder/columndb/NzmgGrid.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchPath("GridShiftFile_fuzz", ".asc");
    if (!FuzzWriteFile(path, data, size)) return 0;
    GridShift* grid = LoadGridShiftFile(path.c_str());
    if (GridShiftIsLoaded(grid)) {
        double lat = 0, lon = 0;
        const double middleLat = (grid->SouthLat + grid->NorthLat) / 2, middleLong = (grid->WestLong + grid->EastLong) / 2;
        for (double la : {grid->SouthLat, middleLat, grid->NorthLat})
            for (double lo : {grid->WestLong, middleLong, grid->EastLong})
                for (int inverse : {0, 1}) GridShiftTransform(grid, la, lo, inverse, &lat, &lon);
    }
    DestroyGridShift(&grid);
    std::remove(path.c_str());
    return 0;
}
