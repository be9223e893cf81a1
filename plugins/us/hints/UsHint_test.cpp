// The US type-ahead hints: words and tokens on the generated set, readings,
// scores, order and paging through libwendle.

#include "plugins/us/hints/UsHint.h"

#include "plugins/us/UsArfRec.h"
#include "plugins/us/hints/UsWordTables.h"
#include "plugins/us/testlib/UsTestSets.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Fields of the delimited record.
constexpr size_t kState = 0, kZip = 1, kCity = 2, kStreet = 3, kSuffix = 4, kPostalType = 6, kScore = 33,
                 kPreAddress = 35;

// A token cut down to its place and kind; its matches are dropped. first counts from 0 over the
// words of both lines, with those of the address line in front, so {0, 2, kind} covers words 0 and
// 1.
struct TokenKey {
    int first, count, kind;
    bool operator==(const TokenKey& o) const { return first == o.first && count == o.count && kind == o.kind; }
};

class UsHintTokens : public ::testing::Test {
  protected:
    // Each test opens the sample set anew. The ASSERT keeps the test body from running when the
    // open fails.
    void SetUp() override { ASSERT_EQ(0, db.Open(ustest::Sample().Dir().c_str(), 1, nullptr, 0)); }

    // Keys are copies, but the hint keeps its own tokens until the next DoHint, so a test can
    // still look at hint.Tokens() after this call.
    std::vector<TokenKey> Tokens(const char* locality, const char* address) {
        EXPECT_EQ(0, hint.DoHint(locality, address));
        std::vector<TokenKey> keys;
        for (const SearchToken& t : hint.Tokens()) keys.push_back({t.firstWord, t.wordCount, t.kind});
        return keys;
    }
    bool Has(const std::vector<TokenKey>& tokens, TokenKey key) {
        return std::find(tokens.begin(), tokens.end(), key) != tokens.end();
    }
    int Count(const std::vector<TokenKey>& tokens, int kind) {
        return static_cast<int>(std::count_if(tokens.begin(), tokens.end(), [&](const TokenKey& t) { return t.kind == kind; }));
    }

    UsArfDb db;
    UsSearcherOptions options;
    // Built from the address of db and a reference to options, so it has to be declared after
    // both. It exists before SetUp opens db, which is fine as long as DoHint comes after the open.
    UsHint hint{&db, options};
};

}  // namespace

TEST_F(UsHintTokens, WordsAndSeparators) {
    ASSERT_EQ(0, hint.DoHint("springfield,  il", "12a main-st"));
    // The address line's words come first although it is the second argument. 12a becomes two
    // words, because a change from digit to letter also splits, and the letters become upper case.
    EXPECT_EQ((std::vector<std::string>{"12", "A", "MAIN", "ST", "SPRINGFIELD", "IL"}), hint.Words());
    // Separator i stands before word i and the last one after the final word, so there is one more
    // than there are words. Here \"\" between 12 and A marks them as glued, and the first \", \"
    // was not typed: it joins the address line to the locality line.
    EXPECT_EQ((std::vector<std::string>{"", "", " ", "-", ", ", ",  ", ""}), hint.Separators());
    // Only separators, or nothing: no words, no tokens, no results.
    for (const char* line : {"", " ,;-#\t", "\xff\xfe"}) {
        ASSERT_EQ(0, hint.DoHint(line, line));
        EXPECT_TRUE(hint.Words().empty());
        EXPECT_TRUE(hint.Tokens().empty());
        // Starts non-empty to show that the call at the end clears the string and does not just
        // leave it alone.
        std::string out = "x";
        EXPECT_EQ(0, hint.DoNextHint(out));
        EXPECT_EQ("", out);
    }
}

TEST_F(UsHintTokens, ZipCodesAndNumbers) {
    // Both spans stay: word 0 as a plain ZIP code and words 0 to 1 as ZIP code with extension.
    // Only the hyphen joins them; with the slash below just the five digits count.
    auto t = Tokens("12345-6789", "");
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::Zip}));
    EXPECT_TRUE(Has(t, {0, 2, UsHintKind::Zip}));
    t = Tokens("12345/6789", "");
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::Zip}));
    EXPECT_FALSE(Has(t, {0, 2, UsHintKind::Zip}));
    // Numbers only in the address line.
    EXPECT_EQ(0, Count(t, UsHintKind::HouseNumber));

    // A touches 12, so only the whole span 12A may be a number. 12 alone would cut through typed
    // text, and a PO box number, which has no letter, gets no token at all.
    t = Tokens("", "12A MAIN ST");
    EXPECT_TRUE(Has(t, {0, 2, UsHintKind::HouseNumber}));
    EXPECT_TRUE(Has(t, {0, 2, UsHintKind::UnitNumber}));
    EXPECT_FALSE(Has(t, {0, 1, UsHintKind::HouseNumber}));
    EXPECT_FALSE(Has(t, {0, 1, UsHintKind::PoBoxNumber}));
    // With a space between them the case turns round: 12 stands alone as a house, PO box or unit
    // number, and the two words no longer form one.
    t = Tokens("", "12 A MAIN ST");
    EXPECT_FALSE(Has(t, {0, 2, UsHintKind::HouseNumber}));
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::HouseNumber}));
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::PoBoxNumber}));
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::UnitNumber}));

    t = Tokens("", "DEPT 5");
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::UnitType}));
    // A number after a unit type is still offered as all three kinds. Choosing between them is
    // left to the readings.
    for (int kind : {UsHintKind::PoBoxNumber, UsHintKind::HouseNumber, UsHintKind::UnitNumber})
        EXPECT_TRUE(Has(t, {1, 1, kind})) << kind;
}

TEST_F(UsHintTokens, WordTables) {
    struct Case {
        const char* address;
        int first, count, kind;
        const char* row;  // the row of the one token of the span, or null for none
        // The second value of the match: 0 for the name as it stands, 1 for BOULEVRD with a letter
        // missing, 2 for NORT and CALIF, which only begin a name. A state begun this way gives no
        // token when another word follows, as in CALIF MAIN.
        int grade;
    } cases[] = {
        {"NORTH", 0, 1, UsHintKind::PreDirection, "NORTH", 0},
        {"NORTH EAST", 0, 2, UsHintKind::PreDirection, "NORTH EAST", 0},
        {"NORTH EAST", 0, 1, UsHintKind::PreDirection, "NORTH", 0},
        {"NORT", 0, 1, UsHintKind::PreDirection, "NORTH", 2},
        {"CALIF", 0, 1, UsHintKind::State, "CALIFORNIA", 2},
        {"CALIF MAIN", 0, 1, UsHintKind::State, nullptr, 0},
        {"CA MAIN", 0, 1, UsHintKind::State, "CA", 0},
        {"BOULEVRD", 0, 1, UsHintKind::Suffix, "BOULEVARD", 1},
        {"PO BOX 12", 0, 2, UsHintKind::PoBox, "PO BOX", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, hint.DoHint("", c.address));
        std::vector<const SearchToken*> found;
        // The pointers lead into the hint's own token list and hold only until the next DoHint, so
        // they are used up within this round of the loop.
        for (const SearchToken& t : hint.Tokens())
            if (t.firstWord == c.first && t.wordCount == c.count && t.kind == c.kind) found.push_back(&t);
        if (!c.row) {
            EXPECT_TRUE(found.empty()) << c.address;
            continue;
        }
        // One token for the span and one match in it: several would mean the same words were read
        // twice as one kind. It also guards the found[0] below.
        ASSERT_EQ(1u, found.size()) << c.address;
        ASSERT_EQ(1u, found[0]->matches.size());
        // A match's first value is a row number and means nothing without its table, which follows
        // from the kind. The two direction kinds share the last one.
        const UsWordRow* table = c.kind == UsHintKind::State ? kUsStateRows
                                 : c.kind == UsHintKind::Suffix ? kUsSuffixRows
                                 : c.kind == UsHintKind::PoBox ? kUsPoBoxRows
                                                               : kUsDirectionRows;
        EXPECT_STREQ(c.row, table[found[0]->matches[0].first].name) << c.address;
        EXPECT_EQ(c.grade, found[0]->matches[0].second) << c.address;
    }
    // Every direction may also follow the street.
    auto t = Tokens("", "N MAIN");
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::PostDirection}));
}

TEST_F(UsHintTokens, StreetSpans) {
    auto t = Tokens("", "MAIN ST");
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::Street}));
    // MAIN touches 1: the span MAIN alone is not looked up.
    t = Tokens("", "MAIN1 ST");
    EXPECT_FALSE(Has(t, {0, 1, UsHintKind::Street}));
    EXPECT_FALSE(Has(t, {0, 1, UsHintKind::StreetBeginning}));
    // A beginning of a name, and a city beside the street.
    t = Tokens("", "WASHIN");
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::StreetBeginning}));
    t = Tokens("", "SPRINGF");
    // An unfinished name must come as a beginning and not as a full city, since the two kinds are
    // scored and looked up differently.
    EXPECT_TRUE(Has(t, {0, 1, UsHintKind::CityBeginning}));
    EXPECT_FALSE(Has(t, {0, 1, UsHintKind::City}));
    // 5TH as 5 TH glued, and spelled FIFTH.
    t = Tokens("", "5TH ST");
    EXPECT_TRUE(Has(t, {0, 2, UsHintKind::Street}));
}

TEST_F(UsHintTokens, OrderRules) {
    // Gives the kinds of each reading's tokens, sorted, so a reading is known by what it holds and
    // not by the order of its tokens. The tokens of a combination are indexes into hint.Tokens().
    auto readings = [&](const char* address) {
        EXPECT_EQ(0, hint.DoHint("", address));
        std::vector<std::vector<int>> kinds;
        for (const TokenCombination& c : hint.Combinations()) {
            std::vector<int> k;
            for (int32_t t : c.tokens) k.push_back(hint.Tokens()[static_cast<size_t>(t)].kind);
            std::sort(k.begin(), k.end());
            kinds.push_back(k);
        }
        return kinds;
    };
    // Takes k by value to sort it like the readings, so callers can list the kinds in typed order.
    auto has = [](const std::vector<std::vector<int>>& all, std::vector<int> k) {
        std::sort(k.begin(), k.end());
        return std::find(all.begin(), all.end(), k) != all.end();
    };
    using K = std::vector<int>;
    // The numbers are UsHintKind values: 1 state, 3 city, 6 street, 8 suffix, 14 house number, 15
    // unit type, 16 unit number. The next line has the same four kinds, but the street parts city
    // and state, and that rules the reading out.
    EXPECT_TRUE(has(readings("MAIN ST SPRINGFIELD IL"), K{6, 8, 3, 1}));
    EXPECT_FALSE(has(readings("SPRINGFIELD MAIN ST IL"), K{3, 6, 8, 1}));
    // The # before 4 is enough to make it a unit number. Without it a unit type must stand in
    // front, as in APT 4; one that follows, as in 4 APT, does not count.
    EXPECT_TRUE(has(readings("12 MAIN ST #4"), K{14, 6, 8, 16}));
    EXPECT_FALSE(has(readings("12 MAIN ST 4"), K{14, 6, 8, 16}));
    EXPECT_TRUE(readings("12 MAIN ST 4").empty() || !has(readings("12 MAIN ST 4"), K{14, 6, 8, 16}));
    EXPECT_TRUE(has(readings("12 MAIN ST APT 4"), K{14, 6, 8, 15, 16}));
    EXPECT_FALSE(has(readings("12 MAIN ST 4 APT"), K{14, 6, 8, 15, 16}));
    // A house number needs a street, so 12 beside a city alone is not read this way.
    EXPECT_FALSE(has(readings("12 SPRINGFIELD"), K{14, 3}));
}

TEST(UsHintScores, PercentOfBits) {
    auto bits = [](std::initializer_list<int> list) {
        // The shift needs a 64-bit one, as bit numbers such as 51 lie beyond an int.
        uint64_t b = 0;
        for (int n : list) b |= 1ULL << n;
        return b;
    };
    struct Case {
        std::initializer_list<int> bits;
        // Factors multiply: bit 51 alone leaves 70%, and bit 48 with it leaves 42%, a further
        // factor of about 0.6. Bits 37 and 53 cost nothing in the score, though they still count
        // when results are sorted by bits.
        const char* text;
    } cases[] = {{{}, "100%"}, {{51}, "70%"}, {{19, 20}, "91%"}, {{37}, "100%"}, {{53}, "100%"},
                 {{51, 48}, "42%"}, {{19}, "95%"}, {{15, 16, 21}, "82%"}};
    for (const Case& c : cases) EXPECT_EQ(c.text, UsHint::PercentText(bits(c.bits))) << c.text;
    // The factors of every bit together still give a score.
    EXPECT_GT(UsHint::AssignPercentScore(~0ULL), 0.0f);
}

TEST(UsHintWords, Comparisons) {
    EXPECT_EQ(0, WordLengthClass("AB"));
    EXPECT_EQ(1, WordLengthClass("ABCDE"));
    EXPECT_EQ(2, WordLengthClass("ABCDEFGHI"));
    EXPECT_EQ(3, WordLengthClass("ABCDEFGHIJ"));
    int d = -1;
    EXPECT_TRUE(WordsMatchWithin("SPRINGFELD", "SPRINGFIELD", 3, d));
    EXPECT_EQ(1, d);
    // A wrong first letter costs one edit like any other, so it is not a reason to reject the
    // name.
    EXPECT_TRUE(WordsMatchWithin("XPRINGFIELD", "SPRINGFIELD", 3, d));
    EXPECT_EQ(1, d);
    EXPECT_FALSE(WordsMatchWithin("OAK", "ELM", 1, d));
    EXPECT_FALSE(WordsMatchWithin("OK", "OAK", 0, d));
    // Very short beginnings fit many names and get penalty bits. A fourth letter clears them for
    // SPRI, but NORT only trades bit 33 for bit 32.
    EXPECT_EQ(UsLocalityPrefixMatchFlags("S"), (1ULL << 32) | (1ULL << 33));
    EXPECT_EQ(UsLocalityPrefixMatchFlags("NOR"), 1ULL << 33);
    EXPECT_EQ(UsLocalityPrefixMatchFlags("SPR"), 1ULL << 32);
    EXPECT_EQ(UsLocalityPrefixMatchFlags("SPRI"), 0u);
    EXPECT_EQ(UsLocalityPrefixMatchFlags("NORT"), 1ULL << 32);
}

namespace {

// A failed open is reported but does not stop the test; the id is returned all the same. Whoever
// calls this closes the set.
int OpenSet(const char* name) {
    int id = 0;
    EXPECT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, name));
    return id;
}

// Every hint of a typed address through libwendle, up to the empty one.
std::vector<std::vector<std::string>> Hints(int id, const char* locality, const char* address, int* code = nullptr) {
    PafLibWrapper& lib = ustest::Wendle();
    std::vector<std::vector<std::string>> hints;
    char out[4096];
    int rc = lib.pafGetAddressHintId(id, locality, address, out, sizeof out);
    // rc is tested first because out is not initialised and may hold nothing after a failed call.
    // The limit of 2000 ends the walk if the empty result never comes.
    while (rc == 0 && out[0] && hints.size() < 2000) {
        hints.push_back(SplitNoTrim(std::string(out), '\t'));
        rc = lib.pafGetNextAddressHintId(id, out, sizeof out);
    }
    // A caller that passes code expects a failure and checks it itself; for all others a code
    // other than 0 fails the test.
    if (code)
        *code = rc;
    else
        EXPECT_EQ(0, rc) << address;
    return hints;
}

}  // namespace

// All tests share one open set, and with it one current list of results. Each test therefore
// starts with a call that begins a new search and relies on nothing an earlier one left.
class UsHintsThroughWendle : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The sets and the configuration come before the open, which is given a set name and not a
        // path.
        ustest::SampleWithCopies();
        ustest::UseConfig();
        id = OpenSet("US.Sample");
    }
    static void TearDownTestSuite() { ustest::Wendle().pafClosePafId(id); }
    static int id;
};
int UsHintsThroughWendle::id = 0;

TEST_F(UsHintsThroughWendle, Readings) {
    // A place alone gives its locality.
    auto h = Hints(id, "", "SPRINGFIELD IL 62701");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ("SPRINGFIELD", h[0][kCity]);
    EXPECT_EQ("62701", h[0][kZip]);
    EXPECT_EQ("", h[0][kStreet]);
    EXPECT_EQ("100%", h[0][kScore]);

    // The street before the city, and after it (bit 51, 70%).
    h = Hints(id, "", "OAK AVE SPRINGFIELD IL");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ("OAK", h[0][kStreet]);
    EXPECT_EQ("100%", h[0][kScore]);
    h = Hints(id, "", "SPRINGFIELD OAK AVE");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ("OAK", h[0][kStreet]);
    EXPECT_EQ("70%", h[0][kScore]);
    // N MAIN ST typed without its direction.
    h = Hints(id, "SPRINGFIELD IL 62701", "MAIN ST");
    ASSERT_FALSE(h.empty());
    // The direction is part of the street field. Leaving it out when typing costs 5% but does not
    // lose the street.
    EXPECT_EQ("N MAIN", h[0][kStreet]);
    EXPECT_EQ("95%", h[0][kScore]);
    // The state after the street, the city before it: no reading.
    for (const auto& r : Hints(id, "", "SPRINGFIELD MAIN ST IL")) EXPECT_NE("N MAIN", r[kStreet]);

    // A word that names a city and a street gives both.
    h = Hints(id, "", "MADISON");
    // Holds h by reference, so it looks at whatever search was stored last. City and street must
    // agree in the same result; an empty street stands for the locality alone.
    auto has = [&](const char* city, const char* street) {
        return std::any_of(h.begin(), h.end(), [&](const std::vector<std::string>& r) {
            return r[kCity] == city && r[kStreet] == street;
        });
    };
    EXPECT_TRUE(has("MADISON", ""));
    EXPECT_TRUE(has("NEW YORK", "MADISON"));
    h = Hints(id, "", "MADISON AVE NEW YORK NY");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ("MADISON", h[0][kStreet]);
    EXPECT_EQ("100%", h[0][kScore]);

    // A typed suffix that disagrees: a penalty, or for CENTER no street at all.
    h = Hints(id, "SPRINGFIELD IL 62701", "OAK BLVD");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ("OAK", h[0][kStreet]);
    EXPECT_EQ("70%", h[0][kScore]);
    for (const auto& r : Hints(id, "SPRINGFIELD IL 62701", "OAK CTR")) EXPECT_NE("OAK", r[kStreet]);

    // PO boxes of the city's localities; box 0 gives nothing.
    h = Hints(id, "SPRINGFIELD IL 62701", "PO BOX 12");
    ASSERT_FALSE(h.empty());
    for (const auto& r : h) {
        EXPECT_EQ("PO BOX", r[kPostalType]);
        EXPECT_EQ("SPRINGFIELD", r[kCity]);
    }
    EXPECT_TRUE(Hints(id, "SPRINGFIELD IL 62701", "PO BOX 0").empty());
    // A reading has to cover all the input. The bare 4 fits no place after the suffix, so nothing
    // is found, not even the street without it; the # below gives it one.
    EXPECT_TRUE(Hints(id, "", "12 MAIN ST 4 SPRINGFIELD IL").empty());
    EXPECT_FALSE(Hints(id, "", "12 MAIN ST #4 SPRINGFIELD IL").empty());
}

TEST_F(UsHintsThroughWendle, OrderAndDuplicates) {
    // Results by score, then by name; no address twice.
    auto h = Hints(id, "", "SPRINGF");
    ASSERT_GT(h.size(), 3u);
    std::vector<std::string> seen;
    // One above the highest percent, so the first result passes.
    int previous = 101;
    for (const auto& r : h) {
        // stoi stops at the percent sign: \"91%\" gives 91. An empty score would throw.
        const int percent = std::stoi(r[kScore]);
        EXPECT_LE(percent, previous);
        previous = percent;
        // The score is left out of the key, so an address listed twice with different scores is
        // caught too.
        const std::string key = r[kState] + r[kZip] + r[kCity] + r[kStreet] + r[kSuffix] + r[kPostalType];
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), key)) << key;
        seen.push_back(key);
    }
}

TEST_F(UsHintsThroughWendle, PagingAndEnd) {
    PafLibWrapper& lib = ustest::Wendle();
    char small[8] = "keep", out[4096];
    ASSERT_EQ(0, lib.pafGetAddressHintId(id, "SPRINGFIELD IL", "OAK AVE", out, sizeof out));
    const std::string first = out;
    ASSERT_FALSE(first.empty());
    // The call starts the same search again, but 8 bytes cannot hold the record. The buffer stays
    // untouched and the result is not used up, so the next call, with room enough, still gives the
    // first one.
    EXPECT_EQ(6509, lib.pafGetAddressHintId(id, "SPRINGFIELD IL", "OAK AVE", small, sizeof small));
    EXPECT_STREQ("keep", small);
    ASSERT_EQ(0, lib.pafGetNextAddressHintId(id, out, sizeof out));
    EXPECT_EQ(first, out);
    // To the end; then "" on every call.
    int guard = 0;
    while (out[0] && guard++ < 2000) ASSERT_EQ(0, lib.pafGetNextAddressHintId(id, out, sizeof out));
    // The end is a lasting state: further calls neither fail nor start over.
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(0, lib.pafGetNextAddressHintId(id, out, sizeof out));
        EXPECT_STREQ("", out);
    }
    // Nothing typed: "" at once.
    ASSERT_EQ(0, lib.pafGetAddressHintId(id, "", "", out, sizeof out));
    EXPECT_STREQ("", out);
    // The free-text search walks the same results.
    ASSERT_EQ(0, lib.pafBeginAddressSearch(id, "OAK AVE SPRINGFIELD IL"));
    // Beginning a search returns no result, unlike pafGetAddressHintId, so the first one is
    // fetched here.
    ASSERT_EQ(0, lib.pafGetNextAddressSearch(id, out, sizeof out));
    EXPECT_EQ("OAK", SplitNoTrim(std::string(out), '\t')[kStreet]);
    EXPECT_EQ(0, lib.pafGetFindStatusId(id));
}

TEST_F(UsHintsThroughWendle, SetsWithoutFiles) {
    // Without the street index every hint fails.
    const int noIndex = OpenSet("US.Copy-no-optional-files");
    // The last input names nothing, which shows that the error does not depend on a street being
    // looked for or found.
    for (const char* address : {"SPRINGFIELD IL", "OAK AVE", "x"}) {
        int rc = 0;
        Hints(noIndex, "", address, &rc);
        EXPECT_EQ(6516, rc) << address;
    }
    ustest::Wendle().pafClosePafId(noIndex);
    // Without a point database the typed numbers go into PreAddress.
    const int noPoints = OpenSet("US.Copy-no-point-database-zero-points");
    auto h = Hints(noPoints, "SPRINGFIELD IL 62701", "12 MAIN ST #4");
    ASSERT_FALSE(h.empty());
    // The unit comes first, then the house number. With no unit type typed, # takes its place; APT
    // 4 below keeps its own.
    EXPECT_EQ("# 4 12", h[0][kPreAddress]);
    h = Hints(noPoints, "SPRINGFIELD IL 62701", "12 MAIN ST APT 4");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ("APT 4 12", h[0][kPreAddress]);
    ustest::Wendle().pafClosePafId(noPoints);
}

TEST_F(UsHintTokens, CutLookupsReadTheStreetsAgain) {
    // With look-ups cut at 3 record numbers most names are "more": the
    // streets are read again by name, or from the cities' groups, and the
    // first-character index gives what reading every group gives.
    hint.SetLookupSize(3);
    // Each line holds the record and its penalty bits, so both ways must agree on content, order
    // and scoring. Text is kept because the next DoHint replaces the results.
    auto results = [&](bool ranges, const char* locality, const char* address) {
        hint.UseFirstCharacterRanges(ranges);
        EXPECT_EQ(0, hint.DoHint(locality, address));
        std::vector<std::string> lines;
        for (const UsHint::ResultRec& r : hint.Results())
            lines.push_back(r.rec.GetDelimited(options) + "\t" + std::to_string(r.bits));
        return lines;
    };
    // Several inputs go wrong at the first letter: XOAK has one too many, AK lacks it and AOK has
    // it swapped. These are the hard ones for a first-character index, as the name sought starts
    // with another letter than the typed one.
    const char* const inputs[][2] = {
        {"SPRINGFIELD", "OAK AVE"}, {"SPRINGFIELD IL", "OAK"},      {"SPRINGFIELD", "LINCOLN"},
        {"SPRINGFIELD", "OKA AVE"}, {"SPRINGFIELD", "XOAK AVE"},    {"SPRINGFIELD", "AK AVE"},
        {"SPRINGFIELD", "AOK AVE"}, {"SPRINGFIELD", "L"},           {"CHICAGO", "LINCON"},
        {"", "LINCOLN AVE"},        {"", "OAK AVE SPRINGFIELD IL"}, {"SPRINGFIELD", "5TH ST"},
    };
    for (const auto& input : inputs) {
        const auto ranged = results(true, input[0], input[1]);
        EXPECT_EQ(results(false, input[0], input[1]), ranged) << input[0] << " / " << input[1];
    }
    // Two empty lists would also be equal, so one search must find a known street.
    const auto oak = results(true, "SPRINGFIELD IL 62701", "OAK AVE");
    ASSERT_FALSE(oak.empty());
    EXPECT_EQ("OAK", SplitNoTrim(oak[0], '\t')[kStreet]);
}

TEST_F(UsHintTokens, ResultsByBitsThenNames) {
    for (const char* address : {"SPRINGF", "LINCOLN", "OAK SPRINGFIELD", "S"}) {
        ASSERT_EQ(0, hint.DoHint("", address));
        const auto& r = hint.Results();
        ASSERT_FALSE(r.empty()) << address;
        for (size_t k = 1; k < r.size(); ++k) {
            EXPECT_FALSE(r[k] < r[k - 1]) << address << " " << k;
            // Bits are compared as one number, so the highest decides: a result with bit 51 comes
            // after one with both 19 and 20. Names matter only between equal bits, and equal names
            // are allowed, since a street can occur in several localities.
            EXPECT_LE(r[k - 1].bits, r[k].bits);
            if (r[k - 1].bits == r[k].bits) {
                EXPECT_LE(r[k - 1].rec.oGroup.StreetName, r[k].rec.oGroup.StreetName);
            }
            // No address twice.
            for (size_t j = 0; j < k; ++j)
                EXPECT_FALSE(r[j].rec.oLocality.iRecno == r[k].rec.oLocality.iRecno &&
                             r[j].rec.oGroup.iRecno == r[k].rec.oGroup.iRecno)
                    << address;
        }
    }
}
