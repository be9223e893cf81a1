#pragma once

// The report specification "Report.ini" of an upload batch and the run of
// the report library over it.

#include <string>

#include "service/batch/FileFormat.h"

inline constexpr int ERR_VARNEL_REPORT_SPEC = 26204;

struct VarnelJobOptions {
    std::string State;
    std::string CustomerName;
    std::string JobNumber;
    std::string ListProcessor;
    std::string ListName;
    std::string ListOwner;
    int LettersPerTray = 0;
    double WeightOfLetter = 0;
    bool SortByBsp = false;
    bool SortIntoStates = false;
    bool SortIntoBdt = false;
    bool ManifestReport = false;
    bool MatchingReport = false;
};

// What the standardiser library tells of itself for the matching report.
struct VarnelLibraryFacts {
    std::string PafVersion;       // cycle "." release
    std::string CertifiedDate;
    std::string SoftwareVersion;  // the version cut before its second "."
    std::string ProcessDate;      // dd/mm/yyyy, today
};

// The standardiser library's facts; the version "5.10.89.4" gives "5.10".
VarnelLibraryFacts ReadVarnelLibraryFacts();
std::string ShortVersion(const std::string& version);

// The text of Report.ini; values lose their control characters.
std::string VarnelReportSpec(const FileFormat& output, const VarnelJobOptions& options,
                             const VarnelLibraryFacts& facts);

// Binds the report library, writes Report.ini beside the output and runs the
// reports: 0, or a code with error set (990 when the library cannot be bound).
int RunVarnelReports(const FileFormat& output, const VarnelJobOptions& options, std::string& error);
