#pragma once

// The square index of a polygon shape file (a ".hin" beside the ".shp"): for
// every square of 10^-p degrees that a shape's box touches, the key
// "row,column" holds the shape's number + 1. p (0 to 7) is kept in the low
// three bits of the index's flags. Also the small viewers of the shape-file
// menu (header data, dBASE records, grid index statistics).

#include <string>

class ShapeFileReader;

// a multiplied n times into 1 (1 when n is 0 or less), in 64 bits.
long long IntPower(long long a, int n);

// The precision the index is written with: a given 0 to 7, else chosen from
// the file's shape count per square degree (-2 adds one), at most 7; -1
// when the file's box has no area.
int ShapeIndexPrecision(const ShapeFileReader& reader, int precision);

// Writes the index: 0 or a code; -1 for a file that holds no polygons, and
// nothing written for a box without area. A record box reaching outside the
// file's box is clipped to it.
int CreateShapeFileHashIndex(const ShapeFileReader& reader, const char* indexPath, int precision);
// "<path without extension>.hin" with automatic precision plus one.
int CreateShapeFileHashIndexForFile(const std::string& path);

// Header data of a shape file on standard output.
int ShowShapeFileInfo(const std::string& path);
// The records of a dBASE file: one asked for by number, or all ("*").
int ShowDbfFile(const std::string& path);
// Statistics of the grid index beside a shape file.
int ShowGridIndexInfo(const std::string& path);
// The folder chooser: there is none on this platform; the buffer stays as it is.
int BrowseForFolder(void* owner, const char* title, char* buffer, int size);
