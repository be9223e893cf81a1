// Passes 2 and 3 of the generic builder: the distinct localities of the
// all-in-one file into "Localities.bin" (with the postcodes derived for
// localities that lack one) and its distinct groups into "Groups.bin"; the
// position of a record is its number for the later passes.

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/generic/GenericSteps.h"
#include "common/ByteOrder.h"

namespace {

// Reduces the collected key texts to distinct numeric keys, sorts them and writes them as
// fixed-size records, 12 bytes for a locality and 16 for a group. Localities come first, because a
// group key contains the number of its locality, which is the position in Localities.bin. A
// locality whose postcode can be derived is left out there and linked to its postcode in a
// separate file, which the group pass consults before its lookup. Each pass then reads its file
// back and writes a text version with the names in place of the numbers.
std::string Code4(unsigned postcode) {
    char text[16];
    // Pads to at least four digits: 800 becomes "0800", 0 becomes "0000", and a longer number is
    // kept whole.
    snprintf(text, sizeof text, "%.4u", postcode);
    return text;
}

// The postcode of a locality without one, when its namesake has exactly one.
int DeriveLocalityPostcodes(std::set<LocalityKey>& keys) {
    std::set<LocalityKey> without;
    for (const LocalityKey& k : keys)
        if (k.Postcode == 0) without.insert(k);
    std::map<LocalityKey, uint32_t> derived;
    for (const LocalityKey& k : keys) {
        if (k.Postcode == 0) continue;
        // Clearing the postcode gives the key under which the version without a postcode would be
        // stored. If only 3000 exists beside it, derived holds 3000; if 3001 exists too, the
        // second visit sets the entry to 0. The keys in a set are distinct, so a second visit
        // means a different postcode.
        LocalityKey bare = k;
        bare.Postcode = 0;
        if (!without.count(bare)) continue;
        auto found = derived.find(bare);
        if (found == derived.end())
            derived[bare] = k.Postcode;
        else
            found->second = 0;  // more than one postcode: nothing can be derived
    }
    FILE* out = nullptr;
    if (!OpenFile(out, WorkPath(kLocToPcodeBin).c_str(), "wb")) return -1;
    for (const auto& [key, postcode] : derived) {
        // The 0 marks an ambiguous name. Such a locality gets no link and stays in the set, so it
        // keeps its own number without a postcode.
        if (postcode == 0) continue;
        unsigned char record[16];
        key.Write(record);
        WriteLittleEndian32(record + 12, postcode);
        fwrite(record, 1, 16, out);
        // The version with the postcode stays and stands for both. Later passes find it by first
        // replacing the 0 with the linked postcode.
        keys.erase(key);
    }
    return CloseOutput(out) ? -1 : 0;
}

// Reads Localities.bin back rather than taking the keys in memory, so line n of the text describes
// the locality with number n in the file.
int WriteLocalitiesText() {
    std::vector<std::string> names, states, lobbies, rds;
    if (!ReadNameListArray("LocalityNames.txt", names) || !ReadNameListArray("States.txt", states) ||
        !ReadNameListArray("LobbyNames.txt", lobbies) || !ReadNameListArray("RDNumbers.txt", rds))
        return ERR_GENERIC_NAME_LIST;
    FILE* in = nullptr;
    FILE* out = nullptr;
    if (!OpenFile(in, WorkPath(kLocalitiesBin).c_str(), "rb")) return -1;
    if (!OpenFile(out, WorkPath("Localities.txt").c_str(), "w")) {
        fclose(in);
        return -1;
    }
    unsigned char record[12];
    while (fread(record, 1, 12, in) == 12) {
        LocalityKey k;
        k.Read(record);
        fprintf(out, "%s,%s,%s,%s,%s\n", NameAt(names, k.Name).c_str(), NameAt(states, k.State).c_str(),
                Code4(k.Postcode).c_str(), NameAt(lobbies, k.Lobby).c_str(), NameAt(rds, k.Rd).c_str());
    }
    fclose(in);
    return CloseOutput(out) ? -1 : 0;
}

// Needs both binary files: a group record holds only the number of its locality, so all localities
// are loaded first to resolve it.
int WriteGroupsText() {
    std::vector<std::string> names, states, lobbies, rds, streets, types, suffixes, postals;
    for (auto [list, file] : {std::pair{&names, "LocalityNames.txt"}, {&states, "States.txt"},
                              {&lobbies, "LobbyNames.txt"}, {&rds, "RDNumbers.txt"}, {&streets, "StreetNames.txt"},
                              {&types, "StreetTypes.txt"}, {&suffixes, "StreetSuffixes.txt"},
                              {&postals, "PostalTypes.txt"}})
        if (!ReadNameListArray(file, *list)) return ERR_GENERIC_NAME_LIST;
    std::vector<LocalityKey> localities;
    {
        FILE* in = nullptr;
        if (!OpenFile(in, WorkPath(kLocalitiesBin).c_str(), "rb")) return -1;
        unsigned char record[12];
        while (fread(record, 1, 12, in) == 12) {
            localities.emplace_back();
            localities.back().Read(record);
        }
        fclose(in);
    }
    FILE* in = nullptr;
    FILE* out = nullptr;
    if (!OpenFile(in, WorkPath(kGroupsBin).c_str(), "rb")) return -1;
    if (!OpenFile(out, WorkPath("Groups.txt").c_str(), "w")) {
        fclose(in);
        return -1;
    }
    unsigned char record[16];
    while (fread(record, 1, 16, in) == 16) {
        GroupKey g;
        g.Read(record);
        LocalityKey l;
        // Numbers start at 1 and the vector at 0, so locality 1 is localities[0]. Locality 0, used
        // for a group whose locality was not found, fails the test and prints the fields of a
        // default key.
        if (g.Locality >= 1 && g.Locality <= localities.size()) l = localities[g.Locality - 1];
        fprintf(out, "%s,%s,%s,%s,%s,%s,%s,%s,%s\n", NameAt(names, l.Name).c_str(), NameAt(states, l.State).c_str(),
                Code4(l.Postcode).c_str(), NameAt(lobbies, l.Lobby).c_str(), NameAt(rds, l.Rd).c_str(),
                NameAt(streets, g.StreetName).c_str(), NameAt(types, g.StreetType).c_str(),
                NameAt(suffixes, g.StreetSuffix).c_str(), NameAt(postals, g.PostalType).c_str());
    }
    fclose(in);
    return CloseOutput(out) ? -1 : 0;
}

}  // namespace

// Collects the key texts with a pass of its own and hands them to the overload below, which also
// serves callers that already have them.
int ExtractAndSortLocalities(GnafSpec& spec) {
    AllInOneKeys keys;
    if (int rc = CollectAllInOneKeys(spec, "\nSecond pass through records:\n", keys)) return rc;
    return ExtractAndSortLocalities(spec, keys);
}

int ExtractAndSortLocalities(GnafSpec& spec, const AllInOneKeys& texts) {
    NameMaps names;
    if (int rc = names.Load(spec, false)) return rc;
    // Each distinct key once; the lines that may be reported in file order.
    std::unordered_set<LocalityKey, LocalityKeyHash> seen;
    for (size_t n = 0; n < texts.Count(); ++n) seen.insert(MakeLocalityKey(spec, names, texts.Texts(n)));
    // The key is built again here just for its parts, and the returned key is not used. One line
    // can be logged up to three times, once for each pair of parts found together.
    for (const AllInOneKeys::ReportedLine& r : texts.ReportedLines()) {
        LocalityKeyParts parts;
        MakeLocalityKey(spec, names, texts.Texts(r.Combination), &parts);
        if (parts.NameAndLobby) LogCompressionError("Suburb and Lobby: " + r.Line);
        if (parts.NameAndRd) LogCompressionError("Suburb and RD: " + r.Line);
        if (parts.LobbyAndRd) LogCompressionError("Lobby and RD: " + r.Line);
    }
    // The order of this set becomes the order of the file, and with it the locality numbers.
    std::set<LocalityKey> keys(seen.begin(), seen.end());
    seen.clear();
    // Must come before the file is written, because it erases keys and so shifts the numbers of
    // those that follow.
    if (spec.DerivePostcodes && DeriveLocalityPostcodes(keys)) return -1;
    FILE* out = nullptr;
    if (!OpenFile(out, WorkPath(kLocalitiesBin).c_str(), "wb")) return -1;
    for (const LocalityKey& k : keys) {
        unsigned char record[12];
        k.Write(record);
        fwrite(record, 1, 12, out);
    }
    if (CloseOutput(out)) return -1;
    WriteLog(StringPrintf("%zd entries written to temp file %s.", keys.size(), kLocalitiesBin));
    return WriteLocalitiesText();
}

int ExtractAndSortGroups(GnafSpec& spec) {
    AllInOneKeys keys;
    if (int rc = CollectAllInOneKeys(spec, "\nThird pass through records:\n", keys)) return rc;
    return ExtractAndSortGroups(spec, keys);
}

// Localities.bin must be in place, and the link file too when postcodes are derived, since the
// numbers in the group keys come from them.
int ExtractAndSortGroups(GnafSpec& spec, const AllInOneKeys& texts) {
    NameMaps names;
    if (int rc = names.Load(spec, true)) return rc;
    LocalityNumbers localities, derived;
    if (int rc = ReadLocalitiesBin(localities, kLocalitiesBin)) return rc;
    if (spec.DerivePostcodes)
        if (int rc = ReadLocToPcodeBin(derived, kLocToPcodeBin)) return rc;
    std::unordered_set<GroupKey, GroupKeyHash> seen;
    for (size_t n = 0; n < texts.Count(); ++n) {
        const KeyFieldTexts k = texts.Texts(n);
        // Without a street name, type, suffix or postal type there is nothing to group by, so the
        // combination yields no group.
        if (!*k.StreetName && !*k.PostalType && !*k.StreetType && !*k.StreetSuffix) continue;
        LocalityKey key = MakeLocalityKey(spec, names, k);
        // The locality may have been merged into its namesake with a postcode; without the
        // replacement its groups would end up under locality 0.
        if (spec.DerivePostcodes && key.Postcode == 0) {
            auto d = derived.find(key);
            if (d != derived.end()) key.Postcode = static_cast<uint16_t>(d->second);
        }
        auto l = localities.find(key);
        // A locality that is not found does not stop the pass: the group is kept with locality 0.
        seen.insert(MakeGroupKey(names, k, l == localities.end() ? 0 : l->second));
    }
    const std::set<GroupKey> keys(seen.begin(), seen.end());
    seen.clear();
    fprintf(stderr, "Exporting Groups ...");
    FILE* out = nullptr;
    if (!OpenFile(out, WorkPath(kGroupsBin).c_str(), "wb")) return -1;
    for (const GroupKey& g : keys) {
        unsigned char record[16];
        g.Write(record);
        fwrite(record, 1, 16, out);
    }
    fprintf(stderr, " .\n");
    if (CloseOutput(out)) return -1;
    WriteLog(StringPrintf("%zd entries written to temp file %s.", keys.size(), kGroupsBin));
    WriteGroupsText();
    return 0;
}
