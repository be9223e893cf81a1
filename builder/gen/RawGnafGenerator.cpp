/*
 * Builds a sample address release: one folder per chosen state, each with thirteen pipe-delimited
 * tables, and one spec file above them that names the folders, files and columns. For each state
 * it first makes the localities and streets in memory and then writes the tables from them, so the
 * ids in address, alias and neighbour rows point at rows that exist, unless Bad is set. The fixed
 * lists at the top feed the rows, the header lines and the spec alike. All random values come from
 * one generator, so the order of draws decides the output.
 */
#include "builder/gen/RawGnafGenerator.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/frame/FileHelpers.h"
#include "builder/gen/GenText.h"
#include "builder/gen/SeededRandom.h"

namespace {

struct LocalitySeed {
    const char* name;
    int postcode;
    double latitude, longitude;
};

// The weight counts relative to the sum over the chosen states, not to 100: all eight together
// make 98, ACT with NSW 32.
struct StateSeed {
    const char* code;
    const char* name;
    int weight;  // share of the addresses
    std::vector<LocalitySeed> localities;
};

// Folders are written in this order, whatever order the caller asked for. Each state needs at
// least one locality, since every address picks one, and the first chosen state needs two for the
// cut line of Bad. Postcodes are plain numbers, so DARWIN CITY is 800 here and 0800 in the files.
const StateSeed kStates[] = {
    {"ACT", "AUSTRALIAN CAPITAL TERRITORY", 2,
     {{"CANBERRA", 2601, -35.2809, 149.1300},
      {"BRADDON", 2612, -35.2713, 149.1357},
      {"TURNER", 2612, -35.2685, 149.1247},
      {"DICKSON", 2602, -35.2506, 149.1393},
      {"O'CONNOR", 2602, -35.2637, 149.1201},
      {"KINGSTON", 2604, -35.3155, 149.1446},
      {"GRIFFITH", 2603, -35.3250, 149.1370},
      {"BARTON", 2600, -35.3100, 149.1350},
      {"YARRALUMLA", 2600, -35.3020, 149.1000},
      {"BELCONNEN", 2617, -35.2386, 149.0653},
      {"GUNGAHLIN", 2912, -35.1856, 149.1330},
      {"GREENWAY", 2900, -35.4183, 149.0672}}},
    {"NSW", "NEW SOUTH WALES", 30,
     {{"SYDNEY", 2000, -33.8688, 151.2093},
      {"SURRY HILLS", 2010, -33.8840, 151.2110},
      {"NEWTOWN", 2042, -33.8980, 151.1790},
      {"BONDI", 2026, -33.8915, 151.2767},
      {"CHATSWOOD", 2067, -33.7960, 151.1830},
      {"MANLY", 2095, -33.7969, 151.2840},
      {"PARRAMATTA", 2150, -33.8150, 151.0011},
      {"BLACKTOWN", 2148, -33.7710, 150.9060},
      {"LIVERPOOL", 2170, -33.9200, 150.9230},
      {"PENRITH", 2750, -33.7510, 150.6940},
      {"RICHMOND", 2753, -33.5980, 150.7510},
      {"GOSFORD", 2250, -33.4250, 151.3420},
      {"NEWCASTLE", 2300, -32.9283, 151.7817},
      {"WOLLONGONG", 2500, -34.4250, 150.8930},
      {"WAGGA WAGGA", 2650, -35.1080, 147.3690},
      {"ALBURY", 2640, -36.0800, 146.9160},
      {"ORANGE", 2800, -33.2840, 149.1000},
      {"DUBBO", 2830, -32.2430, 148.6050}}},
    {"VIC", "VICTORIA", 25,
     {{"MELBOURNE", 3000, -37.8136, 144.9631},
      {"CARLTON", 3053, -37.8000, 144.9670},
      {"FITZROY", 3065, -37.7990, 144.9780},
      {"BRUNSWICK", 3056, -37.7670, 144.9620},
      {"FOOTSCRAY", 3011, -37.8000, 144.9000},
      {"RICHMOND", 3121, -37.8230, 144.9980},
      {"SOUTH YARRA", 3141, -37.8380, 144.9920},
      {"ST KILDA", 3182, -37.8676, 144.9809},
      {"BOX HILL", 3128, -37.8190, 145.1230},
      {"DANDENONG", 3175, -37.9870, 145.2150},
      {"FRANKSTON", 3199, -38.1440, 145.1260},
      {"GEELONG", 3220, -38.1499, 144.3617},
      {"BALLARAT CENTRAL", 3350, -37.5620, 143.8570},
      {"BENDIGO", 3550, -36.7570, 144.2790}}},
    {"QLD", "QUEENSLAND", 20,
     {{"BRISBANE CITY", 4000, -27.4698, 153.0251},
      {"FORTITUDE VALLEY", 4006, -27.4570, 153.0340},
      {"IPSWICH", 4305, -27.6140, 152.7600},
      {"SOUTHPORT", 4215, -27.9670, 153.4000},
      {"TOOWOOMBA CITY", 4350, -27.5598, 151.9507},
      {"MAROOCHYDORE", 4558, -26.6600, 153.0990},
      {"ROCKHAMPTON CITY", 4700, -23.3780, 150.5100},
      {"MACKAY", 4740, -21.1410, 149.1860},
      {"TOWNSVILLE CITY", 4810, -19.2590, 146.8170},
      {"CAIRNS CITY", 4870, -16.9200, 145.7710}}},
    {"SA", "SOUTH AUSTRALIA", 7,
     {{"ADELAIDE", 5000, -34.9285, 138.6007},
      {"NORTH ADELAIDE", 5006, -34.9070, 138.5930},
      {"GLENELG", 5045, -34.9800, 138.5150},
      {"UNLEY", 5061, -34.9500, 138.6070},
      {"PROSPECT", 5082, -34.8830, 138.5940},
      {"MOUNT GAMBIER", 5290, -37.8290, 140.7820},
      {"PORT AUGUSTA", 5700, -32.4930, 137.7830}}},
    {"WA", "WESTERN AUSTRALIA", 10,
     {{"PERTH", 6000, -31.9505, 115.8605},
      {"SUBIACO", 6008, -31.9480, 115.8270},
      {"SCARBOROUGH", 6019, -31.8940, 115.7570},
      {"JOONDALUP", 6027, -31.7450, 115.7660},
      {"FREMANTLE", 6160, -32.0560, 115.7440},
      {"BUNBURY", 6230, -33.3270, 115.6410},
      {"KALGOORLIE", 6430, -30.7490, 121.4660},
      {"BROOME", 6725, -17.9610, 122.2360}}},
    {"TAS", "TASMANIA", 3,
     {{"HOBART", 7000, -42.8821, 147.3272},
      {"SANDY BAY", 7005, -42.8940, 147.3240},
      {"GLENORCHY", 7010, -42.8330, 147.2760},
      {"LAUNCESTON", 7250, -41.4330, 147.1440},
      {"DEVONPORT", 7310, -41.1770, 146.3510},
      {"BURNIE", 7320, -41.0520, 145.9060}}},
    {"NT", "NORTHERN TERRITORY", 1,
     {{"DARWIN CITY", 800, -12.4634, 130.8456},
      {"CASUARINA", 810, -12.3740, 130.8820},
      {"PALMERSTON CITY", 830, -12.4800, 130.9840},
      {"KATHERINE", 850, -14.4650, 132.2640},
      {"ALICE SPRINGS", 870, -23.6980, 133.8800}}},
};

const char* const kStreetNames[] = {"GEORGE",   "KING",     "QUEEN",     "VICTORIA",  "ELIZABETH", "WILLIAM",
                                    "CHURCH",   "HIGH",     "STATION",   "RAILWAY",   "PARK",      "MAIN",
                                    "BEACH",    "OCEAN",    "BANKSIA",   "WATTLE",    "ACACIA",    "JACARANDA",
                                    "MURRAY",   "DARLING",  "LACHLAN",   "HUME",      "FLINDERS",  "BOURKE",
                                    "COLLINS",  "SWANSTON", "O'CONNELL", "ST GEORGES", "LONSDALE", "PITT"};
// Street types as the address tables hold them, with their abbreviations.
const std::pair<const char*, const char*> kStreetTypes[] = {
    {"STREET", "ST"},   {"ROAD", "RD"},      {"AVENUE", "AV"},  {"DRIVE", "DR"},  {"CRESCENT", "CR"},
    {"PLACE", "PL"},    {"COURT", "CT"},     {"PARADE", "PDE"}, {"TERRACE", "TCE"}, {"LANE", "LANE"},
    {"CLOSE", "CL"},    {"HIGHWAY", "HWY"},  {"WAY", "WAY"},    {"GROVE", "GR"},  {"BOULEVARD", "BVD"}};
// Here the code comes first and the full word second, the reverse of kStreetTypes. Rows store the
// first of the pair in both cases, so a street reads STREET in its type column but N in its suffix
// column.
const std::pair<const char*, const char*> kSuffixes[] = {{"N", "NORTH"}, {"S", "SOUTH"}, {"E", "EAST"},
                                                         {"W", "WEST"},  {"EX", "EXTENSION"}};
const std::pair<const char*, const char*> kFlatTypes[] = {
    {"UNIT", "UNIT"}, {"FLAT", "FLAT"}, {"APT", "APARTMENT"}, {"SHOP", "SHOP"}, {"SE", "SUITE"}};
const std::pair<const char*, const char*> kLevelTypes[] = {
    {"L", "LEVEL"}, {"G", "GROUND"}, {"B", "BASEMENT"}, {"FL", "FLOOR"}};
const char* const kBuildings[] = {"HARBOUR TOWER", "CITY CENTRE", "THE ARCADE", "RIVERSIDE COURT"};

const char* const kAddressColumns[] = {
    "ADDRESS_DETAIL_PID", "DATE_CREATED",        "DATE_LAST_MODIFIED", "DATE_RETIRED",        "BUILDING_NAME",
    "LOT_NUMBER_PREFIX",  "LOT_NUMBER",          "LOT_NUMBER_SUFFIX",  "FLAT_TYPE_CODE",      "FLAT_NUMBER_PREFIX",
    "FLAT_NUMBER",        "FLAT_NUMBER_SUFFIX",  "LEVEL_TYPE_CODE",    "LEVEL_NUMBER_PREFIX", "LEVEL_NUMBER",
    "LEVEL_NUMBER_SUFFIX", "NUMBER_FIRST_PREFIX", "NUMBER_FIRST",      "NUMBER_FIRST_SUFFIX", "NUMBER_LAST_PREFIX",
    "NUMBER_LAST",        "NUMBER_LAST_SUFFIX",  "STREET_LOCALITY_PID", "LOCATION_DESCRIPTION", "LOCALITY_PID",
    "ALIAS_PRINCIPAL",    "POSTCODE",            "PRIVATE_STREET",     "LEGAL_PARCEL_ID",     "CONFIDENCE",
    "ADDRESS_SITE_PID",   "LEVEL_GEOCODED_CODE", "PROPERTY_PID",       "GNAF_PROPERTY_PID",   "PRIMARY_SECONDARY"};
// Must keep the order of kAddressColumns, since a row is filled by these values but read by those
// names. ADDRESS_COLUMNS comes last and so equals the number of columns, 35, which sizes each
// address row; a new column goes before it.
enum AddressColumn {
    ADDRESS_DETAIL_PID, DATE_CREATED, DATE_LAST_MODIFIED, DATE_RETIRED, BUILDING_NAME, LOT_NUMBER_PREFIX, LOT_NUMBER,
    LOT_NUMBER_SUFFIX, FLAT_TYPE_CODE, FLAT_NUMBER_PREFIX, FLAT_NUMBER, FLAT_NUMBER_SUFFIX, LEVEL_TYPE_CODE,
    LEVEL_NUMBER_PREFIX, LEVEL_NUMBER, LEVEL_NUMBER_SUFFIX, NUMBER_FIRST_PREFIX, NUMBER_FIRST, NUMBER_FIRST_SUFFIX,
    NUMBER_LAST_PREFIX, NUMBER_LAST, NUMBER_LAST_SUFFIX, STREET_LOCALITY_PID, LOCATION_DESCRIPTION, LOCALITY_PID,
    ALIAS_PRINCIPAL, POSTCODE, PRIVATE_STREET, LEGAL_PARCEL_ID, CONFIDENCE, ADDRESS_SITE_PID, LEVEL_GEOCODED_CODE,
    PROPERTY_PID, GNAF_PROPERTY_PID, PRIMARY_SECONDARY, ADDRESS_COLUMNS
};
// Unlike address rows, the rows of this table and of those below are written as plain value lists,
// so a column added or moved here needs the same change in the matching JoinPipe call.
const char* const kStreetColumns[] = {"STREET_LOCALITY_PID", "DATE_CREATED",       "DATE_RETIRED",
                                      "STREET_CLASS_CODE",   "STREET_NAME",        "STREET_TYPE_CODE",
                                      "STREET_SUFFIX_CODE",  "LOCALITY_PID",       "GNAF_STREET_PID",
                                      "GNAF_STREET_CONFIDENCE", "GNAF_RELIABILITY_CODE"};
const char* const kLocalityColumns[] = {"LOCALITY_PID",        "DATE_CREATED", "DATE_RETIRED",
                                        "LOCALITY_NAME",       "PRIMARY_POSTCODE", "LOCALITY_CLASS_CODE",
                                        "STATE_PID",           "GNAF_LOCALITY_PID", "GNAF_RELIABILITY_CODE"};
const char* const kGeocodeColumns[] = {"ADDRESS_DEFAULT_GEOCODE_PID", "DATE_CREATED", "DATE_RETIRED",
                                       "ADDRESS_DETAIL_PID", "GEOCODE_TYPE_CODE", "LONGITUDE", "LATITUDE"};
const char* const kAliasColumns[] = {"LOCALITY_ALIAS_PID", "DATE_CREATED",   "DATE_RETIRED", "LOCALITY_PID",
                                     "NAME",               "POSTCODE",       "ALIAS_TYPE_CODE", "STATE_PID"};
const char* const kLocalityPointColumns[] = {"LOCALITY_POINT_PID", "DATE_CREATED", "DATE_RETIRED", "LOCALITY_PID",
                                             "PLANIMETRIC_ACCURACY", "LONGITUDE", "LATITUDE"};
const char* const kStreetPointColumns[] = {"STREET_LOCALITY_POINT_PID", "DATE_CREATED",  "DATE_RETIRED",
                                           "STREET_LOCALITY_PID",       "BOUNDARY_EXTENT", "PLANIMETRIC_ACCURACY",
                                           "LONGITUDE",                 "LATITUDE",      "LOCALITY_PID"};
const char* const kNeighbourColumns[] = {"LOCALITY_NEIGHBOUR_PID", "DATE_CREATED", "DATE_RETIRED", "LOCALITY_PID",
                                         "NEIGHBOUR_LOCALITY_PID"};
const char* const kCodeColumns[] = {"CODE", "NAME", "DESCRIPTION"};

const char* const kStreetTypeFile = "Authority_Code_STREET_TYPE_AUT_psv.psv";
const char* const kStreetSuffixFile = "Authority_Code_STREET_SUFFIX_AUT_psv.psv";
const char* const kFlatTypeFile = "Authority_Code_FLAT_TYPE_AUT_psv.psv";
const char* const kLevelTypeFile = "Authority_Code_LEVEL_TYPE_AUT_psv.psv";
const char* const kStateFile = "STATE_psv.psv";

template <size_t N>
std::string Header(const char* const (&columns)[N]) {
    std::string line;
    for (size_t i = 0; i < N; ++i) {
        if (i) line += '|';
        line += columns[i];
    }
    return line + "\n";
}

// The same names as Header gives, but with commas, for the spec's FieldNames entries. Both read
// one array, so a file's header and the spec cannot drift apart.
template <size_t N>
std::string Names(const char* const (&columns)[N]) {
    std::string text;
    for (size_t i = 0; i < N; ++i) {
        if (i) text += ',';
        text += columns[i];
    }
    return text;
}

// type and suffix hold the codes the tables use, for example STREET and N; suffix stays empty when
// none was drawn. The coordinates are the centre for the addresses in the street.
struct Street {
    std::string pid, name, type, suffix;
    double latitude, longitude;
};

// The pids made here are what the other tables refer to. streets is never empty once the locality
// is built, and the address loop relies on that.
struct Locality {
    std::string pid, name;
    int postcode;
    double latitude, longitude;
    std::vector<Street> streets;
};

// Takes one draw and spells its low 48 bits, lowest four first: a value ending in 1a gives text
// that starts with a1.
std::string Hex12(Rng& rng) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    uint64_t v = rng.Next();
    for (int i = 0; i < 12; ++i, v >>= 4) text += digits[v & 15];
    return text;
}

// Turns the folder names into one comma list, such as ACT,NSW, and adds a section per table that
// ties field roles to column names. The directories are taken as given, so the caller can name one
// that does not exist.
std::string SpecText(const std::vector<std::string>& directories) {
    std::string dirs;
    for (const std::string& d : directories) dirs += (dirs.empty() ? "" : ",") + d;
    std::string s = "[Gnaf]\nSubDirectories=" + dirs + "\nDatabaseName=G-NAF Sample\nArfId=7\n";
    s += "\n[DefaultFile]\nDelimiter=|\nFieldNamesOnFirstLine=True\n";
    s += std::string("\n[PointFile]\nPath=") + kGnafAddressFile + "\nFieldNames=" + Names(kAddressColumns) +
         "\nPointIdField=ADDRESS_DETAIL_PID\nGroupIdField=STREET_LOCALITY_PID\nLocalityIdField=LOCALITY_PID\n"
         "GeocodeIdField=ADDRESS_DETAIL_PID\nHousePrefix1Field=NUMBER_FIRST_PREFIX\nHouseNum1Field=NUMBER_FIRST\n"
         "HouseSuffix1Field=NUMBER_FIRST_SUFFIX\nHousePrefix2Field=NUMBER_LAST_PREFIX\nHouseNum2Field=NUMBER_LAST\n"
         "HouseSuffix2Field=NUMBER_LAST_SUFFIX\nFlatTypeField=FLAT_TYPE_CODE\nFlatPrefixField=FLAT_NUMBER_PREFIX\n"
         "FlatNumField=FLAT_NUMBER\nFlatSuffixField=FLAT_NUMBER_SUFFIX\nLevelTypeField=LEVEL_TYPE_CODE\n"
         "LevelPrefixField=LEVEL_NUMBER_PREFIX\nLevelNumField=LEVEL_NUMBER\nLevelSuffixField=LEVEL_NUMBER_SUFFIX\n"
         "Building1Field=BUILDING_NAME\nLotPrefixField=LOT_NUMBER_PREFIX\nLotNumField=LOT_NUMBER\n"
         "LotSuffixField=LOT_NUMBER_SUFFIX\nPrimaryPointField=PRIMARY_SECONDARY\n";
    s += std::string("\n[GroupFile]\nPath=") + kGnafStreetFile + "\nFieldNames=" + Names(kStreetColumns) +
         "\nGroupIdField=STREET_LOCALITY_PID\nLocalityIdField=LOCALITY_PID\nStreetNameField=STREET_NAME\n"
         "StreetTypeField=STREET_TYPE_CODE\nStreetSuffixField=STREET_SUFFIX_CODE\n";
    s += std::string("\n[LocalityFile]\nPath=") + kGnafLocalityFile + "\nFieldNames=" + Names(kLocalityColumns) +
         "\nLocalityIdField=LOCALITY_PID\nPostcodeField=PRIMARY_POSTCODE\nLocalityNameField=LOCALITY_NAME\n"
         "StateField=STATE_PID\n";
    s += std::string("\n[GeocodeFile]\nPath=") + kGnafGeocodeFile + "\nFieldNames=" + Names(kGeocodeColumns) +
         "\nGeocodeIdField=ADDRESS_DETAIL_PID\nLatitudeField=LATITUDE\nLongitudeField=LONGITUDE\n";
    s += std::string("\n[LocalityAliasFile]\nPath=") + kGnafAliasFile + "\nFieldNames=" + Names(kAliasColumns) +
         "\nAliasNameField=NAME\nAliasPostcodeField=POSTCODE\nAliasStateField=STATE_PID\nLocalityIdField=LOCALITY_PID\n";
    s += std::string("\n[LocalityGeocodeFile]\nPath=") + kGnafLocalityPointFile + "\nFieldNames=" +
         Names(kLocalityPointColumns) +
         "\nLocalityPidField=LOCALITY_PID\nLatitudeField=LATITUDE\nLongitudeField=LONGITUDE\nGidField=LOCALITY_POINT_PID\n";
    s += std::string("\n[StreetLocalityGeocodeFile]\nPath=") + kGnafStreetPointFile + "\nFieldNames=" +
         Names(kStreetPointColumns) +
         "\nStreetPidField=STREET_LOCALITY_PID\nLocalityPidField=LOCALITY_PID\nLatitudeField=LATITUDE\n"
         "LongitudeField=LONGITUDE\nGidField=STREET_LOCALITY_POINT_PID\n";
    s += std::string("\n[SuburbNeighbourFile]\nPath=") + kGnafNeighbourFile + "\nFieldNames=" +
         Names(kNeighbourColumns) + "\nLocalityPidField=LOCALITY_PID\nNeighbourLocalityPidField=NEIGHBOUR_LOCALITY_PID\n";
    s += std::string("\n[CodeFile]\nFieldNames=") + Names(kCodeColumns) +
         "\nAbbrField=CODE\nDescriptionField=DESCRIPTION\nStateFile=" + kStateFile + "\nStreetTypeFile=" +
         kStreetTypeFile + "\nStreetSuffixFile=" + kStreetSuffixFile + "\nUnitTypeFile=" + kFlatTypeFile +
         "\nLevelTypeFile=" + kLevelTypeFile + "\n";
    s += "\n[StreetTypeTranslation]\n";
    // The street type table holds the full word in CODE, so the spec links STREET to ST here. LANE
    // and WAY equal their abbreviations and are left out, which leaves 13 lines for 15 types. The
    // std::string makes != compare the texts rather than the pointers.
    for (const auto& [full, abbreviation] : kStreetTypes)
        if (std::string(full) != abbreviation) s += std::string(full) + "=" + abbreviation + "\n";
    return s;
}

}  // namespace

// Returns 0, or -1 with a reason in error when that is not null. The state list is checked before
// anything is written; a later failure leaves the files made so far in place.
int GenerateRawGnaf(const RawGnafGenOptions& options, RawGnafCounts* counts, std::string* error) {
    Rng rng(options.Seed);
    std::string dir = options.Directory.empty() ? "." : options.Directory;
    if (dir.back() != '/') dir += '/';

    // Holds pointers into kStates rather than copies, which lets the code below compare entries by
    // address. A state asked for twice still appears once, because the loop runs over kStates.
    std::vector<const StateSeed*> states;
    for (const StateSeed& s : kStates)
        if (options.States.empty() || std::find(options.States.begin(), options.States.end(), s.code) != options.States.end())
            states.push_back(&s);
    // One unknown code ends the run, even beside valid ones. Past this loop states holds at least
    // one entry, so totalWeight cannot be zero.
    for (const std::string& wanted : options.States)
        if (std::none_of(std::begin(kStates), std::end(kStates), [&](const StateSeed& s) { return wanted == s.code; })) {
            if (error) *error = "unknown state " + wanted;
            return -1;
        }
    std::vector<std::string> listed;
    for (const StateSeed* s : states) listed.push_back(s->code);
    if (options.Bad) {
        // A state the "Gnaf.ini" spec file names but the release lacks.
        const StateSeed* missing = nullptr;
        // Takes the first state in table order that was not chosen: with ACT and NSW chosen it is
        // VIC. When all eight are chosen, OT is listed, for which no folder is made.
        for (const StateSeed& s : kStates)
            if (!missing && std::find(states.begin(), states.end(), &s) == states.end()) missing = &s;
        listed.push_back(missing ? missing->code : "OT");
    }
    int totalWeight = 0;
    for (const StateSeed* s : states) totalWeight += s->weight;

    // geocodePid and pointPid run on across the states, so their ids do not repeat between
    // folders. pointPid serves both locality and street points.
    long written = 0, streetCount = 0, localityCount = 0, geocodePid = 10000001, pointPid = 5001;
    for (size_t si = 0; si < states.size(); ++si) {
        const StateSeed& state = *states[si];
        const std::string code = state.code;
        std::string sdir = dir + code + "/";
        if (!MakeDirectory(sdir.c_str())) {
            if (error) *error = sdir + ": cannot be made";
            return -1;
        }
        // Division rounds down, so the last state takes what is left and the total is exact. For
        // 1000 addresses over all eight states, ACT gets 1000 * 2 / 98 = 20, NSW 306, and NT the
        // remaining 12 rather than 10. Dividing before multiplying would turn small shares into
        // zero.
        long addresses = si + 1 == states.size() ? options.Addresses - written
                                                 : options.Addresses * state.weight / totalWeight;
        written += addresses;

        // Localities and their streets.
        std::vector<Locality> localities;
        // Street numbers start between 100 and 999 in each state and only grow, so no two streets
        // of a state share a pid; the state code in front separates the states.
        long streetNumber = 100 + rng.Below(900);
        for (const LocalitySeed& seed : state.localities) {
            Locality l{"loc" + Hex12(rng), seed.name, seed.postcode, seed.latitude, seed.longitude, {}};
            std::set<std::string> used;
            // Six to fifteen tries. Repeats are dropped, so fewer streets may result, but the
            // first try always adds one.
            int count = 6 + static_cast<int>(rng.Below(10));
            for (int k = 0; k < count; ++k) {
                Street st;
                st.name = kStreetNames[rng.Below(std::size(kStreetNames))];
                st.type = kStreetTypes[rng.Below(std::size(kStreetTypes))].first;
                if (rng.Chance(60)) st.suffix = kSuffixes[rng.Below(std::size(kSuffixes))].first;
                // The set is new for each locality, so the same street may exist in two
                // localities. A repeat is dropped before it takes a number.
                if (!used.insert(st.name + "/" + st.type + "/" + st.suffix).second) continue;
                st.pid = code + std::to_string(streetNumber += 1 + rng.Below(40));
                // Below(2001) - 1000 runs from -1000 to 1000, so a street lies within 0.01 degrees
                // of its locality's centre.
                st.latitude = seed.latitude + (rng.Below(2001) - 1000) * 1e-5;
                st.longitude = seed.longitude + (rng.Below(2001) - 1000) * 1e-5;
                l.streets.push_back(st);
            }
            streetCount += static_cast<long>(l.streets.size());
            localities.push_back(l);
        }
        localityCount += static_cast<long>(localities.size());

        // A GenWriter cannot be copied, so the table list below holds pointers to these. They live
        // for one state, and on an early return their destructors close whichever are open.
        GenWriter address, street, locality, geocode, alias, localityPoint, streetPoint, neighbour, types, suffixes,
            flats, levels, stateTable;
        struct Table {
            GenWriter* writer;
            const char* file;
            std::string header;
        } tables[] = {{&address, kGnafAddressFile, Header(kAddressColumns)},
                      {&street, kGnafStreetFile, Header(kStreetColumns)},
                      {&locality, kGnafLocalityFile, Header(kLocalityColumns)},
                      {&geocode, kGnafGeocodeFile, Header(kGeocodeColumns)},
                      {&alias, kGnafAliasFile, Header(kAliasColumns)},
                      {&localityPoint, kGnafLocalityPointFile, Header(kLocalityPointColumns)},
                      {&streetPoint, kGnafStreetPointFile, Header(kStreetPointColumns)},
                      {&neighbour, kGnafNeighbourFile, Header(kNeighbourColumns)},
                      {&types, kStreetTypeFile, Header(kCodeColumns)},
                      {&suffixes, kStreetSuffixFile, Header(kCodeColumns)},
                      {&flats, kFlatTypeFile, Header(kCodeColumns)},
                      {&levels, kLevelTypeFile, Header(kCodeColumns)},
                      {&stateTable, kStateFile, Header(kCodeColumns)}};
        // Put needs an open file, so all are opened before the first row is put.
        for (Table& t : tables) {
            if (!t.writer->Open(sdir + t.file, error)) return -1;
            t.writer->Put(t.header);
        }
        // CODE gets the full word here, as in the street rows, and NAME the abbreviation:
        // STREET|ST|STREET. The next three loops put the short code first, as in N|NORTH|NORTH.
        for (const auto& [full, abbreviation] : kStreetTypes) types.Put(JoinPipe({full, abbreviation, full}) + "\n");
        for (const auto& [c, name] : kSuffixes) suffixes.Put(JoinPipe({c, name, name}) + "\n");
        for (const auto& [c, name] : kFlatTypes) flats.Put(JoinPipe({c, name, name}) + "\n");
        for (const auto& [c, name] : kLevelTypes) levels.Put(JoinPipe({c, name, name}) + "\n");
        stateTable.Put(JoinPipe({code, state.name, state.name}) + "\n");

        for (size_t li = 0; li < localities.size(); ++li) {
            const Locality& l = localities[li];
            std::string line = JoinPipe({l.pid, "2016-08-12", "", l.name, Code4(l.postcode), "G", code,
                                         std::to_string(300 + li), "5"});
            // A locality line cut short.
            if (options.Bad && si == 0 && li == 1) line = line.substr(0, line.find('|', line.find('|') + 1));
            // With Bad, the second locality of the first state keeps only its pid and date, ending
            // before the second |. Other tables still refer to that pid.
            locality.Put(line + "\n");
            localityPoint.Put(JoinPipe({std::to_string(pointPid++), "2016-08-12", "", l.pid, "",
                                        Coordinate(l.longitude), Coordinate(l.latitude)}) +
                              "\n");
            // Every third locality, starting with the first, gets an alias with the same postcode:
            // twelve localities give four aliases, numbered 900, 903, 906 and 909 after the state
            // code.
            if (li % 3 == 0)
                alias.Put(JoinPipe({code + std::to_string(900 + li), "2016-08-12", "", l.pid, l.name + " NORTH",
                                    Code4(l.postcode), "SR", code}) +
                          "\n");
            // Neighbours are simply the next in the list and are written in both directions, so n
            // localities give 2 * (n - 1) rows. Two ids per step keep them apart: 700000 and
            // 700001 for the first pair, 700002 and 700003 for the second.
            if (li + 1 < localities.size()) {
                const Locality& next = localities[li + 1];
                neighbour.Put(JoinPipe({std::to_string(700000 + 2 * li), "2016-08-12", "", l.pid, next.pid}) + "\n");
                neighbour.Put(JoinPipe({std::to_string(700001 + 2 * li), "2016-08-12", "", next.pid, l.pid}) + "\n");
            }
            for (const Street& st : l.streets) {
                street.Put(JoinPipe({st.pid, "2016-08-12", "", "C", st.name, st.type, st.suffix, l.pid, "", "", "4"}) +
                           "\n");
                streetPoint.Put(JoinPipe({std::to_string(pointPid++), "2016-08-12", "", st.pid, "", "",
                                          Coordinate(st.longitude), Coordinate(st.latitude), l.pid}) +
                                "\n");
            }
        }

        // Addresses; their geocodes in another order than the addresses.
        std::vector<std::string> geocodes;
        geocodes.reserve(static_cast<size_t>(addresses));
        std::string kept;
        // Each address has its own block of three numbers, so pids rise without repeats: address 0
        // gets 0 to 2 above the base, address 1 gets 3 to 5. The state code in the pid keeps
        // states apart even if one outgrew its ten million.
        const long base = 710000000 + 10000000 * static_cast<long>(si);
        for (long i = 0; i < addresses; ++i) {
            const Locality& l = localities[static_cast<size_t>(rng.Below(static_cast<long>(localities.size())))];
            const Street& st = l.streets[static_cast<size_t>(rng.Below(static_cast<long>(l.streets.size())))];
            // Starts with 35 empty texts; a column not set below comes out as nothing between two
            // pipes.
            std::vector<std::string> f(ADDRESS_COLUMNS);
            f[ADDRESS_DETAIL_PID] = "GA" + code + std::to_string(base + i * 3 + rng.Below(3));
            f[DATE_CREATED] = "2004-04-29";
            f[DATE_LAST_MODIFIED] = "2021-07-07";
            f[STREET_LOCALITY_PID] = st.pid;
            f[LOCALITY_PID] = l.pid;
            f[ALIAS_PRINCIPAL] = "P";
            f[POSTCODE] = Code4(l.postcode);
            f[CONFIDENCE] = std::to_string(rng.Below(3));
            f[ADDRESS_SITE_PID] = std::to_string(400000000 + i);
            f[LEVEL_GEOCODED_CODE] = "7";
            if (rng.Chance(20)) {
                f[LOT_NUMBER] = std::to_string(1 + rng.Below(900));
            } else {
                long number = 1 + rng.Below(400);
                f[NUMBER_FIRST] = std::to_string(number);
                if (rng.Chance(50)) f[NUMBER_FIRST_SUFFIX] = rng.Chance(500) ? "A" : "B";
                // The range end is 2 to 9 above the first number, so 12 may run to 14 or 21 but
                // not to 13.
                if (rng.Chance(80)) f[NUMBER_LAST] = std::to_string(number + 2 + rng.Below(8));
            }
            if (rng.Chance(150)) {
                const auto& flat = kFlatTypes[rng.Below(std::size(kFlatTypes))];
                f[FLAT_TYPE_CODE] = flat.first;
                f[FLAT_NUMBER] = std::to_string(1 + rng.Below(40));
                if (rng.Chance(100)) f[FLAT_NUMBER_SUFFIX] = "A";
            }
            if (rng.Chance(50)) {
                f[LEVEL_TYPE_CODE] = kLevelTypes[rng.Below(std::size(kLevelTypes))].first;
                f[LEVEL_NUMBER] = std::to_string(1 + rng.Below(20));
            }
            if (rng.Chance(30)) f[BUILDING_NAME] = kBuildings[rng.Below(std::size(kBuildings))];
            // Must follow the flat draw: an address with a flat type is marked S, one without P.
            f[PRIMARY_SECONDARY] = f[FLAT_TYPE_CODE].empty() ? "P" : "S";
            // The point lies within 0.0002 degrees of the street's. Values in braces are evaluated
            // left to right, so longitude is drawn before latitude. The row is built before the
            // changes for Bad, which leave the address pid as it is.
            geocodes.push_back(JoinPipe({std::to_string(geocodePid++), "2016-08-12", "", f[ADDRESS_DETAIL_PID],
                                         "PC", Coordinate(st.longitude + (rng.Below(401) - 200) * 1e-6),
                                         Coordinate(st.latitude + (rng.Below(401) - 200) * 1e-6)}));
            // With 1000 addresses in the first state, counted from 0, number 333 gets a
            // description of 99,800 bytes, 500 a street pid that no street has, and 200 is
            // remembered to be written again. The copy is taken last, so for tiny counts, where
            // the positions coincide, it includes the other changes.
            if (options.Bad && si == 0) {
                if (i == addresses / 3) f[LOCATION_DESCRIPTION] = std::string(100000 - 200, 'X');
                if (i == addresses / 2) f[STREET_LOCALITY_PID] = code + "9999999";
                if (i == addresses / 5) kept = JoinPipe(f);
            }
            address.Put(JoinPipe(f) + "\n");
            // The repeat follows the address at two thirds, 666 of 1000, far from the row it
            // copies. It has no second geocode row.
            if (options.Bad && si == 0 && i == 2 * addresses / 3 && !kept.empty()) address.Put(kept + "\n");
        }
        // Swaps each place, from the end down, with a random place at or before it, which keeps
        // every row exactly once. With fewer than two rows nothing is drawn. The standard leaves
        // open how std::shuffle uses its generator, so putting it here could make the order depend
        // on the library.
        for (size_t i = geocodes.size(); i > 1; --i)
            std::swap(geocodes[i - 1], geocodes[static_cast<size_t>(rng.Below(static_cast<long>(i)))]);
        for (const std::string& g : geocodes) geocode.Put(g + "\n");
        // Put reports nothing, so a write error shows up only here. The destructor would close the
        // files too, but without a result.
        for (Table& t : tables)
            if (!t.writer->Close(error)) return -1;
    }

    GenWriter spec;
    // The spec goes in the top folder and comes last, so a run that failed in a state does not
    // write one.
    if (!spec.Open(dir + kGnafSpecFile, error)) return -1;
    spec.Put(SpecText(listed));
    if (!spec.Close(error)) return -1;
    if (counts) {
        // The requested number, which the state shares add up to; the repeated row of Bad is not
        // in it.
        counts->Addresses = options.Addresses;
        counts->Streets = streetCount;
        counts->Localities = localityCount;
    }
    return 0;
}
