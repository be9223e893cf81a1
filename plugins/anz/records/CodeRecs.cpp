#include "plugins/anz/records/CodeRecs.h"

#include "plugins/anz/records/AnzRecordErrors.h"

#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/Huffman.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace {

const char kEmpty[] = "";

struct CodePair {
    const char* abbreviated;
    const char* expanded;
};

// The built-in code table (Australian files without a Code.cpr).
const CodePair kStates[] = {
    {"AAT", "AUSTRALIAN ANTARCTIC TERRITORY"}, {"ACT", "AUSTRALIAN CAPITAL TERRITORY"},
    {"NSW", "NEW SOUTH WALES"}, {"NT", "NORTHERN TERRITORY"}, {"QLD", "QUEENSLAND"},
    {"SA", "SOUTH AUSTRALIA"}, {"TAS", "TASMANIA"}, {"VIC", "VICTORIA"},
    {"WA", "WESTERN AUSTRALIA"},
};
const CodePair kStreetTypes[] = {
    {"ACCS", "Access"}, {"ALLY", "Alley"}, {"ALWY", "Alleyway"}, {"AMBL", "Amble"},
    {"ANCG", "Anchorage"}, {"APP", "Approach"}, {"ARC", "Arcade"}, {"ART", "Artery"},
    {"AVE", "Avenue"}, {"BASN", "Basin"}, {"BCH", "Beach"}, {"BDGE", "Bridge"},
    {"BDWY", "Broadway"}, {"BEND", "Bend"}, {"BLK", "Block"}, {"BRAE", "Brae"}, {"BRCE", "Brace"},
    {"BRK", "Break"}, {"BROW", "Brow"}, {"BVD", "Boulevard"}, {"BYPA", "Bypass"}, {"BYWY", "Byway"},
    {"CAUS", "Causeway"}, {"CCT", "Circuit"}, {"CDS", "Cul De Sac"}, {"CH", "Chase"},
    {"CIR", "Circle"}, {"CL", "Close"}, {"CLDE", "Colonnade"}, {"CLT", "Circlet"},
    {"CMMN", "Common"}, {"CNR", "Corner"}, {"CNWY", "Centreway"}, {"CON", "Concourse"},
    {"COVE", "Cove"}, {"COWY", "Crossway"}, {"CPS", "Copse"}, {"CRCS", "Circus"},
    {"CRD", "Crossroad"}, {"CRES", "Crescent"}, {"CRSG", "Crossing"}, {"CRSS", "Cross"},
    {"CRST", "Crest"}, {"CSO", "Corso"}, {"CT", "Court"}, {"CTR", "Centre"}, {"CTTG", "Cutting"},
    {"CTYD", "Courtyard"}, {"CUWY", "Cruiseway"}, {"DALE", "Dale"}, {"DELL", "Dell"},
    {"DEVN", "Deviation"}, {"DIP", "Dip"}, {"DR", "Drive"}, {"DRWY", "Driveway"},
    {"DSTR", "Distributor"}, {"EDGE", "Edge"}, {"ELB", "Elbow"}, {"END", "End"},
    {"ENT", "Entrance"}, {"ESP", "Esplanade"}, {"EST", "Estate"}, {"EXP", "Expressway"},
    {"EXTN", "Extension"}, {"FAWY", "Fairway"}, {"FITR", "Firetrail"}, {"FLAT", "Flat"},
    {"FOLW", "Follow"}, {"FORM", "Formation"}, {"FRNT", "Front"}, {"FRTG", "Frontage"},
    {"FSHR", "Foreshore"}, {"FTRK", "Fire Track"}, {"FTWY", "Footway"}, {"FWY", "Freeway"},
    {"GAP", "Gap"}, {"GDN", "Garden"}, {"GDNS", "Gardens"}, {"GLD", "Glade"}, {"GLEN", "Glen"},
    {"GLY", "Gully"}, {"GR", "Grove"}, {"GRA", "Grange"}, {"GRN", "Green"}, {"GRND", "Ground"},
    {"GTE", "Gate"}, {"GTES", "Gates"}, {"HILL", "Hill"}, {"HRD", "Highroad"}, {"HTS", "Heights"},
    {"HWY", "Highway"}, {"INTG", "Interchange"}, {"INTN", "Intersection"}, {"JNC", "Junction"},
    {"KEY", "Key"}, {"LANE", "Lane"}, {"LDG", "Landing"}, {"LEES", "Lees"}, {"LINE", "Line"},
    {"LINK", "Link"}, {"LKT", "Lookout"}, {"LNWY", "Laneway"}, {"LOOP", "Loop"}, {"LT", "Little"},
    {"LWR", "Lower"}, {"MALL", "Mall"}, {"MEW", "Mew"}, {"MEWS", "Mews"}, {"MNDR", "Meander"},
    {"MT", "Mount"}, {"MWY", "Motorway"}, {"NOOK", "Nook"}, {"OTLK", "Outlook"}, {"PARK", "Park"},
    {"PART", "Part"}, {"PASS", "Pass"}, {"PATH", "Path"}, {"PDE", "Parade"}, {"PHWY", "Pathway"},
    {"PIAZ", "Piazza"}, {"PKLD", "Parklands"}, {"PKT", "Pocket"}, {"PKWY", "Parkway"},
    {"PL", "Place"}, {"PLAT", "Plateau"}, {"PLZA", "Plaza"}, {"PNT", "Point"}, {"PORT", "Port"},
    {"PROM", "Promenade"}, {"QDGL", "Quadrangle"}, {"QDRT", "Quadrant"}, {"QUAD", "Quad"},
    {"QY", "Quay"}, {"QYS", "Quays"}, {"RAMP", "Ramp"}, {"RCH", "Reach"}, {"RD", "Road"},
    {"RDGE", "Ridge"}, {"RDS", "Roads"}, {"RDSD", "Roadside"}, {"RDWY", "Roadway"},
    {"RES", "Reserve"}, {"REST", "Rest"}, {"RGWY", "Ridgeway"}, {"RIDE", "Ride"}, {"RING", "Ring"},
    {"RISE", "Rise"}, {"RMBL", "Ramble"}, {"RND", "Round"}, {"RNDE", "Ronde"}, {"RNGE", "Range"},
    {"ROW", "Row"}, {"ROWY", "Right Of Way"}, {"RSBL", "Rosebowl"}, {"RTE", "Route"},
    {"RTT", "Retreat"}, {"RTY", "Rotary"}, {"RUE", "Rue"}, {"RUN", "Run"}, {"RVR", "River"},
    {"RVRA", "Riviera"}, {"RVWY", "Riverway"}, {"SBWY", "Subway"}, {"SDNG", "Siding"},
    {"SHWY", "State Highway"}, {"SLPE", "Slope"}, {"SND", "Sound"}, {"SPUR", "Spur"},
    {"SQ", "Square"}, {"ST", "Street"}, {"STPS", "Steps"}, {"STRA", "Strand"}, {"STRP", "Strip"},
    {"STRS", "Stairs"}, {"SWY", "Service Way"}, {"TARN", "Tarn"}, {"TCE", "Terrace"},
    {"THOR", "Thoroughfare"}, {"TKWY", "Trunkway"}, {"TLWY", "Tollway"}, {"TOP", "Top"},
    {"TOR", "Tor"}, {"TRI", "Triangle"}, {"TRK", "Track"}, {"TRL", "Trail"}, {"TRLR", "Trailer"},
    {"TURN", "Turn"}, {"TWRS", "Towers"}, {"UPAS", "Underpass"}, {"UPR", "Upper"}, {"VALE", "Vale"},
    {"VDCT", "Viaduct"}, {"VIEW", "View"}, {"VLLS", "Villas"}, {"VSTA", "Vista"}, {"WADE", "Wade"},
    {"WALK", "Walk"}, {"WAY", "Way"}, {"WHRF", "Wharf"}, {"WKWY", "Walkway"}, {"WYND", "Wynd"},
    {"YARD", "Yard"},
};
const CodePair kStreetSuffixes[] = {
    {"CN", "Central"}, {"E", "East"}, {"EX", "Extension"}, {"LR", "Lower"}, {"N", "North"},
    {"NE", "North East"}, {"NW", "North West"}, {"S", "South"}, {"SE", "South East"},
    {"SW", "South West"}, {"UP", "Upper"}, {"W", "West"},
};
const CodePair kPostalTypes[] = {
    {"CARE PO", ""}, {"CMA", ""}, {"CMB", ""}, {"CPA", ""}, {"GPO BOX", ""}, {"LOCKED BAG", ""},
    {"MS", ""}, {"PO BOX", ""}, {"PRIVATE BAG", ""}, {"RMB", ""}, {"RMS", ""}, {"RSD", ""},
};
const CodePair kFlatTypes[] = {
    {"APT", "Apartment"}, {"CTGE", "Cottage"}, {"DUP", "Duplex"}, {"F", "Flat"}, {"FY", "Factory"},
    {"HSE", "House"}, {"KSK", "Kiosk"}, {"MB", "Marine Berth"}, {"MSNT", "Maisonette"},
    {"OFF", "Office"}, {"PTHS", "Penthouse"}, {"RM", "Room"}, {"SE", "Suite"}, {"SHED", "Shed"},
    {"SHOP", "Shop"}, {"SITE", "Site"}, {"SL", "Stall"}, {"STU", "Studio"}, {"TNHS", "Townhouse"},
    {"U", "Unit"}, {"VLLA", "Villa"}, {"WARD", "Ward"}, {"WE", "Warehouse"},
};
const CodePair kLevelTypes[] = {
    {"B", "Basement"}, {"FL", "Floor"}, {"G", "Ground Floor"}, {"L", "Level"},
    {"LG", "Lower Ground Floor"}, {"M", "Mezzanine"}, {"UG", "Upper Ground Floor"},
};

struct CodeSection {
    const CodePair* pairs;
    size_t count;
};

const CodeSection kDefaultSections[CodeRecs::kSections] = {
    {kStates, std::size(kStates)},         {kStreetTypes, std::size(kStreetTypes)},
    {kStreetSuffixes, std::size(kStreetSuffixes)}, {kPostalTypes, std::size(kPostalTypes)},
    {kFlatTypes, std::size(kFlatTypes)},   {kLevelTypes, std::size(kLevelTypes)},
};

// The table in the Code.cpr format, with one spare NUL at the end.
const std::vector<unsigned char>& DefaultCodeFile() {
    static const std::vector<unsigned char> file = [] {
        std::vector<unsigned char> bytes;
        for (const CodeSection& section : kDefaultSections) {
            bytes.push_back(static_cast<unsigned char>(section.count >> 8));
            bytes.push_back(static_cast<unsigned char>(section.count & 0xFF));
            for (int run = 0; run < 2; ++run)
                for (size_t i = 0; i < section.count; ++i) {
                    const char* text = run == 0 ? section.pairs[i].abbreviated : section.pairs[i].expanded;
                    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
                }
        }
        bytes.push_back(0);
        return bytes;
    }();
    return file;
}

int WordCount(const char* text) {
    int words = 1;
    for (; *text; ++text)
        if (*text == ' ')
            ++words;
    return words;
}

}  // namespace

CodeRecs::CodeRecs() {
    std::strcpy(acDefaultUnitType, "U");
}

CodeRecs::~CodeRecs() {
    delete[] pBlock;
}

void CodeRecs::ReleaseLists() {
    for (int s = 0; s < kSections; ++s) {
        aAbbreviated[s] = List();
        aExpanded[s] = List();
    }
    delete[] pBlock;
    pBlock = nullptr;
    iBlockSize = 0;
}

void CodeRecs::Clear() {
    ReleaseLists();
    iMaxStateWords = 0;
    for (std::vector<std::string>& table : aAbbreviations)
        table.clear();
}

const unsigned char* CodeRecs::GetDefaultCodeFile() {
    return DefaultCodeFile().data();
}

size_t CodeRecs::GetDefaultCodeFileLen() {
    return DefaultCodeFile().size();
}

int CodeRecs::CalculateMemoryNeeded(const unsigned char* data, size_t length, size_t& size) {
    size_t pos = 0;
    size_t total = 0;
    for (int s = 0; s < kSections; ++s) {
        if (length < 2 || pos > length - 2)
            return ERR_PAF_CODE_CORRUPT;
        const unsigned count = ReadBigEndian16(data + pos);
        pos += 2;
        for (unsigned i = 0; i < 2 * count; ++i) {
            const void* end = pos < length ? std::memchr(data + pos, 0, length - pos) : nullptr;
            if (!end)
                return ERR_PAF_CODE_CORRUPT;
            pos = static_cast<size_t>(static_cast<const unsigned char*>(end) - data) + 1;
        }
        total += count;
    }
    size = length + 16 * total + 199;
    return 0;
}

int CodeRecs::Populate(char* block, size_t length, size_t size, bool builtIn) {
    // The pointer arrays start at the first 8-byte boundary after the copy.
    const size_t arrays = (length + 7) & ~static_cast<size_t>(7);
    const char** pointers = reinterpret_cast<const char**>(block + arrays);
    const size_t capacity = size > arrays ? (size - arrays) / sizeof(char*) : 0;
    size_t used = 0;
    size_t pos = 0;
    List abbreviated[kSections];
    List expanded[kSections];
    for (int s = 0; s < kSections; ++s) {
        if (length < 2 || pos > length - 2)
            return ERR_PAF_CODE_CORRUPT;
        const int count = ReadBigEndian16(reinterpret_cast<const unsigned char*>(block + pos));
        pos += 2;
        if (used + 2 * (static_cast<size_t>(count) + 2) > capacity)
            return ERR_PAF_CODE_BUFFER_TOO_SMALL;
        for (List* list : {&abbreviated[s], &expanded[s]}) {
            const char** entries = pointers + used;
            used += count + 2;
            entries[0] = kEmpty;
            for (int i = 1; i <= count; ++i) {
                char* text = block + pos;
                const void* end = pos < length ? std::memchr(text, 0, length - pos) : nullptr;
                if (!end)
                    return ERR_PAF_CODE_CORRUPT;
                if (!builtIn)
                    ConvertFromAscii(text);
                entries[i] = text;
                pos = static_cast<size_t>(static_cast<const char*>(end) - block) + 1;
            }
            entries[count + 1] = kEmpty;
            list->entries = entries;
            list->count = count;
        }
    }
    for (int s = 0; s < kSections; ++s) {
        aAbbreviated[s] = abbreviated[s];
        aExpanded[s] = expanded[s];
    }
    iMaxStateWords = 0;
    for (const List* list : {&aAbbreviated[States], &aExpanded[States]})
        for (int i = 1; i <= list->count; ++i)
            iMaxStateWords = std::max(iMaxStateWords, WordCount(list->entries[i]));
    iBlockSize = size;
    std::strcpy(acDefaultUnitType, "U");
    for (int i = 1; i <= aAbbreviated[FlatTypes].count; ++i) {
        const char* entry = aAbbreviated[FlatTypes].entries[i];
        if (strcasecmp(entry, "UNIT") == 0) {
            std::strcpy(acDefaultUnitType, entry);
            break;
        }
    }
    return 0;
}

int CodeRecs::LoadFromMemory(const unsigned char* data, size_t length, bool builtIn) {
    ReleaseLists();
    size_t size = 0;
    int rc = CalculateMemoryNeeded(data, length, size);
    if (rc)
        return rc;
    char* block = new (std::nothrow) char[size];
    if (!block)
        return ERR_PAF_OUT_OF_MEMORY;
    std::memcpy(block, data, length);
    rc = Populate(block, length, size, builtIn);
    if (rc) {
        delete[] block;
        ReleaseLists();
        return rc;
    }
    pBlock = block;
    return 0;
}

int CodeRecs::LoadWithDefault() {
    return LoadFromMemory(GetDefaultCodeFile(), GetDefaultCodeFileLen(), true);
}

int CodeRecs::Load(const char* path, char* errText, int errLen) {
    if (errText && errLen > 0)
        errText[0] = 0;
    ReleaseLists();
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        if (errText && errLen > 0)
            ConcatStrings(errText, static_cast<size_t>(errLen), std::strerror(errno), ". ", path);
        return ERR_PAF_CODE_OPEN;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
    if (fseek_(file, 0, SEEK_END) != 0)
        return ERR_PAF_CODE_READ;
    const int64_t length = ftell_(file);
    if (length < 0 || fseek_(file, 0, SEEK_SET) != 0)
        return ERR_PAF_CODE_READ;
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[static_cast<size_t>(length) + 1]);
    if (!data)
        return ERR_PAF_OUT_OF_MEMORY;
    if (std::fread(data.get(), 1, static_cast<size_t>(length), file) != static_cast<size_t>(length))
        return ERR_PAF_CODE_READ;
    return LoadFromMemory(data.get(), static_cast<size_t>(length), false);
}

int CodeRecs::LoadAbbreviations(const char* path) {
    for (int k = 0; k < 4; ++k) {
        aAbbreviations[k].clear();
        aWordLists[k].clear();
    }
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    static const char* const kHeaders[8] = {
        "[StreetTypeAbbreviations]", "[StreetSuffixAbbreviations]", "[LevelTypeAbbreviations]",
        "[FlatTypeAbbreviations]",   "[StreetTypeList]",            "[StreetSuffixList]",
        "[LevelTypeList]",           "[FlatTypeList]",
    };
    std::vector<std::string>* table = nullptr;
    char line[256];
    while (fgets_(line, sizeof(line), file)) {
        Trim_(line, ' ');
        if (!line[0])
            continue;
        if (line[0] == '[') {
            table = nullptr;
            for (int h = 0; h < 8; ++h)
                if (strcasecmp(line, kHeaders[h]) == 0)
                    table = h < 4 ? &aAbbreviations[h] : &aWordLists[h - 4];
            continue;
        }
        char* equals = std::strchr(line, '=');
        if (!table || !equals || equals == line || !equals[1])
            continue;
        table->emplace_back(line, equals);
        table->emplace_back(equals + 1);
    }
    std::fclose(file);
    return 1;
}

int CodeRecs::Count(int section) const {
    return section >= 0 && section < kSections ? aAbbreviated[section].count : 0;
}

const char* CodeRecs::Abbreviated(int section, unsigned index) const {
    if (section < 0 || section >= kSections)
        return kEmpty;
    const List& list = aAbbreviated[section];
    return list.entries && index <= static_cast<unsigned>(list.count) ? list.entries[index] : kEmpty;
}

const char* CodeRecs::Expanded(int section, unsigned index) const {
    if (section < 0 || section >= kSections)
        return kEmpty;
    const List& list = aExpanded[section];
    return list.entries && index <= static_cast<unsigned>(list.count) ? list.entries[index] : kEmpty;
}

const char* CodeRecs::Expanded(int section, const char* text) const {
    if (!text[0])
        return text;
    const List& abbreviated = aAbbreviated[section];
    for (int i = 1; i <= abbreviated.count; ++i)
        if (std::strcmp(abbreviated.entries[i], text) == 0) {
            const char* full = aExpanded[section].entries[i];
            return full[0] ? full : abbreviated.entries[i];
        }
    return text;
}

const char* CodeRecs::AbbreviatedOf(int section, const char* text) const {
    if (!text[0])
        return text;
    const List& expanded = aExpanded[section];
    for (int i = 1; i <= expanded.count; ++i)
        if (strcasecmp(expanded.entries[i], text) == 0)
            return aAbbreviated[section].entries[i];
    return text;
}

std::string CodeRecs::ExpandedUpper(int section, const char* abbreviation) const {
    const List& abbreviated = aAbbreviated[section];
    for (int i = 1; i <= abbreviated.count; ++i)
        if (std::strcmp(abbreviated.entries[i], abbreviation) == 0)
            return StrUpper<std::string>(aExpanded[section].entries[i]);
    return std::string();
}

std::string CodeRecs::ExpandStreetType(const char* abbreviation) const {
    return ExpandedUpper(StreetTypes, abbreviation);
}

std::string CodeRecs::ExpandStreetSuffix(const char* abbreviation) const {
    return ExpandedUpper(StreetSuffixes, abbreviation);
}

const char* CodeRecs::StreetTypeExpanded(const char* text) const { return Expanded(StreetTypes, text); }
const char* CodeRecs::StreetSuffixExpanded(const char* text) const { return Expanded(StreetSuffixes, text); }
const char* CodeRecs::FlatTypeExpanded(const char* text) const { return Expanded(FlatTypes, text); }
const char* CodeRecs::LevelTypeExpanded(const char* text) const { return Expanded(LevelTypes, text); }
const char* CodeRecs::StreetTypeAbbreviated(const char* text) const { return AbbreviatedOf(StreetTypes, text); }
const char* CodeRecs::StreetSuffixAbbreviated(const char* text) const { return AbbreviatedOf(StreetSuffixes, text); }
const char* CodeRecs::FlatTypeAbbreviated(const char* text) const { return AbbreviatedOf(FlatTypes, text); }
const char* CodeRecs::LevelTypeAbbreviated(const char* text) const { return AbbreviatedOf(LevelTypes, text); }

const char* CodeRecs::Abbreviate(const char* text, int kind) const {
    if (kind < 0 || kind > 3)
        return text;
    const std::vector<std::string>& pairs = aAbbreviations[kind];
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == text)
            return pairs[i + 1].c_str();
    return text;
}

const char* CodeRecs::Expand(const char* text, int kind) const {
    if (kind < 0 || kind > 3)
        return text;
    const std::vector<std::string>& pairs = aAbbreviations[kind];
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i + 1] == text)
            return pairs[i].c_str();
    return text;
}

bool CodeRecs::IsStreetType(const char* text) const {
    if (!text[0])
        return false;
    for (const List* list : {&aAbbreviated[StreetTypes], &aExpanded[StreetTypes]})
        for (int i = 1; i <= list->count; ++i)
            if (strcasecmp(list->entries[i], text) == 0)
                return true;
    return false;
}

int CodeRecs::SectionOfKind(int kind) {
    static const int kSectionOfKind[4] = {StreetTypes, StreetSuffixes, LevelTypes, FlatTypes};
    return kind >= 0 && kind < 4 ? kSectionOfKind[kind] : -1;
}

const char* const* CodeRecs::GetAbbreviatedArray(int kind) const {
    const int section = SectionOfKind(kind);
    return section < 0 ? nullptr : aAbbreviated[section].entries;
}

const char* const* CodeRecs::GetExpandedArray(int kind) const {
    const int section = SectionOfKind(kind);
    return section < 0 ? nullptr : aExpanded[section].entries;
}

const std::vector<std::string>& CodeRecs::GetList(int kind) const {
    static const std::vector<std::string> kNone;
    return kind >= 0 && kind < 4 ? aWordLists[kind] : kNone;
}
