#pragma once

// Sample polygon shape files over a built reference-file set, by the ESRI
// shape-file and dBASE III layouts: one set (.shp, .shx, .dbf) per state,
// named after the state, whose polygons cover every point of the set's
// "LatLong.qzg" (squares, squares with a hole whose inside is a shape of its
// own, two-part shapes with an island holding no point, shapes overlapping
// two squares, a null record, and a square away from every point); the
// attributes MB_CODE, MB_NAME, STATE, POP and RANK; "Correlation.csv" joined
// by MB_CODE; and the spec file "Shapes.ini" beside the set. The same seed and set
// give the same bytes.

#include <cstdint>
#include <string>

struct RawShapeGenOptions {
    uint64_t Seed = 1;
    std::string ArfDirectory;
    // About this many polygons over all states (at least four per state).
    int Shapes = 200;
    // Also writes, beside the good files: "BadCut" (a .shp cut short),
    // "BadBox" (a record box outside the file's box), "BadLine" (a polyline
    // file) and "BadPipe" (a "|" inside an attribute).
    bool Bad = false;
    std::string Output;  // the folder of the shape files and Correlation.csv
};

struct RawShapeCounts {
    long States = 0;
    long Shapes = 0;
    long Points = 0;
};

// 0, or -1 with the reason in error.
int GenerateRawShapes(const RawShapeGenOptions& options, RawShapeCounts* counts, std::string* error);
