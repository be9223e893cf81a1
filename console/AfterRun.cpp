// After a project run: statement of accuracy, report values, custom report
// results and count files, and the project file written back.

#include "console/AfterRun.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/files/ReplacingFile.h"
#include "console/SoaIssuer.h"

namespace {

// The text after the last backslash, slash or colon.
std::string FileNameOf(const std::string& path) {
    // The separators of Windows paths count too: both C:\data\in.txt and /data/in.txt give in.txt.
    size_t p = path.find_last_of("\\/:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::wstring Trimmed(const std::wstring& s) {
    size_t b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos) return L"";
    return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

// Folds a to z only, whatever the locale, so accented letters must match exactly.
wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// A bare file name gives ".", and a project in the root folder gives an empty string, which is
// right for callers that append "/" and a name.
std::string ProjectDirectory(const ProjectSettings& project) {
    std::string path = project.projectPath.c_str();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::string SoaCustomerDatabase(const ProjectSettings& p, int soaMode) {
    if (soaMode & 4) {
        if (!p.OutputProvider.empty()) return p.OutputSource;
        if (!p.OutputTextFile.empty()) return FileNameOf(p.OutputTextFile);
        if (p.outputFiles.empty()) return "";
        // ViewFileNumber counts from 1, and 0 or a number past the list falls back to the first
        // file. With three files, 2 picks outputFiles[1] and 5 picks outputFiles[0].
        size_t n = static_cast<size_t>(p.ViewFileNumber);
        if (n == 0 || n > p.outputFiles.size()) n = 1;
        return FileNameOf(p.outputFiles[n - 1].name);
    }
    return p.InputProvider.empty() ? FileNameOf(p.InputTextFile) : p.InputSource;
}

// Each non-zero mode issues a statement: bit 4 only changes the name it is issued for, and bit 2
// is passed on as a flag.
int IssueSoaAfterRun(const ProjectSettings& project, int soaMode, int processed, int validUnique, int validBase) {
    if (soaMode == 0) return 0;
    SoapServerSettings settings = ProjectSoapServer(project, "");
    return IssueSoaCertificate(processed, validUnique, validBase, SoaCustomerDatabase(project, soaMode),
                               (soaMode & 2) != 0, &settings, project.MervishCustomerName,
                               project.MervishCustomerAddress, project.MervishCustomerNZP, project.MervishOutputPath);
}

// Changes only the project held in memory; WriteProjectFileBack must run afterwards for the values
// to reach the disk.
void SaveReportAuValues(ProjectSettings& project) {
    SoapServerSettings settings = ProjectSoapServer(project, "");
    IniSection* section = project.projectIni.FindSection(std::string("QZStandardiser"));
    if (!section) section = project.projectIni.AddSection(std::string("QZStandardiser"));
    // The second property is asked for only when the first answer does not start with "PAF V" in
    // any case. The five characters of the prefix are cut off, so "PAF V2023.04" is stored as
    // "2023.04"; a second answer without the prefix is stored as it came.
    std::string version = GetSoaProperty("PAF:ArfVersion:", &settings);
    if (!StartsWithNoCase(version, "PAF V")) {
        version = GetSoaProperty("PAF:ArfVersion:PAF", &settings);
        if (StartsWithNoCase(version, "PAF V")) version.erase(0, 5);
    } else {
        version.erase(0, 5);
    }
    section->SetString(std::string("ReportAuPafVersion"), version);
    // When today's date cannot be formed the entry is deleted, so that the date of an earlier run
    // does not pass for this one's.
    char date[64];
    time_t now = time(nullptr);
    struct tm tm {};
    if (localtime_r(&now, &tm) && strftime(date, sizeof date, "%d/%m/%Y", &tm) > 0)
        section->SetString(std::string("ReportAuProcessDate"), std::string(date));
    else
        section->DeleteEntry(std::string("ReportAuProcessDate"));
    section->SetString(std::string("ReportAuCertifiedDate"), GetSoaProperty("AmasCertifiedDate", &settings));
    section->SetString(std::string("ReportAuSoftwareVersion"), GetSoaProperty("PAF:ArfLibVersionAu", &settings));
}

// The sizes are compared first, so that k can index both names. Among names that differ only in
// case the first one wins.
int FindFieldIndex(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].size() != name.size()) continue;
        size_t k = 0;
        while (k < name.size() && FoldAscii(names[i][k]) == FoldAscii(name[k])) ++k;
        if (k == name.size()) return static_cast<int>(i);
    }
    return -1;
}

// One listed field that is not an output field drops the whole report, because fieldPositions must
// match fieldNames one to one.
void BuildCustomReports(const ProjectSettings& project, const std::vector<std::wstring>& outputNames,
                        std::vector<CustomReportInfo>& reports) {
    reports.clear();
    for (size_t d = 0; d < project.customReports.size(); ++d) {
        const CustomReportSpec& spec = project.customReports[d];
        if (spec.fieldNames.empty()) continue;
        std::wstring list = ProjectTextToWide(project, spec.fieldNames);
        CustomReportInfo info;
        info.fieldNames = spec.fieldNames;
        // Dropped reports shift the positions: when definition 0 is left out, reports[0] carries
        // definition 1. Later steps must therefore look up the specification by this number, not
        // by the position in reports.
        info.definition = static_cast<int>(d);
        bool complete = true;
        // Takes one name between commas at a time, so "W1, W2" looks up "W1" and then "W2" without
        // its blank. The last name has no comma after it, and its npos ends the loop.
        for (size_t start = 0; complete;) {
            size_t comma = list.find(L',', start);
            int index = FindFieldIndex(outputNames, Trimmed(list.substr(start, comma == std::wstring::npos
                                                                                   ? std::wstring::npos
                                                                                   : comma - start)));
            if (index < 0) complete = false;
            else info.fieldPositions.push_back(index);
            if (comma == std::wstring::npos) break;
            start = comma + 1;
        }
        if (complete && !info.fieldPositions.empty()) reports.push_back(std::move(info));
    }
}

char FindFreeDelimiter(const std::map<std::string, int>& values) {
    // Character codes in order of preference: comma, semicolon, bar and underscore, then the other
    // ASCII punctuation. Values that hold both "," and ";" but no "|" give 124, the bar. Tab is no
    // candidate, as it already joins the fields inside the values.
    std::vector<int> candidates = {44, 59, 124, 95};
    for (int c = 33; c <= 47; ++c)
        if (c != 44) candidates.push_back(c);
    for (int c : {58, 60, 61, 62, 63, 64, 91, 92, 93, 94, 96, 123, 125, 126}) candidates.push_back(c);
    for (int c : candidates) {
        bool used = false;
        for (const auto& [value, count] : values)
            if (value.find(static_cast<char>(c)) != std::string::npos) {
                used = true;
                break;
            }
        if (!used) return static_cast<char>(c);
    }
    return 0;
}

void SetOrDeleteKey(IniSection& section, const std::string& key, const std::string& value) {
    if (value.empty()) section.DeleteEntry(key);
    else section.SetString(key, value);
}

void StoreCustomReportSections(ProjectSettings& project, const std::vector<CustomReportInfo>& reports) {
    // Without reports the result sections of an earlier run stay as they are.
    if (reports.empty()) return;
    IniFile& ini = project.projectIni;
    // Removes the old sections by number up to the first one missing, before new ones are added.
    // Otherwise a run with one report after a run with three would leave ReportResults2 and
    // ReportResults3 behind.
    for (int n = 1; ini.FindSection("ReportResults" + std::to_string(n)); ++n)
        ini.DeleteSection("ReportResults" + std::to_string(n));
    for (size_t i = 0; i < reports.size(); ++i) {
        const CustomReportInfo& report = reports[i];
        IniSection* section = ini.AddSection("ReportResults" + std::to_string(i + 1));
        section->Clear();
        section->SetString(std::string("FieldNames"), report.fieldNames);
        // Each report's results go under the definition it was counted for,
        // also when an earlier definition was left out.
        if (report.definition >= 0 && static_cast<size_t>(report.definition) < project.customReports.size()) {
            const CustomReportSpec& spec = project.customReports[static_cast<size_t>(report.definition)];
            section->SetString(std::string("ReportName"), spec.name);
            SetOrDeleteKey(*section, "FieldOrder", spec.fieldOrder);
            SetOrDeleteKey(*section, "ExportFile", spec.exportFile);
        }
        char delimiter = 0;
        // A single field needs no separator, so the key is left out and the delimiter stays 0,
        // which also turns off the replacement of tabs below.
        if (report.fieldPositions.size() >= 2) {
            delimiter = FindFreeDelimiter(report.values);
            // Stored as a character code, so a bar is written as 124. The cast keeps the number
            // from being negative where char is signed.
            section->SetInt(std::string("Delimiter"), static_cast<unsigned char>(delimiter));
        }
        // A full map may lack values that came later, so only the marker is stored and no counts.
        // A report with exactly 1000 distinct values is treated the same way.
        if (report.values.size() >= static_cast<size_t>(kCustomReportMaxValues)) {
            section->SetInt(std::string("MaxValuesReached"), kCustomReportMaxValues);
            continue;
        }
        int k = 0;
        // The map is ordered by value, so the numbering is too: LANE becomes V1 with its count in
        // C1, and ROAD becomes V2 with C2.
        for (const auto& [value, count] : report.values) {
            ++k;
            // Works on a copy, as the report keeps its tabs for the count file. With a bar as
            // delimiter, "A,B;C", a tab and "VWXYZ" become "A,B;C|VWXYZ".
            std::string v = value;
            if (delimiter != 0)
                for (char& c : v)
                    if (c == '\t') c = delimiter;
            section->SetString("V" + std::to_string(k), v);
            section->SetInt("C" + std::to_string(k), count);
        }
    }
}

void WriteCustomReportCounts(const ProjectSettings& project, const std::vector<CustomReportInfo>& reports) {
    for (const CustomReportInfo& report : reports) {
        if (report.definition < 0 || static_cast<size_t>(report.definition) >= project.customReports.size())
            continue;
        const std::string& exportFile = project.customReports[static_cast<size_t>(report.definition)].exportFile;
        if (exportFile.empty()) continue;
        // A relative name is taken from the project's folder, not from the current directory.
        std::string path = exportFile[0] == '/' ? exportFile : ProjectDirectory(project) + "/" + exportFile;
        ReplacingFile file;
        // A file that cannot be opened is reported on stderr and skipped; the other reports are
        // still written, and the caller is not told.
        if (!file.Open(path)) {
            fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
            continue;
        }
        // The values are joined by tabs, so the commas of the field list become tabs as well:
        // "W1,W2" heads the columns Count_, W1 and W2.
        std::string header = report.fieldNames;
        for (char& c : header)
            if (c == ',') c = '\t';
        fprintf(file.f(), "Count_\t%s\n", header.c_str());
        // A report at the limit gets its header alone, so a count file from an earlier run is
        // still replaced.
        if (report.values.size() < static_cast<size_t>(kCustomReportMaxValues))
            for (const auto& [value, count] : report.values) fprintf(file.f(), "%d\t%s\n", count, value.c_str());
        if (!file.Commit()) fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
    }
}

// To be called after the steps that change projectIni, as it writes what the section holds at that
// moment. Each step runs only if the one before it succeeded, and errno is read for the message
// straight after the failure.
int WriteProjectFileBack(const ProjectSettings& project, std::string& error) {
    std::string path = project.projectPath.c_str();
    ReplacingFile file;
    if (!file.Open(path) || !project.projectIni.Write(file.f()) || !file.Commit()) {
        error = "Error in writing " + path + ": " + strerror(errno);
        return ERR_INIFILE_OPEN;
    }
    return 0;
}
