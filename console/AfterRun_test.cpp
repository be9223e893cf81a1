// After-run steps: custom report results and count files, report values,
// the statement's database name and the project written back.

#include "console/AfterRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/TestScratch.h"

namespace {

// Each test gets its own scratch folder, so the project file and the count files of one test can't
// reach another.
class AfterRunTest : public testing::Test {
  protected:
    // Has to return void because ASSERT_EQ leaves the function without a value when it fails.
    void Read(ProjectSettings& p, const std::string& text) {
        ASSERT_EQ(ReadProjectFile(p, scratch.Write("p.ist", text)), 0);
    }
    static std::string Key(ProjectSettings& p, const std::string& section, const char* key) {
        return p.projectIni.GetString(section, key, "<none>");
    }
    TestScratch scratch;
};

// Field positions in the tests count from 0 in this list, so Street is 1 and Suburb is 2.
const std::vector<std::wstring> kOutput = {L"Name", L"Street", L"Suburb", L"City"};

TEST_F(AfterRunTest, ReportsKeepTheirOwnDefinitions) {
    ProjectSettings p;
    // Spec 1 names a field that isn't in kOutput and is dropped. The old V1 and the third results
    // section are there to prove that stale results get replaced or removed.
    Read(p, "[QZStandardiser]\n[ReportSpec1]\nReportName=Towns\nFieldNames=Town\n"
            "[ReportSpec2]\nReportName=Streets\nFieldNames=street, SUBURB\nFieldOrder=1\nExportFile=streets.txt\n"
            "[ReportSpec3]\nReportName=Names\nFieldNames=Name\n"
            "[ReportResults1]\nV1=old\n[ReportResults2]\n[ReportResults3]\n[Process1]\n");
    std::vector<CustomReportInfo> reports;
    BuildCustomReports(p, kOutput, reports);
    ASSERT_EQ(reports.size(), 2u);  // Town is no output field
    // "street" and " SUBURB" still match Street and Suburb, so neither case nor the blank after
    // the comma matters.
    EXPECT_EQ(reports[0].fieldPositions, (std::vector<int>{1, 2}));
    // The definition counts from 0 over the specs in the project, dropped ones included:
    // ReportSpec2 stays 1 although its report is now at index 0.
    EXPECT_EQ(reports[0].definition, 1);
    // A key holds the field values joined by tabs, and the mapped number is how often that
    // combination occurred.
    reports[0].values = {{"1, Main St\tA;B", 2}, {"2 High St\tC", 1}};
    reports[1].values = {{"Ann", 3}};
    StoreCustomReportSections(p, reports);

    // Result sections are numbered by place in `reports`, not by spec, so ReportSpec2 fills
    // ReportResults1.
    EXPECT_EQ(Key(p, "ReportResults1", "ReportName"), "Streets");
    EXPECT_EQ(Key(p, "ReportResults1", "FieldNames"), "street, SUBURB");
    EXPECT_EQ(Key(p, "ReportResults1", "FieldOrder"), "1");
    // The delimiter is stored as a decimal character code. The values contain a comma and a
    // semicolon, so '|' (124) is chosen and replaces the tab in V1 and V2.
    EXPECT_EQ(Key(p, "ReportResults1", "Delimiter"), "124");
    EXPECT_EQ(Key(p, "ReportResults1", "V1"), "1, Main St|A;B");
    EXPECT_EQ(Key(p, "ReportResults1", "C1"), "2");
    EXPECT_EQ(Key(p, "ReportResults1", "V2"), "2 High St|C");
    EXPECT_EQ(Key(p, "ReportResults2", "ReportName"), "Names");
    EXPECT_EQ(Key(p, "ReportResults2", "Delimiter"), "<none>");  // one field
    EXPECT_EQ(Key(p, "ReportResults2", "ExportFile"), "<none>");
    EXPECT_EQ(Key(p, "ReportResults2", "V1"), "Ann");
    EXPECT_FALSE(p.projectIni.HasSection("ReportResults3"));

    // One report now: only its section remains.
    reports.resize(1);
    StoreCustomReportSections(p, reports);
    EXPECT_TRUE(p.projectIni.HasSection("ReportResults1"));
    EXPECT_FALSE(p.projectIni.HasSection("ReportResults2"));

    WriteCustomReportCounts(p, reports);
    // The relative export name ends up beside the project file. The header keeps the blank of "
    // SUBURB", since names are split at the comma but not trimmed here.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("streets.txt")),
              "Count_\tstreet\t SUBURB\n2\t1, Main St\tA;B\n1\t2 High St\tC\n");
    std::string error;
    ASSERT_EQ(WriteProjectFileBack(p, error), 0) << error;
    ProjectSettings again;
    ASSERT_EQ(ReadProjectFile(again, scratch.Path("p.ist")), 0);
    EXPECT_EQ(Key(again, "ReportResults1", "V2"), "2 High St|C");
    // The exact folder listing also proves that writing back leaves no extra file behind.
    EXPECT_EQ(FolderNames(scratch.Dir()), (std::vector<std::string>{"p.ist", "streets.txt"}));
}

TEST_F(AfterRunTest, ManyValuesAreOnlyCounted) {
    ProjectSettings p;
    Read(p, "[QZStandardiser]\n[ReportSpec1]\nReportName=All\nFieldNames=Name,City\nExportFile=" +
                scratch.Path("all.txt") + "\n[Process1]\n");
    std::vector<CustomReportInfo> reports;
    BuildCustomReports(p, kOutput, reports);
    ASSERT_EQ(reports.size(), 1u);
    // Builds 1000 distinct keys, n0 to n999. With that many, the section records MaxValuesReached
    // in place of the values, and the count file holds its header alone.
    for (int i = 0; i < 1000; ++i) reports[0].values["n" + std::to_string(i) + "\tc"] = 1;
    StoreCustomReportSections(p, reports);
    EXPECT_EQ(Key(p, "ReportResults1", "MaxValuesReached"), "1000");
    EXPECT_EQ(Key(p, "ReportResults1", "V1"), "<none>");
    WriteCustomReportCounts(p, reports);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("all.txt")), "Count_\tName\tCity\n");
}

TEST(AfterRunDelimiter, FirstCandidateNotInAnyValue) {
    EXPECT_EQ(FindFreeDelimiter({{"a b", 1}}), ',');
    // All values are searched together: the first rules out the comma, the second the semicolon.
    EXPECT_EQ(FindFreeDelimiter({{"a,b", 1}, {"c;d", 1}}), '|');
    EXPECT_EQ(FindFreeDelimiter({{",;|_", 1}}), '!');
    std::string all;
    // Collects the 32 ASCII punctuation characters (94 printable ones less 62 letters and digits).
    // With all of them in use the result is 0, meaning no delimiter is free.
    for (int c = 33; c <= 126; ++c)
        if (!isalnum(c)) all += static_cast<char>(c);
    EXPECT_EQ(FindFreeDelimiter({{all, 1}}), 0);
}

TEST_F(AfterRunTest, StatementDatabaseAndReportValues) {
    ProjectSettings p;
    Read(p, "[QZStandardiser]\nInputTextFile=data\\in.csv\nOutputTextFile=/out/std.txt\n"
            "[OutputFile1]\nName=one.txt\n[OutputFile2]\nName=dir/two.txt\n[Process1]\n");
    // Only the last part of the path is returned, whether the folder is split off by a backslash
    // or by a slash.
    EXPECT_EQ(SoaCustomerDatabase(p, 1), "in.csv");
    EXPECT_EQ(SoaCustomerDatabase(p, 5), "std.txt");
    p.OutputTextFile.clear();
    // Without an output text file, ViewFileNumber picks the OutputFile section, counted from 1. A
    // number with no section, such as 7, falls back to the first.
    p.ViewFileNumber = 2;
    EXPECT_EQ(SoaCustomerDatabase(p, 5), "two.txt");
    p.ViewFileNumber = 7;
    EXPECT_EQ(SoaCustomerDatabase(p, 5), "one.txt");
    // With a provider set, the output source is returned as it stands, not shortened to a file
    // name.
    p.OutputProvider = "SQL";
    p.OutputSource = "dbo.Out";
    EXPECT_EQ(SoaCustomerDatabase(p, 4), "dbo.Out");
    EXPECT_EQ(IssueSoaAfterRun(p, 0, 10, 9, 0), 0);

    SaveReportAuValues(p);
    // Checks the shape of the date only, since its value changes from day to day.
    EXPECT_TRUE(std::regex_match(Key(p, "QZStandardiser", "ReportAuProcessDate"),
                                 std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4}")));
    EXPECT_NE(Key(p, "QZStandardiser", "ReportAuPafVersion"), "<none>");
    EXPECT_NE(Key(p, "QZStandardiser", "ReportAuSoftwareVersion"), "<none>");
}

}  // namespace
