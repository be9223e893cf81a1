// The matching stand-in through its binding: what the socket server's tests
// rely on.

#include <gtest/gtest.h>

#include <string>

#include "bindings/matchlib/MatchWrapper.h"
#include "common/TestScratch.h"

namespace {

// Both tests share this one wrapper. The static initialiser runs Load a single time, while the
// expectation is checked on each call, so a failed load is reported in every test that uses it.
MatchWrapper& Lib() {
    static MatchWrapper lib;
    static bool loaded = [] {
        char error[256] = "";
        return lib.Load(error) == 0;
    }();
    EXPECT_TRUE(loaded);
    return lib;
}

TEST(RazuTest, BlockMatchScoresFieldsAndEnds) {
    MatchWrapper& m = Lib();
    int id = 0;
    ASSERT_EQ(m.qzmGetMatchId(&id), 0);
    ASSERT_NE(id, 0);
    ASSERT_EQ(m.qzmReadMatchSpec(id, "Delimiter=,\tThreshold=0.6"), 0);
    double score = 0;
    ASSERT_EQ(m.qzmCompareRecords(id, "1,Smith , John,Perth", "2,smith,John,Sydney", &score), 0);
    // Two of the four fields agree once outer spaces and letter case are ignored, Smith and John,
    // so 2/4 gives 0.5.
    EXPECT_DOUBLE_EQ(score, 0.5);
    ASSERT_EQ(m.qzmBeginBlock(id), 0);
    ASSERT_EQ(m.qzmAddRecord(id, "A1,Smith,John,Perth", 10), 0);
    ASSERT_EQ(m.qzmAddRecord(id, "A2,Smith,John,Perth", 20), 0);
    ASSERT_EQ(m.qzmAddRecord(id, "A3,Jones,Mary,Hobart", 30), 0);
    ASSERT_EQ(m.qzmMatchBlock(id), 0);
    char t1[128], t2[128];
    int v1 = 0, v2 = 0;
    ASSERT_EQ(m.qzmGetResults(id, t1, t2, &score, &v1, &v2), 0);
    EXPECT_STREQ(t1, "A1");
    EXPECT_STREQ(t2, "A2");
    // Three of four fields agree here, 0.75, which passes the 0.6 threshold. A3 shares no field
    // with the others, so this pair is the only result and the next fetch reports 5702.
    EXPECT_DOUBLE_EQ(score, 0.75);
    EXPECT_EQ(v1 * 100 + v2, 1020);
    EXPECT_EQ(m.qzmGetResults(id, t1, t2, &score, &v1, &v2), 5702);
    char text[256];
    ASSERT_EQ(m.qzmGetLastErrorDescription(0, 5702, text, sizeof text), 0);
    EXPECT_STREQ(text, "No more results");
    EXPECT_EQ(m.qzmFreeMatchId(id), 0);
    EXPECT_EQ(m.qzmBeginBlock(id), 5701);
}

// A specification can make any call fail; values that do not fit give 5710
// and the size needed.
TEST(RazuTest, FailuresOnRequest) {
    TestScratch scratch;
    std::string file = scratch.Write("people.txt", "K1|Ann|Lee\nK2|Bob|Ng\n");
    MatchWrapper& m = Lib();
    int id = 0;
    ASSERT_EQ(m.qzmGetMatchId(&id), 0);
    // Only the calls named under Fail are refused; qzmRunOnePass below still succeeds on the same
    // id.
    ASSERT_EQ(m.qzmReadMatchSpec(id, ("File2=" + file + ";Fail=qzmRunFullMatch,qzmMoBegin").c_str()), 0);
    EXPECT_EQ(m.qzmRunFullMatch(id, nullptr, nullptr), 5709);
    EXPECT_EQ(m.qzmMoBegin(id, ""), 5709);
    EXPECT_EQ(m.qzmRunOnePass(id, 1, nullptr, nullptr), 0);
    ASSERT_EQ(m.qzmOpenConnection(id, 2, 0), 0);
    ASSERT_EQ(m.qzmReadARecord(id, 2, "k2"), 0);
    // Four bytes hold "Bob" and its NUL exactly.
    char value[4];
    ASSERT_EQ(m.qzmFieldsRead(id, 2, 2, value, sizeof value), 0);
    EXPECT_STREQ(value, "Bob");
    // "K2" needs three bytes with its NUL, so a size of 2 is refused and LastResultLength then
    // reads "3".
    EXPECT_EQ(m.qzmFieldsRead(id, 2, 1, value, 2), 5710);
    ASSERT_EQ(m.qzmGetProperties(id, "LastResultLength", value, sizeof value), 0);
    EXPECT_STREQ(value, "3");
    EXPECT_EQ(m.qzmFieldsRead(id, 2, 4, value, sizeof value), 5708);
    EXPECT_EQ(m.qzmReadARecord(id, 2, "K9"), 5706);
    EXPECT_EQ(m.qzmCloseConnection(id, 2), 0);
    EXPECT_EQ(m.qzmCloseConnection(id, 2), 5707);
    EXPECT_EQ(m.qzmFreeMatchId(id), 0);
}

}  // namespace
