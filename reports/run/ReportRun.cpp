/*
 * Runs a whole reporting job, from checking the specification to replacing the data file with its
 * sorted version. CreateReports settles the output folder, checks what Run depends on and turns a
 * failure into error text. Run reads the data file once, counting each record and, when sorting is
 * wanted, copying its line to a temporary file chosen by BSP or state. Only after a complete
 * reading does it calculate the manifest, sort and write the reports. The data file is replaced
 * last, so an earlier failure leaves it as it was.
 */
#include "reports/run/ReportRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/Portability.h"
#include "common/files/ReplacingFile.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

namespace {

// Sizes the file table and bounds its loops, so kTempUncounted has to remain the highest temporary
// file number.
constexpr int kTempFiles = kTempUncounted + 1;

// The run's temporary files live in a private folder inside the output
// directory, removed with everything in it when the run ends, on every path.
class TempFolder {
  public:
    ~TempFolder() {
        // The files are closed before they are removed. Names that were never created, or were
        // renamed away, simply fail to be removed, and that is ignored. An empty sDir means no
        // folder was made.
        CloseAll();
        if (sDir.empty()) return;
        char name[PATH_MAX + 32];  // the folder (under PATH_MAX, and "tansy.XXXXXX/") and "NN.tmp"
        for (int n = 0; n < kTempFiles; ++n) std::remove(MakeTempFileName(name, n, sDir.c_str()));
        rmdir(sDir.c_str());
    }
    // Makes the folder; false with errno set.
    bool Make(const std::string& outputDirectory) {
        std::string pattern = outputDirectory + "tansy.XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs a writable copy with
        // its terminating zero.
        std::unique_ptr<char[]> text(new char[pattern.size() + 1]);
        std::memcpy(text.get(), pattern.c_str(), pattern.size() + 1);
        if (!mkdtemp(text.get())) return false;
        sDir = std::string(text.get()) + "/";
        return true;
    }
    // Creates temporary file n for writing; false with its name in detail.
    bool Create(int n, char* detail) {
        char name[PATH_MAX + 32];  // the folder (under PATH_MAX, and "tansy.XXXXXX/") and "NN.tmp"
        MakeTempFileName(name, n, sDir.c_str());
        pFiles[n] = std::fopen(name, "wb");
        if (pFiles[n]) return true;
        if (detail) SetText(detail, 255, name);
        return false;
    }
    void Write(int n, const char* line, size_t length) {
        // Run calls this for every line, sorting or not; a file that was not created takes
        // nothing. Write errors are not checked here: they stay with the stream until CloseAll
        // looks.
        if (!pFiles[n]) return;
        std::fwrite(line, 1, length, pFiles[n]);
        std::putc('\n', pFiles[n]);
    }
    // Closes the files: 0, or 11110 with the first failing name in detail.
    int CloseAll(char* detail = nullptr) {
        int rc = 0;
        for (int n = 0; n < kTempFiles; ++n) {
            if (!pFiles[n]) continue;
            // Asked before fclose, which ends the stream and its error flag; fclose can fail in
            // its own right when it flushes the last data. The loop goes on after a failure so
            // that no file stays open.
            bool failed = std::ferror(pFiles[n]) != 0;
            failed = std::fclose(pFiles[n]) != 0 || failed;
            pFiles[n] = nullptr;
            if (failed && rc == 0) {
                rc = ERR_RAZIVAROZU_WRITE_FILE;
                char name[PATH_MAX + 32];  // the folder (under PATH_MAX, and "tansy.XXXXXX/") and "NN.tmp"
                if (detail) SetText(detail, 255, MakeTempFileName(name, n, sDir.c_str()));
            }
        }
        return rc;
    }
    const std::string& Dir() const { return sDir; }

  private:
    std::string sDir;
    FILE* pFiles[kTempFiles] = {};
};

// Reads the data file a line at a time, each at most a given length.
class LineReader {
  public:
    enum Result { kLine, kEnd, kTooLong, kError };
    explicit LineReader(FILE* file) : pFile(file) {}

    // Returns the line without its newline. With a limit of 3, "abc" is accepted and "abcd" gives
    // kTooLong, with the rest of that line still unread.
    Result Next(std::string& line, size_t most) {
        line.clear();
        int c;
        // Tells a last line without a newline, which is still returned as a line, from the true
        // end of the file.
        bool any = false;
        while ((c = getc_unlocked(pFile)) != EOF) {
            any = true;
            if (c == '\n') return kLine;
            if (line.size() == most) return kTooLong;
            line += (char)c;
        }
        if (std::ferror(pFile)) return kError;
        return any ? kLine : kEnd;
    }
    // Passes over one line, however long.
    void Skip() {
        int c;
        while ((c = getc_unlocked(pFile)) != EOF && c != '\n') {
        }
    }

  private:
    FILE* pFile;
};

// The leading decimal number of a field (leading blanks and a sign allowed);
// false when it holds none.
bool LeadingNumber(const char* text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    // strtol leaves end at the start when it finds no digits. Text after the number is accepted,
    // so "12abc" gives 12.
    return end != text;
}

// Puts the resorted file in place of the data file in one rename (a copy
// beside it, renamed, when the two lie on different file systems); the data
// file stays as it was when that fails. Its permissions carry over.
bool ReplaceDataFile(const std::string& sorted, const char* dataPath) {
    struct stat st;
    bool haveMode = stat(dataPath, &st) == 0;
    // Set before the rename, so the data file never appears under its name with the permissions of
    // the temporary file.
    if (haveMode) chmod(sorted.c_str(), st.st_mode & 07777);
    if (std::rename(sorted.c_str(), dataPath) == 0) return true;
    // Only a move across file systems is worth retrying as a copy; any other error would stand.
    if (errno != EXDEV) return false;
    FILE* in = std::fopen(sorted.c_str(), "rb");
    if (!in) return false;
    ReplacingFile out;
    bool ok = out.Open(dataPath);
    if (ok && haveMode) fchmod(fileno(out.f()), st.st_mode & 07777);
    char buffer[65536];
    size_t got;
    while (ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, got, out.f()) == got;
    // A short read may be an error and not the end, and a partial copy must not be committed.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return ok && out.Commit();
}

// Puts the detail on a second line when name, newline and detail fit in 254 characters; otherwise
// the name stands alone. A 20-character name leaves room for 233 characters of detail.
void FillErrorText(char* errorText, int code, const char* detail) {
    if (!errorText || code == 0) return;
    char name[48];
    LookupReportError(code, name);
    size_t nameLength = std::strlen(name), detailLength = std::strlen(detail);
    if (nameLength && detailLength && nameLength + detailLength + 1 <= 254)
        SetText(errorText, 255, (std::string(name) + "\n" + detail).c_str());
    else
        SetText(errorText, 255, name);
}

// bsp is indexed by BSP number, leaving entry 0 unused, and unbarcoded by state number. total
// counts the records that were read, so empty and invalid lines are not in it.
struct Counts {
    uint64_t bsp[55] = {};
    uint64_t unbarcoded[8] = {};
    uint64_t total = 0, notMatched = 0, matched = 0, amended = 0, preCleaned = 0, manuallyAmended = 0;
};

// Relies on CreateReports for a record length of at least 1 and an existing DPID field. On failure
// it returns a code, with the file or folder concerned in detail where there is one.
int Run(const RaziVarozuSpec& spec, const std::string& outputDirectory, char* detail, ReportProgress progress) {
    const auto& sort = spec.FileProcessing;
    const bool sorting = sort.SortByBsp || sort.SortIntoBdt || sort.SortIntoStates;
    const int lodgement = LodgementState(spec);
    const int dpid = spec.FieldOrNone(spec.DpidField);
    const int bspField = spec.FieldOrNone(spec.BspField);
    const int stateField = spec.FieldOrNone(spec.StateField);
    const int amendedField = spec.FieldOrNone(spec.AmendedField);
    // Gives -1 for a field the specification does not have, so the field index has to be tested
    // before the offset is used.
    auto offset = [&spec](int index) { return index >= 0 ? spec.FieldList[index].Offset : -1; };

    std::unique_ptr<char[]> record(new (std::nothrow) char[(size_t)spec.RecordLength + 1]);
    std::string line, parsed;
    if (!record) return ERR_RAZIVAROZU_OUTOFMEMORY;
    try {
        line.reserve(2 * (size_t)spec.RecordLength);
    } catch (const std::bad_alloc&) {
        return ERR_RAZIVAROZU_OUTOFMEMORY;
    }
    // For a record length of 100, lines of up to 199 characters are read. That stays within the
    // reserve above, so reading a line does not have to allocate.
    const size_t longest = 2 * (size_t)spec.RecordLength - 1;

    FILE* data = std::fopen(spec.ExpandedPath, "rb");
    if (!data) {
        SetText(detail, 255, spec.ExpandedPath);
        return ERR_RAZIVAROZU_OPEN_FILE;
    }
    LineReader reader(data);
    if (spec.FieldNamesOnFirstLine) reader.Skip();

    // Declared here so that its destructor clears the folder on every return below.
    TempFolder temp;
    if (sorting) {
        if (!temp.Make(outputDirectory)) {
            std::fclose(data);
            SetText(detail, 255, (outputDirectory + "tansy.XXXXXX").c_str());
            return ERR_RAZIVAROZU_OPEN_SORT_FILE;
        }
        for (int n = 0; n < kTempFiles; ++n) {
            // kTempResort is not a target for input lines; it names the sorted file that replaces
            // the data file at the end. Uncounted lines matter only when the data file itself is
            // rewritten, so otherwise they have no file.
            if (n == kTempResort || (n == kTempUncounted && !sort.SortByBsp)) continue;
            if (!temp.Create(n, detail)) {
                std::fclose(data);
                return ERR_RAZIVAROZU_OPEN_SORT_FILE;
            }
        }
    }

    Counts counts;
    int rc = 0;
    for (uint64_t lineNumber = spec.FieldNamesOnFirstLine ? 2 : 1;; ++lineNumber) {
        LineReader::Result got = reader.Next(line, longest);
        if (got == LineReader::kEnd) break;
        if (got == LineReader::kError) {
            SetText(detail, 255, spec.ExpandedPath);
            rc = ERR_RAZIVAROZU_READ_FILE;
            break;
        }
        if (got == LineReader::kTooLong) {
            // Never taken as the end of the file: the reports would cover only part of it.
            std::string text = "line " + std::to_string(lineNumber) + " of " + spec.ExpandedPath +
                               " is longer than " + std::to_string(longest) + " characters";
            SetText(detail, 255, text.c_str());
            rc = ERR_RAZIVAROZU_READ_FILE;
            break;
        }
        // The fields are read without a carriage return before the line end; the line is copied as it came.
        parsed.assign(line.c_str());
        if (!parsed.empty() && parsed.back() == '\r') parsed.pop_back();
        // Empty and invalid lines are left out of the counts but kept for the sorted data file,
        // which would otherwise lose them.
        if (parsed.empty()) {
            temp.Write(kTempUncounted, line.data(), line.size());
            continue;
        }
        int read = spec.ReadRecord(record.get(), parsed.c_str());
        if (read == ERR_READRECORD_INVALID_RECORD) {
            temp.Write(kTempUncounted, line.data(), line.size());
            continue;
        }
        // Any other code from ReadRecord ends the run, since it does not concern this one line
        // alone.
        if (read != 0) {
            rc = read;
            break;
        }
        ++counts.total;
        const char* dpidText = record.get() + offset(dpid);
        // A record with a DPID counts as barcoded, one without as unbarcoded.
        if (dpidText[0]) {
            long bsp = 0;
            // BSP 1 goes to file 0, BSP 2 to file 1 and so on. A DPID without a usable BSP still
            // counts in total, but its line goes to the uncounted file and no BSP figure includes
            // it.
            if (bspField >= 0 && LeadingNumber(record.get() + offset(bspField), bsp) && bsp >= 1 && bsp <= kBspCount) {
                ++counts.bsp[bsp];
                temp.Write((int)bsp - 1, line.data(), line.size());
            } else {
                temp.Write(kTempUncounted, line.data(), line.size());
            }
            long amend = 0;
            // The sign is tested first because negative numbers have these bits set too: -1 & 8 is
            // 8. Then 8 goes before 4, so 12 counts as pre-cleaned, 4 as amended and 3 as matched.
            if (amendedField >= 0 && LeadingNumber(record.get() + offset(amendedField), amend)) {
                if (amend < 0)
                    ++counts.manuallyAmended;
                else if (amend & 8)
                    ++counts.preCleaned;
                else if (amend & 4)
                    ++counts.amended;
                else
                    ++counts.matched;
            }
        } else {
            ++counts.notMatched;
            // Without a state field, every unbarcoded letter is taken to belong to the lodgement
            // state.
            int state = stateField >= 0 ? StateToNumber(record.get() + offset(stateField)) : lodgement;
            if (state >= 0) {
                ++counts.unbarcoded[state];
                temp.Write(kTempNoDpid + state, line.data(), line.size());
            } else {
                // An unknown state is counted under the lodgement state, so the manifest still
                // includes the letter, but its line goes to a file of its own.
                ++counts.unbarcoded[lodgement];
                temp.Write(kTempUnknownState, line.data(), line.size());
            }
        }
        // Called after each 1000 counted records; an answer other than 0 cancels the run.
        if (progress && counts.total % 1000 == 0 && progress((int)counts.total) != 0) {
            rc = ERR_RAZIVAROZU_USER_CANCELLED;
            break;
        }
    }
    std::fclose(data);
    // Closing flushes the files before SortIntoFiles is given their folder. After an earlier
    // failure detail is withheld, so the first cause remains the one reported.
    int closed = temp.CloseAll(rc ? nullptr : detail);
    if (rc == 0) rc = closed;
    if (rc) return rc;

    ManifestInfo info;
    info.Calculate(spec, counts.bsp, counts.unbarcoded);
    if (sorting && (rc = SortIntoFiles(info, spec, detail, progress, temp.Dir().c_str()))) return rc;
    const char* dir = outputDirectory.c_str();
    if (spec.Matching.MatchingReport &&
        (rc = WriteSummaryReport(dir, spec, counts.matched, counts.amended, counts.preCleaned, counts.manuallyAmended,
                                 counts.notMatched, counts.total, detail)))
        return rc;
    if (spec.Manifest.ManifestReport &&
        ((rc = WriteManifestReport(dir, info, spec, detail)) || (rc = WriteLodgementInfo(dir, info, detail))))
        return rc;
    if (spec.LabelPlan.LabelPlanFile && (rc = WriteLabelPlanFile(dir, info, spec, detail))) return rc;
    // Last of all, once every report has been written: from here on the data file has its new
    // order.
    if (sort.SortByBsp) {
        char sorted[300];
        MakeTempFileName(sorted, kTempResort, temp.Dir().c_str());
        if (!ReplaceDataFile(sorted, spec.ExpandedPath)) {
            SetText(detail, 255, (std::string(sorted) + " -> " + spec.ExpandedPath).c_str());
            return ERR_RAZIVAROZU_RENAME_FILE;
        }
    }
    return 0;
}

}  // namespace

int CreateReports(const RaziVarozuSpec& spec, const char* outputDirectory, char* errorText, ReportProgress progress) {
    if (errorText) errorText[0] = 0;
    char detail[256] = "";
    std::string directory = outputDirectory && outputDirectory[0] ? outputDirectory : spec.OutputDirectory;
    // File names are appended directly, so the slash has to be there. An empty directory stays
    // empty, and the files then go to the current one.
    if (!directory.empty() && directory.back() != '/') directory += '/';
    int rc = 0;
    // A folder is never cut short: one too long for a path fails to be made.
    if (!directory.empty() && (directory.size() >= PATH_MAX || !CreateDir(directory.c_str()))) {
        SetText(detail, 255, directory.c_str());
        rc = ERR_RAZIVAROZU_CREATE_DIRECTORY;
    } else if (!spec.ExpandedPath[0]) {
        rc = ERR_RAZIVAROZU_NO_FILE;
    } else if (spec.RecordLength < 1) {
        // Run computes its line limit as twice this length minus 1, which would wrap round to a
        // huge number for 0.
        rc = ERR_RAZIVAROZU_NO_RECORD_LENGTH;
    } else if (spec.FieldOrNone(spec.DpidField) < 0) {
        // Run reads the DPID of each record without testing for the field again.
        rc = ERR_RAZIVAROZU_NO_DPIDFIELD;
    } else {
        rc = Run(spec, directory, detail, progress);
    }
    FillErrorText(errorText, rc, detail);
    return rc;
}
