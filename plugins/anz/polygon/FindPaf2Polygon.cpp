// Polygon and radius searches: the begin step (geocode buffers, list
// delimiters, the filter, the look-up by radius or polygon), the walk over
// the records found, and the geocode part of each line with list expansion.

#include "plugins/anz/polygon/FindPaf2Polygon.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/polygon/PolygonRequest.h"

#include "common/strings/StringTemplates.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

FindPaf2Polygon::Clock gClock = nullptr;

time_t Now() {
    return gClock ? gClock() : std::time(nullptr);
}

int FieldCount(const GeocodeBuffer& b) {
    return std::max(b.def.iFieldCount, 0);
}

bool HasValue(const GeocodeBuffer& b) {
    return b.pValue && !b.bIsNull;
}

// The list delimiter a geocode file announces, 0 when it gives none.
char ListDelimiterOf(const GeocodeBuffer& b) {
    char answer[64] = "";
    if (!b.def.acPointFile[0] ||
        VarleyGetGeocodeFileProperties(b.def.acPointFile, "ListDelimiter", answer, sizeof(answer)) != 0)
        return 0;
    return answer[0];
}

// Non-empty list items of a value (one for a non-empty value without a delimiter).
int CountListItems(const char* value, char delimiter) {
    if (!value || !*value)
        return 0;
    if (!delimiter)
        return 1;
    int n = 0;
    for (const char* at = value; *at;) {
        if (*at != delimiter)
            ++n;
        const char* next = std::strchr(at, delimiter);
        if (!next)
            break;
        at = next + 1;
    }
    return n;
}

}  // namespace

FindPaf2Polygon::FindPaf2Polygon(PafDb& database, const FindPafOptions& searchOptions, StanRtWrapper& stan)
    : db(database), options(searchOptions), client(stan) {}

FindPaf2Polygon::~FindPaf2Polygon() {
    EndLookup();
}

void FindPaf2Polygon::SetClock(Clock clock) {
    gClock = clock;
}

void FindPaf2Polygon::EndLookup() {
    if (handle)
        VarleyReverseLookupEnd(handle);
    handle = 0;
}

std::vector<std::string> FindPaf2Polygon::GetGeographicalCodes3() const {
    std::vector<std::string> names;
    for (const GeocodeBuffer& b : buffers) {
        const std::vector<std::string> fields = SplitNoTrim(b.def.sField, '+');
        for (int i = 0; i < FieldCount(b) && static_cast<size_t>(i) < fields.size(); ++i)
            names.push_back(b.def.acGif[0] ? std::string(b.def.acGif) + "." + fields[static_cast<size_t>(i)]
                                           : fields[static_cast<size_t>(i)]);
    }
    return names;
}

int FindPaf2Polygon::SetPolygonFilter(const char* text, char* error, unsigned long size) {
    if (error && size > 0)
        error[0] = 0;
    const std::string wanted = text ? text : "";
    const std::vector<std::string> names = GetGeographicalCodes3();
    // The same text over the same fields keeps the filter; a change of the
    // geocode fields reads it again, so that it never holds stale field numbers.
    if (filter && strcasecmp(wanted.c_str(), filterText.c_str()) == 0 && names == filterNames)
        return 0;
    filter.reset();
    filterText.clear();
    filterNames.clear();
    if (wanted.empty())
        return 0;
    std::unique_ptr<BooleanExpression> read(new (std::nothrow) BooleanExpression);
    if (!read)
        return ERR_PAF_OUT_OF_MEMORY;
    if (const int rc = read->ReadExpression(wanted.c_str(), names, error, size))
        return rc;
    filter = std::move(read);
    filterText = wanted;
    filterNames = names;
    return 0;
}

int FindPaf2Polygon::BeginPolygonSearch_(const char* polygon, const char* start) {
    GeocodeDefsToBuffers(buffers, options.vGeographicalCodes, options.iGifCommonMinimumPercent);
    GeocodeBuffer* latLong = GetLatitudeLongitudeFile(buffers);
    if (!latLong)
        return ERR_PAF_NO_GEOCODE_WITH_LATLONG;
    EndLookup();
    listPrefix.clear();
    if (options.bExpandGifLists)
        for (GeocodeBuffer& b : buffers) {
            b.iReadPosition = -1;
            b.cListDelimiter = ListDelimiterOf(b);
        }
    else
        for (GeocodeBuffer& b : buffers)
            b.iReadPosition = -1;
    if (const int rc = SetPolygonFilter(options.sPolygonSearchFilter.c_str(), nullptr, 0))
        return rc;
    std::string request;
    if (ReadRadiusRequest(polygon, start, options.bPolygonLongLatOrder, request))
        return VarleyReverseLookupBegin(latLong->def.acPointFile, "Latitude+Longitude", request.c_str(), &handle);
    return VarleyPolygonLookupBegin(latLong->def.acPointFile, polygon ? polygon : "", start ? start : "",
                                    options.bPolygonLongLatOrder, &handle);
}

// The next real point of the look-up; 0 at its end (the look-up then ended).
int FindPaf2Polygon::ReadNextPoint(int& point) {
    point = 0;
    while (handle) {
        int record = 0, result = 0;
        if (const int rc = VarleyReverseLookupGetNext(handle, &record, &result))
            return rc;
        if (record == 0) {
            EndLookup();
            return 0;
        }
        if ((result & 0xf) == 3 && record < db.FirstFictitiousPoint()) {
            point = record;
            return 0;
        }
    }
    return 0;
}

int FindPaf2Polygon::GetNextAddressInPolygon_(std::string& line) {
    const char d = options.cDelimiter;
    while (true) {
        line.clear();
        size_t geocodesAt = 0;
        if (options.bExpandGifLists && HaveAnotherGeocodeListItem()) {
            line = listPrefix;
            geocodesAt = line.size();
            if (const int rc = AppendNextGeocodesInList(line))
                return rc;
        } else {
            int point = 0;
            if (const int rc = ReadNextPoint(point))
                return rc;
            if (!point)
                return 0;  // the end: the empty text
            int group = 0, locality = 0;
            if (options.bOnlyReturnGeocodes) {
                line.assign(41, d);
            } else {
                PafRec record;
                int rc = db.ReadFullRec(point, record);
                if (rc == 0)
                    rc = FlagIfFinalAddress(record, db, options);
                if (rc)
                    return rc;
                record.WriteDelimited(line, d, true, db.Codes(), options.iFormatOptions, gbNz != 0);
                if ((options.iFormatOptions & FormatOptions::ReturnFormattedAddress) &&
                    (options.iFormatOptions & 0x800) &&
                    (rc = CustomReformatAddress(record, db, client, options, line)) != 0)
                    return rc;
                group = static_cast<int>(record.Group.GroupRecno);
                locality = static_cast<int>(record.Locality.LocalityRecno);
            }
            geocodesAt = line.size();
            if (options.bExpandGifLists) {
                listPrefix = line;
                if (const int rc = AppendFirstGeocodesInList(point, group, locality, line))
                    return rc;
            } else if (const int rc = LookupAndWriteGeocodes(point, group, locality, line)) {
                return rc;
            }
        }
        if (!filter)
            return 0;
        const char* geocodes = line.c_str() + geocodesAt;
        if (*geocodes)
            ++geocodes;  // the part's leading delimiter
        if (filter->CalculateExpression(geocodes, d))
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Geocode parts

int FindPaf2Polygon::LookupAndWriteGeocodes(int point, int group, int locality, std::string& out) {
    if (buffers.empty())
        return 0;
    const int points[2] = {point, 0}, groups[2] = {group, 0}, localities[2] = {locality, 0};
    if (const int rc = LookupGeographicalCodes(buffers, points, groups, localities))
        return rc;
    size_t room = 1;
    for (const GeocodeBuffer& b : buffers)
        room += static_cast<size_t>(std::max(b.iSize, 0)) + static_cast<size_t>(FieldCount(b)) + 1;
    std::string area(room, '\0');
    if (const int rc = WriteGeocodes(buffers, options.cDelimiter, area.data(), static_cast<int>(room), false))
        return rc;
    out.append(area.c_str());
    return 0;
}

void FindPaf2Polygon::WriteListItem(const GeocodeBuffer& b, const char* item, size_t length, std::string& out) const {
    const char d = options.cDelimiter;
    out += d;
    const size_t at = out.size();
    out.append(item, length);
    if (d == '\t')
        return;
    std::replace(out.begin() + static_cast<long>(at), out.end(), d, ' ');
    if (FieldCount(b) > 1)
        std::replace(out.begin() + static_cast<long>(at), out.end(), '\t', d);
}

int FindPaf2Polygon::AppendFirstGeocodesInList(int point, int group, int locality, std::string& out) {
    const int points[2] = {point, 0}, groups[2] = {group, 0}, localities[2] = {locality, 0};
    if (const int rc = LookupGeographicalCodes(buffers, points, groups, localities))
        return rc;
    for (GeocodeBuffer& b : buffers) {
        if (!HasValue(b)) {
            b.iReadPosition = -1;
            out.append(static_cast<size_t>(FieldCount(b)), options.cDelimiter);
            continue;
        }
        const char* value = b.pValue;
        const char* cut = b.cListDelimiter && FieldCount(b) == 1 ? std::strchr(value, b.cListDelimiter) : nullptr;
        if (cut) {
            WriteListItem(b, value, static_cast<size_t>(cut - value), out);
            b.iReadPosition = static_cast<int>(cut - value) + 1;
        } else {
            WriteListItem(b, value, std::strlen(value), out);
            b.iReadPosition = -1;
        }
    }
    return 0;
}

int FindPaf2Polygon::AppendNextGeocodesInList(std::string& out) {
    for (GeocodeBuffer& b : buffers) {
        if (!HasValue(b)) {
            out.append(static_cast<size_t>(FieldCount(b)), options.cDelimiter);
            continue;
        }
        const char* value = b.pValue;
        if (b.iReadPosition < 0) {
            WriteListItem(b, value, std::strlen(value), out);
            continue;
        }
        const size_t length = std::strlen(value);
        const size_t from = std::min(static_cast<size_t>(b.iReadPosition), length);
        const char* cut = std::strchr(value + from, b.cListDelimiter);
        const size_t to = cut ? static_cast<size_t>(cut - value) : length;
        WriteListItem(b, value + from, to - from, out);
        b.iReadPosition = static_cast<int>(cut ? to + 1 : length);
    }
    return 0;
}

bool FindPaf2Polygon::HaveAnotherGeocodeListItem() const {
    for (const GeocodeBuffer& b : buffers)
        if (b.cListDelimiter && HasValue(b) && b.iReadPosition >= 0 &&
            static_cast<size_t>(b.iReadPosition) < std::strlen(b.pValue))
            return true;
    return false;
}

void FindPaf2Polygon::IncrementGeocodeCounts(const char* geocodes, std::vector<int>& counts) const {
    if (counts.size() < buffers.size() || !geocodes)
        return;
    const char d = options.cDelimiter;
    const char* at = geocodes;
    bool end = false;
    for (size_t i = 0; i < buffers.size(); ++i) {
        bool any = false;
        for (int f = 0; f < FieldCount(buffers[i]); ++f) {
            if (!end && *at && *at != d)
                any = true;
            const char* next = end ? nullptr : std::strchr(at, d);
            if (next)
                at = next + 1;
            else
                end = true;
        }
        if (any)
            ++counts[i];
    }
}

// ---------------------------------------------------------------------------
// Statistics

namespace {

struct StatisticItem {
    enum Kind { Empty, AddressCount, Buffer } kind = Empty;
    size_t buffer = 0;
    bool list = false;
};

}  // namespace

int FindPaf2Polygon::GetSearchStatistics_(const char* kind, const char* statistics, const char* polygon,
                                          const char* start, std::string& result) {
    result.clear();
    if (!kind || strcasecmp(kind, "Polygon") != 0)
        return 0;
    GeocodeDefsToBuffers(buffers, options.vGeographicalCodes, options.iGifCommonMinimumPercent);
    std::vector<StatisticItem> items;
    std::vector<int> counted(buffers.size(), 0);  // 0 not counted, 1 counted, 2 counted as a list
    for (std::string piece : SplitNoTrim(std::string(statistics ? statistics : ""), ' ')) {
        TrimMe(piece);
        if (piece.empty())
            continue;
        StatisticItem item;
        const size_t open = piece.find('(');
        if (open != std::string::npos && piece.back() == ')') {
            const std::string name = piece.substr(0, open);
            const std::string argument = piece.substr(open + 1, piece.size() - open - 2);
            const bool count = strcasecmp(name.c_str(), "Count") == 0;
            const bool list = strcasecmp(name.c_str(), "CountList") == 0;
            if (!count && !list)
                continue;
            for (size_t i = 0; i < buffers.size(); ++i)
                if (strcasecmp(argument.c_str(), buffers[i].def.AsString().c_str()) == 0) {
                    item.kind = StatisticItem::Buffer;
                    item.buffer = i;
                    item.list = list;
                    counted[i] = std::max(counted[i], list ? 2 : 1);
                    items.push_back(item);
                    break;
                }
            continue;
        }
        if (strcasecmp(piece.c_str(), "Count") == 0)
            item.kind = StatisticItem::AddressCount;
        items.push_back(item);
    }
    if (const int rc = SetPolygonFilter(options.sPolygonSearchFilter.c_str(), nullptr, 0))
        return rc;
    for (size_t i = 0; i < buffers.size(); ++i)
        if (counted[i]) {
            buffers[i].cListDelimiter = 0;
            if (counted[i] == 2)
                buffers[i].cListDelimiter = ListDelimiterOf(buffers[i]);
        }
    if (const int rc = BeginPolygonSearch_(polygon, start))
        return rc;
    const time_t started = Now();
    std::vector<int> values(buffers.size(), 0), listItems(buffers.size(), 0);
    long long addresses = 0;
    std::string work;
    while (true) {
        int point = 0;
        if (const int rc = ReadNextPoint(point))
            return rc;
        if (!point)
            break;
        if (!filter) {
            const int points[2] = {point, 0};
            for (size_t i = 0; i < buffers.size(); ++i) {
                if (!counted[i])
                    continue;
                GeocodeBuffer& b = buffers[i];
                b.bIsNull = true;
                if (b.pValue)
                    b.pValue[0] = 0;
                if (const int rc = LookupGeographicalCodeP(b, points))
                    return rc;
                if (HasValue(b)) {
                    ++values[i];
                    if (counted[i] == 2)
                        listItems[i] += CountListItems(b.pValue, b.cListDelimiter);
                }
            }
            ++addresses;
        } else if (!options.bExpandGifLists) {
            work.clear();
            if (const int rc = LookupAndWriteGeocodes(point, 0, 0, work))
                return rc;
            if (filter->CalculateExpression(work.empty() ? "" : work.c_str() + 1, options.cDelimiter)) {
                for (size_t i = 0; i < buffers.size(); ++i)
                    if (HasValue(buffers[i])) {
                        ++values[i];
                        listItems[i] += CountListItems(buffers[i].pValue, buffers[i].cListDelimiter);
                    }
                ++addresses;
            }
        } else {
            std::vector<int> lines(buffers.size(), 0);
            bool accepted = false;
            work.clear();
            if (const int rc = AppendFirstGeocodesInList(point, 0, 0, work))
                return rc;
            while (true) {
                const char* geocodes = work.empty() ? "" : work.c_str() + 1;
                if (filter->CalculateExpression(geocodes, options.cDelimiter)) {
                    accepted = true;
                    IncrementGeocodeCounts(geocodes, lines);
                }
                if (!HaveAnotherGeocodeListItem())
                    break;
                work.clear();
                if (const int rc = AppendNextGeocodesInList(work))
                    return rc;
            }
            for (size_t i = 0; i < buffers.size(); ++i) {
                listItems[i] += lines[i];
                if (lines[i] > 0)
                    ++values[i];
            }
            if (accepted)
                ++addresses;
        }
        if (options.iGetSearchStatisticsTimeLimit != 0 &&
            Now() - started > static_cast<time_t>(options.iGetSearchStatisticsTimeLimit))
            return ERR_PAF_SEARCH_TIMED_OUT;
    }
    EndLookup();
    for (const StatisticItem& item : items) {
        if (!result.empty())
            result += ' ';
        if (item.kind == StatisticItem::AddressCount)
            result += std::to_string(addresses);
        else if (item.kind == StatisticItem::Buffer)
            result += std::to_string(item.list ? listItems[item.buffer] : values[item.buffer]);
    }
    return 0;
}
