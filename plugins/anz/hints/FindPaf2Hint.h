#pragma once

// The type-ahead hint engine: while a user types an address as a locality
// line and a street line, each search finds the localities, streets and
// addresses that complete what was typed so far and scores each with a set
// of penalty bits (a smaller value is a better candidate; 0x80000000000
// rejects); the listing then returns them one hint line per call, best
// first, with the match percentage in ErrorFlag.
//
// FindPaf2Hint.cpp: the search road and the plain entries;
// HintOrdering.cpp: ordering, pruning and the hint records;
// HintListing.cpp: the listing; HintLocalities.cpp, HintStreets.cpp,
// HintPoints.cpp and HintOtherFinders.cpp: the finders.

#include "plugins/anz/hints/AddressLineParse.h"
#include "plugins/anz/hints/HintCaches.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class StanRtWrapper;

// Status codes between the finders and the search road (never shown to the user).
enum HintStatus {
    ERR_PAF_TOO_MANY_LOCALITIES_HINT = 602,
    ERR_PAF_TOO_MANY_GROUPS_HINT = 604,
    ERR_PAF_TOO_MANY_POINTS_HINT = 606,
    ERR_PAF_TIME_LIMIT_HINT = 615,
    ERR_PAF_HOUSE_IN_RANGE_HINT = 616,
};

class FindPaf2Hint {
public:
    static constexpr uint64_t kRejected = 0x80000000000ull;

    struct LocalityFound {
        LocalityRec locality;
        LocalityRec border;
        SynonymRec synonym;
        uint64_t flags = 0;
        bool listed = false;
        void Clear() { *this = LocalityFound(); }
    };
    struct GroupFound {
        int localityIndex = 0;
        GroupRec group;
        AlternStreetRec alternate;
        GroupRec secondGroup;
        uint64_t flags = 0;
        bool flag = false;
        bool listed = false;
        void Clear() { *this = GroupFound(); }
        const char* StreetName() const {
            return alternate.AlternateStreetName[0] ? alternate.AlternateStreetName : group.StreetName;
        }
    };
    struct PointFound {
        int groupIndex = 0;
        PointRec point;
        uint64_t flags = 0;
        bool direct = false;  // the entry is itself the wanted point, not a house for its units
    };
    struct ResultRec {
        PafRec record;
        std::vector<std::string> geocodeValues;
        uint64_t flags = 0;
        double offsetKm = 0;
        ResultRec() = default;
        ResultRec(const PafRec& r, const std::vector<std::string>& v, uint64_t f, double o)
            : record(r), geocodeValues(v), flags(f), offsetKm(o) {}
    };

    FindPaf2Hint(PafDb& database, const FindPafOptions& options, void* list, StanRtWrapper& client);
    ~FindPaf2Hint();
    FindPaf2Hint(const FindPaf2Hint&) = delete;
    FindPaf2Hint& operator=(const FindPaf2Hint&) = delete;

    int GetAddressHint_(StanRtWrapper& client, const char* localityLine, const char* streetLine, std::string& out,
                        std::string& error);
    int GetNextAddressHint_(std::string& out);
    int BeginAddressSearch_(const char* address, std::string& message, StanRtWrapper& client);
    int GetNextAddressSearch_(std::string& out);
    const PafRec& ParsedAddress() const { return parsedAddress; }
    int FindStatus() const { return findStatus; }
    void SetFindStatus(int status) { findStatus = status; }
    bool AmasCompliant() const { return options.AmasCompliant(); }
    bool LooseMatching() const { return options.LooseMatching(); }

    // For tests: the combined flags of the candidates of the deepest level,
    // in their order, after the last search; with sums, the scores by which
    // they were ordered (the sum of the flags of the three levels).
    std::vector<uint64_t> CandidateFlags(bool sums = false) const;
    // Composes a hint record (locality, street or -1, point or -1).
    void Compose(int locality, int group, int point, PafRec& out, uint64_t& flags) const;

    // Small functions shared by the finders.
    static std::string FormatMatchPercent(uint64_t flags);
    static int CountDifferenceClasses(uint64_t flags);
    static uint64_t DifferencePenalty(int differences);
    static uint64_t ThresholdScore(uint64_t score) { return score & ~0x120000ull; }
    static const char* LongestWord(const char* const* words);
    static int AllowedDifferences(const char* text, const int* table, int count);
    static bool SameLevelType(const char* a, const char* b);
    static int RangeParity(unsigned long long low, unsigned long long high);
    static bool NumberStartsWith(unsigned long long a, unsigned long long b);
    static bool FindWholeWord(const char* word, const char* text, char delimiter);
    static bool FindLastWord(const std::string& text, size_t& start, size_t& length);
    // The word of a point-of-interest name searched in the words index: the
    // longest without digits that is no stop word (OPPOSITE, THE, ...).
    static std::string PoiKeyWord(const std::string& text);

private:
    // Road (FindPaf2Hint.cpp).
    int MoveAndSearch(const TestPafRec& test, GroupInfo& group, const char* rest);
    bool TimeUp() const;
    void Reset() { localityCount = groupCount = pointCount = 0; }

    // Ordering (HintOrdering.cpp).
    void SortMatchesHint();
    void RemoveLowScoringResults(const TestPafRec& typed);
    void RemoveLowScoringResults2();
    void RemoveGroupFound(int index);
    bool AmbiguousGroupsHint(int from);
    bool AmbiguousGroupsHint2();
    int ListDeeperIfBestMatch(const TestPafRec& typed, bool& done, std::string& out);
    int FillResultsVector();
    int AddToResults(int locality, int group, int point);
    bool CompareResultsFunction(const ResultRec& a, const ResultRec& b) const;

    // Listing (HintListing.cpp).
    int GetNextAddressHintImpl(std::string& out);
    void AddPreAddress(std::string& line) const;
    bool LocalityFinal(const LocalityFound& l) const;
    bool StreetPassesFinal(const GroupFound& g) const;
    // The lowest flags of the localities listed so far (rejected when none).
    uint64_t LowestListedLocalityFlags() const;
    // No street left to list: on to the remaining localities, or the end.
    void AfterTheStreets();

    // Localities (HintLocalities.cpp).
    int FindLocalitiesHint(const LocalityInfo& line, bool keepScores, bool postalWanted);
    // The record numbers that pass of FindLocalitiesHint looks at (skip: the
    // pass has nothing to search).
    int LocalityCandidates(int pass, const LocalityInfo& line, std::vector<int>& candidates, bool& skip);
    // A locality (number from 1) or a synonym with its locality (its number negated).
    int ReadLocalityCandidate(int number, PafRec& record);
    // Empties what the engine keeps between searches when the set is not the one it was kept for.
    void CheckKeptForSet();
    // The key of the locality step of FindByLocalityHint: everything that it reads.
    std::string LocalityStepKey(const LocalityInfo& line, bool postalWanted) const;
    // The localities of FindByLocalityHint, sorted, with their border
    // localities and those of their postcodes.
    int LocalityStep(const LocalityInfo& locality, bool postalWanted);
    uint64_t CompareLocalitiesHint(const PafRec& record, const LocalityInfo& line, bool alternative) const;
    int CompareLocalitiesAndSynonymsHint(const LocalityInfo& line, long locality, PafRec& record, uint64_t& score);
    int ExpandLocalityHintSearch(const LocalityInfo& line, int count);
    int AddBordersHint();
    int AddLocalityFound(const LocalityRec& locality, uint64_t score, int* index, const LocalityRec* border,
                         const SynonymRec* synonym);
    int CheckGroupTypes(const LocalityRec& locality, bool& hasPostal, bool& hasStreets);
    int FindByStateHint(const char* state, const GroupInfo& street, uint64_t score, const char* rdNumber);
    bool StringsSimilarTavro(const char* reference, const char* typed, int& differences) const;
    bool RdNumberMatches(const char* typed, const char* stored) const;
    bool CandidateSkippedByFilter(const LocalityRec& locality, bool postalWanted, bool& skip);

    // Streets and roads (HintStreets.cpp).
    int FindByLocalityHint(const TestPafRec& test, const LocalityInfo& locality, GroupInfo& group, bool postalWanted);
    int FindByGroupHint(const TestPafRec& test, GroupInfo& group, const LocalityInfo& locality);
    int FindGroupsHint(const GroupInfo& group, int locality);
    uint64_t CompareGroupsHint(const PafRec& record, const GroupInfo& group) const;
    uint64_t CompareStreetName(const PafRec& record, const StreetNameInfo& variant) const;
    int FindByGroupHint_(const TestPafRec& test, const GroupInfo& group, const LocalityInfo& locality,
                         bool withPoints, bool& found);
    int FindByStreetName_(const TestPafRec& test, const GroupInfo& group, const LocalityInfo& locality,
                          bool withPoints, bool& found, const std::vector<int>& states, uint64_t& cutOff);
    int FindByStreetNameBeginning_(const TestPafRec& test, const GroupInfo& group, const LocalityInfo& locality,
                                   bool withPoints, bool& found, const std::vector<int>& states, uint64_t& cutOff);
    // A street record of an index: the group, or (below 1) the alternate name with its group.
    int ReadStreetOrAlternate(int number, PafRec& record);
    int SearchForNearStreets(const char* name, bool substituted, std::vector<int>& records, int max);
    int AddFoundGroup(uint64_t score, PafRec& record, const LocalityInfo& locality, const GroupInfo& group,
                      const TestPafRec& test, const std::vector<int>& states, bool withPoints, bool& found);
    int AddGroupFound(int locality, const GroupRec& group, uint64_t score, bool flag, int* index,
                      const AlternStreetRec* alternate);
    void RemoveLowerMatchingGroups(int first, uint64_t& cutOff, uint64_t score);
    void SortGroupsFound(bool withLocalityScore);
    void RemoveDuplicates();
    void SetMaxFound(int n);
    int FindPointsForStreets(const TestPafRec& test, const GroupInfo& group, int& result);

    // Points, units, levels and buildings (HintPoints.cpp).
    int FindPointsHint(const TestPafRec& test, const GroupInfo& group, int street, const GroupRec& g,
                       uint64_t streetScore, bool stopOnRange);
    uint64_t ComparePoints(const TestPafRec& t, const PafRec& p, uint64_t streetScore, bool hint, bool exact,
                           bool& unitFromNumber) const;
    uint64_t CompareFlatAndLevel(const TestPafRec& t, const PointRec& p, bool unitFromNumber, bool nz) const;
    int FindByUnitOrLevel(const GroupInfo& group, const LocalityInfo& locality, bool& foundLocality);
    int FindByBuildingHint(const char* name, const char* state, const GroupInfo& group, const char* type);
    int AddBuildingFound(PafRec& record, int locality, const GroupInfo& group);
    int SelectUnitsAndLevelsInBuildingsFound(const GroupInfo& group);
    int AddPointFound(int group, const PointRec& point, uint64_t flags, bool direct);

    // Postal deliveries, points of interest, corners, intersections (HintOtherFinders.cpp).
    int FindByPostalTypeHint(const std::vector<std::string>& states, const GroupInfo& group, const char* state,
                             uint64_t score);
    int FindByPostalNumberHint(const std::vector<std::string>& states, const GroupInfo& group, const char* state,
                               uint64_t score, bool allStates, bool byLeadingDigits);
    uint64_t StateBits(const char* typed, const char* state) const;
    // Each postal delivery group of the localities of the listed states (of every locality with all).
    int ForEachPostalGroup(const std::vector<std::string>& states, bool all,
                           const std::function<int(const LocalityRec&, const GroupRec&)>& visit);
    // The locality, the group (once) and, when given, the point (once, as the wanted point).
    int AddPostalFound(const LocalityRec& locality, uint64_t localityScore, const GroupRec& group,
                       const PointRec* point, uint64_t pointScore);
    int FindByPointsOfInterest(const char* text, const LocalityInfo& line, bool limit, bool ignoreLine);
    int AddPointOfInterestFound(int file, int record, const char* name, long locality, long state,
                                const LocalityInfo& line, int limit, uint64_t score);
    int FindByCornerHint(const LocalityInfo& line, const GroupInfo& group);
    int GetAddressesNearCorner(int g1, int g2);
    int FindByIntersection(const TestPafRec& test, const LocalityInfo& line, const GroupInfo& group);

    PafDb& db;
    const FindPafOptions& options;
    void* list;
    StanRtWrapper& stan;
    double startTime = 0;
    int cursor = -3;
    int stage = 0;
    bool localityBracketed = false;
    bool streetBracketed = false;
    bool streetBraced = false;
    bool subListing = false;
    bool localityBraced = false;
    bool noListDeeper = false;
    bool streetComplete = false;
    uint64_t lowestListedFlags = kRejected;
    int capacity = 0;
    std::vector<LocalityFound> localities;
    int localityCount = 0;
    std::vector<GroupFound> groups;
    int groupCount = 0;
    std::vector<PointFound> points;
    int pointCount = 0;
    PafRec parsedAddress;
    std::vector<GeocodeBuffer> geocodes;
    PafDbPostcodeSearcher postcodeSearcher;
    std::string streetText;
    std::string localityText;
    std::string searchResult;
    std::vector<ResultRec> results;
    size_t nextResult = 0;
    std::vector<FindPafOptions::ResultPriority> priorities;
    int findStatus = 0;
    bool streetsFull = false;  // the street loop of the locality road ran out of room
    bool nearestFirst = false;  // the points are those nearest a corner, in that order
    // The last line of the listing before any XML conversion, and whether it
    // is a candidate line that the geocode filter tests.
    std::string plainLine;
    bool filterable = false;

    // Kept from keystroke to keystroke (HintCaches.h).
    std::string keptForSet;
    HintSearchCache searches{32};
    HintLocalityCache decoded{8192};
    // The localities of the last locality step, sorted, by its key, and its
    // outcome (0, or the code it ended with).
    std::string localityStepKey;
    std::vector<LocalityFound> localityStep;
    int localityStepCode = 0;
};

// Seconds of the engines' monotonic clock. Tests of the time limit may make
// every reading move it on by a step (0, the default: no step).
double HintClockSeconds();
void SetHintClockStep(double seconds);

// The plain entries of the engine.
void* NewHintObject(PafDb& db, const FindPafOptions& options, void* list, StanRtWrapper& client);
void DeleteHintObject(void* engine);
int DoGetAddressHint(void* engine, StanRtWrapper& client, const char* localityLine, const char* streetLine,
                     std::string& out, std::string& error);
int DoGetNextAddressHint(void* engine, std::string& out);
int DoGetFindStatus(void* engine);
void DoSetFindStatus(void* engine, int status);
const PafRec& DoGetHintParsedAddress(void* engine);
int DoBeginAddressSearch(void* engine, StanRtWrapper& client, const char* address, std::string& out);
int DoGetNextAddressSearch(void* engine, std::string& out);
