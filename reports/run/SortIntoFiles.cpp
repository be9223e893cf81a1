// The second pass of a run: the temporary files that the reading pass filled
// (one per BSP, one per state for records without a DPID, one for those
// without a known state) are copied whole, in a fixed order, into the split
// outputs beside the data file (by sort level and/or state), the error file of
// records without a known state and the resort file that replaces the data file.

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "reports/run/ReportWriters.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

namespace {

const char* const s_SortLevelPrefix[3] = {"BDT_", "BR_", "UR_"};
constexpr size_t kCopyBlock = 1048576;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using OutputFile = std::unique_ptr<FILE, FileCloser>;

// Opens an output and writes the header line of field names when the data file has one.
int OpenOutputFile(OutputFile& out, const std::string& path, const RaziVarozuSpec& spec, char* detail) {
    out.reset(std::fopen(path.c_str(), "wb"));
    if (!out) {
        if (detail) SetText(detail, 255, path.c_str());
        return ERR_RAZIVAROZU_OPEN_OUTPUT_FILE;
    }
    if (!spec.FieldNamesOnFirstLine) return 0;
    std::string header;
    for (int i = 0; i < spec.FieldCount(); ++i) {
        const RaziVarozuSpec::FieldSpec& field = spec.FieldList[i];
        if (spec.Delimiter == 0) {
            // Fixed-width: each name in its field's width, so that the header lines up with the records.
            std::string name(field.Name);
            name.resize(field.Size > 0 ? (size_t)field.Size : 0, ' ');
            header += name;
            continue;
        }
        if (i) header += spec.Delimiter;
        if (spec.Qualifier) header += spec.Qualifier;
        header += field.Name;
        if (spec.Qualifier) header += spec.Qualifier;
    }
    header += '\n';
    std::fwrite(header.data(), 1, header.size(), out.get());
    return 0;
}

// Copies temporary file n to the target and, when asked, to the resort file.
int AppendTempFile(char* buffer, int n, FILE* target, bool alsoResort, FILE* resort, char* detail,
                   const char* tempDirectory) {
    char name[300];
    MakeTempFileName(name, n, tempDirectory);
    FILE* in = std::fopen(name, "rb");
    if (!in) {
        if (detail) SetText(detail, 255, name);
        return ERR_RAZIVAROZU_OPEN_SORT_FILE;
    }
    size_t got;
    while ((got = std::fread(buffer, 1, kCopyBlock, in)) > 0) {
        if (target) std::fwrite(buffer, 1, got, target);
        if (alsoResort) std::fwrite(buffer, 1, got, resort);
    }
    bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) return ERR_RAZIVAROZU_READ_FILE;
    if ((target && std::ferror(target)) || (alsoResort && std::ferror(resort))) return ERR_RAZIVAROZU_WRITE_FILE;
    return 0;
}

// Closes an output: 0, or 11110 with its name when a write to it failed.
int CloseOutput(OutputFile& out, const std::string& name, char* detail) {
    if (!out) return 0;
    bool failed = std::ferror(out.get()) != 0;
    failed = std::fclose(out.release()) != 0 || failed;
    if (!failed) return 0;
    if (detail) SetText(detail, 255, name.c_str());
    return ERR_RAZIVAROZU_WRITE_FILE;
}

}  // namespace

int SortIntoFiles(const ManifestInfo& info, const RaziVarozuSpec& spec, char* detail, ReportProgress progress,
                  const char* tempDirectory) {
    const auto& sort = spec.FileProcessing;
    const int states = sort.SortIntoStates ? kStateCount : 1;
    const int levels = sort.SortIntoBdt ? 3 : 1;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlock]);
    if (!buffer) return ERR_RAZIVAROZU_OUTOFMEMORY;

    std::string directory, fileName;
    SplitPath(spec.ExpandedPath, directory, fileName);

    OutputFile split[3][kStateCount];
    std::string splitNames[3][kStateCount];
    OutputFile resort, errors;
    char resortName[300];
    MakeTempFileName(resortName, kTempResort, tempDirectory);
    std::string errorName = directory + "ERR_UR_" + fileName;

    int rc = 0;
    if (sort.SortIntoBdt || sort.SortIntoStates)
        for (int level = 0; level < levels && rc == 0; ++level)
            for (int s = 0; s < states && rc == 0; ++s) {
                std::string name = directory;
                if (sort.SortIntoBdt) name += s_SortLevelPrefix[level];
                if (sort.SortIntoStates) name += std::string(NumberToState(s)) + "_";
                name += fileName;
                splitNames[level][s] = name;
                rc = OpenOutputFile(split[level][s], name, spec, detail);
            }
    if (rc == 0 && sort.SortByBsp) rc = OpenOutputFile(resort, resortName, spec, detail);
    if (rc == 0 && sort.SortIntoStates) rc = OpenOutputFile(errors, errorName, spec, detail);

    // The appends in their order: the temporary file and its target.
    struct Append {
        int temp;
        FILE* target;
    };
    std::vector<Append> appends;
    auto output = [&](int level, int state) { return split[level < levels ? level : 0][state < states ? state : 0].get(); };
    if (rc == 0) {
        for (int b = 1; b <= kBspCount; ++b)
            if (info.Bsp[b]) appends.push_back({b - 1, output(0, s_BspState[b])});
        for (int b = 1; b <= kBspCount; ++b)
            if (!info.Bsp[b]) appends.push_back({b - 1, output(1, s_BspState[b])});
        for (int s = 0; s < kStateCount; ++s) appends.push_back({kTempNoDpid + s, output(2, s)});
        appends.push_back({kTempUnknownState, sort.SortIntoStates ? errors.get() : output(2, 0)});
    }
    int call = 0;
    for (const Append& a : appends) {
        if (progress && progress(--call) != 0) {
            rc = ERR_RAZIVAROZU_USER_CANCELLED;
            break;
        }
        rc = AppendTempFile(buffer.get(), a.temp, a.target, sort.SortByBsp, resort.get(), detail, tempDirectory);
        if (rc) break;
    }
    // Lines counted nowhere (unreadable, without a valid BSP, empty) still belong to the data file.
    if (rc == 0 && sort.SortByBsp)
        rc = AppendTempFile(buffer.get(), kTempUncounted, nullptr, true, resort.get(), detail, tempDirectory);

    for (int level = 0; level < 3; ++level)
        for (int s = 0; s < kStateCount; ++s) {
            int closed = CloseOutput(split[level][s], splitNames[level][s], rc ? nullptr : detail);
            if (!rc) rc = closed;
        }
    int closed = CloseOutput(resort, resortName, rc ? nullptr : detail);
    if (!rc) rc = closed;
    closed = CloseOutput(errors, errorName, rc ? nullptr : detail);
    if (!rc) rc = closed;
    return rc;
}
