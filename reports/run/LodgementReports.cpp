// The lodgement information ("PreSort Barcoded Lodgement Information") and the
// address matching processing summary report, each a text and an HTML file.
// The wording of each file, its slips included, is kept exactly.

#include <cstdio>
#include <iomanip>
#include <string>

#include "reports/run/ReportWriters.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

using reportout::Html;
using reportout::Pad;

namespace {

// The maker named in the summary report's company line.
constexpr const char* kCompanyName = "Corvane";

// Formats one double. The format must hold exactly one conversion for a double, and a result over
// 63 characters would be cut.
std::string Share(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The text report's share: no decimals, right-aligned in 9 characters, the width coming from the
// argument 9 through the "*". 33.3 gives seven blanks and "33". Each row is rounded for itself, so
// three equal classes print 33 each beside a total of 100.
std::string WholeShare(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.f", 9, value);
    return text;
}

}  // namespace

// Works out the rows once and writes them to the text file and then to the HTML file, so both show
// the same figures. It returns 0 when both are finished, or the code of the first step that
// failed.
int WriteLodgementInfo(const char* outputDirectory, const ManifestInfo& info, char* detail) {
    const TotalLine& all = info.AllStates;
    double total = (double)all.Total.Letters;
    double shares[3] = {0, 0, 0};
    // Without letters the three shares stay 0 instead of becoming the result of 0 / 0. With 600
    // direct, 300 residue and 100 unbarcoded letters they are 60, 30 and 10.
    if (all.Total.Letters) {
        shares[0] = (double)all.Direct.Letters / total * 100;
        shares[1] = (double)all.Residue.Letters / total * 100;
        shares[2] = (double)all.Unbarcoded.Letters / total * 100;
    }
    // The rows refer to the lines inside info and copy no figures, so they are good only as long
    // as info is. The text labels are filled with blanks to 16 characters, the indent of the text
    // headings; a new label needs the same length.
    struct Row {
        const char* textLabel;
        const char* htmlLabel;
        const DetailLine& same;
        const DetailLine& other;
        const DetailLine& all;
        double share;
    } rows[] = {
        {"Barcode Direct  ", "<b>Barcode Direct</b>", info.SameState.Direct, info.OtherStates.Direct, all.Direct,
         shares[0]},
        {"Barcode Residue ", "<b>Barcode Residue</b>", info.SameState.Residue, info.OtherStates.Residue, all.Residue,
         shares[1]},
        {"Unbarcoded      ", "<b>Unbarcoded</b>", info.SameState.Unbarcoded, info.OtherStates.Unbarcoded,
         all.Unbarcoded, shares[2]},
        {"Total           ", "<b>Total</b>", info.SameState.Total, info.OtherStates.Total, all.Total, 100.0},
    };

    std::string name = reportout::FileName(outputDirectory, "LodgementInfo", ".txt");
    std::ofstream text;
    if (!reportout::Create(text, name, detail)) return ERR_RAZIVAROZU_OPEN_FILE;
    // 35 is the sum of the three letter columns below it, 11, 14 and 10, which puts "% Mix" and
    // "Trays" over their own columns of 9.
    text << std::string(16, ' ') << Pad("Number of Letters       ", 35) << Pad("% Mix", 9) << Pad("Trays", 9) << '\n';
    text << std::string(16, ' ') << Pad("Same State", 11) << Pad("Other States", 14) << Pad("Total", 10)
         << std::string(9, ' ') << std::string(9, ' ') << '\n';
    // The widths repeat those of the headings, with WholeShare supplying the 9 of the "% Mix"
    // column; change them together.
    for (const Row& r : rows)
        text << r.textLabel << Pad(std::to_string(r.same.Letters), 11) << Pad(std::to_string(r.other.Letters), 14)
             << Pad(std::to_string(r.all.Letters), 10) << WholeShare(r.share) << Pad(std::to_string(r.all.Trays), 9)
             << '\n';
    // A text file that fails ends the call here, before the HTML file is created.
    if (int rc = reportout::Finish(text, name, detail)) return rc;

    name = reportout::FileName(outputDirectory, "LodgementInfo", ".htm");
    std::ofstream html;
    if (!reportout::Create(html, name, detail)) return ERR_RAZIVAROZU_OPEN_FILE;
    // "% Mix" and "Trays" span both heading rows, so the second row has only four cells, though
    // each data row has six.
    html << "<html>\n<head>\n <title>PreSort Barcoded Lodgement Information</title>\n</head>\n<body>\n"
         << "<table BORDER=2 CELLPADDING=5>\n<tr>\n <td></td>\n <td COLSPAN=3 ALIGN=CENTER><b>Number of "
            "Letters</b></td>\n <td ROWSPAN=2><b>% Mix</b></td>\n <td ROWSPAN=2><b>Trays</b></td>\n</tr>\n<tr>\n "
            "<td></td>\n <td><b>Same State</b></td>\n <td><b>Other State</b></td>\n <td><b>Total</b></td>\n</tr>\n";
    for (const Row& r : rows) {
        html << "<tr ALIGN=RIGHT>\n";
        // The cells follow the order of the headings. They are written without Html because the
        // label brings its own <b> tags and the rest are formatted numbers. The share has one
        // decimal here, where the text file has none.
        for (const std::string& cell : {std::string(r.htmlLabel), std::to_string(r.same.Letters),
                                        std::to_string(r.other.Letters), std::to_string(r.all.Letters),
                                        Share("%.1f", r.share), std::to_string(r.all.Trays)})
            html << " <td>" << cell << "</td>\n";
        html << "</tr>\n";
    }
    html << "</table>\n</body>\n</html>\n";
    return reportout::Finish(html, name, detail);
}

// Writes the same results as text and as HTML. The counts and the total come from the caller, and
// nothing here checks that the counts add up to the total, which is the base of every percentage.
int WriteSummaryReport(const char* outputDirectory, const RaziVarozuSpec& spec, uint64_t matched, uint64_t amended,
                       uint64_t preCleaned, uint64_t manuallyAmended, uint64_t notMatched, uint64_t total,
                       char* detail) {
    if (detail) detail[0] = 0;
    const auto& m = spec.Matching;
    // An empty ProcessDate means today. The date is fetched once, ahead of both files, so they
    // agree even when the run passes midnight.
    std::string date = m.ProcessDate[0] ? std::string(m.ProcessDate) : TodaysDate();
    // Divides by total, so it may be called only where total is not 0; both uses stand in the else
    // branch of such a test. 250 of 2000 gives 12.5.
    auto share = [total](uint64_t count) { return (double)count * 100.0 / (double)total; };
    // One result line for both files. htmlRow holds the markup from the start of the row to the
    // opening of the count's cell. The first one has no <tr>, because the table's opening below
    // writes it, so that entry must stay first and always be shown. The pre-cleaned and manually
    // amended lines appear only when their count is not 0; the others appear even with 0.
    struct Result {
        const char* textLabel;
        const char* htmlRow;
        uint64_t count;
        bool shown;
    } results[] = {
        {"Records Matched & DPID Appended         : ",
         "  <td>Records Matched &amp; DPID Appended</td>\n  <td width=10>:</td>\n  <td align=right>", matched, true},
        {"Records Amended & DPID Appended         : ",
         " <tr>\n  <td>Records Amended &amp; DPID Appended</td>\n  <td>:</td>\n  <td align=right>", amended, true},
        {"Records Pre-Cleaned & DPID Appended     : ",
         " <tr>\n  <td>Records Pre-Cleaned &amp; DPID Appended</td>\n  <td>:</td>\n  <td align=right>", preCleaned,
         preCleaned != 0},
        {"Records Manually Amended & DPID Appended: ",
         " <tr>\n  <td>Records Manually Amended &amp; DPID Appended</td>\n  <td>:</td>\n  <td align=right>",
         manuallyAmended, manuallyAmended != 0},
        {"Records Not Matched - No DPIDs          : ",
         " <tr>\n  <td>Records Not Matched - No DPIDs</td>\n  <td>:</td>\n  <td align=right>", notMatched, true},
    };

    std::string name = reportout::FileName(outputDirectory, "AddressMatchingSummaryReport", ".txt");
    std::ofstream text;
    if (!reportout::Create(text, name, detail)) return ERR_RAZIVAROZU_OPEN_FILE;
    // The underline lengths are typed in as numbers that match their headings, 42 for the title
    // and 21 for the first section, so a changed heading needs its number changed too. The fields
    // from the spec go into this file as they are.
    text << "Address Matching Processing Summary Report\n"
         << std::string(42, '=') << "\n\n"
         << "AMAS Software Details\n"
         << std::string(21, '-') << '\n'
         << "Company Name         : " << kCompanyName << '\n'
         << "Software Name        : " << m.SoftwareName << '\n'
         << "Software Verion      : " << m.SoftwareVersion << '\n'
         << "Date Certified       : " << m.CertifiedDate << "\n\n"
         << "Database/List Owners Details\n"
         << std::string(28, '-') << '\n'
         << "List Processor's Name: " << m.ListProcessor << '\n'
         << "Date Processed       : " << date << '\n'
         << "PAF Version          : " << m.PafVersion << '\n'
         << "Name of Address List : " << m.ListName << "\n\n"
         << "Processing Results\n"
         << std::string(18, '-') << '\n';
    // An empty run gets a sentence in place of the table, which also keeps share from dividing by
    // 0.
    if (total == 0) {
        text << "Zero Records\n\n";
    } else {
        // Count and percentage take 12 characters each, as in the total line below. The format's
        // "%%" prints one percent sign, so 12.5 becomes "(12.5%)".
        for (const Result& r : results)
            if (r.shown)
                text << r.textLabel << Pad(std::to_string(r.count), 12) << Pad(Share("(%.1f%%)", share(r.count)), 12)
                     << '\n';
        // The total's share is fixed text, not calculated. The shares above are rounded one by
        // one, so they can add up to slightly more or less than 100.0.
        text << "Total Records                           : " << Pad(std::to_string(total), 12) << Pad("(100.0%)", 12)
             << "\n\n";
    }
    text << "Signature of Compliance\n"
         << std::string(23, '-') << '\n'
         << "I certify that this information is true accurate -\n"
         << "Name of List Manager/Owner      : " << m.ListOwner << '\n'
         << "Signature of List Manager/Owner : \n"
         << "Address                         : \n"
         << "Phone Number                    : \n"
         << "Date                            : \n";
    // As in WriteLodgementInfo, the HTML file is begun only once the text file has been finished
    // without an error.
    if (int rc = reportout::Finish(text, name, detail)) return rc;

    name = reportout::FileName(outputDirectory, "AddressMatchingSummaryReport", ".htm");
    std::ofstream html;
    if (!reportout::Create(html, name, detail)) return ERR_RAZIVAROZU_OPEN_FILE;
    // Each text from the spec, and the date, passes through Html before it goes into the markup; a
    // field added here needs the same. The company name is a constant of this code and is written
    // directly.
    html << "<html>\n<head>\n <title>Address Matching Processing Summary Report</title>\n</head>\n\n<body>\n<h2>Address "
            "Matching Processing Summary Report</h2>\n"
         << "<h3>AMAS Software Details</h3>\n<table>\n"
         << " <tr>\n  <td>Company Name</td>\n  <td>:</td>\n  <td>" << kCompanyName << "</td>\n </tr>\n"
         << " <tr>\n  <td>Software Name</td>\n  <td>:</td>\n  <td>" << Html(m.SoftwareName) << "  </td>\n </tr>\n"
         << " <tr>\n  <td>Software Version</td>\n  <td>:</td>\n  <td>" << Html(m.SoftwareVersion)
         << "  </td>\n </tr>\n"
         << " <tr>\n  <td>Date Certified</td>  <td>:</td>\n  <td>" << Html(m.CertifiedDate)
         << "  </td>\n </tr>\n</table>\n\n"
         << "<h3>Database/List Owner Details</h3>\n<table>\n <tr>\n"
         << "  <td>List Processor's Name</td>\n  <td>:</td>\n  <td>" << Html(m.ListProcessor) << "</td>\n </tr>\n"
         << " <tr>\n  <td>Date Processed</td>\n  <td>:</td>\n  <td>" << Html(date.c_str()) << "</td>\n </tr>\n"
         << " <tr>\n  <td>PAF Version</td>\n  <td>:</td>\n  <td>" << Html(m.PafVersion) << "</td>\n </tr>\n"
         << " <tr>\n  <td>Name of Address List</td>\n  <td>:</td>\n  <td>" << Html(m.ListName)
         << "</td>\n </tr>\n</table>\n\n"
         << "<h3>Processing Results</h3>\n";
    if (total == 0) {
        html << "Zero Records\n";
    } else {
        // Opens the row that the first result's htmlRow continues; the later ones bring their own
        // <tr>.
        html << "<table>\n <tr>\n";
        // Here the brackets and the percent sign are part of the markup, so Share gets the bare
        // "%.1f", unlike in the text file.
        for (const Result& r : results)
            if (r.shown)
                html << r.htmlRow << r.count << "</td>\n  <td width=10></td>\n  <td align=right>("
                     << Share("%.1f", share(r.count)) << "%)</td>\n </tr>\n";
        html << " <tr>\n  <td>Total Records</td>\n  <td>:</td>\n  <td align=right>" << total
             << "</td>\n  <td width=10></td>\n  <td align=right>(100.0%)</td>\n </tr>\n</table>\n\n";
    }
    // Only the owner's name is filled in; the signature, address, phone and date rows are left
    // blank, as they are in the text file.
    html << "<h3>Signature of Compliance</h3>\nI certify that this information is true and accurate -\n<table>\n"
         << " <tr>\n  <td>Name of List Owner/Manager</td>\n  <td>: " << Html(m.ListOwner) << "</td>\n </tr>\n"
         << " <tr>\n  <td>Signature of Name of List Owner/Manager</td>\n  <td>:</td>\n </tr>\n"
         << " <tr>\n  <td>Address</td>\n  <td>:</td>\n </tr>\n"
         << " <tr>\n  <td>Phone Number</td>\n  <td>:</td>\n </tr>\n"
         << " <tr>\n  <td>Date</td>\n  <td>:</td>\n </tr>\n</table>\n\n"
         << "</body>\n</html>\n";
    return reportout::Finish(html, name, detail);
}
