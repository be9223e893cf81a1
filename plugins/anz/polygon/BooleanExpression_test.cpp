// Filter conditions: the reader's codes and positions, field names, and the
// evaluation over delimited records and field lists.

#include "plugins/anz/polygon/BooleanExpression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the filter conditions with tables: one of texts with the code and position the reader
// must give, one of conditions with a record and the result. The position of a name in this list
// is the field number, so A, B, C and MB_CODE stand for fields 1 to 4 of the records below. Each
// evaluation case runs over the delimited record and over the same record split into a list, and
// both must agree. Further tests cover name lookup, the error area, the bounds on depth and
// length, and copying.
const std::vector<std::string> kNames = {"G.A", "G.B", "G.C", "H.MB_CODE"};

struct ReadCase {
    const char* text;
    int code;
    int position;  // 0: no error text
};

TEST(BooleanExpressionTest, ReadsOrRefusesWithCodeAndPosition) {
    // Positions count from 1 to where reading stopped. "A = " has four characters and fails at 5,
    // its end. In the last case the first OR is taken as the chained operator, so the AND at 32 is
    // left over.
    const ReadCase cases[] = {
        {"(A = 1) AND (B = 2)", 0, 0},
        {"A = 1 AND (B = 2)", 0, 0},
        {"(A = 1) AND (B = 2) OR (C = 3)", 0, 0},
        {"A==1", 0, 0},
        {"A LIKE 'x'", 0, 0},
        {"g.a <> 'x'", 0, 0},
        {"MB_CODE >= 12.5", 0, 0},
        {"A = 1 AND B = 2", 4907, 13},   // the chained operand takes B, then "= 2" is left over
        {"A = 1 AND B", 0, 0},           // the chained operand is not checked
        {"(A = 1) AND (B = 2) OR C", 0, 0},
        {"A = 1 OR 'x'", 0, 0},
        {"(A=1)AND(B=2)", 4902, 6},      // AND needs a space behind it
        {"A AND B", 4904, 3},
        {"(A = 1) AND B", 4904, 9},
        {"A = 'abc", 4903, 5},
        {"A = ", 4903, 5},
        {"", 4903, 1},
        {"A = 1 B", 4907, 7},
        {"(A = 1", 4901, 7},
        {"X = 1", 4905, 1},
        {"A = Q.B", 4905, 5},
        {"A = 1)", 4907, 6},
        {"(A = 1) AND (B = 2) OR (C = 3) AND (A = 2)", 4907, 32},
    };
    for (const ReadCase& c : cases) {
        BooleanExpression e;
        // The preset text shows that a successful read does not touch the error area.
        char error[64] = "unchanged";
        EXPECT_EQ(c.code, e.ReadExpression(c.text, kNames, error, sizeof(error))) << c.text;
        if (c.code)
            EXPECT_EQ("at position " + std::to_string(c.position), std::string(error)) << c.text;
        else
            EXPECT_STREQ("unchanged", error) << c.text;
    }
}

TEST(BooleanExpressionTest, AmbiguousAndExactFieldNames) {
    BooleanExpression e;
    // Both entries match behind their dots. The null error area of size 0 must be accepted along
    // with the error.
    EXPECT_EQ(4906, e.ReadExpression("F = 1", {"G1.F", "G2.F"}, nullptr, 0));
    // Entry 1 matches only behind its dot and entry 2 matches exactly, so the exact one is taken
    // although it comes later.
    ASSERT_EQ(0, e.ReadExpression("F = 1", {"G1.F", "F"}, nullptr, 0));
    EXPECT_EQ(2, e.left.iField);
    ASSERT_EQ(0, e.ReadExpression("F = 1", {"X.Y", "G1.F"}, nullptr, 0));
    EXPECT_EQ(2, e.left.iField);
}

TEST(BooleanExpressionTest, ErrorTextOnlyInAreasLargerThan32Bytes) {
    BooleanExpression e;
    // The text is written only when the size is above 32, so 32 and 33 bytes lie on the two sides
    // of the limit.
    char small[32] = "kept";
    EXPECT_EQ(4905, e.ReadExpression("X = 1", kNames, small, sizeof(small)));
    EXPECT_STREQ("kept", small);
    char large[33] = "";
    EXPECT_EQ(4905, e.ReadExpression("X = 1", kNames, large, sizeof(large)));
    EXPECT_STREQ("at position 1", large);
}

TEST(BooleanExpressionTest, DeepNestingAndLongTextsAreRefusedNotOverflowed) {
    BooleanExpression e;
    char error[64] = "";
    // With 10000 characters this is refused for its length, before any parenthesis is read; the
    // depth limit is tested by the nested levels below.
    const std::string deep(10000, '(');
    EXPECT_EQ(4907, e.ReadExpression(deep.c_str(), kNames, error, sizeof(error)));
    // Each level nests the one before: ((...) OR (A = 2)) OR (A = 2).
    auto nestedLevels = [](int levels) {
        std::string text = "A = 1";
        // Each round puts one more parenthesis at the front, so the number of levels is also the
        // depth reached. 65 levels make 850 characters, well below the length limit.
        for (int i = 0; i < levels; ++i)
            text = "(" + text + ") OR (A = 2)";
        return text;
    };
    EXPECT_EQ(0, e.ReadExpression(nestedLevels(64).c_str(), kNames, error, sizeof(error))) << error;
    // Only the innermost "A = 1" holds for this record, so the result has to come up through all
    // 64 levels of OR.
    EXPECT_TRUE(e.CalculateExpression("1", '|'));
    EXPECT_EQ(4907, e.ReadExpression(nestedLevels(65).c_str(), kNames, error, sizeof(error)));
    // The first 64 parentheses are accepted, and the position stays on the 65th.
    EXPECT_STREQ("at position 65", error);
    std::string longText = "A = '" + std::string(5000, 'x') + "'";
    EXPECT_EQ(4907, e.ReadExpression(longText.c_str(), kNames, error, sizeof(error)));
    // The text has 5006 characters; the position reported is the one just behind the limit of
    // 4096.
    EXPECT_STREQ("at position 4097", error);
}

struct EvalCase {
    const char* condition;
    const char* record;  // fields A|B|C|MB_CODE
    bool holds;
};

TEST(BooleanExpressionTest, EvaluatesOverDelimitedRecordsAndFieldLists) {
    // Operand kinds decide many of these: "2.9" equals 2 because an integer literal reads only the
    // integer part, while 2.5 compares whole reals. A record with too few fields gives empty texts
    // for the rest.
    const EvalCase cases[] = {
        {"A = 10", "10abc|x|y|1", true},         // leading integer
        {"A = 'abc'", "ABC|x|y|1", true},        // case ignored
        {"A < 'abd'", "ABC|x|y|1", true},
        {"A > 'abd'", "ABC|x|y|1", false},
        {"C = ''", "a|b", true},                 // beyond the last field
        {"C != ''", "a|b|c", true},
        {"B = ''", "a||c", true},
        {"A >= 2.5", "2.5|", true},
        {"A < 2.5", "2.4999|", true},
        {"2 < A", "3|", true},
        {"2.0 = A", "2|", true},
        {"A = 2", "2.9|", true},                 // the integer part only
        {"A = 2.0", "2|", true},
        {"1 = 1.0", "", true},
        {"1 < 2", "", true},
        {"'b' > 'A'", "", true},
        {"A LIKE 'br%'", "Brisbane|", true},
        {"A LIKE '%SB_NE'", "Brisbane|", true},
        {"A LIKE 'br%x'", "Brisbane|", false},
        {"A LIKE '%'", "|", true},
        {"A LIKE '_'", "|", false},
        {"A LIKE 'x'", "y|", false},
        {"(A = 1) AND (B = 2)", "1|2", true},
        {"(A = 1) AND (B = 2)", "1|3", false},
        {"(A = 1) OR (B = 2)", "0|2", true},
        {"(A = 1) OR (B = 2)", "0|0", false},
        {"(A = 1) AND (B = 2) OR (C = 3)", "0|0|3", true},
        {"((A = 1) OR (A = 2)) AND (MB_CODE = 'm1')", "2|x|y|M1", true},
        {"((A = 1) OR (A = 2)) AND (MB_CODE = 'm1')", "3|x|y|M1", false},
        {"A = 1 AND (B = 2)", "1|2", true},
        {"A = 1 AND B", "1|2", false},           // a chained operand that is no expression is false
        {"A = 1 OR B", "1|2", true},
        {"A = 0 OR B", "1|2", false},
        {"(A = 1) AND (B = 2) OR C", "1|2", true},
        {"(A = 1) AND (B = 2) OR C", "1|3|1", false},
    };
    for (const EvalCase& c : cases) {
        BooleanExpression e;
        // Asserted, because a condition that was not read would give a meaningless result below.
        ASSERT_EQ(0, e.ReadExpression(c.condition, kNames, nullptr, 0)) << c.condition;
        EXPECT_EQ(c.holds, e.CalculateExpression(c.record, '|')) << c.condition << " over " << c.record;
        std::vector<std::string> fields;
        std::string record = c.record;
        size_t at = 0;
        // Splits as the delimited form is read: empty fields are kept and the text after the last
        // bar is a field too. "a||c" gives three fields, and an empty record gives one empty
        // field.
        while (true) {
            size_t bar = record.find('|', at);
            fields.push_back(record.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
        EXPECT_EQ(c.holds, e.CalculateExpression(fields)) << c.condition << " over list " << c.record;
    }
}

TEST(BooleanExpressionTest, CopiesAreDeepAndIndependent) {
    BooleanExpression original;
    ASSERT_EQ(0, original.ReadExpression("(A = 1) OR (B = 'x')", kNames, nullptr, 0));
    BooleanExpression copy = original;
    // Different child pointers show that the tree was duplicated; with a shared child, both
    // objects would delete it.
    ASSERT_NE(original.left.pSub, copy.left.pSub);
    original.left.Clear();
    original.right.Clear();
    // The original is already empty here. A is 0, so the result comes from B, where "X" equals 'x'
    // with case ignored.
    EXPECT_TRUE(copy.CalculateExpression("0|X", '|'));
    BooleanExpression::Operand operand;
    ASSERT_EQ(0, operand.Assign(copy));
    // Replacing the source frees its tree; the operand must still evaluate from the copy that
    // Assign made.
    copy = BooleanExpression();
    ASSERT_EQ(BooleanExpression::Operand::SubExpression, operand.iKind);
    EXPECT_TRUE(operand.pSub->CalculateExpression("1|", '|'));
    BooleanExpression::Operand plain;
    plain = operand;
    // Assigning an empty operand must free the old sub-expression and leave the pointer null,
    // while plain keeps its own tree.
    operand = BooleanExpression::Operand();
    EXPECT_EQ(nullptr, operand.pSub);
    EXPECT_TRUE(plain.pSub->CalculateExpression("1|", '|'));
}

}  // namespace
