// The rules of match-specification overrides and of result order.

#include "service/http/MatchSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An entry refuses an item when it equals one whole slash-separated component, wherever that
// stands and in either case: "Weights" stops Pass1/Weights/Extra but not Pass1/WeightsOld, which
// needs the trailing * of "Weights*". The rows with an empty list hold the built-in refusals,
// which must apply even when a specification adds no entries of its own.
TEST(MatchSearchTest, RestrictedItems) {
    struct Case {
        std::vector<std::string> restricted;
        std::string item;
        bool refused;
    };
    const Case cases[] = {
        {{"Weights"}, "Weights", true},
        {{"Weights"}, "Pass1/Weights", true},
        {{"Weights"}, "Pass1/Weights/Extra", true},
        {{"Weights"}, "Pass1/WeightsOld", false},
        {{"Weights"}, "Pass1/OldWeights", false},
        // Inside a longer component first, then whole.
        {{"Weights"}, "XWeights/Weights", true},
        {{"Weights*"}, "Pass1/WeightsOld", true},
        {{"weights"}, "PASS1/WEIGHTS", true},
        {{"*"}, "Threshold", true},
        {{}, "Threshold", false},
        {{}, "File2/FieldsToOutput", false},
        {{}, "File2/PrimaryKeySize", false},
        {{}, "ReturnSecondaryKey", false},
        // Items that name files, folders, tables, connections, passwords or commands.
        {{}, "File2", true},
        {{}, "File2/FileName", true},
        {{}, "File2/WorkingDirectoryOld", true},
        {{}, "File1/ConnectionInitializationString", true},
        {{}, "File2/RecordsetTableName", true},
        {{}, "OutputPath", true},
        {{}, "File2/WritePwd", true},
        {{}, "PostCommand", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRestrictedItem(c.item, c.restricted), c.refused) << c.item;
}

TEST(MatchSearchTest, SpecificationNamesAndResultOrder) {
    // Two dots are refused anywhere in the name, even inside a component as in a..b, while a slash
    // is refused only at the start.
    for (const char* bad : {"", "/x", "\\x", "a..b", "../x"}) EXPECT_FALSE(IsMatchSpecNameValid(bad)) << bad;
    EXPECT_TRUE(IsMatchSpecNameValid("sub/people.spec"));
    // Each record is placed by a different key: a goes last for its type 2 despite scoring above b
    // and c, b follows c and d for its pass 2, and d precedes c by 0.9 over 0.3.
    std::vector<MatchResult> r = {{"a", 0.5, 2, 1}, {"b", 0.4, 1, 2}, {"c", 0.3, 1, 1}, {"d", 0.9, 1, 1}};
    std::sort(r.begin(), r.end());
    std::string order;
    for (const MatchResult& m : r) order += m.Record;
    EXPECT_EQ(order, "dcba");
}

}  // namespace
