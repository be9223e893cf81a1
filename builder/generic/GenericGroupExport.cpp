// The group export of the generic builder: the sorted group keys become the
// ARF's Group database, with the street geocodes of the GroupInOne table and
// the alternate names of the AlternStreetInOne table (Altern database), and
// "tmp/LocalityToGroup.bin" links each locality to its first group.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/frame/RecordEncoders.h"
#include "builder/generic/GenericSteps.h"
#include "common/ByteOrder.h"
#include "datafiles/VBase.h"

namespace {

// Writes the Group and Altern databases from the sorted keys in Groups.bin, where a record's
// position is the group number. ExportGroups walks that file in step with the group-to-point file,
// turns key numbers back into names and looks up each key in two maps that the loaders have filled
// beforehand. The loaders rebuild the same numeric keys from the texts of their tables, so they
// need the name lists and Localities.bin of the earlier passes. ExportGroups also writes the
// locality links that ExportLocalities reads, so it has to run before it.
long CountLinesOf(const char* listName) {
    long count = 0;
    std::string path = WorkPath(listName);
    // A list that is absent or can't be counted gives 0, so it never triggers the wider layout in
    // ExportGroups.
    if (!FileExists_(path.c_str()) || CountLines(path.c_str(), count) != 0) return 0;
    return count;
}

// Turns the names in a table record into the numeric key that Groups.bin holds for the street, so
// ExportGroups can find the geocode by key alone. The table is optional: without a path the map
// stays empty and the result is still 0.
int LoadStreetGeocodes(GnafSpec& spec, std::map<GroupKey, StreetGeocode>& map) {
    const GroupInOneFileSpec& t = spec.GroupInOne;
    if (t.Path[0] == 0) {
        WriteLog("Street Locality Geocode file not provided");
        return 0;
    }
    NameMaps names;
    if (int rc = names.Load(spec, true)) return rc;
    LocalityNumbers localities, derived;
    if (int rc = ReadLocalitiesBin(localities, kLocalitiesBin)) return rc;
    if (spec.DerivePostcodes)
        if (int rc = ReadLocToPcodeBin(derived, kLocToPcodeBin)) return rc;
    return ForEachTableRecord(spec, t, "\nLoading Street Locality Geocode file:\n", [&](const DataSourceReader& r, long) {
        auto f = [&](int n) { return TableField(r, n); };
        LocalityKey lk;
        lk.Name = NameNumber(names.Localities, f(t.LocalityNameField));
        lk.Postcode = static_cast<uint16_t>(atoi(f(t.PostcodeField)));
        lk.State = static_cast<uint16_t>(NameNumber(names.States, f(t.StateField)));
        // DeriveLocalityPostcodes drops a locality without a postcode from Localities.bin once it
        // has found one for it, so the lookup below would miss without this step. A record with
        // postcode 0 whose key is linked to 3000 is looked up as 3000; without a link it keeps 0.
        if (spec.DerivePostcodes && lk.Postcode == 0) {
            auto d = derived.find(lk);
            if (d != derived.end()) lk.Postcode = static_cast<uint16_t>(d->second);
        }
        auto l = localities.find(lk);
        GroupKey g;
        // An unmatched locality is not an error. The key gets locality 0, the same number that
        // ExtractAndSortGroups gives to groups whose locality is not found.
        g.Locality = l == localities.end() ? 0 : l->second;
        g.StreetName = NameNumber(names.Streets, f(t.StreetNameField));
        g.StreetType = NameNumber(names.StreetTypes, f(t.StreetTypeField));
        g.StreetSuffix = static_cast<uint8_t>(NameNumber(names.StreetSuffixes, f(t.StreetSuffixField)));
        g.PostalType = static_cast<uint8_t>(NameNumber(names.PostalTypes, f(t.PostalTypeField)));
        StreetGeocode geocode;
        geocode.Id = f(t.IdField);
        geocode.Latitude = atof(f(t.LatitudeField));
        geocode.Longitude = atof(f(t.LongitudeField));
        geocode.Reliability = static_cast<uint8_t>(atoi(f(t.ReliabilityField)));
        // emplace does not overwrite, so of several records with the same key the first one in the
        // table supplies the geocode.
        map.emplace(g, geocode);
        return 0;
    });
}

// Maps a main street to its alternate names. A street can have several, hence the multimap; equal
// keys keep the order in which they were inserted, and that becomes their order in the Altern
// database.
int LoadAlternateStreets(GnafSpec& spec, std::multimap<GroupKey, GroupKey>& map) {
    const AlternStreetInOneFileSpec& t = spec.AlternStreetInOne;
    if (t.Path[0] == 0) {
        WriteLog("Alternate Street file not provided");
        return 0;
    }
    NameMaps names;
    if (int rc = names.Load(spec, true)) return rc;
    LocalityNumbers localities, derived;
    if (int rc = ReadLocalitiesBin(localities, kLocalitiesBin)) return rc;
    if (spec.DerivePostcodes)
        if (int rc = ReadLocToPcodeBin(derived, kLocToPcodeBin)) return rc;
    return ForEachTableRecord(spec, t, "\nLoading Alternate Street Names file:\n", [&](const DataSourceReader& r, long) {
        auto f = [&](int n) { return TableField(r, n); };
        LocalityKey lk;
        lk.Name = NameNumber(names.Localities, f(t.LocalityNameField));
        lk.Postcode = static_cast<uint16_t>(atoi(f(t.PostcodeField)));
        lk.State = static_cast<uint16_t>(NameNumber(names.States, f(t.StateField)));
        // With field number 0 the key keeps its default Rd. The value has to be set before the two
        // lookups below, because both search with the whole locality key.
        if (t.RdNumberField)
            lk.Rd = static_cast<uint16_t>(NameNumber(names.Rds, SplitRdNumber(f(t.RdNumberField), false)));
        if (spec.DerivePostcodes && lk.Postcode == 0) {
            auto d = derived.find(lk);
            if (d != derived.end()) lk.Postcode = static_cast<uint16_t>(d->second);
        }
        auto l = localities.find(lk);
        GroupKey main, alternate;
        // Both keys share the locality and leave PostalType at its default, so two alternates of
        // one main street can differ only in street name, type and suffix.
        main.Locality = alternate.Locality = l == localities.end() ? 0 : l->second;
        main.StreetName = NameNumber(names.Streets, f(t.StreetNameField));
        main.StreetType = NameNumber(names.StreetTypes, f(t.StreetTypeField));
        main.StreetSuffix = static_cast<uint8_t>(NameNumber(names.StreetSuffixes, f(t.StreetSuffixField)));
        alternate.StreetName = NameNumber(names.Streets, f(t.AlternStreetNameField));
        alternate.StreetType = NameNumber(names.StreetTypes, f(t.AlternStreetTypeField));
        alternate.StreetSuffix = static_cast<uint8_t>(NameNumber(names.StreetSuffixes, f(t.AlternStreetSuffixField)));
        map.emplace(main, alternate);
        return 0;
    });
}

}  // namespace

int ExportGroups(GnafSpec& spec) {
    FILE* noPoints = nullptr;
    FILE* groupsBin = nullptr;
    FILE* toPoint = nullptr;
    FILE* toGroup = nullptr;
    // Null entries are skipped and the pointers are reset, so this can run after a partly failed
    // open and a second call does nothing.
    auto closeAll = [&] {
        for (FILE* f : {noPoints, groupsBin, toPoint, toGroup})
            if (f) fclose(f);
        noPoints = groupsBin = toPoint = toGroup = nullptr;
    };
    if (!OpenFile(noPoints, WorkPath("GroupsNoPoints.txt").c_str(), "w") ||
        !OpenFile(groupsBin, WorkPath(kGroupsBin).c_str(), "rb") ||
        !OpenFile(toPoint, WorkPath(kGroupToPointBin).c_str(), "rb") ||
        !OpenFile(toGroup, WorkPath(kLocalityToGroupBin).c_str(), "wb")) {
        closeAll();
        return -1;
    }
    VBase group, altern;
    if (int rc = group.Open("Group", VBase::create)) {
        closeAll();
        return rc;
    }
    if (int rc = altern.Open("Altern", VBase::create)) {
        closeAll();
        return rc;
    }
    auto fail = [&](int rc) {
        closeAll();
        return rc;
    };

    // The highest point number decides the width of point numbers in groups.
    uint32_t highest = 0;
    // The scan covers the closing pair as well, whose second value goes into the tailer, so the
    // chosen width allows for that number too. The rewind below is needed because the main loop
    // reads the same file again from its start.
    unsigned char pair[8];
    while (fread(pair, 1, 8, toPoint) == 8) highest = std::max(highest, ReadLittleEndian32(pair + 4));
    fprintf(stderr, "Highest point recno: %u\n", highest);
    rewind(toPoint);
    // Width 3 holds unless one of the tests below succeeds: a highest number of 16777214 still
    // gives 3, while 16777215 gives 4. The tests form one chain, so only the first reason that
    // applies is logged.
    int width = 3;
    if (highest > 16777214) {
        width = 4;
        WriteLog("WARNING. This ARF contains more than 16M Points. It requires at least PAF Libraries version 112 to read it");
    } else if (CountLinesOf("StreetTypes.txt") >= 511) {
        width = 4;
        WriteLog("WARNING. This ARF contains 511 or more Street Types. It requires at least PAF Libraries version 112 to read it");
    } else if (CountLinesOf("StreetSuffixes.txt") >= 63) {
        width = 4;
        WriteLog("WARNING. This ARF contains 63 or more Street Suffixes. It requires at least PAF Libraries version 112 to read it");
    } else if (spec.StringGroupDID) {
        width = 4;
        WriteLog("WARNING. This ARF contains GroupDID that aren't 32-bit integers. It requires at least PAF Libraries "
                 "version 112 (196) to read it");
    }

    std::vector<std::string> streets, types, suffixes, postals;
    for (auto [list, file] : {std::pair{&streets, "StreetNames.txt"}, {&types, "StreetTypes.txt"},
                              {&suffixes, "StreetSuffixes.txt"}, {&postals, "PostalTypes.txt"}})
        if (!ReadNameListArray(file, *list)) return fail(ERR_GENERIC_NAME_LIST);
    char error[256] = "";
    // Has to be loaded before the main loop, which passes gCodeRecs to WriteDelimited.
    if (int rc = gCodeRecs.Load("Code.cpr", error, sizeof error)) {
        fprintf(stderr, "Error %d in opening Code.cpr: %s\n", rc, error);
        return fail(rc);
    }
    std::map<GroupKey, StreetGeocode> geocodes;
    std::multimap<GroupKey, GroupKey> alternates;
    // Both maps must be complete before the loop, since a group record is added once, with its
    // geocode and first alternate number already in it.
    if (int rc = LoadStreetGeocodes(spec, geocodes)) return fail(rc);
    if (int rc = LoadAlternateStreets(spec, alternates)) return fail(rc);

    fprintf(stderr, "Exporting groups:\n");
    uint32_t nextAltern = 1, lastLocality = 0, i = 0;
    unsigned char record[16];
    unsigned char encoded[kEncoderBufferSize];
    std::string message, text;
    {
        ProgressDisplay progress("Groups:");
        while (fread(record, 1, 16, groupsBin) == 16) {
            ++i;
            GroupKey key;
            key.Read(record);
            uint32_t pairGroup = 0, firstPoint = 0;
            if (fread(pair, 1, 8, toPoint) == 8) {
                pairGroup = ReadLittleEndian32(pair);
                firstPoint = ReadLittleEndian32(pair + 4);
            }
            GroupRec g;
            g.FirstPointRecno = firstPoint;
            CopyCut(g.StreetName, sizeof g.StreetName, NameAt(streets, key.StreetName));
            CopyCut(g.StreetType, sizeof g.StreetType, NameAt(types, key.StreetType));
            CopyCut(g.StreetSuffix, sizeof g.StreetSuffix, NameAt(suffixes, key.StreetSuffix));
            CopyCut(g.PostalType, sizeof g.PostalType, NameAt(postals, key.PostalType));
            // The pair file holds a pair only for groups that have points. With pairs (2,5) and
            // (4,9), group 3 reads (4,9), takes 9 as its first point and steps back 8 bytes; group
            // 4 then reads the same pair and also starts at 9, so group 3 spans no points. Groups
            // without points at the end of the file step back over the closing pair in the same
            // way, which leaves it for the check after the loop.
            if (pairGroup != i) {
                // No point: this group keeps the first point of the next one (an empty range).
                text.clear();
                g.WriteDelimited(text, '\t', 0, gCodeRecs);
                fprintf(noPoints, "%s\n", text.c_str());
                fseek(toPoint, -8, SEEK_CUR);
            }
            // One link is written when the locality changes, which relies on the groups of a
            // locality lying together in Groups.bin. As lastLocality starts at 0, leading groups
            // with locality 0 get no link.
            if (key.Locality != lastLocality) {
                unsigned char link[8];
                WriteLittleEndian32(link, key.Locality);
                WriteLittleEndian32(link + 4, i);
                fwrite(link, 1, 8, toGroup);
                lastLocality = key.Locality;
            }
            auto range = alternates.equal_range(key);
            // Can be set before the loop because the last alternate in the range is never skipped,
            // so a nonempty range adds at least one record under this number.
            if (range.first != range.second) g.FirstAlternRecno = nextAltern;
            for (auto a = range.first; a != range.second; ++a) {
                // Of equal alternates the last one stays.
                bool later = false;
                // Compares with the rest of the range only: for alternates A, B, A the first A is
                // skipped and B, A are written, so nextAltern grows by 2.
                for (auto b = std::next(a); b != range.second && !later; ++b) later = b->second == a->second;
                if (later) continue;
                AlternStreetRec alt;
                CopyCut(alt.AlternateStreetName, sizeof alt.AlternateStreetName, NameAt(streets, a->second.StreetName));
                CopyCut(alt.AlternateStreetType, sizeof alt.AlternateStreetType, NameAt(types, a->second.StreetType));
                CopyCut(alt.AlternateStreetSuffix, sizeof alt.AlternateStreetSuffix, NameAt(suffixes, a->second.StreetSuffix));
                alt.GroupRecno = i;
                int length = 0;
                // A compression error is logged and the record is added all the same, which keeps
                // nextAltern in step with the number of records added.
                if (CompressAlternStreetRec(alt, encoded, length, message)) LogCompressionError(message);
                if (int rc = altern.AddRec(reinterpret_cast<const char*>(encoded), static_cast<unsigned>(length)))
                    return fail(rc);
                ++nextAltern;
            }
            auto geocode = geocodes.find(key);
            if (geocode != geocodes.end()) {
                // GroupDID takes the identifier as text, while DidNumber below gets the group's
                // own number, and only if a coordinate is nonzero.
                CopyCut(g.GroupDID, sizeof g.GroupDID, geocode->second.Id);
                g.Latitude = geocode->second.Latitude;
                g.Longitude = geocode->second.Longitude;
                g.Reliability = geocode->second.Reliability;
                // A geocode identifier keeps the coordinates in the record.
                if (g.Latitude != 0 || g.Longitude != 0) g.DidNumber = static_cast<int32_t>(i);
            }
            int length = 0;
            if (CompressGroupRec(g, encoded, width, length, message)) LogCompressionError(message);
            if (int rc = group.AddRec(reinterpret_cast<const char*>(encoded), static_cast<unsigned>(length)))
                return fail(rc);
            progress.Show(static_cast<long>(i));
        }
        progress.Final(static_cast<long>(i));
    }
    // The closing pair must carry group 0. Starting from 1 makes an absent pair fail the same test
    // as a wrong one; either is logged and the export goes on.
    uint32_t closingGroup = 1, pointsEnd = 1;
    if (fread(pair, 1, 8, toPoint) == 8) {
        closingGroup = ReadLittleEndian32(pair);
        pointsEnd = ReadLittleEndian32(pair + 4);
    }
    if (closingGroup != 0) WriteErrorLog(StringPrintf("%s file corrupt at end", kGroupToPointBin));
    // The tailer: the end of the last group's points.
    GroupRec tail;
    tail.FirstPointRecno = pointsEnd;
    int length = 0;
    CompressGroupRec(tail, encoded, width, length, message);
    // Passes only the first width bytes of the encoded record, so the tailer follows the same 3 or
    // 4 byte choice as the group records.
    if (int rc = group.WriteTailer(reinterpret_cast<const char*>(encoded), static_cast<unsigned>(width))) return fail(rc);
    unsigned char link[8];
    // The closing link has locality 0 and the number after the last group. After 10 groups it is
    // (0, 11), and ExportLocalities puts the 11 into its own tailer.
    WriteLittleEndian32(link, 0);
    WriteLittleEndian32(link + 4, i + 1);
    fwrite(link, 1, 8, toGroup);
    // The error flags must be read before closeAll, which closes the files and clears the
    // pointers.
    bool failed = ferror(toGroup) || ferror(noPoints);
    closeAll();
    // Both databases are closed before either result is looked at, so a failure in one does not
    // leave the other open.
    int groupClosed = group.Close();
    int alternClosed = altern.Close();
    if (groupClosed) return groupClosed;
    if (alternClosed) return alternClosed;
    if (failed) return 517;
    WriteLog(StringPrintf("%u records exported to Group database", i));
    WriteLog(StringPrintf("%u records exported to Altern database", nextAltern - 1));
    return 0;
}
