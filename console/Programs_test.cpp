// Every program of the build answers --help, --version and an option it does
// not know alike: the usage or the version on standard output with status 0,
// and a message naming the unknown option with another status, leaving no
// file behind (an option is never taken for a file name or a folder).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "common/testlib/ChildProcess.h"

namespace {

struct Outcome {
    int status = -1000;
    std::string out, err;
};

Outcome RunProgram(const TestScratch& scratch, const std::string& program, const std::vector<std::string>& arguments) {
    std::filesystem::create_directories(scratch.Path("run"));
    ChildProcess child;
    Outcome r;
    std::string name = std::filesystem::path(program).filename().string();
    if (!child.Spawn(program, name, arguments, scratch.Dir(), "program", scratch.Path("run"))) return r;
    if (!WaitUntil([&] { return child.Exited(); }, 60000)) {
        child.Kill();
        r.status = -2000;  // it waited for something: a menu or a server
        return r;
    }
    r.status = child.Wait();
    r.out = TestScratch::ReadAll(scratch.Path("program.out"));
    r.err = TestScratch::ReadAll(scratch.Path("program.err"));
    return r;
}

Outcome RunProgram(const TestScratch& scratch, const std::string& program, const std::string& argument) {
    return RunProgram(scratch, program, std::vector<std::string>{argument});
}

std::string BinPath(const std::string& name) { return std::string(CORVANE_BINARY_DIR) + "/bin/" + name; }

// The programs of bin/: every one but the test programs and the test doubles.
std::vector<std::string> Programs() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVANE_BINARY_DIR) + "/bin")) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.ends_with("_test") || name == "tdsresponder" ||
            name == "gaskin_probe")
            continue;
        found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(ProgramsTest, HelpVersionAndUnknownOptions) {
    std::vector<std::string> programs = Programs();
    std::set<std::string> names;
    for (const std::string& p : programs) names.insert(std::filesystem::path(p).filename().string());
    // The programs every build makes (the benchmarks too, where they are built).
    for (const char* expected : {"ambrec", "anzformat", "carrowd", "mailgen", "mervish", "nzgridgen",
                                 "pennick", "pirrel", "rawgifgen", "rawgnafgen", "rawintlgen", "rawnzgen",
                                 "rawpafgen", "rawpoigen", "rawshapegen", "selvane", "tormic", "ukarfgen",
                                 "usarfgen"})
        EXPECT_TRUE(names.count(expected)) << expected << " is not in bin/";

    const std::regex version("[0-9]+(\\.[0-9]+)+\n");
    for (const std::string& program : programs) {
        const std::string name = std::filesystem::path(program).filename().string();
        SCOPED_TRACE(name);
        TestScratch scratch;

        Outcome help = RunProgram(scratch, program, "--help");
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_NE(help.out.find(name), std::string::npos) << "usage:\n" << help.out;

        Outcome shown = RunProgram(scratch, program, "--version");
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_TRUE(std::regex_match(shown.out, version)) << "version: [" << shown.out << "]";

        Outcome refused = RunProgram(scratch, program, "--no-such-option");
        EXPECT_GT(refused.status, 0) << refused.out;
        EXPECT_NE(refused.err.find("'--no-such-option'"), std::string::npos) << refused.err;
        std::vector<std::string> left = FolderNames(scratch.Path("run"));
        EXPECT_TRUE(left.empty()) << "left in its folder: " << (left.empty() ? "" : left[0]);
    }
}

// What a new user gets wrong on a command line is refused at once, with a
// message that names the mistake and a status other than 0: never taken for
// 0, for another port, or for a run that succeeded.
TEST(ProgramsTest, MistakenCommandLinesFail) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* message;  // in standard error, or in standard output when it starts with "out:"
    } cases[] = {
        {"ambrec", {"-a"}, "out:USAGE: ambrec\n"},
        {"ambrec", {"-g"}, "out:USAGE: ambrec\n"},
        {"ambrec", {"raw1", "raw2"}, "out:USAGE: ambrec\n"},
        {"ambrec", {"--shapefiles-to-gif"}, "out:USAGE: ambrec  --shapefiles-to-gif  Spec\n"},
        {"carrowd", {"99999"}, "socket port out of range: 99999"},
        {"carrowd", {"-lno/such/folder/errors.log", "0"}, "cannot open the error log 'no/such/folder/errors.log'"},
        {"pirrel", {"localhost:8080", "AU", ""}, "'localhost:8080' is no http:// or https:// URL"},
        {"pirrel", {"http://127.0.0.1:1/", "AU", "", "-tten"}, "no whole number of seconds"},
        {"anzformat", {"AU./no/such/set", "3000007I"}, "a DPID must be a whole number from 1 to 99999999"},
        {"anzformat", {"AU./no/such/set", "30000071"}, "anzformat: AU./no/such/set: 637 "},
        {"mailgen", {"-n", "3k", "mail.txt"}, "mailgen: Lines (-n) must be a whole number from 1, not '3k'"},
        {"pennick", {}, "Usage: pennick SPECFILE\n"},
        {"pennick", {"missing.isr"}, "Error in opening file: 'missing.isr'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
        TestScratch scratch;
        Outcome r = RunProgram(scratch, BinPath(c.program), c.args);
        EXPECT_GT(r.status, 0) << r.err;
        std::string message = c.message;
        if (message.rfind("out:", 0) == 0)
            EXPECT_NE(r.out.find(message.substr(4)), std::string::npos) << r.out;
        else
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }

    // A count of a benchmark that is no number is refused before any work.
    const std::set<std::string> counted = {"ambrec_bench",   "anzplugin_bench", "dovick_bench",  "freetext_bench",
                                           "gaskin_bench",   "genericarf_bench", "gif_bench",    "gnaf_bench",
                                           "hestrel_bench",  "hint_bench",      "hints_bench",   "intarf_bench",
                                           "mervish_bench",  "polygon_bench",   "shapegif_bench", "validate_bench"};
    for (const std::string& program : Programs()) {
        const std::string name = std::filesystem::path(program).filename().string();
        if (!counted.count(name)) continue;
        SCOPED_TRACE(name);
        TestScratch scratch;
        Outcome r = RunProgram(scratch, program, "1O00");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find("must be a whole number from 1, not '1O00'"), std::string::npos) << r.err;
        EXPECT_TRUE(FolderNames(scratch.Path("run")).empty());
    }
}

// A benchmark whose work folder cannot be made (a name too long for the file
// system) says so and ends with status 1 before any work, where it is built.
TEST(ProgramsTest, BenchmarksRefuseAWorkFolderTheyCannotMake) {
    const std::string folder(300, 'w');
    const std::string grammar = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";
    const struct {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {"ambrec_bench", {"100", folder}},        {"anzplugin_bench", {"100", folder}},
        {"genericarf_bench", {"100", folder}},    {"gif_bench", {"100", folder}},
        {"gnaf_bench", {"100", folder}},          {"hint_bench", {"100", "10", folder}},
        {"hints_bench", {"100", "10", folder}},   {"intarf_bench", {"100", folder}},
        {"polygon_bench", {"1000", folder}},      {"shapegif_bench", {"100", "10", folder}},
        {"validate_bench", {"100", "10", folder}}, {"usnz_validate_bench", {"--country", "us", "100", "10", folder}},
    };
    for (const auto& c : cases) {
        if (!std::filesystem::exists(BinPath(c.program))) continue;
        SCOPED_TRACE(c.program);
        TestScratch scratch;
        Outcome r = RunProgram(scratch, BinPath(c.program), c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string(c.program) + ": cannot make the work folder '"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("': File name too long\n"), std::string::npos) << r.err;
    }
}

// Programs and libraries find lib/ relative to themselves, so that a build
// folder can be moved or copied: a copy of tormic and libmarrel runs on the
// copied library, and every program and library of the build carries that
// run path alone.
TEST(ProgramsTest, ACopyOfTheBuildRunsOnItsOwnLibraries) {
    TestScratch scratch;
    const std::string tree = scratch.Path("copy");
    std::filesystem::create_directories(tree + "/bin");
    std::filesystem::create_directories(tree + "/lib");
    std::filesystem::copy_file(BinPath("tormic"), tree + "/bin/tormic");
    std::filesystem::copy_file(std::string(CORVANE_BINARY_DIR) + "/lib/libmarrel.so", tree + "/lib/libmarrel.so");
    scratch.Write("in.txt", "12 SMITH ST SURRY HILLS NSW 2010\n");
    const std::string command = "cd " + scratch.Dir() + " && LD_DEBUG=libs copy/bin/tormic " + CORVANE_SOURCE_DIR +
                                "/grammars/au_address.grm in.txt out.txt 2>err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << TestScratch::ReadAll(scratch.Path("err.txt"));
    const std::string loaded = TestScratch::ReadAll(scratch.Path("err.txt"));
    EXPECT_NE(loaded.find("calling init: " + tree + "/bin/../lib/libmarrel.so"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find(std::string(CORVANE_BINARY_DIR) + "/lib/libmarrel.so"), std::string::npos) << loaded;
    EXPECT_NE(TestScratch::ReadAll(scratch.Path("out.txt")).find("\tSMITH\tST\t"), std::string::npos);

    std::vector<std::string> files = Programs();
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVANE_BINARY_DIR) + "/lib"))
        if (entry.path().extension() == ".so") files.push_back(entry.path().string());
    for (const std::string& file : files) {
        const std::string out = scratch.Path("dynamic.txt");
        ASSERT_EQ(std::system(("readelf -d " + file + " > " + out).c_str()), 0) << file;
        const std::string dynamic = TestScratch::ReadAll(out);
        EXPECT_NE(dynamic.find("Library rpath: [$ORIGIN/../lib]\n"), std::string::npos) << file << "\n" << dynamic;
        EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << file;
    }
}

}  // namespace
