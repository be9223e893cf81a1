/*
 * Collects name and number pairs and hands them to CreateTinIndex through WriteIndex, one index
 * per call. The numbers are record numbers counted from 1, or state numbers; where two sources
 * share an index, the second source's record numbers are stored negated, so the sign tells them
 * apart. The state synonym builders and the state index load gCodeRecs first, because StateCount
 * and StateNumber read that shared table. A failing database call ends the build with its code,
 * while a bad line in a synonym table is reported and skipped.
 */
#include "builder/columndb/TinIndexBuilders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builder/columndb/TinIndexWriter.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "common/Portability.h"

namespace {

// The text is edited in place, so it works on a copy that includes the terminating null; the
// returned string is built from a plain char pointer and needs that null to end.
std::string Cleaned(const char* name) {
    std::vector<char> text(name, name + strlen(name) + 1);
    ReplaceNonAlnumWithSpace(text.data());
    return text.data();
}

// The states of the code tables, numbered from 1 up to the first empty name
// (a state without a description is still a state).
int StateCount() {
    // The count is tested before the name, so no number above the table's own count is looked up.
    // With names at 1 to 8 and an empty one at 9 the result is 8.
    int states = 0;
    while (states < gCodeRecs.Count(CodeRecs::States) &&
           gCodeRecs.Abbreviated(CodeRecs::States, static_cast<unsigned>(states + 1))[0])
        ++states;
    return states;
}

// A state by its full name, or by its abbreviation; 0 when it is not there.
int StateNumber(const char* state, int states) {
    // Both comparisons are exact, including case, and the lowest matching number wins. Numbers
    // start at 1, which leaves 0 free to mean not found.
    for (int i = 1; i <= states; ++i)
        if (strcmp(gCodeRecs.Expanded(CodeRecs::States, static_cast<unsigned>(i)), state) == 0 ||
            strcmp(gCodeRecs.Abbreviated(CodeRecs::States, static_cast<unsigned>(i)), state) == 0)
            return i;
    return 0;
}

// The writer sorts the entries in place and changes n to the number of distinct ones, but the
// vector keeps its size. Its contents are therefore of no further use to the callers, which return
// or go on to another vector afterwards.
int WriteIndex(const char* path, std::vector<StringInt>& entries, long largest) {
    int n = static_cast<int>(entries.size());
    return CreateTinIndex(path, entries.data(), n, static_cast<int>(largest), nullptr);
}

}  // namespace

int CreateLocalityTinIndexes(int width, bool nzLayout) {
    fprintf(stderr, "Indexing locality & synonym files...\n");
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Localities | ArfDatabases::Synonyms)) return code;
    const long l = db.LocalityCount(), s = db.SynonymCount();
    std::vector<StringInt> entries, lobbies;
    try {
        // One entry is added per locality and per synonym, so this reserves the exact number and
        // the vector doesn't grow in the loops below.
        entries.reserve(static_cast<size_t>(l + s));
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory error\n");
        return -13;
    }
    for (long r = 1; r <= l; ++r) {
        LocalityRec locality;
        if (int code = db.Locality(r, locality)) return code;
        entries.push_back({Cleaned(locality.LocalityName), static_cast<int32_t>(r)});
        // Lobby names keep their punctuation, unlike the names put in the main index, and
        // localities without one are left out.
        if (nzLayout && locality.LobbyName[0]) lobbies.push_back({locality.LobbyName, static_cast<int32_t>(r)});
    }
    for (long r = 1; r <= s; ++r) {
        SynonymRec synonym;
        if (int code = db.Synonym(r, synonym)) return code;
        // Synonym record 5 is stored as -5, so a name can carry 5 (a locality) and -5 (a synonym)
        // side by side.
        entries.push_back({Cleaned(synonym.Synonym), static_cast<int32_t>(-r)});
    }
    // Both sources share one value width, so the larger count decides it: 100 localities and 200
    // synonyms need room for -200, which takes two bytes.
    if (int code = WriteIndex("Locality.tin", entries, std::max(l, s))) return code;
    if (!lobbies.empty()) return WriteIndex("Lobby.tin", lobbies, l);
    return 0;
}

int CreateStreetTinIndex() {
    fprintf(stderr, "Indexing street names from Group & Altern files...\n");
    // The locality-number width plays no part in street records.
    ArfDatabases db(2, false);
    if (int code = db.Open(ArfDatabases::Groups | ArfDatabases::Alterns)) return code;
    const long g = db.GroupCount(), a = db.AlternCount();
    std::vector<StringInt> entries;
    for (long r = 1; r <= g; ++r) {
        GroupRec group;
        if (int code = db.Group(r, group)) return code;
        // Records without a name are skipped, but r still advances, so the stored value stays the
        // number of the record in its database.
        if (group.StreetName[0]) entries.push_back({group.StreetName, static_cast<int32_t>(r)});
    }
    for (long r = 1; r <= a; ++r) {
        AlternStreetRec altern;
        if (int code = db.Altern(r, altern)) return code;
        if (altern.AlternateStreetName[0]) entries.push_back({altern.AlternateStreetName, static_cast<int32_t>(-r)});
    }
    return WriteIndex("Street.tin", entries, std::max(g, a));
}

int CreateStateSynonymIndex(bool prompt, const char* path) {
    std::string file = path ? path : "";
    if (file.empty()) {
        // Having no path and no permission to ask counts as nothing to do, not as an error; an
        // empty answer to the question is treated the same way.
        if (!prompt) return 0;
        fprintf(stderr, "Enter the name of the raw file with state synonyms\n"
                        "\t(file format must be <state-synonym><comma><state-name>):");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer) || !answer[0]) return 0;
        file = answer;
    }
    fprintf(stderr, "Creating state synonyms file...\n");
    // The codes must be loaded before StateCount below, which reads the names from gCodeRecs.
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    FILE* in = fopen(file.c_str(), "r");
    if (!in) {
        perror(file.c_str());
        return -1;
    }
    const int states = StateCount();
    std::vector<StringInt> entries;
    char line[256];
    while (fgets_(line, sizeof line, in)) {
        char* comma = strchr(line, ',');
        if (!comma) {
            fprintf(stderr, "Invalid line: %s\n", line);
            continue;
        }
        *comma = '\0';
        // The line is split in place at its first comma: "Tassie,TAS" becomes "Tassie" in line and
        // "TAS" in state. Any later comma stays part of the state.
        const char* state = comma + 1;
        int number = StateNumber(state, states);
        // Zero must not become a value, as the index writer ends each name's list of values with a
        // zero.
        if (number)
            entries.push_back({line, number});
        else
            fprintf(stderr, "State not found: %s\n", state);
    }
    fclose(in);
    return WriteIndex("StateSyn.tin", entries, states);
}

int CreateStateSynonymIndexFromSpec(const DataSourceSpec& spec, int synonymField, int stateField,
                                    const std::string& directory) {
    if (spec.Path[0] == 0) return 0;
    fprintf(stderr, "Creating state synonyms file...\n");
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    const int states = StateCount();
    DataSourceReader reader(spec, directory);
    reader.Normalise(true);
    reader.SkipBadLines(true);
    if (reader.Open() != 0) return -1;
    std::vector<StringInt> entries;
    while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
        if (!reader.HasRecord()) {
            WriteErrorLog(StringPrintf("Invalid line: %s\n", reader.RawLine().c_str()));
            continue;
        }
        // The field numbers of the spec count from 1 and those of the reader from 0, hence the
        // subtraction here and for the synonym.
        const char* state = reader.GetField(stateField - 1);
        int number = StateNumber(state, states);
        if (number)
            entries.push_back({reader.GetField(synonymField - 1), number});
        else
            WriteErrorLog(StringPrintf("State not found: %s", state));
    }
    return WriteIndex("StateSyn.tin", entries, states);
}

int CreateStateTinIndex(int width, bool nzLayout, const DataSourceSpec& spec, int synonymField, int stateField,
                        int postcodeField, const std::string& directory) {
    fprintf(stderr, "Indexing locality file by state...\n");
    bool synonyms = spec.Path[0] != 0;
    // An incomplete table definition is logged and the table dropped; the index is then still
    // built from the localities alone.
    if (synonyms && (!synonymField || !stateField || !postcodeField)) {
        WriteErrorLog("Not all fields defined for [SynonymStateFile]. Require Synonym, State & Postcode");
        synonyms = false;
    }
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Localities)) return code;
    const long l = db.LocalityCount();
    // Element 0 is unused, so that a record number can serve directly as the index. The records
    // are kept in memory because each synonym line is compared with them below.
    std::vector<LocalityRec> localities(static_cast<size_t>(l) + 1);
    std::vector<StringInt> entries;
    for (long r = 1; r <= l; ++r) {
        if (int code = db.Locality(r, localities[static_cast<size_t>(r)])) return code;
        entries.push_back({Cleaned(localities[static_cast<size_t>(r)].State), static_cast<int32_t>(r)});
    }
    if (synonyms) {
        DataSourceReader reader(spec, directory);
        reader.Normalise(true);
        reader.SkipBadLines(true);
        if (reader.Open() != 0) return -1;
        while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
            if (!reader.HasRecord()) {
                WriteErrorLog(StringPrintf("Invalid line: %s\n", reader.RawLine().c_str()));
                continue;
            }
            const char* synonym = reader.GetField(synonymField - 1);
            const char* state = reader.GetField(stateField - 1);
            int postcode = atoi(reader.GetField(postcodeField - 1));
            bool found = false;
            // The scan goes on after a match, since several localities can share a state and
            // postcode. If localities 7 and 12 both match, the synonym gets the values -7 and -12.
            for (long k = 1; k <= l; ++k) {
                const LocalityRec& locality = localities[static_cast<size_t>(k)];
                if (locality.Postcode == postcode && strcmp(locality.State, state) == 0) {
                    entries.push_back({synonym, static_cast<int32_t>(-k)});
                    found = true;
                }
            }
            if (!found) WriteErrorLog(StringPrintf("Locality not found: %s %d", state, postcode));
        }
    }
    // Synonym values are negated locality numbers, so the locality count bounds them too.
    return WriteIndex("State.tin", entries, l);
}
