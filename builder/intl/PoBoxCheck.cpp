/*
 * Checks the number ranges of PO Box points and writes what it finds to Output.txt.
 * CheckPoBoxRanges walks from localities to their groups and from groups to their points, each
 * level finding its children through a link field that holds the first child's record number. This
 * relies on children being stored in the order of their owners. Findings do not change the return
 * code, which reports only failures to open, look up or read.
 */
#include "builder/intl/PoBoxCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builder/frame/ProgressDisplay.h"
#include "builder/intl/InternationalArfSpec.h"

namespace {

// For an optional file, code 4025 alone is accepted, and the database then stays unopened although
// 0 is returned. Any other error still counts.
int OpenOne(Db3File& db, const char* name, bool optional) {
    char error[256] = "";
    int rc = db.Open(name, OpenPafType_Disk, error, sizeof error);
    if (rc == 0) return 0;
    if (optional && rc == 4025) {
        fprintf(stderr, "No synonym file.\n");
        return 0;
    }
    fprintf(stderr, "Error %d in opening %s file: %s\n", rc, name, error);
    return rc;
}

// The child range of record recno of an owner database.
int ChildRange(Db3File& owner, Db3File& child, int recno, int link, Db3RecordHolder& holder, int& first, int& end) {
    // The range is half open: it ends where the next owner's children begin, or after the last
    // child for the last owner. With links 1, 6, 9 and 8 children, owner 1 has 1 to 5 and owner 3
    // has first = end = 9, an empty range. The next record is read into a holder of its own, so
    // the caller's holder is left with record recno.
    Db3RecordHolder next;
    if (recno < static_cast<int>(owner.RecordCount())) {
        if (int rc = owner.ReadRecord(recno + 1, next)) return rc;
        end = atoi(next[link]);
    } else {
        end = static_cast<int>(child.RecordCount()) + 1;
    }
    if (int rc = owner.ReadRecord(recno, holder)) return rc;
    first = atoi(holder[link]);
    return 0;
}

}  // namespace

int OpenArfDb3Files(Db3File& locality, Db3File& group, Db3File& point, Db3File& synonym) {
    if (int rc = OpenOne(locality, "Locality", false)) return rc;
    if (int rc = OpenOne(group, "Group", false)) return rc;
    if (int rc = OpenOne(point, "Point", false)) return rc;
    return OpenOne(synonym, "Synonym", true);
}

int GroupRangeOfLocality(Db3File& locality, Db3File& group, int recno, int link, Db3RecordHolder& holder,
                         int& first, int& end) {
    return ChildRange(locality, group, recno, link, holder, first, end);
}

int PointRangeOfGroup(Db3File& group, Db3File& point, int recno, int link, Db3RecordHolder& holder, int& first,
                      int& end) {
    return ChildRange(group, point, recno, link, holder, first, end);
}

int CheckPoBoxRanges() {
    Db3File locality, group, point, synonym;
    if (int rc = OpenArfDb3Files(locality, group, point, synonym)) return rc;
    // The loops below use these entries by position, fields[3] being the link to the groups, so
    // their order must not change. Field numbers count from 1, and 0 means not found.
    struct Field {
        Db3File* db;
        const char* file;
        const char* name;
        int number;
    } fields[] = {{&group, "Group", "PostalType", 0},
                  {&point, "Point", "AddressPrimaryLowNumber", 0},
                  {&point, "Point", "AddressPrimaryHighNumber", 0},
                  {&locality, "Locality", "FirstGroupRecno", 0},
                  {&group, "Group", "FirstPointRecno", 0}};
    for (Field& f : fields) {
        f.number = static_cast<int>(f.db->FieldIndex(f.name));
        if (f.number == 0) {
            fprintf(stderr, "'%s' field not found in '%s' file\n", f.name, f.file);
            return -1;
        }
    }
    FILE* out = fopen("Output.txt", "w");
    if (!out) return -2;
    int localities = static_cast<int>(locality.RecordCount());
    std::string heading = "Processing (to " + std::to_string(localities) + "):";
    ProgressDisplay progress(heading.c_str(), ProgressDisplay::Count, 1);
    Db3RecordHolder localityRecord, groupRecord, pointRecord;
    int rc = 0;
    for (int i = 1; i <= localities && rc == 0; ++i) {
        int firstGroup = 0, endGroup = 0;
        // Errors leave the loops by break, not by return, so that the progress display and the
        // output file are closed at the end.
        if ((rc = GroupRangeOfLocality(locality, group, i, fields[3].number, localityRecord, firstGroup, endGroup)))
            break;
        // A link that is empty or not a number becomes 0, and the test j >= 1 then skips the
        // range.
        for (int j = firstGroup; j < endGroup && j >= 1 && rc == 0; ++j) {
            int firstPoint = 0, endPoint = 0;
            if ((rc = PointRangeOfGroup(group, point, j, fields[4].number, groupRecord, firstPoint, endPoint))) break;
            if (strcmp(groupRecord[fields[0].number], "PO BOX") != 0) continue;
            // Starts anew for each group, so ranges are compared only within one group.
            long previousHigh = 0;
            for (int k = firstPoint; k < endPoint && k >= 1; ++k) {
                if ((rc = point.ReadRecord(k, pointRecord))) break;
                const char* lowText = pointRecord[fields[1].number];
                long low = atol(lowText);
                long high = atol(pointRecord[fields[2].number]);
                // A point without a high number stands for the single box given as low.
                if (high == 0) high = low;
                if (low == 0) fprintf(out, "Non numeric PO BOX number: %s (recno %d)\n", lowText, k);
                // Compared with the point just before: after 1-100, a low of 100 is reported and
                // 101 is not.
                if (previousHigh >= low) fprintf(out, "PO BOX numbers overlap: %ld >= %ld (recno %d)\n", previousHigh, low, k);
                previousHigh = high;
            }
        }
        progress.Show(i);
    }
    progress.Final(localities);
    fclose(out);
    return rc;
}
