// The walks of the address-list engine that search by a typed name:
// localities by the start of their name (in New Zealand also lobbies and
// towns), street names by prefix, streets by name and the streets of every
// locality of a postcode.

#include "plugins/anz/plugin/FindPaf2List.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/ByteOrder.h"
#include "common/text/CompactCodes.h"

#include <strings.h>

#include <cstring>

namespace {

bool BeginsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool BeginsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// A trailing "*" makes a prefix of the text before it.
bool MatchesPattern(const char* text, const char* pattern, bool noCase) {
    const size_t n = std::strlen(pattern);
    if (n && pattern[n - 1] == '*')
        return noCase ? strncasecmp(text, pattern, n - 1) == 0 : std::strncmp(text, pattern, n - 1) == 0;
    return noCase ? strcasecmp(text, pattern) == 0 : std::strcmp(text, pattern) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Localities by name

int FindPaf2List::NextLocalityByName() {
    const char* typed = request.Locality.LocalityName;
    int rc;
    for (;;) {
        if (cursor == 0) {
            if ((rc = db.FindLocality(typed, true, current)) != 0)
                return rc;
            cursor = static_cast<int>(current.Locality.LocalityRecno);
            if (!cursor) {
                EndOfList();
                return 0;
            }
        } else {
            if (cursor + 1 > db.LocalityRecCount()) {
                EndOfList();
                return 0;
            }
            if ((rc = db.ReadLocalityRec(++cursor, current)) != 0)
                return rc;
            if (!BeginsWithNoCase(current.Locality.LocalityName, typed)) {
                EndOfList();
                return 0;
            }
        }
        bool passes = true;
        if ((rc = LocalityPassesAddressFilter(options, current.Locality, db, passes)) != 0)
            return rc;
        if (passes)
            return 0;
    }
}

int FindPaf2List::NextNzLocality() {
    const char* typed = request.Locality.LocalityName;
    int rc;
    if (options.FilterPostalOnly() && walkPhase == 0)
        walkPhase = 2;
    if (walkPhase == 0) {
        if ((rc = db.FindLocality(typed, true, current)) != 0)
            return rc;
        cursor = static_cast<int>(current.Locality.LocalityRecno);
        walkPhase = cursor ? 1 : 2;
        if (cursor)
            return 0;
    } else if (walkPhase == 1) {
        if (cursor + 1 <= db.LocalityRecCount()) {
            if ((rc = db.ReadLocalityRec(++cursor, current)) != 0)
                return rc;
            if (BeginsWithNoCase(current.Locality.LocalityName, typed))
                return 0;
        }
        walkPhase = 2;
    }
    if (walkPhase == 2 || walkPhase == 3) {
        if (!db.HaveLobbyIndex()) {
            walkPhase = 4;
        } else {
            if (walkPhase == 2) {
                cursor = 0;
                walkPhase = 3;
            } else {
                ++cursor;
            }
            int records[100];
            const int count = db.LobbyIndex().SearchBeginWith(typed, records, 100);
            if (cursor < count) {
                current.Clear();
                return db.ReadLocalityRec(records[cursor], current);
            }
            walkPhase = 4;
        }
    }
    if (walkPhase == 4) {
        walkPhase = 6;
        const CodeRecs& codes = db.Codes();
        for (int i = 1; i <= codes.Count(CodeRecs::States); ++i)
            if (BeginsWith(codes.Abbreviated(CodeRecs::States, static_cast<unsigned>(i)), typed)) {
                cursor = 0;
                walkPhase = 5;
                break;
            }
    }
    if (walkPhase == 5) {
        while (++cursor <= db.LocalityRecCount()) {
            PafRec read;
            if ((rc = db.ReadLocalityRec(cursor, read)) != 0)
                return rc;
            const LocalityRec& l = read.Locality;
            if (!BeginsWith(l.State, typed) || BeginsWith(l.LobbyName, typed) || BeginsWith(l.LocalityName, typed))
                continue;
            bool passes = true;
            if ((rc = LocalityPassesAddressFilter(options, l, db, passes)) != 0)
                return rc;
            if (passes) {
                current.Clear();
                current.Locality = l;
                return 0;
            }
        }
        walkPhase = 6;
    }
    EndOfList();
    return 0;
}

// ---------------------------------------------------------------------------
// Street names by prefix

int FindPaf2List::StartStreetPrefix() {
    nameCursor = 0;
    current.Clear();
    return db.FindStreetNames(request.Group.StreetName, current.Group.StreetName, nameCursor);
}

int FindPaf2List::NextStreetPrefix() {
    current.Clear();
    ++nameCursor;
    return db.FindStreetNames(request.Group.StreetName, current.Group.StreetName, nameCursor);
}

// ---------------------------------------------------------------------------
// Streets by name

int FindPaf2List::ReadAndCompareStreetNames(int32_t record, bool& matches) {
    matches = false;
    int rc;
    if (record <= 0) {
        if ((rc = db.ReadAlternRec(-static_cast<long>(record), current, true)) != 0)
            return rc;
    } else if ((rc = db.ReadGroupRec(record, current)) != 0) {
        return rc;
    }
    const GroupRec& g = current.Group;
    if (std::strcmp(g.StreetName, request.Group.StreetName) != 0)
        return 0;
    if (const char* type = request.Group.StreetType; type[0]) {
        const std::string full = db.Codes().ExpandStreetType(g.StreetType);
        const size_t n = std::strlen(type);
        if (type[n - 1] == '*') {
            if (!BeginsWith(g.StreetType, std::string(type, n - 1).c_str()) &&
                strncasecmp(full.c_str(), type, n - 1) != 0)
                return 0;
        } else if (std::strcmp(g.StreetType, type) != 0 && strcasecmp(full.c_str(), type) != 0) {
            return 0;
        }
    }
    long locality = 0;
    if ((rc = db.LocalityFromGroup(g.GroupRecno, locality)) != 0 || (rc = db.ReadLocalityRec(locality, current)) != 0)
        return rc;
    if (request.Locality.LocalityName[0] &&
        !MatchesPattern(current.Locality.LocalityName, request.Locality.LocalityName, false))
        return 0;
    matches = true;
    return 0;
}

int FindPaf2List::NextStreetByName(bool start) {
    const char* name = request.Group.StreetName;
    const size_t keyCharacters = std::min<size_t>(std::strlen(name), 8);
    const std::string keyText(name, keyCharacters);
    DbIndexStreetName& index = db.StreetNameIndex();
    unsigned char key[6] = {};
    unsigned char value[4];
    int rc;
    current.Clear();
    if (start) {
        Compress6(reinterpret_cast<char*>(key), sizeof(key), name, keyCharacters);
        int64_t found = 0;
        rc = index.Find(key, value, found, DbIndex::find_next);
        nameCursor = static_cast<int>(found);
    } else {
        rc = index.FindByPos(++nameCursor, key, value);
    }
    while (rc == 0) {
        char text[9] = {};
        Decompress6(text, reinterpret_cast<const char*>(key), 8);
        if (std::strncmp(text, keyText.c_str(), keyCharacters) != 0)
            break;
        bool matches = false;
        if ((rc = ReadAndCompareStreetNames(static_cast<int32_t>(ReadLittleEndian32(value)), matches)) != 0)
            return rc;
        if (matches)
            return 0;
        current.Clear();
        rc = index.FindByPos(++nameCursor, key, value);
    }
    current.Clear();
    return rc == DBINDEX_NOT_FOUND ? 0 : rc;
}

// ---------------------------------------------------------------------------
// Streets of a postcode

int FindPaf2List::NextStreetInLocalities(bool start) {
    if (!request.Locality.Postcode) {
        current.Locality.Clear();
        return 0;
    }
    int rc;
    ++cursor;
    if (start) {
        if ((rc = postcodes.BeginLookup(db, request.Locality.Postcode)) != 0)
            return rc;
        current.Locality.Clear();
        cursor = 0;
    }
    for (;;) {
        if (cursor == 0) {
            int record = 0;
            if ((rc = postcodes.GetNext(record)) != 0)
                return rc;
            if (record == 0) {
                EndOfList();
                return 0;
            }
            if (record < 0)
                continue;
            current.Clear();
            if ((rc = db.ReadLocalityRec(record, current)) != 0)
                return rc;
            cursor = static_cast<int>(current.Locality.FirstGroupRecno);
        }
        if (cursor && cursor < static_cast<int>(current.Locality.EndGroupRecno)) {
            if ((rc = db.ReadGroupRec(cursor, current)) != 0)
                return rc;
            if (current.Group.StreetName[0])
                return 0;
            ++cursor;
        } else {
            cursor = 0;
        }
    }
}
