// The shapes-to-GIF run ("ambrec --shapefiles-to-gif Spec" and the steps of
// the shape-file GIF menu): the points' coordinates, dBASE correlation files
// as text, the shape indexes, the attribute extract, the temporary GIF spec
// and the build, the grammars.

#include "builder/shapes/ShapesToGif.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "builder/frame/Ambrec.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/IniFile.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifExtract.h"
#include "builder/gif/GifMenu.h"
#include "builder/gif/GifTools.h"
#include "builder/shapes/PointInShapeGrammar.h"
#include "builder/shapes/ShapeFileMenus.h"
#include "builder/shapes/ShapeFileIndex.h"
#include "builder/shapes/ShapesNotInArf.h"
#include "common/files/QZPath.h"
#include "common/threads/ShareWork.h"
#include "utilities/shapes/GridOnShape.h"

namespace {

// The error_code form does not throw: a missing path, an unreadable directory or a path that names
// a directory all come back as false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The grid indexes of the files, the first alone (a bad filter is reported
// once), the others by a few threads: 0, or the code of the first file in
// order that failed. The sink is told of the work done, from any of them.
int CreateGridIndexes(const std::vector<std::string>& paths, CreateGridOnShapeOptions options,
                      const std::function<void(long)>& sink) {
    // Nothing is out of date, so there is no first file to take. This guard must stay ahead of
    // paths[0] and of the size minus one below.
    if (paths.empty()) return 0;
    // The options came by value, so the sink is set in this call's own copy, and the caller's
    // options stay as they were for the section.
    options.fProgress = sink;
    if (int rc = CreateGridOnShape(paths[0], options)) return rc;
    // One slot per file, so each thread writes only its own elements and no lock is needed. Slot 0
    // stays 0, as the first file has already succeeded.
    std::vector<int> codes(paths.size(), 0);
    // The shared range counts the files after the first, hence the shift by one: with 4 paths
    // there are 3 items, and a range from 0 to 2 covers paths[1] and paths[2]. A failing file does
    // not stop the others.
    ShareWork(SearchThreads(), paths.size() - 1, 1, [&](size_t, size_t from, size_t to) {
        for (size_t i = from + 1; i <= to; ++i) codes[i] = CreateGridOnShape(paths[i], options);
    });
    // Codes are looked at only after all threads are through, in path order, so the reported code
    // does not depend on which thread finished first.
    for (int rc : codes)
        if (rc) return rc;
    return 0;
}

// The shapes traced and columns written of the grid indexes, shown as the
// other long steps show their counts: by the threads that build them, or,
// while the console is another step's, by the main thread once it is free.
class GridProgress {
  public:
    // With true, Add draws the display itself; with false it only counts, and the drawing is left
    // to ShowUntilDone and Final on the main thread.
    explicit GridProgress(bool shownByThreads) : bShownByThreads(shownByThreads) {}
    void Add(long n) {
        // Add is called from several index threads at once. The lock covers both the sum and the
        // display, so counts are not lost and two threads do not draw together.
        std::lock_guard<std::mutex> lock(oLock);
        iDone += n;
        if (!bShownByThreads) return;
        if (!pDisplay) pDisplay = std::make_unique<ProgressDisplay>(kHeading, ProgressDisplay::Count, 1);
        pDisplay->Show(iDone);
    }
    // The builder is done.
    void Done() {
        // The flag is set under the lock and tested under it in ShowUntilDone, so a Done that
        // comes before the wait begins is still seen.
        std::lock_guard<std::mutex> lock(oLock);
        bDone = true;
        oChanged.notify_all();
    }
    // Shows the count until the builder is done (the main thread, after its own step).
    void ShowUntilDone() {
        std::unique_lock<std::mutex> lock(oLock);
        while (!bDone) {
            // No heading appears before the first work is reported, so a run whose indexes are all
            // up to date shows nothing here.
            if (iDone > 0) {
                if (!pDisplay) pDisplay = std::make_unique<ProgressDisplay>(kHeading, ProgressDisplay::Count, 1);
                pDisplay->Show(iDone);
            }
            // Waiting gives up the lock, which lets Add go on counting. It ends after 200 ms to
            // refresh the count, or at once on Done; the loop tests bDone again, so a spurious
            // wake does no harm.
            oChanged.wait_for(lock, std::chrono::milliseconds(200));
        }
    }
    // Called once no thread adds any more. A count of 0 leaves the console untouched, without
    // heading or total.
    void Final() {
        std::lock_guard<std::mutex> lock(oLock);
        if (iDone == 0) return;
        // The display may not exist yet: when the builder is done before ShowUntilDone is entered,
        // that loop does not run once, and the total is the first thing shown.
        if (!pDisplay) pDisplay = std::make_unique<ProgressDisplay>(kHeading, ProgressDisplay::Count, 1);
        pDisplay->Final(iDone);
    }

  private:
    static constexpr const char* kHeading = "Creating grid indexes (shapes and columns):";
    bool bShownByThreads;
    std::mutex oLock;
    std::condition_variable oChanged;
    long iDone = 0;
    bool bDone = false;
    std::unique_ptr<ProgressDisplay> pDisplay;
};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers of the temporary spec

void RemoveFirstListItem(IniSection& section, const std::string& key) {
    // "A,B,C" becomes "B,C". A missing key is passed over, and a value without a comma, a single
    // item, is left as it is.
    IniEntry* entry = section.FindEntry(key);
    if (!entry) return;
    const std::string value = entry->Value();
    const size_t comma = value.find(',');
    if (comma != std::string::npos) section.SetString(key, value.substr(comma + 1));
}

// A missing key is not created: a list that the spec leaves out stays left out, instead of turning
// up with a lone item that belongs to a later field.
void AppendToEntry(IniSection& section, const std::string& key, const std::string& text) {
    IniEntry* entry = section.FindEntry(key);
    if (entry) section.SetString(key, entry->Value() + text);
}

// Works in place, so the text must be writable and must outlive the two pointers. "a|b|c|d" gives
// "a", "b" and "c"; "a|b" gives "a", "b" and an empty third.
void SplitThreeFields(char* text, char delimiter, char*& second, char*& third) {
    char* end = text + strlen(text);
    // Both start at the closing NUL, so a field that is not there reads as an empty string and
    // callers need no null test.
    second = third = end;
    char* at = strchr(text, delimiter);
    if (!at) return;
    *at = 0;
    second = at + 1;
    at = strchr(second, delimiter);
    if (!at) return;
    *at = 0;
    third = at + 1;
    // A third delimiter ends the third field; whatever follows it is dropped.
    at = strchr(third, delimiter);
    if (at) *at = 0;
}

bool CompareFilterValue(const std::string& value, const std::string& filterValue, int op) {
    if (value.empty()) return op != FilterOperator_Equal && op != FilterOperator_NotEqual;
    // Numbers are compared as text too: "9" is greater than "10", because the character 9 comes
    // after 1.
    const int order = strcasecmp(value.c_str(), filterValue.c_str());
    switch (op) {
        case FilterOperator_Equal: return order == 0;
        case FilterOperator_NotEqual: return order != 0;
        case FilterOperator_Less: return order < 0;
        case FilterOperator_Greater: return order > 0;
        case FilterOperator_LessOrEqual: return order <= 0;
        case FilterOperator_GreaterOrEqual: return order >= 0;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Steps 2 and 3

int ExtractDbfCorrelationFile(const CorrelationFileSpec& c) {
    // Without dBASE files the text file at Path is itself the input, so it must not be opened for
    // writing, which would empty it.
    if (c.DbfFiles.empty()) return 0;
    FILE* out = fopen(c.Path, "w");
    if (!out) {
        fprintf(stderr, "\nCannot open %s: %s\n", c.Path, strerror(errno));
        return -1;
    }
    // Closes the file on each early return below.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(out, fclose);
    const char delimiter = c.Delimiter ? c.Delimiter : '\t';
    if (c.FieldNamesOnFirstLine) {
        for (size_t i = 0; i < c.FieldNames.size(); ++i)
            fprintf(out, "%s%s", i ? std::string(1, delimiter).c_str() : "", c.FieldNames[i].c_str());
        fputc('\n', out);
    }
    // The records of all the files go one after another into the single text file, under the one
    // heading line written above. The files therefore need the same fields in the same order.
    for (const std::string& path : c.DbfFiles) {
        DbfFileReader dbf;
        std::string error;
        if (int rc = dbf.Open(path, error, OpenPafType_Disk)) {
            fprintf(stderr, "Error %d in opening file %s.\n%s\n", rc, path.c_str(), error.c_str());
            return rc;
        }
        std::string text;
        // Records and fields are numbered from 0 here and from 1 in the messages.
        for (int r = 0; r < dbf.RecordCount(); ++r) {
            if (dbf.IsDeleted(r)) continue;
            for (int f = 0; f < dbf.FieldCount(); ++f) {
                if (int rc = dbf.ReadStringAttribute(r, f, text)) {
                    fprintf(stderr, "Error %d in reading. Recno=%d. Field=%d\n", rc, r + 1, f + 1);
                    return rc;
                }
                // The text file cannot hold its own delimiter or a line end inside a value.
                if (text.find_first_of(std::string(1, delimiter) + "\r\n") != std::string::npos) {
                    fprintf(stderr, "\nDBF file %s, record %d, field %d: a value holds the delimiter or a line end\n",
                            path.c_str(), r + 1, f + 1);
                    return ERR_SHAPEEXTRACT_DELIMITER;
                }
                if (f) fputc(delimiter, out);
                fputs(text.c_str(), out);
            }
            fputc('\n', out);
        }
    }
    // CloseOutput takes over the closing here; if the guard still held the file, it would be
    // closed a second time on return.
    out = closer.release();
    // The single writes above are not checked, so this result is what decides whether the text
    // counts as written.
    if (CloseOutput(out) != 0) {
        fprintf(stderr, "\nCannot write %s\n", c.Path);
        return -1;
    }
    return 0;
}

int CollectCorrelationFilterValues(const ShapeFileToGifSpec& spec, int i, CreateGridOnShapeOptions& options) {
    const ShapeFileSpec& section = spec.ShapeFiles[static_cast<size_t>(i)];
    // Cleared before any return, so values of an earlier use of the options cannot leak into this
    // section.
    options.oAcceptedValues.clear();
    // An empty selection field stands for no filter at all. That differs from filters that no line
    // passes, where the field is set and the accepted values are empty.
    if (section.Filters.empty()) {
        options.sSelectionField.clear();
        return 0;
    }
    // File numbers start at 1, so the lookup below takes one off. The filters are combined on one
    // and the same line, which is why they must all name one file.
    const int f = section.Filters[0].FileNumber;
    for (const AttributeFilter& filter : section.Filters)
        if (filter.FileNumber != f) {
            fprintf(stderr, "Currenly all correlation file filters need to be on the same file\n");
            return -1;
        }
    if (f < 1 || f > static_cast<int>(spec.CorrelationFiles.size())) {
        fprintf(stderr, "System error. Correlation file number = %d\n", f);
        return -1;
    }
    const CorrelationFileSpec& c = spec.CorrelationFiles[static_cast<size_t>(f) - 1];
    // This is the text that ExtractDbfCorrelationFile writes when the correlation comes from dBASE
    // files, so step 2 has to be finished before step 3 gets here.
    FILE* file = fopen(c.Path, "r");
    if (!file) {
        fprintf(stderr, "Error in opening correlation file '%s'\n", c.Path);
        return -1;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, fclose);
    std::string line;
    // The heading line is read away, or it would be tested as data and could add a column name to
    // the accepted values.
    if (c.FieldNamesOnFirstLine) ReadWholeLine(file, line);
    // Checked before it is used as an index into the section's field names.
    if (c.ShapeJoinFieldNumber < 0 || c.ShapeJoinFieldNumber >= static_cast<int>(section.FieldNames.size())) {
        fprintf(stderr, "Invalid join field number: %d\n", c.ShapeJoinFieldNumber);
        return -1;
    }
    options.sSelectionField = section.FieldNames[static_cast<size_t>(c.ShapeJoinFieldNumber)];
    // The join must point back to this very section; otherwise the accepted values would be
    // matched against an attribute of other shapes.
    if (c.JoinShapeFileNumber != i) {
        fprintf(stderr, "Correlation file join mismatch\n");
        return -1;
    }
    char text[256];
    while (ReadWholeLine(file, line)) {
        bool pass = true;
        // A line passes only when every filter holds. GetField is given field numbers from 1 while
        // the spec keeps them from 0, hence the added one. A line too short to have the field
        // fails the filter.
        for (const AttributeFilter& filter : section.Filters) {
            if (!c.GetField(line.c_str(), filter.FieldNumber + 1, text, 255) ||
                !CompareFilterValue(text, filter.Value, filter.Operator)) {
                pass = false;
                break;
            }
        }
        if (pass && c.GetField(line.c_str(), c.JoinFieldNumber + 1, text, 255)) options.oAcceptedValues.insert(text);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Step 5

int WriteShapeGifSpec(const ShapeFileToGifSpec& spec, const std::string& specPath, const std::string& tempSpecPath,
                      const std::string& extractPath, int maximumCount) {
    // Stays 0 when there is no count field, and is then not used.
    int digits = 0;
    if (!spec.CountField.empty()) {
        // The maximum is known only in the run that did the counting. Step 5 on its own starts
        // with 0, so the width of the count column has to be asked for.
        if (maximumCount != 0) {
            digits = DecimalDigits(maximumCount);
        } else {
            char answer[PATH_MAX];
            fprintf(stderr, "How many digits does the maximum count have ? ");
            if (!ReadAnswer(answer, sizeof answer)) {
                // No answer: nothing to build from.
                fprintf(stderr, "\nNo number of digits given\n");
                return ERR_SHAPEGIF_NO_DIGITS;
            }
            digits = atoi(answer);
            // Text that is not a number reads as 0 and is refused here. Ten digits hold the
            // largest 32-bit count, 2147483647.
            if (digits < 1 || digits > 10) {
                fprintf(stderr, "\nInvalid number of digits: %s\n", answer);
                return ERR_SHAPEGIF_NO_DIGITS;
            }
        }
    }
    IniFile ini;
    ini.MoveChangedKeysToEnd = false;
    std::string error;
    // Starts from the user's whole spec, so that settings not touched below reach the GIF build
    // unchanged. The result goes to another path, and the user's file is not altered.
    if (int rc = ini.Read(specPath.c_str(), &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    ini.DeleteSection("ShapeFileToGif");
    ini.DeleteSection("ShapeFile");
    // Numbered sections are taken from 1 up to the first number that is missing: with ShapeFile1,
    // ShapeFile2 and ShapeFile4, the last one stays.
    for (int n = 1; ini.FindSection("ShapeFile" + std::to_string(n)); ++n) ini.DeleteSection("ShapeFile" + std::to_string(n));
    if (IniSection* g = ini.FindSection("GeographicalCodeFile")) {
        g->SetString("Path", extractPath);
        // 124 is the character code of "|", which is why a value holding "|" is refused when the
        // extract is made.
        g->SetInt("Delimiter", 124);
        g->SetInt("QuoteChar", 0);
        g->SetBool("FieldNamesOnFirstLine", true);
        g->SetBool("FileAlreadySorted", true);
        g->DeleteEntry("PrimaryKeyField");
        static const char* const kLists[] = {"FieldNames",         "FieldSizes",   "FieldGroupings",
                                             "AggregateFunctions", "AllowDumpLevels", "AggregateParameters",
                                             "FieldTypes",         "FieldPrecisions", "FieldWidthParams",
                                             "CreateList",         "OutputFieldNames"};
        // The lists run in parallel, one item per field. When the primary key's entry goes, its
        // leading item must go from each list, or names, sizes and types would no longer line up.
        if (spec.Gif.PrimaryKeyField)
            for (const char* key : kLists) RemoveFirstListItem(*g, key);
        // The count becomes one more field at the end. With CountField MB_CODE and a maximum of
        // 1234, the names gain "MB_CODE_Count", the sizes and widths gain 4, and the type is Int.
        if (!spec.CountField.empty()) {
            const std::string d = std::to_string(digits);
            AppendToEntry(*g, "FieldNames", "," + spec.CountField + "_Count");
            AppendToEntry(*g, "FieldSizes", "," + d);
            AppendToEntry(*g, "FieldWidthParams", "," + d);
            AppendToEntry(*g, "FieldTypes", ",Int");
            // These lists get an empty item, only to keep them as long as the list of names.
            for (const char* key : {"AggregateFunctions", "AllowDumpLevels", "AggregateParameters", "FieldPrecisions",
                                    "CreateList", "OutputFieldNames"})
                AppendToEntry(*g, key, ",");
            // The count gets a grouping number of its own, one above the largest in use: "1,1,2"
            // becomes "1,1,2,3". An empty item reads as 0.
            if (IniEntry* groupings = g->FindEntry("FieldGroupings")) {
                int largest = 0;
                const std::string value = groupings->Value();
                for (size_t start = 0;;) {
                    const size_t comma = value.find(',', start);
                    // At the last item comma is npos, and the huge length that results is cut by
                    // substr to the end of the text.
                    largest = std::max(largest, atoi(value.substr(start, comma - start).c_str()));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
                AppendToEntry(*g, "FieldGroupings", "," + std::to_string(largest + 1));
            }
        }
    }
    if (int rc = ini.Write(tempSpecPath.c_str(), &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The run

int ShapeFilesToGif(const std::string& specPath, int step) {
    ShapeFileToGifSpec spec;
    int maximumCount = 0;
    // The spec's bare name keeps the working files of different specs apart: "sets/Shapes.ini"
    // gives "tmp/Shapes_Tmp.ini" and "tmp/Shapes_ShpExtract.txt".
    const std::string base = QZ_Path(QZ_Path(specPath).ExtractFileName()).RemoveExtension().String();
    // Has to come first: the extract, the temporary spec and the coordinates are all written below
    // this directory.
    if (!MakeDirectory("tmp")) return -31;
    WriteLog("Begin creating GIF from shape file. " + specPath);
    const std::string tempSpec = "tmp/" + base + "_Tmp.ini";
    const std::string extract = "tmp/" + base + "_ShpExtract.txt";
    if (int rc = spec.Read(specPath.c_str())) return rc;

    // The two forms of coordinate file have different names, so a change of DumpCodeLatLong does
    // not pick up a kept file of the other form.
    const std::string name = spec.DumpCodeLatLong ? "ExtractedLatLongMerged6.bin" : "ExtractedLatLong6.bin";
    // Arf is put directly in front of the name, so it must bring its own closing separator.
    const std::string kept = spec.Gif.Arf + name;
    // A kept file is used as it stands, and step 1 then has nothing to do. Deleting it makes the
    // next run extract the coordinates again.
    const bool extracted = FileExists(kept);
    std::string latLong = extracted ? kept : "tmp/" + name;

    // Steps 2 and 3 (the correlation files as text, the shape indexes) need
    // nothing of step 1: in a whole run they go side by side with it when
    // they write nothing to the console (no square index is built). The
    // extract and the temporary spec of an earlier run, rewritten by this
    // one, are removed meanwhile: truncating them later would wait for their
    // pages still being written out.
    auto indexes = [&](GridProgress& progress) -> int {
        // Step 2 goes before step 3 because the section filters read the text files written here.
        if (step == 0 || step == 2)
            for (const CorrelationFileSpec& c : spec.CorrelationFiles)
                if (int rc = ExtractDbfCorrelationFile(c)) return rc;
        if (step == 0 || step == 3) {
            for (size_t i = 0; i < spec.ShapeFiles.size(); ++i) {
                const ShapeFileSpec& s = spec.ShapeFiles[i];
                CreateGridOnShapeOptions options;
                options.iPrecision = static_cast<int>(s.IndexCreationPrecision);
                options.bOneMoreByte = s.MoreBytesPerShape;
                options.sFilter = s.GridFilter;
                // Done for each section before its files are looked at, so a bad filter or join
                // stops the run even when the indexes are up to date.
                if (int rc = CollectCorrelationFilterValues(spec, static_cast<int>(i), options)) return rc;
                std::vector<std::string> grids;
                for (const std::string& path : s.Paths) {
                    if (s.HashIndex) {
                        // Square indexes are made at once, one file after another and without a
                        // date test; only grid indexes are collected for the threads.
                        if (int rc = CreateShapeFileHashIndexForFile(path)) return rc;
                        continue;
                    }
                    const std::string stem = QZ_Path(path).RemoveExtension().String();
                    const std::string gos = stem + ".gos", shp = stem + ".shp";
                    // Built when asked for, when missing, or when older than the shapes; equal
                    // times leave it alone. Precision and filter are not compared, so a change to
                    // them takes effect through Reindex.
                    if (s.Reindex || !FileExists(gos) ||
                        GetFileModificationTime(gos.c_str()) < GetFileModificationTime(shp.c_str()))
                        grids.push_back(path);
                }
                if (int rc = CreateGridIndexes(grids, options, [&progress](long n) { progress.Add(n); })) return rc;
            }
        }
        return 0;
    };
    const bool extracting = (step == 0 || step == 1) && !extracted;
    bool quiet = true;
    for (const ShapeFileSpec& s : spec.ShapeFiles) quiet = quiet && !s.HashIndex;
    int indexed = 0;
    std::thread beside;
    // Declared outside the thread, which refers to them along with the lambda, the spec and the
    // paths. It must be joined before this function returns by any way.
    GridProgress besideProgress(false), ownProgress(true);
    if (extracting && step == 0 && quiet) {
        try {
            beside = std::thread([&] {
                // Written by the thread and read by the main thread only after the join, so it
                // needs no lock.
                indexed = indexes(besideProgress);
                std::remove(extract.c_str());
                std::remove(tempSpec.c_str());
                // Called whatever code came back; without it the main thread would stay in
                // ShowUntilDone for good.
                besideProgress.Done();
            });
        } catch (const std::system_error&) {
            // no thread to spare: the indexes are made after the extract
        }
    }
    if (extracting) {
        const std::string gif = spec.Gif.Arf + "LatLong";
        const char* group = "Latitude+Longitude+Reliability";
        const int rc = spec.DumpCodeLatLong ? ExtractGifBinaryMerged(gif, group, latLong)
                                            : ExtractPointCoordinates(gif, group, latLong);
        if (rc) {
            // Destroying a thread that is still joinable ends the program, so a failed extract
            // waits for the indexes first. The extract's code is the one returned.
            if (beside.joinable()) beside.join();
            return rc;
        }
        // Moved only once it is complete, so a broken extract is not taken for a kept one by a
        // later run. If the move fails, this run goes on with the file in tmp.
        if (rename(latLong.c_str(), kept.c_str()) == 0) {
            WriteLog("Extracted file move to " + kept);
            latLong = kept;
        }
    }
    if (beside.joinable()) {
        besideProgress.ShowUntilDone();
        beside.join();
        besideProgress.Final();
    } else {
        // Also the way for single steps, for a kept coordinate file, and when no thread could be
        // started. For steps 1, 4, 5 and 6 the lambda does nothing and gives 0.
        indexed = indexes(ownProgress);
        ownProgress.Final();
    }
    // Tested once both ways have come together, and before the extract, which searches the points
    // through these indexes.
    if (indexed) return indexed;
    if (step == 0 || step == 4) {
        if (int rc = ExtractShapeAttributes(spec, latLong, extract)) return rc;
        // Counting is a second pass over the finished extract, and it sets the maximum that step 5
        // turns into a column width.
        if (spec.CountFieldNumber != 0)
            if (int rc = AddCountsToExtract(spec, extract, maximumCount)) return rc;
        // Run alone, step 4 shows the maximum so that the user can answer the digits question of a
        // later step 5; the number itself is not kept between runs.
        if (step != 0) {
            printf("Maximum Count value: %d (%d digits)\n", maximumCount, DecimalDigits(maximumCount));
            fflush(stdout);
        }
    }
    // The geocode file with its indexes and grammar, and the point-in-shape
    // grammars, are put in place together when all of them are whole.
    OutputStage::Hold hold;
    // Gathers the building steps so that each of their early returns passes through hold.End with
    // its code.
    auto finish = [&]() -> int {
        if (step == 0 || step == 5) {
            if (int rc = WriteShapeGifSpec(spec, specPath, tempSpec, extract, maximumCount)) return rc;
            // BuildGifBatch takes a list of spec names in the manner of argv, here a list of one.
            char* specs[1] = {const_cast<char*>(tempSpec.c_str())};
            if (int rc = BuildGifBatch(1, specs)) return rc;
        }
        if (step == 0 || step == 6)
            if (int rc = GeneratePointInShapeGrammars(spec, base)) return rc;
        // Part of the whole run only. It comes inside the hold, so a failure here also counts as a
        // failure of the files built above.
        if (spec.ListShapesNotInArf && step == 0) {
            std::string error;
            if (int rc = ListShapesNotInArf(specPath, "tmp/" + base + "_NotInArf.txt", false, error)) {
                WriteLog(error);
                return rc;
            }
        }
        return 0;
    };
    if (int rc = finish()) return hold.End(rc);
    // Putting the finished files in place can fail by itself, after every step has succeeded; that
    // has its own code.
    if (hold.End(0) != 0) return -65;
    WriteLog("End creating GIF from shape file. " + specPath);
    return 0;
}

// The first argument is the spec's path, and step 0 runs the whole chain.
int ShapeFilesToGifJob(int, char** arguments) { return ShapeFilesToGif(arguments[0], 0); }

void RegisterShapeJobs() {
    RegisterCommandLineJob("--shapefiles-to-gif", ShapeFilesToGifJob);
    RegisterCommandLineJob("--add-fictitious-points", AddFictitiousPointsJob);
    RegisterMenuJob(14, [](const char*) { return ShapeFileMenu(); });
    // Hands the menu to the GIF menu, whose item 13 opens it, so the same steps can be reached
    // from both menus.
    SetGifFromShapeFilesMenu(GifFromShapeFileMenu);
}
