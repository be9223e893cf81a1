// Order flags and drop rules of the readings of a free-text search.

#include "plugins/anz/search/OrderRules.h"

#include <cstdlib>

#include "plugins/anz/search/TokenKinds.h"

namespace {

// Where a part stands: 1-based number of its first word and of the word after
// it; both 0 when absent.
struct Pos {
    // Counting from 1 leaves 0 for absent. A present part starts at 1 or later and ends at 2 or
    // later, so comparing it with an absent part's 0 is unequal without a separate Has test.
    int first = 0;
    int end = 0;
    bool Has() const { return first > 0; }
};

// Compares the starts alone and is false when either part is absent. A negated call therefore does
// not mean that x comes after y.
bool Before(const Pos& x, const Pos& y) {
    return x.Has() && y.Has() && x.first < y.first;
}

// Whether a text begins with a non-zero number.
bool BeginsWithNonZeroNumber(const std::string& text) {
    // strtol stops at the first character that is no digit, so 12A counts as a number, while B, A5
    // and 0 do not.
    return std::strtol(text.c_str(), nullptr, 10) != 0;
}

bool IsNumberKind(int kind) {
    return kind == KindPostalNumber || kind == KindHouse || kind == KindSecondHouse || kind == KindLotNumber ||
           kind == KindLevelNumber || kind == KindFlatNumber;
}

}  // namespace

// Number tokens are joined without blanks, so the words 12 and A give 12A, while name tokens keep
// their word breaks. Word indexes outside the line are skipped, and a token with none inside gives
// empty text.
std::string ComposeTokenWord(const SearchWords& words, const SearchToken& token) {
    std::string text;
    const bool joined = IsNumberKind(token.kind);
    for (int w = token.firstWord; w < token.End() && w < static_cast<int>(words.words.size()); ++w) {
        if (w < 0)
            continue;
        // An apostrophe typed inside a name stays (O'CONNELL, as stored);
        // other separators become one blank.
        if (!text.empty() && !joined)
            text.push_back(words.separators[static_cast<size_t>(w)] == "'" ? '\'' : ' ');
        text += words.words[static_cast<size_t>(w)];
    }
    return text;
}

// Works in three steps: notes where each part stands, sets the order flags from those positions,
// then tests the drop rules. Returns 0 to keep the reading, or the number of the first rule
// broken, from 1 to 25. The flags are filled in before the rules, so they are set for dropped
// readings too. If two tokens fill the same part, the later one's position counts.
int OrderFlagsOf(const SearchWords& words, const std::vector<SearchToken>& tokens,
                 const TokenCombination& combination, const OrderContext& context, uint32_t& flags,
                 int32_t& lastToken) {
    const int n = static_cast<int>(words.words.size());
    Pos state, postcode, town, locality, lobby, region, street, type, suffix, postalType, poi, building,
        postalNumber, house, second, lotWord, lotNumber, levelType, levelNumber, flatNumber, flatType;
    bool localitySeen = false, foundByWords = false, shortBeginning = false, postalNoNumber = false;
    bool shortStreetBeginning = false, lotNotPlain = false, floorWord = false, levelNotNumeric = false;
    bool flatNotNumeric = false, ordinalLevel = false, secondarySeen = false;
    // Starts from the combination's own value and is replaced below when a token reaches the last
    // word of the line.
    lastToken = combination.lastToken;

    for (int32_t index : combination.tokens) {
        if (index < 0 || static_cast<size_t>(index) >= tokens.size())
            continue;
        const SearchToken& t = tokens[static_cast<size_t>(index)];
        // Shifts to counting from 1: a token with firstWord 2 and wordCount 2 becomes first 3, end
        // 5. The end equals the first of a part that follows directly, which the rules below use
        // to test adjacency.
        const Pos at{t.firstWord + 1, t.firstWord + 1 + t.wordCount};
        if (t.End() == n)
            lastToken = index;
        // The token's words are joined only for the kinds that test their
        // length: a line has many readings of the same tokens.
        auto textSize = [&] { return ComposeTokenWord(words, t).size(); };
        static const std::string kNoWord;
        const std::string& firstWord =
            t.firstWord >= 0 && t.firstWord < n ? words.words[static_cast<size_t>(t.firstWord)] : kNoWord;
        // Only the first match is consulted, for the postal type and floor word questions.
        const int match = t.matches.empty() ? 0 : t.matches[0].first;
        switch (t.kind) {
            case KindState: state = at; localitySeen = true; break;
            case KindPostcode: postcode = at; localitySeen = true; break;
            case KindTown:
            case KindTownBeginning:
            case KindTownAny:
                town = at;
                localitySeen = true;
                foundByWords = foundByWords || t.kind == KindTownAny;
                // The kind is tested first, so the text is composed only for beginnings.
                // Beginnings of one or two characters are remembered for rule 11.
                shortBeginning = shortBeginning || (t.kind == KindTownBeginning && textSize() <= 2);
                break;
            case KindLocality:
            case KindLocalityBeginning:
            case KindLocalityByWord:
                locality = at;
                localitySeen = true;
                foundByWords = foundByWords || t.kind == KindLocalityByWord;
                shortBeginning = shortBeginning || (t.kind == KindLocalityBeginning && textSize() <= 2);
                break;
            case KindLobby:
            case KindLobbyBeginning:
                lobby = at;
                localitySeen = true;
                shortBeginning = shortBeginning || (t.kind == KindLobbyBeginning && textSize() <= 2);
                break;
            case KindRegion: region = at; break;
            case KindStreet:
            case KindStreetBeginning:
                street = at;
                shortStreetBeginning = t.kind == KindStreetBeginning && textSize() <= 3;
                break;
            case KindStreetType: type = at; break;
            case KindStreetSuffix: suffix = at; break;
            case KindPostalType:
                postalType = at;
                // An unset callback counts as no, so the rule that depends on it never applies.
                postalNoNumber = context.postalTypeTakesNoNumber && context.postalTypeTakesNoNumber(match);
                break;
            case KindPoi: poi = at; break;
            case KindBuilding: building = at; break;
            case KindPostalNumber: postalNumber = at; break;
            case KindHouse: house = at; break;
            case KindSecondHouse: second = at; break;
            case KindLotWord: lotWord = at; break;
            case KindLotNumber:
                lotNumber = at;
                // Plain means one word starting with a non-zero number: 7 is plain, B and 7 B are
                // not.
                lotNotPlain = !BeginsWithNonZeroNumber(firstWord) || t.wordCount >= 2;
                break;
            case KindLevelType:
                levelType = at;
                secondarySeen = true;
                floorWord = context.isFloorWord && context.isFloorWord(match);
                break;
            case KindLevelNumber:
            case KindOrdinalLevel:
                levelNumber = at;
                secondarySeen = true;
                // Judged by the first word: FIRST is not numeric, but 1ST is, as its first word is
                // 1.
                levelNotNumeric = !BeginsWithNonZeroNumber(firstWord);
                ordinalLevel = t.kind == KindOrdinalLevel;
                break;
            case KindFlatNumber:
                flatNumber = at;
                secondarySeen = true;
                flatNotNumeric = !BeginsWithNonZeroNumber(firstWord);
                break;
            case KindFlatType: flatType = at; secondarySeen = true; break;
            default: break;
        }
    }

    // Bare numbers have no type word to show what they are, so their place in the line has to
    // justify them in the flags and rules below.
    const bool bareFlat = flatNumber.Has() && !flatType.Has();
    const bool bareLevel = levelNumber.Has() && !levelType.Has();
    const bool loneLevelType = levelType.Has() && !levelNumber.Has();
    const bool bareLot = lotNumber.Has() && !lotWord.Has();
    const Pos houseOrLot = house.Has() ? house : lotNumber;

    flags = 0;
    // The lobby is not compared with the street, because rule 1 drops readings that hold both.
    if (Before(locality, street) || Before(town, street) || Before(locality, postalNumber) ||
        Before(town, postalNumber) || Before(lobby, postalNumber) || Before(locality, postalType) ||
        Before(town, postalType) || Before(lobby, postalType))
        flags |= OrderLocalityFirst;
    if (street.Has() && localitySeen && !type.Has())
        flags |= OrderStreetWithoutType;
    // The suffix is expected right after the type or, without one, right after the street.
    if (suffix.Has() && street.Has() && suffix.first != (type.Has() ? type.end : street.end))
        flags |= OrderSuffixApart;
    // Both starts are tried, and an absent one never counts as before anything.
    for (const Pos& start : {house, lotNumber})
        if ((bareFlat && Before(start, flatNumber)) || (loneLevelType && Before(start, levelType)) ||
            (bareLevel && Before(start, levelNumber)))
            flags |= OrderBareAfterHouse;
    if (Before(street, houseOrLot))
        flags |= OrderStreetFirst;
    if (!house.Has() && ((bareFlat && Before(street, flatNumber)) || (bareLevel && Before(street, levelNumber)) ||
                         (bareLot && Before(street, lotNumber))))
        flags |= OrderBareAfterStreet;
    auto absentOrAfterStreet = [&](const Pos& p) { return !p.Has() || Before(street, p); };
    // The full pattern of unit, house and street. In "UNIT 5 12 SMITH ST" the flat number is 2 to
    // 3, the house 3 to 4 and the street starts at 4, so the house touches the street and the flat
    // comes before it. With a range it is the second number that touches the street.
    if (house.Has() && street.Has() && (flatNumber.Has() || levelType.Has()) &&
        (!levelNumber.Has() || levelType.Has()) && (house.end == street.first || second.end == street.first) &&
        (!levelType.Has() || Before(levelType, house)) && (!flatNumber.Has() || Before(flatNumber, house)) &&
        !lotNumber.Has() && absentOrAfterStreet(state) && absentOrAfterStreet(town) &&
        absentOrAfterStreet(postcode) && absentOrAfterStreet(locality))
        flags |= OrderUnitHouseStreet;
    // second.first counts from 1, so minus 1 it indexes the separator typed before the range end.
    // 12/14 gets the flag, 12-14 does not.
    if (second.Has() && words.separators[static_cast<size_t>(second.first - 1)].find('-') == std::string::npos)
        flags |= OrderRangeNoHyphen;

    const bool bareNumber = bareFlat || bareLevel || bareLot;
    // Postal delivery and lobby parts cannot share a reading with parts of a street address. As
    // the first rule, it spares the later ones that mix.
    if ((postalNumber.Has() || postalType.Has() || lobby.Has()) &&
        (levelType.Has() || levelNumber.Has() || flatType.Has() || flatNumber.Has() || street.Has() ||
         type.Has() || suffix.Has() || house.Has() || lotNumber.Has() || poi.Has() || building.Has()))
        return 1;
    if (type.Has() && type.first != street.end)
        return 2;
    // The suffix may touch the street or its type on either side, but not stand elsewhere.
    if (suffix.Has() && !(suffix.end == street.first || suffix.end == type.first || suffix.first == street.end ||
                          suffix.first == type.end))
        return 3;
    if (postalNoNumber && postalNumber.Has())
        return 4;
    if (house.Has() && !street.Has())
        return 5;
    // A flat type must come directly before its number: UNIT 5 passes, 5 UNIT does not.
    if (flatType.Has() && flatNumber.Has() && flatType.end != flatNumber.first)
        return 6;
    // Ordinals stand before the type and plain numbers after it, so 1ST FLOOR and LEVEL 3 pass.
    // LEVEL TWENTIETH fails: the ordinal ends at 3 and the type starts at 1.
    if (levelType.Has() && levelNumber.Has() &&
        (ordinalLevel ? levelNumber.end != levelType.first : levelType.end != levelNumber.first))
        return 7;
    // A level like B with no type word is believable only when it leads up to the house number:
    // directly, as in B 12, or with a flat number between, with or without its flat type.
    if (!levelType.Has() && levelNumber.Has() && levelNotNumeric &&
        !(levelNumber.end == house.first ||
          (flatNumber.Has() && flatNumber.end == house.first && levelNumber.end == flatType.first) ||
          (!flatType.Has() && flatNumber.Has() && flatNumber.end == house.first &&
           levelNumber.end == flatNumber.first)))
        return 8;
    if (!levelType.Has() && levelNotNumeric && Before(street, levelNumber))
        return 9;
    // Like rule 8, but for flats: the untyped letter must touch the house, or be parted from it
    // just by a level with or without a type, and must not come after the street.
    if (!flatType.Has() && flatNumber.Has() && flatNotNumeric) {
        const bool beforeHouse =
            flatNumber.end == house.first ||
            (flatNumber.end == levelType.first && levelNumber.Has() && levelNumber.end == house.first) ||
            (flatNumber.end == levelNumber.first && !levelType.Has() && levelNumber.end == house.first);
        if (!(beforeHouse && !Before(street, flatNumber)))
            return 10;
    }
    // Names found by an inner word or by one or two letters are too weak to carry a reading in
    // which the locality comes first.
    if ((flags & OrderLocalityFirst) && (foundByWords || shortBeginning))
        return 11;
    if (second.Has() && house.end != second.first)
        return 12;
    if (flatType.Has() && !flatNumber.Has())
        return 13;
    // With the level lacking a number, the loose flat number is more likely the floor's own, so
    // this reading is given up.
    if (floorWord && !levelNumber.Has() && !flatType.Has() && flatNumber.Has())
        return 14;
    // An absent lot number has first 0, so a lot word without a number is dropped here as well.
    // Rule 17 drops a postal number without a type in the same way.
    if (lotWord.Has() && lotWord.end != lotNumber.first)
        return 15;
    // Without the word LOT only a plain number may be a lot; 7 B or B needs it.
    if (lotNumber.Has() && lotNotPlain && !lotWord.Has())
        return 16;
    if (postalNumber.Has() && postalType.end != postalNumber.first)
        return 17;
    // A street beginning of up to three characters is not enough to put the street first when the
    // line also holds an untyped number.
    if (shortStreetBeginning && bareNumber && (flags & OrderStreetFirst))
        return 18;
    // Drops the order building, street, bare number.
    if (building.Has() && bareNumber && Before(building, street) &&
        (Before(street, flatNumber) || Before(street, levelNumber) || Before(street, lotNumber)))
        return 19;
    auto buildingAheadOf = [&](const Pos& p) {
        return p.Has() && building.first < p.first &&
               (Before(p, flatNumber) || Before(p, levelNumber) || Before(p, lotNumber));
    };
    if (buildingAheadOf(locality) || buildingAheadOf(state))
        return 20;
    if (buildingAheadOf(town) || buildingAheadOf(postcode))
        return 21;
    if (poi.Has() && (street.Has() || house.Has() || lotNumber.Has() || secondarySeen || building.Has()))
        return 22;
    // n + 1 is the end of a part that closes the line. Of five words, a region at 4 ends at 5,
    // which is not 6, but it stays when a postcode runs from 5 to 6.
    if (region.Has() && region.end != n + 1 &&
        !(postcode.Has() && postcode.end == n + 1 && region.end == postcode.first))
        return 23;
    // A region must directly follow the town, locality or lobby it belongs to; with none of them
    // present it is dropped.
    if (region.Has() && region.first != town.end && region.first != locality.end && region.first != lobby.end)
        return 24;
    if (lobby.Has() && locality.Has())
        return 25;
    return 0;
}

// Drops the rule breakers in place and keeps the order of the rest. If the second of three fails,
// the third is swapped into slot 1 and the list is cut to two.
void ScoreOrders(const SearchWords& words, const std::vector<SearchToken>& tokens,
                 std::vector<TokenCombination>& combinations, const OrderContext& context) {
    size_t kept = 0;
    for (size_t c = 0; c < combinations.size(); ++c) {
        uint32_t flags = 0;
        int32_t last = 0;
        if (OrderFlagsOf(words, tokens, combinations[c], context, flags, last) != 0)
            continue;
        // Stored before the swap, so that they go with the reading to its new slot.
        combinations[c].orderFlags = flags;
        combinations[c].lastToken = last;
        if (kept != c)
            combinations[kept].Swap(combinations[c]);
        ++kept;
    }
    // Cuts off the tail, where the swaps have left the dropped readings.
    combinations.resize(kept);
}
