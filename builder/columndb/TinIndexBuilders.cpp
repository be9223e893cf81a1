#include "builder/columndb/TinIndexBuilders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builder/columndb/TinIndexWriter.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "common/Portability.h"

namespace {

std::string Cleaned(const char* name) {
    std::vector<char> text(name, name + strlen(name) + 1);
    ReplaceNonAlnumWithSpace(text.data());
    return text.data();
}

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
        entries.reserve(static_cast<size_t>(l + s));
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory error\n");
        return -13;
    }
    for (long r = 1; r <= l; ++r) {
        LocalityRec locality;
        if (int code = db.Locality(r, locality)) return code;
        entries.push_back({Cleaned(locality.LocalityName), static_cast<int32_t>(r)});
        if (nzLayout && locality.LobbyName[0]) lobbies.push_back({locality.LobbyName, static_cast<int32_t>(r)});
    }
    for (long r = 1; r <= s; ++r) {
        SynonymRec synonym;
        if (int code = db.Synonym(r, synonym)) return code;
        entries.push_back({Cleaned(synonym.Synonym), static_cast<int32_t>(-r)});
    }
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
        if (!prompt) return 0;
        fprintf(stderr, "Enter the name of the raw file with state synonyms\n"
                        "\t(file format must be <state-synonym><comma><state-name>):");
        char answer[256];
        if (!ReadAnswer(answer) || !answer[0]) return 0;
        file = answer;
    }
    fprintf(stderr, "Creating state synonyms file...\n");
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    FILE* in = fopen(file.c_str(), "r");
    if (!in) {
        perror(file.c_str());
        return -1;
    }
    int states = 0;
    while (states < gCodeRecs.Count(CodeRecs::States) &&
           gCodeRecs.Expanded(CodeRecs::States, static_cast<unsigned>(states + 1))[0])
        ++states;
    std::vector<StringInt> entries;
    char line[256];
    while (fgets_(line, sizeof line, in)) {
        char* comma = strchr(line, ',');
        if (!comma) {
            fprintf(stderr, "Invalid line: %s\n", line);
            continue;
        }
        *comma = '\0';
        const char* state = comma + 1;
        int number = 0;
        // The state by its full name, or by its abbreviation.
        for (int i = 1; i <= states && !number; ++i)
            if (strcmp(gCodeRecs.Expanded(CodeRecs::States, static_cast<unsigned>(i)), state) == 0 ||
                strcmp(gCodeRecs.Abbreviated(CodeRecs::States, static_cast<unsigned>(i)), state) == 0)
                number = i;
        if (number)
            entries.push_back({line, number});
        else
            fprintf(stderr, "State not found: %s\n", state);
    }
    fclose(in);
    return WriteIndex("StateSyn.tin", entries, states);
}
