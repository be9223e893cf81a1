/*
 * Opens the .shp, .shx and .dbf files of a shape set, decodes their records and answers geometric
 * questions about the decoded shapes. ShapeFileReader::Open checks both headers and takes the
 * record count from the .shx; ReadShape then finds a record through its .shx entry, checks it and
 * passes its content to DecodeContent, or copies the shape from memory once it is loaded.
 * DbfFileReader works out the offset of each field when it opens and later cuts attribute texts
 * out of whole records. The cached reads of both classes go through CacheLookup. Failures come
 * back as nonzero codes, and the opening methods also fill an error text.
 */
#include "utilities/shapes/ShapeFile.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/QZPath.h"
#include "common/strings/StringTemplates.h"

namespace {

// What the ReadShape that returns a reference gives for a number it does not hold: a shape without
// parts, which contains no point.
const ShapeFileShape gEmptyShape;

// In coordinate units. An edge with a smaller x-span is never divided by that span.
constexpr double kVerticalEdge = 1e-6;

// Whether the edge a-b spans the meridian x, its x-span open at the lower end
// (so that two edges meeting at a vertex on x count once); vertical tells
// whether its ends differ in x by less than 1e-6.
bool EdgeSpans(const ShapeFilePoint& a, const ShapeFilePoint& b, double x, bool& vertical) {
    double lo = a.x < b.x ? a.x : b.x;
    double hi = a.x < b.x ? b.x : a.x;
    vertical = hi - lo < kVerticalEdge;
    // At x = 1 the edges (0,0)-(1,1) and (1,1)-(2,0) have lower ends 0 and 1, so only the first
    // one spans. An edge whose ends have exactly the same x never spans, so callers that see
    // vertical set have an edge of tiny but nonzero width.
    return lo < x && x <= hi;
}

// A read of length bytes at offset into buffer; offsets beyond an int are refused.
int ReadAt(MTFile& file, void* buffer, long long offset, long long length) {
    // Callers compute offsets in 64 bits, so the test has to come before the casts, which would
    // otherwise turn a large offset into a wrong position.
    if (offset < 0 || length < 0 || offset > INT_MAX || length > INT_MAX) return ERR_FILEREADING_INVALID_POSITION;
    return file.Read(buffer, (int)offset, (int)length);
}

// Prefers the message that the file object wrote into text; if it wrote none, the error is the
// fallback followed by the path. On success error is left as it was.
int OpenOne(MTFile& file, const std::string& path, OpenPafType type, std::string& error, const char* fallback) {
    char text[256] = "";
    int rc = file.Open(path.c_str(), type, ShapeFileReader::MappingName(path).c_str(), text, sizeof text);
    if (rc != 0) error = text[0] ? std::string(text) : std::string(fallback) + path;
    return rc;
}

}  // namespace

// ShapeFileShape

void ShapeFileShape::Clear() {
    iRecordNumber = 0;
    iShapeType = 0;
    dXmin = dXmax = dYmin = dYmax = 0;
    dZmin = dZmax = dMmin = dMmax = 0;
    vPartStarts.clear();
    vPartTypes.clear();
    vPoints.clear();
    vZ.clear();
    vM.clear();
}

// A part runs up to the start of the next one, and the last part up to the end of the points. With
// starts {0, 5} and 12 points the ranges are [0,5) and [5,12). A part number out of range gives
// the empty range [0,0).
void ShapeFileShape::PartRange(unsigned part, size_t& begin, size_t& end) const {
    begin = end = 0;
    if (part >= vPartStarts.size()) return;
    begin = (size_t)vPartStarts[part];
    end = part + 1 < vPartStarts.size() ? (size_t)vPartStarts[part + 1] : vPoints.size();
    // Decoded shapes always hold together; a shape filled by hand may not.
    if (end > vPoints.size()) end = vPoints.size();
    // A start beyond the points, or a negative one made huge by the cast, ends up as an empty
    // range, so loops over the range do not run.
    if (begin > end) begin = end;
}

// Sums the cross products of successive points, which is twice the signed area: 1 for a clockwise
// ring, -1 for a counter-clockwise one, 0 for no area or no such part. The clockwise square (0,0),
// (0,1), (1,1), (1,0) sums to -2 and gives 1.
int ShapeFileShape::GetRingDirection(unsigned part) const {
    size_t begin, end;
    if (part >= vPartStarts.size()) return 0;
    PartRange(part, begin, end);
    if (end <= begin) return 0;
    double sum = 0;
    for (size_t i = begin; i + 1 < end; ++i)
        sum += vPoints[i].x * vPoints[i + 1].y - vPoints[i + 1].x * vPoints[i].y;
    // The edge from the last point back to the first. It adds zero when the ring already repeats
    // its first point, so both ways of storing a ring give the same direction.
    sum += vPoints[end - 1].x * vPoints[begin].y - vPoints[begin].x * vPoints[end - 1].y;
    if (sum < 0) return 1;
    if (sum > 0) return -1;
    return 0;
}

bool ShapeFileShape::IsPointInBounds(double lat, double lon) const {
    return dXmin <= lon && lon <= dXmax && dYmin <= lat && lat <= dYmax;
}

// Counts the edges that a line going north from the point meets; an odd count means inside. Edges
// at the point's own latitude count, so an axis-aligned square holds its north and east edges but
// not its south and west ones, and a point on the border shared by two such squares belongs to one
// of them.
bool ShapeFileShape::IsPointInShapePart(double lat, double lon, unsigned part) const {
    if (part >= vPartStarts.size()) return false;
    size_t begin, end;
    PartRange(part, begin, end);
    int crossings = 0;
    // Only edges between successive points are tested. The ring has to repeat its first point at
    // its end, since no closing edge is added here, unlike in GetRingDirection.
    for (size_t k = begin + 1; k < end; ++k) {
        const ShapeFilePoint& a = vPoints[k - 1];
        const ShapeFilePoint& b = vPoints[k];
        bool vertical;
        if (!EdgeSpans(a, b, lon, vertical)) continue;
        // Skips an edge that lies below the point before any division is done. For a nearly
        // vertical edge this test alone decides.
        if (!(lat < a.y || lat <= b.y)) continue;
        if (vertical) {
            ++crossings;
            continue;
        }
        double slope = (b.y - a.y) / (b.x - a.x);
        if (a.y + slope * (lon - a.x) >= lat) ++crossings;
    }
    return (crossings & 1) != 0;
}

bool ShapeFileShape::IsPointInShape(double lat, double lon) const {
    if (!IsPointInBounds(lat, lon)) return false;
    size_t parts = vPartStarts.size();
    // A lone ring is an outer ring whichever way it runs, so its direction is not looked at.
    if (parts == 1) return IsPointInShapePart(lat, lon, 0);
    int outer = 0, holes = 0;
    for (unsigned p = 0; p < parts; ++p) {
        bool hole = GetRingDirection(p) == -1;
        // When the last ring is a hole and no outer ring has held the point, the difference below
        // cannot be positive, so the ring need not be tested.
        if (hole && p + 1 == parts && outer == 0) return false;
        if (IsPointInShapePart(lat, lon, p)) ++(hole ? holes : outer);
    }
    // Counting, rather than stopping at the first ring, allows islands in holes: a point on the
    // island lies in two outer rings and one hole, 2 - 1 = 1, inside; in the hole around it the
    // sum is 1 - 1 = 0, outside. A ring of direction 0 counts as outer.
    return outer - holes > 0;
}

// Gives the latitudes at which the edges of all parts cross the meridian x, in the order of the
// edges and not sorted. A closed square from (0,0) to (2,2) gives 0 and 2 at x = 1, but nothing at
// x = 0, because EdgeSpans leaves out the lower end of an edge.
std::vector<double> ShapeFileShape::GetLongitudeIntersections(double x) const {
    std::vector<double> out;
    if (x < dXmin || x > dXmax) return out;
    for (unsigned p = 0; p < vPartStarts.size(); ++p) {
        size_t begin, end;
        PartRange(p, begin, end);
        for (size_t k = begin + 1; k < end; ++k) {
            const ShapeFilePoint& a = vPoints[k - 1];
            const ShapeFilePoint& b = vPoints[k];
            bool vertical;
            if (!EdgeSpans(a, b, x, vertical)) continue;
            if (vertical)
                out.push_back((a.y + b.y) / 2);
            else
                out.push_back(a.y + (b.y - a.y) / (b.x - a.x) * (x - a.x));
        }
    }
    return out;
}

// A part that is missing or has no points gets the box of the whole shape, as stored in its
// record.
void ShapeFileShape::GetPartBoundingBox(unsigned part, double& minX, double& maxX, double& minY, double& maxY) const {
    minX = dXmin;
    maxX = dXmax;
    minY = dYmin;
    maxY = dYmax;
    size_t begin, end;
    PartRange(part, begin, end);
    if (end <= begin) return;
    minX = maxX = vPoints[begin].x;
    minY = maxY = vPoints[begin].y;
    for (size_t i = begin + 1; i < end; ++i) {
        if (vPoints[i].x < minX) minX = vPoints[i].x;
        if (vPoints[i].x > maxX) maxX = vPoints[i].x;
        if (vPoints[i].y < minY) minY = vPoints[i].y;
        if (vPoints[i].y > maxY) maxY = vPoints[i].y;
    }
}

// DbfFileReader

int DbfFileReader::Open(const std::string& path, std::string& error, OpenPafType type) {
    Close();
    int rc = OpenOne(oFile, path, type, error, "Cannot open shape file: ");
    if (rc != 0) return rc;
    unsigned char header[32];
    rc = oFile.Read(header, 0, 32);
    if (rc != 0) {
        error = "Shape file read error. " + path;
        return rc;
    }
    unsigned int records = ReadLittleEndian32(header + 4);
    int headerLength = ReadLittleEndian16(header + 8);
    int recordLength = ReadLittleEndian16(header + 10);
    // A header that does not hold together is refused here rather than read
    // past later: room for the descriptors, a record of at least the
    // deletion flag, and a count that an int holds.
    if (headerLength < 32 || recordLength < 1 || records > (unsigned int)INT_MAX) {
        oFile.Close();
        error = "Invalid shape file. " + path;
        return ERR_SHAPEFILE_READ;
    }
    // A header of exactly 32 bytes leaves this empty; the read is then skipped and the table has
    // no fields.
    std::vector<unsigned char> descriptors((size_t)(headerLength - 32));
    if (!descriptors.empty() && (rc = oFile.Read(descriptors.data(), 32, headerLength - 32)) != 0) {
        oFile.Close();
        error = "Shape file read error. " + path;
        return rc;
    }
    // The division drops a trailing terminator byte: a header of 97 bytes leaves 65, which makes 2
    // descriptors.
    int count = (headerLength - 32) / 32;
    std::vector<DbfFieldDesc> fields;
    // Byte 0 of a record is the deletion flag, so the first field starts at 1. Fields of 10 and 5
    // bytes get offsets 1 and 11 and need a record of at least 16 bytes.
    int offset = 1;
    for (int i = 0; i < count; ++i) {
        const unsigned char* d = descriptors.data() + 32 * i;
        if (d[0] == 0x0D) break;  // the descriptors' terminator
        DbfFieldDesc f;
        // One byte longer than the stored name and zeroed, so a name that fills all 11 bytes still
        // ends in a NUL.
        char name[12] = {0};
        memcpy(name, d, 11);
        f.sName = name;
        f.cType = (char)d[11];
        if (f.cType == 'N' || f.cType == 'F' || f.cType == 'D') {
            f.iSize = d[16];
            f.iDecimals = d[17];
        } else {
            // For the other types the decimals byte serves as the high byte of the length, which
            // allows texts beyond 255 bytes: the bytes 0x2C 0x01 mean 300.
            f.iSize = ReadLittleEndian16(d + 16);
            f.iDecimals = 0;
        }
        f.iOffset = offset;
        offset += f.iSize;
        // FieldText relies on this test: it cuts its text out of the record without checking the
        // bounds again.
        if (offset > recordLength) {
            oFile.Close();
            error = "Invalid shape file. " + path;
            return ERR_SHAPEFILE_READ;
        }
        fields.push_back(f);
    }
    // The members are set only after every check. Until then they hold the zeros from Close, so
    // after a failed open CheckRecordAndField refuses every record.
    iRecordCount = (int)records;
    iHeaderLength = headerLength;
    iRecordLength = recordLength;
    iFieldCount = (int)fields.size();
    iHeldRecord = -1;
    vFields.swap(fields);
    return 0;
}

void DbfFileReader::Close() {
    oFile.Close();
    iRecordCount = iHeaderLength = iRecordLength = iFieldCount = 0;
    iHeldRecord = -1;
    vRecord.clear();
    vFields.clear();
}

int DbfFileReader::CheckRecordAndField(int record, int field) const {
    if (record < 0 || record >= iRecordCount) return ERR_SHAPEFILE_INVALID_RECORD_NUM;
    if (field < 0 || field >= iFieldCount) return ERR_SHAPEFILE_INVALID_FIELD_NUM;
    return 0;
}

// The buffer must hold iRecordLength bytes. The position is computed in 64 bits: with a header of
// 97 bytes and records of 16, record 3 starts at 97 + 48 = 145.
int DbfFileReader::ReadRecord(int record, char* buffer) const {
    return ReadAt(oFile, buffer, (long long)iHeaderLength + (long long)record * iRecordLength, iRecordLength);
}

std::string DbfFileReader::FieldText(const char* recordBytes, int field) const {
    const DbfFieldDesc& f = vFields[field];
    std::string text(recordBytes + f.iOffset, (size_t)f.iSize);
    // A NUL ends the text, as in a C string.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.erase(nul);
    TrimMe(text);
    return text;
}

// Uses a buffer of its own for each call, so it neither uses nor disturbs the record held by
// ReadStringAttribute_not_MT. On failure text keeps its old value.
int DbfFileReader::ReadStringAttribute(int record, int field, std::string& text) const {
    int rc = CheckRecordAndField(record, field);
    if (rc != 0) return rc;
    std::vector<char> buffer;
    try {
        buffer.resize((size_t)iRecordLength);
    } catch (const std::bad_alloc&) {
        return ERR_SHAPEFILE_OUT_OF_MEMORY;
    }
    if ((rc = ReadRecord(record, buffer.data())) != 0) return rc;
    if (buffer[0] == '*') return ERR_SHAPEFILE_DELETED_RECORD;
    text = FieldText(buffer.data(), field);
    return 0;
}

// Reads just the flag byte. A record number out of range or a failed read also gives false, so
// false does not prove that the record can be read.
bool DbfFileReader::IsDeleted(int record) const {
    if (record < 0 || record >= iRecordCount) return false;
    char flag = ' ';
    return ReadAt(oFile, &flag, (long long)iHeaderLength + (long long)record * iRecordLength, 1) == 0 && flag == '*';
}

int DbfFileReader::ReadStringAttribute(int record, const char* fieldName, std::string& text) const {
    int field = FieldNameToNumber(fieldName);
    if (field < 0) return ERR_SHAPEFILE_NO_SUCH_FIELD;
    return ReadStringAttribute(record, field, text);
}

// Keeps the last record read in the object, so taking several fields of one record in a row costs
// a single read. The object changes on a call, so threads must not share it here.
int DbfFileReader::ReadStringAttribute_not_MT(int record, int field, std::string& text) {
    int rc = CheckRecordAndField(record, field);
    if (rc != 0) return rc;
    if (record != iHeldRecord) {
        vRecord.resize((size_t)iRecordLength);
        // Reset before the read: if that fails, vRecord may no longer hold the earlier record and
        // must not be taken for it on the next call.
        iHeldRecord = -1;
        if ((rc = ReadRecord(record, vRecord.data())) != 0) return rc;
        iHeldRecord = record;
    }
    if (vRecord[0] == '*') return ERR_SHAPEFILE_DELETED_RECORD;
    text = FieldText(vRecord.data(), field);
    return 0;
}

namespace {

// One hit or fill of a cache of 20 aged slots (shared by both caches).
template <class Rec, class Key, class Fill>
int CacheLookup(Rec* slots, int count, Key matches, Fill fill, Rec*& found) {
    // An iRecord below 0 marks an empty slot. The ages of the used slots are 1, for the latest
    // used, up to the number of used slots, without repeats; every path below keeps it so.
    for (int i = 0; i < count; ++i) {
        if (slots[i].iRecord >= 0 && matches(slots[i])) {
            int age = slots[i].iAge;
            if (age > 1) {
                // Only slots younger than the one hit grow older. With ages A 1, B 2, C 3, a hit
                // on C gives A 2, B 3, C 1.
                for (int j = 0; j < count; ++j)
                    if (j != i && slots[j].iRecord >= 0 && slots[j].iAge < age) ++slots[j].iAge;
                slots[i].iAge = 1;
            }
            found = &slots[i];
            return 0;
        }
    }
    // Takes an empty slot or the least recently used one. In a full cache that is the slot whose
    // age equals count.
    int free = -1;
    for (int i = 0; i < count && free < 0; ++i)
        if (slots[i].iRecord < 0 || slots[i].iAge >= count) free = i;
    if (free < 0) return ERR_SHAPEFILE_NO_CACHE_SLOT;
    slots[free].Clear();
    int rc = fill(slots[free]);
    // A failed fill leaves the slot empty, so half-read data cannot match later. The entry that
    // was there is lost, while the other ages stay as they were.
    if (rc != 0) {
        slots[free].Clear();
        return rc;
    }
    // Done only after a successful fill. In a full cache the slot reused had the highest age, so
    // the others move from 1 to count - 1 up to 2 to count.
    for (int j = 0; j < count; ++j)
        if (j != free && slots[j].iRecord >= 0) ++slots[j].iAge;
    slots[free].iAge = 1;
    found = &slots[free];
    return 0;
}

}  // namespace

// On success text points into the cache slot, so it holds only until that slot is filled again; a
// caller that needs it longer must copy it. Failures, deleted records included, are not cached and
// are read again each time.
int DbfFileReader::ReadStringAttribute(int record, int field, ShapeAttributeCache& cache,
                                       const std::string*& text) const {
    using Rec = ShapeAttributeCache::Rec;
    Rec* slot = nullptr;
    int rc = CacheLookup(
        cache.slots, ShapeAttributeCache::kSlots,
        [&](const Rec& r) { return r.iRecord == record && r.iField == field; },
        [&](Rec& r) {
            int c = ReadStringAttribute(record, field, r.sText);
            if (c == 0) {
                r.iRecord = record;
                r.iField = field;
            }
            return c;
        },
        slot);
    if (rc == 0) text = &slot->sText;
    return rc;
}

// Ignores case and gives the first field that matches, or -1.
int DbfFileReader::FieldNameToNumber(const char* name) const {
    for (int i = 0; i < iFieldCount; ++i)
        if (strcasecmp(vFields[i].sName.c_str(), name) == 0) return i;
    return -1;
}

int DbfFileReader::FieldSize(int n) const {
    return n >= 0 && n < iFieldCount ? vFields[n].iSize : 0;
}

std::string DbfFileReader::FieldName(int n) const {
    return n >= 0 && n < iFieldCount ? vFields[n].sName : std::string();
}

// ShapeFileReader

std::string ShapeFileReader::MappingName(const std::string& path) {
    return ReplaceAnyChar(path, "\\/:. ", '_');
}

// When neither spelling exists the lower-case name is returned, so the open that follows fails
// with that name in its message.
std::string ShapeFileReader::SetFileName(const std::string& base, const char* lowerExt, const char* upperExt) {
    std::string lower = base + lowerExt;
    if (FileExists_(lower.c_str())) return lower;
    std::string upper = base + upperExt;
    return FileExists_(upper.c_str()) ? upper : lower;
}

int ShapeFileReader::Open(const std::string& path, std::string& error, OpenPafType type) {
    error.clear();
    sBaseName = QZ_Path(path).RemoveExtension().String();
    // The record count stays 0 until the last step of a successful open, so after a failure
    // ReadShape by number into a shape refuses every record.
    iShapeType = iFileLength = iRecordCount = 0;
    std::string shp = SetFileName(sBaseName, ".shp", ".SHP");
    std::string shx = SetFileName(sBaseName, ".shx", ".SHX");
    std::string dbf = SetFileName(sBaseName, ".dbf", ".DBF");
    int rc = OpenOne(oShp, shp, type, error, "Cannot open shape file : ");
    if (rc == 0) rc = OpenOne(oShx, shx, type, error, "Cannot open shape file : ");
    if (rc == 0) rc = oDbf.Open(dbf, error, type);
    if (rc != 0) {
        Close();
        return rc;
    }
    unsigned char h[100], x[100];
    if ((rc = oShp.Read(h, 0, 100)) != 0) {
        error = "Shape file read error. " + shp;
        Close();
        return rc;
    }
    // The file code and the lengths are big-endian, while the version, the type and the box are
    // little-endian.
    if (ReadBigEndian32(h) != 9994) {
        error = "Invalid shape file. " + shp;
        Close();
        return ERR_SHAPEFILE_INVALID_HEADER;
    }
    if (ReadLittleEndian32(h + 28) != 1000) {
        error = "Unsupported shape file version. " + shp;
        Close();
        return ERR_SHAPEFILE_UNSUPPORTED_VERSION;
    }
    // Header lengths count 16-bit words, so they are doubled to bytes, in 64 bits so that the
    // doubling cannot overflow.
    long long shpLength = (long long)ReadBigEndian32(h + 24) * 2;
    iShapeType = (int)ReadLittleEndian32(h + 32);
    dXmin = ReadLittleEndianDouble(h + 36);
    dYmin = ReadLittleEndianDouble(h + 44);
    dXmax = ReadLittleEndianDouble(h + 52);
    dYmax = ReadLittleEndianDouble(h + 60);
    dZmin = ReadLittleEndianDouble(h + 68);
    dZmax = ReadLittleEndianDouble(h + 76);
    dMmin = ReadLittleEndianDouble(h + 84);
    dMmax = ReadLittleEndianDouble(h + 92);
    if ((rc = oShx.Read(x, 0, 100)) != 0) {
        error = "Shape file read error. " + shx;
        Close();
        return rc;
    }
    long long shxLength = (long long)ReadBigEndian32(x + 24) * 2;
    // The record count comes from the .shx length, which must hold its header.
    if (ReadBigEndian32(x) != 9994 || shxLength < 100) {
        error = "Invalid shape file. " + shx;
        Close();
        return ERR_SHAPEFILE_INVALID_HEADER;
    }
    // Bytes 28 to 99 hold the version, the shape type and the box, which must be equal in both
    // files. The length just before them differs by nature and is left out.
    if (memcmp(h + 28, x + 28, 72) != 0) {
        error = "Shape files don't match. " + shx;
        Close();
        return ERR_SHAPEFILE_MISMATCH;
    }
    iFileLength = shpLength > INT_MAX ? INT_MAX : (int)shpLength;
    // Each index entry takes 8 bytes after the 100-byte header: a length of 180 gives 10 records.
    iRecordCount = (int)((shxLength - 100) / 8);
    return 0;
}

void ShapeFileReader::Close() {
    oShp.Close();
    oShx.Close();
}

int ShapeFileReader::LoadShapesIntoMemory() {
    vShapes.clear();
    for (int i = 0; i < iRecordCount; ++i) {
        ShapeFileShape s;
        // At this point vShapes holds exactly i shapes, so ReadShape does not find number i in
        // memory and reads it from the file. On failure the shapes loaded so far remain.
        int rc = ReadShape(i, s, false);
        if (rc != 0) return rc;
        vShapes.push_back(std::move(s));
    }
    return 0;
}

// Looks only in memory, so before LoadShapesIntoMemory each number gives the empty shape. The
// reference is valid only until the shapes are loaded again.
const ShapeFileShape& ShapeFileReader::ReadShape(int n) const {
    if (n < 0 || (size_t)n >= vShapes.size()) return gEmptyShape;
    return vShapes[n];
}

void ShapeFileReader::ReadBox(ShapeFileShape& shape, const unsigned char* bytes) {
    shape.dXmin = ReadLittleEndianDouble(bytes);
    shape.dYmin = ReadLittleEndianDouble(bytes + 8);
    shape.dXmax = ReadLittleEndianDouble(bytes + 16);
    shape.dYmax = ReadLittleEndianDouble(bytes + 24);
}

ShapeFilePoint ShapeFileReader::ReadPoint(const unsigned char* bytes) {
    ShapeFilePoint p;
    p.x = ReadLittleEndianDouble(bytes);
    p.y = ReadLittleEndianDouble(bytes + 8);
    return p;
}

int ShapeFileReader::ReadShape(int n, ShapeFileShape& shape, bool boxOnly) const {
    shape.Clear();
    if (n < 0 || n >= iRecordCount) return ERR_SHAPEFILE_INVALID_RECORD_NUM;
    // A shape in memory is copied whole, even when only the box was asked for.
    if ((size_t)n < vShapes.size()) {
        shape = vShapes[n];
        return 0;
    }
    unsigned char entry[8];
    int rc = ReadAt(oShx, entry, 100 + 8LL * n, 8);
    if (rc != 0) return rc;
    // Offset and length are stored in 16-bit words too; the length leaves out the 8-byte record
    // header, which is added for the read.
    long long offset = (long long)ReadBigEndian32(entry) * 2;
    long long length = (long long)ReadBigEndian32(entry + 4) * 2;
    // A record that the .shp cannot hold is refused before anything is allocated.
    if (offset + 8 + length > oShp.FileSize()) return ERR_FILEREADING_READ_EOF;
    std::vector<unsigned char> record;
    try {
        record.resize((size_t)(length + 8));
    } catch (const std::bad_alloc&) {
        return ERR_SHAPEFILE_OUT_OF_MEMORY;
    }
    if ((rc = ReadAt(oShp, record.data(), offset, length + 8)) != 0) return rc;
    // Record numbers in the file start at 1 while n starts at 0. Number and length must agree with
    // the index, or the entry points at something else.
    if ((long long)ReadBigEndian32(record.data()) != (long long)n + 1) return ERR_SHAPEFILE_CORRUPT_1;
    if ((long long)ReadBigEndian32(record.data() + 4) * 2 != length) return ERR_SHAPEFILE_CORRUPT_2;
    // DecodeContent reads the 4-byte type without checking the length, so shorter content must
    // stop here.
    if (length <= 3) return ERR_SHAPEFILE_CORRUPT_4;
    return DecodeContent(record.data() + 8, length, shape, boxOnly);
}

// Each case first checks the length for its fixed part, then for the counts read from it, and only
// then reads the arrays, since the helpers below check no bounds. With boxOnly the types that
// store a box return right after it, leaving points and parts empty.
int ShapeFileReader::DecodeContent(const unsigned char* c, long long length, ShapeFileShape& shape,
                                   bool boxOnly) const {
    int type = (int)ReadLittleEndian32(c);
    // A null shape (type 0) may stand in a file of any type; otherwise the record must have the
    // type in the header.
    if (type != 0 && type != iShapeType) return ERR_SHAPEFILE_CORRUPT_3;
    shape.iShapeType = type;

    // Reads n doubles from byte offset at into values.
    auto readDoubles = [&](long long at, long long n, std::vector<double>& values) {
        values.resize((size_t)n);
        for (long long i = 0; i < n; ++i) values[(size_t)i] = ReadLittleEndianDouble(c + at + 8 * i);
    };
    auto readPoints = [&](long long at, long long n) {
        shape.vPoints.resize((size_t)n);
        for (long long i = 0; i < n; ++i) shape.vPoints[(size_t)i] = ReadPoint(c + at + 16 * i);
    };
    auto readInts = [&](long long at, long long n, std::vector<int>& values) {
        values.resize((size_t)n);
        for (long long i = 0; i < n; ++i) values[(size_t)i] = ReadLittleEndianS32(c + at + 4 * i);
    };

    switch (type) {
        case SHPT_POINT:
        case SHPT_POINTM:
        case SHPT_POINTZ: {
            long long minimum = type == SHPT_POINT ? 20 : type == SHPT_POINTM ? 28 : 36;
            if (length < minimum) return ERR_SHAPEFILE_CORRUPT_5;
            // A point record stores no box, so the box keeps the zeros from Clear.
            shape.vPoints.push_back(ReadPoint(c + 4));
            if (type == SHPT_POINTM) shape.vM.push_back(ReadLittleEndianDouble(c + 20));
            if (type == SHPT_POINTZ) {
                shape.vZ.push_back(ReadLittleEndianDouble(c + 20));
                shape.vM.push_back(ReadLittleEndianDouble(c + 28));
            }
            return 0;
        }
        case SHPT_MULTIPOINT:
        case SHPT_MULTIPOINTM:
        case SHPT_MULTIPOINTZ: {
            long long minimum = type == SHPT_MULTIPOINT ? 40 : 56;
            if (length < minimum) return ERR_SHAPEFILE_CORRUPT_5;
            ReadBox(shape, c + 4);
            if (boxOnly) return 0;
            long long n = ReadLittleEndianS32(c + 36);
            // Type, box and count take 40 bytes and each point 16; the M and Z types add a 16-byte
            // range and 8 bytes per point. Ten points need 200 bytes, or 296 with the extra
            // values.
            long long need = type == SHPT_MULTIPOINT ? 40 + 16 * n : 56 + 24 * n;
            if (n < 0 || need > length) return ERR_SHAPEFILE_CORRUPT_6;
            readPoints(40, n);
            long long at = 40 + 16 * n;
            if (type == SHPT_MULTIPOINTM) {
                shape.dMmin = ReadLittleEndianDouble(c + at);
                shape.dMmax = ReadLittleEndianDouble(c + at + 8);
                readDoubles(at + 16, n, shape.vM);
            } else if (type == SHPT_MULTIPOINTZ) {
                shape.dZmin = ReadLittleEndianDouble(c + at);
                shape.dZmax = ReadLittleEndianDouble(c + at + 8);
                readDoubles(at + 16, n, shape.vZ);
                // The M values of a Z record are optional and are read only when the length has
                // room for them: 392 bytes for ten points.
                if (length >= 72 + 32 * n) {
                    at += 16 + 8 * n;
                    shape.dMmin = ReadLittleEndianDouble(c + at);
                    shape.dMmax = ReadLittleEndianDouble(c + at + 8);
                    readDoubles(at + 16, n, shape.vM);
                }
            }
            return 0;
        }
        case SHPT_POLYLINE:
        case SHPT_POLYGON:
        case SHPT_POLYLINEM:
        case SHPT_POLYGONM:
        case SHPT_POLYLINEZ:
        case SHPT_POLYGONZ:
        case SHPT_MULTIPATCH: {
            bool hasZ = type == SHPT_POLYLINEZ || type == SHPT_POLYGONZ || type == SHPT_MULTIPATCH;
            bool patch = type == SHPT_MULTIPATCH;
            long long minimum = hasZ ? 60 : 44;
            if (length < minimum) return ERR_SHAPEFILE_CORRUPT_5;
            ReadBox(shape, c + 4);
            if (boxOnly) return 0;
            long long np = ReadLittleEndianS32(c + 36);
            long long n = ReadLittleEndianS32(c + 40);
            // A multipatch stores a type beside the start of each part, hence 8 bytes instead of
            // 4.
            long long partBytes = (patch ? 8 : 4) * np;
            // A polygon of 2 parts and 10 points needs 44 + 160 + 8 = 212 bytes, its Z form 60 +
            // 240 + 8 = 308. M values are not part of this, since they may be absent.
            long long need = (hasZ ? 60 + 24 * n : 44 + 16 * n) + partBytes;
            if (np < 0 || n < 0 || need > length) return ERR_SHAPEFILE_CORRUPT_6;
            readInts(44, np, shape.vPartStarts);
            // Part starts rise and lie within the points.
            for (long long i = 0; i < np; ++i) {
                int s = shape.vPartStarts[(size_t)i];
                // Equal starts are accepted and make an empty part: with {0, 5, 5} the middle part
                // has no points. A part in a record without points is refused.
                if (s < 0 || s >= n || (i > 0 && s < shape.vPartStarts[(size_t)i - 1])) return ERR_SHAPEFILE_CORRUPT_6;
            }
            long long at = 44 + 4 * np;
            if (patch) {
                readInts(at, np, shape.vPartTypes);
                at += 4 * np;
            }
            readPoints(at, n);
            at += 16 * n;
            if (hasZ) {
                shape.dZmin = ReadLittleEndianDouble(c + at);
                shape.dZmax = ReadLittleEndianDouble(c + at + 8);
                readDoubles(at + 16, n, shape.vZ);
                at += 16 + 8 * n;
            }
            // The record length alone tells whether M values follow. With 2 parts and 10 points
            // the M types need 308 bytes and the Z types 404.
            bool hasM = (type == SHPT_POLYLINEM || type == SHPT_POLYGONM) ? length >= 60 + partBytes + 24 * n
                        : hasZ ? length >= 76 + partBytes + 32 * n
                               : false;
            if (hasM) {
                shape.dMmin = ReadLittleEndianDouble(c + at);
                shape.dMmax = ReadLittleEndianDouble(c + at + 8);
                readDoubles(at + 16, n, shape.vM);
            }
            return 0;
        }
        default:
            return 0;  // null shapes and unknown types read nothing more
    }
}

// Works like the cached attribute read: the pointer leads into a slot of the cache and holds until
// that slot is filled again. Shapes are always read in full, so a cached one never lacks its
// points.
int ShapeFileReader::ReadShape(int n, ShapeCache& cache, const ShapeFileShape*& shape) const {
    using Rec = ShapeCache::Rec;
    Rec* slot = nullptr;
    int rc = CacheLookup(
        cache.slots, ShapeCache::kSlots, [&](const Rec& r) { return r.iRecord == n; },
        [&](Rec& r) {
            int c = ReadShape(n, r.oShape, false);
            if (c == 0) r.iRecord = n;
            return c;
        },
        slot);
    if (rc == 0) shape = &slot->oShape;
    return rc;
}

std::string ShapeFileReader::ShapeTypeToString(int type) {
    switch (type) {
        case 0: return "Null";
        case 1: return "Point";
        case 3: return "Polyline";
        case 5: return "Polygon";
        case 8: return "MultiPoint";
        case 11: return "PointZ";
        case 13: return "PolylineZ";
        case 15: return "PolygonZ";
        case 18: return "MultiPointZ";
        case 21: return "PointM";
        case 23: return "PolylineM";
        case 25: return "PolygonM";
        case 28: return "MultiPointM";
        case 31: return "MultiPatch";
    }
    char text[32];
    snprintf(text, sizeof text, "Unknown type %d", type);
    return text;
}

std::string ShapeFileErrorText(int code, const char* detail) {
    static const char* const names[] = {
        "ERR_SHAPEFILE_OUT_OF_MEMORY",      "ERR_SHAPEFILE_OPEN",          "ERR_SHAPEFILE_READ",
        "ERR_SHAPEFILE_INVALID_HEADER",     "ERR_SHAPEFILE_UNSUPPORTED_VERSION", "ERR_SHAPEFILE_MISMATCH",
        "ERR_SHAPEFILE_INVALID_RECORD_NUM", "ERR_SHAPEFILE_SEEK",          "ERR_SHAPEFILE_INVALID_FIELD_NUM",
        "ERR_SHAPEFILE_SHAPE_TYPE",         "ERR_SHAPEFILE_CORRUPT_1",     "ERR_SHAPEFILE_CORRUPT_2",
        "ERR_SHAPEFILE_CORRUPT_3",          "ERR_SHAPEFILE_CORRUPT_4",     "ERR_SHAPEFILE_CORRUPT_5",
        "ERR_SHAPEFILE_CORRUPT_6"};
    // The table is indexed by code, so its order must follow the codes: 28004 gives names[3],
    // ERR_SHAPEFILE_INVALID_HEADER. The detail appears only for codes without a name here, and may
    // be null.
    if (code >= 28001 && code <= 28016) return names[code - 28001];
    if (code == ERR_SHAPEFILE_NO_SUCH_FIELD) return "ERR_SHAPEFILE_NO_SUCH_FIELD";
    if (code == ERR_SHAPEFILE_NOT_OPEN) return "ERR_SHAPEFILE_NOT_OPEN";
    if (code == ERR_SHAPEFILE_BOX_OUTSIDE) return "ERR_SHAPEFILE_BOX_OUTSIDE";
    if (code == ERR_SHAPEFILE_DELETED_RECORD) return "ERR_SHAPEFILE_DELETED_RECORD";
    return "Error " + std::to_string(code) + " " + (detail ? detail : "");
}
