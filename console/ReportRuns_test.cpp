// Report specifications written from projects, report runs through libtansy,
// and the output sort through libsarvo.

#include "console/ReportRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LibraryWrapper.h"
#include "common/TestScratch.h"

namespace {

// Three processes: the pass-through one, then two grammars; output fields
// Name (1), Street (2), City (3), Dpid (4).
const char kProcesses[] =
    "[Process1]\nOutputField1=Name,20,dpid\n"
    "[Process2]\nName=au.grm\nOutputField1=Street,30,STREET\nOutputField2=City,25,LOCALITY\n"
    "[Process3]\nName=more.grm\nOutputField1=Dpid,8,dpid\n";

class ReportRunsTest : public testing::Test {
  protected:
    std::string Project(const std::string& name, const std::string& keys) {
        return scratch.Write(name, "[QZStandardiser]\nOutputTextFile=" + scratch.Path("out.txt") +
                                       "\nOutputTextDelimiter=9\n" + keys + kProcesses);
    }
    static void Read(ProjectSettings& p, const std::string& path) { ASSERT_EQ(ReadProjectFile(p, path), 0); }
    TestScratch scratch;
};

TEST_F(ReportRunsTest, SpecificationOfAProject) {
    ProjectSettings full;
    Read(full, Project("full.ist",
                                       "OutputNamesFirst=True\nReportAuManifest=True\nReportAuLettersPerTray=300\n"
                                       "ReportAuWeightOfLetter=20\nReportAuState=NSW\nReportAuSummary=True\n"
                                       "ReportAuPafVersion=2023.05\nReportAuListOwner=Owner\nReportAuSortIntoBdt=True\n"));
    ASSERT_EQ(WriteReportSpec(scratch.Path("full.isr"), full), 0);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("full.isr")),
              "[File]\nPath=" + scratch.Path("out.txt") +
                  "\nDelimiter=9\nFieldNamesOnFirstLine=True\nFields=4\n"
                  "Field1Name=Name\nField1Size=20\nField2Name=Street\nField2Size=30\nField3Name=City\nField3Size=25\n"
                  "Field4Name=Dpid\nField4Size=8\nDpidField=Dpid\n"  // not the pass-through's Name
                  "\n[Output]\nOutputDirectory=" +
                  scratch.Path("full") +
                  "\n"
                  "\n[ManifestReport]\nLettersPerTray=300\nWeightOfLetter=0.020000\nState=NSW\n"
                  "\n[MatchingReport]\nSoftwareName=Ostrel\nPafVersion=2023.05\nProcessDate=\nListOwner=Owner\n"
                  "\n[FileProcessing]\nSortIntoBdt=True\n");

    ProjectSettings plain;
    Read(plain, Project("plain.ist", ""));
    ASSERT_EQ(WriteReportSpec(scratch.Path("plain.isr"), plain), 0);
    std::string text = TestScratch::ReadAll(scratch.Path("plain.isr"));
    EXPECT_EQ(text.substr(text.find("\n[")), "\n[Output]\nOutputDirectory=" + scratch.Path("plain") + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteReportSpec(scratch.Path("none/x.isr"), plain), ERR_REPORT_SPEC_WRITE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("none/x.isr: No such file"), std::string::npos);
}

TEST_F(ReportRunsTest, ReportsOfAProjectOrASpecification) {
    Project("x.ist", "ReportAuSummary=True\n");
    scratch.Write("out.txt", "Ann\t1 Main St\tSydney\t12345678\n");
    testing::internal::CaptureStderr();
    int code = CreateAusPostReports(scratch.Path("x"));
    std::string err = testing::internal::GetCapturedStderr();
    // The specification is written beside the project and handed to the report library.
    EXPECT_NE(TestScratch::ReadAll(scratch.Path("x.isr")).find("[MatchingReport]\n"), std::string::npos);
    EXPECT_EQ(err.find("Cannot load RaziVarozu"), std::string::npos) << err;
    if (code == 0) EXPECT_NE(err.find("Reports created.\n"), std::string::npos) << err;
    else EXPECT_NE(err.find("Error " + std::to_string(code) + " in creating reports:\n"), std::string::npos) << err;

    // Another extension is never a report file, even when it exists.
    scratch.Write("x.txt", "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateAusPostReports(scratch.Path("x.txt")), ERR_REPORT_NOT_FOUND);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot find report spec or project file '" + scratch.Path("x.txt") + "'.\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateAusPostReports(scratch.Path("missing")), ERR_REPORT_NOT_FOUND);
    testing::internal::GetCapturedStderr();
}

TEST_F(ReportRunsTest, SortSpecificationAndErrors) {
    const struct {
        std::string keys;
        int code;
        std::string text;
    } cases[] = {
        {"SortByFields=City,Name\nSortByOptions=:D\n", 0, ";Order=3:D,1"},
        {"SortByFields=Dpid\nSortNullsLast=True\nOutputNamesFirst=True\n", 0, ";NullsLast=True;HeaderLine=True;Order=4"},
        {"SortByFields=Town\n", ERR_SORT_FIELD_NOT_FOUND, "Sorting field 'Town' not found"},
        {"", ERR_SORT_NOT_SUPPORTED, "Sorting fields not defined."},
    };
    for (const auto& c : cases) {
        ProjectSettings p;
        Read(p, Project("s.ist", c.keys));
        std::string spec, error;
        EXPECT_EQ(BuildSortSpecification(p, spec, error), c.code) << c.keys;
        if (c.code == 0) EXPECT_EQ(spec, "File=" + scratch.Path("out.txt") + ";Delimiter=9" + c.text);
        else EXPECT_EQ(error, c.text);
    }
    ProjectSettings fixed;
    Read(fixed, Project("f.ist", "SortByFields=City\n"));
    fixed.OutputTextDelimiter = 0;
    std::string spec, error;
    EXPECT_EQ(BuildSortSpecification(fixed, spec, error), ERR_SORT_NOT_SUPPORTED);
    EXPECT_EQ(error, "Sorting only supported with a delimited output text file.");
    fixed.OutputTextFile.clear();
    EXPECT_EQ(BuildSortSpecification(fixed, spec, error), ERR_SORT_NOT_SUPPORTED);
    EXPECT_EQ(error, "Sorting only supported with an output text file.");
    fixed.outputFiles.resize(2);
    EXPECT_EQ(BuildSortSpecification(fixed, spec, error), ERR_SORT_NOT_SUPPORTED);
    EXPECT_EQ(error, "Sorting not supported with Multiple output files.");
}

TEST_F(ReportRunsTest, SortsTheOutputThroughTheUtilitiesLibrary) {
    std::string project = Project("p.ist", "SortByFields=City,Name\nSortByOptions=:D\n");
    const std::string lines = "Cole\t1 Main\tAuckland\t1\nAbel\t2 High\tWellington\t2\nBell\t3 Low\tAuckland\t3\n"
                              "Abel\t4 Side\tAuckland\t4\n";
    scratch.Write("out.txt", lines);
    EXPECT_EQ(SortProjectOutput(project), 0);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("out.txt")),
              "Abel\t2 High\tWellington\t2\nAbel\t4 Side\tAuckland\t4\nBell\t3 Low\tAuckland\t3\n"
              "Cole\t1 Main\tAuckland\t1\n");

    // A utilities library without the sort: the library's message and 991.
    void* other = QZDLL::Load((std::string(CORVANE_LIB_DIR) + "/libtansy.so").c_str());
    ASSERT_NE(other, nullptr);
    std::string error;
    EXPECT_EQ(CallSortFileIn(other, "File=x;Delimiter=9;Order=1", error), 991);
    EXPECT_EQ(error, "Function qzuSortFile not found in library sarvo");
    // The function's own failure comes back with its code and text.
    EXPECT_EQ(CallSortFile("File=" + scratch.Path("none.txt") + ";Delimiter=9;Order=1", error), 24401);
    EXPECT_EQ(error.rfind("Error 24401: Cannot open file ", 0), 0u) << error;
}

}  // namespace
