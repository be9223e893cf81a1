// Measures of a set: record counts and longest records, the biggest
// localities and streets, the largest values of the point fields.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/PointSource.h"
#include "builder/inspect/RecordLines.h"
#include "builder/inspect/TestOperations.h"
#include "common/Portability.h"
#include "common/ByteOrder.h"

// Reads the file as consecutive 32-bit little-endian offsets and reports the greatest step from
// one to the next, the first being measured from 0. Offsets 0, 40 and 100 give 3 records and a
// longest of 60. Without a name it asks for one; a file that cannot be opened gives -1.
int ReportLongestRecord(const char* given) {
    std::string name = given ? given : "";
    if (name.empty()) {
        fprintf(stderr, "Enter the name of the .p file:");
        if (!ReadWholeAnswer(name)) return 0;
    }
    // The size test comes first so that the index size - 2 is valid. Locality becomes Locality.p,
    // while a name already ending in .p or .P stays as it is.
    if (name.size() < 3 || name[name.size() - 2] != '.' || (name.back() != 'p' && name.back() != 'P')) name += ".p";
    FILE* in = nullptr;
    if (!OpenFile(in, name.c_str(), "rb")) return -1;
    unsigned char bytes[4];
    long records = 0;
    uint32_t previous = 0;
    long long longest = 0;
    // A tail of fewer than four bytes ends the loop and is not counted.
    while (fread(bytes, 1, 4, in) == 4) {
        const uint32_t offset = ReadLittleEndian32(bytes);
        // Both offsets are widened to signed 64 bits first, so an offset lower than the one before
        // gives a negative gap, not a huge unsigned one.
        const long long gap = static_cast<long long>(offset) - static_cast<long long>(previous);
        if (gap > longest) longest = gap;
        previous = offset;
        ++records;
    }
    fclose(in);
    printf("%ld %s records. Longest record: %lld\n", records, name.c_str(), longest);
    return 0;
}

// The results for the three .p files are ignored, so one that is missing does not stop the others
// or the pass over the points. From there on any error ends the function.
int FindLongestRecords() {
    for (const char* name : {"Locality", "Group", "Synonym"}) ReportLongestRecord(name);
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    // These two globals are set to zero here and printed after the loop. The records read in
    // between are thrown away, so the loop matters for what reading does, not for what it returns.
    iLongestVariablePoint = 0;
    iNumberOfVariablePoints = 0;
    PointSource points;
    if (!FileExists_("Point.cdb")) {
        perror("Point.cdb");
        return -1;
    }
    if (int code = points.Open(true)) return code;
    for (long n = 1; n <= points.Count(); ++n) {
        PointRec point;
        if (int code = points.Read(n, point)) return code;
    }
    printf("%ld Points. %d variable size. Greatest variable size: %d", points.Count(), iNumberOfVariablePoints,
           iLongestVariablePoint);
    return 0;
}

// Walks every locality and its groups once. Groups, points and borders are each counted as the
// difference between an end number and a first number, the end being exclusive. Border.cdb is
// closed by hand, so any new early return after it is opened must close it too.
int FindBiggestLocalitiesAndGroups() {
    ArfWidths widths;
    widths.Read();
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    ArfDatabases db(widths.locality, widths.nzLayout);
    if (int code = db.Open(ArfDatabases::Localities | ArfDatabases::Groups)) return code;
    FILE* border = nullptr;
    if (!OpenFile(border, "Border.cdb", "rb")) return -1;
    unsigned char head[4] = {};
    const bool haveHead = fread(head, 1, 4, border) == 4;
    // The width of a border entry is in the header byte that follows the locality count, and that
    // count is as wide as a locality number. Just 2 and 3 are accepted, which keeps two entries
    // within the six bytes of the buffer below.
    const int e = widths.locality == 3 ? head[3] : head[2];
    if (!haveHead || (e != 2 && e != 3)) {
        fclose(border);
        fprintf(stderr, "Border.cdb: no valid header\n");
        return -1;
    }
    // Starting at -1 lets a first locality with zero groups still be recorded. The comparisons are
    // strict, so the first of several equal ones is kept, and the printing turns a remaining -1
    // into 0.
    long mostGroups = -1, mostGroupsAt = 0, mostPoints = -1, mostPointsAt = 0, mostBorders = -1, mostBordersAt = 0;
    ProgressDisplay progress("Locality:         ", ProgressDisplay::Count, 100);
    for (long l = 1; l <= db.LocalityCount(); ++l) {
        LocalityRec locality;
        if (int code = db.Locality(l, locality)) {
            fclose(border);
            return code;
        }
        const long groups = static_cast<long>(locality.EndGroupRecno) - static_cast<long>(locality.FirstGroupRecno);
        if (groups > mostGroups) mostGroups = groups, mostGroupsAt = l;
        unsigned char entries[6] = {};
        // Entry l and the one after it bound the borders of locality l. With e = 2, locality 5
        // reads four bytes at offset 12, two for the start and two for the end.
        if (fseek(border, 4 + (l - 1) * e, SEEK_SET) != 0) perror("Seek error");
        // A short read leaves this locality out of the border measure, and its groups are still
        // examined.
        if (fread(entries, 1, static_cast<size_t>(2 * e), border) == static_cast<size_t>(2 * e)) {
            const long borders = static_cast<long>(ReadBigEndian(entries + e, e)) - static_cast<long>(ReadBigEndian(entries, e));
            if (borders > mostBorders) mostBorders = borders, mostBordersAt = l;
        }
        for (long g = locality.FirstGroupRecno; g < static_cast<long>(locality.EndGroupRecno); ++g) {
            GroupRec group;
            if (int code = db.Group(g, group)) {
                fclose(border);
                return code;
            }
            const long points = static_cast<long>(group.EndPointRecno) - static_cast<long>(group.FirstPointRecno);
            if (points > mostPoints) mostPoints = points, mostPointsAt = g;
        }
        progress.Show(l);
    }
    progress.Final(db.LocalityCount());
    fclose(border);
    printf("Locality %ld has %ld groups.\n", mostGroupsAt, std::max(0L, mostGroups));
    printf("Group %ld has %ld points.\n", mostPointsAt, std::max(0L, mostPoints));
    printf("Locality %ld has %ld borders.\n", mostBordersAt, std::max(0L, mostBorders));
    return 0;
}

// Makes one pass over all points and keeps the largest house and postal numbers and the greatest
// length in bytes of fourteen text fields. The first record that cannot be read ends it without
// results.
int FindFieldMaxima() {
    ArfSet arf;
    if (int code = arf.Open("")) return code;
    unsigned long long house1 = 0, house2 = 0, postal = 0;
    size_t lengths[14] = {};
    ProgressDisplay progress("Record:          ");
    for (long i = 1; i <= arf.PointCount(); ++i) {
        PointRec p;
        if (int code = arf.ReadPointRec(i, p)) {
            fprintf(stderr, "\nError %d in reading point record %ld\n", code, i);
            return code;
        }
        house1 = std::max(house1, p.StreetNumber1);
        house2 = std::max(house2, p.StreetNumber2);
        postal = std::max(postal, p.PostalNumber);
        // The order must match kNames below, since the index alone ties a length to its label:
        // entry 4 is AddressId here and MaxGid there.
        const char* texts[14] = {p.BuildingName1,       p.BuildingName2,       p.FlatNumber,          p.FlatType,
                                 p.AddressId,           p.StreetNumberPrefix1, p.StreetNumberPrefix2, p.StreetNumberSuffix1,
                                 p.StreetNumberSuffix2, p.LevelNumber,         p.Level,               p.LotNumber,
                                 p.PostalNumberPrefix,  p.PostalNumberSuffix};
        for (int t = 0; t < 14; ++t) lengths[t] = std::max(lengths[t], strlen(texts[t]));
        progress.Show(i);
    }
    progress.Final(arf.PointCount());
    printf("MaxHouse1=%llu\nMaxHouse2=%llu\nMaxPostal=%llu\n", house1, house2, postal);
    static const char* const kNames[14] = {"MaxBuilding1",    "MaxBuilding2",    "MaxFlatNum",      "MaxFlatTye",
                                           "MaxGid",          "MaxHousePrefix1", "MaxHousePrefix2", "MaxHouseSuffix1",
                                           "MaxHouseSuffix2", "MaxLevelNum",     "MaxLevelType",    "MaxLotNum",
                                           "MaxPostalPrefix", "MaxPostalSuffix"};
    for (int t = 0; t < 14; ++t) printf("%s=%zu\n", kNames[t], lengths[t]);
    return 0;
}
