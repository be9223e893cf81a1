#include "utilities/shapes/SquareHashIndex.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "common/ByteOrder.h"
#include "utilities/shapes/GridOnShape.h"

namespace {

constexpr unsigned long long kPrecisionMask = 7;
// At most this many keys: a file whose boxes would need more (a precision far
// too fine for them) is refused rather than indexed for minutes.
constexpr long long kMaxKeys = 50000000;

// floor(v) when an int holds it.
bool FloorToInt(double v, int& out) {
    double f = std::floor(v);
    if (!(f >= INT_MIN && f <= INT_MAX)) return false;
    out = (int)f;
    return true;
}

// The columns x0-x1 and rows y0-y1 of the squares that the shape's box
// touches at scale: false for a null shape or a box beyond an int.
bool BoxSquares(const ShapeFileShape& shape, double scale, int& x0, int& x1, int& y0, int& y1) {
    return shape.iShapeType != 0 && FloorToInt(scale * shape.dXmin, x0) &&
           FloorToInt(scale * shape.dXmax, x1) && FloorToInt(scale * shape.dYmin, y0) &&
           FloorToInt(scale * shape.dYmax, y1);
}

}  // namespace

long long CountIndexSquares(const ShapeFileShape& shape, double scale) {
    int x0, x1, y0, y1;
    if (!BoxSquares(shape, scale, x0, x1, y0, y1)) return 0;
    long long columns = (long long)x1 - x0, rows = (long long)y1 - y0;
    if (columns < 0 || rows < 0) return 0;
    return (columns + 1) * (rows + 1);
}

int IndexShapeSquares(const ShapeFileShape& shape, HashIndex& index, double scale, int shapeNumber) {
    // Only null shapes are skipped: a box in column 0 is indexed like any other.
    int x0, x1, y0, y1;
    if (!BoxSquares(shape, scale, x0, x1, y0, y1)) return 0;
    char key[48];
    for (long long column = x0; column <= x1; ++column)
        for (long long row = y0; row <= y1; ++row) {
            snprintf(key, sizeof key, "%lld,%lld", row, column);
            int rc = index.Insert(key, (unsigned long long)shapeNumber);
            if (rc != 0) return rc;
        }
    return 0;
}

int CreateSquareHashIndex(const ShapeFileReader& reader, const char* indexPath, int precision) {
    int p = GridPrecisionFor(reader, precision);
    if (p < 0) return 0;
    if (!IsPolygonShapeType(reader.ShapeType())) return 0;
    double scale = GridScale(p);
    // The squares of the file's box, one square of slack on every side for
    // boxes rounded apart when they were written.
    int hx0, hx1, hy0, hy1;
    if (!FloorToInt(scale * reader.MinX(), hx0) || !FloorToInt(scale * reader.MaxX(), hx1) ||
        !FloorToInt(scale * reader.MinY(), hy0) || !FloorToInt(scale * reader.MaxY(), hy1))
        return ERR_HASH_TOOMANY_VALUES;
    ShapeFileShape shape;
    long long keys = 0;
    for (int i = 0; i < reader.RecordCount(); ++i) {
        int rc = reader.ReadShape(i, shape, true);
        if (rc != 0) return rc;
        if (shape.iShapeType == 0) continue;
        // A record whose box lies outside the file's box is damaged: its
        // squares would be counted over an area the file does not cover.
        int x0, x1, y0, y1;
        if (!BoxSquares(shape, scale, x0, x1, y0, y1) || (long long)x0 < (long long)hx0 - 1 ||
            (long long)x1 > (long long)hx1 + 1 || (long long)y0 < (long long)hy0 - 1 ||
            (long long)y1 > (long long)hy1 + 1)
            return ERR_SHAPEFILE_BOX_OUTSIDE;
        keys += CountIndexSquares(shape, scale);
        if (keys > kMaxKeys) return ERR_HASH_TOOMANY_VALUES;
    }
    HashIndex index;
    int rc = index.BeginCreate(indexPath, (unsigned long long)reader.RecordCount() + 1, (uint32_t)keys);
    if (rc != 0) return rc;
    for (int i = 0; i < reader.RecordCount(); ++i) {
        if ((rc = reader.ReadShape(i, shape, true)) != 0) return rc;
        if ((rc = IndexShapeSquares(shape, index, scale, i + 1)) != 0) return rc;
    }
    bool fits;
    unsigned long long flags = SetMultibitFlag<unsigned long long>((unsigned long long)p, kPrecisionMask, fits);
    return index.EndCreate("", flags, 0, nullptr, 0);
}

int SearchSquareHashIndex(const HashIndex& index, const ShapeFileReader& reader, int& record, double lat,
                          double lon) {
    record = -1;
    int p = (int)ExtractMultibitFlag<unsigned long long>(index.GetFlags(), kPrecisionMask);
    double scale = GridScale(p);
    int row, column;
    if (!FloorToInt(scale * lat, row) || !FloorToInt(scale * lon, column)) return 0;
    char key[32];
    snprintf(key, sizeof key, "%d,%d", row, column);
    HashIndexSearcher searcher;
    searcher.BeginSearch(&index, key);
    ShapeFileShape shape;
    for (;;) {
        int rc = searcher.SearchNext();
        if (rc != 0) return rc;
        unsigned long long value = searcher.ValueFound();
        if (value < 1 || value > (unsigned long long)reader.RecordCount()) return 0;
        if ((rc = reader.ReadShape((int)value - 1, shape, false)) != 0) return rc;
        if (searcher.NeedToCheck()) searcher.SetMatched(shape.IsPointInBounds(lat, lon));
        if (!searcher.Matched()) continue;
        // A shape whose attribute record is deleted is no polygon of the file.
        if (reader.IsDeleted((int)value - 1)) continue;
        if (shape.IsPointInShape(lat, lon)) {
            record = (int)value - 1;
            return 0;
        }
    }
}
