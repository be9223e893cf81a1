#pragma once

// A hash index (.hin) from the squares of 10^-p degrees that a polygon's
// bounding box touches to its shape number (record number + 1). The key of a
// square is its row, a comma and its column ("%d,%d"); the precision p (0 to
// 4) is kept in the low three bits of the index's flags.

#include <string>

#include "datafiles/HashIndex.h"
#include "utilities/shapes/ShapeFile.h"

// The number of squares the shape's box covers at scale s (0 for a null shape).
long long CountIndexSquares(const ShapeFileShape& shape, double scale);
// Inserts the key of every square of the shape's box with the shape number
// (nothing for a null shape).
int IndexShapeSquares(const ShapeFileShape& shape, HashIndex& index, double scale, int shapeNumber);
// Builds the index at indexPath: 0 or a code; a zero-area header box (with
// automatic precision) or a file that holds no polygons builds nothing. A
// record whose box lies outside the file's box is refused as damaged
// (ERR_SHAPEFILE_BOX_OUTSIDE), and so is a file that would need more than 50
// million keys (ERR_HASH_TOOMANY_VALUES).
int CreateSquareHashIndex(const ShapeFileReader& reader, const char* indexPath, int precision);
// The record holding the point, -1 when none.
int SearchSquareHashIndex(const HashIndex& index, const ShapeFileReader& reader, int& record, double lat,
                          double lon);
