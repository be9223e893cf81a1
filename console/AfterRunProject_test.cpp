// The steps after a whole project run of the program: custom report results
// written into the project, their count files, the automatic output sort, the
// statement of accuracy from the run's counts and the report values.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "console/ProjectTestSupport.h"

namespace {

class AfterRunProjectTest : public ProjectFileTestBase {
  protected:
    // Runs tormic -b on the project text in the scratch folder, with the
    // settings of Config, over the test double of the standardiser library.
    // The sort library is found through a link in a folder of its own.
    int Tormic(const std::string& project, const std::string& args = "") {
        const std::string path = scratch.Write("p.ist", project);
        const std::string libs = scratch.Dir() + "/libs";
        if (std::filesystem::create_directories(libs))
            std::filesystem::create_symlink(std::string(CORVANE_LIB_DIR) + "/libsarvo.so", libs + "/libsarvo.so");
        std::string command = "cd '" + scratch.Dir() + "' && env HOME='" + scratch.Dir() +
                              "' LD_LIBRARY_PATH='" + libs +
                              "' timeout 120 '" CORVANE_TORMIC_PATH "' -b '" + path + "' " + args +
                              " > out.log 2> err.log < /dev/null";
        int status = std::system(command.c_str());
        err = TestScratch::ReadAll(scratch.Dir() + "/err.log");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }
};

TEST_F(AfterRunProjectTest, CustomCountsAndSortAfterARun) {
    scratch.Write("g.grm", "fake grammar\nSize=4\n");
    std::string input = "Id\tAddress\n";
    for (int i = 1; i <= 9; ++i) input += std::to_string(i) + "\t" + (i % 3 ? "road " : "lane ") + "x\n";
    scratch.Write("in.txt", input);
    const std::string project =
        "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n"
        "InputSizes=5,40\nInputDelimiter=9\nInputNamesFirst=1\nOutputTextFile=out.txt\n"
        "OutputTextFileRelative=1\nOutputTextDelimiter=44\nOutputNamesFirst=1\n"
        "SortByFields=W1,Id\nSortByOptions=:D,\nSortAuto=1\n"
        "[ReportSpec1]\nReportName=Streets\nFieldNames=W1\nExportFile=counts.txt\n"
        "[ReportResults1]\nV1=old\nC1=5\n[ReportResults2]\nV1=older\n[ReportResults3]\nV1=oldest\n"
        "[Process1]\nInputField1=Id,5\nOutputField1=Id,5,Id\n"
        "[Process2]\nName=" + scratch.Dir() + "/g\nInputField1=Address,40\nOutputField1=W1,8,Word1\n";
    ASSERT_EQ(Tormic(project), 0) << err;

    // The run with one report keeps only its results, in the project file.
    ProjectSettings p;
    ASSERT_EQ(ReadProjectFile(p, scratch.Dir() + "/p.ist"), 0);
    EXPECT_EQ(p.projectIni.FindSection("ReportResults2"), nullptr);
    EXPECT_EQ(p.projectIni.FindSection("ReportResults3"), nullptr);
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "ReportName", ""), "Streets");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "V1", ""), "LANE");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "C1", ""), "3");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "V2", ""), "ROAD");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "C2", ""), "6");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "V3", "<none>"), "<none>");
    EXPECT_EQ(TestScratch::ReadAll(scratch.Dir() + "/counts.txt"), "Count_\tW1\n3\tLANE\n6\tROAD\n");

    // The output was sorted after the run: W1 descending, then Id; every line once.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Dir() + "/out.txt"),
              "Id,W1\n1,ROAD\n2,ROAD\n4,ROAD\n5,ROAD\n7,ROAD\n8,ROAD\n3,LANE\n6,LANE\n9,LANE\n")
        << err;
}

// Values holding "," and ";" take "|" between the fields of a report; a report
// that reaches 1000 distinct values keeps no values and its count file only
// its header.
TEST_F(AfterRunProjectTest, CustomCountsOfManyAndDelimitedValues) {
    scratch.Write("g.grm", "fake grammar\nSize=5\n");
    std::string input;
    for (int i = 1; i <= 1000; ++i) input += std::to_string(i) + "\t" + (i % 4 ? "a,b;c vwxyz" : "d;e,f zyxwv") + "\n";
    scratch.Write("in.txt", input);
    const std::string project =
        "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n"
        "InputSizes=5,40\nInputDelimiter=9\nOutputTextFile=out.txt\nOutputTextFileRelative=1\n"
        "OutputTextDelimiter=9\n"
        "[ReportSpec1]\nReportName=Pairs\nFieldNames=W1,W2\n"
        "[ReportSpec2]\nReportName=Ids\nFieldNames=Id\nExportFile=ids.txt\n"
        "[Process1]\nInputField1=Id,5\nOutputField1=Id,5,Id\n"
        "[Process2]\nName=" + scratch.Dir() + "/g\nInputField1=Address,40\nOutputField1=W1,5,Word1\n"
        "OutputField2=W2,5,Word2\n";
    ASSERT_EQ(Tormic(project), 0) << err;
    ProjectSettings p;
    ASSERT_EQ(ReadProjectFile(p, scratch.Dir() + "/p.ist"), 0);
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "Delimiter", ""), "124");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "V1", ""), "A,B;C|VWXYZ");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "C1", ""), "750");
    EXPECT_EQ(p.projectIni.GetString("ReportResults1", "V2", ""), "D;E,F|ZYXWV");
    EXPECT_EQ(p.projectIni.GetString("ReportResults2", "MaxValuesReached", ""), "1000");
    EXPECT_EQ(p.projectIni.GetString("ReportResults2", "V1", "<none>"), "<none>");
    EXPECT_EQ(TestScratch::ReadAll(scratch.Dir() + "/ids.txt"), "Count_\tId\n");
}

// The valid flags of the NZ grammar's records are counted through the run, in
// one thread and in several, and the statement is issued from those counts.
TEST_F(AfterRunProjectTest, StatementFromTheCountsOfARun) {
    const std::string soa = scratch.Dir() + "/soa";
    std::filesystem::create_directories(soa);
    Config("MervishDir=" + soa + "\nMervish/CustomerName=Kiwi Mail Ltd\nMervish/CustomerNZP=NZP123\n"
           "Mervish/CustomerAddress1=1 Queen Street\nMervish/CompanyName=Corvane Test Installation\n");
    scratch.Write("nzpost.grm", "fake grammar\nNames=Street,validFlag\nSize=7\n");
    std::string input = "Id\tAddress\n";
    for (int i = 1; i <= 9; ++i) input += std::to_string(i) + "\tx " + (i % 3 ? "valid_u" : "invalid") + "\n";
    input += "10\tx valid_b\n11\tx other\n";
    scratch.Write("in.txt", input);
    const std::string project =
        "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n"
        "InputSizes=5,40\nInputDelimiter=9\nInputNamesFirst=1\nOutputTextFile=out.txt\n"
        "OutputTextFileRelative=1\nOutputTextDelimiter=44\n"
        "[Process1]\nInputField1=Id,5\nOutputField1=Id,5,Id\n"
        "[Process2]\nName=" + scratch.Dir() + "/nzpost\nInputField1=Address,40\nOutputField1=Flag,7,validFlag\n";
    ASSERT_EQ(Tormic(project, "--mervish"), 0) << err;
    ASSERT_EQ(Tormic(project, "--mervish -m4"), 0) << err;

    // 10 processed (the unknown flag is not), 6 valid and unique, 1 valid base: 70.0 %.
    std::vector<std::string> certificates;
    for (const auto& entry : std::filesystem::directory_iterator(soa)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("0700_", 0) == 0 && name.ends_with(".txt")) certificates.push_back(name);
    }
    ASSERT_EQ(certificates.size(), 2u) << err;
    EXPECT_NE(TestScratch::ReadAll(soa + "/" + certificates[0]).find("70.0 %"), std::string::npos);
    const std::string log = TestScratch::ReadAll(soa + "/Log.txt");
    size_t at = 0, lines = 0;
    while ((at = log.find("|10|6|1|7|70.0\n", at)) != std::string::npos) ++lines, ++at;
    EXPECT_EQ(lines, 2u) << log;
}

// A grammar with delivery point identifiers: the run writes the Australian
// report values into the project and keeps the rest of it.
TEST_F(AfterRunProjectTest, ReportValuesWrittenBackAfterARun) {
    scratch.Write("au.grm", "fake grammar\nNames=Street,Dpid\nSize=4\n");
    scratch.Write("in.txt", "1\t1 main st\n2\t2 high st\n");
    const std::string project =
        "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n"
        "InputSizes=5,40\nInputDelimiter=9\nOutputTextFile=out.txt\nOutputTextFileRelative=1\n"
        "OutputTextDelimiter=9\nReportAuPafVersion=2019.01\nReportAuListOwner=Owner\n"
        "[Process1]\nInputField1=Id,5\nOutputField1=Id,5,Id\n"
        "[Process2]\nName=" + scratch.Dir() + "/au\nInputField1=Address,40\nOutputField1=Dpid,20,Dpid\n";
    ASSERT_EQ(Tormic(project), 0) << err;
    ProjectSettings p;
    ASSERT_EQ(ReadProjectFile(p, scratch.Dir() + "/p.ist"), 0);
    EXPECT_EQ(p.projectIni.GetString("QZStandardiser", "ReportAuPafVersion", ""), "2023.04");
    EXPECT_EQ(p.projectIni.GetString("QZStandardiser", "ReportAuCertifiedDate", ""), "01/02/2023");
    char today[16];
    time_t now = time(nullptr);
    struct tm tm {};
    strftime(today, sizeof today, "%d/%m/%Y", localtime_r(&now, &tm));
    EXPECT_EQ(p.projectIni.GetString("QZStandardiser", "ReportAuProcessDate", ""), today);
    EXPECT_EQ(p.projectIni.GetString("QZStandardiser", "ReportAuListOwner", ""), "Owner");
    EXPECT_EQ(p.InputTextFile, "in.txt");
    EXPECT_EQ(p.processes.size(), 2u);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Dir() + "/out.txt"), "1\tMAIN\n2\tHIGH\n");
}

}  // namespace
