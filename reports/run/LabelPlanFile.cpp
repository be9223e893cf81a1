// The label plan file (".lpf") that the postal authority's tray label system
// reads: one label line per BSP with direct trays and per state's residue and
// unbarcoded trays. Its lines, separators and codes are fixed.

#include <string>

#include "reports/run/ReportWriters.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

namespace {

// The sort plan of a BSP: three characters, "003" or with a prefix "N03".
std::string BspSortPlan(int bsp, char prefix) {
    std::string number = std::to_string(bsp);
    if (prefix) return std::string(1, prefix) + (bsp < 10 ? "0" : "") + number;
    return (bsp < 10 ? "00" : "0") + number;
}

}  // namespace

int StateSortPlanNumber(int state) {
    static const int kNumbers[8] = {8, 2, 3, 4, 5, 6, 7, 1};
    return state >= 0 && state < kStateCount ? kNumbers[state] : 0;
}

int WriteLabelPlanFile(const char* outputDirectory, const ManifestInfo& info, const RaziVarozuSpec& spec,
                       char* detail) {
    if (detail) detail[0] = 0;
    const auto& plan = spec.LabelPlan;
    std::string name = reportout::FileName(outputDirectory, "LabelPlanFile", ".lpf");
    std::ofstream out;
    if (!reportout::Create(out, name, detail)) return ERR_RAZIVAROZU_OPEN_FILE;
    out << "#Australia Post Visa Tray Label System - Ver:\n"
        << "3v0-700\n"
        << "#Label Plan File\n"
        << "\n"
        << "#Label Plan Header\n"
        << plan.LabelPlanName << ',' << plan.CustomerName << ',' << plan.CustomerPhone << ','
        << StateSortPlanNumber(plan.State) << ',' << plan.JobNumber << '\n'
        << "\n"
        << "#Label Details\n"
        << "#Service,Sort_Plan_Type,Sort_Plan,Mail_Size,Label_Qty,Date\n";
    for (int b = 1; b <= kBspCount; ++b)
        if (info.Bsp[b])
            out << plan.Service << ",1," << BspSortPlan(b, plan.Prefix) << ',' << plan.MailSize << ','
                << info.Bsp[b].Trays << ",\n";
    for (int s = 0; s < kStateCount; ++s) {
        const TotalLine& t = info.States[s];
        if (t.Residue.Trays)
            out << plan.Service << ",2," << StateSortPlanNumber(s) << ',' << plan.MailSize << ',' << t.Residue.Trays
                << ",\n";
        if (t.Unbarcoded.Trays)
            out << plan.Service << ",5," << StateSortPlanNumber(s) << ',' << plan.MailSize << ','
                << t.Unbarcoded.Trays << ",\n";
    }
    out << "#End Of File\n";
    return reportout::Finish(out, name, detail);
}
