#pragma once

// Random, thread-safe read access to an ESRI shapefile set: the geometry file
// (.shp), its record offset file (.shx) and its dBASE III attribute table
// (.dbf). Coordinates are x = longitude and y = latitude in degrees; every
// operation that takes a point takes it as (latitude, longitude).

#include <string>
#include <vector>

#include "common/files/MTFile.h"
#include "utilities/shapes/ShapeFileErrors.h"

// ESRI shape type codes.
enum ShapeFileType {
    SHPT_NULL = 0,
    SHPT_POINT = 1,
    SHPT_POLYLINE = 3,
    SHPT_POLYGON = 5,
    SHPT_MULTIPOINT = 8,
    SHPT_POINTZ = 11,
    SHPT_POLYLINEZ = 13,
    SHPT_POLYGONZ = 15,
    SHPT_MULTIPOINTZ = 18,
    SHPT_POINTM = 21,
    SHPT_POLYLINEM = 23,
    SHPT_POLYGONM = 25,
    SHPT_MULTIPOINTM = 28,
    SHPT_MULTIPATCH = 31
};

inline bool IsPolygonShapeType(int type) {
    return type == SHPT_POLYGON || type == SHPT_POLYGONZ || type == SHPT_POLYGONM;
}

struct ShapeFilePoint {
    double x = 0;
    double y = 0;
};

// One decoded shape. Part p runs from part start p up to part start p + 1,
// the last part up to the end of the points. Point types have no box in the
// file: theirs stays 0.
class ShapeFileShape {
  public:
    ShapeFileShape() { Clear(); }
    void Clear();

    // 1 clockwise (an outer ring), -1 counter-clockwise (a hole), 0 when the
    // area is zero or the part does not exist.
    int GetRingDirection(unsigned part) const;
    bool IsPointInBounds(double lat, double lon) const;
    // Odd number of crossings of a ray towards higher latitudes.
    bool IsPointInShapePart(double lat, double lon, unsigned part) const;
    bool IsPointInShape(double lat, double lon) const;
    // Latitudes where the meridian x crosses the edges, in edge order.
    std::vector<double> GetLongitudeIntersections(double x) const;
    void GetPartBoundingBox(unsigned part, double& minX, double& maxX, double& minY, double& maxY) const;

    size_t PartCount() const { return vPartStarts.size(); }
    // The points [begin, end) of a part (none for a part that does not exist).
    void PartRange(unsigned part, size_t& begin, size_t& end) const;

    int iRecordNumber;
    int iShapeType;
    double dXmin, dXmax, dYmin, dYmax;
    double dZmin, dZmax, dMmin, dMmax;
    std::vector<int> vPartStarts;
    std::vector<int> vPartTypes;
    std::vector<ShapeFilePoint> vPoints;
    std::vector<double> vZ;
    std::vector<double> vM;
};

struct DbfFieldDesc {
    std::string sName;  // at most 11 characters
    int iSize = 0;
    int iOffset = 0;  // within the record; the first field is at 1, after the deletion flag
    int iDecimals = 0;
    char cType = 0;
};

// The dBASE III attribute table.
class DbfFileReader : private QZNonCopyable {
  public:
    // Per-caller cache of attribute texts (one per thread); every slot is
    // cleared before first use. Ages run from 1 (most recent) to 20.
    struct ShapeAttributeCache {
        struct Rec {
            int iRecord = -1;
            int iField = -1;
            int iAge = 0;
            std::string sText;
            void Clear() {
                iRecord = -1;
                iField = -1;
                iAge = 0;
                sText.clear();
            }
        };
        static constexpr int kSlots = 20;
        Rec slots[kSlots];
    };

    DbfFileReader() = default;

    int Open(const std::string& path, std::string& error, OpenPafType type);
    void Close();

    // Records marked deleted (flag "*") are not read: the attribute calls
    // answer ERR_SHAPEFILE_DELETED_RECORD for them, as other readers skip
    // them. The record count stays the file's.
    // Thread-safe: a private record buffer per call.
    int ReadStringAttribute(int record, int field, std::string& text) const;
    int ReadStringAttribute(int record, const char* fieldName, std::string& text) const;
    int ReadStringAttribute(int record, int field, ShapeAttributeCache& cache, const std::string*& text) const;
    // Through the reader's shared record buffer: not for concurrent use.
    int ReadStringAttribute_not_MT(int record, int field, std::string& text);

    // Whether the record is marked deleted; false for a record the file does
    // not hold or cannot give (its reads fail on their own).
    bool IsDeleted(int record) const;

    // Index of the first field of that name (no case), -1 when none.
    int FieldNameToNumber(const char* name) const;
    int FieldSize(int n) const;
    std::string FieldName(int n) const;
    int FieldCount() const { return iFieldCount; }
    int RecordCount() const { return iRecordCount; }
    const std::vector<DbfFieldDesc>& Fields() const { return vFields; }

  private:
    int CheckRecordAndField(int record, int field) const;
    int ReadRecord(int record, char* buffer) const;
    std::string FieldText(const char* recordBytes, int field) const;

    mutable MTFile oFile;
    int iRecordCount = 0;
    int iHeaderLength = 0;
    int iRecordLength = 0;
    int iFieldCount = 0;
    int iHeldRecord = -1;
    std::vector<char> vRecord;
    std::vector<DbfFieldDesc> vFields;
};

class ShapeFileReader : private QZNonCopyable {
  public:
    // Per-caller cache of decoded shapes (one per thread); every slot is
    // cleared before first use.
    struct ShapeCache {
        struct Rec {
            int iRecord = -1;
            int iAge = 0;
            ShapeFileShape oShape;
            void Clear() {
                iRecord = -1;
                iAge = 0;
                oShape.Clear();
            }
        };
        static constexpr int kSlots = 20;
        Rec slots[kSlots];
    };

    ShapeFileReader() = default;

    // Opens the set whose .shp the path names (any extension is replaced).
    int Open(const std::string& path, std::string& error, OpenPafType type);
    // Closes .shp and .shx; the .dbf and the shapes in memory stay.
    void Close();
    int LoadShapesIntoMemory();

    // Decodes record n (from 0); boxOnly stops after the box for the types that have one.
    int ReadShape(int n, ShapeFileShape& shape, bool boxOnly) const;
    // Shape n in memory, or a shared empty shape.
    const ShapeFileShape& ReadShape(int n) const;
    // Through the caller's cache; shape points into the slot until it is reused.
    int ReadShape(int n, ShapeCache& cache, const ShapeFileShape*& shape) const;

    static void ReadBox(ShapeFileShape& shape, const unsigned char* bytes);
    static ShapeFilePoint ReadPoint(const unsigned char* bytes);
    static std::string ShapeTypeToString(int type);

    int ReadStringAttribute(int record, int field, std::string& text) const {
        return oDbf.ReadStringAttribute(record, field, text);
    }
    int ReadStringAttribute(int record, const char* fieldName, std::string& text) const {
        return oDbf.ReadStringAttribute(record, fieldName, text);
    }
    int ReadStringAttribute_not_MT(int record, int field, std::string& text) {
        return oDbf.ReadStringAttribute_not_MT(record, field, text);
    }
    int ReadStringAttribute(int record, int field, DbfFileReader::ShapeAttributeCache& cache,
                            const std::string*& text) const {
        return oDbf.ReadStringAttribute(record, field, cache, text);
    }
    // Whether the attribute record of shape n is marked deleted: such a shape
    // is no polygon of the file for point in shape and the grid index.
    bool IsDeleted(int n) const { return oDbf.IsDeleted(n); }
    int FieldCount() const { return oDbf.FieldCount(); }
    std::string FieldName(int n) const { return oDbf.FieldName(n); }
    int FieldNameToNumber(const char* name) const { return oDbf.FieldNameToNumber(name); }
    const DbfFileReader& Dbf() const { return oDbf; }

    int RecordCount() const { return iRecordCount; }
    int ShapeType() const { return iShapeType; }
    double MinX() const { return dXmin; }
    double MinY() const { return dYmin; }
    double MaxX() const { return dXmax; }
    double MaxY() const { return dYmax; }
    const std::string& FileName() const { return sBaseName; }

    // The mapping name of a file: its path with "\\", "/", ":", "." and " " made "_".
    static std::string MappingName(const std::string& path);
    // base + ext, or base + the upper-case ext when the lower-case file does not exist.
    static std::string SetFileName(const std::string& base, const char* lowerExt, const char* upperExt);

  private:
    int DecodeContent(const unsigned char* c, long long length, ShapeFileShape& shape, bool boxOnly) const;

    mutable MTFile oShp;
    mutable MTFile oShx;
    DbfFileReader oDbf;
    int iShapeType = 0;
    int iFileLength = 0;
    int iRecordCount = 0;
    double dXmin = 0, dYmin = 0, dXmax = 0, dYmax = 0;
    double dZmin = 0, dZmax = 0, dMmin = 0, dMmax = 0;
    std::string sBaseName;
    std::vector<ShapeFileShape> vShapes;
};
