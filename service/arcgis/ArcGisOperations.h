#pragma once

// The geocode operations of a locator over REST: findAddressCandidates,
// suggest, geocodeAddresses and reverseGeocode, with the readers of their
// outside input (a point, a table of addresses) and the nearest-address
// choice that the SOAP reverse geocode shares.

#include <string>
#include <vector>

struct soap;

std::string ReplyToFindAddressCandidates(struct soap* soap, const std::string& query, const std::string& locator);
std::string ReplyToSuggest(struct soap* soap, const std::string& query, const std::string& locator);
std::string ReplyToGeocodeAddresses(struct soap* soap, const std::string& query, const std::string& locator);
std::string ReplyToReverseGeocode(struct soap* soap, const std::string& query, const std::string& locator);

// The "location" parameter: {"x":..,"y":..[,"spatialReference":..]} or "x,y".
// x and y are texts ("" when missing); wkid is the input spatial reference
// (4326 unless the object names one; 0 when it names one not known).
struct ArcGisPoint {
    std::string x, y;
    int wkid = 4326;
};
ArcGisPoint ReadArcGisLocation(const std::string& text);

// The "addresses" parameter: the records (all of them, counted whole) with
// each one's single line and object id.
struct ArcGisAddressRecord {
    std::string singleLine;
    long objectId = 0;
};
// The number of records in the table (0 when it is no table); at most limit are read into records.
int ReadArcGisAddresses(const std::string& text, size_t limit, std::vector<ArcGisAddressRecord>& records);

// A reverse lookup on an opened id: 0 or the library's code; record empty when nothing was found.
int FindNearestAddress(int id, const std::string& input, char delimiter, std::string& record);

// A record that is empty or whose first six characters all are the delimiter.
bool IsEmptyArcGisRecord(const char* record, char delimiter);
