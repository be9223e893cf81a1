// Decisions taken from the points of a street without choosing a point: the
// part of a split street whose house-number ranges hold the input's number,
// and the New Zealand rural delivery (RD) number of a street and house.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/ValidationInput.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Zero counts as even, so callers sort out a missing number before asking.
bool Odd(unsigned long long n) {
    return n % 2 == 1;
}

// Lowest and highest of one parity: index 0 odd, 1 even.
struct Sides {
    long low[2] = {0, 0};
    long high[2] = {0, 0};
};

Sides ToSides(const NumberRanges& r) {
    Sides s;
    s.low[0] = r.OddLow;
    s.low[1] = r.EvenLow;
    s.high[0] = r.OddHigh;
    s.high[1] = r.EvenHigh;
    return s;
}

}  // namespace

// Reads the number range of every tied group from its points and sets best to the group that holds
// the input's number or numbers. A best of -1 with return code 0 means no decision; a nonzero code
// comes from a failed point read.
int AnzValidate::FindBestGroupBasedOnHouseNumbers(const TestPafRec& input, const std::vector<int>& tied, int& best) {
    best = -1;
    if (tied.size() < 2 || !input.StreetNumber1)
        return 0;
    // Only parts of one street can be told apart by number, so a differing street name ends the
    // attempt.
    const std::string name = groups[tied[0]].StreetName();
    for (int g : tied)
        if (name != groups[g].StreetName())
            return 0;

    std::vector<Sides> sides;
    PafRec read;
    for (int g : tied) {
        NumberRanges r;
        const long first = groups[g].group.FirstPointRecno, end = groups[g].group.EndPointRecno;
        // The first number met on each side is taken as its lowest, which relies on the points
        // standing in ascending order. The loop ends as soon as both sides have one.
        for (long n = first; n < end && (!r.OddLow || !r.EvenLow); ++n) {
            if (int rc = db.ReadPointRec(n, read))
                return rc;
            const unsigned long long number = read.Point.StreetNumber1;
            if (!number)
                continue;
            if (Odd(number) && !r.OddLow)
                r.OddLow = static_cast<int32_t>(number);
            else if (!Odd(number) && !r.EvenLow)
                r.EvenLow = static_cast<int32_t>(number);
        }
        // The same from the end backwards for the highest numbers.
        for (long n = end - 1; n >= first && n > 0 && (!r.OddHigh || !r.EvenHigh); --n) {
            if (int rc = db.ReadPointRec(n, read))
                return rc;
            const unsigned long long number = read.Point.StreetNumber1;
            if (!number)
                continue;
            // A point with a range counts to its end: 21-25 as the last odd point makes 25 the
            // highest.
            const auto highest = static_cast<int32_t>(read.Point.StreetNumber2 ? read.Point.StreetNumber2 : number);
            if (Odd(number) && !r.OddHigh)
                r.OddHigh = highest;
            else if (!Odd(number) && !r.EvenHigh)
                r.EvenHigh = highest;
        }
        // One group without a complete side leaves the whole tie undecided, as its extent is
        // unknown.
        if (!(r.OddLow && r.OddHigh) && !(r.EvenLow && r.EvenHigh))
            return 0;
        sides.push_back(ToSides(r));
    }

    // The parts must not overlap on either side of the street.
    for (size_t i = 0; i < sides.size(); ++i) {
        for (size_t j = i + 1; j < sides.size(); ++j) {
            for (int parity = 0; parity < 2; ++parity) {
                const Sides& a = sides[i];
                const Sides& b = sides[j];
                // A side that one of the two parts lacks cannot overlap.
                if (!a.low[parity] || !b.low[parity])
                    continue;
                if (a.low[parity] == b.low[parity])
                    return 0;
                const Sides& lower = a.low[parity] < b.low[parity] ? a : b;
                const Sides& upper = a.low[parity] < b.low[parity] ? b : a;
                // Odd numbers 1 to 19 and 21 to 39 pass; 1 to 21 and 21 to 39 share a number and
                // end the attempt.
                if (lower.high[parity] >= upper.low[parity])
                    return 0;
            }
        }
    }

    Sides in;
    const long e = static_cast<long>(input.StreetNumber1), f = static_cast<long>(input.StreetNumber2);
    const int pe = Odd(static_cast<unsigned long long>(e)) ? 0 : 1;
    in.low[pe] = in.high[pe] = e;
    if (f) {
        // An input of 12-16 becomes one even range, 12 to 16. An input of 11-14 becomes 11 on the
        // odd side and 14 on the even side, and one part must hold both.
        const int pf = Odd(static_cast<unsigned long long>(f)) ? 0 : 1;
        if (pf != pe)
            in.low[pf] = in.high[pf] = f;
        else
            in.high[pe] = f;
    }
    for (size_t i = 0; i < sides.size(); ++i) {
        bool holds = true;
        for (int parity = 0; parity < 2 && holds; ++parity) {
            if (!in.low[parity])
                continue;
            // A part with evens 2 to 40 holds 12 to 16; a part with no evens does not.
            holds = sides[i].low[parity] && sides[i].low[parity] <= in.low[parity] &&
                    sides[i].high[parity] >= in.high[parity];
        }
        if (holds) {
            best = tied[i];
            return 0;
        }
    }
    return 0;
}

// Fills record.Point.BuildingName1 with the RD number, which the points of such streets carry in
// that field. It stays blank when the points do not settle it, and the code is still 0.
int AnzValidate::LookupRdNumberForStreet(PafRec& record, unsigned number) {
    const char* rd = record.Locality.RdNumber;
    if (!rd[0] || std::isdigit(static_cast<unsigned char>(rd[0])) ||
        record.Group.FirstPointRecno >= record.Group.EndPointRecno || !record.Group.StreetName[0] ||
        record.Point.BuildingName1[0])
        return 0;
    // One name is kept for the whole street and one for the house asked for. The street's name
    // counts only while no second name has turned up.
    std::string common, ofNumber;
    bool mixed = false;
    PafRec read;
    for (long n = record.Group.FirstPointRecno; n < static_cast<long>(record.Group.EndPointRecno); ++n) {
        if (int rc = db.ReadPointRec(n, read))
            return rc;
        const PointRec& p = read.Point;
        if (!p.BuildingName1[0])
            continue;
        if (common.empty())
            common = p.BuildingName1;
        else if (common != p.BuildingName1)
            mixed = true;
        if (p.StreetNumber1 == number) {
            if (ofNumber.empty())
                ofNumber = p.BuildingName1;
            else if (ofNumber != p.BuildingName1)
                return 0;  // two RDs for one house
        }
        // Once names differ, only the house's own points can decide, and in ascending order none
        // follow. While there is one name, reading goes on, since a later point may bring a
        // second.
        if (mixed && p.StreetNumber1 > number)
            break;
    }
    // With house 5 on RD 1 and house 9 on RD 2, number 9 gives 2 and number 7 gives nothing. If
    // both were on RD 1, number 7 would give 1.
    if (!ofNumber.empty())
        CopyField(record.Point.BuildingName1, ofNumber.c_str());
    else if (!mixed && !common.empty())
        CopyField(record.Point.BuildingName1, common.c_str());
    return 0;
}

// An index outside the found groups is no match and no error.
int AnzValidate::DoesRdNumberMatch(const TestPafRec& input, int g, bool& match) {
    match = false;
    if (g < 0 || g >= groupCount)
        return 0;
    const LocalityRec& locality = localities[groups[g].localityIndex].locality;
    const char* rd = validation::RdNumber(input);
    // A locality's RD text that does not start with a digit is no number to compare, so the
    // street's points are asked instead.
    if (locality.RdNumber[0] && !std::isdigit(static_cast<unsigned char>(locality.RdNumber[0])) && rd[0]) {
        // A new record is used because the lookup does nothing when a building name is already
        // filled in.
        PafRec record;
        record.Group = groups[g].group;
        record.Locality = locality;
        if (int rc = LookupRdNumberForStreet(record, static_cast<unsigned>(input.StreetNumber1)))
            return rc;
        // An unsettled lookup leaves the name blank, and rd is not blank here, so that counts as
        // no match.
        match = std::strcmp(record.Point.BuildingName1, rd) == 0;
        return 0;
    }
    // Two blank RD numbers are equal, so an input without one matches a locality without one.
    match = std::strcmp(locality.RdNumber, rd) == 0;
    return 0;
}
