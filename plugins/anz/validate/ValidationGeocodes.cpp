// Geocodes of a validated address: looked up for the chosen candidate and,
// when it is not exact enough, for a wider area (the run of records it
// stands for, the points of its street, its street, its locality, several
// ambiguous candidates, a record drawn at random), each value tagged with the
// character that tells where it came from. Also the filters that test every
// candidate against a state or a geocode value, and the street corner that
// breaks a tie between streets.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// r uniform in [0, 1).
double Uniform() {
    return static_cast<double>(std::rand()) / 2147483648.0;
}

bool HasPointFile(const GeocodeBuffer& b) {
    return b.pValue && b.def.acPointFile[0];
}

// A list of record numbers ended by 0; empty on a failed allocation.
bool Terminated(std::vector<int>& list) {
    try {
        list.push_back(0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int LookupOne(GeocodeBuffer& b, int level, int record) {
    const int records[2] = {record, 0};
    switch (level) {
    case 0: return LookupGeographicalCodeP(b, records);
    case 1: return LookupGeographicalCodeG(b, records);
    default: return LookupGeographicalCodeL(b, records);
    }
}

// Fills the empty buffers after index after at one level from one record.
int FillAfter(std::vector<GeocodeBuffer>& buffers, int after, int level, int record, char flag, bool& anyLeft) {
    anyLeft = false;
    for (size_t i = static_cast<size_t>(after) + 1; i < buffers.size(); ++i) {
        GeocodeBuffer& b = buffers[i];
        if (!b.pValue || !b.bIsNull)
            continue;
        const char* file = level == 0 ? b.def.acPointFile : level == 1 ? b.def.acGroupFile : b.def.acLocalityFile;
        if (file[0] && record) {
            if (int rc = LookupOne(b, level, record))
                return rc;
            if (!b.bIsNull)
                b.cLevelCode = flag;
        }
        if (b.bIsNull)
            anyLeft = true;
    }
    return 0;
}

}  // namespace

int LookupGifsBasedOnRandomLocality(std::vector<GeocodeBuffer>& buffers, int after, int localityNumber, int gifFlag) {
    bool left = false;
    return FillAfter(buffers, after, 2, localityNumber, static_cast<char>(gifFlag), left);
}

int LookupGifsBasedOnRandomStreet(std::vector<GeocodeBuffer>& buffers, int after, int streetNumber, int localityNumber,
                                  int gifFlag) {
    bool left = false;
    if (int rc = FillAfter(buffers, after, 1, streetNumber, static_cast<char>(gifFlag), left))
        return rc;
    return left ? LookupGifsBasedOnRandomLocality(buffers, after, localityNumber, '7') : 0;
}

int LookupGifsBasedOnRandomPoint(std::vector<GeocodeBuffer>& buffers, int after, int pointNumber, int streetNumber,
                                 int localityNumber, int gifFlag) {
    bool left = false;
    if (int rc = FillAfter(buffers, after, 0, pointNumber, static_cast<char>(gifFlag), left))
        return rc;
    return left ? LookupGifsBasedOnRandomStreet(buffers, after, streetNumber, localityNumber, '5') : 0;
}

int LookupValidationCornerGeocodes(PafDb& db, std::vector<GeocodeBuffer>& buffers, const GroupRec& street,
                                   const GroupRec& secondStreet) {
    GeocodeBuffer* latLong = GetLatitudeLongitudeFile(buffers);
    if (!latLong)
        return 0;
    std::string latitude, longitude;
    int status = 0;
    if (int rc = GetCornerGeocodes(db, latLong, street, secondStreet, latitude, longitude, status))
        return rc;
    if (latitude.empty() || longitude.empty())
        return 0;
    if (latLong->bIsNull && latLong->pValue &&
        LatLongToBuffer(latLong->pValue, latLong->iSize, latitude.c_str(), longitude.c_str(), "3")) {
        latLong->bIsNull = false;
        latLong->cLevelCode = '9';
    }
    return LookupGifNearCorner(db, buffers, *latLong, latitude, longitude, street, secondStreet);
}

// ---------------------------------------------------------------------------
// Small helpers of the validator

bool AnzValidate::AllGeocodesNull() const {
    for (const GeocodeBuffer& b : geocodes)
        if (!b.bIsNull)
            return false;
    return true;
}

namespace {

// Up to 10 tries of a random record of a 0-terminated list of n entries (the
// 0 counted); the record that gave a value, or 0.
int DrawFromList(GeocodeBuffer& b, const std::vector<int>& list, int& rc) {
    rc = 0;
    const size_t n = list.size();
    if (n < 2)
        return 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int record = list[static_cast<size_t>(Uniform() * static_cast<double>(n - 1))];
        if ((rc = LookupOne(b, 0, record)) != 0)
            return 0;
        if (!b.bIsNull)
            return record;
    }
    return 0;
}

// Up to 10 tries of a random record of [first, end).
int DrawFromRange(GeocodeBuffer& b, long first, long end, int& rc) {
    rc = 0;
    if (end <= first)
        return 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int record = static_cast<int>(first + static_cast<long>(Uniform() * static_cast<double>(end - first)));
        if ((rc = LookupOne(b, 0, record)) != 0)
            return 0;
        if (!b.bIsNull)
            return record;
    }
    return 0;
}

// Draws a point for the first empty buffer with a point-level file and then
// looks every other empty buffer up at that point, all with the flag.
int DrawPointForAll(std::vector<GeocodeBuffer>& buffers, long first, long end, char flag, int& drawn) {
    drawn = 0;
    for (size_t i = 0; i < buffers.size(); ++i) {
        GeocodeBuffer& b = buffers[i];
        if (!b.bIsNull || !HasPointFile(b))
            continue;
        int rc = 0;
        drawn = DrawFromRange(b, first, end, rc);
        if (rc)
            return rc;
        if (!drawn)
            return 0;
        b.cLevelCode = flag;
        for (GeocodeBuffer& other : buffers) {
            if (&other == &b || !other.bIsNull || !HasPointFile(other))
                continue;
            if ((rc = LookupOne(other, 0, drawn)) != 0)
                return rc;
            if (!other.bIsNull)
                other.cLevelCode = flag;
        }
        return 0;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// A point, a street, a locality

int AnzValidate::LookupGifPoint(const PointFound& point, const TestPafRec& input, bool ownRecord, bool fromRange) {
    const GroupFound& group = groups[point.groupIndex];
    const int street = static_cast<int>(group.group.GroupRecno);
    const int locality = static_cast<int>(localities[group.localityIndex].locality.LocalityRecno);
    const int own = static_cast<int>(point.point.PointRecno);
    int rc = 0;
    for (size_t i = 0; i < geocodes.size(); ++i) {
        GeocodeBuffer& b = geocodes[i];
        if (!HasPointFile(b))
            continue;
        if (ownRecord && own && b.bIsNull && !(fromRange && b.def.iDumpLevel <= 1)) {
            if ((rc = LookupOne(b, 0, own)) != 0)
                return rc;
            if (!b.bIsNull)
                b.cLevelCode = fromRange ? '2' : '1';
        }
        if (!b.bIsNull || point.lastRecno <= own || !b.def.bNotRdNumber || b.def.iDumpLevel <= 1)
            continue;
        std::vector<int> run;
        try {
            for (int n = own; n <= point.lastRecno; ++n)
                run.push_back(n);
        } catch (const std::bad_alloc&) {
            return ERR_PAF_OUT_OF_MEMORY;
        }
        if (!Terminated(run))
            return ERR_PAF_OUT_OF_MEMORY;
        if (!randomGeocodes || !AllGeocodesNull()) {
            if ((rc = LookupGeographicalCodeP(b, run.data())) != 0)
                return rc;
            if (!b.bIsNull)
                b.cLevelCode = '2';
            continue;
        }
        int chosen = 0;
        if ((rc = LookupGifStrictUnique(b, run.data(), b.def.acPointFile)) != 0)
            return rc;
        if (!b.bIsNull) {
            b.cLevelCode = '2';
            chosen = own;
        } else {
            chosen = DrawFromList(b, run, rc);
            if (rc)
                return rc;
            if (!b.bIsNull)
                b.cLevelCode = 'c';
        }
        if (b.bIsNull)
            break;
        if (chosen)
            rc = LookupGifsBasedOnRandomPoint(geocodes, static_cast<int>(i), chosen, street, locality, b.cLevelCode);
        if (rc)
            return rc;
        break;
    }
    // The nearest numbered neighbours up and down the street.
    const unsigned long long number1 = point.point.StreetNumber1 ? point.point.StreetNumber1 : input.StreetNumber1;
    const unsigned long long number2 = point.point.StreetNumber1 ? point.point.StreetNumber2 : input.StreetNumber2;
    const RandomPointHandover handover = [&](size_t buffer, int drawn) {
        return drawn ? LookupGifsBasedOnRandomPoint(geocodes, static_cast<int>(buffer), drawn, street, locality, 'c')
                     : 0;
    };
    if ((rc = LookupGifUpAndDownPoint(geocodes, options, db, group.group, locality, number1, number2,
                                      randomGeocodes && AllGeocodesNull(), &handover)) != 0)
        return rc;
    return LookupGifGroupAndLocality(group, nullptr);
}

int AnzValidate::LookupGifGroupAndLocality(const GroupFound& group, const GroupRec* secondStreet) {
    int rc = 0;
    if (randomGeocodes && !group.IsPoi() && AllGeocodesNull() && (rc = LookupGifRandomGroup(group)) != 0)
        return rc;
    const int street = static_cast<int>(group.group.GroupRecno);
    const int second = secondStreet ? static_cast<int>(secondStreet->GroupRecno) : 0;
    for (GeocodeBuffer& b : geocodes) {
        if (!b.pValue || !b.bIsNull)
            continue;
        if (b.def.acGroupFile[0] && street) {
            const int records[3] = {street, second, 0};
            if ((rc = LookupGeographicalCodeG(b, records)) != 0)
                return rc;
        } else if (b.def.acPointFile[0] && b.def.bNotRdNumber && b.def.iDumpLevel > 5) {
            std::vector<int> all;
            try {
                for (long n = group.group.FirstPointRecno; n < static_cast<long>(group.group.EndPointRecno); ++n)
                    all.push_back(static_cast<int>(n));
                if (secondStreet)
                    for (long n = secondStreet->FirstPointRecno; n < static_cast<long>(secondStreet->EndPointRecno);
                         ++n)
                        all.push_back(static_cast<int>(n));
            } catch (const std::bad_alloc&) {
                return ERR_PAF_OUT_OF_MEMORY;
            }
            if (all.empty())
                continue;
            if (!Terminated(all))
                return ERR_PAF_OUT_OF_MEMORY;
            if ((rc = LookupGeographicalCodeP(b, all.data())) != 0)
                return rc;
        }
        if (!b.bIsNull)
            b.cLevelCode = '5';
    }
    return LookupGifLocality_(localities[group.localityIndex].locality, group.IsPoi());
}

int AnzValidate::LookupGifPointsInGroupFound(int g, bool& several) {
    several = false;
    if (AllGeocodesAssigned(geocodes, 3, true))
        return 0;
    std::vector<int> records;
    int candidates = 0;
    try {
        for (int p = 0; p < pointCount; ++p) {
            if (points[p].groupIndex != g)
                continue;
            ++candidates;
            const int own = static_cast<int>(points[p].point.PointRecno);
            for (int n = own; n <= std::max(own, points[p].lastRecno); ++n)
                if (n)
                    records.push_back(n);
        }
    } catch (const std::bad_alloc&) {
        return ERR_PAF_OUT_OF_MEMORY;
    }
    several = candidates > 1;
    if (records.empty())
        return 0;
    if (!Terminated(records))
        return ERR_PAF_OUT_OF_MEMORY;
    for (GeocodeBuffer& b : geocodes) {
        if (!b.bIsNull || !HasPointFile(b) || !b.def.bNotRdNumber || b.def.iDumpLevel <= 2)
            continue;
        if (int rc = LookupGeographicalCodeP(b, records.data()))
            return rc;
        if (!b.bIsNull)
            b.cLevelCode = several ? '3' : '2';
    }
    return 0;
}

int AnzValidate::LookupGifAmbiguousBestMatching(const uint64_t* flags) {
    std::vector<int> records, streets, places;
    try {
        for (int p = 0; p < pointCount; ++p) {
            const GroupFound& group = groups[points[p].groupIndex];
            const LocalityFound& locality = localities[group.localityIndex];
            if (flags && (points[p].flags | group.flags | locality.flags) != *flags)
                continue;
            const int own = static_cast<int>(points[p].point.PointRecno);
            for (int n = own; n <= std::max(own, points[p].lastRecno); ++n)
                if (n)
                    records.push_back(n);
            const int street = static_cast<int>(group.group.GroupRecno);
            if (street && std::find(streets.begin(), streets.end(), street) == streets.end())
                streets.push_back(street);
            const int place = static_cast<int>(locality.locality.LocalityRecno);
            if (place && std::find(places.begin(), places.end(), place) == places.end())
                places.push_back(place);
        }
    } catch (const std::bad_alloc&) {
        return ERR_PAF_OUT_OF_MEMORY;
    }
    const size_t streetCount = streets.size(), placeCount = places.size();
    if (!Terminated(records) || !Terminated(streets) || !Terminated(places))
        return ERR_PAF_OUT_OF_MEMORY;
    int rc = 0;
    int drawn = 0;
    if (randomGeocodes && records.size() > 1 && AllGeocodesNull()) {
        for (GeocodeBuffer& b : geocodes) {
            if (!HasPointFile(b))
                continue;
            drawn = DrawFromList(b, records, rc);
            if (rc)
                return rc;
            b.SetToNull();
            break;
        }
    }
    for (GeocodeBuffer& b : geocodes) {
        if (!b.pValue)
            continue;
        if (b.bIsNull && b.def.acPointFile[0] && b.def.iDumpLevel > 2 && records.size() > 1) {
            rc = streetCount == 1 ? LookupGeographicalCodeP(b, records.data())
                                  : LookupGifStrictUnique(b, records.data(), b.def.acPointFile);
            if (rc)
                return rc;
            if (!b.bIsNull) {
                b.cLevelCode = '3';
            } else if (drawn) {
                if ((rc = LookupOne(b, 0, drawn)) != 0)
                    return rc;
                if (!b.bIsNull)
                    b.cLevelCode = 'c';
            }
        }
        if (b.bIsNull && b.def.acGroupFile[0] && streetCount &&
            b.def.iDumpLevel >= (streetCount == 1 ? 6 : 7)) {
            if ((rc = LookupGifStrictUnique(b, streets.data(), b.def.acGroupFile)) != 0)
                return rc;
            if (!b.bIsNull)
                b.cLevelCode = streetCount == 1 ? '5' : '6';
        }
        if (b.bIsNull && b.def.acLocalityFile[0] && placeCount &&
            b.def.iDumpLevel >= (placeCount == 1 ? 8 : 9)) {
            if ((rc = LookupGifStrictUnique(b, places.data(), b.def.acLocalityFile)) != 0)
                return rc;
            if (!b.bIsNull)
                b.cLevelCode = placeCount == 1 ? '7' : '8';
        }
    }
    return 0;
}

int AnzValidate::LookupGifLocality_(const LocalityRec& locality, bool poi) {
    if (randomGeocodes && !poi && locality.FirstGroupRecno < locality.EndGroupRecno && AllGeocodesNull()) {
        PafRec first, last;
        int rc = db.ReadGroupRec(locality.FirstGroupRecno, first);
        if (rc == 0)
            rc = db.ReadGroupRec(static_cast<long>(locality.EndGroupRecno) - 1, last);
        if (rc)
            return rc;
        int drawn = 0;
        if ((rc = DrawPointForAll(geocodes, first.Group.FirstPointRecno, last.Group.EndPointRecno, 'e', drawn)) != 0)
            return rc;
    }
    return LookupGifLocality(geocodes, static_cast<int>(locality.LocalityRecno));
}

int AnzValidate::LookupGifLocalities_(std::vector<LocalityRec> list) {
    if (list.empty())
        return 0;
    if (randomGeocodes && AllGeocodesNull()) {
        std::vector<LocalityRec> withPoints;
        PafRec first, last;
        for (const LocalityRec& l : list) {
            if (l.FirstGroupRecno >= l.EndGroupRecno)
                continue;
            int rc = db.ReadGroupRec(l.FirstGroupRecno, first);
            if (rc == 0)
                rc = db.ReadGroupRec(static_cast<long>(l.EndGroupRecno) - 1, last);
            if (rc)
                return rc;
            if (first.Group.FirstPointRecno < last.Group.EndPointRecno)
                withPoints.push_back(l);
        }
        if (withPoints.empty())
            return 0;
        const size_t pick = static_cast<size_t>(Uniform() * static_cast<double>(withPoints.size()));
        return LookupGifLocality_(withPoints[std::min(pick, withPoints.size() - 1)], false);
    }
    std::vector<int> numbers;
    for (const LocalityRec& l : list)
        numbers.push_back(static_cast<int>(l.LocalityRecno));
    numbers.push_back(0);
    return LookupGifLocalities(geocodes, numbers.data());
}

int AnzValidate::LookupGifRandomGroup(const GroupFound& group) {
    const long first = group.group.FirstPointRecno, end = group.group.EndPointRecno;
    int drawn = 0;
    if (end - first > 1)
        if (int rc = DrawPointForAll(geocodes, first, end, 'd', drawn))
            return rc;
    if (drawn)
        return 0;
    return LookupGifLocality_(localities[group.localityIndex].locality, false);
}

int AnzValidate::LookupGifRandomGroups() {
    uint64_t lowest = PEN_NO_MATCH;
    int chosen = -1;
    for (int g = 0; g < groupCount; ++g) {
        const uint64_t w = groups[g].flags | localities[groups[g].localityIndex].flags;
        if (w < lowest) {
            lowest = w;
            chosen = g;
        }
    }
    return chosen < 0 ? 0 : LookupGifRandomGroup(groups[chosen]);
}

int AnzValidate::BestLocalitiesGeocodeDump(const TestPafRec& input) {
    if (geocodes.empty() || localityCount == 0)
        return 0;
    uint64_t lowest = PEN_NO_MATCH;
    for (int l = 0; l < localityCount; ++l)
        lowest = std::min(lowest, localities[l].flags);
    std::vector<LocalityRec> collected;
    bool differ = false;
    for (int l = 0; l < localityCount; ++l) {
        if (localities[l].flags != lowest || IsRejected(lowest))
            continue;
        const LocalityRec& r = localities[l].locality;
        if (!collected.empty() && (std::strcmp(r.State, collected[0].State) != 0 ||
                                   std::strcmp(r.LocalityName, collected[0].LocalityName) != 0))
            differ = true;
        collected.push_back(r);
    }
    if (!collected.empty() && (!differ || (randomGeocodes && AllGeocodesNull()))) {
        if ((lowest & PEN_SYNONYM_LOCALITY) && (lowest & PEN_STATE_BITS) && (lowest & PEN_POSTCODE_BITS))
            return 0;
        return LookupGifLocalities_(collected);
    }
    TstIndexFile& index = db.LocalityIndex();
    if (!input.LocalityName[0] || !index.IsLoaded() || (!input.State[0] && !input.Postcode))
        return 0;
    const std::string city = std::string(input.LocalityName) + " CITY";
    int hits[21];
    const int n = index.NearSearch(city.c_str(), hits, 20, AmasCompliant(), 1, false, nullptr);
    std::vector<LocalityRec> cities;
    PafRec record;
    for (int i = 0; i < n && hits[i]; ++i) {
        int rc = hits[i] < 0 ? db.ReadSynonymRec(-static_cast<long>(hits[i]), record, true)
                             : db.ReadLocalityRec(hits[i], record);
        if (rc)
            return rc;
        if (record.Locality.Postcode == input.Postcode || std::strcmp(record.Locality.State, input.State) == 0)
            cities.push_back(record.Locality);
    }
    return LookupGifLocalities_(cities);
}

// ---------------------------------------------------------------------------
// Filters

int AnzValidate::LookupGifLocality1(int index, GeocodeBuffer& buffer) {
    if (!buffer.pValue || !buffer.bIsNull || !buffer.def.acLocalityFile[0] || index < 0 || index >= localityCount)
        return 0;
    return LookupOne(buffer, 2, static_cast<int>(localities[index].locality.LocalityRecno));
}

int AnzValidate::LookupGifGroup1(int index, GeocodeBuffer& buffer) {
    if (!buffer.pValue || index < 0 || index >= groupCount)
        return 0;
    if (buffer.bIsNull && buffer.def.acGroupFile[0])
        if (int rc = LookupOne(buffer, 1, static_cast<int>(groups[index].group.GroupRecno)))
            return rc;
    return LookupGifLocality1(groups[index].localityIndex, buffer);
}

int AnzValidate::LookupGifPoint1(int index, GeocodeBuffer& buffer) {
    if (!buffer.pValue || index < 0 || index >= pointCount)
        return 0;
    const PointFound& p = points[index];
    const int own = static_cast<int>(p.point.PointRecno);
    if (buffer.def.acPointFile[0] && own) {
        int rc = LookupOne(buffer, 0, own);
        if (rc)
            return rc;
        if (buffer.bIsNull && p.lastRecno > own && buffer.def.bNotRdNumber && buffer.def.iDumpLevel > 1) {
            std::vector<int> run;
            try {
                for (int n = own; n <= p.lastRecno; ++n)
                    run.push_back(n);
                run.push_back(0);
            } catch (const std::bad_alloc&) {
                return ERR_PAF_OUT_OF_MEMORY;
            }
            if ((rc = LookupGeographicalCodeP(buffer, run.data())) != 0)
                return rc;
        }
    }
    return LookupGifGroup1(p.groupIndex, buffer);
}

int AnzValidate::TestFilter(int index, char level, const LocalityFound& locality, bool& filtered) {
    filtered = false;
    if (!options.sGeographicalCodesFilter.empty()) {
        const int i = options.GifFilterIndex2();
        const std::string wanted = options.GifFilterValue();
        if (i >= 0 && static_cast<size_t>(i) < geocodes.size() && geocodes[static_cast<size_t>(i)].pValue) {
            GeocodeBuffer& b = geocodes[static_cast<size_t>(i)];
            const std::string kept(b.pValue);
            const bool keptNull = b.bIsNull;
            const char keptCode = b.cLevelCode;
            b.bIsNull = true;
            int rc = 0;
            switch (level) {
            case 'P': rc = LookupGifPoint1(index, b); break;
            case 'G': rc = LookupGifGroup1(index, b); break;
            case 'L': rc = LookupGifLocality1(index, b); break;
            default: return 0;
            }
            const std::string found = b.bIsNull ? "" : b.pValue;
            std::strcpy(b.pValue, kept.c_str());
            b.bIsNull = keptNull;
            b.cLevelCode = keptCode;
            if (rc)
                return rc;
            if (strcasecmp(wanted.c_str(), found.c_str()) != 0) {
                filtered = true;
                return 0;
            }
        }
    }
    if (!options.sStateFilter.empty() && locality.locality.State[0] &&
        options.sStateFilter != locality.locality.State)
        filtered = true;
    return 0;
}

int AnzValidate::LookForStreetIntersection(const TestPafRec& input, const std::vector<int>& tied, int& chosen) {
    const char* secondName = validation::SecondStreetName(input);
    GeocodeBuffer* latLong = GetLatitudeLongitudeFile(geocodes);
    if (geocodes.empty() || !secondName[0] || !db.StreetIntersections().IsOpen() || !latLong)
        return 0;
    int bestScore = 0, best = -1;
    GroupRec bestSecond;
    PafRec read;
    for (int t : tied) {
        std::vector<int> crossings;
        if (int rc = GetStreetIntersections(db, static_cast<int>(groups[t].group.GroupRecno), crossings))
            return rc;
        for (int crossing : crossings) {
            if (int rc = db.ReadGroupRec(crossing, read))
                return rc;
            bool exact = false;
            if (!validation::Nearly(read.Group.StreetName, secondName, exact))
                continue;
            int score = exact ? 3 : 0;
            if (std::strcmp(validation::SecondStreetType(input), read.Group.StreetType) == 0)
                score += 2;
            if (!read.Group.StreetSuffix[0])
                score += 1;
            if (score > bestScore) {
                bestScore = score;
                best = t;
                bestSecond = read.Group;
            }
        }
    }
    if (best < 0)
        return 0;
    std::string latitude, longitude;
    if (int rc = GetStreetIntersection(db, static_cast<int>(groups[best].group.GroupRecno),
                                       static_cast<int>(bestSecond.GroupRecno), latitude, longitude))
        return rc;
    if (latitude.empty() || longitude.empty())
        return 0;
    groups[best].secondStreet = bestSecond;
    chosen = best;
    if (latLong->bIsNull && latLong->pValue &&
        LatLongToBuffer(latLong->pValue, latLong->iSize, latitude.c_str(), longitude.c_str(), "3")) {
        latLong->bIsNull = false;
        latLong->cLevelCode = 'a';
    }
    return LookupGifNearCorner(db, geocodes, *latLong, latitude, longitude, groups[best].group, bestSecond);
}
