// Reads the input as a well-known-id parameter and as a WKT text, and its
// leading bytes as coordinates in every spatial reference: ids come out known
// or the default, and no conversion answers a NaN or an infinity.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/arcgis/nztm/Nztm.h"
#include "service/arcgis/nztm/SpatialReference.h"
#include "service/json/JsonReader.h"

namespace {

void Check(bool holds) {
    if (!holds) abort();
}

void CheckFinite(double a, double b) {
    Check(std::isfinite(a) && std::isfinite(b));
}

// The coordinates a client could send: the text's numbers and the raw bytes.
void Convert(double x, double y) {
    double a = 0, b = 0;
    GeodeticToNztm(a, b, y, x);
    CheckFinite(a, b);
    NztmToGeodetic(a, b, y, x);
    CheckFinite(a, b);
    LatLongToWebMercator(y, x, a, b);
    CheckFinite(a, b);
    WebMercatorToLatLong(x, y, a, b);
    CheckFinite(a, b);
    for (PointReference r : {PointReference::Wgs84, PointReference::WebMercator, PointReference::Nztm}) {
        PointToLatLong(r, x, y, a, b);
        CheckFinite(a, b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JsonReader reader(text);
    int id = ParseWkid(text, reader, 0);
    Check(id == 0 || id == kWkidWgs84 || id == kWkidWebMercator || id == kWkidWebMercatorEpsg ||
          id == kWkidNztm);

    PointReference reference;
    std::string message;
    ReadPointSpatialReference(nullptr, text.c_str(), reference, message);
    int wkid = static_cast<int>(strtol(text.c_str(), nullptr, 10));
    ReadPointSpatialReference(&wkid, text.c_str(), reference, message);
    int out = kWkidWgs84;
    CheckOutputSpatialReference(&wkid, text.c_str(), out, message);

    // A point as "x,y" text, as a location parameter gives it.
    char* end = nullptr;
    double x = strtod(text.c_str(), &end);
    double y = (end && *end == ',') ? strtod(end + 1, nullptr) : 0;
    Convert(x, y);
    if (size >= 2 * sizeof(double)) {
        memcpy(&x, data, sizeof x);
        memcpy(&y, data + sizeof x, sizeof y);
        Convert(x, y);
    }
    return 0;
}
