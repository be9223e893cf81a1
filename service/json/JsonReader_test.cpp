/*
 * Checks JsonReader's look-ups, scalar reads and answers on malformed input, then the exact text
 * JsonWriter produces. Each test builds its own readers or writers, so no state passes between
 * tests and their order does not matter. A reader keeps pointing into its text, so the first test
 * holds that text in a named string that outlives the reader; other tests pass string literals,
 * which last for the whole program.
 */
#include "service/json/JsonReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/json/JsonWriter.h"

namespace {

TEST(JsonReaderTest, FindsMembersWithoutRegardToCase) {
    const std::string text = " {\"X\" : 12 , \"y\":[1,2], \"s\":\"a\\\"b\", \"n\":-3.5e2}";
    JsonReader r(text);
    ASSERT_TRUE(r.IsObject());
    EXPECT_EQ(r.MemberCount(), 4);
    // The raw bytes run on to the comma, so the blank after 12 belongs to the text, while GetLong
    // reads the same member as 12.
    EXPECT_EQ(r["x"].GetString(), "12 ");
    EXPECT_EQ(r["X"].GetLong(), 12);
    EXPECT_TRUE(r["x"].IsInteger());
    EXPECT_FALSE(r.FindMember("x", true).IsValid());
    EXPECT_EQ(r["Y"].ArraySize(), 2);
    EXPECT_EQ(r["y"][1].GetLong(), 2);
    EXPECT_FALSE(r["y"][-1].IsValid());
    EXPECT_FALSE(r["y"][2].IsValid());
    EXPECT_EQ(r["s"].GetString(), "a\"b");
    EXPECT_EQ(r["s"].Type(), 1);
    EXPECT_TRUE(r["n"].IsReal());
    EXPECT_DOUBLE_EQ(r["n"].GetDouble(), -350);
    std::string name;
    EXPECT_EQ(r.MemberAt(2, name).GetString(), "a\"b");
    EXPECT_EQ(name, "s");
    // An index equal to the count is already out of range, and it also empties the name left from
    // the look-up before.
    EXPECT_FALSE(r.MemberAt(4, name).IsValid());
    EXPECT_EQ(name, "");
}

TEST(JsonReaderTest, UnicodeEscapesGiveOneByte) {
    JsonReader r("[\"a\\u00e9\", \"\\u20ac\", \"\\uzz\", tRuE, NULL, {\"k\":[1,{\"j\":\"]\"}]}]");
    ASSERT_EQ(r.ArraySize(), 6);
    EXPECT_EQ(r[0].GetString(), "a\xE9");
    EXPECT_EQ(r[1].GetString(), "\x81");
    EXPECT_EQ(r[2].GetString(), "\x81zz");
    EXPECT_EQ(r[3].Type(), 5);
    EXPECT_TRUE(r[3].GetBool());
    EXPECT_EQ(r[4].Type(), 6);
    // The bracket inside the quoted string must not end the array that encloses it.
    EXPECT_EQ(r[5]["k"][1]["j"].GetString(), "]");
}

TEST(JsonReaderTest, MalformedTextsRecordWhatCameBefore) {
    JsonReader noColon("{\"a\" 1}");
    EXPECT_EQ(noColon.MemberCount(), 0);
    EXPECT_FALSE(noColon["a"].IsValid());
    EXPECT_EQ(noColon["a"].GetString(), "");
    EXPECT_EQ(noColon["a"].GetLong(), 0);

    // The scan stops at b, which lacks its colon, so c is not counted although it is well formed.
    JsonReader partial("{\"a\":1, \"b\" 2, \"c\":3}");
    EXPECT_EQ(partial.MemberCount(), 1);
    JsonReader open("{\"a\":\"never closed");
    EXPECT_EQ(open["a"].GetString(), "never closed");
    JsonReader backslash("[\"x\\");
    EXPECT_EQ(backslash[0].GetString(), "x");
    EXPECT_FALSE(JsonReader().IsValid());
    EXPECT_EQ(JsonReader(static_cast<const char*>(nullptr)).Type(), 0);
}

TEST(JsonWriterTest, WritesMembersInOrder) {
    JsonWriter w;
    w["a"] = 1;
    w["b"] = "x";
    EXPECT_EQ(w.Text(), "{\"a\":1,\"b\":\"x\"}");
    w.Clear();
    JsonWriter inner;
    w["a"] = inner;
    EXPECT_EQ(w.Text(), "{\"a\":{}}");

    JsonWriter all;
    all["d"] = 2.5;
    all["dec"] = JsonDecimal(151.2093456, 4);
    all["v"] = std::vector<int>{1, 2, 3};
    all["e"] = std::vector<std::string>{};
    all["t"] = std::string("tab\tquote\"");
    all["key\"q"] = true;
    all["u"] = 4000000000u;
    all["ll"] = -9000000000LL;
    all["c"] = 'c';
    all["w"] = std::vector<JsonWriter>{inner, inner};
    all["f"] = std::vector<double>{0.5};
    all["d"] = 1;  // a key assigned twice is written twice
    EXPECT_EQ(all.Text(), "{\"d\":2.500000,\"dec\":151.2093,\"v\":[1,2,3],\"e\":[],\"t\":\"tab\\tquote\\\"\","
                          "\"key\\\"q\":true,\"u\":4000000000,\"ll\":-9000000000,\"c\":\"c\",\"w\":[{},{}],"
                          "\"f\":[0.500000],\"d\":1}");
}

}  // namespace
