// The console pennick, run as a program: its command line, its exit values,
// the reports it writes and the specification it builds by questions.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "common/TestScratch.h"
#include "reports/gen/MailFileGen.h"
#include "reports/spec/RaziVarozuSpec.h"

namespace {

const std::string kPennick = std::string(CORVANE_BINARY_DIR) + "/bin/pennick";

struct ProgramRun {
    int exit = -1;
    std::string out, err;
};

ProgramRun Pennick(const TestScratch& scratch, const std::string& args, const std::string& input = "") {
    std::string in = scratch.Write("stdin.txt", input);
    std::string command = "cd " + scratch.Dir() + " && " + kPennick + " " + args + " <" + in + " >" +
                          scratch.Path("stdout.txt") + " 2>" + scratch.Path("stderr.txt");
    int status = std::system(command.c_str());
    ProgramRun r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = TestScratch::ReadAll(scratch.Path("stdout.txt"));
    r.err = TestScratch::ReadAll(scratch.Path("stderr.txt"));
    return r;
}

TEST(Pennick, CommandLineAndExitValues) {
    TestScratch scratch;
    for (const char* args : {"", "-x", "-x spec.isr", "spec.isr --no-such-option"}) {
        ProgramRun r = Pennick(scratch, args);
        EXPECT_EQ(r.exit, 255) << args;
        // An option is named before the usage.
        std::string named = *args ? std::string("pennick: unknown option '") +
                                        (args[0] == '-' ? "-x" : "--no-such-option") +
                                        "' (--help gives the usage)\n"
                                  : "";
        EXPECT_EQ(r.err.rfind(named + "Usage: pennick SPECFILE\n or:   pennick -i [SPECFILE]\n", 0), 0u)
            << r.err;
    }
    ProgramRun missing = Pennick(scratch, "missing.isr");
    EXPECT_EQ(missing.exit, 254);
    EXPECT_EQ(missing.err, "Error in opening file: 'missing.isr'\n");

    scratch.Write("bad.isr", "[File]\nPath=nodata.txt\nDelimiter=44\nFieldNamesOnFirstLine=True\n");
    ProgramRun bad = Pennick(scratch, "bad.isr");
    EXPECT_EQ(bad.exit, 11018 & 255);
    EXPECT_EQ(bad.err.rfind("Error #11018 in Spec:\nERR_RAZIVAROZUSPEC_TEXTFILE_OPEN\nnodata.txt. ", 0), 0u) << bad.err;
}

TEST(Pennick, WritesTheReportsOfASpecificationFile) {
    TestScratch scratch;
    ASSERT_TRUE(GenerateMailFile(scratch.Path("mail.txt"), 2000, 9));
    scratch.Write("mail.isr",
                  "[File]\nPath=mail.txt\nDelimiter=,\nQualifier=34\nFieldNamesOnFirstLine=True\nDpidField=DPID\n"
                  "BspField=7\nAmendedField=Amend\nFoo=1\n[Output]\nOutputDirectory=reports\n[MatchingReport]\n"
                  "ProcessDate=1 May 2024\n");
    ProgramRun r = Pennick(scratch, "mail.isr");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "The following entries were ignored:\n[File]\nFoo=1\n");
    EXPECT_EQ(FolderNames(scratch.Path("reports")),
              (std::vector<std::string>{"AddressMatchingSummaryReport.htm", "AddressMatchingSummaryReport.txt"}));
    EXPECT_NE(TestScratch::ReadAll(scratch.Path("reports/AddressMatchingSummaryReport.txt"))
                  .find("Total Records                           :         2000    (100.0%)"),
              std::string::npos);
}

TEST(Pennick, BuildsASpecificationByQuestions) {
    TestScratch scratch;
    scratch.Write("mail.txt", "Name,DPID,BSP,State,Amend\n");
    // File, delimiter, qualifier, names on the first line, read them now; field sizes;
    // BSP, DPID (by number), State, Amended; output directory; manifest with its
    // questions ("7x" is refused, then 20 grams); no summary; sorting; no label plan; save.
    std::string answers =
        "mail.txt\n44\n0\ny\nyes\n"
        "\n\n\n\n\n"
        "BSP\n2\nFoo\nState\n\n"
        "out\n"
        "Y\n7x\n200\n20\nVIC\nAcme\nJ1\n"
        "n\n"
        "y\nx\nn\n\nn\n"
        "Y\n";
    ProgramRun r = Pennick(scratch, "-i new.isr", answers);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("Error in opening file: 'new.isr'\nPennick interactive version.\n"), std::string::npos);
    EXPECT_NE(r.err.find("\tField names detected:\n\tName, DPID, BSP, State, Amend\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Letters per tray [300]:Invalid reponse. Re-enter:\nLetters per tray [7]:"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("No field of name 'Foo'.\n Re-enter: "), std::string::npos);
    EXPECT_NE(r.err.find("Name of Amended field:No field chosen.\n"), std::string::npos);
    EXPECT_NE(r.err.find("Create separate files, one per Sort-Level(Y/N)? [N]:Invalid reponse. Re-enter:\n"),
              std::string::npos);
    EXPECT_EQ(r.err.find("Enter name of spec file:"), std::string::npos);

    RaziVarozuSpec spec;
    char error[256];
    ASSERT_EQ(spec.Read(scratch.Path("new.isr").c_str(), error), ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN) << error;
    // The data file is named relative to the console's folder; read it from there.
    std::string text = TestScratch::ReadAll(scratch.Path("new.isr"));
    EXPECT_NE(text.find("Fields=5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BspField=BSP\nStateField=State\nDpidField=DPID\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[ManifestReport]\nLettersPerTray=200\nWeightOfLetter=0.02\nState=VIC\nCustomerName=Acme\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("SortByBsp=True\nSortIntoBdt=False\nSortIntoStates=False\n"), std::string::npos) << text;

    // Input that ends early keeps what was shown, saves nothing and fails.
    ProgramRun ended = Pennick(scratch, "-i", "mail.txt\n");
    EXPECT_EQ(ended.exit, 1) << ended.err;
    EXPECT_NE(ended.err.find("Save spec file (Y/N)?\nThe input ended before the questions did: nothing saved\n"),
              std::string::npos)
        << ended.err;
    // Answers that end at the file name fail alike; a "no" to saving is a choice, status 0.
    EXPECT_EQ(Pennick(scratch, "-i", answers.substr(0, answers.size() - 2) + "y\n").exit, 1);
    EXPECT_EQ(Pennick(scratch, "-i", answers.substr(0, answers.size() - 2) + "n\n").exit, 0);
}

}  // namespace
