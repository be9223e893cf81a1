// How well and how fast the AU/NZ plug-in validates typed address lines
// through libwendle loaded by name (pafValidateFullAddressId: free text
// read by the address grammar). A generated release of Points points is
// built once by ambrec into WorkDir (with the DPID index) and the grammars
// are installed with the tables of the release (its reference file's
// "Grammars" folder). Lines are typed from its street addresses, each with
// exactly one right answer, in equal shares of these kinds:
//   exact         the address as the release writes it
//   street        one letter of the street name changed
//   locality      the locality misspelt: a letter changed, dropped,
//                 doubled, or two letters swapped
//   no postcode   the postcode left out
//   postcode      a wrong postcode of the same state
//   no type       the street type left out
//   wrong type    another street type
//   spelling      types, suffixes, directions, MOUNT and SAINT, flat and
//                 level types written in full or abbreviated the other way,
//                 the state in full
//   words around  attention and care-of lines, delivery instructions and
//                 the country before or after the address
// A line is left out when its typed form could also name another point of
// the release (checked against all its points, localities by every name and
// synonym), and so are primary points given without units (their DPID is
// withheld). Each line is validated in lenient mode (flags 2) and in strict
// mode (flags 0); the table gives, per kind, the share right and the wrong
// DPIDs. Speed: lenient and strict validations per second on one thread and
// on every processor, with p50 and p99, the reference file mapped (open type
// 3), beside the same run's baselines: pafDpidToAddressId of the same points,
// and how a plain compute loop scales over the processors of this machine.
//
//   validate_bench [Points] [Addresses] [WorkDir] [MissesFile]

#include "bindings/paflib/PafLibWrapper.h"
#include "builder/frame/ArfRecords.h"
#include "builder/paf/ArfIndexes.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- Words ---------------------------------------------------------------------

// Abbreviated and full forms that people write either way.
const std::map<std::string, std::string> kStreetTypes = {
    {"ST", "STREET"},     {"RD", "ROAD"},      {"AVE", "AVENUE"},   {"CRES", "CRESCENT"}, {"CT", "COURT"},
    {"DR", "DRIVE"},      {"PL", "PLACE"},     {"CL", "CLOSE"},     {"PDE", "PARADE"},    {"TCE", "TERRACE"},
    {"HWY", "HIGHWAY"},   {"GR", "GROVE"},     {"BVD", "BOULEVARD"}, {"CCT", "CIRCUIT"},  {"ESP", "ESPLANADE"},
    {"SQ", "SQUARE"},     {"CIR", "CIRCLE"},   {"PKWY", "PARKWAY"}, {"TRK", "TRACK"},     {"CH", "CHASE"},
    {"LANE", "LANE"},     {"WAY", "WAY"},      {"RISE", "RISE"},    {"ROW", "ROW"},       {"WALK", "WALK"},
    {"MALL", "MALL"},     {"LOOP", "LOOP"},    {"VIEW", "VIEW"},    {"GLEN", "GLEN"},     {"MEWS", "MEWS"}};
const std::map<std::string, std::string> kSuffixes = {
    {"N", "NORTH"},       {"S", "SOUTH"},       {"E", "EAST"},       {"W", "WEST"},        {"NE", "NORTH EAST"},
    {"NW", "NORTH WEST"}, {"SE", "SOUTH EAST"}, {"SW", "SOUTH WEST"}, {"CN", "CENTRAL"},  {"EX", "EXTENSION"},
    {"LR", "LOWER"},      {"UP", "UPPER"}};
const std::map<std::string, std::string> kStates = {
    {"NSW", "NEW SOUTH WALES"}, {"VIC", "VICTORIA"},          {"QLD", "QUEENSLAND"},
    {"SA", "SOUTH AUSTRALIA"},  {"WA", "WESTERN AUSTRALIA"},  {"TAS", "TASMANIA"},
    {"NT", "NORTHERN TERRITORY"}, {"ACT", "AUSTRALIAN CAPITAL TERRITORY"}};
const std::map<std::string, std::string> kFlatTypes = {
    {"U", "UNIT"},     {"F", "FLAT"},     {"SE", "SUITE"},     {"APT", "APARTMENT"}, {"FY", "FACTORY"},
    {"OFF", "OFFICE"}, {"RM", "ROOM"},    {"VLLA", "VILLA"},   {"WE", "WAREHOUSE"},  {"KSK", "KIOSK"},
    {"SL", "STALL"},   {"STU", "STUDIO"}, {"TNHS", "TOWNHOUSE"}, {"SHOP", "SHOP"}};
const std::map<std::string, std::string> kLevelTypes = {
    {"B", "BASEMENT"},    {"FL", "FLOOR"},       {"G", "GROUND FLOOR"}, {"L", "LEVEL"},
    {"LG", "LOWER GROUND FLOOR"}, {"M", "MEZZANINE"}, {"UG", "UPPER GROUND FLOOR"}};
// Words of names written the other way: in a locality or street name.
const std::map<std::string, std::string> kNameWords = {
    {"MOUNT", "MT"}, {"MT", "MOUNT"}, {"SAINT", "ST"}, {"ST", "SAINT"}, {"NORTH", "NTH"}, {"SOUTH", "STH"}};

// One form of every spelling of a word, so that lines that can be read the
// same way get the same key whatever the spelling.
std::string CanonicalWord(const std::string& w) {
    static const std::map<std::string, std::string> canon = [] {
        std::map<std::string, std::string> m;
        for (const auto* table : {&kStreetTypes, &kStates})
            for (const auto& [abbr, full] : *table)
                m[full] = abbr;
        for (const auto& [abbr, full] : kSuffixes)
            if (full.find(' ') == std::string::npos)
                m[full] = abbr;
        for (const auto& [a, b] : std::map<std::string, std::string>{
                 {"NTH", "N"}, {"STH", "S"}, {"SAINT", "ST"}, {"MOUNT", "MT"}, {"PORT", "PT"}, {"POINT", "PT"}})
            m[a] = b;
        return m;
    }();
    const auto found = canon.find(w);
    return found == canon.end() ? w : found->second;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == '\'' || c == '-' || c == '.') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The canonical words of texts joined without blanks: the key of a reading.
std::string Joined(std::initializer_list<std::string> texts) {
    std::string out;
    for (const std::string& t : texts)
        for (const std::string& w : Words(t))
            out += CanonicalWord(w);
    return out;
}

uint64_t Hash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Levenshtein distance, bounded work for short names.
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// ---- The release's street addresses -------------------------------------------

struct Address {
    std::string flatType, flatNumber, level, levelNumber, lot, number;  // number: 12A or 12-14B
    std::string street, type, suffix, locality, state, postcode;
    unsigned long long dpid = 0;
    bool primary = false;
    size_t localityIndex = 0;  // into the localities' names
};

std::string Premises(const Address& a) {
    return a.flatType + "|" + a.flatNumber + "|" + a.level + "|" + a.levelNumber + "|" + a.lot + "|" + a.number;
}

// Keys under which a point can be read, with one part left out or misspelt.
enum KeyKind { kFull, kNoPostcode, kNoType, kNoStreet, kNoLocality, kStreetPlace, kKeyKinds };

uint64_t Key(KeyKind kind, const Address& a, const std::string& locality, const std::string& postcode) {
    const std::string p = Premises(a);
    switch (kind) {
    case kFull:
        return Hash("F" + p + "|" + Joined({a.street, a.type, a.suffix, locality}) + "|" + a.state + "|" + postcode);
    case kNoPostcode:
        return Hash("P" + p + "|" + Joined({a.street, a.type, a.suffix, locality}) + "|" + a.state);
    case kNoType:
        return Hash("T" + p + "|" + Joined({a.street, a.suffix, locality}) + "|" + a.state + "|" + postcode);
    case kNoStreet:
        return Hash("S" + p + "|" + Joined({a.type}) + "|" + Joined({a.suffix}) + "|" + Joined({locality}) + "|" +
                    a.state + "|" + postcode);
    case kNoLocality:
        return Hash("L" + p + "|" + Joined({a.street}) + "|" + Joined({a.type}) + "|" + Joined({a.suffix}) + "|" +
                    a.state + "|" + postcode);
    default:  // the street in the localities of a postcode, whatever the premises
        return Hash("G" + Joined({a.street}) + "|" + Joined({a.type}) + "|" + Joined({a.suffix}) + "|" + a.state +
                    "|" + postcode);
    }
}

struct Entry {
    uint64_t key;
    uint32_t address;
    bool operator<(const Entry& o) const { return key < o.key || (key == o.key && address < o.address); }
};

class Release {
  public:
    std::vector<Address> addresses;
    std::vector<std::vector<std::string>> localityNames;  // per locality: its name and synonyms
    std::vector<std::string> localityPostcodes;           // per locality
    std::vector<std::set<size_t>> borders;                // per locality: its neighbours either way
    std::map<std::string, std::vector<std::string>> postcodesByState;

    void Load(PafDb& db, const std::string& raw);
    // Addresses other than self read by the key.
    std::vector<uint32_t> Others(KeyKind kind, uint64_t key, uint32_t self) const {
        std::vector<uint32_t> out;
        const std::vector<Entry>& list = index[kind];
        for (auto it = std::lower_bound(list.begin(), list.end(), Entry{key, 0}); it != list.end() && it->key == key;
             ++it)
            if (it->address != self && (out.empty() || out.back() != it->address))
                out.push_back(it->address);
        return out;
    }

  private:
    std::vector<Entry> index[kKeyKinds];
};

std::string Trimmed(const std::string& s) {
    const size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void Release::Load(PafDb& db, const std::string& raw) {
    // Synonyms of the raw release by locality id, localities by name, state and postcode.
    std::map<std::string, std::vector<std::string>> synonymsById;
    std::ifstream synonyms(raw + "SYNONYM.DAT");
    for (std::string line; std::getline(synonyms, line);)
        if (line.size() >= 58 && line[0] == 'S')
            synonymsById[line.substr(4, 8)].push_back(Trimmed(line.substr(12, 46)));
    std::map<std::string, size_t> localityByKey;
    std::map<std::string, size_t> localityById;
    std::ifstream localities(raw + "LOCALITY.DAT");
    for (std::string line; std::getline(localities, line);) {
        if (line.size() < 70 || line[0] != 'L')
            continue;
        const std::string name = Trimmed(line.substr(9, 46));
        const std::string key = name + "|" + Trimmed(line.substr(67, 3)) + "|" + Trimmed(line.substr(55, 12));
        std::vector<std::string> names{name};
        for (const std::string& s : synonymsById[line.substr(1, 8)])
            names.push_back(s);
        localityByKey[key] = localityNames.size();
        localityById[line.substr(1, 8)] = localityNames.size();
        localityNames.push_back(names);
        localityPostcodes.push_back(Trimmed(line.substr(55, 12)));
    }
    borders.resize(localityNames.size());
    std::ifstream neighbours(raw + "BORDERING_LOCALITY.DAT");
    for (std::string line; std::getline(neighbours, line);) {
        if (line.size() < 17 || line[0] != 'B')
            continue;
        const auto a = localityById.find(line.substr(1, 8)), b = localityById.find(line.substr(9, 8));
        if (a != localityById.end() && b != localityById.end()) {
            borders[a->second].insert(b->second);
            borders[b->second].insert(a->second);
        }
    }
    std::map<std::string, std::set<std::string>> postcodes;
    for (long n = 1; n <= db.PointRecCount(); ++n) {
        PafRec r;
        if (db.ReadFullRec(n, r) != 0)
            continue;
        const PointRec& p = r.Point;
        if (!r.Group.StreetName[0] || r.Group.PostalType[0] || !r.Locality.LocalityName[0] || !p.Dpid ||
            p.StreetNumberPrefix1[0] || (!p.StreetNumber1 && !p.LotNumber[0]))
            continue;
        Address a;
        a.flatType = p.FlatType;
        a.flatNumber = p.FlatNumber;
        a.level = p.Level;
        a.levelNumber = p.LevelNumber;
        a.lot = p.LotNumber;
        if (p.StreetNumber1) {
            a.number = std::to_string(p.StreetNumber1) + p.StreetNumberSuffix1;
            if (p.StreetNumber2)
                a.number += "-" + std::to_string(p.StreetNumber2) + p.StreetNumberSuffix2;
        }
        a.street = r.Group.StreetName;
        a.type = r.Group.StreetType;
        a.suffix = r.Group.StreetSuffix;
        a.locality = r.Locality.LocalityName;
        a.state = r.Locality.State;
        char postcode[8];
        std::snprintf(postcode, sizeof postcode, "%04u", static_cast<unsigned>(r.Locality.Postcode));
        a.postcode = postcode;
        a.dpid = p.Dpid;
        a.primary = p.PrimaryPointFlag == 'P';
        const auto found = localityByKey.find(a.locality + "|" + a.state + "|" + a.postcode);
        if (found == localityByKey.end()) {
            a.localityIndex = localityNames.size();
            localityNames.push_back({a.locality});
            localityPostcodes.push_back(a.postcode);
            borders.emplace_back();
            localityByKey[a.locality + "|" + a.state + "|" + a.postcode] = a.localityIndex;
        } else {
            a.localityIndex = found->second;
        }
        postcodes[a.state].insert(a.postcode);
        const uint32_t self = static_cast<uint32_t>(addresses.size());
        for (const std::string& name : localityNames[a.localityIndex])
            for (KeyKind kind : {kFull, kNoPostcode, kNoType, kNoStreet})
                index[kind].push_back({Key(kind, a, name, a.postcode), self});
        index[kNoLocality].push_back({Key(kNoLocality, a, a.locality, a.postcode), self});
        index[kStreetPlace].push_back({Key(kStreetPlace, a, a.locality, a.postcode), self});
        addresses.push_back(std::move(a));
    }
    for (auto& list : index)
        std::sort(list.begin(), list.end());
    for (const auto& [state, codes] : postcodes)
        postcodesByState[state].assign(codes.begin(), codes.end());
}

// ---- Typed lines ---------------------------------------------------------------

enum Kind {
    kExact,
    kStreetLetter,
    kLocalityMisspelt,
    kNoPostcodeLine,
    kWrongPostcode,
    kNoTypeLine,
    kWrongType,
    kOtherSpelling,
    kWordsAround,
    kKinds
};
const char* const kKindNames[kKinds] = {"exact",   "street",     "locality", "no postcode", "postcode",
                                         "no type", "wrong type", "spelling", "words around"};

struct Case {
    std::string text;
    unsigned long long dpid = 0;
    Kind kind = kExact;
};

// What a line is made of, each part as typed.
struct Typed {
    std::string street, type, suffix, locality, state, postcode;
    const Address* a = nullptr;
};

std::string Spelt(const std::map<std::string, std::string>& table, const std::string& code, bool full) {
    if (!full)
        return code;
    const auto found = table.find(code);
    return found == table.end() ? code : found->second;
}

std::string OtherWords(const std::string& name) {
    std::string out;
    for (const std::string& w : Words(name)) {
        const auto found = kNameWords.find(w);
        out += (out.empty() ? "" : " ") + (found == kNameWords.end() ? w : found->second);
    }
    return out;
}

// The line of the parts; layout 0: two lines (TAB), 1: one line with a
// comma, 2: one line.
std::string LineOf(const Typed& t, int layout, bool fullTypes) {
    const Address& a = *t.a;
    std::string first;
    auto add = [&](std::string& line, const std::string& part) {
        if (!part.empty())
            line += (line.empty() ? "" : " ") + part;
    };
    if (!a.flatType.empty() || !a.flatNumber.empty())
        add(first, a.flatType.empty() ? a.flatNumber + (a.number.empty() ? "" : "/")
                                      : Spelt(kFlatTypes, a.flatType, fullTypes) + " " + a.flatNumber);
    if (!a.level.empty())
        add(first, Spelt(kLevelTypes, a.level, fullTypes) + (a.levelNumber.empty() ? "" : " " + a.levelNumber));
    if (!a.lot.empty())
        add(first, "LOT " + a.lot);
    if (a.flatType.empty() && !a.flatNumber.empty() && !a.number.empty())
        first += a.number;
    else
        add(first, a.number);
    add(first, t.street);
    add(first, t.type);
    add(first, t.suffix);
    std::string second;
    add(second, t.locality);
    add(second, t.state);
    add(second, t.postcode);
    return first + (layout == 0 ? "\t" : layout == 1 ? ", " : " ") + second;
}

std::string Misspelt(const std::string& name, int how, unsigned seed) {
    // Never the first letter: a position among the others that are letters.
    std::vector<size_t> positions;
    for (size_t i = 1; i < name.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(name[i])) && name[i - 1] != ' ')
            positions.push_back(i);
    if (positions.empty())
        return name;
    const size_t at = positions[seed % positions.size()];
    std::string out = name;
    switch (how) {
    case 0:  // changed
        out[at] = out[at] == 'E' ? 'A' : out[at] == 'A' ? 'O' : 'E';
        break;
    case 1:  // dropped
        out.erase(at, 1);
        break;
    case 2:  // doubled
        out.insert(at, 1, out[at]);
        break;
    default:  // swapped with the next letter
        if (at + 1 < out.size() && std::isalpha(static_cast<unsigned char>(out[at + 1])) && out[at + 1] != out[at])
            std::swap(out[at], out[at + 1]);
        else
            out[at] = out[at] == 'E' ? 'A' : 'E';
        break;
    }
    return out;
}

const char* const kBefore[] = {"ATTN JOHN SMITH", "C/O MARY JONES", "ATTENTION: ACCOUNTS PAYABLE", "CARE OF DR A NGUYEN",
                               "ATTN: THE MANAGER", "C/- PETER PARK"};
const char* const kAfter[] = {"LEAVE AT FRONT DOOR", "AUSTRALIA", "PLEASE LEAVE PARCEL AT BACK DOOR",
                              "DELIVER TO RECEPTION", "AUTHORITY TO LEAVE", "CALL ON ARRIVAL"};

enum Made { kMade, kNotApplicable, kAmbiguous };

// Whether the street as typed is also a street of another locality of the
// postcode, or of a neighbouring locality: the validator then finds a
// street that differs from the line only in its locality, and the line has
// no single answer (ErrorFlag S).
bool Elsewhere(const Release& release, const Address& a, uint32_t self, const Typed& t, const std::string& postcode,
               bool neighbours = true) {
    Address typed = a;
    typed.street = t.street;
    typed.type = t.type;
    typed.suffix = t.suffix;
    for (uint32_t other : release.Others(kStreetPlace, Key(kStreetPlace, typed, "", postcode), self))
        if (release.addresses[other].localityIndex != a.localityIndex)
            return true;
    for (size_t n : neighbours ? release.borders[a.localityIndex] : std::set<size_t>())
        for (uint32_t other : release.Others(kStreetPlace, Key(kStreetPlace, typed, "", release.localityPostcodes[n]), self))
            if (release.addresses[other].localityIndex == n)
                return true;
    return false;
}

// The case of a kind for an address: kNotApplicable when the kind does not
// apply, kAmbiguous when its line could name another point.
Made MakeCase(const Release& release, uint32_t self, Kind kind, unsigned n, Case& out) {
    const Address& a = release.addresses[self];
    if (a.primary || a.street.empty())
        return kNotApplicable;
    Typed t{a.street, a.type, a.suffix, a.locality, a.state, a.postcode, &a};
    const int layout = static_cast<int>(n % 3);
    bool fullTypes = false;
    auto clash = [&](KeyKind key, const std::string& postcode) {
        return !release.Others(key, Key(key, a, a.locality, postcode), self).empty();
    };
    switch (kind) {
    case kExact:
        if (clash(kFull, a.postcode))
            return kAmbiguous;
        break;
    case kStreetLetter: {
        t.street = Misspelt(a.street, 0, n);
        if (t.street == a.street)
            return kNotApplicable;
        if (clash(kFull, a.postcode))
            return kAmbiguous;
        // Another street of the same place as near to the typed name, or
        // one of that name in a locality of the same postcode.
        for (uint32_t other : release.Others(kNoStreet, Key(kNoStreet, a, a.locality, a.postcode), self))
            if (Distance(Joined({release.addresses[other].street}), Joined({t.street})) <= 1)
                return kAmbiguous;
        if (Elsewhere(release, a, self, t, a.postcode))
            return kAmbiguous;
        break;
    }
    case kLocalityMisspelt: {
        t.locality = Misspelt(a.locality, static_cast<int>(n % 4), n / 4);
        if (t.locality == a.locality)
            return kNotApplicable;
        if (clash(kFull, a.postcode))
            return kAmbiguous;
        for (uint32_t other : release.Others(kNoLocality, Key(kNoLocality, a, a.locality, a.postcode), self))
            for (const std::string& name : release.localityNames[release.addresses[other].localityIndex])
                if (Distance(Joined({name}), Joined({t.locality})) <= 2)
                    return kAmbiguous;
        break;
    }
    case kNoPostcodeLine:
        t.postcode.clear();
        if (clash(kNoPostcode, a.postcode))
            return kAmbiguous;
        break;
    case kWrongPostcode: {
        const std::vector<std::string>& codes = release.postcodesByState.at(a.state);
        if (codes.size() < 2)
            return kNotApplicable;
        t.postcode = codes[n % codes.size()];
        if (t.postcode == a.postcode)
            t.postcode = codes[(n + 1) % codes.size()];
        if (clash(kNoPostcode, a.postcode) || clash(kNoLocality, t.postcode) ||
            Elsewhere(release, a, self, t, t.postcode, false))
            return kAmbiguous;
        break;
    }
    case kNoTypeLine:
        if (a.type.empty())
            return kNotApplicable;
        if (clash(kNoType, a.postcode))
            return kAmbiguous;
        t.type.clear();
        break;
    case kWrongType: {
        auto it = kStreetTypes.find(a.type);
        if (it == kStreetTypes.end())
            return kNotApplicable;
        if (clash(kNoType, a.postcode))
            return kAmbiguous;
        for (unsigned step = 1 + n % 7; step > 0; --step)
            if (++it == kStreetTypes.end())
                it = kStreetTypes.begin();
        if (it->first == a.type)
            return kNotApplicable;
        t.type = it->first;
        if (Elsewhere(release, a, self, t, a.postcode))
            return kAmbiguous;
        break;
    }
    case kOtherSpelling:
        fullTypes = true;
        t.type = Spelt(kStreetTypes, a.type, true);
        t.suffix = Spelt(kSuffixes, a.suffix, true);
        t.street = OtherWords(a.street);
        t.locality = OtherWords(a.locality);
        t.state = Spelt(kStates, a.state, true);
        if (clash(kFull, a.postcode))
            return kAmbiguous;
        break;
    default: {
        if (clash(kFull, a.postcode))
            return kAmbiguous;
        const std::string line = LineOf(t, layout, false);
        const std::string gap = layout == 0 ? "\t" : layout == 1 ? ", " : " ";
        const char* before = kBefore[n % 6];
        const char* after = kAfter[(n / 6) % 6];
        const unsigned where = (n / 3) % 3;
        out.text = where == 0 ? before + gap + line : where == 1 ? line + gap + after : before + gap + line + gap + after;
        out.dpid = a.dpid;
        out.kind = kind;
        return kMade;
    }
    }
    out.text = LineOf(t, layout, fullTypes);
    // Some lines in lower case, as typed.
    if (n % 5 == 4)
        std::transform(out.text.begin(), out.text.end(), out.text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    out.dpid = a.dpid;
    out.kind = kind;
    return kMade;
}

// count lines, the kinds in turn, from addresses spread evenly over the release.
std::vector<Case> MakeCases(const Release& release, size_t count, size_t left[kKinds]) {
    std::vector<Case> cases;
    const size_t total = release.addresses.size();
    if (total == 0)
        return cases;
    const size_t stride = std::max<size_t>(1, total / (count + 1));
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const Kind kind = static_cast<Kind>(i % kKinds);
        Case c;
        size_t tries = 0;
        for (; tries < 200; ++tries) {
            at = (at + (tries ? 1 : stride)) % total;
            const Made made =
                MakeCase(release, static_cast<uint32_t>(at), kind, static_cast<unsigned>(i / kKinds + tries), c);
            if (made == kMade)
                break;
            left[kind] += made == kAmbiguous;
        }
        if (tries < 200)
            cases.push_back(c);
    }
    return cases;
}

// ---- Runs ----------------------------------------------------------------------

enum class Call { Lenient, Strict, DpidToAddress };

struct Figures {
    std::vector<double> micros;
    std::vector<std::string> outputs;  // per case: the DPID found, or "!code"
    double seconds = 0;
    double firstCallMs = 0;  // the slowest worker's untimed first call on its new id
    long failures = 0;
};

// The cases on `threads` workers, each with an id of its own, gone over
// `threads` times (each worker has as many calls as one alone, so the run
// lasts long enough to be timed). Every worker opens its id and makes one
// untimed call first (a new id loads the set's grammars); the clock starts
// when all are ready, so the figure is the steady rate. What came back the
// first time round is kept whole and read after the clock stops.
Figures Run(PafLibWrapper& lib, const std::string& name, const std::vector<Case>& cases, unsigned threads, Call call) {
    Figures f;
    const size_t total = cases.size() * threads;
    f.micros.resize(total);
    f.outputs.resize(cases.size());
    std::atomic<size_t> next{0};
    std::atomic<long> failures{0};
    std::latch ready(threads);
    std::latch go(1);
    std::mutex firstLock;
    Clock::time_point start;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            int id = 0;
            const bool opened = lib.pafOpenArfId(&id, 3, name.c_str()) == 0;
            std::vector<char> buffer(4096);
            char error[256];
            auto call1 = [&](const Case& c) {
                if (call == Call::DpidToAddress)
                    return lib.pafDpidToAddressId(id, static_cast<long>(c.dpid), buffer.data(),
                                                  static_cast<int>(buffer.size()));
                return lib.pafValidateFullAddressId(id, c.text.c_str(), buffer.data(),
                                                    static_cast<int>(buffer.size()), call == Call::Lenient ? 2 : 0,
                                                    error);
            };
            if (opened && !cases.empty()) {
                const Clock::time_point begin = Clock::now();
                call1(cases.front());
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
                std::lock_guard<std::mutex> hold(firstLock);
                f.firstCallMs = std::max(f.firstCallMs, ms);
            }
            ready.count_down();
            go.wait();
            if (!opened) {
                ++failures;
                return;
            }
            for (size_t i; (i = next.fetch_add(1)) < total;) {
                const Clock::time_point begin = Clock::now();
                const int rc = call1(cases[i % cases.size()]);
                f.micros[i] = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
                if (rc)
                    ++failures;
                if (i >= cases.size())
                    continue;
                if (rc) {
                    f.outputs[i] = '!';
                    f.outputs[i] += std::to_string(rc);
                } else {
                    f.outputs[i].assign(buffer.data());
                }
            }
            lib.pafClosePafId(id);
        });
    ready.wait();
    start = Clock::now();
    go.count_down();
    for (std::thread& w : workers)
        w.join();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.failures = failures;
    for (std::string& out : f.outputs)
        if (!out.empty() && out[0] != '!')
            out = anztest::Field(out, 7) + "\t" + anztest::Field(out, 33);
    return f;
}

std::string DpidOf(const std::string& output) {
    return output.substr(0, output.find('\t'));
}

void PrintSpeed(const char* what, unsigned threads, Figures f) {
    std::sort(f.micros.begin(), f.micros.end());
    const size_t n = f.micros.size();
    auto at = [&](double q) { return f.micros[std::min(n - 1, static_cast<size_t>(q * static_cast<double>(n)))] / 1000; };
    std::printf("%-26s %3u thread%s: %9.0f /s  p50 %7.3f ms  p99 %7.3f ms  max %8.3f ms  (first call %.1f ms)%s\n",
                what, threads, threads == 1 ? " " : "s", static_cast<double>(n) / f.seconds, at(0.5), at(0.99),
                f.micros[n - 1] / 1000, f.firstCallMs, f.failures ? "  (some failed)" : "");
    std::fflush(stdout);
}

// The machine's own scaling: a fixed compute loop on one thread, then one
// copy on each of `threads` threads at once; the ratio of the work done per
// second. It tells what "every processor" can give on this machine (a shared
// or virtual one often gives less than one processor's worth per thread).
double MachineScaling(unsigned threads) {
    auto work = [] {
        volatile uint64_t x = 0;
        for (uint64_t i = 0; i < 200000000ULL; ++i) x = x + i * i;
    };
    Clock::time_point start = Clock::now();
    work();
    const double one = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::thread& w : workers) w.join();
    const double all = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(threads) * one / all;
}

// The share right and the wrong DPIDs by kind, lenient and strict.
void PrintTable(const std::vector<Case>& cases, const Figures& lenient, const Figures& strict) {
    struct Count {
        long lines = 0, lenientRight = 0, lenientWrong = 0, strictRight = 0, strictWrong = 0;
    } counts[kKinds + 1];
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string want = std::to_string(cases[i].dpid);
        for (Count* c : {&counts[cases[i].kind], &counts[kKinds]}) {
            ++c->lines;
            const std::string l = DpidOf(lenient.outputs[i]), s = DpidOf(strict.outputs[i]);
            c->lenientRight += l == want;
            c->lenientWrong += !l.empty() && l[0] != '!' && l != want;
            c->strictRight += s == want;
            c->strictWrong += !s.empty() && s[0] != '!' && s != want;
        }
    }
    std::printf("%-14s %7s  %14s %8s  %14s %8s\n", "kind", "lines", "lenient right", "wrong", "strict right",
                "wrong");
    for (int k = 0; k <= kKinds; ++k) {
        const Count& c = counts[k];
        if (!c.lines)
            continue;
        auto share = [&](long part) { return 100.0 * static_cast<double>(part) / static_cast<double>(c.lines); };
        std::printf("%-14s %7ld  %13.2f%% %8ld  %13.2f%% %8ld\n", k == kKinds ? "all" : kKindNames[k], c.lines,
                    share(c.lenientRight), c.lenientWrong, share(c.strictRight), c.strictWrong);
    }
    std::fflush(stdout);
}

// The DPID index (Dpid.in1) of the set, which the batch build leaves out.
int AddDpidIndex(const std::string& arf, int width) {
    if (std::filesystem::exists(arf + "/Dpid.in1"))
        return 0;
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(arf);
    HuffmanInitialiseCompress();
    int rc = gCodeRecs.Load("Code.cpr", nullptr, 0);
    if (rc == 0)
        rc = CreateDpidIndex(width, false);
    std::filesystem::current_path(back);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(argc, argv,
               "Usage: %s [Points] [Addresses] [WorkDir] [MissesFile]\n"
               "How many typed address lines the address grammar and the validator bring to their\n"
               "own point, by kind of line (exact, misspelt street or locality, no or a wrong\n"
               "postcode, no or a wrong street type, words spelt the other way, words around the\n"
               "address), in lenient and strict mode, with the wrong DPIDs; and lenient and strict\n"
               "validations per second with p50/p99 on one thread and on every processor (each id's\n"
               "first call, which loads the grammars, untimed and shown apart), beside\n"
               "pafDpidToAddressId of the same points and a compute loop's scaling over the\n"
               "processors. Points: the size of the generated release\n"
               "(1000000); Addresses: lines validated (20000); WorkDir: where the release is built\n"
               "once (validate_bench_<Points> in the current folder); MissesFile: the lines that\n"
               "missed, with what came back.\n");
    const long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    const size_t count = argc > 2 ? static_cast<size_t>(WholeNumberArgument(argv[0], "Addresses", argv[2])) : 20000;
    const std::string work =
        argc > 3 ? argv[3] : (std::filesystem::current_path() / ("validate_bench_" + std::to_string(points))).string();
    const std::string missesFile = argc > 4 ? argv[4] : "";
    MakeWorkFolderOrExit(argv[0], work);
    try {
        std::printf("Release of %ld points in %s (built once)...\n", points, work.c_str());
        std::fflush(stdout);
        const Clock::time_point built = Clock::now();
        const anztest::BuiltSet set = anztest::BuildAmbrecSet(points, 7, work);
        PafDb db;
        char error[256] = "";
        if (db.Open(set.arf.c_str(), 1, error, sizeof(error)) != 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", set.arf.c_str(), error);
            return 1;
        }
        if (int rc = AddDpidIndex(set.arf, db.LocRecnoBytes())) {
            std::fprintf(stderr, "cannot build the DPID index of %s: %d\n", set.arf.c_str(), rc);
            return 1;
        }
        Release release;
        release.Load(db, set.raw);
        std::printf("  ready after %.0f s: %zu street addresses\n",
                    std::chrono::duration<double>(Clock::now() - built).count(), release.addresses.size());
        // The plug-in's grammars with the tables of this release.
        anztest::InstallAnzGrammars(work, set.arf);
        size_t left[kKinds] = {};
        const std::vector<Case> cases = MakeCases(release, count, left);
        std::printf("%zu lines, %zu of each kind; left out as naming more than one point:", cases.size(),
                    cases.size() / kKinds);
        for (int k = 0; k < kKinds; ++k)
            std::printf(" %s %zu%s", kKindNames[k], left[k], k + 1 < kKinds ? "," : "\n");
        PafLibWrapper lib;
        if (lib.Load(error) != 0) {
            std::fprintf(stderr, "cannot load libwendle: %s\n", error);
            return 1;
        }
        const std::string name = "AU." + set.arf;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        std::printf("Reference file mapped (open type 3):\n");
        const Figures lenient = Run(lib, name, cases, 1, Call::Lenient);
        PrintSpeed("lenient (flags 2)", 1, lenient);
        const Figures lenientAll = Run(lib, name, cases, cores, Call::Lenient);
        PrintSpeed("lenient (flags 2)", cores, lenientAll);
        const Figures strict = Run(lib, name, cases, 1, Call::Strict);
        PrintSpeed("strict (flags 0)", 1, strict);
        PrintSpeed("strict (flags 0)", cores, Run(lib, name, cases, cores, Call::Strict));
        PrintSpeed("baseline: DPID to address", 1, Run(lib, name, cases, 1, Call::DpidToAddress));
        PrintSpeed("baseline: DPID to address", cores, Run(lib, name, cases, cores, Call::DpidToAddress));
        const double scaling = (static_cast<double>(lenientAll.micros.size()) / lenientAll.seconds) /
                               (static_cast<double>(lenient.micros.size()) / lenient.seconds);
        std::printf("lenient on %u threads: %.1f x one thread (0.7 x threads: %.1f); a compute loop on this machine: "
                    "%.1f x one thread\n",
                    cores, scaling, 0.7 * cores, MachineScaling(cores));
        PrintTable(cases, lenient, strict);
        if (!missesFile.empty()) {
            std::ofstream misses(missesFile);
            for (size_t i = 0; i < cases.size(); ++i) {
                const std::string want = std::to_string(cases[i].dpid);
                if (DpidOf(lenient.outputs[i]) != want || DpidOf(strict.outputs[i]) != want)
                    misses << kKindNames[cases[i].kind] << "\t" << want << "\t" << cases[i].text << "\tlenient "
                           << lenient.outputs[i] << "\tstrict " << strict.outputs[i] << "\n";
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
