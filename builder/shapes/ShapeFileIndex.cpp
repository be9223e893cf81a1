/*
 * Builds a hash index from squares of latitude and longitude to polygon records, and prints shape,
 * dBASE and grid index data for the console. The build goes over the records twice: the first pass
 * clips each box and counts its squares, which sizes the table and stops an oversized job before
 * any output is begun, and the second clips again and adds the keys. The precision settled at the
 * start gives both passes their scale and goes into the flags at the end, because a search can
 * form matching keys only at the same scale. The viewers each open their own reader and return the
 * first error code they meet.
 */
#include "builder/shapes/ShapeFileIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "builder/frame/Console.h"
#include "common/ByteOrder.h"
#include "common/files/QZPath.h"
#include "datafiles/HashIndex.h"
#include "utilities/Progress.h"
#include "utilities/shapes/GridOnShape.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/SquareHashIndex.h"

namespace {

// Mask and largest precision belong together: 7 is the highest value three bits hold, so a larger
// kMaxPrecision would need a wider mask here and in the searcher that reads the flags.
constexpr unsigned long long kPrecisionMask = 7;
constexpr int kMaxPrecision = 7;
// A file that would need more keys (a precision far too fine for its boxes)
// is refused rather than indexed for minutes.
constexpr long long kMaxKeys = 50000000;

// The shape's box clipped to the file's box; false when nothing of it is left.
bool ClipToFile(const ShapeFileReader& reader, ShapeFileShape& shape) {
    if (shape.iShapeType == SHPT_NULL) return false;
    // Without the clipping, one wrong record box could add keys for squares far outside the file's
    // box, where the searcher turns every point away before it looks at the index.
    shape.dXmin = std::max(shape.dXmin, reader.MinX());
    shape.dXmax = std::min(shape.dXmax, reader.MaxX());
    shape.dYmin = std::max(shape.dYmin, reader.MinY());
    shape.dYmax = std::min(shape.dYmax, reader.MaxY());
    // Crossed limits mean that the boxes don't meet: a record from 153 to 154 in a file from 150
    // to 152 becomes 153 to 152. Equal limits pass, so a box cut down to a line or a point is
    // still indexed.
    return shape.dXmin <= shape.dXmax && shape.dYmin <= shape.dYmax;
}

}  // namespace

// The product isn't checked for overflow: 10 to the power 18 still fits, 10 to the power 19
// doesn't.
long long IntPower(long long a, int n) {
    long long r = 1;
    for (int i = 0; i < n; ++i) r *= a;
    return r;
}

int ShapeIndexPrecision(const ShapeFileReader& reader, int precision) {
    if (precision >= 0 && precision <= kMaxPrecision) return precision;
    const double area = (reader.MaxX() - reader.MinX()) * (reader.MaxY() - reader.MinY());
    // The negated comparison also catches a NaN area, which a plain "area <= 0" would let through
    // to the division.
    if (!(area > 0)) return -1;
    // Half the logarithm of the shapes per square degree is the power of ten at which a square
    // holds about one shape, and floor(0.5 + x) rounds it. 1,000,000 shapes on 100 square degrees
    // are 10,000 per degree: the logarithm is 4, half of it 2, so the squares are 0.01 degree
    // wide.
    double p = std::floor(0.5 + std::log10(reader.RecordCount() / area) / 2);
    // Fewer than one shape per square degree can give a negative power, and a file without records
    // gives minus infinity; both become 0.
    if (!(p > 0)) p = 0;
    // The extra digit is added before the cap, so -2 can't lead beyond 7 either.
    if (precision == -2) p += 1;
    return static_cast<int>(std::min<double>(p, kMaxPrecision));
}

int CreateShapeFileHashIndex(const ShapeFileReader& reader, const char* indexPath, int precision) {
    const int p = ShapeIndexPrecision(reader, precision);
    // Only the automatic choice can end here. A given precision from 0 to 7 comes back without a
    // look at the box, so a flat file is then indexed like any other.
    if (p < 0) return 0;
    const double scale = static_cast<double>(IntPower(10, p));
    if (!IsPolygonShapeType(reader.ShapeType())) {
        fprintf(stderr, "\nUnsupported shape type: %d\n", reader.ShapeType());
        return -1;
    }
    ShapeFileShape shape;
    long long keys = 0;
    for (int i = 0; i < reader.RecordCount(); ++i) {
        if (int rc = reader.ReadShape(i, shape, true)) return rc;
        if (ClipToFile(reader, shape)) keys += CountIndexSquares(shape, scale);
        // Tested after every record, so a hopeless precision stops early and the total stays small
        // enough for the 32-bit key count passed to BeginCreate.
        if (keys > kMaxKeys) return ERR_HASH_TOOMANY_VALUES;
    }
    HashIndex index;
    // The key count is the total of the first pass, so both passes have to clip and enumerate the
    // squares in the same way. The highest value added below is the record count itself.
    if (int rc = index.BeginCreate(indexPath, static_cast<unsigned long long>(reader.RecordCount()) + 1,
                                   static_cast<uint32_t>(keys)))
        return rc;
    fprintf(stderr, "Shape file index precision: %d\n", p);
    fprintf(stderr, "Creating shape file index           ");
    for (int i = 0; i < reader.RecordCount(); ++i) {
        if (int rc = reader.ReadShape(i, shape, true)) return rc;
        // The value is the record number plus one; the searcher subtracts the one again and ends
        // its search on a value below 1.
        if (ClipToFile(reader, shape))
            if (int rc = IndexShapeSquares(shape, index, scale, i + 1)) return rc;
        // Ten backspaces take back the ten-column number printed before; the trailing spaces of
        // the heading make room for the first one. The clock is asked only at every 1000th record.
        if (i % 1000 == 0 && TimeToShowProgress()) fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10d", i);
    }
    fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10d\n", reader.RecordCount());
    bool fits = false;
    // p lies between 0 and 7 whichever way it was chosen, so the three bits hold it.
    const unsigned long long flags =
        SetMultibitFlag<unsigned long long>(static_cast<unsigned long long>(p), kPrecisionMask, fits);
    return index.EndCreate("", flags, 0, nullptr, 0);
}

int CreateShapeFileHashIndexForFile(const std::string& path) {
    // ShapeFileSearcher::Open derives the same name from the shape path, so the two have to change
    // together.
    const std::string indexPath = QZ_Path(path).RemoveExtension().String() + ".hin";
    ShapeFileReader reader;
    std::string error;
    if (int rc = reader.Open(path, error, OpenPafType_Mapped)) {
        fprintf(stderr, "Error %d in opening shape file %s.\n%s\n", rc, path.c_str(), error.c_str());
        return rc;
    }
    if (int rc = CreateShapeFileHashIndex(reader, indexPath.c_str(), -2)) {
        fprintf(stderr, "Error %d in creating shape file index %s.\n", rc, indexPath.c_str());
        return rc;
    }
    return 0;
}

int ShowShapeFileInfo(const std::string& path) {
    ShapeFileReader reader;
    std::string error;
    if (int rc = reader.Open(path, error, OpenPafType_Disk)) {
        fprintf(stderr, "Error %d in opening shape file %s.\n%s\n", rc, path.c_str(), error.c_str());
        return rc;
    }
    printf("Shape File  : %s\n", path.c_str());
    printf("Shape count : %d\n", reader.RecordCount());
    printf("Shape type  : %s\n", ShapeFileReader::ShapeTypeToString(reader.ShapeType()).c_str());
    // Both longitudes come first and then both latitudes, unlike the xmin, ymin, xmax, ymax order
    // of the file's own header.
    printf("Bounding box: %f, %f, %f, %f\n", reader.MinX(), reader.MaxX(), reader.MinY(), reader.MaxY());
    printf("Fields:");
    for (int f = 0; f < reader.FieldCount(); ++f) printf("%s%s", f ? "," : " ", reader.FieldName(f).c_str());
    printf("\n");
    return 0;
}

int ShowDbfFile(const std::string& path) {
    DbfFileReader dbf;
    std::string error;
    if (int rc = dbf.Open(path, error, OpenPafType_Disk)) {
        fprintf(stderr, "Error %d in opening file %s.\n%s\n", rc, path.c_str(), error.c_str());
        return rc;
    }
    int width = 5;  // "RecNo"
    printf("File name    : %s\nRecord count : %d\nField count  : %d\nFields names :", path.c_str(),
           dbf.RecordCount(), dbf.FieldCount());
    for (int f = 0; f < dbf.FieldCount(); ++f) {
        printf("%s%s", f ? "," : " ", dbf.FieldName(f).c_str());
        width = std::max(width, static_cast<int>(dbf.FieldName(f).size()));
    }
    printf("\n");
    std::string text;
    // The record number arrives one-based from both callers, the field zero-based, which is why
    // only the field is raised here.
    auto readError = [&](int rc, int record, int field) {
        fprintf(stderr, "Error %d in reading. Recno=%d. Field=%d\n", rc, record, field + 1);
        return rc;
    };
    for (;;) {
        fprintf(stderr, "Record number to read (or * for all):");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer, sizeof answer)) return 0;
        if (answer[0] == '*') break;
        // Text without digits gives 0 and so ends the viewer like a typed 0. The range is tested
        // on the long, before the casts to int below.
        const long n = strtol(answer, nullptr, 10);
        if (n < 1 || n > dbf.RecordCount()) return 0;
        printf("%-*s : %ld\n", width, "RecNo", n);
        for (int f = 0; f < dbf.FieldCount(); ++f) {
            if (int rc = dbf.ReadStringAttribute(static_cast<int>(n) - 1, f, text))
                return readError(rc, static_cast<int>(n), f);
            printf("%-*s : %s\n", width, dbf.FieldName(f).c_str(), text.c_str());
        }
    }
    // The heading starts with a comma because the first column, the record number, has no name.
    for (int f = 0; f < dbf.FieldCount(); ++f) printf(",%s", dbf.FieldName(f).c_str());
    printf("\n");
    for (int r = 0; r < dbf.RecordCount(); ++r) {
        printf("%d", r + 1);
        for (int f = 0; f < dbf.FieldCount(); ++f) {
            if (int rc = dbf.ReadStringAttribute(r, f, text)) return readError(rc, r + 1, f);
            printf(",%s", text.c_str());
        }
        printf("\n");
    }
    return 0;
}

int ShowGridIndexInfo(const std::string& path) {
    const std::string indexPath = QZ_Path(path).RemoveExtension().String() + ".gos";
    GridOnShapeFile grid;
    std::string error;
    if (int rc = grid.Open(indexPath.c_str(), error, OpenPafType_Disk)) {
        fprintf(stderr, "Error %d in opening %s\n %s\n", rc, indexPath.c_str(), error.c_str());
        return rc;
    }
    // Output passes from stdio to std::cout and back; flushing at each change keeps the text in
    // order even if the two streams are buffered separately.
    fflush(stdout);
    if (int rc = grid.ShowInfo(std::cout, false)) {
        std::cout.flush();
        printf("Error %d\n", rc);
        return rc;
    }
    std::cout.flush();
    return 0;
}

int BrowseForFolder(void*, const char*, char*, int) { return 0; }
