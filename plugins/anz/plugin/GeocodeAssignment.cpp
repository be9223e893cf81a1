// Geocode assignment of results: the look-ups of Geocodes.cpp applied level
// by level, with the fall-backs to other points of the house, neighbouring
// houses, street corners and points of interest.

#include "plugins/anz/plugin/GeocodeAssignment.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "common/strings/StringTemplates.h"
#include "datafiles/Db3File.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Fills a set of geocode buffers for one address record, starting with the record's own point and
// falling back to less exact sources. LookupGeocodes drives the order: own point, other points of
// the house, neighbouring houses, street corner, point of interest, then street group and
// locality. The steps share the buffers: bIsNull marks one still open, and cLevelCode tells the
// caller which step shown here filled it. Because a filled buffer is passed over by the later
// fall-backs here, the order of the steps decides which value wins. The look-ups return 0 on
// success, also when they find no value, and a non-zero code ends the run at once.
bool HasPointFile(const GeocodeBuffer& b) {
    return b.def.acPointFile[0] != 0;
}

// A buffer that may still take a value from other points at that dump level.
bool OpenForPoints(const GeocodeBuffer& b, int above) {
    // The comparison is strict: with above = 3 a buffer needs a dump level of at least 4.
    // LookupSameHouseGeocodes asks with 1 and LookupGifUpAndDownPoint with 3, so neighbouring
    // houses need a higher level than points of the same house.
    return b.bIsNull && b.pValue && HasPointFile(b) && b.def.bNotRdNumber && b.def.iDumpLevel > above;
}

// Keeps only the first count TAB-separated pieces of a value (a value made
// for three fields written into a buffer of fewer).
void KeepFields(GeocodeBuffer& b) {
    // A field count of zero or less is treated as one, so the first piece is always kept. With a
    // count of 2, "-33.8\t151.2\t2" is cut at its second TAB and becomes "-33.8\t151.2"; with a
    // count of 3 the two TABs do not use up the count and the value stays whole.
    int fields = std::max(b.def.iFieldCount, 1);
    for (char* c = b.pValue; *c; ++c)
        if (*c == '\t' && --fields == 0) {
            *c = 0;
            return;
        }
}

// Looks up one buffer from a list of point records. The list handed on ends with a 0, which is
// appended to a copy so that the caller's vector can be used again for the next buffer.
int LookupPoints(GeocodeBuffer& b, const std::vector<int>& points) {
    std::vector<int> list(points);
    list.push_back(0);
    return LookupGeographicalCodeP(b, list.data());
}

// House numbers are stored unsigned; they are made signed here so that the difference of two
// numbers can go below zero instead of wrapping round to a huge value. The tests for d <= 0 in the
// neighbour search rely on this.
long long Number(unsigned long long n) {
    return static_cast<long long>(n);
}

// The higher house number of a point.
long long High(const PointRec& p) {
    // A zero StreetNumber2 means the point has a single number, so 10-14 gives 14 and plain 10
    // gives 10.
    return Number(p.StreetNumber2 ? p.StreetNumber2 : p.StreetNumber1);
}

// Used on gaps between house numbers: an even gap means both have the same parity and so count as
// the same side of the street.
bool IsEven(long long n) {
    return n % 2 == 0;
}

}  // namespace

int LookupGeocodes(std::vector<GeocodeBuffer>& buffers, const FindPafOptions& options, const PafRec& record,
                   PafDb& db) {
    if (buffers.empty())
        return 0;
    // Clearing the whole set first matters, because the steps below read bIsNull to see what is
    // still missing; a value left from an earlier record would block them.
    for (GeocodeBuffer& b : buffers)
        b.SetToNull();
    int rc;
    if (const int point = static_cast<int>(record.Point.PointRecno)) {
        // The look-up takes a list ended by 0, here with the record's own point as its single
        // entry.
        const int list[2] = {point, 0};
        for (GeocodeBuffer& b : buffers) {
            if ((rc = LookupGeographicalCodeP(b, list)) != 0)
                return rc;
            if (!b.bIsNull)
                b.cLevelCode = '1';
        }
        // Other points are tried only with this option on, and only for a record that has a point.
        // The same house comes before the neighbours, so a value from another flat is preferred to
        // one from next door.
        if (options.bTavroCodeDump) {
            if ((rc = LookupSameHouseGeocodes(buffers, db, record)) != 0)
                return rc;
            if ((rc = LookupGifUpAndDownPoint(buffers, options, db, record.Group,
                                              static_cast<int>(record.Locality.LocalityRecno),
                                              record.Point.StreetNumber1, record.Point.StreetNumber2, false)) != 0)
                return rc;
        }
    }
    if (record.IntersectingGroup.GroupRecno && record.Group.GroupRecno &&
        (rc = LookupCornerGeocodes(db, buffers, record.Group, record.IntersectingGroup)) != 0)
        return rc;
    if (record.Group.PoiRecno &&
        (rc = LookupPoiGeocodes(db, buffers, options, record.Group.PoiFileNumber, record.Group.PoiRecno)) != 0)
        return rc;
    if (const int group = static_cast<int>(record.Group.GroupRecno)) {
        // With an intersecting street both groups go into one zero-ended list, so the look-up sees
        // the two streets together and not just the first.
        if (record.IntersectingGroup.GroupRecno) {
            const int groups[3] = {group, static_cast<int>(record.IntersectingGroup.GroupRecno), 0};
            rc = LookupGifGroups(buffers, groups);
        } else {
            rc = LookupGifGroup(buffers, group);
        }
        if (rc)
            return rc;
    }
    if (record.Locality.LocalityRecno &&
        (rc = LookupGifLocality(buffers, static_cast<int>(record.Locality.LocalityRecno))) != 0)
        return rc;
    return 0;
}

// Takes values from the other points with the same street number, such as further flats of the
// house. It walks outwards from the record's own point in both directions and stops at the first
// different number, so it relies on the points of a house being adjacent in the group. With own
// point 12 and points 11 to 14 at the same number, the list is 11, 12, 13, 14.
int LookupSameHouseGeocodes(std::vector<GeocodeBuffer>& buffers, PafDb& db, const PafRec& record) {
    const bool any = std::any_of(buffers.begin(), buffers.end(), [](const GeocodeBuffer& b) { return OpenForPoints(b, 1); });
    // Without a street number there is no house to compare, and unnumbered neighbours must not be
    // taken for the same one.
    if (!any || !record.Point.StreetNumber1)
        return 0;
    const long own = static_cast<long>(record.Point.PointRecno);
    long low = own, high = own;
    PafRec read;
    int rc;
    // EndPointRecno is exclusive: it is the record after the last point of the group.
    // FirstPointRecno in the walk below is inclusive.
    for (long n = own + 1; n < static_cast<long>(record.Group.EndPointRecno); ++n) {
        if ((rc = db.ReadPointRec(n, read)) != 0)
            return rc;
        if (!SameStreetNumber(read.Point, record.Point))
            break;
        high = n;
    }
    for (long n = own - 1; n >= static_cast<long>(record.Group.FirstPointRecno) && n > 0; --n) {
        if ((rc = db.ReadPointRec(n, read)) != 0)
            return rc;
        if (!SameStreetNumber(read.Point, record.Point))
            break;
        low = n;
    }
    // The own point is the only one of its house, and LookupGeocodes has already tried it.
    if (low == own && high == own)
        return 0;
    std::vector<int> points;
    try {
        for (long n = low; n <= high; ++n)
            points.push_back(static_cast<int>(n));
    } catch (const std::bad_alloc&) {
        return ERR_PAF_OUT_OF_MEMORY;
    }
    for (GeocodeBuffer& b : buffers) {
        if (!b.bIsNull || !b.def.bNotRdNumber || b.def.iDumpLevel <= 1)
            continue;
        if ((rc = LookupPoints(b, points)) != 0)
            return rc;
        if (!b.bIsNull)
            b.cLevelCode = '2';
    }
    return 0;
}

// Looks for a value at the nearest houses on the same side of the street, within
// iGifHouseNumberRange numbers. A first pass over the group finds where to start below and above;
// then each open buffer searches outwards on its own, since a neighbour may have a value for one
// buffer and not for another. In random mode the first eligible buffer alone is handled.
int LookupGifUpAndDownPoint(std::vector<GeocodeBuffer>& buffers, const FindPafOptions& options, PafDb& db,
                            const GroupRec& street, int locality, unsigned long long number1,
                            unsigned long long number2, bool random, const RandomPointHandover* handover) {
    const long long range = options.iGifHouseNumberRange;
    // Gaps are measured from the near edge of a number range. For house 10-14, number 16 is 2
    // above (16 - 14) and number 8 is 2 below (10 - 8); a house 6-7 is 3 below and is left out as
    // odd.
    const long long base = Number(number1), top = Number(number2 ? number2 : number1);
    if (range <= 0 || number1 == 0)
        return 0;
    if (!std::any_of(buffers.begin(), buffers.end(), [](const GeocodeBuffer& b) { return OpenForPoints(b, 3); }))
        return 0;
    const long first = static_cast<long>(street.FirstPointRecno), end = static_cast<long>(street.EndPointRecno);

    // The nearest candidates on the same side: the last below, the first above.
    long down = 0, up = 0;
    PafRec read;
    int rc;
    for (long n = first; n < end && n > 0; ++n) {
        if ((rc = db.ReadPointRec(n, read)) != 0)
            return rc;
        const PointRec& p = read.Point;
        if (!p.StreetNumber1)
            continue;
        // Each nearer match overwrites down, so the last one below is kept, while the first match
        // above ends the scan. Both this and the break on d > range depend on the points being in
        // ascending order of house number.
        if (High(p) < base) {
            if (base - High(p) <= range && IsEven(base - High(p)))
                down = n;
        } else if (Number(p.StreetNumber1) > top) {
            const long long d = Number(p.StreetNumber1) - top;
            if (d > range)
                break;
            if (IsEven(d)) {
                up = n;
                break;
            }
        }
    }
    if (!down && !up)
        return 0;

    for (size_t i = 0; i < buffers.size(); ++i) {
        GeocodeBuffer& b = buffers[i];
        if (!(b.bIsNull && b.pValue && HasPointFile(b) && (random || (b.def.bNotRdNumber && b.def.iDumpLevel > 3))))
            continue;
        // The gaps belong to the points found for this buffer, not to the starting candidates,
        // because the search moves on past points that have no value.
        long upFound = 0, downFound = 0;
        long long upGap = 0, downGap = 0;
        for (long n = up; up && n < end; ++n) {
            if ((rc = db.ReadPointRec(n, read)) != 0)
                return rc;
            if (!read.Point.StreetNumber1)
                continue;
            const long long d = Number(read.Point.StreetNumber1) - top;
            if (d > range)
                break;
            if (d <= 0 || !IsEven(d))
                continue;
            // Points are probed one at a time to learn which has a value. The downward probe may
            // start with the upper neighbour's value still in the buffer, so bIsNull must reflect
            // the latest look-up and not an earlier one.
            if ((rc = LookupPoints(b, {static_cast<int>(n)})) != 0)
                return rc;
            if (!b.bIsNull) {
                upFound = n;
                upGap = d;
                break;
            }
        }
        for (long n = down; down && n >= first && n > 0; --n) {
            if ((rc = db.ReadPointRec(n, read)) != 0)
                return rc;
            if (!read.Point.StreetNumber1)
                break;
            const long long hi = High(read.Point);
            if (hi >= base)
                continue;
            if (base - hi > range)
                break;  // lower points lie further away still
            if (!IsEven(base - hi))
                continue;
            if ((rc = LookupPoints(b, {static_cast<int>(n)})) != 0)
                return rc;
            if (!b.bIsNull) {
                downFound = n;
                downGap = base - hi;
                break;
            }
        }
        // A random pick needs a single point, so when both sides have one, one side is dropped by
        // chance.
        if (random && upFound && downFound) {
            if (std::rand() <= 1073741822)
                downFound = 0;
            else
                upFound = 0;
        }
        std::vector<int> used;
        if (downFound)
            used.push_back(static_cast<int>(downFound));
        if (upFound)
            used.push_back(static_cast<int>(upFound));
        if (used.empty()) {
            b.SetToNull();
        } else if ((rc = LookupPoints(b, used)) != 0) {
            return rc;
        }
        if (!b.bIsNull) {
            b.cLevelCode = '4';
            // The larger gap is reported: with neighbours 2 below and 4 above, iNumber is 4.
            b.iNumber = static_cast<int>(std::max(downFound ? downGap : 0, upFound ? upGap : 0));
        }
        if (random) {
            if (!b.bIsNull)
                b.cLevelCode = 'c';
            (void)locality;
            // The handover gets the index of the buffer and the chosen point, or 0 when no point
            // was found, and its result becomes the return value. Leaving here is what limits
            // random mode to one buffer.
            return handover && *handover ? (*handover)(i, used.empty() ? 0 : used.front()) : 0;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Corners

int GetStreetIntersection(PafDb& db, int street1, int street2, std::string& latitude, std::string& longitude) {
    latitude.clear();
    longitude.clear();
    Db3File& file = db.StreetIntersections();
    // A table that is not open is not an error: the result is 0 with both strings empty, so
    // callers have to test the strings and not just the return code.
    if (!file.IsOpen())
        return 0;
    Db3RecordHolder rec;
    long low = 1, high = static_cast<long>(file.RecordCount());
    // Binary search over records numbered from 1, which needs the table sorted by field 1 and then
    // field 2. The pair is compared in the order given. With rows (5,9), (5,12), (7,5), a search
    // for (7,5) first reads row 2, finds 5 < 7 and goes on to row 3.
    while (low <= high) {
        const long middle = low + (high - low) / 2;
        const int rc = file.ReadRecord(static_cast<int>(middle), rec);
        if (rc)
            return rc;
        const long a = std::atol(rec[1]), b = std::atol(rec[2]);
        if (a == street1 && b == street2) {
            latitude = rec[3];
            longitude = rec[4];
            return 0;
        }
        if (a < street1 || (a == street1 && b < street2))
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

// Collects the streets listed against a street in the intersection table. The binary search may
// land anywhere in the street's run of rows, so the code steps back to the first row and then
// reads forward. If rows 2 to 4 of five belong to the street, the search hits row 3, from goes
// back to 2, and rows 2, 3 and 4 are collected.
int GetStreetIntersections(PafDb& db, int street, std::vector<int>& crossings) {
    crossings.clear();
    Db3File& file = db.StreetIntersections();
    if (!file.IsOpen())
        return 0;
    Db3RecordHolder rec;
    const long count = static_cast<long>(file.RecordCount());
    long low = 1, high = count, found = 0;
    int rc;
    while (low <= high && !found) {
        const long middle = low + (high - low) / 2;
        if ((rc = file.ReadRecord(static_cast<int>(middle), rec)) != 0)
            return rc;
        const long a = std::atol(rec[1]);
        if (a == street)
            found = middle;
        else if (a < street)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (!found)
        return 0;
    long from = found;
    while (from > 1) {
        if ((rc = file.ReadRecord(static_cast<int>(from - 1), rec)) != 0)
            return rc;
        if (std::atol(rec[1]) != street)
            break;
        --from;
    }
    for (long n = from; n <= count; ++n) {
        if ((rc = file.ReadRecord(static_cast<int>(n), rec)) != 0)
            return rc;
        if (std::atol(rec[1]) != street)
            break;
        crossings.push_back(std::atoi(rec[2]));
    }
    return 0;
}

int LookupCornerGeocodes(PafDb& db, std::vector<GeocodeBuffer>& buffers, const GroupRec& street1,
                         const GroupRec& street2) {
    GeocodeBuffer* latLong = GetLatitudeLongitudeFile(buffers);
    // A missing or already filled latitude and longitude buffer ends the whole corner step,
    // including the search for points near the corner.
    if (!latLong || !latLong->bIsNull || !latLong->pValue)
        return 0;
    std::string latitude, longitude;
    const int rc = GetStreetIntersection(db, static_cast<int>(street1.GroupRecno), static_cast<int>(street2.GroupRecno),
                                         latitude, longitude);
    if (rc)
        return rc;
    if (latitude.empty() || longitude.empty())
        return 0;
    if (LatLongToBuffer(latLong->pValue, latLong->iSize, latitude.c_str(), longitude.c_str(), "3")) {
        // The value is written with three pieces, so it is cut down when the buffer is defined for
        // fewer.
        KeepFields(*latLong);
        latLong->bIsNull = false;
        latLong->cLevelCode = 'a';
    }
    return LookupGifNearCorner(db, buffers, *latLong, latitude, longitude, street1, street2);
}

// Fills further buffers from points close to the corner. The reverse look-up on the coordinates
// may return points of any street, so only those inside the point range of one of the two streets
// are kept.
int LookupGifNearCorner(PafDb& db, std::vector<GeocodeBuffer>& buffers, GeocodeBuffer& latLong,
                        const std::string& latitude, const std::string& longitude, const GroupRec& street1,
                        const GroupRec& street2) {
    // Spares the reverse look-up when no buffer could use it. The least level of 5 matches the
    // loop below, which skips levels up to 4.
    if (AllGeocodesAssigned(buffers, 5, true))
        return 0;
    int handle = 0;
    const std::string query = latitude + "," + longitude + ",50";
    int rc = VarleyReverseLookupBegin(latLong.def.acPointFile, "Latitude+Longitude", query.c_str(), &handle);
    if (rc)
        return rc;
    auto within = [](const GroupRec& s, int record) {
        return record >= static_cast<int>(s.FirstPointRecno) && record < static_cast<int>(s.EndPointRecno);
    };
    std::vector<int> kept;
    // Ends on an error or on record 0, which marks the end of the results. Both ways lead through
    // VarleyReverseLookupEnd before rc is examined, so the handle is released on failure too.
    for (;;) {
        int record = 0, kind = 0;
        if ((rc = VarleyReverseLookupGetNext(handle, &record, &kind)) != 0)
            break;
        if (record == 0)
            break;
        if ((kind & 0xF) == 3 && (within(street1, record) || within(street2, record)))
            kept.push_back(record);
    }
    VarleyReverseLookupEnd(handle);
    if (rc)
        return rc;
    if (kept.empty())
        return 0;
    for (GeocodeBuffer& b : buffers) {
        if (&b == &latLong || !b.bIsNull || !b.pValue || !HasPointFile(b) || b.def.iDumpLevel <= 4)
            continue;
        if ((rc = LookupPoints(b, kept)) != 0)
            return rc;
        if (!b.bIsNull)
            b.cLevelCode = '9';
    }
    return 0;
}

// Calculates a corner from the points of both streets instead of reading it from the intersection
// table. A return of 0 does not mean that a corner was found: the coordinates are then empty and
// status carries the code of the calculation, or 4 when there is no latitude and longitude buffer.
int GetCornerGeocodes(PafDb& db, GeocodeBuffer* latLong, const GroupRec& street1, const GroupRec& street2,
                      std::string& latitude, std::string& longitude, int& status) {
    latitude.clear();
    longitude.clear();
    status = 0;
    if (!latLong) {
        status = 4;
        return 0;
    }
    std::vector<int> lists[4];  // odd and even points of each street
    const GroupRec* streets[2] = {&street1, &street2};
    PafRec read;
    int rc;
    try {
        for (int s = 0; s < 2; ++s) {
            for (long n = static_cast<long>(streets[s]->FirstPointRecno);
                 n < static_cast<long>(streets[s]->EndPointRecno) && n > 0; ++n) {
                if ((rc = db.ReadPointRec(n, read)) != 0)
                    return rc;
                // The index puts the first street in lists 0 (odd) and 1 (even) and the second in
                // 2 and 3; number 14 in the second street goes to 2 * 1 + 1 = 3. Unnumbered points
                // have no side and are left out.
                if (read.Point.StreetNumber1)
                    lists[2 * s + (read.Point.StreetNumber1 % 2 == 0 ? 1 : 0)].push_back(static_cast<int>(n));
            }
        }
        // Every list gets its closing 0, also an empty one, so data() never points to a list
        // without an end.
        for (std::vector<int>& list : lists)
            list.push_back(0);
    } catch (const std::bad_alloc&) {
        return ERR_PAF_OUT_OF_MEMORY;
    }
    char answer[256] = "";
    if ((rc = VarleyCalculateStreetIntersection(latLong->def.acPointFile, lists[0].data(), lists[1].data(),
                                                lists[2].data(), lists[3].data(), answer, sizeof(answer))) != 0)
        return rc;
    answer[sizeof(answer) - 1] = 0;
    std::vector<std::string> pieces = SplitNoTrim(std::string(answer), '\t');
    for (std::string& p : pieces)
        p = Trim(p);
    // The answer is TAB-separated: "0" followed by latitude and longitude on success, otherwise a
    // code in the first piece.
    if (pieces.size() >= 3 && pieces[0] == "0") {
        latitude = pieces[1];
        longitude = pieces[2];
    } else if (!pieces.empty()) {
        status = std::atoi(pieces[0].c_str());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Points of interest

int LookupPoiGeocodes(PafDb& db, std::vector<GeocodeBuffer>& buffers, const FindPafOptions& options,
                      unsigned fileIndex, unsigned record) {
    // The file number is an index into the option's list of names, so a record made with a longer
    // list yields no value instead of reading past the end.
    if (fileIndex >= options.vPointsOfInterest.size())
        return 0;
    const std::string& name = options.vPointsOfInterest[fileIndex];
    PoiFileInfo poi;
    std::string error;
    int rc = db.GetPoiFile(name.c_str(), poi, error);
    if (rc)
        return rc;
    Db3RecordHolder rec;
    if ((rc = poi.database->ReadRecord(static_cast<int>(record), rec)) != 0)
        return rc;
    GeocodeBuffer* latLong = GetLatitudeLongitudeFile(buffers);
    if (latLong && latLong->bIsNull && latLong->pValue && poi.LatitudeField) {
        const std::string text = std::string(rec[poi.LatitudeField]) + "\t" + rec[poi.LongitudeField] + "\t2";
        // Strictly less, because the copy includes the closing zero byte: a text of 19 characters
        // needs a buffer of 20. A longer text leaves the buffer open and is not cut.
        if (text.size() < static_cast<size_t>(latLong->iSize)) {
            std::memcpy(latLong->pValue, text.c_str(), text.size() + 1);
            KeepFields(*latLong);
            latLong->bIsNull = false;
            latLong->cLevelCode = 'b';
        }
    }
    for (GeocodeBuffer& b : buffers) {
        if (!b.pValue || !b.bIsNull)
            continue;
        int field = 0;
        if (b.def.acPoiFile[0] && name == b.def.acGif) {
            field = b.def.iPoiField;
        } else {
            // The two vectors run in parallel, as CheckForCorrespondingPoiFields fills them; if a
            // name occurs more than once, its last entry wins.
            for (size_t k = 0; k < b.def.vPoiSets.size() && k < b.def.vPoiFieldNumbers.size(); ++k)
                if (b.def.vPoiSets[k] == name)
                    field = b.def.vPoiFieldNumbers[k];
        }
        if (!field)
            continue;
        CopyAndTerminate(b.pValue, rec[field], static_cast<size_t>(b.iSize - 1));
        // An empty field leaves the buffer marked as null, so that a later step may still fill it.
        if (b.pValue[0]) {
            b.bIsNull = false;
            b.cLevelCode = 'b';
        }
    }
    return 0;
}

// Links geocode definitions to fields of the point of interest files by reading lines of the form
// "CorrespondingGifField/<field>=<geocode>" from each file's metadata. LookupPoiGeocodes uses the
// result, so this has to run before it for such links to take effect. Old links are cleared first,
// so a repeated call does not add duplicates.
void CheckForCorrespondingPoiFields(PafDb& db, std::vector<GeocodeDef>& definitions,
                                    const std::vector<std::string>& poiNames) {
    if (definitions.empty())
        return;
    for (GeocodeDef& d : definitions) {
        d.vPoiSets.clear();
        d.vPoiFieldNumbers.clear();
    }
    static const char kPrefix[] = "CorrespondingGifField/";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    for (const std::string& name : poiNames) {
        PoiFileInfo poi;
        std::string error;
        // There is no return code here, so a file that cannot be opened is passed over and the
        // others are still linked.
        if (db.GetPoiFile(name.c_str(), poi, error) != 0)
            continue;
        for (const std::string& line : poi.database->MetaData()) {
            if (line.size() <= prefixLength || strncasecmp(line.c_str(), kPrefix, prefixLength) != 0)
                continue;
            const size_t equals = line.find('=', prefixLength);
            if (equals == std::string::npos)
                continue;
            const std::string poiField = line.substr(prefixLength, equals - prefixLength);
            const std::string gif = line.substr(equals + 1);
            const int field = static_cast<int>(poi.database->FieldIndex(poiField.c_str()));
            // Index 0 stands for a field that was not found, which is also why LookupPoiGeocodes
            // can use 0 for "no field".
            if (!field)
                continue;
            for (GeocodeDef& d : definitions)
                if (strcasecmp(d.AsString().c_str(), gif.c_str()) == 0) {
                    d.vPoiSets.push_back(name);
                    d.vPoiFieldNumbers.push_back(field);
                }
        }
    }
}

// Tells whether any buffer is still worth a look-up at the given dump level or above. Buffers
// without a value pointer or a suitable file do not count as missing, since they could not be
// filled anyway; an empty set therefore gives true. With pointOnly, just a point file counts as
// suitable.
bool AllGeocodesAssigned(const std::vector<GeocodeBuffer>& buffers, int least, bool pointOnly) {
    for (const GeocodeBuffer& b : buffers) {
        const GeocodeDef& d = b.def;
        const bool file = d.acPointFile[0] || (!pointOnly && (d.acGroupFile[0] || d.acLocalityFile[0] || d.acPoiFile[0]));
        if (b.bIsNull && b.pValue && file && d.bNotRdNumber && d.iDumpLevel >= least)
            return false;
    }
    return true;
}
