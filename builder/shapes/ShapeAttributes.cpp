// Step 4 of the shapes-to-GIF run: one pass over the coordinates of every
// point of the set that writes the attributes of the shapes holding it into
// the "|"-delimited extract file, then the counts of a counted field.

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/gif/BinaryCoordinates.h"
#include "builder/gif/GifTools.h"
#include "builder/shapes/ShapeFileSearcher.h"
#include "builder/shapes/ShapesToGif.h"
#include "common/files/FileMapping.h"
#include "common/threads/ShareWork.h"
#include "utilities/Progress.h"

namespace {

// A value that the extract cannot hold: its delimiter or a line end.
bool BreaksExtract(const std::string& text) { return text.find_first_of("|\r\n") != std::string::npos; }

std::string Coordinate(double value) {
    char text[64];
    snprintf(text, sizeof text, "%f", value);
    return text;
}

// A shape's part of an extract line: "|" and each attribute; and for each
// correlation file joined to its section, the values of the line its join
// value finds (null for none).
struct ShapeText {
    bool Built = false;
    std::string Attributes;
    std::vector<const std::vector<std::string>*> Joined;
};

// The texts of the shapes of one shape file, each made when first asked for.
class ShapeTexts {
  public:
    ShapeTexts(const ShapeFileToGifSpec& spec, int section, ShapeFileSearcher& searcher, const std::vector<int>& fields,
               const std::vector<CorrelationIndex>& correlations)
        : oSpec(spec), iSection(section), oSearcher(searcher), vFields(fields), vCorrelations(correlations),
          vTexts(static_cast<size_t>(std::max(0, searcher.RecordCount()))) {}

    int Get(int shape, const ShapeText*& text) {
        ShapeText& t = vTexts[static_cast<size_t>(shape)];
        text = &t;
        if (t.Built) return 0;
        std::vector<std::string> values;
        for (int field : vFields) {
            values.emplace_back();
            if (int rc = oSearcher.ReadStringAttribute(shape, field, values.back())) {
                fprintf(stderr, "\nError %d in reading attribute %d from shape file %s\n", rc, field,
                        oSearcher.SearcherFileName());
                return rc;
            }
            if (BreaksExtract(values.back())) {
                fprintf(stderr, "\nShape file %s, record %d: the value of attribute %d holds '|': %s\n",
                        oSearcher.SearcherFileName(), shape + 1, field, values.back().c_str());
                return ERR_SHAPEEXTRACT_DELIMITER;
            }
            t.Attributes += "|" + values.back();
        }
        t.Joined.assign(oSpec.CorrelationFiles.size(), nullptr);
        for (size_t c = 0; c < oSpec.CorrelationFiles.size(); ++c) {
            const CorrelationFileSpec& cf = oSpec.CorrelationFiles[c];
            if (cf.JoinShapeFileNumber != iSection) continue;
            const std::string& join = values[static_cast<size_t>(cf.ShapeJoinFieldNumber)];
            if (join.empty()) continue;
            auto it = vCorrelations[c].Lines.find(join);
            if (it != vCorrelations[c].Lines.end()) t.Joined[c] = &it->second;
        }
        t.Built = true;
        return 0;
    }

  private:
    const ShapeFileToGifSpec& oSpec;
    int iSection;
    ShapeFileSearcher& oSearcher;
    const std::vector<int>& vFields;
    const std::vector<CorrelationIndex>& vCorrelations;
    std::vector<ShapeText> vTexts;
};

// The shapes found for one point in one section: the file (-1 none), the
// shape, and where more than one shape holds it, the matches in the thread's
// pool; or the search's error code.
struct PointHit {
    int Code = 0;
    int File = -1;
    int Shape = -1;
    size_t Pool = 0;  // the thread that searched
    size_t MatchesAt = 0;
    size_t Matches = 0;
    const ShapeText* Text = nullptr;  // the text of the shape chosen
};

using Searchers = std::vector<std::vector<std::unique_ptr<ShapeFileSearcher>>>;

constexpr size_t kPointsPerBlock = 1 << 16;

// Points that one thread takes at a time.
constexpr size_t kPointsPerChunk = 2048;

}  // namespace

size_t SearchThreads() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<size_t>(processors / 2, 1, 4);
}

double DecodeBinaryCoordinateDegrees(const unsigned char* bytes) {
    const int64_t units = DecodeBinaryCoordinate(bytes);
    if (units == kBinaryCoordinateNoValue) return 360.0;
    return static_cast<double>(units) / 1e11;
}

void ShowTimeTaken(clock_t start) {
    const long seconds = static_cast<long>((clock() - start) / CLOCKS_PER_SEC);
    fprintf(stderr, "Time taken: %ld:%02ld:%02ld\n", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

int IndexCorrelationFile(FILE* file, const char* name, const CorrelationFileSpec& c, CorrelationIndex& index) {
    index.Lines.clear();
    std::string line;
    long number = 0;
    if (c.FieldNamesOnFirstLine && ReadWholeLine(file, line)) ++number;
    char join[256], text[256];
    while (ReadWholeLine(file, line)) {
        ++number;
        if (!c.GetField(line.c_str(), c.JoinFieldNumber + 1, join, 255)) continue;
        std::vector<std::string> values;
        values.reserve(c.FieldNumbersToUse.size());
        for (int f : c.FieldNumbersToUse) {
            c.GetField(line.c_str(), f + 1, text, 255);
            values.emplace_back(text);
            if (BreaksExtract(values.back())) {
                fprintf(stderr, "\nLine %ld of correlation file %s: the value of %s holds '|': %s\n", number, name,
                        c.FieldNames[static_cast<size_t>(f)].c_str(), text);
                return ERR_SHAPEEXTRACT_DELIMITER;
            }
        }
        index.Lines[join] = std::move(values);
    }
    return 0;
}

int IndexCorrelationFile(const CorrelationFileSpec& c, CorrelationIndex& index) {
    fprintf(stderr, "Indexing correlation file: %s ...", c.Path);
    FILE* file = fopen(c.Path, "rb");
    if (!file) {
        fprintf(stderr, "\nCannot open %s: %s\n", c.Path, strerror(errno));
        return -1;
    }
    const int rc = IndexCorrelationFile(file, c.Path, c, index);
    fclose(file);
    fprintf(stderr, "\n");
    return rc;
}

int ResolveOverlap(ShapeFileSearcher& searcher, const std::string& overlapField, const std::vector<int>& matches,
                   int& shape, double lat, double lon, long& overlaps) {
    if (overlapField.empty()) {
        if (overlaps == 0) WriteLog("WARNING. Overlapping shapes at " + Coordinate(lat) + "," + Coordinate(lon));
        ++overlaps;
        return 0;
    }
    std::string best;
    bool tie = false;
    for (size_t i = 0; i < matches.size(); ++i) {
        std::string text;
        if (int rc = searcher.ReadStringAttribute(matches[i], overlapField.c_str(), text)) {
            fprintf(stderr, "\nError %d in reading attribute '%s' from shape file %s\n", rc, overlapField.c_str(),
                    searcher.SearcherFileName());
            return rc;
        }
        const int order = i == 0 ? 1 : text.compare(best);
        if (order > 0) {
            best = text;
            shape = matches[i];
            tie = false;
        } else if (order == 0) {
            tie = true;
        }
    }
    if (tie) {
        if (overlaps == 0)
            WriteLog("WARNING. Overlap resolution couldn't resolve at " + Coordinate(lat) + "," + Coordinate(lon));
        ++overlaps;
    }
    return 0;
}

int ExtractShapeAttributes(const ShapeFileToGifSpec& spec, const std::string& latLongPath,
                           const std::string& extractPath) {
    const clock_t start = clock();
    long overlaps = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(latLongPath.c_str(), "rb"), fclose);
    if (!in) {
        fprintf(stderr, "\nCannot open %s: %s\n", latLongPath.c_str(), strerror(errno));
        return -1;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> out(fopen(extractPath.c_str(), "w"), fclose);
    if (!out) {
        fprintf(stderr, "\nCannot open %s: %s\n", extractPath.c_str(), strerror(errno));
        return -1;
    }
    std::string header;
    for (const ShapeFileSpec& s : spec.ShapeFiles)
        for (const std::string& name : s.FieldNames) header += "|" + name;
    for (const CorrelationFileSpec& c : spec.CorrelationFiles)
        for (const std::string& name : c.FieldsToUse) header += "|" + name;
    if (!spec.CountField.empty()) header += "|" + spec.CountField + "_Count";
    if (!header.empty()) header.erase(0, 1);
    fprintf(out.get(), "%s\n", header.c_str());
    fprintf(stderr, "Extracting these fields to file %s\n%s\n", extractPath.c_str(), header.c_str());

    std::string placeholder;
    if (!spec.CountField.empty()) {
        if (fseeko(in.get(), 0, SEEK_END) != 0) return ERR_SHAPEFILE_SEEK;
        const off_t size = ftello(in.get());
        if (size < 0 || fseeko(in.get(), 0, SEEK_SET) != 0) return ERR_SHAPEFILE_SEEK;
        placeholder = "|" + std::string(std::to_string(static_cast<long long>(size)).size(), ' ');
    }

    // One searcher per shape file and thread, all open for the whole pass.
    const size_t threads = SearchThreads();
    std::vector<Searchers> searchers(threads);
    for (Searchers& set : searchers) set.resize(spec.ShapeFiles.size());
    for (Searchers& set : searchers)
        for (size_t s = 0; s < spec.ShapeFiles.size(); ++s)
            for (const std::string& path : spec.ShapeFiles[s].Paths) {
                auto searcher = std::make_unique<ShapeFileSearcher>();
                std::string error;
                if (int rc = searcher->Open(path, OpenPafType_Mapped, error, 0)) {
                    fprintf(stderr, "%s\n", error.c_str());
                    return rc;
                }
                set[s].push_back(std::move(searcher));
            }
    Searchers& main = searchers[0];

    // Attribute numbers per section, the same in each of its files.
    std::vector<std::vector<int>> fields(spec.ShapeFiles.size());
    for (size_t s = 0; s < spec.ShapeFiles.size(); ++s) {
        const ShapeFileSpec& section = spec.ShapeFiles[s];
        for (const std::string& name : section.FieldNames) {
            int kept = -1;
            for (size_t p = 0; p < main[s].size(); ++p) {
                const int number = main[s][p]->FieldNameToNumber(name.c_str());
                if (number < 0) {
                    fprintf(stderr, "\nError. Attribute '%s' not found in shape file '%s'\n", name.c_str(),
                            section.Paths[p].c_str());
                    return ERR_SHAPEFILE_NO_SUCH_FIELD;
                }
                if (p == 0) {
                    kept = number;
                } else if (number != kept) {
                    fprintf(stderr, "\nError. Attribute '%s' in shape file '%s' has index %d\n But in shape file '%s' it has index %d.\n",
                            name.c_str(), section.Paths[p].c_str(), number, section.Paths[p - 1].c_str(), kept);
                    return ERR_SHAPEEXTRACT_FIELD_INDEX;
                }
            }
            fields[s].push_back(kept);
        }
    }

    std::vector<CorrelationIndex> correlations(spec.CorrelationFiles.size());
    for (size_t c = 0; c < spec.CorrelationFiles.size(); ++c)
        if (int rc = IndexCorrelationFile(spec.CorrelationFiles[c], correlations[c])) return rc;
    // Each shape's part of the line and its correlation lines, made once.
    std::vector<std::vector<ShapeTexts>> texts(spec.ShapeFiles.size());
    for (size_t s = 0; s < spec.ShapeFiles.size(); ++s)
        for (auto& searcher : main[s]) texts[s].emplace_back(spec, static_cast<int>(s), *searcher, fields[s], correlations);

    fprintf(stderr, "Processing record           ");
    // Blocks of points: the threads search a block's points side by side,
    // then its lines are written in point order.
    const size_t sections = spec.ShapeFiles.size();
    std::vector<unsigned char> block(kPointsPerBlock * kBinaryCoordinateRecord);
    std::vector<double> lats(kPointsPerBlock), lons(kPointsPerBlock);
    std::vector<PointHit> hits(kPointsPerBlock * sections);
    std::vector<std::vector<int>> overlapping(threads);
    long k = 0;
    std::vector<std::string> lines(kPointsPerBlock / kPointsPerChunk);
    // A block's lines are written by a thread of their own while the next
    // block is searched: the lines being written, their first record and
    // the write's error.
    std::vector<std::string> writing(lines.size());
    size_t writingChunks = 0;
    long writingFirst = 0;
    int writeError = 0;
    long writeFailedAt = 0;
    std::thread writer;
    auto write = [&] {
        for (size_t c = 0; c < writingChunks; ++c)
            if (fwrite(writing[c].data(), 1, writing[c].size(), out.get()) != writing[c].size()) {
                writeError = errno ? errno : EIO;
                writeFailedAt = writingFirst + static_cast<long>(c * kPointsPerChunk) + 1;
                return;
            }
    };
    // 0, or the error of the last write, logged.
    auto finishWrite = [&]() -> int {
        if (writer.joinable()) writer.join();
        if (writeError)
            WriteLog("File write error " + std::to_string(writeError) + ". Record " + std::to_string(writeFailedAt) +
                     ". " + strerror(writeError));
        return writeError;
    };
    struct Joiner {
        std::thread& t;
        ~Joiner() {
            if (t.joinable()) t.join();
        }
    } joiner{writer};
    std::vector<std::vector<int>> scratch(threads);
    std::vector<int> matches;
    for (;;) {
        size_t have = 0;
        while (have < block.size()) {
            const size_t read = fread(block.data() + have, 1, block.size() - have, in.get());
            if (read == 0) break;
            have += read;
        }
        const size_t points = have / kBinaryCoordinateRecord;
        if (points == 0) break;
        for (std::vector<int>& pool : overlapping) pool.clear();
        auto search = [&](size_t t, size_t from, size_t to) {
            std::vector<int>& pool = overlapping[t];
            std::vector<int>& found = scratch[t];
            for (size_t i = from; i < to; ++i) {
                lats[i] = DecodeBinaryCoordinateDegrees(block.data() + i * kBinaryCoordinateRecord);
                lons[i] = DecodeBinaryCoordinateDegrees(block.data() + i * kBinaryCoordinateRecord + 6);
            }
            for (size_t i = from; i < to; ++i)
                for (size_t s = 0; s < sections; ++s) {
                    PointHit& hit = hits[i * sections + s];
                    hit = PointHit();
                    for (size_t p = 0; p < searchers[t][s].size(); ++p) {
                        int shape = -1;
                        if ((hit.Code = searchers[t][s][p]->Search(shape, &found, lats[i], lons[i])) != 0) {
                            hit.File = static_cast<int>(p);
                            break;
                        }
                        if (shape < 0) continue;
                        hit.File = static_cast<int>(p);
                        hit.Shape = shape;
                        if (found.size() >= 2) {
                            hit.Pool = t;
                            hit.MatchesAt = pool.size();
                            hit.Matches = found.size();
                            pool.insert(pool.end(), found.begin(), found.end());
                        }
                        break;
                    }
                    if (hit.Code) break;
                }
        };
        ShareWork(threads, points, kPointsPerChunk, search);

        // In point order: the errors, the overlaps and the texts of the shapes found.
        size_t done = points;
        int failure = 0;
        for (size_t i = 0; i < points && !failure; ++i) {
            const double lat = lats[i], lon = lons[i];
            for (size_t s = 0; s < sections; ++s) {
                PointHit& hit = hits[i * sections + s];
                if (hit.Code) {
                    fprintf(stderr, "Search error %d. ShapeFile: %s\nLatitide: %f; Longitude: %f\n", hit.Code,
                            main[s][static_cast<size_t>(hit.File)]->SearcherFileName(), lat, lon);
                    failure = hit.Code;
                    break;
                }
                if (hit.File < 0) continue;
                const size_t found = static_cast<size_t>(hit.File);
                if (hit.Matches >= 2) {
                    const std::vector<int>& pool = overlapping[hit.Pool];
                    matches.assign(pool.begin() + static_cast<std::ptrdiff_t>(hit.MatchesAt),
                                   pool.begin() + static_cast<std::ptrdiff_t>(hit.MatchesAt + hit.Matches));
                    if ((failure = ResolveOverlap(*main[s][found], spec.ShapeFiles[s].OverlapField, matches,
                                                  hit.Shape, lat, lon, overlaps)) != 0)
                        break;
                }
                if ((failure = texts[s][found].Get(hit.Shape, hit.Text)) != 0) break;
            }
            if (failure) {
                done = i;
                break;
            }
            if ((k + static_cast<long>(i)) % 100 == 0 && TimeToShowProgress())
                fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10ld", k + static_cast<long>(i));
        }

        // The lines of each chunk of points.
        auto format = [&](size_t, size_t from, size_t to) {
            std::string& text = lines[from / kPointsPerChunk];
            text.clear();
            std::vector<const std::vector<std::string>*> joined(spec.CorrelationFiles.size(), nullptr);
            for (size_t i = from; i < to; ++i) {
                // The line is made in place; the "|" it begins with is dropped once made.
                const size_t start = text.size();
                for (size_t s = 0; s < sections; ++s) {
                    const PointHit& hit = hits[i * sections + s];
                    if (hit.File < 0) {
                        text.append(fields[s].size(), '|');
                        continue;
                    }
                    text += hit.Text->Attributes;
                    for (size_t c = 0; c < spec.CorrelationFiles.size(); ++c)
                        if (spec.CorrelationFiles[c].JoinShapeFileNumber == static_cast<int>(s))
                            joined[c] = hit.Text->Joined[c];
                }
                for (size_t c = 0; c < spec.CorrelationFiles.size(); ++c) {
                    if (joined[c]) {
                        for (const std::string& v : *joined[c]) {
                            text += '|';
                            text += v;
                        }
                    } else {
                        text.append(spec.CorrelationFiles[c].FieldNumbersToUse.size(), '|');
                    }
                    joined[c] = nullptr;
                }
                text += placeholder;
                if (text.size() > start) text.erase(start, 1);
                text += '\n';
            }
        };
        ShareWork(threads, done, kPointsPerChunk, format);
        if (int rc = finishWrite()) return rc;
        lines.swap(writing);
        writingChunks = (done + kPointsPerChunk - 1) / kPointsPerChunk;
        writingFirst = k;
        writer = std::thread(write);
        k += static_cast<long>(done);
        if (failure) {
            if (int rc = finishWrite()) return rc;
            return failure;
        }
        if (points * kBinaryCoordinateRecord < block.size()) break;
    }
    if (int rc = finishWrite()) return rc;
    if (fflush(out.get()) != 0 || ferror(out.get())) {
        const int error = errno ? errno : EIO;
        WriteLog("File write error " + std::to_string(error) + ". Record " + std::to_string(k) + ". " + strerror(error));
        return error;
    }
    fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10ld\n", k);
    ShowTimeTaken(start);
    WriteLog("Shape file extracted to " + extractPath);
    if (overlaps != 0) {
        std::string text = "WARNING. " + std::to_string(overlaps) + " points with overlapping shapes";
        if (!spec.ShapeFiles.empty() && !spec.ShapeFiles[0].OverlapField.empty()) text += " not resolved";
        WriteLog(text);
    }
    return 0;
}

int AddCountsToExtract(const ShapeFileToGifSpec& spec, const std::string& extractPath, int& maximumCount) {
    maximumCount = 0;
    int n = static_cast<int>(spec.Gif.Fields.size()), c = spec.CountFieldNumber;
    if (spec.Gif.PrimaryKeyField) {
        if (n) --n;
        if (c) --c;
    }
    FileMapping mapping;
    char reason[256] = "";
    if (int rc = mapping.Open(extractPath.c_str(), nullptr, 0, reason)) {
        fprintf(stderr, "Error %d in opening mapping to file %s\n%s\n", rc, extractPath.c_str(), reason);
        return rc;
    }
    char* const begin = static_cast<char*>(mapping.GetMemoryPointer());
    char* const end = begin + mapping.FileSize();
    // Column c of the line [from, to): its start and end; the count column's start.
    struct Columns {
        char* valueBegin = nullptr;
        char* valueEnd = nullptr;
        char* count = nullptr;
    };
    auto columns = [&](char* from, char* to, Columns& out, bool needCount) {
        out = Columns();
        int bars = 0;
        if (c == 1) out.valueBegin = from;
        for (char* p = from; p < to; ++p) {
            if (*p != '|') continue;
            ++bars;
            if (bars == c - 1) out.valueBegin = p + 1;
            if (bars == c) out.valueEnd = p;
            if (bars == n) out.count = p + 1;
        }
        return out.valueBegin && out.valueEnd && (!needCount || out.count);
    };
    std::unordered_map<std::string, int> counts;
    auto pass = [&](const char* title, bool inserting) -> int {
        fprintf(stderr, "%s          ", title);
        long i = 0;
        for (char* from = begin; from < end;) {
            char* to = static_cast<char*>(memchr(from, '\n', static_cast<size_t>(end - from)));
            if (!to) to = end;
            ++i;
            Columns col;
            if (!columns(from, to, col, inserting)) {
                fprintf(stderr, "\nInvalid line %ld in extract file %s\n", i, extractPath.c_str());
                return ERR_SHAPEEXTRACT_BAD_LINE;
            }
            if (i >= 2 && col.valueEnd > col.valueBegin) {
                const std::string value(col.valueBegin, col.valueEnd);
                if (!inserting) {
                    ++counts[value];
                } else {
                    auto it = counts.find(value);
                    if (it == counts.end()) {
                        fprintf(stderr, "\nField value '%s' not found\n", value.c_str());
                        return ERR_SHAPEEXTRACT_NO_VALUE;
                    }
                    const std::string digits = std::to_string(it->second);
                    if (col.count + digits.size() > to) {
                        fprintf(stderr, "\nNumber %s too big for line %ld in extract file %s\n", digits.c_str(), i,
                                extractPath.c_str());
                        return -1;
                    }
                    memcpy(col.count, digits.data(), digits.size());
                }
            }
            if (i % 1000 == 0 && TimeToShowProgress()) fprintf(stderr, "\b\b\b\b\b\b\b\b\b%8ld ", i);
            from = to + 1;
        }
        fprintf(stderr, "\b\b\b\b\b\b\b\b\b%8ld \n", i);
        return 0;
    };
    if (int rc = pass("Counting:", false)) return rc;
    for (const auto& [value, count] : counts) maximumCount = std::max(maximumCount, count);
    if (int rc = pass("Inserting counts:", true)) return rc;
    mapping.Close();
    WriteLog("Counts added to " + extractPath);
    return 0;
}
