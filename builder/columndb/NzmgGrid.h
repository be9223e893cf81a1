#pragma once

// New Zealand Map Grid coordinates to latitudes and longitudes on NZGD2000:
// the NZMG projection on NZGD49 (complex-polynomial series on the
// International ellipsoid) and a datum shift by an NTv2 distortion grid, read
// from an NTv2 ASCII file or taken from the NZGD49-to-NZGD2000 grid built
// into the program. Plain functions over plain records; results through
// output pointers and 1/0 flags, a grid's last failure in its Message.

#include <cstdint>

struct Complex {
    double re, im;
};

Complex* ComplexAdd(Complex* to, const Complex* a, const Complex* b);
Complex* ComplexMultiply(Complex* to, const Complex* a, const Complex* b);
Complex* ComplexDivide(Complex* to, const Complex* a, const Complex* b);
Complex* ComplexScale(Complex* to, const Complex* a, double factor);

// Northing and easting in metres to NZGD49 degrees, and back.
void NzmgToLatLong(double northing, double easting, double* latitude, double* longitude);
void LatLongToNzmg(double latitude, double longitude, double* northing, double* easting);

// One node: shifts in degrees, latitude north and longitude east positive.
struct GridShiftNode {
    float latShift, longShift;
};

struct GridShift {
    double SouthLat, NorthLat, LatInc;
    double WestLong, EastLong, LongInc;
    int32_t Rows, Columns;
    int32_t Loaded;     // 1 when the grid may be used
    int32_t OwnsNodes;  // 0 for the shared built-in nodes
    char SystemFrom[16], SystemTo[16];
    char Message[80];
    GridShiftNode** Nodes;  // Rows rows (south first) of Columns nodes (west first)
};

// A new grid from an NTv2 ASCII file; on failure Loaded is 0 and Message
// tells why. Null only when the record cannot be allocated.
GridShift* LoadGridShiftFile(const char* path);
// A new grid sharing the built-in NZGD49-to-NZGD2000 nodes.
GridShift* CreateBuiltInGridShift();
int GridShiftIsLoaded(const GridShift* grid);
const char* GridShiftErrorText(const GridShift* grid);
const char* GridShiftSystemName(const GridShift* grid, int target);
void InterpolateGridShift(const GridShift* grid, double latitude, double longitude, double* latShift,
                          double* longShift);
// 1 and the point shifted forward (inverse 0) or back; 0 when the grid is not
// loaded or the point lies outside it.
int GridShiftTransform(GridShift* grid, double latitude, double longitude, int inverse, double* toLatitude,
                       double* toLongitude);
void FreeGridShift(GridShift* grid);
void DestroyGridShift(GridShift** handle);

// The callers' wrappers: errors on standard error, a failed grid destroyed.
bool LoadLinzGrid(GridShift** handle);
bool CreateLinzGrid(GridShift** handle);
bool TransformLinzGrid(GridShift** handle, double* toLatitude, double* toLongitude, int inverse, double latitude,
                       double longitude);
