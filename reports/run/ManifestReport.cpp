// The manifest report: letters, trays and kilograms per direct BSP, residue and
// unbarcoded per state, and the totals of the lodgement state, the other
// states and the whole mailing, as a text, an HTML and a CSV file. The layouts
// are read by people and by other programs: they are kept exactly.

#include <cstdio>
#include <sstream>
#include <string>

#include "reports/run/ReportWriters.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

using reportout::Pad;

namespace {

const std::string kDashes80(80, '-');

// Decides for a whole report whether the text and HTML tables have a weight column. The CSV keeps
// its weight column either way and leaves the value empty.
bool HasWeight(const RaziVarozuSpec& spec) { return spec.Manifest.WeightOfLetter != 0; }

// Writes the cells exactly as given, because callers pass markup such as bold tags and
// non-breaking spaces in them. Free text therefore has to go through reportout::Html before it
// gets here. The fourth cell is dropped when letters have no weight, so callers can pass it
// regardless.
void PrintHtmlRow(std::ostream& out, const RaziVarozuSpec& spec, const std::string& c1, const std::string& c2,
                  const std::string& c3, const std::string& c4, bool red, bool emphasised) {
    const char* open = red ? (emphasised ? " <td bgcolor=#b2b2b2><font color=#ff0000><b>" : " <td><font color=#ff0000>")
                           : (emphasised ? " <td bgcolor=#b2b2b2><b>" : " <td>");
    const char* close = emphasised ? "</b></td>\n" : "</td>\n";
    out << "<tr>\n";
    out << open << c1 << close << open << c2 << close << open << c3 << close;
    if (HasWeight(spec)) out << open << c4 << close;
    out << "</tr>\n";
}

// The widths of 25, 15, 15 and 15 are repeated in PrintTextUnderline and DetailLine::PrintText;
// change them together or the columns no longer line up.
void PrintTextColumnHeads(std::ostream& out, const RaziVarozuSpec& spec, const char* label, bool leftAligned) {
    out << Pad(label, 25, leftAligned) << Pad("Volume", 15) << Pad("Trays", 15);
    if (HasWeight(spec)) out << Pad("Weight", 15);
    out << '\n';
}

// Without labelDashes the label column is filled with blanks, which keeps the dashes under the
// figures.
void PrintTextUnderline(std::ostream& out, const RaziVarozuSpec& spec, bool labelDashes) {
    out << Pad(labelDashes ? "----------------" : "", 25) << Pad("------", 15) << Pad("-----", 15);
    if (HasWeight(spec)) out << Pad("------", 15);
    out << '\n';
}

std::string Format(const char* format, double value) {
    // snprintf cuts the result to 63 characters, so an enormous value is shortened and cannot
    // overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A double in the stream's default notation (6 significant digits).
std::string DefaultNotation(double value) {
    // 1234.5678 comes out as 1234.57 and 1234567.8 as 1.23457e+06, unlike the two fixed decimals
    // of the text and HTML files.
    std::ostringstream s;
    s << value;
    return s.str();
}

}  // namespace

void DetailLine::PrintText(const char* label, std::ostream& out, bool leftAligned) const {
    out << Pad(label, 25, leftAligned) << Pad(std::to_string(Letters), 15) << Pad(std::to_string(Trays), 15);
    // Goes by the weight of this line, not by the specification: a line without letters ends after
    // its trays even in a table that has a weight column.
    if (Weight != 0) out << Pad(Format("%.2f", Weight), 15);
    out << '\n';
}

void DetailLine::PrintHtml(std::ostream& out, const RaziVarozuSpec& spec, const char* label, bool red,
                           bool emphasised) const {
    // The weight is formatted even when it is zero; PrintHtmlRow decides whether the cell appears.
    PrintHtmlRow(out, spec, label, std::to_string(Letters), std::to_string(Trays), Format("%.2f", Weight), red,
                 emphasised);
}

// A negative state or bsp leaves its column empty but keeps the comma, so each row has six
// columns. A residue line of 250 letters in 1 tray without weight ends in ",,250,1," after the
// state.
void DetailLine::PrintCsv(std::ostream& out, const char* level, int state, int bsp) const {
    out << level << ',' << (state >= 0 ? NumberToState(state) : "") << ',';
    if (bsp >= 0) out << bsp;
    out << ',' << Letters << ',' << Trays << ',';
    if (Weight != 0) out << DefaultNotation(Weight);
    out << '\n';
}

void TotalLine::PrintText(std::ostream& out, const RaziVarozuSpec& spec, const char* label) const {
    PrintTextColumnHeads(out, spec, label, true);
    PrintTextUnderline(out, spec, false);
    Direct.PrintText("Direct Trays", out, true);
    Residue.PrintText("Residue Trays", out, true);
    // Without unbarcoded letters the sub-total would equal the total, so both extra rows are left
    // out.
    if (Unbarcoded) {
        PrintTextUnderline(out, spec, false);
        Barcoded.PrintText("Sub-total", out, true);
        Unbarcoded.PrintText("Unbarcoded", out, true);
    }
    PrintTextUnderline(out, spec, false);
    Total.PrintText("Total", out, true);
}

// The label goes out as markup, and callers use that to pass it in bold. The rows follow
// PrintText, with the same condition for the unbarcoded part.
void TotalLine::PrintHtml(std::ostream& out, const RaziVarozuSpec& spec, const char* label,
                          bool emphasisedTotal) const {
    PrintHtmlRow(out, spec, label, "", "", "", false, false);
    PrintHtmlRow(out, spec, "", "<b>Volume</b>", "<b>Trays</b>", "<b>Weight</b>", false, false);
    Direct.PrintHtml(out, spec, "Direct Trays", false, false);
    Residue.PrintHtml(out, spec, "Residue Trays", false, false);
    if (Unbarcoded) {
        Barcoded.PrintHtml(out, spec, "Total barcoded", false, false);
        Unbarcoded.PrintHtml(out, spec, "Unbarcoded", false, false);
    }
    Total.PrintHtml(out, spec, "Total", true, emphasisedTotal);
}

// Writes the three files side by side in one pass over the states. Returns 0 or the code of the
// first failure, with the name of the file concerned in detail, which may be null.
int WriteManifestReport(const char* outputDirectory, const ManifestInfo& info, const RaziVarozuSpec& spec,
                        char* detail) {
    if (detail) detail[0] = 0;
    std::string names[3] = {reportout::FileName(outputDirectory, "ManifestReport", ".txt"),
                            reportout::FileName(outputDirectory, "ManifestReport", ".htm"),
                            reportout::FileName(outputDirectory, "ManifestReport", ".csv")};
    std::ofstream text, html, csv;
    // In the same order as names, since both are indexed together when opening and finishing.
    std::ofstream* files[3] = {&text, &html, &csv};
    for (int i = 0; i < 3; ++i)
        if (!reportout::Create(*files[i], names[i], detail)) return ERR_RAZIVAROZU_OPEN_FILE;

    text << "Manifest Report\n===============\n\n"
         << "Customer Name : " << spec.Manifest.CustomerName << '\n'
         << "Job Number    : " << spec.Manifest.JobNumber << '\n'
         << kDashes80 << '\n';
    // The customer name and job number come from the specification as free text, so they are
    // escaped here; the text file takes them unchanged.
    html << "<html>\n<head>\n <title>Manifest Report</title>\n</head>\n\n<body>\n<h2>Manifest Report</h2>\n\n"
         << "<table>\n<tr>\n <td>Customer Name </td>\n <td> : " << reportout::Html(spec.Manifest.CustomerName)
         << "</td>\n</tr>\n<tr>\n <td>Job Number </td>\n <td> : " << reportout::Html(spec.Manifest.JobNumber)
         << "</td>\n</tr>\n</table>\n\n"
         << "<table>\n";
    csv << "Sort Level,State,BSP,Volume,Trays,Weight\n";

    for (int s = 0; s < kStateCount; ++s) {
        const TotalLine& t = info.States[s];
        // A state without letters gets no section in any of the three files.
        if (!t.Total) continue;
        const char* abbreviation = NumberToState(s);
        // Becomes true once this state has column heads, so that later sections do not repeat
        // them.
        bool heads = false;
        text << "State: " << abbreviation << '\n';
        PrintHtmlRow(html, spec, "State:", abbreviation, "&nbsp;", "&nbsp;", false, true);

        if (t.Direct) {
            text << "Sort Level: Direct Trays\n";
            PrintTextColumnHeads(text, spec, "Sort Plan Number", false);
            PrintTextUnderline(text, spec, true);
            PrintHtmlRow(html, spec, "<b>Sort Level:</b>", "<b>Direct Trays<b>", "", "", false, false);
            PrintHtmlRow(html, spec, "<b>Sort Plan Number</b>", "<b>Volume</b>", "<b>Trays</b>", "<b>Weight</b>",
                         false, false);
            heads = true;
            for (int b = 1; b <= kBspCount; ++b) {
                // Calculate fills Bsp only for direct BSPs, so those pooled into residue are
                // passed over here and appear in the residue line of the state.
                if (s_BspState[b] != s || !info.Bsp[b]) continue;
                std::string label = std::to_string(b);
                info.Bsp[b].PrintText(label.c_str(), text, false);
                info.Bsp[b].PrintHtml(html, spec, label.c_str(), false, false);
                info.Bsp[b].PrintCsv(csv, "BDT", s, b);
            }
            // With no residue, the direct figures already reappear as the state's total or as the
            // barcoded line of its summary, so a sub-total would add nothing.
            if (t.Residue) {
                PrintTextUnderline(text, spec, true);
                t.Direct.PrintText("Sub-total", text, false);
                t.Direct.PrintHtml(html, spec, "Sub-total", true, false);
            }
        }
        // The residue and unbarcoded sections; column heads only when none came before.
        struct Section {
            // Refers to the line inside info, which outlives this array.
            const DetailLine& line;
            const char* textHeading;
            const char* htmlHeading;
            const char* level;
        } sections[] = {{t.Residue, "Sort Level: Barcoded - Residue Trays", "<b>Residue Trays</b>", "BR"},
                        {t.Unbarcoded, "Sort Level: Unbarcoded - Residue Trays", "<b>Unbarcoded</b>", "UR"}};
        for (const Section& section : sections) {
            if (!section.line) continue;
            text << section.textHeading << '\n';
            if (!heads) {
                PrintTextColumnHeads(text, spec, "", false);
                PrintTextUnderline(text, spec, false);
            }
            section.line.PrintText("", text, false);
            PrintHtmlRow(html, spec, "<b>Sort Level:</b>", section.htmlHeading, "", "", false, false);
            if (!heads) PrintHtmlRow(html, spec, "", "<b>Volume</b>", "<b>Trays</b>", "<b>Weight</b>", false, false);
            heads = true;
            section.line.PrintHtml(html, spec, "", false, false);
            // Residue and unbarcoded lines belong to no single BSP, so -1 leaves that column
            // empty.
            section.line.PrintCsv(csv, section.level, s, -1);
        }
        // Only a state with both kinds of letters needs the split; with one kind the total below
        // says the same.
        if (t.Unbarcoded && t.Barcoded) {
            PrintTextUnderline(text, spec, false);
            text << "Summary " << abbreviation << '\n';
            t.Barcoded.PrintText("Barcoded", text, true);
            t.Unbarcoded.PrintText("Unbarcoded", text, true);
            PrintHtmlRow(html, spec, "<b>Summary</b>", "", "", "", false, false);
            t.Barcoded.PrintHtml(html, spec, "Barcoded", false, false);
            t.Unbarcoded.PrintHtml(html, spec, "Unbarcoded", false, false);
        }
        std::string label = std::string("Total - ") + abbreviation;
        PrintTextUnderline(text, spec, false);
        t.Total.PrintText(label.c_str(), text, true);
        text << kDashes80 << '\n';
        t.Total.PrintHtml(html, spec, label.c_str(), true, true);
        PrintHtmlRow(html, spec, "&nbsp;", "", "", "", false, false);
    }

    // The totals go to the text and HTML files only. The CSV holds just the BSP, residue and
    // unbarcoded lines, so adding up its volume column gives the mailing total without counting a
    // letter twice.
    text << "Summary - All States\n";
    PrintHtmlRow(html, spec, "Summary -", "All States", "&nbsp;", "&nbsp;", false, true);
    info.SameState.PrintText(text, spec, "Same State");
    text << '\n';
    info.SameState.PrintHtml(html, spec, "<b>Same State</b>", false);
    info.OtherStates.PrintText(text, spec, "Other States");
    text << kDashes80 << '\n';
    info.OtherStates.PrintHtml(html, spec, "<b>Other States</b>", false);
    info.AllStates.PrintText(text, spec, "Mailing Total");
    info.AllStates.PrintHtml(html, spec, "<b>Mailing Total</b>", true);
    text << kDashes80 << '\n';
    html << "</table>\n</body>\n</html>\n";

    int rc = 0;
    // Every file is closed even after one has failed. The first failure supplies the return code,
    // and passing a null detail afterwards keeps its file name from being overwritten.
    for (int i = 0; i < 3; ++i) {
        int closed = reportout::Finish(*files[i], names[i], rc ? nullptr : detail);
        if (!rc) rc = closed;
    }
    return rc;
}
