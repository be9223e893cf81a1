// Interpretation records filled from readings of a line.

#include "plugins/anz/search/Interpretation.h"

#include <cstdlib>

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/TokenKinds.h"
#include "plugins/anz/search/WordTables.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr uint64_t Bit(int n) {
    return 1ULL << n;
}

// The code-table word of a type token's first match, else its text.
std::string TypeWord(const CodeRecs& codes, int section, const SearchToken& token, const std::string& text) {
    // Match index 0 means the code table has no entry for the word; the typed text is then kept,
    // as it is when the table's word is null or empty.
    if (!token.matches.empty() && token.matches[0].first > 0) {
        const char* word = codes.Abbreviated(section, static_cast<unsigned>(token.matches[0].first));
        if (word && word[0])
            return word;
    }
    return text;
}

}  // namespace

// Rows count from 1, and a row outside the table gives an empty key, so callers can pass 0 for a
// token without matches. Names that lost their apostrophe or hyphen in the word table get it back
// here.
std::string RegionKeyOfRow(int row) {
    if (row < 1 || row > TableRows(kSearchRegions))
        return std::string();
    const std::string name = kSearchRegions[row - 1].full;
    if (name == "HAWKE S BAY" || name == "HAWKES BAY")
        return "HAWKE'S BAY";
    if (name == "MANAWATU WANGANUI")
        return "MANAWATU-WANGANUI";
    return name;
}

// Cuts at the first run of digits and leaves later digits in the suffix: A12B3 gives A, 12 and B3.
// Text without digits becomes the prefix, with number 0 and an empty suffix.
void SplitHouseNumber(const std::string& text, std::string& prefix, int32_t& number, std::string& suffix) {
    size_t first = 0;
    while (first < text.size() && !IsDigit(text[first]))
        ++first;
    size_t end = first;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    prefix = text.substr(0, first);
    number = static_cast<int32_t>(std::strtol(text.substr(first, end - first).c_str(), nullptr, 10));
    suffix = text.substr(end);
}

// Differs from the house split in two ways: blanks next to the number are dropped, so "A 12 B"
// gives A, 12 and B, and text without digits leaves both strings empty and the number 0.
void SplitPostalNumber(const std::string& text, std::string& prefix, int32_t& number, std::string& suffix) {
    number = 0;
    prefix.clear();
    suffix.clear();
    size_t first = 0;
    while (first < text.size() && !IsDigit(text[first]))
        ++first;
    if (first == text.size())
        return;
    size_t end = first;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    prefix = text.substr(0, first);
    while (!prefix.empty() && prefix.back() == ' ')
        prefix.pop_back();
    if (end < text.size()) {
        suffix = text.substr(end);
        // For a suffix of blanks alone the search finds nothing and returns the largest position,
        // which makes the erase remove the whole suffix.
        suffix.erase(0, suffix.find_first_not_of(' '));
    }
    number = static_cast<int32_t>(std::strtol(text.substr(first, end - first).c_str(), nullptr, 10));
}

// The list holds indexes into the token vector, and the first one of the wanted kind is taken.
// Text is written only on a find, so a caller's field keeps its value otherwise. Erasing removes
// the index and not the token, so the returned pointer stays good as long as the token vector is
// unchanged.
const SearchToken* Extractors::ExtractToken(std::vector<int32_t>& list, int kind, std::string* text,
                                            bool erase) const {
    for (auto it = list.begin(); it != list.end(); ++it) {
        const SearchToken& t = tokens[static_cast<size_t>(*it)];
        if (t.kind != kind)
            continue;
        if (text)
            *text = ComposeTokenWord(words, t);
        if (erase)
            list.erase(it);
        return &t;
    }
    return nullptr;
}

void Extractors::ExtractLocalityTokens(std::vector<int32_t>& list, InputRec& rec) const {
    std::string text;
    if (ExtractToken(list, KindPostcode, &text, true))
        rec.postcode = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    if (const SearchToken* t = ExtractToken(list, KindState, nullptr, true))
        if (!t->matches.empty() && t->matches[0].first >= 1 && t->matches[0].first <= TableRows(kSearchStates))
            rec.state = kSearchStates[t->matches[0].first - 1].Abbr();
    // Starts the penalty afresh; the town and lobby steps below add their bits to it, so they must
    // come later. The kinds are tried from the whole name to weaker matches, and the first found
    // wins: a whole locality costs nothing, a beginning adds bit 35 and a match by word bit 40.
    rec.localityPenalty = 0;
    const SearchToken* taken = ExtractToken(list, KindLocality, &rec.locality, true);
    if (!taken && (taken = ExtractToken(list, KindLocalityBeginning, &rec.locality, true)))
        rec.localityPenalty = LocalityPrefixMatchFlags(rec.locality, false) | Bit(35);
    if (!taken && (taken = ExtractToken(list, KindLocalityByWord, &rec.locality, true)))
        rec.localityPenalty = LocalityPrefixMatchFlags(rec.locality, false) | Bit(40);
    if (taken) {
        rec.localityTooMany = taken->tooMany;
        // Points into the token's own match list instead of copying it, so the record must not
        // outlive the tokens.
        rec.localityMatches = &taken->matches;
    }
    if (!nz)
        return;
    taken = ExtractToken(list, KindTown, &rec.city, true);
    if (!taken && (taken = ExtractToken(list, KindTownBeginning, &rec.city, true)))
        rec.localityPenalty |= LocalityPrefixMatchFlags(rec.city, true) | Bit(34);
    if (!taken && (taken = ExtractToken(list, KindTownAny, &rec.city, true)))
        rec.localityPenalty |= LocalityPrefixMatchFlags(rec.city, true) | Bit(39);
    if (taken) {
        rec.cityTooMany = taken->tooMany;
        rec.cityMatches = &taken->matches;
    }
    taken = ExtractToken(list, KindLobby, &rec.lobby, true);
    if (!taken && (taken = ExtractToken(list, KindLobbyBeginning, &rec.lobby, true)))
        rec.localityPenalty |= LocalityPrefixMatchFlags(rec.lobby, false) | Bit(35);
    if (taken) {
        rec.lobbyTooMany = taken->tooMany;
        rec.lobbyMatches = &taken->matches;
    }
    // A region at the end of an address limits the reading to its towns.
    if (const SearchToken* t = ExtractToken(list, KindRegion, nullptr, true))
        rec.region = RegionKeyOfRow(t->matches.empty() ? 0 : t->matches[0].first);
}

void Extractors::ExtractStreetTokens(std::vector<int32_t>& list, InputRec& rec) const {
    std::string text;
    if (const SearchToken* t = ExtractToken(list, KindStreetType, &text, true)) {
        rec.streetTypeMatches = &t->matches;
        // Keeps the quality of the first match, where 0 is an exact type word, 1 is one edit away
        // and 2 a beginning.
        rec.streetTypeMatch = t->matches.empty() ? 0 : static_cast<uint32_t>(t->matches[0].second);
        rec.streetType = TypeWord(codes, CodeRecs::StreetTypes, *t, text);
    }
    if (const SearchToken* t = ExtractToken(list, KindStreetSuffix, &text, true))
        rec.streetSuffix = TypeWord(codes, CodeRecs::StreetSuffixes, *t, text);
    const SearchToken* taken = ExtractToken(list, KindStreet, &rec.streetName, true);
    if (taken) {
        rec.streetPenalty = 0;
    } else if ((taken = ExtractToken(list, KindStreetBeginning, &rec.streetName, true))) {
        rec.streetPenalty = StreetPrefixMatchFlags(rec.streetName);
        // A beginning is natural for a word still being typed, which means it is the last word and
        // the last separator is empty. Anywhere else the unfinished name costs bit 28.
        const bool endsTheLine = taken->End() == static_cast<int>(words.words.size()) && words.separators.back().empty();
        if (!endsTheLine)
            rec.streetPenalty |= Bit(28);
    }
    if (taken) {
        rec.streetTooMany = taken->tooMany;
        // Both the whole name and a beginning get bit 36; without any street token the penalty is
        // left as it came.
        rec.streetPenalty |= Bit(36);
        rec.streetMatches = &taken->matches;
    }
}

void Extractors::ExtractBuildingTokens(std::vector<int32_t>& list, InputRec& rec) const {
    if (const SearchToken* t = ExtractToken(list, KindBuilding, &rec.buildingName, true)) {
        rec.buildingTooMany = t->tooMany;
        rec.buildingMatches = &t->matches;
    }
    if (const SearchToken* t = ExtractToken(list, KindPoi, &rec.poiName, true))
        rec.poiMatches = &t->matches;
}

void Extractors::ExtractHouseLevelUnitTokens(std::vector<int32_t>& list, InputRec& rec) const {
    std::string text, discarded;
    if (ExtractToken(list, KindHouse, &text, true))
        SplitHouseNumber(text, rec.streetNumberPrefix, rec.streetNumber1, rec.streetNumberSuffix1);
    // The second number of a range has no prefix field in the record, so its prefix goes into a
    // throwaway string.
    if (ExtractToken(list, KindSecondHouse, &text, true))
        SplitHouseNumber(text, discarded, rec.streetNumber2, rec.streetNumberSuffix2);
    if (ExtractToken(list, KindLotWord, nullptr, true))
        rec.hasLotWord = true;
    ExtractToken(list, KindLotNumber, &rec.lotNumber, true);
    if (const SearchToken* t = ExtractToken(list, KindFlatType, &text, true))
        rec.flatType = TypeWord(codes, CodeRecs::FlatTypes, *t, text);
    if (const SearchToken* t = ExtractToken(list, KindLevelType, &text, true))
        rec.levelType = TypeWord(codes, CodeRecs::LevelTypes, *t, text);
    ExtractToken(list, KindFlatNumber, &rec.flatNumber, true);
    // An ordinal level is used only when no plain level number was found. Its value comes from the
    // token's match and not from its text, so a match of 2 gives "2".
    if (!ExtractToken(list, KindLevelNumber, &rec.levelNumber, true))
        if (const SearchToken* t = ExtractToken(list, KindOrdinalLevel, nullptr, true))
            rec.levelNumber = t->matches.empty() ? std::string() : std::to_string(t->matches[0].first);
}

// Collects the run of combinations, from index on, that share their leading address-part tokens,
// so one search can serve them all. Combinations alike in that part must be neighbours, since the
// run ends at the first that differs.
void Extractors::GroupSimilarCombinations(std::vector<InputRec>& out, const InputRec& base,
                                          const std::vector<TokenCombination>& combinations, size_t& index,
                                          bool buildings) const {
    out.clear();
    if (index >= combinations.size())
        return;
    const TokenCombination& first = combinations[index];
    const size_t n = LeadingPartTokens(tokens, first, kLastAddressPartKind);
    size_t end = index + 1;
    while (end < combinations.size() && SameVector(first.tokens, combinations[end].tokens, n))
        ++end;
    for (size_t c = index; c < end; ++c) {
        InputRec copy = base;
        copy.orderFlags = combinations[c].orderFlags;
        copy.lastToken = combinations[c].lastToken;
        // The shared leading tokens are left out, because base is expected to hold what they say
        // already; only house, level, unit and building tokens are read for each combination.
        std::vector<int32_t> rest(combinations[c].tokens.begin() + static_cast<long>(n), combinations[c].tokens.end());
        ExtractHouseLevelUnitTokens(rest, copy);
        ExtractBuildingTokens(rest, copy);
        // A reading with neither a street number nor a lot number is dropped unless buildings are
        // wanted, so the output can be empty although the run was used up.
        if (buildings || copy.streetNumber1 != 0 || !copy.lotNumber.empty())
            out.push_back(std::move(copy));
    }
    // Leaves index on the last combination used, ready for the caller's own increment: a run of 3,
    // 4 and 5 sets it to 5, and the next step starts at 6.
    index = end - 1;
}
