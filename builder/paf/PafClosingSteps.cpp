/*
 * Writes the version file and the shipping list of a finished build, and copies record databases
 * into flat files of equal-sized records. The version file is filled from the build settings,
 * while the shipping list is fixed text. The flat copies run database by database through one
 * shared routine and stop at the first error. Functions return 0 for success and a non-zero code
 * otherwise, and share no state.
 */
#include "builder/paf/PafClosingSteps.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "builder/frame/FileHelpers.h"
#include "builder/frame/VersionFile.h"
#include "datafiles/VBase.h"

int CreatePafVersionFile(const PafFormatSettings& settings) {
    VersionFileSettings version;
    version.PafBuild = true;
    version.ArfId = 1;
    version.Cycle = settings.Cycle;
    version.Release = settings.Release;
    version.SetArfFormat(settings.MoreLocalities, settings.NzLayout != 0);
    // The questions come after the settings are copied in and before anything is written, so
    // abandoning them leaves no new version file. A batch build never reaches Prompt.
    if (settings.Interactive && !version.Prompt()) return -16;
    return version.Write();
}

namespace {

void WriteList(FILE* out, const char* heading, const std::vector<const char*>& names) {
    fputs(heading, out);
    for (const char* name : names) fprintf(out, "%s\n", name);
    // The total comes from the list itself, so adding a name keeps it right.
    fprintf(out, "(Total of %d files)\n\n", static_cast<int>(names.size()));
}

}  // namespace

int CreateReadMe() {
    FILE* out = nullptr;
    if (!OpenFile(out, "tmp/ReadMe.txt", "w")) return -1;
    WriteList(out, "The following files must be shipped:\n",
              {"Altern.db", "Altern.p", "Border.cdb", "Group.db", "Group.in1", "Group.in2", "Group.p", "Locality.db",
               "Locality.in2", "Locality.in4", "Locality.p", "PAF.ver", "Point.cdb", "Point.in3", "Point.in4",
               "Postcode.idx", "Synonym.db", "Synonym.p"});
    WriteList(out, "The following files must be shipped but are not updated with each PAF release:\n",
              {"Bsp.db", "Npsp.db"});
    WriteList(out, "The following files are optional indexes:\n", {"Dpid.in1"});
    const std::pair<const char*, const char*> replacing[] = {{"Locality.tin", "Locality.in2"},
                                                             {"Street.tin", "Group.in1"}};
    fputs("The following files may optionally replace the files show in parenthesis:\n", out);
    for (const auto& [file, replaced] : replacing) fprintf(out, "%s (%s )\n", file, replaced);
    // Unlike the totals of WriteList, this one is a literal and has to follow the number of pairs
    // above.
    fprintf(out, "(Total of %d files)\n\n", 2);
    WriteList(out, "The following don't need to be shipped:\n",
              {"3CharPostalPrefixes.txt", "BorderLocalitiesIdErrors.txt", "DpidsNotInRange.txt", "GroupsNoPoints.txt",
               "LocalitiesNoGroups.txt", "FormatArf.log", "Locality.in1", "Locality.in5", "ReadMe.txt"});
    WriteList(out, "The following grammar files need updating:\n",
              {"Grammars/Localities.txt", "Grammars/LocalityAbbr.txt", "Grammars/LocalityToPcodeState.txt",
               "Grammars/LocalityStateToPcode.txt", "Grammars/PcodeToStateLocality.txt",
               "Grammars/LocsLikeStreetTypes.txt", "Grammars/NumericStreetNames.txt"});
    if (int code = CloseOutput(out)) return code;
    fprintf(stderr, "Done\n");
    return 0;
}

// Record n of the copy starts at byte (n - 1) * recordSize, so with 30-byte records the third
// begins at byte 60. The output bears the bare database name, without an extension.
int WriteFixedLengthDatabase(const char* name, int recordSize) {
    VBase db;
    if (int code = db.Open(name, VBase::read)) return code;
    FILE* out = fopen(name, "wb");
    if (!out) {
        perror(name);
        db.Close();
        return -20;
    }
    long count = db.RecCount();
    int result = 0;
    // At least 256 bytes, because ReadRec is told it may fill that many, and at least recordSize,
    // because that many are written out.
    std::vector<char> buffer(static_cast<size_t>(std::max(recordSize, 256)));
    for (long n = 1; n <= count; ++n) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        int length = 0;
        result = db.ReadRec(n, buffer.data(), 256, 0, &length);
        if (result) break;
        // This test must precede the padding: with a longer record, recordSize - length would be
        // negative and turn into a huge size in memset.
        if (length > recordSize) {
            printf("ERROR: Record number %ld is too long (%d).\n", n, length);
            result = -21;
            break;
        }
        memset(buffer.data() + length, 0, static_cast<size_t>(recordSize - length));
        if (fwrite(buffer.data(), 1, static_cast<size_t>(recordSize), out) != static_cast<size_t>(recordSize)) {
            result = 517;
            break;
        }
    }
    if (result == 0) printf("%ld records written to %s\n", count, name);
    // A close failure counts only if nothing went wrong earlier, so the first error is the one
    // returned.
    int closed = CloseOutput(out);
    if (result == 0) result = closed;
    db.Close();
    return result;
}

int WriteFixedLengthPoints(int /*recordSize*/) {
    fprintf(stderr, "\nUpdate needed. Not using default codes anymore. Need cope.cpr\n");
    return -32;
}

int CreateFixedLengthPaf() {
    // A failing database ends the run, so the ones after it are not copied.
    for (const char* name : {"Altern", "Synonym", "Locality", "Group"})
        if (int code = WriteFixedLengthDatabase(name, 30)) return code;
    return WriteFixedLengthPoints(45);
}
