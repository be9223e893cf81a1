/*
 * Walks the localities of the ARF, their streets and, unless streets alone are asked for, their
 * points, and runs the menu listings as callbacks on that walk. Walk reads the levels into one
 * PafRec, so a callback finds the current locality and street beside the point. A callback that
 * answers false ends the walk with result 0; a failed read is reported and its code returned.
 */
#include "builder/inspect/RecordWalker.h"

#include <cinttypes>
#include <cstdio>
#include <set>

#include "builder/frame/ArfSet.h"
#include "builder/frame/ProgressDisplay.h"

// A comma goes in where the digits still to come are a multiple of three: 1234567 gets one before
// indexes 1 and 4, giving 1,234,567. The test on i keeps 123456 from starting with one.
std::string FormatThousands(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

namespace {

// Walks the localities, their streets and (unless streetsOnly) their points;
// street is called after each street's points with whether to go on.
int Walk(ArfSet& arf, PafRec& r, bool streetsOnly, const std::function<bool(bool& stop)>& atPoint,
         const std::function<bool()>& atStreet) {
    ProgressDisplay progress("Record:            ");
    long counter = 0;
    bool stop = false;
    for (long l = 1; l <= arf.LocalityCount() && !stop; ++l) {
        if (int code = arf.ReadLocalityRec(l, r)) {
            fprintf(stderr, "\nError %d in reading locality record %ld\n", code, l);
            return code;
        }
        // End numbers are one past the last, so a range of 10 to 13 visits 10, 11 and 12, and
        // equal numbers visit nothing.
        for (long g = r.Locality.FirstGroupRecno; g < static_cast<long>(r.Locality.EndGroupRecno) && !stop; ++g) {
            if (int code = arf.ReadGroupRec(g, r)) {
                fprintf(stderr, "\nError %d in reading group record %ld\n", code, g);
                return code;
            }
            if (!streetsOnly) {
                for (long p = r.Group.FirstPointRecno; p < static_cast<long>(r.Group.EndPointRecno) && !stop; ++p) {
                    if (int code = arf.ReadPointRec(p, r)) {
                        fprintf(stderr, "\nError %d in reading point record %ld\n", code, p);
                        return code;
                    }
                    counter = p;
                    if (!atPoint(stop)) stop = true;
                }
            } else {
                counter = g;
            }
            // Skipped once a point callback has stopped the walk.
            if (!stop && !atStreet()) stop = true;
            progress.Show(counter);
        }
    }
    progress.Final(counter);
    return 0;
}

}  // namespace

int WalkArfRecords(const std::function<bool(const PafRec&)>& visit, bool streetsOnly) {
    ArfSet arf;
    if (int code = arf.Open("")) return code;
    PafRec r;
    // With streetsOnly the visitor runs once per street; otherwise it runs at the points and the
    // street callback merely answers true. Both lambdas see the same r that Walk fills.
    return Walk(
        arf, r, streetsOnly, [&](bool&) { return visit(r); }, [&] { return !streetsOnly || visit(r); });
}

int ListStreetsWithoutPoints() {
    return WalkArfRecords(
        [](const PafRec& r) {
            const GroupRec& g = r.Group;
            // An empty point range marks a street without points; streets with no name are passed
            // over.
            if (g.StreetName[0] && g.FirstPointRecno == g.EndPointRecno)
                printf("[%u] %s %s %s, %s %s %d\n", g.GroupRecno, g.StreetName, g.StreetType, g.StreetSuffix,
                       r.Locality.LocalityName, r.Locality.State, r.Locality.Postcode);
            return true;
        },
        true);
}

int ListLotNumbers() {
    return WalkArfRecords(
        [](const PafRec& r) {
            if (r.Point.LotNumber[0]) printf("%llu\t%s\t%s\n", r.Point.Dpid, r.Point.AddressId, r.Point.LotNumber);
            return true;
        },
        false);
}

int ListFlatsWithoutType() {
    return WalkArfRecords(
        [](const PafRec& r) {
            if (r.Point.FlatNumber[0] && !r.Point.FlatType[0]) printf("%llu\n", r.Point.Dpid);
            return true;
        },
        false);
}

namespace {

void PrintFormatted(const ArfSet& arf, const PafRec& r) {
    std::string text;
    r.WriteFormatted(text, arf.Codes(), LineOptions::OneLine, arf.NzFile());
    printf("\n%s\n", text.c_str());
}

}  // namespace

int ListFlatAndLevelTypeExamples() {
    ArfSet arf;
    if (int code = arf.Open("")) return code;
    PafRec r;
    std::set<std::string> flats, levels;
    // The first example of each type, whichever point of its street shows it.
    return Walk(
        arf, r, false,
        [&](bool&) {
            // The insert reports true just the first time a type is seen. A point that brings both
            // a new flat type and a new level type is printed twice.
            if (r.Point.FlatType[0] && flats.insert(r.Point.FlatType).second) PrintFormatted(arf, r);
            if (r.Point.Level[0] && levels.insert(r.Point.Level).second) PrintFormatted(arf, r);
            return true;
        },
        [] { return true; });
}

int FindFlatsWithLevels() {
    ArfSet arf;
    if (int code = arf.Open("")) return code;
    PafRec r;
    return Walk(
        arf, r, false,
        [&](bool&) {
            // The point needs a flat type and a level, and its street both a type and a suffix.
            if (r.Group.StreetType[0] && r.Group.StreetSuffix[0] && r.Point.Level[0] && r.Point.FlatType[0])
                PrintFormatted(arf, r);
            return true;
        },
        [] { return true; });
}
