// Step 6 of the PAF formatter: BORDERING_LOCALITY.DAT becomes Border.cdb, for
// every locality record number the sorted record numbers of the localities
// that border it.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/PafWorkIndexes.h"
#include "builder/paf/RawLineReader.h"
#include "builder/paf/RawPafRecords.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"

inline constexpr int ERR_BORDER_TOO_MANY_LOCALITIES = -15;

// Border.cdb consists of a four-byte header, one starting position plus one end position per
// locality, and then the bordering record numbers. The raw file gives locality identifiers, so
// each is first translated to a record number through the work index. An identifier that is not
// found costs its line, not the whole run.
int CreateBorderFile(PafFormatSettings& settings) {
    const int width = settings.LocalityNumberWidth();
    LocalityIdWorkIndex index;
    if (int code = OpenWorkIndex(index)) return code;
    FILE *raw = nullptr, *out = nullptr, *errors = nullptr;
    // Skips files that were not opened, so the same call serves whichever of the three openings
    // fails.
    auto closeAll = [&] {
        for (FILE* f : {raw, out, errors})
            if (f) fclose(f);
        raw = out = errors = nullptr;
    };
    if (!OpenFile(raw, settings.BorderFile.c_str(), "r") || !OpenFile(out, "Border.cdb", "wb") ||
        !OpenFile(errors, "tmp/BorderLocalitiesIdErrors.txt", "w")) {
        closeAll();
        return -1;
    }
    // The size estimate also caps the accepted entries, so it bounds the largest position. That
    // fixes the position width before any line is read: 1500000 bytes give 20000 and two bytes,
    // 7500000 give 100000 and three.
    const int64_t capacity = GetFileSize(settings.BorderFile.c_str()) / 75;
    const int positionWidth = capacity < 65534 ? 2 : 3;
    const int64_t localities = index.RecordCount();
    // Record numbers of each stored line: the locality, then its bordering locality.
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    try {
        entries.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory\n");
        closeAll();
        return -13;
    }

    auto lookup = [&](int id, uint32_t& number) {
        unsigned char key[4];
        WriteLittleEndian32(key, static_cast<uint32_t>(id));
        int64_t position = 0;
        if (index.IsOpen() && index.Find(key, number, position, DbIndex::find_exact) == 0) return true;
        fprintf(stderr, "\nLocality Id missing: (%d) %ld\n", static_cast<int>(entries.size()), static_cast<long>(id));
        fprintf(errors, "%ld\n", static_cast<long>(id));
        return false;
    };
    RawLineReader lines(raw, settings.BorderFile);
    {
        ProgressDisplay progress("Processing border localities:         ");
        char* line;
        size_t length;
        while (lines.Next(line, length)) {
            RawBorderRec r;
            if (int code = r.ReadRaw(line)) {
                WriteErrorLog(StringPrintf("Line %ld of '%s' refused (%d): %s", lines.LineNumber(),
                                           settings.BorderFile.c_str(), code, line));
                closeAll();
                return code;
            }
            uint32_t border = 0, locality = 0;
            // The second lookup is not made when the first fails, so a line reports at most one
            // missing identifier.
            if (!lookup(r.BorderLocalityId, border) || !lookup(r.LocalityId, locality)) continue;
            // Going past the reserved count could outgrow the chosen position width. Reading stops
            // here, and the file is built from the entries collected so far.
            if (static_cast<int64_t>(entries.size()) >= capacity) {
                WriteErrorLog("More border localities than counted for");
                break;
            }
            entries.push_back({locality, border});
            progress.Show(static_cast<long>(entries.size()));
        }
        progress.Final(static_cast<long>(entries.size()));
    }
    if (int code = lines.Code()) {
        closeAll();
        return code;
    }
    fclose(raw);
    raw = nullptr;
    if (int code = CloseOutput(errors)) {
        closeAll();
        return code;
    }
    index.Close();
    fprintf(stderr, "Exporting border localities file...");
    // Ordering by locality first puts the neighbours of one locality together, which the position
    // table needs; within it they are ascending. Repeated pairs are kept.
    std::sort(entries.begin(), entries.end());

    const long maximum = width == 2 ? 65535 : 16777215;
    if (localities > maximum) {
        // The header cannot hold the count: the file would be read wrongly.
        WriteErrorLog("Too many localities for Border File");
        closeAll();
        remove("Border.cdb");
        return ERR_BORDER_TOO_MANY_LOCALITIES;
    }
    bool ok = WriteBigEndianNumber(out, localities, width) && WriteBigEndianNumber(out, positionWidth, 1);
    // The extra zero byte makes the header four bytes for width 2 as well: 2 + 1 + 1 against 3 +
    // 1.
    if (width == 2) ok = ok && WriteBigEndianNumber(out, 0, 1);
    size_t j = 0;
    ok = ok && WriteBigEndianNumber(out, 0, positionWidth);
    // Writes where the entries of locality k end, which is also where those of k + 1 begin. For
    // the pairs (1,2), (1,3) and (3,1) with three localities the positions are 0, 2, 2 and 3, so
    // locality 2 has an empty range.
    for (int64_t k = 1; ok && k <= localities; ++k) {
        while (j < entries.size() && entries[j].first == k) ++j;
        ok = WriteBigEndianNumber(out, static_cast<long long>(j), positionWidth);
    }
    for (size_t i = 0; ok && i < entries.size(); ++i)
        ok = WriteBigEndianNumber(out, entries[i].second, width);
    if (!ok) {
        closeAll();
        WriteErrorLog("File write failed");
        return 517;
    }
    if (int code = CloseOutput(out)) return code;
    fprintf(stderr, "Done");
    WriteLog(StringPrintf("\"%s\" created. %d records.", "Border.cdb", static_cast<int>(entries.size())));
    DeleteTempFile("tmp/Locality.in3", settings.Interactive != 0);
    return 0;
}
