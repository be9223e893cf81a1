/*
 * Checks the order rules on readings written by hand, so no tokenizer or combiner is involved. A
 * table lists each reading from left to right; the first test turns it into tokens and one
 * combination, stored from the end of the line, and compares the rule number, flags and last token
 * that OrderFlagsOf reports. The second runs ScoreOrders on a short list to see which readings
 * survive, in what order and with which fields filled. The last one checks how the words of a
 * token are joined. For a dropped reading only the rule number is compared.
 */
#include "plugins/anz/search/OrderRules.h"

#include <gtest/gtest.h>

#include "plugins/anz/search/TokenKinds.h"

namespace {

// Kind stands first here but third among the SearchToken constructor's arguments, so the fields
// cannot be passed on in their own order.
struct Part {
    int kind;
    // Index of the token's first word, counted from 0: {16, 0, 2, 2} on PO BOX 45 KEW covers words
    // 0 and 1.
    int first;
    int count;
    // Row or index given to the context functions. PO BOX 45 KEW is kept with 2 but dropped by
    // rule 4 with 1, and FLOOR 3 is dropped by rule 14 because its level type is 7.
    int match;
};

struct Case {
    const char* line;
    std::vector<Part> reading;
    int droppedBy;  // 0: kept
    // Compared for kept readings only; dropped rows just hold 0 here.
    uint32_t flags;
};

// Postal row 1 takes no number; level type 7 is a floor word.
OrderContext Context() {
    OrderContext context;
    context.postalTypeTakesNoNumber = [](int row) { return row == 1; };
    context.isFloorWord = [](int index) { return index == 7; };
    return context;
}

TEST(OrderRules, FlagsAndDropRulesOfReadings) {
    // Several rows share a line and differ in one part, which shows what decides: in 3 12 SMITH ST
    // KEW, 12 as kind 22 gives OrderUnitHouseStreet and as kind 25 no flag, while a leading KEW is
    // kept as kind 9 and dropped by rule 11 as kind 11.
    const Case cases[] = {
        {"12 SMITH ST KEW", {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {9, 3, 1, 0}}, 0, 0},
        {"KEW 12 SMITH ST", {{9, 0, 1, 0}, {22, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 0, OrderLocalityFirst},
        {"KEW 12 SMITH ST", {{11, 0, 1, 0}, {22, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 11, 0},
        {"KE 12 SMITH ST", {{10, 0, 1, 0}, {22, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 11, 0},
        {"KEW 12 SMITH", {{9, 0, 1, 0}, {22, 1, 1, 0}, {12, 2, 1, 0}}, 0,
         OrderLocalityFirst | OrderStreetWithoutType},
        {"PO BOX 45 KEW", {{16, 0, 2, 2}, {21, 2, 1, 0}, {9, 3, 1, 0}}, 0, 0},
        {"PO BOX 45 KEW", {{16, 0, 2, 1}, {21, 2, 1, 0}, {9, 3, 1, 0}}, 4, 0},
        {"PO BOX KEW 45", {{16, 0, 2, 2}, {9, 2, 1, 0}, {21, 3, 1, 0}}, 17, 0},
        {"PO BOX 45 SMITH ST", {{16, 0, 2, 2}, {21, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 1, 0},
        {"3 12 SMITH ST KEW", {{29, 0, 1, 0}, {22, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}, {9, 4, 1, 0}}, 0,
         OrderUnitHouseStreet},
        {"3 12 SMITH ST KEW", {{29, 0, 1, 0}, {25, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}, {9, 4, 1, 0}}, 0, 0},
        // A locality part before a flat, level or lot number is no address order.
        {"KEW 3 12 SMITH ST", {{9, 0, 1, 0}, {29, 1, 1, 0}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 20, 0},
        {"12-14 SMITH ST", {{22, 0, 1, 0}, {23, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 0, 0},
        {"12 14 SMITH ST", {{22, 0, 1, 0}, {23, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 0, OrderRangeNoHyphen},
        {"12 SMITH ST 14", {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {23, 3, 1, 0}}, 12, 0},
        {"FIRST FLOOR 12 SMITH ST", {{28, 0, 1, 0}, {26, 1, 1, 7}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 0,
         OrderUnitHouseStreet},
        {"FLOOR FIRST 12 SMITH ST", {{26, 0, 1, 7}, {28, 1, 1, 0}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 7,
         0},
        {"LEVEL 3 12 SMITH ST", {{26, 0, 1, 7}, {27, 1, 1, 0}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 0,
         OrderUnitHouseStreet},
        {"FLOOR 3 12 SMITH ST", {{26, 0, 1, 7}, {29, 1, 1, 0}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 14, 0},
        {"GROUND 3 12 SMITH ST", {{26, 0, 1, 3}, {29, 1, 1, 0}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 0,
         OrderUnitHouseStreet},
        {"UNIT SMITH ST", {{30, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}}, 13, 0},
        {"UNIT 3 12 SMITH ST", {{30, 0, 1, 0}, {29, 1, 1, 0}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 0,
         OrderUnitHouseStreet},
        {"3 UNIT 12 SMITH ST", {{29, 0, 1, 0}, {30, 1, 1, 0}, {22, 2, 1, 0}, {12, 3, 1, 0}, {14, 4, 1, 0}}, 6, 0},
        {"ST SMITH", {{14, 0, 1, 0}, {12, 1, 1, 0}}, 2, 0},
        {"12 KEW", {{22, 0, 1, 0}, {9, 1, 1, 0}}, 5, 0},
        {"12 NORTH SMITH ST", {{22, 0, 1, 0}, {15, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 0, OrderSuffixApart},
        {"12 SMITH ST NORTH", {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {15, 3, 1, 0}}, 0, 0},
        {"12 NORTH KEW SMITH", {{22, 0, 1, 0}, {15, 1, 1, 0}, {9, 2, 1, 0}, {12, 3, 1, 0}}, 3, 0},
        {"LOT SMITH ST 7", {{24, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {25, 3, 1, 0}}, 15, 0},
        {"B SMITH ST", {{25, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}}, 16, 0},
        {"LOT B SMITH ST", {{24, 0, 1, 0}, {25, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 0, 0},
        {"SMITH ST 3", {{12, 0, 1, 0}, {14, 1, 1, 0}, {29, 2, 1, 0}}, 0, OrderBareAfterStreet},
        {"SMITH ST 12 3", {{12, 0, 1, 0}, {14, 1, 1, 0}, {22, 2, 1, 0}, {29, 3, 1, 0}}, 0,
         OrderStreetFirst | OrderBareAfterHouse},
        {"SM 12 3", {{13, 0, 1, 0}, {22, 1, 1, 0}, {29, 2, 1, 0}}, 18, 0},
        {"SMIT 12 3", {{13, 0, 1, 0}, {22, 1, 1, 0}, {29, 2, 1, 0}}, 0, OrderStreetFirst | OrderBareAfterHouse},
        {"A 12 SMITH ST", {{27, 0, 1, 0}, {22, 1, 1, 0}, {12, 2, 1, 0}, {14, 3, 1, 0}}, 0, 0},
        {"12 SMITH ST A", {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {27, 3, 1, 0}}, 8, 0},
        {"12 SMITH ST A", {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {29, 3, 1, 0}}, 10, 0},
        {"ZOO KEW", {{18, 0, 1, 0}, {9, 1, 1, 0}}, 0, 0},
        {"ZOO SMITH ST", {{18, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}}, 22, 0},
        {"KEW LOBBY", {{7, 0, 1, 0}, {9, 1, 1, 0}}, 25, 0},
        {"TOWER SMITH ST 3", {{19, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {29, 3, 1, 0}}, 19, 0},
        {"SMITH ST KEW 3", {{12, 0, 1, 0}, {14, 1, 1, 0}, {9, 2, 1, 0}, {29, 3, 1, 0}}, 20, 0},
        {"SMITH ST 3000 3", {{12, 0, 1, 0}, {14, 1, 1, 0}, {2, 2, 1, 0}, {29, 3, 1, 0}}, 21, 0},
        // New Zealand regions: last, or before a closing postcode, and right after the place.
        {"12 SMITH ST RICCARTON CANTERBURY",
         {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {9, 3, 1, 0}, {6, 4, 1, 0}}, 0, 0},
        {"12 SMITH ST RICCARTON CANTERBURY 8041",
         {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {9, 3, 1, 0}, {6, 4, 1, 0}, {2, 5, 1, 0}}, 0, 0},
        {"12 SMITH ST CANTERBURY RICCARTON",
         {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {6, 3, 1, 0}, {9, 4, 1, 0}}, 23, 0},
        {"12 SMITH ST CANTERBURY", {{22, 0, 1, 0}, {12, 1, 1, 0}, {14, 2, 1, 0}, {6, 3, 1, 0}}, 24, 0},
    };
    const OrderContext context = Context();
    for (const Case& c : cases) {
        SearchWords words;
        // The word positions of a row must fit this split: 12-14 becomes two words, so the street
        // of that row starts at word 2.
        SplitIntoWords(c.line, words);
        std::vector<SearchToken> tokens;
        TokenCombination combination;
        // Stored from the end of the line, as the combiner makes them.
        for (auto part = c.reading.rbegin(); part != c.reading.rend(); ++part) {
            // Taken before the token is appended, so it is the index the token is about to get;
            // four parts give the combination {0, 1, 2, 3}.
            combination.tokens.push_back(static_cast<int32_t>(tokens.size()));
            tokens.emplace_back(part->first, part->count, part->kind, part->match, 0);
        }
        uint32_t flags = 0;
        // -1 is no token index, so a kept reading passes the check below only if the call writes
        // the value.
        int32_t last = -1;
        EXPECT_EQ(OrderFlagsOf(words, tokens, combination, context, flags, last), c.droppedBy) << c.line;
        if (c.droppedBy == 0) {
            EXPECT_EQ(flags, c.flags) << c.line;
            // Token 0 was made from the last part of the row, which ends at the last word in every
            // kept row.
            EXPECT_EQ(last, 0) << c.line;
        }
    }
}

TEST(OrderRules, ScoreOrdersKeepsTheOrderOfTheKeptReadings) {
    SearchWords words;
    SplitIntoWords("12 SMITH KEW", words);
    // The word 12 is offered as house, lot and flat number and KEW as two kinds of locality, so
    // the combinations can read the same word differently.
    const std::vector<SearchToken> tokens{SearchToken(0, 1, KindHouse),    SearchToken(0, 1, KindLotNumber),
                                          SearchToken(1, 1, KindStreet),   SearchToken(2, 1, KindLocality),
                                          SearchToken(2, 1, KindLocalityByWord), SearchToken(0, 1, KindFlatNumber)};
    std::vector<TokenCombination> combinations(4);
    // Indexes run from the end of the line: 3 is KEW, 2 is SMITH and 0 is 12.
    combinations[0].tokens = {3, 2, 0};
    combinations[1].tokens = {3, 0};  // a house number without a street: dropped
    combinations[2].tokens = {4, 2, 5};
    // A house number without a street again, now in the last place, so both a middle and a last
    // entry have to go.
    combinations[3].tokens = {4, 0};
    ScoreOrders(words, tokens, combinations, Context());
    ASSERT_EQ(combinations.size(), 2u);
    EXPECT_EQ(combinations[0].tokens, (std::vector<int32_t>{3, 2, 0}));
    EXPECT_EQ(combinations[0].orderFlags, OrderStreetWithoutType);
    // An index into tokens, not a place in the reading: KEW is token 3 although it stands first in
    // the combination.
    EXPECT_EQ(combinations[0].lastToken, 3);
    // The former third entry has moved up to index 1.
    EXPECT_EQ(combinations[1].tokens, (std::vector<int32_t>{4, 2, 5}));
    EXPECT_EQ(combinations[1].lastToken, 4);
}

TEST(OrderRules, TokenWords) {
    SearchWords words;
    SplitIntoWords("12A ST KILDA RD", words);
    // The split makes 12 and A two words, so the number kinds must join them without a blank.
    EXPECT_EQ(ComposeTokenWord(words, SearchToken(0, 2, KindHouse)), "12A");
    EXPECT_EQ(ComposeTokenWord(words, SearchToken(0, 2, KindFlatNumber)), "12A");
    EXPECT_EQ(ComposeTokenWord(words, SearchToken(2, 2, KindStreet)), "ST KILDA");
    EXPECT_EQ(ComposeTokenWord(words, SearchToken(3, 5, KindStreet)), "KILDA RD");  // cut at the last word
}

}  // namespace
