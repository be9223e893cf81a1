/*
 * Checks the JSON reader, the value tree and the escaping functions against exact expected texts,
 * so a change in an error message, in a number's spelling or in member order fails here. Some
 * tests feed text to JsonDocument::Parse and look at its error, its value and what ToString writes
 * back. Others build JsonValue trees by indexing and assignment and compare the written text.
 * Escaping is held against fixed pairs and against a byte-by-byte result, and one test hands a
 * written document to python3, which must be on the path.
 */
#include "service/json/JsonValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "common/TestScratch.h"

namespace {

// One text with its expected outcome: written is compared only when the parse succeeds, so refused
// texts leave it "".
struct ParseCase {
    std::string text;
    std::string error;  // "" when the text parses
    std::string written;
};

TEST(JsonDocumentTest, ParsesAndRefusesWithPositionedMessages) {
    const ParseCase cases[] = {
        {"{\"a\" 1}", "Expecting colon at position 5\n{\"a\" 1}\n-----^-", ""},
        {"1e+5", "Invalid exponent at position 2\n1e+5\n--^-", ""},
        {"True", "Invalid element at position 0\nTrue\n^---", ""},
        {"", "Invalid element at position 0", ""},
        {"\xEF\xBB\xBFnull", "Invalid element at position 0\n\xEF\xBB\xBFnull\n^------", ""},
        {"[1,]", "Invalid element at position 3\n[1,]\n---^", ""},
        {"[,1]", "Invalid element at position 1\n[,1]\n-^--", ""},
        {"[1 2]", "Missing closing array brackets at position 3\n[1 2]\n---^-", ""},
        {"{\"a\":1 \"b\":2}", "Expecting comma at position 7\n{\"a\":1 \"b\":2}\n-------^-----", ""},
        {"{1:2}", "Expecting quotes at position 1\n{1:2}\n-^---", ""},
        {"\"\\x\"", "Invalid escape character at position 2\n\"\\x\"\n--^-", ""},
        {"\"\\u12\"", "Invalid escape unicode at position 2\n\"\\u12\"\n--^---", ""},
        {"\"abc", "Missing closing quotes at position 0\n\"abc\n^---", ""},
        {"1 2", "Invalid JSON at position 2\n1 2\n--^", ""},
        {"/* open", "Invalid element at position 0\n/* open\n^------", ""},
        {"{\"a\":1,}", "", "{\"a\":1}"},
        {"// c\nnull", "", "null"},
        {"/*/ 1", "", "1"},
        {"1E-05", "", "1E-05"},
        {"-0012.50", "", "-0012.50"},
        {"1.", "", "1."},
        {"{\"a\":1,\"a\":2}", "", "{\"a\":1,\"a\":2}"},
        {" [ true , false,null ] ", "", "[true,false,null]"},
        {"\"\\u00e9\\u0000\\t\\/\"", "", "\"\xC3\xA9\\t/\""},
        {"\"\\ud83d\\ude00\"", "", "\"\xED\xA0\xBD\xED\xB8\x80\""},
    };
    for (const ParseCase& c : cases) {
        // A new document for each case, so an error from the case before can't hide a message that
        // was not set.
        JsonDocument doc;
        bool ok = doc.Parse(c.text);
        EXPECT_EQ(ok, c.error.empty()) << c.text;
        EXPECT_EQ(doc.error, c.error) << c.text;
        if (ok) {
            EXPECT_EQ(doc.ToString(), c.written) << c.text;
        }
        // The C-string form answers the same.
        JsonDocument again;
        // Only the result is compared here; the message was checked through the std::string form.
        EXPECT_EQ(again.Parse(c.text.c_str()), ok) << c.text;
    }
}

TEST(JsonDocumentTest, LongTextsShowTwentyBytesEachSideOfTheError) {
    // The x stands at byte 31 of 63. The excerpt runs from byte 11 to byte 50: twenty bytes before
    // the error, then the x and nineteen after it.
    std::string text = "[" + std::string(30, ' ') + "x" + std::string(30, ' ') + "]";
    JsonDocument doc;
    ASSERT_FALSE(doc.Parse(text));
    EXPECT_EQ(doc.error, "Invalid element at position 31\n" + std::string(20, ' ') + "x" + std::string(19, ' ') +
                             "\n" + std::string(20, '-') + "^" + std::string(19, '-'));
}

TEST(JsonDocumentTest, DeepNestingIsRefusedNotOverflowed) {
    JsonDocument doc;
    // The first 512 brackets, at offsets 0 to 511, are accepted as levels; the one at offset 512
    // is the first too deep, which is the position the message gives.
    EXPECT_FALSE(doc.Parse(std::string(100000, '[')));
    // Finding the prefix with rfind at 0 is a starts-with test, so the excerpt after the first
    // line is left unchecked.
    EXPECT_EQ(doc.error.rfind("Invalid element at position 512\n", 0), 0u) << doc.error.substr(0, 60);
    // Exactly 512 levels still parse, and one more pair around them does not: this pins the limit
    // from both sides.
    std::string deepest = std::string(512, '[') + std::string(512, ']');
    EXPECT_TRUE(doc.Parse(deepest)) << doc.error.substr(0, 60);
    EXPECT_FALSE(doc.Parse("[" + deepest + "]"));
    // Objects nested 600 deep have to come back as a refusal too; the message is not compared.
    std::string objects;
    for (int i = 0; i < 600; ++i) objects += "{\"a\":";
    EXPECT_FALSE(doc.Parse(objects));
}

TEST(JsonDocumentTest, ADocumentParsesManyTextsInTurn) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse("{\"a\":[1,{\"b\":\"c\"}]}"));
    EXPECT_EQ(doc.value["a"][1]["b"].AsString(), "c");
    // A refused text between two good ones: the next parse must clear the error and replace the
    // value left from before.
    EXPECT_FALSE(doc.Parse("[1,"));
    ASSERT_TRUE(doc.Parse("2"));
    EXPECT_EQ(doc.error, "");
    EXPECT_EQ(doc.value.AsInt(), 2);
}

TEST(JsonValueTest, ReadersAnswerByType) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse("{\"n\":12.7,\"s\":\"12\",\"e\":1e5,\"t\":true,\"l\":[\"x\",2,{},[3]]}"));
    // The const reference selects the const operator[], which answers DummyValue for a missing
    // name; on a value that is not const, indexing would add the member.
    const JsonValue& v = doc.value;
    EXPECT_EQ(v["n"].AsInt(), 12);
    // Readers don't convert between types: the string "12" read as an integer gives the caller's
    // default, while the real 12.7 above is cut to 12.
    EXPECT_EQ(v["s"].AsInt(-1), -1);
    // A number with an exponent but no point counts as an integer, even though 1e5 is spelled like
    // a real.
    EXPECT_TRUE(v["e"].IsInteger());
    EXPECT_TRUE(v["n"].IsReal());
    EXPECT_DOUBLE_EQ(v["e"].AsDouble(), 100000);
    EXPECT_TRUE(v["t"].AsBool(false));
    EXPECT_FALSE(v["n"].AsBool(false));
    // Elements that are numbers give their text, objects and arrays give "", so the result keeps
    // one entry per element.
    EXPECT_EQ(v["l"].AsStringVector(), (std::vector<std::string>{"x", "2", "", ""}));
    EXPECT_TRUE(v["l"].AsWStringVector().size() == 4);
    // Compared by address: a missing name, an index past the end and a lookup inside a number all
    // give the one shared value.
    EXPECT_EQ(&v["missing"], &JsonValue::DummyValue);
    EXPECT_EQ(&v["l"][4], &JsonValue::DummyValue);
    EXPECT_EQ(&v["n"]["x"], &JsonValue::DummyValue);
    std::string name;
    EXPECT_EQ(v.MemberAt(1, name).AsString(), "12");
    EXPECT_EQ(name, "s");
    // An index out of range also empties the name, so a caller can't go on with the name of an
    // earlier call.
    EXPECT_EQ(&v.MemberAt(9, name), &JsonValue::DummyValue);
    EXPECT_EQ(name, "");
    EXPECT_EQ(v.FindMember("S"), -1);
    EXPECT_EQ(v.MemberCount(), 5);
    EXPECT_EQ(v["n"].MemberCount(), 0);
}

TEST(JsonValueTest, SettersAndWriter) {
    JsonValue v;
    // Doubles are written with six significant digits: 151.20934 comes out as 151.209.
    v["a"].SetDouble(151.20934);
    v["b"].SetInt(-5);
    v["missing"];  // added with type none: not written
    v["t"] = std::wstring(L"\u20ac\"\x1f");
    v["u"] = 7u;
    v["list"] = std::vector<int>{1, 2};
    // Assigning a value without a type leaves the member out of the text, unlike SetNull, which
    // writes null.
    v["none"] = JsonValue();
    EXPECT_EQ(v.ToString(), "{\"a\":151.209,\"b\":-5,\"t\":\"\xE2\x82\xAC\\\"\\u001f\",\"u\":7,\"list\":[1,2]}");
    EXPECT_EQ(v.ToWString(), L"{\"a\":151.209,\"b\":-5,\"t\":\"\u20ac\\\"\\u001f\",\"u\":7,\"list\":[1,2]}");

    JsonValue array;
    // Indexing past the end grows the array to four elements, but they have no type yet and are
    // not written.
    array[3];
    EXPECT_EQ(array.ArraySize(), 4);
    EXPECT_EQ(array.ToString(), "[]");
    // A negative index lands on the first element: "first" survives the removal of two elements
    // from position 1 on.
    array[-2] = "first";
    array.Append(true);
    array.RemoveRange(1, 2);
    EXPECT_EQ(array.ToString(), "[\"first\",true]");
    // A count past the end removes what there is, and removing at an index that does not exist
    // changes nothing.
    array.RemoveRange(1, 99);
    array.RemoveAt(5);
    EXPECT_EQ(array.ToString(), "[\"first\"]");

    JsonValue number(3);
    number.Append(1);  // only arrays and absent values take elements
    EXPECT_EQ(number.ToString(), "3");
    JsonValue nested;
    nested["x"]["y"] = "z";
    // The source lives inside the target, so the assignment must not destroy the old members
    // before it has taken the new value.
    nested = nested["x"];  // assigning a part of itself
    EXPECT_EQ(nested.ToString(), "{\"y\":\"z\"}");
    std::string name = "?";
    JsonValue empty;
    // Writing through an index that does not exist adds a member with an empty name, which the
    // first RemoveMember finds and the second no longer does.
    empty.MemberAt(-1, name) = 1;
    EXPECT_EQ(name, "");
    EXPECT_TRUE(empty.RemoveMember(""));
    EXPECT_FALSE(empty.RemoveMember(""));
    EXPECT_EQ(JsonValue().ToString(), "");
    JsonValue nul;
    nul.SetNull();
    EXPECT_EQ(nul.ToString(), "null");
}

// What the writer writes is JSON that another reader accepts as the same data.
// Escaping writes the plain runs between escapes whole: every escape, at the
// start, between plain runs and at the end, and the bytes that stay as they are.
TEST(JsonValueTest, EscapingKeepsPlainRunsAndEscapesEveryControl) {
    // The last pair gives its length because it holds a NUL. NUL, 0x7f and bytes from 0x80 up pass
    // unescaped, although the other control bytes are escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"\"a\\b\"", "\\\"a\\\\b\\\""},
        {"\t\n\r\f\b", "\\t\\n\\r\\f\\b"},
        {"x\x01y\x1fz", "x\\u0001y\\u001fz"},
        {std::string("a\0b\x7f\xC3\xA9", 6), std::string("a\0b\x7f\xC3\xA9", 6)},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(JsonEscape(text), escaped) << text;
        // Starts from a non-empty string to show that the append form adds to the text and does
        // not replace it.
        std::string out = "[";
        JsonEscapeAppend(out, text.data(), text.size());
        EXPECT_EQ(out, "[" + escaped) << text;
    }
}

// Long texts are escaped as short ones are: each byte kind at every place of
// a word and across the writer's inner blocks, beside bytes that are plain
// but close to escaped ones (0x20, 0x21, 0x23, 0x5b, 0x5d, 0x7f, 0x80, 0xff).
TEST(JsonValueTest, EscapingLongTextsMatchesEscapingByteByByte) {
    // The reference result: a text of one byte has no neighbours, so no run or block handling can
    // affect it.
    auto oneByOne = [](const std::string& text) {
        std::string out;
        for (char c : text) out += JsonEscape(std::string(1, c));
        return out;
    };
    // The length is given so that the closing NUL counts as the seventh byte.
    const std::string specials("\"\\\t\n\x01\x1f\0", 7);
    const std::string neighbours = " !#[]\x7f\x80\xff";
    // The lengths lie on both sides of 8 and 16 and go on to some thousands of bytes, where block
    // edges fall inside the text.
    for (size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 63u, 1021u, 1500u, 5000u}) {
        std::string base;
        for (size_t i = 0; i < length; ++i) base += neighbours[i % neighbours.size()];
        EXPECT_EQ(JsonEscape(base), oneByOne(base)) << length;
        for (size_t at : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, length / 2, length - 1}) {
            for (char c : specials) {
                std::string text = base;
                text[at] = c;
                EXPECT_EQ(JsonEscape(text), oneByOne(text)) << length << " " << at << " " << int(c);
            }
        }
        // Escapes everywhere: the output far longer than the input.
        std::string dense;
        for (size_t i = 0; i < length; ++i) dense += specials[i % specials.size()];
        EXPECT_EQ(JsonEscape(dense), oneByOne(dense)) << length;
    }
}

// Python's own parser reads the text, so an error made alike in this writer and this reader would
// still show.
TEST(JsonValueTest, WrittenDocumentsReadBackWithPython) {
    TestScratch scratch;
    JsonValue v;
    v["text"] = std::string("tab\there \"quoted\" back\\slash \x01 \xC3\xA9 /");
    // 1e-7 must keep its exponent form; with a fixed six decimals it would read back as zero.
    v["numbers"] = std::vector<double>{1.5, -2, 1e-7};
    v["nested"]["list"] = std::vector<std::string>{"a", "", "c"};
    v["nested"]["empty"].SetObject();
    v["flag"] = false;
    v["nothing"].SetNull();
    std::string path = scratch.Write("doc.json", v.ToString());
    // The script is in double quotes for the shell, so its Python strings use single ones.
    // Standard error joins the output, which makes a Python failure visible in the comparison.
    std::string command = "python3 -c \"import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                          "print(d['text']); print(d['numbers'][2], d['nested']['list'], d['nested']['empty'], "
                          "d['flag'], d['nothing'])\" " +
                          path + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    EXPECT_EQ(out, "tab\there \"quoted\" back\\slash \x01 \xC3\xA9 /\n1e-07 ['a', '', 'c'] {} False None\n");
}

}  // namespace
