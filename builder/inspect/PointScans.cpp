// Scans of every point of the set with one selection rule each.

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "builder/frame/ArfSet.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/inspect/PointSource.h"
#include "builder/inspect/RecordWalker.h"
#include "builder/inspect/TestOperations.h"
#include "common/Portability.h"

// Reads the points by number from 1 and hands each to take, which cannot stop the scan. A read
// error ends it with that code, after earlier points have already been handed over. count is set
// before the first point, so take may rely on it.
int ScanPoints(const std::function<void(long n, const PointRec& point)>& take, long* count) {
    const bool pointCdb = FileExists_("Point.cdb");
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    PointSource points;
    if (int code = points.Open(pointCdb)) return code;
    const long total = points.Count();
    if (count) *count = total;
    ProgressDisplay progress("Record:            ");
    for (long n = 1; n <= total; ++n) {
        // A new record for each point keeps fields of the one before from showing through. It
        // lives for one round only, so take must copy whatever it wants to keep.
        PointRec point;
        if (int code = points.Read(n, point)) return code;
        take(n, point);
        progress.Show(n);
    }
    progress.Final(total);
    return 0;
}

namespace {

// A letter followed by a digit at the start of the text.
bool AlphaThenDigit(const char* text) {
    // "A1" and "U12" fit; "12A" and "AB1" do not. For empty text the first test fails, so the
    // character after the terminator is never read.
    return isalpha(static_cast<unsigned char>(text[0])) && isdigit(static_cast<unsigned char>(text[1]));
}

// Compares the whole text and its case: "FL" fits, "FLR" and "fl" do not.
bool IsStandardLevel(const char* type) {
    for (const char* s : {"L", "FL", "LEVEL", "FLOOR"})
        if (strcmp(type, s) == 0) return true;
    return false;
}

}  // namespace

int FindBuildingsWithPostalNumber() {
    return ScanPoints([](long, const PointRec& p) {
        if (p.PostalNumber && p.BuildingName1[0]) printf("%llu\t%s\t%s\n", p.Dpid, p.AddressId, p.BuildingName1);
    });
}

int FindRangesWithSuffix() {
    return ScanPoints([](long, const PointRec& p) {
        // A second house number makes the point a range. 12A-14 and 12-14B are listed, 12-14 is
        // not.
        if (p.StreetNumber2 && (p.StreetNumberSuffix1[0] || p.StreetNumberSuffix2[0]))
            printf("%llu\t%s\t%llu%s-%llu%s\n", p.Dpid, p.AddressId, p.StreetNumber1, p.StreetNumberSuffix1,
                   p.StreetNumber2, p.StreetNumberSuffix2);
    });
}

int FindAlphaFirstUnitOrLevel() {
    return ScanPoints([](long, const PointRec& p) {
        if (AlphaThenDigit(p.FlatNumber) || AlphaThenDigit(p.LevelNumber))
            printf("%llu\t%s\t%s %s\t%s %s\n", p.Dpid, p.AddressId, p.FlatType, p.FlatNumber, p.Level, p.LevelNumber);
    });
}

int FindPrimaryPointFlags() {
    return ScanPoints([](long, const PointRec& p) {
        // Takes any flag that is set, whatever its letter; FindPhantomPrimaryPoints accepts P
        // alone and wants a building name as well.
        if (p.PrimaryPointFlag) printf("%llu\t%s\n", p.Dpid, p.AddressId);
    });
}

int FindPhantomPrimaryPoints() {
    return ScanPoints([](long, const PointRec& p) {
        if (p.PrimaryPointFlag == 'P' && p.BuildingName1[0])
            printf("%llu\t%s\t%s\n", p.Dpid, p.AddressId, p.BuildingName1);
    });
}

int FindOddLevelTypes() {
    return ScanPoints([](long, const PointRec& p) {
        const bool standard = IsStandardLevel(p.Level);
        // Two opposite cases are listed: a level number whose type is not a standard one or is
        // empty, and a standard type such as "L" without a number.
        if ((p.LevelNumber[0] && !standard) || (!p.LevelNumber[0] && standard))
            printf("%llu\t%s\t%s %s\t%s %s\n", p.Dpid, p.AddressId, p.Level, p.LevelNumber, p.FlatType, p.FlatNumber);
    });
}

// Depends on record order. A plain house or lot is held as the primary, and only the very next
// point can pair with it. Any secondary clears the held one, so house 12 followed by its units 1
// and 2 gives one primary, two secondaries and one pair.
int CountPrimaryAndSecondaryPoints() {
    long long primaries = 0, secondaries = 0, paired = 0;
    bool held = false;
    PointRec primary;
    long count = 0;
    int code = ScanPoints(
        [&](long, const PointRec& p) {
            // A point with neither house number nor lot is in neither total, and it also parts a
            // primary from whatever follows.
            if (p.StreetNumber1 == 0 && !p.LotNumber[0]) {
                held = false;
                return;
            }
            if (p.FlatNumber[0] || p.FlatType[0] || p.LevelNumber[0] || p.Level[0] || p.StreetNumberSuffix1[0] ||
                p.StreetNumberSuffix2[0] || p.StreetNumberPrefix1[0]) {
                ++secondaries;
                // A held primary has no suffixes and no first prefix, because those would have
                // made it secondary. Unit 1 at 12 therefore pairs with 12, while 12A counts as a
                // secondary but does not pair.
                if (held && p.StreetNumber1 == primary.StreetNumber1 && p.StreetNumber2 == primary.StreetNumber2 &&
                    strcmp(p.LotNumber, primary.LotNumber) == 0 &&
                    strcmp(p.StreetNumberSuffix1, primary.StreetNumberSuffix1) == 0 &&
                    strcmp(p.StreetNumberSuffix2, primary.StreetNumberSuffix2) == 0 &&
                    strcmp(p.StreetNumberPrefix1, primary.StreetNumberPrefix1) == 0)
                    ++paired;
                held = false;
                return;
            }
            // Copied, because the scan's record is gone after this call.
            primary = p;
            held = true;
            ++primaries;
        },
        &count);
    // A failed scan prints no totals, as they would cover only part of the points.
    if (code) return code;
    printf("%s points.\n", FormatThousands(count).c_str());
    printf("%s primary points.\n", FormatThousands(primaries).c_str());
    printf("%s secondary points.\n", FormatThousands(secondaries).c_str());
    printf("%s primary points with secondary points.\n", FormatThousands(paired).c_str());
    return 0;
}

int FindRepeatedUnitNumbers() {
    unsigned long long house1 = 0, house2 = 0;
    std::string unit;
    return ScanPoints([&](long, const PointRec& p) {
        if (p.StreetNumber1 != house1 || p.StreetNumber2 != house2) {
            house1 = p.StreetNumber1;
            house2 = p.StreetNumber2;
            return;
        }
        // A point without a unit number forgets the last unit, so unit 1, the house itself and
        // unit 1 again is no repeat.
        if (!p.FlatNumber[0]) {
            unit.clear();
            return;
        }
        // An empty type passes as an ordinary unit. A type outside the list, such as SHOP, forgets
        // the last unit, so SHOP 1 between two units 1 parts them.
        if (p.FlatType[0]) {
            bool plain = false;
            for (const char* t : {"U", "UNIT", "F", "FLAT", "APT"}) plain = plain || strcmp(p.FlatType, t) == 0;
            if (!plain) {
                unit.clear();
                return;
            }
        }
        // Only neighbours are compared: within a house, units 1, 1 print the second point, but 1,
        // 2, 1 print nothing.
        if (unit == p.FlatNumber)
            printf("%llu\t%s\n", p.Dpid, p.AddressId);
        else
            unit = p.FlatNumber;
    });
}
