// The report files: lodgement information, processing summary, label plan
// and manifest report, byte for byte where other programs read them.

#include "reports/run/ReportWriters.h"

#include <gtest/gtest.h>

#include <string>

#include "common/TestScratch.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/testlib/MailingFigures.h"
#include "reports/spec/ReportStates.h"

namespace {

// Calls the report writers directly and compares their files with literal text, whole or in
// fragments. Letter counts are set per BSP and per state in MailingFigures, Calculate turns them
// into the figures in info, and only then is a writer called; changed counts need a new Calculate.
// The expected tray numbers fit 300 letters a tray, with a part tray counted as one: 300 gives 1,
// 310 gives 2 and 650 gives 3. The last test makes opening and writing fail and checks the code
// and file name returned.
TEST(ReportWriters, LodgementInformationShares) {
    TestScratch scratch;
    MailingFigures m;
    // State 1 is NSW, the state of lodgement, so NSW letters count as Same State and VIC letters
    // as Other States.
    m.spec.Manifest.State = 1;
    m.bsp[3] = 600;         // NSW direct
    m.bsp[22] = 150;        // VIC residue
    // Residue is pooled by state before trays are counted: 150 and 150 fill one tray of 300 and do
    // not make two part trays.
    m.bsp[23] = 150;        // VIC residue
    m.unbarcoded[1] = 100;  // NSW
    m.Calculate();
    std::string dir = scratch.Dir() + "/";
    char detail[256] = "";
    ASSERT_EQ(WriteLodgementInfo(dir.c_str(), m.info, detail), 0);
    // 600, 300 and 100 letters make 1000, so the shares are 60, 30 and 10. The trays are 2 for 600
    // direct letters, 1 for the residue and 1 for the 100 unbarcoded.
    EXPECT_EQ(TestScratch::ReadAll(dir + "LodgementInfo.txt"),
              "                           Number of Letters           % Mix    Trays\n"
              "                 Same State  Other States     Total                  \n"
              "Barcode Direct          600             0       600       60        2\n"
              "Barcode Residue           0           300       300       30        1\n"
              "Unbarcoded              100             0       100       10        1\n"
              "Total                   700           300      1000      100        4\n");
    // The page shows shares with one decimal, 60.0, where the text file shows 60.
    std::string html = TestScratch::ReadAll(dir + "LodgementInfo.htm");
    EXPECT_NE(html.find("<tr ALIGN=RIGHT>\n <td><b>Barcode Direct</b></td>\n <td>600</td>\n <td>0</td>\n <td>600</td>\n"
                        " <td>60.0</td>\n <td>2</td>\n</tr>\n"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(" <td>100.0</td>\n <td>4</td>\n</tr>\n</table>\n</body>\n</html>\n"), std::string::npos);

    // A mailing without letters must not divide by zero: the shares of the lines are 0, while the
    // Total line keeps its 100.
    MailingFigures empty;
    empty.Calculate();
    ASSERT_EQ(WriteLodgementInfo(dir.c_str(), empty.info, detail), 0);
    std::string text = TestScratch::ReadAll(dir + "LodgementInfo.txt");
    EXPECT_NE(text.find("Barcode Direct            0             0         0        0        0\n"), std::string::npos);
    EXPECT_NE(text.find("Total                     0             0         0      100        0\n"), std::string::npos);
}

TEST(ReportWriters, SummaryReportResultLines) {
    TestScratch scratch;
    RaziVarozuSpec spec;
    SetText(spec.Matching.ProcessDate, 30, "01/02/2024");
    SetText(spec.Matching.ListOwner, 50, "Smith & <Sons>");
    std::string dir = scratch.Dir() + "/";
    // The counts are 90 matched, 5 amended, 0 pre-cleaned, 0 manually amended and 5 not matched,
    // out of 100. The two classes with 0 get no line in the text expected below.
    ASSERT_EQ(WriteSummaryReport(dir.c_str(), spec, 90, 5, 0, 0, 5, 100, nullptr), 0);
    std::string text = TestScratch::ReadAll(dir + "AddressMatchingSummaryReport.txt");
    EXPECT_NE(text.find("Date Processed       : 01/02/2024\n"), std::string::npos);
    EXPECT_NE(text.find("Processing Results\n------------------\n"
                        "Records Matched & DPID Appended         :           90     (90.0%)\n"
                        "Records Amended & DPID Appended         :            5      (5.0%)\n"
                        "Records Not Matched - No DPIDs          :            5      (5.0%)\n"
                        "Total Records                           :          100    (100.0%)\n\n"
                        "Signature of Compliance\n"),
              std::string::npos)
        << text;
    // The text report keeps the name as typed; the page must escape it, or the part in angle
    // brackets would be read as a tag.
    EXPECT_NE(text.find("Name of List Manager/Owner      : Smith & <Sons>\n"), std::string::npos);
    std::string html = TestScratch::ReadAll(dir + "AddressMatchingSummaryReport.htm");
    EXPECT_NE(html.find("<td>: Smith &amp; &lt;Sons&gt;</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("  <td>Records Matched &amp; DPID Appended</td>\n  <td width=10>:</td>\n  <td align=right>90"
                        "</td>\n  <td width=10></td>\n  <td align=right>(90.0%)</td>\n </tr>\n"),
              std::string::npos);
    EXPECT_EQ(html.find("Pre-Cleaned"), std::string::npos);

    // No records: "Zero Records" and no result lines; an empty date becomes today's.
    spec.Matching.ProcessDate[0] = 0;
    // The total alone decides: although 3 matched records are passed, a total of 0 gives "Zero
    // Records", and no share is worked out against 0.
    ASSERT_EQ(WriteSummaryReport(dir.c_str(), spec, 3, 0, 0, 0, 0, 0, nullptr), 0);
    text = TestScratch::ReadAll(dir + "AddressMatchingSummaryReport.txt");
    EXPECT_NE(text.find("------------------\nZero Records\n\nSignature"), std::string::npos);
    EXPECT_NE(text.find("Date Processed       : " + TodaysDate() + "\n"), std::string::npos);
    // An empty result would let the date check above pass on a report with a blank date.
    EXPECT_FALSE(TodaysDate().empty());
    EXPECT_NE(TestScratch::ReadAll(dir + "AddressMatchingSummaryReport.htm").find("Zero Records\n"), std::string::npos);
}

// Direct trays are expected as type 1 with a three-digit BSP, the NSW residue as type 2 with plan
// 2, and the VIC unbarcoded letters as type 5 with plan 3. The label quantity is the number of
// trays, so 650 letters for BSP 3 need 3 labels.
TEST(ReportWriters, LabelPlanFile) {
    TestScratch scratch;
    MailingFigures m;
    m.bsp[2] = 300;         // QLD direct
    m.bsp[3] = 650;         // NSW direct
    m.bsp[21] = 310;        // NSW direct
    // 20 letters are too few for direct trays, so BSP 4 gets no line of its own and appears as NSW
    // residue.
    m.bsp[4] = 20;          // NSW residue
    m.unbarcoded[2] = 5;    // VIC unbarcoded only
    m.Calculate();
    m.spec.LabelPlan.State = 2;
    SetText(m.spec.LabelPlan.LabelPlanName, 50, "Plan");
    SetText(m.spec.LabelPlan.Service, 50, "R");
    std::string dir = scratch.Dir() + "/";
    ASSERT_EQ(WriteLabelPlanFile(dir.c_str(), m.info, m.spec, nullptr), 0);
    const std::string opening =
        "#Australia Post Visa Tray Label System - Ver:\n3v0-700\n#Label Plan File\n\n#Label Plan Header\n";
    const std::string details = "\n\n#Label Details\n#Service,Sort_Plan_Type,Sort_Plan,Mail_Size,Label_Qty,Date\n";
    EXPECT_EQ(TestScratch::ReadAll(dir + "LabelPlanFile.lpf"),
              opening + "Plan,,,3," + details + "R,1,002,,1,\nR,1,003,,3,\nR,1,021,,2,\nR,2,2,,1,\nR,5,3,,1,\n#End Of File\n");
    // The prefix takes the place of the first digit, so the plan stays three characters wide: 003
    // becomes N03 and 021 becomes N21.
    m.spec.LabelPlan.Prefix = 'N';
    ASSERT_EQ(WriteLabelPlanFile(dir.c_str(), m.info, m.spec, nullptr), 0);
    EXPECT_NE(TestScratch::ReadAll(dir + "LabelPlanFile.lpf").find("R,1,N03,,3,\nR,1,N21,,2,\n"), std::string::npos);

    // Without letters the headings and the end marker still stand, with no label lines between
    // them.
    MailingFigures empty;
    empty.Calculate();
    ASSERT_EQ(WriteLabelPlanFile(dir.c_str(), empty.info, empty.spec, nullptr), 0);
    EXPECT_EQ(TestScratch::ReadAll(dir + "LabelPlanFile.lpf"), opening + ",,,0," + details + "#End Of File\n");
    // The plan number differs from the state number: state 0 has plan 8 and state 7 has plan 1.
    // With eight states, 8 is the first number out of range and gives 0.
    EXPECT_EQ(StateSortPlanNumber(0), 8);
    EXPECT_EQ(StateSortPlanNumber(7), 1);
    EXPECT_EQ(StateSortPlanNumber(8), 0);
}

// NSW has all three sort levels and gets a summary block; VIC has unbarcoded letters only, so its
// block goes straight to the total and carries the column headings under that one level.
TEST(ReportWriters, ManifestReportLayouts) {
    TestScratch scratch;
    MailingFigures m;
    m.spec.Manifest.State = 1;
    SetText(m.spec.Manifest.CustomerName, 50, "A&B <Mail>");
    m.bsp[3] = 650;
    m.bsp[4] = 100;
    m.unbarcoded[1] = 40;
    m.unbarcoded[2] = 7;  // VIC: unbarcoded only
    m.Calculate();
    std::string dir = scratch.Dir() + "/";
    char detail[256] = "";
    ASSERT_EQ(WriteManifestReport(dir.c_str(), m.info, m.spec, detail), 0);
    std::string text = TestScratch::ReadAll(dir + "ManifestReport.txt");
    const std::string dashes(80, '-');
    // The text is cut before the summary of all states. For NSW, 650 and 100 make 750 barcoded
    // letters in 3 + 1 trays, and 40 unbarcoded letters in 1 tray bring the total to 790 in 5.
    EXPECT_EQ(text.substr(0, text.find("Summary - All States")),
              "Manifest Report\n===============\n\nCustomer Name : A&B <Mail>\nJob Number    : \n" + dashes + "\n"
              "State: NSW\n"
              "Sort Level: Direct Trays\n"
              "         Sort Plan Number         Volume          Trays\n"
              "         ----------------         ------          -----\n"
              "                        3            650              3\n"
              "         ----------------         ------          -----\n"
              "                Sub-total            650              3\n"
              "Sort Level: Barcoded - Residue Trays\n"
              "                                     100              1\n"
              "Sort Level: Unbarcoded - Residue Trays\n"
              "                                      40              1\n"
              "                                  ------          -----\n"
              "Summary NSW\n"
              "Barcoded                             750              4\n"
              "Unbarcoded                            40              1\n"
              "                                  ------          -----\n"
              "Total - NSW                          790              5\n" + dashes + "\n"
              "State: VIC\n"
              "Sort Level: Unbarcoded - Residue Trays\n"
              "                                  Volume          Trays\n"
              "                                  ------          -----\n"
              "                                       7              1\n"
              "                                  ------          -----\n"
              "Total - VIC                            7              1\n" + dashes + "\n");
    // Without a letter weight the last column is empty, but its comma stays, so the lines keep six
    // fields.
    EXPECT_EQ(TestScratch::ReadAll(dir + "ManifestReport.csv"),
              "Sort Level,State,BSP,Volume,Trays,Weight\nBDT,NSW,3,650,3,\nBR,NSW,,100,1,\nUR,NSW,,40,1,\nUR,VIC,,7,1,\n");
    std::string html = TestScratch::ReadAll(dir + "ManifestReport.htm");
    EXPECT_NE(html.find("<td> : A&amp;B &lt;Mail&gt;</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr>\n <td><b>Sort Level:</b></td>\n <td><b>Direct Trays<b></td>\n <td></td>\n</tr>\n"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<tr>\n <td bgcolor=#b2b2b2><font color=#ff0000><b>Total - NSW</b></td>\n"),
              std::string::npos);

    // With a letter weight: a fourth column, weights in the CSV, "0.00" for an empty HTML line.
    m.spec.Manifest.WeightOfLetter = 0.02;
    m.Calculate();
    ASSERT_EQ(WriteManifestReport(dir.c_str(), m.info, m.spec, detail), 0);
    text = TestScratch::ReadAll(dir + "ManifestReport.txt");
    EXPECT_NE(text.find("         Sort Plan Number         Volume          Trays         Weight\n"), std::string::npos);
    // 650 letters at 0.02 weigh 13.00; the CSV writes the same weight as 13, without the trailing
    // zeros.
    EXPECT_NE(text.find("                        3            650              3          13.00\n"), std::string::npos);
    EXPECT_NE(TestScratch::ReadAll(dir + "ManifestReport.csv").find("BDT,NSW,3,650,3,13\n"), std::string::npos);
    html = TestScratch::ReadAll(dir + "ManifestReport.htm");
    EXPECT_NE(html.find(" <td>Residue Trays</td>\n <td>0</td>\n <td>0</td>\n <td>0.00</td>\n"), std::string::npos);
}

TEST(ReportWriters, FilesThatCannotBeWritten) {
    MailingFigures m;
    m.Calculate();
    char detail[256] = "";
    // The writers do not create directories, so a missing one shows up as a failure to open the
    // file.
    std::string dir = "/nonexistent/dir/";
    EXPECT_EQ(WriteManifestReport(dir.c_str(), m.info, m.spec, detail), ERR_RAZIVAROZU_OPEN_FILE);
    EXPECT_EQ(std::string(detail), dir + "ManifestReport.txt");
    EXPECT_EQ(WriteLabelPlanFile(dir.c_str(), m.info, m.spec, detail), ERR_RAZIVAROZU_OPEN_FILE);
    EXPECT_EQ(std::string(detail), dir + "LabelPlanFile.lpf");

    // A full disk part way through is reported, never taken for success.
    TestScratch scratch;
    std::string out = scratch.Dir() + "/";
    // Buffered output may meet the limit only when the stream is flushed on closing, so a writer
    // cannot report success before the close. Declared after scratch, the limit is destroyed
    // before it.
    FileSizeLimit limit(200);
    EXPECT_EQ(WriteManifestReport(out.c_str(), m.info, m.spec, detail), ERR_RAZIVAROZU_WRITE_FILE);
    EXPECT_EQ(std::string(detail), out + "ManifestReport.txt");
}

}  // namespace
