/*
 * Converts New Zealand Map Grid metres to and from degrees with complex power series, and moves
 * points between datums by bilinear interpolation over a grid of shifts. A grid comes either from
 * a text file or from the nodes embedded in the program; both routes fill the same record, and its
 * Loaded flag decides whether a transform may use it. A failure leaves its text in the record's
 * Message, so callers test the flag first and then ask for the text. File grids own their nodes,
 * while built-in grids share one static table, and freeing respects that difference.
 */
#include "builder/columndb/NzmgGrid.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "builder/frame/FileHelpers.h"

namespace {

// The NZMG constants and the published coefficient series.
const double kAxis = 6378388.0;
const double kFalseNorthing = 6023150.0;
const double kFalseEasting = 2510000.0;
const double kOriginLatitude = -41.0;
const double kOriginLongitude = 173.0;
const double kDegreesPerRadian = 57.295779513082195;
// One degree is 3600 seconds, so 0.036 turns a latitude difference in degrees into units of 100000
// arc seconds, the argument the real series take.
const double kSeriesScale = 0.036;

// Scaled latitude difference to isometric latitude difference. The series has no constant term:
// index k holds the coefficient of power k + 1, and the same holds for the three tables below.
const double kA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                       -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
// Forward complex series, from zeta (isometric latitude, longitude in radians) to the scaled map
// position z.
const Complex kB[6] = {{0.7557853228, 0.0},        {0.249204646, 0.003371507}, {-0.001541739, 0.041058560},
                       {-0.10162907, 0.01727609},  {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
// Approximate inverse of kB, from z to zeta; it gives the starting value that the Newton steps
// refine.
const Complex kC[6] = {{1.3231270439, 0.0},       {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
                       {-0.15094762, 0.18200602}, {1.01418179, 1.64497696},     {1.9660549, 2.5127645}};
// The inverse of kA, from isometric latitude difference back to latitude.
const double kD[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                      0.007317,     0.01220,      0.00394,     -0.0013};

// Cuts a text that does not fit and always ends it with a null; going through "%s" keeps a percent
// sign in the text from being read as a format.
void SetMessage(GridShift* grid, const char* text) { snprintf(grid->Message, sizeof grid->Message, "%s", text); }

}  // namespace

// Returns its target, as the other helpers here do, so that one call can be the argument of
// another. The target may also be an operand, because each part is read before it is written.
Complex* ComplexAdd(Complex* to, const Complex* a, const Complex* b) {
    to->re = a->re + b->re;
    to->im = a->im + b->im;
    return to;
}

Complex* ComplexMultiply(Complex* to, const Complex* a, const Complex* b) {
    // Both parts are computed before either is stored: the callers pass the target as an operand
    // too, and writing re early would spoil im.
    const double re = a->re * b->re - a->im * b->im;
    const double im = a->im * b->re + a->re * b->im;
    to->re = re;
    to->im = im;
    return to;
}

Complex* ComplexDivide(Complex* to, const Complex* a, const Complex* b) {
    // Divides by multiplying with the reciprocal, conj(b) / |b|^2. A zero divisor is not caught
    // and gives non-finite parts.
    const double norm = b->re * b->re + b->im * b->im;
    const Complex reciprocal = {b->re / norm, -b->im / norm};
    return ComplexMultiply(to, a, &reciprocal);
}

Complex* ComplexScale(Complex* to, const Complex* a, double factor) {
    to->re = a->re * factor;
    to->im = a->im * factor;
    return to;
}

// Evaluates kC at z for a first zeta, refines it against kB, then reads the longitude from the
// imaginary part and the latitude from the real part through kD.
void NzmgToLatLong(double northing, double easting, double* latitude, double* longitude) {
    const Complex z = {(northing - kFalseNorthing) / kAxis, (easting - kFalseEasting) / kAxis};
    // Horner's rule from the highest coefficient down. The loop ends with the lowest coefficient
    // added, and the multiplication after it supplies the factor z that a series without a
    // constant term still lacks.
    Complex zeta = kC[5];
    for (int k = 4; k >= 0; --k) {
        ComplexMultiply(&zeta, &zeta, &z);
        ComplexAdd(&zeta, &zeta, &kC[k]);
    }
    ComplexMultiply(&zeta, &zeta, &z);

    // Two Newton-Raphson steps on sum(Bn zeta^n) = z.
    for (int step = 0; step < 2; ++step) {
        // Each step computes zeta = (z + sum((n-1) Bn zeta^n)) / sum(n Bn zeta^(n-1)), which is
        // Newton's correction rearranged into one quotient. Bn is kB[n-1], hence the starting
        // factors 5 and 6 for n = 6.
        Complex num, den, term;
        ComplexScale(&num, &kB[5], 5.0);
        ComplexScale(&den, &kB[5], 6.0);
        // Numerator and denominator run through Horner's rule together; they differ in the factor,
        // k - 1 against k. For k = 5 the terms added are 4 B5 and 5 B5.
        for (int k = 5; k >= 2; --k) {
            ComplexMultiply(&num, &num, &zeta);
            ComplexAdd(&num, &num, ComplexScale(&term, &kB[k - 1], k - 1));
            ComplexMultiply(&den, &den, &zeta);
            ComplexAdd(&den, &den, ComplexScale(&term, &kB[k - 1], k));
        }
        // The numerator's lowest term is B2 zeta^2, so it needs two more factors of zeta; the
        // denominator needs one before B1 is added.
        ComplexMultiply(&num, &num, &zeta);
        ComplexMultiply(&num, &num, &zeta);
        ComplexAdd(&num, &z, &num);
        ComplexMultiply(&den, &den, &zeta);
        ComplexAdd(&den, &kB[0], &den);
        ComplexDivide(&zeta, &num, &den);
    }

    *longitude = kOriginLongitude + kDegreesPerRadian * zeta.im;
    // The real series ends with a factor psi, which is applied together with the division that
    // turns scaled units back into degrees.
    const double psi = zeta.re;
    double s = kD[8];
    for (int k = 7; k >= 0; --k) s = s * psi + kD[k];
    *latitude = kOriginLatitude + (psi / kSeriesScale) * s;
}

// The forward direction needs no iteration: kA gives the isometric latitude, the longitude
// difference in radians becomes the imaginary part, and kB maps the pair to the plane.
void LatLongToNzmg(double latitude, double longitude, double* northing, double* easting) {
    const double x = (latitude - kOriginLatitude) * kSeriesScale;
    double s = kA[9];
    for (int k = 8; k >= 0; --k) {
        s *= x;
        s += kA[k];
    }
    // The last factor x, since kA starts at the first power; at the origin latitude s is therefore
    // 0.
    s *= x;
    const Complex zeta = {s, (longitude - kOriginLongitude) / kDegreesPerRadian};
    Complex z = kB[5];
    for (int k = 4; k >= 0; --k) {
        ComplexMultiply(&z, &z, &zeta);
        ComplexAdd(&z, &z, &kB[k]);
    }
    ComplexMultiply(&z, &z, &zeta);
    *northing = kFalseNorthing + kAxis * z.re;
    *easting = kFalseEasting + kAxis * z.im;
}

// The built-in grid: 141 x 141 nodes evaluated at build time, south row first.
extern "C" const unsigned char corvane_nz_grid_nodes[], corvane_nz_grid_nodes_end[];

namespace {

// From 48 S to 34 S is 14 degrees, or 140 steps of 0.1 and so 141 nodes; 166 E to 180 E gives the
// same.
const int kBuiltInSide = 141;

// The built-in row table, made once; null when the compiled nodes are short.
GridShiftNode** BuiltInRows() {
    // Static storage shared by all built-in grids, so no grid may free or change it. The vectors
    // are filled within the one initialisation of made and not resized later, which keeps the row
    // pointers valid.
    static std::vector<GridShiftNode> nodes;
    static std::vector<GridShiftNode*> rows;
    static const bool made = [] {
        const size_t size = static_cast<size_t>(corvane_nz_grid_nodes_end - corvane_nz_grid_nodes);
        // The embedded bytes must be exactly 141 x 141 nodes of 8 bytes, 159048 in all, before
        // they are copied as they stand.
        if (size != sizeof(GridShiftNode) * kBuiltInSide * kBuiltInSide) return false;
        nodes.resize(static_cast<size_t>(kBuiltInSide) * kBuiltInSide);
        memcpy(nodes.data(), corvane_nz_grid_nodes, size);
        for (int r = 0; r < kBuiltInSide; ++r) rows.push_back(nodes.data() + static_cast<size_t>(r) * kBuiltInSide);
        return true;
    }();
    return made ? rows.data() : nullptr;
}

// The text of a record line from column 9 on.
const char* RecordValue(const std::string& line) { return line.size() > 8 ? line.c_str() + 8 : ""; }

// Compares the whole name with the first eight characters of the line, so name must be exactly
// eight long, padded with blanks as in "S_LAT   ".
bool RecordIs(const std::string& line, const char* name) { return line.compare(0, 8, name) == 0; }

// A whole number (surrounding white space allowed) above min.
bool ReadInteger(const char* text, long long min, long long& value) {
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    value = strtoll(text, &end, 10);
    if (end == text || errno) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    // Anything left after the white space refuses the text, and min itself is refused: with min 6
    // the smallest accepted value is 7.
    return *end == 0 && value > min;
}

bool ReadReal(const char* text, double& value) {
    char* end = nullptr;
    value = strtod(text, &end);
    // The finite test catches overflow as well as the words "inf" and "nan", which strtod accepts.
    if (end == text || !std::isfinite(value)) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    return *end == 0;
}

// A datum name: up to 15 characters from column 9, trailing white space cut.
void CopySystem(char (&to)[16], const std::string& line) {
    snprintf(to, sizeof to, "%s", RecordValue(line));
    // The cast is needed because isspace is undefined for a negative char.
    for (size_t n = strlen(to); n > 0 && isspace(static_cast<unsigned char>(to[n - 1])); --n) to[n - 1] = 0;
}

// The checks of the file in order; the first failure's text, or null.
const char* ReadGridFile(GridShift* grid, FILE* in, long long fileSize) {
    std::string line;
    long long records = 0;
    // This record has to be the very first line, because it tells how many header lines follow.
    if (!ReadWholeLine(in, line) || !RecordIs(line, "NUM_OREC") || !ReadInteger(RecordValue(line), 0, records))
        return "Invalid file header - no NUM_OREC record";
    long long subRecords = 0, files = 0;
    bool haveType = false;
    // Starts at 1 because the count includes the NUM_OREC line already read. Records with other
    // names are passed over, but still count.
    for (long long n = 1; n < records; ++n) {
        if (!ReadWholeLine(in, line)) return "Grid file truncated - header incomplete";
        if (RecordIs(line, "NUM_SREC")) {
            if (!ReadInteger(RecordValue(line), 6, subRecords)) return "Invalid NUM_SREC record";
        } else if (RecordIs(line, "NUM_FILE")) {
            if (!ReadInteger(RecordValue(line), 0, files)) return "Invalid NUM_FILE record";
            if (files != 1) return "Grid file contains multiple grids - not supported";
        } else if (RecordIs(line, "GS_TYPE ")) {
            if (strncmp(RecordValue(line), "SECONDS", 7) != 0) return "Unsupported GS_TYPE in grid file - must be SECONDS";
            haveType = true;
        } else if (RecordIs(line, "SYSTEM_F")) {
            CopySystem(grid->SystemFrom, line);
        } else if (RecordIs(line, "SYSTEM_T")) {
            CopySystem(grid->SystemTo, line);
        }
    }
    // Zero can stand for "not seen", since ReadInteger refuses zero for both counts.
    if (!subRecords) return "Missing NUM_SREC record in grid file header";
    if (!files) return "Missing NUM_FILE record in grid file header";
    if (!haveType) return "Missing GS_TYPE record in grid file header";

    // One entry per sub grid record. The lines after the loop pick the values by index, so the
    // order of the entries matters; positive marks the increments, which are divisors later.
    struct Bound {
        const char* name;
        bool positive;
        bool found = false;
        double value = 0;
        const char* invalid;
        const char* missing;
    } bounds[] = {
        {"S_LAT   ", false, false, 0, "Invalid S_LAT record in sub grid header", "S_LAT record is missing in sub grid header"},
        {"N_LAT   ", false, false, 0, "Invalid N_LAT record in sub grid header", "N_LAT record is missing in sub grid header"},
        {"E_LONG  ", false, false, 0, "Invalid E_LONG record in sub grid header", "E_LONG record is missing in sub grid header"},
        {"W_LONG  ", false, false, 0, "Invalid W_LONG record in sub grid header", "W_LONG record is missing in sub grid header"},
        {"LAT_INC ", true, false, 0, "Invalid LAT_INC record in sub grid header", "LAT_INC record is missing in sub grid header"},
        {"LONG_INC", true, false, 0, "Invalid LONG_INC record in sub grid header",
         "LONG_INC record is missing in sub grid header"},
    };
    long long count = 0;
    // Reads exactly the announced number of lines, whatever their order; a repeated record
    // replaces the earlier value.
    for (long long n = 0; n < subRecords; ++n) {
        if (!ReadWholeLine(in, line)) return "Grid file truncated - sub grid header incomplete";
        if (RecordIs(line, "GS_COUNT")) {
            if (!ReadInteger(RecordValue(line), 0, count)) return "Invalid GS_COUNT record in sub grid header";
            continue;
        }
        for (Bound& b : bounds) {
            if (!RecordIs(line, b.name)) continue;
            if (!ReadReal(RecordValue(line), b.value) || (b.positive && b.value <= 0)) return b.invalid;
            b.found = true;
        }
    }
    for (const Bound& b : bounds)
        if (!b.found) return b.missing;
    if (!count) return "GS_COUNT record is missing in sub grid header";

    // Seconds become degrees, and the file's west-positive longitudes change sign: W_LONG -36000
    // becomes 10 degrees east.
    grid->SouthLat = bounds[0].value / 3600;
    grid->NorthLat = bounds[1].value / 3600;
    grid->EastLong = -bounds[2].value / 3600;
    grid->WestLong = -bounds[3].value / 3600;
    grid->LatInc = bounds[4].value / 3600;
    grid->LongInc = bounds[5].value / 3600;
    // One is added because n steps have n + 1 nodes, and 0.1 so that rounding just below a whole
    // number does not lose a row when the value is truncated. Two steps give 3.1, hence 3.
    const double rows = (grid->NorthLat - grid->SouthLat) / grid->LatInc + 1.1;
    const double columns = (grid->EastLong - grid->WestLong) / grid->LongInc + 1.1;
    // Every node takes a line of the file; the interpolation needs two rows and two columns.
    if (!(rows >= 1 && columns >= 1 && rows <= 1e9 && columns <= 1e9) ||
        static_cast<long long>(rows) * static_cast<long long>(columns) != count)
        return "GS_COUNT does not match calculated grid dimensions";
    // Checked before allocating, at four bytes a node line, so that a header cannot ask for memory
    // out of proportion to the file.
    if (count > fileSize / 4) return "Grid file truncated in grid data";
    if (rows < 2 || columns < 2) return "Grid needs at least two rows and two columns";
    grid->Rows = static_cast<int32_t>(rows);
    grid->Columns = static_cast<int32_t>(columns);

    // The row pointers start as null, so FreeGridShift can release a table whose rows were only
    // partly allocated.
    grid->Nodes = new (std::nothrow) GridShiftNode*[grid->Rows]();
    if (!grid->Nodes) return "Cannot allocate sufficient memory for grid";
    for (int r = 0; r < grid->Rows; ++r) {
        grid->Nodes[r] = new (std::nothrow) GridShiftNode[grid->Columns];
        if (!grid->Nodes[r]) return "Cannot allocate sufficient memory for grid";
    }
    // Rows from south to north, each from east to west; shifts in seconds, longitude west positive.
    for (int r = 0; r < grid->Rows; ++r) {
        // The file gives the eastern node first while columns are stored west first, so the index
        // runs downward.
        for (int c = grid->Columns - 1; c >= 0; --c) {
            if (!ReadWholeLine(in, line)) return "Grid file truncated in grid data";
            double latShift = 0, longShift = 0;
            // Reads two fields of at most ten characters each; further columns on the line, such
            // as accuracies, are ignored.
            if (sscanf(line.c_str(), "%10lf%10lf", &latShift, &longShift) != 2 || !std::isfinite(latShift) ||
                !std::isfinite(longShift))
                return "Invalid grid data in grid file";
            // Nodes are kept as floats: a shift beyond a float's range is no shift.
            const double latDegrees = latShift * (1.0 / 3600), longDegrees = -longShift * (1.0 / 3600);
            // Tested before the casts, as converting a double outside the float range is
            // undefined.
            if (std::fabs(latDegrees) > FLT_MAX || std::fabs(longDegrees) > FLT_MAX)
                return "Invalid grid data in grid file";
            grid->Nodes[r][c].latShift = static_cast<float>(latDegrees);
            grid->Nodes[r][c].longShift = static_cast<float>(longDegrees);
        }
    }
    return nullptr;
}

GridShift* NewGrid() {
    // The parentheses zero the record: not loaded, no nodes and an empty message until a caller
    // fills it.
    GridShift* grid = new (std::nothrow) GridShift();
    return grid;
}

}  // namespace

GridShift* LoadGridShiftFile(const char* path) {
    GridShift* grid = NewGrid();
    if (!grid) return nullptr;
    // Set before reading, so that rows allocated ahead of a failure are released with the grid.
    grid->OwnsNodes = 1;
    FILE* in = fopen(path, "r");
    if (!in) {
        SetMessage(grid, "Cannot open grid data file");
        return grid;
    }
    struct stat info = {};
    // If the size cannot be had it counts as 0, and ReadGridFile then refuses the grid as
    // truncated.
    const long long size = fstat(fileno(in), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    const char* failure = ReadGridFile(grid, in, size);
    fclose(in);
    if (failure)
        SetMessage(grid, failure);
    else
        grid->Loaded = 1;
    return grid;
}

GridShift* CreateBuiltInGridShift() {
    GridShift* grid = NewGrid();
    if (!grid) return nullptr;
    grid->SouthLat = -48.0;
    grid->NorthLat = -34.0;
    grid->LatInc = 0.1;
    grid->WestLong = 166.0;
    grid->EastLong = 180.0;
    grid->LongInc = 0.1;
    grid->Rows = grid->Columns = kBuiltInSide;
    grid->OwnsNodes = 0;
    snprintf(grid->SystemFrom, sizeof grid->SystemFrom, "NZGD49");
    snprintf(grid->SystemTo, sizeof grid->SystemTo, "NZGD2000");
    grid->Nodes = BuiltInRows();
    if (grid->Nodes)
        grid->Loaded = 1;
    else
        SetMessage(grid, "Built-in grid nodes are missing");
    return grid;
}

int GridShiftIsLoaded(const GridShift* grid) { return grid && grid->Loaded ? 1 : 0; }

const char* GridShiftErrorText(const GridShift* grid) {
    // A null grid is what the two creators return when allocation fails, so it gets that text.
    return grid ? grid->Message : "Not enough memory to create grid";
}

const char* GridShiftSystemName(const GridShift* grid, int target) {
    if (!GridShiftIsLoaded(grid)) return "";
    return target ? grid->SystemTo : grid->SystemFrom;
}

namespace {

// The first of the two nodes a point lies between along one side of the grid:
// points beyond an edge take the edge's cell. Clamped as a double, so that a
// point far off (an inverse step from a wild shift) never overflows the index.
long CellBelow(double offset, double increment, int nodes) {
    const double at = std::floor(offset / increment);
    // Written as a negation so that NaN also ends in cell 0 instead of reaching the cast.
    if (!(at > 0)) return 0;
    // The last cell starts at nodes - 2, because the caller also reads the next node. With 141
    // nodes the northern edge has at = 140 and takes cell 139.
    if (at >= nodes - 1) return nodes - 2;
    return static_cast<long>(at);
}

}  // namespace

void InterpolateGridShift(const GridShift* grid, double latitude, double longitude, double* latShift,
                          double* longShift) {
    const long i = CellBelow(latitude - grid->SouthLat, grid->LatInc, grid->Rows);
    const long j = CellBelow(longitude - grid->WestLong, grid->LongInc, grid->Columns);
    // The fractions run from 0 to 1 within the cell. Beyond an edge they leave that range, and the
    // blend continues the edge cell's slope outward.
    const double fy = (latitude - (i * grid->LatInc + grid->SouthLat)) / grid->LatInc;
    const double fx = (longitude - (j * grid->LongInc + grid->WestLong)) / grid->LongInc;
    const GridShiftNode* low = grid->Nodes[i];
    const GridShiftNode* high = grid->Nodes[i + 1];
    // Taking a member pointer lets one formula serve both shifts: first along the two rows, then
    // between them.
    auto blend = [&](float GridShiftNode::*part) {
        const double lower = static_cast<double>(low[j].*part) * (1 - fx) + static_cast<double>(low[j + 1].*part) * fx;
        const double upper = static_cast<double>(high[j].*part) * (1 - fx) + static_cast<double>(high[j + 1].*part) * fx;
        return (1 - fy) * lower + fy * upper;
    };
    *latShift = blend(&GridShiftNode::latShift);
    *longShift = blend(&GridShiftNode::longShift);
}

int GridShiftTransform(GridShift* grid, double latitude, double longitude, int inverse, double* toLatitude,
                       double* toLongitude) {
    // Returns without touching the message, so the reason a load failed can still be read
    // afterwards.
    if (!GridShiftIsLoaded(grid)) return 0;
    grid->Message[0] = 0;
    // NaN must be stopped here, since it would pass all the comparisons below.
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
        SetMessage(grid, "Point is outside the range of the grid");
        return 0;
    }
    // Whole turns at once: a far longitude must not loop for long.
    if (longitude > grid->EastLong) longitude -= 360 * std::ceil((longitude - grid->EastLong) / 360);
    // For a western edge of 166, -187 lies 353 degrees too low; one turn brings it to 173. A point
    // just west, such as 165.9, goes to 525.9 and fails the east test.
    if (longitude < grid->WestLong) longitude += 360 * std::ceil((grid->WestLong - longitude) / 360);
    if (longitude > grid->EastLong || latitude < grid->SouthLat || latitude > grid->NorthLat) {
        SetMessage(grid, "Point is outside the range of the grid");
        return 0;
    }
    double latShift = 0, longShift = 0;
    InterpolateGridShift(grid, latitude, longitude, &latShift, &longShift);
    double resultLat = latitude + latShift, resultLong = longitude + longShift;
    // The grid gives shifts at source points, but here the target is known. The first shift
    // estimates the source point, and the shift found there is subtracted from the original
    // target.
    if (inverse) {
        double latShift2 = 0, longShift2 = 0;
        InterpolateGridShift(grid, latitude - latShift, longitude - longShift, &latShift2, &longShift2);
        resultLat = latitude - latShift2;
        resultLong = longitude - longShift2;
    }
    // Either output may be null, and neither is written when the transform fails.
    if (toLatitude) *toLatitude = resultLat;
    if (toLongitude) *toLongitude = resultLong;
    return 1;
}

// Releases the nodes but keeps the record, whose message can still be read; DestroyGridShift
// removes both.
void FreeGridShift(GridShift* grid) {
    if (!grid) return;
    if (grid->OwnsNodes && grid->Nodes) {
        for (int r = 0; r < grid->Rows; ++r) delete[] grid->Nodes[r];
        delete[] grid->Nodes;
        grid->Nodes = nullptr;
    }
    grid->Loaded = 0;
    SetMessage(grid, "Grid deallocated");
}

void DestroyGridShift(GridShift** handle) {
    // The handle is set to null at the end, so a second call does nothing.
    if (!handle || !*handle) return;
    FreeGridShift(*handle);
    delete *handle;
    *handle = nullptr;
}

namespace {

bool KeepLoaded(GridShift** handle, const char* what) {
    if (GridShiftIsLoaded(*handle)) return true;
    // Printed before the grid is destroyed, because the text lives inside it.
    fprintf(stderr, "LINZ grid %s Error: %s\n", what, GridShiftErrorText(*handle));
    DestroyGridShift(handle);
    return false;
}

}  // namespace

// Looks for a fixed file name in the current folder. A grid already held by the handle is
// overwritten, not freed.
bool LoadLinzGrid(GridShift** handle) {
    *handle = LoadGridShiftFile("nzgd2kgrid9911.asc");
    return KeepLoaded(handle, "load");
}

bool CreateLinzGrid(GridShift** handle) {
    *handle = CreateBuiltInGridShift();
    return KeepLoaded(handle, "creation");
}

bool TransformLinzGrid(GridShift** handle, double* toLatitude, double* toLongitude, int inverse, double latitude,
                       double longitude) {
    // A failed point leaves the grid loaded, so the caller can go on with the next one.
    if (GridShiftTransform(*handle, latitude, longitude, inverse, toLatitude, toLongitude)) return true;
    fprintf(stderr, "LINZ transform Error: %s\n", GridShiftErrorText(*handle));
    return false;
}
