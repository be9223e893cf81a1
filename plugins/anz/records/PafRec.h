#pragma once

// The joined address record of the AU/NZ reference files and its parts: the
// delivery point, its group (street or postal delivery group), its locality,
// a synonym (alternative locality name) and an alternate street name.
//
// Texts are fixed-size, NUL-terminated byte strings; a field of "text up to N"
// holds N bytes and its NUL. An empty text and the number 0 mean "absent".
//
// Decoders of the compressed reference-file records take the record's bytes
// and their number: they never read past those bytes, past a code list or past
// a field. A cut-short record keeps the fields decoded before the cut.
//
// The delimited writers append to a std::string; callers that hand the text on
// to a buffer of their own apply their own "does not fit" code.

#include <cstdint>
#include <string>
#include <vector>

class CodeRecs;

// Option bits of the delimited record reader and writer.
namespace FormatOptions {
constexpr unsigned FormattedLineOptions = 0x0000FFFFu;  // options of the formatted lines of fields 40, 41
constexpr unsigned TitleCaseLocality = 0x00010000u;     // with TitleCaseFields: locality, synonym, border names too
constexpr unsigned Utf8 = 0x00020000u;                  // title case of UTF-8 text
constexpr unsigned FormattedOptionsGiven = 0x00040000u; // the low 16 bits are the caller's line options
constexpr unsigned EmbedSynonym = 0x00080000u;          // field 3: "SYNONYM (LOCALITY)"
constexpr unsigned PutDidInDpid = 0x00100000u;          // delivery identifiers travel in field 8
constexpr unsigned ReturnFormattedAddress = 0x00200000u;
constexpr unsigned SwitchAlternateStreetPosition = 0x00400000u;
constexpr unsigned SwitchSynonymLocalityPosition = 0x00800000u;
constexpr unsigned AbbreviateStreet = 0x01000000u;  // street types and suffixes by ARF.txt
constexpr unsigned AbbreviateLevel = 0x02000000u;   // flat and level types by ARF.txt
constexpr unsigned ExpandStreetType = 0x04000000u;
constexpr unsigned ExpandStreetSuffix = 0x08000000u;
constexpr unsigned ExpandUnitType = 0x10000000u;
constexpr unsigned ExpandLevelType = 0x20000000u;
constexpr unsigned ExpandAbbreviations = 0x3C000000u;
constexpr unsigned TitleCaseFields = 0x40000000u;
constexpr unsigned SuburbOverCity = 0x80000000u;
}  // namespace FormatOptions

// Option bits of the formatted address lines (PafRec::WriteFormatted).
namespace LineOptions {
constexpr unsigned OneLine = 0x0001;
constexpr unsigned NoLocalityLine = 0x0002;
constexpr unsigned FlatLevelFullWords = 0x0004;
constexpr unsigned StreetTypeFullWords = 0x0010;
constexpr unsigned UpperCase = 0x0020;
constexpr unsigned FlatLevelOwnLine = 0x0080;
constexpr unsigned NoBuildingLine = 0x0100;
constexpr unsigned DefaultUnitType = 0x0200;
constexpr unsigned NoLotWithStreetNumber = 0x0400;
constexpr unsigned QuoteBuildingNames = 0x1000;
constexpr unsigned CrLf = 0x4000;
constexpr unsigned TitleCaseLocality = 0x10000;
constexpr unsigned Utf8 = 0x20000;
constexpr unsigned AlternateStreet = 0x400000;
constexpr unsigned AbbreviateStreet = 0x1000000;
constexpr unsigned AbbreviateLevel = 0x2000000;
}  // namespace LineOptions

// The delivery point.
struct PointRec {
    unsigned long long Dpid;
    unsigned long long StreetNumber1;
    unsigned long long StreetNumber2;
    unsigned long long PostalNumber;
    char FlatType[16];
    char FlatNumber[10];
    char Level[21];
    char LevelNumber[8];
    char BuildingName1[46];
    char BuildingName2[46];
    char LotNumber[7];
    char PostalNumberPrefix[4];
    char PostalNumberSuffix[4];
    char PrimaryPointFlag;  // 'P', 'R', 'F', 'D' or 0
    char AddressId[17];
    char StreetNumberPrefix1[4];
    char StreetNumberPrefix2[4];
    char StreetNumberSuffix1[4];
    char StreetNumberSuffix2[4];
    double Latitude;
    double Longitude;
    int Reliability;
    unsigned PointRecno;
    bool FinalAddressFlag;

    PointRec() { Clear(); }
    void Clear();

    bool HasPointInfo() const;
    bool HasFlatOrLevel() const;
    // Reduces the point to its street address; see the .cpp for the rules.
    bool ClearSecondaryInfo(bool alsoBuilding);

    // Point.cdb: the 7 fixed bytes. With a variable part: variable = true, its
    // offset, the point untouched. Else the fixed-only point is decoded.
    int ReadFixedCompressed(const unsigned char* fixed, bool& variable, unsigned& offset);
    // The variable part (length bytes); fixed is the 7 fixed bytes, or null when
    // the buffer begins with the first 4 fixed bytes.
    int ReadVariableCompressed(const unsigned char* bytes, int length, const CodeRecs& codes,
                               const unsigned char* fixed);
    // A record of the G-NAF point file.
    int ReadGnafCompressed(const unsigned char* bytes, int length, const CodeRecs& codes);

    // The 16 point fields (field 8 to 23 of the delimited record), appended.
    void WriteDelimited(std::string& out, char delimiter, unsigned options, const CodeRecs& codes) const;
    void WriteDelimitedQuoted(std::string& out, char delimiter, char quote) const;
    int ReadDelimited(const char* text, char delimiter);
};

// A street or a postal delivery group.
struct GroupRec {
    uint32_t FirstPointRecno;
    uint32_t EndPointRecno;
    uint32_t FirstAlternRecno;
    char StreetName[61];
    char StreetType[16];
    char StreetSuffix[16];
    char PostalType[20];
    char GroupDID[17];
    int32_t DidNumber;
    int Reliability;
    double Latitude;
    double Longitude;
    uint32_t GroupRecno;
    uint32_t PoiFileNumber;
    uint32_t PoiRecno;

    GroupRec() { Clear(); }
    void Clear();
    bool operator==(const GroupRec& other) const;

    // The record with its groupWidth (3 or 4) trailing bytes.
    int ReadCompressed(const unsigned char* bytes, int length, int groupWidth, const CodeRecs& codes);

    // Fields 4 to 7 (6 without the postal type), appended; a second group
    // with a street name makes the street-intersection form.
    void WriteDelimited(std::string& out, char delimiter, unsigned options, const CodeRecs& codes,
                        bool withoutPostalType = false, const GroupRec* second = nullptr) const;
    void WriteDelimitedQuoted(std::string& out, char delimiter, char quote) const;
    // StreetName, StreetType, StreetSuffix, PostalType, GroupDID.
    int ReadDelimited(const char* text, char delimiter);
};

// A locality (in New Zealand files a suburb, lobby or rural delivery area).
struct LocalityRec {
    uint32_t FirstGroupRecno;
    uint32_t EndGroupRecno;
    uint32_t FirstSynonymRecno;
    uint16_t Postcode;
    char LocalityName[47];
    char State[41];  // New Zealand: the city
    char LocalityDID[17];
    int32_t DidNumber;
    int Reliability;
    double Latitude;
    double Longitude;
    char LobbyName[46];
    char RdNumber[6];
    uint32_t LocalityRecno;

    LocalityRec() { Clear(); }
    void Clear();
    bool operator==(const LocalityRec& other) const;

    // The record with its 3 trailing bytes; recnoWidth (W) is 2 or 3.
    int ReadCompressed(const unsigned char* bytes, int length, const CodeRecs& codes, int recnoWidth,
                       bool nzLayout);
    int ReadCompressedNz(const unsigned char* bytes, int length, const CodeRecs& codes, int recnoWidth);

    // State, Postcode, LocalityName.
    void WriteDelimited(std::string& out, char delimiter) const;
    void WriteDelimitedQuoted(std::string& out, char delimiter, char quote) const;
    // LocalityName, Postcode, State, LocalityDID.
    int ReadDelimited(const char* text, char delimiter);
};

// An alternative name of a locality.
struct SynonymRec {
    char Synonym[47];
    uint16_t SynonymPostcode;
    bool SynonymValid;
    bool SynonymBit6;
    bool SynonymBit5;
    uint32_t LocalityRecno;  // the locality that it names
    uint32_t SynonymRecno;

    SynonymRec() { Clear(); }
    void Clear();
    bool operator==(const SynonymRec& other) const;

    int ReadCompressed(const unsigned char* bytes, int length, int recnoWidth);

    // Name, SynonymPostcode, "V" or "U".
    void WriteDelimited(std::string& out, char delimiter) const;
    int ReadDelimited(const char* text, char delimiter);
};

// An alternative name of a street.
struct AlternStreetRec {
    char AlternateStreetName[61];
    char AlternateStreetType[16];
    char AlternateStreetSuffix[16];
    unsigned char AlternBit5;
    uint32_t GroupRecno;  // the street that it names
    uint32_t AlternRecno;

    AlternStreetRec() { Clear(); }
    void Clear();

    int ReadCompressed(const unsigned char* bytes, int length, const CodeRecs& codes);

    // Name, type, suffix (fields 29 to 31), appended.
    void WriteDelimited(std::string& out, char delimiter, unsigned options, const CodeRecs& codes) const;
};

// Process-wide statistics of the point decoders, printed by the builder.
extern int iLongestVariablePoint;
extern int iNumberOfVariablePoints;

// The joined address record.
class PafRec {
public:
    PointRec Point;
    GroupRec Group;
    LocalityRec Locality;
    SynonymRec Synonym;
    AlternStreetRec AlternStreet;
    LocalityRec BorderLocality;  // only LocalityName, State and Postcode are used
    GroupRec IntersectingGroup;  // the second street of an intersection (GroupRecno != 0)
    char ErrorFlag[21];
    char AmendedFlag[31];
    std::string PreAddress;
    std::string PostAddress;
    std::string GifFlags;
    std::vector<std::string> GifValues;  // fields 43 on of a delimited record

    PafRec() { Clear(); }
    void Clear();
    bool HasGifValue() const;

    // The delimited address record: 42 fields (23 without full), appended.
    std::string& WriteDelimited(std::string& out, char delimiter, bool full, const CodeRecs& codes,
                                unsigned options, bool newZealand) const;
    int ReadDelimited(const char* text, char delimiter, unsigned options, const CodeRecs& codes);

    // Envelope lines separated by the line separator (LineOptions), appended.
    std::string& WriteFormatted(std::string& out, const CodeRecs& codes, unsigned options, bool newZealand) const;
    void ApplyFormattingOptions(const CodeRecs& codes, unsigned options);
    // AddressLine1, delimiter, AddressLine2, delimiter.
    std::string FormatAddress2(char delimiter, const CodeRecs& codes, unsigned formatOptions, bool newZealand) const;
    // 0, or 630 when the document does not fit size bytes with its NUL.
    int WriteXml(char* out, int size) const;
};

// One standardised input address as the validator reads it (33 fields); the
// fixed-size fields 1 to 32, then the string of field 33.
struct TestPafFields {
    char State[41];
    uint16_t Postcode;
    char LocalityName[41];
    char StreetName[41];
    char StreetType[14];
    char StreetSuffix[14];
    char PostalType[20];
    char StreetNumberPrefix1[12];
    unsigned long StreetNumber1;
    char StreetNumberSuffix1[12];
    unsigned long StreetNumber2;
    char StreetNumberSuffix2[12];
    char FlatType[14];
    char FlatNumber[12];
    char Level[14];
    char LevelNumber[12];
    char BuildingName1[61];
    char BuildingName2[41];
    char LotNumber[12];
    unsigned long PostalNumber;
    char PostalNumberPrefix[4];
    char PostalNumberSuffix[4];
    uint32_t InputFlags;
    char TestField24[41];
    char TestField25[41];
    char TestField26[41];
    char TestField27[30];
    char TestField28[41];
    char TestField29[14];
    char TestField30[10];
    char TestField31[14];
    char TestField32[14];
};

struct TestPafRec : TestPafFields {
    std::string TestField33;

    TestPafRec() { Clear(); }
    void Clear();
    // 0, or 530 in strict mode when fewer than 26 fields are given (the record
    // is then unchanged).
    int ReadDelimited(const char* text, char delimiter, bool strict);
};

// House numbers of an input address as ranges, by parity.
struct NumberRanges {
    int32_t OddLow = 0;
    int32_t EvenLow = 0;
    int32_t OddHigh = 0;
    int32_t EvenHigh = 0;
};

// Australian postcode to state ("" when no range holds it).
void AuPostcodeToState(char* out, unsigned postcode);
bool AuPostcodeInState(const char* state, unsigned postcode);

// Title case in place, by the UTF-8 or the single-byte rules.
char* TitleCase_(char* text, bool utf8);

// Writes text between quote characters with every quote doubled, NUL-terminated;
// an empty text writes nothing. Returns the position of the NUL. out needs
// 2 * strlen(text) + 3 bytes.
char* WriteQuoted(char* out, const char* text, char quote);
// The same, appended to a string.
void WriteQuoted(std::string& out, const char* text, char quote);

// Splits "SYNONYM (LOCALITY)" into its two names (47-byte fields).
void ExtractSynonymFromLocality(const char* text, char* locality, char* synonym, char open, char close);

// The 42 field names of the delimited address record joined by ";".
extern "C" __attribute__((visibility("default"))) const char sAddressFieldNames[];

// Copies text into a field of size bytes, cut to size - 1 (never reads past a cut).
void CopyField(char* field, size_t size, const char* text);
template <size_t N>
inline void CopyField(char (&field)[N], const char* text) {
    CopyField(field, N, text);
}
