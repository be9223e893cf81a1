// The free-text search: the road of one search and the return of its results.

#include "plugins/anz/search/AnzSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/ByteOrder.h"
#include "common/text/TextUtil.h"
#include "common/text/UnicodeTables.h"
#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/UnitLevelKey.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/PercentScores.h"
#include "plugins/anz/search/TokenKinds.h"
#include "plugins/anz/search/WordTables.h"
#include "plugins/anz/validate/NzWords.h"

namespace {

// Low penalty bits that FindByBuildingName masks out when it ranks two fits. A hit that carries
// one of them is also never folded into an earlier hit.
constexpr uint64_t kMarkers = 0xE;

// Whether a record fits the region of a reading: no region typed, or the
// record's town is one of the region's towns.
bool InTypedRegion(const PafRec& record, const InputRec& rec) {
    // The record's town is read from Locality.State, the same field that FindStreetsAndHouses
    // compares with the typed city.
    return rec.region.empty() || IsTownInRegion(record.Locality.State, rec.region.c_str());
}

bool Has(uint64_t bits, int n) {
    return (bits & PenaltyBit(n)) != 0;
}

// A monotonic clock, so a change of the system time during a search can neither use up the time
// limit nor extend it.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The found-token indexes of a reading whose kind is above 17, ascending.
std::vector<int32_t> UnitLevelGroupKey(const TokenCombination& c, const std::vector<SearchToken>& tokens) {
    // The key holds token indexes and not their text, so two readings share a key only when they
    // use the very same found tokens for these parts.
    std::vector<int32_t> key;
    for (int32_t t : c.tokens)
        if (tokens[static_cast<size_t>(t)].kind > 17)
            key.push_back(t);
    // Sorting makes the key independent of token order: indexes 5, 2 and 2, 5 both give 2, 5.
    std::sort(key.begin(), key.end());
    return key;
}

}  // namespace

AnzSearch::AnzSearch(PafDb& db, const FindPafOptions& options, void* listObject, StanRtWrapper& stanRt, bool nz)
    : db(db), options(options), listObject(listObject), stanRt(stanRt), nz(nz), clock(SteadySeconds) {}

// A limit of zero or below means no limit. Otherwise the time counts from `started`, which
// BeginAddressSearch_ sets, so the answer has meaning only after that call.
bool AnzSearch::TimeUp() const {
    return options.iTimeLimit > 0 && clock() - started >= options.iTimeLimit;
}

// Orders by locality, group and point number and then by penalty. Duplicates thus become
// neighbours with the lowest penalty in front, which is the one std::unique keeps in
// BeginAddressSearch_.
bool AnzSearch::CompareRecnosAndScore(const SearchResult& a, const SearchResult& b) {
    const auto key = [](const SearchResult& r) {
        return std::make_tuple(static_cast<int>(r.rec.Locality.LocalityRecno), static_cast<int>(r.rec.Group.GroupRecno),
                               static_cast<int>(r.rec.Point.PointRecno));
    };
    if (key(a) != key(b))
        return key(a) < key(b);
    return a.penalty < b.penalty;
}

// Must test the same three numbers that CompareRecnosAndScore sorts by. If the two drifted apart,
// equal records would no longer be adjacent and some duplicates would survive.
bool AnzSearch::SameRecnos(const SearchResult& a, const SearchResult& b) {
    return a.rec.Locality.LocalityRecno == b.rec.Locality.LocalityRecno &&
           a.rec.Group.GroupRecno == b.rec.Group.GroupRecno && a.rec.Point.PointRecno == b.rec.Point.PointRecno;
}

// Runs the whole search and leaves the sorted hits in `results`, from which GetNextAddressSearch_
// hands them out one by one. Returns 0 also when nothing was found; any other value is an error
// code, in some cases with text in `error`.
int AnzSearch::BeginAddressSearch_(const char* input, std::string& error) {
    error.clear();
    started = clock();
    GeocodeDefsToBuffers(geocodeBuffers, options.vGeographicalCodes, options.iGifCommonMinimumPercent);
    // All state of the previous search is dropped before the first check that can fail, so a
    // failed start leaves no old hits to be fetched. `geocodesFilled` has to fall together with
    // `results`, because it vouches for the geocodes stored in those entries.
    results.clear();
    foundTokens.clear();
    combinations.clear();
    nextResult = 0;
    listDeeper = false;
    geocodesFilled = false;
    // A null input is searched as an empty line.
    std::string text = input ? input : "";
    if (options.iFormatOptions & FormatOptions::Utf8)
        Utf8RemoveAccentsMe(text);
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    // Built from the database's code tables on the first search and kept for later ones. It has to
    // come after the IsOpen check, since it reads those tables.
    if (typeLists.Empty())
        typeLists.Build(db.Codes());
    if (int rc = SetResultPriorities(options.sResultPriority, geocodeBuffers, priorities, error))
        return rc;
    SplitIntoWords(text, words);
    if (int rc = LookForTokens(db, words, typeLists, options.vPointsOfInterest, nz, foundTokens, &localityWords))
        return rc;

    CombinationBounds bounds;
    bounds.maxCombinations = maxCombinations;
    // Lets the combining step stop itself on the time limit, since the number of readings can grow
    // quickly with the number of tokens.
    bounds.timeUp = [this] { return TimeUp(); };
    // Both ways of giving up return the same timeout code and differ only in the error text. The
    // partial list of readings is emptied, so no half-built set stays behind.
    switch (PutFoundTokensTogether(words.words, foundTokens, AnzGroupOfKind, combinations, bounds)) {
        case CombineTooMany:
            combinations.clear();
            error = "more than " + std::to_string(maxCombinations) + " readings of the line";
            return ERR_PAF_SEARCH_TIMED_OUT;
        case CombineTimeUp:
            combinations.clear();
            error = "the time limit ran out while reading the line";
            return ERR_PAF_SEARCH_TIMED_OUT;
        default: break;
    }
    OrderContext context;
    context.postalTypeTakesNoNumber = [](int row) {
        // Table rows are counted from 1, so row 1 is element 0 of kSearchPostalTypes. A row
        // outside the table answers false.
        return row >= 1 && row <= TableRows(kSearchPostalTypes) && kSearchPostalTypes[row - 1].numberUsage == 0;
    };
    const CodeRecs& codes = db.Codes();
    context.isFloorWord = [&codes](int index) {
        // Index 0 stands for no level type and is refused before the code table is asked.
        return index > 0 && IsFloorWord(codes.Abbreviated(CodeRecs::LevelTypes, static_cast<unsigned>(index)));
    };
    ScoreOrders(words, foundTokens, combinations, context);
    SortTokenCombinations(foundTokens, combinations, kLastAddressPartKind);

    // Both finders append to `results`, so one address may arrive from each of them. The sort and
    // unique steps below fold such pairs.
    int rc = FindByUnitOrLevel();
    if (rc == 0)
        rc = FindAddresses();
    // A timeout gives no partial answer: the hits gathered so far are thrown away.
    if (rc == ERR_PAF_SEARCH_TIMED_OUT) {
        results.clear();
        error = "the time limit ran out while finding addresses";
    }
    if (rc)
        return rc;

    // Has to run before the sort, because it may also change the penalties, and
    // CompareRecnosAndScore uses these to decide which duplicate stays.
    AssignPercentScores();
    std::sort(results.begin(), results.end(), CompareRecnosAndScore);
    results.erase(std::unique(results.begin(), results.end(), SameRecnos), results.end());
    // Runs after the duplicates are gone, so geocodes are looked up once for each remaining
    // address, and before the final sort, whose comparison reads the distances and geocodes filled
    // in here.
    if ((rc = PopulateInfoForPriorities()) != 0)
        return rc;
    // The stable sorts keep hits that compare equal in the record number order made above, so the
    // same search lists them in the same order.
    if (priorities.empty())
        std::stable_sort(results.begin(), results.end());
    else
        std::stable_sort(results.begin(), results.end(),
                         [this](const SearchResult& a, const SearchResult& b) { return CompareResultsFunction(a, b); });
    // A single hit that is not yet a full address, such as a street, makes GetNextAddressSearch_
    // list what lies below it instead of returning the hit itself.
    if (options.bListDeeperIfOnly1Found && results.size() == 1 && !results[0].rec.Point.FinalAddressFlag)
        listDeeper = true;
    return 0;
}

// Gathers the readings that agree on their unit and level tokens into one list and looks each list
// up once. If either index is not open it finds nothing and reports no error, which leaves the
// work to FindAddresses.
int AnzSearch::FindByUnitOrLevel() {
    if (!db.UnitNumIndex().IsOpen() || !db.LevelIndex().IsOpen())
        return 0;
    Extractors extract(words, foundTokens, db.Codes(), nz);
    std::vector<bool> grouped(combinations.size(), false);
    for (size_t c = 0; c < combinations.size(); ++c) {
        // `grouped` marks readings that an earlier list has already taken, so none is looked up
        // twice.
        if (grouped[c] || !(combinations[c].orderFlags & OrderUnitHouseStreet))
            continue;
        const std::vector<int32_t> key = UnitLevelGroupKey(combinations[c], foundTokens);
        std::vector<InputRec> list;
        // Starting at `c` itself makes that reading list[0], the entry from which
        // FindByUnitOrLevel_ takes the number, unit and level.
        for (size_t m = c; m < combinations.size(); ++m) {
            if (grouped[m] || !(combinations[m].orderFlags & OrderUnitHouseStreet) ||
                UnitLevelGroupKey(combinations[m], foundTokens) != key)
                continue;
            grouped[m] = true;
            InputRec rec;
            // The extractors take tokens out of the list they are given. They work on a copy
            // because FindAddresses later goes through the same combinations in full.
            std::vector<int32_t> tokens = combinations[m].tokens;
            rec.orderFlags = combinations[m].orderFlags;
            rec.lastToken = combinations[m].lastToken;
            // Only the first reading gets its house, level and unit fields filled. The others
            // serve for their street and locality parts alone.
            if (m == c)
                extract.ExtractHouseLevelUnitTokens(tokens, rec);
            extract.ExtractStreetTokens(tokens, rec);
            extract.ExtractLocalityTokens(tokens, rec);
            list.push_back(std::move(rec));
        }
        if (int rc = FindByUnitOrLevel_(list))
            return rc;
    }
    return 0;
}

// Looks up the shared number, unit and level of a list in the level or unit index, then checks
// each point found against every reading's street and locality. It needs a house number, a street
// name and at least a unit number or some level part; without these it returns 0 and adds nothing.
int AnzSearch::FindByUnitOrLevel_(const std::vector<InputRec>& list) {
    if (list.empty())
        return 0;
    const InputRec& r = list[0];
    if (r.streetNumber1 == 0 || r.streetName.empty() ||
        (r.flatNumber.empty() && r.levelType.empty() && r.levelNumber.empty()))
        return 0;
    const bool level = !r.levelType.empty() || !r.levelNumber.empty();
    PlaceFinders places(db, options.aiAllowedDifferences, nz);
    const PointComparisons compare(options.bListSuffixesSeparate, nz);
    // Passes 0 and 1 use the level index, passes 2 and 3 the unit index, and the odd pass looks up
    // the second house number. For unit 5 at 10-12, pass 2 searches under 10 and pass 3 under 12.
    // A typed level selects the level index even when a unit was typed too.
    for (int pass = level ? 0 : 2; pass <= (level ? 1 : 3); ++pass) {
        const bool second = pass == 1 || pass == 3;
        if (second && r.streetNumber2 == 0)
            continue;
        DbIndex& index = level ? db.LevelIndex() : db.UnitNumIndex();
        // A level without a number is looked up by its type.
        const std::string number = level ? (r.levelNumber.empty() ? r.levelType : r.levelNumber) : r.flatNumber;
        unsigned char key[7], found[7], value[4] = {};
        MakeUnitLevelKey(key, number.c_str(), static_cast<unsigned long>(second ? r.streetNumber2 : r.streetNumber1),
                         r.streetName.c_str());
        const bool shortName = r.streetName.size() == 1;
        // For a street name of one letter the last key byte is left out of the comparison. An
        // exact find could then miss, so the search starts at the next key in order and the loop
        // checks the six leading bytes.
        const size_t compared = shortName ? 6 : 7;
        std::memcpy(found, key, sizeof key);
        int64_t position = 0;
        int rc = index.Find(found, value, position, shortName ? DbIndex::find_next : DbIndex::find_exact);
        if (rc == DBINDEX_NOT_FOUND)
            continue;
        if (rc)
            return rc;
        // Entries with equal keys lie side by side, so the walk goes on until the key changes or
        // the index gives an error or its end.
        while (rc == 0 && std::memcmp(found, key, compared) == 0) {
            PafRec record;
            const long point = static_cast<long>(ReadLittleEndian32(value));
            if ((rc = db.ReadFullRec(point, record)) != 0)
                return rc;
            // The next entry is fetched before this record is judged, so that each `continue`
            // below already stands on the following entry. Moved to the end of the loop, a
            // rejected record would be read again without end. `value` is overwritten here, which
            // is why `point` was taken first.
            rc = index.FindByPos(++position, found, value);
            const PointRec& p = record.Point;
            // A building numbered 10-12 can be indexed under both numbers, so the second pass
            // skips points that are already among the results.
            if (second && std::any_of(results.begin(), results.end(), [&](const SearchResult& s) {
                    return s.rec.Point.PointRecno == p.PointRecno;
                }))
                continue;
            uint64_t bits = 0;
            const unsigned long long n1 = static_cast<unsigned long long>(r.streetNumber1);
            const unsigned long long n2 = static_cast<unsigned long long>(r.streetNumber2);
            // The typed first number may match either end of the record's range. Typed 10-12
            // against 10-12 costs nothing; 10 or 12 alone against 10-12 costs bit 7; 14 alone is
            // rejected.
            if (n1 == p.StreetNumber1) {
                if (n2 != p.StreetNumber2)
                    bits |= PenaltyBit(7);
            } else if (n1 == p.StreetNumber2 || (n2 != 0 && (n2 == p.StreetNumber1 || n2 == p.StreetNumber2))) {
                bits |= PenaltyBit(7);
            } else {
                continue;
            }
            const uint64_t s = compare.CompareHouseSuffixes(p, r);
            // A difference in suffix is only a penalty when the user typed neither a first suffix
            // nor a prefix. Once one was typed, the difference rejects the point.
            if (s != 0 && (!r.streetNumberSuffix1.empty() || !r.streetNumberPrefix.empty()))
                continue;
            bits |= s;
            // The unit number has to be equal, while a differing unit type only adds a penalty.
            if (!r.flatNumber.empty() && r.flatNumber != p.FlatNumber)
                continue;
            if (!r.flatType.empty())
                bits |= UnitTypeDifferenceBit(r.flatType, p.FlatType, nz);
            // With a level number typed, the number must be equal and a different level type costs
            // bit 8, unless both types are words for a floor. With only a type typed, the type
            // itself must be equal.
            if (!r.levelNumber.empty()) {
                if (r.levelNumber != p.LevelNumber)
                    continue;
                if (!r.levelType.empty() && r.levelType != p.Level && !(IsFloorWord(r.levelType) && IsFloorWord(p.Level)))
                    bits |= PenaltyBit(8);
            } else if (!r.levelType.empty() && r.levelType != p.Level) {
                continue;
            }
            // Starts at the reject value, so that it still holds this value if no reading of the
            // list fits.
            uint64_t best = kRejectMask;
            for (const InputRec& i : list) {
                if (!InTypedRegion(record, i))
                    continue;
                const uint64_t c = places.CompareStreets(record, i);
                if (c == kRejectMask)
                    continue;
                // Each reading of the group has its own locality parts.
                if (!i.locality.empty() || i.postcode != 0 || !i.city.empty()) {
                    const uint64_t l = places.CompareLocality(record, i);
                    // Penalties are compared as plain numbers, so the reading with the lowest one
                    // decides for this point.
                    if (l != kRejectMask && (c | l) < best)
                        best = c | l;
                } else if (c < best) {
                    best = c;
                }
            }
            if (best == kRejectMask)
                continue;
            // The point was matched down to its unit or level, so a lone hit of this kind does not
            // switch on the deeper listing.
            record.Point.FinalAddressFlag = true;
            results.emplace_back(record, best | bits);
        }
        // Running off the end of the index is the normal end of the walk and not an error.
        if (rc != 0 && rc != DBINDEX_NOT_FOUND)
            return rc;
    }
    return 0;
}

// Takes each reading through the same stages: locality first, then street, then building, point of
// interest, postal box or house. `r` holds the candidates that each stage narrows or replaces, and
// `t` the tokens not yet used. A reading with tokens left over at the end adds nothing.
int AnzSearch::FindAddresses() {
    Extractors extract(words, foundTokens, db.Codes(), nz);
    PlaceFinders places(db, options.aiAllowedDifferences, nz);
    HouseFinders houses(db, options.bListSuffixesSeparate, nz);
    std::vector<SearchResult> r;
    std::vector<InputRec> group;
    for (size_t index = 0; index < combinations.size(); ++index) {
        // The time limit is checked once per reading, so a single slow reading can run past it.
        if (TimeUp())
            return ERR_PAF_SEARCH_TIMED_OUT;
        const TokenCombination& c = combinations[index];
        if (c.tokens.empty())
            continue;
        r.clear();
        InputRec rec;
        std::vector<int32_t> t = c.tokens;
        rec.orderFlags = c.orderFlags;
        rec.lastToken = c.lastToken;
        extract.ExtractLocalityTokens(t, rec);
        bool localityGiven = false;
        int rc = 0;
        // With `nz` set, the locality, city, lobby and postcode readers all run in turn on the
        // same list. Otherwise the postcode is looked up only if no locality was typed.
        if (nz) {
            if (!rec.locality.empty() && (rc = places.ReadLocalities(r, rec)) != 0)
                return rc;
            if (!rec.city.empty() && (rc = places.ReadCities(r, rec)) != 0)
                return rc;
            if (!rec.lobby.empty() && (rc = places.ReadLobbies(r, rec)) != 0)
                return rc;
            if (rec.postcode != 0 && (rc = places.ReadByPostcode(r, rec)) != 0)
                return rc;
            localityGiven = !rec.locality.empty() || !rec.city.empty() || !rec.lobby.empty() || rec.postcode != 0;
        } else if (!rec.locality.empty()) {
            if ((rc = places.ReadLocalities(r, rec)) != 0)
                return rc;
            localityGiven = true;
        } else if (rec.postcode != 0) {
            if ((rc = places.ReadByPostcode(r, rec)) != 0)
                return rc;
            localityGiven = true;
        }
        // A typed locality that matched nothing ends this reading. Going on with an empty `r`
        // would look to the street stage like a search without any locality, and streets from
        // everywhere would come back.
        if (localityGiven && r.empty())
            continue;
        if (options.bSearchBorderLocalities && (rc = places.AddBorderLocalities(r, rec)) != 0)
            return rc;
        extract.ExtractStreetTokens(t, rec);
        extract.ExtractBuildingTokens(t, rec);
        // Set when the street name has too many matches and there is no usable locality list to
        // narrow it. The street is then read together with the houses in FindStreetsAndHouses.
        bool deferred = false;
        if (!rec.streetName.empty()) {
            if (!r.empty() && !rec.localityTooMany)
                rc = rec.streetTooMany ? places.FindStreetsInLocalities(r, rec)
                                       : places.IntersectLocalitiesAndStreets(r, rec);
            else if (rec.streetTooMany)
                deferred = true;
            else
                rc = places.ReadStreets(r, rec);
            if (rc)
                return rc;
        }
        if (!rec.buildingName.empty()) {
            extract.GroupSimilarCombinations(group, rec, combinations, index, true);
            if ((rc = FindByBuildingName(r, rec, group)) != 0)
                return rc;
            // The remaining number, unit and level parts were judged through `group`, so they
            // count as used in the leftover check below.
            t.clear();
        } else if (!rec.poiName.empty()) {
            if ((rc = FindByPointOfInterest(r, rec)) != 0)
                return rc;
        } else if (rec.streetName.empty()) {
            std::string number;
            // Looks without taking the token, while the next call removes it. `hasType` thus stays
            // true for a postal word whose table row gives no abbreviation.
            const bool hasType = extract.ExtractToken(t, KindPostalType, nullptr, false) != nullptr;
            if (const SearchToken* type = extract.ExtractToken(t, KindPostalType, nullptr, true))
                if (!type->matches.empty() && type->matches[0].first >= 1 &&
                    type->matches[0].first <= TableRows(kSearchPostalTypes))
                    rec.postalType = kSearchPostalTypes[type->matches[0].first - 1].Abbr();
            const bool hasNumber = extract.ExtractToken(t, KindPostalNumber, &number, true) != nullptr;
            if (hasNumber)
                SplitPostalNumber(number, rec.postalNumberPrefix, rec.postalNumber, rec.postalNumberSuffix);
            // With a locality known, a number finds boxes, a type alone finds boxes of that type,
            // and neither leaves the localities themselves as the result. A number token whose
            // numeric part comes out as 0 matches nothing.
            if (localityGiven) {
                if (hasNumber) {
                    if (rec.postalNumber != 0)
                        rc = houses.FindPoboxesInLocalities(r, rec);
                    else
                        r.clear();
                } else if (!rec.postalType.empty()) {
                    rc = houses.FindPoboxTypesInLocalities(r, rec);
                }
            } else if (nz && hasType) {
                rc = houses.FindPoboxesWithoutLocality(r, rec);
            }
            if (rc)
                return rc;
        } else if (!t.empty()) {
            extract.GroupSimilarCombinations(group, rec, combinations, index, false);
            // A deferred street has no candidates in `r` yet, so its houses cannot be searched
            // there. An empty group then means that there is nothing to look for.
            if (!deferred)
                rc = houses.FindHousesInStreets(r, group);
            else if (!group.empty())
                rc = FindStreetsAndHouses(r, rec, group);
            if (rc)
                return rc;
            t.clear();
        } else if (deferred) {
            // Only the street was typed. The empty group makes FindStreetsAndHouses return the
            // streets themselves.
            group.clear();
            if ((rc = FindStreetsAndHouses(r, rec, group)) != 0)
                return rc;
        }
        // Unused tokens mean that this reading does not explain the whole line, so its candidates
        // are dropped.
        if (!t.empty())
            continue;
        for (SearchResult& result : r) {
            if (!InTypedRegion(result.rec, rec))
                continue;
            // Marks hits whose reading puts the locality first, which ranks them below the same
            // hit found without this bit.
            if (rec.orderFlags & OrderLocalityFirst)
                result.penalty |= PenaltyBit(51);
            results.push_back(std::move(result));
        }
    }
    return 0;
}

// Reads the streets straight from the street index and tests type, locality and houses one street
// at a time, so that a very common name need not be held as a list first. The earlier content of
// `r` is discarded.
int AnzSearch::FindStreetsAndHouses(std::vector<SearchResult>& r, const InputRec& rec,
                                    const std::vector<InputRec>& group) {
    r.clear();
    const bool localityInfo = !rec.locality.empty() || !rec.state.empty() || !rec.city.empty() || rec.postcode != 0;
    long highest = 0;
    bool lotTyped = false, numberTyped = false, secondaryTyped = false;
    HouseFinders houses(db, options.bListSuffixesSeparate, nz);
    PlaceFinders places(db, options.aiAllowedDifferences, nz);
    for (const InputRec& i : group) {
        // The highest number typed in the group is handed to the house search together with the
        // readings.
        highest = std::max<long>(highest, std::max(i.streetNumber1, i.streetNumber2));
        lotTyped = lotTyped || i.hasLotWord;
        numberTyped = numberTyped || i.streetNumber1 != 0 || !i.lotNumber.empty();
        secondaryTyped = secondaryTyped || houses.Comparisons().HasSecondaryInfo(i);
    }
    // A unit or level without any house or lot number cannot be placed in a street found this way,
    // so the result stays empty.
    if (secondaryTyped && !numberTyped)
        return 0;
    const bool beginning = Has(rec.streetPenalty, 20);
    // The buffer size and the limit passed to both searches must stay equal. At most 1000 index
    // entries are looked at.
    std::vector<int> values(1000);
    TstIndexFile& index = db.StreetIndex();
    const int count = beginning ? index.SearchBeginWith(rec.streetName.c_str(), values.data(), 1000)
                                : index.Search(rec.streetName.c_str(), values.data(), 1000);
    for (int k = 0; k < count; ++k) {
        const int value = values[static_cast<size_t>(k)];
        PafRec record;
        uint64_t flags = 0;
        int rc;
        // A negative index value points to an alternate street name: -37 reads alternate record 37
        // and costs bit 17. A positive value is the group record itself.
        if (value < 0) {
            rc = db.ReadAlternRec(-static_cast<long>(value), record, true);
            flags = PenaltyBit(17);
        } else {
            rc = db.ReadGroupRec(value, record);
        }
        if (rc)
            return rc;
        const char* name =
            record.AlternStreet.AlternateStreetName[0] ? record.AlternStreet.AlternateStreetName : record.Group.StreetName;
        // In a search by name beginning, a name equal to the typed text is skipped, so only longer
        // names remain.
        if (beginning && rec.streetName == name)
            continue;
        flags |= rec.streetPenalty;
        const uint64_t typeBits = places.CompareStreetTypeAndSuffix(
            rec, record.AlternStreet.AlternateStreetName[0] ? record.AlternStreet.AlternateStreetType : record.Group.StreetType,
            record.AlternStreet.AlternateStreetName[0] ? record.AlternStreet.AlternateStreetSuffix
                                                       : record.Group.StreetSuffix);
        if (typeBits == kRejectMask)
            continue;
        flags |= typeBits;
        long locality = 0;
        if ((rc = db.LocalityFromGroup(record.Group.GroupRecno, locality)) != 0 ||
            (rc = db.ReadLocalityRec(locality, record)) != 0)
            return rc;
        if (localityInfo) {
            if (!rec.locality.empty()) {
                const NameFit fit = CompareNames(rec.locality, record.Locality.LocalityName, nullptr);
                // A name that merely begins with the typed text stays in with extra penalty bits.
                // Any fit other than this and equality drops the street.
                if (fit == NameBeginning)
                    flags |= LocalityPrefixMatchFlags(rec.locality, false) | PenaltyBit(35);
                else if (fit != NameEqual)
                    continue;
            }
            if (!rec.city.empty()) {
                const NameFit fit = CompareNames(rec.city, record.Locality.State, nullptr);
                if (fit == NameBeginning)
                    flags |= LocalityPrefixMatchFlags(rec.city, true) | PenaltyBit(34);
                else if (fit != NameEqual)
                    continue;
            }
            if (!rec.state.empty() && rec.state != record.Locality.State)
                continue;
            // A record without a postcode is tolerated at the price of bit 33, while a different
            // one is rejected. Typed 2000 passes against 0 but not against 3000.
            if (rec.postcode != 0 && static_cast<unsigned>(rec.postcode) != record.Locality.Postcode) {
                if (record.Locality.Postcode != 0)
                    continue;
                flags |= PenaltyBit(33);
            }
        }
        const SearchResult street(record, flags);
        if (numberTyped) {
            std::vector<SearchResult> found;
            if ((rc = houses.FindHousesInStreet(street, flags, group, highest, lotTyped, found)) != 0)
                return rc;
            if (found.empty())
                continue;
            r.insert(r.end(), found.begin(), found.end());
        } else {
            // Without a house number, a street that carries one of these bits is not offered on
            // its own.
            if (flags & (PenaltyBit(23) | PenaltyBit(24) | PenaltyBit(25) | PenaltyBit(26)))
                continue;
            r.push_back(street);
        }
        // Stops after the street that takes the list over the limit. All hits of one street are
        // added together, so with a limit of 50 the list may end well above 51.
        if (options.iMaxAddressesReturned > 0 && r.size() > static_cast<size_t>(options.iMaxAddressesReturned))
            return 0;
    }
    return 0;
}

// On entry `r` holds the localities or streets found so far, on return the building hits. The old
// list moves to `known` and acts as a filter on the group or locality of each point.
int AnzSearch::FindByBuildingName(std::vector<SearchResult>& r, const InputRec& rec,
                                  const std::vector<InputRec>& group) {
    const bool hasStreet = !rec.streetName.empty();
    const bool localityInfo = !rec.locality.empty() || rec.postcode != 0 || !rec.state.empty() || !rec.city.empty();
    const bool useLocalities = !r.empty() && !rec.localityTooMany;
    // The first entry stands for the whole list: if it has a street name, the candidates are
    // streets and not localities.
    const bool useStreets = !r.empty() && r[0].rec.Group.StreetName[0];
    std::vector<SearchResult> known;
    known.swap(r);
    std::vector<long> points;
    if (!rec.buildingTooMany && rec.buildingMatches) {
        for (const TokenMatch& m : *rec.buildingMatches)
            points.push_back(m.first);
    } else if (db.HaveBldgWordsIndex()) {
        const size_t blank = rec.buildingName.find(' ');
        const std::string word = rec.buildingName.substr(0, blank);
        const bool lastToken = rec.lastToken >= 0 && static_cast<size_t>(rec.lastToken) < foundTokens.size() &&
                               foundTokens[static_cast<size_t>(rec.lastToken)].kind == KindBuilding;
        // The index is compared on six letters, with shorter words padded by zero bytes. A lone
        // short word at the end of the input may be unfinished, so only its own letters count:
        // "BAY" then also meets a key "BAYVIE", but followed by another word it must be the whole
        // word "BAY".
        const size_t compared = word.size() < 6 && blank == std::string::npos && lastToken ? word.size() : 6;
        unsigned char key[8] = {}, found[8], value[4] = {};
        std::memcpy(key, word.data(), std::min<size_t>(word.size(), 6));
        std::memcpy(found, key, sizeof key);
        int64_t position = 0;
        DbIndex& index = db.BldgWordsIndex();
        int rc = index.Find(found, value, position, DbIndex::find_next);
        while (rc == 0 && std::memcmp(found, key, compared) == 0) {
            points.push_back(static_cast<long>(ReadLittleEndian32(value)));
            rc = index.FindByPos(++position, found, value);
        }
        // One point may be listed under several matching words. Removing repeats keeps it from
        // being judged twice.
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
    }
    PlaceFinders places(db, options.aiAllowedDifferences, nz);
    const PointComparisons compare(options.bListSuffixesSeparate, nz);
    long previousGroup = -1;
    bool groupAccepted = false;
    PafRec groupRecord;
    uint64_t groupBits = 0;
    const size_t firstOfCall = 0;
    for (long point : points) {
        long g = 0;
        if (int rc = db.GroupFromPoint(point, g))
            return rc;
        // Street and locality are checked once per group and the verdict is reused for the points
        // that follow in the same group. `groupAccepted` is lowered first and raised only after
        // all checks, so each `continue` in between rejects the whole group.
        if (g != previousGroup) {
            previousGroup = g;
            groupAccepted = false;
            groupRecord = PafRec();
            groupBits = 0;
            const SearchResult* from = nullptr;
            if (useStreets) {
                for (const SearchResult& k : known)
                    if (static_cast<long>(k.rec.Group.GroupRecno) == g) {
                        from = &k;
                        break;
                    }
                if (!from)
                    continue;
                // The known entry already passed the street and locality checks, so its record and
                // penalty are taken over as they are.
                groupRecord = from->rec;
                groupBits = from->penalty;
            } else {
                long locality = 0;
                if (int rc = db.ReadGroupRec(g, groupRecord))
                    return rc;
                if (int rc = db.LocalityFromGroup(g, locality))
                    return rc;
                if (useLocalities) {
                    for (const SearchResult& k : known)
                        if (static_cast<long>(k.rec.Locality.LocalityRecno) == locality) {
                            from = &k;
                            break;
                        }
                    if (!from)
                        continue;
                    // The locality parts come from the candidate and not from the database, so
                    // that a synonym or border locality it was found by stays with the hit.
                    groupRecord.Locality = from->rec.Locality;
                    groupRecord.Synonym = from->rec.Synonym;
                    groupRecord.BorderLocality = from->rec.BorderLocality;
                    groupBits = from->penalty;
                } else if (int rc = db.ReadLocalityRec(locality, groupRecord)) {
                    return rc;
                }
                if (hasStreet) {
                    const uint64_t s = places.CompareStreets(groupRecord, rec);
                    if (s == kRejectMask)
                        continue;
                    groupBits |= s;
                }
                // Skipped when the known localities were used, since their penalty already covers
                // the typed locality.
                if (localityInfo && !useLocalities) {
                    const uint64_t l = places.CompareLocality(groupRecord, rec);
                    if (l == kRejectMask)
                        continue;
                    groupBits |= l;
                }
            }
            groupAccepted = true;
        }
        if (!groupAccepted)
            continue;
        // Each point is read into a copy, which keeps the group record unchanged for the next
        // point.
        PafRec record = groupRecord;
        if (int rc = db.ReadPointRec(point, record))
            return rc;
        // Points from the word index only share the leading letters of the first word, so the
        // whole typed name is looked for in the record here.
        if (rec.buildingTooMany || !rec.buildingMatches) {
            if (std::string(record.Point.BuildingName1).find(rec.buildingName) == std::string::npos)
                continue;
        }
        uint64_t best = kRejectMask;
        bool numbered = false;
        for (const InputRec& i : group)
            if (i.streetNumber1 != 0 || !i.lotNumber.empty()) {
                numbered = true;
                const uint64_t c = compare.ComparePoints(record.Point, i, false);
                // The lowest penalty wins with the marker bits left out of the comparison. The
                // chosen value still keeps its own markers.
                if (c != kRejectMask && (best == kRejectMask || (c & ~kMarkers) < (best & ~kMarkers)))
                    best = c;
            }
        // If no reading of the group has a house or lot number, only the unit and level are
        // compared.
        if (!numbered)
            for (const InputRec& i : group) {
                const uint64_t c = compare.CompareUnitAndLevel(record.Point, i);
                if (best == kRejectMask || (c & ~kMarkers) < (best & ~kMarkers))
                    best = c;
            }
        // Nothing was typed besides the building and its place, so each point with a fitting name
        // is accepted without extra penalty.
        if (group.empty())
            best = 0;
        // Bit 8, which costs only a penalty in the unit and level search, rules a point out here.
        if (best == kRejectMask || Has(best, 8))
            continue;
        const uint64_t penalty = groupBits | best | PenaltyBit(48);
        // Hits without marker bits in the same group and at the same street number become one
        // entry, so a building with forty flats is returned once and not forty times.
        if (!(penalty & kMarkers)) {
            bool merged = false;
            for (size_t k = firstOfCall; k < r.size(); ++k) {
                if (r[k].rec.Group.GroupRecno == record.Group.GroupRecno &&
                    SameStreetNumber(r[k].rec.Point, record.Point)) {
                    // The entry now stands for several points, so the data that belonged to its
                    // single unit is blanked. The final flag is cleared as well, which lets a lone
                    // hit be listed deeper.
                    if (r[k].penalty & 0x370) {
                        PointRec& plain = r[k].rec.Point;
                        plain.Dpid = 0;
                        plain.FlatType[0] = plain.FlatNumber[0] = plain.Level[0] = plain.LevelNumber[0] = 0;
                        plain.PrimaryPointFlag = 0;
                        plain.FinalAddressFlag = false;
                    }
                    merged = true;
                    break;
                }
            }
            if (merged)
                continue;
        }
        if (int rc = FlagIfFinalAddress(record, db, options))
            return rc;
        r.emplace_back(record, penalty);
    }
    return 0;
}

// Turns the matches of a point of interest into results. In each match `first` is the record
// number in the file and `second` the position of that file in options.vPointsOfInterest; a
// position outside the list is skipped.
int AnzSearch::FindByPointOfInterest(std::vector<SearchResult>& r, const InputRec& rec) {
    const bool localityInfo = !rec.locality.empty() || rec.postcode != 0 || !rec.city.empty();
    const bool useLocalities = !r.empty() && !rec.localityTooMany;
    std::vector<SearchResult> known;
    known.swap(r);
    if (!rec.poiMatches)
        return 0;
    PlaceFinders places(db, options.aiAllowedDifferences, nz);
    for (const TokenMatch& m : *rec.poiMatches) {
        if (m.second < 0 || static_cast<size_t>(m.second) >= options.vPointsOfInterest.size())
            continue;
        PoiFileInfo poi;
        std::string detail;
        if (int rc = db.GetPoiFile(options.vPointsOfInterest[static_cast<size_t>(m.second)].c_str(), poi, detail))
            return rc;
        Db3RecordHolder fields;
        if (int rc = poi.database->ReadRecord(m.first, fields))
            return rc;
        // A field number of 0 means that the file has no such column. The locality then counts as
        // 0, and the state column is tried further down.
        const long locality = poi.LocalityRecnoField ? std::atol(fields[poi.LocalityRecnoField]) : 0;
        PafRec record;
        uint64_t bits = 0;
        // Only points in one of the localities already found are kept, and they take over that
        // candidate's penalty and locality data.
        if (useLocalities) {
            const SearchResult* from = nullptr;
            for (const SearchResult& k : known)
                if (static_cast<long>(k.rec.Locality.LocalityRecno) == locality) {
                    from = &k;
                    break;
                }
            if (!from)
                continue;
            bits = from->penalty;
            record.Locality = from->rec.Locality;
            record.Synonym = from->rec.Synonym;
            record.BorderLocality = from->rec.BorderLocality;
        } else if (locality > 0) {
            if (int rc = db.ReadLocalityRec(locality, record))
                return rc;
            if (localityInfo) {
                bits = places.CompareLocality(record, rec);
                if (bits == kRejectMask)
                    continue;
            }
        } else {
            // Without a locality the point is placed by its state alone. If that is missing too,
            // it cannot be placed and is left out.
            const long state = poi.StateRecnoField ? std::atol(fields[poi.StateRecnoField]) : 0;
            if (state <= 0)
                continue;
            CopyAndTerminate(record.Locality.State, db.Codes().Abbreviated(CodeRecs::States, static_cast<unsigned>(state)),
                             40);
            if (localityInfo) {
                bits = places.CompareLocality(record, rec);
                if (bits == kRejectMask)
                    continue;
            }
        }
        // The name of the point travels in the street name field. A nonzero PoiRecno is what
        // CompareResultsFunction later uses to tell such a hit from a street.
        CopyAndTerminate(record.Group.StreetName, fields[poi.PoiNameField], 60);
        record.Group.PoiRecno = static_cast<uint32_t>(m.first);
        record.Group.PoiFileNumber = static_cast<uint32_t>(m.second);
        r.emplace_back(record, bits | PenaltyBit(49));
    }
    return 0;
}

void AnzSearch::AssignPercentScores() {
    for (SearchResult& r : results) {
        // The bit goes in before the score is worked out, so the percentage takes it into account.
        r.penalty = WithPartialLocalityBit(r.penalty);
        r.score = AssignPercentScore(r.penalty);
    }
}

// Fills the geocodes of all results at most once per search. The priorities and the filter in
// GetNextAddressSearch_ both call it, and whichever comes second finds the work done.
int AnzSearch::PopulateGeocodes() {
    if (geocodeBuffers.empty() || geocodesFilled)
        return 0;
    for (SearchResult& r : results) {
        if (int rc = LookupGeocodes(geocodeBuffers, options, r.rec, db))
            return rc;
        // The buffers are reused for each record, so their content has to be copied into the
        // result before the next lookup.
        r.geocodes = GeocodesToVector(geocodeBuffers, true);
    }
    geocodesFilled = true;
    return 0;
}

int AnzSearch::PopulateInfoForPriorities() {
    if (priorities.empty() || geocodeBuffers.empty())
        return 0;
    if (int rc = PopulateGeocodes())
        return rc;
    const FindPafOptions::ResultPriority* entry = nullptr;
    // Only the first priority with a position counts, because a result has room for one distance.
    for (const FindPafOptions::ResultPriority& p : priorities)
        if (p.latLong) {
            entry = &p;
            break;
        }
    if (!entry)
        return 0;
    char* end = nullptr;
    const double latitude = std::strtod(entry->value.c_str(), &end);
    // The value holds two numbers parted by a single character: for "-36.8,174.7" the first strtod
    // stops at the comma and the second starts right after it. A missing part gives 0, and a 0 in
    // either one skips the distances.
    const double longitude = end && *end && end[1] ? std::strtod(end + 1, nullptr) : 0;
    const int n = entry->fieldNumber;
    if (latitude == 0 || longitude == 0 || n == 0)
        return 0;
    for (SearchResult& r : results)
        if (r.geocodes.size() > static_cast<size_t>(n))
            r.kilometres = LatLongDist(latitude, longitude, std::atof(r.geocodes[static_cast<size_t>(n) - 1].c_str()),
                                       std::atof(r.geocodes[static_cast<size_t>(n)].c_str()));
    return 0;
}

// Works through the priorities in their given order, and the first one that tells the two results
// apart decides. If none does, the normal order of results applies.
bool AnzSearch::CompareResultsFunction(const SearchResult& a, const SearchResult& b) const {
    for (const FindPafOptions::ResultPriority& p : priorities) {
        if (p.poi) {
            const bool x = a.rec.Group.PoiRecno != 0, y = b.rec.Group.PoiRecno != 0;
            if (x != y)
                return x;
        } else if (p.latLong) {
            if (a.kilometres != b.kilometres)
                return a.kilometres < b.kilometres;
        } else if (p.fieldNumber > 0) {
            // Field numbers count from 1, hence the `n - 1` below. A result whose geocode equals
            // the wanted value goes first.
            const size_t n = static_cast<size_t>(p.fieldNumber);
            if (a.geocodes.size() >= n && b.geocodes.size() >= n) {
                const bool x = a.geocodes[n - 1] == p.value, y = b.geocodes[n - 1] == p.value;
                if (x != y)
                    return x;
            }
        }
    }
    return a < b;
}

// Returns the next hit of the last search in `out`. An empty `out` with return value 0 means that
// there are no more.
int AnzSearch::GetNextAddressSearch_(std::string& out, std::string& error) {
    if (listDeeper) {
        int rc;
        // The first call starts the deeper listing from the single result, and setting
        // `nextResult` to 1 sends all later calls on to the next entry of that listing.
        if (nextResult == 0 && !results.empty()) {
            SearchResult& first = results[0];
            // The percentage is returned in the record's ErrorFlag field. The length leaves one
            // byte for the terminating zero.
            CopyAndTerminate(first.rec.ErrorFlag, PercentText(first.score).c_str(), sizeof first.rec.ErrorFlag - 1);
            nextResult = 1;
            std::string record;
            first.rec.WriteDelimited(record, options.cDelimiter, true, db.Codes(), options.iFormatOptions, nz);
            rc = DoGetAddress(listObject, record.c_str(), out, error);
        } else {
            rc = DoGetNextAddress(listObject, out, error);
        }
        if (rc == 0) {
            const bool onlyDelimiters = out.find_first_not_of(options.cDelimiter) == std::string::npos;
            // A record whose first eight fields are empty is treated like an empty one and
            // reported as the end of the list.
            const bool leading = out.size() >= 8 && out.compare(0, 8, std::string(8, options.cDelimiter)) == 0;
            if (out.empty() || onlyDelimiters || leading)
                out.clear();
        }
        return rc;
    }
    out.clear();
    const int filter = options.GifFilterIndex();
    const std::string value = options.GifFilterValue();
    // The filter compares geocodes, so they have to be filled in before the first result is
    // tested.
    if (filter >= 0)
        if (int rc = PopulateGeocodes())
            return rc;
    while (nextResult < static_cast<int>(results.size())) {
        // The position moves on before the filter is applied, so a result that is filtered out is
        // not looked at again by the next call.
        SearchResult& r = results[static_cast<size_t>(nextResult++)];
        if (filter >= 0 && (r.geocodes.size() <= static_cast<size_t>(filter) ||
                            r.geocodes[static_cast<size_t>(filter)] != value))
            continue;
        CopyAndTerminate(r.rec.ErrorFlag, PercentText(r.score).c_str(), sizeof r.rec.ErrorFlag - 1);
        return ReturnResult(r.rec, db, stanRt, geocodeBuffers, options, out, geocodesFilled ? &r.geocodes : nullptr);
    }
    return 0;
}
