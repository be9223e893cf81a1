#pragma once

// Finds the polygons of one shape file that hold a point, through the grid
// index (".gos") beside the file when there is one, else through its square
// index (".hin"); every candidate is confirmed by the exact point-in-polygon
// test. Shape numbers count from 0; -1 is none.

#include <memory>
#include <string>
#include <vector>

#include "datafiles/HashIndex.h"
#include "utilities/shapes/GridOnShape.h"
#include "utilities/shapes/ShapeFile.h"

// One searcher serves one thread: it keeps caches of decoded shapes and grid
// columns.
class ShapeFileSearcher : public ShapeFileReader {
  public:
    ShapeFileSearcher();
    ~ShapeFileSearcher();

    // 0 or a code with the reason in error. hashOnly 1: the grid index is not used.
    int Open(const std::string& path, OpenPafType type, std::string& error, int hashOnly);
    void Close();

    // shape: the shape found or -1. allMatches, when given, receives every
    // shape found in the order found: with the square index the shape number
    // is the last match, with the grid the first (or the one shape the grid
    // knows holds the point).
    int Search(int& shape, std::vector<int>* allMatches, double lat, double lon);

    int ReadCachedAttribute(int shape, int field, const std::string*& text) const;

    // The key of the square that holds the point at scale: "row,column".
    static std::string SquareKey(long long scale, double lat, double lon);

    const char* SearcherFileName() const { return sFileName.c_str(); }
    bool GridMode() const { return bGridMode; }
    int Precision() const { return iPrecision; }

  private:
    // Whether the point lies in the file's box, edges included (never for NaN).
    bool InFileBox(double lat, double lon) const;
    int SearchHashIndex(int& shape, std::vector<int>* allMatches, double lat, double lon);
    int SearchGrid(int& shape, std::vector<int>* allMatches, double lat, double lon);
    // Shape n decoded: kept while the kept shapes stay within a budget, else
    // through the cache of recent shapes.
    int Shape(int n, const ShapeFileShape*& shape);

    ShapeCache oShapeCache;
    std::vector<std::unique_ptr<ShapeFileShape>> vKept;
    size_t iKeptBytes = 0;
    mutable DbfFileReader::ShapeAttributeCache oAttributeCache;
    std::string sFileName;
    GridOnShapeFile oGrid;
    GridSearchCache oGridCache;
    std::vector<int> vCandidates;
    HashIndex oHashIndex;
    MTFile oHashIndexFile;
    int iPrecision = 0;
    long long iScale = 0;
    bool bGridMode = false;
};
