// A test stand-in of the geocode-file library for the street-corner item: its
// street-intersection call answers the text of CORVANE_FAKE_CORNER_ANSWER, or,
// without it, "0", a TAB and the four point lists it was given ("1,3;2;5;"),
// so that a test sees how the points were split. The other calls fail.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "outside/varley/Varley.h"

namespace {

std::string List(const int* records) {
    std::string text;
    for (const int* r = records; r && *r; ++r) text += (text.empty() ? "" : ",") + std::to_string(*r);
    return text + ";";
}

int Copy(const std::string& text, char* output, int size) {
    if (size > 0) snprintf(output, static_cast<size_t>(size), "%s", text.c_str());
    return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int qzgCalculateStreetIntersection(const char*, const int* odd1,
                                                                            const int* even1, const int* odd2,
                                                                            const int* even2, char* output, int size) {
    if (const char* answer = getenv("CORVANE_FAKE_CORNER_ANSWER")) return Copy(answer, output, size);
    return Copy("0\t" + List(odd1) + List(even1) + List(odd2) + List(even2), output, size);
}
__attribute__((visibility("default"))) int qzgSearchGeocodeFile(const char*, const char*, const int*, char*) { return 1; }
__attribute__((visibility("default"))) int qzgGetGeocodeFileProperties(const char*, const char*, char*, int) { return 1; }
__attribute__((visibility("default"))) int qzgGetLastError(int, char*, int) { return 1; }
__attribute__((visibility("default"))) int qzgReverseLookupBegin(const char*, const char*, const char*, int*) { return 1; }
__attribute__((visibility("default"))) int qzgReverseLookupGetNext(int, int*, int*) { return 1; }
__attribute__((visibility("default"))) int qzgReverseLookupEnd(int) { return 1; }
__attribute__((visibility("default"))) int qzgPolygonLookupBegin(const char*, const char*, const char*, int*) { return 1; }
__attribute__((visibility("default"))) int qzgPolygonLookupBeginR(const char*, const char*, const char*, int*) { return 1; }
__attribute__((visibility("default"))) int qzgUnloadGeocodeFiles(int) { return 0; }
}
