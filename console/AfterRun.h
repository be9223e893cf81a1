#pragma once
// The steps after the records of a project run are written: the statement of
// accuracy, the Australian report values and the custom report results
// written into the project, the count files of custom reports, and the write
// of the project file. The run keeps the counts and the custom reports and
// hands them in; the project file and count files are written under a
// temporary name and renamed, so a failed step never leaves a cut file.

#include <map>
#include <string>
#include <vector>

#include "console/ProjectSettings.h"

// One custom report of a run: the output positions of its fields and each
// distinct combination of their values (joined by tabs) with its count.
struct CustomReportInfo {
    std::string fieldNames;
    std::vector<int> fieldPositions;
    std::map<std::string, int> values;  // filled while it holds fewer than 1000 values
    int definition = 0;                 // the project's report definition it was built from (from 0)
};

constexpr int kCustomReportMaxValues = 1000;

// The name of the file or table a statement is about: the output (bit 4 of
// soaMode) or the input.
std::string SoaCustomerDatabase(const ProjectSettings& project, int soaMode);
// Issues the statement of accuracy of a run when soaMode asks for one: 0, or
// the statement's code.
int IssueSoaAfterRun(const ProjectSettings& project, int soaMode, int processed, int validUnique, int validBase);
// Stores the reference-file version, today's date, the certified date and the
// library version in the project's "QZStandardiser" section.
void SaveReportAuValues(ProjectSettings& project);
// The custom reports whose fields are all output fields, each with its definition.
void BuildCustomReports(const ProjectSettings& project, const std::vector<std::wstring>& outputNames,
                        std::vector<CustomReportInfo>& reports);
// Position of the name among the output names (any case); -1 when none.
int FindFieldIndex(const std::vector<std::wstring>& outputNames, const std::wstring& name);
// Replaces the project's "ReportResults<n>" sections by the reports' results.
void StoreCustomReportSections(ProjectSettings& project, const std::vector<CustomReportInfo>& reports);
// The first of the candidate delimiters that occurs in no value; 0 when none is free.
char FindFreeDelimiter(const std::map<std::string, int>& values);
// Sets the key, or deletes it when the value is empty.
void SetOrDeleteKey(IniSection& section, const std::string& key, const std::string& value);
// Writes the count file of every report whose definition names an export file.
void WriteCustomReportCounts(const ProjectSettings& project, const std::vector<CustomReportInfo>& reports);
// Writes the project file back: 0, or the writer's code with its text in error.
int WriteProjectFileBack(const ProjectSettings& project, std::string& error);
