// The address-list engine: classification of requests, the start of a
// listing, the geocode filter and the walks by locality, street and house.

#include "plugins/anz/plugin/FindPaf2List.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"

#include "common/strings/StringTemplates.h"

#include <cstring>

FindPaf2List::FindPaf2List(PafDb& database, const FindPafOptions& opts, StanRtWrapper& stanClient)
    : db(database), options(opts), client(stanClient) {}

FindPaf2List::~FindPaf2List() {
    if (!bDllProcessDetach)
        EndReverseLookup();
}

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

bool RuralDeliveryMatches(const char* typed, const char* stored) {
    if (stored[0] >= '0' && stored[0] <= '9')
        return std::strcmp(typed, stored) == 0;
    if (stored[0] && !stored[1]) {
        while (*typed >= '0' && *typed <= '9')
            ++typed;
        return *typed == stored[0];
    }
    return false;
}

// ---------------------------------------------------------------------------
// Entries

int FindPaf2List::Write(std::string& out) {
    return ReturnResult(current, db, client, geocodes, options, out, nullptr, &delimited);
}

int FindPaf2List::GetAddress_(const char* text, std::string& out, std::string& detail) {
    return Filter(Start(text, out, detail), out, detail);
}

int FindPaf2List::GetNextAddress_(std::string& out, std::string& detail) {
    return Filter(Next(out, detail), out, detail);
}

int FindPaf2List::Filter(int rc, std::string& out, std::string& detail) {
    const int k = options.GifFilterIndex();
    if (options.sGeographicalCodesFilter.empty() || k < 0)
        return rc;
    const std::string wanted = options.GifFilterValue();
    const char d = options.cDelimiter;
    while (rc == 0) {
        // The end of the list (a record of empty fields) ends the loop.
        if (delimited.find_first_not_of(d) == std::string::npos)
            return 0;
        const std::vector<std::string> fields = SplitNoTrim(delimited, d);
        const size_t at = 42 + static_cast<size_t>(k);
        if (at < fields.size() && fields[at] == wanted)
            return 0;
        rc = Next(out, detail);
    }
    return rc;
}

int FindPaf2List::Start(const char* text, std::string& out, std::string& detail) {
    out.clear();
    delimited.clear();
    cursor = nameCursor = alternCursor = walkPhase = 0;
    lobbySwitched = false;
    RememberHouse(PointRec());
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
    case KindAllLocalities:
    case KindState:
    case KindLocalityName:
        if ((rc = NextStep(detail)) != 0)
            return rc;
        return Write(out);
    case KindPostcode:
        if ((rc = postcodes.BeginLookup(db, request.Locality.Postcode)) != 0)
            return rc;
        if ((rc = NextStep(detail)) != 0)
            return rc;
        return Write(out);
    case KindStreetPrefix:
        request.Group.StreetName[std::strlen(request.Group.StreetName) - 1] = 0;
        rc = StartStreetPrefix();
        break;
    case KindStreetName:
        rc = NextStreetByName(true);
        break;
    case KindStreetsOfPostcode:
        rc = NextStreetInLocalities(true);
        break;
    case KindAddressId:
        if ((rc = db.FindByAddressId(request.Point.AddressId, current)) != 0)
            return rc;
        // An identifier that names nothing gives the end record, not an empty
        // address marked final.
        if (current.Point.PointRecno || current.Group.GroupRecno || current.Locality.LocalityRecno)
            current.Point.FinalAddressFlag = true;
        break;
    case KindGeocode:
        if ((rc = BeginListByGeocode(detail)) != 0)
            return rc;
        rc = NextByGeocode(detail);
        break;
    case KindRuralDeliveryOnly:
        break;
    default:
        rc = StartAtLocality();
        break;
    }
    if (rc)
        return rc;
    // A percent score handed over with the request stays on every entry.
    const size_t flagLength = std::strlen(request.ErrorFlag);
    if (flagLength && request.ErrorFlag[flagLength - 1] == '%' &&
        (current.Locality.State[0] || current.Locality.LocalityName[0]))
        std::strcpy(current.ErrorFlag, request.ErrorFlag);
    return Write(out);
}

int FindPaf2List::Next(std::string& out, std::string& detail) {
    current.Point.FinalAddressFlag = false;
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    const int rc = NextStep(detail);
    if (rc)
        return rc;
    return Write(out);
}

int FindPaf2List::NextStep(std::string& detail) {
    switch (kind) {
    case KindAllLocalities:
        return NextLocality();
    case KindPostcode:
        return NextPostcodeEntry();
    case KindLocalityName:
        return gbNz ? NextNzLocality() : NextLocalityByName();
    case KindGroupsOfLocality:
        return NextGroup();
    case KindHousesOfStreet:
        return NextHouse();
    case KindPointsOfHouse:
    case KindAllPointsOfStreet:
        return NextPoint();
    case KindStreetPrefix:
        return NextStreetPrefix();
    case KindStreetName:
        return NextStreetByName(false);
    case KindPointsWithDetail:
        return NextPointWithDetail();
    case KindGeocode:
        return NextByGeocode(detail);
    case KindStreetsOfPostcode:
        return NextStreetInLocalities(false);
    case KindState:
        return NextStateLocality();
    default:
        EndOfList();
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Localities

int FindPaf2List::NextLocality() {
    for (;;) {
        if (++cursor > db.LocalityRecCount()) {
            cursor = static_cast<int>(db.LocalityRecCount());
            EndOfList();
            return 0;
        }
        int rc = db.ReadLocalityRec(cursor, current);
        bool passes = true;
        if (rc == 0)
            rc = LocalityPassesAddressFilter(options, current.Locality, db, passes);
        if (rc)
            return rc;
        if (passes)
            return 0;
    }
}

int FindPaf2List::NextStateLocality() {
    for (;;) {
        if (++cursor > db.LocalityRecCount()) {
            cursor = static_cast<int>(db.LocalityRecCount());
            EndOfList();
            return 0;
        }
        PafRec read;
        int rc = db.ReadLocalityRec(cursor, read);
        if (rc)
            return rc;
        if (std::strcmp(read.Locality.State, request.Locality.State) != 0)
            continue;
        bool passes = true;
        if ((rc = LocalityPassesAddressFilter(options, read.Locality, db, passes)) != 0)
            return rc;
        if (passes) {
            current.Locality = read.Locality;
            return 0;
        }
    }
}

int FindPaf2List::NextPostcodeEntry() {
    for (;;) {
        int record = 0;
        int rc = postcodes.GetNext(record);
        if (rc)
            return rc;
        if (record == 0) {
            EndOfList();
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

int FindPaf2List::FindCorrespondingLobby(const LocalityRec& wanted, bool& found) {
    found = false;
    if (!db.HaveLobbyIndex() || !wanted.LocalityName[0])
        return 0;
    int records[100];
    const int count = db.LobbyIndex().Search(wanted.LocalityName, records, 100);
    for (int i = 0; i < count; ++i) {
        if (records[i] <= 0)
            continue;
        const int rc = db.ReadLocalityRec(records[i], current);
        if (rc)
            return rc;
        if (current.Locality.Postcode == wanted.Postcode && std::strcmp(current.Locality.State, wanted.State) == 0) {
            found = true;
            return 0;
        }
    }
    current.Locality.Clear();
    return 0;
}

int FindPaf2List::FindCorrespondingLocality(const LocalityRec& wanted, bool& found) {
    found = false;
    int rc;
    if (wanted.Postcode) {
        PafDbPostcodeSearcher lister;
        if ((rc = lister.BeginLookup(db, wanted.Postcode)) != 0)
            return rc;
        for (;;) {
            int record = 0;
            if ((rc = lister.GetNext(record)) != 0)
                return rc;
            if (record == 0)
                break;
            if (record < 0)
                continue;
            if ((rc = db.ReadLocalityRec(record, current)) != 0)
                return rc;
            const LocalityRec& l = current.Locality;
            const bool sameState = std::strcmp(l.State, wanted.State) == 0;
            if (wanted.LocalityName[0] && std::strcmp(wanted.LocalityName, l.LocalityName) == 0) {
                if (sameState) {
                    found = true;
                    return 0;
                }
                continue;
            }
            const bool rural = wanted.RdNumber[0] && RuralDeliveryMatches(wanted.RdNumber, l.RdNumber);
            const bool bare = !wanted.LocalityName[0] && !wanted.RdNumber[0] && !l.LocalityName[0] && !l.LobbyName[0] &&
                              !l.RdNumber[0];
            if (sameState && (rural || bare)) {
                found = true;
                return 0;
            }
        }
    }
    if (wanted.LocalityName[0]) {
        if ((rc = db.FindLocality(wanted.LocalityName, false, current)) != 0)
            return rc;
        for (long n = current.Locality.LocalityRecno; n && n <= db.LocalityRecCount(); ++n) {
            if ((rc = db.ReadLocalityRec(n, current)) != 0)
                return rc;
            if (std::strcmp(current.Locality.LocalityName, wanted.LocalityName) != 0)
                break;
            if (current.Locality.Postcode == 0 && std::strcmp(current.Locality.State, wanted.State) == 0) {
                found = true;
                return 0;
            }
        }
    } else if (gbNz && wanted.State[0]) {
        for (long n = 1; n <= db.LocalityRecCount(); ++n) {
            if ((rc = db.ReadLocalityRec(n, current)) != 0)
                return rc;
            if (current.Locality.Postcode == 0 && std::strcmp(current.Locality.State, wanted.State) == 0) {
                found = true;
                return 0;
            }
        }
    }
    current.Locality.Clear();
    return 0;
}

int FindPaf2List::FindFirstGroup(bool deeperWhenOnlyOne) {
    const LocalityRec& l = current.Locality;
    if (l.FirstGroupRecno >= l.EndGroupRecno) {
        current.Point.FinalAddressFlag = true;
        cursor = static_cast<int>(l.FirstGroupRecno);
        alternCursor = static_cast<int>(current.Group.FirstAlternRecno);
        return 0;
    }
    if (l.LocalityDID[0] && options.bListDeliveryIDParent && !options.bSkipEmptyLocalities) {
        current.Point.FinalAddressFlag = true;
        cursor = static_cast<int>(l.FirstGroupRecno) - 1;
        alternCursor = 0;
        return 0;
    }
    bool found = false;
    for (uint32_t g = l.FirstGroupRecno; g < l.EndGroupRecno; ++g) {
        const int rc = db.ReadGroupRec(static_cast<long>(g), current);
        if (rc)
            return rc;
        if (current.Group.PostalType[0] && options.FilterStreetsOnly())
            continue;
        found = !(options.FilterPostalOnly() && current.Group.StreetName[0]);
        break;
    }
    if (!found) {
        cursor = static_cast<int>(l.EndGroupRecno);
        alternCursor = 0;
        EndOfList();
        return 0;
    }
    const GroupRec& g = current.Group;
    if (deeperWhenOnlyOne && g.GroupRecno + 1 == l.EndGroupRecno &&
        !(g.FirstAlternRecno && options.bListAlternateStreetNames)) {
        kind = (g.PostalType[0] || options.bListAllPoints) ? KindAllPointsOfStreet : KindHousesOfStreet;
        return 0;
    }
    cursor = static_cast<int>(g.GroupRecno);
    alternCursor = static_cast<int>(g.FirstAlternRecno);
    return 0;
}

// ---------------------------------------------------------------------------
// The start at a locality, its street and its house

int FindPaf2List::StartAtLocality() {
    current.Synonym = request.Synonym;
    current.BorderLocality = request.BorderLocality;
    bool found = false;
    int rc;
    if (db.HaveLobbyIndex() && !request.Group.StreetType[0] && !options.FilterStreetsOnly() &&
        (rc = FindCorrespondingLobby(request.Locality, found)) != 0)
        return rc;
    if (!found && (!db.HaveLobbyIndex() || !request.Group.PostalType[0] ||
                   (gbNz && std::strcmp(request.Group.PostalType, "CMB") == 0)) &&
        (rc = FindCorrespondingLocality(request.Locality, found)) != 0)
        return rc;
    if (!found) {
        EndOfList();
        return 0;
    }
    if (kind == KindGroupsOfLocality) {
        if ((rc = FindFirstGroup(options.bListDeeperIfOnly1Found && !current.Locality.LobbyName[0])) != 0)
            return rc;
        if (kind == KindGroupsOfLocality || !current.Group.GroupRecno)
            return 0;
        return StartAtHouse();
    }

    // The street of the request, by its exact name, type, suffix and postal type.
    const LocalityRec l = current.Locality;
    found = false;
    for (uint32_t g = l.FirstGroupRecno; g < l.EndGroupRecno && !found; ++g) {
        if ((rc = db.ReadGroupRec(static_cast<long>(g), current)) != 0)
            return rc;
        const GroupRec& a = current.Group;
        const GroupRec& b = request.Group;
        found = std::strcmp(a.StreetName, b.StreetName) == 0 && std::strcmp(a.StreetType, b.StreetType) == 0 &&
                std::strcmp(a.StreetSuffix, b.StreetSuffix) == 0 && std::strcmp(a.PostalType, b.PostalType) == 0;
    }
    if (!found) {
        EndOfList();
        return 0;
    }
    current.AlternStreet.Clear();
    const AlternStreetRec& wanted = request.AlternStreet;
    if (wanted.AlternateStreetName[0] && current.Group.FirstAlternRecno) {
        PafRec read;
        for (long a = current.Group.FirstAlternRecno; a <= db.AlternRecCount(); ++a) {
            if ((rc = db.ReadAlternRec(a, read, false)) != 0)
                return rc;
            const AlternStreetRec& r = read.AlternStreet;
            if (r.GroupRecno != current.Group.GroupRecno)
                break;
            if (std::strcmp(r.AlternateStreetName, wanted.AlternateStreetName) == 0 &&
                std::strcmp(r.AlternateStreetType, wanted.AlternateStreetType) == 0 &&
                std::strcmp(r.AlternateStreetSuffix, wanted.AlternateStreetSuffix) == 0) {
                current.AlternStreet = r;
                break;
            }
        }
    }
    return StartAtHouse();
}

int FindPaf2List::StartAtHouse() {
    const GroupRec& g = current.Group;
    const long first = static_cast<long>(g.FirstPointRecno), end = static_cast<long>(g.EndPointRecno);
    PafRec read;
    int rc;
    if (kind == KindPointsOfHouse || kind == KindPointsWithDetail) {
        long match = 0, sameHouse = 0;
        for (long n = first; n < end && !match; ++n) {
            if ((rc = db.ReadPointRec(n, read)) != 0)
                return rc;
            if (!SameHouseNumber(read.Point, request.Point))
                continue;
            if (!sameHouse)
                sameHouse = n;
            if (kind == KindPointsOfHouse || SameSecondaryInfo(read.Point, request.Point))
                match = n;
        }
        if (!match)
            match = sameHouse;
        if (!match) {
            EndOfList();
            return 0;
        }
        if ((rc = db.ReadPointRec(match, current)) != 0)
            return rc;
        cursor = static_cast<int>(match);
        current.Point.FinalAddressFlag = true;
        return 0;
    }
    // Houses (or every point) of the street.
    if (first >= end) {
        current.Point.FinalAddressFlag = true;
        cursor = static_cast<int>(first);
        return 0;
    }
    if (g.GroupDID[0] && options.bListDeliveryIDParent && !options.bSkipEmptyLocalities) {
        current.Point.FinalAddressFlag = true;
        cursor = static_cast<int>(first) - 1;
        return 0;
    }
    if ((rc = db.ReadPointRec(first, current)) != 0)
        return rc;
    cursor = static_cast<int>(first);
    current.Point.FinalAddressFlag = true;
    if (kind == KindAllPointsOfStreet)
        return 0;
    const PointRec p = current.Point;
    bool oneHouse = true;
    if (p.StreetNumber1 || p.LotNumber[0]) {
        for (long n = first + 1; n < end; ++n) {
            if ((rc = db.ReadPointRec(n, read)) != 0)
                return rc;
            // Points of one house follow one another.
            if (!SameHouseNumber(read.Point, p)) {
                oneHouse = false;
                break;
            }
            current.Point.FinalAddressFlag = false;
            if (!options.bListDeeperIfOnly1Found)
                break;
        }
    } else {
        oneHouse = first + 1 == end;
    }
    if (options.bListDeeperIfOnly1Found && oneHouse) {
        kind = KindAllPointsOfStreet;
        current.Point.FinalAddressFlag = true;
        return 0;
    }
    if (current.Point.ClearSecondaryInfo(!options.bListSuffixesSeparate))
        current.Point.FinalAddressFlag = false;
    RememberHouse(current.Point);
    return 0;
}

// ---------------------------------------------------------------------------
// Next steps of the locality, street and house walks

int FindPaf2List::NextGroup() {
    int rc;
    if (alternCursor && options.bListAlternateStreetNames) {
        if (alternCursor > db.AlternRecCount()) {
            alternCursor = 0;
            current.AlternStreet.Clear();
        } else {
            PafRec read;
            if ((rc = db.ReadAlternRec(alternCursor, read, false)) != 0)
                return rc;
            if (read.AlternStreet.GroupRecno == current.Group.GroupRecno && current.Group.GroupRecno) {
                ++alternCursor;
                current.AlternStreet = read.AlternStreet;
                return 0;
            }
            alternCursor = 0;
            current.AlternStreet.Clear();
        }
    }
    current.AlternStreet.Clear();
    const LocalityRec& l = current.Locality;
    while (++cursor < static_cast<int>(l.EndGroupRecno)) {
        if ((rc = db.ReadGroupRec(cursor, current)) != 0)
            return rc;
        alternCursor = static_cast<int>(current.Group.FirstAlternRecno);
        if (options.FilterPostalOnly() && current.Group.StreetName[0])
            break;
        if (options.FilterStreetsOnly() && current.Group.PostalType[0])
            continue;
        return 0;
    }
    cursor = static_cast<int>(l.EndGroupRecno);
    // A lobby's groups are followed by those of its own locality.
    if (l.LobbyName[0] && db.HaveLobbyIndex() && !options.FilterPostalOnly() && !lobbySwitched) {
        lobbySwitched = true;
        bool found = false;
        current.Group.Clear();
        if ((rc = FindCorrespondingLocality(request.Locality, found)) != 0)
            return rc;
        if (found)
            return FindFirstGroup(false);
    }
    EndOfList();
    return 0;
}

int FindPaf2List::NextHouse() {
    const long end = static_cast<long>(current.Group.EndPointRecno);
    int rc;
    while (++cursor < end) {
        if ((rc = db.ReadPointRec(cursor, current)) != 0)
            return rc;
        const PointRec p = current.Point;
        const bool separate = options.bListSuffixesSeparate;
        const bool newHouse =
            p.StreetNumber1 != house1 || p.StreetNumber2 != house2 ||
            (!p.StreetNumber1 && std::strcmp(p.LotNumber, houseLot) != 0) ||
            (separate && (std::strcmp(p.StreetNumberSuffix1, houseSuffix1) != 0 ||
                          std::strcmp(p.StreetNumberSuffix2, houseSuffix2) != 0 ||
                          std::strcmp(p.StreetNumberPrefix1, housePrefix1) != 0));
        if (!newHouse && (p.StreetNumber1 || p.LotNumber[0]) && (separate ? p.HasFlatOrLevel() : !p.PrimaryPointFlag))
            continue;
        if (newHouse)
            RememberHouse(p);
        if (current.Point.ClearSecondaryInfo(!separate))
            return 0;
        bool final = true;
        if (p.StreetNumber1 && cursor + 1 < end) {
            PafRec next;
            if ((rc = db.ReadPointRec(cursor + 1, next)) != 0)
                return rc;
            final = !SameHouseNumber(next.Point, p);
        }
        current.Point.FinalAddressFlag = final;
        return 0;
    }
    cursor = static_cast<int>(end);
    EndOfList();
    return 0;
}

int FindPaf2List::NextPoint() {
    const long end = static_cast<long>(current.Group.EndPointRecno);
    if (cursor + 1 >= end) {
        cursor = static_cast<int>(end);
        EndOfList();
        return 0;
    }
    PafRec read;
    const int rc = db.ReadPointRec(cursor + 1, read);
    if (rc)
        return rc;
    ++cursor;
    if (kind == KindPointsOfHouse && !SameHouseNumber(read.Point, request.Point)) {
        EndOfList();
        return 0;
    }
    current.Point = read.Point;
    current.Point.FinalAddressFlag = true;
    return 0;
}

int FindPaf2List::NextPointWithDetail() {
    const long end = static_cast<long>(current.Group.EndPointRecno);
    PafRec read;
    while (cursor + 1 < end) {
        const int rc = db.ReadPointRec(cursor + 1, read);
        if (rc)
            return rc;
        ++cursor;
        if (!SameHouseNumber(read.Point, request.Point))
            break;
        if (SameSecondaryInfo(read.Point, request.Point)) {
            current.Point = read.Point;
            current.Point.FinalAddressFlag = true;
            return 0;
        }
    }
    EndOfList();
    return 0;
}

bool FindPaf2List::SameHouseNumber(const PointRec& a, const PointRec& b) const {
    if (b.StreetNumber1) {
        if (a.StreetNumber1 != b.StreetNumber1 || a.StreetNumber2 != b.StreetNumber2)
            return false;
        return !options.bListSuffixesSeparate || (std::strcmp(a.StreetNumberSuffix1, b.StreetNumberSuffix1) == 0 &&
                                                  std::strcmp(a.StreetNumberSuffix2, b.StreetNumberSuffix2) == 0 &&
                                                  std::strcmp(a.StreetNumberPrefix1, b.StreetNumberPrefix1) == 0);
    }
    if (b.LotNumber[0])
        return std::strcmp(a.LotNumber, b.LotNumber) == 0;
    return a.PostalNumber == b.PostalNumber;
}

bool FindPaf2List::SameSecondaryInfo(const PointRec& p, const PointRec& r) {
    auto same = [](const char* wanted, const char* have) { return !wanted[0] || std::strcmp(wanted, have) == 0; };
    return same(r.FlatType, p.FlatType) && same(r.FlatNumber, p.FlatNumber) && same(r.Level, p.Level) &&
           same(r.LevelNumber, p.LevelNumber) && same(r.StreetNumberPrefix1, p.StreetNumberPrefix1) &&
           same(r.StreetNumberPrefix2, p.StreetNumberPrefix2) && same(r.StreetNumberSuffix1, p.StreetNumberSuffix1) &&
           same(r.StreetNumberSuffix2, p.StreetNumberSuffix2);
}

void FindPaf2List::RememberHouse(const PointRec& p) {
    house1 = p.StreetNumber1;
    house2 = p.StreetNumber2;
    CopyField(houseSuffix1, p.StreetNumberSuffix1);
    CopyField(houseSuffix2, p.StreetNumberSuffix2);
    CopyField(houseLot, p.LotNumber);
    CopyField(housePrefix1, p.StreetNumberPrefix1);
}

// ---------------------------------------------------------------------------
// Entry functions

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
