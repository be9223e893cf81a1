// Item 4 of the Format PAF menu: a raw PAF release cut down to the addresses
// of one state, written into the current directory under the raw files' own
// names. Localities are kept by state; synonyms, bordering localities and
// groups follow their locality ids, alternate names and points their group
// ids. The code and building-name files are copied whole.

#include "builder/paf/PafSubset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/PafFormatSettings.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/RawLineReader.h"
#include "builder/paf/RawPafRecords.h"
#include "common/Portability.h"

namespace {

// The highest ids met by this process (0 while unknown).
long gHighestLocalityId = 0;
// CopyGroups raises this and LoadGroupIdSet sizes its table from it, so groups must be copied
// before alternate names and points. While it is 0 the operator is asked for the highest id
// instead.
long gHighestGroupId = 0;
// At most three characters, compared exactly with the State of each locality, so "act" does not
// match "ACT".
std::string gState;

// Cuts after the last slash, backslash or colon: "data/PAF_V2009-3_CODE.DAT" gives
// "PAF_V2009-3_CODE.DAT". A bare name comes back unchanged. Opening the result therefore reaches
// the subset's copy in the current directory, not the raw file.
std::string BaseName(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// One byte per id, indexed by the id itself. An id inside the table but unmarked is simply not
// wanted, while one outside it means that the table was sized too small; callers drop the first
// and fail on the second.
struct IdSet {
    std::vector<unsigned char> marks;
    bool Has(long id) const { return id >= 0 && static_cast<size_t>(id) < marks.size() && marks[static_cast<size_t>(id)]; }
    bool TooHigh(long id) const { return id < 0 || static_cast<size_t>(id) >= marks.size(); }
};

// Builds an id set from one of the subset's own files.
template <class Record>
int LoadIdSet(IdSet& set, long highest, const char* question, long def, int outOfMemory, const std::string& path,
              const char* shortMessage, const char* highMessage, long (*id)(const Record&)) {
    // With the highest id known as 41 the table gets 42 marks, for ids 0 to 41. The question is
    // put only while the highest id is still 0.
    long size = IdTableSize(highest, true, question, def);
    try {
        set.marks.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory error\n");
        return outOfMemory;
    }
    FILE* in = nullptr;
    // Callers pass the bare name of a file that an earlier step has already cut down, so the
    // marked ids are exactly the kept ones.
    if (!OpenFile(in, path.c_str(), "r")) return -1;
    ProgressDisplay progress("Loading into array :         ");
    RawLineReader lines(in, path);
    char* line;
    size_t length;
    long n = 0;
    while (lines.Next(line, length)) {
        Record r;
        if (int code = r.ReadRaw(line)) {
            // The message is optional: without one, a short line ends the load with just its code.
            if (shortMessage) fprintf(stderr, shortMessage, line);
            fclose(in);
            return code;
        }
        long value = id(r);
        // A highest id taken from the raw file covers each id here, so this can only happen when
        // the size came from an answer or the default.
        if (set.TooHigh(value)) {
            fprintf(stderr, highMessage, static_cast<unsigned long>(value));
            fclose(in);
            return -3;
        }
        set.marks[static_cast<size_t>(value)] = 1;
        progress.Show(++n);
    }
    progress.Final(n);
    fclose(in);
    // The loop also ends when the reader fails, so its code decides whether the set is complete.
    return lines.Code();
}

// Copies the lines of a raw file that keep(record, line number) accepts;
// keep returns 1 to copy, 0 to drop, or an error code (negative) to stop.
template <class Record, class Keep>
int CopyLines(const std::string& from, const std::string& to, const char* heading, const char* shortMessage,
              const char* countMessage, Keep keep, long* keptOut = nullptr) {
    FILE *in = nullptr, *out = nullptr;
    if (!OpenFile(in, from.c_str(), "r")) return -1;
    // The input is already open here and must be closed before giving up.
    if (!OpenFile(out, to.c_str(), "w")) {
        fclose(in);
        return -1;
    }
    RawLineReader lines(in, from);
    char* line;
    size_t length;
    long n = 0, kept = 0;
    int result = 0;
    {
        ProgressDisplay progress(heading);
        while (lines.Next(line, length)) {
            ++n;
            Record r;
            if ((result = r.ReadRaw(line)) != 0) {
                fprintf(stderr, shortMessage, line);
                break;
            }
            int decision = keep(r, n);
            // A negative decision stops the copy at this record; the lines written before it stay
            // in the output file.
            if (decision < 0) {
                result = decision;
                break;
            }
            if (decision) {
                // The raw line is written back as it was read, not rebuilt from the record, so
                // columns that the record does not hold are kept too.
                fprintf(out, "%s\n", line);
                ++kept;
            }
            progress.Show(n);
        }
        progress.Final(n);
    }
    fclose(in);
    // Buffered text may reach the disk only at the close, so a failure here counts as a failure of
    // the copy.
    int closed = CloseOutput(out);
    // The earliest cause wins: a record or filter error, then a read error, then the close. The
    // count is printed and handed back only after full success.
    if (!result) result = lines.Code();
    if (result) return result;
    if (closed) return closed;
    fprintf(stderr, countMessage, static_cast<int>(kept));
    if (keptOut) *keptOut = kept;
    return 0;
}

int LoadLocalityIdSet(IdSet& set, const PafFormatSettings& settings) {
    // Needs the new locality file, so CopyStateLocalities must have run. Running out of memory
    // gives -4 here and -13 for groups, which tells the two tables apart.
    return LoadIdSet<RawLocalityRec>(set, gHighestLocalityId, "Enter the highest locality id (default %ld): ", 25000,
                                     -4, BaseName(settings.LocalityFile), "\nLocality record line too short:\n%s\n",
                                     "\nLocality Id too high: %lu\n",
                                     [](const RawLocalityRec& r) { return static_cast<long>(r.LocalityId); });
}

int LoadGroupIdSet(IdSet& set, const PafFormatSettings& settings) {
    // Reads the new group file that CopyGroups wrote. No message is given for short lines, so they
    // show only as an error code.
    return LoadIdSet<RawGroupRec>(set, gHighestGroupId, "Enter the highest group id (default %ld): ", 800000, -13,
                                  BaseName(settings.GroupFile), nullptr, "\nGroup id too high: %lu\n",
                                  [](const RawGroupRec& r) { return static_cast<long>(r.GroupId); });
}

int CopyBinaryFile(const std::string& source, const std::string& target) {
    FILE *in = nullptr, *out = nullptr;
    // Binary mode on both sides keeps line ends and all other bytes as they are.
    if (!OpenFile(in, source.c_str(), "rb")) return -1;
    if (!OpenFile(out, target.c_str(), "wb")) {
        fclose(in);
        return -1;
    }
    fprintf(stderr, ":       ");
    char block[1024];
    size_t got;
    long blocks = 0;
    bool ok = true;
    // Stops at the end of the input or at the first short write. Each block counts as 1 Kb, the
    // last one even if partly filled: 2500 bytes are read as 1024, 1024 and 452 and shown as 3 Kb.
    while (ok && (got = fread(block, 1, sizeof block, in)) > 0) {
        ok = fwrite(block, 1, got, out) == got;
        // Nine backspaces cover the six-place number and " Kb". Output that is not a terminal gets
        // only the final figure.
        if (++blocks % 1000 == 0 && ProgressDisplay::OnTerminal())
            fprintf(stderr, "\b\b\b\b\b\b\b\b\b%6ld Kb", blocks);
    }
    fprintf(stderr, "%6ld Kb\n", blocks);
    fclose(in);
    int closed = CloseOutput(out);
    // A short write takes precedence over the result of the close, and both files are closed by
    // then.
    return ok ? closed : 517;
}

int CopyStateLocalities(const PafFormatSettings& settings) {
    long kept = 0;
    int result = CopyLines<RawLocalityRec>(
        settings.LocalityFile, BaseName(settings.LocalityFile), "Processing locality file:         ",
        "\nLocality record line too short:\n%s\n", "%d records written to new file\n",
        [](const RawLocalityRec& r, long) {
            // Raised for localities of every state, before the state test. The synonym, border and
            // group files still name the dropped localities, and a table sized by the kept ones
            // alone would reject those ids as too high. If the highest kept id is 40 and a dropped
            // one is 90, the table reaches 90 and id 90 is just unmarked.
            if (r.LocalityId > gHighestLocalityId) gHighestLocalityId = r.LocalityId;
            return gState == r.State ? 1 : 0;
        },
        &kept);
    if (result) return result;
    // A state that matches no locality ends the run here, before the files that depend on
    // localities are written.
    return kept > 0 ? 0 : -12;
}

// A filtered copy whose test is the record's id (or ids) in a set.
template <class Record>
int CopyById(const std::string& from, const char* heading, const char* shortMessage, const char* countMessage,
             const IdSet& set, long (*id)(const Record&), long (*second)(const Record&), const char* highMessage,
             int highCode) {
    return CopyLines<Record>(from, BaseName(from), heading, shortMessage, countMessage,
                             [&](const Record& r, long n) {
                                 // The id function runs once for each record that was read, kept
                                 // or not; CopyGroups relies on this to find its highest id.
                                 // Without a second function both ids are the same, so one test
                                 // serves both cases.
                                 long a = id(r), b = second ? second(r) : a;
                                 if (set.TooHigh(a) || set.TooHigh(b)) {
                                     // The message must fit the case: two %lu and a %d with a
                                     // second id, one %lu and a %d without. The second id is
                                     // printed first, and the last number is the line, counted
                                     // from 1.
                                     if (second)
                                         fprintf(stderr, highMessage, static_cast<unsigned long>(b),
                                                 static_cast<unsigned long>(a), static_cast<int>(n));
                                     else
                                         fprintf(stderr, highMessage, static_cast<unsigned long>(a), static_cast<int>(n));
                                     return highCode;
                                 }
                                 // With two ids both must be marked, otherwise the record is
                                 // dropped.
                                 return set.Has(a) && set.Has(b) ? 1 : 0;
                             });
}

int CopySynonyms(const PafFormatSettings& settings) {
    IdSet set;
    // The set is loaded anew in each step that needs it and freed when the step returns.
    if (int code = LoadLocalityIdSet(set, settings)) return code;
    return CopyById<RawSynonymRec>(settings.SynonymFile, "Copying synonym file :         ",
                                   "\nSynonym record line too short:\n%s\n", "%d synonym records written\n", set,
                                   [](const RawSynonymRec& r) { return static_cast<long>(r.LocalityId); }, nullptr,
                                   "Locality Id too high: %lu (%d)\n", -5);
}

int CopyBorders(const PafFormatSettings& settings) {
    IdSet set;
    if (int code = LoadLocalityIdSet(set, settings)) return code;
    // Both localities must be in the state, so a border between a kept and a dropped locality is
    // left out and the new file names no locality that is missing from it.
    return CopyById<RawBorderRec>(settings.BorderFile, "Copying border file :         ",
                                  "\nBorder record line too short:\n%s\n", "%d border records written\n", set,
                                  [](const RawBorderRec& r) { return static_cast<long>(r.LocalityId); },
                                  [](const RawBorderRec& r) { return static_cast<long>(r.BorderLocalityId); },
                                  "Locality Id too high: %lu or %lu (%d)\n", -5);
}

int CopyGroups(const PafFormatSettings& settings) {
    IdSet set;
    if (int code = LoadLocalityIdSet(set, settings)) return code;
    return CopyById<RawGroupRec>(settings.GroupFile, "Copying group file :         ", "\nGroup line too short:\n%s\n",
                                 "%d group records written\n", set,
                                 [](const RawGroupRec& r) {
                                     // Noted for each group line before the locality test, because
                                     // alternate names and points still refer to groups of other
                                     // states. Those ids must fit the table to be dropped quietly
                                     // instead of ending the copy with -6.
                                     if (r.GroupId > gHighestGroupId) gHighestGroupId = r.GroupId;
                                     return static_cast<long>(r.LocalityId);
                                 },
                                 nullptr, "Locality Id too high: %lu (%d)\n", -5);
}

int CopyAlternStreets(const PafFormatSettings& settings) {
    IdSet set;
    // The set holds the groups that CopyGroups kept, so the state reaches these records through
    // locality and group.
    if (int code = LoadGroupIdSet(set, settings)) return code;
    return CopyById<RawAlternStreetRec>(settings.AlternFile, "Copying altern file :         ",
                                        "\nAltern record line too short:\n%s\n", "%d altern records written\n", set,
                                        [](const RawAlternStreetRec& r) { return static_cast<long>(r.GroupId); },
                                        nullptr, "Group id too high: %lu (%d)\n", -6);
}

int CopyPoints(const PafFormatSettings& settings) {
    IdSet set;
    // As with alternate names, no kept group means an empty file and still success; only
    // localities must have at least one record.
    if (int code = LoadGroupIdSet(set, settings)) return code;
    return CopyById<RawPointRec>(settings.PointFile, "Copying point file :         ",
                                 "\nPoint record line too short:\n%s\n", "%d point records written\n", set,
                                 [](const RawPointRec& r) { return static_cast<long>(r.GroupId); }, nullptr,
                                 "Group id too high: %lu (%d)\n", -6);
}

int CopyCodeFile(const PafFormatSettings& settings) {
    // No line end is printed, since CopyBinaryFile continues this line with its colon and size.
    fprintf(stderr, "Copying code file ");
    return CopyBinaryFile(settings.CodeFile, BaseName(settings.CodeFile));
}

int CopyBuildingFile(const PafFormatSettings& settings) {
    fprintf(stderr, "Copying building file ");
    return CopyBinaryFile(settings.BuildingFile, BaseName(settings.BuildingFile));
}

}  // namespace

// Returns -1 when an output file already exists, -6 for a state of four or more characters, and -7
// when the input ends or the operator declines. Once copying has begun the result is 0, and a
// failed step shows only in the printed error.
int CreatePafSubset(const char* rawDirectory) {
    fprintf(stderr, "This option will create a new copy of the raw PAF files\n containing only selected records.\n"
                    " This program needs to be run in the directory where you\n want the new files to be created\n");
    PafFormatSettings settings;
    // A null directory becomes empty, which makes AskRawFiles ask for it.
    settings.RawDirectory = rawDirectory ? rawDirectory : "";
    settings.AskRawFiles();
    // All eight names are tested before anything is written. This also protects the raw files when
    // they lie in the current directory, where input and output would be the same file and opening
    // it for writing would empty it.
    for (const std::string* path : {&settings.LocalityFile, &settings.GroupFile, &settings.PointFile,
                                    &settings.SynonymFile, &settings.CodeFile, &settings.BorderFile,
                                    &settings.AlternFile, &settings.BuildingFile}) {
        std::string name = BaseName(*path);
        if (FileExists_(name.c_str())) {
            fprintf(stderr, "%s already exists in this directory\n", name.c_str());
            return -1;
        }
    }
    fprintf(stderr, "Enter the state you want addresses for (default ACT): ");
    char answer[PATH_MAX];
    if (!ReadAnswer(answer)) return -7;
    Trim_(answer, ' ');
    // "NSW" passes, "VICT" does not.
    if (strlen(answer) >= 4) return -6;
    gState = answer[0] ? answer : "ACT";
    fprintf(stderr, "New files will now be created with address only in %s\nContinue (y/n)?", gState.c_str());
    // Just an answer starting with n, or the end of input, stops here; an empty line goes on.
    if (!ReadAnswer(answer) || answer[0] == 'n' || answer[0] == 'N') return -7;

    // The order carries the data: localities supply the ids for synonyms, borders and groups, and
    // groups those for alternate names and points. The code and building files depend on no other
    // step.
    for (int (*step)(const PafFormatSettings&) : {CopyCodeFile, CopyStateLocalities, CopySynonyms, CopyBorders,
                                                   CopyGroups, CopyAlternStreets, CopyPoints, CopyBuildingFile}) {
        if (int code = step(settings)) {
            // Files written up to this point stay, so another run in this directory stops at the
            // check for existing names until they are removed.
            fprintf(stderr, "Error : %d\n", code);
            break;
        }
    }
    fprintf(stderr, "Hit <enter> to end...");
    ReadAnswer(answer);
    return 0;
}
