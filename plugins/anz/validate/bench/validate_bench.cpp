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
// and, made with random words and slips, notes, names, contacts, glued
// forms, layouts, a locality's first letter or compass word, several of
// these, REST care-of lines, no locality (the street, the state and
// postcode, then a note), and street names damaged: two slips (street
// twice), a short name slipped once, a wrong first letter beside
// a wrong or missing type or a misspelt locality, a slip beside a wrong or
// missing type, a slip beside a misspelt locality, words split or joined;
// then two or three damages in one line: the street slipped twice with no
// postcode or a wrong one, a wrong type with a wrong postcode, a wrong
// first letter with no postcode and a misspelt locality, and each of a
// street slipped twice, a wrong type, a wrong first letter, a wrong
// postcode and no type with the suffix in full with one or two more
// damages at random. Last come the release's postal deliveries (PO BOX,
// GPO BOX, LOCKED BAG, PRIVATE BAG, CMB, RMB, RSD, CARE PO, ...), their
// type typed as people type it (initials dotted, spaced or glued, in full,
// PMB, title or lower case) and their number with its letters (now and then
// glued to the type): alone, with
// a title line or a note, and with the locality slipped, a wrong postcode
// of the state or none.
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
#include "builder/gen/TypedLineNoise.h"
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
#include <iterator>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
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
enum KeyKind {
    kFull,
    kNoPostcode,
    kNoType,
    kNoStreet,
    kNoLocality,
    kStreetPlace,
    kNoFlatType,
    kNoPlace,
    kNoStreetOrType,
    kKeyKinds
};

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
    case kNoFlatType:  // the flat number without its type
        return Hash("Y" + a.flatNumber + "|" + a.level + "|" + a.levelNumber + "|" + a.lot + "|" + a.number + "|" +
                    Joined({a.street, a.type, a.suffix, locality}) + "|" + a.state + "|" + postcode);
    case kNoStreetOrType:  // the premises in a locality, whatever the street and its type
        return Hash("W" + p + "|" + Joined({locality}) + "|" + a.state + "|" + postcode);
    case kNoPlace:  // the premises and street in a state, whatever the locality and postcode
        return Hash("N" + p + "|" + Joined({a.street}) + "|" + Joined({a.type}) + "|" + Joined({a.suffix}) + "|" +
                    a.state);
    default:  // the street in the localities of a postcode, whatever the premises
        return Hash("G" + Joined({a.street}) + "|" + Joined({a.type}) + "|" + Joined({a.suffix}) + "|" + a.state +
                    "|" + postcode);
    }
}

// A postal delivery point of the release (PO BOX 720, CARE PO).
struct PostalPoint {
    std::string type, box;  // box: prefix, number and suffix as written (B3, 12A; "" for none)
    std::vector<std::string> names;  // the locality's name and synonyms
    std::string locality, state, postcode;
    unsigned long long dpid = 0;
};

std::string BoxKey(const std::string& type, const std::string& box, const std::string& state) {
    return type + "|" + box + "|" + state;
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
    std::vector<std::string> localityStates;              // per locality
    std::vector<std::set<size_t>> borders;                // per locality: its neighbours either way
    std::map<std::string, std::vector<std::string>> postcodesByState;
    std::vector<PostalPoint> postals;
    // Postal points by the box as typed without its place: type, number and state.
    std::map<std::string, std::vector<uint32_t>> postalsByBox;
    // The release's postal delivery types, code and full name (PO BOX,
    // POST OFFICE BOX), from its code file.
    std::map<std::string, std::string> postalTypes;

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
        localityStates.push_back(Trimmed(line.substr(67, 3)));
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
    std::ifstream codes(raw + "CODE.DAT");
    for (std::string line; std::getline(codes, line);)
        if (line.size() >= 69 && line.compare(0, 4, "CPDT") == 0)
            postalTypes[Trimmed(line.substr(44, 25))] = Trimmed(line.substr(4, 40));
    std::map<std::string, std::set<std::string>> postcodes;
    for (long n = 1; n <= db.PointRecCount(); ++n) {
        PafRec r;
        if (db.ReadFullRec(n, r) != 0)
            continue;
        const PointRec& p = r.Point;
        if (r.Group.PostalType[0] && !r.Group.StreetName[0] && r.Locality.LocalityName[0] && p.Dpid) {
            PostalPoint q;
            q.type = r.Group.PostalType;
            q.box = p.PostalNumber ? std::string(p.PostalNumberPrefix) + std::to_string(p.PostalNumber) +
                                         p.PostalNumberSuffix
                                   : std::string();
            q.locality = r.Locality.LocalityName;
            q.state = r.Locality.State;
            char postcode[8];
            std::snprintf(postcode, sizeof postcode, "%04u", static_cast<unsigned>(r.Locality.Postcode));
            q.postcode = postcode;
            q.dpid = p.Dpid;
            const auto found = localityByKey.find(q.locality + "|" + q.state + "|" + q.postcode);
            q.names = found == localityByKey.end() ? std::vector<std::string>{q.locality} : localityNames[found->second];
            postalsByBox[BoxKey(q.type, q.box, q.state)].push_back(static_cast<uint32_t>(postals.size()));
            postals.push_back(std::move(q));
            continue;
        }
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
            localityStates.push_back(a.state);
            borders.emplace_back();
            localityByKey[a.locality + "|" + a.state + "|" + a.postcode] = a.localityIndex;
        } else {
            a.localityIndex = found->second;
        }
        postcodes[a.state].insert(a.postcode);
        const uint32_t self = static_cast<uint32_t>(addresses.size());
        for (const std::string& name : localityNames[a.localityIndex])
            for (KeyKind kind : {kFull, kNoPostcode, kNoType, kNoStreet, kNoFlatType})
                index[kind].push_back({Key(kind, a, name, a.postcode), self});
        index[kNoPlace].push_back({Key(kNoPlace, a, a.locality, a.postcode), self});
        index[kNoStreetOrType].push_back({Key(kNoStreetOrType, a, a.locality, a.postcode), self});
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
    // The kinds above are the lines of earlier runs (--old-kinds makes only
    // them, the same lines as before); the kinds below are made with words
    // of the typed-line noise generator.
    kNotes,
    kWordsBefore,
    kContact,
    kGlued,
    kLayout,
    kFirstLetter,
    kCompassLetter,
    kSeveral,
    kRestCareOf,
    kNoLocalityNote,
    // Street names damaged as people type them: two slips, a short name,
    // a wrong first letter beside another damage, a slip beside a wrong or
    // missing type or a misspelt locality, the name's words split or joined.
    kStreetTwice,
    kShortStreet,
    kStreetFirstLetter,
    kStreetAndType,
    kStreetAndLocality,
    kStreetWords,
    // Two or three damages in one line: the street slipped twice with no
    // postcode or a wrong one, a wrong type with a wrong postcode, a wrong
    // first letter with no postcode and a misspelt locality.
    kTwiceNoPostcode,
    kTwiceWrongPostcode,
    kTypeWrongPostcode,
    kFirstNoPostcode,
    // A street slipped twice, a wrong type, a wrong first letter or a wrong
    // postcode, each with one or two other damages at random.
    kTwiceMixed,
    kTypeMixed,
    kFirstMixed,
    kPostcodeMixed,
    // No type and the suffix written in full (ORCHARD UPPER for ORCHARD RD
    // UP), with one or two more damages at random.
    kSuffixMixed,
    // Postal deliveries (PO BOX 720, LOCKED BAG 5, CARE PO) with their type
    // typed the ways people type it: alone, with a title line or a note, and
    // with the locality slipped or the postcode wrong or left out.
    kPostal,
    kPostalWords,
    kPostalDamaged,
    kKinds
};
constexpr int kOldKinds = kNotes;
const char* const kKindNames[kKinds] = {"exact",      "street",       "locality",     "no postcode", "postcode",
                                         "no type",    "wrong type",   "spelling",     "words around", "notes after",
                                         "words before", "contact",    "glued",        "layout",      "first letter",
                                         "N/S/E/W",    "several",      "REST c/o",     "no locality", "street twice",
                                         "short street", "street first", "street+type", "street+place", "street words",
                                         "twice no pc",  "twice bad pc", "type bad pc",  "first no pc",
                                         "twice mixed",  "type mixed",   "first mixed",  "pc mixed",
                                         "suffix mixed", "postal",      "postal words", "postal damaged"};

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

// The street line and the locality line of the parts.
std::pair<std::string, std::string> PartsOf(const Typed& t, bool fullTypes) {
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
    return {first, second};
}

// The line of the parts; layout 0: two lines (TAB), 1: one line with a
// comma, 2: one line.
std::string LineOf(const Typed& t, int layout, bool fullTypes) {
    const auto [first, second] = PartsOf(t, fullTypes);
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

// count lines of the earlier kinds in turn, from addresses spread evenly
// over the release.
std::vector<Case> MakeCases(const Release& release, size_t count, size_t left[kKinds]) {
    std::vector<Case> cases;
    const size_t total = release.addresses.size();
    if (total == 0)
        return cases;
    const size_t stride = std::max<size_t>(1, total / (count + 1));
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const Kind kind = static_cast<Kind>(i % kOldKinds);
        Case c;
        size_t tries = 0;
        for (; tries < 200; ++tries) {
            at = (at + (tries ? 1 : stride)) % total;
            const Made made =
                MakeCase(release, static_cast<uint32_t>(at), kind, static_cast<unsigned>(i / kOldKinds + tries), c);
            if (made == kMade)
                break;
            left[kind] += made == kAmbiguous;
        }
        if (tries < 200)
            cases.push_back(c);
    }
    return cases;
}

// ---- Typed lines with words around them ------------------------------------

// Which letter of the alphabet, other than the one given.
char OtherLetter(char c, Rng& random) {
    char out;
    do out = static_cast<char>('A' + random.Below(26));
    while (out == c);
    return out;
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A word of NORTH, SOUTH, EAST or WEST in a name written as its letter.
std::string CompassLetters(const std::string& name) {
    std::string out;
    for (const std::string& w : Words(name)) {
        const bool compass = w == "NORTH" || w == "SOUTH" || w == "EAST" || w == "WEST";
        out += (out.empty() ? "" : " ") + (compass ? w.substr(0, 1) : w);
    }
    return out;
}

// The street line with the premises glued as people type them ("U3/45",
// "U301 13", "UNIT301 13", "#301 13", "301 / 13", "LOT12", "L3"); "" when
// the address has no premises that the form applies to.
std::string GluedStreetLine(const Address& a, const Typed& t, int form) {
    const bool flat = !a.flatNumber.empty(), typed = !a.flatType.empty(), number = !a.number.empty();
    std::string flatText = !flat ? "" : typed ? a.flatType + " " + a.flatNumber : a.flatNumber + (number ? "/" : "");
    std::string levelText = a.level.empty() ? "" : a.level + (a.levelNumber.empty() ? "" : " " + a.levelNumber);
    std::string lotText = a.lot.empty() ? "" : "LOT " + a.lot;
    std::string numberText = a.number;
    switch (form) {
    case 0:  // U3/45
        if (!flat || !typed || !number || !levelText.empty() || !lotText.empty())
            return "";
        flatText = a.flatType + a.flatNumber + "/" + a.number;
        numberText.clear();
        break;
    case 1:  // U301 13
    case 2:  // UNIT301 13
        if (!flat || !typed)
            return "";
        flatText = (form == 1 ? a.flatType : Spelt(kFlatTypes, a.flatType, true)) + a.flatNumber;
        break;
    case 3:  // #301 13
        if (!flat || !number)
            return "";
        flatText = "#" + a.flatNumber;
        break;
    case 4:  // 301 / 13
        if (!flat || !number || !levelText.empty() || !lotText.empty())
            return "";
        flatText = a.flatNumber + " /";
        break;
    case 5:  // LOT12
        if (lotText.empty())
            return "";
        lotText = "LOT" + a.lot;
        break;
    default:  // L3
        if (a.level.empty() || a.levelNumber.empty())
            return "";
        levelText = a.level + a.levelNumber;
        break;
    }
    std::string line;
    const std::string* const parts[] = {&flatText, &levelText, &lotText, &numberText, &t.street, &t.type, &t.suffix};
    for (const std::string* part : parts)
        if (!part->empty())
            line += (line.empty() || (line.back() == '/' && part == &numberText) ? "" : " ") + *part;
    return line;
}

// A glued form that applies to the address: its street line, and whether
// the flat type is left out (form 3 and 4, which another point's flat of
// the same number could also be).
bool GluedForm(const Address& a, const Typed& t, Rng& random, std::string& line, bool& noFlatType) {
    std::vector<int> forms;
    for (int form = 0; form < 7; ++form)
        if (!GluedStreetLine(a, t, form).empty())
            forms.push_back(form);
    if (forms.empty())
        return false;
    const int form = random.Pick(forms);
    line = GluedStreetLine(a, t, form);
    noFlatType = form == 3 || form == 4;
    return true;
}

// One slip in a word of a name at a random letter (the first one only when
// first is set): a letter changed, dropped, doubled or swapped with the
// next one (2 in 9 each), or tripled (1 in 9).
std::string Slipped(const std::string& name, Rng& random, bool first) {
    std::vector<size_t> positions;
    for (size_t i = first ? 0 : 1; i < name.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(name[i])) && (first || name[i - 1] != ' '))
            positions.push_back(i);
    if (positions.empty())
        return name;
    const size_t at = random.Pick(positions);
    std::string out = name;
    switch (first ? 0 : random.Below(9) / 2) {
    case 0:
        out[at] = OtherLetter(out[at], random);
        break;
    case 1:
        out.erase(at, 1);
        break;
    case 2:
        out.insert(at, 1, out[at]);
        break;
    case 3:
        if (at + 1 < out.size() && std::isalpha(static_cast<unsigned char>(out[at + 1])) && out[at + 1] != out[at])
            std::swap(out[at], out[at + 1]);
        else
            out[at] = OtherLetter(out[at], random);
        break;
    default:
        out.insert(at, 2, out[at]);
        break;
    }
    return out;
}

// A name with its words joined (two words) or a long word split in two at
// a random place; "" when neither applies.
std::string SplitOrJoined(const std::string& name, Rng& random) {
    const std::vector<std::string> words = Words(name);
    if (words.size() == 2 && words[0].size() >= 3 && words[1].size() >= 3 && name.find_first_of("'-.") == std::string::npos)
        return words[0] + words[1];
    if (words.size() == 1 && name.size() >= 7 && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        })) {
        const size_t at = static_cast<size_t>(random.Between(3, static_cast<long>(name.size()) - 3));
        return name.substr(0, at) + " " + name.substr(at);
    }
    return "";
}

// Whether another street of the locality with the same premises is as near
// to the typed name as the address's own street (whatever its type when
// anyType), or the typed name is a street of a neighbouring locality or of
// another locality of the postcode: the line then has no single answer.
bool NearAnother(const Release& release, const Address& a, uint32_t self, const Typed& t, bool anyType) {
    const std::string typed = Joined({t.street});
    const size_t own = Distance(Joined({a.street}), typed);
    const KeyKind key = anyType ? kNoStreetOrType : kNoStreet;
    for (uint32_t other : release.Others(key, Key(key, a, a.locality, a.postcode), self)) {
        const Address& o = release.addresses[other];
        if (o.localityIndex == a.localityIndex && o.street != a.street && Distance(Joined({o.street}), typed) <= own)
            return true;
    }
    return Elsewhere(release, a, self, t, a.postcode);
}

// The localities of the address's state that a line could name: those of a
// postcode ("" for none), and those with a name within `slips` of the typed
// locality.
std::set<size_t> LocalitiesNamed(const Release& release, const Address& a, const std::string& typedLocality,
                                 size_t slips, const std::string& postcode) {
    std::set<size_t> out;
    const std::string typed = Joined({typedLocality});
    for (size_t l = 0; l < release.localityNames.size(); ++l) {
        if (release.localityStates[l] != a.state)
            continue;
        if (!postcode.empty() && release.localityPostcodes[l] == postcode) {
            out.insert(l);
            continue;
        }
        for (const std::string& name : release.localityNames[l])
            if (slips ? Distance(Joined({name}), typed) <= slips : Joined({name}) == typed) {
                out.insert(l);
                break;
            }
    }
    return out;
}

// Whether a point of those localities other than the address, with its
// premises and a street (of its type unless anyType) as near to the typed
// name as the address's own, could be read from the line.
bool NearInLocalities(const Release& release, const Address& a, uint32_t self, const Typed& t, bool anyType,
                      const std::set<size_t>& localities) {
    const std::string typed = Joined({t.street});
    const size_t own = Distance(Joined({a.street}), typed);
    for (const size_t l : localities) {
        const std::string& postcode = release.localityPostcodes[l];
        for (const std::string& name : release.localityNames[l])
            for (uint32_t other :
                 release.Others(kNoStreetOrType, Key(kNoStreetOrType, a, name, postcode), self)) {
                const Address& o = release.addresses[other];
                if ((anyType || (o.type == a.type && o.suffix == a.suffix)) &&
                    Distance(Joined({o.street}), typed) <= own)
                    return true;
            }
    }
    return false;
}

// The damages of a line of the combined kinds.
enum Damage : unsigned {
    kDamageTwice = 1,
    kDamageFirst = 2,
    kDamageWrongType = 4,
    kDamageNoType = 8,
    kDamageNoPostcode = 16,
    kDamageWrongPostcode = 32,
    kDamageLocality = 64,
    kDamageBefore = 128,
    kDamageAfter = 256,
    kDamageLower = 512,
    kDamageSuffixFull = 1024,
};

// The line of a kind made with the noise generator's words, for an address;
// kNotApplicable when the kind does not apply, kAmbiguous when its line
// could name another point.
Made MakeNoiseCase(const Release& release, uint32_t self, Kind kind, TypedLineNoise& noise, Case& out) {
    const Address& a = release.addresses[self];
    if (a.primary || a.street.empty())
        return kNotApplicable;
    Rng& random = noise.Random();
    Typed t{a.street, a.type, a.suffix, a.locality, a.state, a.postcode, &a};
    auto clash = [&](KeyKind key, const std::string& postcode) {
        return !release.Others(key, Key(key, a, a.locality, postcode), self).empty();
    };
    auto [first, second] = PartsOf(t, false);
    auto oneLine = [&] {
        switch (random.Below(3)) {
        case 0: return first + "\t" + second;
        case 1: return first + ", " + second;
        default: return first + " " + second;
        }
    };
    auto gap = [&] { return random.Chance(500) ? std::string(" ") : random.Chance(500) ? ", " : "\t"; };
    std::string text;
    bool noFlatType = false;
    switch (kind) {
    case kNotes:
        text = oneLine() + (random.Chance(500) ? " " : ", ") + noise.Note();
        break;
    case kWordsBefore:
        text = noise.Addressee() + gap() + oneLine();
        break;
    case kContact: {
        const std::string contact = noise.Contact();
        const std::string g = random.Chance(500) ? " " : ", ";
        text = random.Chance(650) ? oneLine() + g + contact : contact + g + oneLine();
        break;
    }
    case kGlued: {
        std::string line;
        const bool premises = GluedForm(a, t, random, line, noFlatType);
        const bool state = !premises || random.Chance(500);
        if (premises)
            first = line;
        if (state)
            second = t.locality + " " + t.state + t.postcode;
        text = oneLine();
        break;
    }
    case kLayout: {
        // The parts on separate lines or fields, blanks repeated, a mark at the end.
        std::string locality = t.locality + " " + t.state + " " + t.postcode;
        if (random.Chance(300))
            locality = t.locality + noise.Break() + t.state + " " + t.postcode;
        std::string street = first;
        if (random.Chance(300)) {
            const size_t blank = street.find(' ');
            if (blank != std::string::npos)
                street.replace(blank, 1, std::string(static_cast<size_t>(random.Between(2, 4)), ' '));
        }
        text = (random.Chance(200) ? "  " : "") + street + noise.Break() + locality;
        if (random.Chance(600))
            text += noise.TrailingMark();
        else
            text += random.Chance(500) ? "\n" : "\r\n";
        break;
    }
    case kFirstLetter: {
        t.locality = a.locality;
        t.locality[0] = OtherLetter(a.locality[0], random);
        t.postcode.clear();
        // Another point of the premises and street in the state whose
        // locality is as near to the typed name.
        for (uint32_t other : release.Others(kNoPlace, Key(kNoPlace, a, a.locality, a.postcode), self))
            for (const std::string& name : release.localityNames[release.addresses[other].localityIndex])
                if (Distance(Joined({name}), Joined({t.locality})) <= 2)
                    return kAmbiguous;
        if (clash(kNoPostcode, a.postcode))
            return kAmbiguous;
        text = first + (random.Chance(500) ? ", " : " ") + t.locality + " " + t.state;
        break;
    }
    case kCompassLetter: {
        t.locality = CompassLetters(a.locality);
        if (t.locality == a.locality)
            return kNotApplicable;
        if (clash(kNoPostcode, a.postcode))
            return kAmbiguous;
        text = first + (random.Chance(500) ? ", " : " ") + t.locality + " " + t.state;
        break;
    }
    case kSeveral: {
        // Two or more of: a name before, glued premises or state and
        // postcode, parts on separate lines, a contact, a note, a mark.
        int parts = 0;
        std::string line;
        if (random.Chance(500) && GluedForm(a, t, random, line, noFlatType))
            first = line, ++parts;
        if (random.Chance(300))
            second = t.locality + " " + t.state + t.postcode, ++parts;
        const bool before = random.Chance(600), contact = random.Chance(500), note = random.Chance(600),
                   breaks = random.Chance(400), mark = random.Chance(300);
        parts += before + contact + note + breaks + mark;
        if (parts < 2)
            return kNotApplicable;
        text = breaks ? first + noise.Break() + second : first + (random.Chance(500) ? ", " : " ") + second;
        if (before)
            text = noise.Addressee() + (breaks ? noise.Break() : gap()) + text;
        if (contact)
            text += (breaks ? noise.Break() : random.Chance(500) ? std::string(" ") : ", ") + noise.Contact();
        if (note)
            text += (breaks ? noise.Break() : random.Chance(500) ? std::string(" ") : ", ") + noise.Note();
        if (mark)
            text += noise.TrailingMark();
        break;
    }
    case kNoLocalityNote: {
        // No locality: the street, then the state and postcode (glued, the
        // other way round, the state in full, or the postcode alone), and a
        // note after them that may begin with a number.
        if (clash(kNoLocality, a.postcode))
            return kAmbiguous;
        const std::string state = random.Chance(300) ? Spelt(kStates, a.state, true) : a.state;
        std::string end;
        switch (random.Below(5)) {
        case 0: end = a.state + a.postcode; break;
        case 1: end = a.postcode; break;
        case 2: end = a.postcode + " " + state; break;
        default: end = state + " " + a.postcode; break;
        }
        std::string note = noise.Note();
        if (random.Chance(400))
            note = std::to_string(random.Between(1, 9999)) + " " + note;
        static const char* const kGaps[] = {" ", ", ", "\t", "\n"};
        text = first + kGaps[random.Below(4)] + end + (random.Chance(500) ? " " : ", ") + note;
        break;
    }
    case kStreetTwice:
    case kShortStreet:
    case kStreetFirstLetter:
    case kStreetAndType:
    case kStreetAndLocality:
    case kStreetWords: {
        const size_t letters = Joined({a.street}).size();
        bool anyType = false;
        if (kind == kStreetTwice) {
            if (letters < 6)
                return kNotApplicable;
            t.street = Slipped(Slipped(a.street, random, false), random, false);
        } else if (kind == kShortStreet) {
            if (letters < 4 || letters > 5)
                return kNotApplicable;
            t.street = Slipped(a.street, random, false);
        } else if (kind == kStreetWords) {
            t.street = SplitOrJoined(a.street, random);
            if (t.street.empty())
                return kNotApplicable;
            if (random.Chance(300))
                t.street = Slipped(t.street, random, random.Chance(500));
        } else {
            if (letters < 4)
                return kNotApplicable;
            t.street = Slipped(a.street, random, kind == kStreetFirstLetter);
        }
        // The damage beside the street's: a wrong or missing type, or the
        // locality misspelt or with its compass word as a letter.
        int other = kind == kStreetAndType ? 1 + static_cast<int>(random.Below(2))
                    : kind == kStreetAndLocality ? 3 + static_cast<int>(random.Below(2))
                    : kind == kStreetFirstLetter ? static_cast<int>(random.Below(4)) + 1
                                                  : 0;
        if (other == 4 && CompassLetters(a.locality) == a.locality)
            other = 3;
        if (other == 1 || other == 2) {
            if (a.type.empty())
                return kNotApplicable;
            anyType = true;
            if (other == 1) {
                std::vector<std::string> types;
                for (const auto& [abbreviation, full] : kStreetTypes)
                    if (abbreviation != a.type)
                        types.push_back(abbreviation);
                t.type = random.Pick(types);
            } else {
                t.type.clear();
            }
        } else if (other == 3) {
            t.locality = Slipped(a.locality, random, false);
            for (uint32_t o : release.Others(kNoLocality, Key(kNoLocality, a, a.locality, a.postcode), self))
                for (const std::string& name : release.localityNames[release.addresses[o].localityIndex])
                    if (Distance(Joined({name}), Joined({t.locality})) <= 2)
                        return kAmbiguous;
        } else if (other == 4) {
            t.locality = CompassLetters(a.locality);
        }
        if ((kind == kStreetWords ? t.street == a.street : Joined({t.street}) == Joined({a.street})) ||
            NearAnother(release, a, self, t, anyType || kind == kStreetWords))
            return kAmbiguous;
        const auto [street, place] = PartsOf(t, false);
        switch (random.Below(3)) {
        case 0: text = street + "\t" + place; break;
        case 1: text = street + ", " + place; break;
        default: text = street + " " + place; break;
        }
        break;
    }
    case kTwiceNoPostcode:
    case kTwiceWrongPostcode:
    case kTypeWrongPostcode:
    case kFirstNoPostcode:
    case kTwiceMixed:
    case kTypeMixed:
    case kFirstMixed:
    case kPostcodeMixed:
    case kSuffixMixed: {
        // The damages of the kind, and for the mixed kinds one or two more
        // drawn from those that go with it.
        unsigned damages = kind == kTwiceNoPostcode      ? kDamageTwice | kDamageNoPostcode
                           : kind == kTwiceWrongPostcode ? kDamageTwice | kDamageWrongPostcode
                           : kind == kTypeWrongPostcode  ? kDamageWrongType | kDamageWrongPostcode
                           : kind == kFirstNoPostcode    ? kDamageFirst | kDamageNoPostcode | kDamageLocality
                           : kind == kTwiceMixed         ? kDamageTwice
                           : kind == kTypeMixed          ? kDamageWrongType
                           : kind == kFirstMixed         ? kDamageFirst
                           : kind == kSuffixMixed        ? kDamageNoType | kDamageSuffixFull
                                                         : kDamageWrongPostcode;
        if (kind >= kTwiceMixed) {
            static const unsigned kExtras[] = {kDamageNoPostcode, kDamageWrongPostcode, kDamageLocality,
                                               kDamageWrongType,  kDamageNoType,        kDamageBefore,
                                               kDamageAfter,      kDamageLower,         kDamageTwice};
            for (long more = random.Between(1, 2); more > 0;) {
                const unsigned d = kExtras[random.Below(9)];
                const bool clashes =
                    (d & damages) ||
                    ((d | damages) & (kDamageNoPostcode | kDamageWrongPostcode)) ==
                        (kDamageNoPostcode | kDamageWrongPostcode) ||
                    ((d | damages) & (kDamageWrongType | kDamageNoType)) == (kDamageWrongType | kDamageNoType) ||
                    ((d | damages) & (kDamageTwice | kDamageFirst)) == (kDamageTwice | kDamageFirst) ||
                    ((d | damages) & (kDamageBefore | kDamageAfter)) == (kDamageBefore | kDamageAfter);
                if (!clashes) {
                    damages |= d;
                    --more;
                }
            }
        }
        const size_t letters = Joined({a.street}).size();
        const bool anyType = (damages & (kDamageWrongType | kDamageNoType)) != 0;
        const size_t localitySlips = damages & kDamageLocality ? 2 : 0;
        if (anyType && a.type.empty())
            return kNotApplicable;
        if (damages & kDamageSuffixFull) {
            t.suffix = Spelt(kSuffixes, a.suffix, true);
            if (t.suffix == a.suffix)
                return kNotApplicable;
        }
        if (damages & kDamageWrongType) {
            std::vector<std::string> types;
            for (const auto& [abbreviation, full] : kStreetTypes)
                if (abbreviation != a.type)
                    types.push_back(abbreviation);
            t.type = random.Pick(types);
        } else if (damages & kDamageNoType) {
            t.type.clear();
        }
        if (damages & kDamageFirst) {
            if (letters < 4)
                return kNotApplicable;
            t.street = Slipped(a.street, random, true);
        } else if (damages & kDamageTwice) {
            if (letters < 6)
                return kNotApplicable;
            t.street = Slipped(Slipped(a.street, random, false), random, false);
        }
        if (damages & kDamageLocality)
            t.locality = Slipped(a.locality, random, false);
        if (damages & kDamageWrongPostcode) {
            const std::vector<std::string>& codes = release.postcodesByState.at(a.state);
            if (codes.size() < 2)
                return kNotApplicable;
            do t.postcode = random.Pick(codes);
            while (t.postcode == a.postcode);
        } else if (damages & kDamageNoPostcode) {
            t.postcode.clear();
        }
        if ((damages & (kDamageFirst | kDamageTwice)) && Joined({t.street}) == Joined({a.street}))
            return kAmbiguous;
        if ((damages & kDamageLocality) && Joined({t.locality}) == Joined({a.locality}))
            return kAmbiguous;
        // Whatever the postcode, the line names the localities of its name
        // (or names near the misspelt one) in the state, and those of the
        // typed postcode.
        if (clash(kNoPostcode, a.postcode) || (anyType && clash(kNoType, a.postcode)) ||
            NearAnother(release, a, self, t, anyType) ||
            NearInLocalities(release, a, self, t, anyType,
                             LocalitiesNamed(release, a, t.locality, localitySlips, t.postcode)))
            return kAmbiguous;
        if (!t.postcode.empty() && t.postcode != a.postcode &&
            (clash(kNoLocality, t.postcode) || Elsewhere(release, a, self, t, t.postcode, false)))
            return kAmbiguous;
        // The slipped name is read as the street's own: that street of the
        // typed type in another locality of the postcodes, or a
        // neighbouring one, is as good an answer.
        Typed own = t;
        own.street = a.street;
        if (Elsewhere(release, a, self, own, a.postcode) ||
            (!t.postcode.empty() && t.postcode != a.postcode && Elsewhere(release, a, self, own, t.postcode, false)))
            return kAmbiguous;
        const auto [street, place] = PartsOf(t, false);
        switch (random.Below(3)) {
        case 0: text = street + "\t" + place; break;
        case 1: text = street + ", " + place; break;
        default: text = street + " " + place; break;
        }
        if (damages & kDamageBefore)
            text = noise.Addressee() + gap() + text;
        else if (damages & kDamageAfter)
            text += (random.Chance(500) ? " " : ", ") + noise.Note();
        if (damages & kDamageLower)
            text = Lowered(text);
        break;
    }
    default: {  // as the REST validation joins addressLine and localityLine
        static const char* const kWords[] = {"C/O", "c/o", "ATTN", "Attn", "ATTN:", "C/-", "attn"};
        text = std::string(kWords[random.Below(7)]) + " " + noise.Person() + " " + first + "\t" + second;
        break;
    }
    }
    if (kind != kFirstLetter && kind != kCompassLetter && clash(kFull, a.postcode))
        return kAmbiguous;
    if (noFlatType && clash(kNoFlatType, a.postcode))
        return kAmbiguous;
    if (random.Chance(200))
        text = Lowered(text);
    out.text = text;
    out.dpid = a.dpid;
    out.kind = kind;
    return kMade;
}

// perKind lines of each kind made with the noise generator's words, from
// addresses spread over the release (their own order, apart from the
// earlier kinds'); the N/S/E/W lines from the addresses whose locality has
// such a word.
std::vector<Case> MakeNoiseCases(const Release& release, size_t perKind, uint64_t seed, const std::string& words,
                                 size_t left[kKinds]) {
    std::vector<Case> cases;
    TypedLineNoise noise(NoiseCountry::Au, seed);
    if (!words.empty())
        noise.UseWords(words);
    std::vector<uint32_t> all(release.addresses.size()), compass;
    for (uint32_t i = 0; i < all.size(); ++i) {
        all[i] = i;
        if (CompassLetters(release.addresses[i].locality) != release.addresses[i].locality)
            compass.push_back(i);
    }
    Rng& random = noise.Random();
    for (int k = kOldKinds; k < kPostal; ++k) {
        const Kind kind = static_cast<Kind>(k);
        const std::vector<uint32_t>& from = kind == kCompassLetter ? compass : all;
        for (size_t made = 0, tries = 0; made < perKind && !from.empty() && tries < perKind * 40; ++tries) {
            Case c;
            const Made m = MakeNoiseCase(release, from[static_cast<size_t>(random.Below(static_cast<long>(from.size())))],
                                         kind, noise, c);
            left[kind] += m == kAmbiguous;
            if (m == kMade) {
                cases.push_back(c);
                ++made;
            }
        }
    }
    return cases;
}

// ---- Runs ----------------------------------------------------------------------
// ---- Postal deliveries -------------------------------------------------------

// A word with its first letter upper and the rest lower (Box, Bag).
std::string TitleWord(const std::string& w) {
    std::string out = Lowered(w);
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Whether a word of a postal type's code is made of the initials of words
// of its full name (PO of POST OFFICE, GPO, CMB), not a word of the name.
bool Initials(const std::string& word, const std::string& full) {
    const std::vector<std::string> words = Words(full);
    return word.size() >= 2 && word.size() <= 3 && std::find(words.begin(), words.end(), word) == words.end() &&
           std::all_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// A postal type typed as people type it: its code with the initials dotted
// (P.O. BOX), spaced (P O BOX) or glued to the next word (POBOX), its full
// name (POST OFFICE BOX), the initials of a name people use for it (PMB,
// PRIVATE MAIL BAG for a PRIVATE BAG; C/- POST OFFICE for CARE PO); in
// capitals, the words after initials in title case (PO Box), or lower case.
std::string TypedPostalType(const std::string& code, const std::string& full, Rng& random) {
    std::vector<std::string> words = Words(code);
    switch (random.Below(10)) {
    case 0:
    case 1:  // the full name
        if (!full.empty())
            words = Words(full);
        break;
    case 2:  // a name people use
        if (code == "PRIVATE BAG")
            words = random.Chance(500) ? std::vector<std::string>{"PMB"}
                                       : std::vector<std::string>{"PRIVATE", "MAIL", "BAG"};
        else if (code == "CARE PO")
            words = {random.Chance(500) ? "C/-" : "C/O", "POST", "OFFICE"};
        break;
    default:
        break;
    }
    // How initials are written: as they are, dotted, dotted without the
    // last dot, dotted with blanks, spaced, or glued to the next word bare
    // or dotted.
    const long initials = random.Below(8);
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        const bool letters = Initials(w, full) && w.find('/') == std::string::npos;
        bool glue = false;
        if (letters) {
            if (initials == 1 || initials == 2 || initials == 3 || (initials == 6 && i + 1 < words.size())) {
                std::string dotted;
                for (char c : w)
                    dotted += std::string(1, c) + (initials == 3 ? ". " : ".");
                if (initials == 3)
                    dotted.pop_back();
                if (initials == 2)
                    dotted.pop_back();
                w = dotted;
            } else if (initials == 4) {
                std::string spaced;
                for (char c : w)
                    spaced += std::string(spaced.empty() ? "" : " ") + c;
                w = spaced;
            } else if (initials == 5 && i + 1 < words.size()) {
                glue = true;
            }
            glue = glue || (initials == 6 && i + 1 < words.size());
        }
        out += w + (glue || i + 1 == words.size() ? "" : " ");
    }
    if (random.Chance(300)) {  // PO Box: the initials kept, the words in title case
        std::string mixed;
        for (const std::string& w : Words(out))
            mixed += (mixed.empty() ? "" : " ") + (Initials(w, full) || w.size() < 2 ? w : TitleWord(w));
        if (out.find_first_of("./") == std::string::npos && out.find(' ') != std::string::npos)
            out = mixed;
    }
    return out;
}

// Letters after a letter in lower case, the others in upper (Mount Eliza).
std::string TitleCased(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool after = i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1]));
        text[i] = static_cast<char>(after ? std::tolower(c) : std::toupper(c));
    }
    return text;
}

// The place of a postal line: the locality, then the state and postcode in
// the forms the other kinds use (VIC 3175, the state in full, VIC3175).
std::string PostalPlace(const std::string& locality, const std::string& state, const std::string& postcode,
                        Rng& random) {
    const std::string place = random.Chance(300) ? TitleCased(locality) : locality;
    const long form = random.Below(10);
    const std::string stateText = form == 7 || form == 8 ? Spelt(kStates, state, true) : state;
    if (postcode.empty())
        return place + " " + stateText;
    if (form == 9)
        return place + " " + stateText + postcode;
    return place + " " + stateText + " " + postcode;
}

// Whether another postal point with the same box as the typed one could be
// read from the line: of a locality of the point's name or named as typed
// (within slips of it) in the state, or (when the line has one) of a
// locality of the typed postcode.
bool PostalClash(const Release& release, uint32_t self, const std::string& typedLocality, size_t slips,
                 const std::string& postcode) {
    const PostalPoint& q = release.postals[self];
    const auto found = release.postalsByBox.find(BoxKey(q.type, q.box, q.state));
    if (found == release.postalsByBox.end())
        return false;
    const std::string typed = Joined({typedLocality});
    for (const uint32_t other : found->second) {
        if (other == self)
            continue;
        const PostalPoint& o = release.postals[other];
        if (!postcode.empty() && o.postcode == postcode)
            return true;
        for (const std::string& name : o.names)
            if (Distance(Joined({name}), typed) <= slips || Joined({name}) == Joined({q.locality}))
                return true;
    }
    return false;
}

// The line of a postal kind for a postal point; kAmbiguous when it could
// name another point.
Made MakePostalCase(const Release& release, uint32_t self, Kind kind, TypedLineNoise& noise, Case& out) {
    const PostalPoint& q = release.postals[self];
    Rng& random = noise.Random();
    const auto full = release.postalTypes.find(q.type);
    std::string type = TypedPostalType(q.type, full == release.postalTypes.end() ? "" : full->second, random);
    std::string locality = q.locality, postcode = q.postcode;
    size_t slips = 0;
    if (kind == kPostalDamaged) {
        switch (random.Below(3)) {
        case 0:
            locality = Slipped(q.locality, random, false);
            if (Joined({locality}) == Joined({q.locality}))
                return kNotApplicable;
            slips = 2;
            break;
        case 1: {
            const auto codes = release.postcodesByState.find(q.state);
            if (codes == release.postcodesByState.end() || codes->second.size() < 2)
                return kNotApplicable;
            do postcode = random.Pick(codes->second);
            while (postcode == q.postcode);
            break;
        }
        default:
            postcode.clear();
            break;
        }
    }
    if (PostalClash(release, self, locality, slips, postcode))
        return kAmbiguous;
    // The box now and then glued to its type (PO BOX720, RSD677F).
    std::string text = type + (q.box.empty() ? "" : (random.Chance(80) ? "" : " ") + q.box);
    static const char* const kGaps[] = {", ", " ", "\t", ",", "\n"};
    text += kGaps[random.Below(random.Chance(800) ? 3 : 5)] + PostalPlace(locality, q.state, postcode, random);
    if (kind == kPostalWords) {
        const long words = random.Below(3);
        static const char* const kBreaks[] = {", ", "\t", "\n", " "};
        if (words != 1)
            text = noise.Addressee() + kBreaks[random.Below(4)] + text;
        if (words != 0)
            text += (random.Chance(500) ? ", " : " ") + noise.Note();
    }
    if (random.Chance(200))
        text = Lowered(text);
    out.text = text;
    out.dpid = q.dpid;
    out.kind = kind;
    return kMade;
}

// perKind lines of each postal kind, from postal points at random, with
// words of a generator of their own, so that the lines of the other kinds
// stay as they were.
std::vector<Case> MakePostalCases(const Release& release, size_t perKind, uint64_t seed, const std::string& words,
                                  size_t left[kKinds]) {
    std::vector<Case> cases;
    TypedLineNoise noise(NoiseCountry::Au, seed * 7919 + 13);
    if (!words.empty())
        noise.UseWords(words);
    Rng& random = noise.Random();
    for (const Kind kind : {kPostal, kPostalWords, kPostalDamaged})
        for (size_t made = 0, tries = 0; made < perKind && !release.postals.empty() && tries < perKind * 40; ++tries) {
            Case c;
            const Made m = MakePostalCase(
                release, static_cast<uint32_t>(random.Below(static_cast<long>(release.postals.size()))), kind, noise, c);
            left[kind] += m == kAmbiguous;
            if (m == kMade) {
                cases.push_back(c);
                ++made;
            }
        }
    return cases;
}

enum class Call { Lenient, Strict, DpidToAddress };

struct Figures {
    std::vector<double> micros;
    std::vector<std::string> outputs;  // per case: the DPID found, or "!code"
    std::vector<std::string> whole;    // per case: the whole record, or "!code"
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
// The untimed first call of each id is warm's, or the first case's: it loads
// the grammars, as a user's first validation does.
// The timed call, a function of its own so that a profiler can count
// only inside it (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*TimedValidation*').
[[gnu::noinline]] int TimedValidation(PafLibWrapper& lib, int id, const Case& c, std::vector<char>& buffer, Call call,
                                      char* error) {
    if (call == Call::DpidToAddress)
        return lib.pafDpidToAddressId(id, static_cast<long>(c.dpid), buffer.data(), static_cast<int>(buffer.size()));
    return lib.pafValidateFullAddressId(id, c.text.c_str(), buffer.data(), static_cast<int>(buffer.size()),
                                        call == Call::Lenient ? 2 : 0, error);
}

Figures Run(PafLibWrapper& lib, const std::string& name, const std::vector<Case>& cases, unsigned threads, Call call,
            const Case* warm = nullptr) {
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
            if (opened && !cases.empty()) {
                const Clock::time_point begin = Clock::now();
                const Case& first = warm ? *warm : cases.front();
                if (call == Call::DpidToAddress)
                    lib.pafDpidToAddressId(id, static_cast<long>(first.dpid), buffer.data(),
                                           static_cast<int>(buffer.size()));
                else
                    lib.pafValidateFullAddressId(id, first.text.c_str(), buffer.data(),
                                                 static_cast<int>(buffer.size()), call == Call::Lenient ? 2 : 0, error);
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
                const int rc = TimedValidation(lib, id, cases[i % cases.size()], buffer, call, error);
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
    f.whole = f.outputs;
    for (std::string& out : f.outputs)
        if (!out.empty() && out[0] != '!')
            out = anztest::Field(out, 7) + "\t" + anztest::Field(out, 33);
    return f;
}

// Texts made to cost much: 600 to 4,000 characters of states and postcodes,
// bare 4-digit numbers, words and numbers, or street-like runs, alone, after
// an address and before one.
std::vector<Case> LongTexts(const std::string& address) {
    static const char* const kStates[] = {"NSW", "VIC",  "QLD", "WA",  "SA", "TAS", "NT", "ACT", "NEW SOUTH WALES",
                                          "WESTERN AUSTRALIA"};
    static const char* const kWords[] = {"HILL", "PARK", "MOUNT", "E", "NORTH", "BAY", "ST", "RD", "AVE"};
    uint32_t r = 12345;
    auto next = [&](uint32_t n) {
        r = r * 1103515245u + 12345u;
        return (r >> 8) % n;
    };
    std::vector<Case> out;
    for (const size_t length : {600u, 1000u, 2000u, 4000u})
        for (int shape = 0; shape < 4; ++shape)
            for (int place = 0; place < 3; ++place) {
                std::string noise;
                while (noise.size() < length) {
                    const std::string number = std::to_string(1000 + next(9000));
                    if (shape == 0)
                        noise += std::string(kStates[next(10)]) + " " + number;
                    else if (shape == 1)
                        noise += number;
                    else if (shape == 2)
                        noise += std::string(kWords[next(9)]) + " " + number;
                    else
                        noise += std::to_string(1 + next(99)) + " " + kWords[next(3)] + " " + kWords[6 + next(3)] + " " +
                                 kWords[3 + next(3)];
                    noise += ' ';
                }
                Case c;
                if (place == 0)
                    c.text = noise.substr(0, length);
                else if (place == 1)
                    c.text = (address + " " + noise).substr(0, length);
                else
                    c.text = noise.substr(0, length - std::min(length, address.size() + 1)) + " " + address;
                out.push_back(c);
            }
    return out;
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
    std::printf("%-14s %7s  %14s %8s  %14s %8s  %12s\n", "kind", "lines", "lenient right", "wrong", "strict right",
                "wrong", "lenient p99");
    for (int k = 0; k <= kKinds; ++k) {
        const Count& c = counts[k];
        if (!c.lines)
            continue;
        auto share = [&](long part) { return 100.0 * static_cast<double>(part) / static_cast<double>(c.lines); };
        // The kind's p99 on one thread (the lenient run's first time round).
        std::vector<double> micros;
        for (size_t i = 0; i < cases.size() && i < lenient.micros.size(); ++i)
            if (k == kKinds || cases[i].kind == k)
                micros.push_back(lenient.micros[i]);
        std::sort(micros.begin(), micros.end());
        const double p99 = micros.empty() ? 0 : micros[std::min(micros.size() - 1, micros.size() * 99 / 100)] / 1000;
        std::printf("%-14s %7ld  %13.2f%% %8ld  %13.2f%% %8ld  %9.3f ms\n", k == kKinds ? "all" : kKindNames[k],
                    c.lines, share(c.lenientRight), c.lenientWrong, share(c.strictRight), c.strictWrong, p99);
    }
    std::fflush(stdout);
}

// The DPID of the free-text search's first candidate for each line ("" when
// it has none, "!code" when the search failed), on one id.
std::vector<std::string> FirstCandidates(PafLibWrapper& lib, const std::string& name, const std::vector<Case>& cases,
                                         double& seconds) {
    std::vector<std::string> out(cases.size());
    int id = 0;
    if (!lib.pafBeginAddressSearch || !lib.pafGetNextAddressSearch || lib.pafOpenArfId(&id, 3, name.c_str()) != 0) {
        std::fill(out.begin(), out.end(), "!open");
        return out;
    }
    std::vector<char> buffer(8192);
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < cases.size(); ++i) {
        int rc = lib.pafBeginAddressSearch(id, cases[i].text.c_str());
        buffer[0] = 0;
        if (rc == 0)
            rc = lib.pafGetNextAddressSearch(id, buffer.data(), static_cast<int>(buffer.size()));
        out[i] = rc ? "!" + std::to_string(rc) : buffer[0] ? anztest::Field(buffer.data(), 7) : "";
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    lib.pafClosePafId(id);
    return out;
}

// A line as one line of a file: TAB shown as "|", line breaks as "~".
std::string Shown(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = c == '\t' ? '|' : '~';
    return text;
}

// The lines on which the lenient validation's DPID and the free-text
// search's first candidate differ, counted by which of them is right, by
// kind, and written to a file with both answers.
void CompareWithSearch(const std::vector<Case>& cases, const Figures& lenient, const std::vector<std::string>& search,
                       const std::string& path) {
    long differ[kKinds + 1] = {}, validatorRight[kKinds + 1] = {}, searchRight[kKinds + 1] = {};
    std::ofstream file(path);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string want = std::to_string(cases[i].dpid);
        const std::string v = DpidOf(lenient.outputs[i]);
        if (v == search[i])
            continue;
        for (int k : {static_cast<int>(cases[i].kind), static_cast<int>(kKinds)}) {
            ++differ[k];
            validatorRight[k] += v == want;
            searchRight[k] += search[i] == want;
        }
        file << kKindNames[cases[i].kind] << "\t" << want << "\t" << Shown(cases[i].text) << "\tvalidator " << lenient.outputs[i]
             << "\tsearch " << (search[i].empty() ? "none" : search[i]) << "\n";
    }
    std::printf("The lenient validator's DPID against the free-text search's first candidate (lines written to %s;\n"
                "TAB shown as |, line breaks as ~):\n",
                path.c_str());
    std::printf("%-14s %9s %16s %13s %8s\n", "kind", "disagree", "validator right", "search right", "neither");
    for (int k = 0; k <= kKinds; ++k)
        if (differ[k] || k == kKinds)
            std::printf("%-14s %9ld %16ld %13ld %8ld\n", k == kKinds ? "all" : kKindNames[k], differ[k],
                        validatorRight[k], searchRight[k], differ[k] - validatorRight[k] - searchRight[k]);
    std::fflush(stdout);
}

// A text as one line of a file and back: backslash, TAB, CR and LF escaped.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const char* e = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : nullptr;
        if (e)
            out += e;
        else
            out += c;
    }
    return out;
}

std::string Unescaped(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char c = line[++i];
        out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

// Every line with the whole lenient and strict records, escaped, so that two
// builds' answers compare as files.
void WriteOutputs(const std::string& path, const std::vector<Case>& cases, const Figures& lenient,
                  const Figures& strict) {
    std::ofstream file(path);
    for (size_t i = 0; i < cases.size(); ++i)
        file << kKindNames[cases[i].kind] << "\t" << Escaped(cases[i].text) << "\t" << Escaped(lenient.whole[i])
             << "\t" << Escaped(strict.whole[i]) << "\n";
}

// The slowest 2% of the lines of a one-thread run, kind and escaped text.
void WriteSlowest(const std::string& path, const std::vector<Case>& cases, const Figures& f) {
    std::vector<size_t> order(cases.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return f.micros[a] > f.micros[b]; });
    order.resize((cases.size() + 49) / 50);
    std::ofstream file(path);
    for (const size_t i : order)
        file << kKindNames[cases[i].kind] << "\t" << Escaped(cases[i].text) << "\n";
}

// Lines written by WriteSlowest (kind, TAB, escaped text), or bare lines.
std::vector<Case> ReadLines(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        Case c;
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            for (int k = 0; k < kKinds; ++k)
                if (line.compare(0, tab, kKindNames[k]) == 0)
                    c.kind = static_cast<Kind>(k);
            line.erase(0, tab + 1);
        }
        c.text = Unescaped(line);
        cases.push_back(c);
    }
    if (cases.empty())
        throw std::runtime_error("no lines in " + path);
    return cases;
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
               "Usage: %s [--old-kinds] [--seed S] [--words FILE] [--disagreements FILE] [Points] [Addresses]\n"
               "       [--lines FILE] [--outputs FILE] [--slowest FILE] [WorkDir] [MissesFile]\n"
               "How many typed address lines the address grammar and the validator bring to their\n"
               "own point, by kind of line (exact, misspelt street or locality, no or a wrong\n"
               "postcode, no or a wrong street type, words spelt the other way, words around the\n"
               "address; then, with words made at random: notes after the address, names and\n"
               "departments before it, phone numbers and e-mail and web addresses, glued premises\n"
               "and postcodes, parts on separate lines with marks, no postcode with the locality's\n"
               "first letter changed or N/S/E/W for its compass word, several of these in one line,\n"
               "and care-of and attention words before the street as the REST validation joins its\n"
               "two lines; no locality between the street and the state and postcode with a note\n"
               "after them; street names slipped twice, short ones slipped, a wrong first letter or a\n"
               "slip beside a wrong or missing type or a misspelt locality, words split or joined;\n"
               "then two or three damages in one line: a street slipped twice, a wrong type, a wrong\n"
               "first letter, a wrong postcode or no type with the suffix in full beside no or a\n"
               "wrong postcode, a misspelt locality,\n"
               "a wrong or missing type, words before or after, lower case); then postal\n"
               "deliveries (PO BOX, LOCKED BAG, CMB, CARE PO ...) typed as people type them, alone,\n"
               "with a title line or a note, and with the locality slipped or a wrong or no postcode),\n"
               "in lenient and strict mode, with the wrong DPIDs and the p99; and\n"
               "lenient and strict validations per second with p50/p99 on one thread and on every\n"
               "processor (each id's first call, which loads the grammars, untimed and shown apart),\n"
               "and of 48 long texts made to cost (600 to 4,000 characters of postcodes, states and\n"
               "street-like words), beside pafDpidToAddressId of the same points and a compute loop's\n"
               "scaling over the\n"
               "processors; then the lines where the lenient DPID and the free-text search's first\n"
               "candidate differ. Points: the size of the generated release (1000000); Addresses:\n"
               "lines of the earlier kinds (20000; as many again of the others, in equal shares);\n"
               "WorkDir: where the release is built once (validate_bench_<Points> in the current\n"
               "folder); MissesFile: the lines that missed, with what came back.\n"
               "--old-kinds: only the lines of the earlier kinds, the same lines as before, so that\n"
               "speed compares with earlier runs; --seed: the seed of the random words (1); --words:\n"
               "a text whose words make the notes instead of the bench's own; --disagreements: the\n"
               "file of the lines where validator and search differ (WorkDir/disagreements.txt);\n"
               "--outputs: every line with its whole lenient and strict records (one thread), to\n"
               "compare two builds; --slowest: the slowest 2%% of the lines on one thread, lenient;\n"
               "--lines: only the lines of this file (as --slowest writes them), lenient and strict\n"
               "on one thread, for a profiler.\n",
               {"--old-kinds", "--seed", "--words", "--disagreements", "--lines", "--outputs", "--slowest"});
    bool oldKinds = false;
    uint64_t seed = 1;
    std::string wordsFile, disagreementsFile, linesFile, outputsFile, slowestFile;
    std::vector<const char*> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--old-kinds") == 0)
            oldKinds = true;
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = static_cast<uint64_t>(WholeNumberArgument(argv[0], "--seed", argv[++i], 0));
        else if (std::strcmp(argv[i], "--words") == 0 && i + 1 < argc)
            wordsFile = argv[++i];
        else if (std::strcmp(argv[i], "--disagreements") == 0 && i + 1 < argc)
            disagreementsFile = argv[++i];
        else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            linesFile = argv[++i];
        else if (std::strcmp(argv[i], "--outputs") == 0 && i + 1 < argc)
            outputsFile = argv[++i];
        else if (std::strcmp(argv[i], "--slowest") == 0 && i + 1 < argc)
            slowestFile = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    const long points = rest.size() > 0 ? WholeNumberArgument(argv[0], "Points", rest[0]) : 1000000;
    const size_t count =
        rest.size() > 1 ? static_cast<size_t>(WholeNumberArgument(argv[0], "Addresses", rest[1])) : 20000;
    // Absolute, as the set's configuration names its folders by this path
    // and the search opens them from wherever it runs.
    const std::string work =
        std::filesystem::absolute(rest.size() > 2 ? std::filesystem::path(rest[2])
                                                  : std::filesystem::path("validate_bench_" + std::to_string(points)))
            .string();
    const std::string missesFile = rest.size() > 3 ? rest[3] : "";
    MakeWorkFolderOrExit(argv[0], work);
    if (disagreementsFile.empty())
        disagreementsFile = work + "/disagreements.txt";
    std::string words;
    if (!wordsFile.empty()) {
        std::ifstream in(wordsFile);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", wordsFile.c_str());
            return 1;
        }
        words.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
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
        if (!linesFile.empty()) {
            anztest::InstallAnzGrammars(work, set.arf);
            const std::vector<Case> cases = ReadLines(linesFile);
            PafLibWrapper lib;
            if (lib.Load(error) != 0) {
                std::fprintf(stderr, "cannot load libwendle: %s\n", error);
                return 1;
            }
            const std::string name = "AU." + set.arf;
            const Figures lenient = Run(lib, name, cases, 1, Call::Lenient);
            PrintSpeed("lenient (flags 2)", 1, lenient);
            const Figures strict = Run(lib, name, cases, 1, Call::Strict);
            PrintSpeed("strict (flags 0)", 1, strict);
            if (!outputsFile.empty())
                WriteOutputs(outputsFile, cases, lenient, strict);
            return 0;
        }
        Release release;
        release.Load(db, set.raw);
        std::printf("  ready after %.0f s: %zu street addresses, %zu postal deliveries\n",
                    std::chrono::duration<double>(Clock::now() - built).count(), release.addresses.size(),
                    release.postals.size());
        // The plug-in's grammars with the tables of this release.
        anztest::InstallAnzGrammars(work, set.arf);
        size_t left[kKinds] = {};
        std::vector<Case> cases = MakeCases(release, count, left);
        const size_t oldLines = cases.size();
        if (!oldKinds) {
            const std::vector<Case> more = MakeNoiseCases(release, count / kOldKinds, seed, words, left);
            cases.insert(cases.end(), more.begin(), more.end());
            const std::vector<Case> postal = MakePostalCases(release, count / kOldKinds, seed, words, left);
            cases.insert(cases.end(), postal.begin(), postal.end());
        }
        const int kinds = oldKinds ? kOldKinds : kKinds;
        std::printf("%zu lines, %zu of each earlier kind%s; left out as naming more than one point:", cases.size(),
                    oldLines / kOldKinds, oldKinds ? "" : " and about as many of each other kind");
        for (int k = 0; k < kinds; ++k)
            std::printf(" %s %zu%s", kKindNames[k], left[k], k + 1 < kinds ? "," : "\n");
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
        if (!outputsFile.empty())
            WriteOutputs(outputsFile, cases, lenient, strict);
        if (!slowestFile.empty())
            WriteSlowest(slowestFile, cases, lenient);
        PrintSpeed("strict (flags 0)", cores, Run(lib, name, cases, cores, Call::Strict));
        // The cost bound: long texts made to cost, beside the lines above. An
        // address warms the id, so that every text is timed on its first call
        // (a text called again is answered much faster from the caches).
        const std::vector<Case> longTexts = LongTexts(cases.front().text);
        PrintSpeed("long texts, lenient", 1, Run(lib, name, longTexts, 1, Call::Lenient, &cases.front()));
        PrintSpeed("long texts, strict", 1, Run(lib, name, longTexts, 1, Call::Strict, &cases.front()));
        PrintSpeed("baseline: DPID to address", 1, Run(lib, name, cases, 1, Call::DpidToAddress));
        PrintSpeed("baseline: DPID to address", cores, Run(lib, name, cases, cores, Call::DpidToAddress));
        const double scaling = (static_cast<double>(lenientAll.micros.size()) / lenientAll.seconds) /
                               (static_cast<double>(lenient.micros.size()) / lenient.seconds);
        std::printf("lenient on %u threads: %.1f x one thread (0.7 x threads: %.1f); a compute loop on this machine: "
                    "%.1f x one thread\n",
                    cores, scaling, 0.7 * cores, MachineScaling(cores));
        PrintTable(cases, lenient, strict);
        double searchSeconds = 0;
        const std::vector<std::string> search = FirstCandidates(lib, name, cases, searchSeconds);
        std::printf("Free-text search of the same lines on one thread: %.0f /s\n",
                    static_cast<double>(cases.size()) / std::max(searchSeconds, 1e-9));
        CompareWithSearch(cases, lenient, search, disagreementsFile);
        if (!missesFile.empty()) {
            std::ofstream misses(missesFile);
            for (size_t i = 0; i < cases.size(); ++i) {
                const std::string want = std::to_string(cases[i].dpid);
                if (DpidOf(lenient.outputs[i]) != want || DpidOf(strict.outputs[i]) != want)
                    misses << kKindNames[cases[i].kind] << "\t" << want << "\t" << Shown(cases[i].text) << "\tlenient "
                           << lenient.outputs[i] << "\tstrict " << strict.outputs[i] << "\n";
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
