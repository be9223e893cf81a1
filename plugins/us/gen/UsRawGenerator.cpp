// The synthetic raw US source.

#include "plugins/us/gen/UsRawGenerator.h"
#include "plugins/us/gen/SeededRandom.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {


// Writes a raw source in the line format that the set builder reads: first a fixed part that does
// not depend on the seed, then random streets and PO BOX groups until the wanted number of ranges
// is reached. Writer prints the lines and counts the ranges, and that count is what ends the
// random part. The random choices are drawn from one generator in sequence, so a draw added,
// removed or moved changes what comes after it.
struct Place {
    const char* city;
    const char* state;
    const char* zip;
};

// Real places; several share a city name or a ZIP code.
const Place kPlaces[] = {
    {"SPRINGFIELD", "IL", "62701"},   {"SPRINGFIELD", "IL", "62702"},  {"SPRINGFIELD", "IL", "62703"},
    {"SPRINGFIELD", "IL", "62704"},   {"LELAND GROVE", "IL", "62704"}, {"SPRINGFIELD", "MO", "65801"},
    {"SPRINGFIELD", "MA", "01103"},   {"SPRING VALLEY", "IL", "61362"}, {"SPRING GROVE", "IL", "60081"},
    {"SPRINGERTON", "IL", "62887"},   {"CHICAGO", "IL", "60601"},      {"CHICAGO", "IL", "60602"},
    {"PEORIA", "IL", "61602"},        {"DECATUR", "IL", "62521"},      {"NEW YORK", "NY", "10001"},
    {"BROOKLYN", "NY", "11201"},      {"ALBANY", "NY", "12207"},       {"LOS ANGELES", "CA", "90012"},
    {"LOS ANGELES", "CA", "90028"},   {"SAN FRANCISCO", "CA", "94102"}, {"SACRAMENTO", "CA", "95814"},
    {"HOUSTON", "TX", "77002"},       {"AUSTIN", "TX", "78701"},       {"DALLAS", "TX", "75201"},
    {"SEATTLE", "WA", "98101"},       {"PORTLAND", "OR", "97201"},     {"DENVER", "CO", "80202"},
    {"BOSTON", "MA", "02108"},        {"MIAMI", "FL", "33130"},        {"ORLANDO", "FL", "32801"},
    {"ATLANTA", "GA", "30303"},       {"PHOENIX", "AZ", "85004"},      {"COLUMBUS", "OH", "43215"},
    {"DETROIT", "MI", "48226"},       {"MADISON", "WI", "53703"},      {"NASHVILLE", "TN", "37201"},
    {"RICHMOND", "VA", "23219"},      {"SALT LAKE CITY", "UT", "84101"}, {"BOISE", "ID", "83702"},
    {"OMAHA", "NE", "68102"},
};

// The first three values must match a place that gets ranges, or the builder skips the alias line
// and counts it as skipped.
struct Alias {
    const char* city;
    const char* state;
    const char* zip;
    const char* alias;
};

const Alias kAliases[] = {
    {"SPRINGFIELD", "IL", "62701", "SPFLD"},
    {"SPRING VALLEY", "IL", "61362", "SPRINGDALE"},
    {"LOS ANGELES", "CA", "90028", "HOLLYWOOD"},
    {"NEW YORK", "NY", "10001", "MANHATTAN"},
};

const char* const kStreetNames[] = {
    "OAK", "MAPLE", "ELM", "PINE", "CEDAR", "WALNUT", "CHESTNUT", "LINCOLN", "JEFFERSON", "MADISON",
    "ADAMS", "MONROE", "JACKSON", "WASHINGTON", "FRANKLIN", "GRANT", "PARK", "LAKE", "HILL", "RIVER",
    "CHURCH", "MARKET", "SPRING", "HIGHLAND", "SUNSET", "MEADOW", "FOREST", "CENTER", "UNION", "BROADWAY",
    "NORTH RIVER", "MARTIN LUTHER KING JR", "WILLOW", "BIRCH", "HICKORY", "DOGWOOD", "MAGNOLIA", "LAUREL",
    "SYCAMORE", "ASPEN",
};
// Second words of street names (OAK RIDGE, PINE VALLEY).
const char* const kStreetWords[] = {"RIDGE", "VALLEY", "HILL", "CREEK", "GROVE", "MEADOW", "VIEW", "LAKE",
                                    "SPRINGS", "WOOD", "FIELD", "BROOK", "STONE", "HAVEN", "POINT", "GLEN",
                                    "HOLLOW", "ORCHARD", "BLUFF", "SHORE"};

// A street name: a name, a name of two words, or a numbered ordinal (21ST).
std::string StreetName(SeededRandom& random) {
    // Of 100 values, 15 give a single name, 15 a numbered street and 70 a name of two words.
    const int kind = random.Below(100);
    if (kind < 15) return random.Pick(kStreetNames);
    if (kind < 30) {
        const int n = 1 + random.Below(60);
        // The last two digits are looked at first, since 11 to 13 take TH whatever their last
        // digit: 11 gives 11TH, but 21 gives 21ST and 42 gives 42ND.
        const int last = n % 10, tens = n % 100;
        const char* ending = tens >= 11 && tens <= 13 ? "TH" : last == 1 ? "ST" : last == 2 ? "ND" : last == 3 ? "RD" : "TH";
        return std::to_string(n) + ending;
    }
    return std::string(random.Pick(kStreetNames)) + " " + random.Pick(kStreetWords);
}

const char* const kSuffixes[] = {"ST", "AVE", "RD", "DR", "LN", "BLVD", "CT", "PL", "WAY", "CIR", "ALY", "TER",
                                 "PKWY", "TRL", "HWY", "LOOP"};
const char* const kDirections[] = {"N", "S", "E", "W", "NE", "NW", "SE", "SW"};
const char* const kFirms[] = {"CITY HALL", "FIRST NATIONAL BANK", "MERCY HOSPITAL", "PUBLIC LIBRARY",
                              "COUNTY COURTHOUSE", "GRAND HOTEL"};
const char* const kUnits[] = {"APT", "STE", "UNIT", "FL"};

// Does not own the file: whoever opened it closes it. Alias lines are not counted in iRanges.
class Writer {
  public:
    explicit Writer(FILE* file) : pFile(file) {}

    // One delivery range.
    void Range(const Place& p, const char* pre, const char* street, const char* suffix, const char* post,
               const char* postal, const std::string& low, const std::string& high, char oddEven,
               const char* firm = "", const char* unit = "", const std::string& unitLow = "",
               const std::string& unitHigh = "", char unitOddEven = 0, const std::string& plus4Low = "",
               const std::string& plus4High = "", char recordType = 'S') {
        // Prints the 21 columns in the order the builder expects. An unset unitOddEven goes
        // through a string, because printing 0 with %c would put a zero byte into the text. The
        // temporary strings live until the call ends.
        std::fprintf(pFile, "D\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%c\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%c\t%c\n",
                     p.city, p.state, p.zip, pre, street, suffix, post, postal, low.c_str(), high.c_str(), oddEven,
                     firm, unit, unitLow.c_str(), unitHigh.c_str(), unitOddEven ? std::string(1, unitOddEven).c_str() : "",
                     plus4Low.c_str(), plus4High.c_str(), 'B', recordType);
        ++iRanges;
    }
    void AliasLine(const Alias& a) { std::fprintf(pFile, "A\t%s\t%s\t%s\t%s\n", a.city, a.state, a.zip, a.alias); }
    int Ranges() const { return iRanges; }

  private:
    FILE* pFile;
    int iRanges = 0;
};

// Four digits with leading zeros: 7 gives 0007. The remainder keeps the width at four; the values
// passed here stay below 10000.
std::string Four(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", value % 10000);
    return text;
}

// Known addresses that are there for every seed and size. Places are taken by their position in
// kPlaces (0, 13 and 14), so a reordered table would move this content to other cities.
void FixedContent(Writer& w) {
    const Place& springfield = kPlaces[0];
    w.Range(springfield, "N", "MAIN", "ST", "", "", "100", "198", 'E', "", "", "", "", 0, "1200", "1298");
    w.Range(springfield, "N", "MAIN", "ST", "", "", "101", "199", 'O', "", "", "", "", 0, "1300", "1398");
    w.Range(springfield, "N", "MAIN", "ST", "", "", "200", "298", 'E', "", "", "", "", 0, "1700", "1798");
    // Two ranges with the same numbers but different Plus4 values, so a number alone does not
    // decide between them.
    w.Range(springfield, "", "OAK", "AVE", "", "", "300", "398", 'E', "", "", "", "", 0, "1400", "1498");
    w.Range(springfield, "", "OAK", "AVE", "", "", "300", "398", 'E', "", "", "", "", 0, "1500", "1598");
    w.Range(springfield, "", "ELM", "ST", "", "", "400", "498", 'B', "", "", "", "", 0, "1600", "1600");
    // The same numbers and Plus4 as the range above, now with a firm name.
    w.Range(springfield, "", "ELM", "ST", "", "", "400", "498", 'B', "GRAND HOTEL", "", "", "", 0, "1600", "1600");
    // One number with 20 apartments and 20 Plus4 values, 2001 to 2020.
    w.Range(springfield, "W", "WASHINGTON", "ST", "", "", "500", "500", 'B', "", "APT", "1", "20", 'B', "2001",
            "2020", 'H');
    w.Range(springfield, "", "5TH", "ST", "", "", "10", "98", 'E', "", "", "", "", 0, "2100", "2188");
    w.Range(springfield, "", "MAPLE", "DR", "", "", "11", "99", 'O', "", "", "", "", 0, "2200", "2244");
    // The street is empty and the postal type is set, which makes this a postal group; the box
    // numbers take the place of house numbers.
    w.Range(springfield, "", "", "", "", "PO BOX", "1", "99", 'B', "", "", "", "", 0, "0001", "0099", 'P');
    // Has no numbers at all; the builder reads the empty low and high as 0.
    w.Range(springfield, "", "", "", "", "GENERAL DELIVERY", "", "", 'B', "", "", "", "", 0, "9998", "9998", 'G');
    // Every other place, with a street of its own.
    for (size_t p = 1; p < sizeof kPlaces / sizeof kPlaces[0]; ++p)
        w.Range(kPlaces[p], "", "LINCOLN", "AVE", "", "", "100", "198", 'E', "", "", "", "", 0, "3000", "3049");
    // A street named as another place.
    w.Range(kPlaces[14], "", "MADISON", "AVE", "", "", "1", "99", 'O', "", "", "", "", 0, "3100", "3149");
    // A rural route and a highway contract route (boxes 1-99) and a highway
    // with its number in DECATUR IL.
    const Place& decatur = kPlaces[13];
    // The route number belongs to the street name and the postal type stays empty, so the builder
    // treats these as streets, with the boxes as house numbers.
    w.Range(decatur, "", "RR 2", "", "", "", "1", "99", 'B', "", "", "", "", 0, "9601", "9699", 'R');
    w.Range(decatur, "", "HC 1", "", "", "", "1", "99", 'B', "", "", "", "", 0, "9701", "9799", 'R');
    w.Range(decatur, "", "HIGHWAY 66", "", "", "", "1000", "1098", 'E', "", "", "", "", 0, "9800", "9849");
    for (const Alias& a : kAliases) w.AliasLine(a);
}

}  // namespace

// Returns 0 or an errno value. The fixed part alone holds 55 ranges and is written whole, so a
// smaller points still gives 55; from there on the count is met exactly, because the inner loops
// test it too.
int GenerateUsRaw(const std::string& path, int points, uint64_t seed) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return errno;
    std::fprintf(file, "# Synthetic US source: D delivery ranges and A city aliases, TAB-separated\n");
    Writer w(file);
    FixedContent(w);
    SeededRandom random(seed);
    constexpr int kPlaceCount = static_cast<int>(sizeof kPlaces / sizeof kPlaces[0]);
    // Large sources spread over more ZIP codes of each place (the ZIP codes
    // that follow the place's own, up to 100), so that a locality keeps a few
    // hundred ranges.
    const int zipSpread = points / 10000;
    char zip[16];
    while (w.Ranges() < points) {
        // Never another street of SPRINGFIELD IL 62701: its content stays as above.
        Place place = kPlaces[1 + random.Below(kPlaceCount - 1)];
        if (zipSpread > 1) {
            // atoi drops a leading zero and %05d puts it back: 01103 plus 2 becomes 01105. The min
            // keeps the code to five digits.
            std::snprintf(zip, sizeof zip, "%05d", std::min(99999, std::atoi(place.zip) + random.Below(zipSpread)));
            // place is a copy, so the table stays as it is. It points into zip, which is declared
            // outside the loop and is overwritten only in a later round.
            place.zip = zip;
        }
        if (random.Chance(4)) {
            // A PO BOX group of 1 to 4 ranges of 100 boxes.
            const int first = 1 + 100 * random.Below(50);
            const int ranges = 1 + random.Below(4);
            for (int r = 0; r < ranges && w.Ranges() < points; ++r) {
                const int low = first + 100 * r;
                // The Plus4 values are the box numbers themselves, so boxes 201 to 300 get 0201 to
                // 0300.
                w.Range(place, "", "", "", "", "PO BOX", std::to_string(low), std::to_string(low + 99), 'B', "", "", "",
                        "", 0, Four(low), Four(low + 99), 'P');
            }
            continue;
        }
        const std::string streetName = StreetName(random);
        const char* pre = random.Chance(25) ? random.Pick(kDirections) : "";
        const char* post = random.Chance(10) ? random.Pick(kDirections) : "";
        const char* suffix = random.Chance(90) ? random.Pick(kSuffixes) : "";
        const int blocks = 1 + random.Below(12);
        // The base is 1000 to 8999. Each block takes 50 values from it, and with 12 blocks the
        // highest is 8999 + 550 + 49 = 9598, still four digits.
        const int plus4 = 1000 + random.Below(8000);
        for (int b = 0; b < blocks && w.Ranges() < points; ++b) {
            // Block 0 covers the 100s, block 1 the 200s, so the blocks of one street do not
            // overlap.
            const int low = 100 * (b + 1);
            const int kind = random.Below(10);
            // Of ten values, four give the even side, four the odd side, one a single building and
            // one the whole block.
            if (kind < 4) {
                w.Range(place, pre, streetName.c_str(), suffix, post, "", std::to_string(low),
                        std::to_string(low + 98), 'E', "", "", "", "", 0, Four(plus4 + 50 * b),
                        Four(plus4 + 50 * b + 49));
            } else if (kind < 8) {
                w.Range(place, pre, streetName.c_str(), suffix, post, "", std::to_string(low + 1),
                        std::to_string(low + 99), 'O', "", "", "", "", 0, Four(plus4 + 50 * b),
                        Four(plus4 + 50 * b + 49));
            } else if (kind < 9) {
                // A building of apartments or a firm at one number.
                const int number = low + 2 * random.Below(40);
                // The building has 40 units and 40 Plus4 values, which fit in the 50 of its block;
                // a firm gets just one.
                if (random.Chance(50))
                    w.Range(place, pre, streetName.c_str(), suffix, post, "", std::to_string(number),
                            std::to_string(number), 'E', "", random.Pick(kUnits), "1", "40", 'B',
                            Four(plus4 + 50 * b), Four(plus4 + 50 * b + 39), 'H');
                else
                    w.Range(place, pre, streetName.c_str(), suffix, post, "", std::to_string(number),
                            std::to_string(number), 'E', random.Pick(kFirms), "", "", "", 0, Four(plus4 + 50 * b),
                            Four(plus4 + 50 * b), 'F');
            } else {
                // Both sides of the block share the base value as their only Plus4.
                w.Range(place, pre, streetName.c_str(), suffix, post, "", std::to_string(low),
                        std::to_string(low + 99), 'B', "", "", "", "", 0, Four(plus4), Four(plus4));
            }
        }
    }
    // ferror must be asked before fclose, after which the stream is no longer usable.
    const bool written = std::ferror(file) == 0;
    // fclose stands first so that it runs even after a write error, and its own result shows a
    // failure to flush the last bytes. EIO stands in when errno holds no reason.
    if (std::fclose(file) != 0 || !written) return errno ? errno : EIO;
    return 0;
}
