// Candidates, attributes and locations of geocoded address records.

#include "service/arcgis/ArcGisCandidates.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "service/arcgis/ArcGisRest.h"
#include "service/arcgis/nztm/Nztm.h"
#include "service/arcgis/nztm/SpatialReference.h"

namespace {

// The attribute names of the address fields, by field number.
struct Attribute {
    size_t field;
    const char* name;
};
// The order here is the order of the members in the replies. Entry 0 must stay "state":
// WriteReverseGeocodeResult writes that one by itself and starts its loop at entry 1. Each field
// number has to be below kGeocodedFieldCount, since the records are indexed without a check.
constexpr Attribute kAttributes[] = {
    {0, "state"},         {1, "postcode"},      {2, "locality"},      {3, "streetName"},    {4, "streetType"},
    {5, "streetSuffix"},  {6, "postalType"},    {7, "addressId"},     {8, "houseNumber1"},  {9, "houseSuffix1"},
    {10, "houseNumber2"}, {11, "houseSuffix2"}, {12, "unitType"},     {13, "unitNumber"},   {14, "levelType"},
    {15, "levelNumber"},  {16, "buildingName1"}, {17, "buildingName2"}, {18, "lotNumber"}, {19, "postalNumber"},
    {20, "postalPrefix"}, {21, "postalSuffix"}, {39, "addressLine1"}, {40, "addressLine2"},
};

// Strips spaces only, so a tab at either end stays. A text of nothing but spaces gives "".
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// The location and extent members in a projected reference: (x, y) with the
// format, the extent 300 m around it.
void ProjectedPoint(double x, double y, const char* format, std::string& location, std::string& extent) {
    // The offsets are added before the rounding, and the first pair goes without a leading comma.
    // With "%.f", a y of -4553127 gives Ymax -4552827 and Ymin -4553427.
    location = WriteXYJson(FormatNumber(format, x), FormatNumber(format, y));
    extent = JsonPair("Ymax", FormatNumber(format, y + 300), true) + JsonPair("Ymin", FormatNumber(format, y - 300), false) +
             JsonPair("Xmax", FormatNumber(format, x + 300), false) + JsonPair("Xmin", FormatNumber(format, x - 300), false);
}

std::string DegreeBounds(double latitude, double longitude) {
    return JsonPair("Ymax", FormatNumber("%.4f", latitude + 0.002), true) +
           JsonPair("Ymin", FormatNumber("%.4f", latitude - 0.002), false) +
           JsonPair("Xmax", FormatNumber("%.4f", longitude + 0.002), false) +
           JsonPair("Xmin", FormatNumber("%.4f", longitude - 0.002), false);
}

// A text that is a JSON number as it stands: -?(0|[1-9]digits)(.digits)?([eE]-?digits)?
bool IsJsonNumber(const std::string& text) {
    size_t i = 0, n = text.size();
    // Moves i past a run of digits and tells whether there was at least one.
    auto digits = [&] {
        size_t start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (i < n && text[i] == '-') ++i;
    // A leading zero is taken alone. In "007" the scan stops at the second character, and the test
    // for the end of the text refuses it.
    if (i < n && text[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    // An exponent takes no plus sign: the service's own JSON reader refuses one.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && text[i] == '-') ++i;
        if (!digits()) return false;
    }
    return i == n;
}

// A coordinate field that can stand: empty, or a number (or a text that
// reads as one, 0 when it does not) within the bound.
bool IsCoordinateInRange(const std::string& text, double bound) {
    if (text.empty()) return true;
    // strtod reads "abc" as 0, which is in range, while "nan" and "inf" are read as such and an
    // overflowing text becomes infinity, so isfinite refuses them.
    double value = strtod(text.c_str(), nullptr);
    return std::isfinite(value) && std::fabs(value) <= bound;
}

// A coordinate text of the record written unquoted: the text when it is a
// JSON number, else the number it reads as (an empty or malformed field
// never makes the reply invalid JSON).
std::string NumberText(const std::string& text) {
    // "2e-1" is kept digit for digit. "-.5" becomes -0.500000, "1E+1" becomes 10.000000, and an
    // empty text becomes 0.000000.
    if (IsJsonNumber(text)) return text;
    return FormatNumber("%f", ReadDecimal(text));
}

}  // namespace

std::vector<std::string> SplitGeocodedRecord(const std::string& record, char delimiter) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t at = record.find(delimiter, start);
        // The text after the last delimiter is a field too, so an empty record gives one empty
        // field and a trailing delimiter gives an empty last one.
        if (at == std::string::npos) {
            fields.push_back(record.substr(start));
            break;
        }
        fields.push_back(record.substr(start, at - start));
        start = at + 1;
    }
    // Pads only: a longer record keeps its extra fields. After this the kField constants are valid
    // indexes.
    if (fields.size() < kGeocodedFieldCount) fields.resize(kGeocodedFieldCount);
    // A position off the globe is refused: the record is read as one without
    // a position.
    if (!IsCoordinateInRange(fields[kFieldLatitude], 90) || !IsCoordinateInRange(fields[kFieldLongitude], 180)) {
        // Both go even when only one is out of range, so that the emptiness tests on latitude in
        // GetMatchStatus and on longitude in the location writers agree.
        fields[kFieldLatitude].clear();
        fields[kFieldLongitude].clear();
    }
    return fields;
}

// The reverse of the splitting, with no escaping: a field that holds the delimiter would be split
// in two when read back.
std::string JoinFields(const std::vector<std::string>& fields, char delimiter) {
    std::string record;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) record += delimiter;
        record += fields[i];
    }
    return record;
}

double ReadDecimal(const std::string& text) {
    double value = strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0;
}

long LeadingInteger(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    // strtol sets errno on overflow but does not reset it, so an older ERANGE would turn a good
    // number into 0.
    errno = 0;
    char* end = nullptr;
    long value = strtol(text.c_str() + i, &end, 10);
    // An overflowing number counts as 0 instead of the LONG_MAX or LONG_MIN that strtol returns.
    if (errno == ERANGE) return 0;
    return value;
}

std::string FormatNumber(const char* format, double value) {
    // Below 1e100 "%f" needs at most a sign, 100 digits, the point and 6 decimals, 108 characters,
    // so nothing is cut off here. Larger values take the exponent form.
    char buffer[160];
    if (!std::isfinite(value) || std::fabs(value) >= 1e100) snprintf(buffer, sizeof buffer, "%.17g", std::isfinite(value) ? value : 0.0);
    else snprintf(buffer, sizeof buffer, format, value);
    std::string text = buffer;
    // Written as the service's JSON reader reads numbers: no plus sign in an exponent.
    size_t plus = text.find("e+");
    // Removes just the sign: 1e+300 becomes 1e300. A minus sign in an exponent stays.
    if (plus != std::string::npos) text.erase(plus + 1, 1);
    return text;
}

// Both texts go in unquoted, so callers pass them through NumberText or FormatNumber first. Only x
// decides whether there is a position.
std::string WriteXYJson(const std::string& x, const std::string& y) {
    if (x.empty()) return "";
    return JsonPair("x", x, true) + JsonPair("y", y, false);
}

std::string GetAddrType(const std::vector<std::string>& fields) {
    // Lets a vector shorter than the full record be read: a field that is absent counts as empty.
    // The static string gives the returned reference something that outlives the call.
    auto field = [&](size_t i) -> const std::string& {
        static const std::string kEmpty;
        return i < fields.size() ? fields[i] : kEmpty;
    };
    const std::string& reliability = field(kFieldReliability);
    // The reliability is compared as a whole text, so "53" or "2 " matches nothing and the type is
    // then judged by which fields are filled, from the finest to the coarsest.
    if (reliability == "2") return "PointAddress";
    if (reliability == "3") return "StreetAddress";
    if (reliability == "4") return "StreetName";
    if (reliability == "5") return "Locality";
    if (!field(8).empty()) return "StreetAddress";
    if (!field(3).empty()) return "StreetName";
    if (field(2).empty()) return "";
    return "Locality";
}

std::string GetMatchStatus(const std::vector<std::string>& fields) {
    // A record without a latitude field has no status at all, which differs from "U" for one whose
    // latitude is empty.
    if (fields.size() <= 42) return "";
    if (!fields[kFieldLatitude].empty()) return "M";
    if (!fields[kFieldErrorFlag].empty() && fields[kFieldErrorFlag][0] == 'S') return "T";
    return "U";
}

std::string WriteReverseGeocodeResult(const std::string& record, char delimiter, int wkid) {
    std::vector<std::string> fields = SplitGeocodedRecord(record, delimiter);
    // The state is written even when empty. It stands first without a comma, and every later pair
    // can then bring its own comma.
    std::string text = "{\"address\":{" + JsonStringPair("state", fields[0], true);
    for (size_t i = 1; i < std::size(kAttributes); ++i)
        text += JsonStringPairIfSet(kAttributes[i].name, fields[kAttributes[i].field]);
    text += "}";
    std::string location;
    if (wkid == kWkidWgs84) {
        const std::string& longitude = fields[kFieldLongitude];
        // In degrees the record's own digits are kept, and a missing position gives an empty
        // location object.
        location = longitude.empty() ? "" : WriteXYJson(NumberText(longitude), NumberText(fields[kFieldLatitude]));
    } else {
        // Here an empty position reads as 0, 0, so the projected location always has its
        // coordinates and spatial reference.
        double latitude = ReadDecimal(fields[kFieldLatitude]), longitude = ReadDecimal(fields[kFieldLongitude]);
        double x = 0, y = 0;
        // The two projections take their arguments in different orders: northing comes first for
        // NZTM, x first for Web Mercator. Every id other than WGS84 and NZTM is projected as Web
        // Mercator.
        if (wkid == kWkidNztm)
            GeodeticToNztm(y, x, latitude, longitude);
        else
            LatLongToWebMercator(latitude, longitude, x, y);
        location = WriteXYJson(FormatNumber("%.f", x), FormatNumber("%.f", y)) +
                   JsonPair("spatialReference", WkidJson(wkid), false);
    }
    return text + JsonObjectPair("location", location, false) + "}";
}

std::string WriteCandidateJson(const std::string& record, char delimiter, int wkid, const std::string& countryCode) {
    std::vector<std::string> fields = SplitGeocodedRecord(record, delimiter);
    // Locality, state and postcode, two spaces apart. With only "TOWN" set the padding is trimmed
    // off, and with none set the line is empty.
    std::string lastLine = Trim(fields[2] + "  " + fields[0] + "  " + fields[1]);
    std::string matchAddress = fields[39];
    if (!fields[40].empty()) matchAddress += ", " + fields[40];
    // The comma goes in only when there is text on both sides, so a record with just a locality
    // gives "TOWN".
    if (!matchAddress.empty() && !lastLine.empty()) matchAddress += ", ";
    matchAddress += lastLine;
    std::string scoreText = fields[kFieldErrorFlag];
    if (!scoreText.empty() && scoreText.back() == '%') scoreText.pop_back();
    // The score is written as a number: a text that is not one stands as its leading integer.
    long scoreValue = LeadingInteger(scoreText);
    // Stays empty when the field had no text, which leaves "Score" out of the attributes. A text
    // of "0%" gives "0" and keeps it.
    std::string scoreNumber = scoreText.empty() ? "" : std::to_string(scoreValue);
    const std::string& latitudeText = fields[kFieldLatitude];
    const std::string& longitudeText = fields[kFieldLongitude];
    double latitude = ReadDecimal(latitudeText), longitude = ReadDecimal(longitudeText);
    // Folds the two Web Mercator ids into one branch. The id only chooses the projection here and
    // is not written to the candidate.
    if (wkid == kWkidWebMercator) wkid = kWkidWebMercatorEpsg;

    std::string text = "{" + JsonStringPair("address", matchAddress, true);
    std::string location, extent;
    if (wkid == kWkidWebMercatorEpsg) {
        double x = 0, y = 0;
        LatLongToWebMercator(latitude, longitude, x, y);
        ProjectedPoint(x, y, "%.f", location, extent);
    } else if (wkid == kWkidNztm) {
        double northing = 0, easting = 0;
        GeodeticToNztm(northing, easting, latitude, longitude);
        // The easting is x, so it goes first, although GeodeticToNztm returns the northing first.
        ProjectedPoint(easting, northing, "%.3f", location, extent);
    } else {
        location = longitudeText.empty() ? "" : WriteXYJson(NumberText(longitudeText), NumberText(latitudeText));
        extent = DegreeBounds(latitude, longitude);
    }
    text += JsonObjectPair("location", location, false);
    // A missing or zero score stands as 60 in the candidate, while the attributes show what was
    // read: "0%" gives "score":60 and "Score":0.
    text += JsonPair("score", scoreValue != 0 ? scoreNumber : "60", false);

    std::string addrType = GetAddrType(fields);
    std::string attributes = JsonStringPair("Loc_name", countryCode + "." + addrType, true);
    if (!scoreNumber.empty()) attributes += JsonPair("Score", scoreNumber, false);
    attributes += JsonStringPairIfSet("Match_addr", matchAddress) + JsonStringPairIfSet("Addr_type", addrType);
    for (const Attribute& a : kAttributes) attributes += JsonStringPairIfSet(a.name, fields[a.field]);
    // The attributes stay in degrees whatever id was asked for. Only location and extent are
    // projected.
    attributes += JsonPair("x", NumberText(longitudeText), false) + JsonPair("y", NumberText(latitudeText), false);
    attributes += "," + DegreeBounds(latitude, longitude);
    text += JsonObjectPair("attributes", attributes, false);
    // The extent under the names of the attribute table and under those that
    // ArcGIS client libraries read.
    std::string lower = extent;
    for (const char* name : {"Ymax", "Ymin", "Xmax", "Xmin"}) {
        std::string from = std::string("\"") + name + "\"";
        std::string to = from;
        to[1] = static_cast<char>(to[1] - 'A' + 'a');
        // The search must succeed, because replace throws on npos. It does, since ProjectedPoint
        // and DegreeBounds both write all four names.
        lower.replace(lower.find(from), from.size(), to);
    }
    text += JsonObjectPair("extent", extent + "," + lower, false);
    return text + "}";
}

int GetValidationScore(const std::vector<std::string>& fields, double latitude) {
    // A latitude of exactly 0 stands for no position and scores 0, whatever the flag says.
    if (latitude == 0) return 0;
    // A vector too short to hold the flag reads as an empty flag and scores 70. The flag must
    // match as a whole, so "04" scores 70 as well.
    const std::string& flag = fields.size() > kFieldErrorFlag ? fields[kFieldErrorFlag] : std::string();
    if (flag == "0") return 100;
    if (flag == "4") return 80;
    return 70;
}
