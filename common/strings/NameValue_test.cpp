#include "common/strings/NameValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pairs found, as "name|value", and the text left at the cursor.
std::vector<std::string> Pairs(std::string text, std::string& rest) {
    std::vector<std::string> out;
    char* cursor = text.data();
    char *name, *value;
    while (NextNameValue(cursor, name, value)) out.push_back(std::string(name) + "|" + value);
    EXPECT_EQ(*name, 0);
    EXPECT_EQ(*value, 0);
    rest = cursor;
    return out;
}

TEST(NextNameValue, SplitsPairsInPlace) {
    const struct {
        const char* text;
        std::vector<std::string> pairs;
        const char* rest;
    } cases[] = {
        {"A=1;B=2;", {"A|1", "B|2"}, ""},
        {"Level=3;john@example.com", {"Level|3"}, "john@example.com"},
        {"A=1;B=2", {"A|1"}, "B=2"},              // the last pair without ";" is not seen
        {"A=b=c;", {"A|b=c"}, ""},               // the first "=" ends the name
        {"A\tB=1;", {}, "A\tB=1;"},              // a TAB before the "="
        {"A=1\t2;", {"A|1\t2"}, ""},             // a TAB after it is value
        {"=x;", {"|x"}, ""},
        {"no pair", {}, "no pair"},
        {"", {}, ""},
        {"A;B=1;", {"A;B|1"}, ""},
    };
    for (const auto& c : cases) {
        std::string rest;
        EXPECT_EQ(Pairs(c.text, rest), c.pairs) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

}  // namespace
