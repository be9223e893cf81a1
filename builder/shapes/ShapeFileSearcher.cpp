/*
 * Finds the polygons that contain a point with the help of an index file beside the shape file.
 * Opening settles the mode: a readable grid index is preferred unless the caller asks for the hash
 * index, whose flags give the scale of the keys. Either kind of search first turns away points
 * outside the file's box and then runs the exact polygon test on the candidates it is given. The
 * decoded shapes are kept up to a byte budget and come from a smaller cache after that, so even a
 * plain search changes the searcher's state.
 */
#include "builder/shapes/ShapeFileSearcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "builder/shapes/ShapeFileIndex.h"
#include "common/ByteOrder.h"
#include "common/files/QZPath.h"

namespace {

// The bytes of decoded shapes one searcher keeps (a run holds one searcher
// per thread and file).
constexpr size_t kKeptShapeBytes = size_t{16} << 20;

// Opening is the test, so a grid file that exists but can't be read counts as absent and the hash
// index is used.
bool Readable(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

}  // namespace

ShapeFileSearcher::ShapeFileSearcher() {
    for (auto& slot : oShapeCache.slots) slot.Clear();
    for (auto& slot : oAttributeCache.slots) slot.Clear();
}

ShapeFileSearcher::~ShapeFileSearcher() { Close(); }

int ShapeFileSearcher::Open(const std::string& path, OpenPafType type, std::string& error, int hashOnly) {
    const std::string base = QZ_Path(path).RemoveExtension().String();
    const std::string hinPath = base + ".hin", gosPath = base + ".gos";
    sFileName = path;
    // Kept shapes and grid results are known by number only and would be taken for those of the
    // new file. They go before anything is opened, so a failed Open leaves none behind either.
    oGridCache.Clear();
    vKept.clear();
    iKeptBytes = 0;
    if (int rc = ShapeFileReader::Open(path, error, type)) return rc;
    // Only the value 1 rules the grid out. A grid file that is readable but doesn't open is an
    // error, with no falling back to the hash index.
    if (hashOnly != 1 && Readable(gosPath)) {
        if (int rc = oGrid.Open(gosPath.c_str(), error, OpenPafType_Mapped)) return rc;
        bGridMode = true;
        return 0;
    }
    bGridMode = false;
    char reason[256] = "";
    if (int rc = oHashIndexFile.Open(hinPath.c_str(), type, MappingName(hinPath).c_str(), reason, sizeof reason)) {
        error = reason;
        return rc;
    }
    if (int rc = oHashIndex.BeginRead(oHashIndexFile, 1)) {
        error = "Opening index error " + std::to_string(rc);
        return rc;
    }
    // The precision is read from the index and not worked out from the shape file, because an
    // index may be written with any value from 0 to 7 and keys match only at the scale they were
    // made with.
    iPrecision = static_cast<int>(ExtractMultibitFlag<unsigned long long>(oHashIndex.GetFlags(), 7));
    iScale = IntPower(10, iPrecision);
    return 0;
}

void ShapeFileSearcher::Close() {
    oGridCache.Clear();
    // Pointers that Shape handed out for kept shapes end here.
    vKept.clear();
    iKeptBytes = 0;
    oHashIndexFile.Close();
    ShapeFileReader::Close();
}

std::string ShapeFileSearcher::SquareKey(long long scale, double lat, double lon) {
    // Whole numbers, so that no key reads "-0".
    char key[64];
    // Rounding down keeps the squares equally wide on both sides of zero. At scale 100, latitude
    // -33.865 gives -3387 and longitude 151.209 gives 15120, so the key is "-3387,15120".
    snprintf(key, sizeof key, "%lld,%lld", static_cast<long long>(std::floor(static_cast<double>(scale) * lat)),
             static_cast<long long>(std::floor(static_cast<double>(scale) * lon)));
    return key;
}

// Points on the border count as inside; a NaN coordinate fails the comparisons and is outside.
bool ShapeFileSearcher::InFileBox(double lat, double lon) const {
    return lon >= MinX() && lon <= MaxX() && lat >= MinY() && lat <= MaxY();
}

int ShapeFileSearcher::Search(int& shape, std::vector<int>* allMatches, double lat, double lon) {
    return bGridMode ? SearchGrid(shape, allMatches, lat, lon) : SearchHashIndex(shape, allMatches, lat, lon);
}

int ShapeFileSearcher::SearchHashIndex(int& shape, std::vector<int>* allMatches, double lat, double lon) {
    // A point without a polygon is no error: the return is 0 and shape stays -1.
    shape = -1;
    if (allMatches) allMatches->clear();
    if (!InFileBox(lat, lon)) return 0;
    // Squares beyond what a 64-bit row or column holds are in no index.
    const double limit = 9e18;
    // This has to come before SquareKey, whose cast to a 64-bit integer is undefined for larger
    // values; 9e18 lies just below the limit of about 9.22e18.
    if (!(std::fabs(static_cast<double>(iScale) * lat) < limit && std::fabs(static_cast<double>(iScale) * lon) < limit))
        return 0;
    HashIndexSearcher searcher;
    searcher.BeginSearch(&oHashIndex, SquareKey(iScale, lat, lon).c_str());
    for (;;) {
        if (int rc = searcher.SearchNext()) return rc;
        const unsigned long long value = searcher.ValueFound();
        // Stored values are record numbers plus one, so 0 is no shape and ends the search. A value
        // above the record count ends it too, before it could serve as a record number.
        if (value < 1 || value > static_cast<unsigned long long>(RecordCount())) return 0;
        const int n = static_cast<int>(value) - 1;
        const ShapeFileShape* candidate = nullptr;
        if (int rc = Shape(n, candidate)) return rc;
        // When the searcher can't vouch for the hit itself, the shape's box decides; the verdict
        // must be set before Matched is asked.
        if (searcher.NeedToCheck()) searcher.SetMatched(candidate->IsPointInBounds(lat, lon));
        // A shape whose attribute record is deleted is no polygon of the file.
        if (!searcher.Matched() || IsDeleted(n) || !candidate->IsPointInShape(lat, lon)) continue;
        // The index keeps no keys: a shape whose squares share a chain with
        // the probed one comes again, and is one match.
        if (allMatches && std::find(allMatches->begin(), allMatches->end(), n) != allMatches->end()) continue;
        // With a list of all matches, shape ends up as the last one found, while the grid search
        // keeps the first.
        shape = n;
        if (!allMatches) return 0;
        allMatches->push_back(n);
    }
}

int ShapeFileSearcher::SearchGrid(int& shape, std::vector<int>* allMatches, double lat, double lon) {
    shape = -1;
    if (allMatches) allMatches->clear();
    if (!InFileBox(lat, lon)) return 0;
    int inside = 0;
    // The list is a member so that its memory serves the next search; two threads therefore can't
    // search through one object at a time.
    std::vector<int>& candidates = vCandidates;
    if (int rc = oGridCache.Search(oGrid, lat, lon, inside, candidates)) return rc;
    // A nonzero inside already names the shape, again plus one, and is taken as the answer without
    // the polygon test.
    if (inside != 0) {
        shape = inside - 1;
        if (allMatches) allMatches->push_back(shape);
        return 0;
    }
    for (int c : candidates) {
        const ShapeFileShape* candidate = nullptr;
        if (int rc = Shape(c - 1, candidate)) return rc;
        if (IsDeleted(c - 1) || !candidate->IsPointInShape(lat, lon)) continue;
        if (!allMatches) {
            shape = c - 1;
            return 0;
        }
        allMatches->push_back(c - 1);
        if (shape == -1) shape = c - 1;
    }
    return 0;
}

int ShapeFileSearcher::Shape(int n, const ShapeFileShape*& shape) {
    if (n >= 0 && n < RecordCount()) {
        // The table is sized at the first call after Open; its entries stay null until their shape
        // is decoded.
        if (vKept.size() != static_cast<size_t>(RecordCount())) {
            vKept.clear();
            vKept.resize(static_cast<size_t>(RecordCount()));
        }
        std::unique_ptr<ShapeFileShape>& kept = vKept[static_cast<size_t>(n)];
        if (kept) {
            shape = kept.get();
            return 0;
        }
        // The budget is tested before the decoding, so the last shape kept may exceed it by its
        // own size. Nothing is thrown out to make room: the shapes asked for first stay until Open
        // or Close.
        if (iKeptBytes < kKeptShapeBytes) {
            auto decoded = std::make_unique<ShapeFileShape>();
            // After a failed read nothing is kept or counted, so a later call tries the record
            // again.
            if (int rc = ReadShape(n, *decoded, false)) return rc;
            iKeptBytes += sizeof(ShapeFileShape) + decoded->vPoints.size() * sizeof(ShapeFilePoint) +
                          (decoded->vPartStarts.size() + decoded->vPartTypes.size()) * sizeof(int) +
                          (decoded->vZ.size() + decoded->vM.size()) * sizeof(double);
            kept = std::move(decoded);
            shape = kept.get();
            return 0;
        }
    }
    // Reached when the budget is used up, and also for a number out of range, which is left to
    // ReadShape to answer.
    return ReadShape(n, oShapeCache, shape);
}

// Although const, this works with the searcher's own attribute cache, so it shares state between
// calls.
int ShapeFileSearcher::ReadCachedAttribute(int shape, int field, const std::string*& text) const {
    return ShapeFileReader::ReadStringAttribute(shape, field, oAttributeCache, text);
}
