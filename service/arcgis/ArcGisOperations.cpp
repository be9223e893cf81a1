// findAddressCandidates, suggest, geocodeAddresses and reverseGeocode.

#include "service/arcgis/ArcGisOperations.h"

#include <cstdio>
#include <cstring>

#include "service/arcgis/ArcGisCandidates.h"
#include "service/arcgis/ArcGisInfo.h"
#include "service/arcgis/ArcGisRest.h"
#include "service/arcgis/nztm/Nztm.h"
#include "service/arcgis/nztm/SpatialReference.h"
#include "service/auth/Authenticate.h"
#include "service/auth/UserInfo.h"
#include "service/core/ServiceLibraries.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/ArfAccess.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/QueryStrings.h"
#include "service/http/ServerSettings.h"
#include "service/json/JsonReader.h"
#include "service/json/JsonWriter.h"

namespace {

constexpr int kBufferSize = 1024;
constexpr int kMaxGeocodeAddresses = 1000;

// An opened reference file, closed when the request is done with it.
class ArfId {
  public:
    ~ArfId() { Close(); }
    void Close() {
        if (open) gSoapsvr_PafLib.pafClosePafId(id);
        open = false;
    }
    int id = 0;
    bool open = false;
};

// Authenticates and opens the locator with latitude/longitude geocodes (and,
// when formatted, formatted address lines): "" when ready, else the error
// reply (logged where a failure is).
std::string OpenLocator(struct soap* soap, const std::string& query, const std::string& locator,
                        const char* function, unsigned int count, UserInfo& user, ArfId& arf, bool formatted) {
    std::string refused = TakeArcGisToken(soap, query, user);
    if (!refused.empty()) return refused;
    int code = Authenticate(GetClientIp(soap), user, locator.c_str(), kArcGisGeocodes, function, "", count);
    if (code != 0) {
        MapTokenErrorCode(code);
        return LogArcGisRequestError(soap, function, locator, code, user.Message, user);
    }
    char delimiter = '\t';
    code = OpenArfWithDelimiter(locator.c_str(), &arf.id, &delimiter);
    if (code != 0) return LogArcGisRequestError(soap, function, locator, code, ErrorText(0, code), user);
    arf.open = true;
    code = gSoapsvr_PafLib.pafSetPropertiesId(arf.id, "GeographicalCodes", kArcGisGeocodes);
    if (code != 0) {
        std::string reply = LogArcGisRequestError(soap, function, locator, code, ErrorText(arf.id, code), user);
        arf.Close();
        return reply;
    }
    if (formatted) gSoapsvr_PafLib.pafSetPropertiesId(arf.id, "ReturnFormattedAddress", "True");
    return "";
}

std::string Failed(struct soap* soap, const char* function, const std::string& locator, int code, UserInfo& user,
                   ArfId& arf) {
    std::string reply = LogArcGisRequestError(soap, function, locator, code, ErrorText(arf.id, code), user);
    arf.Close();
    return reply;
}

void LogSuccess(struct soap* soap, UserInfo& user, const char* function, const std::string& locator,
                const std::string& input, int count) {
    if (bDebug2) fprintf(stderr, "Thread=%d. Response=<%d results>\n", CurrentThreadId(), count);
    RequestLog log(&user, function, locator, "", false, kArcGisGeocodes, input, "", count, "", soap, 0, nullptr);
    EndRequestLog(log);
}

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

bool IsEmptyArcGisRecord(const char* record, char delimiter) {
    if (!record || !*record) return true;
    for (int i = 0; i < 6 && record[i]; ++i)
        if (record[i] != delimiter) return false;
    return true;
}

std::string ReplyToFindAddressCandidates(struct soap* soap, const std::string& query, const std::string& locator) {
    auto p = [&](const char* name) { return GetQueryParameter(query, name); };
    std::string address = Trim(p("address") + " " + p("address2") + " " + p("address3"));
    std::string lastLine = Trim(p("locality") + " " + p("state") + " " + p("postcode"));
    std::string singleLine = p("singleLineInput");
    if (singleLine.empty()) singleLine = p("SingleLine");
    long maxLocations = LeadingInteger(p("maxLocations"));
    if (maxLocations < 1 || maxLocations > 100) maxLocations = 100;
    std::string outSR = p("outSR");
    int wkid = ParseWkid(outSR, JsonReader(outSR), kWkidWgs84);
    if (bDebug2)
        fprintf(stderr, "Thread=%d. ArcGIS REST Request=findAddressCandidates(\"%s\", \"%s\", \"%s\")\n",
                CurrentThreadId(), address.c_str(), lastLine.c_str(), singleLine.c_str());
    if (address.empty() && lastLine.empty() && singleLine.empty())
        return ArcGisErrorJson(0, "Search criteria not specified");
    const char* function = "findAddressCandidates";
    UserInfo user;
    ArfId arf;
    std::string refused = OpenLocator(soap, query, locator, function, 1, user, arf, true);
    if (!refused.empty()) return refused;
    gSoapsvr_PafLib.pafSetPropertiesId(arf.id, "ListDeeperIfOnly1Found", "False");
    char buffer[kBufferSize] = "";
    std::string countryCode;
    if (gSoapsvr_PafLib.pafGetPropertiesId(arf.id, "CountryCode", buffer, kBufferSize - 1) == 0) countryCode = buffer;
    std::string candidates;
    long count = 0;
    int code;
    buffer[0] = '\0';
    if (singleLine.empty()) {
        code = gSoapsvr_PafLib.pafGetAddressHintId(arf.id, lastLine.c_str(), address.c_str(), buffer, kBufferSize - 1);
        while (count < maxLocations && code == 0) {
            if (IsEmptyArcGisRecord(buffer, '\t')) break;
            if (count) candidates += ",";
            candidates += WriteCandidateJson(buffer, '\t', wkid, countryCode);
            code = gSoapsvr_PafLib.pafGetNextAddressHintId(arf.id, buffer, kBufferSize - 1);
            ++count;
        }
        if (code == 0 && gSoapsvr_PafLib.pafGetFindStatusId(arf.id) == 2) {
            arf.Close();
            return ArcGisErrorJson(0, "Searched timed out");
        }
    } else {
        code = gSoapsvr_PafLib.pafBeginAddressSearch(arf.id, singleLine.c_str());
        while (count < maxLocations && code == 0) {
            code = gSoapsvr_PafLib.pafGetNextAddressSearch(arf.id, buffer, kBufferSize - 1);
            if (code != 0 || IsEmptyArcGisRecord(buffer, '\t')) break;
            if (count) candidates += ",";
            candidates += WriteCandidateJson(buffer, '\t', wkid, countryCode);
            ++count;
        }
    }
    if (code != 0) return Failed(soap, function, locator, code, user, arf);
    arf.Close();
    LogSuccess(soap, user, function, locator, address + "|" + lastLine, count > 0 ? 1 : 0);
    return "{\"spatialReference\":" + WkidJson(wkid) + ",\"candidates\":[" + candidates + "]}";
}

std::string ReplyToSuggest(struct soap* soap, const std::string& query, const std::string& locator) {
    std::string text = GetQueryParameter(query, "text");
    if (bDebug2) fprintf(stderr, "Thread=%d. ArcGIS REST Request=Suggest(\"%s\")\n", CurrentThreadId(), text.c_str());
    if (text.empty()) return ArcGisErrorJson(0, "Search criteria not specified");
    const char* function = "suggest";
    UserInfo user;
    ArfId arf;
    std::string refused = OpenLocator(soap, query, locator, function, 1, user, arf, true);
    if (!refused.empty()) return refused;
    gSoapsvr_PafLib.pafSetPropertiesId(arf.id, "ListDeeperIfOnly1Found", "False");
    gSoapsvr_PafLib.pafSetPropertiesId(arf.id, "MaxAddressesReturned", "5");
    int code = gSoapsvr_PafLib.pafBeginAddressSearch(arf.id, text.c_str());
    int count = 0;
    std::string suggestions;
    char buffer[kBufferSize] = "";
    while (count < 5 && code == 0) {
        code = gSoapsvr_PafLib.pafGetNextAddressSearch(arf.id, buffer, kBufferSize - 1);
        if (code != 0 || IsEmptyArcGisRecord(buffer, '\t')) break;
        // The record's own line is the input of the formatting, so it is copied first.
        std::string record = buffer;
        code = gSoapsvr_PafLib.pafFormatAddressId(arf.id, record.c_str(), buffer, 1, kBufferSize - 1);
        if (code != 0) break;
        if (count) suggestions += ",";
        suggestions += "{" + JsonStringPair("text", buffer, true) + JsonStringPair("magicKey", std::to_string(count + 1), false) +
                       JsonPair("isCollection", "false", false) + "}";
        ++count;
    }
    if (code != 0) return Failed(soap, function, locator, code, user, arf);
    arf.Close();
    LogSuccess(soap, user, function, locator, text, count > 0 ? 1 : 0);
    return "{\"suggestions\":[" + suggestions + "]}";
}

int ReadArcGisAddresses(const std::string& text, size_t limit, std::vector<ArcGisAddressRecord>& records) {
    records.clear();
    JsonReader table(text);
    JsonReader list = table["records"];
    int n = list.ArraySize();
    for (int i = 0; i < n && records.size() < limit; ++i) {
        JsonReader attributes = list[i]["attributes"];
        ArcGisAddressRecord record;
        JsonReader single = attributes["SingleLineInput"];
        if (!single.IsValid()) single = attributes["SingleLine"];
        if (single.IsValid() && !single.IsObject() && !single.IsArray()) record.singleLine = single.GetString();
        JsonReader objectId = attributes["ObjectId"];
        if (objectId.IsNumber()) record.objectId = LeadingInteger(objectId.GetString());
        records.push_back(std::move(record));
    }
    return n;
}

std::string ReplyToGeocodeAddresses(struct soap* soap, const std::string& query, const std::string& locator) {
    std::string outSR = GetQueryParameter(query, "outSR");
    int wkid = ParseWkid(outSR, JsonReader(outSR), kWkidWgs84);
    std::vector<ArcGisAddressRecord> records;
    int n = ReadArcGisAddresses(GetQueryParameter(query, "addresses"), kMaxGeocodeAddresses, records);
    if (bDebug2) fprintf(stderr, "Thread=%d. ArcGIS REST Request=GeocodeAddresses(%d)\n", CurrentThreadId(), n);
    if (n == 0) return ArcGisErrorJson(0, "Search criteria not specified");
    const char* function = "geocodeAddresses";
    UserInfo user;
    ArfId arf;
    std::string refused = OpenLocator(soap, query, locator, function, static_cast<unsigned int>(n), user, arf, false);
    if (!refused.empty()) return refused;
    std::vector<JsonWriter> results;
    int code = 0;
    char buffer[kBufferSize] = "", errorText[256] = "";
    for (const ArcGisAddressRecord& input : records) {
        code = gSoapsvr_PafLib.pafValidateFullAddressId(arf.id, input.singleLine.c_str(), buffer, kBufferSize - 1, 1,
                                                        errorText);
        if (code != 0) break;
        std::vector<std::string> fields = SplitGeocodedRecord(buffer, '\t');
        double latitude = ReadDecimal(fields[kFieldLatitude]), longitude = ReadDecimal(fields[kFieldLongitude]);
        std::string record = buffer;
        code = gSoapsvr_PafLib.pafFormatAddressId(arf.id, record.c_str(), buffer, 1, kBufferSize - 1);
        if (code != 0) break;
        int score = GetValidationScore(fields, latitude);
        JsonWriter location;
        if (latitude != 0) {
            if (wkid == kWkidWgs84) {
                location["x"] = JsonDecimal(longitude, 6);
                location["y"] = JsonDecimal(latitude, 6);
            } else if (wkid == kWkidNztm) {
                double northing = 0, easting = 0;
                GeodeticToNztm(northing, easting, latitude, longitude);
                location["x"] = JsonDecimal(easting, 3);
                location["y"] = JsonDecimal(northing, 3);
            } else {
                double x = 0, y = 0;
                LatLongToWebMercator(latitude, longitude, x, y);
                location["x"] = JsonDecimal(x, 0);
                location["y"] = JsonDecimal(y, 0);
            }
        }
        JsonWriter attributes;
        attributes["ResultID"] = static_cast<long long>(input.objectId);
        attributes["Status"] = GetMatchStatus(fields);
        attributes["Score"] = score;
        attributes["Side"] = "";
        attributes["Match_addr"] = std::string(buffer);
        attributes["Addr_type"] = GetAddrType(fields);
        JsonWriter result;
        result["address"] = std::string(buffer);
        result["location"] = location;
        result["score"] = score;
        result["attributes"] = attributes;
        results.push_back(std::move(result));
    }
    if (code != 0) return Failed(soap, function, locator, code, user, arf);
    arf.Close();
    LogSuccess(soap, user, function, locator, "", static_cast<int>(results.size()));
    JsonWriter spatialReference;
    spatialReference["wkid"] = wkid;
    JsonWriter reply;
    reply["spatialReference"] = spatialReference;
    reply["locations"] = results;
    return reply.Text();
}

ArcGisPoint ReadArcGisLocation(const std::string& text) {
    ArcGisPoint point;
    JsonReader object(text);
    if (object.IsObject()) {
        JsonReader x = object["x"], y = object["y"];
        if (x.IsValid() && !x.IsObject() && !x.IsArray()) point.x = x.GetString();
        if (y.IsValid() && !y.IsObject() && !y.IsArray()) point.y = y.GetString();
        JsonReader reference = object["spatialReference"];
        if (reference.IsValid()) {
            // The member's own text: a number, or an object read for its "wkid".
            std::string number = reference.IsObject() ? std::string() : reference.GetString();
            point.wkid = ParseWkid(number, reference, 0);
        }
        return point;
    }
    size_t comma = text.find(',');
    if (comma != std::string::npos) {
        point.x = text.substr(0, comma);
        point.y = text.substr(comma + 1);
    }
    return point;
}

int FindNearestAddress(int id, const std::string& input, char delimiter, std::string& record) {
    record.clear();
    char buffer[kBufferSize] = "";
    int code = gSoapsvr_PafLib.pafGetAddressId(id, input.c_str(), buffer, kBufferSize - 1);
    if (code != 0) return code;
    bool first = true, haveFallback = false;
    long nearest = 0;
    std::vector<std::string> fallback;
    while (!IsEmptyArcGisRecord(buffer, delimiter)) {
        std::vector<std::string> fields = SplitGeocodedRecord(buffer, delimiter);
        long distance = LeadingInteger(fields[kFieldErrorFlag]);
        if (first) {
            nearest = distance;
        } else if (distance > nearest) {
            break;
        }
        if (fields[12].empty() && fields[13].empty() && fields[14].empty() && fields[15].empty()) {
            record = buffer;
            return 0;
        }
        if (first) {
            fallback = fields;
            for (size_t i = 12; i <= 17; ++i) fallback[i].clear();
            fallback[7].clear();
            haveFallback = true;
        }
        first = false;
        code = gSoapsvr_PafLib.pafGetNextAddressId(id, buffer, kBufferSize - 1);
        if (code != 0) return code;
    }
    if (!haveFallback) return 0;
    record = JoinFields(fallback, delimiter);
    code = gSoapsvr_PafLib.pafFormatAddressId(id, record.c_str(), buffer, 3, kBufferSize - 1);
    if (code != 0) return code;
    fallback[39] = buffer;
    fallback[40].clear();
    record = JoinFields(fallback, delimiter);
    return 0;
}

std::string ReplyToReverseGeocode(struct soap* soap, const std::string& query, const std::string& locator) {
    std::string outSR = GetQueryParameter(query, "outSR");
    int wkid = ParseWkid(outSR, JsonReader(outSR), kWkidWgs84);
    std::string distance = GetQueryParameter(query, "distance");
    ArcGisPoint point = ReadArcGisLocation(GetQueryParameter(query, "location"));
    if (bDebug2)
        fprintf(stderr, "Thread=%d. ArcGIS REST Request=Reverse Geocode(\"%s\", \"%s\")\n", CurrentThreadId(),
                point.x.c_str(), point.y.c_str());
    if (point.x.empty() || point.y.empty()) return ArcGisErrorJson(0, "Latitude/Longitude not provided");
    std::string longitude = point.x, latitude = point.y;
    if (point.wkid == kWkidWebMercator || point.wkid == kWkidWebMercatorEpsg || point.wkid == kWkidNztm) {
        double lat = 0, lon = 0;
        if (point.wkid == kWkidNztm)
            NztmToGeodetic(lat, lon, ReadDecimal(point.y), ReadDecimal(point.x));
        else
            WebMercatorToLatLong(ReadDecimal(point.x), ReadDecimal(point.y), lat, lon);
        longitude = FormatNumber("%f", lon);
        latitude = FormatNumber("%f", lat);
    } else if (point.wkid != kWkidWgs84) {
        return ArcGisErrorJson(0, "Unknown spatial reference");
    }
    const char* function = "ReverseGeocode";
    UserInfo user;
    ArfId arf;
    std::string refused = OpenLocator(soap, query, locator, function, 1, user, arf, true);
    if (!refused.empty()) return refused;
    gSoapsvr_PafLib.pafSetPropertiesId(arf.id, "LatLongSearchRange", distance.c_str());
    for (std::string* coordinate : {&longitude, &latitude}) {
        size_t tab = coordinate->find('\t');
        if (tab != std::string::npos) coordinate->erase(tab);
    }
    std::string input(42, '\t');
    input += latitude + "\t" + longitude;
    std::string record;
    int code = FindNearestAddress(arf.id, input, '\t', record);
    if (code != 0) return Failed(soap, function, locator, code, user, arf);
    arf.Close();
    bool found = !IsEmptyArcGisRecord(record.c_str(), '\t');
    LogSuccess(soap, user, function, locator, latitude + "," + longitude, found ? 1 : 0);
    if (!found) return ArcGisErrorJson(0, "No address found");
    return WriteReverseGeocodeResult(record, '\t', wkid);
}
