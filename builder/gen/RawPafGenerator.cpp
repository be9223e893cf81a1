/*
 * Builds a made-up fixed-column address release in memory and then writes it as eight linked
 * files. Generator makes the localities first, derives synonyms and borders from them, and then
 * fills one locality after another with groups (a street or a postal type) and the points in each.
 * Points refer to their group by id and groups to their locality. Finished lines wait in vectors
 * until Run opens the files; Line lays out the columns and Output buffers the bytes. A single Rng
 * feeds the draws, so the order of the steps is part of the result.
 */
#include "builder/gen/RawPafGenerator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "builder/gen/SeededRandom.h"

namespace {

// ---- Reference data ------------------------------------------------------------

struct BaseLocality {
    const char* name;
    int postcode;
    // Must be spelled as PostcodeState returns it and as MakeBorders lists it, or shifted
    // postcodes are refused and the locality gets no neighbours.
    const char* state;
};

// MakeLocalities walks this table from top to bottom and starts again with changed names. The
// first row, SYDNEY, becomes the first locality and so receives the showcase street.
const BaseLocality kBaseLocalities[] = {
    {"SYDNEY", 2000, "NSW"}, {"PARRAMATTA", 2150, "NSW"}, {"ABBOTSFORD", 2046, "NSW"}, {"BONDI", 2026, "NSW"},
    {"MANLY", 2095, "NSW"}, {"CHATSWOOD", 2067, "NSW"}, {"HORNSBY", 2077, "NSW"}, {"PENRITH", 2750, "NSW"},
    {"LIVERPOOL", 2170, "NSW"}, {"BLACKTOWN", 2148, "NSW"}, {"NEWCASTLE", 2300, "NSW"}, {"WOLLONGONG", 2500, "NSW"},
    {"GOSFORD", 2250, "NSW"}, {"BATHURST", 2795, "NSW"}, {"ORANGE", 2800, "NSW"}, {"DUBBO", 2830, "NSW"},
    {"TAMWORTH", 2340, "NSW"}, {"ARMIDALE", 2350, "NSW"}, {"LISMORE", 2480, "NSW"}, {"COFFS HARBOUR", 2450, "NSW"},
    {"PORT MACQUARIE", 2444, "NSW"}, {"WAGGA WAGGA", 2650, "NSW"}, {"ALBURY", 2640, "NSW"}, {"GOULBURN", 2580, "NSW"},
    {"ST IVES", 2075, "NSW"}, {"MOUNT DRUITT", 2770, "NSW"}, {"POINT PIPER", 2027, "NSW"}, {"O'CONNELL", 2795, "NSW"},
    {"MELBOURNE", 3000, "VIC"}, {"ABBOTSFORD", 3067, "VIC"}, {"RICHMOND", 3121, "VIC"}, {"ST KILDA", 3182, "VIC"},
    {"BRIGHTON", 3186, "VIC"}, {"MOUNT WAVERLEY", 3149, "VIC"}, {"GEELONG", 3220, "VIC"}, {"BALLARAT", 3350, "VIC"},
    {"BENDIGO", 3550, "VIC"}, {"SHEPPARTON", 3630, "VIC"}, {"MILDURA", 3500, "VIC"}, {"WARRNAMBOOL", 3280, "VIC"},
    {"TRARALGON", 3844, "VIC"}, {"FRANKSTON", 3199, "VIC"}, {"DANDENONG", 3175, "VIC"}, {"PORT MELBOURNE", 3207, "VIC"},
    {"POINT COOK", 3030, "VIC"}, {"CARLTON", 3053, "VIC"}, {"FITZROY", 3065, "VIC"}, {"COLLINGWOOD", 3066, "VIC"},
    {"HAWTHORN", 3122, "VIC"}, {"KEW", 3101, "VIC"}, {"BOX HILL", 3128, "VIC"}, {"FOOTSCRAY", 3011, "VIC"},
    {"SUNSHINE", 3020, "VIC"}, {"WODONGA", 3690, "VIC"}, {"MOUNT ELIZA", 3930, "VIC"}, {"BRISBANE", 4000, "QLD"},
    {"FORTITUDE VALLEY", 4006, "QLD"}, {"SOUTH BRISBANE", 4101, "QLD"}, {"TOOWOOMBA", 4350, "QLD"},
    {"IPSWICH", 4305, "QLD"}, {"CAIRNS", 4870, "QLD"}, {"TOWNSVILLE", 4810, "QLD"}, {"MACKAY", 4740, "QLD"},
    {"ROCKHAMPTON", 4700, "QLD"}, {"BUNDABERG", 4670, "QLD"}, {"GLADSTONE", 4680, "QLD"}, {"MOUNT ISA", 4825, "QLD"},
    {"SOUTHPORT", 4215, "QLD"}, {"SURFERS PARADISE", 4217, "QLD"}, {"NOOSA HEADS", 4567, "QLD"},
    {"MAROOCHYDORE", 4558, "QLD"}, {"CALOUNDRA", 4551, "QLD"}, {"HERVEY BAY", 4655, "QLD"}, {"GYMPIE", 4570, "QLD"},
    {"WARWICK", 4370, "QLD"}, {"REDCLIFFE", 4020, "QLD"}, {"CLEVELAND", 4163, "QLD"}, {"BEENLEIGH", 4207, "QLD"},
    {"MOUNT GRAVATT", 4122, "QLD"}, {"ADELAIDE", 5000, "SA"}, {"NORTH ADELAIDE", 5006, "SA"}, {"GLENELG", 5045, "SA"},
    {"PORT ADELAIDE", 5015, "SA"}, {"MOUNT GAMBIER", 5290, "SA"}, {"WHYALLA", 5600, "SA"}, {"PORT AUGUSTA", 5700, "SA"},
    {"PORT PIRIE", 5540, "SA"}, {"MURRAY BRIDGE", 5253, "SA"}, {"VICTOR HARBOR", 5211, "SA"}, {"GAWLER", 5118, "SA"},
    {"MOUNT BARKER", 5251, "SA"}, {"NOARLUNGA CENTRE", 5168, "SA"}, {"ELIZABETH", 5112, "SA"},
    {"SALISBURY", 5108, "SA"}, {"PROSPECT", 5082, "SA"}, {"UNLEY", 5061, "SA"}, {"NORWOOD", 5067, "SA"},
    {"BURNSIDE", 5066, "SA"}, {"MARION", 5043, "SA"}, {"PERTH", 6000, "WA"}, {"FREMANTLE", 6160, "WA"},
    {"JOONDALUP", 6027, "WA"}, {"MANDURAH", 6210, "WA"}, {"BUNBURY", 6230, "WA"}, {"GERALDTON", 6530, "WA"},
    {"KALGOORLIE", 6430, "WA"}, {"ALBANY", 6330, "WA"}, {"BROOME", 6725, "WA"}, {"KARRATHA", 6714, "WA"},
    {"PORT HEDLAND", 6721, "WA"}, {"ROCKINGHAM", 6168, "WA"}, {"ARMADALE", 6112, "WA"}, {"MIDLAND", 6056, "WA"},
    {"SCARBOROUGH", 6019, "WA"}, {"COTTESLOE", 6011, "WA"}, {"SUBIACO", 6008, "WA"}, {"NEDLANDS", 6009, "WA"},
    {"BUSSELTON", 6280, "WA"}, {"ESPERANCE", 6450, "WA"}, {"MOUNT LAWLEY", 6050, "WA"}, {"HOBART", 7000, "TAS"},
    {"SANDY BAY", 7005, "TAS"}, {"LAUNCESTON", 7250, "TAS"}, {"DEVONPORT", 7310, "TAS"}, {"BURNIE", 7320, "TAS"},
    {"KINGSTON", 7050, "TAS"}, {"GLENORCHY", 7010, "TAS"}, {"ULVERSTONE", 7315, "TAS"}, {"NEW NORFOLK", 7140, "TAS"},
    {"GEORGE TOWN", 7253, "TAS"}, {"SMITHTON", 7330, "TAS"}, {"QUEENSTOWN", 7467, "TAS"}, {"ST HELENS", 7216, "TAS"},
    {"MOUNT NELSON", 7007, "TAS"}, {"BELLERIVE", 7018, "TAS"}, {"DARWIN", 800, "NT"}, {"PALMERSTON", 830, "NT"},
    {"ALICE SPRINGS", 870, "NT"}, {"KATHERINE", 850, "NT"}, {"TENNANT CREEK", 860, "NT"}, {"NHULUNBUY", 880, "NT"},
    {"CASUARINA", 810, "NT"}, {"STUART PARK", 820, "NT"}, {"NIGHTCLIFF", 810, "NT"}, {"JABIRU", 886, "NT"},
    {"CANBERRA", 2600, "ACT"}, {"BELCONNEN", 2617, "ACT"}, {"WODEN", 2606, "ACT"}, {"TUGGERANONG", 2900, "ACT"},
    {"GUNGAHLIN", 2912, "ACT"}, {"BRADDON", 2612, "ACT"}, {"KINGSTON", 2604, "ACT"}, {"MANUKA", 2603, "ACT"},
    {"DICKSON", 2602, "ACT"}, {"PHILLIP", 2606, "ACT"}, {"FYSHWICK", 2609, "ACT"}, {"O'CONNOR", 2602, "ACT"},
};

// With the 8 prefixes below, these 20 endings give 9 x 21 = 189 forms of each base name, the plain
// one included.
const char* const kNameSuffixes[] = {"EAST",  "WEST",   "NORTH",   "SOUTH", "HEIGHTS", "PARK",     "VALE",
                                     "HILLS", "BEACH",  "CREEK",   "GARDENS", "DOWNS", "RIDGE",    "VALLEY",
                                     "PLAINS", "JUNCTION", "BAY", "POINT",   "FLAT",  "RISE"};
const char* const kNamePrefixes[] = {"NORTH", "SOUTH", "EAST", "WEST", "MOUNT", "UPPER", "LOWER", "PORT"};
const char* const kDirections[] = {"NORTH", "SOUTH", "EAST", "WEST"};

struct Code {
    const char* type;
    const char* full;
    const char* code;
    bool v;
};

// The short street, suffix, unit, level and postal codes drawn below all have a row here. Two
// street rows are not flagged: BVDE, and AV as a second code for AVENUE; the generator draws
// neither.
const Code kCodes[] = {
    {"STA", "AUSTRALIAN ANTARCTIC TERRITORY", "AAT", true}, {"STA", "AUSTRALIAN CAPITAL TERRITORY", "ACT", true},
    {"STA", "NEW SOUTH WALES", "NSW", true}, {"STA", "NORTHERN TERRITORY", "NT", true},
    {"STA", "QUEENSLAND", "QLD", true}, {"STA", "SOUTH AUSTRALIA", "SA", true}, {"STA", "TASMANIA", "TAS", true},
    {"STA", "VICTORIA", "VIC", true}, {"STA", "WESTERN AUSTRALIA", "WA", true},
    {"STT", "STREET", "ST", true}, {"STT", "ROAD", "RD", true}, {"STT", "AVENUE", "AVE", true},
    {"STT", "CRESCENT", "CRES", true}, {"STT", "COURT", "CT", true}, {"STT", "DRIVE", "DR", true},
    {"STT", "PLACE", "PL", true}, {"STT", "CLOSE", "CL", true}, {"STT", "PARADE", "PDE", true},
    {"STT", "TERRACE", "TCE", true}, {"STT", "LANE", "LANE", true}, {"STT", "WAY", "WAY", true},
    {"STT", "HIGHWAY", "HWY", true}, {"STT", "GROVE", "GR", true}, {"STT", "BOULEVARD", "BVD", true},
    {"STT", "CIRCUIT", "CCT", true}, {"STT", "ESPLANADE", "ESP", true}, {"STT", "SQUARE", "SQ", true},
    {"STT", "CIRCLE", "CIR", true}, {"STT", "PARKWAY", "PKWY", true}, {"STT", "RISE", "RISE", true},
    {"STT", "ROW", "ROW", true}, {"STT", "WALK", "WALK", true}, {"STT", "MALL", "MALL", true},
    {"STT", "TRACK", "TRK", true}, {"STT", "LOOP", "LOOP", true}, {"STT", "VIEW", "VIEW", true},
    {"STT", "CHASE", "CH", true}, {"STT", "GLEN", "GLEN", true}, {"STT", "MEWS", "MEWS", true},
    {"STT", "BOULEVARDE", "BVDE", false}, {"STT", "AVENUE", "AV", false},
    {"STS", "CENTRAL", "CN", true}, {"STS", "EAST", "E", true}, {"STS", "EXTENSION", "EX", true},
    {"STS", "LOWER", "LR", true}, {"STS", "NORTH", "N", true}, {"STS", "NORTH EAST", "NE", true},
    {"STS", "NORTH WEST", "NW", true}, {"STS", "SOUTH", "S", true}, {"STS", "SOUTH EAST", "SE", true},
    {"STS", "SOUTH WEST", "SW", true}, {"STS", "UPPER", "UP", true}, {"STS", "WEST", "W", true},
    {"PDT", "CARE OF POST OFFICE", "CARE PO", true}, {"PDT", "COMMUNITY MAIL AGENT", "CMA", true},
    {"PDT", "COMMUNITY MAIL BAG", "CMB", true}, {"PDT", "COMMUNITY POSTAL AGENT", "CPA", true},
    {"PDT", "GENERAL POST OFFICE BOX", "GPO BOX", true}, {"PDT", "LOCKED BAG", "LOCKED BAG", true},
    {"PDT", "MAIL SERVICE", "MS", true}, {"PDT", "POST OFFICE BOX", "PO BOX", true},
    {"PDT", "PRIVATE BAG", "PRIVATE BAG", true}, {"PDT", "ROADSIDE MAIL BAG", "RMB", true},
    {"PDT", "ROADSIDE MAIL SERVICE", "RMS", true}, {"PDT", "ROADSIDE DELIVERY", "RSD", true},
    {"FUT", "APARTMENT", "APT", true}, {"FUT", "FLAT", "F", true}, {"FUT", "FACTORY", "FY", true},
    {"FUT", "OFFICE", "OFF", true}, {"FUT", "ROOM", "RM", true}, {"FUT", "SUITE", "SE", true},
    {"FUT", "SHOP", "SHOP", true}, {"FUT", "UNIT", "U", true}, {"FUT", "VILLA", "VLLA", true},
    {"FUT", "WAREHOUSE", "WE", true}, {"FUT", "KIOSK", "KSK", true}, {"FUT", "STALL", "SL", true},
    {"FUT", "STUDIO", "STU", true}, {"FUT", "TOWNHOUSE", "TNHS", true},
    {"FLT", "BASEMENT", "B", true}, {"FLT", "FLOOR", "FL", true}, {"FLT", "GROUND FLOOR", "G", true},
    {"FLT", "LEVEL", "L", true}, {"FLT", "LOWER GROUND FLOOR", "LG", true}, {"FLT", "MEZZANINE", "M", true},
    {"FLT", "UPPER GROUND FLOOR", "UG", true},
};

const std::vector<std::string> kStreetTypes = {"ST",  "RD",  "AVE", "CRES", "CT",  "DR",   "PL",   "CL",
                                               "PDE", "TCE", "LANE", "WAY", "HWY", "GR",   "BVD",  "CCT",
                                               "ESP", "SQ",  "CIR", "PKWY", "RISE", "ROW", "WALK", "MALL",
                                               "TRK", "LOOP", "VIEW", "CH", "GLEN", "MEWS"};
const std::vector<std::string> kStreetSuffixes = {"N", "S", "E", "W", "NE", "NW", "SE", "SW", "EX", "UP", "LR", "CN"};
const std::vector<std::string> kOtherFlatTypes = {"APT", "F", "FY", "OFF", "RM", "VLLA", "WE", "KSK", "SL", "STU", "TNHS"};
const std::vector<std::string> kLevelTypes = {"B", "LG", "G", "UG", "M", "L", "FL"};
const std::vector<std::string> kPostalTypes = {"PO BOX", "GPO BOX", "LOCKED BAG", "CMB", "RMB",
                                               "CARE PO", "PRIVATE BAG", "CMA", "RSD", "MS"};

// MakeStreets insists on unused names for the first 40 streets of a locality, so a list shorter
// than 40 would leave its loop without an exit.
const std::vector<std::string> kStreetNames = {
    "GEORGE", "KING", "QUEEN", "VICTORIA", "ELIZABETH", "WILLIAM", "CHURCH", "HIGH", "MAIN", "STATION",
    "RAILWAY", "BRIDGE", "PARK", "HILL", "SMITH", "JOHN", "CHARLES", "EDWARD", "ALBERT", "PRINCES",
    "MARKET", "COLLINS", "BOURKE", "FLINDERS", "SWANSTON", "PITT", "CASTLEREAGH", "OXFORD", "CROWN", "JAMES",
    "MARY", "ANN", "ADELAIDE", "MURRAY", "DARLING", "HUNTER", "MACQUARIE", "LACHLAN", "BANKS", "COOK",
    "PHILLIP", "BLIGH", "HOBART", "WATTLE", "BANKSIA", "ACACIA", "JACARANDA", "MYRTLE", "ROSE", "ORCHID",
    "WARATAH", "BOTTLEBRUSH", "GUM TREE", "OCEAN", "BEACH", "RIVER", "LAKE", "FOREST", "VALLEY", "RIDGE",
    "SUNSET", "SUNRISE", "GOLF LINKS", "ST JOHNS", "O'CONNELL", "MC DONALD", "ANZAC", "FEDERATION", "JUBILEE",
    "CORONATION", "WELLINGTON", "NELSON", "NAPIER", "WATERLOO", "TRAFALGAR", "CARRINGTON", "GLADSTONE", "PEEL",
    "EAGLE", "FALCON", "KESTREL", "MAGPIE", "KOOKABURRA", "WOMBAT", "KOALA", "WALLABY", "EMU", "PLATYPUS",
    "ECHIDNA", "MOUNT PLEASANT", "GREEN HILLS", "SPRINGFIELD", "FAIRVIEW", "BELLEVUE", "GRANDVIEW", "HARBOUR",
    "PIER", "WHARF", "JETTY", "MILL", "QUARRY", "DAIRY", "ORCHARD", "VINEYARD", "SCHOOL", "HOSPITAL",
    "CEMETERY", "RACECOURSE", "SHOWGROUND", "TELEGRAPH", "POST OFFICE", "BOUNDARY", "OLD NORTHERN", "GREAT WESTERN"};
const std::vector<std::string> kBuildingWords = {"HOUSE", "TOWER", "CENTRE", "PLAZA", "COURT", "CHAMBERS",
                                                 "ARCADE", "APARTMENTS", "BUILDING", "LODGE"};
const std::vector<std::string> kBuildingSecond = {"BLOCK A", "BLOCK B", "EAST WING", "WEST WING", "STAGE 2",
                                                  "RETIREMENT VILLAGE"};

// State of a postcode as the ranges of Australia Post give it.
const char* PostcodeState(int p) {
    // The ACT ranges come first because 2600 to 2618 lies inside the wide NSW range: 2605 gives
    // ACT and 2619 gives NSW.
    if ((p >= 200 && p <= 299) || (p >= 2600 && p <= 2618) || (p >= 2900 && p <= 2999)) return "ACT";
    if (p >= 800 && p <= 999) return "NT";
    if (p >= 1000 && p <= 2899) return "NSW";
    if ((p >= 3000 && p <= 3999) || (p >= 8000 && p <= 8999)) return "VIC";
    if ((p >= 4000 && p <= 4999) || (p >= 9000 && p <= 9999)) return "QLD";
    if (p >= 5000 && p <= 5999) return "SA";
    if (p >= 6000 && p <= 6999) return "WA";
    if (p >= 7000 && p <= 7999) return "TAS";
    // Gaps such as 300 to 799 belong to no state. The empty string matches no base locality, so
    // MakeLocalities refuses such a postcode.
    return "";
}

// ---- Records -------------------------------------------------------------------

struct Locality {
    long id;
    std::string name;
    int postcode;
    std::string state;
    long did;
};

struct Group {
    long id;
    long localityId;
    // Either street and type are filled or postalType is; the columns of the other kind stay
    // blank.
    std::string street, type, suffix, postalType;
    long did;
};

struct Point {
    // AddPoint assigns this, so a value set earlier is lost. It links the point to its line in the
    // building file.
    long dpid = 0;
    long groupId = 0;
    // In the fields from here on, 0 or an empty string means not given and prints as blanks, so a
    // real number 0 cannot be written.
    long number1 = 0;
    char suffix1 = 0;
    long number2 = 0;
    char suffix2 = 0;
    std::string flatType, flatNumber, level, levelNumber, lot;
    long postalNumber = 0;
    std::string prefix, suffix;
    char primary = 0;
    // Not part of the point line: Run writes the names to a file of their own, under the dpid.
    std::string building1, building2;
};

// ---- Fixed-column lines ----------------------------------------------------------

class Line {
  public:
    // A line starts with one letter for its record kind; the calls that follow add columns from
    // left to right, so their order is the file layout.
    explicit Line(char code) { s.assign(1, code); }
    // Fills the width exactly, whatever the input: U in 7 columns gets six blanks, and a text that
    // is too long loses its end. Without this the columns after it would move.
    Line& Text(const std::string& t, size_t width) {
        s.append(t, 0, std::min(width, t.size()));
        if (t.size() < width) s.append(width - t.size(), ' ');
        return *this;
    }
    // Zero gives blanks, not a 0. A number with too many digits loses its last ones in Text, so
    // callers must keep it within the width.
    Line& Number(long n, size_t width) { return Text(n ? std::to_string(n) : std::string(), width); }
    // Four digits: Northern Territory postcodes keep their leading zero.
    Line& Postcode(int p) {
        char b[16];
        snprintf(b, sizeof b, "%04d", p);
        return Text(b, 12);
    }
    // Eight digits with leading zeros: 1001 becomes 00001001. An id of nine digits would lose its
    // last one, and two ids could then look alike.
    Line& Id(long n) {
        char b[16];
        snprintf(b, sizeof b, "%08ld", n);
        return Text(b, 8);
    }
    Line& Char(char c) {
        s += c ? c : ' ';
        return *this;
    }
    const std::string& Str() const { return s; }

  private:
    std::string s;
};

class Output {
  public:
    // Binary mode keeps a line feed as one byte on each platform, and a file already there is
    // emptied. On failure Run takes the reason from errno.
    bool Open(const std::string& path) {
        sPath = path;
        pFile = fopen(path.c_str(), "wb");
        return pFile != nullptr;
    }
    // Collects lines and writes them out once the buffer passes 1 MiB. A failed write is not
    // reported here; Close tells it.
    void Add(const std::string& line) {
        sBuffer += line;
        sBuffer += '\n';
        ++iLines;
        if (sBuffer.size() > (1u << 20)) Flush();
    }
    // A line as it is, without its line feed (a damaged line).
    void AddRaw(const std::string& bytes) { sBuffer += bytes; }
    // The sole place where a write error surfaces, so skipping it would hide a full disk. fclose
    // is checked too, since it can be the call that fails when the last bytes leave the C library.
    // A file that was never opened also gives false.
    bool Close() {
        Flush();
        bool ok = pFile && !bFailed;
        if (pFile && fclose(pFile) != 0) ok = false;
        pFile = nullptr;
        return ok;
    }
    long Lines() const { return iLines; }
    const std::string& Path() const { return sPath; }
    // Runs after an early return. It closes the file but does not flush sBuffer, so lines still
    // waiting there are dropped; after Close pFile is null and nothing happens.
    ~Output() {
        if (pFile) fclose(pFile);
    }

  private:
    void Flush() {
        if (pFile && !sBuffer.empty() && fwrite(sBuffer.data(), 1, sBuffer.size(), pFile) != sBuffer.size())
            bFailed = true;
        sBuffer.clear();
    }
    FILE* pFile = nullptr;
    std::string sBuffer;
    std::string sPath;
    long iLines = 0;
    bool bFailed = false;
};

std::string PointLine(const Point& p) {
    return Line('P')
        .Id(p.dpid)
        .Id(p.groupId)
        .Number(p.number1, 5)
        .Char(p.suffix1)
        .Number(p.number2, 5)
        .Char(p.suffix2)
        .Text(p.flatType, 7)
        .Text(p.flatNumber, 7)
        .Text(p.level, 2)
        .Text(p.levelNumber, 5)
        .Text(p.lot, 6)
        .Number(p.postalNumber, 5)
        .Text(p.prefix, 3)
        .Text(p.suffix, 3)
        .Char(p.primary)
        .Str();
}

// ---- The generator -------------------------------------------------------------

class Generator {
  public:
    // Keeps a reference to the options, not a copy, so the caller's object must outlive the
    // generator.
    Generator(const RawPafGenOptions& o) : opt(o), rng(o.Seed) {}
    int Run(RawPafCounts* counts, std::string* error);

  private:
    void MakeLocalities(long count);
    void MakeSynonyms(const Locality& l);
    void MakeBorders();
    void MakeStreets(const Locality& l, long budget);
    void MakeShowcase(const Locality& l);
    long MakeStreetPoints(const Group& g, long count);
    void MakePostalPoints(const Group& g, long count);
    Group NewGroup(long localityId);
    void AddPoint(Point p);
    void AddSynonym(const Locality& l, const std::string& name, char v);
    std::string BuildingName();
    int WriteSortPlans(std::string* error);

    const RawPafGenOptions& opt;
    Rng rng;
    // Complete once MakeLocalities returns; later steps hold references into it, so nothing may be
    // added after that.
    std::vector<Locality> vLocalities;
    std::vector<Group> vGroups;
    std::vector<std::string> vSynonymLines, vBorderLines, vAlternLines, vPointLines, vBuildingLines;
    std::vector<Point> vPending;  // points of the current group, shuffled before writing
    long iNextGroupId = 100000;  // group ids of six digits, locality ids of four or five
    long iNextGroupDid = 26000000;
    long iNextDpid = 30000000;
};

// Locality i takes base row i % bases and variant v = i / bases. Variant 0 is the plain name, 1
// adds the first ending (SYDNEY EAST), 21 the first prefix (NORTH SYDNEY) and 22 both (NORTH
// SYDNEY EAST).
void Generator::MakeLocalities(long count) {
    const long bases = static_cast<long>(sizeof kBaseLocalities / sizeof kBaseLocalities[0]);
    const long prefixes = static_cast<long>(sizeof kNamePrefixes / sizeof kNamePrefixes[0]);
    const long suffixes = static_cast<long>(sizeof kNameSuffixes / sizeof kNameSuffixes[0]);
    const long variants = (prefixes + 1) * (suffixes + 1);
    long id = 1000;
    std::set<std::pair<std::string, int>> seen;
    for (long i = 0; i < count; ++i) {
        const BaseLocality& b = kBaseLocalities[i % bases];
        long v = i / bases;
        // The +1 in both counts stands for no prefix and no ending, so p and s are 0 for none and
        // otherwise one more than the table index.
        long p = (v % variants) / (suffixes + 1), s = (v % variants) % (suffixes + 1);
        std::string name = b.name;
        if (p > 0) name = std::string(kNamePrefixes[p - 1]) + " " + name;
        if (s > 0) name += std::string(" ") + kNameSuffixes[s - 1];
        int postcode = b.postcode;
        if (v > 0) {
            // Moves the postcode a little with each variant, but stays in the state: BELCONNEN
            // 2617 in variant 3 would become 2620, which is NSW, so it keeps 2617.
            int candidate = b.postcode + static_cast<int>(v % 5) + static_cast<int>(v / variants);
            if (strcmp(PostcodeState(candidate), b.state) == 0) postcode = candidate;
        }
        // Beyond all variants the same names come back with new postcodes.
        while (!seen.insert({name, postcode}).second) ++postcode;
        id += rng.Between(1, 2);
        long did = i < 65536 ? 28000000 + i : 29000000 + i;
        vLocalities.push_back({id, name, postcode, b.state, did});
    }
}

// The line carries the state, id and postcode of the locality itself; just the name differs. Names
// longer than 46 characters are cut.
void Generator::AddSynonym(const Locality& l, const std::string& name, char v) {
    vSynonymLines.push_back(
        Line('S').Text(l.state, 3).Id(l.id).Text(name, 46).Postcode(l.postcode).Char(v).Str());
}

// The tests are independent, so one locality can get several synonyms: NORTH SYDNEY EAST gives
// SYDNEY EAST NORTH and EAST NORTH SYDNEY. A name that matches no test may end with none.
void Generator::MakeSynonyms(const Locality& l) {
    const std::string& n = l.name;
    // Callers pass the word with its blank, so PORT matches PORT ADELAIDE but not a name like
    // PORTLAND.
    auto startsWith = [&](const char* w) { return n.compare(0, strlen(w), w) == 0; };
    auto rest = [&](const char* w) { return n.substr(strlen(w)); };
    if (startsWith("MOUNT ")) AddSynonym(l, "MT " + rest("MOUNT "), 'V');
    if (startsWith("PORT ")) AddSynonym(l, "PT " + rest("PORT "), rng.Chance(500) ? 'V' : ' ');
    if (startsWith("POINT ")) AddSynonym(l, "PT " + rest("POINT "), 'V');
    if (startsWith("ST ")) {
        AddSynonym(l, "ST. " + rest("ST "), ' ');
        AddSynonym(l, "SAINT " + rest("ST "), 'V');
    }
    if (n.find('\'') != std::string::npos) {
        std::string plain = n;
        plain.erase(std::remove(plain.begin(), plain.end(), '\''), plain.end());
        AddSynonym(l, plain, 'V');
    }
    for (const char* d : kDirections) {
        std::string tail = std::string(" ") + d;
        std::string head = std::string(d) + " ";
        // Moves a direction from the end to the front: BONDI NORTH gives NORTH BONDI, and for
        // north and south also BONDI NTH or STH. The other branch does the reverse. The size check
        // makes sure that something is left of the name.
        if (n.size() > tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0) {
            std::string core = n.substr(0, n.size() - tail.size());
            AddSynonym(l, head + core, rng.Chance(500) ? 'V' : 'U');
            if (strcmp(d, "NORTH") == 0) AddSynonym(l, core + " NTH", ' ');
            if (strcmp(d, "SOUTH") == 0) AddSynonym(l, core + " STH", ' ');
        } else if (startsWith(head.c_str()) && n.size() > head.size()) {
            AddSynonym(l, n.substr(head.size()) + tail, 'V');
        }
    }
    if (rng.Chance(60)) {
        AddSynonym(l, n + " DC", 'V');
        AddSynonym(l, n + " DELIVERY CENTRE", ' ');
    }
    if (rng.Chance(40)) AddSynonym(l, "OLD " + n, 'V');
}

void Generator::MakeBorders() {
    // Neighbours among the localities of the same state, most listed both ways.
    std::vector<std::vector<size_t>> byState(9);
    static const char* const states[] = {"NSW", "VIC", "QLD", "SA", "WA", "TAS", "NT", "ACT", "AAT"};
    for (size_t i = 0; i < vLocalities.size(); ++i)
        for (size_t s = 0; s < 9; ++s)
            if (vLocalities[i].state == states[s]) byState[s].push_back(i);
    std::set<std::pair<size_t, size_t>> pairs;
    for (const auto& list : byState) {
        for (size_t k = 0; k < list.size(); ++k) {
            long n = rng.Between(1, 3);
            // Pairs each locality with up to three that follow it in its state. The bound shortens
            // this near the end of the list, where the last entry finds no one after it but can
            // still appear as the neighbour of those before.
            for (long j = 1; j <= n && k + static_cast<size_t>(j) < list.size(); ++j) {
                size_t a = list[k], b = list[k + static_cast<size_t>(j)];
                pairs.insert({a, b});
                if (rng.Chance(900)) pairs.insert({b, a});
            }
        }
    }
    for (const auto& [a, b] : pairs) {
        const Locality& la = vLocalities[a];
        const Locality& lb = vLocalities[b];
        vBorderLines.push_back(Line('B').Id(la.id).Id(lb.id).Text(lb.name, 46).Postcode(lb.postcode).Str());
    }
}

// Hands out the next ids but does not store the group: the caller fills in the street or postal
// type and then pushes a copy to vGroups, so fields set after the push would be lost.
Group Generator::NewGroup(long localityId) {
    Group g;
    iNextGroupId += rng.Between(1, 5);
    g.id = iNextGroupId;
    g.localityId = localityId;
    iNextGroupDid += rng.Between(1, 3);
    g.did = rng.Chance(5) ? 0 : iNextGroupDid;
    return g;
}

std::string Generator::BuildingName() {
    std::string name = rng.Pick(kStreetNames) + " " + rng.Pick(kBuildingWords);
    return name.substr(0, 30);
}

// Takes a copy, so callers may go on changing and reusing their point. Ids follow the order of
// these calls, while the order in the file comes from the shuffle in Run.
void Generator::AddPoint(Point p) {
    iNextDpid += rng.Between(1, 2);
    p.dpid = iNextDpid;
    vPending.push_back(std::move(p));
}

// Makes exactly count points for one street and returns that number; for 0 or less it makes none.
// The draw of kind splits 1000 values: below 60 a building, below 100 a point with a level, below
// 130 a lot, and the other 870 a house.
long Generator::MakeStreetPoints(const Group& g, long count) {
    long made = 0;
    long number = rng.Between(1, 3);
    while (made < count) {
        Point base;
        base.groupId = g.id;
        base.number1 = number;
        long kind = rng.Below(1000);
        // A building needs room for its primary point and three flats. With fewer than 4 left, a
        // draw below 60 falls through to the level branch.
        if (kind < 60 && count - made >= 4) {
            // A building: its primary point and the flats in it.
            Point primary = base;
            primary.primary = rng.Chance(300) ? 'R' : 'P';
            // Steps of two keep both ends of the range odd or both even: 12 can run to 14, 16 or
            // 18.
            if (rng.Chance(300)) primary.number2 = number + 2 * rng.Between(1, 3);
            if (rng.Chance(500)) primary.building1 = BuildingName();
            AddPoint(primary);
            ++made;
            long flats = std::min(count - made, rng.Between(2, 8));
            const std::string type = rng.Chance(700) ? "U" : (rng.Chance(500) ? "SE" : rng.Pick(kOtherFlatTypes));
            for (long f = 1; f <= flats; ++f) {
                Point flat = base;
                flat.flatType = type;
                flat.flatNumber = std::to_string(f);
                if (rng.Chance(30)) flat.flatNumber += 'A';
                // Replaces the number set above, with its letter if it had one. The flats count to
                // 8 at most, so these values do not clash with the plain ones.
                if (rng.Chance(20)) flat.flatNumber = std::to_string(rng.Between(255, 999));
                if (rng.Chance(100)) {
                    flat.level = rng.Pick(kLevelTypes);
                    if (flat.level == "L" || flat.level == "FL") flat.levelNumber = std::to_string(rng.Between(1, 30));
                }
                AddPoint(flat);
                ++made;
            }
        } else if (kind < 100) {
            Point p = base;
            p.level = rng.Pick(kLevelTypes);
            if (p.level == "L" || p.level == "FL" || rng.Chance(200)) p.levelNumber = std::to_string(rng.Between(1, 40));
            if (rng.Chance(600)) {
                p.flatType = "SHOP";
                p.flatNumber = std::to_string(rng.Between(1, 30));
            }
            AddPoint(p);
            ++made;
        } else if (kind < 130) {
            // Starts from an empty point, not from base, so a lot has no house number. The street
            // number still moves on afterwards.
            Point p;
            p.groupId = g.id;
            p.lot = std::to_string(rng.Between(1, 2000));
            if (rng.Chance(200)) p.lot += static_cast<char>('A' + rng.Below(4));
            AddPoint(p);
            ++made;
        } else {
            Point p = base;
            if (rng.Chance(50)) p.suffix1 = static_cast<char>('A' + rng.Below(3));
            if (rng.Chance(30)) {
                p.number2 = number + 2 * rng.Between(1, 4);
                if (rng.Chance(200)) p.suffix2 = 'A';
            }
            if (rng.Chance(30)) p.building1 = BuildingName();
            if (!p.building1.empty() && rng.Chance(200)) p.building2 = rng.Pick(kBuildingSecond);
            if (rng.Chance(40)) {
                p.flatType = rng.Chance(500) ? "SHOP" : "U";
                p.flatNumber = std::to_string(rng.Between(1, 20));
            }
            AddPoint(p);
            ++made;
        }
        number += rng.Between(1, 2);
    }
    return made;
}

void Generator::MakePostalPoints(const Group& g, long count) {
    long number = rng.Between(1, 20);
    for (long i = 0; i < count; ++i) {
        Point p;
        p.groupId = g.id;
        if (g.postalType == "CARE PO" && i == 0) {
            AddPoint(p);  // a bare point: the post office itself
            continue;
        }
        p.postalNumber = number;
        long kind = rng.Below(1000);
        // Of 1000 values, 40 give a suffix letter from A to F, 30 a prefix letter, 10 the suffix
        // AB and the other 920 a plain number.
        if (kind < 40)
            p.suffix = std::string(1, static_cast<char>('A' + rng.Below(6)));
        else if (kind < 70)
            p.prefix = std::string(1, static_cast<char>('A' + rng.Below(6)));
        else if (kind < 80)
            p.suffix = "AB";
        AddPoint(p);
        number += rng.Between(1, 40);
        // The column has five digits, so a larger number would be cut. After the wrap numbers may
        // repeat. The 60 points at most that MakeStreets asks for, in steps of up to 40, stay far
        // below this.
        if (number > 99999) number = rng.Between(1, 99);
    }
}

// Adds 64 fixed points, whatever the options say: 27 in one street and 37 in postal groups. A
// request for fewer points still gets these. It expects vPending to be empty and leaves its points
// there for Run to count.
void Generator::MakeShowcase(const Locality& l) {
    // Every kind of point in the first street of the first locality.
    Group g = NewGroup(l.id);
    // Not in kStreetNames, so a random street of the locality cannot have the same name.
    g.street = "ABBOTT";
    g.type = "ST";
    vGroups.push_back(g);
    auto house = [&](long n) {
        Point p;
        p.groupId = g.id;
        p.number1 = n;
        return p;
    };
    Point p = house(5);
    p.building1 = "ABBOTT HOUSE";
    p.building2 = "EAST WING";
    AddPoint(p);
    p = house(5);
    p.suffix1 = 'A';
    AddPoint(p);
    AddPoint(house(7));
    p = house(9);
    p.number2 = 11;
    p.suffix2 = 'B';
    AddPoint(p);
    p = house(13);
    p.primary = 'P';
    p.building1 = "HARBOUR TOWER";
    AddPoint(p);
    const char* flats[][2] = {{"U", "1"}, {"U", "2"}, {"SE", "3"}, {"SHOP", "4"}, {"APT", "5"},
                              {"U", "3A"}, {"U", "301"}, {"OFF", "12"}, {"", "6"}};
    for (auto& f : flats) {
        p = house(13);
        p.flatType = f[0];
        p.flatNumber = f[1];
        AddPoint(p);
    }
    p = house(15);
    p.number2 = 17;
    p.primary = 'R';
    AddPoint(p);
    const char* levels[][2] = {{"B", ""}, {"LG", ""}, {"G", ""}, {"UG", ""}, {"M", ""}, {"L", "1"}, {"FL", "2"},
                               {"L", "12"}};
    for (auto& lv : levels) {
        p = house(19);
        p.level = lv[0];
        p.levelNumber = lv[1];
        AddPoint(p);
    }
    p = house(19);
    p.level = "L";
    p.levelNumber = "3";
    p.flatType = "SE";
    p.flatNumber = "301";
    AddPoint(p);
    for (const char* lot : {"12", "12A", "1234"}) {
        Point q;
        q.groupId = g.id;
        q.lot = lot;
        AddPoint(q);
    }

    // One postal group of every type, with prefixes and suffixes.
    std::vector<Point> street = std::move(vPending);
    vPending.clear();
    for (const std::string& type : kPostalTypes) {
        Group pg = NewGroup(l.id);
        pg.postalType = type;
        vGroups.push_back(pg);
        Point q;
        q.groupId = pg.id;
        if (type == "CARE PO") {
            AddPoint(q);
            continue;
        }
        q.postalNumber = 1;
        AddPoint(q);
        q.postalNumber = 2;
        q.suffix = "A";
        AddPoint(q);
        // q is reused, so the suffix of number 2 must go before number 3 gets its prefix.
        q.suffix.clear();
        q.postalNumber = 3;
        q.prefix = "B";
        AddPoint(q);
        q.prefix = "CD";
        q.postalNumber = 4;
        AddPoint(q);
    }
    std::vector<Point> postal = std::move(vPending);
    vPending = std::move(street);
    for (auto& q : postal) vPending.push_back(q);
}

// Fills a locality until the budget is used up. The budget can be negative when the showcase made
// more points than planned; then the loop does not run. Each round makes at least one point, so
// the loop ends.
void Generator::MakeStreets(const Locality& l, long budget) {
    std::vector<std::string> used;
    while (budget > 0) {
        Group g = NewGroup(l.id);
        long count;
        if (rng.Chance(120) && budget >= 5) {
            g.postalType = rng.Pick(kPostalTypes);
            count = std::min(budget, rng.Between(5, 60));
            vGroups.push_back(g);
            MakePostalPoints(g, count);
        } else {
            // Draws until the name is new. After 40 streets repeats are let through, so a large
            // budget cannot trap the loop.
            do {
                g.street = rng.Pick(kStreetNames);
            } while (std::find(used.begin(), used.end(), g.street) != used.end() && used.size() < 40);
            used.push_back(g.street);
            g.type = rng.Pick(kStreetTypes);
            if (rng.Chance(40)) g.suffix = rng.Pick(kStreetSuffixes);
            count = std::min(budget, rng.Between(8, 45));
            vGroups.push_back(g);
            if (rng.Chance(40)) {
                std::string alt = rng.Pick(kStreetNames);
                vAlternLines.push_back(Line('A')
                                           .Id(g.id)
                                           .Text(alt, 30)
                                           .Text(rng.Pick(kStreetTypes), 4)
                                           .Text(rng.Chance(200) ? rng.Pick(kStreetSuffixes) : "", 2)
                                           .Str());
            }
            count = MakeStreetPoints(g, count);
        }
        budget -= count;
    }
}

int Generator::Run(RawPafCounts* counts, std::string* error) {
    // Without a given number, one locality per 60 points but at least 40: 6000 points give 100,
    // 600 give 40.
    long localityCount = opt.Localities > 0 ? opt.Localities : std::max(40L, opt.Points / 60);
    MakeLocalities(localityCount);
    for (const Locality& l : vLocalities) MakeSynonyms(l);
    MakeBorders();

    std::vector<Point> points;
    long remaining = opt.Points;
    for (size_t i = 0; i < vLocalities.size(); ++i) {
        const Locality& l = vLocalities[i];
        long budget;
        if (i == vLocalities.size() - 1) {
            // The last locality takes all that is left, so the total comes to opt.Points unless
            // the showcase alone exceeded it.
            budget = remaining;
        } else {
            long average = remaining / static_cast<long>(vLocalities.size() - i);
            // A draw from 0 to twice the average keeps the mean near an even share: 6000 points
            // for 100 localities gives an average of 60 and a draw from 0 to 120. Some localities
            // can get nothing by chance, but the first is not picked for that.
            budget = (i > 0 && rng.Chance(30)) ? 0 : std::min(remaining, rng.Between(0, 2 * average));
        }
        if (i == 0) MakeShowcase(l);
        // Showcase points count against the budget; for later localities vPending is empty here
        // and nothing is taken off.
        MakeStreets(l, budget - static_cast<long>(vPending.size()));
        remaining = std::max(0L, remaining - static_cast<long>(vPending.size()));
        // Points of one locality leave in an order of their own.
        for (size_t k = vPending.size(); k > 1; --k)
            std::swap(vPending[k - 1], vPending[static_cast<size_t>(rng.Below(static_cast<long>(k)))]);
        for (auto& p : vPending) points.push_back(std::move(p));
        vPending.clear();
    }

    for (const Point& p : points) {
        vPointLines.push_back(PointLine(p));
        if (!p.building1.empty() || !p.building2.empty())
            vBuildingLines.push_back(Line('N').Id(p.dpid).Text(p.building1, 30).Text(p.building2, 30).Str());
    }

    std::string dir = opt.Directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // Cycle 3 and release 1 give PAF_V3-1_CODE.DAT. With 32-bit numbers the longest name has 51
    // characters and fits the buffer.
    auto name = [&](const char* file) {
        char b[64];
        snprintf(b, sizeof b, "PAF_V%d-%d_%s", opt.Cycle, opt.Release, file);
        return dir + b;
    };
    Output code, locality, synonym, border, group, altern, point, building;
    struct {
        Output* out;
        const char* file;
    } files[] = {{&code, "CODE.DAT"},       {&locality, "LOCALITY.DAT"},
                 {&synonym, "SYNONYM.DAT"}, {&border, "BORDERING_LOCALITY.DAT"},
                 {&group, "GROUP.DAT"},     {&altern, "STREET_ALTERNATE.DAT"},
                 {&point, "POINT.DAT"},     {&building, "BLDG_PROP_NAME.DAT"}};
    for (auto& f : files) {
        if (!f.out->Open(name(f.file))) {
            if (error) *error = std::string(strerror(errno)) + ". " + name(f.file);
            return -1;
        }
    }

    for (const Code& c : kCodes)
        code.Add(Line('C').Text(c.type, 3).Text(c.full, 40).Text(c.code, 25).Char(c.v ? 'V' : 0).Str());
    for (const Locality& l : vLocalities)
        locality.Add(Line('L').Id(l.id).Text(l.name, 46).Postcode(l.postcode).Text(l.state, 3).Id(l.did).Str());
    for (const std::string& s : vSynonymLines) synonym.Add(s);
    for (const std::string& s : vBorderLines) border.Add(s);
    // Place of the damaged lines, in the middle of the file. The showcase guarantees groups, so
    // the index is reached.
    size_t half = vGroups.size() / 2;
    for (size_t i = 0; i < vGroups.size(); ++i) {
        const Group& g = vGroups[i];
        group.Add(Line('G')
                      .Id(g.id)
                      .Id(g.localityId)
                      .Text(g.street, 30)
                      .Text(g.type, 4)
                      .Text(g.suffix, 2)
                      .Text(g.postalType, 11)
                      .Text(g.did ? std::to_string(g.did) : std::string(), 8)
                      .Str());
        if (opt.Bad && i == half) {
            // A group whose locality does not exist, and a line cut short.
            Group orphan = NewGroup(99999999);
            orphan.street = "NOWHERE";
            orphan.type = "RD";
            group.Add(Line('G').Id(orphan.id).Id(orphan.localityId).Text(orphan.street, 30).Text(orphan.type, 4)
                          .Text("", 2).Text("", 11).Text(std::to_string(orphan.did), 8).Str());
            Group cut = NewGroup(vLocalities[0].id);
            cut.street = "SHORTENED";
            // Up to the street the line has 47 characters; cut to 40 it keeps both ids and the
            // name SHORTENED but has no type, suffix or did. The line feed is still added.
            std::string line = Line('G').Id(cut.id).Id(cut.localityId).Text(cut.street, 30).Str();
            group.Add(line.substr(0, 40));
            Point p;
            p.groupId = orphan.id;
            p.number1 = 1;
            AddPoint(p);
            p.groupId = cut.id;
            AddPoint(p);
            p.number1 = 3;
            AddPoint(p);
            p.groupId = 99999998;  // a point whose group does not exist
            p.number1 = 7;
            AddPoint(p);
            // These points skip the shuffle and go to the end of the point lines. This works
            // because the point file is written after this loop.
            for (const Point& q : vPending) vPointLines.push_back(PointLine(q));
            vPending.clear();
        }
    }
    for (const std::string& s : vAlternLines) altern.Add(s);
    for (const std::string& s : vPointLines) point.Add(s);
    for (const std::string& s : vBuildingLines) building.Add(s);

    if (counts) {
        // Counts the lines written, so damaged ones are included. They are set before the files
        // close, so they are filled even when a failed Close returns -1.
        counts->Codes = code.Lines();
        counts->Localities = locality.Lines();
        counts->Synonyms = synonym.Lines();
        counts->Borders = border.Lines();
        counts->Groups = group.Lines();
        counts->Alternates = altern.Lines();
        counts->Points = point.Lines();
        counts->Buildings = building.Lines();
    }
    for (auto& f : files) {
        if (!f.out->Close()) {
            if (error) *error = std::string("Cannot write ") + f.out->Path();
            return -1;
        }
    }
    return opt.SortPlans.empty() ? 0 : WriteSortPlans(error);
}

// Expects a month that IsSortPlanMonth accepts: replacing character 3 turns the dash into a blank
// for the file names, so the text must have at least four characters.
int Generator::WriteSortPlans(std::string* error) {
    std::string date = opt.SortPlans;
    date[3] = ' ';
    std::string dir = opt.Directory.empty() || opt.Directory.back() == '/' ? opt.Directory : opt.Directory + "/";
    Output bsp, nsp;
    if (!bsp.Open(dir + "BSP " + date + ".txt") || !nsp.Open(dir + "NSP " + date + ".txt")) {
        if (error) *error = std::string(strerror(errno)) + ". " + dir + "BSP/NSP " + date + ".txt";
        return -1;
    }
    // Several localities share a postcode, as CASUARINA and NIGHTCLIFF do with 810. The set leaves
    // one of each, in ascending order.
    std::set<int> postcodes;
    for (const Locality& l : vLocalities) postcodes.insert(l.postcode);
    // At most 200 distinct presort numbers.
    std::vector<long> numbers;
    for (int i = 0; i < 200; ++i) numbers.push_back(rng.Between(1, 32767));
    bsp.Add("SortPlan,Postcode");
    nsp.Add("SortPlan,Postcode");
    long n = 0;
    for (int postcode : postcodes) {
        char pc[8];
        snprintf(pc, sizeof pc, "%04d", postcode);
        // Every fifth postcode twice: the later line holds.
        for (int repeat = n % 5 == 0 ? 2 : 1; repeat > 0; --repeat) {
            long code = rng.Between(1, 127), number = rng.Pick(numbers);
            // Out of the ranges drawn above: n = 3 is odd and gives 128, n = 14 is even and gives
            // 0, both with 40000 as the number. A repeated postcode gets the bad value on both
            // lines.
            if (opt.Bad && n % 11 == 3) {
                code = n % 2 ? 128 : 0;
                number = 40000;
            }
            bsp.Add(std::to_string(code) + "," + pc);
            nsp.Add(std::to_string(number) + "," + pc);
        }
        ++n;
    }
    if (!bsp.Close() || !nsp.Close()) {
        if (error) *error = "Cannot write the sort plans";
        return -1;
    }
    return 0;
}

}  // namespace

int GenerateRawPaf(const RawPafGenOptions& options, RawPafCounts* counts, std::string* error) {
    Generator generator(options);
    return generator.Run(counts, error);
}

// Accepts exactly eight characters: a month in capitals, a dash and four digits. The size test
// comes first, so text[3] exists. An empty text fails here, although Run reads an empty SortPlans
// as no plans wanted.
bool IsSortPlanMonth(const std::string& text) {
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (text.size() != 8 || text[3] != '-') return false;
    bool month = false;
    for (const char* m : kMonths) month = month || text.compare(0, 3, m) == 0;
    return month && text.find_first_not_of("0123456789", 4) == std::string::npos;
}
