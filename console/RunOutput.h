#pragma once
// Text outputs of a project run: the single output file or the "OutputFile<n>"
// files, with their header lines, conditions and running numbers, and the run
// log. Every output file is written under a temporary name beside its target
// and renamed over it only when the run completes (an appending run copies the
// old file first), so a failed, killed or aborted run leaves earlier files as
// they were.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/files/ReplacingFile.h"
#include "console/AfterRun.h"
#include "console/ProjectSettings.h"
#include "freetds/dblib/FreeTdsConnection.h"

constexpr int ERR_OUTPUT_OPEN = -8;
constexpr int ERR_OUTPUT_NOT_SUPPORTED = -15;
constexpr int ERR_OUTPUT_NOT_SPECIFIED = -16;
constexpr int ERR_OUTPUT_SEEK = -35;
constexpr int ERR_OUTPUT_HEADER = -36;
constexpr int ERR_OUTPUT_FILES = -38;

struct BatchOutput {
    std::vector<std::unique_ptr<ReplacingFile>> files;
    std::vector<FILE*> streams;
    // Database output: the connection, and the table's columns (plain INSERT
    // output only; the run requires every output field among them).
    std::unique_ptr<FreeTdsConnection> database;
    std::vector<std::wstring> columns;
};

// Per output file: rows written in this run. Zeroed by the run driver.
extern std::vector<int> gOutputRecordCounts;
// The run's custom reports, counted by the writer.
extern std::vector<CustomReportInfo> gCustomReports;

int OpenBatchOutput(const ProjectSettings& project, BatchOutput& output, std::string& error);
int WriteOutputRecord(const ProjectSettings& project, BatchOutput& output, const std::vector<std::wstring>& names,
                      const std::vector<std::wstring>& record, std::string& error);
// Renames every output file over its target when commit is set, else drops
// them; false (with the reason in error) when a rename failed.
bool CloseBatchOutput(BatchOutput& output, bool commit, std::string& error);

std::string OutputHeaderLine(const ProjectSettings& project, int position);
void WriteTextRecord(const ProjectSettings& project, FILE* file, const std::vector<std::wstring>& record,
                     size_t fieldCount);
// Appends to out the bytes WriteTextRecord writes for the record (its line
// and LF in the output encoding).
void FormatTextRecord(const ProjectSettings& project, const std::vector<std::wstring>& record, size_t fieldCount,
                      std::string& out);
// True when every record goes as one line to the single output text file
// (WriteOutputRecord then only writes FormatTextRecord's bytes and counts the
// custom reports), so lines can be formatted apart from their writing.
bool SingleTextOutput(const ProjectSettings& project, const BatchOutput& output);
// Counts the record in the run's custom reports (WriteOutputRecord does it
// for every record it writes).
void CountCustomReports(const std::vector<std::wstring>& names, const std::vector<std::wstring>& record);
int WriteOutputFiles(const ProjectSettings& project, BatchOutput& output, const std::vector<std::wstring>& record);

// The run log: "<project file>.log" beside the project; when that cannot be
// written, a file in a private folder of this user under $TMPDIR.
std::string RunLogFileName(const std::string& projectPath);
std::string TmpRunLogFileName(const std::string& projectPath);
void DeleteRunLogs(const std::string& projectPath);
void LogRunError(const std::string& message, bool alsoConsole, const ProjectSettings& project);
