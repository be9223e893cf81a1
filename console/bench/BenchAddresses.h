#pragma once
// Generated Australian address lines for the benchmarks of tormic: about a
// fifth short, most a house and a street, a tenth long; a third upper-cased.
// Deterministic for a given seed. Header of the benchmark programs only.

#include <cctype>
#include <cstdio>
#include <string>

namespace benchaddresses {

const char* const kStreets[] = {"High",    "Main",    "Station", "Church",    "Victoria", "Queen",    "King",
                                "George",  "Albert",  "Park",    "Mill",      "Bridge",   "Elizabeth", "Anzac",
                                "Beach",   "Pacific", "Smith",   "Commercial", "Boundary", "Red Gum",  "Lakeside",
                                "Pelican", "Ironbark", "School", "St Kilda",  "Esplanade"};
const char* const kTypes[] = {"St",   "Street", "Rd",   "Road",     "Ave",  "Avenue", "Pde", "Parade", "Tce",
                              "Cres", "Crescent", "Lane", "Dr",     "Drive", "Hwy",   "Ct",  "Cl",     "Pl",
                              "Bvd", "Way",    "Cct",  "Esp",      "Sq",   "Gr"};
const char* const kPlaces[] = {"Sydney NSW 2000",      "Surry Hills NSW 2010",  "Parramatta NSW 2150",
                               "Melbourne VIC 3000",   "St Kilda VIC 3182",     "Brighton VIC 3186",
                               "Brisbane QLD 4000",    "Cairns QLD 4870",       "Toowoomba QLD 4350",
                               "Adelaide SA 5000",     "Glenelg SA 5045",       "Perth WA 6000",
                               "Nedlands WA 6009",     "Hobart TAS 7000",       "Burnie TAS 7320",
                               "Darwin NT 0800",       "Canberra ACT 2600",     "North Sydney NSW 2060",
                               "Broken Hill NSW 2880", "Port Adelaide SA 5015", "Kalgoorlie WA 6430"};
const char* const kFlats[] = {"Unit", "U", "Flat", "Apt", "Suite", "Shop", "Villa"};
const char* const kLevels[] = {"Level", "L", "Lvl", "Floor"};
const char* const kBuildings[] = {"Centrepoint Tower", "Harbour House", "Riverside Plaza", "Park Court"};
const char* const kPostal[] = {"PO Box", "GPO Box", "Locked Bag", "RMB"};

struct Random {
    unsigned long seed = 12345;
    unsigned long Next() {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        return seed >> 17;
    }
    template <size_t N>
    const char* Pick(const char* const (&list)[N]) {
        return list[Next() % N];
    }
};

// One line: about a fifth short (a place, or a postal delivery), most of them
// a house and a street, and a tenth long (flat, level, building, a range, in
// mixed case with commas).
inline std::string AddressLine(Random& r) {
    char line[512];
    unsigned long kind = r.Next() % 20;
    const char* place = r.Pick(kPlaces);
    if (kind < 2) {
        snprintf(line, sizeof line, "%s", place);
    } else if (kind < 4) {
        snprintf(line, sizeof line, "%s %lu %s", r.Pick(kPostal), r.Next() % 9000 + 1, place);
    } else if (kind < 18) {
        const char* street = r.Pick(kStreets);
        const char* type = r.Pick(kTypes);
        if (kind < 7)
            snprintf(line, sizeof line, "%lu/%lu %s %s %s", r.Next() % 40 + 1, r.Next() % 300 + 1, street, type,
                     place);
        else
            snprintf(line, sizeof line, "%lu %s %s %s", r.Next() % 900 + 1, street, type, place);
    } else {
        unsigned long n = r.Next() % 400 + 1;
        snprintf(line, sizeof line, "%s %lu, %s %lu, %s, %lu-%lu %s %s, %s", r.Pick(kFlats), r.Next() % 40 + 1,
                 r.Pick(kLevels), r.Next() % 30 + 1, r.Pick(kBuildings), n, n + 2, r.Pick(kStreets), r.Pick(kTypes),
                 place);
    }
    std::string text = line;
    // A third of the lines in upper case, as many systems keep them.
    if (r.Next() % 3 == 0)
        for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace benchaddresses
