#pragma once

// An address typed so far as two lines, read as every hint reads it: the
// locality line against the state table of the reference file (postcode,
// state or region, New Zealand "RD n"), the street line through the
// address-line grammar of the standardiser into 20 fields, the typed street
// name into its variants (MT/MOUNT, corner words, typed types and suffixes),
// and the whole into an address record.
//
// The records keep their own copies of the texts they were read from: their
// word pointers point into those copies, never into a caller's buffer or a
// shared table, and copying a record makes them point into the copy.

#include <cstdint>
#include <string>
#include <vector>

class FindPafOptions;
class PafDb;
class PafRec;
class StanRtWrapper;

struct LocalityInfo {
    static const int kMostWords = 10;

    uint16_t postcode = 0;
    const char* state = nullptr;  // the matched entry of the state table; null for none
    const char* words[kMostWords + 1] = {};
    char name[56] = {};
    char rdNumber[6] = {};
    char nameWithState[56] = {};
    const char* wordsWithState[kMostWords + 1] = {};

    LocalityInfo() = default;
    LocalityInfo(const LocalityInfo& other);
    LocalityInfo& operator=(const LocalityInfo& other);
    void Clear();

    // The typed line, upper-cased and cut into words: the words point here.
    char text[256] = {};
};

// One variant of the typed street name.
struct StreetNameInfo {
    std::string name;
    std::string type;
    std::string suffix;
    std::vector<std::string> words;
    bool substituted = false;

    StreetNameInfo() = default;
    StreetNameInfo(const std::string& name, const std::string& type, const std::string& suffix, bool substituted);
    StreetNameInfo(const std::vector<std::string>& words, const std::string& type, const std::string& suffix,
                   bool substituted);
};

struct GroupInfo {
    static const int kMostWords = 10;

    int houseNumber1 = 0;
    int houseNumber2 = 0;
    int postalNumber = 0;
    char streetName[65] = {};
    char postalType[20] = {};
    char streetType[16] = {};
    char streetSuffix[16] = {};
    char streetWordText[71] = {};
    const char* streetWords[kMostWords + 1] = {};
    char postalPrefix[31] = {};
    char postalSuffix[31] = {};
    char lotNumber[31] = {};
    char flatType[8] = {};
    char flatNumber[10] = {};
    char levelType[3] = {};
    char levelNumber[8] = {};
    char houseSuffix1[31] = {};
    char houseSuffix2[31] = {};
    char buildingName[46] = {};
    char secondStreetName[65] = {};
    char secondStreetType[16] = {};
    bool cornerWord = false;
    std::vector<StreetNameInfo> streetNameVariants;

    GroupInfo() = default;
    GroupInfo(const GroupInfo& other);
    GroupInfo& operator=(const GroupInfo& other);
    void Clear();
    // streetWordText from streetName, cut into streetWords.
    void SplitStreetName();
    void PopulateAlternateStreetNames(const PafDb& db);
};

// Reads a locality line; exact asks for the complete form name, state,
// postcode. The New Zealand rules are those of the build (gbNz); the second
// form names them.
void ParseLocalityLine(const PafDb& db, const char* line, LocalityInfo& info, bool exact);
void ParseLocalityLine(const PafDb& db, const char* line, LocalityInfo& info, bool exact, bool nz);
// Reads a street line through "_AddressLine.grm" ("_NzAddressLine.grm" with nz);
// rest (56 bytes, or null) receives locality text typed after the street.
// 0, or the standardiser's code with its text in error (the record cleared).
int ParseGroupLine(StanRtWrapper& client, const FindPafOptions& options, const char* line, bool nz, GroupInfo& info,
                   char* rest, std::string& error);
void AddressInfoToPafRec(const LocalityInfo& locality, const GroupInfo& group, PafRec& out);

// Cuts text in place into at most most words at runs of separators and
// returns the position of the null entry after the last word pointer.
const char** SplitWords(char* text, const char** words, int most, const char* separators);
bool IsAllDigits(const char* text);
// Appends to a text of at most limit characters.
void AppendBounded(std::string& text, const std::string& more, size_t limit);
// Puts text in front of buffer; the result keeps its beginning, at most limit characters.
void PrependText(char* buffer, const char* text, size_t limit);
bool IsDirectionWord(const char* word);
