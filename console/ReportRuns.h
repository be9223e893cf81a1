#pragma once
// tormic's mail-lodgement reports and output sort: --auspost-report with a
// report specification (".isr") or a project (".ist"), the specification
// written from a project's settings, the run of the report library libtansy
// on it, and --sort-output, which sorts a project's delimited output text file
// through libsarvo's qzuSortFile.

#include <string>
#include <vector>

#include "console/ProjectSettings.h"

constexpr int ERR_REPORT_NOT_FOUND = -3;      // neither a specification nor a project found
constexpr int ERR_REPORT_SPEC_WRITE = -4;     // the specification cannot be written
constexpr int ERR_SORT_NOT_SUPPORTED = -15;   // no delimited output text file, or no sort fields
constexpr int ERR_SORT_FIELD_NOT_FOUND = -31; // a sort field is no output field

// --auspost-report: by the path's extension (".isr" or ".ist", any case), or
// without one, path + ".isr" or else path + ".ist" when it exists.
int CreateAusPostReports(const std::string& path);
// Loads libtansy, loads the specification and writes its reports: 0, 990,
// 991 or the library's code, with a message on standard error.
int RunReportLibrary(const std::string& specPath);
// Writes the report specification of the project: 0, or -4.
int WriteReportSpec(const std::string& specPath, const ProjectSettings& project);
// Reads the project, writes "<project without extension>.isr" and runs the reports on it.
int ProjectReports(const std::string& projectPath);
// --sort-output: reads the project and sorts its output; the error text on standard output.
int SortProjectOutput(const std::string& projectPath);
// The names of every process's output fields in order (process 0 first), as wide text.
void CollectOutputFieldNames(const ProjectSettings& project, std::vector<std::wstring>& names);

// Sorts the project's output text file by its sort fields: 0, a code with the
// reason in error, or qzuSortFile's result.
int SortOutputFile(const ProjectSettings& project, std::string& error);
// The sort specification of the project ("File=...;Delimiter=...;Order=..."):
// 0, or -15 / -31 with the reason.
int BuildSortSpecification(const ProjectSettings& project, std::string& spec, std::string& error);
// Calls qzuSortFile of libsarvo with the specification: 0, 990 (no library),
// 991 (no function), -10, or the function's code with "Error <code>: <its text>".
int CallSortFile(const std::string& spec, std::string& error);
// The same with a library already loaded (it is unloaded at the end).
int CallSortFileIn(void* library, const std::string& spec, std::string& error);
