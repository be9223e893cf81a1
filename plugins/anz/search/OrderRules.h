#pragma once

// Order rules of the AU/NZ free-text search: where each part of an address
// stands in a reading of the line, recorded as order flags on the reading,
// and the readings whose word order no address can have, dropped.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/anz/search/SearchWords.h"
#include "plugins/anz/search/TokenCombinations.h"

// Order flags of a reading.
enum AnzOrderFlag : uint32_t {
    OrderLocalityFirst = 0x1,      // a locality part before the street or postal part
    OrderStreetWithoutType = 0x2,  // a street name and a locality part but no street type
    OrderSuffixApart = 0x4,        // the street suffix does not follow the type (or name)
    OrderBareAfterHouse = 0x8,     // a bare flat or level number, or a lone level type, after the house or lot
    OrderStreetFirst = 0x10,       // the street before the house (or lot) number
    OrderBareAfterStreet = 0x20,   // no house number, a bare flat, level or lot number after the street
    OrderUnitHouseStreet = 0x40,   // unit or level, house number, street, then the locality parts
    OrderRangeNoHyphen = 0x80,     // a second house number not joined by a hyphen
};

// What the order rules need to know beyond the tokens: whether the postal
// delivery type of a row takes no number, and whether a level type code is a
// floor word (L, LEVEL, FL, FLOOR). Either may be empty (then never).
struct OrderContext {
    std::function<bool(int postalRow)> postalTypeTakesNoNumber;
    std::function<bool(int levelTypeIndex)> isFloorWord;
};

// The words of a token: joined with one blank, or with nothing for the number
// kinds (house, second house, lot, level, flat and postal numbers).
std::string ComposeTokenWord(const SearchWords& words, const SearchToken& token);

// Sets the order flags and the last token (the index of the token that ends at
// the last word) of every reading and drops those that break an order rule;
// the kept readings stay in their order.
void ScoreOrders(const SearchWords& words, const std::vector<SearchToken>& tokens,
                 std::vector<TokenCombination>& combinations, const OrderContext& context);

// The order flags of one reading and whether it is kept (the number of the
// rule that drops it, 0 when kept).
int OrderFlagsOf(const SearchWords& words, const std::vector<SearchToken>& tokens,
                 const TokenCombination& combination, const OrderContext& context, uint32_t& flags,
                 int32_t& lastToken);
