// The steps after a whole project run of the program: custom report results
// written into the project, their count files, and the automatic output sort.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/ProjectTestSupport.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class AfterRunProjectTest : public ProjectFileTestBase {
  protected:
    // Runs tormic -b on the project text in the scratch folder, over the test
    // double of the standardiser library. The sort library is found through a
    // link in a folder of its own, which holds no other library.
    int Tormic(const std::string& project) {
        const std::string path = scratch.Write("p.ist", project);
        const std::string libs = scratch.Dir() + "/libs";
        std::filesystem::create_directories(libs);
        std::filesystem::create_symlink(std::string(CORVANE_LIB_DIR) + "/libsarvo.so", libs + "/libsarvo.so");
        std::string command = "cd '" + scratch.Dir() + "' && env -u CORVANE_CONFIG_FILE HOME='" + scratch.Dir() +
                              "' LD_LIBRARY_PATH='" + libs +
                              "' timeout 120 '" CORVANE_TORMIC_PATH "' -b '" + path +
                              "' > out.log 2> err.log < /dev/null";
        int status = std::system(command.c_str());
        err = ReadAll(scratch.Dir() + "/err.log");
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
    EXPECT_EQ(ReadAll(scratch.Dir() + "/counts.txt"), "Count_\tW1\n3\tLANE\n6\tROAD\n");

    // The output was sorted after the run: W1 descending, then Id; every line once.
    EXPECT_EQ(ReadAll(scratch.Dir() + "/out.txt"),
              "Id,W1\n1,ROAD\n2,ROAD\n4,ROAD\n5,ROAD\n7,ROAD\n8,ROAD\n3,LANE\n6,LANE\n9,LANE\n")
        << err;
}

}  // namespace
