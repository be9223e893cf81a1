// Checks of the set street by street: ranges that start alike, points marked
// deleted, repeated points, units without their house, repeated street names.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/inspect/RecordLines.h"
#include "builder/inspect/TestOperations.h"
#include "common/Portability.h"

namespace {

std::string Formatted(const PafRec& r, bool newZealand) {
    std::string text;
    r.WriteFormatted(text, gCodeRecs, LineOptions::OneLine, newZealand);
    return text;
}

// The record databases with the widths of the set.
struct WalkFiles {
    ArfWidths widths;
    ArfDatabases* db = nullptr;

    ~WalkFiles() { delete db; }
    int Open(int which) {
        if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
        widths.nzFile = true;  // unless the version file says otherwise
        widths.Read();
        db = new ArfDatabases(widths.locality, widths.nzLayout);
        return db->Open(which);
    }
};

// Every locality, its streets and (with points) their points, into one record.
int WalkLocalities(WalkFiles& f, bool points, const std::function<void(long l, long g, long p, PafRec& r)>& atPoint,
                   const std::function<void(long l, long g, PafRec& r)>& atStreet) {
    ProgressDisplay progress("Record:            ");
    long counter = 0;
    PafRec r;
    for (long l = 1; l <= f.db->LocalityCount(); ++l) {
        if (int code = f.db->Locality(l, r.Locality)) return code;
        for (long g = r.Locality.FirstGroupRecno; g < static_cast<long>(r.Locality.EndGroupRecno); ++g) {
            if (int code = f.db->Group(g, r.Group)) return code;
            atStreet(l, g, r);
            if (!points) {
                counter = g + 1;
                continue;
            }
            for (long p = r.Group.FirstPointRecno; p < static_cast<long>(r.Group.EndPointRecno); ++p) {
                if (int code = f.db->Point(p, r.Point)) return code;
                atPoint(l, g, p, r);
                counter = p + 1;
            }
        }
        progress.Show(counter);
    }
    progress.Final(counter);
    return 0;
}

}  // namespace

bool SamePointDetails(const PointRec& a, const PointRec& b) {
    return a.StreetNumber1 == b.StreetNumber1 && a.StreetNumber2 == b.StreetNumber2 && a.PostalNumber == b.PostalNumber &&
           strcmp(a.FlatType, b.FlatType) == 0 && strcmp(a.FlatNumber, b.FlatNumber) == 0 &&
           strcmp(a.Level, b.Level) == 0 && strcmp(a.LevelNumber, b.LevelNumber) == 0 &&
           strcmp(a.BuildingName1, b.BuildingName1) == 0 && strcmp(a.BuildingName2, b.BuildingName2) == 0 &&
           strcmp(a.LotNumber, b.LotNumber) == 0 && strcmp(a.PostalNumberPrefix, b.PostalNumberPrefix) == 0 &&
           strcmp(a.PostalNumberSuffix, b.PostalNumberSuffix) == 0 &&
           strcmp(a.StreetNumberPrefix1, b.StreetNumberPrefix1) == 0 &&
           strcmp(a.StreetNumberPrefix2, b.StreetNumberPrefix2) == 0 &&
           strcmp(a.StreetNumberSuffix1, b.StreetNumberSuffix1) == 0 &&
           strcmp(a.StreetNumberSuffix2, b.StreetNumberSuffix2) == 0;
}

int CheckRangeAddressOrder() {
    if (!FileExists_("Point.cdb")) {
        perror("Point.cdb");
        return -1;
    }
    WalkFiles f;
    if (int code = f.Open(ArfDatabases::Groups | ArfDatabases::Points)) return code;
    ProgressDisplay progress("Group, Point record:        ,        ");
    long long longest = -1;
    long longestPoint = 0;
    long counter = 0;
    for (long g = 1; g <= f.db->GroupCount(); ++g) {
        GroupRec street;
        if (int code = f.db->Group(g, street)) return code;
        unsigned long long first = 0, last = 0;
        for (long p = street.FirstPointRecno; p < static_cast<long>(street.EndPointRecno); ++p) {
            PointRec point;
            if (int code = f.db->Point(p, point)) return code;
            counter = p + 1;
            if (point.StreetNumber1 == 0) continue;
            std::string streetText, pointText;
            auto texts = [&] {
                streetText.clear();
                pointText.clear();
                street.WriteDelimited(streetText, ',', 0, gCodeRecs);
                point.WriteDelimited(pointText, ',', 0, gCodeRecs);
            };
            if (point.StreetNumber1 == first && point.StreetNumber2 != last) {
                texts();
                printf("\n[%ld] %s. [%ld] %s\n", g, streetText.c_str(), p, pointText.c_str());
            }
            first = point.StreetNumber1;
            last = point.StreetNumber2;
            if (point.StreetNumber2 == 0) continue;
            if (point.StreetNumber2 < point.StreetNumber1) {
                // A range that ends below its start is no range: shown, never the longest.
                texts();
                printf("\nReversed range %" PRIu64 "-%" PRIu64 ": [%ld] %s. [%ld] %s\n",
                       static_cast<uint64_t>(point.StreetNumber1), static_cast<uint64_t>(point.StreetNumber2), g,
                       streetText.c_str(), p, pointText.c_str());
                continue;
            }
            const long long length = static_cast<long long>(point.StreetNumber2 - point.StreetNumber1);
            if (length > longest) {
                longest = length;
                longestPoint = p;
            }
        }
        progress.Show(counter);
    }
    progress.Final(counter);
    if (longestPoint) printf("Longest range: %lld (Recno: %ld)\n", longest, longestPoint);
    return 0;
}

int FindDeletedRecords() {
    WalkFiles f;
    if (int code = f.Open(ArfDatabases::Localities | ArfDatabases::Groups | ArfDatabases::Points)) return code;
    return WalkLocalities(
        f, true,
        [&](long l, long g, long p, PafRec& r) {
            if (r.Point.PrimaryPointFlag == 'D') printf("[%ld,%ld,%ld] %s\n", p, g, l, Formatted(r, f.widths.nzFile).c_str());
        },
        [](long, long, PafRec&) {});
}

int FindDuplicatePoints() {
    WalkFiles f;
    if (int code = f.Open(ArfDatabases::Localities | ArfDatabases::Groups | ArfDatabases::Points)) return code;
    PointRec held;
    bool first = true;
    return WalkLocalities(
        f, true,
        [&](long l, long g, long p, PafRec& r) {
            if (!first && SamePointDetails(held, r.Point)) {
                printf("[%ld,%ld,%ld] %s\n", p, g, l, Formatted(r, f.widths.nzFile).c_str());
            } else {
                held = r.Point;
            }
            first = false;
        },
        [&](long, long, PafRec&) { first = true; });
}

int FindSecondaryWithoutPrimary() {
    WalkFiles f;
    if (int code = f.Open(ArfDatabases::Groups | ArfDatabases::Points)) return code;
    ProgressDisplay progress("Record:            ", ProgressDisplay::Count, 100);
    for (long g = 1; g <= f.db->GroupCount(); ++g) {
        GroupRec street;
        if (int code = f.db->Group(g, street)) return code;
        PointRec head;
        for (long p = street.FirstPointRecno; p < static_cast<long>(street.EndPointRecno); ++p) {
            PointRec point;
            if (int code = f.db->Point(p, point)) return code;
            const bool sameHouse = point.StreetNumber1 == head.StreetNumber1 &&
                                   point.StreetNumber2 == head.StreetNumber2 &&
                                   strcmp(point.StreetNumberSuffix1, head.StreetNumberSuffix1) == 0 &&
                                   strcmp(point.StreetNumberSuffix2, head.StreetNumberSuffix2) == 0 &&
                                   strcmp(point.StreetNumberPrefix1, head.StreetNumberPrefix1) == 0;
            if (sameHouse) continue;
            head = point;
            if (point.FlatNumber[0] || point.FlatType[0] || point.LevelNumber[0] || point.Level[0])
                printf("%llu\t%s\t%s\n", point.Dpid, point.AddressId, point.BuildingName1);
        }
        progress.Show(g);
    }
    progress.Final(f.db->GroupCount());
    return 0;
}

int FindRepeatedStreetNames() {
    WalkFiles f;
    if (int code = f.Open(ArfDatabases::Localities | ArfDatabases::Groups)) return code;
    std::string held;
    return WalkLocalities(
        f, false, [](long, long, long, PafRec&) {},
        [&](long l, long g, PafRec& r) {
            if (g == r.Locality.FirstGroupRecno) held.clear();
            if (!held.empty() && held == r.Group.StreetName)
                printf("[%ld,%ld] %s\n", g, l, Formatted(r, f.widths.nzFile).c_str());
            else
                held = r.Group.StreetName;
        });
}
