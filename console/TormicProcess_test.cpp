// Runs the tormic program against the test double of the standardiser library
// and checks its output files, messages and exit codes. The program is built a
// second time for the tests with a run path to the double (CORVANE_TORMIC_PATH),
// and a third time with a run path to an empty folder (CORVANE_TORMIC_NOLIB_PATH);
// the program of the build (CORVANE_TORMIC_BUILD_PATH) loads the real library
// from lib/.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/text/CharSets.h"
#include "grammars/testdata/SampleCases.h"

namespace {

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class TormicProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::string(CORVANE_TEST_TMP) + "/tormic_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Write("g.grm", "fake grammar\n");
    }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream f(dir + "/" + name, std::ios::binary);
        f << bytes;
    }

    std::string Read(const std::string& name) {
        std::ifstream f(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Runs tormic in the test folder with a clean configuration; stdin from the
    // file "stdin" when it exists. Returns the exit status.
    int Run(const std::vector<std::string>& args, const char* program = CORVANE_TORMIC_PATH) {
        std::string command = "cd " + Quote(dir) + " && " + shellSetup + "env -u CORVANE_CONFIG_FILE HOME=" + Quote(dir);
        if (!config.empty()) {
            Write("config", config);
            command += " CORVANE_CONFIG_FILE=" + Quote(dir + "/config");
        }
        command += " LD_LIBRARY_PATH=" + Quote(dir);
        command += " timeout " + timeLimit + " " + Quote(program);  // a hang fails the test, not the run
        for (const std::string& a : args) command += " " + Quote(a);
        command += std::filesystem::exists(dir + "/stdin") ? " < stdin" : " < /dev/null";
        command += " > stdout 2> stderr";
        int status = std::system(command.c_str());
        out = Read("stdout");
        err = Read("stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }

    static int Status(int result) { return result & 0xFF; }

    bool Exists(const std::string& name) { return std::filesystem::exists(dir + "/" + name); }
    // Files of the test folder whose names begin with the prefix.
    int CountFiles(const std::string& prefix) {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) ++n;
        return n;
    }

    std::string dir, out, err, config;
    std::string shellSetup;          // shell commands run before the program
    std::string timeLimit = "120";   // a signal and a time, for timeout(1)
};

TEST_F(TormicProcessTest, VersionCommands) {
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(out, "5.10.74.7\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(Run({"--version-bits"}), 0);
    EXPECT_EQ(out, "64");
    EXPECT_EQ(Run({"--version-stan"}), 0);
    EXPECT_EQ(out, "5.10.113.1");
    EXPECT_EQ(Run({"--version", "--nobuf"}), Status(-7));
    EXPECT_EQ(
        err.rfind("Version 5.10.74.7 (Library 5.10.113.1)\ntormic: --version stands alone on the command "
                  "line\nSyntax:\n",
                  0),
        0u)
        << err;
    EXPECT_EQ(Run({"-v"}), 0);
    EXPECT_EQ(err, "Version 5.10.74.7 (Library 5.10.113.1)\n");
}

TEST_F(TormicProcessTest, MissingLibrary) {
    int code = Run({"--version-stan"}, CORVANE_TORMIC_NOLIB_PATH);
    EXPECT_EQ(code, 990 & 0xFF);
    EXPECT_NE(err.find("Error 990: "), std::string::npos);
    // Modes that do not need the library still work; those that do print the error.
    EXPECT_EQ(Run({"-?", "soap"}, CORVANE_TORMIC_NOLIB_PATH), 0);
    EXPECT_EQ(Run({"g.grm", "in", "out"}, CORVANE_TORMIC_NOLIB_PATH), 990 & 0xFF);
    EXPECT_NE(err.find("\nError 990: "), std::string::npos) << err;
}

TEST_F(TormicProcessTest, HelpScreens) {
    // An unknown option is named before the syntax screen.
    for (const char* unknown : {"-x", "--no-such-option"}) {
        EXPECT_EQ(Run({unknown, "g.grm"}), Status(-7)) << unknown;
        EXPECT_NE(err.find(std::string("tormic: unknown option '") + unknown + "'"), std::string::npos)
            << err;
        EXPECT_NE(err.find("Syntax:\n   tormic [options] GrammarFile InputFile OutputFile\n"),
                  std::string::npos);
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(Run({"-?", "BATCH"}), 0);
    EXPECT_NE(err.find("TO RUN IN BATCH MODE:\n"), std::string::npos);
    EXPECT_NE(err.find("   --utf8    Input file is in UTF-8 encoding. Also write output in UTF-8\n"),
              std::string::npos);
    EXPECT_EQ(Run({"-h"}), 0);
    std::string combined = err.substr(err.find('\n') + 1);  // after the header
    EXPECT_NE(combined.find("TO RUN AN QZ STANDARDISER PROJECT FILE:\n"), std::string::npos);
    // The encodings and what is read without them.
    EXPECT_NE(combined.find("   --utf8    Input file is in UTF-8 encoding."), std::string::npos) << combined;
    EXPECT_NE(combined.find("else Windows-1252"), std::string::npos) << combined;
    // --help: the same screen, on standard output.
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(out, combined);
    EXPECT_EQ(err.find("TO RUN"), std::string::npos) << err;
    EXPECT_EQ(Run({"-H"}), 0);
    EXPECT_NE(err.find("Standardises data accoring to a set of rules (a grammar)\n"), std::string::npos);
    EXPECT_NE(err, combined);
    EXPECT_EQ(Run({"-?", "debug"}), 0);
    EXPECT_NE(err.find("   -v   Show header only\n--parameters Parameters  Set parameters\n"
                       "--property PROPERTY      Show property only\n"
                       "--debug-commands         Show all commands executed\n"
                       "  If no options are specified, -n is assumed\n"),
              std::string::npos)
        << err;
    for (const char* topic : {"debug", "version", "project", "report", "soap"}) {
        EXPECT_EQ(Run({"-?", topic}), 0) << topic;
        EXPECT_EQ(err.find("Syntax:"), std::string::npos) << topic;
    }
}

TEST_F(TormicProcessTest, ModesOfLaterVersionsAnswerClearly) {
    Write("p.ist", "[QZStandardiser]\nSoapServerUrl=http://127.0.0.1:1/\n[Process1]\n");
    EXPECT_EQ(Run({"-b", "p.ist"}), Status(-14));
    EXPECT_NE(err.find("Error -14: Input file or connection not specified"), std::string::npos) << err;
    EXPECT_EQ(Run({"--mervish", "g.grm"}), Status(-1));
    EXPECT_NE(err.find("mervish only supported with project files"), std::string::npos);
}

TEST_F(TormicProcessTest, TestLoadLibrariesCountsFailures) {
    int failures = Run({"--test-load-libraries"});
    EXPECT_NE(out.find("Library 'libmarrel.so' loaded ok.\n"), std::string::npos) << out;
    int failed = 0;
    for (size_t p = 0; (p = out.find("load failed", p)) != std::string::npos; ++p) ++failed;
    EXPECT_EQ(failures, failed);
}

TEST_F(TormicProcessTest, WorkerThreadsFromTheConfiguration) {
    Write("in.txt", "a b\nc\n");
    config = "Other=1\nWorkerThreads=4\n";
    EXPECT_EQ(Run({"g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_NE(err.find("Records 2\n"), std::string::npos) << err;  // the pipeline's report
    EXPECT_EQ(Read("out.txt"), "A\tB\nC\n");
    EXPECT_EQ(Run({"-l2", "g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_NE(err.find("Processed record:"), std::string::npos) << err;  // single-thread
    EXPECT_EQ(Read("out.txt"), "A\tB\tC\n");
    EXPECT_EQ(Run({"-m5", "g.grm", "in.txt"}), Status(-7));
    EXPECT_EQ(Run({"-r", "-m2", "g.grm", "in.txt", "out.txt"}), Status(-1));
    EXPECT_NE(err.find("-r not compabtible with -b, -m, -l, -k, --utf8 and --ucs2"), std::string::npos);
    // Encodings are read by the pipeline too, under the default or with -m.
    for (std::vector<std::string> args : {std::vector<std::string>{"--utf8", "-m2"}, {"--ucs2"}}) {
        for (const char* a : {"g.grm", "in.txt", "out.txt"}) args.push_back(a);
        EXPECT_EQ(Run(args), 0) << err;
        EXPECT_NE(err.find("Records "), std::string::npos) << err;
    }

    // Options that the pipeline would drop keep the run single-threaded under the
    // default, and are refused with an explicit -m.
    const struct {
        std::vector<std::string> options;
        std::string output;
    } singleThread[] = {
        {{"--parameters", "Prefix=P"}, "P\tA\tB\nP\tC\n"},
        {{"-r"}, "A\tB\nC\n"},
        {{"-f2", "-e1", "-a32"}, "a B\nc\n"},
    };
    for (const auto& c : singleThread) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> args = c.options;
        for (const char* a : {"g.grm", "in.txt", "out.txt"}) args.push_back(a);
        EXPECT_EQ(Run(args), 0) << err;
        EXPECT_NE(err.find("Processed record:"), std::string::npos) << err;
        EXPECT_EQ(Read("out.txt"), c.output);
        args.insert(args.begin(), "-m2");
        EXPECT_EQ(Run(args), Status(-1));
        EXPECT_EQ(err.find("Records "), std::string::npos) << err;  // the pipeline did not run
    }
    Write("out.txt", "kept\n");
    EXPECT_EQ(Run({"-d", "g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_EQ(out, "Fake standardiser grammar g.grm\n");
    EXPECT_EQ(Read("out.txt"), "kept\n");
    EXPECT_EQ(Run({"-m2", "-n", "g.grm", "in.txt", "out.txt"}), Status(-1));
    EXPECT_NE(err.find("\n-m only combines with -cCOUNT, -j[LINES] and -p\n"), std::string::npos) << err;
}

// ------------------------------------------------------------ single thread

TEST_F(TormicProcessTest, SingleThreadRecords) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        std::string output;
    } cases[] = {
        {"plain", {}, "12 high st\n\nx\n", "12\tHIGH\tST\n\nX\n"},
        {"empty input", {}, "", ""},
        {"blank-line records", {"-k"}, "a\nb\n\nc\n", "A\tB\nC\n"},
        {"three lines a record", {"-l3"}, "a\nb\nc\nd\ne\n", "A\tB\tC\nD\tE\n"},
        {"empty lines skipped", {"-p"}, "a\n\n\nb\n", "A\nB\n"},
        {"skipped first lines", {"-j2"}, "h1\nh2\nb\n", "B\n"},
        {"delimited columns", {"-f3", "-e2", "-a44"}, "1,2,3 x,4,5\n1\n", "1,2,3,X,4,5\n1\n"},
        {"fixed columns",
         {"-f2", "-e3", "-a0"},
         "abcdef\nab\n",
         "aBCD" + std::string(17, ' ') + "ef\nAB" + std::string(18, ' ') + "\n"},
        {"parameters", {"--parameters", "Prefix=P"}, "a\n", "P\tA\n"},
        {"raw input", {"-r"}, std::string("a\0b\n", 4), "A\tB\n"},
        {"raw input with another character", {"-r45"}, std::string("a\0b\n", 4), "A-B\n"},
        {"no output string", {"-o"}, "a\n", ""},
        {"a long line is one record", {}, std::string(1500, 'y') + "\nz\n", std::string(1500, 'Y') + "\nZ\n"},
        // A handle that a grammar update holds for a moment is tried again.
        {"busy for a moment", {}, "a\nbusy b\nc\n", "A\nBUSY\tB\nC\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("in.txt", c.input);
        std::vector<std::string> args = c.options;
        for (const char* a : {"g.grm", "in.txt", "out.txt"}) args.push_back(a);
        EXPECT_EQ(Run(args), 0) << err;
        EXPECT_EQ(Read("out.txt"), c.output);
    }
    Write("in.txt", "");
    EXPECT_EQ(Run({"g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_NE(err.find("         0\nTime taken: 0:00:00\n"), std::string::npos) << err;
    Write("in.txt", "a\nb\nc\n");
    EXPECT_EQ(Run({"-c2", "g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_NE(err.find("Record #2\nRecords 3\n"), std::string::npos) << err;
}

// The pipeline reads and writes every encoding as one thread does.
TEST_F(TormicProcessTest, EncodingsInEveryMode) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        std::string output;
    } cases[] = {
        {"Windows-1252", {}, "caf\xE9 \x80\n", "CAF\xC9\t\x80\n"},
        {"UTF-8 without a mark is read as Windows-1252", {}, "caf\xC3\xA9\n", "CAF\xC3\xA9\n"},
        {"UTF-8 with a mark",
         {},
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\n",
         "\xEF\xBB\xBF"
         "CAF\xC3\x89\n"},
        {"--utf8 with a mark",
         {"--utf8"},
         "\xEF\xBB\xBF"
         "\xC3\xA9\n",
         "\xEF\xBB\xBF"
         "\xC3\x89\n"},
        {"--utf8 without a mark", {"--utf8"}, "\xC3\xA9 \xE2\x82\xAC\n", "\xC3\x89\t\xE2\x82\xAC\n"},
        {"--utf8 with a bad byte", {"--utf8"}, "a\xFF\n", "A\xC5\xB8\n"},
        {"UCS-2 little-endian",
         {},
         std::string("\xFF\xFE"
                     "a\0\xE9\0\r\0\n\0",
                     10),
         std::string("\xFF\xFE"
                     "A\0\xC9\0\n\0",
                     8)},
        {"UCS-2 big-endian", {}, std::string("\xFE\xFF\0a\0\n", 6), std::string("\xFE\xFF\0A\0\n", 6)},
        {"--ucs2 without a mark",
         {"--ucs2"},
         std::string("a\0\n\0", 4),
         std::string("\xFF\xFE"
                     "A\0\n\0",
                     6)},
        {"--ucs2 reads a big-endian mark",
         {"--ucs2"},
         std::string("\xFE\xFF\0a\0\n\0b", 8),
         std::string("\xFE\xFF\0A\0\n\0B\0\n", 10)},
        {"UCS-2 NUL unit, CR LF, odd last byte",
         {},
         std::string("\xFF\xFE"
                     "a\0\0\0b\0\r\0\n\0"
                     "c\0\r\0\n\0z",
                     19),
         std::string("\xFF\xFE"
                     "A\0\t\0B\0\n\0C\0\n\0",
                     14)},
        {"a mark alone", {}, "\xEF\xBB\xBF", ""},
        {"a mark and an empty line", {}, "\xEF\xBB\xBF\n", "\xEF\xBB\xBF\n"},
        {"first bytes that are no mark", {}, "\xEF\xBB\na\n", "\xCF\xBB\nA\n"},
        {"first line shorter than a mark", {}, "a\nb\n", "A\nB\n"},
        {"UTF-8 with a mark, NUL and a line that fails",
         {},
         std::string("\xEF\xBB\xBF"
                     "x\0\xC3\xA9\nfail\n\xE2\x82\xAC",
                     16),
         "\xEF\xBB\xBF"
         "X\t\xC3\x89\n\n\xE2\x82\xAC\n"},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"-m0", "-m1", "-m3"}) {
            SCOPED_TRACE(std::string(c.name) + " " + mode);
            Write("in.txt", c.input);
            std::vector<std::string> args = c.options;
            for (const char* a : {mode, "g.grm", "in.txt", "out.txt"}) args.push_back(a);
            bool failing = c.input.find("fail") != std::string::npos;
            // One thread stops at a failing record; the pipeline writes an empty line for it.
            if (failing && std::string(mode) == "-m0") continue;
            EXPECT_EQ(Run(args), 0) << err;
            EXPECT_EQ(Read("out.txt"), c.output);
        }
    }
}

TEST_F(TormicProcessTest, SingleThreadStopsAtAFailingRecord) {
    Write("in.txt", "a\nplease fail\nb\n");
    EXPECT_EQ(Run({"g.grm", "in.txt", "out.txt"}), 50);
    EXPECT_FALSE(Exists("out.txt"));  // a run that stops leaves no partial output
    EXPECT_NE(
        err.find(
            "please fail\nError 50: ERR_STAN_TOOMANY_TOKENS_FOUND. Record rejected by the fake grammar\n"),
        std::string::npos)
        << err;
    // Output that does not fit the 2000-character buffer.
    Write("in.txt", std::string(2500, 'q') + "\n");
    EXPECT_EQ(Run({"g.grm", "in.txt", "out.txt"}), 61);
    EXPECT_EQ(Run({"g.grm", "missing.txt", "out.txt"}), Status(-3));
    EXPECT_NE(err.find("Cannot open input file: missing.txt"), std::string::npos);
    Write("in.txt", "a\n");
    EXPECT_EQ(Run({"g.grm", "in.txt", "no/such/dir/out.txt"}), Status(-4));
    EXPECT_EQ(Run({"missing.grm", "in.txt", "out.txt"}), 74);
    EXPECT_NE(err.find("Error 74: ERR_OPEN_GRAMMAR_FILE. missing.grm: No such file or directory\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(Run({"g.grm", "in.txt", "/dev/full"}), Status(-1));
    EXPECT_NE(err.find("Error in writing the output"), std::string::npos) << err;
}

TEST_F(TormicProcessTest, InteractiveAndOneShotJobs) {
    Write("stdin", "12 high st\n");
    EXPECT_EQ(Run({"g.grm"}), 0);
    EXPECT_EQ(out, "Word1:12\nWord2:HIGH\nWord3:ST\n12\tHIGH\tST\n");
    EXPECT_NE(err.find("\nEnter record: "), std::string::npos);
    EXPECT_EQ(Run({"g.grm", "6"}), 0);
    EXPECT_EQ(out, "Word1:12\nWord2:HIGH\nWord3:ST\n");
    EXPECT_EQ(Run({"g.grm", "D"}), 0);
    EXPECT_EQ(out, "Fake standardiser grammar g.grm\n");
    EXPECT_EQ(Run({"-u", "g.grm"}), 0);
    EXPECT_EQ(out, "Files used:\ng.grm\n");
    EXPECT_EQ(Run({"--property", "Name", "g.grm"}), 0);
    EXPECT_EQ(out, "\nName='g.grm'\n");
    Write("stdin", "a\nb\n\nc\n");
    EXPECT_EQ(Run({"-k", "-o", "g.grm"}), 0);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("\nEnter record lines (blank line to end):\n"), std::string::npos);
}

// ------------------------------------------------------------------ pipeline

// The fake's transformation of one line: upper-cased words joined by tabs.
std::string Expected(const std::string& line) {
    std::string out, word;
    auto flush = [&]() {
        if (word.empty()) return;
        if (!out.empty()) out += '\t';
        out += word;
        word.clear();
    };
    for (char c : line) {
        if (c == ' ' || c == '\t')
            flush();
        else
            word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    flush();
    return out;
}

TEST_F(TormicProcessTest, PipelineKeepsInputOrderOnAnyNumberOfThreads) {
    static const char* const streets[] = {"high",  "main", "station", "church",
                                          "queen", "king", "mill",    "park"};
    static const char* const towns[] = {"wellington 6011", "sydney nsw 2000", "auckland 1010",
                                        "hobart tas 7000"};
    std::string input, expected;
    unsigned long seed = 7;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        unsigned long r = seed >> 20;
        std::string line =
            std::to_string(r % 900 + 1) + " " + streets[(r >> 10) % 8] + " st " + towns[(r >> 13) % 4];
        input += line + "\n";
        expected += Expected(line) + "\n";
    }
    Write("in.txt", input);
    EXPECT_EQ(Run({"-m1", "g.grm", "in.txt", "out1.txt"}), 0) << err;
    EXPECT_NE(err.find("Records 100000\n"), std::string::npos);
    // Without -c only the total is shown.
    EXPECT_EQ(err.find("Record #"), std::string::npos) << err.substr(0, 200);
    EXPECT_EQ(Run({"-m8", "-c50000", "g.grm", "in.txt", "out8.txt"}), 0) << err;
    EXPECT_NE(err.find("Record #50000\nRecord #100000\nRecords 100000\n"), std::string::npos) << err;
    std::string one = Read("out1.txt");
    EXPECT_TRUE(one == expected);
    EXPECT_TRUE(one == Read("out8.txt"));
}

TEST_F(TormicProcessTest, PipelineOrderWithSlowRecords) {
    std::string input, expected;
    for (int i = 0; i < 60; ++i) {
        std::string line = std::string(i % 7 == 0 ? 20 : 0, '~') + "r" + std::to_string(i);
        input += line + "\n";
        expected += Expected(line) + "\n";
    }
    Write("in.txt", input);
    EXPECT_EQ(Run({"-m4", "-c7", "g.grm", "in.txt", "out.txt"}), 0) << err;
    EXPECT_EQ(Read("out.txt"), expected);
    EXPECT_NE(err.find("Record #7\nRecord #14\n"), std::string::npos) << err;
}

// Malformed records keep one output line each: a rejected or oversized line
// gives an empty line with its error on standard error.
TEST_F(TormicProcessTest, PipelineMalformedRecordsStayAligned) {
    const std::string longLine = std::string(10000, 'w');
    const std::string lines[] = {"1 first st",       "bad \x80\xC3(\xBF bytes",  "", longLine,
                                 "please fail here", std::string("nul\0byte", 8), "", "last one"};
    std::string input, expectedAll, expectedSkip;
    for (const std::string& line : lines) {
        input += line + "\r\n";
        bool fails = line.size() > 2000 || line.find("fail") != std::string::npos;
        std::string blanked = line;  // a NUL byte is read as a blank
        std::replace(blanked.begin(), blanked.end(), '\0', ' ');
        std::string result = fails ? "" : Expected(blanked);
        expectedAll += result + "\n";
        if (!line.empty()) expectedSkip += result + "\n";
    }
    input.pop_back();  // the last line has no line feed
    input.pop_back();
    Write("in.txt", input);
    for (const char* threads : {"-m1", "-m8"}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(Run({threads, "g.grm", "in.txt", "out.txt"}), 0) << err;
        EXPECT_EQ(Read("out.txt"), expectedAll);
        EXPECT_NE(err.find("Error 61: ERR_STAN_OUTPUT_TOO_LONG"), std::string::npos);
        EXPECT_NE(err.find("please fail here\nError 50: "), std::string::npos);
        EXPECT_NE(err.find("\n1 records held NUL bytes, read as blanks\n"), std::string::npos) << err;
        EXPECT_NE(err.find("Records 8\n"), std::string::npos);
        EXPECT_EQ(Run({threads, "-p", "g.grm", "in.txt", "out.txt"}), 0) << err;
        EXPECT_EQ(Read("out.txt"), expectedSkip);
    }
    // A line of 3000 bytes is one record, not two.
    Write("in.txt", std::string(1000, 'a') + " " + std::string(1999, 'b') + "\n");
    EXPECT_EQ(Run({"-m2", "g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_EQ(Read("out.txt"), "\n");
    EXPECT_NE(err.find("Records 1\n"), std::string::npos);
}

TEST_F(TormicProcessTest, PipelineLimitsAndFailures) {
    Write("in.txt", "");
    EXPECT_EQ(Run({"-m3", "g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_EQ(Read("out.txt"), "");
    EXPECT_NE(err.find("Records 0\n"), std::string::npos);
    Write("in.txt", "a\n");
    EXPECT_EQ(Run({"-m100", "g.grm", "in.txt", "out.txt"}), Status(-3));
    EXPECT_NE(err.find("Too many threads\n"), std::string::npos);
    EXPECT_EQ(Run({"-m99", "g.grm", "in.txt", "out.txt"}), 0);
    EXPECT_EQ(Read("out.txt"), "A\n");
    // A handle that a grammar update holds for a moment is tried again.
    Write("in.txt", "a\nbusy b\nc\n");
    EXPECT_EQ(Run({"-m2", "g.grm", "in.txt", "out.txt"}), 0) << err;
    EXPECT_EQ(Read("out.txt"), "A\nBUSY\tB\nC\n");
    EXPECT_EQ(err.find("Error 1112"), std::string::npos) << err;
    EXPECT_EQ(Run({"-m2", "missing.grm", "in.txt", "out.txt"}), 74);
    EXPECT_EQ(Run({"-m2", "g.grm", "missing.txt", "out.txt"}), Status(-1));
    EXPECT_EQ(Run({"-m2", "g.grm", "in.txt", "/dev/full"}), Status(-1));
    EXPECT_NE(err.find("Error in writing the output"), std::string::npos) << err;
}

// A line with NUL bytes is one record in every mode: its NUL bytes are read as
// blanks, as -r reads them, and the run goes on.
TEST_F(TormicProcessTest, NulBytesAreBlanksInEveryMode) {
    Write("in.txt", std::string("a\nb\0c\nd\0\0\ne\n", 12));
    for (const char* mode : {"-m0", "-m1", "-m4"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Run({mode, "g.grm", "in.txt", "out.txt"}), 0) << err;
        EXPECT_EQ(Read("out.txt"), "A\nB\tC\nD\nE\n");
        EXPECT_NE(err.find("\n2 records held NUL bytes, read as blanks\n"), std::string::npos) << err;
    }
}

// An exception in a thread of the pipeline (here thrown by the library for
// the record THROW) ends the run as in the single-thread mode: reported on
// standard error, a non-zero exit, and no output under the final name.
TEST_F(TormicProcessTest, AnExceptionEndsTheRunInEveryMode) {
    std::string input;
    for (int i = 0; i < 2000; ++i) input += i == 1500 ? "please throw\n" : "a b\n";
    Write("in.txt", input);
    for (const char* mode : {"-m0", "-m1", "-m4"}) {
        SCOPED_TRACE(mode);
        Write("out.txt", "earlier run\n");
        EXPECT_EQ(Run({mode, "g.grm", "in.txt", "out.txt"}), Status(-1));
        EXPECT_NE(err.find("\nThe fake library failed\n"), std::string::npos) << err;
        EXPECT_EQ(Read("out.txt"), "earlier run\n");
        EXPECT_EQ(CountFiles("out.txt."), 0);
    }
}

// The output takes its name only when the run completes: a run that is killed
// or finds the disk full leaves the earlier file as it was; a completed run
// replaces it, keeping its mode, and writes through a symbolic link.
TEST_F(TormicProcessTest, OutputTakesItsNameWhenTheRunCompletes) {
    std::string slow;
    for (int i = 0; i < 3000; ++i) slow += "~~~~~ slow line\n";  // 5 ms a record
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "a fairly long line of words for the output\n";
    for (const char* mode : {"-m0", "-m2"}) {
        SCOPED_TRACE(mode);
        Write("out.txt", "earlier run\n");
        Write("in.txt", slow);
        timeLimit = "-s KILL 1";
        EXPECT_NE(Run({mode, "g.grm", "in.txt", "out.txt"}), 0);
        timeLimit = "120";
        EXPECT_EQ(Read("out.txt"), "earlier run\n");
        // Only a temporary file is left beside it.
        EXPECT_EQ(CountFiles("out.txt."), 1);
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind("out.txt.", 0) == 0) std::filesystem::remove(entry.path());

        // A file size limit stands for a full disk (the signal it sends ignored).
        Write("in.txt", big);
        shellSetup = "trap '' XFSZ && ulimit -f 64 && ";
        EXPECT_EQ(Run({mode, "g.grm", "in.txt", "out.txt"}), Status(-1));
        shellSetup.clear();
        EXPECT_NE(err.find("Error in writing the output"), std::string::npos) << err;
        EXPECT_EQ(Read("out.txt"), "earlier run\n");
        EXPECT_EQ(CountFiles("out.txt."), 0);

        std::filesystem::permissions(dir + "/out.txt", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write |
                                                           std::filesystem::perms::group_read);
        Write("in.txt", "x y\n");
        EXPECT_EQ(Run({mode, "g.grm", "in.txt", "out.txt"}), 0) << err;
        EXPECT_EQ(Read("out.txt"), "X\tY\n");
        EXPECT_EQ(std::filesystem::status(dir + "/out.txt").permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read);
        std::filesystem::remove(dir + "/link.txt");
        std::filesystem::create_symlink("out.txt", dir + "/link.txt");
        Write("in.txt", "z\n");
        EXPECT_EQ(Run({mode, "g.grm", "in.txt", "link.txt"}), 0) << err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.txt"));
        EXPECT_EQ(Read("out.txt"), "Z\n");
        EXPECT_EQ(CountFiles("out.txt."), 0);
    }
}

// The output record of a case of the sample grammar: the grammar's output
// fields in order, tab-delimited, with the case's values.
std::string ExpectedRecord(const std::vector<std::string>& fields, const SampleCase& c) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto value = c.mExpected.find(fields[i]);
        out += (i ? "\t" : "") + (value == c.mExpected.end() ? std::string() : value->second);
    }
    return out;
}

// The program of the build with the real libmarrel.so from lib/ and the sample
// grammar: every case of the cases file gives its expected record, and the
// output of one thread, of the pipeline on one worker and on eight workers is
// byte-identical.
TEST_F(TormicProcessTest, RealLibraryStandardisesTheSampleCases) {
    if (!std::filesystem::exists(std::string(CORVANE_LIB_DIR) + "/libmarrel.so"))
        GTEST_SKIP() << "libmarrel.so is not built";
    const std::string source = CORVANE_SOURCE_DIR;
    const std::string grammar = source + "/grammars/au_address.grm";
    std::vector<std::string> fields;
    {
        std::ifstream g(grammar);
        std::string line;
        bool inFields = false;
        while (std::getline(g, line)) {
            if (line.rfind("\\OUTPUT_FIELDS", 0) == 0) {
                inFields = true;
            } else if (inFields) {
                std::stringstream words(line);
                std::string length, name;
                if (!(words >> length >> name) || !std::isdigit(static_cast<unsigned char>(length[0]))) break;
                fields.push_back(name);
            }
        }
    }
    ASSERT_EQ(fields.size(), 19u);
    std::string cases, expected;
    for (const SampleCase& c : ReadSampleCases()) {
        cases += c.sInput + "\n";
        expected += ExpectedRecord(fields, c) + "\n";
    }
    std::string input, allExpected;
    for (int i = 0; i < 20; ++i) {
        input += cases;
        allExpected += expected;
    }
    Write("in.txt", input);
    EXPECT_EQ(Run({grammar, "in.txt", "out0.txt"}, CORVANE_TORMIC_BUILD_PATH), 0) << err;
    EXPECT_EQ(Run({"-m1", grammar, "in.txt", "out1.txt"}, CORVANE_TORMIC_BUILD_PATH), 0) << err;
    EXPECT_EQ(Run({"-m8", grammar, "in.txt", "out8.txt"}, CORVANE_TORMIC_BUILD_PATH), 0) << err;
    const std::string one = Read("out1.txt");
    EXPECT_EQ(one, allExpected);
    EXPECT_TRUE(one == Read("out0.txt"));
    EXPECT_TRUE(one == Read("out8.txt"));
}

// The one-shot jobs and the interactive mode of the program of the build with
// the real library and the sample grammar: the library prints the description,
// the files used and the debug output itself.
TEST_F(TormicProcessTest, RealLibraryOneShotJobsAndInteractiveMode) {
    if (!std::filesystem::exists(std::string(CORVANE_LIB_DIR) + "/libmarrel.so"))
        GTEST_SKIP() << "libmarrel.so is not built";
    const std::string source = CORVANE_SOURCE_DIR;
    const std::string grammar = source + "/grammars/au_address.grm";
    const char* program = CORVANE_TORMIC_BUILD_PATH;

    ASSERT_EQ(Run({"--version-stan"}, program), 0);
    const std::string libraryVersion = out;
    EXPECT_EQ(Run({"-v"}, program), 0);
    EXPECT_EQ(err, "Version 5.10.74.7 (Library " + libraryVersion + ")\n");
    EXPECT_EQ(out, "");

    for (const std::vector<std::string>& args : {std::vector<std::string>{"-d", grammar}, {grammar, "D"}}) {
        EXPECT_EQ(Run(args, program), 0) << err;
        EXPECT_EQ(out.rfind("\nDESCRIPTION:\nAustralian address line: flat, level,", 0), 0u) << out;
        EXPECT_NE(out.find("[17]\t230\t4\tPOSTCODE\tPostcode\n"), std::string::npos) << out;
    }
    EXPECT_EQ(Run({"-u", grammar}, program), 0);
    EXPECT_EQ(out, grammar + "\n" + source + "/grammars/au_address_tables.txt\n");
    EXPECT_EQ(Run({"--property", "Country", grammar}, program), 0);
    EXPECT_EQ(out, "\nCountry='AU'\n");
    EXPECT_EQ(Run({"-d", "missing.grm"}, program), 74);
    EXPECT_NE(err.find("Error 74: "), std::string::npos) << err;

    const std::string record = "UNIT\t3\t\t\t\t15\t\t17\t\t\t\t\tSMITH\tST\t\tSURRY HILLS\tNSW\t2010\t\n";
    Write("stdin", "Unit 3, 15-17 Smith Street, Surry Hills NSW 2010\n");
    EXPECT_EQ(Run({grammar}, program), 0) << err;
    EXPECT_EQ(out,
              "FLAT_TYPE     :UNIT\nFLAT_NUMBER   :3\nHOUSE_NUMBER_1:15\nHOUSE_NUMBER_2:17\n"
              "STREET_NAME   :SMITH\nSTREET_TYPE   :ST\nLOCALITY      :SURRY HILLS\nSTATE         :NSW\n"
              "POSTCODE      :2010\n" +
                  record);
    EXPECT_NE(err.find("\nEnter record: \nEnter record: "), std::string::npos) << err;  // a prompt a read
    EXPECT_EQ(Run({"-s", "-o", grammar}, program), 0) << err;
    EXPECT_EQ(out, "UNIT|3||||15||17|||||SMITH|ST||SURRY HILLS|NSW|2010||\n");
    EXPECT_EQ(Run({"-i", grammar}, program), 0) << err;
    EXPECT_EQ(out, "UNIT 3, 15-17 SMITH STREET, SURRY HILLS NSW 2010\n" + record);
}

// Column cuts set the library's output format; -q logs one line a record.
TEST_F(TormicProcessTest, RealLibraryColumnsAndTimingLog) {
    if (!std::filesystem::exists(std::string(CORVANE_LIB_DIR) + "/libmarrel.so"))
        GTEST_SKIP() << "libmarrel.so is not built";
    const std::string grammar = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";
    Write("in.txt", "id7,12 High St Sydney NSW 2000,x\n1\n");
    EXPECT_EQ(Run({"-f2", "-e1", "-a44", "-q", grammar, "in.txt", "out.txt"}, CORVANE_TORMIC_BUILD_PATH), 0)
        << err;
    EXPECT_EQ(Read("out.txt"),
              "id7,,,,,,12,,,,,,,HIGH,ST,,SYDNEY,NSW,2000,,x\n1" + std::string(18, ',') + "\n");
    std::string log = Read("Tormic.log");
    std::stringstream lines(log);
    std::string line;
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(std::getline(lines, line)) << log;
        EXPECT_EQ(line.rfind(std::to_string(n) + "\t", 0), 0u) << line;
        EXPECT_TRUE(line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2]))) << line;
    }
    EXPECT_FALSE(std::getline(lines, line));
}

// 100,000 lines of the sample address file through the real library: one
// worker and eight workers write byte-identical output, one record a line.
TEST_F(TormicProcessTest, RealLibraryPipelineOnOneAndEightWorkers) {
    if (!std::filesystem::exists(std::string(CORVANE_LIB_DIR) + "/libmarrel.so"))
        GTEST_SKIP() << "libmarrel.so is not built";
    const std::string source = CORVANE_SOURCE_DIR;
    const std::string grammar = source + "/grammars/au_address.grm";
    std::ifstream sample(source + "/data/sample/au_addresses.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(sample, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    std::string input;
    for (int i = 0; i < 100000; ++i) input += lines[i % lines.size()] + "\n";
    Write("in.txt", input);
    EXPECT_EQ(Run({"-m1", grammar, "in.txt", "out1.txt"}, CORVANE_TORMIC_BUILD_PATH), 0) << err;
    EXPECT_NE(err.find("Records 100000\n"), std::string::npos) << err;
    EXPECT_EQ(Run({"-m8", grammar, "in.txt", "out8.txt"}, CORVANE_TORMIC_BUILD_PATH), 0) << err;
    const std::string one = Read("out1.txt");
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 100000);
    EXPECT_TRUE(one == Read("out8.txt"));
}

// Random lines through the real library: the single-thread mode (the wide
// entry, one record at a time) and the pipeline (the narrow entry, in batches)
// on every number of workers write byte-identical output. The lines are words
// of the sample file and of the grammar's tables in any order, case and
// punctuation, with bytes of Windows-1252 beyond ASCII.
TEST_F(TormicProcessTest, RealLibraryRandomLinesAreTheSameInEveryMode) {
    if (!std::filesystem::exists(std::string(CORVANE_LIB_DIR) + "/libmarrel.so"))
        GTEST_SKIP() << "libmarrel.so is not built";
    const std::string source = CORVANE_SOURCE_DIR;
    const std::string grammar = source + "/grammars/au_address.grm";
    std::vector<std::string> words;
    for (const char* file : {"/data/sample/au_addresses.txt", "/grammars/au_address_tables.txt"}) {
        std::ifstream in(source + file);
        for (std::string word; in >> word;)
            if (word[0] != '#' && word[0] != '\\') words.push_back(word.substr(0, word.find('=')));
    }
    ASSERT_GT(words.size(), 500u);
    static const char* const gaps[] = {" ", " ", " ", ", ", "-", "/", "  ", ".", "\t", " (", ") ", "\xA0"};
    unsigned long seed = 20;
    auto next = [&seed](unsigned long n) {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        return (seed >> 33) % n;
    };
    std::string input = "1 Main St Sydney NSW 2000\n";  // a plain first line: no byte-order mark
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        for (unsigned long n = next(12); n > 0; --n) {
            std::string word = words[next(words.size())];
            if (next(4) == 0)
                for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // (Not the bytes whose capital has no Windows-1252 form, such as the
            // micro sign: the console writes those as "?" and the narrow entry as a blank.)
            static const char high[] = "\x80\x8A\x9A\x9C\xA0\xC9\xDF\xE7\xE8\xE9\xF1\xFC\xFF";
            if (next(30) == 0) word += high[next(sizeof high - 1)];
            line += word;
            if (n > 1) line += gaps[next(std::size(gaps))];
        }
        input += line + "\n";
    }
    Write("in.txt", input);
    const char* program = CORVANE_TORMIC_BUILD_PATH;
    ASSERT_EQ(Run({grammar, "in.txt", "single.txt"}, program), 0) << err;
    const std::string single = Read("single.txt");
    EXPECT_EQ(std::count(single.begin(), single.end(), '\n'), 3001);
    for (const char* workers : {"-m1", "-m2", "-m3", "-m8"}) {
        EXPECT_EQ(Run({workers, grammar, "in.txt", "out.txt"}, program), 0) << err;
        EXPECT_TRUE(Read("out.txt") == single) << workers;
    }
    // The same lines as UTF-8 with a byte-order mark give the same records in
    // UTF-8, in both modes.
    Write("in.txt", "\xEF\xBB\xBF" + WideToUtf8(AnsiToWide(input)));
    const std::string utf8 = "\xEF\xBB\xBF" + WideToUtf8(AnsiToWide(single));
    for (const char* mode : {"-m0", "-m3"}) {
        EXPECT_EQ(Run({mode, grammar, "in.txt", "out.txt"}, program), 0) << err;
        EXPECT_TRUE(Read("out.txt") == utf8) << mode;
    }
}

}  // namespace
