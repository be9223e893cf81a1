// The walk of the address-list engine by geocode values: points of interest
// and addresses near a latitude and longitude, nearest first, or carrying the
// value of a geocode field, through the points-of-interest files of the
// reference set and the reverse look-ups of the geocode-file library.

#include "plugins/anz/plugin/FindPaf2List.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/LatLongSearcher.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "common/ByteOrder.h"
#include "common/strings/StringTemplates.h"
#include "common/text/TextUtil.h"
#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The number text cut to n decimals (no rounding).
std::string TruncateDecimals(const std::string& text, int n) {
    // Cuts rather than rounds: "-33.8678" with n = 2 has its dot at index 3, so the first 6
    // characters remain, "-33.86". Text without a dot, or with fewer decimals, comes back whole
    // and isn't padded with zeros.
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
        return text;
    return text.substr(0, std::min(text.size(), dot + 1 + static_cast<size_t>(n)));
}

// Past this many grid cells a walk around the position is slower than
// reading the whole file.
constexpr double kMostGridCells = 1000000.0;

// Estimates how many index cells cover a square of twice the range. With 2 decimals a cell is
// 1.1132 km high, so a range of 5 km gives across = 10 / 1.1132 + 1, about 9.98. At latitude -60
// the cosine is 0.5, which doubles the count eastward, for about 199 cells.
double GridCells(double latitude, double rangeKm, int decimals) {
    const double cell = std::pow(10.0, -decimals) * 111.32;  // kilometres per cell of latitude
    const double across = 2.0 * rangeKm / cell + 1.0;
    // Cells narrow towards the poles with the cosine of the latitude. The floor of 0.01 keeps the
    // division below from blowing up there.
    const double shrink = std::max(std::cos(latitude * M_PI / 180.0), 0.01);
    return across * (across / shrink);
}

}  // namespace

// A handle of 0 means that no look-up is open. Resetting it makes a second call harmless and tells
// NextByGeocode that there is nothing left to read from it.
void FindPaf2List::EndReverseLookup() {
    if (reverseHandle) {
        VarleyReverseLookupEnd(reverseHandle);
        reverseHandle = 0;
    }
}

// Prepares the list without returning a record: the candidates wait in nearResults and, where
// addresses are wanted, in the open look-up behind reverseHandle, and NextByGeocode draws on both.
// A return of 0 doesn't mean that something was found.
int FindPaf2List::BeginListByGeocode(std::string& detail) {
    if (geocodes.empty())
        return 0;
    struct Entry {
        size_t buffer;
        bool poi;
        std::string source;
        std::string field;
    };
    // Request values carry no names, only positions, so the layout lists the fields of all
    // geocodes in order. If the first geocode has two fields and the second has one, GifValues[2]
    // belongs to the second.
    std::vector<Entry> layout;
    for (size_t i = 0; i < geocodes.size(); ++i) {
        const GeocodeDef& d = geocodes[i].def;
        const std::vector<std::string> names = SplitNoTrim(d.sField, '+');
        const bool poi = d.acPoiFile[0] != 0;
        // Runs to iFieldCount even when fewer names are given; the missing ones become empty, so
        // later fields keep their positions.
        for (int f = 0; f < d.iFieldCount; ++f)
            layout.push_back({i, poi, poi ? d.acGif : d.acPointFile,
                              static_cast<size_t>(f) < names.size() ? names[static_cast<size_t>(f)] : ""});
    }
    std::string fields, values, source;
    const Entry* last = nullptr;
    for (size_t v = 0; v < request.GifValues.size() && v < layout.size(); ++v) {
        const std::string& value = request.GifValues[v];
        if (value.empty())
            continue;
        const Entry& e = layout[v];
        // The first filled value fixes the source. Values from another source are passed over,
        // because a single search can serve only one file.
        if (last && e.source != source)
            continue;
        source = e.source;
        const int rc = TestGeocodeDef(geocodes[e.buffer].def, detail);
        if (rc)
            return rc;
        // The two texts grow in step, giving for example "Latitude+Longitude" and "-33.86,151.21".
        // A null last marks the first part, which takes no separator.
        fields += (last ? "+" : "") + e.field;
        values += (last ? "," : "") + value;
        // The pointer stays valid because layout no longer grows after the loop that filled it.
        last = &e;
    }
    // State of an earlier list must go first: its handle would be overwritten while still open,
    // and its leftover candidates would be returned as part of this list.
    EndReverseLookup();
    nearResults.clear();
    if (!last)
        return 0;
    const GeocodeDef& lastDef = geocodes[last->buffer].def;
    // Addresses come from the point file of the geocode file.
    const bool addresses = !options.FilterPoiOnly() && lastDef.acPointFile[0];
    int rc;
    // Only this pair in this order is searched by distance. Other field combinations, even a
    // latitude alone, are matched as plain values further down.
    if (strcasecmp(fields.c_str(), "Latitude+Longitude") == 0) {
        if ((rc = FindPoiByLatLong(values, detail)) != 0)
            return rc;
        if (addresses) {
            // The look-up takes the range as a third value, as in "-33.86,151.21,500".
            // FindPoiByLatLong ran before this and falls back to the same option by itself.
            values += "," + std::to_string(options.iLatLongSearchRange);
            if ((rc = VarleyReverseLookupBegin(lastDef.acPointFile, fields.c_str(), values.c_str(), &reverseHandle)) != 0) {
                reverseHandle = 0;
                return rc;
            }
            const long fictitious = db.FirstFictitiousPoint();
            // Only kept records count towards the limit; skipped ones don't advance taken. The
            // look-up stays open afterwards, and NextByGeocode reads on from it once nearResults
            // is used up.
            for (int taken = 0; taken < 2 * options.iMaxAddressesReturned;) {
                int record = 0, kindBits = 0;
                if ((rc = VarleyReverseLookupGetNext(reverseHandle, &record, &kindBits)) != 0)
                    return rc;
                if (record == 0)
                    break;
                // Kind 3 is an address point, and point numbers from the first fictitious one
                // upwards are left out. A value of 0 or less from FirstFictitiousPoint switches
                // this test off.
                if ((kindBits & 0xF) == 3 && fictitious > 0 && record >= fictitious)
                    continue;
                // kindBits packs two values: 0x1F43 gives kind 3 in the low four bits and rank
                // 0x1F4 = 500 above them. The unsigned shift keeps a set top bit from being spread
                // into the rank.
                nearResults.emplace_back(record, kindBits & 0xF, static_cast<int>(static_cast<unsigned>(kindBits) >> 4));
                ++taken;
            }
        }
        // Points of interest and addresses were gathered separately and are merged by this sort.
        // NextByGeocode takes from the back, hence the reversal: ranks 40, 120, 300 become 300,
        // 120, 40, and 40 is returned first.
        std::stable_sort(nearResults.begin(), nearResults.end());
        std::reverse(nearResults.begin(), nearResults.end());
        return 0;
    }
    if (last->poi)
        return FindPoiByOther(values, source, fields, 0, detail);
    // The value belongs to an address geocode here, so the linked point-of-interest sets are
    // searched too. They know the field by number, not by name, and the two vectors are read in
    // parallel up to the shorter one.
    for (size_t k = 0; k < lastDef.vPoiSets.size() && k < lastDef.vPoiFieldNumbers.size(); ++k)
        if ((rc = FindPoiByOther(values, lastDef.vPoiSets[k], "", lastDef.vPoiFieldNumbers[k], detail)) != 0)
            return rc;
    if (addresses && (rc = VarleyReverseLookupBegin(lastDef.acPointFile, fields.c_str(), values.c_str(),
                                                    &reverseHandle)) != 0) {
        reverseHandle = 0;
        return rc;
    }
    return 0;
}

// Returns one record per call in current. The end of the list is a cleared record with return code
// 0, so callers must look at the record and not only at the code.
int FindPaf2List::NextByGeocode(std::string& detail) {
    current.Clear();
    if (geocodes.empty())
        return 0;
    int rc;
    for (;;) {
        GeocodeSearchResult candidate;
        // Collected candidates come before the open look-up, which is read only once the vector is
        // empty.
        if (!nearResults.empty()) {
            candidate = nearResults.back();
            nearResults.pop_back();
        } else if (reverseHandle && !options.FilterPoiOnly()) {
            const long fictitious = db.FirstFictitiousPoint();
            for (;;) {
                int record = 0, kindBits = 0;
                if ((rc = VarleyReverseLookupGetNext(reverseHandle, &record, &kindBits)) != 0)
                    return rc;
                if (record && (kindBits & 0xF) == 3 && fictitious > 0 && record >= fictitious)
                    continue;
                candidate = GeocodeSearchResult(record, kindBits & 0xF, static_cast<int>(static_cast<unsigned>(kindBits) >> 4));
                break;
            }
        }
        // Record number 0 means that neither source had anything more. Closing the look-up here
        // makes further calls arrive at the same end.
        if (candidate.recordNumber == 0) {
            EndReverseLookup();
            return 0;
        }
        // The low four bits choose the reader. For kind 4 the bits above them hold the position in
        // vPointsOfInterest: level 36 is 2 * 16 + 4, the file at index 2.
        switch (candidate.level & 0xF) {
        case 1:
            rc = db.ReadLocalityRec(candidate.recordNumber, current);
            break;
        case 2:
            rc = db.ReadLocalityAndGroupRec(candidate.recordNumber, current);
            break;
        case 3:
            rc = db.ReadFullRec(candidate.recordNumber, current);
            if (rc == 0)
                rc = FlagIfFinalAddress(current, db, options);
            break;
        case 4: {
            // A file that left the list since the start has nothing to read.
            const size_t index = static_cast<size_t>(candidate.level) >> 4;
            if (index >= options.vPointsOfInterest.size())
                continue;
            PoiFileInfo poi;
            if ((rc = db.GetPoiFile(options.vPointsOfInterest[index].c_str(), poi, detail)) != 0)
                return rc;
            Db3RecordHolder rec;
            if ((rc = poi.database->ReadRecord(candidate.recordNumber, rec)) != 0)
                return rc;
            // A field number of 0 means that the file has no such column, and an empty column
            // converts to 0 as well. The locality is preferred, the state alone is second best,
            // and with neither the place stays empty.
            const long locality = poi.LocalityRecnoField ? std::atol(rec[poi.LocalityRecnoField]) : 0;
            const long state = poi.StateRecnoField ? std::atol(rec[poi.StateRecnoField]) : 0;
            if (locality > 0) {
                rc = db.ReadLocalityRec(locality, current);
            } else if (state > 0) {
                CopyField(current.Locality.State, db.Codes().Abbreviated(CodeRecs::States, static_cast<unsigned>(state)));
            }
            // The name of the point of interest travels in the street name; the record and file
            // numbers set below tell where it came from.
            CopyAndTerminate(current.Group.StreetName, rec[poi.PoiNameField], 60);
            current.Group.PoiRecno = static_cast<uint32_t>(candidate.recordNumber);
            current.Group.PoiFileNumber = static_cast<uint32_t>(index);
            break;
        }
        default:
            continue;  // a kind the engine does not list
        }
        if (rc)
            return rc;
        // Rank is the distance in metres, so 250 is written as "250m". Matches by value have rank
        // 0 and leave the flag as it is.
        if (candidate.rank)
            std::snprintf(current.ErrorFlag, sizeof(current.ErrorFlag), "%dm", candidate.rank);
        return 0;
    }
}

// Expects "latitude,longitude" with an optional range in metres after another separator. Text that
// doesn't parse or lies out of bounds adds no candidates and is not reported as an error.
int FindPaf2List::FindPoiByLatLong(const std::string& values, std::string& detail) {
    const char* text = values.c_str();
    char* end = nullptr;
    const double latitude = std::strtod(text, &end);
    if (end == text || !*end)
        return 0;
    const char* next = end + 1;
    const double longitude = std::strtod(next, &end);
    if (end == next || latitude < -89 || latitude > 89 || longitude < -180 || longitude > 180)
        return 0;
    long range = 0;
    if (*end)
        range = std::strtol(end + 1, nullptr, 10);
    // A missing, zero, negative or unreadable range falls back to the configured one.
    if (range < 1)
        range = options.iLatLongSearchRange;
    const double rangeKm = static_cast<double>(range) / 1000.0;
    // A negative setting would turn into a huge number as size_t, so it is raised to 0 first. The
    // limit applies to each file separately, not to the total.
    const size_t most = static_cast<size_t>(std::max(options.iMaxAddressesReturned, 0));

    for (size_t i = 0; i < options.vPointsOfInterest.size(); ++i) {
        PoiFileInfo poi;
        int rc = db.GetPoiFile(options.vPointsOfInterest[i].c_str(), poi, detail);
        if (rc)
            return rc;
        if (!poi.hashIndex || !poi.LatitudeField || !poi.LongitudeField)
            continue;
        // Packs the file's position above kind 4, the form that NextByGeocode takes apart again.
        const int level = static_cast<int>(i) * 16 + 4;
        // The index tells how many decimals its keys have. The search key and the check against
        // the record must both use this number, or they would not match.
        const int decimals = static_cast<int>(ExtractMultibitFlag<uint64_t>(poi.hashIndex->GetFlags(), 0x7));
        Db3RecordHolder rec;
        // The distance of a record from the position, false when it lies outside the range.
        auto near = [&](double& km) {
            // Works on whichever record rec holds at the moment, so a ReadRecord must come before
            // each call.
            char* stop = nullptr;
            const double lat = std::strtod(rec[poi.LatitudeField], &stop);
            const double lon = std::strtod(rec[poi.LongitudeField], &stop);
            km = LatLongDist(latitude, longitude, lat, lon);
            // The comparison is strict: a record exactly at the range counts as outside.
            return rangeKm > km;
        };

        // With 3 decimals and a range of 100 km at the equator, across is about 1798, which makes
        // some 3.2 million cells, so the file is read through instead.
        if (GridCells(latitude, rangeKm, decimals) > kMostGridCells) {
            // Too wide for the grid: every record, the nearest kept.
            std::vector<GeocodeSearchResult> found;
            for (unsigned r = 1; r <= poi.database->RecordCount(); ++r) {
                if ((rc = poi.database->ReadRecord(static_cast<int>(r), rec)) != 0)
                    return rc;
                double km = 0;
                if (near(km))
                    found.emplace_back(static_cast<int>(r), level, static_cast<int>(km * 1000));
            }
            // Sorting has to come before the cut, otherwise the records kept would be the first in
            // the file and not the nearest.
            std::stable_sort(found.begin(), found.end());
            if (found.size() > most)
                found.resize(most);
            nearResults.insert(nearResults.end(), found.begin(), found.end());
            continue;
        }

        LatLongSearcher grid;
        grid.FirstBox(latitude, longitude, static_cast<unsigned>(decimals), static_cast<unsigned>(range));
        size_t taken = 0;
        bool more = true;
        while (more && taken < most) {
            char key[96];
            // Builds the key in the form the index uses, for example "-33.86,151.21" for 2
            // decimals.
            std::snprintf(key, sizeof(key), "%.*f%c%.*f", decimals, grid.GetLatitude(), ',', decimals,
                          grid.GetLongitude());
            HashIndexSearcher search;
            search.BeginSearch(poi.hashIndex, key);
            while (taken < most) {
                if ((rc = search.SearchNext()) != 0)
                    return rc;
                const uint64_t record = search.ValueFound();
                if (record == 0)
                    break;
                if ((rc = poi.database->ReadRecord(static_cast<int>(record), rec)) != 0)
                    return rc;
                // The index can return a record whose key merely might match. When it asks for a
                // check, the record's own coordinates are cut to the key's decimals and compared
                // as text, which is why the record is read first.
                if (search.NeedToCheck())
                    search.SetMatched(TruncateDecimals(rec[poi.LatitudeField], decimals) + "," +
                                          TruncateDecimals(rec[poi.LongitudeField], decimals) ==
                                      key);
                if (!search.Matched())
                    continue;
                double km = 0;
                // Sharing a cell with the search area isn't enough, since a cell can reach beyond
                // the circle; the true distance decides.
                if (!near(km))
                    continue;
                nearResults.emplace_back(static_cast<int>(record), level, static_cast<int>(km * 1000));
                ++taken;
            }
            more = grid.NextBox();
        }
    }
    return 0;
}

// The field is given either by name or, with an empty name, by number. Both are needed in the end:
// the name finds the index, the number reads the column for the check.
int FindPaf2List::FindPoiByOther(const std::string& value, const std::string& fileName, const std::string& fieldName,
                                 int fieldNumber, std::string& detail) {
    const size_t most = static_cast<size_t>(std::max(options.iMaxAddressesReturned, 0));
    size_t taken = 0;
    for (size_t j = 0; j < options.vPointsOfInterest.size(); ++j) {
        if (strcasecmp(options.vPointsOfInterest[j].c_str(), fileName.c_str()) != 0)
            continue;
        PoiFileInfo poi;
        int rc = db.GetPoiFile(options.vPointsOfInterest[j].c_str(), poi, detail);
        if (rc)
            return rc;
        std::string name = fieldName;
        int number = fieldNumber;
        if (name.empty()) {
            name = poi.database->FieldName(number) ? poi.database->FieldName(number) : "";
            if (name.empty())
                continue;
        } else if ((number = static_cast<int>(poi.database->FieldIndex(name.c_str()))) == 0) {
            continue;
        }
        const HashIndex* index = nullptr;
        for (const HashIndex* h : poi.fieldHashIndexes)
            if (strcasecmp(h->GetFieldName(), name.c_str()) == 0) {
                index = h;
                break;
            }
        if (!index)
            continue;
        HashIndexSearcher search;
        search.BeginSearch(index, value.c_str());
        for (;;) {
            if ((rc = search.SearchNext()) != 0)
                return rc;
            const uint64_t record = search.ValueFound();
            if (record == 0)
                break;
            Db3RecordHolder rec;
            if ((rc = poi.database->ReadRecord(static_cast<int>(record), rec)) != 0)
                return rc;
            if (search.NeedToCheck())
                search.SetMatched(value == rec[number]);
            if (!search.Matched())
                continue;
            nearResults.emplace_back(static_cast<int>(record), static_cast<int>(j) * 16 + 4, 0);
            if (++taken >= most)
                break;
        }
    }
    return 0;
}
