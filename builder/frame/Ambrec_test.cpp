// The ambrec program: command line, main menu and Format PAF menu.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "builder/frame/BuilderTestSupport.h"

namespace {

// The two streams are kept apart because the tests depend on which one a text goes to: banner and
// usage on standard output, menus and warnings on standard error.
struct Outcome {
    int status;
    std::string out, err;
};

// Arguments are pasted unquoted into a shell command, so they split at spaces: "-a s1 s2" arrives
// as three arguments. The streams go through files in the working directory, which each run
// overwrites.
Outcome Ambrec(const std::string& arguments, const std::string& input) {
    std::string in = "in.txt", out = "out.txt", err = "err.txt";
    WriteBytes(in, input);
    std::string command = std::string(CORVANE_AMBREC_PATH) + " " + arguments + " <" + in + " >" + out + " 2>" + err;
    int raw = system(command.c_str());
    // WEXITSTATUS means something only after a normal exit. The -1 for other endings lies outside
    // the 0 to 255 of real exit codes, so it can't pass for 0 or 255.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TestScratch::ReadAll(out), TestScratch::ReadAll(err)};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

const char kBanner[] = "Ambrec - Version 5.10.150.2\n";
// Occurs only in the usage with the long options, so its presence or absence tells the two usage
// texts apart.
const char kLongLine[] = "       ambrec [--extract-gif";
const char kMainMenu[] = "\nMain menu:\n";

TEST(AmbrecTest, VersionBannerAndUsage) {
    BuilderScratch scratch(false);
    Outcome r = Ambrec("-V", "");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("5.10.150.2", r.out);
    EXPECT_EQ("", r.err);
    r = Ambrec("--version", "");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("5.10.150.2\n", r.out);

    r = Ambrec("-v", "");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kBanner, r.out);

    // A command line that misuses an option shows the usage and fails.
    for (const char* misuse : {"-a", "-a s1 s2", "-ax spec", "-g", "-d", "-e"}) {
        r = Ambrec(misuse, "");
        // The program's -1 reaches the shell as its low eight bits, hence 255.
        EXPECT_EQ(255, r.status) << misuse;
        EXPECT_TRUE(Has(r.out, "USAGE: ambrec\n")) << misuse;
        EXPECT_FALSE(Has(r.out, kLongLine)) << misuse;
    }
    for (const char* help : {"dir1 dir2", "-h", "--help"}) {
        r = Ambrec(help, "");
        EXPECT_EQ(help[0] == 'd' ? 255 : 0, r.status) << help;  // two raw-data directories are one too many
        EXPECT_TRUE(Has(r.out, kLongLine)) << help;
        EXPECT_TRUE(Has(r.out, " -h  will just show this help message\n")) << help;
        // The menu is printed on standard error, so that is where its absence has to be checked.
        EXPECT_FALSE(Has(r.err, kMainMenu)) << help;
    }

    r = Ambrec("--poi", "");
    EXPECT_EQ(255, r.status);
    // Equality instead of a search: the banner and the one usage line must be the whole output.
    EXPECT_EQ(std::string(kBanner) + "USAGE: ambrec --poi SpecFile\n", r.out);
    // An index number of 0 is refused, and both forms of the command are shown.
    r = Ambrec("--index-gif spec 0", "");
    EXPECT_EQ(255, r.status);
    EXPECT_TRUE(Has(r.out, "USAGE: ambrec  --index-gif  Spec\nUSAGE: ambrec  --index-gif  Spec  IndexNumber\n"));
    for (const char* misuse : {"--shapefiles-to-gif", "--index-gif", "--shapefiles-to-gif a.ini b.ini"}) {
        r = Ambrec(misuse, "");
        EXPECT_EQ(255, r.status) << misuse;
        EXPECT_TRUE(Has(r.out, "USAGE: ambrec  --")) << misuse;
    }

    // The shape-file jobs fail on a spec that is not there.
    for (const char* job : {"--add-fictitious-points spec.ini", "--shapefiles-to-gif spec.ini"}) {
        r = Ambrec(job, "");
        EXPECT_NE(0, r.status) << job;
    }
}

TEST(AmbrecTest, MainAndFormatPafMenus) {
    BuilderScratch scratch(false);
    // "-V" with more arguments is skipped; "x" is the raw-data directory.
    Outcome r = Ambrec("-V x", "6\n05\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kBanner, r.out);
    // The menu appears at the start and again after 6, which is no item. 05 then ends the program.
    EXPECT_EQ(2, Count(r.err, kMainMenu));
    EXPECT_TRUE(Has(r.err, "\t 3-Format PAF Menu\n\t 4-Extract ARF Menu\n\t 5-International ARF menu\n\t 7-Geo"));
    EXPECT_TRUE(Has(r.err, "\t14-Shape file menu\n\t 0-Quit\nChoice: "));

    r = Ambrec("", "");
    EXPECT_EQ(0, r.status);  // the end of input ends the program
    EXPECT_EQ(1, Count(r.err, kMainMenu));
    // An unknown option is refused, never taken for the raw-data directory.
    for (const char* args : {"-x", "--nosuch", "dir --nosuch"}) {
        r = Ambrec(args, "");
        EXPECT_EQ(255, r.status) << args;
        EXPECT_EQ(0, Count(r.err, kMainMenu)) << args;
        EXPECT_TRUE(Has(r.err, "unknown option '")) << args << ": " << r.err;
    }

    // 3x opens the Format PAF menu; 5, -1 and x each make it appear again, four times in all. 0x
    // returns to the main menu, its second showing, and 0 quits.
    r = Ambrec("", "3x\n5\n-1\nx\n0x\n0\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(4, Count(r.err, "\nFormat PAF menu:\n"));
    EXPECT_EQ(2, Count(r.err, kMainMenu));

    r = Ambrec("", "11\n");
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(Has(r.out, kLongLine));

    r = Ambrec("", "1\n0\n");
    EXPECT_TRUE(Has(r.err, "WARNING. It doesn't look like there is an Address Reference File (ARF)\n"));
    EXPECT_TRUE(Has(r.err, "\nFinding Records In Compressed ARF menu:\n\t1-By Postcode, Locality or Synonym\n"));
    // Each 0 leaves a submenu, so the next number is read by the main menu again.
    r = Ambrec("", "2\n0\n12\n0\n14\n0\n");
    EXPECT_TRUE(Has(r.err, "\nTesting compressed PAF files menu:\n\t 1-Validate CRCs of ARF\n"));
    EXPECT_TRUE(Has(r.err, "\nOther Utilities menu:\n\t 1-Calculate CRC of a file or files"));
    EXPECT_TRUE(Has(r.err, "\nShape File menu:\n\t 1-View shape file info\n"));

    // The international menu and its country tables.
    r = Ambrec("", "5\n5\n0\n0\n0\n");
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(Has(r.err, "\t 5-Create grammars to identify country\n"));
    EXPECT_TRUE(Has(r.err, "\nCreate grammars used to identify the country of an address:\n\t1-Canada\n"));
}

TEST(AmbrecTest, BatchStoppedBeforeItStartsWritesNoLogLine) {
    BuilderScratch scratch;
    for (const char* name : {"CODE.DAT", "LOCALITY.DAT", "GROUP.DAT", "POINT.DAT", "SYNONYM.DAT",
                             "BORDERING_LOCALITY.DAT", "STREET_ALTERNATE.DAT", "BLDG_PROP_NAME.DAT"})
        scratch.Write(std::string("raw/PAF_V2010-1_") + name, "");
    // 2010 and 1 select the V2010-1 files. Of the three yes/no answers the last, n, stops the
    // batch, and the two zeros leave both menus.
    Outcome r = Ambrec("raw", "3\n1\n2010\n1\nn\ny\nn\n0\n0\n");
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(Has(r.err, "The PAF files will now be sorted and compressed.\nThis process may take a few hours.\n"));
    EXPECT_EQ("", TestScratch::ReadAll("tmp/FormatArf.log"));

    // A raw file missing: a script is not asked whether to go on; the batch
    // fails and the program says so in its status.
    std::filesystem::remove("raw/PAF_V2010-1_GROUP.DAT");
    // Only the third yes/no answer differs from the run above: y lets the batch go on to the
    // missing file.
    r = Ambrec("raw", "3\n1\n2010\n1\nn\ny\ny\n0\n0\n");
    EXPECT_NE(0, r.status);
    EXPECT_TRUE(Has(r.err, "Cannot access file 'raw/PAF_V2010-1_GROUP.DAT'."));
    EXPECT_FALSE(Has(r.err, "Continue?"));
    EXPECT_FALSE(Has(r.err, "Replace unusual chars"));
}

}  // namespace
