#pragma once

// What the passes of the generic builder share: the key records by which
// localities and groups are numbered, the name lists of pass 1 and their
// loaders, the compression-error log, the MoreLocalities option and the
// reading of the specification.
//
// Work files (all in "tmp"): the name lists, one name a line in byte order,
// a name's number being its line number (0 for none); "Localities.bin"
// (12-byte LocalityKey records) and "Groups.bin" (16-byte GroupKey records),
// whose n-th record has number n; "LocToPcode.bin"; "GroupToPoint.bin" and
// "LocalityToGroup.bin" (pairs of 32-bit numbers). Every number in these
// files is least significant byte first.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builder/frame/ArfRecords.h"
#include "builder/generic/GnafSpec.h"
#include "common/Portability.h"

class DataSourceReader;

// Codes of the generic builder.
inline constexpr int ERR_GENERIC_NO_SPEC = -24;        // the specification does not exist
inline constexpr int ERR_GENERIC_NO_ALL_IN_ONE = -27;  // no all-in-one path
inline constexpr int ERR_GENERIC_NO_ANSWER = -28;      // input ended at the raw-directory prompt
inline constexpr int ERR_GENERIC_TMP = -31;            // "tmp" or "Grammars" cannot be made
inline constexpr int ERR_GENERIC_NO_SPEC_PATH = -32;
inline constexpr int ERR_GENERIC_TOO_MANY = -34;       // a name list reaches its limit
inline constexpr int ERR_GENERIC_NAME_LIST = -37;      // a name list cannot be read

// Work-file names.
inline constexpr const char* kLocalitiesBin = "Localities.bin";
inline constexpr const char* kLocToPcodeBin = "LocToPcode.bin";
inline constexpr const char* kGroupsBin = "Groups.bin";
inline constexpr const char* kGroupToPointBin = "GroupToPoint.bin";
inline constexpr const char* kLocalityToGroupBin = "LocalityToGroup.bin";
std::string WorkPath(const std::string& name);  // "tmp/" + name

// A locality: numbers of its name, state, lobby and rural-delivery number,
// and its postcode. Ordered by name, lobby, RD, postcode, state.
struct LocalityKey {
    uint32_t Name = 0;
    uint16_t Postcode = 0;
    uint16_t State = 0;
    uint16_t Lobby = 0;
    uint16_t Rd = 0;

    bool operator<(const LocalityKey& o) const;
    bool operator==(const LocalityKey& o) const;
    bool Empty() const { return Name == 0 && Postcode == 0 && State == 0 && Lobby == 0 && Rd == 0; }
    void Write(unsigned char* bytes) const;  // 12 bytes
    void Read(const unsigned char* bytes);
};

// A group (a street or postal delivery type) within its locality.
struct GroupKey {
    uint32_t Locality = 0;
    uint32_t StreetName = 0;
    uint32_t StreetType = 0;
    uint8_t StreetSuffix = 0;
    uint8_t PostalType = 0;

    bool operator<(const GroupKey& o) const;
    bool operator==(const GroupKey& o) const;
    void Write(unsigned char* bytes) const;  // 16 bytes, the last two zero
    void Read(const unsigned char* bytes);
};

struct LocalityKeyHash {
    size_t operator()(const LocalityKey& k) const {
        return std::hash<uint64_t>()((static_cast<uint64_t>(k.Name) << 32 | static_cast<uint64_t>(k.Postcode) << 16 | k.State) ^
                                     (static_cast<uint64_t>(k.Lobby) << 48 | static_cast<uint64_t>(k.Rd) << 40));
    }
};
struct GroupKeyHash {
    size_t operator()(const GroupKey& k) const {
        uint64_t a = static_cast<uint64_t>(k.Locality) << 32 | k.StreetName;
        uint64_t b = static_cast<uint64_t>(k.StreetType) << 16 | static_cast<uint64_t>(k.StreetSuffix) << 8 | k.PostalType;
        return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ULL ^ b);
    }
};
// Key -> number look-ups of the passes.
using LocalityNumbers = std::unordered_map<LocalityKey, uint32_t, LocalityKeyHash>;
using GroupNumbers = std::unordered_map<GroupKey, uint32_t, GroupKeyHash>;

struct StreetGeocode {
    std::string Id;
    double Latitude = 0, Longitude = 0;
    uint8_t Reliability = 0;
};

struct BorderLocality {
    std::string Name, State;
    uint16_t Postcode = 0;
    bool operator<(const BorderLocality& o) const;
};

// The point of a record of the all-in-one file, with two work fields.
struct GenericPointRec : PointRec {
    uint32_t Work1 = 0, Work2 = 0;
    void Clear() {
        PointRec::Clear();
        Work1 = Work2 = 0;
    }
};

// Name text -> number (line of its list). A translation maps a raw form to an
// abbreviation: the raw form gets the abbreviation's number.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using NameNumberMap = std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>>;
int LoadNameList(NameNumberMap& map, const char* listName, const TranslationMap* translation = nullptr);
uint32_t NameNumber(const NameNumberMap& map, std::string_view text);
// Number -> name (element 0 empty); false when the list exists but cannot be read.
bool ReadNameListArray(const char* listName, std::vector<std::string>& names);

// Number -> name of a list read by ReadNameListArray ("" when out of range).
const std::string& NameAt(const std::vector<std::string>& names, uint32_t n);
// Copies text, cut to size - 1 bytes, into a fixed field; CopyJoined copies
// the three parts one after another.
void CopyCut(char* destination, size_t size, std::string_view text);
void CopyJoined(char* destination, size_t size, std::string_view a, std::string_view b, std::string_view c);

// Appends a line to "tmp/CompressionErrors.txt".
void LogCompressionError(const std::string& text);

// 3 when the MoreLocalities option is on, else 2 (the width of locality numbers).
int GetMoreLocalitiesOption(GnafSpec& spec);
// Reads the specification and settles the raw directory: 0, -24, -27, -28 or
// the code of the reader.
int ReadGenericSpec(GnafSpec& spec, const char* path);

// The leading integer of a text (0 for none); 0 when it equals the null value;
// the absolute value of a negative number.
unsigned long long NumberOrZero(const char* text, int nullValue);

// The locality key of a record of the all-in-one file (reconciled: a name
// clears lobby and RD, a lobby clears RD). lobbyFlag and rdFlag tell whether
// a post-outlet word was stripped and whether an RD number had a letter.
struct LocalityKeyParts {
    bool LobbyStripped = false, RdLetter = false;
    bool NameAndLobby = false, NameAndRd = false, LobbyAndRd = false;
};
struct NameMaps {
    NameNumberMap Localities, States, Lobbies, Rds, Streets, StreetTypes, StreetSuffixes, PostalTypes;
    // The maps that locality keys need; with groups also the street maps.
    int Load(const GnafSpec& spec, bool groups);
};
// The texts of a record that its locality and group keys are made of.
struct KeyFieldTexts {
    const char* LocalityName = "";
    const char* Postcode = "";
    const char* State = "";
    const char* Lobby = "";
    const char* RdNumber = "";
    const char* StreetName = "";
    const char* StreetType = "";
    const char* StreetSuffix = "";
    const char* PostalType = "";
};
KeyFieldTexts ReadKeyFieldTexts(const AllInOneFileSpec& table, const DataSourceReader& reader);
// The texts one after another, each ended by a NUL (a key of the distinct texts).
void JoinKeyFieldTexts(const KeyFieldTexts& texts, std::string& joined);
LocalityKey MakeLocalityKey(const GnafSpec& spec, const NameMaps& names, const KeyFieldTexts& texts,
                            LocalityKeyParts* parts = nullptr);
LocalityKey MakeLocalityKey(const GnafSpec& spec, const NameMaps& names, const DataSourceReader& reader,
                            LocalityKeyParts* parts = nullptr);
GroupKey MakeGroupKey(const NameMaps& names, const KeyFieldTexts& texts, uint32_t locality);
GroupKey MakeGroupKey(const GnafSpec& spec, const NameMaps& names, const DataSourceReader& reader,
                      uint32_t locality);

// What passes 2 and 3 need of the all-in-one file, gathered in one read: the
// distinct key texts of its records (those not flagged D), and, in file
// order, the lines whose locality name, lobby and RD number are not all
// empty but one (the only lines whose locality key can be reported).
class AllInOneKeys {
  public:
    // Notes the record the reader holds.
    void Add(const AllInOneFileSpec& table, const DataSourceReader& reader);
    size_t Count() const { return vCombinations.size(); }
    KeyFieldTexts Texts(size_t n) const;
    struct ReportedLine {
        uint32_t Combination;
        std::string Line;
    };
    const std::vector<ReportedLine>& ReportedLines() const { return vReported; }

  private:
    std::unordered_map<std::string, uint32_t> oIndex;  // texts joined by NULs -> combination
    std::vector<const std::string*> vCombinations;
    std::vector<ReportedLine> vReported;
    std::string sJoined;
};
// Reads the all-in-one file into keys (pass 1 gathers them as it reads).
int CollectAllInOneKeys(const GnafSpec& spec, const char* heading, AllInOneKeys& keys);

// Locality keys -> numbers from "Localities.bin"; derived postcodes from "LocToPcode.bin".
int ReadLocalitiesBin(LocalityNumbers& map, const char* fileName);
int ReadLocToPcodeBin(LocalityNumbers& map, const char* fileName);
int ReadGroupsBin(GroupNumbers& map, const char* fileName);

// Each record of a table of the specification (normalised, refused when it
// does not split or is cut short): take(reader, line number). 0, the
// reader's code or take's code.
int ForEachTableRecord(const GnafSpec& spec, const GnafTableSpec& table, const char* heading,
                       const std::function<int(const DataSourceReader&, long)>& take);
