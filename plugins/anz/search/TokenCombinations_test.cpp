/*
 * Checks the combiner and the sorter against short, slow reference versions, and the bounds and
 * edge cases against worked-out results. Tokens are built by hand with their word positions, so no
 * word table or address set is involved. PlainCombinations walks back from the end of the line and
 * PlainSort gathers by repeated swaps; random inputs go through both the reference and the real
 * function, and the results must agree in order as well as in content. Groups come from
 * AnzGroupOfKind, so changing a kind's group can change the expected readings.
 */
#include "plugins/anz/search/TokenCombinations.h"

#include <gtest/gtest.h>

#include <random>

#include "plugins/anz/search/TokenKinds.h"

namespace {

// Placeholder words: Words(3) gives W0, W1 and W2. Tokens refer to words by position, so the texts
// need not match an address.
std::vector<std::string> Words(int n) {
    std::vector<std::string> words;
    for (int i = 0; i < n; ++i)
        words.push_back("W" + std::to_string(i));
    return words;
}

// The plain depth-first search, without pruning or bounds.
std::vector<std::vector<int32_t>> PlainCombinations(int wordCount, const std::vector<SearchToken>& tokens) {
    std::vector<std::vector<int32_t>> out;
    std::vector<int32_t> stack;
    // One flag per group number, sized for groups 0 to 63.
    bool used[64] = {};
    std::function<void(int)> walk = [&](int end) {
        // The walk runs backwards, so reaching word 0 means every word is covered. A branch where
        // no token ends at the current position simply returns without adding anything.
        if (end == 0) {
            out.push_back(stack);
            return;
        }
        // Trying tokens in ascending index order fixes the order of the readings, which the tests
        // compare exactly.
        for (size_t i = 0; i < tokens.size(); ++i) {
            const int g = AnzGroupOfKind(tokens[i].kind);
            if (tokens[i].End() != end || used[g])
                continue;
            used[g] = true;
            stack.push_back(static_cast<int32_t>(i));
            walk(tokens[i].firstWord);
            // Undo the choice before trying the next token; otherwise its group would stay blocked
            // for sibling readings.
            stack.pop_back();
            used[g] = false;
        }
    };
    // Without tokens there is no reading; for a line of no words the walk would otherwise record
    // an empty one.
    if (!tokens.empty())
        walk(wordCount);
    return out;
}

// Keeps just the token indexes, so that results compare directly with those of PlainCombinations;
// orderFlags and lastToken are left out.
std::vector<std::vector<int32_t>> Lists(const std::vector<TokenCombination>& combinations) {
    std::vector<std::vector<int32_t>> out;
    for (const TokenCombination& c : combinations)
        out.push_back(c.tokens);
    return out;
}

// 12 SMITH ST with a house, lot, level and flat number for 12, the street
// names SMITH and SMITH ST and the street type ST.
std::vector<SearchToken> SmithStreetTokens() {
    return {SearchToken(0, 1, KindHouse),      SearchToken(0, 1, KindLotNumber), SearchToken(0, 1, KindLevelNumber),
            SearchToken(0, 1, KindFlatNumber), SearchToken(1, 1, KindStreet),    SearchToken(2, 1, KindStreetType),
            SearchToken(1, 2, KindStreet)};
}

TEST(TokenCombinations, EveryReadingOfTheWholeLine) {
    std::vector<TokenCombination> combinations;
    ASSERT_EQ(PutFoundTokensTogether(Words(3), SmithStreetTokens(), AnzGroupOfKind, combinations, {}), CombineDone);
    // Two ways to read SMITH ST (tokens 5 and 4, or token 6 alone) times four readings of 12 give
    // 8.
    ASSERT_EQ(combinations.size(), 8u);
    EXPECT_EQ(combinations[0].tokens, (std::vector<int32_t>{5, 4, 0}));  // from the end of the line
    EXPECT_EQ(combinations[7].tokens, (std::vector<int32_t>{6, 3}));
    EXPECT_EQ(combinations[0].lastToken, 0);
    EXPECT_EQ(combinations[0].orderFlags, 0u);
}

TEST(TokenCombinations, NoReadingWithoutTokensOrWithAnUncoveredWord) {
    std::vector<TokenCombination> combinations;
    EXPECT_EQ(PutFoundTokensTogether(Words(3), {}, AnzGroupOfKind, combinations, {}), CombineDone);
    EXPECT_TRUE(combinations.empty());
    std::vector<SearchToken> tokens = SmithStreetTokens();
    tokens.erase(tokens.begin(), tokens.begin() + 4);  // nothing covers 12
    PutFoundTokensTogether(Words(3), tokens, AnzGroupOfKind, combinations, {});
    EXPECT_TRUE(combinations.empty());
}

TEST(TokenCombinations, OneTokenPerGroup) {
    // Two street names, a level and an ordinal level, two localities: never together.
    const std::vector<SearchToken> tokens{
        SearchToken(0, 1, KindStreet),         SearchToken(1, 1, KindStreetBeginning),
        SearchToken(0, 1, KindLevelNumber),    SearchToken(1, 1, KindOrdinalLevel),
        SearchToken(0, 1, KindLocality),       SearchToken(1, 1, KindLocalityByWord),
        SearchToken(0, 1, KindHouse),          SearchToken(1, 1, KindSecondHouse)};
    std::vector<TokenCombination> combinations;
    PutFoundTokensTogether(Words(2), tokens, AnzGroupOfKind, combinations, {});
    EXPECT_EQ(Lists(combinations), PlainCombinations(2, tokens));
    bool houseRange = false;
    for (const TokenCombination& c : combinations) {
        ASSERT_EQ(c.tokens.size(), 2u);
        EXPECT_NE(AnzGroupOfKind(tokens[static_cast<size_t>(c.tokens[0])].kind),
                  AnzGroupOfKind(tokens[static_cast<size_t>(c.tokens[1])].kind));
        // Token 7 covers the last word and so comes before token 6. House and second house have
        // different groups, so this pair must be allowed.
        houseRange = houseRange || (c.tokens[0] == 7 && c.tokens[1] == 6);
    }
    EXPECT_TRUE(houseRange);
}

TEST(TokenCombinations, PruningKeepsTheReadingsAndTheirOrder) {
    // The fixed seed repeats the same inputs on each run, so a failing round can be reproduced.
    std::mt19937 random(7);
    // Includes pairs that share a group, such as 9 and 10, 12 and 13, or 27 and 28, so that the
    // group rule also rejects readings here.
    const int kinds[] = {1, 2, 9, 10, 12, 13, 14, 15, 19, 21, 22, 23, 25, 26, 27, 28, 29, 30};
    for (int round = 0; round < 300; ++round) {
        const int wordCount = 1 + static_cast<int>(random() % 8);
        std::vector<SearchToken> tokens;
        const int count = static_cast<int>(random() % 25);
        for (int t = 0; t < count; ++t) {
            const int first = static_cast<int>(random() % static_cast<unsigned>(wordCount));
            // The length is cut to the words left: in a line of 5 words a token starting at word 4
            // can only have length 1.
            const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(3, wordCount - first)));
            tokens.emplace_back(first, length, kinds[random() % std::size(kinds)]);
        }
        std::vector<TokenCombination> combinations;
        // CombineDone matters here: a list stopped at the default limit could not be compared with
        // the full one.
        ASSERT_EQ(PutFoundTokensTogether(Words(wordCount), tokens, AnzGroupOfKind, combinations, {}), CombineDone);
        ASSERT_EQ(Lists(combinations), PlainCombinations(wordCount, tokens)) << "round " << round;
    }
}

TEST(TokenCombinations, BoundedByCountAndTime) {
    // 10 words, each a token of one of 10 groups in every place: 10! readings.
    std::vector<SearchToken> tokens;
    const int kinds[] = {1, 2, 9, 12, 14, 15, 19, 22, 23, 25};
    for (int w = 0; w < 10; ++w)
        for (int k : kinds)
            tokens.emplace_back(w, 1, k);
    std::vector<TokenCombination> combinations;
    CombinationBounds bounds;
    bounds.maxCombinations = 1000;
    EXPECT_EQ(PutFoundTokensTogether(Words(10), tokens, AnzGroupOfKind, combinations, bounds), CombineTooMany);
    EXPECT_EQ(combinations.size(), 1000u);

    int asked = 0;
    // Far above the 3,628,800 possible readings, so only the time test can stop this run.
    bounds.maxCombinations = 100000000;
    // Answers false three times and true on the fourth call. The count of 4 below shows that the
    // combiner stops at the first true and does not ask again.
    bounds.timeUp = [&asked] { return ++asked > 3; };
    EXPECT_EQ(PutFoundTokensTogether(Words(10), tokens, AnzGroupOfKind, combinations, bounds), CombineTimeUp);
    EXPECT_EQ(asked, 4);
}

TEST(TokenCombinations, HaveTokenHereStaysInsideTheLine) {
    const std::vector<SearchToken> tokens{SearchToken(2, 2, KindFlatType), SearchToken(1, 1, KindHouse)};
    EXPECT_TRUE(HaveTokenHere(tokens, 4, KindFlatType, 2, 2));
    EXPECT_FALSE(HaveTokenHere(tokens, 3, KindFlatType, 2, 2));  // runs past the last word
    EXPECT_FALSE(HaveTokenHere(tokens, 4, KindFlatType, 2, 1));
    EXPECT_FALSE(HaveTokenHere(tokens, 4, KindHouse, 2, 2));
    EXPECT_FALSE(HaveTokenHere(tokens, 4, KindHouse, -1, 2));
}

// Sorting as plainly described: tokens by kind, then for each place the
// combinations that share its address part moved up behind it.
void PlainSort(const std::vector<SearchToken>& tokens, std::vector<TokenCombination>& combinations) {
    auto kindOf = [&](int32_t i) { return tokens[static_cast<size_t>(i)].kind; };
    for (TokenCombination& c : combinations)
        for (size_t j = 0; j + 1 < c.tokens.size(); ++j) {
            // Selection by swapping does not keep equal kinds in order: tokens A, B, C of kinds
            // 12, 12, 9 become C, B, A.
            size_t smallest = j;
            for (size_t k = j + 1; k < c.tokens.size(); ++k)
                if (kindOf(c.tokens[k]) < kindOf(c.tokens[smallest]))
                    smallest = k;
            std::swap(c.tokens[j], c.tokens[smallest]);
        }
    for (size_t p = 0; p < combinations.size(); ++p) {
        // Only the first n tokens are compared, so a key of one part token also matches a
        // combination with further part tokens behind that one.
        const size_t n = LeadingPartTokens(tokens, combinations[p], kLastAddressPartKind);
        const std::vector<int32_t> key = combinations[p].tokens;
        for (;;) {
            size_t q = p + 1;
            while (q < combinations.size() && SameVector(key, combinations[q].tokens, n))
                ++q;
            if (q >= combinations.size())
                break;
            size_t r = q + 1;
            while (r < combinations.size() && !SameVector(key, combinations[r].tokens, n))
                ++r;
            if (r >= combinations.size())
                break;
            // With keys A B A C A, the first swap gives A A B C A and the second A A A C B: the
            // group is together, but B now stands behind C.
            combinations[q].Swap(combinations[r]);
            // The search goes on behind the place just filled, still with the key of the starting
            // place.
            p = q;
        }
    }
}

TEST(TokenCombinations, SortingGathersReadingsOfOneAddressPart) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // A few address-part tokens and number tokens, read in random ways.
        std::vector<SearchToken> tokens;
        const int partKinds[] = {2, 9, 12, 14, 19};
        const int numberKinds[] = {22, 25, 27, 29};
        for (int i = 0; i < 6; ++i)
            tokens.emplace_back(i, 1, partKinds[random() % std::size(partKinds)]);
        for (int i = 0; i < 4; ++i)
            tokens.emplace_back(6 + i, 1, numberKinds[i]);
        std::vector<TokenCombination> combinations(2 + random() % 30);
        for (TokenCombination& c : combinations) {
            const int parts = static_cast<int>(random() % 4), numbers = static_cast<int>(random() % 3);
            for (int i = 0; i < parts; ++i)
                c.tokens.push_back(static_cast<int32_t>(random() % 3));  // few part tokens: many shared keys
            for (int i = 0; i < numbers; ++i)
                c.tokens.push_back(static_cast<int32_t>(6 + random() % 4));
            std::shuffle(c.tokens.begin(), c.tokens.end(), random);
            // Flags act as a tag: they show whether each combination moved as a whole, even where
            // two have the same tokens.
            c.orderFlags = static_cast<uint32_t>(random() % 256);
        }
        // Both sorts work in place, so the reference needs its own copy of the unsorted input.
        std::vector<TokenCombination> expected = combinations;
        PlainSort(tokens, expected);
        SortTokenCombinations(tokens, combinations, kLastAddressPartKind);
        ASSERT_EQ(Lists(combinations), Lists(expected)) << "round " << round;
        for (size_t c = 0; c < combinations.size(); ++c)
            EXPECT_EQ(combinations[c].orderFlags, expected[c].orderFlags);
    }
}

}  // namespace
