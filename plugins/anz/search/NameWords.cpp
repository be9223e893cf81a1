// Word variants, common words and prefix grades of place and street names.

#include <cstring>

#include "plugins/anz/search/NameTokens.h"

namespace {

// Word variants of locality, town and lobby names, in the order they are tried.
const char* const kSaintAbbreviations[][2] = {
    {"SAINT", "ST"}, {"ST", "SAINT"}, {"ST", "STREET"}, {"MT", "MOUNT"},  {"PK", "PARK"},     {"PT", "POINT"},
    {"PT", "PORT"},  {"LT", "LITTLE"}, {"CK", "CREEK"}, {"NTH", "NORTH"}, {"STH", "SOUTH"},   {"WST", "WEST"},
    {"WTRS", "WATERS"}, {"HDS", "HEADS"}, {"HTS", "HEIGHTS"}, {"HGTS", "HEIGHTS"}, {"BCH", "BEACH"},
    {"TERRACE", "TCE"}, {"E", "EAST"}, {"W", "WEST"}, {"S", "SOUTH"}, {"N", "NORTH"},
};

// Each word needs a semicolon on both sides, the first and last included, because lookups search
// for ";WORD;". That is what keeps ST from being found inside EAST or STATION.
const char kCommonNz[] = ";NORTH;SOUTH;EAST;WEST;BAY;BEACH;CENTRAL;CENTRE;CREEK;FLAT;HEIGHTS;HILL;JUNCTION;PARK;VALLEY;";
const char kCommonAu[] =
    ";NORTH;SOUTH;EAST;WEST;BAY;BC;BEACH;BRIDGE;BROOK;CENTRAL;CENTER;CENTRE;CREEK;DC;DOWNS;GARDENS;GROVE;HEIGHTS;"
    "HILL;HILLS;ISLAND;JUNCTION;MC;OF;PARK;PO;POINT;RANGE;ROAD;ST;STATION;STREET;VALLEY;VILLAGE;DELIVERY;MDC;HTS;"
    "NTH;STH;LPO;MAC;PT;";
const char kStopWords[] = ";NORTH;SOUTH;EAST;WEST;MOUNT;ST;THE;";

}  // namespace

// Collects the second column of each matching row in table order, so ST gives SAINT and then
// STREET. Rows work one way: MT gives MOUNT, but MOUNT gives nothing. A word without a row gives
// an empty list.
std::vector<std::string> LocalityWordVariants(const std::string& word) {
    std::vector<std::string> variants;
    for (const auto& row : kSaintAbbreviations)
        if (word == row[0])
            variants.emplace_back(row[1]);
    return variants;
}

// Judges a name by its first word alone, so BAY VIEW counts as common.
bool IsCommonLocalityWord(std::string_view text, bool nz) {
    const std::string_view first = text.substr(0, text.find(' '));
    if (first.empty())
        return false;
    // ";WORD;" looked for in the list; built on the stack, as this is asked
    // for every locality name that holds a typed word.
    char wanted[32];
    // Two semicolons and the terminator take 3 bytes, so words up to 29 characters fit the buffer;
    // longer ones take the heap path with the same result.
    if (first.size() + 3 > sizeof wanted)
        return std::strstr(nz ? kCommonNz : kCommonAu, (";" + std::string(first) + ";").c_str()) != nullptr;
    wanted[0] = ';';
    std::memcpy(wanted + 1, first.data(), first.size());
    wanted[first.size() + 1] = ';';
    wanted[first.size() + 2] = 0;
    return std::strstr(nz ? kCommonNz : kCommonAu, wanted) != nullptr;
}

// There is no closing semicolon in the search, so a mere beginning matches: NOR is found in
// ";NORTH;". Empty text would match too, but the callers here ask only from three letters on.
bool BeginsStopWord(const std::string& text) {
    return std::strstr(kStopWords, (";" + text).c_str()) != nullptr;
}

// Shorter text gets the higher grade bit, and one letter gets both (0x18000 is 0x10000 with
// 0x8000). The beginning of a stop word is graded as if it were one letter shorter: SMI gives
// 0x108000, THE gives 0x110000, NORT gives 0x108000 and SMIT just 0x100000.
uint64_t StreetPrefixMatchFlags(const std::string& typed) {
    uint64_t flags = 0;
    switch (typed.size()) {
        case 0: break;
        case 1: flags = 0x18000; break;
        case 2: flags = 0x10000; break;
        case 3: flags = BeginsStopWord(typed) ? 0x10000 : 0x8000; break;
        default: flags = BeginsStopWord(typed) ? 0x8000 : 0; break;
    }
    return flags | 0x100000;
}

// Same ladder as for streets, with c as the grade of short text and b as the next one; towns and
// other localities use separate bits so both can sit in one value. Unlike the street version,
// empty or long ordinary text gives 0.
uint64_t LocalityPrefixMatchFlags(const std::string& typed, bool town) {
    const uint64_t b = town ? 0x20000000ULL : 0x80000000ULL;
    const uint64_t c = town ? 0x40000000ULL : 0x100000000ULL;
    switch (typed.size()) {
        case 0: return 0;
        case 1: return b | c;
        case 2: return c;
        case 3: return BeginsStopWord(typed) ? c : b;
        default: return BeginsStopWord(typed) ? b : 0;
    }
}
