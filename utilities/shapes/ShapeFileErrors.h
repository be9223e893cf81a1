#pragma once

// Codes of the shape-file readers and of the grid index over shape files.

#include <string>

inline constexpr int ERR_SHAPEFILE_OUT_OF_MEMORY = 28001;
inline constexpr int ERR_SHAPEFILE_OPEN = 28002;
inline constexpr int ERR_SHAPEFILE_READ = 28003;  // also a .dbf header that does not hold together
inline constexpr int ERR_SHAPEFILE_INVALID_HEADER = 28004;
inline constexpr int ERR_SHAPEFILE_UNSUPPORTED_VERSION = 28005;
inline constexpr int ERR_SHAPEFILE_MISMATCH = 28006;
inline constexpr int ERR_SHAPEFILE_INVALID_RECORD_NUM = 28007;
inline constexpr int ERR_SHAPEFILE_SEEK = 28008;
inline constexpr int ERR_SHAPEFILE_INVALID_FIELD_NUM = 28009;
inline constexpr int ERR_SHAPEFILE_SHAPE_TYPE = 28010;
inline constexpr int ERR_SHAPEFILE_CORRUPT_1 = 28011;  // record number is not n + 1
inline constexpr int ERR_SHAPEFILE_CORRUPT_2 = 28012;  // content length differs from the .shx
inline constexpr int ERR_SHAPEFILE_CORRUPT_3 = 28013;  // shape type differs from the file's
inline constexpr int ERR_SHAPEFILE_CORRUPT_4 = 28014;  // content of 3 bytes or less
inline constexpr int ERR_SHAPEFILE_CORRUPT_5 = 28015;  // content shorter than its type's fixed part
inline constexpr int ERR_SHAPEFILE_CORRUPT_6 = 28016;  // counts or part starts do not fit the content
inline constexpr int ERR_SHAPEFILE_BOX_OUTSIDE = 28017;  // a record's box lies outside the file's box
inline constexpr int ERR_SHAPEFILE_NO_SUCH_FIELD = 28020;
inline constexpr int ERR_SHAPEFILE_NOT_OPEN = 28021;
inline constexpr int ERR_SHAPEFILE_NO_CACHE_SLOT = 28022;
inline constexpr int ERR_SHAPEFILE_DELETED_RECORD = 28023;  // the attribute record is marked deleted

// Building a grid index.
inline constexpr int ERR_GRIDSHAPE_CREATE_FILE = 28100;
inline constexpr int ERR_GRIDSHAPE_HEADER_SIZE = 28101;
inline constexpr int ERR_GRIDSHAPE_TABLE_SIZE = 28102;
inline constexpr int ERR_GRIDSHAPE_LIST_POSITION = 28103;
inline constexpr int ERR_GRIDSHAPE_NOT_POLYGON = 28104;
inline constexpr int ERR_GRIDSHAPE_TOO_FEW_COLUMNS = 28105;
inline constexpr int ERR_GRIDSHAPE_OUT_OF_MEMORY = 28106;
inline constexpr int ERR_GRIDSHAPE_REOPEN_TEMP = 28107;
inline constexpr int ERR_GRIDSHAPE_INVALID_FILTER = 28108;
inline constexpr int ERR_GRIDSHAPE_NOTHING_PASSED = 28109;
inline constexpr int ERR_GRIDSHAPE_TOO_MANY_COLUMNS = 28110;
// Opening and searching one.
inline constexpr int ERR_GRIDSHAPE_READ_HEADER = 28111;
inline constexpr int ERR_GRIDSHAPE_ALLOCATE = 28112;
inline constexpr int ERR_GRIDSHAPE_READ_TABLE = 28113;
inline constexpr int ERR_GRIDSHAPE_READ_COLUMN = 28114;
inline constexpr int ERR_GRIDSHAPE_TAG = 28115;
inline constexpr int ERR_GRIDSHAPE_PRECISION = 28116;
inline constexpr int ERR_GRIDSHAPE_TABLE_OFFSET = 28117;
inline constexpr int ERR_GRIDSHAPE_COLUMN_COUNT = 28118;
inline constexpr int ERR_GRIDSHAPE_ROW_BYTES = 28119;
inline constexpr int ERR_GRIDSHAPE_SHAPE_BYTES = 28120;
inline constexpr int ERR_GRIDSHAPE_DATA_OFFSET = 28121;
inline constexpr int ERR_GRIDSHAPE_RANGE_KIND = 28122;
inline constexpr int ERR_GRIDSHAPE_FILE_SIZE = 28123;
inline constexpr int ERR_GRIDSHAPE_COLUMN_OFFSET = 28124;
inline constexpr int ERR_GRIDSHAPE_LIST_BEYOND_END = 28125;

// The text of a shape-file code: its name for the codes 28001-28023 that have
// one, else "Error ", the code, a blank and the detail.
std::string ShapeFileErrorText(int code, const char* detail);
