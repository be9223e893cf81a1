// usnz_validate_bench --country us|nz [Points] [Lines] [WorkDir]: typed
// addresses validated through libwendle and the shipped address grammars
// (grammars/us/_UsAddress.grm; grammars/anz/_NzAddress.grm with the tables
// of the release), on one thread, in lenient and in strict mode.
//
// US: a set of Points delivery ranges made by the US set generator. NZ: a
// release of Points points made by the NZ release generator and built by
// ambrec (-a). Lines typed from its street addresses, in kinds: exact; a
// letter of the street changed; the city (NZ: the suburb or town) misspelt;
// no ZIP code (postcode); a wrong one (US: of the same state); no street
// type; a wrong street type; US: types, directions and states written the
// other way (in full for abbreviated and back); words before and after the
// address; US: a compound direction written with dots, no city between the
// street and the state; NZ: rural addresses with their RD number and
// without it; last, both countries' PO Boxes ("postal"). A line
// is kept only when its spoilt form names one address of the set. For each
// kind: the share of lines whose record is the address they were made from,
// and the records that name another address (wrong records), in both modes;
// then validations per second and p50/p99 latency of each mode beside the
// baseline of the same run: the plug-in's own look-up of the same addresses
// given as their fields (pafGetDpidNonAmasId).

#include "bindings/paflib/PafLibWrapper.h"
#include "builder/gen/RawNzGenerator.h"
#include "common/HelpOption.h"
#include "common/strings/StringTemplates.h"
#include "plugins/us/UsArfSearch.h"
#include "plugins/us/gen/UsSetGenerator.h"
#include "builder/gen/TypedLineNoise.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// One typed line: its kind, the text, the fields of the address it must
// find (compared with the record's), and the same address as the fields of
// the plug-in's own look-up.
struct Case {
    int kind = 0;
    std::string text;
    std::vector<std::string> expect;
    std::string lookup;
    // Further record fields the line names (a unit), by field number.
    std::vector<std::pair<int, std::string>> more;
    // The rules answer the line with no address and this FlagString (too
    // many differences): that record is right too.
    std::string refusal;
};

std::string Lower(std::string text);

// The kinds made with the typed-line noise generator's words, after each
// country's earlier kinds (--old-kinds leaves them out).
const std::vector<const char*> kNoiseKinds = {"notes after the address", "words before the address",
                                              "a phone, e-mail or web address", "glued forms",
                                              "parts on separate lines, marks", "no postcode, first letter changed",
                                              "no postcode, N/S/E/W in the place", "several of these in one line",
                                              "REST: c/o or ATTN, no comma"};
enum NoiseKind { kNotes, kBefore, kContact, kGlued, kLayout, kFirstLetter, kCompass, kSeveral, kRest };

// A word of NORTH, SOUTH, EAST or WEST in a name written as its letter.
std::string CompassLetters(const std::string& name) {
    std::string out;
    for (const std::string& w : SplitNoTrim(name, ' ')) {
        const bool compass = w == "NORTH" || w == "SOUTH" || w == "EAST" || w == "WEST";
        out += (out.empty() ? "" : " ") + (compass ? w.substr(0, 1) : w);
    }
    return out;
}

std::string FirstLetterChanged(const std::string& name, Rng& random) {
    std::string out = name;
    if (out.empty()) return out;
    do out[0] = static_cast<char>('A' + random.Below(26));
    while (out[0] == name[0]);
    return out;
}

// The line of a noise kind from the address's street line and place line
// (placeGlued: the place line with its postcode glued on, "" when the kind
// has no such form); the street line may be replaced by a glued one.
std::string NoiseLine(int kind, TypedLineNoise& noise, std::string street, std::string place,
                      const std::string& placeGlued, const std::string& streetGlued) {
    Rng& random = noise.Random();
    auto oneLine = [&] { return street + (random.Chance(500) ? ", " : random.Chance(500) ? " " : "\t") + place; };
    auto gap = [&] { return random.Chance(500) ? std::string(" ") : ", "; };
    std::string text;
    switch (kind) {
    case kNotes: text = oneLine() + gap() + noise.Note(); break;
    case kBefore: text = noise.Addressee() + (random.Chance(300) ? "\t" : gap()) + oneLine(); break;
    case kContact: {
        const std::string contact = noise.Contact();
        text = random.Chance(650) ? oneLine() + gap() + contact : contact + gap() + oneLine();
        break;
    }
    case kGlued:
        if (!streetGlued.empty()) street = streetGlued;
        if (streetGlued.empty() || random.Chance(500)) place = placeGlued;
        text = oneLine();
        break;
    case kLayout:
        text = (random.Chance(200) ? "  " : "") + street + noise.Break() + place;
        text += random.Chance(600) ? noise.TrailingMark() : random.Chance(500) ? "\n" : "\r\n";
        break;
    case kSeveral: {
        int parts = 0;
        // A unit or flat is typed only in the glued street line: a line of a
        // unit's case always has it, or it would name the building.
        if (!streetGlued.empty()) street = streetGlued, ++parts;
        if (random.Chance(300)) place = placeGlued, ++parts;
        const bool before = random.Chance(600), contact = random.Chance(500), note = random.Chance(600),
                   breaks = random.Chance(400), mark = random.Chance(300);
        parts += before + contact + note + breaks + mark;
        if (parts < 2) return "";
        text = breaks ? street + noise.Break() + place : street + gap() + place;
        if (before) text = noise.Addressee() + (breaks ? noise.Break() : gap()) + text;
        if (contact) text += (breaks ? noise.Break() : gap()) + noise.Contact();
        if (note) text += (breaks ? noise.Break() : gap()) + noise.Note();
        if (mark) text += noise.TrailingMark();
        break;
    }
    case kRest: {
        static const char* const kWords[] = {"C/O", "c/o", "ATTN", "Attn", "ATTN:", "C/-", "attn"};
        text = std::string(kWords[random.Below(7)]) + " " + noise.Person() + " " + street + "\t" + place;
        break;
    }
    default: text = street + gap() + place; break;  // first letter, N/S/E/W: the place as given
    }
    if (random.Chance(200)) text = Lower(text);
    return text;
}

// The line of a harder kind: the address's street and place lines with a
// name before and a note or contact after it at random, the parts
// separated by a comma, a blank, a tab or a line break, in any case.
std::string Dressed(TypedLineNoise& noise, const std::string& street, const std::string& place) {
    Rng& random = noise.Random();
    auto gap = [&] {
        return random.Chance(400) ? std::string(", ") : random.Chance(400) ? std::string(" ") : noise.Break();
    };
    std::string text = street + gap() + place;
    if (random.Chance(400)) text = noise.Addressee() + gap() + text;
    if (random.Chance(300)) text += gap() + noise.Contact();
    if (random.Chance(300)) text += gap() + noise.Note();
    if (random.Chance(250)) text = Lower(text);
    return text;
}

struct Country {
    const char* name;
    std::vector<const char*> kinds;
    // Record field numbers (from 0) compared with Case::expect, in order.
    std::vector<int> fields;
    // The record names an address (FlagString or ErrorFlag).
    bool (*returned)(const std::vector<std::string>& record);
};

// Edit distance of at most one (one letter changed, added or dropped, or
// two neighbours swapped).
bool WithinOneEdit(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const size_t la = a.size(), lb = b.size();
    if (la == lb) {
        size_t first = la;
        int diffs = 0;
        for (size_t i = 0; i < la; ++i)
            if (a[i] != b[i]) {
                if (first == la) first = i;
                ++diffs;
            }
        if (diffs == 1) return true;
        return diffs == 2 && first + 1 < la && a[first] == b[first + 1] && a[first + 1] == b[first];
    }
    if (la + 1 != lb && lb + 1 != la) return false;
    const std::string& s = la < lb ? a : b;
    const std::string& l = la < lb ? b : a;
    size_t i = 0;
    while (i < s.size() && s[i] == l[i]) ++i;
    return s.compare(i, std::string::npos, l, i + 1, std::string::npos) == 0;
}

// A letter of the longest word changed in its middle, or "" when the text
// has no word of four letters.
std::string LetterChanged(const std::string& text) {
    size_t best = std::string::npos, bestLength = 0;
    for (size_t i = 0; i < text.size();) {
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        bool letters = true;
        for (size_t k = i; k < j; ++k) letters = letters && text[k] >= 'A' && text[k] <= 'Z';
        if (letters && j - i >= 4 && j - i > bestLength) best = i, bestLength = j - i;
        i = j + 1;
    }
    if (best == std::string::npos) return "";
    std::string out = text;
    char& c = out[best + bestLength / 2];
    c = c == 'E' ? 'A' : 'E';
    return out;
}

// Two letters of the longest word swapped, or "" when it has none to swap.
std::string Misspelt(const std::string& text) {
    std::string out = LetterChanged(text);
    if (out.empty()) return out;
    size_t best = 0, bestLength = 0;
    for (size_t i = 0; i < text.size();) {
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j - i > bestLength) best = i, bestLength = j - i;
        i = j + 1;
    }
    out = text;
    const size_t at = best + bestLength / 2;
    if (out[at] == out[at - 1]) return LetterChanged(text);
    std::swap(out[at], out[at - 1]);
    return out;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator = " ") {
    std::string out;
    for (const std::string& p : parts)
        if (!p.empty()) out += (out.empty() ? "" : separator) + p;
    return out;
}

// A flat before its street in one of the four ways people write it.
std::string WithFlat(Rng& random, const std::string& flat, const std::string& street) {
    const int form = static_cast<int>(random.Below(4));
    return form == 0   ? flat + "/" + street
           : form == 1 ? "FLAT " + flat + " " + street
           : form == 2 ? "UNIT " + flat + ", " + street
                       : flat + " / " + street;
}

// ---- United States ---------------------------------------------------------

struct UsRange {
    std::string city, state, zip, pre, name, suffix, post, postal, low, high;
    char oddEven = 'B';
    std::string unit, unitLow, unitHigh, recordType;
};

const std::map<std::string, std::string> kUsSuffixNames = {
    {"ST", "STREET"},  {"AVE", "AVENUE"},    {"RD", "ROAD"},    {"DR", "DRIVE"},   {"LN", "LANE"},
    {"BLVD", "BOULEVARD"}, {"CT", "COURT"},  {"PL", "PLACE"},   {"WAY", "WAY"},    {"CIR", "CIRCLE"},
    {"ALY", "ALLEY"},  {"TER", "TERRACE"},   {"PKWY", "PARKWAY"}, {"TRL", "TRAIL"}, {"HWY", "HIGHWAY"},
    {"LOOP", "LOOP"}};
const std::map<std::string, std::string> kUsDirectionNames = {
    {"N", "NORTH"}, {"S", "SOUTH"}, {"E", "EAST"}, {"W", "WEST"},
    {"NE", "NORTHEAST"}, {"NW", "NORTHWEST"}, {"SE", "SOUTHEAST"}, {"SW", "SOUTHWEST"}};
const std::map<std::string, std::string> kUsStateNames = {
    {"IL", "ILLINOIS"},  {"MO", "MISSOURI"},   {"MA", "MASSACHUSETTS"}, {"NY", "NEW YORK"}, {"CA", "CALIFORNIA"},
    {"TX", "TEXAS"},     {"WA", "WASHINGTON"}, {"OR", "OREGON"},        {"CO", "COLORADO"}, {"FL", "FLORIDA"},
    {"GA", "GEORGIA"},   {"AZ", "ARIZONA"},    {"OH", "OHIO"},          {"MI", "MICHIGAN"}, {"WI", "WISCONSIN"},
    {"TN", "TENNESSEE"}, {"VA", "VIRGINIA"},   {"UT", "UTAH"},          {"ID", "IDAHO"},    {"NE", "NEBRASKA"}};

std::string Name(const std::map<std::string, std::string>& names, const std::string& code) {
    auto it = names.find(code);
    return it == names.end() ? code : it->second;
}

std::vector<UsRange> ReadUsSource(const std::string& path) {
    std::vector<UsRange> ranges;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> c = SplitNoTrim(line, '\t');
        if (c.size() < 21 || c[0] != "D") continue;
        UsRange r;
        r.city = c[1], r.state = c[2], r.zip = c[3], r.pre = c[4], r.name = c[5], r.suffix = c[6], r.post = c[7];
        r.postal = c[8], r.low = c[9], r.high = c[10].empty() ? c[9] : c[10];
        r.oddEven = c[11].empty() ? 'B' : c[11][0];
        r.unit = c[13], r.unitLow = c[14], r.unitHigh = c[15].empty() ? c[14] : c[15], r.recordType = c[20];
        ranges.push_back(r);
    }
    return ranges;
}

// The record a line typed from range r with house number num names, and the
// plug-in's own look-up of the same address given as its fields.
void SetRangeAnswer(Case& c, const UsRange& r, const std::string& num) {
    c.expect = {r.state, r.zip, r.city, Joined({r.pre, r.name}), r.suffix, r.post, num};
    c.lookup = Join(std::vector<std::string>{"", num, r.pre, r.name, r.suffix, r.post, "", "", "", "", r.city, r.state,
                                             r.zip},
                    '\t');
}

// A line of the kind typed from range r with house number num, with the
// record it names.
Case RangeCase(int kind, std::string text, const UsRange& r, const std::string& num) {
    Case c;
    c.kind = kind;
    c.text = std::move(text);
    SetRangeAnswer(c, r, num);
    return c;
}

bool InRange(const UsRange& r, const std::string& number) {
    bool stop = false;
    return NumberInRange(number, r.low, r.high, r.oddEven, stop);
}

// The US kinds; the last kinds are made in this order.
enum UsKind { kExact, kStreetLetter, kCityMisspelt, kNoZip, kWrongZip, kNoType, kWrongType, kOtherWay, kWords };

std::vector<Case> UsCases(const std::vector<UsRange>& ranges, size_t count, uint64_t seed) {
    std::mt19937_64 random(seed);
    // The ZIP codes of each state, with their cities.
    std::map<std::string, std::vector<const UsRange*>> byState;
    std::set<std::string> cities;
    for (const UsRange& r : ranges) {
        byState[r.state].push_back(&r);
        cities.insert(r.city);
    }
    std::vector<const UsRange*> streets;
    for (const UsRange& r : ranges)
        if (!r.name.empty() && r.postal.empty() && r.unit.empty() && r.name.find("RR ") != 0 &&
            std::all_of(r.low.begin(), r.low.end(), ::isdigit) && !r.low.empty())
            streets.push_back(&r);
    static const char* const kTypes[] = {"ST", "AVE", "RD", "DR", "LN", "CT", "PL", "BLVD"};
    static const char* const kBefore[] = {"ATTN ACCOUNTS PAYABLE", "C/O MARY JONES", "ACME CORP"};
    static const char* const kAfter[] = {"USA", "UNITED STATES", "(HOME)"};
    std::vector<Case> cases;
    for (size_t i = 0; cases.size() < count && i < count * 20 && !streets.empty(); ++i) {
        const UsRange& r = *streets[(i * 7919 + 13) % streets.size()];
        const int kind = static_cast<int>(i % 9);
        // A number of the range.
        const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
        const long step = r.oddEven == 'B' ? 1 : 2;
        const long number = low + step * static_cast<long>(random() % static_cast<unsigned long>((high - low) / step + 1));
        const std::string num = std::to_string(number);
        std::string pre = r.pre, name = r.name, suffix = r.suffix, post = r.post, city = r.city, state = r.state,
                    zip = r.zip, before, after;
        // Which localities and which streets the spoilt line could mean.
        auto sameLocality = [&](const UsRange& o) { return o.zip == r.zip && o.city == r.city; };
        std::function<bool(const UsRange&)> locality = sameLocality;
        std::function<bool(const UsRange&)> street = [&](const UsRange& o) {
            return o.pre == r.pre && o.name == r.name && o.suffix == r.suffix && o.post == r.post;
        };
        switch (kind) {
        case kStreetLetter:
            if (name.find_first_of("0123456789") != std::string::npos) continue;
            name = LetterChanged(name);
            if (name.empty()) continue;
            street = [&](const UsRange& o) { return WithinOneEdit(o.name, name); };
            break;
        case kCityMisspelt:
            city = Misspelt(city);
            if (city.empty() || cities.count(city)) continue;
            locality = [&](const UsRange& o) { return o.zip == r.zip; };
            break;
        case kNoZip:
            zip.clear();
            locality = [&](const UsRange& o) { return o.city == r.city && o.state == r.state; };
            break;
        case kWrongZip: {
            // A ZIP code of the state that no place of the city's name has.
            std::set<std::string> ofCity;
            for (const UsRange* o : byState[r.state])
                if (o->city == r.city) ofCity.insert(o->zip);
            std::vector<std::string> others;
            for (const UsRange* o : byState[r.state])
                if (!ofCity.count(o->zip)) others.push_back(o->zip);
            if (others.empty()) continue;
            zip = others[random() % others.size()];
            locality = [&](const UsRange& o) { return (o.city == r.city && o.state == r.state) || o.zip == zip; };
            break;
        }
        case kNoType:
            if (suffix.empty()) continue;
            suffix.clear();
            street = [&](const UsRange& o) { return o.name == r.name; };
            break;
        case kWrongType:
            if (suffix.empty()) continue;
            do suffix = kTypes[random() % std::size(kTypes)];
            while (suffix == r.suffix);
            street = [&](const UsRange& o) { return o.name == r.name; };
            break;
        case kOtherWay:
            pre = Name(kUsDirectionNames, pre);
            post = Name(kUsDirectionNames, post);
            suffix = Name(kUsSuffixNames, suffix);
            state = Name(kUsStateNames, state);
            break;
        case kWords:
            before = kBefore[random() % std::size(kBefore)];
            after = kAfter[random() % std::size(kAfter)];
            break;
        default:
            break;
        }
        int named = 0;
        for (const UsRange& o : ranges)
            if (!o.name.empty() && locality(o) && street(o) && InRange(o, num)) ++named;
        if (named != 1) continue;
        const std::string streetLine = Joined({num, pre, name, suffix, post});
        std::string text;
        if (random() % 2)
            text = Joined({before, streetLine + ",", city + ",", state, zip, after});
        else
            text = Joined({before, streetLine, city, state, zip, after});
        if (random() % 4 == 0) text = Lower(text);
        cases.push_back(RangeCase(kind, text, r, num));
    }
    return cases;
}

// perKind lines of each noise kind from the set's street ranges: the
// address as typed, with words, contacts, glued forms or other layouts
// around it; a unit range gives the glued unit forms (APT4, #4). Each line
// names one range.
std::vector<Case> UsNoiseCases(const std::vector<UsRange>& ranges, size_t perKind, uint64_t seed,
                               const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    std::vector<const UsRange*> streets, units, compass;
    for (const UsRange& r : ranges) {
        if (r.name.empty() || !r.postal.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit))
            continue;
        if (!r.unit.empty()) {
            if (!r.unitLow.empty() && std::all_of(r.unitLow.begin(), r.unitLow.end(), ::isdigit)) units.push_back(&r);
            continue;
        }
        streets.push_back(&r);
        if (CompassLetters(r.city) != r.city) compass.push_back(&r);
    }
    std::vector<Case> cases;
    for (int kind = kNotes; kind <= kRest; ++kind) {
        for (size_t made = 0, tries = 0; made < perKind && tries < perKind * 40; ++tries) {
            const bool unit = (kind == kGlued || kind == kSeveral) && !units.empty() && random.Chance(500);
            const std::vector<const UsRange*>& from = kind == kCompass ? compass : unit ? units : streets;
            if (from.empty()) break;
            const UsRange& r = *random.Pick(from);
            const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
            const long step = r.oddEven == 'B' ? 1 : 2;
            const std::string num = std::to_string(
                low + step * static_cast<long>(random.Below((high - low) / step + 1)));
            std::string unitNumber;
            if (unit) {
                const long ul = std::atol(r.unitLow.c_str()), uh = std::max(ul, std::atol(r.unitHigh.c_str()));
                unitNumber = std::to_string(ul + random.Below(uh - ul + 1));
            }
            std::string city = r.city, zip = r.zip;
            if (kind == kFirstLetter) city = FirstLetterChanged(r.city, random), zip.clear();
            if (kind == kCompass) city = CompassLetters(r.city), zip.clear();
            auto locality = [&](const UsRange& o) {
                if (kind == kFirstLetter)
                    return o.state == r.state && (o.city == r.city || WithinOneEdit(o.city, city) ||
                                                  WithinOneEdit(o.city.substr(1), city.substr(1)));
                if (kind == kCompass) return o.state == r.state && CompassLetters(o.city) == city;
                return o.zip == r.zip && o.city == r.city;
            };
            int named = 0;
            for (const UsRange& o : ranges) {
                if (o.name != r.name || o.pre != r.pre || o.suffix != r.suffix || o.post != r.post || !locality(o) ||
                    !InRange(o, num))
                    continue;
                if (!unit) {
                    named += o.unit.empty() ? 1 : 0;
                    continue;
                }
                const long n = std::atol(unitNumber.c_str());
                named += !o.unit.empty() && std::atol(o.unitLow.c_str()) <= n && n <= std::atol(o.unitHigh.c_str());
            }
            if (named != 1) continue;
            const std::string street = Joined({num, r.pre, r.name, r.suffix, r.post});
            std::string streetGlued;
            if (unit) {
                const int form = static_cast<int>(random.Below(3));
                streetGlued = form == 0 ? Joined({num, r.pre, r.name, r.suffix, r.post, r.unit + unitNumber})
                              : form == 1 ? Joined({num, r.pre, r.name, r.suffix, r.post, "#" + unitNumber})
                                          : Joined({"#" + unitNumber, num, r.pre, r.name, r.suffix, r.post});
            }
            const std::string place = Joined({city + (random.Chance(500) ? "," : ""), r.state, zip});
            const std::string placeGlued = Joined({city + (random.Chance(500) ? "," : ""), r.state + zip});
            Case c;
            c.kind = kind;
            c.text = NoiseLine(kind, noise, street, place, placeGlued, streetGlued);
            if (c.text.empty()) continue;
            SetRangeAnswer(c, r, num);
            if (unit) c.more = {{12, r.unit}, {13, unitNumber}};
            cases.push_back(c);
            ++made;
        }
    }
    return cases;
}

// The US kind where a reading that trusts the ZIP code names another
// street: a ZIP code of another place of the state with a second part
// spoilt (a letter of the street, its type left out or changed, the city
// misspelt), mostly of streets of two or more words. A ZIP code that
// differs with any such difference is too many differences: the right
// record names no address (FlagString U), or the address itself.
const char* const kUsHarderKind = "a wrong ZIP code and another part spoilt";

std::vector<Case> UsHarderCases(const std::vector<UsRange>& ranges, size_t count, uint64_t seed,
                                const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed + 7);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    std::map<std::string, std::vector<const UsRange*>> byState;
    std::set<std::string> cities;
    std::vector<const UsRange*> streets, longer;
    for (const UsRange& r : ranges) {
        byState[r.state].push_back(&r);
        cities.insert(r.city);
        if (r.name.empty() || !r.postal.empty() || !r.unit.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit))
            continue;
        (r.name.find(' ') != std::string::npos ? longer : streets).push_back(&r);
    }
    static const char* const kTypes[] = {"ST", "AVE", "RD", "DR", "LN", "CT", "PL", "BLVD", "WAY"};
    std::vector<Case> cases;
    for (size_t tries = 0; cases.size() < count && tries < count * 40; ++tries) {
        const std::vector<const UsRange*>& from = longer.empty() || random.Chance(300) ? streets : longer;
        if (from.empty()) break;
        const UsRange& r = *random.Pick(from);
        const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
        const long step = r.oddEven == 'B' ? 1 : 2;
        const std::string num = std::to_string(low + step * static_cast<long>(random.Below((high - low) / step + 1)));
        // A ZIP code of the state that no place of the city's name has.
        std::set<std::string> ofCity;
        for (const UsRange* o : byState[r.state])
            if (o->city == r.city) ofCity.insert(o->zip);
        const UsRange& other = *random.Pick(byState[r.state]);
        if (ofCity.count(other.zip)) continue;
        const std::string zip = other.zip;
        std::string name = r.name, suffix = r.suffix, city = r.city;
        const int spoilt = static_cast<int>(random.Below(4));
        if (spoilt == 0) {
            if (name.find_first_of("0123456789") != std::string::npos) continue;
            name = LetterChanged(name);
            if (name.empty()) continue;
        } else if (spoilt == 1) {
            if (suffix.empty()) continue;
            suffix.clear();
        } else if (spoilt == 2) {
            if (suffix.empty()) continue;
            do suffix = kTypes[random.Below(static_cast<long>(std::size(kTypes)))];
            while (suffix == r.suffix);
        } else {
            city = Misspelt(city);
            if (city.empty() || cities.count(city)) continue;
        }
        // Every range of the city's name in the state or of the typed ZIP
        // code whose street the spoilt one could be.
        int named = 0;
        for (const UsRange& o : ranges) {
            if (o.name.empty() || !o.unit.empty() || !InRange(o, num)) continue;
            const bool place = (o.state == r.state && (o.city == r.city || (spoilt == 3 && WithinOneEdit(o.city, city)))) ||
                               o.zip == zip;
            const bool street = spoilt == 0 ? WithinOneEdit(o.name, name) && o.pre == r.pre && o.post == r.post
                                            : o.name == r.name && o.pre == r.pre && o.post == r.post;
            named += place && street;
        }
        if (named != 1) continue;
        if (random.Chance(400)) suffix = Name(kUsSuffixNames, suffix);
        const std::string street = Joined({num, r.pre, name, suffix, r.post});
        const std::string place = Joined({city + (random.Chance(500) ? "," : ""), r.state, zip});
        Case c = RangeCase(0, Dressed(noise, street, place), r, num);
        c.refusal = "U";
        cases.push_back(c);
    }
    return cases;
}

// The US kind where a street of the typed ZIP code (or, with no ZIP code,
// of the city) differs from the typed one only in its direction or type
// while the typed street is another ZIP code's of the same city: another
// ZIP code of the city where a street of the same name has the number, the
// street as typed (directions and types at random in full); or no ZIP code
// and the type left out, where a street of the same name with another
// direction has the number. The typed words name the right street alone.
const char* const kUsNeighbourKind = "a ZIP code or street of the city close";

std::vector<Case> UsNeighbourCases(const std::vector<UsRange>& ranges, size_t count, uint64_t seed,
                                   const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed + 11);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    // The street ranges of each city, by street name.
    std::map<std::string, std::vector<const UsRange*>> byStreet;
    std::vector<const UsRange*> streets;
    for (const UsRange& r : ranges) {
        if (r.name.empty() || !r.postal.empty() || !r.unit.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit))
            continue;
        std::vector<const UsRange*>& same = byStreet[r.state + "|" + r.city + "|" + r.name];
        same.push_back(&r);
        if (same.size() == 2) streets.push_back(same[0]);
        if (same.size() >= 2) streets.push_back(&r);
    }
    std::vector<Case> cases;
    for (size_t tries = 0; cases.size() < count && tries < count * 40 && !streets.empty(); ++tries) {
        const UsRange& r = *random.Pick(streets);
        const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
        const long step = r.oddEven == 'B' ? 1 : 2;
        const std::string num = std::to_string(low + step * static_cast<long>(random.Below((high - low) / step + 1)));
        const std::vector<const UsRange*>& same = byStreet[r.state + "|" + r.city + "|" + r.name];
        const bool noZip = random.Chance(300) && !r.suffix.empty();
        // The typed words must name r alone in the city; another street of
        // the name (and, with a ZIP code, of that ZIP code) has the number.
        std::vector<std::string> zips;
        int named = 0;
        auto agrees = [](const std::string& typed, const std::string& held) { return typed.empty() || typed == held; };
        for (const UsRange* o : same) {
            if (!InRange(*o, num)) continue;
            const bool words = agrees(r.pre, o->pre) && agrees(r.post, o->post) && (noZip || agrees(r.suffix, o->suffix));
            named += words;
            if (words) continue;
            if (noZip || o->zip != r.zip) zips.push_back(o->zip);
        }
        if (named != 1 || zips.empty()) continue;
        const std::string zip = noZip ? "" : zips[random.Below(static_cast<long>(zips.size()))];
        const std::string suffix = noZip ? "" : random.Chance(400) ? Name(kUsSuffixNames, r.suffix) : r.suffix;
        auto direction = [&](const std::string& d) { return random.Chance(400) ? Name(kUsDirectionNames, d) : d; };
        const std::string street = Joined({num, direction(r.pre), r.name, suffix, direction(r.post)});
        const std::string place = Joined({r.city + (random.Chance(500) ? "," : ""), r.state, zip});
        Case c = RangeCase(0, Dressed(noise, street, place), r, num);
        c.refusal = "U";
        cases.push_back(c);
    }
    return cases;
}

// The US kind of a misspelt street name: in a word of four or more letters
// its first letter changed, doubled wrong (SYCAMORE as YYCAMORE), a letter
// changed, doubled or dropped, or two neighbours swapped (now and then in two
// words); the typed ZIP code, another of the city's, or none. A line is kept
// when the city and ZIP code have no other street of the number one edit
// from it in each word.
const char* const kUsMisspeltKind = "the street misspelt, first letter too";

// One letter of the word spoilt in one of the ways above ("" when none fits).
std::string WordSpoilt(const std::string& word, Rng& random) {
    std::string out = word;
    const size_t at = static_cast<size_t>(random.Below(static_cast<long>(word.size())));
    switch (random.Below(6)) {
    case 0:
        do out[0] = static_cast<char>('A' + random.Below(26));
        while (out[0] == word[0]);
        break;
    case 1:
        if (word[1] == word[0]) return "";
        out[0] = word[1];
        break;
    case 2:
        do out[at] = static_cast<char>('A' + random.Below(26));
        while (out[at] == word[at]);
        break;
    case 3:
        out.insert(at, 1, word[at]);
        break;
    case 4:
        out.erase(at, 1);
        break;
    default:
        if (at + 1 >= word.size() || word[at] == word[at + 1]) return "";
        std::swap(out[at], out[at + 1]);
        break;
    }
    return out;
}

std::vector<Case> UsMisspeltCases(const std::vector<UsRange>& ranges, size_t count, uint64_t seed,
                                  const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed + 13);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    std::map<std::string, std::set<std::string>> zipsOfCity;
    std::vector<const UsRange*> streets;
    for (const UsRange& r : ranges) {
        zipsOfCity[r.state + "|" + r.city].insert(r.zip);
        if (r.name.empty() || !r.postal.empty() || !r.unit.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit) || r.name.find_first_of("0123456789") != std::string::npos)
            continue;
        streets.push_back(&r);
    }
    auto eachWordClose = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!WithinOneEdit(a[i], b[i])) return false;
        return true;
    };
    std::vector<Case> cases;
    for (size_t tries = 0; cases.size() < count && tries < count * 40 && !streets.empty(); ++tries) {
        const UsRange& r = *random.Pick(streets);
        const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
        const long step = r.oddEven == 'B' ? 1 : 2;
        const std::string num = std::to_string(low + step * static_cast<long>(random.Below((high - low) / step + 1)));
        std::vector<std::string> name = SplitNoTrim(r.name, ' ');
        std::vector<size_t> longer;
        for (size_t i = 0; i < name.size(); ++i)
            if (name[i].size() >= 4) longer.push_back(i);
        if (longer.empty()) continue;
        const size_t first = longer[static_cast<size_t>(random.Below(static_cast<long>(longer.size())))];
        name[first] = WordSpoilt(name[first], random);
        if (longer.size() > 1 && random.Chance(200)) {
            const size_t second = longer[(std::find(longer.begin(), longer.end(), first) - longer.begin() + 1) %
                                         longer.size()];
            name[second] = WordSpoilt(name[second], random);
        }
        if (std::any_of(name.begin(), name.end(), [](const std::string& w) { return w.empty(); })) continue;
        // The typed ZIP code: right, another of the city's, or none.
        const std::set<std::string>& cityZips = zipsOfCity[r.state + "|" + r.city];
        std::string zip = r.zip;
        const long which = random.Below(10);
        if (which >= 8) {
            zip.clear();
        } else if (which >= 5 && cityZips.size() > 1) {
            std::vector<std::string> others;
            for (const std::string& z : cityZips)
                if (z != r.zip) others.push_back(z);
            zip = others[static_cast<size_t>(random.Below(static_cast<long>(others.size())))];
        }
        int named = 0;
        for (const UsRange& o : ranges) {
            if (o.name.empty() || !o.unit.empty() || !InRange(o, num)) continue;
            const bool place = (o.state == r.state && o.city == r.city) || (!zip.empty() && o.zip == zip);
            named += place && o.pre == r.pre && o.post == r.post && eachWordClose(SplitNoTrim(o.name, ' '), name);
        }
        if (named != 1) continue;
        const std::string street = Joined({num, r.pre, Join(name, ' '), r.suffix, r.post});
        const std::string place = Joined({r.city + (random.Chance(500) ? "," : ""), r.state, zip});
        cases.push_back(RangeCase(0, Dressed(noise, street, place), r, num));
    }
    return cases;
}

// The US kind of a wrong ZIP code with another part spoilt where the line
// still names one address: a ZIP code of another place of the state (now
// and then another of the city's own) whose places have no street of the
// name with the number, and one of: the city misspelt (first letter too),
// the type left out or another, the street misspelt, the street and the
// city misspelt. Unlike the kind above, no refusal counts as right: the
// city named gives its ZIP codes.
const char* const kUsWrongZipKind = "a wrong ZIP code, the city's street";

std::vector<Case> UsWrongZipCases(const std::vector<UsRange>& ranges, size_t count, uint64_t seed,
                                  const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed + 17);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    std::map<std::string, std::vector<const UsRange*>> byState;
    std::map<std::string, std::set<std::string>> zipsOfCity;
    std::set<std::string> cities;
    std::vector<const UsRange*> streets;
    for (const UsRange& r : ranges) {
        byState[r.state].push_back(&r);
        zipsOfCity[r.state + "|" + r.city].insert(r.zip);
        cities.insert(r.state + "|" + r.city);
        if (r.name.empty() || !r.postal.empty() || !r.unit.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit))
            continue;
        streets.push_back(&r);
    }
    static const char* const kTypes[] = {"ST", "AVE", "RD", "DR", "LN", "CT", "PL", "BLVD", "WAY", "CIR", "TER"};
    // One word of four or more letters of the text spoilt ("" when none fits).
    auto spoilt = [&random](const std::string& text) {
        std::vector<std::string> w = SplitNoTrim(text, ' ');
        std::vector<size_t> longer;
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i].size() >= 4 && w[i].find_first_of("0123456789") == std::string::npos) longer.push_back(i);
        if (longer.empty()) return std::string();
        const size_t at = longer[static_cast<size_t>(random.Below(static_cast<long>(longer.size())))];
        w[at] = WordSpoilt(w[at], random);
        return w[at].empty() ? std::string() : Join(w, ' ');
    };
    auto eachWordClose = [](const std::string& a, const std::string& b) {
        const std::vector<std::string> x = SplitNoTrim(a, ' '), y = SplitNoTrim(b, ' ');
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!WithinOneEdit(x[i], y[i])) return false;
        return true;
    };
    std::vector<Case> cases;
    for (size_t tries = 0; cases.size() < count && tries < count * 40 && !streets.empty(); ++tries) {
        const UsRange& r = *random.Pick(streets);
        const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
        const long step = r.oddEven == 'B' ? 1 : 2;
        const std::string num = std::to_string(low + step * static_cast<long>(random.Below((high - low) / step + 1)));
        const std::set<std::string>& ofCity = zipsOfCity[r.state + "|" + r.city];
        std::string zip;
        if (ofCity.size() > 1 && random.Chance(300)) {
            std::vector<std::string> others;
            for (const std::string& z : ofCity)
                if (z != r.zip) others.push_back(z);
            zip = others[static_cast<size_t>(random.Below(static_cast<long>(others.size())))];
        } else {
            const UsRange& other = *random.Pick(byState[r.state]);
            if (ofCity.count(other.zip)) continue;
            zip = other.zip;
        }
        std::string name = r.name, suffix = r.suffix, city = r.city;
        const long how = random.Below(5);
        const bool cityDamaged = how == 0 || how == 4, streetDamaged = how == 3 || how == 4;
        if (cityDamaged) {
            city = spoilt(r.city);
            if (city.empty() || cities.count(r.state + "|" + city)) continue;
        }
        if (streetDamaged) {
            name = spoilt(r.name);
            if (name.empty()) continue;
        }
        if (how == 1) {
            if (suffix.empty()) continue;
            suffix.clear();
        } else if (how == 2) {
            if (suffix.empty()) continue;
            do suffix = kTypes[random.Below(static_cast<long>(std::size(kTypes)))];
            while (suffix == r.suffix);
        }
        // Every range of the number that the line could mean: of the city
        // (or one a letter from the typed city) in the state, or of the
        // typed ZIP code, whose street the typed one could be, whatever its
        // directions and type; a name holding the other as its first or last
        // words (NORTH RIVER BLUFF, RIVER BLUFF) is a reading of the line too.
        auto holds = [](const std::string& longer, const std::string& shorter) {
            return longer.size() > shorter.size() &&
                   ((longer.compare(0, shorter.size(), shorter) == 0 && longer[shorter.size()] == ' ') ||
                    (longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0 &&
                     longer[longer.size() - shorter.size() - 1] == ' '));
        };
        int named = 0;
        for (const UsRange& o : ranges) {
            if (o.name.empty() || !o.unit.empty() || !InRange(o, num)) continue;
            const bool place = (o.state == r.state && (o.city == r.city || (cityDamaged && WithinOneEdit(o.city, city)))) ||
                               o.zip == zip;
            const bool street = o.name == name || (streetDamaged && eachWordClose(o.name, name)) || holds(o.name, name) ||
                                holds(name, o.name);
            named += place && street;
        }
        if (named != 1) continue;
        if (random.Chance(400)) suffix = Name(kUsSuffixNames, suffix);
        const std::string street = Joined({num, r.pre, name, suffix, r.post});
        const std::string place =
            Joined({city + (random.Chance(500) ? "," : ""), random.Chance(300) ? Name(kUsStateNames, r.state) : r.state,
                    zip});
        cases.push_back(RangeCase(0, Dressed(noise, street, place), r, num));
    }
    return cases;
}

// The US kind of a city misspelt, its first letter more often than not (one
// word of it spoilt), with no ZIP code and words after the state: a note,
// now and then the country before it or a phone or e-mail address, in any
// order, with the state as its code or its name, and the parts separated
// by commas, blanks, tabs or line breaks. A line is kept when the state has
// one range of the street and number among its cities as typed or one edit
// from it (the first letter too).
const char* const kUsUnknownCityKind = "misspelt city, no ZIP code, note after";

std::vector<Case> UsUnknownCityCases(const std::vector<UsRange>& ranges, size_t count, uint64_t seed,
                                     const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed + 19);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    std::set<std::string> cities;
    std::vector<const UsRange*> streets;
    for (const UsRange& r : ranges) {
        cities.insert(r.state + "|" + r.city);
        if (r.name.empty() || !r.postal.empty() || !r.unit.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit))
            continue;
        streets.push_back(&r);
    }
    auto gap = [&] {
        const long form = random.Below(4);
        return form == 0 ? std::string(", ") : form == 1 ? std::string(" ") : form == 2 ? std::string("\t")
                                                                                         : noise.Break();
    };
    std::vector<Case> cases;
    for (size_t tries = 0; cases.size() < count && tries < count * 40 && !streets.empty(); ++tries) {
        const UsRange& r = *random.Pick(streets);
        const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
        const long step = r.oddEven == 'B' ? 1 : 2;
        const std::string num = std::to_string(low + step * static_cast<long>(random.Below((high - low) / step + 1)));
        std::vector<std::string> cityWords = SplitNoTrim(r.city, ' ');
        std::string& word = cityWords[static_cast<size_t>(random.Below(static_cast<long>(cityWords.size())))];
        word = random.Chance(600) ? FirstLetterChanged(word, random) : WordSpoilt(word, random);
        if (word.empty()) continue;
        const std::string city = Join(cityWords, ' ');
        if (cities.count(r.state + "|" + city)) continue;
        int named = 0;
        for (const UsRange& o : ranges)
            named += o.unit.empty() && o.state == r.state && o.name == r.name && o.pre == r.pre &&
                     o.suffix == r.suffix && o.post == r.post &&
                     (o.city == r.city || WithinOneEdit(o.city, city) ||
                      WithinOneEdit(o.city.substr(1), city.substr(1))) &&
                     InRange(o, num);
        if (named != 1) continue;
        const std::string state = random.Chance(250) ? Name(kUsStateNames, r.state) : r.state;
        std::string text = Joined({num, r.pre, r.name, r.suffix, r.post}) + gap() + city +
                           (random.Chance(300) ? ", " : " ") + state;
        if (random.Chance(250)) text += gap() + (random.Chance(500) ? "USA" : "United States");
        const bool contactFirst = random.Chance(300);
        if (contactFirst) text += gap() + noise.Contact();
        text += gap() + noise.Note();
        if (!contactFirst && random.Chance(300)) text += gap() + noise.Contact();
        if (random.Chance(250)) text = noise.Addressee() + gap() + text;
        if (random.Chance(250)) text = Lower(text);
        cases.push_back(RangeCase(0, text, r, num));
    }
    return cases;
}

// The US kinds of two or three damages in one line: no city with the
// street misspelt (its first letter too) or its type wrong or left out; the
// city misspelt with the street's first letter wrong and no ZIP code; a
// wrong type with no ZIP code; a wrong or missing type with the street or
// city misspelt. The wrong type is any of the common ones, now and then in
// full. A line is kept when the places it could mean (the ZIP code; with
// no ZIP code the state's cities as typed or one edit from it, the first
// letter too) have one range of the number whose name is one edit from the
// typed one in each word, whatever its type and directions.
const std::vector<const char*> kUsCombinedKinds = {
    "no city, the street misspelt", "no city, a wrong or no type", "misspelt city and street, no ZIP",
    "a wrong type, no ZIP code", "a wrong or no type, a misspelt part"};

std::vector<Case> UsCombinedCases(const std::vector<UsRange>& ranges, size_t perKind, uint64_t seed,
                                  const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed + 23);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    std::set<std::string> cities;
    std::map<std::string, std::vector<const UsRange*>> byState;
    std::vector<const UsRange*> streets;
    for (const UsRange& r : ranges) {
        cities.insert(r.state + "|" + r.city);
        byState[r.state].push_back(&r);
        if (r.name.empty() || !r.postal.empty() || !r.unit.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit) || r.name.find_first_of("0123456789") != std::string::npos)
            continue;
        streets.push_back(&r);
    }
    static const char* const kTypes[] = {"ST",  "AVE", "RD",  "DR",   "LN",  "CT",  "PL",
                                         "BLVD", "WAY", "CIR", "TER", "PKWY", "HWY", "TRL"};
    // One word of four or more letters of the text spoilt ("" when none
    // fits); firstLetter: its first letter changed.
    auto spoilt = [&random](const std::string& text, bool firstLetter) {
        std::vector<std::string> w = SplitNoTrim(text, ' ');
        std::vector<size_t> longer;
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i].size() >= 4) longer.push_back(i);
        if (longer.empty()) return std::string();
        const size_t at = longer[static_cast<size_t>(random.Below(static_cast<long>(longer.size())))];
        w[at] = firstLetter ? FirstLetterChanged(w[at], random) : WordSpoilt(w[at], random);
        return w[at].empty() ? std::string() : Join(w, ' ');
    };
    auto eachWordClose = [](const std::string& a, const std::string& b) {
        const std::vector<std::string> x = SplitNoTrim(a, ' '), y = SplitNoTrim(b, ' ');
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!WithinOneEdit(x[i], y[i])) return false;
        return true;
    };
    auto cityClose = [](const std::string& a, const std::string& b) {
        return a == b || WithinOneEdit(a, b) || (!a.empty() && !b.empty() && WithinOneEdit(a.substr(1), b.substr(1)));
    };
    auto wrongType = [&](const std::string& suffix) {
        std::string other;
        do other = kTypes[random.Below(static_cast<long>(std::size(kTypes)))];
        while (other == suffix);
        return random.Chance(200) ? Name(kUsSuffixNames, other) : other;
    };
    std::vector<Case> cases;
    for (int kind = 0; kind < static_cast<int>(kUsCombinedKinds.size()); ++kind) {
        for (size_t made = 0, tries = 0; made < perKind && tries < perKind * 40 && !streets.empty(); ++tries) {
            const UsRange& r = *random.Pick(streets);
            const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
            const long step = r.oddEven == 'B' ? 1 : 2;
            const std::string num =
                std::to_string(low + step * static_cast<long>(random.Below((high - low) / step + 1)));
            std::string name = r.name, suffix = r.suffix, city = r.city, zip = r.zip;
            bool withCity = true;
            switch (kind) {
            case 0:
                withCity = false;
                name = spoilt(r.name, random.Chance(400));
                break;
            case 1:
                withCity = false;
                if (suffix.empty()) continue;
                suffix = random.Chance(400) ? std::string() : wrongType(r.suffix);
                break;
            case 2:
                zip.clear();
                name = spoilt(r.name, true);
                city = spoilt(r.city, random.Chance(500));
                break;
            case 3:
                if (suffix.empty()) continue;
                zip.clear();
                suffix = wrongType(r.suffix);
                break;
            default:
                if (suffix.empty()) continue;
                suffix = random.Chance(300) ? std::string() : wrongType(r.suffix);
                if (random.Chance(500))
                    name = spoilt(r.name, random.Chance(300));
                else
                    city = spoilt(r.city, random.Chance(300));
                break;
            }
            if (name.empty() || city.empty()) continue;
            if (city != r.city && cities.count(r.state + "|" + city)) continue;
            int named = 0;
            for (const UsRange* o : byState[r.state]) {
                if (o->name.empty() || !o->unit.empty()) continue;
                const bool place = zip.empty() ? cityClose(o->city, city)
                                   : withCity  ? o->zip == zip || cityClose(o->city, city)
                                               : o->zip == zip;
                named += place && InRange(*o, num) && eachWordClose(o->name, name);
            }
            if (named != 1) continue;
            const std::string street = Joined({num, r.pre, name, suffix, r.post});
            const std::string state = random.Chance(250) ? Name(kUsStateNames, r.state) : r.state;
            const std::string place =
                withCity ? Joined({city + (random.Chance(500) ? "," : ""), state, zip}) : Joined({state, zip});
            cases.push_back(RangeCase(kind, Dressed(noise, street, place), r, num));
            ++made;
        }
    }
    return cases;
}

// The US kinds of the reading's own forms: a compound direction written
// with dots (N.E., N. E., N.E, before the name or after it), and no city:
// the street, then the state (its code or name) and the ZIP code, the
// street ending in its type or post-direction. The typed words name one
// range: with no city, one range of the ZIP code.
const std::vector<const char*> kUsReadingKinds = {"a compound direction with dots", "no city: street, state, ZIP"};

std::vector<Case> UsReadingCases(const std::vector<UsRange>& ranges, size_t perKind, uint64_t seed,
                                 const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Us, seed + 17);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    std::vector<const UsRange*> compound, ending;
    for (const UsRange& r : ranges) {
        if (r.name.empty() || !r.postal.empty() || !r.unit.empty() || r.name.find("RR ") == 0 || r.low.empty() ||
            !std::all_of(r.low.begin(), r.low.end(), ::isdigit))
            continue;
        if (r.pre.size() == 2 || r.post.size() == 2) compound.push_back(&r);
        if (!r.suffix.empty() || !r.post.empty()) ending.push_back(&r);
    }
    auto dotted = [&](const std::string& d) {
        if (d.size() != 2) return d;
        const long form = random.Below(3);
        return d.substr(0, 1) + (form == 1 ? ". " : ".") + d.substr(1) + (form == 2 ? "" : ".");
    };
    std::vector<Case> cases;
    for (int kind = 0; kind < 2; ++kind) {
        const std::vector<const UsRange*>& from = kind == 0 ? compound : ending;
        for (size_t made = 0, tries = 0; made < perKind && tries < perKind * 40 && !from.empty(); ++tries) {
            const UsRange& r = *random.Pick(from);
            const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
            const long step = r.oddEven == 'B' ? 1 : 2;
            const std::string num =
                std::to_string(low + step * static_cast<long>(random.Below((high - low) / step + 1)));
            int named = 0;
            for (const UsRange& o : ranges)
                named += o.unit.empty() && o.name == r.name && o.pre == r.pre && o.suffix == r.suffix &&
                         o.post == r.post && o.zip == r.zip && (kind == 1 || o.city == r.city) && InRange(o, num);
            if (named != 1) continue;
            std::string street, place;
            if (kind == 0) {
                street = Joined({num, dotted(r.pre), r.name, r.suffix, dotted(r.post)});
                place = Joined({r.city + (random.Chance(500) ? "," : ""), r.state, r.zip});
            } else {
                const std::string suffix = random.Chance(300) ? Name(kUsSuffixNames, r.suffix) : r.suffix;
                street = Joined({num, r.pre, r.name, suffix, r.post});
                place = Joined({random.Chance(300) ? Name(kUsStateNames, r.state) : r.state, r.zip});
            }
            cases.push_back(RangeCase(kind, Dressed(noise, street, place), r, num));
            ++made;
        }
    }
    return cases;
}

// The US postal kind: a PO BOX of the set's postal groups, the box drawn at
// random from its range, where no other range of the ZIP code holds it;
// written as people write a box, with the city, state and ZIP code.
const char* const kUsPostalKind = "postal";

std::vector<Case> UsPostalCases(const std::vector<UsRange>& ranges, size_t count, uint64_t seed) {
    Rng random(seed + 41);
    std::vector<const UsRange*> boxes;
    std::map<std::string, std::vector<const UsRange*>> boxesOfZip;
    for (const UsRange& r : ranges)
        if (r.postal == "PO BOX" && !r.low.empty() && std::all_of(r.low.begin(), r.low.end(), ::isdigit) &&
            std::all_of(r.high.begin(), r.high.end(), ::isdigit)) {
            boxes.push_back(&r);
            boxesOfZip[r.zip].push_back(&r);
        }
    const char* const forms[] = {"PO BOX ", "P.O. Box ", "P O BOX ", "Post Office Box ", "PO Box "};
    std::vector<Case> cases;
    for (size_t tries = 0; cases.size() < count && tries < count * 20 && !boxes.empty(); ++tries) {
        const UsRange& r = *random.Pick(boxes);
        const long low = std::atol(r.low.c_str()), high = std::atol(r.high.c_str());
        const long step = r.oddEven == 'B' ? 1 : 2;
        if (high < low) continue;
        const std::string box = std::to_string(low + step * random.Below((high - low) / step + 1));
        int holders = 0;
        for (const UsRange* other : boxesOfZip[r.zip]) holders += InRange(*other, box);
        if (holders != 1) continue;
        const std::string state = random.Chance(200) ? Name(kUsStateNames, r.state) : r.state;
        const char* gap = random.Chance(500) ? ", " : " ";
        std::string text = forms[random.Below(std::size(forms))] + box + gap + r.city + gap + state + " " + r.zip;
        if (random.Chance(150)) text = Lower(text);
        Case c;
        c.text = text;
        c.expect = {r.state, r.zip, r.city, "", "", "", ""};
        c.more = {{6, "PO BOX"}, {19, box}};
        c.lookup = Join(std::vector<std::string>{"", box, "", "PO BOX", "", "", "", "", "", "", r.city, r.state, r.zip},
                        '\t');
        cases.push_back(c);
    }
    return cases;
}

bool UsReturned(const std::vector<std::string>& f) {
    return f.size() >= 42 && (f[38] == "0" || f[38] == "4") && f[25] == "F";
}

// ---- New Zealand -----------------------------------------------------------

struct NzPoint {
    std::string id, postcode, suburb, town, lobby, rd, name, type, suffix, postal, number, letter, number2, flat,
        level, building, box;
};

// The points with the postcode of their suburb and town where they have none.
std::vector<NzPoint> WithPostcodes(const std::vector<NzPoint>& all, const std::map<std::string, std::string>& postcodes) {
    std::vector<NzPoint> points = all;
    for (NzPoint& p : points)
        if (p.postcode.empty()) {
            auto it = postcodes.find(p.suburb + "|" + p.town);
            if (it != postcodes.end()) p.postcode = it->second;
        }
    return points;
}

const std::map<std::string, std::string> kNzTypeCodes = {
    {"ROAD", "RD"}, {"STREET", "ST"}, {"AVENUE", "AVE"}, {"DRIVE", "DR"}, {"CRESCENT", "CRES"},
    {"PLACE", "PL"}, {"TERRACE", "TCE"}, {"GROVE", "GR"}, {"CLOSE", "CL"}, {"PARADE", "PDE"},
    {"HIGHWAY", "HWY"}, {"LANE", "LANE"}, {"WAY", "WAY"}, {"RISE", "RISE"}, {"ST", "ST"}, {"RD", "RD"}};
const std::map<std::string, std::string> kNzSuffixCodes = {
    {"NORTH", "N"}, {"SOUTH", "S"}, {"EAST", "E"}, {"WEST", "W"}, {"UPPER", "UPR"}, {"LOWER", "LWR"}};

// The look-up key of a point: the record's fields by number, joined by tabs,
// with its rural delivery and its house letter where the kind names them.
std::string NzLookup(const NzPoint& p, bool rd, bool letter) {
    std::vector<std::string> f(33);
    f[0] = p.town, f[1] = p.postcode, f[2] = p.suburb, f[3] = p.name, f[4] = Name(kNzTypeCodes, p.type);
    f[5] = Name(kNzSuffixCodes, p.suffix), f[8] = p.number;
    if (rd) f[29] = p.rd;
    if (letter) f[9] = p.letter;
    return Join(f, '\t');
}

std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            out += value[i];
            if (value[i] == '"' && value[i + 1] == '"') ++i;
        }
        return out;
    }
    return value;
}

std::vector<NzPoint> ReadNzPoints(const std::string& path) {
    std::vector<NzPoint> points;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> c = SplitNoTrim(line, '|');
        if (c.size() < 23) continue;
        for (std::string& v : c) v = Unquoted(v);
        NzPoint p;
        p.id = c[0], p.postcode = c[1], p.suburb = c[2], p.town = c[3], p.lobby = c[4], p.rd = c[5], p.name = c[6];
        p.type = c[7], p.suffix = c[8], p.postal = c[9], p.number = c[10], p.letter = c[11], p.number2 = c[12];
        p.flat = c[14], p.level = c[16], p.building = c[17], p.box = c[18];
        points.push_back(p);
    }
    return points;
}

// Postcodes of the localities (suburb and town) from the release's locality file.
std::map<std::string, std::string> ReadNzPostcodes(const std::string& path) {
    std::map<std::string, std::string> postcodes;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> c = SplitNoTrim(line, '|');
        if (c.size() >= 3) postcodes[Unquoted(c[0]) + "|" + c[2]] = c[1];
    }
    return postcodes;
}

enum NzKind { nExact, nStreetLetter, nPlaceMisspelt, nNoPostcode, nWrongPostcode, nNoType, nWrongType, nWords,
              nRdPresent, nRdMissing };

std::vector<Case> NzCases(const std::vector<NzPoint>& all, const std::map<std::string, std::string>& postcodes,
                          size_t count, uint64_t seed) {
    std::mt19937_64 random(seed);
    // Postcodes the locality supplies.
    std::vector<NzPoint> points = WithPostcodes(all, postcodes);
    // Numbers of each street that more than one point has, or that also
    // has units: such an address does not name one point.
    std::map<std::string, int> houses;
    auto houseKey = [](const NzPoint& p) {
        return p.town + "|" + p.suburb + "|" + p.rd + "|" + p.name + "|" + p.type + "|" + p.suffix + "|" + p.number +
               p.letter;
    };
    for (const NzPoint& p : points)
        if (!p.name.empty()) houses[houseKey(p)] += p.flat.empty() && p.level.empty() && p.number2.empty() ? 1 : 2;
    std::vector<const NzPoint*> plain, rural;
    std::set<std::string> places, postcodeSet;
    for (const NzPoint& p : points) {
        places.insert(p.suburb);
        places.insert(p.town);
        postcodeSet.insert(p.postcode);
        if (p.name.empty() || !p.lobby.empty() || !p.flat.empty() || !p.level.empty() || !p.number2.empty() ||
            !p.letter.empty() || houses[houseKey(p)] != 1 || p.postcode.empty())
            continue;
        (p.rd.empty() ? plain : rural).push_back(&p);
    }
    const std::vector<std::string> postcodeList(postcodeSet.begin(), postcodeSet.end());
    static const char* const kTypes[] = {"ROAD", "STREET", "AVENUE", "DRIVE", "CRESCENT", "PLACE", "TERRACE", "LANE"};
    static const char* const kBefore[] = {"ATTN ACCOUNTS", "C/- MARY JONES", "KIWI TRADING LTD"};
    static const char* const kAfter[] = {"NEW ZEALAND", "NZ", "(HOME)"};
    std::vector<Case> cases;
    for (size_t i = 0; cases.size() < count && i < count * 20; ++i) {
        const int kind = static_cast<int>(i % 10);
        const std::vector<const NzPoint*>& from = kind >= nRdPresent ? rural : plain;
        if (from.empty()) continue;
        const NzPoint& p = *from[(i * 7919 + 13) % from.size()];
        std::string name = p.name, type = p.type, suffix = p.suffix, suburb = p.suburb, town = p.town,
                    postcode = p.postcode, rd = p.rd.empty() ? "" : "RD " + p.rd, before, after;
        // Written in full or abbreviated, as people do.
        if (random() % 2) type = Name(kNzTypeCodes, type);
        if (random() % 2) suffix = Name(kNzSuffixCodes, suffix);
        std::function<bool(const NzPoint&)> place = [&](const NzPoint& o) {
            return o.town == p.town && o.suburb == p.suburb && o.rd == p.rd;
        };
        std::function<bool(const NzPoint&)> street = [&](const NzPoint& o) {
            return o.name == p.name && o.type == p.type && o.suffix == p.suffix;
        };
        switch (kind) {
        case nStreetLetter:
            name = LetterChanged(name);
            if (name.empty()) continue;
            street = [&](const NzPoint& o) { return WithinOneEdit(o.name, name); };
            break;
        case nPlaceMisspelt:
            if (!suburb.empty()) {
                suburb = Misspelt(suburb);
                if (suburb.empty() || places.count(suburb)) continue;
                place = [&](const NzPoint& o) { return o.town == p.town; };
            } else {
                town = Misspelt(town);
                if (town.empty() || places.count(town)) continue;
                place = [&](const NzPoint& o) { return o.postcode == p.postcode; };
            }
            break;
        case nNoPostcode:
            postcode.clear();
            break;
        case nWrongPostcode:
            do postcode = postcodeList[random() % postcodeList.size()];
            while (postcode == p.postcode || postcode.empty());
            break;
        case nNoType:
            type.clear();
            street = [&](const NzPoint& o) { return o.name == p.name; };
            break;
        case nWrongType:
            do type = kTypes[random() % std::size(kTypes)];
            while (Name(kNzTypeCodes, type) == Name(kNzTypeCodes, p.type));
            street = [&](const NzPoint& o) { return o.name == p.name; };
            break;
        case nWords:
            before = kBefore[random() % std::size(kBefore)];
            after = kAfter[random() % std::size(kAfter)];
            break;
        case nRdMissing:
            rd.clear();
            place = [&](const NzPoint& o) { return o.town == p.town; };
            break;
        default:
            break;
        }
        // Every point of such a street that the number names: its house,
        // units in it, and a range of houses that holds it.
        int named = 0;
        const long number = std::atol(p.number.c_str());
        for (const NzPoint& o : points) {
            const long low = std::atol(o.number.c_str()), high = o.number2.empty() ? low : std::atol(o.number2.c_str());
            if (low <= number && number <= high && place(o) && street(o)) ++named;
        }
        if (named != 1) continue;
        const std::string streetLine = Joined({p.number, name, type, suffix});
        const std::string townLine = Joined({town, postcode});
        std::string text;
        if (random() % 2)
            text = Joined({before, streetLine, suburb, rd, townLine, after}, ", ");
        else
            text = Joined({before, streetLine, suburb, rd, townLine, after});
        if (random() % 4 == 0) text = Lower(text);
        Case c;
        c.kind = kind;
        c.text = text;
        c.expect = {p.town, p.postcode, p.suburb.empty() ? "RD " + p.rd : p.suburb, p.name, Name(kNzTypeCodes, p.type),
                    Name(kNzSuffixCodes, p.suffix), p.number};
        c.lookup = NzLookup(p, true, false);
        cases.push_back(c);
    }
    return cases;
}

// perKind lines of each noise kind from the release's street addresses
// (urban and rural); a flat gives the glued flat forms (FLAT3 45, 3A/45).
// Each line names one point.
std::vector<Case> NzNoiseCases(const std::vector<NzPoint>& all, const std::map<std::string, std::string>& postcodes,
                               size_t perKind, uint64_t seed, const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Nz, seed);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    const std::vector<NzPoint> points = WithPostcodes(all, postcodes);
    std::vector<const NzPoint*> plain, flats, compass;
    for (const NzPoint& p : points) {
        if (p.name.empty() || !p.lobby.empty() || !p.level.empty() || !p.number2.empty() || !p.letter.empty() ||
            p.postcode.empty() || !p.postal.empty())
            continue;
        (p.flat.empty() ? plain : flats).push_back(&p);
        if (p.flat.empty() && (CompassLetters(p.suburb) != p.suburb || CompassLetters(p.town) != p.town))
            compass.push_back(&p);
    }
    std::vector<Case> cases;
    for (int kind = kNotes; kind <= kRest; ++kind) {
        for (size_t made = 0, tries = 0; made < perKind && tries < perKind * 40; ++tries) {
            const bool flat = (kind == kGlued || kind == kSeveral) && !flats.empty() && random.Chance(500);
            const std::vector<const NzPoint*>& from = kind == kCompass ? compass : flat ? flats : plain;
            if (from.empty()) break;
            const NzPoint& p = *random.Pick(from);
            std::string suburb = p.suburb, town = p.town, postcode = p.postcode;
            if (kind == kFirstLetter) {
                if (!suburb.empty()) suburb = FirstLetterChanged(suburb, random);
                else town = FirstLetterChanged(town, random);
                postcode.clear();
            }
            if (kind == kCompass) suburb = CompassLetters(suburb), town = CompassLetters(town), postcode.clear();
            // Every point the line could name: of the street and number (and
            // flat) in the place, or a place the typed one could be read as.
            auto near = [&](const std::string& real, const std::string& typed) {
                return real == typed || WithinOneEdit(real, typed) ||
                       (real.size() > 1 && typed.size() > 1 && real.substr(1) == typed.substr(1));
            };
            auto place = [&](const NzPoint& o) {
                if (o.rd != p.rd) return false;
                if (kind == kFirstLetter)
                    return !p.suburb.empty() ? o.town == p.town && near(o.suburb, suburb)
                                             : near(o.town, town) && o.suburb.empty();
                if (kind == kCompass) return CompassLetters(o.suburb) == suburb && CompassLetters(o.town) == town;
                return o.town == p.town && o.suburb == p.suburb;
            };
            int named = 0;
            const long number = std::atol(p.number.c_str());
            for (const NzPoint& o : points) {
                if (o.name != p.name || o.type != p.type || o.suffix != p.suffix || !place(o)) continue;
                const long low = std::atol(o.number.c_str()), high = o.number2.empty() ? low : std::atol(o.number2.c_str());
                if (low > number || number > high) continue;
                if (flat ? o.flat == p.flat && o.level.empty() : true) ++named;
            }
            if (named != 1) continue;
            std::string type = random.Chance(500) ? Name(kNzTypeCodes, p.type) : p.type;
            const std::string street = Joined({p.number, p.name, type, p.suffix});
            std::string streetGlued;
            if (flat) {
                const int form = static_cast<int>(random.Below(3));
                streetGlued = form == 0 ? p.flat + "/" + street
                              : form == 1 ? "FLAT" + p.flat + " " + street
                                          : "#" + p.flat + " " + street;
            }
            const std::string rd = p.rd.empty() ? "" : "RD " + p.rd;
            const std::string placeLine = Joined({suburb, rd, Joined({town, postcode})}, random.Chance(500) ? ", " : " ");
            const std::string placeGlued = Joined({suburb, rd, town + postcode}, random.Chance(500) ? ", " : " ");
            Case c;
            c.kind = kind;
            c.text = NoiseLine(kind, noise, street, placeLine, placeGlued, streetGlued);
            if (c.text.empty()) continue;
            c.expect = {p.town, p.postcode, p.suburb.empty() ? "RD " + p.rd : p.suburb, p.name,
                        Name(kNzTypeCodes, p.type), Name(kNzSuffixCodes, p.suffix), p.number};
            if (flat) c.more = {{13, p.flat}};
            c.lookup = NzLookup(p, true, false);
            cases.push_back(c);
            ++made;
        }
    }
    return cases;
}

// The NZ kinds where a reading that drops a part names another point: a
// flat typed "#n" and a comma, tab or line break before the house (with its
// letter); a town without the suburb; a misspelt suburb with a postcode of
// another town; the town misspelt (its first letter wrong, doubled or
// dropped, or two letters swapped), with or without the suburb and the
// postcode. Houses with letters are taken too, and the letter must come
// back.
const std::vector<const char*> kNzHarderKinds = {"a flat as #n, a mark, the house", "a town only, no suburb",
                                                 "a wrong town's postcode, suburb misspelt",
                                                 "the town misspelt, first letter too"};
enum NzHarderKind { hHashFlat, hTownOnly, hOtherPostcode, hTownMisspelt };

std::vector<Case> NzHarderCases(const std::vector<NzPoint>& all, const std::map<std::string, std::string>& postcodes,
                                size_t perKind, uint64_t seed, const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Nz, seed + 7);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    const std::vector<NzPoint> points = WithPostcodes(all, postcodes);
    std::vector<const NzPoint*> flats, suburbed, lettered;
    std::set<std::string> places;
    std::map<std::string, std::vector<std::string>> townPostcodes;
    for (const NzPoint& p : points) {
        places.insert(p.suburb);
        places.insert(p.town);
        if (!p.postcode.empty()) townPostcodes[p.town].push_back(p.postcode);
        if (p.name.empty() || !p.lobby.empty() || !p.level.empty() || !p.number2.empty() || p.postcode.empty() ||
            !p.postal.empty() || !p.rd.empty())
            continue;
        if (!p.flat.empty() && std::all_of(p.flat.begin(), p.flat.end(), ::isdigit)) flats.push_back(&p);
        if (p.flat.empty() && !p.suburb.empty()) (p.letter.empty() ? suburbed : lettered).push_back(&p);
    }
    std::vector<std::string> towns;
    for (const auto& [town, codes] : townPostcodes) towns.push_back(town);
    std::vector<Case> cases;
    for (int kind = hHashFlat; kind <= hTownMisspelt; ++kind) {
        for (size_t made = 0, tries = 0; made < perKind && tries < perKind * 40; ++tries) {
            // Half the houses with a letter (128B), where there are such.
            const std::vector<const NzPoint*>& from =
                kind == hHashFlat ? flats : lettered.empty() || random.Chance(500) ? suburbed : lettered;
            if (from.empty()) break;
            const NzPoint& p = *random.Pick(from);
            std::string suburb = p.suburb, postcode = p.postcode, town = p.town;
            // The town alone, with its postcode or without it.
            if (kind == hTownOnly) suburb.clear(), postcode = random.Chance(500) ? "" : postcode;
            if (kind == hOtherPostcode) {
                suburb = Misspelt(suburb);
                if (suburb.empty() || places.count(suburb)) continue;
                const std::string& other = random.Pick(towns);
                if (other == p.town) continue;
                postcode = random.Pick(townPostcodes[other]);
                if (std::count(townPostcodes[p.town].begin(), townPostcodes[p.town].end(), postcode)) continue;
            }
            if (kind == hTownMisspelt) {
                const int how = static_cast<int>(random.Below(4));
                town = how == 0   ? FirstLetterChanged(town, random)
                       : how == 1 ? town.substr(1)
                       : how == 2 ? town.substr(1, 1) + town.substr(1)
                                  : Misspelt(town);
                if (town.size() < 4 || places.count(town)) continue;
                if (random.Chance(500)) suburb.clear();
                if (random.Chance(500)) postcode.clear();
            }
            // Every point of the street and house the line could name (for
            // a misspelt town, in every town the typed one could be read as).
            auto townNamed = [&](const NzPoint& o) {
                if (kind != hTownMisspelt) return o.town == p.town;
                if (!suburb.empty() && o.suburb != suburb) return false;
                if (!postcode.empty() && o.postcode != postcode) return false;
                return WithinOneEdit(o.town, town) || (o.town.size() > 1 && WithinOneEdit(o.town.substr(1), town)) ||
                       (town.size() > 1 && WithinOneEdit(o.town, town.substr(1)));
            };
            int named = 0;
            const long number = std::atol(p.number.c_str());
            for (const NzPoint& o : points) {
                if (o.name != p.name || o.type != p.type || o.suffix != p.suffix || !townNamed(o) || o.rd != p.rd)
                    continue;
                if (kind == hHashFlat && o.suburb != p.suburb) continue;
                if (kind == hOtherPostcode && !WithinOneEdit(o.suburb, suburb)) continue;
                const long low = std::atol(o.number.c_str()), high = o.number2.empty() ? low : std::atol(o.number2.c_str());
                if (low > number || number > high || o.letter != p.letter) continue;
                if (kind == hHashFlat ? o.flat == p.flat && o.level.empty() : o.flat.empty() && o.level.empty())
                    ++named;
            }
            if (named != 1) continue;
            const std::string type = random.Chance(500) ? Name(kNzTypeCodes, p.type) : p.type;
            const std::string house = p.number + (random.Chance(500) ? p.letter : Lower(p.letter));
            std::string street = Joined({house, p.name, type, p.suffix});
            if (kind == hHashFlat) {
                static const char* const kMarks[] = {", ", ",", "\t", "\r\n", " ,\t", "\n"};
                street = "#" + p.flat + kMarks[random.Below(6)] + street;
            }
            const std::string place = Joined({suburb, Joined({town, postcode})}, random.Chance(500) ? ", " : " ");
            Case c;
            c.kind = kind;
            c.text = Dressed(noise, street, place);
            c.expect = {p.town, p.postcode, p.suburb, p.name, Name(kNzTypeCodes, p.type), Name(kNzSuffixCodes, p.suffix),
                        p.number};
            c.more = {{9, p.letter}};
            if (kind == hHashFlat) c.more.push_back({13, p.flat});
            c.lookup = NzLookup(p, false, true);
            cases.push_back(c);
            ++made;
        }
    }
    return cases;
}

// NZ kinds of two or three damages in one line: the town without its suburb
// or postcode and the street misspelt (a letter changed, dropped, doubled or
// two swapped) or its type wrong or left out; a flat with words before the
// address; the street type left out and the town misspelt; the place's
// compass and MOUNT words short with the type left out or the postcode
// dropped; the town alone (its postcode or none) with a flat and words
// before. Each line may also have words around it and be in lower case.
const std::vector<const char*> kNzCombinedKinds = {"the town only, no postcode, street slip",
                                                   "the town only, no postcode, type wrong/none",
                                                   "a flat and words before the address",
                                                   "no street type, the town misspelt",
                                                   "N/S/E/W, MT short, no type or postcode",
                                                   "the town only, a flat, words before"};
enum NzCombinedKind { cTownSlip, cTownType, cFlatBefore, cNoTypeTownMisspelt, cShortWords, cTownFlat };

// A letter of a word changed, dropped, doubled, or two neighbours swapped,
// never the first letter; "" when the text has no word of four letters.
std::string Slipped(const std::string& text, Rng& random) {
    std::vector<std::pair<size_t, size_t>> words;
    for (size_t i = 0; i < text.size();) {
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        bool letters = j - i >= 4;
        for (size_t k = i; k < j; ++k) letters = letters && text[k] >= 'A' && text[k] <= 'Z';
        if (letters) words.push_back({i, j - i});
        i = j + 1;
    }
    if (words.empty()) return "";
    const auto [start, length] = random.Pick(words);
    const size_t at = start + 1 + static_cast<size_t>(random.Below(static_cast<long>(length - 1)));
    std::string out = text;
    switch (random.Below(4)) {
    case 0: {
        char c;
        do c = static_cast<char>('A' + random.Below(26));
        while (c == out[at]);
        out[at] = c;
        break;
    }
    case 1: out.erase(at, 1); break;
    case 2: out.insert(at, 1, out[at]); break;
    default:
        if (at + 1 < start + length && out[at] != out[at + 1]) std::swap(out[at], out[at + 1]);
        else out.erase(at, 1);
        break;
    }
    return out;
}

// The compass words as their letter and MOUNT as MT.
std::string ShortWords(const std::string& name) {
    std::string out;
    for (const std::string& w : SplitNoTrim(CompassLetters(name), ' ')) out += (out.empty() ? "" : " ") + (w == "MOUNT" ? "MT" : w);
    return out;
}

std::vector<Case> NzCombinedCases(const std::vector<NzPoint>& all, const std::map<std::string, std::string>& postcodes,
                                  size_t perKind, uint64_t seed, const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Nz, seed + 11);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    const std::vector<NzPoint> points = WithPostcodes(all, postcodes);
    std::vector<const NzPoint*> suburbed, flats, plain, shortened;
    std::set<std::string> places, streets;
    std::vector<std::string> types;
    for (const auto& [name, code] : kNzTypeCodes)
        if (name.size() > 2) types.push_back(name);
    for (const NzPoint& p : points) {
        places.insert(p.suburb);
        places.insert(p.town);
        streets.insert(p.name);
        if (p.name.empty() || !p.lobby.empty() || !p.level.empty() || !p.number2.empty() || !p.letter.empty() ||
            p.postcode.empty() || !p.postal.empty() || !p.rd.empty())
            continue;
        if (!p.flat.empty()) {
            flats.push_back(&p);
            continue;
        }
        plain.push_back(&p);
        if (!p.suburb.empty()) suburbed.push_back(&p);
        if (ShortWords(p.suburb) != p.suburb || ShortWords(p.town) != p.town) shortened.push_back(&p);
    }
    std::vector<Case> cases;
    for (int kind = cTownSlip; kind <= cTownFlat; ++kind) {
        const bool flat = kind == cFlatBefore || kind == cTownFlat;
        const std::vector<const NzPoint*>& from = kind == cTownSlip || kind == cTownType ? suburbed
                                                  : flat                                 ? flats
                                                  : kind == cShortWords                  ? shortened
                                                                                         : plain;
        for (size_t made = 0, tries = 0; made < perKind && tries < perKind * 40 && !from.empty(); ++tries) {
            const NzPoint& p = *random.Pick(from);
            std::string suburb = p.suburb, town = p.town, postcode = p.postcode, name = p.name;
            std::string type = random.Chance(500) ? Name(kNzTypeCodes, p.type) : p.type;
            bool anyType = false, nearName = false, townNear = false;
            if (kind == cTownSlip || kind == cTownType) suburb.clear(), postcode.clear();
            if (kind == cTownFlat) {
                if (suburb.empty()) continue;
                suburb.clear();
                if (random.Chance(500)) postcode.clear();
            }
            if (kind == cTownSlip) {
                name = Slipped(name, random);
                if (name.empty() || streets.count(name)) continue;
                nearName = true;
            }
            if (kind == cTownType) {
                anyType = true;
                if (random.Chance(500)) type.clear();
                else {
                    do type = random.Pick(types);
                    while (type == p.type || Name(kNzTypeCodes, type) == Name(kNzTypeCodes, p.type));
                }
            }
            if (kind == cNoTypeTownMisspelt) {
                type.clear(), anyType = true, townNear = true;
                town = random.Chance(300) ? FirstLetterChanged(town, random) : Slipped(town, random);
                if (town.size() < 4 || places.count(town)) continue;
                if (random.Chance(500)) suburb.clear();
                if (random.Chance(500)) postcode.clear();
            }
            if (kind == cShortWords) {
                suburb = ShortWords(suburb), town = ShortWords(town);
                if (random.Chance(500)) type.clear(), anyType = true;
                else postcode.clear();
            }
            // Every point the line could name: of the street (any type when
            // none or a wrong one is typed; any name within a slip of the
            // typed one) and number in each place the line could be read as.
            auto placeNamed = [&](const NzPoint& o) {
                if (!o.rd.empty()) return false;
                if (kind == cShortWords) return ShortWords(o.suburb) == suburb && ShortWords(o.town) == town;
                if (!suburb.empty() && o.suburb != suburb) return false;
                if (!postcode.empty() && o.postcode != postcode) return false;
                if (!townNear) return o.town == town;
                return WithinOneEdit(o.town, town) || (o.town.size() > 1 && WithinOneEdit(o.town.substr(1), town)) ||
                       (town.size() > 1 && WithinOneEdit(o.town, town.substr(1)));
            };
            int named = 0;
            const long number = std::atol(p.number.c_str());
            for (const NzPoint& o : points) {
                if (nearName ? !WithinOneEdit(o.name, name) : o.name != p.name) continue;
                // A type or suffix written otherwise (RD, ROAD) is the same
                // street's: the release may hold the house under both.
                if (!anyType && (Name(kNzTypeCodes, o.type) != Name(kNzTypeCodes, p.type) ||
                                 Name(kNzSuffixCodes, o.suffix) != Name(kNzSuffixCodes, p.suffix)))
                    continue;
                if (!placeNamed(o)) continue;
                const long low = std::atol(o.number.c_str()), high = o.number2.empty() ? low : std::atol(o.number2.c_str());
                // A house with a letter is named too: the line has none.
                if (low > number || number > high) continue;
                if (flat ? o.flat == p.flat && o.level.empty() : true) ++named;
            }
            if (named != 1) continue;
            std::string street = Joined({p.number, name, type, p.suffix});
            std::string text;
            if (flat) {
                street = WithFlat(random, p.flat, street);
                const std::string place = Joined({suburb, Joined({town, postcode})}, random.Chance(500) ? ", " : " ");
                const std::string gap = random.Chance(300) ? "\t" : random.Chance(500) ? ", " : " ";
                text = noise.Addressee() + gap + street + (random.Chance(500) ? ", " : " ") + place;
                if (random.Chance(250)) text = Lower(text);
            } else {
                const std::string place = Joined({suburb, Joined({town, postcode})}, random.Chance(500) ? ", " : " ");
                text = Dressed(noise, street, place);
            }
            Case c;
            c.kind = kind;
            c.text = text;
            c.expect = {p.town, p.postcode, p.suburb, p.name, Name(kNzTypeCodes, p.type), Name(kNzSuffixCodes, p.suffix),
                        p.number};
            if (flat) c.more = {{13, p.flat}};
            c.lookup = NzLookup(p, false, false);
            cases.push_back(c);
            ++made;
        }
    }
    return cases;
}

// NZ kinds of two or three damages drawn at random in one line from: the
// street slipped, its type left out or another, the suburb left out or
// misspelt, the town left out or misspelt (its first letter at times), the
// postcode left out or another; a flat in one of its written forms; and
// words, contacts, line breaks and lower case around it at random. A line is
// kept where its point is nearer to it than any other by a whole damage
// (each damage counts one, a misspelt or slipped part a half for every point
// it is near; a detail of a point that the line leaves out counts nothing).
const std::vector<const char*> kNzMixedKinds = {"two damages drawn at random", "three damages drawn at random"};

std::vector<Case> NzMixedCases(const std::vector<NzPoint>& all, const std::map<std::string, std::string>& postcodes,
                               size_t perKind, uint64_t seed, const std::string& words) {
    TypedLineNoise noise(NoiseCountry::Nz, seed + 29);
    if (!words.empty()) noise.UseWords(words);
    Rng& random = noise.Random();
    const std::vector<NzPoint> points = WithPostcodes(all, postcodes);
    // The points of each house number, ranges under every number they hold.
    std::map<long, std::vector<const NzPoint*>> byNumber;
    std::vector<const NzPoint*> from;
    std::set<std::string> postcodeSet;
    std::vector<std::string> types;
    for (const auto& [name, code] : kNzTypeCodes)
        if (name.size() > 2) types.push_back(name);
    for (const NzPoint& p : points) {
        if (p.name.empty()) continue;
        postcodeSet.insert(p.postcode);
        const long low = std::atol(p.number.c_str()), high = p.number2.empty() ? low : std::atol(p.number2.c_str());
        for (long n = low; n <= std::min(high, low + 50); ++n) byNumber[n].push_back(&p);
        if (p.lobby.empty() && p.level.empty() && p.number2.empty() && p.letter.empty() && p.rd.empty() &&
            p.postal.empty() && !p.postcode.empty() && !p.town.empty())
            from.push_back(&p);
    }
    const std::vector<std::string> postcodeList(postcodeSet.begin(), postcodeSet.end());
    enum Damage { dSlip, dNoType, dOtherType, dNoSuburb, dSuburbMisspelt, dNoTown, dTownMisspelt, dNoPostcode,
                  dOtherPostcode, dCount };
    // Damages of one part exclude each other.
    auto part = [](int d) {
        return d == dSlip ? 0 : d <= dOtherType ? 1 : d <= dSuburbMisspelt ? 2 : d <= dTownMisspelt ? 3 : 4;
    };
    auto near = [](const std::string& a, const std::string& b) {
        return WithinOneEdit(a, b) || (a.size() > 1 && b.size() > 1 && WithinOneEdit(a.substr(1), b.substr(1)));
    };
    auto misspelt = [&](const std::string& text) {
        return random.Chance(150) ? FirstLetterChanged(text, random) : Slipped(text, random);
    };
    std::vector<Case> cases;
    for (int kind = 0; kind < 2; ++kind) {
        const size_t damages = static_cast<size_t>(kind) + 2;
        for (size_t made = 0, tries = 0; made < perKind && tries < perKind * 40 && !from.empty(); ++tries) {
            const NzPoint& p = *random.Pick(from);
            std::set<int> chosen, parts;
            while (chosen.size() < damages) {
                const int d = static_cast<int>(random.Below(dCount));
                if (parts.insert(part(d)).second) chosen.insert(d);
            }
            auto has = [&](int d) { return chosen.count(d) != 0; };
            std::string name = p.name, type = random.Chance(500) ? Name(kNzTypeCodes, p.type) : p.type,
                        suburb = p.suburb, town = p.town, postcode = p.postcode;
            if (has(dSlip)) name = Slipped(name, random);
            if (has(dNoType)) type.clear();
            if (has(dOtherType)) {
                do type = random.Pick(types);
                while (Name(kNzTypeCodes, type) == Name(kNzTypeCodes, p.type));
            }
            if (has(dNoSuburb)) suburb.clear();
            if (has(dSuburbMisspelt)) suburb = misspelt(suburb);
            if (has(dNoTown)) town.clear();
            if (has(dTownMisspelt)) town = misspelt(town);
            if (has(dNoPostcode)) postcode.clear();
            if (has(dOtherPostcode)) postcode = random.Pick(postcodeList);
            if (name.empty() || (has(dSuburbMisspelt) && suburb.size() < 4) ||
                (has(dTownMisspelt) && town.size() < 4) || (suburb.empty() && town.empty()) || postcode == (has(dOtherPostcode) ? p.postcode : "-") ||
                (has(dNoType) && p.type.empty()) || (has(dOtherType) && p.type.empty()))
                continue;
            // How far a point is from the line (-1: not named at all).
            auto distance = [&](const NzPoint& o) {
                double d = o.name == name ? 0 : name != p.name && WithinOneEdit(o.name, name) ? 0.5 : -1;
                if (d < 0) return d;
                if (!type.empty() && Name(kNzTypeCodes, type) != Name(kNzTypeCodes, o.type)) d += 1;
                if (Name(kNzSuffixCodes, o.suffix) != Name(kNzSuffixCodes, p.suffix)) d += 1;
                for (const auto& [typed, own] : {std::pair{&suburb, &o.suburb}, std::pair{&town, &o.town}})
                    if (!typed->empty() && *typed != *own) d += near(*typed, *own) ? 0.5 : 1;
                if (!postcode.empty() && postcode != o.postcode) d += 1;
                // A point with a detail the line leaves out (a level, letter, flat
                // or RD) is as near: the validation may answer it.
                if (!p.flat.empty() && o.flat != p.flat) d += 1;
                return d;
            };
            const double own = distance(p);
            bool alone = true;
            for (const NzPoint* o : byNumber[std::atol(p.number.c_str())]) {
                if (o == &p) continue;
                const double d = distance(*o);
                if (d >= 0 && d < own + 1) alone = false;
            }
            if (!alone) continue;
            std::string street = Joined({p.number, name, type, p.suffix});
            if (!p.flat.empty()) {
                street = WithFlat(random, p.flat, street);
            }
            const std::string place = Joined({suburb, Joined({town, postcode})}, random.Chance(500) ? ", " : " ");
            Case c;
            c.kind = kind;
            c.text = Dressed(noise, street, place);
            c.expect = {p.town, p.postcode, p.suburb, p.name, Name(kNzTypeCodes, p.type), Name(kNzSuffixCodes, p.suffix),
                        p.number};
            if (!p.flat.empty()) c.more = {{13, p.flat}};
            c.lookup = NzLookup(p, false, false);
            cases.push_back(c);
            ++made;
        }
    }
    return cases;
}

// The NZ postal kind: a PO Box of the release's lobbies, where no other
// lobby of the town and postcode (of the town, when no postcode is typed)
// has the number; written as people write a box, with the lobby's name or
// not, the town, the postcode or not, the country or not.
const char* const kNzPostalKind = "postal";

std::vector<Case> NzPostalCases(const std::vector<NzPoint>& all, size_t count, uint64_t seed) {
    Rng random(seed + 43);
    std::vector<const NzPoint*> boxes;
    std::map<std::string, int> withPostcode, withTown;
    for (const NzPoint& p : all)
        if (p.postal == "PO BOX" && !p.lobby.empty() && !p.postcode.empty() && !p.box.empty()) {
            boxes.push_back(&p);
            ++withPostcode[p.town + "|" + p.postcode + "|" + p.box];
            ++withTown[p.town + "|" + p.box];
        }
    std::vector<Case> cases;
    const char* const forms[] = {"PO BOX ", "P.O. Box ", "P O BOX ", "PO Box ", "Po Box "};
    for (size_t tries = 0; cases.size() < count && tries < count * 20 && !boxes.empty(); ++tries) {
        const NzPoint& p = *random.Pick(boxes);
        const bool postcode = !random.Chance(250);
        if ((postcode ? withPostcode[p.town + "|" + p.postcode + "|" + p.box] : withTown[p.town + "|" + p.box]) != 1)
            continue;
        const char* gap = random.Chance(500) ? ", " : " ";
        std::string text = forms[random.Below(std::size(forms))] + p.box;
        if (random.Chance(300)) text += gap + p.lobby;
        text += gap + p.town + (postcode ? " " + p.postcode : "");
        if (random.Chance(150)) text += gap + std::string("NEW ZEALAND");
        if (random.Chance(150)) text = Lower(text);
        Case c;
        c.text = text;
        c.expect = {p.town, p.postcode, p.lobby, "", "", "", ""};
        c.more = {{6, "PO BOX"}, {19, p.box}};
        std::vector<std::string> f(33);
        f[0] = p.town, f[1] = p.postcode, f[2] = p.lobby, f[6] = "PO BOX", f[19] = p.box;
        c.lookup = Join(f, '\t');
        cases.push_back(c);
    }
    return cases;
}

// A delivery point: ErrorFlag is a validity number without the street-level
// and locality-level bits.
bool NzReturned(const std::vector<std::string>& f) {
    return f.size() >= 42 && !f[33].empty() && std::isdigit(static_cast<unsigned char>(f[33][0])) &&
           (std::atoi(f[33].c_str()) & 0x30) == 0;
}

// ---- Runs ------------------------------------------------------------------

// The CPU time of the calling thread, in microseconds: a call's latency
// without the time a loaded machine gives to other work.
double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Outcome {
    std::vector<double> micros, cpuMicros;
    std::vector<int> right, wrong;  // per case: 1 when so
    std::vector<std::string> answers;  // per case: the address of the record, "" when it names none
    std::vector<std::string> records;  // per case: the whole answer, or the code when the call failed
    double seconds = 0;
    int failures = 0;
};

// The fields of a record that name its address, joined by "|".
std::string AddressOf(const Country& country, const std::vector<std::string>& f) {
    std::string out;
    for (int field : country.fields)
        out += (out.empty() ? "" : "|") + (static_cast<size_t>(field) < f.size() ? f[static_cast<size_t>(field)] : "");
    return out;
}

// A line as one line of a file: TAB shown as "|", line breaks as "~".
std::string Shown(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = c == '\t' ? '|' : '~';
    return text;
}

// The address of the free-text search's first candidate of each line ("" for
// none, "!code" when the search failed), and the lines where it differs from
// the lenient validation's record, counted by which is right and written to
// a file.
void CompareWithSearch(PafLibWrapper& lib, int id, const Country& country, const std::vector<Case>& cases,
                       const std::vector<std::string>& answers, const std::string& path) {
    std::vector<int> differ(country.kinds.size() + 1), validatorRight(differ.size()), searchRight(differ.size());
    std::ofstream file(path);
    std::vector<char> buffer(8192);
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string first;
        int rc = lib.pafBeginAddressSearch ? lib.pafBeginAddressSearch(id, cases[i].text.c_str()) : -1;
        buffer[0] = 0;
        if (rc == 0) rc = lib.pafGetNextAddressSearch(id, buffer.data(), static_cast<int>(buffer.size()));
        if (rc)
            first = "!" + std::to_string(rc);
        else if (buffer[0])
            first = AddressOf(country, SplitNoTrim(std::string(buffer.data()), '\t'));
        std::string want, answer = answers[i];
        for (const std::string& e : cases[i].expect) want += (want.empty() ? "" : "|") + e;
        // A candidate of the street without a house number (the US search's
        // first one is): compared without the number.
        if (!first.empty() && first.back() == '|' && first[0] != '!') {
            first.pop_back();
            for (std::string* text : {&want, &answer})
                if (!text->empty()) text->erase(text->rfind('|'));
        }
        if (first == answer) continue;
        for (size_t k : {static_cast<size_t>(cases[i].kind), country.kinds.size()}) {
            ++differ[k];
            validatorRight[k] += answer == want;
            searchRight[k] += first == want;
        }
        file << country.kinds[static_cast<size_t>(cases[i].kind)] << "\t" << want << "\t" << Shown(cases[i].text)
             << "\tvalidator " << (answers[i].empty() ? "none" : answers[i]) << "\tsearch "
             << (first.empty() ? "none" : first) << "\n";
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("The lenient record against the free-text search's first candidate, without the house number\n"
                "where the candidate has none (%.0f searches/s; lines written to %s, TAB shown as |, line\n"
                "breaks as ~):\n",
                static_cast<double>(cases.size()) / std::max(seconds, 1e-9), path.c_str());
    std::printf("  %-36s %9s %16s %13s %8s\n", "kind", "disagree", "validator right", "search right", "neither");
    for (size_t k = 0; k < differ.size(); ++k)
        if (differ[k] || k == country.kinds.size())
            std::printf("  %-36s %9d %16d %13d %8d\n", k == country.kinds.size() ? "all" : country.kinds[k], differ[k],
                        validatorRight[k], searchRight[k], differ[k] - validatorRight[k] - searchRight[k]);
}

// mode: 2 lenient, 0 strict, -1 the plug-in's own look-up.
Outcome Run(PafLibWrapper& lib, int id, const Country& country, const std::vector<Case>& cases, int mode,
            int show) {
    Outcome o;
    o.micros.resize(cases.size());
    o.cpuMicros.resize(cases.size());
    o.right.assign(cases.size(), 0);
    o.wrong.assign(cases.size(), 0);
    o.answers.assign(cases.size(), "");
    o.records.assign(cases.size(), "");
    std::vector<char> buffer(8192);
    char error[512];
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Clock::time_point begin = Clock::now();
        const double cpuBegin = ThreadCpuMicros();
        int rc;
        if (mode < 0) {
            std::memcpy(buffer.data(), c.lookup.c_str(), c.lookup.size() + 1);
            rc = lib.pafGetDpidNonAmasId(id, buffer.data(), static_cast<int>(buffer.size()));
        } else {
            error[0] = 0;
            rc = lib.pafValidateFullAddressId(id, c.text.c_str(), buffer.data(), static_cast<int>(buffer.size()), mode,
                                              error);
        }
        o.cpuMicros[i] = ThreadCpuMicros() - cpuBegin;
        o.micros[i] = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
        if (rc) {
            o.records[i] = "code " + std::to_string(rc);
            if (++o.failures <= 3) std::fprintf(stderr, "code %d on \"%s\": %s\n", rc, c.text.c_str(), error);
            continue;
        }
        if (mode < 0) continue;
        o.records[i] = buffer.data();
        const std::vector<std::string> f = SplitNoTrim(std::string(buffer.data()), '\t');
        if (!country.returned(f)) {
            if (!c.refusal.empty() && f.size() > 38 && f[38] == c.refusal) {
                o.right[i] = 1;
                continue;
            }
            if (show == c.kind) std::printf("  none  [%s] %s\n", Shown(c.text).c_str(), buffer.data());
            continue;
        }
        o.answers[i] = AddressOf(country, f);
        bool same = true;
        for (size_t k = 0; k < country.fields.size(); ++k)
            same = same && f[static_cast<size_t>(country.fields[k])] == c.expect[k];
        // The address of the line without the unit it names: no answer (the
        // record asks for the unit), not another address.
        // (A house letter left out names another point.)
        bool unitLeftOut = same && !c.more.empty() && c.more.back().first == 13 &&
                           f[static_cast<size_t>(c.more.back().first)].empty();
        for (size_t k = 0; k + 1 < c.more.size(); ++k)
            unitLeftOut = unitLeftOut && f[static_cast<size_t>(c.more[k].first)] == c.more[k].second;
        for (const auto& [field, value] : c.more) same = same && f[static_cast<size_t>(field)] == value;
        if (unitLeftOut) {
            if (show == c.kind) std::printf("  no unit [%s] %s\n", Shown(c.text).c_str(), buffer.data());
            continue;
        }
        (same ? o.right : o.wrong)[i] = 1;
        if (!same && show >= 0) std::printf("  WRONG %s [%s] %s\n", mode ? "lenient" : "strict", Shown(c.text).c_str(),
                                            buffer.data());
    }
    o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return o;
}

void PrintSpeed(const char* what, Outcome o) {
    std::sort(o.micros.begin(), o.micros.end());
    std::sort(o.cpuMicros.begin(), o.cpuMicros.end());
    const size_t n = o.micros.size();
    if (n == 0) return;
    auto at = [&](const std::vector<double>& v, double q) {
        return v[std::min(n - 1, static_cast<size_t>(q * static_cast<double>(n)))] / 1000;
    };
    std::printf("  %-30s %7.0f /s  p50 %6.3f ms  p99 %6.3f ms  (CPU time p50 %6.3f ms, p99 %6.3f ms)%s\n", what,
                static_cast<double>(n) / o.seconds, at(o.micros, 0.5), at(o.micros, 0.99), at(o.cpuMicros, 0.5),
                at(o.cpuMicros, 0.99), o.failures ? "  (calls failed)" : "");
}

std::string Percent(int part, int whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", whole ? 100.0 * part / whole : 0.0);
    return text;
}

// Lines of a file, each "address<TAB>label<TAB>line" with "~" for a line
// break (address: town|postcode|suburb or RD n|street name|type code|suffix
// code|house number|flat number), validated lenient and strict: per label (and
// per count of its comma-joined parts) the lines whose record has the
// address, those naming another address, and
// the refusals by their ErrorFlag; every line with both records goes to
// outputs when given.
int NzLinesRun(PafLibWrapper& lib, int id, const std::string& path, const std::string& outputs) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "usnz_validate_bench: cannot read %s\n", path.c_str());
        return 1;
    }
    struct Tally {
        int lines = 0, right[2] = {0, 0}, wrong[2] = {0, 0};
        std::map<std::string, int> refused;  // lenient ErrorFlag of the refusals
    };
    std::map<std::string, Tally> byLabel, byPart;
    std::ofstream out;
    if (!outputs.empty()) out.open(outputs);
    std::vector<char> buffer(8192);
    char error[512];
    std::string row;
    std::vector<double> micros;
    while (std::getline(in, row)) {
        const std::vector<std::string> c = SplitNoTrim(row, '\t');
        if (c.size() < 3) continue;
        std::string text = c[2];
        std::replace(text.begin(), text.end(), '~', '\n');
        std::string flag[2], dpid[2], record[2];
        for (int m = 0; m < 2; ++m) {
            error[0] = 0;
            const Clock::time_point begin = Clock::now();
            const int rc = lib.pafValidateFullAddressId(id, text.c_str(), buffer.data(), static_cast<int>(buffer.size()),
                                                        m == 0 ? 2 : 0, error);
            if (m == 0) micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
            record[m] = rc ? "code " + std::to_string(rc) + " " + error : std::string(buffer.data());
            const std::vector<std::string> f = SplitNoTrim(record[m], '\t');
            flag[m] = f.size() > 33 ? f[33] : "code";
            // The address of the record: town, postcode, suburb (or RD), street name, type and suffix,
            // house number and flat number.
            if (NzReturned(f))
                for (int field : {0, 1, 2, 3, 4, 5, 8, 13}) dpid[m] += (field ? "|" : "") + f[static_cast<size_t>(field)];
        }
        std::vector<std::string> parts = SplitNoTrim(c[1], ',');
        std::vector<Tally*> tallies = {&byLabel[c[1]], &byLabel["all"], &byPart[std::to_string(parts.size()) + " damages"]};
        for (const std::string& part : parts) tallies.push_back(&byPart[part]);
        for (Tally* t : tallies) {
            ++t->lines;
            for (int m = 0; m < 2; ++m)
                if (!dpid[m].empty()) ++(dpid[m] == c[0] ? t->right : t->wrong)[m];
            if (dpid[0].empty()) ++t->refused[flag[0]];
        }
        if (out)
            out << c[0] << "\t" << c[1] << "\t" << c[2] << "\tlenient " << (dpid[0].empty() ? "none" : dpid[0]) << " "
                << flag[0] << "\tstrict " << (dpid[1].empty() ? "none" : dpid[1]) << " " << flag[1] << "\t"
                << Shown(record[0]) << "\n";
    }
    for (const auto* table : {&byPart, &byLabel}) {
        std::printf("  %-52s %6s %8s %6s %8s %6s  %s\n", "kind", "lines", "lenient", "wrong", "strict", "wrong",
                    "lenient refusals by ErrorFlag");
        for (const auto& [label, t] : *table) {
            std::string refused;
            for (const auto& [f, n] : t.refused) refused += (refused.empty() ? "" : " ") + f + ":" + std::to_string(n);
            std::printf("  %-52s %6d %8s %6d %8s %6d  %s\n", label.c_str(), t.lines, Percent(t.right[0], t.lines).c_str(),
                        t.wrong[0], Percent(t.right[1], t.lines).c_str(), t.wrong[1], refused.c_str());
        }
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty())
        std::printf("  lenient p50 %.3f ms, p99 %.3f ms\n", micros[micros.size() / 2] / 1000,
                    micros[std::min(micros.size() - 1, micros.size() * 99 / 100)] / 1000);
    return 0;
}

std::string Self() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Standard output and error go to a file while it lives (the builders'
// progress lines).
class Quiet {
  public:
    explicit Quiet(const std::string& path) {
        std::fflush(stdout);
        std::fflush(stderr);
        iOut = dup(1), iErr = dup(2);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0) {
            dup2(file, 1);
            dup2(file, 2);
            close(file);
        }
    }
    ~Quiet() {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(iOut, 1), dup2(iErr, 2);
        close(iOut), close(iErr);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    int iOut, iErr;
};

int Fail(const std::string& text) {
    std::fprintf(stderr, "usnz_validate_bench: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(argc, argv,
               "Usage: %s --country us|nz [--show KIND] [--open-type N] [--seed S] [Points] [Lines] [WorkDir]\n"
               "Typed addresses of a generated US set (us) or New Zealand release (nz) validated through\n"
               "libwendle and the shipped address grammar on one thread, lenient and strict: per kind of\n"
               "line the share that finds its address and the records that name another, then\n"
               "validations per second and p50/p99 beside the plug-in's own look-up of the same\n"
               "addresses. Points: the size of the set (100000); Lines: lines typed (20000); WorkDir:\n"
               "where the set and the installed grammars go (usnz_validate_bench_<country> in the\n"
               "current folder). --show KIND prints the lines of that kind (a number from 0) that find\n"
               "no record, and every wrong record; --open-type the open type of the reference file (3\n"
               "mapped, the default; 1 on disk); --seed the seed of the set and of the lines (1).\n"
               "After the earlier kinds come kinds made with words at random: notes after the address,\n"
               "names and departments before it, phone numbers and e-mail and web addresses, glued\n"
               "forms (units, postcodes), parts on separate lines with marks, no postcode with the\n"
               "place's first letter changed or N/S/E/W for its compass word, several of these in one\n"
               "line, and c/o or ATTN before the street as the REST validation joins its two lines\n"
               "(Lines / the earlier kinds' count of each). --old-kinds leaves them out (the same lines\n"
               "as before, so that speed compares with earlier runs); --words FILE makes the notes of\n"
               "the words of a text; --disagreements FILE gets the lines where the lenient record and\n"
               "the free-text search's first candidate differ (WorkDir/disagreements.txt). NZ: --lines\n"
               "FILE validates only the lines of FILE (the address as town|postcode|suburb|name|type|\n"
               "suffix|number|flat, TAB, a label of comma-joined damages, TAB, the line with ~ for a\n"
               "line break) against the release already in WorkDir, with a\n"
               "table per label and per damage; --outputs FILE gets each line with its records (US:\n"
               "each typed line with its lenient and strict records).\n"
               "Last come each country's harder kinds: NZ a flat as #n with a comma, tab or line break\n"
               "before the house, the town without its suburb, a misspelt suburb with another town's\n"
               "postcode, the town misspelt (its first letter too), then damages combined: the town\n"
               "alone without a postcode and the street misspelt or its type wrong or left out, a flat\n"
               "with words before the address (or the town alone), no street type with the town\n"
               "misspelt, the place's\n"
               "compass and MOUNT words short, two or three damages drawn at random; US a wrong ZIP code with another part spoilt (right as the rules' U), and another\n"
               "ZIP code of the city (or none, with no street type) where a street of the name with\n"
               "another direction or type has the number; and a misspelt street name (its first\n"
               "letter too) with the ZIP code, another of the city's or none; and a wrong ZIP code with\n"
               "the city or street misspelt or the type left out or another, where the line names one\n"
               "address of its city (a U is not right there); and a misspelt city (its first letter\n"
               "often) with no ZIP code and a note, the country or a contact after the state. Last the\n"
               "kind \"postal\": a PO Box of the set, its number at random, no other box of the place\n"
               "with it.\n",
               {"--country", "--show", "--open-type", "--seed", "--old-kinds", "--words", "--disagreements", "--lines",
                "--outputs"});
    std::string countryName, wordsFile, disagreements, linesFile, outputsFile;
    int show = -1, openType = 3;
    bool oldKinds = false;
    uint64_t seed = 1;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--country") == 0 && i + 1 < argc)
            countryName = argv[++i];
        else if (std::strcmp(argv[i], "--show") == 0 && i + 1 < argc)
            show = static_cast<int>(WholeNumberArgument(argv[0], "--show", argv[++i], 0, INT_MAX));
        else if (std::strcmp(argv[i], "--open-type") == 0 && i + 1 < argc)
            openType = static_cast<int>(WholeNumberArgument(argv[0], "--open-type", argv[++i], 0, INT_MAX));
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--old-kinds") == 0)
            oldKinds = true;
        else if (std::strcmp(argv[i], "--words") == 0 && i + 1 < argc)
            wordsFile = argv[++i];
        else if (std::strcmp(argv[i], "--disagreements") == 0 && i + 1 < argc)
            disagreements = argv[++i];
        else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            linesFile = argv[++i];
        else if (std::strcmp(argv[i], "--outputs") == 0 && i + 1 < argc)
            outputsFile = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    std::string words;
    if (!wordsFile.empty()) {
        std::ifstream in(wordsFile);
        if (!in) return Fail("cannot read " + wordsFile);
        words.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (countryName != "us" && countryName != "nz") return Fail("give --country us or --country nz (see --help)");
    const bool us = countryName == "us";
    const long points = rest.size() > 0 ? WholeNumberArgument(argv[0], "Points", rest[0].c_str()) : 100000;
    const size_t lines = rest.size() > 1 ? static_cast<size_t>(WholeNumberArgument(argv[0], "Lines", rest[1].c_str())) : 20000;
    const std::string work = fs::absolute(rest.size() > 2 ? rest[2] : "usnz_validate_bench_" + countryName).string();
    MakeWorkFolderOrExit(argv[0], work);
    const std::string arf = work + "/set";
    const fs::path source = fs::path(CORVANE_SOURCE_DIR) / "grammars";
    const std::string grammars = work + "/grammars/" + (us ? "us" : "anz");
    const auto replace = fs::copy_options::overwrite_existing | fs::copy_options::recursive;

    Country country;
    std::vector<Case> cases, noise, harder;
    std::vector<const char*> harderKinds;
    std::error_code ec;
    // NZ lines of a file use the release already built in WorkDir.
    const bool nzLines = !us && !linesFile.empty() && fs::exists(arf + "/Nz.ini");
    if (!nzLines) fs::remove_all(arf, ec);
    fs::create_directories(grammars);
    const Clock::time_point built = Clock::now();
    if (us) {
        std::printf("A US set of %ld delivery ranges in %s\n", points, arf.c_str());
        std::fflush(stdout);
        std::string error;
        UsSetSummary summary;
        int rc;
        {
            Quiet quiet(work + "/generator.log");
            rc = GenerateUsSet(arf, static_cast<int>(points), seed, false, error, &summary);
        }
        if (rc != 0) return Fail(error);
        std::printf("  %d localities, %d streets and postal groups, built in %.1f s\n", summary.Localities,
                    summary.Groups, std::chrono::duration<double>(Clock::now() - built).count());
        fs::copy(source / "us", grammars, replace);
        country = {"US",
                   {"exact", "a letter of the street changed", "the city misspelt", "no ZIP code",
                    "a wrong ZIP code of the state", "no street type", "a wrong street type",
                    "written the other way", "words before and after"},
                   {0, 1, 2, 3, 4, 5, 8},
                   UsReturned};
        const std::vector<UsRange> ranges = ReadUsSource(arf + "/us_source.txt");
        cases = UsCases(ranges, lines, seed);
        if (!oldKinds) {
            noise = UsNoiseCases(ranges, lines / country.kinds.size(), seed, words);
            harder = UsHarderCases(ranges, lines / country.kinds.size(), seed, words);
            std::vector<Case> neighbours = UsNeighbourCases(ranges, lines / country.kinds.size(), seed, words);
            for (Case& c : neighbours) c.kind = 1;
            harder.insert(harder.end(), neighbours.begin(), neighbours.end());
            harderKinds = {kUsHarderKind, kUsNeighbourKind};
            std::vector<Case> reading = UsReadingCases(ranges, lines / country.kinds.size(), seed, words);
            for (Case& c : reading) c.kind += static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), reading.begin(), reading.end());
            harderKinds.insert(harderKinds.end(), kUsReadingKinds.begin(), kUsReadingKinds.end());
            std::vector<Case> misspelt = UsMisspeltCases(ranges, lines / country.kinds.size(), seed, words);
            for (Case& c : misspelt) c.kind = static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), misspelt.begin(), misspelt.end());
            harderKinds.push_back(kUsMisspeltKind);
            std::vector<Case> wrongZip = UsWrongZipCases(ranges, lines / country.kinds.size(), seed, words);
            for (Case& c : wrongZip) c.kind = static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), wrongZip.begin(), wrongZip.end());
            harderKinds.push_back(kUsWrongZipKind);
            std::vector<Case> unknown = UsUnknownCityCases(ranges, lines / country.kinds.size(), seed, words);
            for (Case& c : unknown) c.kind = static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), unknown.begin(), unknown.end());
            harderKinds.push_back(kUsUnknownCityKind);
            std::vector<Case> combined = UsCombinedCases(ranges, lines / country.kinds.size(), seed, words);
            for (Case& c : combined) c.kind += static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), combined.begin(), combined.end());
            harderKinds.insert(harderKinds.end(), kUsCombinedKinds.begin(), kUsCombinedKinds.end());
            std::vector<Case> postal = UsPostalCases(ranges, lines / country.kinds.size(), seed);
            for (Case& c : postal) c.kind = static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), postal.begin(), postal.end());
            harderKinds.push_back(kUsPostalKind);
        }
    } else {
        std::printf("A New Zealand release of %ld points built by ambrec in %s\n", points, arf.c_str());
        std::fflush(stdout);
        RawNzGenOptions options;
        options.Points = points;
        options.Seed = seed;
        options.Directory = arf;
        std::string error;
        fs::create_directories(arf);
        if (!nzLines && GenerateRawNz(options, nullptr, &error) != 0) return Fail(error);
        const std::string command = "cd '" + arf + "' && '" + Self() + "/ambrec' -a " + RawNzSpecName(false) +
                                    " >ambrec.log 2>&1";
        if (!nzLines && std::system(command.c_str()) != 0) return Fail("the build failed: see " + arf + "/ambrec.log");
        std::printf("  built in %.1f s\n", std::chrono::duration<double>(Clock::now() - built).count());
        // The plug-in's grammars as ./run.sh installs them, with the tables of the release.
        fs::copy(source / "anz", grammars, replace);
        for (const char* file : {"au_address.grm", "au_address_tables.txt"})
            fs::copy_file(source / file, fs::path(work) / "grammars" / file, replace);
        fs::copy(fs::path(arf) / "Grammars", grammars, replace);
        country = {"NZ",
                   {"exact", "a letter of the street changed", "the suburb or town misspelt", "no postcode",
                    "a wrong postcode", "no street type", "a wrong street type", "words before and after",
                    "rural, with the RD number", "rural, without the RD number"},
                   {0, 1, 2, 3, 4, 5, 8},
                   NzReturned};
        const std::vector<NzPoint> nzPoints = ReadNzPoints(arf + "/" + RawNzPointFileName(false));
        const std::map<std::string, std::string> nzPostcodes = ReadNzPostcodes(arf + "/NzLocalities.txt");
        cases = NzCases(nzPoints, nzPostcodes, lines, seed);
        if (!oldKinds) {
            noise = NzNoiseCases(nzPoints, nzPostcodes, lines / country.kinds.size(), seed, words);
            harder = NzHarderCases(nzPoints, nzPostcodes, lines / country.kinds.size(), seed, words);
            harderKinds = kNzHarderKinds;
            std::vector<Case> combined = NzCombinedCases(nzPoints, nzPostcodes, lines / country.kinds.size(), seed, words);
            for (Case& c : combined) c.kind += static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), combined.begin(), combined.end());
            harderKinds.insert(harderKinds.end(), kNzCombinedKinds.begin(), kNzCombinedKinds.end());
            std::vector<Case> mixed = NzMixedCases(nzPoints, nzPostcodes, lines / country.kinds.size(), seed, words);
            for (Case& c : mixed) c.kind += static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), mixed.begin(), mixed.end());
            harderKinds.insert(harderKinds.end(), kNzMixedKinds.begin(), kNzMixedKinds.end());
            std::vector<Case> postal = NzPostalCases(nzPoints, lines / country.kinds.size(), seed);
            for (Case& c : postal) c.kind = static_cast<int>(harderKinds.size());
            harder.insert(harder.end(), postal.begin(), postal.end());
            harderKinds.push_back(kNzPostalKind);
        }
    }
    // The noise kinds after the country's own.
    for (Case& c : noise) c.kind += static_cast<int>(country.kinds.size());
    if (!oldKinds) country.kinds.insert(country.kinds.end(), kNoiseKinds.begin(), kNoiseKinds.end());
    cases.insert(cases.end(), noise.begin(), noise.end());
    // The country's harder kinds last.
    for (Case& c : harder) c.kind += static_cast<int>(country.kinds.size());
    country.kinds.insert(country.kinds.end(), harderKinds.begin(), harderKinds.end());
    cases.insert(cases.end(), harder.begin(), harder.end());
    const std::string config = work + "/corvane.cfg";
    std::ofstream(config) << "StanRt/GrammarPath=" << grammars << "\nStanRt/LogFile=" << work << "/marrel.log\n";
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);

    PafLibWrapper lib;
    char error[256] = "";
    if (lib.Load(error) != 0) return Fail(std::string("cannot load libwendle: ") + error);
    int id = 0;
    const std::string name = std::string(us ? "US." : "NZ.") + arf;
    if (int rc = lib.pafOpenArfId(&id, openType, name.c_str())) return Fail("cannot open " + name + ": " + std::to_string(rc));
    if (!linesFile.empty()) {
        if (us) return Fail("--lines is for --country nz");
        std::printf("The lines of %s, validated on one thread (open type %d):\n", linesFile.c_str(), openType);
        const int rc = NzLinesRun(lib, id, linesFile, outputsFile);
        lib.pafClosePafId(id);
        return rc;
    }

    // A line of each kind with the address its lenient record names.
    std::printf("A line of each kind and the address of its record (lenient):\n");
    for (size_t k = 0; k < country.kinds.size(); ++k)
        for (const Case& c : cases)
            if (c.kind == static_cast<int>(k)) {
                std::vector<char> buffer(8192);
                char error[256] = "";
                if (lib.pafValidateFullAddressId(id, c.text.c_str(), buffer.data(), static_cast<int>(buffer.size()), 2,
                                                 error) == 0) {
                    const std::vector<std::string> f = SplitNoTrim(std::string(buffer.data()), '\t');
                    std::string found;
                    for (int field : country.fields) found += (found.empty() ? "" : " ") + f[static_cast<size_t>(field)];
                    std::printf("  %-60s -> %s (%s %s)\n", Shown(c.text).c_str(), Shown(found).c_str(), us ? f[38].c_str() : f[33].c_str(),
                                us ? f[34].c_str() : f[34].c_str());
                }
                break;
            }
    std::printf("%zu lines typed from its street addresses (%s), validated on one thread (open type %d):\n",
                cases.size(), country.name, openType);
    const Outcome lenient = Run(lib, id, country, cases, 2, show);
    const Outcome strict = Run(lib, id, country, cases, 0, show);
    const Outcome own = Run(lib, id, country, cases, -1, -1);
    if (!outputsFile.empty()) {
        // Each line (TAB as "|", line breaks as "~") with its lenient and strict records.
        std::ofstream out(outputsFile);
        for (size_t i = 0; i < cases.size(); ++i)
            out << Shown(cases[i].text) << "\n  lenient\t" << lenient.records[i] << "\n  strict\t" << strict.records[i]
                << "\n";
    }
    std::printf("  %-36s %7s  %9s %7s  %9s %7s  %10s\n", "kind", "lines", "lenient", "wrong", "strict", "wrong",
                "CPU p99 ms");
    int total = 0, lenientRight = 0, lenientWrong = 0, strictRight = 0, strictWrong = 0;
    for (size_t k = 0; k < country.kinds.size(); ++k) {
        int n = 0, lr = 0, lw = 0, sr = 0, sw = 0;
        std::vector<double> micros;
        for (size_t i = 0; i < cases.size(); ++i)
            if (cases[i].kind == static_cast<int>(k)) {
                ++n;
                lr += lenient.right[i], lw += lenient.wrong[i], sr += strict.right[i], sw += strict.wrong[i];
                micros.push_back(lenient.cpuMicros[i]);
            }
        std::sort(micros.begin(), micros.end());
        const double p99 = micros.empty() ? 0 : micros[std::min(micros.size() - 1, micros.size() * 99 / 100)] / 1000;
        std::printf("  %-36s %7d  %9s %7d  %9s %7d  %10.3f\n", country.kinds[k], n, Percent(lr, n).c_str(), lw,
                    Percent(sr, n).c_str(), sw, p99);
        total += n, lenientRight += lr, lenientWrong += lw, strictRight += sr, strictWrong += sw;
    }
    std::printf("  %-36s %7d  %9s %7d  %9s %7d\n", "all", total, Percent(lenientRight, total).c_str(), lenientWrong,
                Percent(strictRight, total).c_str(), strictWrong);
    std::printf("Speed on one thread:\n");
    PrintSpeed("lenient validation", lenient);
    PrintSpeed("strict validation", strict);
    PrintSpeed("baseline: the plug-in's look-up", own);
    CompareWithSearch(lib, id, country, cases, lenient.answers,
                      disagreements.empty() ? work + "/disagreements.txt" : disagreements);
    lib.pafClosePafId(id);
    return lenient.failures || strict.failures ? 1 : 0;
}
