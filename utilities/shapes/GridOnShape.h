#pragma once

// The grid index over a polygon shape file (<base>.gos). The plane is cut into
// squares of 10^-p degrees (p, the precision, 0 to 4); for every column of
// squares the index stores runs of rows that lie wholly inside one polygon
// ('I'), that one polygon may cover ('P'), that several may cover ('L', a list
// of shape numbers) or that no polygon touches (' '). Shape numbers are
// record numbers + 1.
//
// File layout, all integers big-endian (rows and the first column signed):
//   header (44 bytes): tag "QZGosShapeFileIndex" + NUL (20), precision (1),
//     reserved (1, 2), first column (4), column table offset = 44 (4), column
//     count C (4), range data offset = 44 + 4C (4), bytes per row R (1), bytes
//     per shape number S (1), reserved (2);
//   column table: C offsets of 4 bytes relative to the range data offset (a
//     column equal to the one before repeats its offset);
//   column data: range count (4), entries of from row (R), to row (R), value
//     (S), kind (1), then the column's lists: ascending S-byte shape numbers,
//     each list ended by 0; an 'L' entry's value is the position of its list in
//     S-byte units from the start of the list area.

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/files/MTFile.h"
#include "utilities/shapes/ShapeFile.h"

struct CreateGridOnShapeOptions {
    // 0 to 4 fixed; -1 automatic; -2 automatic plus one; any other value automatic.
    int iPrecision = -1;
    // "FIELD=value": only shapes whose attribute equals the value are indexed.
    std::string sFilter;
    // One more byte per shape number than the record count needs.
    bool bOneMoreByte = false;
    // With a selection field, only shapes whose value of it is accepted are indexed.
    std::set<std::string> oAcceptedValues;
    std::string sSelectionField;
    // Told how much more is done (shapes traced and columns written), for a
    // display of progress; called from the thread that builds the index.
    std::function<void(long)> fProgress;
};

// One stretch of a ring inside one column: 'U' crossing towards higher
// longitudes, 'L' towards lower ones, 'P' turning, starting or ending inside
// the column, 'u' a 'U' already paired.
struct TraceMarking {
    TraceMarking(int shape, char kind, int from, int to) : cKind(kind), iFrom(from), iTo(to), iShape(shape) {}
    bool operator<(const TraceMarking& other) const;

    char cKind;
    int iFrom;
    int iTo;
    int iShape;
};

// One square of a column while building.
struct PerSquareMarking {
    char cCode = ' ';  // ' ' empty, 'I' inside one shape, 'P' candidate shapes
    int iValue = 0;
    std::vector<int> vShapes;  // ascending, no repeats
    bool operator==(const PerSquareMarking& other) const {
        return cCode == other.cCode && iValue == other.iValue && vShapes == other.vShapes;
    }
};

// A run of equal squares.
struct RangeMarking {
    RangeMarking(char kind, int from, int to, int value, const std::vector<int>& shapes)
        : cKind(kind), iFrom(from), iTo(to), iValue(value), vShapes(shapes) {}
    bool operator==(const RangeMarking& other) const {
        return cKind == other.cKind && iFrom == other.iFrom && iTo == other.iTo && iValue == other.iValue &&
               vShapes == other.vShapes;
    }
    char cKind;
    int iFrom;
    int iTo;
    int iValue;
    std::vector<int> vShapes;
};

struct GridOnShapeFileMetaData {
    void SetHeaderInfo(int precision, int firstColumn, int columnCount, const ShapeFileReader& reader,
                       bool oneMoreByte);
    // The 44 header bytes.
    void Write(unsigned char* bytes) const;

    int iPrecision = 0;
    int iReserved1 = 0;
    int iReserved2 = 0;
    int iFirstColumn = 0;
    int iColumnTableOffset = 44;
    int iColumnCount = 0;
    int iRangeDataOffset = -1;
    int iBytesPerRow = 1;
    int iBytesPerShape = 1;
};

// Builds <base>.gos for the shape file (extension ignored): 0 or a code. A
// zero-area header box with automatic precision builds nothing and gives 0.
// The index is written under a unique temporary name and renamed into place;
// nothing is left behind on failure.
int CreateGridOnShape(const std::string& shapeFile, CreateGridOnShapeOptions options);

// The precision that a build with the given precision uses for a reader's
// header box and record count: -1 when nothing is built (zero area).
int GridPrecisionFor(const ShapeFileReader& reader, int precision);
// The squares per degree at a precision: 10 to the power precision.
double GridScale(int precision);

// Marks the squares of one column from its trace markings (sorted here);
// firstRow receives the row of squares[0].
void MarkColumn(std::vector<TraceMarking>& markings, std::vector<PerSquareMarking>& squares, int& firstRow);
// The runs of equal squares.
std::vector<RangeMarking> MakeRanges(const std::vector<PerSquareMarking>& squares, int firstRow);
// Position of list in the area: an equal run followed by a 0, else appended
// with a 0 at the end.
size_t FindOrAddList(std::vector<int>& area, const std::vector<int>& list);

// One column of a grid index decoded: its runs in file order with their
// lists of shapes, so that searching it reads nothing.
struct GridColumn {
    struct Range {
        int iFrom = 0;
        int iTo = 0;
        char cKind = ' ';
        int iCode = 0;        // the code a search that reaches the run gives (a bad kind or list)
        unsigned iValue = 0;  // 'I', 'P': the shape number
        size_t iList = 0;     // 'L': the run's shapes in vShapes
        size_t iListLength = 0;
    };
    int iCode = 0;         // the code every search of the column gives (the column unreadable)
    bool bOrdered = false; // runs ascending and apart: at most one holds a row
    std::vector<Range> vRanges;
    std::vector<int> vShapes;

    // What GridOnShapeFile::Search gives for a point of the column in row.
    int Search(int row, int& inside, std::vector<int>& candidates) const;
};

class GridOnShapeFile;

// The columns of one grid index, each decoded when first searched: the
// searches give what GridOnShapeFile::Search gives. One per thread.
class GridSearchCache {
  public:
    int Search(const GridOnShapeFile& grid, double lat, double lon, int& inside, std::vector<int>& candidates);
    // Forgets every column (for another index).
    void Clear() { vColumns.clear(); }

  private:
    std::vector<std::unique_ptr<GridColumn>> vColumns;
};

class GridOnShapeFile : private QZNonCopyable {
  public:
    GridOnShapeFile() = default;
    ~GridOnShapeFile() { Close(); }

    int Open(const char* path, std::string& error, OpenPafType type);
    void Close();
    bool IsOpen() const { return oFile.IsOpen(); }

    // inside: the shape that surely holds the point (0 when none);
    // candidates: shapes to test, in file order. Safe from several threads.
    int Search(double lat, double lon, int& inside, std::vector<int>& candidates) const;
    // The column and row of the square that holds the point: false when no
    // column of the index holds it.
    bool SquareOf(double lat, double lon, int& column, int& row) const;
    // Decodes column (0 to ColumnCount() - 1); errors are kept in the result.
    void DecodeColumn(int column, GridColumn& out) const;
    // Whether the index covers exactly the columns of the reader's header box.
    bool CoversShapeFile(const ShapeFileReader& reader) const;
    int ShowInfo(std::ostream& out, bool unused) const;
    int DebugAColumn(std::ostream& out, double lon) const;

    int Precision() const { return iPrecision; }
    int FirstColumn() const { return iFirstColumn; }
    int ColumnCount() const { return iColumnCount; }
    int BytesPerRow() const { return iBytesPerRow; }
    int BytesPerShape() const { return iBytesPerShape; }
    // Absolute offset of column c's data.
    int ColumnOffset(int c) const { return vColumns[(size_t)c]; }

  private:
    int ReadColumn(int column, std::vector<unsigned char>& entries, int& count) const;

    int iPrecision = 0;
    int iReserved1 = 0;
    int iReserved2 = 0;
    int iFirstColumn = 0;
    int iColumnTableOffset = 0;
    int iColumnCount = 0;
    int iRangeDataOffset = 0;
    int iBytesPerRow = 0;
    int iBytesPerShape = 0;
    mutable MTFile oFile;
    std::vector<int> vColumns;
    int iEntrySize = 0;
    double dScale = 1;
};
