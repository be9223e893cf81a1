// Report runs over generated and hand-made mail files: counting, progress and
// cancelling, sorting into files, replacing the data file, and failures.

#include "reports/run/ReportRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "reports/gen/MailFileGen.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

namespace {

// Runs CreateReports on mail files in a scratch folder and compares reports, sorted copies, data
// file and progress calls with what the input must give. DescribeMailFile turns a data file into a
// specification that passes validation; the tests then switch on the reports or sorts they need
// and start the run. A run with SortByBsp rewrites its data file, so the old contents must be read
// beforehand, and the file generated again where a later run needs them.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A specification of a generated mail file, its fields taken from its first line.
void DescribeMailFile(RaziVarozuSpec& spec, const std::string& data, const std::string& output) {
    spec.SetPath(data.c_str());
    SetText(spec.OutputDirectory, 255, output.c_str());
    spec.Delimiter = ',';
    spec.Qualifier = '"';
    spec.FieldNamesOnFirstLine = true;
    spec.FieldList.clear();
    // Validation is expected to stop at the missing DPID field, but by then it has read the field
    // names from the first line. FindField depends on that list, so this call must come before the
    // lookups.
    ASSERT_EQ(spec.Validate(nullptr), ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD);
    spec.DpidField = spec.FindField("DPID");
    spec.BspField = spec.FindField("BSP");
    spec.StateField = spec.FindField("State");
    spec.AmendedField = spec.FindField("Amend");
    char error[256];
    // ASSERT_EQ returns from this helper only, which is why the helper returns void; the calling
    // test goes on.
    ASSERT_EQ(spec.Validate(error), 0) << error;
}

// Names left in a folder that belong to a run's temporary files.
bool HasTempFolder(const std::string& dir) {
    // Searching back from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& name : FolderNames(dir))
        if (name.rfind("tansy.", 0) == 0) return true;
    return false;
}

// ReportProgress is a plain function pointer without context, so the callback keeps its calls and
// its cancelling point in globals. Both must be set anew before a recorded run.
std::vector<int> gCalls;
// 0 means no cancelling, since a run passes positive multiples of 1000 or negative numbers, never
// 0.
int gCancelAt = 0;
int Record(int n) {
    gCalls.push_back(n);
    return n == gCancelAt ? 1 : 0;
}

TEST(ReportRun, ProgressAndCancelling) {
    TestScratch scratch;
    std::string data = scratch.Path("mail.txt");
    ASSERT_TRUE(GenerateMailFile(data, 2500, 7));
    std::string before = TestScratch::ReadAll(data);
    std::string out = scratch.Path("out");
    RaziVarozuSpec spec;
    DescribeMailFile(spec, data, out);
    spec.Manifest.ManifestReport = true;
    spec.FileProcessing.SortByBsp = true;

    gCalls.clear();
    gCancelAt = 0;
    char error[256];
    ASSERT_EQ(CreateReports(spec, nullptr, error, Record), 0) << error;
    std::vector<int> expected = {1000, 2000};
    // One call comes before each counted temporary file: 54 BSPs, 8 states and 1 for unknown
    // states make 63. The file of uncounted lines is appended without a call, so -64 never comes.
    for (int n = -1; n >= -63; --n) expected.push_back(n);
    EXPECT_EQ(gCalls, expected);

    // Cancelled while reading: no report, no temporary file, the data file as it was.
    ASSERT_TRUE(GenerateMailFile(data, 2500, 7));
    // 2000 cancels in the reading pass; -10 cancels in the second pass, after nine temporary files
    // have been appended to the resort file.
    for (int cancelAt : {2000, -10}) {
        gCalls.clear();
        gCancelAt = cancelAt;
        std::string freshOut = scratch.Path("out" + std::to_string(cancelAt));
        EXPECT_EQ(CreateReports(spec, freshOut.c_str(), error, Record), ERR_RAZIVAROZU_USER_CANCELLED);
        EXPECT_STREQ(error, "ERR_RAZIVAROZU_USER_CANCELLED");
        EXPECT_EQ(FolderNames(freshOut), std::vector<std::string>{}) << cancelAt;
        // This holds only if the generator gives the same bytes for the same arguments, as the
        // file was generated again after the first run had sorted it.
        EXPECT_EQ(TestScratch::ReadAll(data), before);
    }
    gCancelAt = 0;
}

TEST(ReportRun, ResortingKeepsEveryLineOfTheDataFile) {
    TestScratch scratch;
    std::string data = scratch.Path("mail.txt");
    ASSERT_TRUE(GenerateMailFile(data, 3000, 11));
    // Lines that no count takes: unreadable, empty, and a BSP outside 1-54.
    std::string extra = "\"A X\",\"1 Y ST\",SYDNEY,NSW,2000,31234567,99,0\n\n\"unclosed,x\n";
    WriteBytes(data, TestScratch::ReadAll(data) + extra);
    std::vector<std::string> before = Lines(TestScratch::ReadAll(data));
    RaziVarozuSpec spec;
    DescribeMailFile(spec, data, scratch.Path("out"));
    spec.FileProcessing.SortByBsp = true;
    char error[256];
    ASSERT_EQ(CreateReports(spec, nullptr, error, nullptr), 0) << error;

    std::vector<std::string> after = Lines(TestScratch::ReadAll(data));
    ASSERT_EQ(after.size(), before.size());
    // The header is not copied but rebuilt from the field names, each put in qualifiers and joined
    // by the delimiter.
    EXPECT_EQ(after[0], "\"Name\",\"Address\",\"Locality\",\"State\",\"Postcode\",\"DPID\",\"BSP\",\"Amend\"");
    // Without this check, a run that left the file alone would pass the comparison of sorted lines
    // below.
    EXPECT_NE(after, before);
    // Both sides are sorted so that the comparison ignores the order but still notices a lost or
    // repeated line.
    std::vector<std::string> a(after.begin() + 1, after.end()), b(before.begin() + 1, before.end());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    // Direct BSPs come first in ascending order: Sydney's BSP 3 before Melbourne's 22.
    EXPECT_NE(after[1].find(",3,"), std::string::npos) << after[1];
    EXPECT_FALSE(HasTempFolder(scratch.Path("out")));
}

// Three sort levels times eight states give 24 outputs, named like BDT_NSW_mail.txt and placed
// beside the data file, not in the output folder.
TEST(ReportRun, SplitsIntoLevelAndStateFiles) {
    TestScratch scratch;
    std::string data = scratch.Path("mail.txt");
    ASSERT_TRUE(GenerateMailFile(data, 2500, 3));
    std::string before = TestScratch::ReadAll(data);
    RaziVarozuSpec spec;
    DescribeMailFile(spec, data, scratch.Path("out"));
    spec.FileProcessing.SortIntoBdt = true;
    spec.FileProcessing.SortIntoStates = true;
    char error[256];
    ASSERT_EQ(CreateReports(spec, nullptr, error, nullptr), 0) << error;
    EXPECT_EQ(TestScratch::ReadAll(data), before);  // only a resort replaces the data file

    std::vector<std::string> nswDirect = Lines(TestScratch::ReadAll(scratch.Path("BDT_NSW_mail.txt")));
    // More than 300 lines means the header and at least 300 records, so the loop below cannot pass
    // on an empty file.
    ASSERT_GT(nswDirect.size(), 300u);
    for (size_t i = 1; i < nswDirect.size(); ++i) EXPECT_NE(nswDirect[i].find(",SYDNEY,NSW,2000,"), std::string::npos);
    // Records without a DPID and without a known state go to the error file.
    std::vector<std::string> unknown = Lines(TestScratch::ReadAll(scratch.Path("ERR_UR_mail.txt")));
    ASSERT_GT(unknown.size(), 1u);
    for (size_t i = 1; i < unknown.size(); ++i)
        EXPECT_TRUE(unknown[i].find(",XX,") != std::string::npos || unknown[i].find(",,") != std::string::npos);
    // All outputs are opened before the first temporary file is copied, so each exists even if it
    // gets no records.
    EXPECT_TRUE(std::filesystem::exists(scratch.Path("UR_NT_mail.txt")));
    EXPECT_EQ(FolderNames(scratch.Dir()).size(), 1u + 1u + 24u + 1u);  // data, out, splits, error file
}

TEST(ReportRun, CountsRecordsByClassAndState) {
    TestScratch scratch;
    // BSP 0 and 55 lie just outside 1-54 and one BSP is blank. These three records count in the
    // total of 9 but not among the three barcoded letters of the manifest.
    std::string data = scratch.Write("mail.txt",
                                     "DPID,BSP,State,Amend\n"
                                     "11111111,3,NSW,-1\n"
                                     "11111112,3,NSW,12\n"
                                     "11111113,4,NSW,4\n"
                                     "11111114,0,NSW,0\n"
                                     "11111115,55,VIC,\n"
                                     "11111116, ,VIC,x\n"
                                     ",,nsw,\n"
                                     ",,XX,\n"
                                     ",,,\n");
    RaziVarozuSpec spec;
    DescribeMailFile(spec, data, scratch.Path("out"));
    spec.Matching.MatchingReport = true;
    spec.Manifest.ManifestReport = true;
    spec.Manifest.State = 2;  // VIC
    SetText(spec.Matching.ProcessDate, 30, "today");
    char error[256];
    ASSERT_EQ(CreateReports(spec, nullptr, error, nullptr), 0) << error;
    std::string summary = TestScratch::ReadAll(scratch.Path("out/AddressMatchingSummaryReport.txt"));
    // Shares are of all 9 records: 1 is 11.1% and 3 are 33.3%. The five class lines add up to 7,
    // so two records appear in the total only.
    for (const char* line : {"Records Matched & DPID Appended         :            1     (11.1%)",
                             "Records Amended & DPID Appended         :            1     (11.1%)",
                             "Records Pre-Cleaned & DPID Appended     :            1     (11.1%)",
                             "Records Manually Amended & DPID Appended:            1     (11.1%)",
                             "Records Not Matched - No DPIDs          :            3     (33.3%)",
                             "Total Records                           :            9    (100.0%)"})
        EXPECT_NE(summary.find(line), std::string::npos) << line << "\n" << summary;
    // Three BSP letters (two of BSP 3, one of BSP 4); unbarcoded: one NSW, two for the lodgement state.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("out/ManifestReport.csv")),
              "Sort Level,State,BSP,Volume,Trays,Weight\nBR,NSW,,3,1,\nUR,NSW,,1,1,\nUR,VIC,,2,1,\n");
}

// Without a State column, letters without a DPID belong to the lodgement state, not to the error
// file that an unknown state leads to.
TEST(ReportRun, RecordsWithoutAStateFieldGoToTheLodgementState) {
    TestScratch scratch;
    std::string data = scratch.Write("mail.txt", "DPID,BSP\n,\n11111111,22\n,\n");
    RaziVarozuSpec spec;
    DescribeMailFile(spec, data, scratch.Path("out"));
    spec.Manifest.State = 2;
    spec.Manifest.ManifestReport = true;
    spec.FileProcessing.SortIntoStates = true;
    char error[256];
    ASSERT_EQ(CreateReports(spec, nullptr, error, nullptr), 0) << error;
    // The BSP 22 record moves from the middle to the front because the temporary files of the BSPs
    // are appended before those of the states. Record lines are copied unchanged, so only the
    // header has qualifiers.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("VIC_mail.txt")), "\"DPID\",\"BSP\"\n11111111,22\n,\n,\n");
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("NT_mail.txt")), "\"DPID\",\"BSP\"\n");
    EXPECT_NE(TestScratch::ReadAll(scratch.Path("out/ManifestReport.csv")).find("UR,VIC,,2,1,\n"), std::string::npos);
}

TEST(ReportRun, FailuresBeforeAndDuringTheRun) {
    TestScratch scratch;
    std::string data = scratch.Write("mail.txt", "DPID,BSP\n1,2\n" + std::string(200, 'x') + "\n");
    RaziVarozuSpec spec;
    DescribeMailFile(spec, data, scratch.Path("out"));
    spec.Manifest.ManifestReport = true;
    char error[256];
    // A line longer than the line buffer is an error, never the end of the file.
    EXPECT_EQ(CreateReports(spec, nullptr, error, nullptr), ERR_RAZIVAROZU_READ_FILE);
    // The detail follows the code's name when it fits the buffer.
    const std::string detail = "\nline 3 of " + data + " is longer than 123 characters";
    // 24 is the length of the code's name. The buffer holds 255 characters and the terminator, and
    // a detail that does not fit is left out whole, which a long scratch path can cause.
    EXPECT_EQ(std::string(error), std::string("ERR_RAZIVAROZU_READ_FILE") + (24 + detail.size() < 256 ? detail : ""));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("out/ManifestReport.txt")));

    WriteBytes(data, "DPID,BSP\n1,2\n");
    // A regular file cannot have a folder below it, so creating the directory must fail.
    std::string notADir = scratch.Write("file", "x");
    EXPECT_EQ(CreateReports(spec, (notADir + "/sub").c_str(), error, nullptr), ERR_RAZIVAROZU_CREATE_DIRECTORY);
    const std::string where = "\n" + notADir + "/sub/";
    EXPECT_EQ(std::string(error), std::string("ERR_RAZIVAROZU_CREATE_DIRECTORY") + (31 + where.size() < 256 ? where : ""));

    // A full disk while writing the temporary files or the reports is reported.
    spec.FileProcessing.SortByBsp = true;
    // Empty lines go to the temporary file of uncounted lines; 3000 of them far exceed the 64
    // bytes allowed below.
    WriteBytes(data, TestScratch::ReadAll(data) + std::string(3000, '\n') + "5,6\n");
    {
        FileSizeLimit limit(64);
        EXPECT_EQ(CreateReports(spec, nullptr, error, nullptr), ERR_RAZIVAROZU_WRITE_FILE) << error;
    }
    // The temporary folder has to be gone after a failed run as well.
    EXPECT_FALSE(HasTempFolder(scratch.Path("out")));

    RaziVarozuSpec empty;
    EXPECT_EQ(CreateReports(empty, nullptr, error, nullptr), ERR_RAZIVAROZU_NO_FILE);
    // With a path but no validation, the specification still lacks a record length, and the run
    // stops there before it opens the file.
    empty.SetPath(data.c_str());
    EXPECT_EQ(CreateReports(empty, nullptr, error, nullptr), ERR_RAZIVAROZU_NO_RECORD_LENGTH);
    spec.DpidField = -1;
    EXPECT_EQ(CreateReports(spec, nullptr, error, nullptr), ERR_RAZIVAROZU_NO_DPIDFIELD);
    EXPECT_STREQ(error, "ERR_RAZIVAROZU_NO_DPIDFIELD");
    // Column 0 is DPID again, so the next run passes the field check and fails only on opening the
    // file.
    spec.DpidField = 0;
    spec.SetPath(scratch.Path("missing.txt").c_str());
    EXPECT_EQ(CreateReports(spec, nullptr, error, nullptr), ERR_RAZIVAROZU_OPEN_FILE);
    // The file follows the code's name when both fit the caller's buffer.
    const std::string file = "\n" + scratch.Path("missing.txt");
    EXPECT_EQ(std::string(error), std::string("ERR_RAZIVAROZU_OPEN_FILE") + (24 + file.size() < 255 ? file : ""));
}

}  // namespace
