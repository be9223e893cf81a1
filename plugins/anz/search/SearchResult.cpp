// The default order of free-text search results.

#include "plugins/anz/search/SearchResult.h"

#include <cstring>

namespace {

// -1, 0 or 1 as a compares to b.
int Compare(const char* a, const char* b) {
    // strcmp promises only the sign of its result, so the value is brought to exactly -1, 0 or 1.
    const int c = std::strcmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Takes the numeric fields. Text fields also fit this template, but on an equal match C++ prefers
// the plain function above. Without that one, pointers would be compared instead of characters.
template <class T>
int Compare(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace

bool SearchResult::operator<(const SearchResult& other) const {
    // The masks are compared as whole numbers, so one higher bit outweighs all lower bits
    // together: bit 2 alone (4) sorts after bits 0 and 1 (3).
    if (penalty != other.penalty)
        return penalty < other.penalty;
    const PointRec& p = rec.Point;
    const PointRec& q = other.rec.Point;
    const GroupRec& g = rec.Group;
    const GroupRec& h = other.rec.Group;
    const LocalityRec& l = rec.Locality;
    const LocalityRec& m = other.rec.Locality;
    // The position in this list is the rank of the field. Street numbers compare as numbers, 2
    // before 10, but flat and level numbers compare as text, "10" before "2".
    const int order[] = {
        Compare(static_cast<int>(p.StreetNumber1), static_cast<int>(q.StreetNumber1)),
        Compare(p.StreetNumberSuffix1, q.StreetNumberSuffix1),
        Compare(static_cast<int>(p.StreetNumber2), static_cast<int>(q.StreetNumber2)),
        Compare(p.StreetNumberSuffix2, q.StreetNumberSuffix2),
        Compare(p.StreetNumberPrefix1, q.StreetNumberPrefix1),
        Compare(p.FlatNumber, q.FlatNumber),
        Compare(p.FlatType, q.FlatType),
        Compare(p.LevelNumber, q.LevelNumber),
        Compare(p.Level, q.Level),
        Compare(p.LotNumber, q.LotNumber),
        Compare(p.BuildingName1, q.BuildingName1),
        Compare(p.BuildingName2, q.BuildingName2),
        Compare(static_cast<int>(p.PostalNumber), static_cast<int>(q.PostalNumber)),
        Compare(p.PostalNumberPrefix, q.PostalNumberPrefix),
        Compare(p.PostalNumberSuffix, q.PostalNumberSuffix),
        Compare(g.StreetName, h.StreetName),
        Compare(g.StreetType, h.StreetType),
        Compare(g.StreetSuffix, h.StreetSuffix),
        Compare(g.PostalType, h.PostalType),
        Compare(l.LocalityName, m.LocalityName),
        Compare(l.LobbyName, m.LobbyName),
        Compare(l.State, m.State),
        Compare(static_cast<uint16_t>(l.Postcode), static_cast<uint16_t>(m.Postcode)),
    };
    // The first field that differs decides, and later ones no longer count.
    for (int c : order)
        if (c != 0)
            return c < 0;
    // Equal results must give false both ways, as std::sort requires. The score, geocodes and
    // kilometres take no part.
    return false;
}
