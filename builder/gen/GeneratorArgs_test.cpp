#include "builder/gen/GeneratorArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Command lines against a parser of "-n" (at least 1), "-s" (at least 0),
// "--bad" and "--level" (point or street): what it accepts and what it reads.
TEST(GeneratorArgs, ReadsOrRefusesCommandLines) {
    struct Case {
        std::vector<std::string> Args;
        bool Ok;
        std::string Read;  // n, s, bad, level and path as read, when accepted
    };
    const Case cases[] = {
        {{"-n", "5", "-s", "0", "out"}, true, "5 0 0 - out"},
        {{"out", "--bad", "-s", "7", "--level", "street", "-n", "3", "-n", "4"}, true, "4 7 1 street out"},
        {{"-n", "0", "out"}, false, ""},  // under the smallest value
        {{"-s", "-1", "out"}, false, ""},
        {{"-n", "5x", "out"}, false, ""},  // not a whole number
        {{"-n", "", "out"}, false, ""},
        {{"-n", "99999999999999999999"}, false, ""},  // out of range
        {{"--level", "town", "out"}, false, ""},      // refused by its reader
        {{"out", "-n"}, false, ""},                   // value missing
        {{"--level"}, false, ""},
        {{"-q", "out"}, false, ""},     // unknown option
        {{"out", "other"}, false, ""},  // a second path
    };
    for (const Case& c : cases) {
        long long n = -9, s = -9;
        bool bad = false;
        std::string level = "-";
        GeneratorArgs args;
        args.Number("-n", 1, &n);
        args.Number("-s", 0, &s);
        args.Flag("--bad", &bad);
        args.Text("--level", [&](const char* text) {
            level = text;
            return level == "point" || level == "street";
        });
        std::vector<char*> argv{const_cast<char*>("gen")};
        for (const std::string& a : c.Args) argv.push_back(const_cast<char*>(a.c_str()));
        std::string all;
        for (const std::string& a : c.Args) all += a + " ";
        ASSERT_EQ(args.Parse(static_cast<int>(argv.size()), argv.data()), c.Ok) << all;
        if (!c.Ok) continue;
        EXPECT_EQ(std::to_string(n) + " " + std::to_string(s) + " " + (bad ? "1" : "0") + " " + level + " " +
                      args.Path,
                  c.Read)
            << all;
        EXPECT_TRUE(args.Given("-n") && args.Given("-s"));
        EXPECT_EQ(args.Given("--bad"), bad);
        EXPECT_FALSE(args.Given("-q"));
    }
}
