// Step 5 of the PAF formatter: the MoreLocalities decision, the Locality
// database (one record per locality in locality order) and the Synonym
// database (the other names, grouped by locality), and the work index from
// raw locality id to locality record number. The synonym marks are its last
// sub-step (SynonymMarks.cpp).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/PafWorkIndexes.h"
#include "builder/paf/RawPafRecords.h"
#include "builder/frame/RecordEncoders.h"
#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/VBase.h"

namespace {

// The tab-separated fields of a line of tmp/Locality.txt: id, state,
// postcode, name, DID.
std::vector<std::string> SplitTabs(const char* line) {
    std::vector<std::string> fields = SplitNoTrim(std::string(line), '\t');
    // Makes f[0] to f[4] valid for the caller whatever the line holds: missing fields become empty
    // strings, which the number conversions read as 0, and surplus fields are dropped.
    fields.resize(5);
    return fields;
}

// Decides MoreLocalities from the number of localities or synonyms: 0, or -1
// when there are too many for 3-byte numbers.
int DecideMoreLocalities(PafFormatSettings& settings, long most) {
    // 8388608 is 2 to the power 23, one more than a signed 3-byte number can hold.
    if (most >= 8388608) {
        WriteErrorLog(StringPrintf("Too many localities or Synonyms: %ld", most));
        return -1;
    }
    // 32767 is the largest signed 2-byte number, so above it the option is forced on. In
    // MoreLocalities 0 means undecided, 1 on and 2 off; the message appears only when an explicit
    // "off" is overruled.
    if (most > 32767) {
        if (settings.MoreLocalities == 2) WriteErrorLog("Turning on MoreLocalities option");
        settings.MoreLocalities = 1;
    }
    if (settings.MoreLocalities == 0) {
        if (settings.Interactive) {
            fprintf(stderr, "Use MoreLocalities option (y/n) [default=no] ?");
            settings.MoreLocalities = GetYesNo(false) ? 1 : 2;
        } else {
            // Without a user to ask, the answer is the same "no" that the prompt offers as its
            // default.
            settings.MoreLocalities = 2;
        }
    }
    return 0;
}

}  // namespace

// Has to run before CreateLocalityAndSynonymDatabases, which opens this index to fetch the
// synonyms of each locality by its raw id.
int IndexSynonyms(PafFormatSettings& settings) {
    fprintf(stderr, "Indexing synonyms file by locality id: %s\n", settings.SynonymFile.c_str());
    SynonymWorkIndex index;
    return IndexRawLinesById<RawSynonymRec>(
        settings.SynonymFile.c_str(), index, [](const RawSynonymRec& r) { return r.LocalityId; },
        [](const RawSynonymRec& r) -> const char* { return r.Synonym; });
}

// Walks tmp/Locality.txt and tmp/LocalityIdsTmp.p_ side by side, both in the same locality order,
// and writes each locality after its synonyms. Along the way it records which record number each
// raw locality id received. The first error stops the loop, but the databases are still closed
// before the code is returned.
int CreateLocalityAndSynonymDatabases(PafFormatSettings& settings) {
    if (int code = EnsureCodeRecs()) return code;
    SynonymWorkIndex synonymIndex;
    if (int code = OpenWorkIndex(synonymIndex)) return code;
    long localityLines = 0;
    if (int code = CountLines("tmp/Locality.txt", localityLines)) return code;
    const int64_t synonymLines = synonymIndex.RecordCount();
    // The larger count decides, because one width is used for the numbers in both databases. This
    // has to come before LocalityNumberWidth is asked, so that the width is read with the option
    // settled.
    if (int code = DecideMoreLocalities(settings, std::max<long>(localityLines, static_cast<long>(synonymLines))))
        return code;
    const int width = settings.LocalityNumberWidth();

    VBase localities, synonyms;
    if (int code = localities.Open("Locality", VBase::create)) return code;
    if (int code = synonyms.Open("Synonym", VBase::create)) return code;
    LocalityIdWorkIndex idIndex;
    if (int code = idIndex.OpenCreate(50000, 0)) return code;
    FILE *noGroups = nullptr, *text = nullptr, *pairs = nullptr;
    // Usable after any failed open, since the pointers start as null.
    auto closeAll = [&] {
        for (FILE* f : {noGroups, text, pairs})
            if (f) fclose(f);
    };
    // The synonyms are read at the offsets of the work index.
    std::string rawText;
    if (!OpenFile(noGroups, "tmp/LocalitiesNoGroups.txt", "w")) return -1;
    fprintf(stderr, "Creating locality and synonym databases\nOther output files: '%s'\n",
            "tmp/LocalitiesNoGroups.txt");
    if (!OpenFile(text, "tmp/Locality.txt", "r") || !ReadWholeFile(settings.SynonymFile.c_str(), rawText) ||
        !OpenFile(pairs, "tmp/LocalityIdsTmp.p_", "rb")) {
        closeAll();
        return -1;
    }
    fprintf(stderr, "Based on '%s' & '%s'\n", "tmp/Locality.txt", "tmp/LocalityIdsTmp.p_");

    int result = 0;
    // The numbers the next locality and the next synonym will get. They start at 1, so that 0 can
    // stand for "no synonyms".
    uint32_t n = 1, s = 1;
    unsigned char out[kEncoderBufferSize];
    std::string message;
    char line[1024];
    {
        ProgressDisplay progress("Record:         ");
        while (result == 0 && fgets_(line, sizeof line, text)) {
            std::vector<std::string> f = SplitTabs(line);
            const uint32_t localityId = static_cast<uint32_t>(atol(f[0].c_str()));
            LocalityRec locality;
            uint32_t id = 0, group = 0;
            if (!ReadPair(pairs, id, group)) id = group = 0;
            // Taken from the pair even if it belongs to a later locality: the locality then starts
            // where the next one does, and its range of groups is empty.
            locality.FirstGroupRecno = group;
            if (id != localityId) {
                // No groups: an empty range, and the pair waits for the next locality.
                fprintf(noGroups, "%s\n", line);
                // Steps back over the 8 bytes of the pair. The closing pair, id 0 with a number,
                // is put back as well, so several localities without groups at the end of the file
                // all see it.
                if (id != 0 || group != 0) fseek(pairs, -8, SEEK_CUR);
            }
            const uint32_t firstSynonym = s;
            int taken = ForEachIndexedLine<RawSynonymRec>(synonymIndex, rawText, localityId, [&](RawSynonymRec& r) {
                // The locality is written after its synonyms, but n does not move until then, so
                // the link already points at the right record.
                r.LocalityRecno = n;
                int length = 0;
                if (CompressSynonymRec(r, out, length, width, message)) WriteErrorLog(message);
                // The iteration goes on after a failure, so this test keeps the first error code
                // and adds nothing more.
                if (result == 0) result = synonyms.AddRec(reinterpret_cast<const char*>(out), static_cast<unsigned>(length));
                ++s;
            });
            if (result) break;
            locality.FirstSynonymRecno = taken ? firstSynonym : 0;
            CopyField(locality.LocalityName, f[3].c_str());
            CopyField(locality.State, f[1].c_str());
            locality.Postcode = static_cast<uint16_t>(atoi(f[2].c_str()));
            CopyField(locality.LocalityDID, f[4].c_str());
            int length = 0;
            if (CompressLocalityRec(locality, out, length, width, settings.NzLayout != 0, message))
                WriteErrorLog(message);
            if ((result = localities.AddRec(reinterpret_cast<const char*>(out), static_cast<unsigned>(length))) != 0) break;
            // The raw id as a 4-byte little-endian key, with the record number as its value. It is
            // added after the locality was accepted, so no id points at a record that was refused.
            unsigned char key[4];
            WriteLittleEndian32(key, localityId);
            if ((result = idIndex.AddRec(key, n)) != 0) break;
            progress.Show(n);
            ++n;
        }
        progress.Final(n - 1);
    }
    // What remains is the closing pair written by CreateGroupAndAlternDatabases: id 0 and one past
    // the last group. It ends the group range of the last locality.
    uint32_t closingId = 0, groupsEnd = 0;
    if (!ReadPair(pairs, closingId, groupsEnd) || closingId != 0)
        WriteErrorLog("Locality Id Pointer file corrupt at end");
    unsigned char tailer[3];
    // Three bytes whatever the width is, as this is a group number and not a locality number.
    WriteBigEndian(tailer, static_cast<int>(groupsEnd), 3);
    if (int code = localities.WriteTailer(reinterpret_cast<char*>(tailer), 3); result == 0) result = code;
    if (int code = localities.Close(); result == 0) result = code;
    if (int code = synonyms.Close(); result == 0) result = code;
    synonymIndex.Close();
    fclose(text);
    fclose(pairs);
    text = pairs = nullptr;
    if (int code = CloseOutput(noGroups); result == 0) result = code;
    // A failure leaves here, before the id index is finished and before the temporary files are
    // deleted, so the inputs of the step are still there.
    if (result) return result;
    fprintf(stderr, "Indexing Locality ids...");
    if (int code = FinishWorkIndex(idIndex)) return code;
    fprintf(stderr, "\nDone\n");
    WriteLog(StringPrintf("\"%s\" database created. %d records.", "Locality", static_cast<int>(n - 1)));
    WriteLog(StringPrintf("\"%s\" database created. %d records.", "Synonym", static_cast<int>(s - 1)));
    // The count was saved at the start, since the index is closed by now. With 1200 lines and s at
    // 1196, five lines named a locality that is not in tmp/Locality.txt.
    if (synonymLines > static_cast<int64_t>(s - 1))
        WriteLog(StringPrintf("%lld synonym lines of unknown localities not used.",
                              static_cast<long long>(synonymLines - (s - 1))));
    DeleteTempFile("tmp/Locality.txt", settings.Interactive != 0);
    DeleteTempFile("tmp/LocalityIdsTmp.p_", settings.Interactive != 0);
    DeleteTempFile("tmp/Synonym.in9", settings.Interactive != 0);
    return 0;
}

int PafFormatSettings::ProcessLocalityAndSynonymFiles() {
    // The order matters: the second entry opens the index that the first one builds, and the
    // marking comes after the Synonym database has been written and closed.
    static const PafSubStep steps[] = {
        {"Index Synonym by Locality Id (y/n)?", nullptr, IndexSynonyms},
        {"Process Locality & Synonym files (y/n)?", nullptr, CreateLocalityAndSynonymDatabases},
        {"Mark Synonym Abbreviations (y/n)?", nullptr, MarkSynonymAbbreviations}};
    return RunSubSteps(*this, steps, std::size(steps));
}
