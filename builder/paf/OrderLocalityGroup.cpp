// Step 2 of the PAF formatter: localities ordered by name, postcode and id;
// groups by the order of their locality, then by street name. The work files
// tmp/Locality.txt and tmp/Group.txt hold locality n and group n on line n.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/PafFormatSettings.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/RawLineReader.h"
#include "builder/paf/RawPafRecords.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/DbIndex.h"

namespace {

constexpr int kDefaultLocalityTable = 25000;

// n columns of a raw line from column `column` (1-based), blank-padded when
// the line is shorter.
void Columns(char* out, const char* line, size_t length, int column, int n) {
    // The comparison guards each character, so a line that ends inside the field gives blanks for
    // the rest and is never read past its end. No terminator is written: the callers either fill
    // raw key bytes or supply a zeroed buffer of their own.
    for (int i = 0; i < n; ++i) {
        size_t at = static_cast<size_t>(column - 1 + i);
        out[i] = at < length ? line[at] : ' ';
    }
}

// The buffer is zeroed so that atol finds an end, which limits n to 15. A blank field, or one
// beyond the end of a short line, gives 0.
long NumberAt(const char* line, size_t length, int column, int n) {
    char buffer[16] = {};
    Columns(buffer, line, length, column, n);
    return atol(buffer);
}

}  // namespace

// The result is a table size, not an id: slots run from 0 to the highest id, so a highest id of
// 18000 needs 18001 slots. The default is returned unchanged, as a size already. An answer that is
// missing, zero, negative or not a number falls back to it. The question is used as a format
// string and must hold exactly one %ld.
long IdTableSize(long highest, bool interactive, const char* question, long def) {
    if (highest > 0) return highest + 1;
    if (!interactive) return def;
    fprintf(stderr, question, def);
    char answer[PATH_MAX];
    long n = ReadAnswer(answer) ? atol(answer) : 0;
    return n > 0 ? n + 1 : def;
}

int SortLocalityFile(PafFormatSettings& settings) {
    // An entry is a 58-byte key (name 46, postcode 4, id 8) and an 11-byte value (state 3, DID 8),
    // 69 bytes together. The second half of this function reads the sorted entries back by these
    // offsets, so a change of width has to be made in both halves.
    DbIndex index("tmp/Locality", 9, 58, 11, DbIndex::duplicates_allowed, 100);
    FILE* raw = nullptr;
    FILE* repeats = nullptr;
    if (!OpenFile(raw, settings.LocalityFile.c_str(), "r")) return -1;
    if (!OpenFile(repeats, kLocalitiesRepeatedFile, "w")) {
        fclose(raw);
        return -1;
    }
    if (int code = index.OpenCreate(1048576, 0)) {
        fclose(raw);
        fclose(repeats);
        return code;
    }
    int count = 0, repeatCount = 0;
    // The first line of a locality id is kept: a second one would make a
    // locality that no group reaches.
    std::unordered_set<long> ids;
    RawLineReader lines(raw, settings.LocalityFile);
    {
        ProgressDisplay progress("Sorting locality file:         ");
        char* line;
        size_t length;
        while (lines.Next(line, length)) {
            ++count;
            // Empty lines are passed over without a log entry, yet they count, so the test for an
            // empty file below fires only when the reader gave no line at all.
            if (length == 0) continue;
            // The last field used, columns 71 to 78, needs 78 characters. A line of 77 is logged
            // and dropped, while one of 79 or more is only announced on the console and then
            // processed, its extra columns ignored.
            if (length <= 77) {
                WriteErrorLog(StringPrintf("Locality line too short: %zd", length));
                continue;
            }
            if (length >= 79) printf("Locality line too long (%d): %s\n", static_cast<int>(length), line);
            // Ids are compared as numbers, so "00000512" and "     512" are the same locality. The
            // insert tests and records in one call: second is false when the id was there before.
            if (!ids.insert(NumberAt(line, length, 2, 8)).second) {
                fprintf(repeats, "%s\n", line);
                ++repeatCount;
                continue;
            }
            // The parts stand in order of weight, each with a fixed width, so comparing whole keys
            // compares name first, then postcode, then id. The raw line has the id before the
            // name, which is why the columns are not taken from left to right.
            unsigned char key[58], value[11];
            Columns(reinterpret_cast<char*>(key), line, length, 10, 46);
            Columns(reinterpret_cast<char*>(key) + 46, line, length, 56, 4);
            Columns(reinterpret_cast<char*>(key) + 50, line, length, 2, 8);
            Columns(reinterpret_cast<char*>(value), line, length, 68, 3);
            Columns(reinterpret_cast<char*>(value) + 3, line, length, 71, 8);
            if (int code = index.AddRec(key, value)) {
                fclose(raw);
                fclose(repeats);
                return code;
            }
            progress.Show(count);
        }
        progress.Final(count);
    }
    fclose(raw);
    // The repeats file is closed before any error is looked at, so no path leaves it open. A read
    // error from the line reader is reported ahead of a failure to close.
    int closed = CloseOutput(repeats);
    if (lines.Code()) return lines.Code();
    if (closed) return closed;
    if (count == 0) {
        WriteErrorLog(StringPrintf("'%s' holds no records.", settings.LocalityFile.c_str()));
        return ERR_RAW_FILE_EMPTY;
    }
    fprintf(stderr, "Finishing the sort...");
    if (int code = index.EndCreate(DbIndex::create_sorted_file, nullptr)) return code;
    fprintf(stderr, "Done\n");
    WriteLog(StringPrintf("Locality file sorted. %d records.", count));
    if (repeatCount)
        WriteLog(StringPrintf("%d locality lines of a locality id already given left out: see \"%s\".", repeatCount,
                              kLocalitiesRepeatedFile));

    FILE* sorted = nullptr;
    if (!OpenFile(sorted, "tmp/Locality.in9", "rb")) return -1;
    FILE* out = nullptr;
    if (!OpenFile(out, "tmp/Locality.txt", "w")) {
        fclose(sorted);
        return -1;
    }
    long maxId = 0;
    int localities = 0;
    {
        ProgressDisplay progress("Re-formatting locality file:         ");
        unsigned char entry[69];
        // Entries come back in key order, each key followed directly by its value: name at 0,
        // postcode at 46, id at 50, state at 58, DID at 61. A short read ends the loop.
        while (fread(entry, 1, sizeof entry, sorted) == sizeof entry) {
            const char* e = reinterpret_cast<const char*>(entry);
            char id[9];
            // The fields have no terminator in the entry, so id and DID are copied into buffers
            // one byte longer before they are handled as C strings. The postcode needs no copy
            // because %.4s stops after four characters.
            memcpy(id, e + 50, 8);
            id[8] = '\0';
            long idNumber = atol(id);
            if (idNumber > maxId) maxId = idNumber;
            char did[9];
            memcpy(did, e + 61, 8);
            did[8] = '\0';
            RTrim_(did);
            std::string name(e, 46);
            RTrimMe(name);
            std::string state(e + 58, 3);
            RTrimMe(state);
            // The position of this line is the locality's order number for all later sub-steps, so
            // exactly one line must be written per entry. The id comes first because
            // CreateLocalityOrderNumbers reads it with atol from the start of the line.
            fprintf(out, "%s\t%s\t%.4s\t%s\t%s\n", StripLeadingZeros(id), state.c_str(), e + 46, name.c_str(),
                    StripLeadingZeros(did));
            progress.Show(++localities);
        }
        progress.Final(localities);
    }
    fclose(sorted);
    fprintf(stderr, "Done.\n");
    if (int code = CloseOutput(out)) return code;
    // Set only once the output has closed without error. CreateLocalityOrderNumbers takes its
    // table size from it, so an id above this value would not fit there.
    settings.MaxLocalityId = static_cast<int>(maxId);
    WriteLog(StringPrintf("\"%s\" temp file created with %d sorted localities. Max Id=%ld.", "tmp/Locality.txt",
                          localities, maxId));
    DeleteTempFile("tmp/Locality.in9", settings.Interactive != 0);
    return 0;
}

int LoadOrderTable(const char* path, std::vector<uint32_t>& table, long (*idOf)(const char* line),
                   const char* tooHigh, uint32_t& lines) {
    FILE* in = nullptr;
    if (!OpenFile(in, path, "r")) return -1;
    char line[1024];
    lines = 0;
    ProgressDisplay progress("Loading into array :         ");
    while (fgets_(line, sizeof line, in)) {
        ++lines;
        long id = idOf(line);
        // Tested before the range, so that an unreadable line gives -2 and its text, not -3 and a
        // meaningless id.
        if (id == kInvalidOrderLine) {
            fprintf(stderr, "\nInvalid group file line (%d):\n%s\n", static_cast<int>(lines), line);
            fclose(in);
            return -2;
        }
        if (id < 0 || static_cast<size_t>(id) >= table.size()) {
            fprintf(stderr, tooHigh, id);
            fclose(in);
            return -3;
        }
        table[static_cast<size_t>(id)] = lines;
        progress.Show(lines);
    }
    progress.Final(lines);
    fclose(in);
    return 0;
}

// Writes one 4-byte little-endian order number for each raw line, found through the locality id in
// columns 10 to 17. SortGroupFile reads this file in step with the raw file, so a line with a bad
// or unknown id must still produce a number, namely 0. Skipping one would give every later group
// the locality of its neighbour.
int WriteOrderNumbers(const char* rawPath, const std::vector<uint32_t>& table, const char* outPath,
                      const char* heading, const char* tooHigh, int& lines) {
    FILE* raw = nullptr;
    if (!OpenFile(raw, rawPath, "r")) return -1;
    FILE* out = nullptr;
    if (!OpenFile(out, outPath, "wb")) {
        fclose(raw);
        return -1;
    }
    lines = 0;
    {
        ProgressDisplay progress(heading);
        RawLineReader reader(raw, rawPath);
        char* line;
        size_t length;
        while (reader.Next(line, length)) {
            ++lines;
            long id = NumberAt(line, length, 10, 8);
            uint32_t order = 0;
            // An id outside the table is logged here. One inside the table that no locality line
            // named passes without a message and picks up the 0 from the initial fill.
            if (id >= 0 && static_cast<size_t>(id) < table.size())
                order = table[static_cast<size_t>(id)];
            else
                WriteErrorLog(StringPrintf(tooHigh, id, lines));
            unsigned char bytes[4];
            WriteLittleEndian32(bytes, order);
            if (fwrite(bytes, 1, 4, out) != 4) {
                fclose(raw);
                fclose(out);
                WriteErrorLog("File write failed");
                return 517;
            }
            progress.Show(lines);
        }
        progress.Final(lines);
        // The loop ends in the same way at the end of the file and on a read error; the reader's
        // code tells them apart.
        if (int code = reader.Code()) {
            fclose(raw);
            fclose(out);
            return code;
        }
    }
    fclose(raw);
    if (int code = CloseOutput(out)) return code;
    fprintf(stderr, "Done\n");
    return 0;
}

int CreateLocalityOrderNumbers(PafFormatSettings& settings) {
    fprintf(stderr, "Creating Locality Order Numbers...\n");
    long size = IdTableSize(settings.MaxLocalityId, settings.Interactive != 0,
                            "Enter highest locality id (default=%ld): ", kDefaultLocalityTable);
    std::vector<uint32_t> table;
    try {
        table.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        WriteErrorLog("Out of memory");
        return -4;
    }
    uint32_t localities = 0;
    // The id is the first column of tmp/Locality.txt, and atol stops at the tab after it, so the
    // whole line can be passed.
    if (int code = LoadOrderTable("tmp/Locality.txt", table, [](const char* line) { return atol(line); },
                                  "\nLocality Id too high: %ld\n", localities))
        return code;
    int groups = 0;
    if (int code = WriteOrderNumbers(settings.GroupFile.c_str(), table, "tmp/GroupLocalityOrderIds",
                                     "Creating locality order file :         ", "Locality Id too high: %ld (%d)",
                                     groups))
        return code;
    WriteLog(StringPrintf("Ordered \"group.dat\" by Locality.%d Group records. %d Locality records.", groups,
                          static_cast<int>(localities)));
    return 0;
}

int SortGroupFile(PafFormatSettings& settings) {
    // The value is the byte offset of the raw line, so that the export finds
    // it whatever its line end.
    DbIndex index("tmp/Group", 9, 34, 8, DbIndex::duplicates_allowed, 100);
    fprintf(stderr, "Sorting Group file...\n");
    FILE* raw = nullptr;
    // Opened in binary so that the offsets stored in the index are true byte positions, which
    // ExportGroupFile can seek to in its own binary handle.
    if (!OpenFile(raw, settings.GroupFile.c_str(), "rb")) return -1;
    FILE* orders = nullptr;
    if (!OpenFile(orders, "tmp/GroupLocalityOrderIds", "rb")) {
        fclose(raw);
        return -1;
    }
    FILE* orphans = nullptr;
    if (!OpenFile(orphans, kGroupsNoLocalityFile, "w")) {
        fclose(raw);
        fclose(orders);
        return -1;
    }
    if (int code = index.OpenCreate(33554432, 0)) {
        fclose(raw);
        fclose(orders);
        fclose(orphans);
        return code;
    }
    int count = 0, orphanCount = 0, refused = 0;
    RawLineReader lines(raw, settings.GroupFile);
    {
        ProgressDisplay progress("Sorting group file:         ");
        char* line;
        size_t length;
        while (lines.Next(line, length)) {
            uint64_t offset = lines.Offset();
            ++count;
            unsigned char bytes[4];
            uint32_t order = 0;
            // The order number is read before the line is judged, so a refused line uses up its
            // own number and the two files stay in step. If the numbers run out, order stays 0 and
            // the group goes to the file of groups without a locality.
            if (fread(bytes, 1, 4, orders) == 4)
                order = ReadLittleEndian32(bytes);
            else
                WriteErrorLog(StringPrintf("Locality order finished early: %d", count));
            RawGroupRec rec;
            if (int code = rec.ReadRaw(line)) {
                WriteErrorLog(StringPrintf("Group line refused (%d), left out: %s", code, line));
                ++refused;
                continue;
            }
            if (order == 0) {
                // A group of an unknown locality would sort first and shift every link.
                fprintf(orphans, "%s\n", line);
                ++orphanCount;
                continue;
            }
            unsigned char key[34];
            // Big-endian puts the high byte first, so byte order equals number order: 255 is 00 00
            // 00 FF and 258 is 00 00 01 02. In little-endian, 258 would begin with 02 and sort
            // ahead of 255.
            WriteBigEndian32(key, order);
            // The street name fills the other 30 bytes of the key, from columns 18 to 47. Two
            // groups with the same name in one locality get equal keys, which is why the index is
            // opened with duplicates allowed.
            Columns(reinterpret_cast<char*>(key) + 4, line, length, 18, 30);
            unsigned char value[8];
            WriteLittleEndian64(value, offset);
            if (int code = index.AddRec(key, value)) {
                fclose(raw);
                fclose(orders);
                fclose(orphans);
                return code;
            }
            progress.Show(count);
        }
        progress.Final(count);
    }
    fclose(raw);
    fclose(orders);
    if (int code = lines.Code()) {
        fclose(orphans);
        return code;
    }
    if (int code = CloseOutput(orphans)) return code;
    if (count == 0) {
        WriteErrorLog(StringPrintf("'%s' holds no records.", settings.GroupFile.c_str()));
        return ERR_RAW_FILE_EMPTY;
    }
    fprintf(stderr, "Finishing the sort (may take some time) ...");
    if (int code = index.EndCreate(DbIndex::create_sorted_file, nullptr)) return code;
    fprintf(stderr, "\nDone\n");
    if (orphanCount)
        WriteLog(StringPrintf("%d groups of unknown localities left out: see \"%s\".", orphanCount,
                              kGroupsNoLocalityFile));
    if (refused) WriteLog(StringPrintf("%d group lines refused and left out.", refused));
    WriteLog(StringPrintf("Fully sorted \"group.dat\". %d records.", count));
    return 0;
}

// Walks the sorted entries and fetches each raw line again by its offset, because the index holds
// only the sort key and not the other group fields. The raw file must therefore be unchanged since
// SortGroupFile ran.
int ExportGroupFile(PafFormatSettings& settings) {
    fprintf(stderr, "Exporting Group...\n");
    FILE* raw = nullptr;
    if (!OpenFile(raw, settings.GroupFile.c_str(), "rb")) return -1;
    FILE* sorted = nullptr;
    if (!OpenFile(sorted, "tmp/Group.in9", "rb")) {
        fclose(raw);
        return -1;
    }
    FILE* out = nullptr;
    if (!OpenFile(out, "tmp/Group.txt", "w")) {
        fclose(raw);
        fclose(sorted);
        return -1;
    }
    long maxId = 0;
    int entries = 0;
    int result = 0;
    {
        ProgressDisplay progress(StringPrintf("Exporting '%s' :         ", "tmp/Group.txt").c_str());
        unsigned char entry[42];
        char line[256];
        while (fread(entry, 1, sizeof entry, sorted) == sizeof entry) {
            // The offset follows the 34-byte key, and with its 8 bytes makes up the 42-byte entry.
            uint64_t offset = ReadLittleEndian64(entry + 34);
            if (fseek_(raw, static_cast<int64_t>(offset), SEEK_SET) != 0) {
                perror("fseek error");
                result = -8;
                break;
            }
            RawGroupRec rec;
            if (!fgets_(line, sizeof line, raw) || rec.ReadRaw(line) != 0) {
                WriteErrorLog(StringPrintf("Group line at byte %llu cannot be read again, left out",
                                           static_cast<unsigned long long>(offset)));
                continue;
            }
            fprintf(out, "%ld\t%ld\t%s\t%s\t%s\t%s\t%s\n", static_cast<long>(rec.LocalityId),
                    static_cast<long>(rec.GroupId), rec.StreetName, rec.StreetType, rec.StreetSuffix, rec.PostalType,
                    rec.GroupDID);
            if (rec.GroupId > maxId) maxId = rec.GroupId;
            progress.Show(++entries);
        }
        progress.Final(entries);
    }
    fclose(raw);
    fclose(sorted);
    fprintf(stderr, "Done\n");
    settings.MaxGroupId = static_cast<int>(maxId);
    // The output is closed however the loop ended, and a seek error then takes precedence over a
    // close error.
    int closed = CloseOutput(out);
    if (result) return result;
    if (closed) return closed;
    WriteLog(StringPrintf("\"%s\" temp file created with sorted groups. %d records. Max group id = %ld.",
                          "tmp/Group.txt", entries, maxId));
    return 0;
}

// In an interactive run a "no" skips just that sub-step and goes on to the next question, so a
// later one may work on files left by an earlier run. Otherwise all steps run in turn. The first
// non-zero code ends the sequence and is returned.
int RunSubSteps(PafFormatSettings& settings, const PafSubStep* steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (settings.Interactive) {
            fprintf(stderr, "%s", steps[i].question);
            if (!GetYesNo(false)) continue;
        } else if (steps[i].heading) {
            fprintf(stderr, "%s", steps[i].heading);
        }
        if (int code = steps[i].run(settings)) return code;
    }
    return 0;
}

int PafFormatSettings::OrderLocalityAndGroupFiles() {
    // The order is fixed by the files: the first step writes tmp/Locality.txt, the second turns it
    // into tmp/GroupLocalityOrderIds, the third uses those numbers to build tmp/Group.in9, and the
    // fourth exports tmp/Group.txt from that.
    static const PafSubStep steps[] = {{"Sort Locality file (y/n)?", nullptr, SortLocalityFile},
                                       {"Create Locality Order Numbers (y/n)?", nullptr, CreateLocalityOrderNumbers},
                                       {"Sort Group file (y/n)?", nullptr, SortGroupFile},
                                       {"Export Group (y/n)?", nullptr, ExportGroupFile}};
    if (int code = RunSubSteps(*this, steps, std::size(steps))) return code;
    // Reached only when no sub-step returned an error, so after a failure both work files stay and
    // a single sub-step can be repeated.
    DeleteTempFile("tmp/GroupLocalityOrderIds", Interactive != 0);
    DeleteTempFile("tmp/Group.in9", Interactive != 0);
    return 0;
}
