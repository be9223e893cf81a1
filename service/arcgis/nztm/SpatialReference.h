#pragma once

// The spatial references that the ArcGIS face knows by well-known id (WGS 84,
// Web Mercator under its two ids, NZTM2000): reading an id from a request
// parameter, reading a point's reference from a WKID or a WKT text, writing the
// reply's spatial-reference object, and the Web Mercator conversions.

#include <string>

class JsonReader;

constexpr int kWkidWgs84 = 4326;
constexpr int kWkidWebMercator = 102100;
constexpr int kWkidWebMercatorEpsg = 3857;
constexpr int kWkidNztm = 2193;

// The id a request parameter names, as a number ("2193", "4326abc") or as an
// object with a member "wkid" (name without case) read by the reader over the
// same text. Ids other than the four known give the default.
int ParseWkid(const std::string& text, const JsonReader& reader, int defaultWkid);

// {"wkid": N}, with one blank after the colon.
std::string WkidJson(int wkid);

// Degrees to spherical Web Mercator metres and back. A result that would not
// be a finite number (a latitude of +-90 or beyond, a NaN or infinite input)
// is refused: false, and both outputs 0.
bool LatLongToWebMercator(double latitude, double longitude, double& x, double& y);
bool WebMercatorToLatLong(double x, double y, double& latitude, double& longitude);

// How the coordinates of an input point are read.
enum class PointReference { Wgs84, WebMercator, Nztm };

// A point's spatial reference from its optional WKID and WKT (null or empty:
// not given). A WKID decides when given; otherwise the WKT is known by its
// leading text, compared without case. False with the message "Unknown
// spatial reference" or "Unknown spatial reference (WKT)" for anything else;
// neither given reads as WGS 84.
bool ReadPointSpatialReference(const int* wkid, const char* wkt, PointReference& reference,
                               std::string& message);

// The output spatial reference a request asks for by its optional WKID and
// WKT: a known WKID replaces outWkid; no WKID and no WKT keeps it. False with
// "Unknown output spatial reference" for another WKID, or with "Unknown output
// spatial reference. Please use WKID instead of WKT." for a WKT alone (a WKT is
// never read for output).
bool CheckOutputSpatialReference(const int* wkid, const char* wkt, int& outWkid,
                                 std::string& message);

// The latitude and longitude in degrees of the point (x, y) in the reference:
// x is the longitude, the Web Mercator x or the NZTM2000 easting. An NZTM2000
// point outside the grid's area, or a coordinate that is not a finite number,
// gives false and 0, 0.
bool PointToLatLong(PointReference reference, double x, double y, double& latitude,
                    double& longitude);
