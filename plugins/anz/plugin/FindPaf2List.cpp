#include "plugins/anz/plugin/FindPaf2List.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PluginFrame.h"

#include <cstring>

FindPaf2List::FindPaf2List(PafDb& database, const FindPafOptions& opts, StanRtWrapper& stanClient)
    : db(database), options(opts), client(stanClient) {}

int FindPaf2List::Classify(const PafRec& r, const FindPafOptions& options, bool nz) {
    const bool postcode = r.Locality.Postcode != 0;
    const bool locality = r.Locality.LocalityName[0], state = r.Locality.State[0];
    const bool street = r.Group.StreetName[0];
    if (std::strcmp(r.Group.StreetName, "*") == 0 && postcode)
        return KindStreetsOfPostcode;
    if (postcode || (locality && state) || (nz && state)) {
        if (!locality && !state)
            return KindPostcode;
        if (!street && !r.Group.PostalType[0])
            return KindGroupsOfLocality;
        if (r.Point.PostalNumber)
            return KindPointsOfHouse;
        if (r.Point.StreetNumber1 || r.Point.LotNumber[0])
            return (r.Point.StreetNumberSuffix1[0] || r.Point.StreetNumberSuffix2[0] || r.Point.StreetNumberPrefix1[0] ||
                    r.Point.HasFlatOrLevel())
                       ? KindPointsWithDetail
                       : KindPointsOfHouse;
        return options.bListAllPoints ? KindAllPointsOfStreet : KindHousesOfStreet;
    }
    if (street)
        return r.Group.StreetName[std::strlen(r.Group.StreetName) - 1] == '*' ? KindStreetPrefix : KindStreetName;
    if (locality)
        return KindLocalityName;
    if (r.Point.AddressId[0])
        return KindAddressId;
    if (r.HasGifValue())
        return KindGeocode;
    if (r.Locality.RdNumber[0])
        return KindRuralDeliveryOnly;
    if (state)
        return KindState;
    return KindAllLocalities;
}

int LocalityPassesAddressFilter(const FindPafOptions& options, const LocalityRec& locality, PafDb& db, bool& passes) {
    passes = true;
    if (!options.FilterPostalOrStreets())
        return 0;
    passes = false;
    PafRec rec;
    for (uint32_t g = locality.FirstGroupRecno; g < locality.EndGroupRecno; ++g) {
        const int rc = db.ReadGroupRec(static_cast<long>(g), rec);
        if (rc)
            return rc;
        if (rec.Group.PostalType[0]) {
            if (options.FilterPostalOnly()) {
                passes = true;
                return 0;
            }
        } else if (rec.Group.StreetName[0]) {
            passes = options.FilterStreetsOnly();
            return 0;
        }
    }
    return 0;
}

int FindPaf2List::WriteResult(std::string& out) {
    out.clear();
    current.WriteDelimited(out, options.cDelimiter, true, db.Codes(), options.iFormatOptions, gbNz != 0);
    return 0;
}

int FindPaf2List::GetAddress_(const char* text, std::string& out, std::string&) {
    out.clear();
    cursor = 0;
    kind = KindRuralDeliveryOnly;
    GeocodeDefsToBuffers(geocodes, options.vGeographicalCodes, options.iGifCommonMinimumPercent);
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    int rc = request.ReadDelimited(text ? text : "", options.cDelimiter, options.iFormatOptions, db.Codes());
    if (rc)
        return rc;
    current.Clear();
    kind = Classify(request, options, gbNz != 0);
    switch (kind) {
    case KindPostcode:
        if ((rc = postcodes.BeginLookup(db, request.Locality.Postcode)) != 0)
            return rc;
        if ((rc = NextStep()) != 0)
            return rc;
        return WriteResult(out);
    case KindAddressId:
        if ((rc = db.FindByAddressId(request.Point.AddressId, current)) != 0)
            return rc;
        // An identifier that names nothing gives the end record, not an empty
        // address marked final.
        if (current.Point.PointRecno || current.Group.GroupRecno || current.Locality.LocalityRecno)
            current.Point.FinalAddressFlag = true;
        break;
    case KindRuralDeliveryOnly:
        break;
    default:
        return ERR_PAF_NOT_AVAILABLE;
    }
    // A percent score handed over with the request stays on the result.
    const size_t flagLength = std::strlen(request.ErrorFlag);
    if (flagLength && request.ErrorFlag[flagLength - 1] == '%' &&
        (current.Locality.State[0] || current.Locality.LocalityName[0]))
        std::strcpy(current.ErrorFlag, request.ErrorFlag);
    return WriteResult(out);
}

int FindPaf2List::NextStep() {
    if (kind != KindPostcode) {
        current.Clear();
        return 0;
    }
    for (;;) {
        int record = 0;
        int rc = postcodes.GetNext(record);
        if (rc)
            return rc;
        if (record == 0) {
            current.Clear();
            return 0;
        }
        if (record > 0) {
            current.Synonym.Clear();
            if ((rc = db.ReadLocalityRec(record, current)) != 0)
                return rc;
        } else {
            if (!options.bListSynonyms)
                continue;
            if ((rc = db.ReadSynonymRec(-record, current, true)) != 0)
                return rc;
        }
        bool passes = true;
        if ((rc = LocalityPassesAddressFilter(options, current.Locality, db, passes)) != 0)
            return rc;
        if (passes)
            return 0;
    }
}

int FindPaf2List::GetNextAddress_(std::string& out, std::string&) {
    current.Point.FinalAddressFlag = false;
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    switch (kind) {
    case KindPostcode:
    case KindAddressId:
    case KindRuralDeliveryOnly:
        break;
    default:
        return ERR_PAF_NOT_AVAILABLE;
    }
    const int rc = NextStep();
    if (rc)
        return rc;
    return WriteResult(out);
}

void* NewListObject(PafDb& db, const FindPafOptions& options, StanRtWrapper& client) {
    return new FindPaf2List(db, options, client);
}

void DeleteListObject(void* list) {
    delete static_cast<FindPaf2List*>(list);
}

int DoGetAddress(void* list, const char* request, std::string& out, std::string& detail) {
    return static_cast<FindPaf2List*>(list)->GetAddress_(request, out, detail);
}

int DoGetNextAddress(void* list, std::string& out, std::string& detail) {
    return static_cast<FindPaf2List*>(list)->GetNextAddress_(out, detail);
}
