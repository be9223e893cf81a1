// The ArcGIS SOAP catalog and geocode services: the dispatcher chosen by the
// request path, the building blocks of the replies (fields, property sets,
// typed values, points) and the operations.

#include "service/arcgis/ArcGisSoap.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "arcgisH.h"
#include "service/arcgis/ArcGisCandidates.h"
#include "service/arcgis/ArcGisInfo.h"
#include "service/arcgis/ArcGisOperations.h"
#include "service/arcgis/ArcGisRest.h"
#include "service/arcgis/Locators.h"
#include "service/arcgis/nztm/Nztm.h"
#include "service/arcgis/nztm/SpatialReference.h"
#include "service/auth/Authenticate.h"
#include "service/auth/UserInfo.h"
#include "service/core/ServiceLibraries.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/ArfAccess.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/HttpHandlers.h"
#include "service/http/ServerSettings.h"

namespace arcgis {
#include "ArcGISGeocode.nsmap"
}

// The WSDL documents (ArcGisGeocode.wsdl, ArcGisCatalog.wsdl), compiled in.
extern const char kWsdl_ArcGisGeocode[];
extern const char kWsdl_ArcGisCatalog[];

using namespace arcgis;

namespace {

// The library calls are given kBufferSize - 1 as the size, so one byte of each buffer stays
// outside what they are told they may fill.
constexpr int kBufferSize = 1024;
// Upper limit of records in one GeocodeAddresses call; a larger table is refused before anything
// is opened. Clients are told the same figure as MaxBatchSize=1000 in kLocatorPropertyText, so the
// two must change together.
constexpr size_t kMaxSoapGeocodeAddresses = 1000;
constexpr size_t kMaxCandidates = 10;
// Must agree with the folder name that GetFolders returns and with the Url that
// BuildServiceDescriptions composes, since clients come back with that address and LocatorOfPath
// parses it.
const char kLocatorsPrefix[] = "/arcgis/services/Locators/";
// Column names of the candidate table, in the order in which SetCandidateRecord fills its values.
// The reply ties values to fields by position, so a name added, dropped or moved here needs the
// same change there.
const char kCandidateFieldNames[] =
    "ObjectID,Loc_name,Shape,Score,X,Y,PrefixType,StreetName,LeftCity,RightCity,Match_addr,LeftPostcode,RightPostcode";
// Name=value pairs parted by commas, read by SetPropertiesFromText. A value therefore cannot
// contain a comma; the blanks, & and | inside IntersectionConnectors are harmless. The comma at
// the end yields an empty piece, which is skipped.
const char kLocatorPropertyText[] =
    "UICLSID={3D486637-6BCF-4A0C-83DB-A02D437FB8FC},ReverseDistanceUnits=Meters,IntersectionConnectors=& @ | and,"
    "ReverseDistance=100,SuggestedBatchSize=200,MaxBatchSize=1000,LoadBalancerTimeOut=60,WriteXYCoordFields=TRUE,"
    "WriteStandardizedAddressField=FALSE,WriteReferenceIDField=FALSE,WritePercentAlongField=FALSE,";
// Field specs for SetFieldFromSpec, parted by semicolons: name, type, length, precision, scale,
// alias and, for geometry, a WKID. An empty type means string and an empty alias repeats the name.
// SetDescribedFields puts Loc_name and Shape in front of this tail.
const char kCandidateFieldsTail[] =
    "Score,Double,0,21,2,;Match_addr,,300,0,0,;Addr_type,,50,0,0,;AddBldg,,100,0,0,;AddNum,,80,0,0,;"
    "AddNumFrom,,10,0,0,;AddNumTo,,10,0,0,;StName,,100,0,0,;StType,,30,0,0,;StDir,,20,0,0,;StAddr,,300,0,0,;"
    "Nbrhd,,80,0,0,Neighborhood;City,,120,0,0,;Region,,120,0,0,;Postal,,20,0,0,;Country,,30,0,0,;"
    "X,Double,0,25,6,;Y,Double,0,25,6,;DisplayX,Double,0,25,6,;DisplayY,Double,0,25,6,;";
const char kIntersectionFieldsTail[] =
    "Score,Double,0,21,2,;Match_addr,,300,0,0,;StAddr,,300,0,0,;Nbrhd,,80,0,0,Neighborhood;City,,120,0,0,;"
    "Region,,120,0,0,;Country,,30,0,0,;DisplayX,Double,0,25,6,;DisplayY,Double,0,25,6,;X,Double,0,25,6,;"
    "Y,Double,0,25,6,;Addr_type,,50,0,0,;AddNum,,80,0,0,;StName,,100,0,0,;StType,,30,0,0,;StDir,,20,0,0,;"
    "Postal,,20,0,0,;AddNum1,,12,0,0,;Country1,,3,0,0,;AddNum2,,12,0,0,;Country2,,3,0,0,;"
    "Nbrhd1,,80,0,0,Neighborhood1;Nbrhd2,,80,0,0,Neighborhood2;AddBldg,,100,0,0,;AddNumFrom,,10,0,0,;"
    "AddNumTo,,10,0,0,;";
// Besides describing the result fields, this tail fixes the column order of the GeocodeAddresses
// table: its 21 fields follow ObjectID, ResultID, Loc_name and Shape, and the 25 values of each
// record are listed in the same order.
const char kResultFieldsTail[] =
    "Status,,1,0,0,;Score,Double,0,21,2,;Match_addr,,300,0,0,;Addr_type,,50,0,0,;AddBldg,,100,0,0,;"
    "AddNum,,80,0,0,;AddNumFrom,,10,0,0,;AddNumTo,,10,0,0,;StName,,100,0,0,;StType,,30,0,0,;StDir,,20,0,0,;"
    "StAddr,,300,0,0,;Nbrhd,,80,0,0,Neighborhood;City,,120,0,0,;Region,,120,0,0,;Postal,,20,0,0,;"
    "Country,,30,0,0,;X,Double,0,25,6,;Y,Double,0,25,6,;DisplayX,Double,0,25,6,;DisplayY,Double,0,25,6,;";

// The dispatcher that was installed before this one; requests outside the ArcGIS path go to it.
// Null when there was none.
int (*gPreviousDispatcher)(struct soap*) = nullptr;

// Strips blanks at both ends and nothing else. A TAB survives, which matters because a TAB parts
// address and locality in the validator's input. A text of blanks alone gives "".
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The pieces of a text split at a separator, each trimmed of blanks.
std::vector<std::string> SplitTrimmed(const std::string& text, char separator, bool keepEmpty) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The loop runs once more after the last separator, so "a,b," gives a, b and an empty piece,
    // and an empty text gives one empty piece. keepEmpty decides whether such pieces are returned:
    // positional specs need them, plain lists do not.
    while (true) {
        size_t end = text.find(separator, start);
        std::string piece = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (keepEmpty || !piece.empty()) pieces.push_back(piece);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pieces;
}

// The string belongs to the soap context and is released with its other objects by soap_destroy,
// so callers never delete it. The result is null when the allocation fails.
std::string* NewText(struct soap* soap, const std::string& text) {
    std::string* s = soap_new_std__string(soap);
    if (s) *s = text;
    return s;
}

// For optional scalar members that the generated classes hold by pointer. soap_malloc runs no
// constructor or destructor, so T has to be a plain type such as int; a std::string must go
// through NewText instead.
template <class T>
T* NewPlain(struct soap* soap, T value) {
    T* p = static_cast<T*>(soap_malloc(soap, sizeof(T)));
    if (p) *p = value;
    return p;
}

void Trace(const char* operation) {
    if (bDebug2) fprintf(stderr, "Thread=%d. ArcGIS Request=%s\n", CurrentThreadId(), operation);
}

// --- typed values, points, spatial references --------------------------------------

xsd__anyType* NewStringValue(struct soap* soap, const std::string& text) {
    // The wrapper type carries its own schema type, so the receiver of an anyType can tell a
    // string from a number. The object lives as long as the soap context's data.
    xsd__string_* value = soap_new_xsd__string_(soap);
    if (value) value->__item = text;
    return value;
}

xsd__anyType* NewIntValue(struct soap* soap, int number) {
    xsd__int_* value = soap_new_xsd__int_(soap);
    if (value) value->__item = number;
    return value;
}

xsd__anyType* NewDoubleValue(struct soap* soap, double number) {
    xsd__double_* value = soap_new_xsd__double_(soap);
    if (value) value->__item = number;
    return value;
}

// A GeographicCoordinateSystem for 4326, a ProjectedCoordinateSystem otherwise; only WKID set.
ns6__SpatialReference* NewSpatialReference(struct soap* soap, int wkid) {
    // The casts bring both branches of the conditional to the common base type. The object keeps
    // its derived class, which decides the type written into the reply.
    ns6__SpatialReference* reference = wkid == kWkidWgs84
                                           ? static_cast<ns6__SpatialReference*>(soap_new_ns6__GeographicCoordinateSystem(soap))
                                           : static_cast<ns6__SpatialReference*>(soap_new_ns6__ProjectedCoordinateSystem(soap));
    if (reference) reference->WKID = NewPlain(soap, wkid);
    return reference;
}

// A wkid of 0 leaves the point without a spatial reference. The operations here pass the checked
// output WKID, which starts as kWkidWgs84.
ns6__PointN* NewPointValue(struct soap* soap, int wkid, double x, double y) {
    ns6__PointN* point = soap_new_ns6__PointN(soap);
    if (!point) return nullptr;
    point->X = x;
    point->Y = y;
    if (wkid != 0) point->SpatialReference = NewSpatialReference(soap, wkid);
    return point;
}

// Turns a property or table value into text whatever numeric or string type the client chose, so a
// postcode may come as 1010 or "1010". A null value, or one of another type, gives "". Doubles go
// through %g, which keeps six significant digits: 1010.0 becomes 1010.
std::string ValueToText(const xsd__anyType* value) {
    if (auto v = dynamic_cast<const xsd__int_*>(value)) return std::to_string(v->__item);
    if (auto v = dynamic_cast<const xsd__string_*>(value)) return v->__item;
    if (auto v = dynamic_cast<const xsd__double_*>(value)) {
        char text[64];
        snprintf(text, sizeof text, "%g", v->__item);
        return text;
    }
    return "";
}

// Converts an int, string or double value to int. On failure it returns false and leaves number
// untouched; AddressTableInputs depends on that, as it stores the default id first and ignores the
// result.
bool ValueToInt(const xsd__anyType* value, int& number) {
    if (auto v = dynamic_cast<const xsd__int_*>(value)) {
        number = v->__item;
        return true;
    }
    if (auto v = dynamic_cast<const xsd__string_*>(value)) {
        const char* p = v->__item.c_str();
        while (*p == ' ') ++p;
        // Steps over one sign to require a digit behind it, because strtoll would quietly return 0
        // for a text without a number. Characters after the digits are ignored, so " 12b" gives
        // 12.
        const char* digits = p + (*p == '+' || *p == '-');
        if (*digits < '0' || *digits > '9') return false;
        long long n = strtoll(p, nullptr, 10);
        // strtoll clamps a text too long for long long to its largest or smallest value, so this
        // range test refuses such input as well.
        if (n > 2147483647LL || n < -2147483647LL) return false;
        number = static_cast<int>(n);
        return true;
    }
    if (auto v = dynamic_cast<const xsd__double_*>(value)) {
        double whole = 0;
        double fraction = modf(v->__item, &whole);
        // Accepts a double that is whole or barely above it in size: 3.000001 gives 3 and 3.5 is
        // refused. The comparisons are written negated so that NaN, for which every comparison is
        // false, is refused too, before the cast to int.
        if (!(fabs(fraction) < 0.00001) || !(fabs(whole) < 2147483647.0)) return false;
        number = static_cast<int>(whole);
        return true;
    }
    return false;
}

// Keys are compared without regard to case and the first match wins, so a later duplicate has no
// effect. Entries that are null or have no key are skipped. The result points into the set and
// lives no longer than it.
const ns6__PropertySetProperty* FindProperty(const ns6__PropertySet& set, const char* key) {
    for (const ns6__PropertySetProperty* property : set.PropertyArray.PropertySetProperty)
        if (property && property->Key && strcasecmp(property->Key->c_str(), key) == 0) return property;
    return nullptr;
}

// A missing property and one with an empty value both read as "", so callers cannot tell them
// apart.
std::string GetPropertyText(const ns6__PropertySet& set, const char* key) {
    const ns6__PropertySetProperty* property = FindProperty(set, key);
    return property ? ValueToText(property->Value) : "";
}

const ns6__SpatialReference* FindSpatialReferenceProperty(const ns6__PropertySet& set, const char* key) {
    const ns6__PropertySetProperty* property = FindProperty(set, key);
    // An UnknownCoordinateSystem counts as no reference at all, so the caller keeps its default
    // instead of getting a refusal. It has to be tested first, as the cast below would otherwise
    // return it as an ordinary reference.
    if (!property || !property->Value || dynamic_cast<const ns6__UnknownCoordinateSystem*>(property->Value))
        return nullptr;
    return dynamic_cast<const ns6__SpatialReference*>(property->Value);
}

// The output WKID of PropMods' OutputSpatialReference; false with the message when refused.
bool CheckOutputSpatialReference(const ns6__PropertySet& propMods, int& wkid, std::string& message) {
    const ns6__SpatialReference* reference = FindSpatialReferenceProperty(propMods, "OutputSpatialReference");
    // Without a reference the check succeeds and wkid is not written, so callers must set it to
    // their default beforehand.
    if (!reference) return true;
    // The leading :: is needed: this function has the same name and would hide the global one,
    // which takes the WKID and the WKT text.
    return ::CheckOutputSpatialReference(reference->WKID, reference->WKT ? reference->WKT->c_str() : nullptr, wkid,
                                         message);
}

// Builds properties from a text such as "ReverseDistance=100,ReverseDistanceUnits=Meters": the
// first becomes an integer value 100, the second a string value. A piece without an equals sign
// becomes a property with neither key nor value.
void SetPropertiesFromText(struct soap* soap, ns6__PropertySet& set, const std::string& text) {
    for (const std::string& piece : SplitTrimmed(text, ',', false)) {
        ns6__PropertySetProperty* property = soap_new_ns6__PropertySetProperty(soap);
        if (!property) continue;
        size_t equals = piece.find('=');
        if (equals != std::string::npos) {
            property->Key = NewText(soap, piece.substr(0, equals));
            std::string value = piece.substr(equals + 1);
            const char* p = value.c_str();
            while (*p == ' ') ++p;
            const char* digits = p + (*p == '+' || *p == '-');
            // Integer means an optional sign followed by one to nine digits and nothing else. Nine
            // digits at most keep atoi within int: 999999999 fits, while a longer number stays a
            // string.
            bool integer = *digits != '\0' && strspn(digits, "0123456789") == strlen(digits) &&
                           strlen(digits) < 10;
            property->Value = integer ? NewIntValue(soap, atoi(p)) : NewStringValue(soap, value);
        }
        set.PropertyArray.PropertySetProperty.push_back(property);
    }
}

void AddProperty(struct soap* soap, ns6__PropertySet& set, const char* key, xsd__anyType* value) {
    ns6__PropertySetProperty* property = soap_new_ns6__PropertySetProperty(soap);
    if (!property) return;
    property->Key = NewText(soap, key);
    property->Value = value;
    set.PropertyArray.PropertySetProperty.push_back(property);
}

// --- field definitions ------------------------------------------------------------

ns6__GeometryDef* NewPointGeometryDef(struct soap* soap, int wkid) {
    ns6__GeometryDef* def = soap_new_ns6__GeometryDef(soap);
    if (!def) return nullptr;
    // Fixed description of a point column: single points without measure or height. The geometry's
    // wkid should be the one given to NewPointValue for the same table, so that definition and
    // values agree.
    def->AvgNumPoints = 0;
    def->GeometryType = esriGeometryPoint;
    def->HasM = false;
    def->HasZ = false;
    def->SpatialReference = NewSpatialReference(soap, wkid);
    return def;
}

// Describes a field from its name alone. It starts as a nullable string of length 50, and the
// names with another type then override what differs; any other name, such as Match_addr or
// postcode, keeps the string defaults. The comparison is exact in case. wkid matters for Shape
// alone.
void SetNamedField(struct soap* soap, ns6__Field& field, const std::string& name, int wkid) {
    field.Name = NewText(soap, name);
    field.Type = esriFieldTypeString;
    field.IsNullable = true;
    field.Length = 50;
    field.Precision = 0;
    field.Scale = 0;
    if (name == "X" || name == "Y") {
        field.Type = esriFieldTypeDouble;
        field.Length = 8;
        field.Precision = 6;
    } else if (name == "Score") {
        field.Type = esriFieldTypeSmallInteger;
        field.Length = 2;
        field.Precision = 4;
    } else if (name == "Shape") {
        field.Type = esriFieldTypeGeometry;
        field.Length = 4;
        field.GeometryDef = NewPointGeometryDef(soap, wkid);
    } else if (name == "ObjectID") {
        field.Type = esriFieldTypeOID;
        field.IsNullable = false;
        field.Length = 4;
    }
}

void SetNamedFields(struct soap* soap, ns6__Fields& fields, const std::string& names, int wkid) {
    for (const std::string& name : SplitTrimmed(names, ',', false)) {
        ns6__Field* field = soap_new_ns6__Field(soap);
        // A field that could not be allocated is left out, which shifts the fields behind it
        // against the values of a record.
        if (!field) continue;
        SetNamedField(soap, *field, name, wkid);
        fields.FieldArray.Field.push_back(field);
    }
}

void SetFieldFromSpec(struct soap* soap, ns6__Field& field, const std::string& item) {
    // Empty pieces must be kept, since their position carries the meaning.
    // "Nbrhd,,80,0,0,Neighborhood" gives an empty type, so string, length 80 and the alias
    // Neighborhood; dropping the empty piece would make 80 the type.
    std::vector<std::string> pieces = SplitTrimmed(item, ',', true);
    // The WKID is the optional seventh piece, as in "Shape,Geometry,0,0,0,,4326". The padding that
    // follows stops at six pieces, so the indexes up to 5 can be read without a further test.
    bool hasWkid = pieces.size() >= 7;
    while (pieces.size() < 6) pieces.emplace_back();
    field.Name = NewText(soap, pieces[0]);
    static const struct {
        const char* name;
        ns6__esriFieldType type;
    } kTypes[] = {{"Double", esriFieldTypeDouble},     {"Integer", esriFieldTypeInteger},
                  {"SmallInteger", esriFieldTypeSmallInteger}, {"Geometry", esriFieldTypeGeometry},
                  {"Single", esriFieldTypeSingle},     {"Date", esriFieldTypeDate},
                  {"OID", esriFieldTypeOID}};
    // The type starts as string and stays so when the type piece is empty or matches no name in
    // the table. The match is exact in case.
    field.Type = esriFieldTypeString;
    for (const auto& t : kTypes)
        if (pieces[1] == t.name) field.Type = t.type;
    // An object id is the one type that may not be null.
    field.IsNullable = field.Type != esriFieldTypeOID;
    field.Length = static_cast<int>(LeadingInteger(pieces[2]));
    field.Precision = static_cast<int>(LeadingInteger(pieces[3]));
    field.Scale = static_cast<int>(LeadingInteger(pieces[4]));
    field.AliasName = NewText(soap, pieces[5].empty() ? pieces[0] : pieces[5]);
    if (field.Type == esriFieldTypeGeometry) {
        int wkid = hasWkid ? static_cast<int>(LeadingInteger(pieces[6])) : 0;
        // A geometry column without a WKID, or with 0, falls back to kWkidWgs84, so its definition
        // still names a spatial reference.
        field.GeometryDef = NewPointGeometryDef(soap, wkid == 0 ? kWkidWgs84 : wkid);
    }
}

void SetFieldsFromSpec(struct soap* soap, ns6__Fields& fields, const std::string& spec) {
    for (const std::string& item : SplitTrimmed(spec, ';', false)) {
        ns6__Field* field = soap_new_ns6__Field(soap);
        if (!field) continue;
        SetFieldFromSpec(soap, *field, item);
        fields.FieldArray.Field.push_back(field);
    }
}

// The fields of a candidate or result list in the output spatial reference of PropMods (4326 when refused).
void SetDescribedFields(struct soap* soap, ns6__Fields& fields, const ns6__PropertySet& propMods, const char* tail) {
    int wkid = kWkidWgs84;
    std::string message;
    // These description calls fall back instead of raising a fault, unlike the geocoding
    // operations, which refuse the same reference. The value is set again in case the check wrote
    // to wkid before refusing.
    if (!CheckOutputSpatialReference(propMods, wkid, message)) wkid = kWkidWgs84;
    SetFieldsFromSpec(soap, fields, "Loc_name,,23,0,0,;Shape,Geometry,0,0,0,," + std::to_string(wkid) + ";" + tail);
}

// --- the request frame of a geocoding operation -------------------------------------

// The locator named by the request path; "" when the path names none or it is not allowed.
std::string LocatorOfPath(struct soap* soap) {
    std::string path = RequestPath(soap);
    // The query is cut off first, so "/arcgis/services/Locators/NZ/GeocodeServer?wsdl" is matched
    // without "?wsdl". When there is no question mark, find returns npos and substr keeps the
    // whole path.
    path = path.substr(0, path.find('?'));
    if (path.size() <= strlen(kLocatorsPrefix) || strncasecmp(path.c_str(), kLocatorsPrefix, strlen(kLocatorsPrefix)) != 0)
        return "";
    std::string rest = path.substr(strlen(kLocatorsPrefix));
    size_t slash = rest.find('/');
    // From the rest "NZ/GeocodeServer" the locator is NZ and the tail "/GeocodeServer". A rest
    // without a slash, or starting with one, names no locator.
    if (slash == std::string::npos || slash == 0) return "";
    std::string locator = rest.substr(0, slash), tail = rest.substr(slash);
    // The tail must be the server name with or without a final slash and nothing more, so a deeper
    // path is refused. The form with the slash is the one BuildServiceDescriptions hands out.
    if (strcasecmp(tail.c_str(), "/GeocodeServer") != 0 && strcasecmp(tail.c_str(), "/GeocodeServer/") != 0) return "";
    if (!IsArfAllowedForArcGis(locator.c_str())) return "";
    // Only a locator of the list: a reference file with latitude, longitude and reliability.
    BuildLocatorList();
    // The list has to be built before it is read; ArcGisLocators is consulted right after
    // BuildLocatorList here and in BuildServiceDescriptions.
    return ContainsString(ArcGisLocators(), locator) ? locator : "";
}

// Copies the message into memory of the soap context, because callers often pass a temporary or
// local string while the fault is written after they have returned. The return value is meant to
// be returned by the operation as it is.
int SenderFault(struct soap* soap, const std::string& message) {
    return soap_sender_fault(soap, soap_strdup(soap, message.c_str()), "");
}

// Holds what one geocoding operation needs from start to end: the user, the locator and the open
// library id. An operation calls Open, uses id for its library calls, and ends with Succeed or
// with Failed. The destructor closes the id on any other way out. The soap context and the
// operation name are borrowed and must outlive the object.
class GeocodeRequest {
  public:
    GeocodeRequest(struct soap* soap, const char* operation) : soap(soap), operation(operation) {}
    ~GeocodeRequest() { Close(); }
    void Close() {
        // The flag makes repeated calls harmless: Fail, Failed, Succeed and the destructor may all
        // run for the same request, yet the id is closed once.
        if (open) gSoapsvr_PafLib.pafClosePafId(id);
        open = false;
    }

    // Steps 1 to 5 (and the forward options with the country code): 0 when the
    // locator is open, else the operation's result.
    int Open(unsigned int count, bool forward) {
        // The order matters: the locator is found first, then the token is taken and the user
        // authenticated for that locator, and only then is the file opened. A non-zero result must
        // be returned by the operation at once, as id is not usable.
        locator = LocatorOfPath(soap);
        if (locator.empty()) return 404;
        int code = TakeSoapPathToken(soap, user);
        if (code != 0) return code;
        // count is the number of addresses the request stands for: 1 for the single operations,
        // the number of records for GeocodeAddresses.
        code = Authenticate(GetClientIp(soap), user, locator.c_str(), kArcGisGeocodes, operation, "", count);
        if (code != 0) {
            MapTokenErrorCode(code);
            return Fail(code, user.Message);
        }
        char delimiter = '\t';
        code = OpenArfWithDelimiter(locator.c_str(), &id, &delimiter);
        // No id exists yet at this point, so the error text is asked for with id 0 and Fail is
        // used rather than Failed.
        if (code != 0) return Fail(code, ErrorText(0, code));
        // Set directly after the successful open, so that a failure in the steps below closes the
        // id again.
        open = true;
        code = gSoapsvr_PafLib.pafSetPropertiesId(id, "GeographicalCodes", kArcGisGeocodes);
        if (code != 0) return Failed(code);
        if (forward) {
            // Results of these two calls are not checked, unlike the GeographicalCodes property
            // above, whose failure ends the request.
            gSoapsvr_PafLib.pafSetPropertiesId(id, "ReturnFormattedAddress", "True");
            gSoapsvr_PafLib.pafSetPropertiesId(id, "ListDeeperIfOnly1Found", "False");
            char buffer[kBufferSize] = "";
            // countryCode stays empty when the property cannot be read. It prefixes Loc_name in
            // the replies, and the value "NZ" changes which record fields become neighbourhood,
            // city and region.
            if (gSoapsvr_PafLib.pafGetPropertiesId(id, "CountryCode", buffer, kBufferSize - 1) == 0) countryCode = buffer;
            newZealand = countryCode == "NZ";
        }
        return 0;
    }

    // A failing library call: logged, a sender fault, the id closed.
    int Failed(int code, const std::string& detail = "") {
        // The error text has to be fetched while the id is still open, hence before Fail, which
        // closes it.
        std::string message = ErrorText(id, code);
        if (!detail.empty()) message += ". " + detail;
        int result = Fail(code, message);
        Close();
        return result;
    }

    // Logs the failure and turns it into a sender fault. The text depends on what is known: code 5
    // with a message gives "Error 5: message", code 0 with a message "Error: message", and code 0
    // without one "Undefined Error".
    int Fail(int code, const std::string& message) {
        RequestLog log(&user, operation, locator, "", false, kArcGisGeocodes, "", "", 0, "", soap, code,
                       message.c_str());
        EndRequestLog(log);
        std::string text = code != 0 ? "Error " + std::to_string(code) : message.empty() ? "Undefined Error" : "Error";
        if (!message.empty()) text += ": " + message;
        Close();
        return SenderFault(soap, text);
    }

    // Closes the id before logging, so nothing may be asked of the library through this request
    // afterwards. The members locator and countryCode are plain copies and stay readable, which
    // FindAddressCandidates uses when it builds its records.
    int Succeed(const std::string& input, int count) {
        Close();
        RequestLog log(&user, operation, locator, "", false, kArcGisGeocodes, input, "", count, "", soap, 0, nullptr);
        EndRequestLog(log);
        return SOAP_OK;
    }

    struct soap* soap;
    const char* operation;
    UserInfo user;
    std::string locator, countryCode;
    bool newZealand = false;
    int id = 0;
    bool open = false;
};

// x and y of a geocoded address record in the output spatial reference.
void OutputXY(const std::vector<std::string>& fields, int wkid, double& x, double& y) {
    double latitude = ReadDecimal(fields[kFieldLatitude]), longitude = ReadDecimal(fields[kFieldLongitude]);
    // The default is degrees, with longitude as x and latitude as y. A wkid that matches neither
    // branch below keeps these values.
    x = longitude;
    y = latitude;
    if (wkid == kWkidWebMercator || wkid == kWkidWebMercatorEpsg) {
        LatLongToWebMercator(latitude, longitude, x, y);
    } else if (wkid == kWkidNztm) {
        // The NZTM conversion takes y before x, while the Web Mercator one takes x before y. A
        // position it cannot convert is reported as 0, 0.
        if (!GeodeticToNztm(y, x, latitude, longitude)) x = y = 0;
    }
}

// Joins number and suffix of the first and, if present, the second house number: fields 8 to 11
// holding 12, A, 14 and nothing give "12A-14". Without field 10 the range part is left out,
// including field 11.
std::string HouseNumber(const std::vector<std::string>& f) {
    std::string number = f[8] + f[9];
    if (!f[10].empty()) number += "-" + f[10] + f[11];
    return number;
}

// Trim removes the blanks that empty fields leave at the ends; an empty field in the middle still
// leaves two blanks in a row.
std::string StreetAddress(const std::vector<std::string>& f) {
    return Trim(HouseNumber(f) + " " + f[3] + " " + f[4] + " " + f[5]);
}

struct AddressInput {
    std::string address, locality, singleLine;
};

// A part of an address as the validator may be given it: a TAB, which parts
// its input into address and locality, becomes a blank.
std::string AddressPart(std::string text) {
    // Done for each part before the parts are joined, so the one TAB that callers add later is the
    // only one in the validator's input. Otherwise a TAB typed by a client would move the border
    // between address and locality.
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

// Reads the address properties of a request, with keys in any case. Missing parts are empty, and
// Trim removes the blanks they leave at the ends. The three results are independent: if
// SingleLineInput is given as well, the operations decide that it takes precedence.
AddressInput ReadAddress(const ns6__PropertySet& set) {
    auto p = [&](const char* key) { return AddressPart(GetPropertyText(set, key)); };
    AddressInput input;
    input.address = Trim(p("address") + " " + p("address2") + " " + p("address3"));
    input.locality = Trim(p("locality") + " " + p("state") + " " + p("postcode"));
    input.singleLine = p("SingleLineInput");
    return input;
}

void SetCandidateRecord(struct soap* soap, char delimiter, int objectId, const std::string& text,
                        const std::string& countryCode, int wkid, ns6__Record& record) {
    // The indexes used below reach at least 40, so this relies on SplitGeocodedRecord returning
    // that many fields even for a short record.
    std::vector<std::string> f = SplitGeocodedRecord(text, delimiter);
    std::string address = f[39];
    if (!f[40].empty()) address += ", " + f[40];
    std::string locality = Trim(f[2] + "  " + f[0] + "  " + f[1]);
    std::string match = address;
    if (!address.empty() && !locality.empty()) match += ", ";
    match += locality;
    // Field 2 serves as the city; field 0 stands in when it is empty. The same value goes to
    // LeftCity and RightCity, just as field 1 fills both postcode columns.
    std::string city = f[2].empty() ? f[0] : f[2];
    std::string flag = f[kFieldErrorFlag];
    // A flag such as "85%" loses its percent sign before it is read as a number. A result of 0 is
    // replaced by a score of 60.
    if (!flag.empty() && flag.back() == '%') flag.pop_back();
    long score = LeadingInteger(flag);
    if (score == 0) score = 60;
    double x = 0, y = 0;
    OutputXY(f, wkid, x, y);
    std::vector<xsd__anyType*>& v = record.Values.Value;
    // Thirteen values in the order of kCandidateFieldNames. Empty texts are still written as
    // values, since leaving one out would shift all that follow.
    v = {NewIntValue(soap, objectId),
         NewStringValue(soap, countryCode + "." + GetAddrType(f)),
         NewPointValue(soap, wkid, x, y),
         NewIntValue(soap, static_cast<int>(score)),
         NewDoubleValue(soap, x),
         NewDoubleValue(soap, y),
         NewStringValue(soap, f[4]),
         NewStringValue(soap, f[3]),
         NewStringValue(soap, city),
         NewStringValue(soap, city),
         NewStringValue(soap, match),
         NewStringValue(soap, f[1]),
         NewStringValue(soap, f[1])};
}

// The validated and formatted result of one address: 0, or the library's code
// (and detail) of the call that failed; formatFailed tells which.
struct ValidatedAddress {
    std::vector<std::string> fields;
    std::string formatted;
    double x = 0, y = 0;
};

int ValidateAddress(GeocodeRequest& request, const std::string& input, int wkid, ValidatedAddress& result,
                    std::string& detail) {
    char buffer[kBufferSize] = "", errorText[kBufferSize] = "";
    int code = gSoapsvr_PafLib.pafValidateFullAddressId(request.id, input.c_str(), buffer, kBufferSize - 1, 1, errorText);
    // Detail is filled by this first call alone; a failure of the formatting call leaves it empty,
    // and GeocodeRequest::Failed then reports the error text without an addition.
    if (code != 0) {
        detail = errorText;
        return code;
    }
    // The record must be copied out, because buffer is the output of the validation and then the
    // output of the formatting too, which reads the record as its input.
    std::string record = buffer;
    result.fields = SplitGeocodedRecord(record, '\t');
    OutputXY(result.fields, wkid, result.x, result.y);
    code = gSoapsvr_PafLib.pafFormatAddressId(request.id, record.c_str(), buffer, 1, kBufferSize - 1);
    if (code != 0) return code;
    result.formatted = buffer;
    return 0;
}

// The input text and ids of each record of an address table: the mapped
// address parts joined by blanks, a TAB and the mapped locality parts, as the
// validator reads them; the ids from the ObjectID and ResultID columns when
// they convert, else the record's position (from 1) and its index.
std::vector<ArcGisSoapAddressInput> AddressTableInputs(const _ns6__GeocodeAddresses& request) {
    const std::vector<ns6__Field*>& inputFields = request.AddressTable.Fields.FieldArray.Field;
    // Finds the position of a column by name, ignoring case, the first match winning. An empty
    // name gives -1 at once, which is what an address part without a mapping leads to; -1 later
    // reads as an empty value.
    auto column = [&](const std::string& name) -> int {
        if (name.empty()) return -1;
        for (size_t i = 0; i < inputFields.size(); ++i)
            if (inputFields[i] && inputFields[i]->Name && strcasecmp(inputFields[i]->Name->c_str(), name.c_str()) == 0)
                return static_cast<int>(i);
        return -1;
    };
    int parts[6];
    static const char* const kKeys[] = {"address", "address2", "address3", "locality", "state", "postcode"};
    // The mapping is indirect: its property "address" holds the name of the table column with the
    // address. If it says "Street", parts[0] is the position of the column Street. This is worked
    // out once for the whole table.
    for (int k = 0; k < 6; ++k) parts[k] = column(GetPropertyText(request.AddressFieldMapping, kKeys[k]));
    int objectIdColumn = column("ObjectID"), resultIdColumn = column("ResultID");
    const std::vector<ns6__Record*>& records = request.AddressTable.Records.Record;
    std::vector<ArcGisSoapAddressInput> inputs;
    inputs.reserve(records.size());
    for (size_t j = 0; j < records.size(); ++j) {
        // A null record is not skipped. It yields an input of just the TAB, with default ids, so
        // there is one input per record and the positions still agree.
        const std::vector<xsd__anyType*>* values = records[j] ? &records[j]->Values.Value : nullptr;
        auto value = [&](int position) -> const xsd__anyType* {
            // Covers an unmapped part, a null record and a record with fewer values than the table
            // has fields; all three read as an empty text.
            if (!values || position < 0 || static_cast<size_t>(position) >= values->size()) return nullptr;
            return (*values)[static_cast<size_t>(position)];
        };
        auto text = [&](int position) { return AddressPart(ValueToText(value(position))); };
        ArcGisSoapAddressInput in;
        // For example, "Unit 2" and "12 Main St" as address parts with locality "Town" and
        // postcode "1010" give "Unit 2 12 Main St", a TAB and "Town  1010", with two blanks where
        // the empty state stood.
        in.text = Trim(text(parts[0]) + " " + text(parts[1]) + " " + text(parts[2])) + "\t" +
                  Trim(text(parts[3]) + " " + text(parts[4]) + " " + text(parts[5]));
        // The first record thus gets object id 1 and result id 0. ValueToInt overwrites these when
        // the column converts and leaves them alone when it does not.
        in.objectId = static_cast<int>(j + 1);
        in.resultId = static_cast<int>(j);
        if (const xsd__anyType* id = value(objectIdColumn)) ValueToInt(id, in.objectId);
        if (const xsd__anyType* id = value(resultIdColumn)) ValueToInt(id, in.resultId);
        inputs.push_back(in);
    }
    return inputs;
}

}  // namespace

// --- the dispatcher and the WSDL slots ---------------------------------------------

int DispatchArcGisSoap(struct soap* soap) {
    // Compares the first 16 characters, the length of the prefix, ignoring case. Other requests go
    // to the previous dispatcher unchanged, or end with SOAP_NO_METHOD when there is none.
    if (strncasecmp(RequestPath(soap), "/arcgis/services", 16) != 0)
        return gPreviousDispatcher ? gPreviousDispatcher(soap) : (soap->error = SOAP_NO_METHOD);
    // The context is shared with the other services, so its namespace table is kept and put back
    // below. The same goes for double_format, which the geocoding operations change without
    // restoring it.
    const struct Namespace* previous = soap->namespaces;
    const char* doubleFormat = soap->double_format;
    soap_set_namespaces(soap, arcgis::namespaces);
    int result = arcgis::soap_serve_request(soap);
    // Errors below SOAP_STOP still need a reply and are sent as a fault here; from SOAP_STOP on
    // gSOAP treats the response as already dealt with. fserveloop is called only when serving
    // succeeded.
    if ((result || (soap->fserveloop && soap->fserveloop(soap))) && soap->error && soap->error < SOAP_STOP)
        soap_send_fault(soap);
    // The error has been answered by now, so the caller is told success and finds a cleared error
    // state in the context.
    result = SOAP_OK;
    soap->error = SOAP_OK;
    soap->double_format = doubleFormat;
    soap_set_namespaces(soap, previous);
    return result;
}

bool ReadArcGisSoapAddressTable(const std::string& xml, std::vector<ArcGisSoapAddressInput>& inputs, int& wkid,
                                std::string& message) {
    // Cleared first, so a text that cannot be read leaves no inputs from an earlier call.
    inputs.clear();
    std::istringstream stream(xml);
    // The context is private to this function and reads from the string stream, not from a
    // connection. SOAP_C_UTFSTRING keeps the texts in UTF-8.
    struct soap* soap = soap_new1(SOAP_C_UTFSTRING);
    if (!soap) return false;
    soap_set_namespaces(soap, arcgis::namespaces);
    soap->is = &stream;
    bool read = false;
    _ns6__GeocodeAddresses request;
    // The steps follow the structure of a SOAP message and must run in this order; the first
    // failure stops the chain and the function returns false.
    if (!soap_begin_recv(soap) && !soap_envelope_begin_in(soap) && !soap_recv_header(soap) &&
        !soap_body_begin_in(soap) && soap_get__ns6__GeocodeAddresses(soap, &request, "ns6:GeocodeAddresses", nullptr)) {
        // True means that the XML was read, not that the request is acceptable. When the output
        // reference is refused, the result is still true, with inputs empty and the reason in
        // message. Without a reference wkid keeps the caller's value.
        read = true;
        if (CheckOutputSpatialReference(request.PropMods, wkid, message)) inputs = AddressTableInputs(request);
    }
    // gSOAP's order for releasing a context: the C++ objects, then the remaining data, then the
    // context itself. The inputs hold their own strings and numbers, so they stay valid.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return read;
}

void InstallArcGisSoap() {
    gHttpHandlers.arcGisCatalogWsdl = kWsdl_ArcGisCatalog;
    gHttpHandlers.arcGisGeocodeServerWsdl = kWsdl_ArcGisGeocode;
    // The test makes a second call harmless. Without it the function would store itself as the
    // previous dispatcher, and a request outside the ArcGIS path would recurse without end.
    if (gSoapDispatcher != DispatchArcGisSoap) {
        gPreviousDispatcher = gSoapDispatcher;
        gSoapDispatcher = DispatchArcGisSoap;
    }
}

namespace arcgis {

// --- the geocode service's descriptions -----------------------------------------

int __ns6__GetAddressFields(struct soap* soap, _ns6__GetAddressFields*, _ns6__GetAddressFieldsResponse& response) {
    Trace("GetAddressFields");
    // These six names are also the keys that ReadAddress and AddressTableInputs look up, so they
    // must be changed together. The wkid has no effect here, as none of the names is Shape.
    SetNamedFields(soap, response.FieldsInfo, "address,address2,address3,locality,state,postcode", kWkidWgs84);
    return SOAP_OK;
}

int __ns6__GetDefaultInputFieldMapping(struct soap*, _ns6__GetDefaultInputFieldMapping*,
                                       _ns6__GetDefaultInputFieldMappingResponse&) {
    return SOAP_OK;
}

int __ns6__GetSingleLineAddressField(struct soap* soap, _ns6__GetSingleLineAddressField*,
                                     _ns6__GetSingleLineAddressFieldResponse& response) {
    Trace("GetSingleLineAddressField");
    // The field name is the key under which ReadAddress finds an address given as one line.
    SetNamedField(soap, response.SingleLineAddressField, "SingleLineInput", kWkidWgs84);
    return SOAP_OK;
}

int __ns6__GetLocatorProperties(struct soap* soap, _ns6__GetLocatorProperties*,
                                _ns6__GetLocatorPropertiesResponse& response) {
    Trace("GetLocatorProperties");
    SetPropertiesFromText(soap, response.Props, kLocatorPropertyText);
    return SOAP_OK;
}

int __ns6__GetCandidateFields(struct soap* soap, _ns6__GetCandidateFields* request,
                              _ns6__GetCandidateFieldsResponse& response) {
    Trace("GetCandidateFields");
    SetDescribedFields(soap, response.CandidateFieldsInfo, request->PropMods, kCandidateFieldsTail);
    return SOAP_OK;
}

int __ns6__GetIntersectionCandidateFields(struct soap* soap, _ns6__GetIntersectionCandidateFields* request,
                                          _ns6__GetIntersectionCandidateFieldsResponse& response) {
    Trace("GetIntersectionCandidateFields");
    SetDescribedFields(soap, response.CandidateIntersectionFieldsInfo, request->PropMods, kIntersectionFieldsTail);
    return SOAP_OK;
}

int __ns6__GetResultFields(struct soap* soap, _ns6__GetResultFields* request, _ns6__GetResultFieldsResponse& response) {
    Trace("GetResultFields");
    SetDescribedFields(soap, response.ResultFieldsInfo, request->PropMods, kResultFieldsTail);
    return SOAP_OK;
}

// --- the geocoding operations -------------------------------------------------------

int __ns6__FindAddressCandidates(struct soap* soap, _ns6__FindAddressCandidates* request,
                                 _ns6__FindAddressCandidatesResponse& response) {
    // Doubles in the reply are written with twelve significant digits. DispatchArcGisSoap restores
    // the former format after the request.
    soap->double_format = "%.12lG";
    int wkid = kWkidWgs84;
    std::string message;
    if (!CheckOutputSpatialReference(request->PropMods, wkid, message)) return SenderFault(soap, message);
    AddressInput input = ReadAddress(request->Address);
    // A single line takes precedence: both other parts are emptied, so the trace and the choice of
    // search below see one form of input.
    if (!input.singleLine.empty()) input.address.clear(), input.locality.clear();
    if (bDebug2)
        fprintf(stderr, "Thread=%d. ArcGIS Request=%s(\"%s\", \"%s\", \"%s\")\n", CurrentThreadId(),
                "FindAddressCandidates", input.address.c_str(), input.locality.c_str(), input.singleLine.c_str());
    // Tested ahead of the empty input, so a wrong path gives 404 even then. An empty address at a
    // valid path gets an empty reply without authentication or opening the locator.
    if (LocatorOfPath(soap).empty()) return 404;
    if (input.address.empty() && input.locality.empty() && input.singleLine.empty()) return SOAP_OK;
    GeocodeRequest frame(soap, "FindAddressCandidates");
    int result = frame.Open(1, true);
    if (result != 0) return result;
    std::vector<std::string> kept;
    char buffer[kBufferSize] = "";
    int code;
    if (input.singleLine.empty()) {
        // This call already delivers the first candidate in buffer, so the loop tests and keeps
        // before it fetches. The search in the other branch merely starts, so there the loop
        // fetches first. Both end at ten candidates, an error code or an empty record.
        code = gSoapsvr_PafLib.pafGetAddressHintId(frame.id, input.locality.c_str(), input.address.c_str(), buffer,
                                                   kBufferSize - 1);
        while (kept.size() < kMaxCandidates && code == 0 && !IsEmptyArcGisRecord(buffer, '\t')) {
            // Copied at once, since the next call writes into the same buffer.
            kept.emplace_back(buffer);
            code = gSoapsvr_PafLib.pafGetNextAddressHintId(frame.id, buffer, kBufferSize - 1);
        }
        // Status 2 is reported as a time-out. The candidates kept so far are then dropped, and the
        // client gets a fault instead of a partial list. The status is read while the id is open.
        if (code == 0 && gSoapsvr_PafLib.pafGetFindStatusId(frame.id) == 2) {
            frame.Close();
            return SenderFault(soap, "Search timed out");
        }
    } else {
        code = gSoapsvr_PafLib.pafBeginAddressSearch(frame.id, input.singleLine.c_str());
        while (kept.size() < kMaxCandidates && code == 0) {
            code = gSoapsvr_PafLib.pafGetNextAddressSearch(frame.id, buffer, kBufferSize - 1);
            if (code != 0 || IsEmptyArcGisRecord(buffer, '\t')) break;
            kept.emplace_back(buffer);
        }
    }
    if (code != 0) return frame.Failed(code);
    if (bDebug2) fprintf(stderr, "Thread=%d. Response=<%d results>\n", CurrentThreadId(), static_cast<int>(kept.size()));
    // The library is finished with at this point: the records are copied in kept, and the country
    // code is held by frame. The table is built from those after the id has been closed.
    frame.Succeed(input.address + "|" + input.locality, kept.empty() ? 0 : 1);
    SetNamedFields(soap, response.Results.Fields, kCandidateFieldNames, wkid);
    for (size_t i = 0; i < kept.size(); ++i) {
        ns6__Record* record = soap_new_ns6__Record(soap);
        if (!record) continue;
        // ObjectID counts the candidates from 1, in the order in which the library returned them.
        SetCandidateRecord(soap, '\t', static_cast<int>(i + 1), kept[i], frame.countryCode, wkid, *record);
        response.Results.Records.Record.push_back(record);
    }
    return SOAP_OK;
}

int __ns6__GeocodeAddress(struct soap* soap, _ns6__GeocodeAddress* request, _ns6__GeocodeAddressResponse& response) {
    soap->double_format = "%.12lG";
    int wkid = kWkidWgs84;
    std::string message;
    if (!CheckOutputSpatialReference(request->PropMods, wkid, message)) return SenderFault(soap, message);
    AddressInput address = ReadAddress(request->Address);
    // The validator takes either a single line, which holds no TAB after AddressPart, or address
    // and locality parted by one.
    std::string input = address.singleLine.empty() ? address.address + "\t" + address.locality : address.singleLine;
    if (bDebug2)
        fprintf(stderr, "Thread=%d. ArcGIS Request=%s(\"%s\")\n", CurrentThreadId(), "GeocodeAddress", input.c_str());
    GeocodeRequest frame(soap, "GeocodeAddress");
    int result = frame.Open(1, true);
    if (result != 0) return result;
    ValidatedAddress v;
    std::string detail;
    int code = ValidateAddress(frame, input, wkid, v, detail);
    if (code != 0) return frame.Failed(code, detail);
    const std::vector<std::string>& f = v.fields;
    bool nz = frame.newZealand;
    std::string addrType = GetAddrType(f);
    ns6__PropertySet& set = response.Result;
    AddProperty(soap, set, "Loc_name", NewStringValue(soap, frame.countryCode + "." + addrType));
    AddProperty(soap, set, "Status", NewStringValue(soap, GetMatchStatus(f)));
    AddProperty(soap, set, "Score", NewIntValue(soap, GetValidationScore(f, ReadDecimal(f[kFieldLatitude]))));
    AddProperty(soap, set, "Match_addr", NewStringValue(soap, v.formatted));
    AddProperty(soap, set, "Addr_type", NewStringValue(soap, addrType));
    AddProperty(soap, set, "AddBldg", NewStringValue(soap, f[16]));
    AddProperty(soap, set, "AddNum", NewStringValue(soap, HouseNumber(f)));
    AddProperty(soap, set, "AddNumFrom", NewStringValue(soap, f[8]));
    AddProperty(soap, set, "AddNumTo", NewStringValue(soap, f[10]));
    AddProperty(soap, set, "StName", NewStringValue(soap, f[3]));
    AddProperty(soap, set, "StType", NewStringValue(soap, f[4]));
    AddProperty(soap, set, "StDir", NewStringValue(soap, f[5]));
    AddProperty(soap, set, "StAddr", NewStringValue(soap, StreetAddress(f)));
    // The record fields shift their meaning with the country. For NZ, field 2 is the neighbourhood
    // and field 0 the city, with no region; elsewhere field 2 is the city and field 0 the region,
    // with no neighbourhood.
    AddProperty(soap, set, "Nbrhd", NewStringValue(soap, nz ? f[2] : ""));
    AddProperty(soap, set, "City", NewStringValue(soap, nz ? f[0] : f[2]));
    AddProperty(soap, set, "Region", NewStringValue(soap, nz ? "" : f[0]));
    AddProperty(soap, set, "Postal", NewStringValue(soap, f[1]));
    AddProperty(soap, set, "Country", NewStringValue(soap, frame.countryCode));
    // Properties are found by name, so the coordinates can be left out when the record has no
    // latitude. The table of GeocodeAddresses is positional and writes them regardless.
    if (!f[kFieldLatitude].empty()) {
        AddProperty(soap, set, "X", NewDoubleValue(soap, v.x));
        AddProperty(soap, set, "Y", NewDoubleValue(soap, v.y));
        AddProperty(soap, set, "DisplayX", NewDoubleValue(soap, v.x));
        AddProperty(soap, set, "DisplayY", NewDoubleValue(soap, v.y));
        AddProperty(soap, set, "Shape", NewPointValue(soap, wkid, v.x, v.y));
    }
    // An empty field 0 counts as no match in the log; the client gets the reply either way.
    return frame.Succeed(input, f[0].empty() ? 0 : 1);
}

int __ns6__GeocodeAddresses(struct soap* soap, _ns6__GeocodeAddresses* request,
                            _ns6__GeocodeAddressesResponse& response) {
    soap->double_format = "%.12lG";
    const std::vector<ns6__Record*>& records = request->AddressTable.Records.Record;
    if (bDebug2)
        fprintf(stderr, "Thread=%d. ArcGIS Request=%s Records=%d\n", CurrentThreadId(), "GeocodeAddresses",
                static_cast<int>(records.size()));
    // An empty table gets an empty reply before the output reference is checked and before any
    // authentication.
    if (records.empty()) return SOAP_OK;
    if (records.size() > kMaxSoapGeocodeAddresses) return SenderFault(soap, "Too many records");
    int wkid = kWkidWgs84;
    std::string message;
    if (!CheckOutputSpatialReference(request->PropMods, wkid, message)) return SenderFault(soap, message);
    // Built before the locator is opened, with one input per record in the table's order.
    std::vector<ArcGisSoapAddressInput> inputs = AddressTableInputs(*request);
    GeocodeRequest frame(soap, "GeocodeAddresses");
    int result = frame.Open(static_cast<unsigned int>(records.size()), true);
    if (result != 0) return result;
    ns6__RecordSet& table = response.ResultTable;
    // The Shape field carries the checked WKID, the same one that the points and the X and Y
    // values of the records use.
    SetFieldsFromSpec(soap, table.Fields,
                      "ObjectID,OID,4,0,0,;ResultID,Integer,0,0,0,;Loc_name,,23,0,0,;Shape,Geometry,0,0,0,," +
                          std::to_string(wkid) + ";" + kResultFieldsTail);
    // Declared outside the loop because the success log at the end takes it; it then holds the
    // text of the last record.
    std::string input;
    for (const ArcGisSoapAddressInput& in : inputs) {
        input = in.text;
        ValidatedAddress v;
        std::string detail;
        int code = ValidateAddress(frame, input, wkid, v, detail);
        if (code != 0) {
            // One failing address fails the whole request. The fields and the records built so far
            // are removed first, so no half-filled table remains in the response beside the fault.
            table.Fields.FieldArray.Field.clear();
            table.Records.Record.clear();
            return frame.Failed(code, detail);
        }
        const std::vector<std::string>& f = v.fields;
        bool nz = frame.newZealand;
        std::string addrType = GetAddrType(f);
        ns6__Record* record = soap_new_ns6__Record(soap);
        if (!record) continue;
        // 25 values in the order of the fields set above. The score is a double here because the
        // field is declared as Double, while GeocodeAddress returns it as an integer property.
        record->Values.Value = {
            NewIntValue(soap, in.objectId),
            NewIntValue(soap, in.resultId),
            NewStringValue(soap, frame.countryCode + "." + addrType),
            NewPointValue(soap, wkid, v.x, v.y),
            NewStringValue(soap, GetMatchStatus(f)),
            NewDoubleValue(soap, GetValidationScore(f, ReadDecimal(f[kFieldLatitude]))),
            NewStringValue(soap, v.formatted),
            NewStringValue(soap, addrType),
            NewStringValue(soap, f[16]),
            NewStringValue(soap, HouseNumber(f)),
            NewStringValue(soap, f[8]),
            NewStringValue(soap, f[10]),
            NewStringValue(soap, f[3]),
            NewStringValue(soap, f[4]),
            NewStringValue(soap, f[5]),
            NewStringValue(soap, StreetAddress(f)),
            NewStringValue(soap, nz ? f[2] : ""),
            NewStringValue(soap, nz ? f[0] : f[2]),
            NewStringValue(soap, nz ? "" : f[0]),
            NewStringValue(soap, f[1]),
            NewStringValue(soap, frame.countryCode),
            NewDoubleValue(soap, v.x),
            NewDoubleValue(soap, v.y),
            NewDoubleValue(soap, v.x),
            NewDoubleValue(soap, v.y)};
        table.Records.Record.push_back(record);
    }
    return frame.Succeed(input, static_cast<int>(records.size()));
}

int __ns6__ReverseGeocode(struct soap* soap, _ns6__ReverseGeocode* request, _ns6__ReverseGeocodeResponse& response) {
    const ns6__PropertySet& propMods = request->PropMods;
    double distance = ReadDecimal(GetPropertyText(propMods, "ReverseDistance"));
    std::string units = GetPropertyText(propMods, "ReverseDistanceUnits");
    int wkid = kWkidWgs84;
    std::string message;
    if (!CheckOutputSpatialReference(propMods, wkid, message)) return SenderFault(soap, message);
    // The search range in whole metres, with the fraction cut off: 100 Feet give 30.48 and so 30,
    // 2 Kilometers give 2000. Units are required; an empty or unknown name is a fault.
    long long range;
    const char* u = units.c_str();
    if (strcasecmp(u, "Meters") == 0 || strcasecmp(u, "Metres") == 0)
        range = static_cast<long long>(distance);
    else if (strcasecmp(u, "Kilometers") == 0 || strcasecmp(u, "Kilometres") == 0)
        range = static_cast<long long>(distance * 1000);
    else if (strcasecmp(u, "Miles") == 0)
        range = static_cast<long long>(distance * 1609);
    else if (strcasecmp(u, "Yards") == 0)
        range = static_cast<long long>(distance * 0.9144);
    else if (strcasecmp(u, "Feet") == 0)
        range = static_cast<long long>(distance * 0.3048);
    else
        return SenderFault(soap, "Unknown ReverseDistanceUnits");
    const ns6__PointN* point = dynamic_cast<const ns6__PointN*>(request->Location);
    // The cast gives null for a missing location as well as for another kind of geometry, so both
    // end in this fault.
    if (!point) return SenderFault(soap, "Unknown Location parameter");
    PointReference reference = PointReference::Wgs84;
    const ns6__SpatialReference* sr = point->SpatialReference;
    // A point without a spatial reference is taken as WGS84. One that is given has to be
    // understood, otherwise the request is refused rather than searched at a wrong place.
    if (sr && !ReadPointSpatialReference(sr->WKID, sr->WKT ? sr->WKT->c_str() : nullptr, reference, message))
        return SenderFault(soap, message);
    double latitude = 0, longitude = 0;
    PointToLatLong(reference, point->X, point->Y, latitude, longitude);
    if (latitude == 0 || longitude == 0) return SenderFault(soap, "Latitude/Longitude not provided");
    char latitudeText[64], longitudeText[64];
    snprintf(latitudeText, sizeof latitudeText, "%.12G", latitude);
    snprintf(longitudeText, sizeof longitudeText, "%.12G", longitude);
    if (bDebug2)
        fprintf(stderr, "Thread=%d. ArcGIS %s (%s, %s)\n", CurrentThreadId(), "ReverseGeocode", longitudeText,
                latitudeText);
    GeocodeRequest frame(soap, "ReverseGeocode");
    // Opened without the forward options, so the formatted address has to be switched on below,
    // and countryCode stays empty. Both properties must be set before the search.
    int result = frame.Open(1, false);
    if (result != 0) return result;
    gSoapsvr_PafLib.pafSetPropertiesId(frame.id, "ReturnFormattedAddress", "True");
    gSoapsvr_PafLib.pafSetPropertiesId(frame.id, "LatLongSearchRange", std::to_string(range).c_str());
    std::string found;
    // The input is a record with blank fields except for the position: 42 TABs leave fields 0 to
    // 41 empty, so latitude becomes field 42 and longitude field 43.
    int code = FindNearestAddress(frame.id, std::string(42, '\t') + latitudeText + "\t" + longitudeText, '\t', found);
    if (code != 0) return frame.Failed(code);
    bool any = !IsEmptyArcGisRecord(found.c_str(), '\t');
    // Finding nothing is not an error: it is logged as a success with count 0, and the client gets
    // an empty result.
    frame.Succeed(std::string(latitudeText) + "," + longitudeText, any ? 1 : 0);
    if (!any) return SOAP_OK;
    std::vector<std::string> f = SplitGeocodedRecord(found, '\t');
    double x = 0, y = 0;
    // The result is placed at the coordinates of the address found, not at the point that was
    // asked for, and in the output reference, which may differ from that of the input point.
    OutputXY(f, wkid, x, y);
    ns6__PropertySet& set = response.ReverseResult;
    AddProperty(soap, set, "address", NewStringValue(soap, f[39]));
    AddProperty(soap, set, "address2", NewStringValue(soap, f[40]));
    AddProperty(soap, set, "address3", NewStringValue(soap, ""));
    AddProperty(soap, set, "locality", NewStringValue(soap, f[2]));
    AddProperty(soap, set, "state", NewStringValue(soap, f[0]));
    AddProperty(soap, set, "postcode", NewStringValue(soap, f[1]));
    AddProperty(soap, set, "Shape", NewPointValue(soap, wkid, x, y));
    return SOAP_OK;
}

// --- the catalog service ---------------------------------------------------------

namespace {

// Lists one geocode server per locator. The token of the request path is checked before anything
// is listed, and a failure code is handed back to the caller as the operation's result.
int BuildServiceDescriptions(struct soap* soap, ns6__ArrayOfServiceDescription& list) {
    UserInfo user;
    int code = CheckSoapPathToken(soap, user);
    if (code != 0) return code;
    std::string base = GetRequestBaseUrl(soap);
    BuildLocatorList();
    for (const std::string& name : ArcGisLocators()) {
        ns6__ServiceDescription* d = soap_new_ns6__ServiceDescription(soap);
        if (!d) continue;
        d->Name = NewText(soap, name);
        d->Type = NewText(soap, "GeocodeServer");
        // LocatorOfPath must be able to parse this address again: the same prefix, the locator's
        // name and the server name, here with the final slash.
        d->Url = NewText(soap, base + "/arcgis/services/Locators/" + name + "/GeocodeServer/");
        d->ParentType = NewText(soap, "");
        d->Capabilities = NewText(soap, "Geocode,ReverseGeocode,Suggest");
        d->Description = NewText(soap, "Ostrel ArcGIS Geocoding server " + name);
        list.ServiceDescription.push_back(d);
    }
    return SOAP_OK;
}

}  // namespace

int __ns6__GetFolders(struct soap*, _ns6__GetFolders*, _ns6__GetFoldersResponse& response) {
    // The single folder of the catalog. GetServiceDescriptionsEx accepts this name, in any case,
    // and it is also the folder part of kLocatorsPrefix.
    response.FolderNames.String.push_back("Locators");
    return SOAP_OK;
}

int __ns6__GetMessageFormats(struct soap*, _ns6__GetMessageFormats*, _ns6__GetMessageFormatsResponse& response) {
    response.MessageFormat = esriServiceCatalogMessageFormatSoap;
    return SOAP_OK;
}

int __ns6__GetMessageVersion(struct soap*, _ns6__GetMessageVersion*, _ns6__GetMessageVersionResponse& response) {
    response.MessageVersion = esriArcGISVersion90;
    return SOAP_OK;
}

int __ns6__GetServiceDescriptions(struct soap* soap, _ns6__GetServiceDescriptions*,
                                  _ns6__GetServiceDescriptionsResponse& response) {
    return BuildServiceDescriptions(soap, response.ServiceDescriptions);
}

int __ns6__GetServiceDescriptionsEx(struct soap* soap, _ns6__GetServiceDescriptionsEx* request,
                                    _ns6__GetServiceDescriptionsResponse& response) {
    // Another folder, or none, gives an empty list and success, without a check of the token.
    if (request->FolderName && strcasecmp(request->FolderName->c_str(), "Locators") == 0)
        return BuildServiceDescriptions(soap, response.ServiceDescriptions);
    return SOAP_OK;
}

int __ns6__GetTokenServiceURL(struct soap* soap, _ns6__GetTokenServiceURL*, _ns6__GetTokenServiceURLResponse& response) {
    // Based on the same test as RequiresTokens, so a client that is told no token is needed also
    // gets an empty address here.
    response.TokenServiceURL = NewText(soap, IsAuthenticationRequired() ? GetTokenServicesUrl(soap) : "");
    return SOAP_OK;
}

int __ns6__RequiresTokens(struct soap*, _ns6__RequiresTokens*, _ns6__RequiresTokensResponse& response) {
    response.Result = IsAuthenticationRequired();
    return SOAP_OK;
}

}  // namespace arcgis
