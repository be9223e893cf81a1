#pragma once

// The writers of a report run: the manifest report, the lodgement information
// and the processing summary, the label plan file, and the second pass that
// sorts the mail file into copies. Each returns 0 or a run code, with the name
// of the file concerned in detail (256 bytes, may be null).

#include <cstdint>
#include <fstream>
#include <string>

#include "reports/run/ManifestInfo.h"

class RaziVarozuSpec;

// The progress callback of a run: a non-zero answer cancels it.
using ReportProgress = int (*)(int);

int WriteManifestReport(const char* outputDirectory, const ManifestInfo& info, const RaziVarozuSpec& spec,
                        char* detail);
int WriteLodgementInfo(const char* outputDirectory, const ManifestInfo& info, char* detail);
int WriteSummaryReport(const char* outputDirectory, const RaziVarozuSpec& spec, uint64_t matched, uint64_t amended,
                       uint64_t preCleaned, uint64_t manuallyAmended, uint64_t notMatched, uint64_t total,
                       char* detail);
int WriteLabelPlanFile(const char* outputDirectory, const ManifestInfo& info, const RaziVarozuSpec& spec,
                       char* detail);
int StateSortPlanNumber(int state);

// The second pass: concatenates the temporary files of tempDirectory (ending
// in "/") into the split outputs beside the data file, the error file and the
// resort file (temporary file 63).
int SortIntoFiles(const ManifestInfo& info, const RaziVarozuSpec& spec, char* detail, ReportProgress progress,
                  const char* tempDirectory);
// Splits a path after its last slash, backslash or colon.
void SplitPath(const char* path, std::string& directory, std::string& fileName);

// Shared by the writers.
namespace reportout {

// directory + base + extension, whole.
std::string FileName(const char* directory, const char* base, const char* extension);
// Creates (or empties) the file; false with its name in detail.
bool Create(std::ofstream& out, const std::string& name, char* detail);
// Closes the file: 0, or 11110 with its name in detail when any write failed.
int Finish(std::ofstream& out, const std::string& name, char* detail);
// Text from a specification made safe inside HTML.
std::string Html(const char* text);
// The text padded with blanks to width, on the left (right-aligned) unless leftAligned.
std::string Pad(const std::string& text, size_t width, bool leftAligned = false);

}  // namespace reportout

// Today's date as "%x" writes it for Australia, without touching the
// process's locale (the C locale's form where no Australian locale exists).
std::string TodaysDate();
