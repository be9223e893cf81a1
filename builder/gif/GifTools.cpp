// Looking into geocode files: choosing and showing one, browsing its
// records, counting and exporting values, and adding a count field.

#include "builder/gif/GifTools.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifBuilder.h"
#include "common/Portability.h"
#include "common/files/FileMapping.h"
#include "common/strings/StringTemplates.h"
#include "utilities/Progress.h"

namespace {

// The letter must be given as a capital, since the small form is computed from it: 'L' - 'A' + 'a'
// is 'l'. A bare "_L" matches here; callers that need a name before the suffix check the length
// themselves.
bool EndsWithLevel(const std::string& name, bool anyCase, char letter) {
    if (name.size() < 2 || name[name.size() - 2] != '_') return false;
    const char last = name.back();
    return anyCase ? (last == letter || last == letter - 'A' + 'a') : last == letter;
}

// The "*.qzg" names of the current directory without ".qzg", in name order.
std::vector<std::string> ListGifs(bool includeLevelGifs) {
    std::vector<std::string> names;
    for (std::string name : SortedFileNames("./*.qzg")) {
        // Cuts at the last dot only, so "Geo.v2.qzg" is listed as "Geo.v2".
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
        // Only capital suffixes are hidden here: "Geo_l" stays in the list although GifNameLevel
        // counts it as a locality file.
        if (!includeLevelGifs && (EndsWithLevel(name, false, 'G') || EndsWithLevel(name, false, 'L'))) continue;
        names.push_back(name);
    }
    return names;
}

// Stands in for a missing name, because passing null to a %s of printf is undefined.
const char* SafeName(const char* name) { return name ? name : ""; }

// Prints to stdout while the questions go to stderr, so the details can be redirected without the
// prompts.
void PrintDetails(const GifFile& gif, bool showGifId, bool debug) {
    printf("Geographical Information File details:\n===================================== \n");
    printf("Number of fields: %u", gif.FieldCount());
    if (gif.VirtualFieldCount())
        printf(" (of which %u are virtual)\n", gif.VirtualFieldCount());
    else
        printf("\n");
    printf("Number of groups of fields: %u\n", gif.FieldGroupCount(false));
    printf("Number of records: %u\n", gif.RecordCount());
    // Bits 8 to 15 of the flags hold the list delimiter as a character code: flags 7c00 show as
    // 124, which is '|'.
    printf("Flags: %x (IncludeNullInAggregate=%s; ListDelimiter=%d)\n", gif.Flags(),
           (gif.Flags() & kGifFlagIncludeNullInAggregates) ? "True" : "False", (gif.Flags() >> 8) & 0xFF);
    printf("Version: %d %s\n", gif.Version(), gif.Version() < 3 ? "(DistinguishNullFromZero=False)" : "");
    if (showGifId) printf("GIF ID: %d\n", gif.GifId());
    const std::vector<std::string> meta = gif.MetaData();
    if (!meta.empty()) {
        printf("Meta data fields:\n");
        for (const std::string& entry : meta) printf("\t%s\n", entry.c_str());
    }
    printf("Field info:\n---------- \n    Group Size Comp Type        Precision Aggregate   Param  Name\n");
    // Noted during the first pass over the fields, so that the second table is printed only if
    // some field has a dump level.
    bool dumpLevels = false;
    for (unsigned n = 1; n <= gif.FieldCount(); ++n) {
        const GifField& f = gif.GetField(n);
        printf("%2d. %5d %4d %4d %-16s %4d %-12s %4.7g  %s\n", f.Number, f.Grouping, f.Size, f.Width,
               SafeName(GifFieldTypeName(f.Type)), f.Precision, SafeName(AggregateFunctionName(f.Aggregate)),
               f.AggregateParameter, f.Name.c_str());
        dumpLevels = dumpLevels || f.DumpLevel != 0;
    }
    if (dumpLevels) {
        printf("Extra field info:\n----------------\n    AllowDumpLevel (Code)  Name\n");
        for (unsigned n = 1; n <= gif.FieldCount(); ++n) {
            const GifField& f = gif.GetField(n);
            printf("%2d. %-17s %2d   %s\n", f.Number, SafeName(AllowDumpLevelName(f.DumpLevel)), f.DumpLevel,
                   f.Name.c_str());
        }
    }
    if (!debug) return;
    for (unsigned n = 1; n <= gif.FieldCount(); ++n) {
        GifFieldDef def;
        // The table positions are taken from a field definition filled from the open file, not
        // from GifField itself.
        def.AssignFrom(gif, n);
        printf("\t%s\nRecnoTable(%u %u %u) RecordsTable(%u %u %u)\nLookupTable(%u %u %u) VarLenTable(%u %u %u)\n",
               gif.GetField(n).Name.c_str(), def.RecnoTable.Offset, def.RecnoTable.Count, def.RecnoTable.Width,
               def.RecordsTable.Offset, def.RecordsTable.Count, def.RecordsTable.Width, def.LookupTable.Offset,
               def.LookupTable.Count, def.LookupTable.Width, def.VarLenTable.Offset, def.VarLenTable.Count,
               def.VarLenTable.Width);
        if (def.Coder.Populated()) def.Coder.PrintCodeTable();
    }
}

// Reads a field number answer: 0 when there is none or it is out of range.
unsigned AskFieldNumber(const char* prompt, unsigned count) {
    // 0 can mean "no field" because field numbers start at 1. atoi gives 0 for text that is no
    // number, and the test for n >= 1 comes before the cast, so a negative answer cannot turn into
    // a large unsigned number.
    fprintf(stderr, "%s", prompt);
    char answer[PATH_MAX];
    if (!ReadAnswer(answer, sizeof answer)) return 0;
    const int n = atoi(answer);
    return n >= 1 && static_cast<unsigned>(n) <= count ? static_cast<unsigned>(n) : 0;
}

// Moves the cursor back over the last progress text so the next one overwrites it. The count must
// equal the printed width: 9 for "%8u ", 19 for "%8u (%8zu)".
std::string Backspaces(int n) { return std::string(static_cast<size_t>(n), '\b'); }

}  // namespace

std::vector<std::string> SortedFileNames(const char* pattern) {
    std::vector<std::string> names;
    // The names are copied into strings before the array is freed; a null result gives an empty
    // list.
    if (char** found = Dir_(pattern)) {
        for (char** p = found; *p; ++p) names.emplace_back(*p);
        FreeArray_(found);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Suffixes count in either case: "Geo_L" gives 1, "Geo_g" gives 2 and "Geo" gives 3. The length
// test makes "_L" a plain name, so a caller that strips the two suffix characters never ends up
// with an empty name.
int GifNameLevel(const std::string& name) {
    if (name.size() > 2 && EndsWithLevel(name, true, 'L')) return 1;
    if (name.size() > 2 && EndsWithLevel(name, true, 'G')) return 2;
    return 3;
}

int ArfFileLevelOfNameLevel(int nameLevel) {
    switch (nameLevel) {
        case 1: return ArfFileLevel_Locality;
        case 2: return ArfFileLevel_Group;
        case 3: return ArfFileLevel_Point;
        default: return 0;
    }
}

// Length of the printed number: 0 gives 1, 12345 gives 5, and a minus sign counts as a character.
int DecimalDigits(int value) {
    char text[16];
    const int n = snprintf(text, sizeof text, "%d", value);
    return n > 0 ? n : 0;
}

// Fills values in the order of group.Fields, whose entries are field numbers as GetField takes
// them. On a read error it stops with the code, leaving the later values unread, so values and any
// are meaningful only when 0 is returned.
int ReadGifGroupValues(GifFile& gif, const GifFieldGroup& group, unsigned record, std::vector<std::string>& values,
                       bool& any) {
    any = false;
    values.resize(group.Fields.size());
    for (size_t i = 0; i < group.Fields.size(); ++i) {
        int rc = 0;
        values[i] = gif.Value(record, gif.GetField(static_cast<unsigned>(group.Fields[i])), &rc);
        if (rc) {
            fprintf(stderr, "Error %d in reading GIF field. Recno: %u.\n", rc, record);
            return rc;
        }
        any = any || !values[i].empty();
    }
    return 0;
}

// On 0 the chosen file is left open in gif for the caller to use and close. No answer or an empty
// one gives -66; otherwise the code of the failed open is returned.
int ShowGifDetails(GifFile& gif, bool showGifId, bool includeLevelGifs) {
    const std::vector<std::string> names = ListGifs(includeLevelGifs);
    for (size_t i = 0; i < names.size(); ++i) fprintf(stderr, "\t%zu. %s\n", i + 1, names[i].c_str());
    fprintf(stderr, "Enter the number or name of the Geographical Index File:");
    char answer[PATH_MAX];
    if (!ReadAnswer(answer, sizeof answer) || !answer[0]) return -66;
    std::string name = answer;
    bool debug = false;
    char* rest = nullptr;
    const long n = strtol(answer, &rest, 10);
    // A number within the list picks that entry; anything else is used as a name, so with 5 files
    // listed "12" opens a file called 12. The table dump is asked for by number only, as in "2
    // debug", with exactly one space.
    if (rest != answer && n >= 1 && static_cast<size_t>(n) <= names.size()) {
        name = names[static_cast<size_t>(n) - 1];
        debug = strcmp(rest, " debug") == 0;
    }
    char error[256] = "";
    if (int rc = gif.Open(name.c_str(), error, sizeof error, OpenPafType_Disk, false)) {
        fprintf(stderr, "Error %d: %s\n", rc, error);
        return rc;
    }
    PrintDetails(gif, showGifId, debug);
    // Stdout may be buffered when redirected; flushing puts the details out before the caller's
    // next question on stderr.
    fflush(stdout);
    return 0;
}

int BrowseGifRecords() {
    GifFile gif;
    if (int rc = ShowGifDetails(gif, true, true)) return rc;
    // Starting at 0 makes a first "N" show record 1.
    int record = 0;
    for (;;) {
        fprintf(stderr, "\nEnter a record number (N=next, P=prev): ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer, sizeof answer) || !answer[0]) break;
        if (answer[0] == 'N' || answer[0] == 'n') {
            printf("Recno %d:\n", ++record);
        } else if (answer[0] == 'P' || answer[0] == 'p') {
            printf("Recno %d:\n", --record);
        } else {
            record = atoi(answer);
        }
        for (unsigned f = 1; f <= gif.FieldCount(); ++f) {
            const GifField& field = gif.GetField(f);
            int rc = 0;
            // Virtual fields are listed with an empty value and are not read.
            const std::string value = field.IsVirtual() ? std::string() : gif.Value(static_cast<unsigned>(record), field, &rc);
            if (rc) {
                fprintf(stderr, "Error %d in reading GIF field\n", rc);
                // Leaves only the loop over the fields; the next record number is still asked for.
                break;
            }
            printf("%s: %s\n", field.Name.c_str(), value.c_str());
        }
        fflush(stdout);
    }
    gif.Close();
    return 0;
}

int CountNonNullValues() {
    GifFile gif;
    if (int rc = ShowGifDetails(gif, false, true)) return rc;
    const unsigned n = AskFieldNumber("Enter the field number to search: ", gif.FieldCount());
    if (!n) return 0;
    const GifField& field = gif.GetField(n);
    // One buffer, sized for the longest value of this field, serves all records.
    std::vector<char> value(static_cast<size_t>(GifFile::ValueRoom(field)));
    fprintf(stderr, "Searching record:          ");
    long count = 0;
    const unsigned records = gif.RecordCount();
    for (unsigned r = 1; r <= records; ++r) {
        if (int rc = gif.GetFieldValue(r, field, value.data(), static_cast<int>(value.size()))) {
            fprintf(stderr, "Error %d in reading GIF. File: %s. Record: %u. Field: %s.\n", rc, gif.Name().c_str(), r,
                    field.Name.c_str());
            return rc;
        }
        // A value counts as non-null when its text is not empty; the comparison adds 1 or 0.
        count += value[0] != '\0';
        if (r % 1000 == 0) fprintf(stderr, "%s%8u ", Backspaces(9).c_str(), r);
    }
    fprintf(stderr, "%s%8u \n", Backspaces(9).c_str(), records);
    gif.Close();
    printf("Non null value count: %ld\n", count);
    fflush(stdout);
    return 0;
}

int ExportDistinctGifValues() {
    GifFile gif;
    if (int rc = ShowGifDetails(gif, false, true)) return rc;
    const unsigned n = AskFieldNumber("Enter the field number: ", gif.FieldCount());
    if (!n) return 0;
    const GifField& field = gif.GetField(n);
    std::vector<char> value(static_cast<size_t>(GifFile::ValueRoom(field)));
    fprintf(stderr, "We will now export distinct values of field %s.\n", field.Name.c_str());
    fprintf(stderr, "Enter the name of the file to export to, or nothing for stdout:");
    char answer[PATH_MAX];
    // The end of input cancels the export, while an empty line chooses stdout.
    if (!ReadAnswer(answer, sizeof answer)) return 0;
    // The set removes duplicates and gives the output its byte order. All distinct values are held
    // in memory, and the output file is opened only after the last record, so a read error leaves
    // an existing target alone. Empty values together become one empty line.
    std::set<std::string> values;
    fprintf(stderr, "\nRecord:                        ");
    const unsigned records = gif.RecordCount();
    unsigned read = 0;
    for (unsigned r = 1; r <= records; ++r) {
        if (r % 1000 == 0 && TimeToShowProgress())
            fprintf(stderr, "%s%8u (%8zu)", Backspaces(19).c_str(), r, values.size());
        if (int rc = gif.GetFieldValue(r, field, value.data(), static_cast<int>(value.size()))) {
            fprintf(stderr, "Error %d in reading GIF field\n", rc);
            gif.Close();
            return rc;
        }
        values.insert(value.data());
        read = r;
    }
    fprintf(stderr, "%s%8u (%8zu)\n", Backspaces(19).c_str(), read, values.size());
    gif.Close();
    // Written under a work name and put in place when whole.
    const std::string target = answer, work = target + ".new";
    FILE* out = stdout;
    // With an empty target the fopen is skipped and out stays stdout.
    if (!target.empty() && !(out = fopen(work.c_str(), "w"))) {
        perror(work.c_str());
        return -65;
    }
    fprintf(stderr, "Exporting the %zd distinct values...", values.size());
    for (const std::string& v : values) fprintf(out, "%s\n", v.c_str());
    if (out != stdout) {
        // Closing comes before the rename, so if the close reports an error the function returns
        // and the old target keeps its content.
        if (int rc = CloseOutput(out)) return rc;
        if (int rc = RenameFile(work, target)) return rc;
    } else {
        fflush(stdout);
    }
    fprintf(stderr, " ...done.\n");
    return 0;
}

// Rebuilds the chosen file with one more field. The records are dumped as tab-separated text with
// a blank slot at the end of each line, while the values are counted. The totals are known only
// after the last record, so a second pass writes them into the slots through a file mapping.
// BuildGif then builds from the text and the spec written here.
int AddAddressCountField() {
    GifFile gif;
    if (int rc = ShowGifDetails(gif, false, true)) return rc;
    // The name is kept as a copy because it is needed after gif is closed.
    const std::string opened = gif.Name(), file = opened + ".qzg";
    const int level = GifNameLevel(opened);
    if (level != 3) {
        fprintf(stderr,
                "\nWARNING\nYou have selected a Locality or Street level GIF\nFor concordance functionality, you will get "
                "incorrect results\nRather add the Address Count field to the Point level GIF\n and then derive the "
                "Street & Locality level GIF from it.\nAre you sure you want to continue (y/n)? [n]");
        if (!GetYesNo(false)) return 0;
    }
    const unsigned fields = gif.FieldCount();
    char prompt[64];
    snprintf(prompt, sizeof prompt, "Which field shall we count [1-%u]: ", fields);
    const unsigned counted = AskFieldNumber(prompt, fields);
    if (!counted) return 0;
    const std::string countName = (gif.GetField(counted).Name + "_Count").substr(0, kGifSpecMaxNameLength);
    if (!MakeDirectory(kGifTempDir)) return -31;
    const std::string base = std::string(kGifTempDir) + "/" + opened + "_" + countName;
    const std::string dataPath = base + ".txt", specPath = base + ".ini";
    FILE* data = fopen(dataPath.c_str(), "w");
    if (!data) {
        perror(dataPath.c_str());
        return -65;
    }
    const unsigned records = gif.RecordCount();
    // No value can occur more often than there are records, so the digits of the record count are
    // room enough. With 12345 records the slot is five blanks, and a count of 87 fills the first
    // two.
    const std::string slot(static_cast<size_t>(DecimalDigits(static_cast<int>(records))), ' ');
    std::map<std::string, int> counts;
    fprintf(stderr, "Reading GIF:          ");
    std::string line;
    for (unsigned r = 1; r <= records; ++r) {
        line.clear();
        for (unsigned f = 1; f <= fields; ++f) {
            int rc = 0;
            const std::string value = gif.Value(r, gif.GetField(f), &rc);
            if (rc) {
                fprintf(stderr, "Error %d in reading GIF. File: %s. Record: %u. Field: %u.\n", rc, opened.c_str(), r, f);
                fclose(data);
                return rc;
            }
            // Empty values are not counted, and their slots stay blank in the second pass.
            if (f == counted && !value.empty()) ++counts[value];
            line += value;
            // A tab follows every field, the last one too, so tab f ends field f and the slot
            // begins right after the last tab. The second pass relies on this.
            line += '\t';
        }
        line += slot;
        // A line may have at most 255 characters, slot included and newline not.
        if (line.size() >= 256) {
            fprintf(stderr, "\nLine too long:\n%s\n", line.c_str());
            fclose(data);
            return -84;
        }
        fprintf(data, "%s\n", line.c_str());
        if (r % 1000 == 0 && TimeToShowProgress()) fprintf(stderr, "%s%8u ", Backspaces(9).c_str(), r);
    }
    fprintf(stderr, "%s%8u \n", Backspaces(9).c_str(), records);
    // The text must be completely on file before it is mapped below.
    if (int rc = CloseOutput(data)) return rc;
    int largest = 0;
    for (const auto& entry : counts) largest = std::max(largest, entry.second);

    GifSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "%s", dataPath.c_str());
    spec.Delimiter = '\t';
    spec.FieldNamesOnFirstLine = false;
    // The extra field is the count; its index in the vectors is fields, as they start at 0.
    spec.FieldCount = static_cast<int>(fields) + 1;
    spec.FieldNames.assign(fields + 1, std::string());
    spec.FieldSizes.assign(fields + 1, 0);
    spec.Fields.assign(fields + 1, GifSpecField());
    spec.PrimaryKeyField = 0;
    // The lines were written in the record order of the open file. The spec reader refuses this
    // flag together with AllowDuplicates.
    spec.FileAlreadySorted = true;
    spec.DistinguishNullFromZero = true;
    // Flags, delimiter, id and meta data are taken over so that the rebuilt file keeps them.
    spec.GifFlags = gif.Flags();
    spec.ListDelimiter = gif.ListDelimiter();
    spec.GifId = gif.GifId();
    spec.MetaData = gif.MetaData();
    spec.ArfFileLevel = ArfFileLevelOfNameLevel(level);
    // The level suffix is cut off, "Geo_G" becoming "Geo", and the level is passed on in
    // ArfFileLevel instead.
    spec.OutputFile = (level == 3 ? opened : opened.substr(0, opened.size() - 2)).substr(0, kGifSpecMaxNameLength);
    for (unsigned f = 1; f <= fields; ++f)
        if (int rc = spec.CopyGifFieldDef(static_cast<int>(f) - 1, gif.GetField(f))) return rc;
    // A reference into spec.Fields: the vector must not be resized while it is in use.
    GifSpecField& last = spec.Fields[fields];
    spec.FieldNames[fields] = countName;
    last.OutputName = countName;
    // The width comes from the largest count, not from the slot: 87 gives 2 digits. Without any
    // counted value, largest is 0 and the width is 1.
    spec.FieldSizes[fields] = DecimalDigits(largest);
    last.WidthParam = DecimalDigits(largest);
    last.Type = GifFieldType_Int;
    // The count gets a group of its own, after the existing ones.
    last.Grouping = static_cast<int>(gif.FieldGroupCount(false)) + 1;
    spec.GroupedFieldCount = spec.FieldCount;
    if (!spec.WriteFile(specPath.c_str())) {
        fprintf(stderr, "Cannot open '%s' for writing\n", specPath.c_str());
        return -65;
    }
    gif.Close();

    FileMapping mapping;
    char error[256] = "";
    if (int rc = mapping.Open(dataPath.c_str(), nullptr, 0, error)) {
        fprintf(stderr, "Error %d in opening mapping to file %s\n%s\n", rc, dataPath.c_str(), error);
        return rc;
    }
    char* p = static_cast<char*>(mapping.GetMemoryPointer());
    char* end = p + mapping.FileSize();
    fprintf(stderr, "Inserting counts:          ");
    for (unsigned r = 1; r <= records; ++r) {
        char* lineEnd = static_cast<char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd) lineEnd = end;
        // The counted value between tabs counted - 1 and counted; the slot after tab fields.
        std::vector<char*> tabs;
        for (char* q = p; q < lineEnd; ++q)
            if (*q == '\t') tabs.push_back(q);
        // Guards the indexing below, which reaches up to tabs[fields - 1].
        if (tabs.size() < fields) {
            fprintf(stderr, "\nInvalid line %u in temp file %s\n", r, dataPath.c_str());
            return -86;
        }
        // For counted = 3 the value lies between tabs[1] and tabs[2]. The first field has no tab
        // before it and begins with the line.
        const char* valueStart = counted == 1 ? p : tabs[counted - 2] + 1;
        const std::string value(valueStart, static_cast<size_t>(tabs[counted - 1] - valueStart));
        if (!value.empty()) {
            // Uses find, since operator[] would add an unknown value with a count of 0 instead of
            // revealing that text and counts disagree.
            const auto it = counts.find(value);
            if (it == counts.end()) {
                fprintf(stderr, "\nField value '%s' not found\n", value.c_str());
                return -87;
            }
            const std::string text = std::to_string(it->second);
            // Overwrites blanks in place, left-aligned and without a terminator. The digits fit
            // the slot, so the newline and the file size stay as they were.
            memcpy(tabs[fields - 1] + 1, text.data(), text.size());
        }
        p = lineEnd < end ? lineEnd + 1 : end;
        if (r % 1000 == 0 && TimeToShowProgress()) fprintf(stderr, "%s%8u ", Backspaces(9).c_str(), r);
    }
    fprintf(stderr, "%s%8u \n", Backspaces(9).c_str(), records);
    // The mapping is given up before BuildGif opens the same text.
    mapping.Close();

    // The current file is kept as "tmp/<file>"; it leaves its place only
    // when the rebuilt file replaces it.
    const std::string backup = std::string(kGifTempDir) + "/" + file;
    // link fails when the new name already exists, so the backup of an earlier run has to go
    // first.
    if (FileExists_(backup.c_str())) RemoveFile(backup.c_str());
    // A hard link gives the same data a second name without copying; both names must lie on one
    // file system.
    if (link(file.c_str(), backup.c_str()) != 0) {
        perror(backup.c_str());
        return -72;
    }
    if (int rc = BuildGif(specPath.c_str())) {
        // After a failed build the extra name is dropped. After a successful one it stays and
        // holds the previous file.
        remove(backup.c_str());
        return rc;
    }
    WriteLog(countName + " added to " + file);
    return 0;
}
