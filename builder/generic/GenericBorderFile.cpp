// "Border.cdb" of the generic builder: for every locality of the Locality
// database the localities that border it, from the BorderInOne table, matched
// by the numbers of their names or by their names. All numbers big-endian:
// a 4-byte header (the locality count, then the width of the offsets), count
// + 1 offsets, then the neighbours' record numbers.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/generic/GenericSteps.h"
#include "common/ByteOrder.h"
#include "datafiles/VBase.h"

namespace {

// A locality identified by its texts. Names are compared exactly, so a difference in case makes
// another key. The order of the fields matters, because keys are built from brace lists of name,
// state and postcode.
struct LocalityNameKey {
    std::string Name, State;
    uint16_t Postcode = 0;
    bool operator<(const LocalityNameKey& o) const {
        return std::tie(Name, Postcode, State) < std::tie(o.Name, o.Postcode, o.State);
    }
};

// Writes the highest byte first: 70000 in three bytes goes out as 01 11 70. Bits above the width
// are dropped, so the width has to fit the value, and it may be at most 4.
bool PutNumber(FILE* f, uint32_t value, int width) {
    unsigned char b[4];
    for (int i = 0; i < width; ++i) b[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
    return fwrite(b, 1, static_cast<size_t>(width), f) == static_cast<size_t>(width);
}

// A missing table is no error. The callers go on and write a Border.cdb in which no locality has
// neighbours.
bool BorderTableGiven(GnafSpec& spec) {
    const BorderInOneFileSpec& t = spec.BorderInOne;
    if (t.Path[0] == 0) {
        WriteLog("Border locality file not provided");
        return false;
    }
    return true;
}

// Reads and decodes locality record n.
int ReadLocality(VBase& db, long n, int width, bool nz, LocalityRec& l) {
    char buffer[255];
    int length = 0;
    if (int rc = db.ReadRec(n, buffer, sizeof buffer, 3, &length)) return rc;
    l.Clear();
    // Decoding uses the shared gCodeRecs, so LoadCodes must have succeeded before the first record
    // is read.
    return l.ReadCompressed(reinterpret_cast<unsigned char*>(buffer), length + 3, gCodeRecs, width, nz);
}

int LoadCodes() {
    char error[256] = "";
    int rc = gCodeRecs.Load("Code.cpr", error, sizeof error);
    if (rc) fprintf(stderr, "Error %d in opening Code.cpr: %s\n", rc, error);
    return rc;
}

// Locality numbers of the width cannot count the localities.
bool TooManyLocalities(long count, int width) {
    // Record numbers start at 1 and 0 is kept for "not found", so the count is also the highest
    // number to be stored: 65535 in two bytes, 16777215 in three.
    if (count < (width == 2 ? 65536L : 16777216L)) return false;
    fprintf(stderr, "Too many localities (%ld) for Border File\n", count);
    return true;
}

// Writes the header, the offsets and the neighbours: neighboursOf(i) gives the
// record numbers of locality i's neighbours (0 for one that is not found).
int WriteBorderFile(long count, int width, size_t pairs, const std::function<int(long, std::vector<uint32_t>&)>& neighboursOf) {
    // Settled from the number of pairs read, because the first offset is written before any
    // neighbour is looked up. Up to 65533 pairs take two bytes, more take three.
    const int offsetWidth = pairs <= 0xFFFD ? 2 : 3;
    FILE* out = nullptr;
    FILE* entries = nullptr;
    if (!OpenFile(out, "Border.cdb", "wb")) return -1;
    // Offsets and neighbours arise in the same pass, but all offsets come first in the file. The
    // neighbours therefore wait in a second file, which is opened for reading back too.
    if (!OpenFile(entries, "Border.tmp", "wb+")) {
        fclose(out);
        return -1;
    }
    auto fail = [&](int rc) {
        fclose(out);
        fclose(entries);
        unlink("Border.tmp");
        return rc;
    };
    unsigned char header[4];
    // With 300 localities and two-byte offsets the header is 01 2C 02 00 for two-byte locality
    // numbers and 00 01 2C 02 for three-byte ones. The last byte is 0 only in the first form.
    if (width == 2) {
        header[0] = static_cast<unsigned char>(count >> 8);
        header[1] = static_cast<unsigned char>(count);
        header[2] = static_cast<unsigned char>(offsetWidth);
        header[3] = 0;
    } else {
        header[0] = static_cast<unsigned char>(count >> 16);
        header[1] = static_cast<unsigned char>(count >> 8);
        header[2] = static_cast<unsigned char>(count);
        header[3] = static_cast<unsigned char>(offsetWidth);
    }
    bool ok = fwrite(header, 1, 4, out) == 4;
    uint32_t offset = 0;
    std::vector<uint32_t> neighbours;
    // Runs count + 1 times. Offsets count neighbours, not bytes, and the last one closes the list
    // of the last locality: with 2, 0 and 1 neighbours the offsets are 0, 2, 2, 3, and locality i
    // owns the entries from its offset up to the next.
    for (long i = 1; ok; ++i) {
        ok = PutNumber(out, offset, offsetWidth);
        if (i == count + 1) break;
        neighbours.clear();
        if (int rc = neighboursOf(i, neighbours)) return fail(rc);
        for (uint32_t n : neighbours) {
            // A neighbour that was not found takes no entry and must not move the offset, or the
            // later lists would be shifted.
            if (n == 0) continue;
            ok = ok && PutNumber(entries, n, width);
            ++offset;
        }
    }
    // Besides going back to the start, this is the positioning C requires between writing and
    // reading the same stream.
    rewind(entries);
    char block[65536];
    size_t got;
    while (ok && (got = fread(block, 1, sizeof block, entries)) > 0) ok = fwrite(block, 1, got, out) == got;
    fclose(entries);
    unlink("Border.tmp");
    // CloseOutput stands first in the condition so that the file is closed even when an earlier
    // write has failed.
    if (CloseOutput(out) || !ok) return 517;
    WriteLog(StringPrintf("Border file %s created with %u borders", "Border.cdb", offset));
    return 0;
}

}  // namespace

// Matches by numbers from the name and state lists, which makes the keys small but needs both
// lists loaded before the table and the database are read. The pairs are gathered first, then each
// locality record gets its key, and last the pairs are turned into record numbers.
int CreateBorderFile(GnafSpec& spec) {
    const int width = GetMoreLocalitiesOption(spec);
    FILE* notFound = nullptr;
    if (!OpenFile(notFound, WorkPath("BordersNotFound.txt").c_str(), "w")) return -1;
    // Closes the list of names not found on every return below.
    std::unique_ptr<FILE, int (*)(FILE*)> closeNotFound(notFound, fclose);
    NameNumberMap names, states;
    if (int rc = LoadNameList(names, "LocalityNames.txt")) return rc;
    if (int rc = LoadNameList(states, "States.txt")) return rc;
    VBase db;
    if (int rc = db.Open("Locality", VBase::read)) return rc;
    const long count = db.RecCount();
    if (TooManyLocalities(count, width)) return -1;

    std::multimap<LocalityKey, LocalityKey> borders;
    const BorderInOneFileSpec& t = spec.BorderInOne;
    auto keyOf = [&](const char* name, const char* postcode, const char* state) {
        LocalityKey k;
        k.Name = NameNumber(names, name);
        k.Postcode = static_cast<uint16_t>(atoi(postcode));
        k.State = static_cast<uint16_t>(NameNumber(states, state));
        return k;
    };
    if (BorderTableGiven(spec)) {
        int rc = ForEachTableRecord(spec, t, "\nLoading Border Locality file:\n", [&](const DataSourceReader& r, long) {
            auto f = [&](int n) { return TableField(r, n); };
            LocalityKey locality = keyOf(f(t.LocalityNameField), f(t.PostcodeField), f(t.StateField));
            LocalityKey border = keyOf(f(t.BorderNameField), f(t.BorderPostcodeField), f(t.BorderStateField));
            // Number 0 means the name is not in the list. Such a pair is left out and its name
            // reported, unless the field is empty. The border's name is looked at only when the
            // locality's own is known, so a record adds at most one line.
            if (locality.Name == 0) {
                if (*f(t.LocalityNameField)) fprintf(notFound, "%s\n", f(t.LocalityNameField));
            } else if (border.Name != 0) {
                borders.emplace(locality, border);
            } else if (*f(t.BorderNameField)) {
                fprintf(notFound, "%s\n", f(t.BorderNameField));
            }
            return 0;
        });
        if (rc) return rc;
    }
    if (int rc = LoadCodes()) return rc;
    // Locality key -> record number (the highest record of a key wins).
    std::map<LocalityKey, uint32_t> numbers;
    // One more than the count, so that record numbers, which start at 1, index it directly.
    std::vector<LocalityKey> keys(static_cast<size_t>(count) + 1);
    for (long i = 1; i <= count; ++i) {
        LocalityRec l;
        if (int rc = ReadLocality(db, i, width, spec.NzLayout, l)) return rc;
        LocalityKey k;
        k.Postcode = l.Postcode;
        k.Name = NameNumber(names, l.LocalityName);
        k.State = static_cast<uint16_t>(NameNumber(states, l.State));
        keys[static_cast<size_t>(i)] = k;
        // A record whose name or state is missing from the lists is logged and kept out of
        // numbers, so it cannot appear as anyone's neighbour. It still keeps its place in the
        // file, since the offsets go by record number.
        if (l.LocalityName[0] && k.Name == 0)
            WriteErrorLog(StringPrintf("Locality name not found: %s", l.LocalityName));
        else if (l.State[0] && k.State == 0)
            WriteErrorLog(StringPrintf("State name not found: %s", l.State));
        else
            numbers[k] = static_cast<uint32_t>(i);
    }
    db.Close();
    return WriteBorderFile(count, width, borders.size(), [&](long i, std::vector<uint32_t>& out) {
        auto range = borders.equal_range(keys[static_cast<size_t>(i)]);
        for (auto b = range.first; b != range.second; ++b) {
            // A border locality that is in the name list but has no record with that postcode and
            // state gives 0, which WriteBorderFile leaves out.
            auto found = numbers.find(b->second);
            out.push_back(found == numbers.end() ? 0 : found->second);
        }
        return 0;
    });
}

// Matches by the texts themselves and needs no name lists, so spelling, state and postcode in the
// table have to equal those of the database.
int CreateBorderFileByName(GnafSpec& spec) {
    const int width = GetMoreLocalitiesOption(spec);
    std::multimap<LocalityNameKey, LocalityNameKey> borders;
    const BorderInOneFileSpec& t = spec.BorderInOne;
    if (BorderTableGiven(spec)) {
        int rc = ForEachTableRecord(spec, t, "\nLoading Border Locality file:\n", [&](const DataSourceReader& r, long) {
            auto f = [&](int n) { return TableField(r, n); };
            LocalityNameKey locality{f(t.LocalityNameField), f(t.StateField),
                                     static_cast<uint16_t>(atoi(f(t.PostcodeField)))};
            LocalityNameKey border{f(t.BorderNameField), f(t.BorderStateField),
                                   static_cast<uint16_t>(atoi(f(t.BorderPostcodeField)))};
            // Pairs are taken as they come. One whose locality is not in the database is never
            // looked up later, so it is not reported either.
            borders.emplace(locality, border);
            return 0;
        });
        if (rc) return rc;
    }
    if (int rc = LoadCodes()) return rc;
    VBase db;
    if (int rc = db.Open("Locality", VBase::read)) return rc;
    const long count = db.RecCount();
    if (TooManyLocalities(count, width)) return -1;
    std::vector<LocalityNameKey> keys(static_cast<size_t>(count) + 1);
    fprintf(stderr, "\nLoading Locality.db:\n");
    for (long i = 1; i <= count; ++i) {
        LocalityRec l;
        if (int rc = ReadLocality(db, i, width, spec.NzLayout, l)) return rc;
        keys[static_cast<size_t>(i)] = {l.LocalityName, l.State, l.Postcode};
    }
    db.Close();
    // Of equal keys the lowest record number wins.
    std::map<LocalityNameKey, uint32_t> numbers;
    // Going downwards lets the lower number overwrite the higher: if records 4 and 9 share a key,
    // 9 is stored first and then replaced by 4. Both records still get their own list of
    // neighbours through keys.
    for (long i = count; i >= 1; --i) numbers[keys[static_cast<size_t>(i)]] = static_cast<uint32_t>(i);
    FILE* notFound = nullptr;
    if (!OpenFile(notFound, WorkPath("BordersNotFound.txt").c_str(), "w")) return -1;
    std::unique_ptr<FILE, int (*)(FILE*)> closeNotFound(notFound, fclose);
    return WriteBorderFile(count, width, borders.size(), [&](long i, std::vector<uint32_t>& out) {
        auto range = borders.equal_range(keys[static_cast<size_t>(i)]);
        for (auto b = range.first; b != range.second; ++b) {
            // Here the file of borders not found gets the neighbour's name, state and postcode,
            // once for each time a locality's list asks for it.
            auto found = numbers.find(b->second);
            if (found == numbers.end())
                fprintf(notFound, "%s,%s,%d\n", b->second.Name.c_str(), b->second.State.c_str(), b->second.Postcode);
            out.push_back(found == numbers.end() ? 0 : found->second);
        }
        return 0;
    });
}
