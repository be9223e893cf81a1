// The US record's delimited and formatted forms and its suffix and direction tables.

#include "plugins/us/UsArfRec.h"

#include "plugins/us/shared/SearcherText.h"

#include "common/strings/StringTemplates.h"
#include "common/text/TextUtil.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Turns a US record into a delimited line of 42 fields, reads such a line back, and formats the
// record as an address of one or more lines. GetDelimited fills the fields from the locality,
// group, point and synonym parts and gets its address lines from FormatAddress2, which in turn
// calls Formatted with adjusted flags. SetDelimited reverses the stored fields but ignores the
// address lines. Both directions, and the formatting, use the suffix and direction look-ups
// defined first, which work on constant tables, compare exact upper-case keys and hand unknown
// text back unchanged.
struct Pair {
    const char* abbreviation;
    const char* name;
};

// USPS standard street suffix abbreviations and their names.
const Pair kSuffixes[] = {
    {"ALY", "ALLEY"}, {"ANX", "ANNEX"}, {"ARC", "ARCADE"}, {"AVE", "AVENUE"}, {"BCH", "BEACH"}, {"BG", "BURG"},
    {"BGS", "BURGS"}, {"BLF", "BLUFF"}, {"BLFS", "BLUFFS"}, {"BLVD", "BOULEVARD"}, {"BND", "BEND"},
    {"BR", "BRANCH"}, {"BRG", "BRIDGE"}, {"BRK", "BROOK"}, {"BRKS", "BROOKS"}, {"BTM", "BOTTOM"},
    {"BYP", "BYPASS"}, {"BYU", "BAYOU"}, {"CIR", "CIRCLE"}, {"CIRS", "CIRCLES"}, {"CLB", "CLUB"},
    {"CLF", "CLIFF"}, {"CLFS", "CLIFFS"}, {"CMN", "COMMON"}, {"CMNS", "COMMONS"}, {"COR", "CORNER"},
    {"CORS", "CORNERS"}, {"CP", "CAMP"}, {"CPE", "CAPE"}, {"CRES", "CRESCENT"}, {"CRK", "CREEK"},
    {"CRSE", "COURSE"}, {"CRST", "CREST"}, {"CSWY", "CAUSEWAY"}, {"CT", "COURT"}, {"CTR", "CENTER"},
    {"CTRS", "CENTERS"}, {"CTS", "COURTS"}, {"CURV", "CURVE"}, {"CV", "COVE"}, {"CVS", "COVES"},
    {"CYN", "CANYON"}, {"DL", "DALE"}, {"DM", "DAM"}, {"DR", "DRIVE"}, {"DRS", "DRIVES"}, {"DV", "DIVIDE"},
    {"EST", "ESTATE"}, {"ESTS", "ESTATES"}, {"EXPY", "EXPRESSWAY"}, {"EXT", "EXTENSION"},
    {"EXTS", "EXTENSIONS"}, {"FALL", "FALL"}, {"FLD", "FIELD"}, {"FLDS", "FIELDS"}, {"FLS", "FALLS"},
    {"FLT", "FLAT"}, {"FLTS", "FLATS"}, {"FRD", "FORD"}, {"FRDS", "FORDS"}, {"FRG", "FORGE"},
    {"FRGS", "FORGES"}, {"FRK", "FORK"}, {"FRKS", "FORKS"}, {"FRST", "FOREST"}, {"FRY", "FERRY"},
    {"FT", "FORT"}, {"FWY", "FREEWAY"}, {"GDN", "GARDEN"}, {"GDNS", "GARDENS"}, {"GLN", "GLEN"},
    {"GLNS", "GLENS"}, {"GRN", "GREEN"}, {"GRNS", "GREENS"}, {"GRV", "GROVE"}, {"GRVS", "GROVES"},
    {"GTWY", "GATEWAY"}, {"HBR", "HARBOR"}, {"HBRS", "HARBORS"}, {"HL", "HILL"}, {"HLS", "HILLS"},
    {"HOLW", "HOLLOW"}, {"HTS", "HEIGHTS"}, {"HVN", "HAVEN"}, {"HWY", "HIGHWAY"}, {"INLT", "INLET"},
    {"IS", "ISLAND"}, {"ISLE", "ISLE"}, {"ISS", "ISLANDS"}, {"JCT", "JUNCTION"}, {"JCTS", "JUNCTIONS"},
    {"KNL", "KNOLL"}, {"KNLS", "KNOLLS"}, {"KY", "KEY"}, {"KYS", "KEYS"}, {"LAND", "LAND"}, {"LCK", "LOCK"},
    {"LCKS", "LOCKS"}, {"LDG", "LODGE"}, {"LF", "LOAF"}, {"LGT", "LIGHT"}, {"LGTS", "LIGHTS"}, {"LK", "LAKE"},
    {"LKS", "LAKES"}, {"LN", "LANE"}, {"LNDG", "LANDING"}, {"LOOP", "LOOP"}, {"MALL", "MALL"},
    {"MDW", "MEADOW"}, {"MDWS", "MEADOWS"}, {"MEWS", "MEWS"}, {"ML", "MILL"}, {"MLS", "MILLS"},
    {"MNR", "MANOR"}, {"MNRS", "MANORS"}, {"MSN", "MISSION"}, {"MT", "MOUNT"}, {"MTN", "MOUNTAIN"},
    {"MTNS", "MOUNTAINS"}, {"MTWY", "MOTORWAY"}, {"NCK", "NECK"}, {"OPAS", "OVERPASS"}, {"ORCH", "ORCHARD"},
    {"OVAL", "OVAL"}, {"PARK", "PARK"}, {"PASS", "PASS"}, {"PATH", "PATH"}, {"PIKE", "PIKE"},
    {"PKWY", "PARKWAY"}, {"PL", "PLACE"}, {"PLN", "PLAIN"}, {"PLNS", "PLAINS"}, {"PLZ", "PLAZA"},
    {"PNE", "PINE"}, {"PNES", "PINES"}, {"PR", "PRAIRIE"}, {"PRT", "PORT"}, {"PRTS", "PORTS"},
    {"PSGE", "PASSAGE"}, {"PT", "POINT"}, {"PTS", "POINTS"}, {"RADL", "RADIAL"}, {"RAMP", "RAMP"},
    {"RD", "ROAD"}, {"RDG", "RIDGE"}, {"RDGS", "RIDGES"}, {"RDS", "ROADS"}, {"RIV", "RIVER"},
    {"RNCH", "RANCH"}, {"ROW", "ROW"}, {"RPD", "RAPID"}, {"RPDS", "RAPIDS"}, {"RST", "REST"}, {"RTE", "ROUTE"},
    {"RUE", "RUE"}, {"RUN", "RUN"}, {"SHL", "SHOAL"}, {"SHLS", "SHOALS"}, {"SHR", "SHORE"}, {"SHRS", "SHORES"},
    {"SKWY", "SKYWAY"}, {"SMT", "SUMMIT"}, {"SPG", "SPRING"}, {"SPGS", "SPRINGS"}, {"SPUR", "SPUR"},
    {"SQ", "SQUARE"}, {"SQS", "SQUARES"}, {"ST", "STREET"}, {"STA", "STATION"}, {"STRA", "STRAVENUE"},
    {"STRM", "STREAM"}, {"STS", "STREETS"}, {"TER", "TERRACE"}, {"TPKE", "TURNPIKE"}, {"TRAK", "TRACK"},
    {"TRCE", "TRACE"}, {"TRFY", "TRAFFICWAY"}, {"TRL", "TRAIL"}, {"TRLR", "TRAILER"}, {"TRWY", "THROUGHWAY"},
    {"TUNL", "TUNNEL"}, {"UN", "UNION"}, {"UNS", "UNIONS"}, {"UPAS", "UNDERPASS"}, {"VIA", "VIADUCT"},
    {"VIS", "VISTA"}, {"VL", "VILLE"}, {"VLG", "VILLAGE"}, {"VLGS", "VILLAGES"}, {"VLY", "VALLEY"},
    {"VLYS", "VALLEYS"}, {"VW", "VIEW"}, {"VWS", "VIEWS"}, {"WALK", "WALK"}, {"WALL", "WALL"}, {"WAY", "WAY"},
    {"WAYS", "WAYS"}, {"WL", "WELL"}, {"WLS", "WELLS"}, {"XING", "CROSSING"}, {"XRD", "CROSSROAD"},
    {"XRDS", "CROSSROADS"},
};

// The suffix table ordered by abbreviation and by name, for a binary search
// (the look-ups run for every street word and group read); equal keys keep
// the table's order, so the first pair of a key answers, as in the table.
struct SuffixIndex {
    // The declaration order matters: byName is copied from byAbbreviation while that is still in
    // table order, since both sorts run later in the constructor body.
    std::vector<Pair> byAbbreviation, byName;
    SuffixIndex() : byAbbreviation(std::begin(kSuffixes), std::end(kSuffixes)), byName(byAbbreviation) {
        std::stable_sort(byAbbreviation.begin(), byAbbreviation.end(), [](const Pair& a, const Pair& b) {
            return std::string_view(a.abbreviation) < std::string_view(b.abbreviation);
        });
        std::stable_sort(byName.begin(), byName.end(),
                         [](const Pair& a, const Pair& b) { return std::string_view(a.name) < std::string_view(b.name); });
    }
};

const SuffixIndex& Suffixes() {
    // Built at the first call, once even when several threads arrive together, and only read after
    // that. Pointers into its tables therefore stay valid until the program ends.
    static const SuffixIndex index;
    return index;
}

// The first pair of the ordered table whose key (the member) is text; null for none.
const Pair* FindSuffix(const std::vector<Pair>& table, const char* Pair::*key, std::string_view text) {
    // lower_bound gives the first key not less than the text, which may be a different, larger
    // key: "AV" lands on "AVE". The equality test below turns that into no match.
    const auto at = std::lower_bound(table.begin(), table.end(), text,
                                     [key](const Pair& p, std::string_view t) { return std::string_view(p.*key) < t; });
    return at != table.end() && std::string_view((*at).*key) == text ? &*at : nullptr;
}

// These suffixes stay abbreviated in a formatted address unless Expand is set, and in the
// delimited form whenever ExpandUncommonSuffixes is set.
const char* const kCommonSuffixes[] = {"AVE", "BLVD", "CIR", "CT",   "DR",  "EXPY", "EXT", "FWY",
                                       "HWY", "LN",   "MTWY", "PKWY", "PL",  "RD",   "RTE", "ST"};

// The names are in title case, unlike the suffix names, because LineDirection puts them into the
// address line without changing their case unless UpperCase is set.
const Pair kDirections[] = {{"N", "North"},     {"S", "South"},     {"E", "East"},      {"W", "West"},
                            {"NE", "Northeast"}, {"NW", "Northwest"}, {"SE", "Southeast"}, {"SW", "Southwest"}};

// Must equal the number of names in GetAddressFieldNames. GetDelimited sizes its vector from it.
constexpr int kFieldCount = 42;

// Takes its text by value because TitleCase works in place on the characters; the caller's string,
// usually a field of the record, stays as it was.
std::string Titled(std::string text) {
    if (!text.empty()) TitleCase(text.data());
    return text;
}

// A direction for the street line: in words with Expand, upper-cased with UpperCase.
std::string LineDirection(const std::string& direction, int flags) {
    // "NW" becomes "Northwest" with Expand and "NORTHWEST" with UpperCase as well. Without Expand
    // the stored abbreviation is kept.
    std::string text = flags & UsFormat::Expand ? ExpandDirection(direction) : direction;
    return flags & UsFormat::UpperCase ? StrUpper(text) : text;
}

}  // namespace

// With no flags set, suffixes pass through the delimited form unchanged and FormatAddress2 starts
// from no format flags.
void UsSearcherOptions::SetDefaultOptions() {
    bTitleCaseFields = false;
    cDelimiter = '\t';
    iFlags = 0;
}

bool IsCommonSuffix(const std::string& suffix) {
    for (const char* common : kCommonSuffixes)
        if (suffix == common) return true;
    return false;
}

// "ALY" gives "ALLEY". A suffix not in the table, an empty one or one already spelled out comes
// back as it is, so calling this twice does no harm.
std::string ExpandSuffix(const std::string& suffix) {
    const Pair* p = FindSuffix(Suffixes().byAbbreviation, &Pair::abbreviation, suffix);
    return p ? p->name : suffix;
}

// The reverse look-up, by full name: "STREET" gives "ST". An abbreviation such as "ST" is not a
// name in the table and comes back unchanged, so mixed input is fine.
std::string AbbreviateSuffix(const std::string& name) {
    const Pair* p = FindSuffix(Suffixes().byName, &Pair::name, name);
    return p ? p->abbreviation : name;
}

// Accepts either form, "ST" as well as "STREET", in upper case only.
bool IsSuffixWord(const std::string& word) {
    return FindSuffix(Suffixes().byAbbreviation, &Pair::abbreviation, word) ||
           FindSuffix(Suffixes().byName, &Pair::name, word);
}

std::string ExpandDirection(const std::string& direction) {
    for (const Pair& p : kDirections)
        if (direction == p.abbreviation) return p.name;
    return direction;
}

// Knows only the abbreviations: "N" is a direction, "NORTH" is not. SetDelimited relies on this to
// decide where the street name starts.
bool IsDirection(const std::string& text) {
    for (const Pair& p : kDirections)
        if (text == p.abbreviation) return true;
    return false;
}

std::string DelimitedSuffix(const std::string& suffix, const UsSearcherOptions& options) {
    const bool all = options.iFlags & UsSearcherOptions::ExpandAllSuffixes;
    const bool uncommon = options.iFlags & UsSearcherOptions::ExpandUncommonSuffixes;
    // The uncommon flag wins when both are set: "ST" then stays "ST" while "ALY" becomes "ALLEY".
    // With only the all flag, "ST" becomes "STREET"; with neither, nothing is expanded.
    if ((uncommon && IsCommonSuffix(suffix)) || (!all && !uncommon)) return suffix;
    return ExpandSuffix(suffix);
}

void UsArfRec::Clear() {
    oLocality.Clear();
    oGroup.Clear();
    oPoint.Clear();
    oSynonym.Clear();
    sScore.clear();
    sPreAddress.clear();
}

// The names stand in the order of the delimited fields, counted from 1, so field n is index n - 1
// in GetDelimited and SetDelimited. Moving or adding a name means changing both of those and
// kFieldCount.
std::string UsArfRec::GetAddressFieldNames() {
    return "State;Zipcode;CityName;StreetName;StreetSuffix;StreetPostDirection;PostalType;Reserved8;"
           "primaryNumber;Reserved10;primaryNumberHigh;Reserved12;secondaryAbbr;secondaryNumber;Reserved15;"
           "Reserved16;BuildingName;Reserved18;Reserved19;PostalNumber;Reserved21;Reserved22;Reserved23;"
           "Reserved24;SynonymCity;FinalAddressFlag;Reserved27;Reserved28;Reserved29;Reserved30;Reserved31;"
           "Reserved32;Reserved33;Score;AmendFlag;PreAddress;Reserved37;Reserved38;FlagString;AddressLine1;"
           "AddressLine2;GifFlags";
}

std::string UsArfRec::GetDelimited(const UsSearcherOptions& options) const {
    // Two elements fewer than there are fields: the last element holds both address lines, and the
    // closing delimiter adds the empty last field.
    std::vector<std::string> f(kFieldCount - 2);
    const bool street = !oGroup.StreetName.empty();
    const bool postal = !oGroup.PostalType.empty();
    f[0] = oLocality.State;
    f[1] = oLocality.ZipCode;
    f[2] = oLocality.City;
    // The pre-direction has no field of its own and travels in front of the street name, as in "N
    // MAIN". SetDelimited splits it off again at the blank.
    if (!oGroup.PreDirection.empty()) f[3] = oGroup.PreDirection + ' ';
    f[3] += oGroup.StreetName;
    f[4] = DelimitedSuffix(oGroup.Suffix, options);
    f[5] = oGroup.PostDirection;
    f[6] = oGroup.PostalType;
    // PrimaryLow holds the house number of a street or the number of a postal group. The kind of
    // group decides whether it goes to index 8 or 19; a record with both kinds set fills both.
    if (street) {
        f[8] = oPoint.PrimaryLow;
        f[10] = oPoint.PrimaryHigh;
    }
    f[12] = oPoint.SecondaryAbbr;
    f[13] = oPoint.SecondaryLow;
    f[16] = oPoint.BuildingFirm;
    if (postal) f[19] = oPoint.PrimaryLow;
    f[24] = oSynonym.AliasName;
    // The flag is set once the record has a street or a postal type; a record with only a locality
    // leaves it empty.
    if (street || postal) f[25].push_back('F');
    f[33] = sScore;
    f[35] = sPreAddress;
    // Fields 40 and 41: the address lines, already joined by the delimiter.
    f[39] = FormatAddress2(options);
    // The 40 elements take 39 delimiters, the address lines contain one more and the closing one
    // makes 41, which separate 42 fields.
    return Join(f, options.cDelimiter) + options.cDelimiter;
}

void UsArfRec::SetDelimited(const std::string& text, const UsSearcherOptions& options) {
    std::vector<std::string> f = Split(text, options.cDelimiter, true, true);
    // Clearing first means that parts the text doesn't carry, such as record numbers or the high
    // secondary number, don't survive from an earlier record.
    Clear();
    // Index 24 is the highest one read without a check below, so a shorter line is filled up with
    // empty fields.
    if (f.size() < 25) f.resize(25);
    oLocality.State = f[0];
    oLocality.ZipCode = f[1];
    oLocality.City = f[2];
    const size_t blank = f[3].find(' ');
    // "N MAIN" becomes direction "N" and name "MAIN", while "OAK HILL" stays whole because "OAK"
    // is no direction. A lone "N" has no blank and is taken as the street name.
    if (blank != std::string::npos && IsDirection(f[3].substr(0, blank))) {
        oGroup.PreDirection = f[3].substr(0, blank);
        oGroup.StreetName = f[3].substr(blank + 1);
    } else {
        oGroup.StreetName = f[3];
    }
    // Either flag may have spelled suffixes out when the line was written, so the abbreviation is
    // restored to match the stored form. Without them the field is taken literally.
    const bool abbreviate =
        options.iFlags & (UsSearcherOptions::ExpandAllSuffixes | UsSearcherOptions::ExpandUncommonSuffixes);
    oGroup.Suffix = abbreviate ? AbbreviateSuffix(f[4]) : f[4];
    oGroup.PostDirection = f[5];
    oGroup.PostalType = f[6];
    if (!oGroup.StreetName.empty()) {
        oPoint.PrimaryLow = f[8];
        oPoint.PrimaryHigh = f[10];
    }
    oPoint.SecondaryAbbr = f[12];
    oPoint.SecondaryLow = f[13];
    oPoint.BuildingFirm = f[16];
    // Runs after the street case, so when both a street name and a postal type are present, the
    // postal number replaces the house number.
    if (!oGroup.PostalType.empty()) oPoint.PrimaryLow = f[19];
    oSynonym.AliasName = f[24];
    // Score and pre-address lie beyond the 25 guaranteed fields. A shorter line leaves them empty
    // from the Clear above.
    if (f.size() > 33) sScore = f[33];
    if (f.size() > 35) sPreAddress = f[35];
}

std::string UsArfRec::Formatted(int flags) const {
    // JoinWithComma takes precedence over CrLf when both are set. The separator is used only
    // between the address line and the last line.
    const std::string lineSeparator = flags & UsFormat::JoinWithComma ? ", " : flags & UsFormat::CrLf ? "\r\n" : "\n";
    const bool upper = flags & UsFormat::UpperCase;
    std::string line;
    // A street name takes precedence: the postal type is printed only when there is none. A record
    // with neither gives just the last line, or nothing with NoLastLine.
    if (!oGroup.StreetName.empty()) {
        AppendWithSeparator(line, oPoint.PrimaryLow, " ");
        AppendWithSeparator(line, LineDirection(oGroup.PreDirection, flags), " ");
        AppendWithSeparator(line, upper ? StrUpper(oGroup.StreetName) : Titled(oGroup.StreetName), " ");
        std::string suffix = oGroup.Suffix;
        // Uncommon suffixes are spelled out even without Expand: "ALY" prints as "Alley", "ST" as
        // "St". Expand gives "Street" for the latter.
        if ((flags & UsFormat::Expand) || !IsCommonSuffix(suffix)) suffix = ExpandSuffix(suffix);
        AppendWithSeparator(line, upper ? StrUpper(suffix) : Titled(suffix), " ");
        AppendWithSeparator(line, LineDirection(oGroup.PostDirection, flags), " ");
        // A unit word without a number is printed alone, a number without a word gets a "#" in
        // front, as in "#12", and with both present they follow each other, as in "APT 12".
        if (oPoint.SecondaryLow.empty()) {
            AppendWithSeparator(line, oPoint.SecondaryAbbr, " ");
        } else if (oPoint.SecondaryAbbr.empty()) {
            AppendWithSeparator(line, "#" + oPoint.SecondaryLow, " ");
        } else {
            AppendWithSeparator(line, oPoint.SecondaryAbbr, " ");
            AppendWithSeparator(line, oPoint.SecondaryLow, " ");
        }
    } else if (!oGroup.PostalType.empty()) {
        AppendWithSeparator(line, oGroup.PostalType, " ");
        AppendWithSeparator(line, oPoint.PrimaryLow, " ");
    }
    if (!(flags & UsFormat::NoLastLine)) {
        std::string last;
        // UpperCase switches off TitleCaseCity; the city is then written as it is stored.
        const bool titleCity = (flags & UsFormat::TitleCaseCity) && !upper;
        AppendWithSeparator(last, titleCity ? Titled(oLocality.City) : oLocality.City, " ");
        AppendWithSeparator(last, oLocality.State, " ");
        AppendWithSeparator(last, oLocality.ZipCode, " ");
        AppendWithSeparator(line, last, lineSeparator);
    }
    return line;
}

std::string UsArfRec::FormatAddress2(const UsSearcherOptions& options) const {
    // The format bits count only when FormatFlagsSet says that the caller chose them; otherwise
    // formatting starts from 0.
    int flags = options.iFlags & UsSearcherOptions::FormatFlagsSet
                    ? static_cast<int>(options.iFlags & UsSearcherOptions::FormatFlagsMask)
                    : 0;
    // The other separators are removed because the text is split at "\n" below. The last line is
    // left out because city, state and ZIP code have delimited fields of their own.
    flags = (flags & ~(UsFormat::JoinWithComma | UsFormat::CrLf)) | UsFormat::NoLastLine;
    std::vector<std::string> lines = Split(Formatted(flags), '\n', true, true);
    // Guarantees three elements for the indexing below, even when the address is empty or a single
    // line.
    if (lines.size() < 3) lines.resize(3);
    // Exactly one delimiter is added, even when both lines are empty, because GetDelimited counts
    // on this result filling two fields. A third line is joined to the second with a blank.
    std::string result = lines[0] + options.cDelimiter + lines[1];
    if (!lines[1].empty() && !lines[2].empty()) result += " " + lines[2];
    return result;
}
