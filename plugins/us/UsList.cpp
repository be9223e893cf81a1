// Address lists of the US plug-in: localities by ZIP code or by the beginning
// of their name, the streets of a locality, one street.

#include "plugins/us/UsList.h"

#include "plugins/us/UsErrors.h"

namespace {

// At most this many entries of City.tin are read for a list by name.
constexpr int kMaxCityEntries = 500;

}  // namespace

// Empties both sources DoNextList draws from, the pending range of record numbers and the stored
// results. iListKind and oRequest are left as they are.
void UsList::ClearResults() {
    iRangeNext = iRangeEnd = iRangeKind = 0;
    vResults.clear();
    iNextResult = 0;
}

int UsList::DoList(const char* request) {
    ClearResults();
    // The old list is already cleared here, so a refused request leaves nothing of the previous
    // one to be read.
    if (!pDb || !pDb->IsOpen()) return ERR_ARF_NOT_OPEN;
    oRequest.SetDelimited(request ? request : "", oOptions);
    const UsLocalityRec& l = oRequest.oLocality;
    const UsGroupRec& g = oRequest.oGroup;
    // A suffix or direction alone does not count as a street: with a full locality it still gives
    // kind 5, all its streets.
    const bool street = !g.StreetName.empty() || !g.PostalType.empty();
    // The full locality has to be tested first, or the ZIP code test would take it. City and
    // ZipCode without State become kind 2, where the City is not compared.
    if (!l.City.empty() && !l.State.empty() && !l.ZipCode.empty())
        iListKind = street ? 6 : 5;
    else if (!l.ZipCode.empty())
        iListKind = 2;
    else if (!l.City.empty())
        iListKind = 3;
    else if (!l.State.empty())
        iListKind = 4;
    else
        iListKind = g.StreetName.empty() ? 1 : 0;

    switch (iListKind) {
        case 2: return ListByPostcode();
        case 3: return ListByCity();
        case 5:
        case 6: {
            UsArfRec rec;
            // A locality that is not found also returns 0; an iRecno of 0 tells it apart, tested
            // below for kind 6 and in ListStreets for kind 5.
            if (int rc = FindLocality(l, rec)) return rc;
            if (iListKind == 5) return ListStreets(rec);
            if (rec.oLocality.iRecno == 0) return 0;
            if (int rc = FindStreet(g, rec)) return rc;
            if (rec.oGroup.iRecno != 0) {
                iRangeNext = rec.oGroup.iRecno;
                // The end is exclusive, so DoNextList reads this one record and then reports the
                // end.
                iRangeEnd = iRangeNext + 1;
                iRangeKind = 2;
            }
            return 0;
        }
        default: return 0;
    }
}

int UsList::ListByPostcode() {
    HashIndexSearcher searcher;
    pDb->ZipcodeLookupBegin(oRequest.oLocality.ZipCode.c_str(), searcher);
    for (;;) {
        int locality = 0;
        if (int rc = pDb->ZipcodeLookupNext(locality, searcher)) return rc;
        if (locality == 0) return 0;
        UsArfRec rec;
        if (int rc = pDb->ReadLocalityRec(locality, rec)) return rc;
        if (oRequest.oLocality.State.empty() || oRequest.oLocality.State == rec.oLocality.State)
            vResults.push_back(rec);
    }
}

int UsList::ListByCity() {
    std::vector<int> found(kMaxCityEntries);
    // The limit applies before aliases and other States are dropped, so the list can be shorter
    // than the limit although more localities match.
    const int count = pDb->CitySearchBeginWith(oRequest.oLocality.City.c_str(), found.data(), kMaxCityEntries);
    for (int i = 0; i < count; ++i) {
        // Entries of city aliases (negative numbers) name no locality of their own.
        if (found[static_cast<size_t>(i)] <= 0) continue;
        UsArfRec rec;
        if (int rc = pDb->ReadLocalityRec(found[static_cast<size_t>(i)], rec)) return rc;
        if (oRequest.oLocality.State.empty() || oRequest.oLocality.State == rec.oLocality.State)
            vResults.push_back(rec);
    }
    return 0;
}

int UsList::FindLocality(const UsLocalityRec& request, UsArfRec& rec) {
    HashIndexSearcher searcher;
    pDb->ZipcodeLookupBegin(request.ZipCode.c_str(), searcher);
    for (;;) {
        int locality = 0;
        if (int rc = pDb->ZipcodeLookupNext(locality, searcher)) return rc;
        if (locality == 0) break;
        if (int rc = pDb->ReadLocalityRec(locality, rec)) return rc;
        // Both texts must be equal, letter case included; the first match wins and stays in rec.
        if (rec.oLocality.State == request.State && rec.oLocality.City == request.City) return 0;
    }
    // rec still holds the last candidate read, which must not pass for a match.
    rec.oLocality.Clear();
    return 0;
}

int UsList::FindStreet(const UsGroupRec& request, UsArfRec& rec) {
    // The bounds sit in the same rec that ReadGroupRec is given, so the scan relies on its
    // locality part staying unchanged.
    for (int g = rec.oLocality.iFirstGroup; g < rec.oLocality.iEndGroup; ++g) {
        if (int rc = pDb->ReadGroupRec(g, rec)) return rc;
        const UsGroupRec& group = rec.oGroup;
        // An empty request field matches only an empty one: MAIN without a suffix does not find
        // MAIN ST.
        if (group.StreetName == request.StreetName && group.Suffix == request.Suffix &&
            group.PreDirection == request.PreDirection && group.PostDirection == request.PostDirection &&
            group.PostalType == request.PostalType)
            return 0;
    }
    rec.oGroup.Clear();
    return 0;
}

int UsList::ListStreets(const UsArfRec& rec) {
    if (rec.oLocality.iRecno == 0) return 0;
    iRangeNext = rec.oLocality.iFirstGroup;
    iRangeEnd = rec.oLocality.iEndGroup;
    iRangeKind = 2;
    return 0;
}

int UsList::DoNextList(std::string& out) {
    out.clear();
    UsArfRec rec;
    if (iRangeKind == 2 && iRangeNext < iRangeEnd) {
        // After a read error the position has not moved, so the next call tries the same record
        // again.
        if (int rc = pDb->ReadGroupAndLocalityRec(iRangeNext, rec)) return rc;
        ++iRangeNext;
    } else if (iNextResult < vResults.size()) {
        rec = vResults[iNextResult++];
    }
    // With both sources used up, rec is still as constructed, which gives the empty record that
    // ends the list.
    out = rec.GetDelimited(oOptions);
    return 0;
}
