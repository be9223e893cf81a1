// Shapes that hold no point of the set: the shapes whose value of one field
// is not in the geocode file's index on that field, each with a point inside
// it, for the fictitious points that make the set cover them.

#include "builder/shapes/ShapesNotInArf.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/GifIndexTools.h"
#include "builder/gif/GifIndexer.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/text/TextUtil.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/shapes/ShapeFile.h"

// Finds the shapes whose field value is missing from a geocode file's index and works out a point
// inside each. ListShapesNotInArf reads the spec, opens the geocode file and the field's index,
// then looks up the value of each record in the chosen section's shape files. A value that is not
// found sends the shape to FindPointInsideShape, whose result decides which of two text lists it
// goes to. Both return 0 or a code, and a shape without an inside point is a result, not a
// failure. DeleteExtractedLatLongFile stands apart and shares only the spec format.
int FindPointInsideShape(const ShapeFileReader& reader, int s, double& lat, double& lon, double& diagonal, bool& found) {
    lat = lon = diagonal = 0;
    found = false;
    ShapeFileShape shape;
    if (int rc = reader.ReadShape(s, shape, false)) return rc;
    // A null shape, or one without parts, leaves before any geometry is used, so the outputs stay
    // 0 and found stays false.
    if (shape.iShapeType == SHPT_NULL || shape.PartCount() == 0) return 0;
    diagonal = LatLongDist(shape.dYmin, shape.dXmin, shape.dYmax, shape.dXmax);
    lon = (shape.dXmin + shape.dXmax) / 2;
    lat = (shape.dYmin + shape.dYmax) / 2;
    // The crossings are the latitudes where the outline meets this meridian. When parts lie far
    // apart, the middle of the whole box can fall between them and give none, so the meridian
    // through the first outer ring is tried instead.
    std::vector<double> crossings = shape.GetLongitudeIntersections(lon);
    if (crossings.empty() && shape.PartCount() > 1)
        for (unsigned part = 0; part < shape.PartCount(); ++part) {
            if (shape.GetRingDirection(part) != 1) continue;
            double minX, maxX, minY, maxY;
            shape.GetPartBoundingBox(part, minX, maxX, minY, maxY);
            lon = (minX + maxX) / 2;
            crossings = shape.GetLongitudeIntersections(lon);
            break;
        }
    const std::string where = std::to_string(s + 1) + " in file " + reader.FileName();
    if (crossings.size() < 2) {
        // The box's centre, kept only when the shape holds it.
        WriteLog("Couldn't find centre point inside shape " + where);
        found = shape.IsPointInShape(lat, lon);
        if (!found) lat = lon = 0;
        return 0;
    }
    // Two crossings bound a single stretch and may come in either order, as the middle and the
    // absolute difference below do not depend on it. More than two must be sorted before they can
    // be paired.
    double low = crossings[0], high = crossings[1];
    if (crossings.size() > 2) {
        std::sort(crossings.begin(), crossings.end());
        low = crossings[0];
        high = crossings[1];
        // Sorted crossings pair up as the ends of inside stretches. For 0, 1, 4 and 9 the first
        // stretch is 1 long; at i = 2 the stretch from 4 to 9 is 5 long and replaces it, which
        // gives latitude 6.5. The strict comparison keeps the lower of two equal stretches, and a
        // last crossing without a partner is left out.
        for (size_t i = 2; i + 1 < crossings.size(); i += 2)
            if (crossings[i + 1] - crossings[i] > high - low) {
                low = crossings[i];
                high = crossings[i + 1];
            }
    }
    lat = (low + high) / 2;
    // 1e-5 degrees of latitude is about a metre. Such a thin stretch is only logged; the polygon
    // test below still decides whether its point is used.
    if (std::abs(high - low) < 1e-5) WriteLog("Centre point very near boundary. Shape " + where);
    found = shape.IsPointInShape(lat, lon);
    // Callers must go by found and not by zero coordinates, because latitude 0 is also a valid
    // result for a shape on the equator.
    if (!found) {
        lat = lon = 0;
        WriteLog("Couldn't find point inside shape " + where);
    }
    return 0;
}

namespace {

// Closes the lists on the early returns of the scan, which can leave at a read or search error
// with both files open.
struct Outputs {
    FILE* list = nullptr;
    FILE* empty = nullptr;
    ~Outputs() {
        if (list) fclose(list);
        if (empty) fclose(empty);
    }
};

}  // namespace

int ListShapesNotInArf(const std::string& specPath, const std::string& listPath, bool interactive, std::string& error) {
    if (!MakeDirectory("tmp")) return -31;
    ShapeFileToGifSpec spec;
    if (int rc = spec.Read(specPath.c_str())) {
        error = "Error in reading spec file '" + specPath + "'";
        return rc;
    }
    if (spec.ShapeFiles.empty()) {
        error = "ListShapesNotInArf: No shapes in spec";
        return -1;
    }
    const std::string gifName = spec.Gif.OutputFile;
    GifFile gif, groups, localities;
    char reason[256] = "";
    // The files as the build holding them has them (they may wait to be put in place).
    if (int rc = gif.Open(OutputStage::ReadBase(gifName, ".qzg").c_str(), reason, sizeof reason, OpenPafType_Disk,
                          false)) {
        error = "Error " + std::to_string(rc) + " in opening GIF '" + gifName + "' : " + reason;
        return rc;
    }
    const bool haveGroups =
        groups.Open(OutputStage::ReadBase(gifName + "_G", ".qzg").c_str(), nullptr, 0, OpenPafType_Disk, false) == 0;
    const bool haveLocalities =
        localities.Open(OutputStage::ReadBase(gifName + "_L", ".qzg").c_str(), nullptr, 0, OpenPafType_Disk, false) == 0;

    // The field: the first of the first section, or the one chosen.
    size_t section = 0;
    std::string field = spec.ShapeFiles[0].FieldNames.empty() ? std::string() : spec.ShapeFiles[0].FieldNames[0];
    if (interactive) {
        // Each name is kept with its section, since several sections may have a field of the same
        // name. The answer picks both, and only that section's shape files are scanned.
        std::vector<std::pair<size_t, std::string>> all;
        for (size_t s = 0; s < spec.ShapeFiles.size(); ++s)
            for (const std::string& name : spec.ShapeFiles[s].FieldNames) {
                all.emplace_back(s, name);
                fprintf(stderr, "\t%2d. %s\n", static_cast<int>(all.size()), name.c_str());
            }
        fprintf(stderr, "Please enter the field number: ");
        char answer[PATH_MAX];
        // The end of input, or a number outside the list, ends the job with 0 before either output
        // file is created, so 0 does not prove that listPath was written.
        if (!ReadAnswer(answer, sizeof answer)) return 0;
        const int n = atoi(answer);
        if (n < 1 || n > static_cast<int>(all.size())) return 0;
        section = all[static_cast<size_t>(n) - 1].first;
        field = all[static_cast<size_t>(n) - 1].second;
    }
    // The index and the geocode file go by the output name, which may differ from the name in the
    // shape file. The two spec lists run in parallel, so the position of the name, matched without
    // regard to case, gives the output field.
    std::string gifField;
    for (size_t l = 0; l < spec.Gif.FieldNames.size(); ++l)
        if (strcasecmp(spec.Gif.FieldNames[l].c_str(), field.c_str()) == 0) {
            if (l < spec.Gif.Fields.size()) gifField = spec.Gif.Fields[l].OutputName;
            break;
        }
    const GifField& gf = gif.GetField(gifField.c_str());
    if (gifField.empty() || gf.Width == 0) {
        error = "Field '" + gifField + "' not found in GIF '" + gifName + "'";
        return -1;
    }
    std::vector<char> value(gf.Size + 2);

    const std::string hin = OutputStage::ReadPath(gifName + "_" + gifField + ".hin"),
                      tin = OutputStage::ReadPath(gifName + "_" + gifField + ".tin");
    // Declared before the hash index that reads from it, so that it is destroyed after it.
    MTFile hinFile;
    HashIndex hash;
    TstIndexFile names;
    bool useHash = false;
    uint64_t flags = 0;
    // A hash index is preferred when both kinds exist. Only its hits may need a check against the
    // geocode file; a hit in the other kind is taken as it is.
    if (FileExists_(hin.c_str())) {
        char why[256] = "";
        if (int rc = hinFile.Open(hin.c_str(), OpenPafType_Disk, nullptr, why, 255)) {
            error = why;
            return rc;
        }
        if (int rc = hash.BeginRead(hinFile, 2)) {
            error = "Error " + std::to_string(rc) + " in reading " + hin;
            return rc;
        }
        flags = hash.GetFlags();
        useHash = true;
    } else if (FileExists_(tin.c_str())) {
        names.SetLoadIntoMemory(false);
        char why[256] = "";
        if (int rc = names.Read(tin.c_str(), why, sizeof why)) {
            error = why;
            return rc;
        }
        flags = names.GetFlags();
    } else {
        error = "Index file not found: '" + hin + "'";
        return -1;
    }
    if (flags & kGifIndexList) {
        error = "ListShapesNotInArf not designed to work on a list index";
        return -1;
    }
    // Nonzero when the index can also point at group or locality records. The flag marks such a
    // value and the next lower bit tells a locality from a group. With a flag of 8, the value 9 is
    // group record 1 and 13 is locality record 1.
    const uint64_t groupFlag = GifIndexGroupFlag(flags);

    Outputs out;
    const size_t dot = listPath.find_last_of('.');
    const size_t slash = listPath.find_last_of('/');
    // Only a dot after the last slash starts an extension: "tmp/a.txt" gives
    // "tmp/aEmptyShapes.txt", while "a.b/list" gives "a.b/listEmptyShapes.txt".
    const std::string emptyPath =
        (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? listPath : listPath.substr(0, dot)) +
        "EmptyShapes.txt";
    if (!(out.list = fopen(listPath.c_str(), "w"))) {
        error = "Error in opening output file: " + listPath;
        return -1;
    }
    if (!(out.empty = fopen(emptyPath.c_str(), "w"))) {
        error = "Error in opening output file: " + emptyPath;
        return -1;
    }
    for (const std::string& path : spec.ShapeFiles[section].Paths) {
        ShapeFileReader reader;
        std::string why;
        if (int rc = reader.Open(path, why, OpenPafType_Mapped)) {
            error = "Error " + std::to_string(rc) + " in opening shape file " + path + " : " + why;
            return rc;
        }
        // Looked up again for each file, because the column may stand at a different position in
        // each.
        const int number = reader.FieldNameToNumber(field.c_str());
        if (number < 0) {
            error = "Field '" + field + "' not found in shape file " + path;
            return -1;
        }
        fprintf(stderr, "Processing %s:     ", path.c_str());
        int listed = 0, emptied = 0;
        const int count = reader.RecordCount();
        for (int s = 0; s < count; ++s) {
            std::string text;
            if (int rc = reader.ReadStringAttribute(s, number, text)) {
                // A deleted record is no shape of the file.
                if (rc == ERR_SHAPEFILE_DELETED_RECORD) continue;
                error = "Error " + std::to_string(rc) + " in reading attribute. Recno=" + std::to_string(s + 1);
                return rc;
            }
            // The key is normalised by the index's own flags to match the form it is searched in.
            // The text as read is kept for the comparison with the record and for the lists.
            std::string key = text;
            NormaliseIndexValue(key, flags, 0);
            bool found = false;
            if (useHash) {
                HashIndexSearcher searcher;
                searcher.BeginSearch(&hash, key.c_str());
                // Goes through the candidates for the key until one is confirmed or the value 0
                // marks the end of the search.
                for (;;) {
                    if (int rc = searcher.SearchNext()) {
                        error = "Error " + std::to_string(rc) + " in searching index";
                        return rc;
                    }
                    const uint64_t v = searcher.ValueFound();
                    if (v == 0) break;
                    GifFile* source = &gif;
                    uint64_t record = v;
                    if (groupFlag && (v & groupFlag)) {
                        const bool locality = (v & (groupFlag / 2)) != 0;
                        source = locality ? (haveLocalities ? &localities : nullptr) : (haveGroups ? &groups : nullptr);
                        record = v & ~(groupFlag | groupFlag / 2);
                    }
                    // Different values can share a hash, so a doubtful candidate is compared with
                    // the field of the record it points to. If that record's file is not open, the
                    // candidate counts as no match and the search goes on.
                    if (searcher.NeedToCheck()) {
                        bool match = false;
                        if (source) {
                            const GifField& f = source == &gif ? gf : source->GetField(gifField.c_str());
                            if (int rc = source->GetFieldValue(static_cast<unsigned>(record), f, value.data(),
                                                               static_cast<int>(value.size()))) {
                                error = "Error " + std::to_string(rc) + " in reading GIF. File: " + gifName +
                                        (source == &groups ? "_G" : source == &localities ? "_L" : "") +
                                        ". Record: " + std::to_string(record) + ". Field: " + gifField;
                                return rc;
                            }
                            match = text == value.data();
                        }
                        searcher.SetMatched(match);
                    }
                    if (searcher.Matched()) {
                        found = true;
                        break;
                    }
                }
            } else {
                // Only whether there is a hit matters here; the record numbers are not used.
                int records[100];
                found = names.Search(key.c_str(), records, 100) > 0;
            }
            if (!found) {
                double lat = 0, lon = 0, diagonal = 0;
                bool placed = false;
                if (int rc = FindPointInsideShape(reader, s, lat, lon, diagonal, placed)) {
                    error = "Error " + std::to_string(rc) + " in finding centre point of shape " + std::to_string(s) +
                            " in file " + path;
                    return rc;
                }
                if (placed) {
                    fprintf(out.list, "%s\t%.6f\t%.6f\t%.3f\n", text.c_str(), lat, lon, diagonal);
                    ++listed;
                } else {
                    fprintf(out.empty, "%s\n", text.c_str());
                    ++emptied;
                }
            }
            // The backspaces overwrite the four characters of the last percentage. The product is
            // taken in 64 bits so that it cannot overflow for large files.
            if (s % 100 == 0 && count) fprintf(stderr, "\b\b\b\b%3d%%", static_cast<int>(100LL * s / count));
        }
        // The last figure leaves out the empty shapes: of 10 shapes not found, 2 without a point,
        // it shows 2 empty and 8 not in the set.
        fprintf(stderr, "\b\b\b\b%3d%%\n\tShapes: %d; Empty shapes: %d; Not in ARF: %d;\n", 100, count, emptied, listed);
    }
    // Closing is checked because buffered lines may fail to reach the disk only at this point.
    const bool bad = CloseOutput(out.list) != 0 || CloseOutput(out.empty) != 0;
    if (bad) {
        error = "Error in writing output file: " + listPath;
        return -1;
    }
    WriteLog("ListShapesNotInArf: Results written to " + listPath);
    return 0;
}

// The spec's DumpCodeLatLong setting picks which of the two file names is removed; the other is
// left alone. The name is joined straight onto the Arf value, with no separator added. A file that
// does not exist counts as success.
int DeleteExtractedLatLongFile(const std::string& specPath) {
    ShapeFileToGifSpec spec;
    if (int rc = spec.Read(specPath.c_str())) return rc;
    const std::string path =
        spec.Gif.Arf + (spec.DumpCodeLatLong ? "ExtractedLatLongMerged6.bin" : "ExtractedLatLong6.bin");
    if (!FileExists_(path.c_str())) return 0;
    return DeleteTempFile(path.c_str(), false);
}
