/*
 * Writes a made-up address release from two place tables: a large file of address points, the
 * companion files that describe the same suburbs and streets, and a spec file that names them all.
 * GenerateRawNz first gives the places their streets, then draws points from those streets, then
 * writes the companions from the same list, so names and coordinates agree. A single seeded Rng
 * feeds the draws in sequence, so adding, removing or moving one draw changes what follows it.
 */
#include "builder/gen/RawNzGenerator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "builder/gen/GenText.h"
#include "builder/gen/SeededRandom.h"

namespace {

// A Suburb gets random streets and rows in the companion files. A Rural place has an empty name,
// so its town stands alone, and its points carry a rural number. A Lobby has no streets at all;
// its points are numbered boxes.
enum Kind { Suburb, Rural, Lobby };

struct PlaceSeed {
    const char* name;  // suburb, rural town or lobby
    const char* city;  // New Zealand: town or city; Australia: state
    // Held as a number, so 624 has lost its leading zero; the code that writes it goes through
    // Code4 in each place.
    int postcode;
    double latitude, longitude;
    Kind kind;
};

// Row order matters. Consecutive suburbs of one city become neighbours in the borders file, and
// the index decides which places get a highway, an alias or an alternate street, so a row inserted
// in the middle changes the companion files as well as the random draws after it.
const PlaceSeed kNzPlaces[] = {
    {"PONSONBY", "AUCKLAND", 1011, -36.8543, 174.7440, Suburb},
    {"GREY LYNN", "AUCKLAND", 1021, -36.8633, 174.7380, Suburb},
    {"PARNELL", "AUCKLAND", 1052, -36.8570, 174.7810, Suburb},
    {"REMUERA", "AUCKLAND", 1050, -36.8800, 174.7990, Suburb},
    {"MOUNT EDEN", "AUCKLAND", 1024, -36.8780, 174.7600, Suburb},
    {"EPSOM", "AUCKLAND", 1023, -36.8870, 174.7720, Suburb},
    {"ONEHUNGA", "AUCKLAND", 1061, -36.9250, 174.7850, Suburb},
    {"DEVONPORT", "AUCKLAND", 624, -36.8300, 174.7960, Suburb},
    {"TAKAPUNA", "AUCKLAND", 622, -36.7880, 174.7710, Suburb},
    {"HENDERSON", "AUCKLAND", 612, -36.8790, 174.6310, Suburb},
    {"HOWICK", "AUCKLAND", 2014, -36.8960, 174.9290, Suburb},
    {"AUCKLAND CENTRAL", "AUCKLAND", 1010, -36.8485, 174.7633, Suburb},
    {"TE ARO", "WELLINGTON", 6011, -41.2940, 174.7760, Suburb},
    {"KELBURN", "WELLINGTON", 6012, -41.2860, 174.7630, Suburb},
    {"THORNDON", "WELLINGTON", 6011, -41.2750, 174.7790, Suburb},
    {"NEWTOWN", "WELLINGTON", 6021, -41.3130, 174.7790, Suburb},
    {"KARORI", "WELLINGTON", 6012, -41.2840, 174.7350, Suburb},
    {"MIRAMAR", "WELLINGTON", 6022, -41.3160, 174.8150, Suburb},
    {"JOHNSONVILLE", "WELLINGTON", 6037, -41.2230, 174.8050, Suburb},
    {"ISLAND BAY", "WELLINGTON", 6023, -41.3400, 174.7700, Suburb},
    {"RICCARTON", "CHRISTCHURCH", 8011, -43.5300, 172.5960, Suburb},
    {"SYDENHAM", "CHRISTCHURCH", 8023, -43.5560, 172.6350, Suburb},
    {"MERIVALE", "CHRISTCHURCH", 8014, -43.5150, 172.6160, Suburb},
    {"PAPANUI", "CHRISTCHURCH", 8053, -43.4970, 172.6080, Suburb},
    {"SUMNER", "CHRISTCHURCH", 8081, -43.5680, 172.7590, Suburb},
    {"CHRISTCHURCH CENTRAL", "CHRISTCHURCH", 8011, -43.5320, 172.6360, Suburb},
    {"HILLCREST", "HAMILTON", 3216, -37.7960, 175.3180, Suburb},
    {"FRANKTON", "HAMILTON", 3204, -37.7920, 175.2620, Suburb},
    {"CHARTWELL", "HAMILTON", 3210, -37.7520, 175.2790, Suburb},
    {"ROSLYN", "DUNEDIN", 9010, -45.8660, 170.4900, Suburb},
    {"ST CLAIR", "DUNEDIN", 9012, -45.9090, 170.4880, Suburb},
    {"MORNINGTON", "DUNEDIN", 9011, -45.8780, 170.4880, Suburb},
    {"MOUNT MAUNGANUI", "TAURANGA", 3116, -37.6390, 176.1850, Suburb},
    {"PAPAMOA", "TAURANGA", 3118, -37.7020, 176.2840, Suburb},
    {"HOKOWHITU", "PALMERSTON NORTH", 4410, -40.3620, 175.6360, Suburb},
    {"STOKE", "NELSON", 7011, -41.3140, 173.2330, Suburb},
    {"GLENGARRY", "INVERCARGILL", 9810, -46.3930, 168.3800, Suburb},
    {"", "WARKWORTH", 984, -36.3990, 174.6630, Rural},
    {"", "PUKEKOHE", 2678, -37.2010, 174.9020, Rural},
    {"", "CAMBRIDGE", 3496, -37.8920, 175.4700, Rural},
    {"", "MASTERTON", 5889, -40.9510, 175.6570, Rural},
    {"", "ASHBURTON", 7771, -43.9020, 171.7300, Rural},
    {"SHORTLAND STREET POSTSHOP", "AUCKLAND", 1140, -36.8470, 174.7680, Lobby},
    {"LAMBTON QUAY POSTSHOP", "WELLINGTON", 6140, -41.2820, 174.7760, Lobby},
    {"CASHEL STREET POSTSHOP", "CHRISTCHURCH", 8140, -43.5330, 172.6340, Lobby},
};

// Here the city field holds the state, so it lands in the Town column and neighbours are paired by
// state. RICHMOND stands twice, in VIC and NSW, which makes the suburb name alone ambiguous. With
// Suburb in every row, the rural and lobby branches do not run for this table.
const PlaceSeed kAuPlaces[] = {
    {"SYDNEY", "NSW", 2000, -33.8688, 151.2093, Suburb},
    {"PARRAMATTA", "NSW", 2150, -33.8150, 151.0011, Suburb},
    {"BONDI", "NSW", 2026, -33.8915, 151.2767, Suburb},
    {"MANLY", "NSW", 2095, -33.7969, 151.2840, Suburb},
    {"NEWCASTLE", "NSW", 2300, -32.9283, 151.7817, Suburb},
    {"MELBOURNE", "VIC", 3000, -37.8136, 144.9631, Suburb},
    {"RICHMOND", "VIC", 3121, -37.8230, 144.9980, Suburb},
    {"ST KILDA", "VIC", 3182, -37.8676, 144.9809, Suburb},
    {"GEELONG", "VIC", 3220, -38.1499, 144.3617, Suburb},
    {"BRISBANE", "QLD", 4000, -27.4698, 153.0251, Suburb},
    {"TOOWOOMBA", "QLD", 4350, -27.5598, 151.9507, Suburb},
    {"ADELAIDE", "SA", 5000, -34.9285, 138.6007, Suburb},
    {"PERTH", "WA", 6000, -31.9505, 115.8605, Suburb},
    {"HOBART", "TAS", 7000, -42.8821, 147.3272, Suburb},
    {"DARWIN", "NT", 800, -12.4634, 130.8456, Suburb},
    {"CANBERRA", "ACT", 2600, -35.2809, 149.1300, Suburb},
    {"RICHMOND", "NSW", 2753, -33.5980, 150.7510, Suburb},
};

const char* const kStreetNames[] = {"QUEEN",    "VICTORIA", "GEORGE",  "PRINCES",   "KING",    "ALBERT",
                                    "DOMINION", "CHURCH",   "HIGH",    "SYMONDS",   "JERVOIS", "GREAT NORTH",
                                    "MANUKAU",  "LAMBTON",  "WILLIS",  "CUBA",      "COLOMBO", "PAPANUI",
                                    "TE RAPA",  "KARAKA",   "PUKEKO",  "RATA",      "KOWHAI",  "TOTARA",
                                    "BEACH",    "PARK",     "HILLSIDE", "O'CONNELL", "MACKAY",  "ST ANDREWS"};
// ST and RD are listed beside STREET and ROAD, so one suburb can hold both QUEEN STREET and QUEEN
// ST: the duplicate check compares the spelling and takes them as two streets.
const char* const kStreetTypes[] = {"ROAD", "STREET", "AVENUE", "DRIVE", "CRESCENT", "PLACE", "TERRACE",
                                    "LANE", "WAY",    "GROVE",  "CLOSE", "RISE",     "PARADE", "ST", "RD"};
const char* const kRuralStreets[] = {"KAIPARA COAST", "MATAKANA VALLEY", "OLD NORTH", "PATUMAHOE", "MAUNGATAUTARI",
                                     "OPAKI",         "THORPE",          "LONGBEACH"};
const char* const kSuffixes[] = {"NORTH", "SOUTH", "EAST", "WEST", "UPPER", "LOWER"};

// Head of the codes file. The last column must match the flag values that Spec writes under
// [CodeFile], for example STT for street types; GenerateRawNz appends the STA rows from the cities
// it has seen.
const char* const kCodes =
    "Abbr|Description|Flag\n"
    "RD|ROAD|STT\nST|STREET|STT\nAVE|AVENUE|STT\nDR|DRIVE|STT\nCRES|CRESCENT|STT\nPL|PLACE|STT\nTCE|TERRACE|STT\n"
    "LANE|LANE|STT\nWAY|WAY|STT\nGR|GROVE|STT\nCL|CLOSE|STT\nRISE|RISE|STT\nPDE|PARADE|STT\nHWY|HIGHWAY|STT\n"
    "N|NORTH|STS\nS|SOUTH|STS\nE|EAST|STS\nW|WEST|STS\nUPR|UPPER|STS\nLWR|LOWER|STS\n"
    "UNIT|UNIT|FLT\nFLAT|FLAT|FLT\nAPT|APARTMENT|FLT\nL|LEVEL|LVT\nFL|FLOOR|LVT\nPO BOX|POST OFFICE BOX|PST\n";

const char* const kTranslations =
    "\n[StreetTypeTranslation]\nROAD=RD\nSTREET=ST\nAVENUE=AVE\nDRIVE=DR\nCRESCENT=CRES\nPLACE=PL\nTERRACE=TCE\n"
    "GROVE=GR\nCLOSE=CL\nPARADE=PDE\nHIGHWAY=HWY\n"
    "\n[StreetSuffixTranslation]\nNORTH=N\nSOUTH=S\nEAST=E\nWEST=W\nUPPER=UPR\nLOWER=LWR\n"
    "\n[UnitTypeTranslation]\nUNIT=UNIT\nFLAT=FLAT\nAPARTMENT=APT\n"
    "\n[LevelTypeTranslation]\nLEVEL=L\nFLOOR=FL\n";

struct Street {
    std::string name, type, suffix;
    long id;
    double latitude, longitude;
};

struct Place {
    PlaceSeed seed;
    std::vector<Street> streets;
    // Next box number of a lobby: its first point gets box 1, the second box 2, so a box number
    // does not repeat within a lobby.
    long nextBox = 1;
};

// A value quoted now and then, as delimited exports often are.
std::string Quoted(Rng& rng, const std::string& value) {
    // An empty value returns before the chance is drawn, so whether a field is filled also moves
    // the random sequence.
    if (value.empty() || !rng.Chance(80)) return value;
    return DoubleQuoted(value);
}

// Builds the spec text section by section. The value of a key that ends in Field is a column
// heading and must match the header lines GenerateRawNz puts on the files, so a renamed column has
// to change in both places.
std::string Spec(bool australian) {
    std::string points = RawNzPointFileName(australian);
    std::string prefix = australian ? "Au" : "Nz";
    // The delimiter and the quote are given as character codes: 124 is the vertical bar and 34 the
    // double quote.
    std::string s = std::string("[Gnaf]\nDatabaseName=") + (australian ? "AU Sample" : "NZ Sample") +
                    "\nArfId=9\nDerivePostcodes=True\n\n[DefaultFile]\nDelimiter=124\nQuoteChar=34\nFieldNamesOnFirstLine=True\n";
    s += "\n[AllInOneFile]\nPath=" + points +
         "\nIdField=Id\nPostcodeField=Postcode\nLocalityNameField=Suburb\nStateField=Town\nStreetNameField=StreetName\n"
         "StreetTypeField=StreetType\nStreetSuffixField=StreetSuffix\nPostalTypeField=PostalType\n"
         "HouseNum1Field=HouseNum1\nHouseSuffix1Field=HouseSuffix1\nHouseNum2Field=HouseNum2\nFlatTypeField=FlatType\n"
         "FlatNumField=FlatNum\nLevelTypeField=LevelType\nLevelNumField=LevelNum\nBuilding1Field=Building\n"
         "PostalNumField=PostalNum\nLatitudeField=Latitude\nLongitudeField=Longitude\nReliabilityField=Reliability\n"
         "PrimaryPointField=Primary\n";
    // The Australian points file has the Lobby and RdNumber columns too, but they stay empty
    // there, so its spec leaves them unmapped.
    if (!australian) s += "LobbyField=Lobby\nRdNumberField=RdNumber\n";
    s += "\n[CodeFile]\nPath=" + prefix +
         "Codes.txt\nAbbrField=Abbr\nDescriptionField=Description\nFlagField=Flag\nStreetTypeFlagValue=STT\n"
         "StreetSuffixFlagValue=STS\nUnitTypeFlagValue=FLT\nLevelTypeFlagValue=LVT\nPostalTypeFlagValue=PST\n"
         "StateFlagValue=STA\n";
    s += "\n[LocalityInOneFile]\nPath=" + prefix +
         "Localities.txt\nLocalityNameField=Suburb\nPostcodeField=Postcode\nStateField=Town\nIdField=Id\n"
         "LatitudeField=Latitude\nLongitudeField=Longitude\nReliabilityField=Reliability\n";
    s += "\n[GroupInOneFile]\nPath=" + prefix +
         "Streets.txt\nLocalityNameField=Suburb\nPostcodeField=Postcode\nStateField=Town\n"
         "StreetNameField=StreetName\nStreetTypeField=StreetType\nStreetSuffixField=StreetSuffix\n"
         "PostalTypeField=PostalType\nIdField=Id\nLatitudeField=Latitude\nLongitudeField=Longitude\n"
         "ReliabilityField=Reliability\n";
    s += "\n[LocalityAliasInOneFile]\nPath=" + prefix +
         "Aliases.txt\nAliasNameField=Alias\nAliasPostcodeField=AliasPostcode\nAliasStateField=AliasTown\n"
         "ValidFlagField=Valid\nLocalityNameField=Suburb\nPostcodeField=Postcode\nStateField=Town\n";
    s += "\n[BorderInOneFile]\nPath=" + prefix +
         "Borders.txt\nLocalityNameField=Suburb\nPostcodeField=Postcode\nStateField=Town\nBorderNameField=Border\n"
         "BorderPostcodeField=BorderPostcode\nBorderStateField=BorderTown\n";
    s += "\n[AlternStreetInOneFile]\nPath=" + prefix +
         "AlternStreets.txt\nAlternStreetNameField=AltName\nAlternStreetTypeField=AltType\n"
         "AlternStreetSuffixField=AltSuffix\nStreetNameField=StreetName\nStreetTypeField=StreetType\n"
         "StreetSuffixField=StreetSuffix\nLocalityNameField=Suburb\nPostcodeField=Postcode\nStateField=Town\n";
    s += "\n[SynonymStateFile]\nPath=" + prefix +
         "CitySynonyms.txt\nSynonymField=Synonym\nStateField=Town\nPostcodeField=Postcode\n";
    return s + kTranslations;
}

}  // namespace

std::string RawNzSpecName(bool australian) { return australian ? "Au.ini" : "Nz.ini"; }
std::string RawNzPointFileName(bool australian) { return australian ? "AuPoints.txt" : "NzPoints.txt"; }

// Writes the points file completely before the companions are opened. A failure returns -1 at
// once, leaves counts untouched and does not remove files already written. counts may be null.
int GenerateRawNz(const RawNzGenOptions& options, RawNzCounts* counts, std::string* error) {
    Rng rng(options.Seed);
    std::string dir = options.Directory.empty() ? "." : options.Directory;
    if (dir.back() != '/') dir += '/';
    const bool au = options.Australian;
    const std::string prefix = au ? "Au" : "Nz";

    std::vector<Place> places;
    // The two tables differ in length, so both are copied into a vector to give the conditional a
    // single type.
    for (const PlaceSeed& seed : au ? std::vector<PlaceSeed>(std::begin(kAuPlaces), std::end(kAuPlaces))
                                    : std::vector<PlaceSeed>(std::begin(kNzPlaces), std::end(kNzPlaces)))
        places.push_back({seed, {}, 1});
    long streetId = 26000001;
    for (size_t p = 0; p < places.size(); ++p) {
        Place& place = places[p];
        if (place.seed.kind == Lobby) continue;
        // The number of attempts, not of streets: 4 for a rural place, 8 to 15 for a suburb, less
        // the duplicates dropped below.
        int count = place.seed.kind == Rural ? 4 : 8 + static_cast<int>(rng.Below(8));
        std::map<std::string, bool> used;
        for (int s = 0; s < count; ++s) {
            Street street;
            if (place.seed.kind == Rural) {
                street.name = kRuralStreets[rng.Below(std::size(kRuralStreets))];
                street.type = rng.Chance(500) ? "ROAD" : "HIGHWAY";
            } else if (!au && s == 0 && p % 5 == 0) {
                // In a New Zealand suburb whose index is a multiple of 5, such as PONSONBY at 0
                // and EPSOM at 5, the first attempt is a state highway with no street type.
                street.name = "STATE HIGHWAY " + std::to_string(1 + rng.Below(30));
            } else if (!au && s == 1 && place.seed.city == std::string("TAURANGA")) {
                street.name = std::to_string(1 + rng.Below(20)) + "TH";
                street.type = "AVENUE";
            } else {
                street.name = kStreetNames[rng.Below(std::size(kStreetNames))];
                street.type = kStreetTypes[rng.Below(std::size(kStreetTypes))];
                if (rng.Chance(80)) street.suffix = kSuffixes[rng.Below(std::size(kSuffixes))];
            }
            std::string key = street.name + "/" + street.type + "/" + street.suffix;
            // A repeat is dropped and not drawn again, and it uses up no id. The first attempt
            // cannot be a repeat, so a place that is not a lobby ends with at least one street;
            // the point loop relies on this when it picks one.
            if (used[key]) continue;
            used[key] = true;
            street.id = streetId++;
            // Below(2001) gives 0 to 2000, so the shift runs from -0.01 to 0.01 degrees, roughly a
            // kilometre north or south of the place's own position.
            street.latitude = place.seed.latitude + (rng.Below(2001) - 1000) * 1e-5;
            street.longitude = place.seed.longitude + (rng.Below(2001) - 1000) * 1e-5;
            place.streets.push_back(street);
        }
    }

    GenWriter points;
    if (!points.Open(dir + RawNzPointFileName(au), error)) return -1;
    // The 23 headings stand in the order of the indexes of f below; a new column must go into both
    // and moves the numbers after it.
    points.Put("Id|Postcode|Suburb|Town|Lobby|RdNumber|StreetName|StreetType|StreetSuffix|PostalType|HouseNum1|"
               "HouseSuffix1|HouseNum2|FlatType|FlatNum|LevelType|LevelNum|Building|PostalNum|Latitude|Longitude|"
               "Reliability|Primary\n");
    const long n = options.Points;
    std::string kept;
    for (long i = 1; i <= n; ++i) {
        Place& place = places[static_cast<size_t>(rng.Below(static_cast<long>(places.size())))];
        const PlaceSeed& seed = place.seed;
        std::vector<std::string> f(23);
        f[0] = std::to_string(10000000 + i);
        // Rural and lobby points get it back below, because those places have no row in the
        // localities file to supply it.
        f[1] = rng.Chance(20) ? "" : Code4(seed.postcode);  // some points left for the locality to supply
        f[3] = seed.city;
        double latitude = seed.latitude, longitude = seed.longitude;
        if (seed.kind == Lobby) {
            if (f[1].empty()) f[1] = Code4(seed.postcode);
            f[4] = seed.name;
            f[9] = "PO BOX";
            f[18] = std::to_string(place.nextBox++);
        } else {
            const Street& street = place.streets[static_cast<size_t>(rng.Below(static_cast<long>(place.streets.size())))];
            f[2] = seed.name;
            if (seed.kind == Rural) {
                if (f[1].empty()) f[1] = Code4(seed.postcode);
                f[5] = std::to_string(1 + rng.Below(6));
            }
            f[6] = street.name;
            f[7] = street.type;
            f[8] = street.suffix;
            long number = seed.kind == Rural ? 100 + rng.Below(3000) : 1 + rng.Below(300);
            f[10] = std::to_string(number);
            if (rng.Chance(100)) f[11] = rng.Chance(500) ? "A" : "B";
            // The end of a range lies 2 to 9 above its start, so 10 can become 10 to 19 but never
            // a range that runs backwards.
            if (rng.Chance(50)) f[12] = std::to_string(number + 2 + rng.Below(8));
            if (rng.Chance(100)) {
                static const char* const kUnits[] = {"UNIT", "FLAT", "APARTMENT"};
                f[13] = kUnits[rng.Below(3)];
                f[14] = std::to_string(1 + rng.Below(30)) + (rng.Chance(200) ? "A" : "");
            }
            if (rng.Chance(40)) {
                f[15] = rng.Chance(500) ? "LEVEL" : "FLOOR";
                f[16] = std::to_string(1 + rng.Below(12));
                if (rng.Chance(500)) f[17] = "HARBOUR VIEW TOWER";
            }
            latitude = street.latitude;
            longitude = street.longitude;
        }
        // A last shift of up to 0.0002 degrees, about 22 metres in latitude, spreads the points of
        // one street around its position. Lobby points shift around the lobby itself.
        f[19] = Coordinate(latitude + (rng.Below(401) - 200) * 1e-6);
        f[20] = Coordinate(longitude + (rng.Below(401) - 200) * 1e-6);
        f[21] = std::to_string(1 + rng.Below(3));
        // D is drawn first and overrides the rest; otherwise a point without a unit type gets P
        // and one with a unit gets S.
        f[22] = rng.Chance(5) ? "D" : f[13].empty() ? "P" : "S";
        for (int q : {2, 6, 17}) f[static_cast<size_t>(q)] = Quoted(rng, f[static_cast<size_t>(q)]);
        std::string line = JoinPipe(f);
        if (options.Bad) {
            if (i == n / 5) kept = line;
            if (i == n / 3) points.Put(std::string(100000, 'x') + "\n");
            if (i == n / 2) points.Put(line.substr(0, line.size() / 3) + "\n");
            if (i == 2 * n / 3) points.Put(f[0] + "|" + f[1] + "|\"" + seed.name + "|" + seed.city + "\n");
            if (i == 3 * n / 4 && !kept.empty()) points.Put(kept + "\n");
            if (i == n) {
                points.Put(line);  // no line end
                continue;
            }
        }
        points.Put(line + "\n");
    }
    if (!points.Close(error)) return -1;

    // Companion files.
    GenWriter localities, streets, aliases, borders, alternates, synonyms, codes, spec;
    if (!localities.Open(dir + prefix + "Localities.txt", error) || !streets.Open(dir + prefix + "Streets.txt", error) ||
        !aliases.Open(dir + prefix + "Aliases.txt", error) || !borders.Open(dir + prefix + "Borders.txt", error) ||
        !alternates.Open(dir + prefix + "AlternStreets.txt", error) ||
        !synonyms.Open(dir + prefix + "CitySynonyms.txt", error) || !codes.Open(dir + prefix + "Codes.txt", error) ||
        !spec.Open(dir + RawNzSpecName(au), error))
        return -1;
    localities.Put("Suburb|Postcode|Town|Id|Latitude|Longitude|Reliability\n");
    streets.Put("Suburb|Postcode|Town|StreetName|StreetType|StreetSuffix|PostalType|Id|Latitude|Longitude|Reliability\n");
    aliases.Put("Alias|AliasPostcode|AliasTown|Valid|Suburb|Postcode|Town\n");
    borders.Put("Suburb|Postcode|Town|Border|BorderPostcode|BorderTown\n");
    alternates.Put("AltName|AltType|AltSuffix|StreetName|StreetType|StreetSuffix|Suburb|Postcode|Town\n");
    synonyms.Put("Synonym|Town|Postcode\n");
    codes.Put(kCodes);
    // Holds two sorts of key: a plain city name for the codes file, and the name with #synonym
    // once its synonym row is out. The loop over the codes skips the second sort by its #.
    std::map<std::string, bool> cities;
    long streetCount = 0;
    for (size_t p = 0; p < places.size(); ++p) {
        const Place& place = places[p];
        const PlaceSeed& s = place.seed;
        // Comes before the check for suburbs, so a town that has just a rural entry, such as
        // WARKWORTH, still gets its STA code.
        cities[s.city] = true;
        if (s.kind != Suburb) continue;
        localities.Put(JoinPipe({s.name, Code4(s.postcode), s.city, std::to_string(5000 + p), Coordinate(s.latitude),
                             Coordinate(s.longitude), "2"}) +
                       "\n");
        for (const Street& st : place.streets) {
            streets.Put(JoinPipe({s.name, Code4(s.postcode), s.city, st.name, st.type, st.suffix, "", std::to_string(st.id),
                              Coordinate(st.latitude), Coordinate(st.longitude), "3"}) +
                        "\n");
            ++streetCount;
        }
        // Writes each neighbouring pair both ways, PONSONBY to GREY LYNN and back. The index test
        // comes first and keeps the last place from reading past the end.
        if (p + 1 < places.size() && places[p + 1].seed.kind == Suburb && places[p + 1].seed.city == std::string(s.city)) {
            const PlaceSeed& next = places[p + 1].seed;
            borders.Put(JoinPipe({s.name, Code4(s.postcode), s.city, next.name, Code4(next.postcode), next.city}) + "\n");
            borders.Put(JoinPipe({next.name, Code4(next.postcode), next.city, s.name, Code4(s.postcode), s.city}) + "\n");
        }
        // Index 0 and 8 give a V, index 4 and 12 a U, so both flag values occur.
        if (p % 4 == 0)
            aliases.Put(JoinPipe({std::string(s.name) + " EAST", Code4(s.postcode), s.city, p % 8 ? "U" : "V", s.name,
                              Code4(s.postcode), s.city}) +
                        "\n");
        if (!place.streets.empty() && p % 3 == 0) {
            const Street& st = place.streets.front();
            alternates.Put(JoinPipe({st.name + " OLD", "ROAD", "", st.name, st.type, st.suffix, s.name, Code4(s.postcode),
                                 s.city}) +
                           "\n");
        }
        // One synonym per city, with the postcode of its first suburb: AUCKLAND gives AUCX with
        // 1011. A short state name is not cut, so SA gives SAX.
        if (cities[std::string(s.city) + "#synonym"]) continue;
        cities[std::string(s.city) + "#synonym"] = true;
        synonyms.Put(JoinPipe({std::string(s.city).substr(0, 3) + "X", s.city, Code4(s.postcode)}) + "\n");
    }
    // An alias of a locality that does not exist.
    aliases.Put(JoinPipe({"NOWHERE EAST", "9999", au ? "NSW" : "AUCKLAND", "V", "NOWHERE", "9999", au ? "NSW" : "AUCKLAND"}) +
                "\n");
    for (const auto& [city, yes] : cities)
        if (city.find('#') == std::string::npos) codes.Put(city + "|" + city + "|STA\n");
    spec.Put(Spec(au));
    for (GenWriter* w : {&localities, &streets, &aliases, &borders, &alternates, &synonyms, &codes, &spec})
        if (!w->Close(error)) return -1;
    if (counts) {
        counts->Points = n;
        counts->Localities = static_cast<long>(places.size());
        counts->Streets = streetCount;
    }
    return 0;
}
