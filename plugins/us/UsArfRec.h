#pragma once

// The joined United States address record: a locality (city and ZIP code), a
// group (a street or a postal group), a point (a delivery range) and a
// synonym (a city alias), with the searcher options that shape its text
// forms: the 42-field delimited record every search returns, and the
// formatted address lines.

#include <cstdint>
#include <string>

// Formatting flags of Formatted (the low 16 bits of the searcher's
// ReturnFormattedAddressOptions and the options of FormatAddress).
namespace UsFormat {
constexpr int JoinWithComma = 0x1;   // lines joined with ", "
constexpr int NoLastLine = 0x2;      // without city, state and ZIP code
constexpr int Expand = 0x10;         // directions and suffixes in words
constexpr int UpperCase = 0x20;      // the street line upper-cased
constexpr int CrLf = 0x4000;         // lines joined with CR LF (without JoinWithComma)
constexpr int TitleCaseCity = 0x10000;  // the city title-cased (without UpperCase)
}  // namespace UsFormat

struct UsSearcherOptions {
    static constexpr uint32_t FormatFlagsMask = 0xFFFF;
    static constexpr uint32_t FormatFlagsSet = 0x40000;
    static constexpr uint32_t ExpandAllSuffixes = 0x4000000;
    static constexpr uint32_t ExpandUncommonSuffixes = 0x8000000;

    UsSearcherOptions() { SetDefaultOptions(); }
    void SetDefaultOptions();

    bool bTitleCaseFields;
    char cDelimiter;
    uint32_t iFlags;
};

struct UsLocalityRec {
    void Clear() { *this = UsLocalityRec(); }

    int iRecno = 0;
    std::string City;
    std::string State;
    std::string ZipCode;
    int iFirstGroup = 0;
    int iEndGroup = 0;  // the first group after this locality's groups
    int iFirstSynonym = 0;
};

struct UsGroupRec {
    void Clear() { *this = UsGroupRec(); }

    int iRecno = 0;
    std::string PreDirection;
    std::string StreetName;  // empty for a postal group
    std::string Suffix;
    std::string PostDirection;
    std::string PostalType;  // empty for a street
    int iPrimaryLow = 0;
    int iPrimaryHigh = 0;
    int iFirstPoint = 0;
    int iEndPoint = 0;  // -1 while not read (UsArfDb::ReadEndOfPoints)
};

struct UsPointRec {
    void Clear() { *this = UsPointRec(); }

    int iRecno = 0;
    std::string PrimaryLow;
    std::string PrimaryHigh;
    char cPrimaryOddEven = 0;  // 'O' odd, 'E' even, 'B' both
    std::string BuildingFirm;
    std::string SecondaryAbbr;
    std::string SecondaryLow;
    std::string SecondaryHigh;
    char cSecondaryOddEven = 0;
    std::string Plus4Low;
    std::string Plus4High;
    char cBaseAlternate = 0;
    char cRecordType = 0;  // 'P' a post-office-box range
};

struct UsSynonymRec {
    void Clear() { *this = UsSynonymRec(); }

    int iRecno = 0;
    int iLocality = 0;
    std::string AliasName;
};

class UsArfRec {
  public:
    void Clear();

    // The 42 fields joined by the options' delimiter.
    std::string GetDelimited(const UsSearcherOptions& options) const;
    // Clears the record and fills it from a delimited text.
    void SetDelimited(const std::string& text, const UsSearcherOptions& options);
    static std::string GetAddressFieldNames();
    // The address lines by the UsFormat flags.
    std::string Formatted(int flags) const;
    // AddressLine1, the options' delimiter, AddressLine2.
    std::string FormatAddress2(const UsSearcherOptions& options) const;

    UsLocalityRec oLocality;
    UsGroupRec oGroup;
    UsPointRec oPoint;
    UsSynonymRec oSynonym;
    std::string sScore;       // carried through the delimited form only
    std::string sPreAddress;  // likewise
};

// The street suffixes (USPS abbreviations and names) and directions.
bool IsCommonSuffix(const std::string& suffix);
std::string ExpandSuffix(const std::string& suffix);
std::string AbbreviateSuffix(const std::string& name);
// Whether a word is a street type, in full or abbreviated (LOOP, LANE, LN).
bool IsSuffixWord(const std::string& word);
std::string ExpandDirection(const std::string& direction);
bool IsDirection(const std::string& text);
// The suffix as the delimited record writes it under the options.
std::string DelimitedSuffix(const std::string& suffix, const UsSearcherOptions& options);
