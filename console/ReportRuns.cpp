// tormic --auspost-report and --sort-output: report specifications written
// from projects, report runs through libtansy, and the output sort through
// libsarvo.

#include "console/ReportRuns.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/LibraryWrapper.h"
#include "console/OutputLayout.h"

namespace {

using ReportLoadSpecProc = int(const char* path, char* errorText);
using ReportReportProc = int(char* errorText, int (*progress)(int));
using SortFileProc = int(char* buffer, int size);

// Any path that stat can reach counts, folders included; every stat failure counts as absent.
bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The extension from the last dot of the file name on ("" when none).
std::string ExtensionOf(const std::string& path) {
    // Backslash and colon also end the folder part. A dot before the last of these belongs to a
    // folder, so "old.jobs/weekly" has no extension.
    size_t slash = path.find_last_of("/\\:");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

std::string WithoutExtension(const std::string& path) {
    // "jobs/weekly.ist" has 15 characters and its extension 4, so the first 11, "jobs/weekly",
    // remain.
    return path.substr(0, path.size() - ExtensionOf(path).size());
}

// "<key><value>" and a line end.
void Line(std::string& text, const char* key, const std::string& value) {
    text.append(key).append(value).push_back('\n');
}

// The format must hold exactly one %ld and its own line end, since none is added here as Line
// does.
void LineInt(std::string& text, const char* format, long value) {
    char buffer[512];
    snprintf(buffer, sizeof buffer, format, value);
    text += buffer;
}

}  // namespace

// Names are collected process by process, in the same order in which WriteReportSpec numbers the
// fields. Earlier contents of names are dropped.
void CollectOutputFieldNames(const ProjectSettings& project, std::vector<std::wstring>& names) {
    names.clear();
    for (const ProcessSpec& process : project.processes)
        for (const ProcessOutputField& field : process.outputFields)
            names.push_back(ProjectTextToWide(project, field.name));
}

// The whole text is built in memory before the file is opened. Settings that are zero, empty or
// off mostly leave their key out. The result is 0 or ERR_REPORT_SPEC_WRITE, with the reason on
// standard error.
int WriteReportSpec(const std::string& specPath, const ProjectSettings& p) {
    std::string t = "[File]\n";
    Line(t, "Path=", OutputTextFilePath(p));
    if (p.OutputTextDelimiter) LineInt(t, "Delimiter=%ld\n", p.OutputTextDelimiter);
    if (p.OutputTextQualifier) LineInt(t, "Qualifier=%ld\n", p.OutputTextQualifier);
    if (p.OutputNamesFirst) t += "FieldNamesOnFirstLine=True\n";
    LineInt(t, "Fields=%ld\n", static_cast<long>(OutputFieldCount(p)));
    long n = 0;
    for (const ProcessSpec& process : p.processes)
        for (const ProcessOutputField& field : process.outputFields) {
            // Numbers start at 1 and run on across processes: with 2 and 3 output fields the keys
            // go from Field1 to Field5. The last number has to agree with the Fields count written
            // above.
            ++n;
            t += "Field" + std::to_string(n) + "Name=" + field.name + "\n";
            t += "Field" + std::to_string(n) + "Size=" + std::to_string(field.size) + "\n";
        }
    // Each pair holds the key of the specification and the original field name to look for.
    const std::pair<const char*, const char*> roles[] = {
        {"BspField=", "BSP"}, {"DpidField=", "DPID"}, {"StateField=", "State"}, {"AmendedField=", "Flag"}};
    for (const auto& [key, original] : roles) {
        // The search goes by original name but returns the output name, so a renamed column is
        // still found. A role without a column gets no line.
        std::string column = FindOutputColumn(p, original);
        if (!column.empty()) Line(t, key, column);
    }
    t += "\n[Output]\n";
    Line(t, "OutputDirectory=", WithoutExtension(p.projectPath.c_str()));
    if (p.ReportAuManifest) {
        t += "\n[ManifestReport]\n";
        LineInt(t, "LettersPerTray=%ld\n", p.ReportAuLettersPerTray);
        // A weight of zero or less leaves the key out. Otherwise it is divided by 1000, so 2.5 is
        // written as 0.002500.
        if (p.ReportAuWeightOfLetter > 0) {
            char weight[512];
            snprintf(weight, sizeof weight, "WeightOfLetter=%f\n", p.ReportAuWeightOfLetter / 1000);
            t += weight;
        }
        if (!p.ReportAuState.empty()) Line(t, "State=", p.ReportAuState);
        if (!p.ReportAuCustomerName.empty()) Line(t, "CustomerName=", p.ReportAuCustomerName);
        if (!p.ReportAuJobNumber.empty()) Line(t, "JobNumber=", p.ReportAuJobNumber);
    }
    if (p.ReportAuSummary) {
        t += "\n[MatchingReport]\nSoftwareName=Ostrel\n";
        if (!p.ReportAuSoftwareVersion.empty()) Line(t, "SoftwareVersion=", p.ReportAuSoftwareVersion);
        if (!p.ReportAuCertifiedDate.empty()) Line(t, "CertifiedDate=", p.ReportAuCertifiedDate);
        // These two keys are written even when their values are empty, unlike the others of this
        // section.
        Line(t, "PafVersion=", p.ReportAuPafVersion);
        Line(t, "ProcessDate=", p.ReportAuProcessDate);
        if (!p.ReportAuListProcessor.empty()) Line(t, "ListProcessor=", p.ReportAuListProcessor);
        if (!p.ReportAuListName.empty()) Line(t, "ListName=", p.ReportAuListName);
        if (!p.ReportAuListOwner.empty()) Line(t, "ListOwner=", p.ReportAuListOwner);
    }
    // The header is added only when at least one of its three keys follows.
    if (p.ReportAuSortByBsp || p.ReportAuSortIntoStates || p.ReportAuSortIntoBdt) {
        t += "\n[FileProcessing]\n";
        if (p.ReportAuSortByBsp) t += "SortByBsp=True\n";
        if (p.ReportAuSortIntoStates) t += "SortIntoStates=True\n";
        if (p.ReportAuSortIntoBdt) t += "SortIntoBdt=True\n";
    }
    FILE* f = fopen(specPath.c_str(), "w");
    if (!f) {
        fprintf(stderr, "%s: %s\n", specPath.c_str(), strerror(errno));
        return ERR_REPORT_SPEC_WRITE;
    }
    // A short write is remembered instead of returned at once, because the file still has to be
    // closed.
    bool ok = fwrite(t.data(), 1, t.size(), f) == t.size();
    // fclose writes out buffered data, so a full disk may show only here. It stands first in the
    // condition so that it runs even after a failed write.
    if (fclose(f) != 0 || !ok) {
        fprintf(stderr, "%s: %s\n", specPath.c_str(), strerror(errno));
        return ERR_REPORT_SPEC_WRITE;
    }
    return 0;
}

// Loads the library for this one run and unloads it on each path after a successful load. A
// failure code from the library is returned unchanged.
int RunReportLibrary(const std::string& specPath) {
    void* library = QZDLL::FixNameAndLoad("tansy");
    if (!library) {
        char error[256] = "";
        QZDLL::GetError(error, sizeof error);
        fprintf(stderr, "\nERROR. Cannot load RaziVarozu library.\n%s\n", error);
        return ERR_LIBWRAP_LOADLIBRARY;
    }
    auto* load = reinterpret_cast<ReportLoadSpecProc*>(QZDLL::GetProc(library, "reportLoadSpec"));
    auto* report = reinterpret_cast<ReportReportProc*>(QZDLL::GetProc(library, "reportReport"));
    if (!load || !report) {
        fprintf(stderr, "ERROR. Report function not found in RaziVarozu library.\n");
        QZDLL::Unload(library);
        return ERR_LIBWRAP_LOADFUNCTIONS;
    }
    // Both library calls share this buffer for their message; its last byte is set to zero before
    // printing so that the text ends.
    char errorText[256] = "";
    int code = load(specPath.c_str(), errorText);
    // Reports are made only from a specification that loaded; no progress function is passed.
    if (code == 0) code = report(errorText, nullptr);
    errorText[sizeof errorText - 1] = '\0';
    if (code != 0) fprintf(stderr, "Error %d in creating reports:\n%s\n", code, errorText);
    else fprintf(stderr, "Reports created.\n");
    QZDLL::Unload(library);
    return code;
}

int ProjectReports(const std::string& projectPath) {
    ProjectSettings project;
    int code = ReadProjectFile(project, projectPath);
    if (code) return code;
    // Output fields read from a keyword file have no original names yet, and the role lookup in
    // WriteReportSpec depends on them, so this step must come before the specification is written.
    if (!project.processesFromProject) {
        std::string error;
        code = FillGrammarFieldNames(project, error);
        if (code) {
            fprintf(stderr, "\n%s\n", error.c_str());
            return code;
        }
    }
    // The specification goes next to the project: "weekly.ist" gives "weekly.isr", and an existing
    // file of that name is overwritten.
    std::string spec = WithoutExtension(project.projectPath.c_str()) + ".isr";
    code = WriteReportSpec(spec, project);
    if (code == ERR_REPORT_SPEC_WRITE) return code;
    return RunReportLibrary(spec);
}

// The extension decides, in either case of letters, whether the path is a ready specification or a
// project. Any other extension fails without a look at the disk.
int CreateAusPostReports(const std::string& path) {
    std::string extension = ExtensionOf(path);
    if (strcasecmp(extension.c_str(), ".isr") == 0) return RunReportLibrary(path);
    if (strcasecmp(extension.c_str(), ".ist") == 0) return ProjectReports(path);
    if (extension.empty()) {
        // When both files exist the specification wins, and it is used as it stands instead of
        // being written again from the project.
        if (FileExists(path + ".isr")) return RunReportLibrary(path + ".isr");
        if (FileExists(path + ".ist")) return ProjectReports(path + ".ist");
    }
    fprintf(stderr, "Cannot find report spec or project file '%s'.\n", path.c_str());
    return ERR_REPORT_NOT_FOUND;
}

// Three checks come before spec is touched. An unknown sort field is found only while the order is
// being built, so spec may then be incomplete and is to be used only when the result is 0.
int BuildSortSpecification(const ProjectSettings& p, std::string& spec, std::string& error) {
    if (p.OutputTextFile.empty()) {
        error = p.outputFiles.size() < 2 ? "Sorting only supported with an output text file."
                                         : "Sorting not supported with Multiple output files.";
        return ERR_SORT_NOT_SUPPORTED;
    }
    if (p.SortByFields.empty()) {
        error = "Sorting fields not defined.";
        return ERR_SORT_NOT_SUPPORTED;
    }
    if (p.OutputTextDelimiter == 0) {
        error = "Sorting only supported with a delimited output text file.";
        return ERR_SORT_NOT_SUPPORTED;
    }
    // The delimiter is written as an unsigned code, so a stored -23 becomes 233. A comma with a
    // header line and two fields gives, after the file name,
    // ";Delimiter=44;HeaderLine=True;Order=1DESC,3".
    spec = "File=" + OutputTextFilePath(p) + ";Delimiter=" +
           std::to_string(static_cast<unsigned char>(p.OutputTextDelimiter));
    if (p.SortNullsLast) spec += ";NullsLast=True";
    if (p.OutputNamesFirst) spec += ";HeaderLine=True";
    spec += ";Order=";
    for (size_t k = 0; k < p.SortByFields.size(); ++k) {
        int index = OutputFieldIndex(p, p.SortByFields[k]);
        if (index < 0) {
            error = "Sorting field '" + p.SortByFields[k] + "' not found";
            return ERR_SORT_FIELD_NOT_FOUND;
        }
        if (k) spec += ",";
        // The index counts from 0, the specification from 1.
        spec += std::to_string(index + 1);
        // Options pair with fields by position and follow the number directly; the option list may
        // be shorter than the field list.
        if (k < p.SortByOptions.size()) spec += p.SortByOptions[k];
    }
    return 0;
}

// The library is not loaded unless the specification could be built.
int SortOutputFile(const ProjectSettings& project, std::string& error) {
    std::string spec;
    int code = BuildSortSpecification(project, spec, error);
    return code ? code : CallSortFile(spec, error);
}

// Once loaded, the handle passes to CallSortFileIn, which unloads it, so it must not be unloaded
// here as well.
int CallSortFile(const std::string& spec, std::string& error) {
    void* library = QZDLL::FixNameAndLoad("sarvo");
    if (!library) {
        char text[256] = "";
        QZDLL::GetError(text, sizeof text);
        error = std::string("Error in opening sarvo library. ") + text;
        return ERR_LIBWRAP_LOADLIBRARY;
    }
    return CallSortFileIn(library, spec, error);
}

// Takes over the library handle, which must not be null, and unloads it on every return. The
// caller cannot use it afterwards.
int CallSortFileIn(void* library, const std::string& spec, std::string& error) {
    auto* sort = reinterpret_cast<SortFileProc*>(QZDLL::GetProc(library, "qzuSortFile"));
    if (!sort) {
        error = "Function qzuSortFile not found in library sarvo";
        QZDLL::Unload(library);
        return ERR_LIBWRAP_LOADFUNCTIONS;
    }
    // The same buffer carries the specification in and the error text out, so a short
    // specification still gets room for 255 characters. One more byte is allocated for the closing
    // zero.
    const size_t size = std::max<size_t>(spec.size(), 255);
    // The nothrow form gives null instead of an exception, which would skip the unloading below.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
    if (!buffer) {
        error = "Out of memory";
        QZDLL::Unload(library);
        return -10;
    }
    memcpy(buffer.get(), spec.c_str(), spec.size() + 1);
    // The size passed leaves out the extra byte, which is then set to zero so that the text can be
    // read as a string.
    int r = sort(buffer.get(), static_cast<int>(size));
    buffer[size] = '\0';
    if (r != 0) error = "Error " + std::to_string(r) + ": " + buffer.get();
    QZDLL::Unload(library);
    return r;
}

int SortProjectOutput(const std::string& projectPath) {
    ProjectSettings project;
    int code = ReadProjectFile(project, projectPath);
    // No message is printed here, as ReadProjectFile writes its own to standard error.
    if (code) return code;
    std::string error;
    code = SortOutputFile(project, error);
    if (code) {
        // Sort errors go to standard output, unlike the report messages, with a general text when
        // the callee gave none.
        printf("%s\n", error.empty() ? "Error in sorting output file" : error.c_str());
        fflush(stdout);
    }
    return code;
}
