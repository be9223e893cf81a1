// The locality export of the generic builder: the sorted locality keys become
// the ARF's Locality database, with the aliases of the LocalityAliasInOne
// table (Synonym database) and the geocodes of the LocalityInOne table; it
// settles the MoreLocalities option (3-byte locality numbers).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/frame/RecordEncoders.h"
#include "builder/generic/GenericSteps.h"
#include "common/ByteOrder.h"
#include "datafiles/VBase.h"

namespace {

// Writes the Locality and Synonym databases from the sorted keys in Localities.bin, where a
// record's position is the locality number. ExportLocalities loads the optional alias and geocode
// tables into maps under the same numeric keys, then settles the width of locality numbers, which
// has to be known before the first record is encoded. Its main loop walks the keys in step with
// the links that ExportGroups wrote, so that export must have finished. The chosen MoreLocalities
// value is stored in the spec, where the caller sees it.
struct LocalityAlias {
    LocalityKey Alias;
    char Valid = 0;
};

struct LocalityGeocode {
    int32_t Id = 0;
    double Latitude = 0, Longitude = 0;
    uint8_t Reliability = 0;
};

// Lobby and Rd keep their defaults, as the callers supply only name, postcode and state. A text
// that atoi can't read gives postcode 0.
LocalityKey KeyOf(const NameMaps& names, const char* name, const char* postcode, const char* state) {
    LocalityKey k;
    k.Name = NameNumber(names.Localities, name);
    k.Postcode = static_cast<uint16_t>(atoi(postcode));
    k.State = static_cast<uint16_t>(NameNumber(names.States, state));
    return k;
}


// One locality can have several aliases, so they go into a multimap; equal keys keep their table
// order, which becomes the order in the Synonym database.
int LoadLocalityAliases(GnafSpec& spec, std::multimap<LocalityKey, LocalityAlias>& map) {
    const LocalityAliasInOneFileSpec& t = spec.LocalityAliasInOne;
    if (t.Path[0] == 0) {
        WriteLog("Locality Alias file not provided");
        return 0;
    }
    NameMaps names;
    if (int rc = names.Load(spec, false)) return rc;
    return ForEachTableRecord(spec, t, "\nLoading Locality Alias file:\n", [&](const DataSourceReader& r, long) {
        auto f = [&](int n) { return TableField(r, n); };
        LocalityAlias a;
        a.Alias = KeyOf(names, f(t.AliasNameField), f(t.AliasPostcodeField), f(t.AliasStateField));
        // Only the first character of the flag is kept. ExportLocalities treats 'V' as valid and
        // anything else, including an empty field, as not valid.
        a.Valid = f(t.ValidFlagField)[0];
        map.emplace(KeyOf(names, f(t.LocalityNameField), f(t.PostcodeField), f(t.StateField)), a);
        return 0;
    });
}

int LoadLocalityGeocodes(GnafSpec& spec, std::map<LocalityKey, LocalityGeocode>& map) {
    const LocalityInOneFileSpec& t = spec.LocalityInOne;
    if (t.Path[0] == 0) {
        WriteLog("Locality Geocode file not provided");
        return 0;
    }
    NameMaps names;
    if (int rc = names.Load(spec, false)) return rc;
    return ForEachTableRecord(spec, t, "\nLoading Locality Geocode file:\n", [&](const DataSourceReader& r, long) {
        auto f = [&](int n) { return TableField(r, n); };
        LocalityGeocode g;
        g.Id = atoi(f(t.IdField));
        g.Latitude = atof(f(t.LatitudeField));
        g.Longitude = atof(f(t.LongitudeField));
        g.Reliability = static_cast<uint8_t>(atoi(f(t.ReliabilityField)));
        // The first record for a key wins, because emplace leaves an existing entry as it is.
        map.emplace(KeyOf(names, f(t.LocalityNameField), f(t.PostcodeField), f(t.StateField)), g);
        return 0;
    });
}

}  // namespace

int ExportLocalities(GnafSpec& spec) {
    // A locality record is 12 bytes, so a file of 24000 bytes holds 2000 localities.
    const long count = static_cast<long>(GetFileSize(WorkPath(kLocalitiesBin).c_str()) / 12);
    FILE* noGroups = nullptr;
    FILE* localitiesBin = nullptr;
    FILE* toGroup = nullptr;
    auto closeAll = [&] {
        for (FILE* f : {noGroups, localitiesBin, toGroup})
            if (f) fclose(f);
        noGroups = localitiesBin = toGroup = nullptr;
    };
    if (!OpenFile(noGroups, WorkPath("LocalitiesNoGroups.txt").c_str(), "w") ||
        !OpenFile(localitiesBin, WorkPath(kLocalitiesBin).c_str(), "rb") ||
        !OpenFile(toGroup, WorkPath(kLocalityToGroupBin).c_str(), "rb")) {
        closeAll();
        return -1;
    }
    // Used for the error exits from here on, so that the three work files are closed on each of
    // them.
    auto fail = [&](int rc) {
        closeAll();
        return rc;
    };
    VBase locality, synonym;
    if (int rc = locality.Open("Locality", VBase::create)) return fail(rc);
    if (int rc = synonym.Open("Synonym", VBase::create)) return fail(rc);
    std::vector<std::string> names, states, lobbies, rds;
    for (auto [list, file] : {std::pair{&names, "LocalityNames.txt"}, {&states, "States.txt"},
                              {&lobbies, "LobbyNames.txt"}, {&rds, "RDNumbers.txt"}})
        if (!ReadNameListArray(file, *list)) return fail(ERR_GENERIC_NAME_LIST);
    char error[256] = "";
    if (int rc = gCodeRecs.Load("Code.cpr", error, sizeof error)) {
        fprintf(stderr, "Error %d in opening Code.cpr: %s\n", rc, error);
        return fail(rc);
    }
    std::multimap<LocalityKey, LocalityAlias> aliases;
    std::map<LocalityKey, LocalityGeocode> geocodes;
    if (int rc = LoadLocalityAliases(spec, aliases)) return fail(rc);
    if (int rc = LoadLocalityGeocodes(spec, geocodes)) return fail(rc);

    // The larger count decides: 20000 localities with 40000 aliases give 40000 and turn the option
    // on. All loaded aliases count, even those whose locality does not occur, since the matching
    // happens only in the main loop.
    long n = std::max(count, static_cast<long>(aliases.size()));
    if (n > 32767) {
        // The setting has three states: 0 is undecided, 1 is on and 2 is off. Going over the limit
        // overrides an explicit 2, which is why that case is also written to the error log; 0 and
        // 1 produce just the ordinary message.
        if (spec.MoreLocalities == 2) WriteErrorLog("Turning on MoreLocalities option");
        spec.MoreLocalities = 1;
        WriteLog(StringPrintf("Using MoreLocalities option as there are %ld localities or synonyms.", n));
    }
    // Reached with 0 only if the count is within the limit and nothing was chosen. An interactive
    // run asks, with no as the default, and any other run takes 2.
    if (spec.MoreLocalities == 0) {
        if (spec.Interactive) {
            fprintf(stderr, "Use MoreLocalities option (y/n) [default=no] ?");
            spec.MoreLocalities = GetYesNo(false) ? 1 : 2;
        } else {
            spec.MoreLocalities = 2;
        }
    }
    // Read only after the option is settled; the same width then goes to both record encoders and
    // to the tailer record.
    const int width = GetMoreLocalitiesOption(spec);

    fprintf(stderr, "Exporting Localities :\n");
    uint32_t nextSynonym = 1, i = 0;
    unsigned char record[12], pair[8];
    unsigned char encoded[kEncoderBufferSize];
    std::string message, text;
    {
        ProgressDisplay progress("Localities:");
        while (fread(record, 1, 12, localitiesBin) == 12) {
            ++i;
            LocalityKey key;
            key.Read(record);
            uint32_t pairLocality = 0, firstGroup = 0;
            if (fread(pair, 1, 8, toGroup) == 8) {
                pairLocality = ReadLittleEndian32(pair);
                firstGroup = ReadLittleEndian32(pair + 4);
            }
            LocalityRec l;
            l.FirstGroupRecno = firstGroup;
            CopyCut(l.LocalityName, sizeof l.LocalityName, NameAt(names, key.Name));
            CopyCut(l.State, sizeof l.State, NameAt(states, key.State));
            CopyCut(l.LobbyName, sizeof l.LobbyName, NameAt(lobbies, key.Lobby));
            CopyCut(l.RdNumber, sizeof l.RdNumber, NameAt(rds, key.Rd));
            l.Postcode = key.Postcode;
            // Links exist only for localities that have groups. With links (1,1) and (3,6),
            // locality 2 reads (3,6), takes 6 as its first group and steps back 8 bytes; locality
            // 3 reads the link again and also starts at 6, so locality 2 spans no groups.
            // Localities at the end without groups step back over the closing link, which thus
            // stays unread until after the loop.
            if (pairLocality != i) {
                // No group: this locality keeps the first group of the next one (an empty range).
                text.clear();
                l.WriteDelimited(text, '\t');
                fprintf(noGroups, "%s\n", text.c_str());
                fseek(toGroup, -8, SEEK_CUR);
            }
            auto range = aliases.equal_range(key);
            // Stored before the loop advances nextSynonym, so it is the number of the first alias.
            // A locality with three aliases starting at 8 stores 8 and leaves 11 for the next one.
            if (range.first != range.second) l.FirstSynonymRecno = nextSynonym;
            for (auto a = range.first; a != range.second; ++a) {
                SynonymRec s;
                s.SynonymValid = a->second.Valid == 'V';
                s.LocalityRecno = i;
                s.SynonymPostcode = a->second.Alias.Postcode;
                CopyCut(s.Synonym, sizeof s.Synonym, NameAt(names, a->second.Alias.Name));
                int length = 0;
                // An encoding error is logged but the record is still added, so nextSynonym stays
                // in step with the records.
                if (CompressSynonymRec(s, encoded, length, width, message)) LogCompressionError(message);
                if (int rc = synonym.AddRec(reinterpret_cast<const char*>(encoded), static_cast<unsigned>(length)))
                    return fail(rc);
                ++nextSynonym;
            }
            auto geocode = geocodes.find(key);
            if (geocode != geocodes.end()) {
                l.DidNumber = geocode->second.Id;
                l.Latitude = geocode->second.Latitude;
                l.Longitude = geocode->second.Longitude;
                l.Reliability = geocode->second.Reliability;
            }
            int length = 0;
            if (CompressLocalityRec(l, encoded, length, width, spec.NzLayout, message)) LogCompressionError(message);
            if (int rc = locality.AddRec(reinterpret_cast<const char*>(encoded), static_cast<unsigned>(length)))
                return fail(rc);
            progress.Show(static_cast<long>(i));
        }
        progress.Final(static_cast<long>(i));
    }
    // ExportGroups ends the link file with locality 0 and the number after its last group. The 1
    // as start value makes an absent closing link fail the test below just like a wrong one; the
    // export continues after logging it.
    uint32_t closing = 1, groupsEnd = 1;
    if (fread(pair, 1, 8, toGroup) == 8) {
        closing = ReadLittleEndian32(pair);
        groupsEnd = ReadLittleEndian32(pair + 4);
    }
    if (closing != 0) WriteErrorLog(StringPrintf("%s file corrupt at end", kLocalityToGroupBin));
    LocalityRec tail;
    // Gives the last locality an end for its range of groups, as a locality's groups run up to the
    // first group of the next record.
    tail.FirstGroupRecno = groupsEnd;
    int length = 0;
    CompressLocalityRec(tail, encoded, length, width, spec.NzLayout, message);
    if (int rc = locality.WriteTailer(reinterpret_cast<const char*>(encoded), 3)) return fail(rc);
    // Has to be read before closeAll resets the pointer; the value is returned as 517 only if both
    // databases closed without an error.
    bool failed = ferror(noGroups) != 0;
    closeAll();
    // Both are closed before either result is tested, so neither stays open when the other fails.
    int localityClosed = locality.Close();
    int synonymClosed = synonym.Close();
    if (localityClosed) return localityClosed;
    if (synonymClosed) return synonymClosed;
    if (failed) return 517;
    WriteLog(StringPrintf("%u records exported to Locality database", i));
    WriteLog(StringPrintf("%u records exported to Synonym database", nextSynonym - 1));
    return 0;
}
