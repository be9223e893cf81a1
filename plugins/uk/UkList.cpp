// Address lists of the UK plug-in: from a post town and outward code down to
// the delivery points of a street, and the points of a postcode.

#include "plugins/uk/UkList.h"

#include "plugins/uk/UkErrors.h"

#include <strings.h>

namespace {

// At most this many localities of an outward code are examined.
constexpr int kMaxLocalities = 500;

bool SameNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Each field the request gives equals the record's, without regard to case.
bool AgreesWith(const std::initializer_list<std::pair<const std::string*, const std::string*>>& fields) {
    for (const auto& [given, held] : fields)
        if (!given->empty() && !SameNoCase(*given, *held)) return false;
    return true;
}

// Empties the detail of an entry below its key level: it then stands for
// every point that shares its key.
void ReduceToLevel(UkArfRec& entry, int level) {
    if (level < 6) return;
    UkPointRec& p = entry.oPoint;
    if (level == 6) p.BuildingName.clear();
    if (level <= 7) p.SubBuildingName.clear();
    if (level <= 8) p.SubSubBuilding.clear();
    if (level <= 9) p.OrganisationName.clear();
    if (level <= 10) p.DepartmentName.clear();
    p.cPostcodeType = p.cSUOrgIndicator = 0;
    p.iUDPRN = 0;
    p.DeliveryPointSuffix.clear();
    p.POBox.clear();
    p.Postcode.clear();
}

}  // namespace

void UkList::ClearResults() {
    iRangeNext = iRangeEnd = iRangeKind = 0;
    vResults.clear();
    iNextResult = 0;
    oLastLocality.Clear();
    oLastGroup.Clear();
}

int UkList::ReadPointWithOwners(int point, UkArfRec& rec) {
    if (oLastGroup.iRecno == 0 || point < oLastGroup.iFirstPoint || point >= oLastGroup.iEndPoint) {
        if (int rc = pDb->ReadArfRec(point, rec)) return rc;
        oLastLocality = rec.oLocality;
        oLastGroup = rec.oGroup;
        return 0;
    }
    rec.oLocality = oLastLocality;
    rec.oGroup = oLastGroup;
    return pDb->ReadPointRec(point, rec);
}

int UkList::ListKindOf(const UkArfRec& r) const {
    const UkLocalityRec& l = r.oLocality;
    const UkPointRec& p = r.oPoint;
    if (!p.Postcode.empty()) return 1;
    if (l.PostTown.empty()) return l.OutCode.empty() ? 0 : 2;
    if (l.OutCode.empty()) return 3;
    if (p.iUDPRN != 0 || !p.DeliveryPointSuffix.empty() || !p.OrganisationName.empty() || !p.POBox.empty())
        return 11;
    if (!r.oGroup.POBoxType.empty()) return 5;
    if (!p.SubSubBuilding.empty()) return 10;
    if (!p.SubBuildingName.empty()) return 9;
    if (!p.BuildingName.empty()) return 8;
    if (!p.BuildingNumber.empty()) return 7;
    if (!r.oGroup.StreetName.empty()) return 6;
    return 4;
}

int UkList::DoList(const char* request, std::string& out) {
    out.clear();
    ClearResults();
    if (!pDb || !pDb->IsOpen()) return ERR_ARF_NOT_OPEN;
    oRequest.SetDelimited(request ? request : "", oOptions);
    iListKind = ListKindOf(oRequest);
    int rc = 0;
    if (iListKind == 1) {
        rc = ListByPostcode();
    } else if (iListKind >= 4) {
        UkArfRec rec;
        if ((rc = FindLocality(oRequest.oLocality, rec)) != 0) return rc;
        if (iListKind == 4) {
            rc = ListStreets(rec);
        } else if (iListKind == 5) {
            rc = ListPoBoxNumbers(rec);
        } else {
            if ((rc = FindStreet(oRequest.oGroup, rec)) != 0) return rc;
            rc = ListPoints(rec);
        }
    }
    return rc ? rc : DoNextList(out);
}

int UkList::FindLocality(const UkLocalityRec& request, UkArfRec& rec) {
    std::vector<int> found;
    bool more = false;
    if (int rc = pDb->Search(UkArfDb::OutcodeIndex, request.OutCode.c_str(), kMaxLocalities, found, more,
                             UkArfDb::SearchExact))
        return rc;
    for (int locality : found) {
        if (int rc = pDb->ReadLocalityRec(locality, rec)) return rc;
        if (rec.oLocality == request) return 0;
    }
    rec.oLocality.Clear();
    return 0;
}

int UkList::FindStreet(const UkGroupRec& request, UkArfRec& rec) {
    if (rec.oLocality.iRecno != 0)
        for (int g = rec.oLocality.iFirstGroup; g < rec.oLocality.iEndGroup; ++g) {
            if (int rc = pDb->ReadGroupRec(g, rec)) return rc;
            if (rec.oGroup == request) return 0;
        }
    rec.oGroup.Clear();
    return 0;
}

int UkList::ListStreets(UkArfRec rec) {
    if (rec.oLocality.iRecno == 0) return 0;
    iRangeNext = rec.oLocality.iFirstGroup;
    iRangeEnd = rec.oLocality.iEndGroup;
    iRangeKind = 2;
    if (iRangeNext >= iRangeEnd) return 0;
    if (int rc = pDb->ReadGroupRec(iRangeNext, rec)) return rc;
    if (!rec.oGroup.StreetName.empty() || !rec.oGroup.POBoxType.empty()) return 0;
    // A first group without street or PO box type: its points follow the streets.
    ++iRangeNext;
    return ListPoints(rec);
}

int UkList::ListPoBoxNumbers(UkArfRec rec) {
    if (rec.oLocality.iRecno == 0) return 0;
    const std::string& wanted = oRequest.oGroup.POBoxType;
    for (int g = rec.oLocality.iFirstGroup; g < rec.oLocality.iEndGroup; ++g) {
        if (int rc = pDb->ReadGroupRec(g, rec)) return rc;
        if (!rec.oGroup.StreetName.empty()) return 0;
        if (rec.oGroup.POBoxType.empty() || (!wanted.empty() && !SameNoCase(wanted, rec.oGroup.POBoxType))) continue;
        iRangeNext = rec.oGroup.iFirstPoint;
        iRangeEnd = rec.oGroup.iEndPoint;
        iRangeKind = 1;
        return 0;
    }
    return 0;
}

int UkList::ListPoints(UkArfRec rec) {
    if (rec.oGroup.iRecno == 0) return 0;
    const UkPointRec& q = oRequest.oPoint;
    const int requestLevel = !q.DepartmentName.empty()     ? 11
                             : !q.OrganisationName.empty() ? 10
                             : !q.SubSubBuilding.empty()   ? 9
                             : !q.SubBuildingName.empty()  ? 8
                             : !q.BuildingName.empty()     ? 7
                             : !q.BuildingNumber.empty()   ? 6
                                                           : 0;
    // No key yet: the first point of the group is always listed.
    int previousLevel = -1;
    std::string previousKey;
    bool reduced = false;
    for (int n = rec.oGroup.iFirstPoint; n < rec.oGroup.iEndPoint; ++n) {
        if (int rc = pDb->ReadPointRec(n, rec)) return rc;
        const UkPointRec& p = rec.oPoint;
        if (requestLevel > 5 &&
            !AgreesWith({{&q.BuildingNumber, &p.BuildingNumber}, {&q.BuildingName, &p.BuildingName},
                         {&q.SubBuildingName, &p.SubBuildingName}, {&q.SubSubBuilding, &p.SubSubBuilding},
                         {&q.POBox, &p.POBox}, {&q.OrganisationName, &p.OrganisationName},
                         {&q.DepartmentName, &p.DepartmentName}}))
            continue;
        int level = 0;
        std::string key;
        const std::pair<int, const std::string*> levels[] = {{6, &p.BuildingNumber},  {7, &p.BuildingName},
                                                             {8, &p.SubBuildingName}, {9, &p.SubSubBuilding},
                                                             {10, &p.OrganisationName}, {11, &p.DepartmentName}};
        for (const auto& [keyLevel, text] : levels)
            if (requestLevel < keyLevel && !text->empty()) {
                level = keyLevel;
                key = *text;
                break;
            }
        if (level != previousLevel || key != previousKey) {
            vResults.push_back(rec);
            previousLevel = level;
            previousKey = key;
            reduced = false;
        } else if (!reduced && !vResults.empty()) {
            ReduceToLevel(vResults.back(), level);
            reduced = true;
        }
    }
    return 0;
}

int UkList::ListByPostcode() {
    HashIndexSearcher searcher;
    pDb->PostcodeLookupBegin(oRequest.oPoint.Postcode.c_str(), searcher);
    const UkArfRec& q = oRequest;
    for (;;) {
        int point = 0;
        if (int rc = pDb->PostcodeLookupNext(point, searcher)) return rc;
        if (point == 0) return 0;
        UkArfRec rec;
        if (int rc = ReadPointWithOwners(point, rec)) return rc;
        if (AgreesWith({{&q.oLocality.PostTown, &rec.oLocality.PostTown},
                        {&q.oLocality.DepLoc, &rec.oLocality.DepLoc},
                        {&q.oLocality.DepLoc2, &rec.oLocality.DepLoc2},
                        {&q.oGroup.StreetName, &rec.oGroup.StreetName},
                        {&q.oGroup.StreetDesc, &rec.oGroup.StreetDesc},
                        {&q.oGroup.DepStreetName, &rec.oGroup.DepStreetName},
                        {&q.oGroup.DepStreetDesc, &rec.oGroup.DepStreetDesc},
                        {&q.oGroup.POBoxType, &rec.oGroup.POBoxType},
                        {&q.oPoint.BuildingNumber, &rec.oPoint.BuildingNumber},
                        {&q.oPoint.BuildingName, &rec.oPoint.BuildingName},
                        {&q.oPoint.SubBuildingName, &rec.oPoint.SubBuildingName},
                        {&q.oPoint.SubSubBuilding, &rec.oPoint.SubSubBuilding},
                        {&q.oPoint.POBox, &rec.oPoint.POBox},
                        {&q.oPoint.OrganisationName, &rec.oPoint.OrganisationName},
                        {&q.oPoint.DepartmentName, &rec.oPoint.DepartmentName},
                        {&q.oPoint.DeliveryPointSuffix, &rec.oPoint.DeliveryPointSuffix}}))
            vResults.push_back(rec);
    }
}

int UkList::DoNextList(std::string& out) {
    out.clear();
    UkArfRec rec;
    if (iRangeNext < iRangeEnd && (iRangeKind == 1 || iRangeKind == 2)) {
        const int rc = iRangeKind == 2 ? pDb->ReadGroupAndLocalityRec(iRangeNext, rec) : ReadPointWithOwners(iRangeNext, rec);
        if (rc) return rc;
        ++iRangeNext;
    } else if (iNextResult < vResults.size()) {
        rec = vResults[iNextResult++];
    }
    out = rec.GetDelimited(oOptions);
    return 0;
}
