// Free text validated through libwendle with two or three typing faults in
// one line, each of which the first reading mends alone: a word typed twice
// beside the locality line typed first, a blank inside a word beside a
// state typed twice, a number word beside a glued type and the postcode
// before the locality. Each line checked for its point's DPID in lenient
// and strict mode.

#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/validate/testlib/TypedLineRows.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using validatetest::ExpectLenientStrict;
using validatetest::Point;
using validatetest::RawGroup;
using validatetest::RawLocality;

// Localities of two to three words (one whose name is a word typed twice),
// with streets whose names are words of a locality or types, and a house
// with a room.
const anztest::BuiltSet& MixSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98951, "NORTH PENROSE POINT", 2763, "NSW", 28998951),
                             RawLocality(98952, "SOUTH KINGSFORD BEACH", 7150, "TAS", 28998952),
                             RawLocality(98953, "EAST KARALTA", 872, "NT", 28998953),
                             RawLocality(98954, "WIRRA WIRRA", 3555, "VIC", 28998954),
                             RawLocality(98955, "WIRRA", 3556, "VIC", 28998955),
                             RawLocality(98956, "MOUNT CALDERWOOD", 4370, "QLD", 28998956),
                             RawLocality(98958, "CEDAR RIVER", 7066, "TAS", 28998958),
                             RawLocality(98960, "GOWRIE GROVE", 4368, "QLD", 28998960),
                             RawLocality(98961, "TARRAWEN", 3112, "VIC", 28998961)};
    extra["GROUP.DAT"] = {RawGroup(9895001, 98951, "RACECOURSE", "LOOP", "", "", 26998951),
                          RawGroup(9895002, 98951, "COLLINS", "CRES", "", "", 26998952),
                          RawGroup(9895003, 98952, "VALLEY", "CIR", "", "", 26998953),
                          RawGroup(9895004, 98952, "FEDERATION", "WAY", "", "", 26998954),
                          RawGroup(9895005, 98953, "BANKSIA", "WALK", "", "", 26998955),
                          RawGroup(9895006, 98954, "GUMLEAF", "RD", "", "", 26998956),
                          RawGroup(9895007, 98955, "GUMLEAF", "RD", "", "", 26998957),
                          RawGroup(9895008, 98956, "TALLOWWOOD", "DR", "", "", 26998958),
                          RawGroup(9895010, 98958, "BELLBIRD", "TRL", "", "", 26998960),
                          RawGroup(9895012, 98960, "ARCADIA", "ST", "", "", 26998962),
                          RawGroup(9895013, 98961, "WARATAH", "RD", "", "", 26998963)};
    extra["POINT.DAT"] = {Point(88950001, 9895001, 1),  Point(88950002, 9895002, 13),
                          Point(88950003, 9895003, 38), Point(88950004, 9895004, 9),
                          Point(88950005, 9895005, 30), Point(88950006, 9895005, 30, "RM", "4"),
                          Point(88950007, 9895006, 5),  Point(88950008, 9895007, 5),
                          Point(88950009, 9895008, 17), Point(88950010, 9895008, 17, "UNIT", "6"),
                          Point(88950013, 9895010, 17), Point(88950014, 9895010, 17, "UNIT", "B"),
                          validatetest::RawRange(88950016, 9895012, 18, 22), Point(88950017, 9895013, 1)};
    return anztest::AmbrecAustralianSet(2000, 37, "validate_line_mixes", extra);
}

}  // namespace

// A state or a street's word typed twice beside the locality line typed
// first (with its postcode, a comma or a break between, also a comma
// between the state and the postcode): read once in either mode; a
// street's type glued to its name before the postcode typed before the
// locality, with a number word before the house; a state with dots after
// the locality typed after the postcode.
TEST(TypedLineMixes, WordTwiceAndLocalityFirst) {
    const validatetest::OpenAuSet set(MixSet().arf);
    ExpectLenientStrict(set.id, {
        {"NORTH PENROSE POINT, NSW NSW 2763, 1 RACECOURSE LOOP", "88950001", "88950001"},
        {"38 VALLEY VALLEY CIR, 7150 SOUTH KINGSFORD BEACH TAS TAS", "88950003", "88950003"},
        {"EAST KARALTA, NT NT 0872 - 30 BANKSIA WALK", "88950005", "88950005"},
        {"1 RACECOURSE LOOP\n2763 NORTH PENROSE POINT NSW NSW", "88950001", "88950001"},
        {"NUMBER 13 COLLINSCRES 2763 NORTH PENROSE POINT, NSW", "88950002", "88950002"},
        {"13 COLLINSCRES 2763 NORTH PENROSE POINT NSW", "88950002", "88950002"},
        {"NORTH PENROSE POINT NSW NSW 2763, 13 COLLINSCRES", "88950002", "88950002"},
        {"NORTH PENROSE POINT, NSW NSW, 2763\n13 COLLINS CRES CRES", "88950002", "88950002"},
        {"NUMBER 1 RACECOURSE LOOP.\n2763 NORTH PENROSE POINT N.S.W.", "88950001", "88950001"},
        {"1 RACECOURSE LOOP 2763 NORTH PENROSE POINT N.S.W", "88950001", "88950001"},
        // A house the street lacks is none.
        {"NORTH PENROSE POINT, NSW NSW 2763, 2 RACECOURSE LOOP", "-", "-"},
        {"14 COLLINSCRES 2763 NORTH PENROSE POINT NSW", "-", "-"},
    });
}

// A blank inside a word of the locality or the street beside a state typed
// twice and the locality line first: joined and read once; a state typed
// again after its postcode beside a street's word twice: once.
TEST(TypedLineMixes, BlankInAWordAndWordTwice) {
    const validatetest::OpenAuSet set(MixSet().arf);
    ExpectLenientStrict(set.id, {
        {"SOUTH KINGS FORD BEACH TAS TAS 7150\n9 FEDERATION WAY", "88950004", "88950004"},
        {"SOUTH KINGSF ORD BEACH, TAS TAS 7150 - 38 VALLEY VALLEY CIR", "88950003", "88950003"},
        {"SOUTH KINGS FORD BEACH TAS TAS 7150\n9 FED ERATION WAY", "88950004", "88950004"},
        {"38 VALLEY VALLEY CIR SOUTH KINGSFORD BEACH, TAS 7150 TAS", "88950003", "88950003"},
    });
}

// A locality whose name is a word typed twice keeps it, beside a state
// typed twice and the locality line first: WIRRA WIRRA is not WIRRA, the
// locality of the same street and house.
TEST(TypedLineMixes, LocalityNamedByAWordTwice) {
    const validatetest::OpenAuSet set(MixSet().arf);
    ExpectLenientStrict(set.id, {
        {"WIRRA WIRRA VIC VIC 5 GUMLEAF RD", "88950007", "88950007"},
        {"WIRRA WIRRA, VIC VIC 3555, 5 GUMLEAF RD", "88950007", "88950007"},
        {"WIRRA, VIC VIC 3556, 5 GUMLEAF RD", "88950008", "88950008"},
    });
}

// The second reading runs the first reading again in the same line's
// variables, which that reading takes to start empty: every variable the
// reading's files declare is emptied before it, so that a variable added
// to them is not read again as the first reading left it.
TEST(TypedLineMixes, SecondReadingStartsEmpty) {
    const std::string dir = std::string(CORVANE_SOURCE_DIR) + "/grammars/anz/";
    auto text = [&](const char* name) {
        std::ifstream in(dir + name);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    const std::string mixed = text("_AuMixedReadings.txt");
    const size_t from = mixed.find("\\SUBROUTINE MxForgetReading()");
    ASSERT_NE(std::string::npos, from);
    const std::string forget = mixed.substr(from, mixed.find("\n}", from) - from);
    std::set<std::string> emptied;
    std::istringstream lines(forget);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, eq;
        if (words >> name >> eq && eq == "=") emptied.insert(name);
    }
    // The reading's file, the files it includes beside it, and the fields.
    std::vector<std::string> files = {"_AuAddressReading.txt", "_ValidationFields.txt"};
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string file = files[f];
        std::istringstream in(text(file.c_str()));
        bool declaring = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("\\INCLUDE _", 0) == 0 && file != "_ValidationFields.txt") files.push_back(line.substr(9));
            if (!line.empty() && line[0] == '\\') {
                declaring = line.rfind("\\VARIABLES", 0) == 0 || line.rfind("\\NUMERIC_VARIABLES", 0) == 0;
                continue;
            }
            std::istringstream words(line);
            std::string name;
            if (!declaring || !(words >> name) || name[0] == '#') continue;
            if (name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0) name.resize(name.size() - 2);
            EXPECT_TRUE(emptied.count(name)) << name << " of " << file;
        }
    }
}

// A locality line typed first after a name, a company or an attention
// line or nothing before it in one line (a locality whose last word is a
// type), its locality misspelt, its postcode or its state left out, a flat
// in slash form, the street without its type or with a note after it: read
// as if the locality line came after the street; a street or a flat the
// locality lacks, or a box's number, is none.
TEST(TypedLineMixes, LocalityLineFirstAfterWords) {
    const validatetest::OpenAuSet set(MixSet().arf);
    ExpectLenientStrict(set.id, {
        {"J SMITH, NORTH PENROSE PIONT NSW 2763, 1 RACECOURSE LOOP", "88950001", "88950001"},
        {"J SMITH, NORTH PENROSE POINT NSW 2763, 1 RACECOURSE LOOP. - PH 02 5555 1234", "88950001", "88950001"},
        {"Attn: J SMITH\nEAST KARALTA NT 0872\n30 BANKSIA", "88950005", "88950005"},
        {"Acme Pty Ltd MOUNT CALDERWOOD QLD - UNIT 6, 17 TALLOWWOOD DR", "88950010", "88950010"},
        {"Acme Pty Ltd SOUTH KINGSFROD BEACH TAS - 9 FEDERATION WAY", "88950004", "-"},
        {"CEDAR RIVER TAS 7066 Unit B/17 Bellbird TRL", "88950014", "88950014"},
        {"Cedar River TAS 7066 B/17 Bellbird TRL", "88950014", "88950014"},
        {"CEDAR RIVER TAS 7066 UNIT C/17 BELLBIRD TRL", "-", "-"},
        {"Acme Pty Ltd, MOUNT CALDERWOOD 4370 - UNIT 6, 17 TALLOWWOOD DR", "88950010", "88950010"},
        {"J SMITH\nNORTH PENROSE POINT 2763\n1 RACECOURSE LOOP", "88950001", "88950001"},
        {"PO BOX 4370 - UNIT 6, 17 TALLOWWOOD DR", "-", "-"},
        {"J SMITH, NORTH PENROSE POINT NSW 2763, 2 RACECOURSE LOOP", "-", "-"},
        {"J SMITH, SOUTH KINGSFORD BEACH TAS 7150, 1 RACECOURSE LOOP", "-", "-"},
        {"Acme Pty Ltd MOUNT CALDERWOOD QLD - UNIT 7, 17 TALLOWWOOD DR", "-", "-"},
    });
}

// A state glued to the locality's last word before its postcode or the
// state typed again, beside the locality line typed first or a note after
// it: parted where the words so parted name the locality, read in either
// mode; a house the street lacks is none.
TEST(TypedLineMixes, StateGluedToLocality) {
    const validatetest::OpenAuSet set(MixSet().arf);
    ExpectLenientStrict(set.id, {
        {"NORTH PENROSE POINTNSW 2763 - 1 RACECOURSE LOOP", "88950001", "88950001"},
        {"17 TALLOWWOOD DR, MOUNT CALDERWOODQLD 4370\nplease leave at the back door", "88950009", "88950009"},
        {"9 FEDERATION WAY SOUTH KINGSFORD BEACHTAS TAS 7150", "88950004", "88950004"},
        {"GOWRIE GROVEQLD QLD. 4368 - 18-22. ARCADIA ST", "88950016", "88950016"},
        {"NORTH PENROSE POINTNSW 2763 - 2 RACECOURSE LOOP", "-", "-"},
    });
}

// The house's number typed after the street at the line's start beside a
// misspelt locality, or after a locality line typed first: read before the
// street in either mode; a house the street lacks is none.
TEST(TypedLineMixes, HouseAfterTheStreet) {
    const validatetest::OpenAuSet set(MixSet().arf);
    ExpectLenientStrict(set.id, {
        {"WARATAH RD 1  TARRAWEJ VIC 3112", "88950017", "88950017"},
        {"Waratah Rd 1 Tarawen VIC", "88950017", "88950017"},
        {"NORTH PENROSE POINT NSW 2763 RACECOURSE LOOP 1", "88950001", "88950001"},
        {"J SMITH\nNORTH PENROSE POINT NSW 2763\nRACECOURSE LOOP 1", "88950001", "88950001"},
        {"WARATAH RD 2 TARRAWEJ VIC 3112", "-", "-"},
        {"J SMITH\nNORTH PENROSE POINT NSW 2763\nRACECOURSE LOOP 2", "-", "-"},
    });
}
