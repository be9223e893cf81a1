#include "plugins/anz/search/SearchTokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/TokenKinds.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SuiteDb.h"

namespace {

class LineTokens : public anztest::SuiteDb<LineTokens> {
protected:
    static void SetUpTestSuite() {
        OpenSuiteDb(anztest::AmbrecAustralianSet(5000, 7).arf);
        lists = new TypeWordLists;
        lists->Build(db->Codes());
    }
    static void TearDownTestSuite() {
        SuiteDb::TearDownTestSuite();
        delete lists;
        lists = nullptr;
    }
    int Find(const std::string& line) {
        SplitIntoWords(line, words);
        return LookForTokens(*db, words, *lists, {}, false, tokens);
    }
    static TypeWordLists* lists;
    SearchWords words;
    std::vector<SearchToken> tokens;
};
TypeWordLists* LineTokens::lists = nullptr;

TEST_F(LineTokens, ACompleteLineHasTheReadingOfItsParts) {
    // The first point with a house number on a street with a type.
    PafRec rec;
    long point = 1;
    for (; point <= db->PointRecCount(); ++point) {
        ASSERT_EQ(0, db->ReadFullRec(point, rec));
        if (rec.Point.StreetNumber1 && rec.Group.StreetName[0] && rec.Group.StreetType[0] &&
            !rec.Group.StreetSuffix[0] && !rec.Point.FlatNumber[0] && !rec.Point.LevelNumber[0] &&
            !rec.Point.BuildingName1[0] && !rec.Point.LotNumber[0] && !rec.Point.StreetNumberSuffix1[0])
            break;
    }
    ASSERT_LE(point, db->PointRecCount());
    const std::string line = std::to_string(rec.Point.StreetNumber1) + " " + rec.Group.StreetName + " " +
                             rec.Group.StreetType + " " + rec.Locality.LocalityName + " " + rec.Locality.State +
                             " " + std::to_string(rec.Locality.Postcode);
    ASSERT_EQ(0, Find(line)) << line;
    std::vector<TokenCombination> combinations;
    ASSERT_EQ(CombineDone, PutFoundTokensTogether(words.words, tokens, AnzGroupOfKind, combinations, {}));
    OrderContext context;
    ScoreOrders(words, tokens, combinations, context);
    ASSERT_FALSE(combinations.empty()) << line;
    // One reading: house, street, type, locality, state, postcode, each with its record.
    bool found = false;
    for (const TokenCombination& c : combinations) {
        std::vector<int> kinds;
        bool records = true;
        for (int32_t index : c.tokens) {
            const SearchToken& t = tokens[static_cast<size_t>(index)];
            kinds.push_back(t.kind);
            auto holds = [&](int32_t second) {
                for (const TokenMatch& m : t.matches)
                    if (m.second == second)
                        return true;
                return false;
            };
            if (t.kind == KindStreet)
                records = records && holds(static_cast<int32_t>(rec.Group.GroupRecno));
            if (t.kind == KindLocality)
                records = records && holds(static_cast<int32_t>(rec.Locality.LocalityRecno));
        }
        if (kinds == std::vector<int>{KindPostcode, KindState, KindLocality, KindStreetType, KindStreet, KindHouse} &&
            records) {
            found = true;
            EXPECT_EQ(c.orderFlags, 0u);
        }
    }
    EXPECT_TRUE(found) << line;
}

TEST_F(LineTokens, BuildingNames) {
    PafRec rec;
    long point = 1;
    std::string first;
    for (; point <= db->PointRecCount(); ++point) {
        ASSERT_EQ(0, db->ReadPointRec(point, rec));
        first = std::string(rec.Point.BuildingName1).substr(0, std::string(rec.Point.BuildingName1).find(' '));
        if (first.size() >= 5 && first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
            break;
    }
    if (point > db->PointRecCount())
        GTEST_SKIP() << "no building names in this set";
    auto holdsPoint = [&](int first, int count) {
        for (const SearchToken& t : tokens)
            if (t.kind == KindBuilding && t.firstWord == first && t.wordCount == count)
                for (const TokenMatch& m : t.matches)
                    if (m.first == point)
                        return true;
        return false;
    };
    ASSERT_EQ(0, Find(std::string(rec.Point.BuildingName1) + " 1 SMITH ST"));
    EXPECT_TRUE(holdsPoint(0, 1));
    ASSERT_EQ(0, Find("U 3 " + first + " 1 SMITH ST"));  // after a flat type and number
    EXPECT_TRUE(holdsPoint(2, 1));
    ASSERT_EQ(0, Find("1 SMITH ST " + first.substr(0, 4)));  // a last word of four letters: a beginning
    EXPECT_FALSE(holdsPoint(3, 1));  // building names are looked for only from the start
    ASSERT_EQ(0, Find(first.substr(0, 4)));
    EXPECT_TRUE(holdsPoint(0, 1));
}

TEST_F(LineTokens, EmptyLinesHaveNoTokens) {
    for (const char* line : {"", " ,.- "}) {
        ASSERT_EQ(0, Find(line));
        EXPECT_TRUE(tokens.empty()) << line;
    }
}

// An engine's cache of locality words gives the tokens of a search without
// it, in later searches too, and on another set the tokens of that set.
TEST_F(LineTokens, LocalityWordCacheGivesTheTokensOfItsSet) {
    PafDb other;
    ASSERT_EQ(0, other.Open(anztest::AmbrecAustralianSet(20000, 11).arf.c_str(), 1, nullptr, 0));
    // The words of the first few locality names of both sets, and one cut short.
    std::string line;
    for (PafDb* set : {db, &other})
        for (long n = 1; n <= 4 && n <= set->LocalityRecCount(); ++n) {
            PafRec rec;
            ASSERT_EQ(0, set->ReadLocalityRec(n, rec));
            line += std::string(line.empty() ? "" : " ") + rec.Locality.LocalityName;
        }
    line += " " + line.substr(0, 3);
    SplitIntoWords(line, words);
    auto Kinds = [](const std::vector<SearchToken>& t) {
        std::vector<std::tuple<int32_t, int32_t, int32_t, std::vector<TokenMatch>>> out;
        for (const SearchToken& s : t)
            out.emplace_back(s.firstWord, s.wordCount, s.kind, s.matches);
        return out;
    };
    LocalityWordCache cache;
    for (PafDb* set : {db, &other, db}) {
        std::vector<SearchToken> plain;
        ASSERT_EQ(0, LookForTokens(*set, words, *lists, {}, false, plain));
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(0, LookForTokens(*set, words, *lists, {}, false, tokens, &cache));
            EXPECT_EQ(Kinds(tokens), Kinds(plain)) << line;
        }
        EXPECT_TRUE(std::any_of(plain.begin(), plain.end(),
                                [](const SearchToken& t) { return t.kind == KindLocalityByWord; }))
            << line;
    }
}

}  // namespace
