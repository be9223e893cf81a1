// Spatial-reference ids, WKT prefixes and the spherical Web Mercator
// conversions of the ArcGIS face.

#include "service/arcgis/nztm/SpatialReference.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "service/arcgis/nztm/Nztm.h"
#include "service/json/JsonReader.h"

namespace {

// Web Mercator constants as ArcGIS clients use them: the half circumference
// to the centimetre and pi to 15 digits.
constexpr double kHalfCircumference = 20037508.34;
// Must stay the same in both conversions: a round trip gives back its input only because the two
// constants cancel out.
constexpr double kMercatorPi = 3.14159265358979;

// Each list of ids stands alone: a new id also has to go into the loop of ParseWkid and the switch
// of ReadPointSpatialReference.
bool IsKnownWkid(long id) {
    return id == kWkidWebMercator || id == kWkidWebMercatorEpsg || id == kWkidNztm ||
           id == kWkidWgs84;
}

// The leading integer of a text as atoi reads it, without atoi's undefined
// behaviour on overflow (an out-of-range number matches no id anyway).
long LeadingInteger(const std::string& text) {
    // strtol sets errno only on failure, so an ERANGE left by an earlier call would turn a good
    // number into 0.
    errno = 0;
    long value = strtol(text.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : value;
}

bool StartsNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

bool Given(const char* wkt) {
    return wkt != nullptr && *wkt != '\0';
}

}  // namespace

// Tries both readings against each known id: "2193" matches by its leading integer, while an
// object text has the leading integer 0, which is no id, and matches by its member. The default
// comes back unchecked.
int ParseWkid(const std::string& text, const JsonReader& reader, int defaultWkid) {
    long number = LeadingInteger(text);
    long member = reader["wkid"].GetLong();
    for (int id : {kWkidWebMercator, kWkidWebMercatorEpsg, kWkidNztm, kWkidWgs84}) {
        if (number == id || member == id) return id;
    }
    return defaultWkid;
}

std::string WkidJson(int wkid) {
    return "{\"wkid\": " + std::to_string(wkid) + "}";
}

bool LatLongToWebMercator(double latitude, double longitude, double& x, double& y) {
    x = kHalfCircumference * longitude / 180;
    // Latitude 45 takes the tangent of 67.5 degrees, 2.41421, whose logarithm in degrees is
    // 50.499, so y is about 5621521.485. Latitude -90 gives log(0), minus infinity, and 95 the
    // logarithm of a negative number, a NaN; the check on the results catches both.
    double t = std::log(std::tan((90 + latitude) * kMercatorPi / 360)) / (kMercatorPi / 180);
    y = kHalfCircumference * t / 180;
    if (std::isfinite(x) && std::isfinite(y)) return true;
    x = y = 0;
    return false;
}

bool WebMercatorToLatLong(double x, double y, double& latitude, double& longitude) {
    // Checked on the input because an infinite y would end as a finite latitude: exp and atan turn
    // it into 90 or -90.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        latitude = longitude = 0;
        return false;
    }
    // Dividing first keeps huge inputs finite: 1e307 * 180 would overflow.
    longitude = x / kHalfCircumference * 180;
    double u = y / kHalfCircumference * 180;
    latitude = (2 * std::atan(std::exp(u * kMercatorPi / 180)) + kMercatorPi / -2) *
               (180 / kMercatorPi);
    return true;
}

bool ReadPointSpatialReference(const int* wkid, const char* wkt, PointReference& reference,
                               std::string& message) {
    reference = PointReference::Wgs84;
    if (wkid != nullptr) {
        switch (*wkid) {
            case kWkidWgs84:
                return true;
            case kWkidWebMercator:
            case kWkidWebMercatorEpsg:
                reference = PointReference::WebMercator;
                return true;
            case kWkidNztm:
                reference = PointReference::Nztm;
                return true;
            default:
                message = "Unknown spatial reference";
                return false;
        }
    }
    if (!Given(wkt)) return true;
    // The prefix ends with the quote that closes the name, so a longer name does not match;
    // whatever follows is not looked at.
    if (StartsNoCase(wkt, "GEOGCS[\"GCS_WGS_1984\"")) return true;
    if (StartsNoCase(wkt, "PROJCS[\"WGS 84 / Pseudo-Mercator\"") ||
        StartsNoCase(wkt, "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\"")) {
        reference = PointReference::WebMercator;
        return true;
    }
    if (StartsNoCase(wkt, "PROJCS[\"NZGD2000 / New Zealand Transverse Mercator 2000\"")) {
        reference = PointReference::Nztm;
        return true;
    }
    message = "Unknown spatial reference (WKT)";
    return false;
}

bool CheckOutputSpatialReference(const int* wkid, const char* wkt, int& outWkid,
                                 std::string& message) {
    if (wkid != nullptr) {
        // Stored before it is checked: after a false return outWkid holds the refused id.
        outWkid = *wkid;
        if (IsKnownWkid(*wkid)) return true;
        message = "Unknown output spatial reference";
        return false;
    }
    if (Given(wkt)) {
        message = "Unknown output spatial reference. Please use WKID instead of WKT.";
        return false;
    }
    return true;
}

bool PointToLatLong(PointReference reference, double x, double y, double& latitude,
                    double& longitude) {
    switch (reference) {
        case PointReference::WebMercator:
            return WebMercatorToLatLong(x, y, latitude, longitude);
        case PointReference::Nztm:
            // NztmToGeodetic takes its outputs first and the northing before the easting, hence y
            // before x.
            return NztmToGeodetic(latitude, longitude, y, x);
        case PointReference::Wgs84:
            break;
    }
    // Degrees pass through without a range check; only NaN and infinity are refused.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        latitude = longitude = 0;
        return false;
    }
    latitude = y;
    longitude = x;
    return true;
}
