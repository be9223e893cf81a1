#pragma once

// The AU/NZ validator: one per searcher, created and destroyed with it.
// Every validation fills three working lists of candidates from the
// reference file (localities, streets and postal groups, delivery points),
// marks each with penalty bits (PenaltyBits.h), thins the lists and writes
// the best candidate out. A validator serves one call at a time (its
// searcher's id is locked for the call) and takes no lock of its own.
//
// AnzValidate.cpp: construction, the found lists, the old-postcode listing,
// the option letters and the name comparisons;
// LocalityFinding.cpp: localities of the input and their comparison;
// StreetFinding.cpp: streets of the found localities and the fall-backs;
// StreetComparison.cpp: one street record against the input;
// LastLineAndPartial.cpp: fix last line and partial address.

#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/validate/PenaltyBits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Codes of the validator.
enum AnzValidateError {
    ERR_VALIDATE_LOCALITIES_FULL = 602,  // the found-locality list is full
    ERR_VALIDATE_GROUPS_FULL = 604,      // the found-group list is full
    ERR_VALIDATE_POINTS_FULL = 606,      // the found-point list is full
    ERR_VALIDATE_INDEX_MISSING = 683,    // a name index the call needs is not loaded
};

// The storage of a found list: an entry is made, cleared, when an index
// first reaches it, in blocks that never move, so that a validation that
// finds a few candidates makes a few entries, and a reference to an entry
// stays valid while others are added. An entry keeps what it held until it
// is overwritten, as in one array made whole.
template <class T>
class FoundStore {
public:
    FoundStore() = default;
    ~FoundStore() { Free(); }
    FoundStore(const FoundStore&) = delete;
    FoundStore& operator=(const FoundStore&) = delete;

    T& operator[](int i) { return At(i); }
    const T& operator[](int i) const { return At(i); }
    // Every entry gone (the next use makes them afresh).
    void Free() {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (unsigned n = 0; n < made; ++n)
                Slot(n)->~T();
        blocks.clear();
        made = 0;
    }
    // The first entry, null while none is made.
    const T* First() const { return made ? Slot(0) : nullptr; }
    // How many entries are made.
    unsigned Made() const { return made; }
    // Makes the next entry (index Made()) from args instead of cleared.
    template <class... Args>
    T& MakeNext(Args&&... args) {
        if (made % kBlock == 0)
            blocks.push_back(std::unique_ptr<Block>(new Block));
        T* const at = new (blocks[made / kBlock]->bytes + made % kBlock * sizeof(T)) T(std::forward<Args>(args)...);
        ++made;
        return *at;
    }
    // The index of the first of the entries [0, count) that match holds
    // for, -1 when none: a block's entries are side by side.
    template <class Match>
    int FindFirst(int count, Match match) const {
        const unsigned end = count > 0 ? static_cast<unsigned>(count) : 0;
        const unsigned kept = end < made ? end : made;
        for (unsigned from = 0; from < kept; from += kBlock) {
            const T* const block = Slot(from);
            const unsigned n = kept - from < kBlock ? kept - from : kBlock;
            for (unsigned k = 0; k < n; ++k)
                if (match(block[k]))
                    return static_cast<int>(from + k);
        }
        for (unsigned n = kept; n < end; ++n)
            if (match(At(static_cast<int>(n))))
                return static_cast<int>(n);
        return -1;
    }

private:
    static constexpr unsigned kBlock = 16;
    struct Block {
        alignas(T) unsigned char bytes[kBlock * sizeof(T)];
    };

    T* Slot(unsigned n) const { return std::launder(reinterpret_cast<T*>(blocks[n / kBlock]->bytes) + n % kBlock); }
    T& At(int i) const {
        const unsigned n = static_cast<unsigned>(i);
        while (n >= made) {
            if (made % kBlock == 0)
                blocks.push_back(std::unique_ptr<Block>(new Block));
            new (blocks[made / kBlock]->bytes + made % kBlock * sizeof(T)) T();
            ++made;
        }
        return *Slot(n);
    }

    mutable std::vector<std::unique_ptr<Block>> blocks;
    mutable unsigned made = 0;
};

class AnzValidate {
public:
    // A candidate locality.
    struct LocalityFound {
        LocalityRec locality;
        LocalityRec border;  // the found locality that brought this one in (border or same postcode)
        SynonymRec synonym;  // the synonym through which the input matched
        uint64_t flags;

        LocalityFound() { Clear(); }
        // A candidate made whole from its fields (a cleared border without from).
        LocalityFound(const LocalityRec& found, const LocalityRec* from, const SynonymRec& through, uint64_t word)
            : locality(found), synonym(through), flags(word) {
            if (from)
                border = *from;
        }
        void Clear();
    };

    // A candidate street or postal delivery group.
    struct GroupFound {
        int localityIndex;
        GroupRec group;
        AlternStreetRec alternate;  // the alternate name through which the input matched
        GroupRec secondStreet;      // the other street of a corner address
        uint64_t flags;
        bool excluded;  // no point search under this group

        GroupFound() { Clear(); }
        void Clear();
        // The alternate name when the match came through one, else the street's own.
        const char* StreetName() const;
        // A group stands for a point of interest by its group record.
        bool IsPoi() const { return group.PoiRecno != 0; }
    };

    // A candidate delivery point.
    struct PointFound {
        int groupIndex;
        // The last point record of the run of equal points that this one
        // stands for (its own record is the first); 0 for its own record only.
        int lastRecno;
        PointRec point;
        uint64_t flags;

        PointFound() { Clear(); }
        void Clear();
    };

    AnzValidate(PafDb& db, const FindPafOptions& options);
    ~AnzValidate();
    AnzValidate(const AnzValidate&) = delete;
    AnzValidate& operator=(const AnzValidate&) = delete;

    // Entries.
    // Validates one delimited input record and writes the 42-field result
    // with its geocodes (601 when it does not fit size, the text cut).
    int AllocateDpid(const char* input, char* output, size_t size);
    int FixLastLine_(const char* input, char* output, size_t size);
    int ValidatePartialAddress(const char* input, char* output, size_t size);

    bool AmasCompliant() const { return options.AmasCompliant(); }
    bool LooseMatching() const { return options.LooseMatching(); }

    // The found lists.
    void SetMaxFound(int n);
    void ResetLists();
    void RemoveFoundGroup(int g);
    void RemoveFoundLocality(int l);
    int LocalityCount() const { return localityCount; }
    int GroupCount() const { return groupCount; }
    int PointCount() const { return pointCount; }
    int LocalityCapacity() const { return localityCapacity; }
    const LocalityFound& Locality(int i) const { return localities[i]; }
    const GroupFound& Group(int i) const { return groups[i]; }
    const PointFound& Point(int i) const { return points[i]; }
    LocalityFound& Locality(int i) { return localities[i]; }
    GroupFound& Group(int i) { return groups[i]; }
    PointFound& Point(int i) { return points[i]; }
    const LocalityFound* LocalityArray() const { return localities.First(); }
    // Appends a point to the list (606 when full).
    int AddFoundPoint(const PointFound& point);

    // Records listed by the old-postcode geocode file for an old postcode.
    int BeginListByOldPostcode(unsigned short postcode);
    int NextByGeocode(int& kind, int& record);

    // Per-call state.
    // Prepares the buffers, the lists and the switches of a new validation;
    // 633 when the reference file is not open.
    int BeginValidation();
    // The option letters of the input (validationOptions).
    void ReadOptionLetters(const TestPafRec& input);
    void SetNzMode(bool on) { nz = on; }
    bool NzMode() const { return nz; }
    void SetLastLineFix(bool on) { lastLineFix = on; }
    char ErrorLetter() const { return static_cast<char>(errorCode); }
    void SetErrorLetter(char letter) { errorCode = letter; }
    uint64_t RejectedFlags() const { return rejectFlags; }
    bool OptionA() const { return ignoreSuffixDifference; }
    void SetOptionA(bool on) { ignoreSuffixDifference = on; }
    void SetStreetLetterIsSuffix(bool on) { streetLetterIsSuffix = on; }
    void SetStreetNameVariants(const TestPafRec& input);

    // Name comparisons of the finders.
    bool StringsSimilarStreets(const char* a, const char* b, int& score) const;
    bool StringsSimilarLocalities(const char* a, const char* b, int& score) const;
    bool StringsSimilarBuildings(const char* a, const char* b, int& score) const;

    // Localities (LocalityFinding.cpp).
    int FindLocalities(const TestPafRec& input, bool namesOnly);
    uint64_t CompareLocalities(const TestPafRec& input, const PafRec& record, const char* name,
                               uint64_t word) const;
    uint64_t CompareLocalitiesNZ(const TestPafRec& input, const PafRec& record, const char* name,
                                 uint64_t word) const;
    int AddToFoundLocalities(const PafRec& record, uint64_t word, int via);
    int FindExactMatchingLocalities(const TestPafRec& input);
    int AddBorderLocalities(int first);
    int AddSamePostcodeLocalities(int n);
    int IsLocalityInPcode(const char* name, short postcode, bool& found);
    int ReadLocalityRec_(int n, PafRec& record);

    // Streets (StreetFinding.cpp).
    int HasOwnBoxType(const TestPafRec& input, long first, long end, bool& own);
    int FindGroups(const TestPafRec& input, int l);
    int FindGroupsAndLocalities_LocInStreet(const TestPafRec& input);
    int FindGroupsByState(const TestPafRec& input, bool& found);
    int FindGroupsByStateOld(const TestPafRec& input, bool& found);
    int FindGroupsInFoundStates(const TestPafRec& input);
    // No street found in a sure locality: its one street within a few edits
    // of the typed name that has the house (lenient AU only).
    int FindGroupsWithinEdits(const TestPafRec& input);
    // No street found in New Zealand (lenient only): the one street of the
    // places the line names as typed that a long typed word is two slips
    // from and that has the house (TwiceSlippedStreet.cpp).
    int FindNzTwiceSlippedStreet(const TestPafRec& input);
    // The suburbs of the typed town (and postcode), named as typed, added
    // to the found localities; the search among the found localities.
    int AddTownForSlips(const TestPafRec& input);
    bool TownAmongFound(const char* town) const;
    // Lenient: the one street of a misspelt town read by
    // FindNzTwiceSlippedStreet is refused by its total only through the
    // town's spelling.
    bool TwiceSlippedTownExcused(uint64_t flags, const TestPafRec& input) const;
    int FindTwiceSlippedInFound(const TestPafRec& input, const std::string& typed,
                                const std::vector<std::string>& typedWords);
    // The edits (a letter changed, added or dropped, two neighbours swapped;
    // a run of one letter typed longer or shorter is one) between two
    // names; bound + 1 when more than bound.
    static int StreetEdits(const std::string& a, const std::string& b, int bound);
    // The edits a street name of this many letters allows (0, 1 or 2).
    static int AllowedStreetEdits(size_t letters);
    int CheckGroupForPostalNumberRange(const GroupRec& group, unsigned number, bool& inRange);
    int AddToFoundGroups(const GroupRec& group, const AlternStreetRec& alternate, int localityRecno,
                         uint64_t localityWord, const LocalityRec* locality, const SynonymRec* synonym,
                         uint64_t groupWord);
    int FindByStreetName(const TestPafRec& input, const char* name, uint64_t initialWord, bool strict);
    int FindSecondStreet(const TestPafRec& input, int l, GroupRec& group);

    // One street record against the input (StreetComparison.cpp).
    uint64_t CompareGroups(const TestPafRec& input, const PafRec& record, const LocalityFound& locality,
                           const char* name, bool strict);
    // The input's texts that CompareGroups reads, the same for every record
    // compared with one input and name.
    struct StreetInputTexts {
        std::string inputName;  // the name compared (blanked in NZ mode, its first AND dropped)
        std::string inType, inSuffix, whole, typeWord;
        std::string wholeSpelled;  // whole with a closing STH or NTH written out
        std::string withType;      // inputName and the input type written out
        std::string joinedInput;   // inputName without blanks
        std::string joinedTyped;   // the name as typed without blanks, where an AND was dropped (ST AND REWS)
    };
    void MakeStreetInputTexts(const TestPafRec& input, const char* name, StreetInputTexts& texts);
    // FindGroups' texts of the input: made again only when a field they are
    // made from differs from the last call's (the finders of one validation
    // search locality after locality with the same input).
    const StreetInputTexts& GroupSearchTexts(const TestPafRec& input);
    uint64_t CompareGroups(const TestPafRec& input, const PafRec& record, const LocalityFound& locality,
                           const char* name, bool strict, const StreetInputTexts& texts);

    // Partial addresses (LastLineAndPartial.cpp).
    int ValidateGroups(const char* street, const char* type, const char* suffix, const char* entered, int first);
    uint64_t ComparePartialStreet(const char* street, const char* type, const char* suffix, const char* entered,
                                  const PafRec& record) const;

    // Delivery points (PointFinding.cpp).
    int FindPoints(const TestPafRec& input, int g);
    void ReduceToOnlyOnePointPerGroup(int& position);
    int FindExactMatch(const TestPafRec& input, int& position, bool& tie);
    int FindExactMatchingGroupAndPoint(const TestPafRec& input, int firstLocality, int& position, bool& tie);
    int ComparePointsToOldPostcodes(int postcode);
    int SetFinalAddressMark(PointRec& point, int end);
    int AddSamePostcodeMatches(const TestPafRec& input);
    bool BestOnlyMode() const { return bestOnly; }
    void SetGnafMode(bool on) { gnaf = on; }

    // One point record against the input (PointComparison.cpp).
    uint64_t ComparePoints(const TestPafRec& input, const PafRec& record, const uint64_t& groupWord);
    uint64_t CompareFlatAndLevel(const TestPafRec& input, const PointRec& point, bool dashRead, bool exact) const;
    uint64_t CompareFlatTypeAndNumber(const TestPafRec& input, const PointRec& point) const;
    uint64_t CompareLevels(const TestPafRec& input, const PointRec& point, bool exact) const;
    uint64_t CompareSlashAsRange(const TestPafRec& input, const PointRec& point, bool binding, bool exact) const;
    void SetOptionLetters(bool flatInitial, bool levelInitial) {
        flatInitialRule = flatInitial;
        levelInitialRule = levelInitial;
    }

    // House-number ranges of streets and rural delivery numbers (HouseRanges.cpp).
    int FindBestGroupBasedOnHouseNumbers(const TestPafRec& input, const std::vector<int>& tied, int& best);
    int LookupRdNumberForStreet(PafRec& record, unsigned number);
    int DoesRdNumberMatch(const TestPafRec& input, int g, bool& match);

    // Building names (Buildings.cpp).
    bool CompareBuildingNames(const char* name, const char* building1, const char* building2,
                              bool& approximate) const;
    std::vector<decltype(LocalityRec::LocalityRecno)> LocalitiesByTypedName() const;
    int FindByBuilding(const TestPafRec& input, const char* name, bool compareStreets, bool secondTry,
                       bool numberIsFlat = false);

    // The amendment code and the best last line (AmendFlag.cpp).
    char* WriteAmendFlag(char* out, uint64_t flags, const TestPafRec& input, const PafRec* result) const;
    int CheckForCorrectNzPostcode(const TestPafRec& input, PafRec& result);
    void FindBestLastLine(LocalityRec& out, bool pickLowest);
    void SetMarkers(bool percent, bool filtered) {
        secondaryPenaltyExcused = percent;
        betterCandidateFiltered = filtered;
    }

    // Ambiguity and preference passes (AmbiguityPasses.cpp).
    int MarkAmbiguousGroups(int first);
    void DoDoubleStreetTypeCheck();
    bool HaveLocalityStreetAmbiguity() const;
    void PreferExactStreetOverLocality();
    void PreferCityToSynonymSuburb(const TestPafRec& input);
    void PreferCityToSynonymCity(const TestPafRec& input);
    void MarkStreetAmbiguity(const TestPafRec& input);
    int DontMatchToFarLocalities(const TestPafRec& input);
    void MarkWorseGroups();
    void MarkAmbiguousStateMatches();
    void PreferExactStreetOverSuburb();
    void DoNzRegionCheck2();
    int MarkAmbiguousLocalitiesNz(const TestPafRec& input);
    void ResolveAmbiguityUsingBuildingName(const TestPafRec& input);
    bool IsAmbiguousRange(const TestPafRec& input, int point) const;

    // Geocodes of candidates and filters (ValidationGeocodes.cpp).
    int LookupGifPoint(const PointFound& point, const TestPafRec& input, bool ownRecord, bool fromRange);
    int LookupGifGroupAndLocality(const GroupFound& group, const GroupRec* secondStreet);
    int LookupGifPointsInGroupFound(int g, bool& several);
    int LookupGifAmbiguousBestMatching(const uint64_t* flags);
    int LookupGifLocality_(const LocalityRec& locality, bool poi);
    int LookupGifLocalities_(std::vector<LocalityRec> list);
    int LookupGifRandomGroup(const GroupFound& group);
    int LookupGifRandomGroups();
    int BestLocalitiesGeocodeDump(const TestPafRec& input);
    bool AllGeocodesNull() const;
    int TestFilter(int index, char level, const LocalityFound& locality, bool& filtered);
    int LookupGifPoint1(int index, GeocodeBuffer& buffer);
    int LookupGifGroup1(int index, GeocodeBuffer& buffer);
    int LookupGifLocality1(int index, GeocodeBuffer& buffer);
    int LookForStreetIntersection(const TestPafRec& input, const std::vector<int>& tied, int& chosen);
    std::vector<GeocodeBuffer>& Geocodes() { return geocodes; }
    void SetRandomGeocodes(bool on) { randomGeocodes = on; }

    // Points of interest, post offices, post centres and lobbies (PointsOfInterest.cpp).
    int ValidatePOI(const char* input, char* output, size_t size);
    int FindByPointsOfInterest(TestPafRec& input, const char* name);
    int FindByPostOffice(const TestPafRec& input);
    int FindByPostCentre(const TestPafRec& input);
    int FindLobbies(const TestPafRec& input);
    int FindLobbies(const TestPafRec& input, const char* name);
    int FindByLobbyName(const TestPafRec& input, const char* name);
    uint64_t CompareLobbyLocality(const TestPafRec& input, const PafRec& record, const char* name) const;
    int PoiCount() const { return poiCount; }

    // The choice among the candidates (BestMatch.cpp).
    bool CheckForTooManyErrors(uint64_t flags, const TestPafRec& input) const;
    bool RefusedWhateverTheCount(uint64_t flags, const TestPafRec& input) const;
    int ErrorCount(uint64_t flags, const TestPafRec& input) const;
    bool AnswersPastTheCount(int chosen, uint64_t flags, const TestPafRec& input) const;
    int SuburbNamesOnePoint(const TestPafRec& input, int chosen, uint64_t flags, bool& answers);
    int HouseHasTypedUnit(const TestPafRec& input, int chosen, bool& found);
    int PlaceShortForAnother(const TestPafRec& input, int chosen, uint64_t flags, bool& found);
    // Each street of the chosen street's name in its state besides the
    // chosen one, with its place, until `each` stops or fails.
    int OtherStreetsOfName(const GroupRec& group, const LocalityRec& locality, bool& own,
                           const std::function<int(const PafRec& street, const PafRec& place, bool& stop)>& each);
    int TypedFit(const TestPafRec& input, const GroupRec& street);
    static constexpr int kErrorLimit = 5;
    static constexpr int kLenientErrorLimit = 7;
    int FindBestMatch(int& chosen, uint64_t& flags, int& error);
    int FindBestGroupMatch(int rdGeocodeIndex, const TestPafRec& input, int& chosen, int& firstBest,
                           int& validityFlags, int& error, uint64_t& flags, PafRec& result, bool& geocodeTaken);
    int FindBestLocalityMatch(const TestPafRec& input, const char* userStreet, int& validityFlags, int& error,
                              int& chosen, uint64_t& flags, PafRec& result, bool lookUpGeocodes);
    int GetBestLocality(int& chosen, uint64_t& flags, bool& found, int& error);

    // The user's details and New Zealand scoring (UsersInfo.cpp).
    int KeepUsersInfo(const LocalityFound* locality, const GroupFound* street, const TestPafRec& input,
                      const char* userLocality, const char* userStreet, int rdGeocodeIndex, bool keptWithoutUnit,
                      uint64_t& matchFlags, PafRec& result, uint64_t& keptFlags, int& validityFlags);
    int CorrectCitySpelling(std::string& name, uint64_t& matchFlags) const;
    void MergeBuildingNames(char* building1, char* building2, const char* userBuilding) const;
    void ScoreNzLobbyNames(const TestPafRec& input);
    int ScoreRdNumbers(GeocodeBuffer& buffer, const char* rdNumber);
    int ScoreRdNumbers(const char* rdNumber);
    int CompareStreetRdNumber(const char* rdNumber, int rdGeocodeIndex, const GroupFound& street,
                              const LocalityFound& locality, bool& same);

private:
    // Readings of the input tried in street-name search mode (AllocateDpid.cpp).
    bool InnerStreetTypeReading(const TestPafRec& input, TestPafRec& alternative, uint64_t& word) const;
    bool LocalityInStreetReading(const TestPafRec& input, TestPafRec& alternative) const;
    void WithholdDpid(int chosen, uint64_t matchFlags);
    int HouseHasUnits(const PointFound& point, bool& units);

    // A point chosen without a typed detail (the letter, flat or level; the
    // exact number; the street suffix) that another point of its street's
    // name keeps (BestMatch.cpp).
    int OtherStreetKeepsDetail(const TestPafRec& input, int chosen, uint64_t flags, bool& found);
    int TownOnlyStreetChoice(const TestPafRec& input, int& chosen, uint64_t& flags);
    // Whether a locality or synonym of the postcode lies in the town.
    int PostcodeInTown(int postcode, const char* town, bool& inTown);
    bool FirstLetterMisspelt(const char* typed, const char* town) const;

    // The index of the found locality with that record number, or -1.
    int FoundLocalityIndex(uint32_t recno) const;
    // The found locality of l's record number in at; appended with word
    // (added) when there is none.
    int FindOrAppendLocality(const LocalityRec& l, uint64_t word, int& at, bool& added);
    // Runs consider on group record r as read into record, then on each of
    // its alternate names read into record in turn; the first code ends it.
    int WithAlternates(long r, PafRec& record, const std::function<int()>& consider);
    // Runs consider on every street of found locality l as WithAlternates
    // does on one: each group record and its alternate names into record.
    int WithStreetsOf(int l, PafRec& record, const std::function<int()>& consider);
    // A group record is in the list under locality l (FindGroups' sameness).
    int AddOrLowerGroup(int l, const PafRec& record, uint64_t word);
    // Appends a found locality; 602 when full.
    int AppendLocality(const LocalityRec& locality, const SynonymRec* synonym, uint64_t word);
    int LocalityCandidates(const char* name, bool bySound, std::vector<int>& records);
    int ReadLocalityOrSynonym(int candidate, PafRec& record);
    // The streets (or alternates, negative) of a street name.
    int StreetCandidates(const char* name, bool tolerant, std::vector<int>& records, bool& notFound);
    int ReadStreetCandidate(int candidate, PafRec& record);
    int SearchGroupsInTrialLocality(const TestPafRec& input, const PafRec& record, uint64_t word);
    bool StateSynonymNames(const char* text, const char* state) const;
    // Adds the postal groups of a type (with their first points) of the found
    // localities that wanted accepts; a street group ends each locality's walk.
    int AddPostalGroups(const TestPafRec& input, const char* postalType,
                        const std::function<bool(const LocalityFound&)>& wanted, uint64_t pointBits);

    PafDb& db;
    const FindPafOptions& options;

    bool streetLetterIsSuffix = false;
    bool ignoreSuffixDifference = false;  // option A held and the input has no street suffix
    bool flatInitialRule = false;
    bool levelInitialRule = false;
    bool randomGeocodes = false;
    bool preferPoi = false;
    bool poiFirst = false;
    bool streetDiffsGiven = false;
    bool localityDiffsGiven = false;
    bool nz = false;
    bool secondaryPenaltyExcused = false;
    bool townOnlyOneHouse = false;  // a town-only line answered by the one house of the town
    bool twiceSlippedInSlippedTown = false;  // FindNzTwiceSlippedStreet read a street of a misspelt town
    bool typedTypeLeftOut = false;  // option letter T: the caller dropped a typed street type
    int streetAllowedDiffs[20];
    int localityAllowedDiffs[20];

    FoundStore<LocalityFound> localities;
    int localityCount = 0;
    int localityCapacity = 0;
    FoundStore<GroupFound> groups;
    int groupCount = 0;
    int groupCapacity = 0;
    FoundStore<PointFound> points;
    int pointCount = 0;
    int pointCapacity = 0;

    int errorCode = ' ';
    bool betterCandidateFiltered = false;
    int poiCount = 0;
    uint64_t rejectFlags = 0;
    PafDbPostcodeSearcher postcodeSearcher;
    std::vector<GeocodeBuffer> geocodes;
    GeocodeBuffer oldPostcodeGeocode;
    int reverseLookupHandle = 0;
    bool namedDatabase = false;
    std::vector<std::string> streetNameVariants;

    // GroupSearchTexts' texts and the fields they were made from; forgotten
    // at the start of every validation.
    StreetInputTexts groupTexts;
    bool groupTextsMade = false;
    bool groupTextsNz = false, groupTextsAmas = false;
    std::string groupTextsName, groupTextsType, groupTextsSuffix, groupTextsWhole, groupTextsTypeWord;
    // Texts CompareGroups builds for each record, kept for their room only.
    std::string streetScratch0, streetScratch1, streetScratch2, streetScratch3;
    // FindGroups' record (only its Group and AlternStreet are used).
    PafRec groupScratch;

    // Work fields of the finders.
    bool bestOnly = false;      // each point search keeps the best point of its group only
    int secondRoundStart = -1;  // where the second round of the exact-match search begins
    bool gnaf = false;          // the file is built from G-NAF
    bool optionA = false;  // letter A seen
    bool optionC = false;
    unsigned formatFlags = 0;
    bool lastLineFix = false;
    bool postcodeInState = false;
    bool oldPostcodeBound = false;
};

// Parity class of a house-number range a-b: 2 even numbers only, 1 odd
// numbers only, 0 both.
int RangeParityClass(int a, int b);
// A level without number whose type is L, FL, LEVEL or FLOOR.
bool IsBareFloorWord(const char* level, const char* number);
// The decimal text of a begins with the decimal text of b.
bool NumberBeginsWithDigits(long a, long b);
// Fill the empty geocode buffers after index after from a chosen point, its
// street ("5") and its locality ("7"), each look-up tagging what it found.
int LookupGifsBasedOnRandomPoint(std::vector<GeocodeBuffer>& buffers, int after, int pointNumber, int streetNumber,
                                 int localityNumber, int gifFlag);
int LookupGifsBasedOnRandomStreet(std::vector<GeocodeBuffer>& buffers, int after, int streetNumber, int localityNumber,
                                  int gifFlag);
int LookupGifsBasedOnRandomLocality(std::vector<GeocodeBuffer>& buffers, int after, int localityNumber, int gifFlag);
// The geocode of the corner of two streets ("9").
int LookupValidationCornerGeocodes(PafDb& db, std::vector<GeocodeBuffer>& buffers, const GroupRec& street,
                                   const GroupRec& secondStreet);
// The explanation of a validation's ErrorFlag and AmendedFlag in words.
std::string DescribeValidationFlags(const char* errorFlag, const char* amendedFlag);

// The similarity of a text to a name, allowing 0 differences for names of up
// to 2 characters, 1 up to 5, 2 up to 9 and 3 beyond.
bool StringsSimilarByLength(const char* a, const char* b, int& score);

// Bits set in a value, and how many of the three locality penalty groups
// (locality missing or wrong; state, region or lobby; postcode) occur.
int CountBits(uint64_t value);
int CountPenaltyGroups(uint64_t flags);

// The user's own details written into a result (BestMatch.cpp).
void CopyUserUnit(PointRec& point, const TestPafRec& input, bool alwaysFlatType, bool flatNumberOnlyWhenGiven,
                  bool withBuildings);
void CopyUserNumbers(PointRec& point, const TestPafRec& input);
void CopyUserPoint(PafRec& result, const TestPafRec& input);
void CopyUserStreet(GroupRec& street, const TestPafRec& input, bool withPostalType, const char* name);

// Word rules of the user's details (UsersInfo.cpp).
bool IsRuralPostalType(const char* text);
bool IsShortFlatType(const char* input, const char* record);
bool IsAbbreviationPair(const char* x, const char* y);
bool IsKnownLocalityName(PafDb& db, const char* name);
// Whether a point of the run [first, end) has the typed house: its number
// (or a range holding it), else its lot; false with rc on a read's failure
// (StreetFinding.cpp).
bool PointRunHasHouse(PafDb& db, const TestPafRec& input, long first, long end, bool& has, int& rc);

// The flat entries through which the searcher reaches its validator.
void* NewValidateObject(PafDb& db, const FindPafOptions& options);
void DeleteValidateObject(void* validator);
int DoAllocateDpid(void* validator, const char* input, char* output, unsigned long size);
int DoFixLastLine(void* validator, const char* input, char* output, unsigned long size);
int DoValidatePartialAddress(void* validator, const char* input, char* output, unsigned long size);
int DoValidatePOI(void* validator, const char* input, char* output, unsigned long size);
