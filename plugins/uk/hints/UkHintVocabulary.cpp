// The word lists of the UK type-ahead hints, as the hint engine reads them.

#include "plugins/uk/hints/UkHintVocabulary.h"

#include <cstring>

namespace {

// Kept as written, with its oddities (",FIE,DS," and ",PAVE,ENT,"): a word is
// a descriptor when it begins an entry.
const char kStreetDescriptors[] =
    ",ROAD,STREET,LANE,AVENUE,CLOSE,DRIVE,COURT,CRESCENT,WAY,PLACE,TERRACE,GARDENS,GROVE,HILL,WALK,PARK,GREEN,"
    "VIEW,SQUARE,RISE,ROW,END,PARADE,BANK,VILLAS,MEWS,GATE,COMMON,BROADWAY,MEAD,VALE,PATH,MEADOW,FIELD,CROSS,"
    "APPROACH,CHASE,CORNER,SIDE,WOOD,FOLD,FIE,DS,DROVE,PLEASANT,ORCHARD,BRAE,HEIGHTS,BROW,GRANGE,BOULEVARD,"
    "MEADOWS,WYND,CAUSEWAY,LOAN,ARCADE,RIDE,RIDGE,ESPLANADE,PROMENADE,QUAY,PADDOCK,DALE,LANES,ACRE,PASSAGE,"
    "STRAND,GLADE,DENE,QUADRANT,HEAD,WHARF,SPINNEY,HIGHWAY,CIRCUS,DOWN,LAWN,CREST,COPSE,PASS,ARCHES,LAWNS,"
    "BUTTS,PIECE,RIDINGS,PADDOCKS,COPPICE,ALLEY,CLIFF,PLAIN,ROYD,FURLONG,KNOLL,PASTURES,REACH,GROUND,WALL,"
    "MEADS,BAR,EMBANKMENT,HYDE,VUE,DYKE,RIDING,PIER,RANGE,CUT,MEADE,DYKES,PASTURE,QUAYSIDE,VISTA,QUADRANGLE,"
    "FURLONGS,VILLE,DROVEWAY,WATER,PALLANT,PIKE,TWITTEN,PLAZA,ING,PATCH,WITHIN,STEINE,WITHOUT,BARS,HOW,WHARFE,"
    "CUTTING,WYNDE,PYKE,TURNING,CUTTINGS,ACRES,ALMSHOUSES,AXE,BANKS,BOTTOM,BRIDGE,BROOK,CIRCLE,AIRPORT,BUILDINGS,"
    "BUNGALOWS,CENTRE,WESTGATE,WAYE,COTTAGES,COTTS,COURTYARD,COVERT,CROFT,DELL,DOCK,DOCKS,DOWNS,VIADUCT,EASTGATE,"
    "EDGE,ELMS,ENDS,ESTATE,FEN,FLATS,FOREGATE,FORK,GARTH,VALLEY,GLEBE,GLEN,GORSE,HEATH,TYE,HEY,HEYS,HILLS,"
    "HOLLOW,HOUSES,JUNCTION,KNOWE,LEA,LEAS,LEAZE,LEES,LEY,LEYS,LINK,LOANING,LOKE,MALL,MARKET,MARSH,MOUNT,"
    "TOP,NORTHGATE,OVAL,STILE,PAVE,ENT,POINT,PORTWAY,PRECINCT,PYGHTLE,QUAD,QUARTERS,RETREAT,RIDDINGS,RING,"
    "ROADS,STEPS,SOUTHGATE,RD,TCE,HWY,MT,BVD,CT,PK,LN,DRV,GRV,";

// Both texts are upper case, like the words of a typed line.
struct Abbreviation {
    const char* abbreviation;
    const char* word;
};

// Each abbreviation is also an entry at the end of kStreetDescriptors. One added only here would
// be expanded by AbbreviatedDescriptor, but IsStreetDescriptor would not know it unless it
// happened to begin another entry.
const Abbreviation kAbbreviations[] = {{"RD", "ROAD"},   {"TCE", "TERRACE"},  {"HWY", "HIGHWAY"}, {"MT", "MOUNT"},
                                       {"BVD", "BOULEVARD"}, {"CT", "COURT"}, {"PK", "PARK"},     {"LN", "LANE"},
                                       {"DRV", "DRIVE"},  {"GRV", "GROVE"}};

// The position is the number less one, so the order and the count of 20 must agree with the range
// test in OrdinalWord.
const char* const kOrdinals[] = {"FIRST",      "SECOND",     "THIRD",      "FOURTH",     "FIFTH",
                                 "SIXTH",      "SEVENTH",    "EIGHTH",     "NINTH",      "TENTH",
                                 "ELEVENTH",   "TWELFTH",    "THIRTEENTH", "FOURTEENTH", "FIFTEENTH",
                                 "SIXTEENTH",  "SEVENTEENTH", "EIGHTEENTH", "NINTEENTH", "TWENTIETH"};

// The commas at both ends are part of the format: without them the first and last entries would
// not be found as whole words.
const char kBuildingStopWords[] =
    ",FLAT,BLOCK,REAR,OF,UNIT,THE,LTD,HOUSE,FARM,COURT,COTTAGE,LODGE,PLACE,VIEW,COTTAGES,APARTMENT,";

}  // namespace

namespace ukhint {

// Built at the first call and kept for the life of the program, so the reference stays valid.
const std::string& StreetDescriptorList() {
    static const std::string list(kStreetDescriptors);
    return list;
}

bool IsStreetDescriptor(const std::string& word) {
    // There is no comma after the word, which is what lets ROA match through ROAD, while OAD does
    // not match. The test for an empty word is needed because a bare comma is always found.
    return !word.empty() && StreetDescriptorList().find("," + word) != std::string::npos;
}

// Compares whole words, so ROAD itself gives null just as an unknown word does.
const char* AbbreviatedDescriptor(const std::string& word) {
    for (const Abbreviation& a : kAbbreviations)
        if (word == a.abbreviation) return a.word;
    return nullptr;
}

const char* OrdinalWord(int number) {
    // The range is tested before the table is read; 0, negative numbers and 21 give null.
    return number >= 1 && number <= 20 ? kOrdinals[number - 1] : nullptr;
}

bool IsBuildingStopWord(const std::string& word) {
    // With a comma on both sides only whole entries count: COTTAGE is found, COTT is not.
    return !word.empty() && std::strstr(kBuildingStopWords, ("," + word + ",").c_str()) != nullptr;
}

}  // namespace ukhint
