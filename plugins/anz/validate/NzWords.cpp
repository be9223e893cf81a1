// New Zealand regions, towns and lobby names of the validator.

#include "plugins/anz/validate/NzWords.h"

#include "plugins/anz/validate/ValidationInput.h"

#include "common/text/AddressShapes.h"
#include "common/text/KeyboardMarks.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Answers whether a town or region name is a New Zealand one, compares lobby names loosely and
// repairs typed address lines. The lookups run over constant tables of upper-case names.
// LobbyNamesMatch tries a plain comparison first, then word replacements, then a trailing CENTRAL,
// then a dropped outlet word. For addresses, NzReadableLine tidies the characters and splits off
// glued postcodes, while NzMendedLine works on the words and finishes with NzPlaceFirstMoved.
// Letters and digits are tested as ASCII throughout, and the functions keep no state between
// calls.
const WordReplacement kLobbyWordReplacements[] = {
    {"NTH", "NORTH"}, {"STH", "SOUTH"}, {"MT", "MOUNT"},  {"PT", "POINT"},
    {"RD", "ROAD"},   {"STREET", "ST"}, {"SAINT", "ST"},  {nullptr, nullptr},
};

namespace {

// The region names, each between semicolons.
const char kRegionNames[] =
    ";MANAWATU;WANGANUI;NORTHLAND;AUCKLAND;WAIKATO;BAY OF PLENTY;EAST CAPE;HAWKE'S BAY;TARANAKI;"
    "MANAWATU-WANGANUI;WELLINGTON;TASMAN;NELSON;MARLBOROUGH;WEST COAST;CANTERBURY;OTAGO;SOUTHLAND;"
    "HAWKES BAY;MANAWATU WANGANUI;";

// Each town list must end with nullptr, because IsTownInRegion walks it until it meets a null
// pointer and has no count to go by. Order within a list has no effect.
const char* const kAuckland[] = {
    "AUCKLAND", "CLARKS BEACH", "DRURY", "HELENSVILLE", "KAWAU ISLAND", "KUMEU", "MANGAWHAI", "MANUKAU",
    "MAUNGATUROTO", "NORTH SHORE CITY", "OREWA", "PAPAKURA", "PARAKAI", "PUKEKOHE", "RED BEACH", "RIVERHEAD",
    "RUAWAI", "SILVERDALE", "SNELLS BEACH", "TAKANINI", "TUAKAU", "WAIHEKE ISLAND", "WAIMAUKU", "WAIPU",
    "WAITAKERE", "WAIUKU", "WARKWORTH", "WELLSFORD", "WHANGAPARAOA", "ALBANY", "BOMBAY", "CLEVEDON",
    "GREAT BARRIER ISLAND", "HENDERSON", "HOWICK", "HUNUA", "KAIWAKA", "KAUKAPAKAPA", "LEIGH", "MANUREWA",
    "MATAKOHE", "MERCER", "MEREMERE", "NEW LYNN", "ORERE POINT", "PAPAROA", "PATUMAHOE", "POKENO", "PUHOI",
    "WAIAU PA", "WHITFORD", nullptr};
const char* const kGisborne[] = {"GISBORNE", "MANUTUKE", "MATAWAI", "MOTU", "PATUTAHI", "RUATORIA",
                                 "TE KARAKA", "TE ARAROA", "TE PUIA SPRINGS", "TIKITIKI", "TINIROTO",
                                 "TOKOMARU BAY", "TOLAGA BAY", nullptr};
const char* const kTaranaki[] = {"ELTHAM", "HAWERA", "INGLEWOOD", "KAPONGA", "MANAIA", "NEW PLYMOUTH",
                                 "OAKURA", "OKATO", "OPUNAKE", "PATEA", "STRATFORD", "URENUI", "WAITARA",
                                 "WAVERLEY", "WAITOTARA", nullptr};
const char* const kWanganui[] = {"HUNTERVILLE", "MARTON", "OHAKUNE", "RAETIHI", "REWA",
                                 "TAIHAPE", "WAIOURU", "WANGANUI", "MANGAWEKA", nullptr};
// Names are compared character by character, so the spelling here matters: SAINT ARNAUD is written
// in full while kCanterbury holds ST ANDREWS. A caller has to bring the town in the same form.
const char* const kTasman[] = {"BRIGHTWATER", "COLLINGWOOD", "MAPUA", "MOTUEKA", "MURCHISON", "RICHMOND",
                               "RIWAKA", "SAINT ARNAUD", "TAKAKA", "TAPAWERA", "UPPER MOUTERE", "WAKEFIELD",
                               nullptr};
const char* const kMarlborough[] = {"BLENHEIM", "FRENCH PASS", "HAVELOCK", "PICTON", "RAI VALLEY", "RENWICK",
                                    "RIVERLANDS", "SEDDON", "SPRING CREEK", "TUAMARINA", "WARD", nullptr};
const char* const kWellington[] = {"CARTERTON", "FEATHERSTON", "GREYTOWN", "KARORI", "LOWER HUTT",
                                   "MARTINBOROUGH", "MASTERTON", "OTAKI", "PAEKAKARIKI", "PARAPARAUMU",
                                   "PORIRUA", "PUKERUA BAY", "TE HORO", "TINUI", "UPPER HUTT", "WAIKANAE",
                                   "WAINUIOMATA", "WELLINGTON", nullptr};
const char* const kManawatu[] = {"APITI", "ASHHURST", "BULLS", "BUNNYTHORPE", "DANNEVIRKE", "EKETAHUNA",
                                 "FEILDING", "FOXTON", "KIMBOLTON", "LEVIN", "LONGBURN", "MANAKAU",
                                 "NORSEWOOD", "PAHIATUA", "PALMERSTON NORTH", "PONGAROA", "RONGOTEA", "SANSON",
                                 "SHANNON", "TANGIMOANA", "TOKOMARU", "WOODVILLE", nullptr};
const char* const kNorthland[] = {
    "AHIPARA", "AWANUI", "BROADWOOD", "CABLE BAY", "COOPERS BEACH", "DARGAVILLE", "HARURU", "HIKURANGI",
    "HOUHORA", "KAEO", "KAIKOHE", "KAITAIA", "KAMO", "KAWAKAWA", "KERIKERI", "KOHUKOHU", "MANGONUI",
    "MAUNGAKARAMEA", "MAUNGATAPERE", "MOEREWA", "NGUNGURU", "OKAIHAU", "OMAPERE", "ONE TREE POINT", "ONERAHI",
    "OPONONI", "OPUA", "PAIHIA", "PANGURU", "RAWENE", "RUAKAKA", "RUSSELL", "TAIPA", "TANGITERORIA",
    "TE KOPURU", "TUTUKAKA", "WAIMAMAKU", "WAIOTIRA", "WAIPAPA", "WHANGARE", "WHANGAREI", nullptr};
// Holds exactly the towns of kManawatu and kWanganui together, so a town added to either of those
// belongs here as well.
const char* const kManawatuWanganui[] = {
    "APITI", "ASHHURST", "BULLS", "BUNNYTHORPE", "DANNEVIRKE", "EKETAHUNA", "FEILDING", "FOXTON", "HUNTERVILLE",
    "KIMBOLTON", "LEVIN", "LONGBURN", "MANAKAU", "MANGAWEKA", "MARTON", "NORSEWOOD", "OHAKUNE", "PAHIATUA",
    "PALMERSTON NORTH", "PONGAROA", "RAETIHI", "REWA", "RONGOTEA", "SANSON", "SHANNON", "TAIHAPE", "TANGIMOANA",
    "TOKOMARU", "WAIOURU", "WANGANUI", "WOODVILLE", nullptr};
const char* const kBayOfPlenty[] = {"ATIAMURI", "EDGECUMBE", "KATIKATI", "KAWERAU", "MAMAKU", "MATATA",
                                    "MAUNGANUI", "MOUNT MAUNGANUI", "MURUPARA", "OHOPE", "OMOKOROA", "OPOTIKI",
                                    "PAPAMOA", "REPOROA", "ROTORUA", "TANEATUA", "TAURANGA", "TE PUKE",
                                    "TE TEKO", "WAIMANA", "WHAKATANE", nullptr};
const char* const kWaikato[] = {
    "ARIA", "CAMBRIDGE", "COROMANDEL", "HAMILTON", "HIKUAI", "HUNTLY", "KAWHIA", "MAHOENUI", "MANGAKINO",
    "MATAMATA", "MATIERE", "MOKAU", "MORRINSVILLE", "NGARUAWAHIA", "NGATEA", "OHAUPO", "OHINEWAI", "OHURA",
    "ONGARUE", "OPARAU", "OTOROHANGA", "OWHANGO", "PAEROA", "PIOPIO", "PIRONGIA", "PUKEATUA", "PUTARURU",
    "RAGLAN", "ROTOKAURI", "TAIRUA", "TAUMARUNUI", "TAUPIRI", "TAUPO", "TE AROHA", "TE AWAMUTU", "TE KAUWHATA",
    "TE KUITI", "TE MATA", "THAMES", "TIRAU", "TOKOROA", "TURANGI", "WAHAROA", "WAIHI", "WAIHI BEACH",
    "WAIMIHA", "WAITOA", "WALTON", "WHANGAMATA", "WHITIANGA", nullptr};
const char* const kHawkesBay[] = {"AWANGA", "CLIVE", "HASTINGS", "HAUMOANA", "HAVELOCK NORTH", "KOTEMAORI",
                                  "MAHIA", "NAPIER", "NUHAKA", "ONGAONGA", "OTANE", "PORANGAHAU", "RAUPUNGA",
                                  "TAKAPAU", "TE AWANGA", "TUAI", "TUTIRA", "WAIPAWA", "WAIPUKURAU", "WAIROA",
                                  "WHAKATU", nullptr};
const char* const kCanterbury[] = {
    "AKAROA", "AMBERLEY", "ARTHUR'S PASS", "ASHBURTON", "BELFAST", "BURNHAM", "CAVE", "CHEVIOT", "CHRISTCHURCH",
    "COALGATE", "CULVERDEN", "DARFIELD", "DIAMOND HARBOUR", "FAIRLIE", "GERALDINE", "GRETA VALLEY",
    "HANMER SPRINGS", "HAWARDEN", "KAIAPOI", "KAIKOURA", "KUROW", "LEESTON", "LINCOLN", "LITTLE RIVER",
    "LYTTELTON", "METHVEN", "OMARAMA", "OTEMATATA", "OXFORD", "PAREORA", "PEEL FOREST", "PLEASANT POINT",
    "PREBBLETON", "RAKAIA", "RANGIORA", "ROLLESTON", "ROTHERHAM", "SHEFFIELD", "SOUTHBRIDGE", "SPRINGFIELD",
    "SPRINGSTON", "ST ANDREWS", "TEMUKA", "TIMARU", "TWIZEL", "WADDINGTON", "WAIAU", "WAIKARI", "WAIKUKU BEACH",
    "WAIMATE", "WOODEND", nullptr};
const char* const kWestCoast[] = {"BLACKBALL", "DOBSON", "GRANITY", "GREYMOUTH", "HAAST", "HARIHARI",
                                  "HECTOR", "HOKITIKA", "KARAMEA", "KUMARA", "REEFTON", "ROSS", "RUNANGA",
                                  "WESTPORT", "WHATAROA", nullptr};
const char* const kSouthland[] = {"ATHOL", "BALFOUR", "BLUFF", "DIPTON", "EDENDALE", "GARSTON", "GORE",
                                  "INVERCARGILL", "LUMSDEN", "MANAPOURI", "MATAURA", "MOSSBURN", "NIGHTCAPS",
                                  "OHAI", "OTAUTAU", "RIVERSDALE", "RIVERTON", "STEWART ISLAND", "TE ANAU",
                                  "TOKANUI", "TUATAPERE", "WAIKAIA", "WAIKAKA", "WALLACETOWN", "WINTON",
                                  "WYNDHAM", nullptr};
const char* const kOtago[] = {
    "ALBERT TOWN", "ALEXANDRA", "ARROWTOWN", "BALCLUTHA", "BRIGHTON", "CLINTON", "CLYDE", "CLYDEVALE", "CROMWELL",
    "DUNEDIN", "GLENORCHY", "HAMPDEN", "KAITANGATA", "KINGSTON", "LAKE HAWEA", "LAWRENCE", "MIDDLEMARCH",
    "MILLERS FLAT", "MILTON", "MOSGIEL", "NASEBY", "OAMARU", "OMAKAU", "OTUREHUA", "OUTRAM", "OWAKA",
    "PALMERSTON", "PORT CHALMERS", "QUEENSTOWN", "RANFURLY", "ROXBURGH", "STIRLING", "TAPANUI", "TARRAS",
    "WAIHOLA", "WAIKOUAITI", "WAITATI", "WANAKA", "WEDDERBURN", nullptr};

// Ties a region's name to its town list. The lists are static arrays that the row merely points
// to, which is how two regions can share one.
struct Region {
    const char* key;
    // First element of a null-ended array, not a single town.
    const char* const* towns;
};

// "GISBORNE" and "EAST CAPE" share one list; the key "WANAWATU" is spelt so.
const Region kRegions[] = {
    {"AUCKLAND", kAuckland},       {"GISBORNE", kGisborne},     {"EAST CAPE", kGisborne},
    {"TARANAKI", kTaranaki},       {"WANGANUI", kWanganui},     {"TASMAN", kTasman},
    {"MARLBOROUGH", kMarlborough}, {"WELLINGTON", kWellington}, {"WANAWATU", kManawatu},
    {"NORTHLAND", kNorthland},     {"MANAWATU-WANGANUI", kManawatuWanganui},
    {"BAY OF PLENTY", kBayOfPlenty}, {"WAIKATO", kWaikato},     {"HAWKE'S BAY", kHawkesBay},
    {"CANTERBURY", kCanterbury},   {"WEST COAST", kWestCoast},  {"SOUTHLAND", kSouthland},
    {"OTAGO", kOtago},
};

// Joined and spaced spellings stand as separate entries because DropOutletWord compares the end of
// the text literally.
const char* const kOutletWords[] = {"POSTCENTRE", "POST CENTRE", "POSTSHOP", "POST SHOP", "PAPERPLUS",
                                    "PAPER PLUS", "TAKE NOTE",  "POSTAL DELIVERY CENTRE", "PDC"};

}  // namespace

// Finds the row whose key equals the region, then scans its towns. Both comparisons are exact and
// case-sensitive, so lower-case input gives false, as does a null argument or a region without a
// row. A town may stand in several lists (APITI is in two), so a true result does not make the
// region the town's only one.
bool IsTownInRegion(const char* town, const char* region) {
    if (!town || !region)
        return false;
    for (const Region& r : kRegions) {
        if (std::strcmp(r.key, region) != 0)
            continue;
        for (const char* const* t = r.towns; *t; ++t)
            if (std::strcmp(*t, town) == 0)
                return true;
        // Each key occurs once in kRegions, so no later row could still match.
        return false;
    }
    return false;
}

// Wraps the name in semicolons and looks for that in kRegionNames, so a part of a name does not
// count: "PLENTY" becomes ";PLENTY;", which is not there, while "OTAGO" becomes ";OTAGO;", which
// is. A name added to the table needs a semicolon on both sides.
bool IsNzRegionName(const char* name) {
    if (!name || !name[0])
        return false;
    const std::string key = std::string(";") + name + ";";
    return std::strstr(kRegionNames, key.c_str()) != nullptr;
}

// Applies the table's rows in order to the same text, so a later row sees what earlier rows have
// put in. The table must end with a row whose word is null. With firstOnly the work stops after
// the first row that changes something; otherwise each row gets one try. The result tells whether
// the text was changed at all.
bool ReplaceWords(std::string& text, const WordReplacement* table, bool firstOnly) {
    bool replaced = false;
    for (const WordReplacement* row = table; row->word; ++row) {
        if (validation::ReplaceWholeWordOnce(text, row->word, row->replacement)) {
            replaced = true;
            if (firstOnly)
                return true;
        }
    }
    return replaced;
}

// Cuts one outlet word and the blank before it from the end of the text: "ALBANY POSTSHOP" has 15
// characters and the word 8, so the text is cut to 6, "ALBANY".
bool DropOutletWord(std::string& text) {
    for (const char* word : kOutletWords) {
        const size_t n = std::strlen(word);
        // Size above n + 1 means at least one character stands before the blank, so a text that is
        // nothing but the outlet word is left whole. This test comes first because the
        // subtractions after it would wrap round on a shorter text.
        if (text.size() > n + 1 && text.compare(text.size() - n, n, word) == 0 && text[text.size() - n - 1] == ' ') {
            text.resize(text.size() - n - 1);
            return true;
        }
    }
    return false;
}

namespace {

// a ends in " CENTRAL" with text before it, and b begins with that text.
bool CentralOf(const std::string& a, const std::string& b) {
    // The leading blank is part of the ending, so CENTRAL must be a word of its own. The size less
    // one leaves out the closing null and gives 8.
    static const char kCentral[] = " CENTRAL";
    const size_t n = sizeof(kCentral) - 1;
    if (a.size() <= n || a.compare(a.size() - n, n, kCentral) != 0)
        return false;
    const std::string before = a.substr(0, a.size() - n);
    // Compares the beginning of b alone, so "AUCKLAND CENTRAL" goes with "AUCKLAND" and with
    // "AUCKLAND NORTH" too.
    return b.compare(0, before.size(), before) == 0;
}

}  // namespace

// Tries ever looser comparisons and stops at the first that holds. When it returns true, exact can
// be true just for the untouched names; each later way of matching reports false. Neither name may
// be null, since both are copied into strings. The outlet word is dropped from a and not from b,
// so the order of the arguments matters when dropOutletWord is set.
bool LobbyNamesMatch(const char* a, const char* b, bool& exact, bool dropOutletWord) {
    exact = false;
    if (validation::Nearly(a, b, exact))
        return true;
    std::string ra = a, rb = b;
    // Both names are rewritten in full before they are compared, so "MT ALBERT" and "MOUNT ALBERT"
    // meet in the same form, as do STREET and SAINT, which both become ST.
    const bool changedA = ReplaceWords(ra, kLobbyWordReplacements, false);
    const bool changedB = ReplaceWords(rb, kLobbyWordReplacements, false);
    if (changedA || changedB) {
        // Takes the exactness of the rewritten names, which must not reach the caller: equal after
        // rewriting is not equal as typed.
        bool ignored = false;
        exact = false;
        if (validation::Nearly(ra.c_str(), rb.c_str(), ignored))
            return true;
    }
    // Tested in both directions because either name may be the one that carries CENTRAL. The
    // original names are used here, not the rewritten copies.
    if (CentralOf(a, b) || CentralOf(b, a)) {
        exact = false;
        return true;
    }
    if (dropOutletWord) {
        std::string cut = a;
        bool ignored = false;
        if (DropOutletWord(cut) && validation::Nearly(cut.c_str(), b, ignored)) {
            exact = false;
            return true;
        }
    }
    return false;
}

// Folds the keyboard marks, then turns each backtick into the plain apostrophe that the tables
// use, as in HAWKE'S BAY.
std::string NzPlainCharacters(std::string_view typed) {
    std::string out(typed);
    FoldKeyboardMarks(out, false);
    for (char& c : out)
        if (c == '`')
            c = '\'';
    return out;
}

// Cleans the line first and then copies it word by word, putting a blank between a word and a
// postcode glued to it. "ASHBURTON-7771" and "ASHBURTON7771" both come out as "ASHBURTON 7771".
// All else that reaches the copying loop passes through unchanged.
std::string NzReadableLine(std::string_view typed) {
    const std::string plain = NzPlainCharacters(typed);
    const std::string lines = WithoutContactDetails(CollapseBlanks(plain, '\t', true));
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    out.reserve(lines.size() + 8);
    size_t i = 0;
    while (i < lines.size()) {
        // Copies whatever does not begin a word. A letter right after a digit does not begin one,
        // so the ending of "12ABC1234" is not split.
        if (!letter(lines[i]) || (i > 0 && (letter(lines[i - 1]) || digit(lines[i - 1])))) {
            out += lines[i++];
            continue;
        }
        // A word: three letters or more, then exactly four digits, or a
        // hyphen and four digits (ASHBURTON-7771).
        size_t end = i;
        while (end < lines.size() && letter(lines[end])) ++end;
        const size_t letters = end - i;
        // The hyphen counts when a digit follows it at once; the bounds test before it keeps the
        // reading of end + 1 within the line.
        const bool hyphen = letters >= 3 && end + 1 < lines.size() && lines[end] == '-' && digit(lines[end + 1]);
        size_t digitsEnd = end + (hyphen ? 1 : 0);
        while (digitsEnd < lines.size() && digit(lines[digitsEnd])) ++digitsEnd;
        // Something like "ABC1234X" or a longer run of digits is not a postcode: the four digits
        // must be followed by neither a letter nor a digit.
        const bool wordEnds = digitsEnd == lines.size() || !(letter(lines[digitsEnd]) || digit(lines[digitsEnd]));
        const size_t digits = digitsEnd - end - (hyphen ? 1 : 0);
        const bool glued = letters >= 3 && digits == 4 && wordEnds;
        out.append(lines, i, end - i);
        if (glued) out += ' ';
        // Steps over the hyphen, whose place the blank has taken. When the word is not split, the
        // hyphen stays and is copied with its digits below.
        if (glued && hyphen) ++end;
        out.append(lines, end, digitsEnd - end);
        i = digitsEnd;
    }
    return out;
}

// Turns a line that begins with its place into one that begins with the address: "WARKWORTH
// 0984-1718 OLD NORTH RD" gives "1718 OLD NORTH RD, WARKWORTH 0984". It first turns the various
// separators into commas, then sorts the parts into place, address and rest. An empty result means
// that the line does not have this form, and NzMendedLine uses it as a test as well as for its
// text.
std::string NzPlaceFirstMoved(std::string_view line) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Most lines begin with the house, a flat or a name: at once.
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t' || line[start] == ','))
        ++start;
    if (start == line.size() || !letter(line[start]))
        return "";
    // The parts between commas, semicolons, colons, bars, tildes, a hyphen or slash
    // between blanks, a full stop after a number, line breaks and after a
    // postcode that a number follows, without their blanks.
    std::string text(line.substr(start));
    // Each replacement puts one character in the place of one, so the length and the positions
    // stay valid while the loop runs.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool apart = i > 0 && text[i - 1] == ' ' && i + 1 < text.size() && text[i + 1] == ' ';
        // A slash after a short number is a flat's (16 / 93 O'CONNELL CL).
        size_t digitsBefore = 0;
        // Counts the digits that end just before the blank in front of the slash. In "16 / 93"
        // there are two, so the slash belongs to a flat; after a postcode, as in "TAUPO 3330 / 5",
        // there are four and the slash separates.
        while (i >= digitsBefore + 2 && digit(text[i - 2 - digitsBefore]))
            ++digitsBefore;
        const bool flatSlash = digitsBefore > 0 && digitsBefore < 4;
        // Hyphens between blanks (- or --), or one glued between a place's
        // postcode and the house (WARKWORTH 0984-1718 OLD NORTH RD).
        size_t dashes = 0;
        while (i + dashes < text.size() && text[i + dashes] == '-')
            ++dashes;
        const bool dashApart = dashes > 0 && i > 0 && text[i - 1] == ' ' && i + dashes < text.size() &&
                               text[i + dashes] == ' ';
        // Reads back from the hyphen: four digits, a blank and a letter, then a digit after it.
        // Six characters must stand before it, hence i >= 6.
        const bool postcodeDash = dashes == 1 && i >= 6 && digit(text[i - 1]) && digit(text[i - 2]) &&
                                  digit(text[i - 3]) && digit(text[i - 4]) && text[i - 5] == ' ' &&
                                  letter(text[i - 6]) && i + 1 < text.size() && digit(text[i + 1]);
        if (dashApart || postcodeDash) {
            // The first dash becomes the comma and the others blanks, which the trimming of the
            // parts removes later. The index then moves to the end of the run so that its dashes
            // are not looked at again.
            for (size_t k = 0; k < dashes; ++k)
                text[i + k] = k ? ' ' : ',';
            i += dashes - 1;
        } else if (text[i] == ';' || text[i] == ':' || text[i] == '|' || text[i] == '~' ||
            (text[i] == '/' && apart && !flatSlash) ||
            (text[i] == '.' && i > 0 && digit(text[i - 1]) && i + 1 < text.size() && text[i + 1] == ' '))
            text[i] = ',';
        else if (digit(text[i]) && (i == 0 || (!digit(text[i - 1]) && text[i - 1] != '-')) && i + 5 < text.size() &&
                 digit(text[i + 1]) && digit(text[i + 2]) && digit(text[i + 3]) && text[i + 4] == ' ' &&
                 digit(text[i + 5]))
            text[i + 4] = ',';
    }
    std::vector<std::string> parts;
    for (size_t at = 0; at <= text.size();) {
        // Tabs divide the parts as commas do. Parts are trimmed and empty ones dropped, so every
        // stored part has a first character, on which ofHouse relies.
        size_t end = text.find_first_of(",\t", at);
        if (end == std::string::npos)
            end = text.size();
        std::string_view part = std::string_view(text).substr(at, end - at);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty())
            parts.emplace_back(part);
        at = end + 1;
    }
    // A part of the place: words of letters, an RD number, a postcode last;
    // never a postal delivery's (PO BOX 6012: its number is no postcode).
    auto ofPlace = [&](const std::string& part) {
        size_t words = 0, at = 0;
        while (at < part.size()) {
            size_t end = part.find(' ', at);
            if (end == std::string::npos)
                end = part.size();
            const std::string_view word(part.data() + at, end - at);
            // Compared as a whole word, in either case, so a place name that merely contains these
            // letters is not refused.
            if (word.size() == 3 && upper(word[0]) == 'B' && upper(word[1]) == 'O' && upper(word[2]) == 'X')
                return false;
            if (word.size() == 3 && upper(word[0]) == 'B' && upper(word[1]) == 'A' && upper(word[2]) == 'G')
                return false;
            const bool number = std::all_of(word.begin(), word.end(), digit);
            // Four digits count as a postcode at the end of the part and nowhere else. In front of
            // other words they are more likely a house number.
            const bool postcode = number && word.size() == 4 && end == part.size();
            // the RD's number after RD, R.D., R D or R. D.; or glued to it (RD6)
            auto rdBefore = [&](size_t numberAt) {
                size_t k = numberAt;
                if (k == 0 || part[k - 1] != ' ')
                    return false;
                --k;
                while (k > 0 && part[k - 1] == '.')
                    --k;
                if (k == 0 || upper(part[k - 1]) != 'D')
                    return false;
                --k;
                while (k > 0 && (part[k - 1] == '.' || part[k - 1] == ' '))
                    --k;
                if (k == 0 || upper(part[k - 1]) != 'R')
                    return false;
                --k;
                // The R must begin a word. Without this test "WARD 6" would pass as an RD number,
                // since WARD ends in the same two letters.
                return k == 0 || part[k - 1] == ' ';
            };
            // Three to five characters allow one to three digits after RD, the same limit as for a
            // number that stands apart.
            const bool glued = word.size() >= 3 && word.size() <= 5 && upper(word[0]) == 'R' && upper(word[1]) == 'D' &&
                               std::all_of(word.begin() + 2, word.end(), digit);
            const bool rd = number && word.size() <= 3 && rdBefore(at);
            if (glued) {
                ++words;
                at = end + 1;
                continue;
            }
            // A number must be a postcode or an RD number. Any other word must consist of letters,
            // apostrophes, hyphens and full stops, so a mixed one such as "12A" ends the place.
            if (number ? !postcode && !rd : !std::all_of(word.begin(), word.end(), [&](char c) {
                    return letter(c) || c == '\'' || c == '-' || c == '.';
                }))
                return false;
            ++words;
            at = end + 1;
        }
        return words > 0;
    };
    // The place's parts, then the address from its first other part (a flat
    // or level may stand before the house) to the house's.
    size_t from = 0;
    // Counts the unbroken run of place parts at the front. A place name further on is not part of
    // it.
    while (from < parts.size() && ofPlace(parts[from]))
        ++from;
    // The house's part: it begins with a digit, or holds one among three
    // words or more (NO 54 ALBERT ST, FLAT 3 54 ALBERT ST; not FLAT 3).
    auto ofHouse = [&](const std::string& part) {
        return digit(part[0]) || (std::any_of(part.begin(), part.end(), digit) &&
                                  std::count(part.begin(), part.end(), ' ') >= 2);
    };
    size_t house = from;
    // Up to three parts may stand between the place and the house. In "TAUPO, FLAT 3, 54 ALBERT
    // ST" the place is part 0, "FLAT 3" has one blank and is passed over, and the house is part 2.
    while (house < parts.size() && house < from + 3 && !ofHouse(parts[house]))
        ++house;
    // Without a place in front or a house after it there is nothing to move. The bounds test has
    // to precede the last one, because the search may have run off the end of the parts.
    if (from == 0 || house >= parts.size() || !ofHouse(parts[house]))
        return "";
    std::string out;
    auto add = [&](size_t k) { out += (out.empty() ? "" : ", ") + parts[k]; };
    // Address first, then the place, then whatever followed the house: "TAUPO, FLAT 3, 54 ALBERT
    // ST" becomes "FLAT 3, 54 ALBERT ST, TAUPO". All parts are joined by a comma and a blank,
    // whatever divided them before.
    for (size_t k = from; k <= house; ++k)
        add(k);
    for (size_t k = 0; k < from; ++k)
        add(k);
    for (size_t k = house + 1; k < parts.size(); ++k)
        add(k);
    return out;
}

namespace {

// A street's type glued to the last word of its name after the house number
// (RATALANE, OLD NORTHROAD; RATACL. with its full stop): the type apart. A
// type written in full, or short with its full stop; never ST or RD, which
// end many names (FOREST, HOWARD), nor types that do (BROADWAY, HARCOURT).
// Only the street's words: from the house number to the next comma or line.
void GluedStreetTypeApart(std::string& text) {
    static const char* const kFull[] = {"ROAD",    "STREET",  "AVENUE",   "LANE",    "DRIVE",     "CLOSE",
                                        "PLACE",   "GROVE",   "CRESCENT", "TERRACE", "HIGHWAY",   "PARADE",
                                        "BOULEVARD", "ESPLANADE"};
    static const char* const kShort[] = {"AVE", "LN", "DR", "CL", "PL", "GR", "GRV", "CRES", "TCE", "HWY", "PDE"};
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // the house number: the first word that begins with a digit
    size_t i = 0;
    // A digit after a letter does not count, so the 6 of RD6 is not taken for the house number.
    while (i < text.size() && !(digit(text[i]) && (i == 0 || !letter(text[i - 1]))))
        ++i;
    if (i == text.size())
        return;
    while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\t') {
        // An apostrophe before a letter also rules out a new word, so the second half of O'CONNELL
        // is not examined by itself.
        if (!letter(text[i]) || (i > 0 && (letter(text[i - 1]) || digit(text[i - 1]) || text[i - 1] == '\''))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && letter(text[end]))
            ++end;
        const bool stop = end < text.size() && text[end] == '.';
        const bool wordEnds = end == text.size() || !(digit(text[end]) || text[end] == '\'');
        auto endsWith = [&](const char* type) {
            const size_t n = std::strlen(type);
            // At least three letters must remain in front of the type. "RATALANE" leaves four;
            // "BROAD" would leave one before ROAD and is not split.
            if (end - i < n + 3)
                return false;
            for (size_t k = 0; k < n; ++k)
                if (upper(text[end - n + k]) != type[k])
                    return false;
            return true;
        };
        size_t cut = 0;
        for (const char* type : kFull)
            if (wordEnds && endsWith(type))
                cut = std::strlen(type);
        for (const char* type : kShort)
            if (stop && endsWith(type))
                cut = std::strlen(type);
        if (cut) {
            // The loop ends here because end no longer marks the end of the word once a character
            // has been put in.
            text.insert(end - cut, 1, ' ');
            return;
        }
        i = end;
    }
}

}  // namespace

// Repairs a typed line in a fixed order: glued words apart, MT written out, repeated words
// dropped, an early postcode moved to the end, and last the place moved behind the address. If
// movedPostcode is given it is written on every call, and left empty when no postcode was moved.
std::string NzMendedLine(std::string_view line, std::string* movedPostcode) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Digits glued to a word of three letters or more (not an ordinal's
    // two, nor a house letter).
    std::string text;
    text.reserve(line.size() + 4);
    for (size_t i = 0; i < line.size(); ++i) {
        text += line[i];
        // At least three characters must follow the digit, the fewest that can make up a word
        // worth splitting off.
        if (!digit(line[i]) || i + 3 >= line.size() || !letter(line[i + 1]))
            continue;
        size_t start = i;
        while (start > 0 && digit(line[start - 1]))
            --start;
        // The digits are left alone when a letter or a slash stands before them, so the number of
        // a code such as "A12" does not count as a house number here.
        if (start > 0 && (letter(line[start - 1]) || line[start - 1] == '/'))
            continue;
        size_t end = i + 1;
        while (end < line.size() && letter(line[end]))
            ++end;
        // Splits "54ALBERT" into "54 ALBERT" and leaves "21ST" whole, which has two letters.
        // Letters with a digit after them also stay joined, as in "12ABC3".
        if (end - i - 1 >= 3 && (end == line.size() || !digit(line[end])))
            text += ' ';
        // A house letter glued to a name with an apostrophe (158AO'CONNELL).
        else if (end - i - 1 == 2 && end < line.size() && line[end] == '\'') {
            // Copies the house letter itself and moves past it, so that the blank lands between
            // the letter and the name: "158A O'CONNELL".
            text += line[++i];
            text += ' ';
        }
    }
    // Has to follow the loop above: in "5RATALANE" the word starts right after a digit and would
    // be skipped, while "5 RATALANE" can be split.
    GluedStreetTypeApart(text);
    // MT (or MT.) before a word written out: MOUNT.
    for (size_t at = text.find("MT"); at != std::string::npos; at = text.find("MT", at + 2)) {
        // Points behind MT and its full stop if there is one, so that "MT. ALBERT" loses the stop
        // as well and becomes "MOUNT ALBERT".
        const size_t next = at + 2 + (at + 2 < text.size() && text[at + 2] == '.');
        if ((at == 0 || !letter(text[at - 1])) && next + 1 < text.size() && text[next] == ' ' && letter(text[next + 1]))
            text.replace(at, next - at, "MOUNT");
    }
    // The words, with what stands between them.
    struct Word {
        size_t at, size;
    };
    std::vector<Word> words;
    for (size_t i = 0; i < text.size();) {
        if (!letter(text[i]) && !digit(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && (letter(text[end]) || digit(text[end]) || text[end] == '\''))
            ++end;
        words.push_back({i, end - i});
        i = end;
    }
    auto wordText = [&](const Word& w) { return std::string_view(text).substr(w.at, w.size); };
    auto sameWord = [&](const Word& a, const Word& b) {
        if (a.size != b.size)
            return false;
        for (size_t k = 0; k < a.size; ++k)
            if (upper(text[a.at + k]) != upper(text[b.at + k]))
                return false;
        return true;
    };
    auto allLetters = [&](const Word& w) {
        const std::string_view t = wordText(w);
        return std::all_of(t.begin(), t.end(), letter);
    };
    auto allDigits = [&](const Word& w) {
        const std::string_view t = wordText(w);
        return std::all_of(t.begin(), t.end(), digit);
    };
    // Two words of letters one slip apart (a letter wrong, missing, one too
    // many or two swapped): a word typed twice and slipped once. A plural
    // and its word (KING KINGS) are two words.
    auto oneSlipApart = [&](const Word& a, const Word& b) {
        const Word& shorter = a.size <= b.size ? a : b;
        const Word& longer = a.size <= b.size ? b : a;
        if (longer.size - shorter.size > 1 || shorter.size < 4 || sameWord(a, b) || !allLetters(a) || !allLetters(b))
            return false;
        auto at = [&](const Word& w, size_t k) { return upper(text[w.at + k]); };
        size_t first = 0;
        while (first < shorter.size && at(shorter, first) == at(longer, first))
            ++first;
        if (longer.size > shorter.size) {
            // The shorter word is used up and the longer has just an S more, so this is a plural.
            if (first == shorter.size && at(longer, first) == 'S')
                return false;
            // The longer word has one letter extra at first, so from there its letters are
            // compared one position further on.
            for (size_t k = first; k < shorter.size; ++k)
                if (at(shorter, k) != at(longer, k + 1))
                    return false;
            return true;
        }
        size_t k = first + 1;
        // With two neighbouring letters swapped, both are accounted for and the comparison resumes
        // after them.
        if (k < shorter.size && at(a, first) == at(b, k) && at(a, k) == at(b, first))
            ++k;
        for (; k < shorter.size; ++k)
            if (at(a, k) != at(b, k))
                return false;
        return true;
    };
    // What stands between two words: only blanks, or blanks and one comma.
    auto gapOf = [&](const Word& a, const Word& b, bool& comma) {
        comma = false;
        for (size_t k = a.at + a.size; k < b.at; ++k) {
            if (text[k] == ',' && !comma)
                comma = true;
            else if (text[k] != ' ')
                return false;
        }
        return true;
    };
    // The end of a place's part after word w: the line's end, a comma, a
    // line or a postcode after blanks and quotes.
    auto partEndsAfter = [&](size_t w) {
        size_t k = words[w].at + words[w].size;
        while (k < text.size() && (text[k] == ' ' || text[k] == '"'))
            ++k;
        if (k == text.size() || text[k] == ',' || text[k] == '\t' || text[k] == '\n')
            return true;
        return w + 1 < words.size() && words[w + 1].at == k && words[w + 1].size == 4 && allDigits(words[w + 1]);
    };
    std::string out;
    // Everything in text before this position has been either copied to out or deliberately left
    // out. It moves forward through the line and must not pass the start of a range still to be
    // copied.
    size_t copied = 0;
    std::string postcode;
    bool numberSeen = false;
    // A line whose place comes first keeps its postcode where it is.
    const bool placeFirst = !NzPlaceFirstMoved(text).empty();
    for (size_t w = 0; w < words.size(); ++w) {
        const Word& word = words[w];
        // A word with a letter typed again at once, a blank between: once.
        const std::string_view own = wordText(word);
        const bool withLetter = std::any_of(own.begin(), own.end(), letter);
        // Requires a letter, so that two equal numbers side by side both stay, and exactly one
        // blank between the copies. The later copy is removed, and a third in a row goes the same
        // way.
        const bool twice = w > 0 && withLetter && word.size >= 2 && sameWord(words[w - 1], word) &&
                           text.compare(words[w - 1].at + words[w - 1].size, word.at - words[w - 1].at - words[w - 1].size,
                                        " ") == 0;
        // The word typed twice with a slip in one copy (WIILIS WILLIS RD;
        // CAMBRIGDE, CAMBRIDGE 3496, a comma between only where the place's
        // part ends after it): the first copy goes with what follows it.
        bool comma = false;
        // The first copy must not have been copied or removed already: if copied lay beyond its
        // start, the length to append below would wrap round.
        const bool slipped = !twice && w > 0 && copied <= words[w - 1].at && oneSlipApart(words[w - 1], word) &&
                             gapOf(words[w - 1], word, comma) && (!comma || partEndsAfter(w));
        // A postcode after the house that begins a part or follows the
        // street's type or suffix, a word of letters after it.
        size_t before = word.at;
        while (before > 0 && text[before - 1] == ' ')
            --before;
        const bool partBegins = before > 0 && (text[before - 1] == ',' || text[before - 1] == '\t');
        const bool placeAfter = w + 1 < words.size() && allLetters(words[w + 1]) &&
                                words[w + 1].at == word.at + word.size + 1 && text[word.at + word.size] == ' ';
        // For "12 MAIN RD 3330 TAUPO" the 12 has been seen, 3330 has four digits and a word of
        // letters follows, so it is taken out and the line ends as "12 MAIN RD TAUPO 3330". One
        // postcode at most is moved.
        const bool early = !placeFirst && numberSeen && postcode.empty() && word.size == 4 && allDigits(word) &&
                           placeAfter && before > 0 && (partBegins || text[before - 1] != '|');
        // A number that may be the house (not an RD number).
        const bool rd = w > 0 && words[w - 1].size == 2 && upper(text[words[w - 1].at]) == 'R' &&
                        upper(text[words[w - 1].at + 1]) == 'D';
        // Updated after early has been worked out, so a four-digit house number that comes first,
        // as in "1718 OLD NORTH RD", does not count as a postcode that follows itself.
        numberSeen |= digit(text[word.at]) && !rd;
        if (slipped) {
            // Copies up to the first copy and resumes at the second, so the later spelling is kept
            // along with whatever follows it.
            out.append(text, copied, words[w - 1].at - copied);
            copied = word.at;
            continue;
        }
        if (!twice && !early)
            continue;
        // Leave the word out with the blank before it (or after it).
        size_t cutFrom = words[w - (w > 0 ? 1 : 0)].at + (w > 0 ? words[w - 1].size : 0);
        // With a comma before the postcode, as in "RD, 3330 TAUPO", the cut starts at the number,
        // so the comma stays and the blank after the number goes instead.
        if (w == 0 || (early && text[cutFrom] != ' '))
            cutFrom = word.at;
        size_t cutTo = word.at + word.size;
        if (cutFrom == word.at && cutTo < text.size() && text[cutTo] == ' ')
            ++cutTo;
        if (twice) {
            // A repeated word is cut from the end of its first copy, which takes the one blank
            // between them too.
            cutFrom = words[w - 1].at + words[w - 1].size;
            cutTo = word.at + word.size;
        }
        if (early)
            postcode = std::string(wordText(word));
        out.append(text, copied, cutFrom - copied);
        copied = cutTo;
    }
    // Copies the rest of the line after the last cut; with no cut at all this is the whole text.
    out.append(text, copied, std::string::npos);
    if (!postcode.empty())
        out += " " + postcode;
    if (movedPostcode)
        *movedPostcode = postcode;
    // The repaired line is tested afresh, and an empty answer here means that its order stays.
    std::string moved = NzPlaceFirstMoved(out);
    return moved.empty() ? out : moved;
}

// Looks for the first word after the house number that ends in a short street type and returns the
// split line, the name in capitals and the type. "12 RATAST" gives the line "12 RATA ST", the word
// RATA and the type ST. No full stop is needed, and FOREST would come apart as FORE and ST, so a
// result shows where a type could be, not that one is there. If nothing fits, an empty value is
// returned.
NzTypeApart NzShortTypeApart(std::string_view line) {
    static const char* const kShort[] = {"ST", "RD", "WAY", "TCE", "AVE", "DR", "CRES", "PL", "CL", "GR", "PDE", "HWY"};
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    size_t i = 0;
    while (i < line.size() && !(digit(line[i]) && (i == 0 || !letter(line[i - 1]))))
        ++i;
    while (i < line.size() && line[i] != ',' && line[i] != '\n' && line[i] != '\t') {
        if (!letter(line[i]) || (i > 0 && (letter(line[i - 1]) || digit(line[i - 1]) || line[i - 1] == '\''))) {
            ++i;
            continue;
        }
        size_t end = i;
        // Apostrophes belong to the word here, so "O'CONNELLST" is taken whole and gives the name
        // O'CONNELL.
        while (end < line.size() && (letter(line[end]) || line[end] == '\''))
            ++end;
        // A word with a digit directly after it is passed over rather than split.
        if (end < line.size() && digit(line[end])) {
            i = end;
            continue;
        }
        for (const char* type : kShort) {
            const size_t n = std::strlen(type);
            if (end - i < n + 3)
                continue;
            bool ends = true;
            for (size_t k = 0; k < n && ends; ++k)
                ends = upper(line[end - n + k]) == type[k];
            // The character before the type must be a letter, so a type that follows an apostrophe
            // is not cut off.
            if (!ends || !letter(line[end - n - 1]))
                continue;
            NzTypeApart apart;
            apart.line = std::string(line.substr(0, end - n)) + " " + std::string(line.substr(end - n));
            // The name is put in capitals, while the split line keeps the letters as typed.
            for (size_t k = i; k < end - n; ++k)
                apart.word += upper(line[k]);
            apart.type = type;
            return apart;
        }
        i = end;
    }
    return {};
}
