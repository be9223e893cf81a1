/*
 * Turns a raw record source into Locality, Group, Point and Synonym databases through steps that
 * hand work files in tmp to one another. Localities are sorted first, and a locality's position
 * starts the keys of its groups; a group's number in turn starts the lines of its points. The
 * exports then run from the points upwards, because each level writes the first-child numbers that
 * the level above needs. The resulting text files and a generated ini file feed the database
 * writer. The spec carries the field widths between steps, and BuildInternationalArf fixes the
 * order.
 */
#include "builder/intl/IntlBuild.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builder/columndb/Db3Writer.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/intl/IntlIndexes.h"
#include "builder/intl/IntlVersionFile.h"
#include "common/ByteOrder.h"
#include "common/config/Registry.h"
#include "datafiles/DbIndex.h"

extern char** environ;

namespace {

constexpr size_t kSortMemory = 32 * 1024 * 1024;
// Used wherever an index is constructed here, so an index is reopened with the same node size it
// was created with.
constexpr uint8_t kKeysPerNode = 100;
// Base names without an extension: the index files themselves end in ".in1", as the synonym steps
// rely on when they remove or read the file directly.
const char* const kLocalityIndex = "tmp/Locality";
const char* const kGroupIndex = "tmp/Group";
const char* const kSynonymIndex = "tmp/Synonym";
const char* const kPoint1 = "tmp/Point1.txt";
const char* const kPoint2 = "tmp/Point2.txt";
const char* const kPointText = "tmp/Point.txt";
// One 4-byte big-endian number per group, the number of its first point, in group order, then a
// closing number one past the last point. ExportPoints writes it and ExportGroups reads it.
const char* const kPointLinks = "tmp/PointRecnoPerGroup.bin";
const char* const kGroupText = "tmp/Group.txt";
// The same layout one level up: the first group of each locality, written by ExportGroups and read
// by ExportLocalities.
const char* const kGroupLinks = "tmp/GroupRecnoPerLocality.bin";
const char* const kLocalityText = "tmp/Locality.txt";
const char* const kSynonymText = "tmp/Synonym.txt";
const char* const kCompressSpec = "tmp/Compress.ini";

// Keeps "not set" apart from a set value of 0, which is valid and sends every point file to the
// system sort.
bool gThresholdSet = false;
uint64_t gThreshold = 0;

// Copies a value into its slot, zero-padded. A value too long for its slot is
// logged and leaves the slot empty. A tab inside a value becomes a blank: the
// work files are tab-separated.
void FillSlot(const char* value, int width, unsigned char* slot) {
    // Clearing the whole slot first makes equal values equal in all their bytes, which key look-up
    // and duplicate removal depend on. It also leaves the slot empty when the value is refused
    // below.
    memset(slot, 0, static_cast<size_t>(width));
    size_t length = strlen(value);
    // A value that exactly fills the slot is accepted and then has no zero byte after it; SlotText
    // allows for that.
    if (length > static_cast<size_t>(width)) {
        WriteErrorLog("Field too big:");
        WriteErrorLog(value);
        return;
    }
    for (size_t i = 0; i < length; ++i) slot[i] = value[i] == '\t' ? ' ' : static_cast<unsigned char>(value[i]);
}

// The text of a slot: its bytes up to the first zero byte or its end.
std::string SlotText(const unsigned char* slot, int width) {
    const void* zero = memchr(slot, 0, static_cast<size_t>(width));
    size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - slot) : static_cast<size_t>(width);
    return std::string(reinterpret_cast<const char*>(slot), length);
}

// The slots of a list of raw fields, one after another.
void FillSlots(const InternationalArfSpec& spec, const DataSourceReader& reader, const std::vector<int>& fields,
               unsigned char* out) {
    // The slots follow the order of the field list, and out must have room for the sum of their
    // widths. Code that reads a slot back has to walk the same list with the same widths.
    for (int f : fields) {
        int width = spec.RawWidth(f);
        FillSlot(reader.GetField(f), width, out);
        out += width;
    }
}

// Big-endian numbers sort by value when their bytes are compared: 255 is 00 00 00 FF and 256 is 00
// 00 01 00. In little-endian form 256 would come first, and groups would no longer follow the
// order of their localities.
void PutBigEndian32(unsigned char* p, uint32_t value) { WriteBigEndian32(p, value); }

bool WriteBigEndian32To(FILE* file, uint32_t value) {
    unsigned char bytes[4];
    WriteBigEndian32(bytes, value);
    return fwrite(bytes, 1, 4, file) == 4;
}

// 0 with the value, 1 at the end of the file, -1 on a read error.
int ReadBigEndian32From(FILE* file, uint32_t& value) {
    // One to three bytes left over count as the end of the file, not as a read error.
    unsigned char bytes[4];
    size_t got = fread(bytes, 1, 4, file);
    if (got == 4) {
        value = ReadBigEndian32(bytes);
        return 0;
    }
    return ferror(file) ? -1 : 1;
}

// Reads every record of a source: take(reader, n) for each valid record (n
// counts all records read). 0, the reader's code, or take's code.
int ForEachRecord(const DataSourceSpec& source, const std::string& directory, const char* heading,
                  const std::function<int(const DataSourceReader&, long)>& take, long* read = nullptr) {
    DataSourceReader reader(source, directory);
    if (int rc = reader.Open()) return rc;
    fprintf(stderr, "\n%s %s:\n", heading, reader.SourceName().c_str());
    long n = 0;
    {
        ProgressDisplay progress("Records:");
        for (;;) {
            if (int rc = reader.ReadRecord()) return rc;
            // The end is known only after a read, so it is tested before counting; otherwise the
            // total would be one too high.
            if (reader.AtEnd()) break;
            ++n;
            // A record that is not valid is counted but not passed on, so n still gives its place
            // in the source for messages.
            if (reader.HasRecord())
                if (int rc = take(reader, n)) return rc;
            progress.Show(n);
        }
        progress.Final(n);
    }
    // Set only after the whole source has been read. On an early return the caller's number stays
    // as it was.
    if (read) *read = n;
    return reader.Close();
}

int OpenIndexForReading(DbIndex& index) {
    char error[512];
    int rc = index.OpenRead(nullptr, error, sizeof error, true, false);
    if (rc) fprintf(stderr, "\nError %d: %s\n", rc, error);
    return rc;
}

// Starts a sorted index anew (an older file of the name goes first: an index
// that receives no record writes none).
int CreateIndex(DbIndex& index, const char* baseName) {
    unlink(index.IndexFileName());
    int rc = index.OpenCreate(kSortMemory, 0);
    if (rc) fprintf(stderr, "Error %d in opening index '%s.in1'\n", rc, baseName);
    return rc;
}

// The mode decides how the result can be read: create_tree for the localities and groups, which
// are opened again as indexes, and create_sorted_file for the synonyms, which are read as a plain
// run of records.
int FinishIndex(DbIndex& index, int mode) {
    fprintf(stderr, "Finishing sorting. May take a few minutes ...\n");
    int rc = index.EndCreate(mode, nullptr);
    if (rc) fprintf(stderr, "\nError %d in sorting\n", rc);
    return rc;
}

// Creates a work text file: 6208 with the system error when it cannot.
int CreateText(FILE*& file, const char* path) {
    file = fopen(path, "wb");
    if (!file) {
        perror(path);
        return ERR_INTL_OPEN_WRITE;
    }
    return 0;
}

// Closes a written work file: 6208, logged, when a write failed.
int CloseWritten(FILE*& file, const char* path) {
    // A null file counts as closed without error, so a caller may pass a file that was never
    // opened.
    if (!file) return 0;
    // The error flag has to be read before fclose, which ends the life of the FILE. fclose can
    // fail as well, when the last buffered bytes are written. Checking both here is what lets the
    // export steps ignore the result of their single writes.
    bool failed = ferror(file) != 0;
    if (fclose(file) != 0) failed = true;
    file = nullptr;
    if (failed) {
        WriteErrorLog(StringPrintf("ERROR in writing to %s", path));
        return ERR_INTL_OPEN_WRITE;
    }
    return 0;
}

std::string JoinedNames(const DataSourceSpec& source, const std::vector<int>& fields, const char* separator,
                        bool after) {
    // With after set, a separator follows each name, so a caller can append fixed link columns
    // directly: fields A and B give "A,B," and then "FirstGroupRecno". Without it the result is
    // "A,B". A field number outside the names gives an empty name but keeps its column.
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i && !after) out += separator;
        size_t f = static_cast<size_t>(fields[i]);
        out += f < source.FieldNames.size() ? source.FieldNames[f] : std::string();
        if (after) out += separator;
    }
    return out;
}

// A locality key from the raw record, or from a synonym record (its locality
// fields into the slots of the locality key fields, by raw widths).
void LocalityKeyOfSynonym(const InternationalArfSpec& spec, const DataSourceReader& reader, unsigned char* key) {
    // The two lists are paired by position: the first synonym field fills the slot of the first
    // key field. The raw widths are used, not the synonym's own, because the bytes must equal a
    // key that FillSlots built from the raw source.
    for (size_t i = 0; i < spec.LocalityKeyFields.size() && i < spec.SynonymLocalityFields.size(); ++i) {
        int width = spec.RawWidth(spec.LocalityKeyFields[i]);
        FillSlot(reader.GetField(spec.SynonymLocalityFields[i]), width, key);
        key += width;
    }
}

// The position of every key of a sorted index, for look-ups by key: the
// records of a raw source are looked up once each, far more often than there
// are keys.
class KeyPositions {
  public:
    // 0, or the index's open code.
    int Load(DbIndex& index, size_t keyWidth, size_t valueWidth) {
        // Walks the sorted index from position 0 to its end and keeps each key with its position
        // in memory. The index is closed afterwards; Find and Count work from the copies.
        if (int rc = OpenIndexForReading(index)) return rc;
        // The extra byte means the buffers are never empty, even for an index with a data width of
        // 0.
        std::vector<unsigned char> key(keyWidth + 1), value(valueWidth + 1);
        for (int64_t pos = 0;; ++pos) {
            int rc = index.FindByPos(pos, key.data(), value.data());
            // Running past the last position is the normal end of the walk; another nonzero code
            // is a real error.
            if (rc == DBINDEX_NOT_FOUND) break;
            if (rc) return rc;
            oPositions.emplace(std::string(reinterpret_cast<const char*>(key.data()), keyWidth), pos);
        }
        iCount = index.RecordCount();
        index.Close();
        return 0;
    }
    // 0 with the position, or 805 when the key is not there.
    int Find(const std::vector<unsigned char>& key, size_t width, int64_t& position) const {
        // Looks up a view of the key bytes, so no string is built for each raw record. The width
        // is passed because a key may contain zero bytes.
        auto found = oPositions.find(std::string_view(reinterpret_cast<const char*>(key.data()), width));
        if (found == oPositions.end()) return DBINDEX_NOT_FOUND;
        position = found->second;
        return 0;
    }
    int64_t Count() const { return iCount; }

  private:
    // is_transparent here and std::equal_to<> below are both needed for a look-up by string_view.
    // The standard guarantees that a string and a view of the same text hash alike.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, int64_t, Hash, std::equal_to<>> oPositions;
    int64_t iCount = 0;
};

// Builds the locality key of the current raw record in the caller's buffer and finds its position,
// counted from 0. The buffer is reused from record to record and must hold LocalityKeyWidth bytes.
int FindLocality(const KeyPositions& localities, const InternationalArfSpec& spec, const DataSourceReader& reader,
                 std::vector<unsigned char>& key, int64_t& position) {
    FillSlots(spec, reader, spec.LocalityKeyFields, key.data());
    return localities.Find(key, static_cast<size_t>(spec.LocalityKeyWidth()), position);
}

// A group key is the locality's position in 4 bytes followed by the group key fields, so equal
// group names in two localities stay two groups. ExtractAndIndexGroups builds its keys in the same
// way, and the two must stay in step.
int FindGroup(const KeyPositions& groups, const InternationalArfSpec& spec, const DataSourceReader& reader,
              int64_t locality, std::vector<unsigned char>& key, int64_t& position) {
    PutBigEndian32(key.data(), static_cast<uint32_t>(locality));
    FillSlots(spec, reader, spec.GroupKeyFields, key.data() + 4);
    return groups.Find(key, static_cast<size_t>(spec.GroupKeyWidth()), position);
}

// The keys added to an index so far: a raw source repeats its keys many
// times, and each is added once (its first record's data is kept).
class SeenKeys {
  public:
    // True the first time a key is offered.
    bool First(const unsigned char* key, size_t width) {
        // emplace reports whether the key was new. All distinct keys stay in memory until the step
        // ends, and the width is needed because the bytes may include zeros.
        return oKeys.emplace(reinterpret_cast<const char*>(key), width).second;
    }

  private:
    std::unordered_set<std::string> oKeys;
};

// Sorts the lines of a text file in byte order (unsigned bytes), in memory.
int SortLinesInMemory(const char* input, const char* output) {
    // The lines are views into content, so content must stay unchanged until they have been
    // written.
    std::string content;
    if (!ReadWholeFile(input, content)) return ERR_INTL_OPEN_READ;
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        // A last line without a newline is still taken, and it gets one on output.
        if (end == std::string::npos) end = content.size();
        lines.emplace_back(content.data() + start, end - start);
        start = end + 1;
    }
    // string_view compares char as unsigned bytes, the same order as sort in the C locale, so both
    // ways of sorting give the same file.
    std::sort(lines.begin(), lines.end());
    FILE* out = nullptr;
    if (int rc = CreateText(out, output)) return rc;
    for (std::string_view line : lines) {
        fwrite(line.data(), 1, line.size(), out);
        fputc('\n', out);
    }
    return CloseWritten(out, output);
}

// Runs the system's sort program with the C locale, without a shell.
int SortLinesWithSystemSort(const char* input, const char* output) {
    std::vector<std::string> env;
    // An LC_ALL already present is left out, so that the one added below is the only one. Another
    // locale could order the lines differently from their bytes and break up the group order that
    // ExportPoints expects.
    for (char** e = environ; e && *e; ++e)
        if (strncmp(*e, "LC_ALL=", 7) != 0) env.push_back(*e);
    env.push_back("LC_ALL=C");
    std::vector<char*> envp;
    // The pointers are taken only after env is complete: a later push_back could move the strings
    // and leave them dangling. The same holds for args and argv.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "/usr/bin/sort";
    std::string outputOption = std::string("--output=") + output;
    std::vector<std::string> args = {"sort", outputOption, input};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fprintf(stderr, "LC_ALL=C %s %s %s\n", program.c_str(), outputOption.c_str(), input);
    pid_t pid;
    // posix_spawn returns the error number itself. It covers a failed start; how the program ended
    // is known only after waitpid.
    int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        fprintf(stderr, "system sort failed with return code %d\n", rc);
        return rc;
    }
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so EINTR tries again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // This is the raw wait status, nonzero for a failing exit code as well as for a signal. On
    // Linux an exit code of 2 appears here as 512.
    if (status != 0) {
        fprintf(stderr, "system sort failed with return code %d\n", status);
        return status;
    }
    return 0;
}

// The steps that cut slots need the field widths: a step run on its own
// before the widths are known profiles the sources first.
int EnsureFieldSizes(InternationalArfSpec& spec) {
    bool missing = spec.Raw.FieldSizes.empty() || (spec.HasSynonyms() && spec.Synonym.FieldSizes.empty());
    return missing ? ProfileFields(spec) : 0;
}

}  // namespace

uint64_t SystemSortThreshold() {
    // A value set in the program comes first, then the registry entry, then 2147483648 bytes (2
    // GiB). An empty entry counts as none.
    if (gThresholdSet) return gThreshold;
    char value[64];
    int size = sizeof value;
    if (LookUpRegistry_("Ambrec", "SystemSortThreshold", value, size) == 0 && value[0])
        return strtoull(value, nullptr, 10);
    return 2147483648ULL;
}

void SetSystemSortThreshold(uint64_t bytes) {
    gThresholdSet = true;
    gThreshold = bytes;
}

// Counts the hexadecimal digits of a value: 256 is shifted to 16, 1 and 0, which gives 3. Zero has
// one digit.
int HexDigits(uint64_t value) {
    int digits = 1;
    while (value >>= 4) ++digits;
    return digits;
}

// Finds the largest byte length of each field by reading a whole source, and stores the lengths as
// the field widths in the spec. The slots, keys and records of the later steps are cut by these
// widths.
int ProfileFields(InternationalArfSpec& spec) {
    struct Source {
        DataSourceSpec* spec;
        std::string directory;
    } sources[] = {{&spec.Raw, spec.RawDirectory}, {&spec.Synonym, std::string()}};
    for (const Source& s : sources) {
        if (s.spec == &spec.Synonym && !spec.HasSynonyms()) continue;
        // Widths given in the spec are trusted as they are and the source is not scanned. This is
        // how a value can turn out too long for its slot later on.
        if (!s.spec->FieldSizes.empty()) {
            printf("Field sizes provided.\n");
            continue;
        }
        // Starts at 0, so a field that is empty in all records keeps a width of 0 and takes no
        // room in a key.
        std::vector<int> widths(static_cast<size_t>(std::max(s.spec->FieldCount, 0)), 0);
        long read = 0;
        // Used for the source's name in the log line only; the reading is done by the reader
        // inside ForEachRecord.
        DataSourceReader names(*s.spec, s.directory);
        int rc = ForEachRecord(
            *s.spec, s.directory, "Profiling",
            [&](const DataSourceReader& reader, long) {
                for (size_t f = 0; f < widths.size(); ++f) {
                    int length = static_cast<int>(strlen(reader.GetField(static_cast<int>(f))));
                    if (length > widths[f]) widths[f] = length;
                }
                return 0;
            },
            &read);
        if (rc) return rc;
        s.spec->FieldSizes = widths;
        // Builds one line in the form of a spec entry: widths 12, 5 and 30 give
        // "FieldSizes=12,5,30".
        std::string line = "FieldSizes";
        for (size_t f = 0; f < widths.size(); ++f) line += (f ? "," : "=") + std::to_string(widths[f]);
        printf("%s\n", line.c_str());
        WriteLog(StringPrintf("Scanned '%s'. %ld records", names.SourceName().c_str(), read));
    }
    return 0;
}

// Collects the distinct localities of the raw source into a sorted index. A locality's position in
// that index, counted from 0, is what groups and synonyms store, and position + 1 becomes its
// record number in the Locality database.
int ExtractAndIndexLocalities(InternationalArfSpec& spec) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    int keyWidth = spec.LocalityKeyWidth(), dataWidth = spec.LocalityDataWidth();
    DbIndex index(kLocalityIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                  DbIndex::unique_drop_duplicates, kKeysPerNode);
    if (int rc = CreateIndex(index, kLocalityIndex)) return rc;
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1), data(static_cast<size_t>(dataWidth) + 1);
    SeenKeys seen;
    long read = 0;
    int rc = ForEachRecord(
        spec.Raw, spec.RawDirectory, "Extracting localities",
        [&](const DataSourceReader& reader, long) {
            FillSlots(spec, reader, spec.LocalityKeyFields, key.data());
            // Later records with the same key are passed over, so the data fields come from the
            // first record in which the locality appears.
            if (!seen.First(key.data(), static_cast<size_t>(keyWidth))) return 0;
            FillSlots(spec, reader, spec.LocalityDataFields, data.data());
            return index.AddRec(key.data(), data.data());
        },
        &read);
    if (rc) return rc;
    if (int rc2 = FinishIndex(index, DbIndex::create_tree)) return rc2;
    WriteLog(StringPrintf("Extracted and index localities. (%ld records)", read));
    return 0;
}

// Writes the locality keys in index order as readable text. After the heading line, line r + 1
// holds the locality that gets record number r.
int ExportLocalityDebug(InternationalArfSpec& spec) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    int keyWidth = spec.LocalityKeyWidth(), dataWidth = spec.LocalityDataWidth();
    DbIndex index(kLocalityIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                  DbIndex::unique_drop_duplicates, kKeysPerNode);
    if (int rc = OpenIndexForReading(index)) return rc;
    const char* path = "tmp/LocalityDebug.txt";
    FILE* out = nullptr;
    if (int rc = CreateText(out, path)) return rc;
    fprintf(stderr, "Exporting localities to debug file...\n");
    fprintf(out, "%s\n", JoinedNames(spec.Raw, spec.LocalityKeyFields, "\t", false).c_str());
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1), data(static_cast<size_t>(dataWidth) + 1);
    long count = 0;
    for (int64_t pos = 0;; ++pos) {
        int rc = index.FindByPos(pos, key.data(), data.data());
        if (rc == DBINDEX_NOT_FOUND) break;
        if (rc) {
            fclose(out);
            return rc;
        }
        const unsigned char* slot = key.data();
        std::string line;
        // Cuts the key back into fields by walking the same list and widths that FillSlots used to
        // build it.
        for (size_t i = 0; i < spec.LocalityKeyFields.size(); ++i) {
            int width = spec.RawWidth(spec.LocalityKeyFields[i]);
            if (i) line += '\t';
            line += SlotText(slot, width);
            slot += width;
        }
        fprintf(out, "%s\n", line.c_str());
        ++count;
    }
    if (int rc = CloseWritten(out, path)) return rc;
    WriteLog(StringPrintf("%ld localities extracted to %s", count, path));
    return 0;
}

// Ties each synonym to its locality and sorts the result. The locality index must be finished
// before, since the records store positions in it.
int ExtractAndIndexSynonyms(InternationalArfSpec& spec) {
    if (!spec.HasSynonyms()) {
        // Removes an index left by an earlier run, so that no outdated synonyms remain in tmp.
        unlink((std::string(kSynonymIndex) + ".in1").c_str());
        WriteLog("No Synonym file");
        return 0;
    }
    if (int rc = EnsureFieldSizes(spec)) return rc;
    const char* errorsPath = "SynonymLocalityErrors.txt";
    // Collects the synonyms whose locality is unknown. It is written to the current directory and
    // not to tmp, and it is created even if it stays empty.
    FILE* errors = nullptr;
    if (int rc = CreateText(errors, errorsPath)) return rc;
    int keyWidth = spec.LocalityKeyWidth(), dataWidth = spec.LocalityDataWidth();
    DbIndex localityIndex(kLocalityIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                          DbIndex::unique_drop_duplicates, kKeysPerNode);
    KeyPositions localities;
    if (int rc = localities.Load(localityIndex, static_cast<size_t>(keyWidth), static_cast<size_t>(dataWidth))) {
        fclose(errors);
        return rc;
    }
    int recordWidth = spec.SynonymRecordWidth();
    DbIndex synonyms(kSynonymIndex, 1, static_cast<unsigned>(recordWidth), 0, DbIndex::unique_drop_duplicates,
                     kKeysPerNode);
    if (int rc = CreateIndex(synonyms, kSynonymIndex)) {
        fclose(errors);
        return rc;
    }
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1), record(static_cast<size_t>(recordWidth) + 1);
    SeenKeys seen;
    long read = 0;
    int rc = ForEachRecord(
        spec.Synonym, std::string(), "Extracting synonyms",
        [&](const DataSourceReader& reader, long n) {
            LocalityKeyOfSynonym(spec, reader, key.data());
            int64_t position = 0;
            int found = localities.Find(key, static_cast<size_t>(keyWidth), position);
            // Synonyms come from a source of their own and may name a locality the raw source
            // lacks. Such a record is reported with its number and left out, and the build goes
            // on.
            if (found == DBINDEX_NOT_FOUND) {
                std::string values;
                for (size_t i = 0; i < spec.SynonymLocalityFields.size(); ++i)
                    values += std::string(i ? "," : "") + reader.GetField(spec.SynonymLocalityFields[i]);
                fprintf(errors, "Locality of Synonym %ld not found: %s\n", n, values.c_str());
                return 0;
            }
            if (found) {
                WriteErrorLog(StringPrintf("Error %d in finding Locality of Synonym %ld", found, n));
                return found;
            }
            // With the locality position in front, sorting brings the synonyms of one locality
            // together and in locality order. ExportLocalities needs this to merge them in a
            // single pass.
            PutBigEndian32(record.data(), static_cast<uint32_t>(position));
            unsigned char* slot = record.data() + 4;
            for (int f : spec.SynonymFields) {
                int width = spec.SynonymWidth(f);
                FillSlot(reader.GetField(f), width, slot);
                slot += width;
            }
            // The whole record is the key, so only a synonym that repeats both its text and its
            // locality is dropped.
            if (!seen.First(record.data(), static_cast<size_t>(recordWidth))) return 0;
            // The index has a data width of 0; the second argument just supplies a valid pointer.
            return synonyms.AddRec(record.data(), record.data());
        },
        &read);
    // Closed before rc is looked at, so the file is closed on failure too. An error from the
    // reading takes precedence over one from closing.
    int closed = CloseWritten(errors, errorsPath);
    if (rc) return rc;
    if (closed) return closed;
    if (int rc2 = FinishIndex(synonyms, DbIndex::create_sorted_file)) return rc2;
    WriteLog(StringPrintf("Extracted and index synonyms. (%ld records)", read));
    return 0;
}

// Collects the distinct groups of the raw source, sorted by locality position and then by the
// group key fields. The groups of a locality thus lie next to each other, which is what makes a
// single first-group link per locality sufficient.
int ExtractAndIndexGroups(InternationalArfSpec& spec) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    int keyWidth = spec.LocalityKeyWidth(), dataWidth = spec.LocalityDataWidth();
    DbIndex localityIndex(kLocalityIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                          DbIndex::unique_drop_duplicates, kKeysPerNode);
    KeyPositions localities;
    if (int rc = localities.Load(localityIndex, static_cast<size_t>(keyWidth), static_cast<size_t>(dataWidth)))
        return rc;
    int groupKeyWidth = spec.GroupKeyWidth(), groupDataWidth = spec.GroupDataWidth();
    DbIndex groups(kGroupIndex, 1, static_cast<unsigned>(groupKeyWidth), static_cast<unsigned>(groupDataWidth),
                   DbIndex::unique_drop_duplicates, kKeysPerNode);
    if (int rc = CreateIndex(groups, kGroupIndex)) return rc;
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1);
    std::vector<unsigned char> groupKey(static_cast<size_t>(groupKeyWidth) + 1),
        data(static_cast<size_t>(groupDataWidth) + 1);
    SeenKeys seen;
    long read = 0;
    int rc = ForEachRecord(
        spec.Raw, spec.RawDirectory, "Extracting groups",
        [&](const DataSourceReader& reader, long n) {
            int64_t locality = 0;
            // The localities came from the same raw source, so each record must find its own. A
            // miss means the index and the source do not belong together, and the step stops,
            // unlike for synonyms.
            if (int found = FindLocality(localities, spec, reader, key, locality)) {
                WriteErrorLog(StringPrintf("Locality of record %ld not found in locality list", n));
                return found;
            }
            PutBigEndian32(groupKey.data(), static_cast<uint32_t>(locality));
            FillSlots(spec, reader, spec.GroupKeyFields, groupKey.data() + 4);
            // As with localities, the first record of a group supplies its data fields.
            if (!seen.First(groupKey.data(), static_cast<size_t>(groupKeyWidth))) return 0;
            FillSlots(spec, reader, spec.GroupDataFields, data.data());
            return groups.AddRec(groupKey.data(), data.data());
        },
        &read);
    if (rc) return rc;
    if (int rc2 = FinishIndex(groups, DbIndex::create_tree)) return rc2;
    WriteLog(StringPrintf("Extracted and index groups. (%ld records)", read));
    return 0;
}

// LocRecno is written as the key stores it, as a position counted from 0, while record numbers in
// the databases count from 1.
int ExportGroupDebug(InternationalArfSpec& spec) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    int keyWidth = spec.GroupKeyWidth(), dataWidth = spec.GroupDataWidth();
    DbIndex index(kGroupIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                  DbIndex::unique_drop_duplicates, kKeysPerNode);
    if (int rc = OpenIndexForReading(index)) return rc;
    const char* path = "tmp/GroupDebug.txt";
    FILE* out = nullptr;
    if (int rc = CreateText(out, path)) return rc;
    fprintf(stderr, "Exporting groups to debug file...\n");
    fprintf(out, "LocRecno\t%s\n", JoinedNames(spec.Raw, spec.GroupKeyFields, "\t", false).c_str());
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1), data(static_cast<size_t>(dataWidth) + 1);
    long count = 0;
    for (int64_t pos = 0;; ++pos) {
        int rc = index.FindByPos(pos, key.data(), data.data());
        if (rc == DBINDEX_NOT_FOUND) break;
        if (rc) {
            fclose(out);
            return rc;
        }
        std::string line = std::to_string(ReadBigEndian32(key.data()));
        // The first 4 bytes are the locality position; the group key fields start after them.
        const unsigned char* slot = key.data() + 4;
        for (int f : spec.GroupKeyFields) {
            line += '\t';
            line += SlotText(slot, spec.RawWidth(f));
            slot += spec.RawWidth(f);
        }
        fprintf(out, "%s\n", line.c_str());
        ++count;
    }
    if (int rc = CloseWritten(out, path)) return rc;
    WriteLog(StringPrintf("%ld groups extracted to %s", count, path));
    return 0;
}

// Writes one text line per raw record: the group number, then the point fields, separated by tabs.
// The layout is made so that a plain byte-wise sort of the lines orders the points by group and
// then by their fields.
int CreatePointSortFile(InternationalArfSpec& spec) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    int keyWidth = spec.LocalityKeyWidth(), dataWidth = spec.LocalityDataWidth();
    DbIndex localityIndex(kLocalityIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                          DbIndex::unique_drop_duplicates, kKeysPerNode);
    KeyPositions localities;
    if (int rc = localities.Load(localityIndex, static_cast<size_t>(keyWidth), static_cast<size_t>(dataWidth)))
        return rc;
    int groupKeyWidth = spec.GroupKeyWidth(), groupDataWidth = spec.GroupDataWidth();
    DbIndex groupIndex(kGroupIndex, 1, static_cast<unsigned>(groupKeyWidth), static_cast<unsigned>(groupDataWidth),
                       DbIndex::unique_drop_duplicates, kKeysPerNode);
    KeyPositions groups;
    if (int rc = groups.Load(groupIndex, static_cast<size_t>(groupKeyWidth), static_cast<size_t>(groupDataWidth)))
        return rc;
    // Wide enough for the highest group number, so the numbers of all lines have the same length.
    int hexWidth = HexDigits(static_cast<uint64_t>(groups.Count()) + 1);
    FILE* out = nullptr;
    if (int rc = CreateText(out, kPoint1)) return rc;
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1), groupKey(static_cast<size_t>(groupKeyWidth) + 1);
    std::string line, previous;
    bool first = true;
    long written = 0;
    int rc = ForEachRecord(
        spec.Raw, spec.RawDirectory, "Creating point sort file",
        [&](const DataSourceReader& reader, long n) {
            int64_t locality = 0, group = 0;
            if (int found = FindLocality(localities, spec, reader, key, locality)) {
                WriteErrorLog(StringPrintf("Locality of record %ld not found in locality list", n));
                return found;
            }
            if (int found = FindGroup(groups, spec, reader, locality, groupKey, group)) {
                WriteErrorLog(StringPrintf("Group of record %ld not found in group list", n));
                return found;
            }
            char number[32];
            // Pads with blanks on the left, which sort before the digits, as the digits do before
            // a to f. With 300 groups the width is 3, and groups 10, 255 and 256 become "  a", "
            // ff" and "100", which sort in numeric order.
            snprintf(number, sizeof number, "%*llx", hexWidth, static_cast<unsigned long long>(group + 1));
            line = number;
            for (int f : spec.PointFields) {
                line += '\t';
                const char* value = reader.GetField(f);
                size_t length = strlen(value);
                // Integer fields are right-aligned for the same reason: with width 3, "  9" sorts
                // before " 10", whereas unpadded "10" would come before "9".
                if (spec.IsInteger(f)) {
                    size_t width = static_cast<size_t>(spec.RawWidth(f));
                    // Can happen when the widths were given in the spec. The value is logged and
                    // replaced by blanks of the full width, so the columns after it keep their
                    // places.
                    if (length > width) {
                        std::string message = StringPrintf("Field '%s' longer than %d: %s",
                                                           spec.Raw.FieldNames[static_cast<size_t>(f)].c_str(),
                                                           static_cast<int>(width), value);
                        if (message.size() > 255) message.resize(255);
                        WriteErrorLog(message);
                        line.append(width, ' ');
                        continue;
                    }
                    line.append(width - length, ' ');
                }
                size_t at = line.size();
                line.append(value, length);
                // Only the value just added is changed, from at onwards, so the tabs between
                // fields stay.
                for (size_t i = at; i < line.size(); ++i)
                    if (line[i] == '\t') line[i] = ' ';
            }
            line += '\n';
            // Drops a line equal to the one written before it, which keeps the sort file smaller.
            // Equal lines further apart meet only after sorting, and ExportPoints removes those.
            if (spec.RemoveDuplicates && !first && line == previous) return 0;
            if (fwrite(line.data(), 1, line.size(), out) != line.size()) {
                WriteErrorLog("fwrite failed");
                return ERR_INTL_SORT_WRITE;
            }
            ++written;
            if (spec.RemoveDuplicates) {
                // Hands the line over without copying it. What line holds afterwards does not
                // matter, since it is assigned anew for the next record.
                previous.swap(line);
                first = false;
            }
            return 0;
        });
    // The file is closed whether or not the reading failed, and the reader's code is returned
    // first.
    int closed = CloseWritten(out, kPoint1);
    if (rc) return rc;
    if (closed) return ERR_INTL_SORT_WRITE;
    WriteLog(StringPrintf("%ld points written to be sorted.", written));
    return 0;
}

int SortPointFile(InternationalArfSpec&) {
    uint64_t size = static_cast<uint64_t>(GetFileSize(kPoint1));
    int rc;
    // At or above the threshold the work goes to the external program, because the in-memory sort
    // holds the whole file and a view of each line at once.
    if (size >= SystemSortThreshold()) {
        fprintf(stderr, "Sorting points, may take some time ...\n");
        rc = SortLinesWithSystemSort(kPoint1, kPoint2);
    } else {
        fprintf(stderr, "Sorting points...\n");
        rc = SortLinesInMemory(kPoint1, kPoint2);
    }
    if (rc) return rc;
    // Deleted only after a successful sort, so a failed sort can be run again from the same input.
    DeleteTempFile(kPoint1, false);
    WriteLog("Points sorted.");
    return 0;
}

int SortPoints(InternationalArfSpec& spec) {
    if (spec.PointFields.empty()) return 0;
    if (int rc = CreatePointSortFile(spec)) return rc;
    return SortPointFile(spec);
}

// Reads the sorted point lines and splits them into the Point text file and the link file. It
// numbers the points as it goes and writes a link whenever the group number changes.
int ExportPoints(InternationalArfSpec& spec) {
    if (spec.PointFields.empty()) return 0;
    FILE* in = fopen(kPoint2, "rb");
    if (!in) {
        perror(kPoint2);
        return ERR_INTL_OPEN_READ;
    }
    FILE* text = nullptr;
    FILE* links = nullptr;
    int rc = CreateText(text, kPointText);
    if (rc == 0) rc = CreateText(links, kPointLinks);
    if (rc) {
        fclose(in);
        if (text) fclose(text);
        return rc;
    }
    std::vector<int> exported;
    // Fields to skip took part in sorting and in duplicate removal but are not exported.
    // WriteCompressSpec applies the same filter, and the two must agree on the columns.
    for (int f : spec.PointFields)
        if (!ContainsField(f, spec.PointFieldsToSkip)) exported.push_back(f);
    fprintf(text, "%s\n", JoinedNames(spec.Raw, exported, "\t", false).c_str());
    fprintf(stderr, "\nExporting points:\n");
    LineReader lines(in);
    char* line;
    size_t length;
    std::string previous, out;
    bool first = true;
    uint32_t points = 0;
    long duplicates = 0;
    uint64_t group = 0;
    bool linksFailed = false;
    {
        ProgressDisplay progress("Points:");
        while (lines.Next(line, length)) {
            if (spec.RemoveDuplicates) {
                // After sorting, equal lines are neighbours, so comparing with the previous line
                // finds them all. The group number is part of the line, so equal points of two
                // groups are both kept.
                if (!first && previous.size() == length && memcmp(previous.data(), line, length) == 0) {
                    ++duplicates;
                    continue;
                }
                previous.assign(line, length);
                first = false;
            }
            // Counted after duplicates are dropped, so this is the record number the point gets in
            // the Point database, starting at 1.
            ++points;
            // The fields of the line: the group number (hexadecimal), then the point fields.
            std::vector<std::string_view> fields;
            size_t start = 0;
            for (;;) {
                const char* tab = static_cast<const char*>(memchr(line + start, '\t', length - start));
                size_t end = tab ? static_cast<size_t>(tab - line) : length;
                fields.emplace_back(line + start, end - start);
                if (!tab) break;
                start = end + 1;
            }
            // strtoull skips the blanks of the padding: "  a" gives 10.
            uint64_t number = strtoull(std::string(fields[0]).c_str(), nullptr, 16);
            // The first point of a new group. If the lines belong to groups 1, 1, 1 and 2, the
            // links are 1 and 4, and the closing number after the loop is 5.
            if (number != group) {
                // The link file has no group numbers; ExportGroups pairs its entries with the
                // groups by order alone. A gap here would shift the links of all groups after it,
                // hence the warning.
                if (number != group + 1)
                    fprintf(stderr, "\nWARNING. Group recnos out (%llu + 1 != %llu)\n",
                            static_cast<unsigned long long>(group), static_cast<unsigned long long>(number));
                if (!WriteBigEndian32To(links, points)) linksFailed = true;
                group = number;
            }
            out.clear();
            bool firstField = true;
            for (size_t i = 0; i < spec.PointFields.size(); ++i) {
                if (ContainsField(spec.PointFields[i], spec.PointFieldsToSkip)) continue;
                if (!firstField) out += '\t';
                firstField = false;
                // Entry 0 is the group number, so point field i lies at i + 1. If the line has
                // fewer fields, the column stays empty but is still written.
                if (i + 1 < fields.size()) out.append(fields[i + 1]);
            }
            out += '\n';
            fwrite(out.data(), 1, out.size(), text);
            progress.Show(static_cast<long>(points));
        }
        progress.Final(static_cast<long>(points));
    }
    bool readFailed = ferror(in) != 0;
    fclose(in);
    // One past the last point, closing the range of the last group.
    if (!WriteBigEndian32To(links, points + 1)) linksFailed = true;
    int textRc = CloseWritten(text, kPointText);
    int linksRc = CloseWritten(links, kPointLinks);
    if (readFailed) {
        perror("fgets");
        return ERR_INTL_SORTED_READ;
    }
    // A point or link file that could not be written fails the step.
    if (textRc || linksRc || linksFailed) return ERR_INTL_OPEN_WRITE;
    // The sorted file is kept until both outputs are known to be complete.
    DeleteTempFile(kPoint2, false);
    if (duplicates) WriteLog(StringPrintf("%ld duplicate points removed", duplicates));
    WriteLog(StringPrintf("%u points exported to %s", points, kPointText));
    return 0;
}

// Writes the Group text file in index order, so that a group's line gives its record number, and
// adds the number of its first point. At the same time it writes the first group of each locality
// for ExportLocalities. ExportPoints must have run before if there are point fields.
int ExportGroups(InternationalArfSpec& spec) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    // Where each group field lies: in the key (after the locality number) or the data.
    struct Place {
        bool inKey;
        int offset;
        int width;
    };
    std::vector<Place> places;
    for (int f : spec.GroupFields) {
        // An offset of -1 stands for "not found yet" and is tested after each of the two searches.
        Place place{false, -1, spec.RawWidth(f)};
        // Key fields start after the 4-byte locality position. With key fields of widths 10 and 5,
        // the second one lies at 4 + 10 = 14.
        int offset = 4;
        for (int k : spec.GroupKeyFields) {
            if (k == f) {
                place = {true, offset, spec.RawWidth(f)};
                break;
            }
            offset += spec.RawWidth(k);
        }
        // Not a key field, so the data fields are searched, counting from 0 because the data has
        // no number in front.
        if (place.offset < 0) {
            offset = 0;
            for (int d : spec.GroupDataFields) {
                if (d == f) {
                    place = {false, offset, spec.RawWidth(f)};
                    break;
                }
                offset += spec.RawWidth(d);
            }
        }
        // The spec asks for a group field that is neither key nor data, so its value was never
        // stored. This is found before a file is opened.
        if (place.offset < 0) {
            fprintf(stderr, "\nGroupField index not found: %s\n", spec.Raw.FieldNames[static_cast<size_t>(f)].c_str());
            return ERR_INTL_NO_PLACE;
        }
        places.push_back(place);
    }
    int keyWidth = spec.GroupKeyWidth(), dataWidth = spec.GroupDataWidth();
    DbIndex index(kGroupIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                  DbIndex::unique_drop_duplicates, kKeysPerNode);
    if (int rc = OpenIndexForReading(index)) return rc;
    bool points = !spec.PointFields.empty();
    FILE* pointLinks = nullptr;
    if (points) {
        pointLinks = fopen(kPointLinks, "rb");
        if (!pointLinks) {
            perror(kPointLinks);
            return ERR_INTL_OPEN_READ;
        }
    }
    FILE* links = nullptr;
    FILE* text = nullptr;
    int rc = CreateText(links, kGroupLinks);
    if (rc == 0) rc = CreateText(text, kGroupText);
    // Closes whatever is open and clears the pointers. It is meant for the error paths, where some
    // of the files may not have been opened.
    auto closeAll = [&] {
        if (pointLinks) fclose(pointLinks);
        if (links) fclose(links);
        if (text) fclose(text);
        pointLinks = links = text = nullptr;
    };
    if (rc) {
        closeAll();
        return rc;
    }
    std::string header = JoinedNames(spec.Raw, spec.GroupFields, "\t", false);
    if (points) header += (spec.GroupFields.empty() ? "" : "\t") + std::string("FirstPointRecno");
    fprintf(text, "%s\n", header.c_str());
    fprintf(stderr, "Exporting groups:\n");
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1), data(static_cast<size_t>(dataWidth) + 1);
    // Makes locality 0 the expected first one, so the gap warning also covers a missing start.
    int64_t previous = -1;
    uint32_t groupCount = 0;
    std::string line;
    {
        ProgressDisplay progress("Groups:");
        for (int64_t pos = 0;; ++pos) {
            int found = index.FindByPos(pos, key.data(), data.data());
            if (found == DBINDEX_NOT_FOUND) break;
            if (found) {
                closeAll();
                return found;
            }
            // Index positions count from 0, record numbers from 1.
            uint32_t recno = static_cast<uint32_t>(pos + 1);
            int64_t locality = ReadBigEndian32(key.data());
            // The first group of a new locality. Since keys begin with the locality position, its
            // groups follow without interruption, and this one number describes where they start.
            if (locality != previous) {
                if (locality != previous + 1)
                    fprintf(stderr, "\nWARNING. Locality recnos out (%lld + 1 != %lld)\n",
                            static_cast<long long>(previous), static_cast<long long>(locality));
                WriteBigEndian32To(links, recno);
                previous = locality;
            }
            uint32_t firstPoint = 0;
            if (points) {
                // Takes exactly one link per group, in the same order in which ExportPoints met
                // the groups.
                int got = ReadBigEndian32From(pointLinks, firstPoint);
                // There are fewer links than groups, so the numbers cannot be matched to them and
                // the step fails.
                if (got > 0) {
                    WriteErrorLog(std::string(kPointLinks) + " finished early, after " + std::to_string(recno) +
                                  " records");
                    closeAll();
                    return ERR_INTL_LINK_SHORT;
                }
                if (got < 0) {
                    perror("fread");
                    closeAll();
                    return ERR_INTL_READ;
                }
            }
            line.clear();
            // Each value is followed by a tab. With points the link goes behind the last tab;
            // without them that tab is removed, so that the columns match the heading.
            for (const Place& p : places) {
                line += SlotText((p.inKey ? key.data() : data.data()) + p.offset, p.width);
                line += '\t';
            }
            if (points)
                line += std::to_string(firstPoint);
            else if (!line.empty())
                line.pop_back();
            line += '\n';
            fwrite(line.data(), 1, line.size(), text);
            groupCount = recno;
            progress.Show(static_cast<long>(recno));
        }
        progress.Final(static_cast<long>(groupCount));
    }
    // One past the last group, in the layout of the point links.
    WriteBigEndian32To(links, groupCount + 1);
    if (pointLinks) fclose(pointLinks);
    pointLinks = nullptr;
    int linksRc = CloseWritten(links, kGroupLinks);
    int textRc = CloseWritten(text, kGroupText);
    if (linksRc || textRc) return ERR_INTL_OPEN_WRITE;
    WriteLog(std::string("Groups exported to ") + kGroupText);
    return 0;
}

namespace {

// The sorted synonym records, one after another.
class SortedSynonymReader {
  public:
    // The width must be that of the records the synonym index was created with, since the file is
    // cut into pieces of this size without markers between them.
    explicit SortedSynonymReader(int width) : vRecord(static_cast<size_t>(width)) {}
    ~SortedSynonymReader() {
        if (pFile) fclose(pFile);
    }
    // No file: there are no synonyms.
    int Open(const char* path) {
        // A file that cannot be opened leaves Locality() at 0, the same state as after the last
        // record. Otherwise the first record is loaded at once, so the caller can look at it
        // before calling Next.
        pFile = fopen(path, "rb");
        if (!pFile) return 0;
        return Next();
    }
    // 0, or 6209 on a read error. A record cut short ends the synonyms.
    int Next() {
        // 0 means no current record. Real values start at 1, so the comparison with a locality
        // number in ExportLocalities fails at the end without a separate test.
        iLocality = 0;
        if (!pFile) return 0;
        size_t got = fread(vRecord.data(), 1, vRecord.size(), pFile);
        if (got == vRecord.size() && !vRecord.empty()) {
            ++iRead;
            // The record stores the position counted from 0; adding 1 gives the locality's record
            // number.
            iLocality = static_cast<int64_t>(ReadBigEndian32(vRecord.data())) + 1;
            return 0;
        }
        if (ferror(pFile)) {
            perror("fread");
            return ERR_INTL_READ;
        }
        return 0;
    }
    int64_t Locality() const { return iLocality; }
    // The count of records read so far, which is also the number of the current synonym, counted
    // from 1.
    long Read() const { return iRead; }
    const unsigned char* Record() const { return vRecord.data(); }

  private:
    std::vector<unsigned char> vRecord;
    FILE* pFile = nullptr;
    int64_t iLocality = 0;
    long iRead = 0;
};

}  // namespace

// Merges three inputs that are all in locality order: the locality index, the first-group links
// and the sorted synonyms. It writes the Locality and Synonym text files in one pass and must run
// after ExportGroups, which supplies the links.
int ExportLocalities(InternationalArfSpec& spec) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    int keyWidth = spec.LocalityKeyWidth(), dataWidth = spec.LocalityDataWidth();
    DbIndex index(kLocalityIndex, 1, static_cast<unsigned>(keyWidth), static_cast<unsigned>(dataWidth),
                  DbIndex::unique_drop_duplicates, kKeysPerNode);
    if (int rc = OpenIndexForReading(index)) return rc;
    SortedSynonymReader synonyms(spec.SynonymRecordWidth());
    if (spec.HasSynonyms())
        if (int rc = synonyms.Open((std::string(kSynonymIndex) + ".in1").c_str())) return rc;
    FILE* groupLinks = fopen(kGroupLinks, "rb");
    if (!groupLinks) {
        perror(kGroupLinks);
        return ERR_INTL_OPEN_READ;
    }
    FILE* text = nullptr;
    FILE* synonymText = nullptr;
    int rc = CreateText(text, kLocalityText);
    if (rc == 0) rc = CreateText(synonymText, kSynonymText);
    auto closeAll = [&] {
        if (groupLinks) fclose(groupLinks);
        if (text) fclose(text);
        if (synonymText) fclose(synonymText);
        groupLinks = text = synonymText = nullptr;
    };
    if (rc) {
        closeAll();
        return rc;
    }
    fprintf(text, "%s%sFirstGroupRecno\tFirstSynonymRecno\n",
            JoinedNames(spec.Raw, spec.LocalityKeyFields, "\t", true).c_str(),
            JoinedNames(spec.Raw, spec.LocalityDataFields, "\t", true).c_str());
    fprintf(synonymText, "%sLocalityRecno\n", JoinedNames(spec.Synonym, spec.SynonymFields, "\t", true).c_str());
    fprintf(stderr, "Exporting localities:\n");
    std::vector<unsigned char> key(static_cast<size_t>(keyWidth) + 1), data(static_cast<size_t>(dataWidth) + 1);
    long synonymCount = 0;
    // Declared outside the block because the final progress count needs it. At the end it equals
    // the number of localities.
    int64_t k = 0;
    std::string line;
    {
        ProgressDisplay progress("Localities:");
        for (;; ++k) {
            int found = index.FindByPos(k, key.data(), data.data());
            if (found == DBINDEX_NOT_FOUND) break;
            if (found) {
                closeAll();
                return found;
            }
            uint32_t firstGroup = 0;
            // One link per locality, taken in index order. Running out early means the link file
            // does not fit the index.
            int got = ReadBigEndian32From(groupLinks, firstGroup);
            if (got > 0) {
                WriteErrorLog(StringPrintf("%s finished early, after %lld records", kGroupLinks,
                                           static_cast<long long>(k + 1)));
                closeAll();
                return ERR_INTL_LINK_SHORT;
            }
            if (got < 0) {
                perror("fread");
                closeAll();
                return ERR_INTL_READ;
            }
            long firstSynonym = 0;
            // The current synonym is the first one of this locality, and its number becomes the
            // link; 0 says there are none. With synonyms for localities 1, 1 and 3, the links of
            // localities 1, 2 and 3 are 1, 0 and 3.
            if (synonyms.Locality() == k + 1) firstSynonym = synonyms.Read();
            // Writes the synonyms of this locality and stops at the first one of a later locality,
            // which stays loaded for its turn.
            while (synonyms.Locality() == k + 1) {
                line.clear();
                // Skips the 4-byte locality position; the readable LocalityRecno goes to the end
                // of the line instead.
                const unsigned char* slot = synonyms.Record() + 4;
                for (int f : spec.SynonymFields) {
                    line += SlotText(slot, spec.SynonymWidth(f));
                    line += '\t';
                    slot += spec.SynonymWidth(f);
                }
                line += std::to_string(k + 1) + "\n";
                fwrite(line.data(), 1, line.size(), synonymText);
                ++synonymCount;
                if (int next = synonyms.Next()) {
                    closeAll();
                    return next;
                }
            }
            line.clear();
            // Key fields, data fields and the two links, in this order. The heading above and the
            // field lists in WriteCompressSpec use the same order, and a change has to be made in
            // all of them.
            const unsigned char* slot = key.data();
            for (int f : spec.LocalityKeyFields) {
                line += SlotText(slot, spec.RawWidth(f));
                line += '\t';
                slot += spec.RawWidth(f);
            }
            slot = data.data();
            for (int f : spec.LocalityDataFields) {
                line += SlotText(slot, spec.RawWidth(f));
                line += '\t';
                slot += spec.RawWidth(f);
            }
            line += std::to_string(firstGroup) + "\t" + std::to_string(firstSynonym) + "\n";
            fwrite(line.data(), 1, line.size(), text);
            progress.Show(static_cast<long>(k + 1));
        }
        progress.Final(static_cast<long>(k));
    }
    // Closed and cleared by hand on the normal path, since the two written files need CloseWritten
    // and its error check.
    fclose(groupLinks);
    groupLinks = nullptr;
    int textRc = CloseWritten(text, kLocalityText);
    int synonymRc = CloseWritten(synonymText, kSynonymText);
    if (textRc || synonymRc) return ERR_INTL_OPEN_WRITE;
    WriteLog(StringPrintf("Localities exported to %s", kLocalityText));
    if (synonymCount) WriteLog(StringPrintf("%ld Synonyms exported to %s", synonymCount, kSynonymText));
    return 0;
}

namespace {

std::string SizesOf(const InternationalArfSpec& spec, const std::vector<int>& fields, bool synonym) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        int width = synonym ? spec.SynonymWidth(fields[i]) : spec.RawWidth(fields[i]);
        if (i) out += ',';
        // A field that is empty in all records was profiled with width 0 and is written as 1:
        // widths 12, 0 and 30 give "12,1,30".
        out += std::to_string(std::max(width, 1));  // a width of 0 is no valid size
    }
    return out;
}

// The databases to build, by the answer to a question.
std::vector<std::string> ChooseFilesToCompress(const std::vector<std::string>& defaults) {
    // The answers 1 to 4 build a single database and 5 builds the default list. Other answers, and
    // the end of input, give an empty list, which WriteCompressSpec reports as ERR_INTL_NO_ANSWER.
    std::string joined;
    for (size_t i = 0; i < defaults.size(); ++i) joined += (i ? "," : "") + defaults[i];
    fprintf(stderr,
            "Which files to compress:\n\t1. Locality\n\t2. Group\n\t3. Point\n\t4. Synonym\n\t5. All (%s)\n\t0. None\n"
            "Choice: ",
            joined.c_str());
    char answer[PATH_MAX];
    if (!ReadAnswer(answer)) return {};
    switch (atoi(answer)) {
        case 1: return {"Locality"};
        case 2: return {"Group"};
        case 3: return {"Point"};
        case 4: return {"Synonym"};
        case 5: return defaults;
        default: return {};
    }
}

}  // namespace

// Writes the ini file from which the databases are made. Its field names, their order and the
// paths must agree with the text files the export steps have written.
int WriteCompressSpec(InternationalArfSpec& spec, bool ask) {
    if (int rc = EnsureFieldSizes(spec)) return rc;
    // The databases that the spec provides for: Locality and Group always, the other two only if
    // it has synonyms or point fields. If the user is asked, this list becomes the meaning of
    // "All".
    std::vector<std::string> files = {"Locality"};
    if (spec.HasSynonyms()) files.push_back("Synonym");
    files.push_back("Group");
    if (!spec.PointFields.empty()) files.push_back("Point");
    if (ask) {
        files = ChooseFilesToCompress(files);
        if (files.empty()) return ERR_INTL_NO_ANSWER;
    }
    FILE* out = nullptr;
    if (int rc = CreateText(out, kCompressSpec)) return rc;
    bool sizes = !spec.Raw.FieldSizes.empty();
    std::string list;
    for (size_t i = 0; i < files.size(); ++i) list += (i ? "," : "") + files[i];
    // Files decides what is built. The Locality, Synonym and Group sections below are written in
    // any case, even when they are not in this list.
    fprintf(out, "[ARF]\nFiles=%s\n", list.c_str());

    std::vector<int> localityFields = spec.LocalityKeyFields;
    localityFields.insert(localityFields.end(), spec.LocalityDataFields.begin(), spec.LocalityDataFields.end());
    std::string names = JoinedNames(spec.Raw, localityFields, ",", true) + "FirstGroupRecno,FirstSynonymRecno";
    // Delimiter 9 is the character code of the tab that separates the fields in the text files.
    fprintf(out, "\n[Locality]\nDelimiter=9\nOutputFile=Locality\nFieldNamesOnFirstLine=True\nPath=%s\n", kLocalityText);
    fprintf(out, "FieldNames=%s\nOutputFields=%s\n", names.c_str(), names.c_str());
    if (sizes) {
        std::string s = SizesOf(spec, localityFields, false);
        // The two link columns are not source fields and have no profiled width, so theirs are
        // fixed: 9 for FirstGroupRecno and 7 for FirstSynonymRecno.
        fprintf(out, "FieldSizes=%s%s9,7\n", s.c_str(), s.empty() ? "" : ",");
    }

    names = JoinedNames(spec.Synonym, spec.SynonymFields, ",", true) + "LocalityRecno";
    fprintf(out, "\n[Synonym]\nDelimiter=9\nOutputFile=Synonym\nFieldNamesOnFirstLine=True\nPath=%s\n", kSynonymText);
    fprintf(out, "FieldNames=%s\nOutputFields=%s\n", names.c_str(), names.c_str());
    if (sizes) {
        std::string s = SizesOf(spec, spec.SynonymFields, true);
        fprintf(out, "FieldSizes=%s%s7\n", s.c_str(), s.empty() ? "" : ",");
    }

    names = JoinedNames(spec.Raw, spec.GroupFields, ",", false);
    bool points = !spec.PointFields.empty();
    // The names were joined without a trailing comma, so one is added here, but only if there are
    // group fields in front. The width list below follows the same rule.
    if (points) names += (spec.GroupFields.empty() ? "" : ",") + std::string("FirstPointRecno");
    fprintf(out, "\n[Group]\nDelimiter=9\nOutputFile=Group\nFieldNamesOnFirstLine=True\nPath=%s\n", kGroupText);
    fprintf(out, "FieldNames=%s\nOutputFields=%s\n", names.c_str(), names.c_str());
    if (sizes) {
        std::string s = SizesOf(spec, spec.GroupFields, false);
        if (points) s += (s.empty() ? "" : ",") + std::string("9");
        fprintf(out, "FieldSizes=%s\n", s.c_str());
    }

    if (points) {
        // The same filter as in ExportPoints, so that the names and widths fit the columns
        // actually written.
        std::vector<int> exported;
        for (int f : spec.PointFields)
            if (!ContainsField(f, spec.PointFieldsToSkip)) exported.push_back(f);
        names = JoinedNames(spec.Raw, exported, ",", false);
        fprintf(out, "\n[Point]\nDelimiter=9\nOutputFile=Point\nFieldNamesOnFirstLine=True\nPath=%s\n", kPointText);
        fprintf(out, "FieldNames=%s\nOutputFields=%s\n", names.c_str(), names.c_str());
        if (sizes) fprintf(out, "FieldSizes=%s\n", SizesOf(spec, exported, false).c_str());
        fprintf(out, "\n");
    }
    return CloseWritten(out, kCompressSpec);
}

int CompressFiles(InternationalArfSpec& spec, bool ask) {
    // The databases are made only from an ini file that was written completely; an error or a
    // missing answer ends here.
    if (int rc = WriteCompressSpec(spec, ask)) return rc;
    return CreateDb3FromSpec(kCompressSpec);
}

// Runs the whole build. Each step can also fail on its own, and the first nonzero code ends the
// build and is returned.
int BuildInternationalArf(const char* specPath) {
    InternationalArfSpec spec;
    // Has to come first, because the steps put their indexes and work files into tmp.
    if (!MakeDirectory("tmp")) return ERR_INTL_TMP;
    // Read before the output stage begins, so that a bad spec can return without anything to
    // abandon.
    if (int rc = spec.Read(specPath)) return rc;
    OutputStage::Begin();
    // The order follows the files: localities before synonyms and groups, groups before points,
    // then the exports from points to groups to localities. ProfileFields stands first so that the
    // widths are known; the steps which cut slots would otherwise run it themselves.
    int (*const steps[])(InternationalArfSpec&) = {ProfileFields,         ExtractAndIndexLocalities,
                                                   ExportLocalityDebug,   ExtractAndIndexSynonyms,
                                                   ExtractAndIndexGroups, ExportGroupDebug,
                                                   SortPoints,            ExportPoints,
                                                   ExportGroups,          ExportLocalities};
    int rc = 0;
    for (auto step : steps)
        if ((rc = step(spec)) != 0) break;
    // From here on the user is not asked: false selects the defaults of the spec. The databases
    // come first, then the indexes and the version file, and each call is skipped once rc is
    // nonzero.
    if (rc == 0) rc = CompressFiles(spec, false);
    if (rc == 0) rc = CreateIntArfIndexes(spec, false);
    if (rc == 0) rc = CreateIntVersionFile(spec, false);
    if (rc != 0) {
        // A failed build gives up its staged output and never reaches Commit. The work files in
        // tmp are not removed here.
        OutputStage::Abandon();
        WriteErrorLog(StringPrintf("%d. International ARF build failed.", rc));
        return rc;
    }
    // The build counts as finished only when the commit has succeeded; a failed one is reported
    // with the code for files that cannot be written.
    if (OutputStage::Commit() != 0) return ERR_INTL_OPEN_WRITE;
    WriteLog("International ARF build finished.");
    return 0;
}
