/*
 * Reads the localities, street groups and synonyms of the ARF and writes three tables about the
 * localities that have a named street. One pass over the localities collects everything into
 * ordered sets and a map; only then are the tables written, one after another. The ordering is
 * what the writing relies on: equal names lie side by side, so a run of them can be measured to
 * tell a unique name from an ambiguous one. A failed read therefore ends the work before any table
 * is opened.
 */
#include "builder/grammars/NonPostalGrammars.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "builder/frame/ArfRecords.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"

namespace {

// A table written beside its target: 0, or -1 (reported) when it cannot be.
class Table {
  public:
    bool Open(const char* path) {
        sPath = path;
        if (oFile.Open(path)) return true;
        perror(path);
        return false;
    }
    FILE* f() const { return oFile.f(); }
    int Commit() {
        if (oFile.Commit()) return 0;
        perror(sPath.c_str());
        return -1;
    }

  private:
    // Kept from Open so that a failed Commit can name the file in its message.
    std::string sPath;
    StagedFile oFile;
};

}  // namespace

int CreateNonPostalLocalityGrammars() {
    unsigned char nzLayout = 0;
    int width = 2;
    GetArfCompressionFormat(width, nzLayout, nullptr);
    std::string comment;
    // The version file is optional: without it, or when it is empty, the tables simply have no
    // comment line at the top.
    if (FILE* version = fopen("PAF.ver", "r")) {
        char line[256];
        if (fgets(line, sizeof line, version)) comment = line;
        fclose(version);
    }
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    ArfDatabases db(width, nzLayout != 0);
    if (int code = db.Open(ArfDatabases::Localities | ArfDatabases::Groups | ArfDatabases::Synonyms)) return code;

    // The key is name and state run together, so places of the same name in two states stay apart.
    // The set drops repeated postcodes and sorts the rest.
    std::map<std::string, std::set<int>> postcodes;
    std::set<std::pair<std::string, std::string>> names, states;
    int postalOnly = 0;
    for (long l = 1; l <= db.LocalityCount(); ++l) {
        LocalityRec locality;
        if (int code = db.Locality(l, locality)) return code;
        bool streets = false;
        // EndGroupRecno is one past the last group. The search stops at the first named street,
        // since one is enough.
        for (long g = locality.FirstGroupRecno; g < static_cast<long>(locality.EndGroupRecno) && !streets; ++g) {
            GroupRec group;
            if (int code = db.Group(g, group)) return code;
            streets = group.StreetName[0] != '\0';
        }
        // A locality left out here takes its synonyms with it, as they are read further down.
        if (!streets) {
            ++postalOnly;
            continue;
        }
        // The empty second part marks a name that is a locality itself; for a synonym it holds the
        // locality it belongs to.
        names.emplace(locality.LocalityName, "");
        states.emplace(locality.LocalityName, locality.State);
        postcodes[std::string(locality.LocalityName) + locality.State].insert(locality.Postcode);
        // A first record number of 0 means no synonyms. No end is stored, so the run is followed
        // until a synonym points to another locality.
        for (long k = locality.FirstSynonymRecno; k != 0 && k <= db.SynonymCount(); ++k) {
            SynonymRec synonym;
            if (int code = db.Synonym(k, synonym)) return code;
            if (static_cast<long>(synonym.LocalityRecno) != l) break;
            names.emplace(synonym.Synonym, locality.LocalityName);
            postcodes[std::string(synonym.Synonym) + locality.State].insert(synonym.SynonymPostcode);
        }
    }
    auto writeComment = [&](FILE* out) {
        if (!comment.empty()) fprintf(out, "# %s\n", comment.c_str());
    };

    const char* path = "Grammars/LocToPcodeNonPostal.txt";
    Table table;
    if (!table.Open(path)) return -1;
    writeComment(table.f());
    int extra = 0;
    for (const auto& [key, codes] : postcodes) {
        std::string joined;
        for (int postcode : codes) joined += (joined.empty() ? "" : ",") + IntToStr(postcode, 4);
        // Counts the postcodes beyond the first: a place with 3000 and 3004 adds 1, a place with
        // one postcode adds 0.
        extra += static_cast<int>(codes.size()) - 1;
        fprintf(table.f(), "%s=%s\n", key.c_str(), joined.c_str());
    }
    if (int code = table.Commit()) return code;
    WriteLog(StringPrintf("%d localities added to %s. Duplicate postcodes:%d. Postal only:%d",
                          static_cast<int>(postcodes.size()), path, extra, postalOnly));

    path = "Grammars/LocalitiesNonPostal.txt";
    Table localities;
    if (!localities.Open(path)) return -1;
    writeComment(localities.f());
    int count = 0;
    // Each turn handles one name with all its pairs. A synonym of localities A and B has two pairs
    // and is written bare; a synonym of A alone is written with "=A". If two states each have an A
    // with that synonym, the set holds one pair and it still counts as unique.
    for (auto it = names.begin(); it != names.end();) {
        auto next = it;
        while (next != names.end() && next->first == it->first) ++next;
        // A synonym of exactly one locality names it; any other name stands alone.
        if (std::distance(it, next) > 1 || it->second.empty())
            fprintf(localities.f(), "%s\n", it->first.c_str());
        else
            fprintf(localities.f(), "%s=%s\n", it->first.c_str(), it->second.c_str());
        ++count;
        it = next;
    }
    if (int code = localities.Commit()) return code;
    WriteLog(StringPrintf("%d localities added to %s", count, path));

    path = "Grammars/LocToStateNonPostal.txt";
    Table byState;
    if (!byState.Open(path)) return -1;
    writeComment(byState.f());
    fprintf(byState.f(), "# Maps Street address Localities to states\n# Synonym Localities not included\n\n");
    int lines = 0, duplicates = 0;
    for (auto it = states.begin(); it != states.end();) {
        auto next = it;
        while (next != states.end() && next->first == it->first) ++next;
        // A name found in several states cannot be mapped to one, so it is written once as a
        // comment and counted as a duplicate, however many states it has.
        if (std::distance(it, next) > 1) {
            fprintf(byState.f(), "# %s\n", it->first.c_str());
            ++duplicates;
        } else {
            fprintf(byState.f(), "%s=%s\n", it->first.c_str(), it->second.c_str());
            ++lines;
        }
        it = next;
    }
    if (int code = byState.Commit()) return code;
    WriteLog(StringPrintf("%d localities added to %s. %d duplicates commented out.", lines, path, duplicates));
    return 0;
}
