#pragma once

// The address record of the United Kingdom plug-in: one row each of the
// Locality, Group (thoroughfare or PO box group) and Point (delivery point)
// databases joined into one value, with a match penalty; the searcher
// options that shape its text forms; its formatted address lines; and its
// two delimited layouts, the 27-field UK layout and the 42-field layout of
// the other plug-ins (UkArfRecDelimited.cpp).

#include <string>

// Formatting flags of Formatted.
namespace UkFormat {
constexpr int JoinWithComma = 0x0001;  // one line, parts joined with ", "
constexpr int AddressOnly = 0x0002;    // no dependent localities, post town or postcode
constexpr int UpperCase = 0x0020;      // upper case (otherwise title case)
constexpr int Compress = 0x0040;       // merge lines while more than three elements remain
constexpr int CrLf = 0x4000;           // lines joined with CR LF (without JoinWithComma)
}  // namespace UkFormat

struct UkSearcherOptions {
    static constexpr int FormatFlagsMask = 0xFFFF;
    static constexpr int FormatFlagsSet = 0x40000;

    UkSearcherOptions() { SetDefaultOptions(); }
    void SetDefaultOptions();
    // The formatting flags of the address lines: the low 16 bits once set, else 0.
    int LineFlags() const { return iReturnFormattedAddressOptions & FormatFlagsSet ? iReturnFormattedAddressOptions & FormatFlagsMask : 0; }

    bool bTitleCaseFields;
    char cDelimiter;
    bool bAuRecordFormat;  // the 42-field layout instead of the 27-field UK layout
    int iReturnFormattedAddressOptions;
    bool bSuburbOverCity;  // 42-field layout: a post town without dependent localities in the locality field
};

struct UkLocalityRec {
    void Clear() { *this = UkLocalityRec(); }
    bool operator==(const UkLocalityRec& o) const {
        return PostTown == o.PostTown && DepLoc == o.DepLoc && DepLoc2 == o.DepLoc2 && OutCode == o.OutCode;
    }

    int iRecno = 0;
    std::string PostTown;
    std::string DepLoc;
    std::string DepLoc2;
    std::string OutCode;
    int iFirstGroup = 0;
    int iEndGroup = 0;
    int iFirstSynonym = 0;
};

struct UkGroupRec {
    void Clear() { *this = UkGroupRec(); }
    bool operator==(const UkGroupRec& o) const {
        return StreetName == o.StreetName && StreetDesc == o.StreetDesc && DepStreetName == o.DepStreetName &&
               DepStreetDesc == o.DepStreetDesc && POBoxType == o.POBoxType;
    }

    int iRecno = 0;
    std::string StreetName;
    std::string StreetDesc;
    std::string DepStreetName;
    std::string DepStreetDesc;
    std::string POBoxType;
    int iFirstPoint = 0;
    int iEndPoint = 0;
};

struct UkPointRec {
    void Clear() { *this = UkPointRec(); }

    int iRecno = 0;
    std::string POBox;
    std::string BuildingNumber;
    std::string BuildingName;
    std::string SubBuildingName;
    std::string SubSubBuilding;
    std::string OrganisationName;
    std::string DepartmentName;
    char cPostcodeType = 0;
    char cSUOrgIndicator = 0;
    std::string Postcode;
    std::string DeliveryPointSuffix;
    int iUDPRN = 0;
};

class UkArfRec {
  public:
    void Clear();
    bool operator<(const UkArfRec& o) const { return iPenalty < o.iPenalty; }

    // The delimited record in the layout the options choose.
    std::string GetDelimited(const UkSearcherOptions& options) const;
    // Clears the record and fills it from a delimited record of that layout.
    void SetDelimited(const std::string& text, const UkSearcherOptions& options);
    static std::string GetAddressFieldNames(const UkSearcherOptions& options);

    // The address lines by the UkFormat flags.
    std::string Formatted(int flags) const;
    // An older one-line form (joined with ", ").
    std::string Formatted_old(int flags) const;

    UkLocalityRec oLocality;
    UkGroupRec oGroup;
    UkPointRec oPoint;
    int iPenalty = 0;  // 0 is the best match; delimited forms show 99 - penalty
};

// A whole word of the flat types (UNIT, FLAT, APARTMENT ...), case-sensitive.
bool IsFlatType(const std::string& word);
// One character, or a digit first and a digit last or a letter after a digit last (12, 3-5, 12A, A).
bool IsNumberLike(const std::string& text);
