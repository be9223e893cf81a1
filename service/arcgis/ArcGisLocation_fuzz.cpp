// Reads the input as a reverse-geocode location and as a geocoded record
// from the address library: the location reader answers texts and a known
// or zero spatial reference, and every candidate and reverse-geocode answer
// of the record is valid JSON in every spatial reference.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/arcgis/ArcGisCandidates.h"
#include "service/arcgis/ArcGisOperations.h"
#include "service/arcgis/nztm/SpatialReference.h"
#include "service/json/JsonValue.h"

namespace {

void Check(bool holds) {
    if (!holds) abort();
}

void CheckJson(const std::string& text) {
    JsonDocument doc;
    Check(doc.Parse(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ArcGisPoint point = ReadArcGisLocation(text);
    Check(point.wkid == 0 || point.wkid == kWkidWgs84 || point.wkid == kWkidWebMercator ||
          point.wkid == kWkidWebMercatorEpsg || point.wkid == kWkidNztm);
    // The library hands records over as C strings.
    std::string record = text.c_str();
    for (int wkid : {kWkidWgs84, kWkidWebMercator, kWkidWebMercatorEpsg, kWkidNztm}) {
        CheckJson(WriteCandidateJson(record, '\t', wkid, "NZ"));
        CheckJson(WriteReverseGeocodeResult(record, '\t', wkid));
    }
    return 0;
}
