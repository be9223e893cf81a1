// The synthetic raw UK source.

#include "plugins/uk/gen/UkRawGenerator.h"
#include "plugins/us/gen/SeededRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {


// Writes a raw UK source that the same arguments reproduce. GenerateUkRaw first writes the fixed
// addresses, then on request the hint cases, and fills up to the wanted count with seeded random
// streets and PO box runs. All of them pass through one Writer, which numbers the points and
// suffixes, so the order of calls decides those values. The fixed parts draw no random numbers.
struct Town {
    const char* town;
    const char* depLoc;
    const char* outCode;
};

// Post towns (and dependent localities) with outward codes of their own.
const Town kTowns[] = {
    {"LONDON", "", "SE1"},          {"LONDON", "", "N1"},         {"LONDON", "", "E14"},
    {"MANCHESTER", "", "M1"},       {"MANCHESTER", "DIDSBURY", "M20"}, {"BIRMINGHAM", "", "B1"},
    {"BIRMINGHAM", "EDGBASTON", "B15"}, {"LEEDS", "", "LS1"},     {"LEEDS", "HEADINGLEY", "LS6"},
    {"BRISTOL", "", "BS1"},         {"BRISTOL", "CLIFTON", "BS8"}, {"YORK", "", "YO1"},
    {"OXFORD", "", "OX1"},          {"OXFORD", "HEADINGTON", "OX3"}, {"CAMBRIDGE", "", "CB1"},
    {"NEWCASTLE UPON TYNE", "", "NE1"}, {"NEWCASTLE UPON TYNE", "JESMOND", "NE2"}, {"CARDIFF", "", "CF10"},
    {"EDINBURGH", "", "EH1"},       {"GLASGOW", "", "G1"},        {"BELFAST", "", "BT1"},
    {"STRATFORD-UPON-AVON", "", "CV37"}, {"BURTON-ON-TRENT", "", "DE14"}, {"WELWYN GARDEN CITY", "", "AL8"},
};

const char* const kStreetNames[] = {"HIGH", "STATION", "CHURCH", "MILL", "PARK", "VICTORIA", "QUEENS", "KINGS",
                                    "NORTH", "SOUTH", "LONDON", "MANOR", "GROVE", "WEST", "NEW", "ALBERT",
                                    "GEORGE", "CASTLE", "BRIDGE", "MARKET", "GREEN", "ELM", "OAK", "BEECH"};
// HintCases makes one ACORN street for each of these in 19 districts, 12 * 19 = 228 streets; with
// ten entries it would be 190, below the 200 its case needs.
const char* const kDescriptors[] = {"STREET", "ROAD", "LANE", "AVENUE", "CLOSE", "DRIVE", "WAY", "GARDENS",
                                    "CRESCENT", "PLACE", "TERRACE", "HILL"};
const char* const kBuildings[] = {"ROSE COTTAGE", "THE OLD RECTORY", "IVY HOUSE", "THE STABLES", "ORCHARD HOUSE",
                                  "VICTORIA COURT", "ALBERT MANSIONS", "THE LODGE"};
const char* const kOrganisations[] = {"THE BAKERY", "CITY COUNCIL", "ROYAL MAIL", "THE RED LION", "BARCLAYS BANK",
                                      "PUBLIC LIBRARY"};
const char* const kFlatTypes[] = {"FLAT", "APARTMENT", "UNIT"};

// Uses the file without owning it: GenerateUkRaw opens it and closes it after the last point.
class Writer {
  public:
    explicit Writer(FILE* file) : pFile(file) {}

    struct Point {
        std::string town, depLoc, depLoc2, postcode, street, streetDesc, depStreet, depStreetDesc, poBoxType, poBox,
            number, building, subBuilding, subSubBuilding, organisation, department;
    };

    // One delivery point; the suffix follows the points of its postcode, the
    // UDPRN every point.
    void Write(const Point& p) {
        // Compares with the previous point only, so the points of a postcode must be written one
        // after another; a postcode taken up again later starts over at 1A.
        if (p.postcode != sLastPostcode) {
            sLastPostcode = p.postcode;
            iSuffix = 0;
        }
        const int s = iSuffix++;
        // Counts through the letters, then raises the digit: point 0 gives 1A, 25 gives 1Z and 26
        // gives 2A.
        const std::string suffix = std::to_string(1 + s / 26) + static_cast<char>('A' + s % 26);
        // The twenty columns stand in the order the builder reads them. An organisation makes the
        // type L and sets the indicator Y; without one they are S and empty.
        std::fprintf(pFile, "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%c\t%s\t%d\n",
                     p.town.c_str(), p.depLoc.c_str(), p.depLoc2.c_str(), p.postcode.c_str(), p.street.c_str(),
                     p.streetDesc.c_str(), p.depStreet.c_str(), p.depStreetDesc.c_str(), p.poBoxType.c_str(),
                     p.poBox.c_str(), p.number.c_str(), p.building.c_str(), p.subBuilding.c_str(),
                     p.subSubBuilding.c_str(), p.organisation.c_str(), p.department.c_str(), suffix.c_str(),
                     p.organisation.empty() ? 'S' : 'L', p.organisation.empty() ? "" : "Y", 10000000 + iPoints);
        ++iPoints;
    }
    int Points() const { return iPoints; }

  private:
    FILE* pFile;
    int iPoints = 0;
    int iSuffix = 0;
    std::string sLastPostcode;
};

// These 59 points are written whatever count is asked for, so a smaller count still yields 59.
// Between them they give every name index of the builder at least one entry.
void FixedContent(Writer& w) {
    Writer::Point high;
    high.town = "BATH";
    high.postcode = "BA1 1AA";
    high.street = "HIGH";
    high.streetDesc = "STREET";
    for (const char* number : {"1", "2", "3-5", "12A"}) {
        high.number = number;
        w.Write(high);
    }
    // A copy, so the changes for the organisation do not reach the later points made from the
    // first record.
    Writer::Point abbey = high;
    abbey.number = "7";
    abbey.organisation = "BATH ABBEY";
    abbey.department = "VISITOR CENTRE";
    w.Write(abbey);
    high.postcode = "BA1 1AB";
    high.number = "24";
    // Four points that differ in nothing but the flat, all at number 24.
    for (int flat = 1; flat <= 4; ++flat) {
        high.subBuilding = "FLAT " + std::to_string(flat);
        w.Write(high);
    }
    // This block has a name and no number, and ten flats, enough for FLAT 10 to show whether flats
    // are ordered by text.
    high.number.clear();
    high.building = "ROSE COURT";
    high.postcode = "BA1 1AD";
    for (int flat = 1; flat <= 10; ++flat) {
        high.subBuilding = "FLAT " + std::to_string(flat);
        w.Write(high);
    }
    // Keeps HIGH STREET from the copy, so ABBEY MEWS becomes a dependent street and a group of its
    // own; the building and flat copied along must be cleared.
    Writer::Point mews = high;
    mews.building = mews.subBuilding = "";
    mews.depStreet = "ABBEY";
    mews.depStreetDesc = "MEWS";
    mews.postcode = "BA1 1AE";
    for (const char* number : {"1", "2", "3"}) {
        mews.number = number;
        w.Write(mews);
    }
    Writer::Point box;
    box.town = "BATH";
    box.postcode = "BA1 1ZZ";
    box.poBoxType = "PO BOX";
    for (int n = 1; n <= 20; ++n) {
        box.poBox = std::to_string(n);
        w.Write(box);
    }

    // No street and no PO box type: the builder puts this group first in its locality.
    Writer::Point farm;
    farm.town = "BATH";
    farm.depLoc = "WIDCOMBE";
    farm.postcode = "BA2 6AA";
    for (const char* name : {"ROSE FARM", "MILL HOUSE", "OLD BARN"}) {
        farm.building = name;
        w.Write(farm);
    }
    // Copied from the farms to stay in the same locality, which then holds a streetless group and
    // two streets. PRIOR PARK is written before CHURCH, so the source order differs from the built
    // one.
    Writer::Point widcombe = farm;
    widcombe.building.clear();
    widcombe.postcode = "BA2 6AB";
    for (const char* street : {"PRIOR PARK", "CHURCH"})
        for (const char* number : {"1", "2", "4"}) {
            widcombe.street = street;
            widcombe.streetDesc = std::string(street) == "CHURCH" ? "LANE" : "ROAD";
            widcombe.number = number;
            w.Write(widcombe);
        }
    Writer::Point stoke;
    stoke.town = "BATH";
    stoke.depLoc = "MONKTON COMBE";
    stoke.depLoc2 = "LIMPLEY STOKE";
    stoke.postcode = "BA2 7FA";
    stoke.street = "STATION";
    stoke.streetDesc = "ROAD";
    for (const char* number : {"1", "3"}) {
        stoke.number = number;
        w.Write(stoke);
    }
    Writer::Point grey;
    grey.town = "NEWCASTLE UPON TYNE";
    grey.postcode = "NE1 6AA";
    grey.street = "GREY";
    grey.streetDesc = "STREET";
    for (const char* number : {"1", "3", "5"}) {
        grey.number = number;
        w.Write(grey);
    }
    Writer::Point downing;
    downing.town = "LONDON";
    downing.postcode = "SW1A 2AA";
    downing.street = "DOWNING";
    downing.streetDesc = "STREET";
    for (const char* number : {"10", "11", "12"}) {
        downing.number = number;
        w.Write(downing);
    }
}

// The inward code number n of a fixed run of postcodes.
std::string FixedInward(int n) {
    static const char kLetters[] = "ABDEFGHJLNPQRSTUWXYZ";
    // Runs like a counter with the last letter fastest: 0 gives 1AA, 1 gives 1AB, 20 gives 1BA and
    // 400 gives 2AA. After 3600 codes it repeats.
    std::string code = std::to_string(1 + (n / 400) % 9);
    code += kLetters[(n / 20) % 20];
    code += kLetters[n % 20];
    return code;
}

// The cases of the type-ahead hints: ordinal street names, a street name in
// more than 200 localities' streets, and a building word of more than 5000
// points, spread over two towns, with a second word that narrows it.
void HintCases(Writer& w) {
    Writer::Point hove;
    hove.town = "HOVE";
    for (const char* street : {"FIRST", "SECOND"}) {
        hove.street = street;
        hove.streetDesc = "AVENUE";
        hove.postcode = std::string("BN3 ") + (hove.street == "FIRST" ? "2AA" : "2AB");
        for (const char* number : {"1", "2", "3"}) {
            hove.number = number;
            w.Write(hove);
        }
    }
    Writer::Point acorn;
    acorn.town = "MILTON KEYNES";
    acorn.street = "ACORN";
    // Not reset for a new district, so the 228 streets get 228 different inward codes.
    int postcodes = 0;
    for (int district = 1; district <= 19; ++district)
        for (const char* descriptor : kDescriptors) {
            acorn.streetDesc = descriptor;
            acorn.postcode = "MK" + std::to_string(district) + " " + FixedInward(postcodes++);
            for (const char* number : {"1", "5"}) {
                acorn.number = number;
                w.Write(acorn);
            }
        }
    struct Row {
        const char *town, *outCode, *street, *streetDesc;
        int points;
    };
    // 300 and 4703 points make 5003 with the word HOLLYHOCK, just above the 5000 the case needs.
    for (const Row& row : {Row{"HARROGATE", "HG1", "LAVENDER", "WALK", 300}, Row{"RIPON", "HG4", "PRIMROSE", "HILL", 4703}}) {
        Writer::Point p;
        p.town = row.town;
        p.street = row.street;
        p.streetDesc = row.streetDesc;
        for (int n = 1; n <= row.points; ++n) {
            // A new postcode for every 20 points: point 1 takes code 0, 1AA, and point 21 takes
            // code 1, 1AB.
            if (n % 20 == 1) p.postcode = std::string(row.outCode) + " " + FixedInward(n / 20);
            p.number = std::to_string(n);
            // Only points 1000, 2000, 3000 and 4000 of RIPON get GRANARY, so that second word
            // narrows thousands of points to four.
            p.building = n % 1000 == 0 ? "HOLLYHOCK GRANARY" : n % 2 ? "HOLLYHOCK HOUSE" : "HOLLYHOCK COTTAGE";
            w.Write(p);
        }
    }
}

// Codes are drawn independently and may repeat, so two streets of a district can share a postcode.
std::string Inward(SeededRandom& random) {
    static const char kLetters[] = "ABDEFGHJLNPQRSTUWXYZ";
    std::string code = std::to_string(random.Below(10));
    code += kLetters[random.Below(20)];
    code += kLetters[random.Below(20)];
    return code;
}

}  // namespace

// Returns 0 or an error number. The count is a target for the random part, which stops exactly
// there; fixed points and hint cases may already exceed it.
int GenerateUkRaw(const std::string& path, int points, uint64_t seed, bool hintCases) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return errno;
    std::fprintf(file, "# Synthetic UK source: one delivery point a line, TAB-separated\n");
    Writer w(file);
    FixedContent(w);
    if (hintCases) HintCases(w);
    SeededRandom random(seed);
    int street = 0;
    // Large sources spread over more districts of each post town (the
    // outward codes that follow the town's own, up to 50).
    const int districts = points / 20000;
    while (w.Points() < points) {
        const Town& town = random.Pick(kTowns);
        std::string outCode = town.outCode;
        // Below 40000 points there are fewer than two districts, the town's code stays as it is
        // and no number is drawn for it.
        if (districts > 1) {
            // Splits the code at its first digit: with 1000000 points there are 50 districts, and
            // SE1 becomes one of SE1 to SE50. Each code in kTowns must hold a digit for this.
            const size_t digits = outCode.find_first_of("0123456789");
            outCode = outCode.substr(0, digits) +
                      std::to_string(std::atoi(outCode.c_str() + digits) + random.Below(districts));
        }
        Writer::Point p;
        p.town = town.town;
        p.depLoc = town.depLoc;
        if (random.Chance(3)) {
            p.postcode = outCode + " " + Inward(random);
            p.poBoxType = "PO BOX";
            // Runs begin at 1, 101, 201 and so on and hold at most 20 boxes, so two runs are
            // either the same or apart.
            const int first = 1 + 100 * random.Below(90);
            for (int n = 0; n < 20 && w.Points() < points; ++n) {
                p.poBox = std::to_string(first + n);
                w.Write(p);
            }
            continue;
        }
        p.street = random.Pick(kStreetNames);
        // The counter moves on only when a number is added, and goes from 399 to 0; the numbers
        // give far more street names than the list alone.
        if (random.Chance(50)) p.street += " " + std::to_string(++street % 400);
        p.streetDesc = random.Pick(kDescriptors);
        const int houses = 4 + random.Below(40);
        for (int h = 1; h <= houses && w.Points() < points; ++h) {
            // Houses 1, 9, 17 and so on open a new postcode; house 1 must, as the point starts
            // without one.
            if (h % 8 == 1) p.postcode = outCode + " " + Inward(random);
            p.number = std::to_string(h);
            // The same point serves the whole street, so what the last house set has to be
            // cleared.
            p.building = p.subBuilding = p.organisation = "";
            // Four of the twenty values give a special house: a letter after the number, a name
            // instead of it, an organisation, or flats. The other sixteen leave a plain number.
            const int kind = random.Below(20);
            if (kind == 0) {
                p.number += "A";
            } else if (kind == 1) {
                p.building = random.Pick(kBuildings);
                p.number.clear();
            } else if (kind == 2) {
                p.organisation = random.Pick(kOrganisations);
            } else if (kind == 3) {
                const char* type = random.Pick(kFlatTypes);
                const int flats = 2 + random.Below(6);
                for (int f = 1; f <= flats && w.Points() < points; ++f) {
                    p.subBuilding = std::string(type) + " " + std::to_string(f);
                    w.Write(p);
                }
                // The flats are already written; going on would add the last one a second time.
                continue;
            }
            w.Write(p);
        }
    }
    // The error state must be read before fclose, which ends the use of the file. The test below
    // calls fclose first, so the file is closed even after a failed write, and an unset errno
    // becomes EIO.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) return errno ? errno : EIO;
    return 0;
}
