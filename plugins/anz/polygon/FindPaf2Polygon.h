#pragma once

// Polygon and radius searches of the AU/NZ searcher: the addresses that the
// geocode-file library finds inside a polygon or near a point, each with the
// requested geocode fields (one line per list item when lists are expanded),
// kept only when the filter condition holds over those fields; and the
// statistics of such a search (addresses counted, and values or list items
// of chosen geocode fields).

#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/polygon/BooleanExpression.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class FindPafOptions;
class PafDb;
class StanRtWrapper;

class FindPaf2Polygon {
public:
    FindPaf2Polygon(PafDb& database, const FindPafOptions& options, StanRtWrapper& client);
    ~FindPaf2Polygon();
    FindPaf2Polygon(const FindPaf2Polygon&) = delete;
    FindPaf2Polygon& operator=(const FindPaf2Polygon&) = delete;

    int BeginPolygonSearch_(const char* polygon, const char* start);
    // The next result line, or the empty text when there are no more. The
    // searcher copies it to its caller (a line that does not fit is refused
    // there, and the search has moved on past it).
    int GetNextAddressInPolygon_(std::string& line);
    // The counts of the statistic items, separated by spaces.
    int GetSearchStatistics_(const char* kind, const char* statistics, const char* polygon, const char* start,
                             std::string& result);

    int SetPolygonFilter(const char* text, char* error, unsigned long size);
    std::vector<std::string> GetGeographicalCodes3() const;

    // The geocode part of a line (each buffer's fields after the delimiter).
    int LookupAndWriteGeocodes(int point, int group, int locality, std::string& out);
    int AppendFirstGeocodesInList(int point, int group, int locality, std::string& out);
    int AppendNextGeocodesInList(std::string& out);
    bool HaveAnotherGeocodeListItem() const;
    // Adds 1 to the counter of every buffer with a non-empty field in the
    // geocode part (without its leading delimiter).
    void IncrementGeocodeCounts(const char* geocodes, std::vector<int>& counts) const;

    // The clock of the statistics' time limit (tests put a later one in).
    using Clock = time_t (*)();
    static void SetClock(Clock clock);

private:
    void EndLookup();
    int ReadNextPoint(int& point);
    void WriteListItem(const GeocodeBuffer& buffer, const char* item, size_t length, std::string& out) const;

    PafDb& db;
    const FindPafOptions& options;
    StanRtWrapper& client;
    std::unique_ptr<BooleanExpression> filter;
    std::string filterText;
    std::vector<std::string> filterNames;  // the field names the filter was read against
    std::string listPrefix;
    int handle = 0;
    std::vector<GeocodeBuffer> buffers;
};
