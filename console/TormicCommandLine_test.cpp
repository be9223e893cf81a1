/*
 * Checks the command line from raw arguments to the chosen result, along with small helpers that
 * need no library. Parse builds an argv from a list of strings and hands it to ParseCommandLine,
 * which fills a ConsoleOptions and sets a finished flag; the tables of cases then look at those
 * options, at the return code, or at what DispatchOptions does with them. A finished parse means
 * that there is nothing left to dispatch, for help as well as for errors. The last tests call the
 * exception wrapper, the thread default and the record and output splitters directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/threads/QZThreadException.h"
#include "console/SingleThreadStan.h"
#include "console/Tormic.h"

namespace {

// Takes args by value because the argv pointers lead into these strings. They end with this call,
// so checks that run afterwards rely on options holding its own text.
int Parse(std::vector<std::string> args, ConsoleOptions& options, bool& finished) {
    // The program name goes in before any pointer is taken, since an insertion moves the strings.
    // It fills argv[0], so a case lists only what the user would type.
    args.insert(args.begin(), "tormic");
    std::vector<char*> argv;
    // No closing null pointer is added, unlike in the argv of main, so argc alone marks the end.
    for (std::string& a : args) argv.push_back(a.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, finished);
}

struct ParseCase {
    std::vector<std::string> args;
    std::function<void(const ConsoleOptions&)> check;
};

TEST(TormicCommandLineTest, ReadsBothSyntaxes) {
    const ParseCase cases[] = {
        {{"-K", "-C10", "g", "in", "out"},
         [](const ConsoleOptions& o) {
             EXPECT_TRUE(o.blankLineRecords);
             // -C works like -c, while -n and -N further down are two different options.
             EXPECT_EQ(o.progressCount, 10);
             EXPECT_TRUE(o.batchMode);
             EXPECT_EQ(o.grammar + o.input + o.output, "ginout");
         }},
        {{"-c100k", "g"},
         [](const ConsoleOptions& o) {
             // The number stops at the letter: 100k gives 100, neither 100000 nor a count followed
             // by the k option.
             EXPECT_EQ(o.progressCount, 100);
             EXPECT_FALSE(o.blankLineRecords);  // the value ends the group
         }},
        {{"-N", "g"},
         [](const ConsoleOptions& o) {
             EXPECT_EQ(o.debugFlags, 2);
             EXPECT_FALSE(o.showFieldList);
             EXPECT_FALSE(o.batchMode);
         }},
        {{"-nq", "g"},
         [](const ConsoleOptions& o) {
             EXPECT_TRUE(o.showFieldList);
             EXPECT_TRUE(o.logTimes);
             EXPECT_EQ(o.debugFlags, 0);
         }},
        {{"-dstiu", "-w", "g"},
         [](const ConsoleOptions& o) {
             // Letters in one group and in separate arguments add to the same flags; together they
             // make 0x13D.
             EXPECT_EQ(o.debugFlags, 0x10 | 1 | 8 | 4 | 0x20 | 0x100);
             EXPECT_TRUE(o.descriptionOnly);
             EXPECT_TRUE(o.closeAfterOpen);
         }},
        {{"-j", "-r", "-p", "g"},
         [](const ConsoleOptions& o) {
             // Without a number these options fall back to a default: one line to skip for -j, and
             // character 32, a space, for -r.
             EXPECT_EQ(o.skipLines, 1);
             EXPECT_EQ(o.nullReplacement, 32);
             EXPECT_TRUE(o.skipEmptyLines);
         }},
        {{"-j3", "-r65", "-f2", "-e3", "-a44", "-l2", "g"},
         [](const ConsoleOptions& o) {
             EXPECT_EQ(o.skipLines, 3);
             EXPECT_EQ(o.nullReplacement, 65);
             EXPECT_EQ(o.startColumn, 2);
             EXPECT_EQ(o.columnCount, 3);
             EXPECT_EQ(o.delimiter, 44);
             EXPECT_EQ(o.linesPerRecord, 2);
         }},
        {{"-m", "4", "-bproj.ist"},
         [](const ConsoleOptions& o) {
             EXPECT_TRUE(o.threadsGiven);
             // A value may follow as its own argument, as with -m, or be attached, as with -b.
             // With a project file no grammar is needed.
             EXPECT_EQ(o.threads, 4);
             EXPECT_EQ(o.projectFile, "proj.ist");
         }},
        {{"--UTF8", "--PROPERTY", "Name", "--parameters", "a=1", "--debug-commands", "--nobuf", "g"},
         [](const ConsoleOptions& o) {
             // Long options are accepted in capitals too, as --UTF8 and --PROPERTY show.
             EXPECT_EQ(o.encoding, ConsoleEncoding_Utf8);
             EXPECT_EQ(o.property, "Name");
             EXPECT_TRUE(o.closeAfterOpen);
             EXPECT_EQ(o.parameters, "a=1");
             EXPECT_EQ(o.debugFlags, 0x208);
             EXPECT_TRUE(o.noBuffering);
         }},
        {{"--soap", "http://h/", "--pass", "u", "p", "--ucs2", "--mervish", "--mervish-output", "g"},
         [](const ConsoleOptions& o) {
             EXPECT_EQ(o.soapUrl, "http://h/");
             // --pass takes two arguments, user and then password, so the following --ucs2 is
             // still read as an option.
             EXPECT_EQ(o.soapUser + o.soapPassword, "up");
             EXPECT_EQ(o.encoding, ConsoleEncoding_Ucs2Le);
             EXPECT_EQ(o.mervishFlags, 5);
         }},
        {{"-", "g"}, [](const ConsoleOptions& o) { EXPECT_EQ(o.grammar, "g"); }},
        // Positional form.
        {{"g"},
         [](const ConsoleOptions& o) {
             // A grammar with no input and output selects the field list; naming both files
             // selects batch mode instead.
             EXPECT_TRUE(o.showFieldList);
             EXPECT_FALSE(o.batchMode);
         }},
        {{"g", "D"},
         [](const ConsoleOptions& o) {
             EXPECT_TRUE(o.descriptionOnly);
             EXPECT_TRUE(o.closeAfterOpen);
             EXPECT_EQ(o.debugFlags, 0x10);
         }},
        {{"g", "6"},
         [](const ConsoleOptions& o) {
             EXPECT_TRUE(o.showFieldList);
             EXPECT_TRUE(o.noOutputString);
             EXPECT_EQ(o.debugFlags, 0);
         }},
        {{"g", "9"},
         [](const ConsoleOptions& o) {
             EXPECT_TRUE(o.blankLineRecords);
             EXPECT_EQ(o.debugFlags, 1);
         }},
        {{"g", "in", "out"}, [](const ConsoleOptions& o) { EXPECT_TRUE(o.batchMode); }},
        {{"g", "in", "out", "N"}, [](const ConsoleOptions& o) { EXPECT_TRUE(o.blankLineRecords); }},
        {{"g", "in", "out", "3"}, [](const ConsoleOptions& o) { EXPECT_EQ(o.linesPerRecord, 3); }},
        {{"g", "in", "out", "44", "3", "2"},
         [](const ConsoleOptions& o) {
             // Six positional arguments end in delimiter, start column and column count, in that
             // order. Four arguments end in a line count or a letter, and five are refused.
             EXPECT_EQ(o.delimiter, 44);
             EXPECT_EQ(o.startColumn, 3);
             EXPECT_EQ(o.columnCount, 2);
         }},
    };
    for (const ParseCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        ConsoleOptions options;
        // Starts as the opposite of the expected value, so a parser that leaves the flag untouched
        // fails the case.
        bool finished = true;
        EXPECT_EQ(Parse(c.args, options, finished), 0);
        EXPECT_FALSE(finished);
        c.check(options);
    }
}

// Help gives 0 and a bad command line gives an error code, but both set finished, so the caller
// has to look at the flag before it goes on.
TEST(TormicCommandLineTest, EndsOnHelpAndOnErrors) {
    const struct {
        std::vector<std::string> args;
        // Rows beside the limits show the ranges: -l0 and -a256 are refused, and so is -r0,
        // because a replacement of 0 means that none was asked for. --version is an error here
        // because TormicMain answers it only when it is the sole argument.
        int result;
    } cases[] = {
        {{"-h"}, 0},
        {{"-H"}, 0},
        {{"-v", "g"}, 0},
        {{"-?", "batch"}, 0},
        {{"-?", "unknown"}, 0},
        {{"-?"}, 0},
        {{"-x"}, TORMIC_SYNTAX_ERROR},
        {{"--version", "--nobuf"}, TORMIC_SYNTAX_ERROR},
        {{"--VERSION"}, TORMIC_SYNTAX_ERROR},
        {{"-c-1", "g"}, TORMIC_SYNTAX_ERROR},
        {{"-l0", "g"}, TORMIC_SYNTAX_ERROR},
        {{"-a256", "g"}, TORMIC_SYNTAX_ERROR},
        {{"-a-1", "g"}, TORMIC_SYNTAX_ERROR},
        {{"-f-2", "-e1", "g"}, TORMIC_SYNTAX_ERROR},
        {{"-f2", "-e-1", "g"}, TORMIC_SYNTAX_ERROR},
        {{"-m", "g", "in", "out"}, TORMIC_SYNTAX_ERROR},
        {{"-mx", "g", "in", "out"}, TORMIC_SYNTAX_ERROR},
        {{"-r0", "g"}, TORMIC_SYNTAX_ERROR},
        {{"-m"}, TORMIC_SYNTAX_ERROR},
        {{"-b"}, TORMIC_SYNTAX_ERROR},
        {{"--parameters"}, TORMIC_SYNTAX_ERROR},
        {{"--property"}, TORMIC_SYNTAX_ERROR},
        {{"--soap"}, TORMIC_SYNTAX_ERROR},
        {{"--pass", "u"}, TORMIC_SYNTAX_ERROR},
        {{"--auspost-report"}, TORMIC_SYNTAX_ERROR},
        {{"--sort-output"}, TORMIC_SYNTAX_ERROR},
        {{"--auspost-report", "spec.txt"}, -3},
        {{"-c1", "g", "in", "out", "extra"}, TORMIC_SYNTAX_ERROR},
        {{"g", "x"}, TORMIC_SYNTAX_ERROR},
        {{"g", "in", "out", "0"}, TORMIC_SYNTAX_ERROR},
        {{"g", "in", "out", "1", "2"}, TORMIC_SYNTAX_ERROR},
        {{"g", "in", "out", "x", "1", "2"}, TORMIC_SYNTAX_ERROR},
        {{"g", "in", "out", "300", "1", "2"}, TORMIC_SYNTAX_ERROR},
        {{"g", "in", "out", "1", "2", "3", "4"}, TORMIC_SYNTAX_ERROR},
        {{}, TORMIC_SYNTAX_ERROR},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        ConsoleOptions options;
        bool finished = false;
        EXPECT_EQ(Parse(c.args, options, finished), c.result);
        EXPECT_TRUE(finished);
    }
}

// Checks that come before the library is needed.
TEST(TormicCommandLineTest, DispatchRefusesIncompatibleOptions) {
    // Nothing in this test loads the library. A row for a check that DispatchOptions makes after
    // its library test would end at the load error and never reach that check.
    const struct {
        std::vector<std::string> args;
        int result;
    } cases[] = {
        {{"-r", "-m2", "g", "in", "out"}, TORMIC_FAILED},
        {{"-r", "--utf8", "g"}, TORMIC_FAILED},
        {{"-r", "-l2", "g"}, TORMIC_FAILED},
        {{"--distributed", "g"}, TORMIC_FAILED},
        {{"--soap", "http://h/", "-n", "g"}, TORMIC_SYNTAX_ERROR},
        {{"--soap", "http://h/"}, TORMIC_SYNTAX_ERROR},
        {{"--soap", "http://h/", "--utf8", "g"}, TORMIC_FAILED},
        {{"--soap", "http://127.0.0.1:1/", "g", "in", "out"}, TORMIC_FAILED},  // no input file
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        ConsoleOptions options;
        bool finished = false;
        // Dispatching makes sense only for options that parsed, hence ASSERT, which leaves the
        // whole test and skips the remaining rows.
        ASSERT_EQ(Parse(c.args, options, finished), 0);
        EXPECT_EQ(DispatchOptions(options), c.result);
    }
}

TEST(TormicCommandLineTest, AnExceptionThatEndsARunFailsIt) {
    // A normal result passes through unchanged. The throwing cases expect TORMIC_FAILED because no
    // load error code has been stored in this process.
    EXPECT_EQ(RunCatchingExceptions([] { return 7; }), 7);
    // The return type is spelled out because a body that only throws would deduce void, which does
    // not fit a function returning int.
    EXPECT_EQ(RunCatchingExceptions([]() -> int { throw std::bad_alloc(); }), TORMIC_FAILED);
    EXPECT_EQ(RunCatchingExceptions([]() -> int { throw QZ_Thread_lock_exception(22); }), TORMIC_FAILED);
    EXPECT_EQ(RunCatchingExceptions([]() -> int { throw std::runtime_error("broken"); }), TORMIC_FAILED);
}

TEST(TormicCommandLineTest, WorkerThreadsDefault) {
    EXPECT_EQ(WorkerThreadsDefault("4", 8), 4);
    // A negative setting is added to the processor count: 8 - 1 gives 7 threads, and a sum below 1
    // gives 0.
    EXPECT_EQ(WorkerThreadsDefault("-1", 8), 7);
    EXPECT_EQ(WorkerThreadsDefault("-1", 1), 0);
    EXPECT_EQ(WorkerThreadsDefault("-9", 8), 0);
    EXPECT_EQ(WorkerThreadsDefault("-1", 0), 0);
    EXPECT_EQ(WorkerThreadsDefault("x", 8), 0);
}

// Prefix, data and suffix joined together give the record back in each row, so text around the cut
// is kept, delimiters included.
TEST(TormicCommandLineTest, CutsRecordsIntoPrefixDataAndSuffix) {
    const struct {
        std::wstring record;
        // Columns count from 1: start 3 and count 2 take "3,4" out of "1,2,3,4,5".
        int start, count;
        // With a delimiter of 0, start and count are in characters instead of fields.
        wchar_t delimiter;
        std::wstring prefix, data, suffix;
    } cases[] = {
        {L"1,2,3,4,5", 3, 2, L',', L"1,2,", L"3,4", L",5"},
        {L"1", 3, 2, L',', L"1", L"", L""},
        {L"1,2,3", 2, 5, L',', L"1,", L"2,3", L""},
        {L"1,2,3", 2, 0, L',', L"1,", L"", L"2,3"},
        {L"abcdef", 2, 3, 0, L"a", L"bcd", L"ef"},
        {L"ab", 2, 3, 0, L"", L"ab", L""},
        {L"abc", 2, 5, 0, L"a", L"bc", L""},
    };
    for (const auto& c : cases) {
        std::wstring prefix, suffix;
        EXPECT_EQ(CutRecord(c.record, c.start, c.count, c.delimiter, prefix, suffix), c.data);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(suffix, c.suffix);
    }
}

TEST(TormicCommandLineTest, SplitsOutputForTheFieldList) {
    using V = std::vector<std::wstring>;
    // Spaces around a field are trimmed, but an empty field between two tabs keeps its place in
    // the list.
    EXPECT_EQ(SplitOutputForList(L" a \t\tb", L'\t', {}), (V{L"a", L"", L"b"}));
    EXPECT_EQ(SplitOutputForList(L"ab  cd  ef", 0, {4, 4, 4}), (V{L"ab", L"cd", L"ef"}));
    // Text that runs out early still gives one entry for each width, with the missing ones empty.
    EXPECT_EQ(SplitOutputForList(L"ab  c", 0, {4, 4, 4}), (V{L"ab", L"c", L""}));
}

}  // namespace
