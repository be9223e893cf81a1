// Step 4 of the PAF formatter: the Group database (one record per street, in
// group order) and the Altern database (the alternate names, grouped by
// street), with tmp/LocalityIdsTmp.p_, the first group of every locality.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/PafWorkIndexes.h"
#include "builder/paf/RawPafRecords.h"
#include "builder/frame/RecordEncoders.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/VBase.h"

// Must run before CreateGroupAndAlternDatabases, which opens this work index to find the alternate
// names of a group. The two lambdas supply the group id and the alternate name of a parsed raw
// line.
int IndexStreetAlternates(PafFormatSettings& settings) {
    fprintf(stderr, "Indexing street alternates file by group id: %s\n", settings.AlternFile.c_str());
    AlternWorkIndex index;
    return IndexRawLinesById<RawAlternStreetRec>(
        settings.AlternFile.c_str(), index, [](const RawAlternStreetRec& r) { return r.GroupId; },
        [](const RawAlternStreetRec& r) -> const char* { return r.AlternateStreetName; });
}

int CreateGroupAndAlternDatabases(PafFormatSettings& settings) {
    if (int code = EnsureCodeRecs()) return code;
    VBase groups, alterns;
    if (int code = groups.Open("Group", VBase::create)) return code;
    if (int code = alterns.Open("Altern", VBase::create)) return code;
    fprintf(stderr, "Creating group (%s) and alternates (%s) files.\n", "Group", "Altern");
    FILE *groupText = nullptr, *pairs = nullptr, *localityIds = nullptr, *noPoints = nullptr;
    // The four pointers start as null, so this can run after any failed open and closes just what
    // was opened. It does not reset them, so the caller has to return straight afterwards.
    auto closeAll = [&] {
        for (FILE* f : {groupText, pairs, localityIds, noPoints})
            if (f) fclose(f);
    };
    // The alternate names are read at the offsets of the work index.
    std::string rawText;
    if (!ReadWholeFile(settings.AlternFile.c_str(), rawText) || !OpenFile(groupText, "tmp/Group.txt", "r") ||
        !OpenFile(pairs, "tmp/GroupIdsTmp.p_", "rb")) {
        closeAll();
        return -1;
    }
    fprintf(stderr, "Based on '%s' & '%s'\n", "tmp/Group.txt", "tmp/GroupIdsTmp.p_");

    // A first pass over all pairs, the closing one included, since the width must be known before
    // the first record is encoded: the group records and the tailer share it.
    uint32_t id = 0, number = 0, highest = 0;
    while (ReadPair(pairs, id, number)) highest = std::max(highest, number);
    rewind(pairs);
    fprintf(stderr, "Highest point recno: %9u\n", highest);
    // Three bytes hold numbers up to 16777215. The limit sits one lower, so a highest number of
    // 16777214 still gives 3 and 16777215 gives 4.
    const int width = highest > 16777214 ? 4 : 3;
    if (width == 4)
        WriteLog("WARNING. This ARF contains more than 16M Points. It requires at least PAF Libraries version 112 to "
                 "read it");

    if (!OpenFile(localityIds, "tmp/LocalityIdsTmp.p_", "wb") || !OpenFile(noPoints, "tmp/GroupsNoPoints.txt", "w")) {
        closeAll();
        return -1;
    }
    fprintf(stderr, "Also exporting files '%s' & '%s'\n", "tmp/LocalityIdsTmp.p_", "tmp/GroupsNoPoints.txt");
    AlternWorkIndex index;
    if (int code = OpenWorkIndex(index)) {
        closeAll();
        return code;
    }
    int result = 0;
    // Record numbers count from 1, which leaves 0 free to mean "none" in FirstAlternRecno.
    uint32_t g = 1, a = 1, previousLocality = 0;
    unsigned char out[kEncoderBufferSize];
    std::string message;
    char line[1024];
    {
        ProgressDisplay progress("Groups:         ");
        while (result == 0 && fgets_(line, sizeof line, groupText)) {
            uint32_t localityId = static_cast<uint32_t>(atol(line));
            const char* tab = strchr(line, '\t');
            const char* fields = tab ? strchr(tab + 1, '\t') : nullptr;
            // A line holds the locality id, the group id and then the group's own fields, parted
            // by tabs; atol stops at the tab. Without a first tab the group id is 0.
            uint32_t groupId = tab ? static_cast<uint32_t>(atol(tab + 1)) : 0;
            GroupRec group;
            if (!ReadPair(pairs, id, number)) id = number = 0;
            // Stored even when the pair belongs to a later group. With pairs (10,1), (12,5), (0,9)
            // and groups 10, 11, 12 the first numbers are 1, 5, 5: group 10 has points 1 to 4,
            // group 11 none, group 12 points 5 to 8.
            group.FirstPointRecno = number;
            if (id != groupId) {
                // No points: an empty range, and the pair waits for the next group.
                fprintf(noPoints, "%s\n", line);
                // One pair is 8 bytes. The closing pair has id 0 but a number, so it is put back
                // too and serves every trailing group without points. Two zeros mean that nothing
                // was read, so there is nothing to put back.
                if (id != 0 || number != 0) fseek(pairs, -8, SEEK_CUR);
            }
            // One pair per change of locality, so the lines of a locality must stand together in
            // tmp/Group.txt.
            if (localityId != previousLocality) {
                if (!WritePair(localityIds, localityId, g)) {
                    WriteErrorLog("File write failed");
                    result = 517;
                    break;
                }
                previousLocality = localityId;
            }
            const uint32_t firstAltern = a;
            int taken = ForEachIndexedLine<RawAlternStreetRec>(index, rawText, groupId, [&](RawAlternStreetRec& r) {
                // The group itself is added after its alternates, but g moves on only after that,
                // so it is already the number the group will have.
                r.GroupRecno = g;
                int length = 0;
                if (CompressAlternStreetRec(r, out, length, message)) WriteErrorLog(message);
                // The callback cannot stop the iteration, so after a failed AddRec the remaining
                // lines are passed over by this test and the first error code survives.
                if (result == 0) result = alterns.AddRec(reinterpret_cast<const char*>(out), static_cast<unsigned>(length));
                ++a;
            });
            group.FirstAlternRecno = taken ? firstAltern : 0;
            if (result) break;
            if ((result = group.ReadDelimited(fields ? fields + 1 : "", '\t')) != 0) break;
            int length = 0;
            if (CompressGroupRec(group, out, width, length, message)) WriteErrorLog(message);
            if ((result = groups.AddRec(reinterpret_cast<const char*>(out), static_cast<unsigned>(length))) != 0) break;
            progress.Show(g);
            ++g;
        }
        progress.Final(g - 1);
    }
    // The loop leaves the closing pair unread. Its number, one past the last point, becomes the
    // tailer and ends the range of the last group.
    uint32_t closingId = 0, pointsEnd = 0;
    if (!ReadPair(pairs, closingId, pointsEnd) || closingId != 0) WriteErrorLog("Group Id Pointer file corrupt at end");
    unsigned char tailer[4];
    WriteBigEndian(tailer, static_cast<int>(pointsEnd), width);
    // The tailer is written whatever happened before, but its code counts only if there was no
    // earlier error. The Close calls below follow the same rule.
    if (int code = groups.WriteTailer(reinterpret_cast<char*>(tailer), static_cast<unsigned>(width)); result == 0)
        result = code;
    // The closing pair for the locality step: g is now one past the last group.
    if (result == 0 && !WritePair(localityIds, 0, g)) {
        WriteErrorLog("File write failed");
        result = 517;
    }
    // Taken before Close, as the count is needed for the log further down.
    int64_t alternLines = index.RecordCount();
    index.Close();
    if (int code = groups.Close(); result == 0) result = code;
    if (int code = alterns.Close(); result == 0) result = code;
    fclose(groupText);
    fclose(pairs);
    int closedIds = CloseOutput(localityIds);
    int closedNoPoints = CloseOutput(noPoints);
    if (result == 0) result = closedIds ? closedIds : closedNoPoints;
    fprintf(stderr, "%8u groups %8u alternates\n", g - 1, a - 1);
    WriteLog(StringPrintf("\"%s\" database created. %d records.", "Group", static_cast<int>(g - 1)));
    WriteLog(StringPrintf("\"%s\" database created. %d records.", "Altern", static_cast<int>(a - 1)));
    // Indexed lines that no group asked for: 500 lines and a final a of 498 leave 3 unused.
    if (alternLines > static_cast<int64_t>(a - 1))
        WriteLog(StringPrintf("%lld alternate street lines of unknown groups not used.",
                              static_cast<long long>(alternLines - (a - 1))));
    // tmp/LocalityIdsTmp.p_ is not deleted here because CreateLocalityAndSynonymDatabases still
    // reads it.
    DeleteTempFile("tmp/GroupIdsTmp.p_", settings.Interactive != 0);
    DeleteTempFile("tmp/Group.txt", settings.Interactive != 0);
    DeleteTempFile("tmp/Altern.in9", settings.Interactive != 0);
    return result;
}
