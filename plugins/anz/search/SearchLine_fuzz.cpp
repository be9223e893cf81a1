// Typed lines of the free-text search: the first byte picks the country's
// rules (odd: New Zealand), the rest is the line. It goes through the word
// splitting, the fixed-word and number finders, the readings with their
// order rules and sorting, and the interpretation of every reading.

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/search/FixedWordTokens.h"
#include "plugins/anz/search/Interpretation.h"
#include "plugins/anz/search/NumberTokens.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/SearchTokens.h"
#include "plugins/anz/search/TokenKinds.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Fixture {
    CodeRecs codes;
    TypeWordLists lists;
    Fixture() {
        codes.LoadWithDefault();
        lists.Build(codes);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0)
        return 0;
    const bool nz = data[0] & 1;
    const std::string line(reinterpret_cast<const char*>(data) + 1, std::min<size_t>(size - 1, 160));
    SearchWords words;
    SplitIntoWords(line, words);
    std::vector<SearchToken> tokens;
    LookForPostcodes(words, tokens);
    LookForTypes(words, fixture.lists.streetTypes, KindStreetType, 3, tokens);
    LookForTypes(words, fixture.lists.streetSuffixes, KindStreetSuffix, 2, tokens);
    LookForTypes(words, fixture.lists.flatTypes, KindFlatType, 2, tokens);
    LookForTypes(words, fixture.lists.levelTypes, KindLevelType, 3, tokens);
    LookForHardCodedTokens(words, tokens, nz, true);
    LookForNumbers(words, tokens, nz, true);
    LookForOrdinals(words, tokens);
    std::vector<TokenCombination> combinations;
    CombinationBounds bounds;
    bounds.maxCombinations = 2000;
    PutFoundTokensTogether(words.words, tokens, AnzGroupOfKind, combinations, bounds);
    ScoreOrders(words, tokens, combinations, OrderContext());
    SortTokenCombinations(tokens, combinations, kLastAddressPartKind);
    Extractors extract(words, tokens, fixture.codes, nz);
    std::vector<InputRec> group;
    for (size_t index = 0; index < combinations.size(); ++index) {
        InputRec rec;
        std::vector<int32_t> list = combinations[index].tokens;
        extract.ExtractLocalityTokens(list, rec);
        extract.ExtractStreetTokens(list, rec);
        extract.GroupSimilarCombinations(group, rec, combinations, index, true);
    }
    return 0;
}
