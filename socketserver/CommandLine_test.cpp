/*
 * Checks the command-line reader and the name derivation by calling them directly with literal
 * argument lists. A table covers the resulting action and the positional arguments kept at that
 * moment, including cases where reading stops early. A second test covers option flags, the
 * error-log name and the lock-file fallback.
 */
#include "socketserver/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The positional list is compared even for failing lines: "a b c" keeps "a" and "b" because the
// third argument ends the reading before it is stored, and a "-v" behind it no longer counts.
TEST(CommandLineTest, ArgumentsLeftToRight) {
    struct Case {
        std::vector<const char*> args;
        CommandLine::Action action;
        std::vector<std::string> positional;
    } cases[] = {
        {{"5000"}, CommandLine::kRun, {"5000"}},
        {{"myhost", "5000"}, CommandLine::kRun, {"myhost", "5000"}},
        {{"a", "b", "c"}, CommandLine::kUsage, {"a", "b"}},
        {{}, CommandLine::kUsage, {}},
        {{"-"}, CommandLine::kUsage, {}},
        {{"-q", "5000"}, CommandLine::kUsage, {}},
        {{"5000", "-v"}, CommandLine::kVersion, {"5000"}},
        // -h, -v and -x act at once: later arguments are not examined.
        {{"-x", "-q"}, CommandLine::kStop, {}},
        {{"-?", "a", "b", "c"}, CommandLine::kHelp, {}},
        {{"--help"}, CommandLine::kHelp, {}},
        {{"5000", "--help"}, CommandLine::kHelp, {"5000"}},
        {{"a", "b", "c", "-v"}, CommandLine::kUsage, {"a", "b"}},
    };
    for (const Case& c : cases) {
        // The reader starts at index 1, so a program name must come first; the empty case
        // therefore passes an argument count of 1.
        std::vector<const char*> argv{"carrowd"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine got = ReadCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(got.action, c.action) << c.args.size();
        EXPECT_EQ(got.positional, c.positional);
    }
}

TEST(CommandLineTest, OptionsAreKnownByTheirSecondCharacter) {
    const char* argv[] = {"carrowd", "-debug", "-s", "-l/var/log/carrowd.err", "-a", "5000"};
    CommandLine c = ReadCommandLine(6, argv);
    EXPECT_EQ(c.action, CommandLine::kRun);
    EXPECT_TRUE(c.debugData && c.debugConnections && c.silent && c.daemon && c.hasErrorLog);
    EXPECT_EQ(c.errorLog, "/var/log/carrowd.err");
    // "-D" must differ from "-d" by case alone: connections are shown, data is not.
    const char* connections[] = {"carrowd", "-D", "5000"};
    c = ReadCommandLine(3, connections);
    EXPECT_TRUE(c.debugConnections && !c.debugData);

    char name[256], lock[256];
    ProgramNames("/usr/local/bin/carrowd", name, lock, sizeof name);
    EXPECT_STREQ(name, "carrowd");
    EXPECT_STREQ(lock, "carrowd.lock");
    // Nothing follows the last slash, so the program name is empty while the lock name is still
    // usable.
    ProgramNames("bin/", name, lock, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(lock, "carrowd.lock");
}

}  // namespace
