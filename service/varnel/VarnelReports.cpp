// Report.ini of an upload batch and the report run.

#include "service/varnel/VarnelReports.h"

#include <cstdio>
#include <ctime>

#include "common/threads/QZMutex.h"
#include "service/batch/ReportLib.h"
#include "service/batch/StanGrammar.h"
#include "service/varnel/VarnelFiles.h"

namespace {

// The report library holds one specification for the whole process: one
// batch at a time loads its specification and runs its reports.
QZMutex gVarnelReportMutex;

// A value for one line of the file: control characters are dropped.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
    return out;
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

std::string ShortVersion(const std::string& version) {
    size_t first = version.find('.');
    if (first == std::string::npos) return "";
    size_t second = version.find('.', first + 1);
    if (second == std::string::npos) return "";
    return version.substr(0, second);
}

VarnelLibraryFacts ReadVarnelLibraryFacts() {
    VarnelLibraryFacts facts;
    facts.CertifiedDate = GetStanLibProperty("AmasCertifiedDate");
    facts.SoftwareVersion = ShortVersion(GetStanLibProperty("StanVersion"));
    facts.PafVersion = GetStanLibProperty("PafVersionCycle") + "." + GetStanLibProperty("PafVersionRelease");
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) {
        char date[32];
        snprintf(date, sizeof date, "%.2d/%.2d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
        facts.ProcessDate = date;
    }
    return facts;
}

std::string VarnelReportSpec(const FileFormat& output, const VarnelJobOptions& options,
                             const VarnelLibraryFacts& facts) {
    std::string text;
    auto line = [&](const std::string& key, const std::string& value) { text += key + "=" + OneLine(value) + "\n"; };
    text += "[File]\n";
    line("Path", output.Path());
    if (output.Delimiter()) line("Delimiter", std::to_string(static_cast<unsigned char>(output.Delimiter())));
    if (output.Qualifier()) line("Qualifier", std::to_string(static_cast<unsigned char>(output.Qualifier())));
    line("FieldNamesOnFirstLine", "True");
    const auto& names = output.FieldNames();
    line("Fields", std::to_string(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        std::string n = std::to_string(i + 1);
        line("Field" + n + "Name", names[i]);
        if (i < output.FieldSizes().size()) line("Field" + n + "Size", std::to_string(output.FieldSizes()[i]));
    }
    line("BspField", "QZ_bsp");
    line("StateField", "QZ_state");
    line("DpidField", "QZ_barcode37");
    line("AmendedField", "QZ_flagString");
    text += "[Output]\n";
    size_t cut = output.Path().rfind('/');
    line("OutputDirectory", cut == std::string::npos ? "" : output.Path().substr(0, cut + 1));
    if (options.ManifestReport) {
        text += "[ManifestReport]\n";
        if (options.LettersPerTray) line("LettersPerTray", std::to_string(options.LettersPerTray));
        if (options.WeightOfLetter != 0) {
            char weight[64];
            snprintf(weight, sizeof weight, "%g", options.WeightOfLetter);
            line("WeightOfLetter", weight);
        }
        if (!options.State.empty()) line("State", options.State);
        line("CustomerName", options.CustomerName);
        line("JobNumber", options.JobNumber);
    }
    if (options.MatchingReport) {
        text += "[MatchingReport]\n";
        line("PafVersion", facts.PafVersion);
        line("ProcessDate", facts.ProcessDate);
        line("CertifiedDate", facts.CertifiedDate);
        line("SoftwareName", "QZ Varnel Web");
        line("SoftwareVersion", facts.SoftwareVersion);
        line("ListProcessor", options.ListProcessor);
        line("ListName", options.ListName);
        line("ListOwner", options.ListOwner);
    }
    text += "[FileProcessing]\n";
    line("SortByBsp", TrueFalse(options.SortByBsp));
    line("SortIntoBdt", TrueFalse(options.SortIntoBdt));
    line("SortIntoStates", TrueFalse(options.SortIntoStates));
    return text;
}

int RunVarnelReports(const FileFormat& output, const VarnelJobOptions& options, std::string& error) {
    size_t cut = output.Path().rfind('/');
    std::string specPath = (cut == std::string::npos ? "" : output.Path().substr(0, cut + 1)) + "Report.ini";
    {
        QZScopedLock lock(gVarnelMutex, true);
        if (!gReportLib.IsLoaded())
            if (int code = gReportLib.Load(error)) return code;
    }
    std::string text = VarnelReportSpec(output, options, ReadVarnelLibraryFacts());
    FILE* file = CreateNewFile(specPath, "w");
    bool written = file && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && fclose(file) != 0) written = false;
    if (!written) {
        error = "Error in creating report spec file";
        return ERR_VARNEL_REPORT_SPEC;
    }
    char message[256] = "";
    QZScopedLock lock(gVarnelReportMutex, true);
    int code = gReportLib.reportLoadSpec(specPath.c_str(), message);
    if (code == 0) code = gReportLib.reportReport(message, nullptr);
    message[sizeof message - 1] = '\0';
    if (code) error = message;
    return code;
}
