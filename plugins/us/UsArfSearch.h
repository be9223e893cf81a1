#pragma once

// The structured search of one US address: the parts of the address in a
// TAB-separated line of 13 fields (LookupAddress). It finds the candidate
// cities, then their streets or postal groups, then the delivery ranges of
// those, scores every candidate with a mask of differences, chooses the best
// combination and writes it as the result line: a result code, the letters
// of the differences, the ZIP+4 add-on worked out for the number, and the
// chosen street and city.
//
// Input fields: 1 (kept for the caller), 2 primary (house) number, 3
// pre-direction, 4 street name, 5 suffix, 6 post-direction, 7 secondary
// abbreviation, 8 secondary number, 9 postal type, 10 box number, 11 city,
// 12 state, 13 ZIP code (12345, 12345-6789 or 123456789).

#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfRec.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// Score bits: 0 is a perfect match; scores of a city, its group and the
// group's range are combined with a bitwise or.
namespace UsScore {
constexpr uint32_t SecondaryAbbrDiffers = 0x1;
constexpr uint32_t SecondaryInWideRange = 0x2;
constexpr uint32_t NoSecondaryInRange = 0x4;
constexpr uint32_t PrimaryInWideRange = 0x8;
constexpr uint32_t SecondaryOutsideRange = 0x10;
constexpr uint32_t NoPrimaryInRange = 0x20;
constexpr uint32_t PostDirMissing = 0x400;
constexpr uint32_t PostDirExtra = 0x800;
constexpr uint32_t PostDirDiffers = 0x1000;
constexpr uint32_t PreDirMissing = 0x2000;
constexpr uint32_t PreDirExtra = 0x4000;
constexpr uint32_t PreDirDiffers = 0x8000;
constexpr uint32_t SuffixMissing = 0x10000;
constexpr uint32_t SuffixExtra = 0x20000;
constexpr uint32_t SuffixDiffers = 0x40000;
constexpr uint32_t StreetApproximate = 0x80000;
constexpr uint32_t NoZip = 0x400000;
constexpr uint32_t CityAlias = 0x800000;
constexpr uint32_t NoState = 0x1000000;
constexpr uint32_t StateDiffers = 0x2000000;
constexpr uint32_t CityApproximate = 0x4000000;
constexpr uint32_t ZipDiffers = 0x8000000;
constexpr uint32_t NoCity = 0x10000000;
constexpr uint32_t CityDiffers = 0x20000000;
constexpr uint32_t Reject = 0x80000000;
// A typed direction or street type that the street lacks or has otherwise,
// or a street name only nearly the typed one.
constexpr uint32_t Disagrees = PostDirExtra | PostDirDiffers | PreDirExtra | PreDirDiffers | SuffixExtra |
                               SuffixDiffers | StreetApproximate;
// Every difference of the street from the typed one.
constexpr uint32_t StreetDifferences = 0xffc00;
// Differences that, with a different ZIP code, make a match too doubtful.
constexpr uint32_t TooManyWithZip = 0x273ffc00;
}  // namespace UsScore

// The fields of one search input, cleaned.
struct UsTestRec {
    std::string Field1;
    std::string PrimaryNumber;
    std::string PreDirection;
    std::string StreetName;
    std::string Suffix;
    std::string PostDirection;
    std::string SecondaryAbbr;
    std::string SecondaryNumber;
    std::string PostalType;
    std::string BoxNumber;
    std::string City;
    std::string State;
    std::string ZipCode;
    std::string Zip4;           // the add-on of the ZIP code field
    std::string OrdinalStreet;  // FIFTH as 5TH, when the street name is an ordinal word
    std::string RouteStreet;    // US ROUTE 66 as HIGHWAY 66: a route's other form
};

struct UsCityFound {
    UsLocalityRec oLocality;
    UsSynonymRec oAlias;
    uint32_t iScore = 0;
};

struct UsGroupFound {
    int iCity = 0;
    UsGroupRec oGroup;
    uint32_t iScore = 0;
};

struct UsPointFound {
    int iGroup = 0;
    UsPointRec oPoint;
    uint32_t iScore = 0;
};

// The edits between a typed street name and a street's: per word, one changed,
// added or dropped letter (the first too), or two neighbours swapped, counts
// one where the street's word has 4 or more letters; -1 when a word differs
// more, a shorter word or one with a digit differs at all, or the counts of
// words differ. With longWordEdits 2, a word of kTwiceSlippedWord or more
// letters may also differ by two such edits (counting two), and so may a
// word of 4 or more in a name of several words whose other words are as held
// where shortWordTwice allows it (the typed name may hold such a slip).
int StreetNameEdits(const std::string& typed, const std::string& held, int longWordEdits = 1,
                    bool shortWordTwice = false);
// The fewest letters of a street name's word that may hold two slips.
constexpr size_t kTwiceSlippedWord = 7;
// The street name as a numbered ordinal of 1 to 99 in words (FIRST 1ST, FORTY THIRD 43RD,
// and the common misspellings FORTH, NINTEENTH, THIRIETH); empty when it is none.
std::string OrdinalForm(const std::string& streetName);
std::string RouteForm(const std::string& streetName);
// Whether a number lies in a range of the given odd/even kind; stop tells that
// no later (higher) range can hold it.
bool NumberInRange(const std::string& number, const std::string& low, const std::string& high, char oddEven,
                   bool& stop);
// Every run of up to 9 digits padded with zeros to 10 digits.
std::string PadDigitRuns(const std::string& text);
// The value as text of at least 4 digits.
std::string FormatZip4(long long value);

class UsArfSearch {
  public:
    explicit UsArfSearch(UsArfDb* database) : pDb(database) {}

    // Runs the search: 0 and the result line, or the code of a failed read.
    int DoSearch(const char* input, std::string& result);

    int InitialiseSearch(const char* input);
    int FindCities();
    int FindCitiesByName();
    int FindCitiesByZipcode();
    int FindGroupsInCities();
    int FindGroupsInCitiesViaIndex();
    int FindGroupsInCity(int city);
    int FindGroupsInCityViaIndex(const std::string& city, const std::string& street);
    int FindPointsInGroups();
    // The streets named with the typed type word as their last word, where
    // the first reading finds none that agrees with every typed word.
    int FindStreetsNamedWithTypeWord();
    // Where no street found agrees with the typed name, the streets of the
    // typed ZIP code (or of the typed city's other ZIP codes) a letter from
    // it in some of its words.
    int FindStreetsNearlyNamed();
    // Where the typed ZIP code holds no street agreeing with the line, the
    // search again in the ZIP codes of the city the line names (as typed,
    // else one letter from it, the first letter too, in the typed state).
    // Its answer stands only where a range is chosen; the ZIP code then
    // counts as corrected.
    int SearchCityZipCodes();
    int FindPointsInStreet(int group);
    int FindPointsInPobox(int group);
    int FindPointsInGenDeliv(int group);

    uint32_t ScoreCity(const UsArfRec& rec) const { return ScoreCity(rec.oLocality, rec.oSynonym); }
    uint32_t ScoreCity(const UsLocalityRec& locality, const UsSynonymRec& alias) const;
    uint32_t ScoreGroup(const UsArfRec& rec) const { return ScoreGroup(rec.oGroup); }
    uint32_t ScoreGroup(const UsGroupRec& group) const;
    // The typed directions and type against the street's.
    uint32_t ScoreStreetWords(const UsGroupRec& group) const;
    // The one direction typed on the other side of the name than the
    // street has it (54TH ALY W for W 54TH ALY): the bit of the street's
    // direction given otherwise, 0 for none.
    uint32_t DirectionOnOtherSide(const UsGroupRec& group) const;
    // Whether a direction is typed and the street holds none of the typed
    // ones, on either side (it has another one, or none).
    bool TypedDirectionMissed(const UsGroupRec& group) const;
    // Whether the chosen street holds no typed direction where another
    // street of its name in the chosen city's place holds one.
    bool TypedDirectionHeldOtherwise();
    // Whether a street of the chosen city named one letter changed or two
    // swapped from a typed name of three letters holds the number, where the
    // chosen street is only nearly so named.
    bool ShortNameAsNearOtherwise();
    uint32_t ScorePoint(const UsPointRec& range, bool& stop) const;
    uint32_t ScorePoboxPoint(const UsPointRec& range, bool& stop) const;
    void AddCity(const UsArfRec& rec, uint32_t score) { AddCity(rec.oLocality, rec.oSynonym, score); }
    void AddCity(const UsLocalityRec& locality, const UsSynonymRec& alias, uint32_t score);
    void AddGroup(int city, const UsArfRec& rec, uint32_t score) { AddGroup(city, rec.oGroup, score); }
    void AddGroup(int city, const UsGroupRec& group, uint32_t score);
    void AddPoint(int group, const UsArfRec& rec, uint32_t score) { AddPoint(group, rec.oPoint, score); }
    void AddPoint(int group, const UsPointRec& point, uint32_t score);

    // Whether a street of the chosen name, type and directions in another
    // ZIP code of the chosen city holds the number as well, nothing typed
    // telling the two apart.
    bool SameStreetOfAnotherZip(uint32_t best, bool onlyAgreeing) const;
    bool OtherStreetAsLikely(uint32_t best, bool onlyAgreeing) const;
    void ChooseBestMatch();
    void CheckTooManyErrors();
    void ReturnMatch(std::string& line);
    std::string ComposeFlags(uint32_t score) const;
    std::string GetZip4(const UsPointRec& range) const;

    char Letter() const { return cLetter; }
    const UsTestRec& Input() const { return oInput; }
    const std::vector<UsCityFound>& Cities() const { return vCities; }
    const std::vector<UsGroupFound>& Groups() const { return vGroups; }
    const std::vector<UsPointFound>& Points() const { return vPoints; }

  private:
    void SetLetter(char letter) {
        if (!cLetter) cLetter = letter;
    }
    static bool IsFuzzyStreetName(const std::string& name);
    // A city whose ranges every range of a city without these bits outranks:
    // they lie above every other bit of a combined score.
    static bool IsOutranked(const UsCityFound& city) {
        return (city.iScore & (UsScore::ZipDiffers | UsScore::NoCity | UsScore::CityDiffers)) != 0;
    }
    int CityIndexOf(int locality) const;
    // Whether the typed type could be the last word of the street's name.
    bool NameMayEndInTypeWord() const;
    // Whether a range found is of a street that agrees with the typed words.
    bool AnyPointAgrees() const;
    // The street names of a locality's groups, kept in mLocalityNames.
    int LocalityStreetNames(const UsLocalityRec& locality, const std::vector<std::pair<int, std::string>>*& names);
    // Group n as a street scan reads it, kept in mScannedGroups.
    int ScannedGroup(int n, const UsGroupRec*& group);
    // Range n as a walk of a street's ranges reads it, kept in mScannedPoints.
    int ScannedPoint(int n, const UsPointRec*& point);
    // The group's end of points, taken from (or kept in) its scanned record.
    int EndOfPoints(UsGroupRec& group);
    // The groups of the set's street names that the street name index finds
    // close to the text under the rules, sorted, each once; kept in
    // mCloseStreets under the key (the text and what names the rules).
    int CloseStreets(const std::string& key, const std::string& text, const TstIndexFile::Tree::SearchRules& rules,
                     std::vector<int>& groups);
    // The ranges of a street that hold the typed number, with their scores.
    int StreetPoints(UsGroupRec& group, std::vector<UsPointFound>& points);
    // Whether the tolerant look-up is wanted: a street name and number typed,
    // no street of the name found, and no range that the choice could take
    // of a street that agrees with every other typed street word.
    bool NearlyNamedWanted() const;
    // A street close to the typed name: its city, its group (kept in
    // mScannedGroups), its score, the edits and its ranges with the number.
    struct NearStreet {
        int iCity;
        const UsGroupRec* pGroup;
        uint32_t iScore;
        int iEdits;
        std::vector<UsPointFound> vPoints;
    };
    // The streets of the given cities close to the typed name, of the given
    // groups (sorted) or, with none, of all their groups; named tells that
    // one has the typed name itself (then none is taken).
    int NearStreetsIn(const std::vector<int>& cities, const std::vector<int>* groups, std::vector<NearStreet>& near,
                      bool& named, int longWordEdits = 1);
    // Where no street of the cities is within one slip a word of the typed
    // name: the streets of the cities two slips from it in a long word, into
    // near, when all those of any type or range bear one name; else none.
    // The first typedZipCities of the cities are the typed ZIP code's.
    // Whether a street of the cities among the close ones (sorted) is a slip
    // a word from the typed name: slipNear where one is of the first
    // typedZipCities (the typed ZIP code's; any with none typed) or has the
    // number, slipNearElsewhere where only others are.
    int StreetSlipNear(const std::vector<int>& cities, const std::vector<int>& close, size_t typedZipCities,
                       bool& slipNear, bool& slipNearElsewhere);
    // Only the streets of the typed ZIP code's places (typedZip) in near.
    void KeepTypedZipStreets(const std::vector<int>& typedZip, std::vector<NearStreet>& near) const;
    // The streets of the groups nearly (sorted) two slips from the typed
    // name that give only its type otherwise, into near.
    int TwiceSlippedOfOtherType(const std::vector<int>& cities, const std::vector<int>& nearly,
                                std::vector<NearStreet>& near);
    int TwiceSlippedStreets(const std::vector<int>& cities, size_t typedZipCities, std::vector<NearStreet>& near);
    // Where no close street of the typed type has the number: the single
    // street of the given cities close to the typed name (of the given
    // groups, sorted, or with none of all theirs), of another type, that has
    // it, when no other street of any type a letter further has it and no
    // close street of the typed type lacks it; added as the tolerant
    // look-up's choice. found tells whether one was added.
    int FindStreetOfOtherType(const std::vector<int>& cities, const std::vector<int>* groups, bool& found);
    // How much a close street differs from the line beside its name: a typed
    // word or place part given otherwise counts 2, one left out 1.
    int NearDifferences(const NearStreet& street) const;
    // Whether a city found by the typed ZIP code has the chosen city's name
    // and state.
    // Whether a city nearly typed is the place of the typed ZIP code.
    bool CityConfirmedByZip(const UsCityFound& city) const;
    // Whether the typed ZIP code is one of a place of the chosen city's state.
    bool TypedZipIsOfState(const UsCityFound& chosen) const;
    bool TypedZipIsOfCity(const UsCityFound& chosen) const;
    // Whether the first search leaves the line to the city's ZIP codes: a
    // street, number, city, state and ZIP code typed, no range chosen, and
    // nothing of the typed ZIP code's places that the line could name.
    bool CityZipCodesWanted() const;
    // Whether the range chosen in the typed ZIP code gives both directions
    // of its street, which the line left out.
    bool TypedZipAnswerAddsWords() const;
    // Whether another ZIP code of the typed city holds the number on a
    // street with every street word as typed (none left out or otherwise).
    int OtherZipNamesStreetAsTyped(bool& asTyped);
    // Whether a street of the typed ZIP code's places with the number is
    // named as the typed name with a typed direction or type word in full.
    int TypedZipNamesLineOtherwise(bool& names);
    // A locality the typed city names, with the alias that names it.
    struct NamedCity {
        UsLocalityRec oLocality;
        UsSynonymRec oAlias;
        bool bExact;
    };
    // The localities of the state named by the typed city, exactly where
    // any is, else one letter from it (the first letter too).
    int FindCitiesNamedInState(std::vector<NamedCity>& named);
    // The named cities' streets searched as a line without a ZIP code.
    int SearchCitiesWithoutZip(const std::vector<NamedCity>& named);
    // Calls visit (locality, alias; returns a code) for each place whose name
    // or alias is the typed city or one letter from it (the first letter
    // kept, or not), in the order of the city name index.
    template <class Visit>
    int EachCityNamed(bool firstLetterKept, Visit visit);
    // The candidates and choice of one search, swapped with the search's
    // own (to keep the first search's while another runs).
    struct PassState {
        char cLetter = 0;
        std::vector<UsCityFound> vCities;
        std::unordered_map<int, size_t> mCityIndex;
        std::vector<UsGroupFound> vGroups;
        std::vector<int> vDeferredCities;
        std::vector<UsPointFound> vPoints;
        std::vector<int> vNearlyNamed;
        bool bNearlyNamedTie = false;
        size_t iTypeWordGroupsBegin = 0, iTypeWordGroupsEnd = 0;
        int iChosenPoint = -1, iChosenGroup = -1, iChosenCity = -1;
        std::string sCommonZip4;
        uint32_t iSavedScore = 0;
    };
    void SwapPass(PassState& other);
    // Whether the chosen street gives an uncommon typed type word otherwise
    // or lacks it (or lacks the typed direction), the line's other parts not
    // confirming it, where a street of its city with the number is named as
    // it with that word.
    bool TypeWordNamesAnotherStreet();
    // Whether a street of the chosen city other than the chosen one, of the
    // name (and of the type, where one is given), has the number (true too
    // where a record cannot be read).
    bool NamedInCity(const std::string& name, const std::string& suffix);
    // Whether another street of the name in the chosen city and its state
    // holds for the test (or one cannot be read).
    bool OtherStreetOfNameInCity(const std::string& name, const std::function<bool(UsArfRec&)>& holds);
    // The street and range passes over the cities found, and the choice.
    int FindStreets();
    void Choose();
    bool IsNearlyNamed(int group) const {
        return std::find(vNearlyNamed.begin(), vNearlyNamed.end(), group) != vNearlyNamed.end();
    }
    static constexpr size_t kMostScannedGroups = 8192;
    static constexpr size_t kMostLocalityNames = 65536;
    static constexpr size_t kMostNearCityNames = 64;

    UsArfDb* pDb;
    char cLetter = 0;
    UsTestRec oInput;
    std::vector<UsCityFound> vCities;
    std::unordered_map<int, size_t> mCityIndex;  // Locality record number to its place in vCities
    std::vector<UsGroupFound> vGroups;
    std::vector<int> vDeferredCities;  // cities whose street scan waits for the others' ranges
    std::vector<UsPointFound> vPoints;
    std::vector<int> vNearlyNamed;  // groups the tolerant look-up took
    bool bNearlyNamedTie = false;   // it found several streets as close
    bool bTypedZipNear = false;     // it found a close street with the number in the typed ZIP code
    bool bCityZipCodes = false;     // the search in the city's ZIP codes runs (the typed one left aside)
    // Groups [begin, end) of vGroups that the reading with the typed type word
    // as the name's last word found.
    size_t iTypeWordGroupsBegin = 0;
    size_t iTypeWordGroupsEnd = 0;
    Db3RecordHolder oScratch;  // the decoded fields of the record last read
    // What the searches of one thread read from the set, kept from search to
    // search while the set stays open: the grammar reads each typed line
    // through a searcher of an id of its own, and the lines of a file ask for
    // the same places and streets again.
    struct ScanMemory {
        std::unordered_map<int, UsGroupRec> mScannedGroups;  // group records a street scan read, by number
        // The street names of a locality's groups (group number, name), by its
        // first group, up to kMostLocalityNames.
        std::unordered_map<int, std::vector<std::pair<int, std::string>>> mLocalityNames;
        size_t iLocalityNameCount = 0;
        std::unordered_map<int, UsPointRec> mScannedPoints;  // range records a range walk read, by number
        std::unordered_map<std::string, std::vector<int>> mCloseStreets;  // tolerant street name look-ups, by key
        uint64_t iScannedSerial = 0;  // the open of the set they were read from
        // The places of the state one letter from a typed city, by city and
        // state (TAB between).
        std::unordered_map<std::string, std::vector<NamedCity>> mNearCities;
    };
    static ScanMemory& ThreadScanMemory();
    ScanMemory* pMem = &ThreadScanMemory();  // this thread's, taken again as each search begins
    int iChosenPoint = -1;
    int iChosenGroup = -1;
    int iChosenCity = -1;
    std::string sCommonZip4;
    std::string sZip4;
    uint32_t iSavedScore = 0;
};
