#include "utilities/shapes/GridOnShape.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "common/ByteOrder.h"
#include "common/files/QZFile.h"
#include "common/files/ReplacingFile.h"

namespace {

const char kTag[20] = "QZGosShapeFileIndex";
constexpr int kHeaderSize = 44;
constexpr long long kMaxColumns = 10000000;

// floor(v) as an int kept within [lo, hi]; NaN gives lo.
int FloorWithin(double v, int lo, int hi) {
    double f = std::floor(v);
    if (!(f >= lo)) return lo;
    if (f > hi) return hi;
    return (int)f;
}

// The first column and the column count of the reader's header box at scale.
void HeaderColumns(const ShapeFileReader& reader, double scale, double& first, double& count) {
    first = std::floor(reader.MinX() * scale);
    count = std::floor(reader.MaxX() * scale) - first + 1;
}

bool WriteAll(FILE* f, const void* data, size_t n) {
    return n == 0 || fwrite(data, 1, n, f) == n;
}

// Shapes that a filter or a selection keeps out of the index.
struct ShapeFilter {
    std::string sField, sValue;
    bool bFilter = false;
    int iFilterField = -1;
    int iSelectionField = -1;
};

// Traces one ring into the columns' marking lists.
class RingTracer {
  public:
    RingTracer(std::vector<std::vector<TraceMarking>>& columns, int firstColumn, double scale, int rowLo,
               int rowHi)
        : vColumns(columns), iFirstColumn(firstColumn), dScale(scale), iRowLo(rowLo), iRowHi(rowHi) {
        iCount = (int)columns.size();
    }

    void Trace(const std::vector<ShapeFilePoint>& points, size_t begin, size_t end, int shape) {
        if (end <= begin) return;
        iShape = shape;
        double px = points[begin].x, py = points[begin].y;
        int cur = Column(px);
        double bandMin = py, bandMax = py;
        int previous = -1;
        bool first = true;
        int firstFrom = 0, firstTo = 0, firstDir = 0;
        for (size_t k = begin + 1; k < end; ++k) {
            double x1 = points[k].x, y1 = points[k].y;
            int c1 = Column(x1);
            int dir = c1 > cur ? 1 : -1;
            bool vertical = std::fabs(x1 - px) < 1e-6;
            double slope = vertical ? 0 : (y1 - py) / (x1 - px);
            double intercept = py - slope * px;
            while (cur != c1) {
                double bx = (iFirstColumn + (double)cur + (dir > 0 ? 1 : 0)) / dScale;
                double cy = vertical ? y1 : slope * bx + intercept;
                if ((y1 > py && cy > y1) || (y1 < py && cy < y1)) cy = y1;
                if (cy > bandMax)
                    bandMax = cy;
                else if (cy < bandMin)
                    bandMin = cy;
                int from = Row(bandMin), to = Row(bandMax);
                if (first) {
                    firstFrom = from;
                    firstTo = to;
                    firstDir = dir;
                    first = false;
                } else {
                    Add(cur, Kind(previous, cur, c1 + dir), from, to);
                }
                bandMin = bandMax = cy;
                previous = cur;
                cur += dir;
            }
            if (y1 > bandMax)
                bandMax = y1;
            else if (y1 < bandMin)
                bandMin = y1;
            px = x1;
            py = y1;
        }
        if (first) {
            Add(cur, 'P', Row(bandMin), Row(bandMax));
        } else {
            int from = std::min(Row(bandMin), firstFrom), to = std::max(Row(bandMax), firstTo);
            Add(cur, Kind(previous, cur, cur + firstDir), from, to);
        }
    }

  private:
    static char Kind(int previous, int cur, int next) {
        if (previous < cur && cur < next) return 'U';
        if (previous > cur && cur > next) return 'L';
        return 'P';
    }
    // Columns beyond the index (points outside the header box) are kept one
    // step outside it and never marked.
    int Column(double x) const {
        double c = std::floor(dScale * x) - iFirstColumn;
        if (!(c >= -1)) return -1;
        if (c > iCount) return iCount;
        return (int)c;
    }
    int Row(double y) const { return FloorWithin(dScale * y, iRowLo, iRowHi); }
    void Add(int column, char kind, int from, int to) {
        if (column < 0 || column >= iCount) return;
        vColumns[(size_t)column].emplace_back(iShape, kind, from, to);
    }

    std::vector<std::vector<TraceMarking>>& vColumns;
    int iFirstColumn;
    double dScale;
    int iRowLo, iRowHi;
    int iCount;
    int iShape = 0;
};

int KindOrder(char kind) {
    switch (kind) {
        case 'u': return 0;
        case 'U': return 1;
        case 'P': return 2;
        case 'L': return 3;
    }
    return 4;
}

void AddShape(std::vector<int>& shapes, int shape) {
    auto it = std::lower_bound(shapes.begin(), shapes.end(), shape);
    if (it == shapes.end() || *it != shape) shapes.insert(it, shape);
}

void MarkCandidate(PerSquareMarking& s, int shape) {
    if (s.cCode == ' ') {
        s.cCode = 'P';
        s.vShapes.assign(1, shape);
    } else if (s.cCode == 'I') {
        s.cCode = 'P';
        s.vShapes.assign(1, s.iValue);
        s.iValue = 0;
        AddShape(s.vShapes, shape);
    } else {
        AddShape(s.vShapes, shape);
    }
}

void MarkInside(PerSquareMarking& s, int shape) {
    if (s.cCode == ' ') {
        s.cCode = 'I';
        s.iValue = shape;
    } else {
        MarkCandidate(s, shape);
    }
}

}  // namespace

bool TraceMarking::operator<(const TraceMarking& other) const {
    if (iFrom != other.iFrom) return iFrom < other.iFrom;
    if (iTo != other.iTo) return iTo < other.iTo;
    return KindOrder(cKind) < KindOrder(other.cKind);
}

void GridOnShapeFileMetaData::SetHeaderInfo(int precision, int firstColumn, int columnCount,
                                            const ShapeFileReader& reader, bool oneMoreByte) {
    iPrecision = precision;
    iReserved1 = iReserved2 = 0;
    iFirstColumn = firstColumn;
    iColumnTableOffset = kHeaderSize;
    iColumnCount = columnCount;
    iRangeDataOffset = -1;
    double scale = GridScale(precision);
    unsigned r = 0;
    for (double v : {reader.MinX(), reader.MinY(), reader.MaxX(), reader.MaxY()})
        r = std::max(r, BytesNeededS(FloorWithin(v * scale, INT_MIN, INT_MAX)));
    // Rows need at least one byte: a box within [0, 1) would otherwise give none.
    iBytesPerRow = (int)std::max(1u, r);
    iBytesPerShape = (int)std::max(1u, BytesNeeded((unsigned long long)reader.RecordCount() + 1)) + (oneMoreByte ? 1 : 0);
}

void GridOnShapeFileMetaData::Write(unsigned char* b) const {
    memset(b, 0, kHeaderSize);
    memcpy(b, kTag, 20);
    b[20] = (unsigned char)iPrecision;
    b[21] = (unsigned char)iReserved1;
    WriteBigEndian16(b + 22, (unsigned short)iReserved2);
    WriteBigEndian32(b + 24, iFirstColumn);
    WriteBigEndian32(b + 28, iColumnTableOffset);
    WriteBigEndian32(b + 32, iColumnCount);
    WriteBigEndian32(b + 36, iRangeDataOffset);
    b[40] = (unsigned char)iBytesPerRow;
    b[41] = (unsigned char)iBytesPerShape;
}

double GridScale(int precision) {
    double s = 1;
    for (int i = 0; i < precision; ++i) s *= 10;
    return s;
}

int GridPrecisionFor(const ShapeFileReader& reader, int precision) {
    if (precision >= 0 && precision <= 4) return precision;
    double area = (reader.MaxX() - reader.MinX()) * (reader.MaxY() - reader.MinY());
    if (!(area > 0)) return -1;
    int p = 0;
    if (reader.RecordCount() > 0) {
        double v = std::floor(0.5 + std::log10(reader.RecordCount() / area) / 2);
        p = FloorWithin(v, 0, 4);
    }
    if (precision == -2) ++p;
    // Readers refuse more than 4: an automatic precision stays within it.
    return std::min(p, 4);
}

void MarkColumn(std::vector<TraceMarking>& list, std::vector<PerSquareMarking>& squares, int& firstRow) {
    squares.clear();
    firstRow = 0;
    if (list.empty()) return;
    std::sort(list.begin(), list.end());
    firstRow = list[0].iFrom;
    int lastRow = list[0].iTo;
    for (const TraceMarking& m : list) lastRow = std::max(lastRow, m.iTo);
    squares.resize((size_t)((long long)lastRow - firstRow + 1));
    auto rows = [&](int from, int to, bool inside, int shape) {
        for (long long r = from; r <= to; ++r) {
            PerSquareMarking& s = squares[(size_t)(r - firstRow)];
            if (inside)
                MarkInside(s, shape);
            else
                MarkCandidate(s, shape);
        }
    };
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].cKind != 'L') continue;
        size_t start = i;
        while (start > 0 && list[start - 1].iFrom == list[i].iFrom) --start;
        for (size_t j = start; j < list.size(); ++j) {
            if (list[j].cKind != 'U' || list[j].iShape != list[i].iShape) continue;
            const TraceMarking& l = list[i];
            TraceMarking& u = list[j];
            rows(l.iFrom, l.iTo, false, l.iShape);
            rows(u.iFrom, u.iTo, false, l.iShape);
            rows(l.iTo + 1, u.iFrom - 1, true, l.iShape);
            u.cKind = 'u';
            break;
        }
    }
    for (const TraceMarking& m : list)
        if (m.cKind == 'P') rows(m.iFrom, m.iTo, false, m.iShape);
}

std::vector<RangeMarking> MakeRanges(const std::vector<PerSquareMarking>& squares, int firstRow) {
    std::vector<RangeMarking> out;
    size_t i = 0;
    while (i < squares.size()) {
        size_t j = i;
        while (j + 1 < squares.size() && squares[j + 1] == squares[i]) ++j;
        out.emplace_back(squares[i].cCode, firstRow + (int)i, firstRow + (int)j, squares[i].iValue,
                         squares[i].vShapes);
        i = j + 1;
    }
    return out;
}

size_t FindOrAddList(std::vector<int>& area, const std::vector<int>& list) {
    size_t n = list.size();
    for (size_t p = 0; p + n < area.size(); ++p) {
        if (area[p + n] != 0) continue;
        if (std::equal(list.begin(), list.end(), area.begin() + (long)p)) return p;
    }
    size_t position = area.size();
    area.insert(area.end(), list.begin(), list.end());
    area.push_back(0);
    return position;
}

int CreateGridOnShape(const std::string& shapeFile, CreateGridOnShapeOptions options) {
    ShapeFileReader reader;
    std::string error;
    int rc = reader.Open(shapeFile, error, OpenPafType_Disk);
    if (rc != 0) return rc;
    int precision = GridPrecisionFor(reader, options.iPrecision);
    if (precision < 0) return 0;
    double scale = GridScale(precision);
    if (!IsPolygonShapeType(reader.ShapeType())) return ERR_GRIDSHAPE_NOT_POLYGON;

    double first, count;
    HeaderColumns(reader, scale, first, count);
    if (!(count > 1)) return ERR_GRIDSHAPE_TOO_FEW_COLUMNS;
    if (count > kMaxColumns || first < INT_MIN) return ERR_GRIDSHAPE_TOO_MANY_COLUMNS;
    int firstColumn = (int)first;
    int columnCount = (int)count;
    int rowLo = FloorWithin(reader.MinY() * scale, INT_MIN, INT_MAX);
    int rowHi = std::max(rowLo, FloorWithin(reader.MaxY() * scale, INT_MIN, INT_MAX));

    std::vector<std::vector<TraceMarking>> columns;
    try {
        columns.resize((size_t)columnCount);
    } catch (const std::bad_alloc&) {
        return ERR_GRIDSHAPE_OUT_OF_MEMORY;
    }

    // Filter and selection.
    ShapeFilter filter;
    if (!options.sFilter.empty()) {
        size_t eq = options.sFilter.find('=');
        if (eq == std::string::npos || eq == 0) {
            fprintf(stderr, "Invalid filter: '%s'\n", options.sFilter.c_str());
            return ERR_GRIDSHAPE_INVALID_FILTER;
        }
        filter.bFilter = true;
        filter.sField = options.sFilter.substr(0, eq);
        filter.sValue = options.sFilter.substr(eq + 1);
    }
    bool passed = false;
    // Progress in steps of a hundred shapes or columns.
    long done = 0;
    auto progress = [&options, &done](bool last) {
        if (options.fProgress && (++done == 100 || (last && done > 0))) {
            options.fProgress(done);
            done = 0;
        }
    };
    RingTracer tracer(columns, firstColumn, scale, rowLo, rowHi);
    ShapeFileShape shape;
    try {
        for (int i = 0; i < reader.RecordCount(); ++i) {
            progress(false);
            std::string value;
            if (filter.bFilter) {
                if ((rc = reader.ReadStringAttribute(i, filter.sField.c_str(), value)) != 0) return rc;
                if (value != filter.sValue) continue;
            }
            if (!options.sSelectionField.empty()) {
                if ((rc = reader.ReadStringAttribute(i, options.sSelectionField.c_str(), value)) != 0) return rc;
                if (!options.oAcceptedValues.count(value)) continue;
            }
            passed = true;
            // A shape whose attribute record is deleted is no polygon of the file.
            if (reader.IsDeleted(i)) continue;
            if ((rc = reader.ReadShape(i, shape, false)) != 0) return rc;
            // A lone ring is an outer ring whichever way it runs, as the shape
            // test reads it: one written counter-clockwise is traced reversed,
            // so that the squares inside it are marked as inside. Rings of a
            // shape of several keep their orientation (holes run
            // counter-clockwise).
            if (shape.PartCount() == 1 && shape.GetRingDirection(0) == -1) {
                size_t begin, end;
                shape.PartRange(0, begin, end);
                std::reverse(shape.vPoints.begin() + (long)begin, shape.vPoints.begin() + (long)end);
            }
            for (unsigned p = 0; p < shape.PartCount(); ++p) {
                size_t begin, end;
                shape.PartRange(p, begin, end);
                tracer.Trace(shape.vPoints, begin, end, i + 1);
            }
        }
    } catch (const std::bad_alloc&) {
        return ERR_GRIDSHAPE_OUT_OF_MEMORY;
    }
    if (filter.bFilter && reader.RecordCount() > 0 && !passed) return ERR_GRIDSHAPE_NOTHING_PASSED;

    GridOnShapeFileMetaData meta;
    meta.SetHeaderInfo(precision, firstColumn, columnCount, reader, options.bOneMoreByte);
    const int R = meta.iBytesPerRow, S = meta.iBytesPerShape;
    const unsigned long long listLimit = S >= 4 ? 0x100000000ull : 1ull << (8 * S);

    std::string target = reader.FileName() + ".gos";
    // The column data is gathered in a scratch file beside the index, never
    // committed: it goes when the build ends, whatever the outcome.
    ReplacingFile data;
    if (!data.Open(target + ".data")) return ERR_GRIDSHAPE_CREATE_FILE;
    std::vector<unsigned char> table((size_t)columnCount * 4);
    long long dataLength = 0, previousOffset = 0;
    std::vector<RangeMarking> previous;
    std::vector<PerSquareMarking> squares;
    std::vector<unsigned char> bytes;
    try {
        for (int c = 0; c < columnCount; ++c) {
            progress(false);
            int firstRow;
            MarkColumn(columns[(size_t)c], squares, firstRow);
            std::vector<TraceMarking>().swap(columns[(size_t)c]);
            std::vector<RangeMarking> ranges = MakeRanges(squares, firstRow);
            if (c > 0 && ranges == previous) {
                WriteBigEndian32(table.data() + 4 * c, (unsigned int)previousOffset);
                continue;
            }
            if (dataLength > UINT_MAX) return ERR_GRIDSHAPE_TABLE_SIZE;
            previousOffset = dataLength;
            WriteBigEndian32(table.data() + 4 * c, (unsigned int)dataLength);
            std::vector<int> area;
            bytes.assign(4 + ranges.size() * (size_t)(2 * R + S + 1), 0);
            WriteBigEndian32(bytes.data(), (unsigned int)ranges.size());
            unsigned char* e = bytes.data() + 4;
            for (const RangeMarking& r : ranges) {
                char kind = r.cKind;
                unsigned long long value = 0;
                if (kind == 'I') {
                    value = (unsigned long long)r.iValue;
                } else if (kind == 'P' && r.vShapes.size() == 1) {
                    value = (unsigned long long)r.vShapes[0];
                } else if (kind == 'P') {
                    kind = 'L';
                    value = FindOrAddList(area, r.vShapes);
                    if (value >= listLimit) return ERR_GRIDSHAPE_LIST_POSITION;
                }
                WriteBigEndian(e, r.iFrom, R);
                WriteBigEndian(e + R, r.iTo, R);
                WriteBigEndian(e + 2 * R, (int)(unsigned int)value, S);
                e[2 * R + S] = (unsigned char)kind;
                e += 2 * R + S + 1;
            }
            size_t entriesEnd = bytes.size();
            bytes.resize(entriesEnd + area.size() * (size_t)S);
            for (size_t i = 0; i < area.size(); ++i) WriteBigEndian(bytes.data() + entriesEnd + i * S, area[i], S);
            if (!WriteAll(data.f(), bytes.data(), bytes.size())) return ERR_GRIDSHAPE_CREATE_FILE;
            dataLength += (long long)bytes.size();
            previous.swap(ranges);
        }
    } catch (const std::bad_alloc&) {
        return ERR_GRIDSHAPE_OUT_OF_MEMORY;
    }
    progress(true);
    meta.iRangeDataOffset = kHeaderSize + (int)table.size();
    if (fflush(data.f()) != 0 || fseek(data.f(), 0, SEEK_SET) != 0) return ERR_GRIDSHAPE_REOPEN_TEMP;

    ReplacingFile index;
    if (!index.Open(target)) return ERR_GRIDSHAPE_CREATE_FILE;
    unsigned char header[kHeaderSize];
    meta.Write(header);
    if (!WriteAll(index.f(), header, sizeof header)) return ERR_GRIDSHAPE_CREATE_FILE;
    if (ftell(index.f()) != meta.iColumnTableOffset) return ERR_GRIDSHAPE_HEADER_SIZE;
    if (!WriteAll(index.f(), table.data(), table.size())) return ERR_GRIDSHAPE_CREATE_FILE;
    if (ftell(index.f()) != meta.iRangeDataOffset) return ERR_GRIDSHAPE_TABLE_SIZE;
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, data.f())) > 0)
        if (!WriteAll(index.f(), block, got)) return ERR_GRIDSHAPE_CREATE_FILE;
    if (ferror(data.f())) return ERR_GRIDSHAPE_REOPEN_TEMP;
    if (!index.Commit()) return ERR_GRIDSHAPE_CREATE_FILE;
    return 0;
}

// GridOnShapeFile

int GridOnShapeFile::Open(const char* path, std::string& error, OpenPafType type) {
    Close();
    error.clear();
    char text[256] = "";
    int rc = oFile.Open(path, type, nullptr, text, sizeof text);
    if (rc != 0) {
        error = text;
        return rc;
    }
    long long size = oFile.FileSize();
    auto fail = [&](int code) {
        Close();
        return code;
    };
    if (size <= 43) return fail(ERR_GRIDSHAPE_FILE_SIZE);
    unsigned char h[kHeaderSize];
    if (oFile.Read(h, 0, kHeaderSize) != 0) return fail(ERR_GRIDSHAPE_READ_HEADER);
    if (memcmp(h, kTag, 20) != 0) return fail(ERR_GRIDSHAPE_TAG);
    iPrecision = h[20];
    iReserved1 = h[21];
    iReserved2 = ReadBigEndian16(h + 22);
    iFirstColumn = ReadBigEndianS32(h + 24);
    long long tableOffset = ReadBigEndian32(h + 28);
    long long columns = ReadBigEndian32(h + 32);
    long long dataOffset = ReadBigEndian32(h + 36);
    iBytesPerRow = h[40];
    iBytesPerShape = h[41];
    if (iPrecision > 4) return fail(ERR_GRIDSHAPE_PRECISION);
    if (tableOffset < kHeaderSize) return fail(ERR_GRIDSHAPE_TABLE_OFFSET);
    if (columns < 1) return fail(ERR_GRIDSHAPE_COLUMN_COUNT);
    if (iBytesPerRow < 1 || iBytesPerRow > 4) return fail(ERR_GRIDSHAPE_ROW_BYTES);
    if (iBytesPerShape < 1 || iBytesPerShape > 4) return fail(ERR_GRIDSHAPE_SHAPE_BYTES);
    if (tableOffset + 4 * columns > dataOffset) return fail(ERR_GRIDSHAPE_DATA_OFFSET);
    // The table lies before the range data, which starts within the file.
    if (dataOffset > size) return fail(ERR_GRIDSHAPE_COLUMN_OFFSET);
    try {
        vColumns.resize((size_t)columns);
    } catch (const std::bad_alloc&) {
        return fail(ERR_GRIDSHAPE_ALLOCATE);
    }
    unsigned char block[4 * 64];
    for (long long c = 0; c < columns; c += 64) {
        int n = (int)std::min<long long>(64, columns - c);
        if (oFile.Read(block, (int)(tableOffset + 4 * c), 4 * n) != 0) return fail(ERR_GRIDSHAPE_READ_TABLE);
        for (int i = 0; i < n; ++i) {
            long long offset = dataOffset + ReadBigEndian32(block + 4 * i);
            // Every column's range count lies within the file, at an offset
            // that the reads (int positions) can reach.
            if (offset + 4 > size || offset > INT_MAX) return fail(ERR_GRIDSHAPE_COLUMN_OFFSET);
            vColumns[(size_t)(c + i)] = (int)offset;
        }
    }
    iColumnTableOffset = (int)tableOffset;
    iColumnCount = (int)columns;
    iRangeDataOffset = (int)dataOffset;
    iEntrySize = 2 * iBytesPerRow + iBytesPerShape + 1;
    dScale = GridScale(iPrecision);
    return 0;
}

void GridOnShapeFile::Close() {
    oFile.Close();
    vColumns.clear();
    iColumnCount = 0;
}

int GridOnShapeFile::ReadColumn(int column, std::vector<unsigned char>& entries, int& count) const {
    long long offset = vColumns[(size_t)column];
    unsigned char head[4];
    if (oFile.Read(head, (int)offset, 4) != 0) return ERR_GRIDSHAPE_READ_COLUMN;
    long long n = ReadBigEndian32(head);
    // The entries must lie within the file: checked before allocating.
    if (offset + 4 + n * iEntrySize > oFile.FileSize()) return ERR_GRIDSHAPE_READ_COLUMN;
    try {
        entries.resize((size_t)(n * iEntrySize));
    } catch (const std::bad_alloc&) {
        return ERR_GRIDSHAPE_ALLOCATE;
    }
    if (n > 0 && oFile.Read(entries.data(), (int)offset + 4, (int)(n * iEntrySize)) != 0)
        return ERR_GRIDSHAPE_READ_COLUMN;
    count = (int)n;
    return 0;
}

bool GridOnShapeFile::SquareOf(double lat, double lon, int& column, int& row) const {
    double c = std::floor(dScale * lon) - iFirstColumn;
    if (!(c >= 0 && c < iColumnCount)) return false;
    double r = std::floor(dScale * lat);
    if (!(r >= INT_MIN && r <= INT_MAX)) return false;
    column = (int)c;
    row = (int)r;
    return true;
}

void GridOnShapeFile::DecodeColumn(int column, GridColumn& out) const {
    out = GridColumn();
    std::vector<unsigned char> entries;
    int count = 0;
    if ((out.iCode = ReadColumn(column, entries, count)) != 0) return;
    const int R = iBytesPerRow, S = iBytesPerShape;
    const long long listStart = (long long)vColumns[(size_t)column] + 4 + (long long)iEntrySize * count;
    // A list read once however many runs name it.
    std::vector<std::pair<unsigned, size_t>> decoded;  // (value, range holding it)
    out.vRanges.resize((size_t)count);
    out.bOrdered = true;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = entries.data() + (size_t)i * iEntrySize;
        GridColumn::Range& range = out.vRanges[(size_t)i];
        range.iFrom = ReadBigEndianS(e, R);
        range.iTo = ReadBigEndianS(e + R, R);
        range.iValue = ReadBigEndian(e + 2 * R, S);
        range.cKind = (char)e[2 * R + S];
        if (range.iFrom > range.iTo || (i > 0 && out.vRanges[(size_t)i - 1].iTo >= range.iFrom)) out.bOrdered = false;
        switch (range.cKind) {
            case 'I':
            case 'P':
            case ' ':
                break;
            case 'L': {
                auto known = std::find_if(decoded.begin(), decoded.end(),
                                          [&](const auto& d) { return d.first == range.iValue; });
                if (known != decoded.end()) {
                    const GridColumn::Range& same = out.vRanges[known->second];
                    range.iCode = same.iCode;
                    range.iList = same.iList;
                    range.iListLength = same.iListLength;
                    break;
                }
                decoded.emplace_back(range.iValue, (size_t)i);
                range.iList = out.vShapes.size();
                long long at = listStart + (long long)S * range.iValue;
                for (bool ended = false; !ended && range.iCode == 0;) {
                    unsigned char block[8 * 4];
                    if (at >= oFile.FileSize() || at > INT_MAX) {
                        range.iCode = ERR_GRIDSHAPE_LIST_BEYOND_END;
                        break;
                    }
                    int numbers = (int)std::min<long long>(8, (oFile.FileSize() - at) / S);
                    if (numbers == 0) {
                        range.iCode = ERR_GRIDSHAPE_LIST_BEYOND_END;
                        break;
                    }
                    if (oFile.Read(block, (int)at, numbers * S) != 0) {
                        range.iCode = ERR_GRIDSHAPE_READ_COLUMN;
                        break;
                    }
                    for (int k = 0; k < numbers && !ended; ++k) {
                        unsigned int shape = ReadBigEndian(block + k * S, S);
                        if (shape == 0)
                            ended = true;
                        else
                            out.vShapes.push_back((int)shape);
                    }
                    at += (long long)numbers * S;
                }
                range.iListLength = out.vShapes.size() - range.iList;
                break;
            }
            default:
                range.iCode = ERR_GRIDSHAPE_RANGE_KIND;
                break;
        }
    }
}

int GridColumn::Search(int row, int& inside, std::vector<int>& candidates) const {
    inside = 0;
    candidates.clear();
    if (iCode != 0) return iCode;
    size_t first = 0, last = vRanges.size();
    if (bOrdered) {
        // The one run that can hold the row: the last that starts at or before it.
        auto after = std::upper_bound(vRanges.begin(), vRanges.end(), row,
                                      [](int r, const Range& range) { return r < range.iFrom; });
        if (after == vRanges.begin()) return 0;
        first = (size_t)(after - vRanges.begin()) - 1;
        last = first + 1;
    }
    for (size_t i = first; i < last; ++i) {
        const Range& range = vRanges[i];
        if (range.iFrom > row) break;
        if (range.iTo < row) continue;
        if (range.iCode != 0) return range.iCode;
        switch (range.cKind) {
            case 'I':
                inside = (int)range.iValue;
                break;
            case 'P':
                candidates.push_back((int)range.iValue);
                break;
            case 'L':
                candidates.insert(candidates.end(), vShapes.begin() + (std::ptrdiff_t)range.iList,
                                  vShapes.begin() + (std::ptrdiff_t)(range.iList + range.iListLength));
                break;
            default:
                break;
        }
    }
    return 0;
}

int GridSearchCache::Search(const GridOnShapeFile& grid, double lat, double lon, int& inside,
                            std::vector<int>& candidates) {
    inside = 0;
    candidates.clear();
    if (!grid.IsOpen()) return ERR_SHAPEFILE_NOT_OPEN;
    int column = 0, row = 0;
    if (!grid.SquareOf(lat, lon, column, row)) return 0;
    if (vColumns.size() != (size_t)grid.ColumnCount()) {
        vColumns.clear();
        vColumns.resize((size_t)grid.ColumnCount());
    }
    std::unique_ptr<GridColumn>& decoded = vColumns[(size_t)column];
    if (!decoded) {
        decoded = std::make_unique<GridColumn>();
        grid.DecodeColumn(column, *decoded);
    }
    return decoded->Search(row, inside, candidates);
}

int GridOnShapeFile::Search(double lat, double lon, int& inside, std::vector<int>& candidates) const {
    inside = 0;
    candidates.clear();
    if (!IsOpen()) return ERR_SHAPEFILE_NOT_OPEN;
    double c = std::floor(dScale * lon) - iFirstColumn;
    if (!(c >= 0 && c < iColumnCount)) return 0;
    double r = std::floor(dScale * lat);
    if (!(r >= INT_MIN && r <= INT_MAX)) return 0;
    int column = (int)c;
    int row = (int)r;
    std::vector<unsigned char> entries;
    int count = 0;
    int rc = ReadColumn(column, entries, count);
    if (rc != 0) return rc;
    const int R = iBytesPerRow, S = iBytesPerShape;
    long long listStart = (long long)vColumns[(size_t)column] + 4 + (long long)iEntrySize * count;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = entries.data() + (size_t)i * iEntrySize;
        int from = ReadBigEndianS(e, R);
        if (from > row) break;
        int to = ReadBigEndianS(e + R, R);
        if (to < row) continue;
        unsigned int value = ReadBigEndian(e + 2 * R, S);
        switch (e[2 * R + S]) {
            case 'I':
                inside = (int)value;
                break;
            case 'P':
                candidates.push_back((int)value);
                break;
            case 'L': {
                long long at = listStart + (long long)S * value;
                for (;;) {
                    unsigned char block[8 * 4];
                    if (at >= oFile.FileSize() || at > INT_MAX) return ERR_GRIDSHAPE_LIST_BEYOND_END;
                    int numbers = (int)std::min<long long>(8, (oFile.FileSize() - at) / S);
                    if (numbers > 0 && oFile.Read(block, (int)at, numbers * S) != 0) return ERR_GRIDSHAPE_READ_COLUMN;
                    if (numbers == 0) return ERR_GRIDSHAPE_LIST_BEYOND_END;
                    bool ended = false;
                    for (int k = 0; k < numbers && !ended; ++k) {
                        unsigned int shape = ReadBigEndian(block + k * S, S);
                        if (shape == 0)
                            ended = true;
                        else
                            candidates.push_back((int)shape);
                    }
                    if (ended) break;
                    at += (long long)numbers * S;
                }
                break;
            }
            case ' ':
                break;
            default:
                return ERR_GRIDSHAPE_RANGE_KIND;
        }
    }
    return 0;
}

bool GridOnShapeFile::CoversShapeFile(const ShapeFileReader& reader) const {
    double first, count;
    HeaderColumns(reader, dScale, first, count);
    return first == iFirstColumn && count == iColumnCount;
}

int GridOnShapeFile::ShowInfo(std::ostream& out, bool) const {
    char line[256];
    snprintf(line, sizeof line, "Precision: %d\n", iPrecision);
    out << line;
    snprintf(line, sizeof line, "Longitude range: [%g, %g]\n", iFirstColumn / dScale,
             (iFirstColumn + (double)iColumnCount) / dScale);
    out << line;
    long long squares[4] = {0, 0, 0, 0};  // ' ', 'I', 'P', 'L'
    long long all = 0;
    int lowest = INT_MAX, highest = INT_MIN;
    const int R = iBytesPerRow, S = iBytesPerShape;
    std::vector<unsigned char> entries;
    for (int c = 0; c < iColumnCount; ++c) {
        int count = 0;
        if (ReadColumn(c, entries, count) != 0) return ERR_GRIDSHAPE_READ_COLUMN;
        for (int i = 0; i < count; ++i) {
            const unsigned char* e = entries.data() + (size_t)i * iEntrySize;
            int from = ReadBigEndianS(e, R), to = ReadBigEndianS(e + R, R);
            long long n = (long long)to - from + 1;
            int k;
            switch (e[2 * R + S]) {
                case ' ': k = 0; break;
                case 'I': k = 1; break;
                case 'P': k = 2; break;
                case 'L': k = 3; break;
                default:
                    snprintf(line, sizeof line, "\nInvalid code: %d\n", e[2 * R + S]);
                    out << line;
                    return -1;
            }
            squares[k] += n;
            all += n;
            lowest = std::min(lowest, from);
            highest = std::max(highest, to);
        }
    }
    if (all == 0) lowest = highest = 0;
    snprintf(line, sizeof line, "Latitude range: [%g, %g]\n", lowest / dScale, highest / dScale);
    out << line;
    snprintf(line, sizeof line, "Coordinates very well indexed: %.1f%%\n",
             all ? (double)(squares[0] + squares[1]) / (double)all * 100 : 0.0);
    out << line;
    return 0;
}

int GridOnShapeFile::DebugAColumn(std::ostream& out, double lon) const {
    char line[256];
    double cd = std::floor(dScale * lon) - iFirstColumn;
    int column = FloorWithin(cd, INT_MIN, INT_MAX);
    snprintf(line, sizeof line, "Longitude of %g gives column %d\n", lon, column);
    out << line;
    if (!(cd >= 0 && cd < iColumnCount)) {
        snprintf(line, sizeof line, " Column %d is out of range [0,%d]\n", column, iColumnCount);
        out << line;
        return 0;
    }
    std::vector<unsigned char> entries;
    int count = 0;
    if (ReadColumn(column, entries, count) != 0) return ERR_GRIDSHAPE_READ_COLUMN;
    const int R = iBytesPerRow, S = iBytesPerShape;
    snprintf(line, sizeof line, "There are %d ranges for this column:\n", count);
    out << line;
    snprintf(line, sizeof line, "%8s %8s %5s %8s\n", "From", "To", "Code", "Shape");
    out << line;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = entries.data() + (size_t)i * iEntrySize;
        snprintf(line, sizeof line, "%8d %8d %5c %8d\n", ReadBigEndianS(e, R), ReadBigEndianS(e + R, R),
                 e[2 * R + S], (int)ReadBigEndian(e + 2 * R, S));
        out << line;
    }
    out << "List of shapes:\n";
    long long at = (long long)vColumns[(size_t)column] + 4 + (long long)iEntrySize * count;
    long long end = oFile.FileSize();
    for (int c = column + 1; c < iColumnCount; ++c)
        if (vColumns[(size_t)c] != vColumns[(size_t)column]) {
            end = vColumns[(size_t)c];
            break;
        }
    unsigned char number[4];
    for (; at + S <= end; at += S) {
        if (oFile.Read(number, (int)at, S) != 0) return ERR_GRIDSHAPE_READ_COLUMN;
        snprintf(line, sizeof line, "%d\n", (int)ReadBigEndian(number, S));
        out << line;
    }
    return 0;
}
