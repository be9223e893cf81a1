// Polygon, concordance and free-text search entry points. The concordance and
// the free-text search are refused (6408) for plug-ins too old to have them,
// and are not carried in remote mode.

#include <cstdlib>
#include <cstring>
#include <string>

#include "addressfile/WendleApi.h"
#include "addressfile/WendleCall.h"
#include "addressfile/WendleRemote.h"

namespace {

// Each exported call hands CallById one function for a searcher in this process and one for the
// socket server. A Begin call starts a search that the later calls on the same id read from, so
// the Begin calls pass Reconnect::Yes and the others Reconnect::No. The concordance and free-text
// calls take a further step through GatedCall, which compares the plug-in's reported version with
// a minimum for its country.
enum Feature { kConcordance = 1, kAddressSearch = 2 };

// 1 when a is newer, -1 when b is newer, 0 when equal; missing numbers read as 0.
int CompareVersions(const char* a, const char* b) {
    while (*a || *b) {
        char* end = nullptr;
        long x = std::strtol(a, &end, 10);
        a = end;
        // Steps over the separator, whatever character it is. This also keeps the loop moving when
        // strtol finds no digits and leaves end where it began.
        if (*a) ++a;
        long y = std::strtol(b, &end, 10);
        b = end;
        if (*b) ++b;
        if (x > y) return 1;
        if (x < y) return -1;
    }
    return 0;
}

bool PluginSupportsFeature(IArfSearcher* searcher, Feature feature) {
    IArfDb* db = searcher->GetArfDb();
    std::string country = db ? db->CountryCode() : "";
    char version[32] = "";
    // Asked before the country is looked at, so a plug-in that cannot tell its version is refused
    // for every country, even one without a minimum.
    if (searcher->GetProperties("PafLibVersion", version, sizeof version) != 0) return false;
    version[sizeof version - 1] = 0;
    const char* minimum = nullptr;
    if (country == "AU" || country == "NZ")
        minimum = feature == kConcordance ? "5.7.270" : "5.8.278";
    else if (country == "UK")
        minimum = feature == kConcordance ? "5.7.0.11" : "5.10.0.14";
    else if (country == "US")
        minimum = feature == kConcordance ? nullptr : "5.10.8";
    else
        return true;
    return minimum && CompareVersions(version, minimum) == 1;
}

// A concordance or free-text search call: 6408 for a remote id (after a
// reconnect for the first calls) and for a plug-in without the feature.
template <class Slot>
int GatedCall(int id, Reconnect reconnect, Feature feature, Slot slot) {
    return CallById(
        id, reconnect, [&](IArfSearcher* s, char*) { return slot(s); },
        [](int) { return ERR_PAF_NOT_IMPLEMENTED; }, Output{},
        [feature](IArfSearcher* s) { return PluginSupportsFeature(s, feature); });
}

}  // namespace

extern "C" {

int pafBeginPolygonSearch(int id, const char* polygon, const char* point) {
    return CallById(
        id, Reconnect::Yes, [&](IArfSearcher* s, char*) { return s->BeginPolygonSearch(polygon, point); },
        [&](int server) { return BeginPolygonSearchViaSocket(server, polygon, point); });
}

int pafGetNextAddressInPolygon(int id, char* address, int size) {
    // Checked before the id is looked up, so a size of 0 gives 6406 even with an id that is not
    // open.
    if (size < 1) return ERR_PAF_BUFFER_TOO_SMALL;
    return CallById(
        id, Reconnect::No, [&](IArfSearcher* s, char*) { return s->GetNextAddressInPolygon(address, size); },
        [&](int server) { return GetNextAddressInPolygonViaSocket(server, address, size); }, Output{address, size});
}

int pafGetSearchStatistics(int id, const char* text1, const char* text2, const char* text3, const char* text4,
                           char* output, int size) {
    if (size < 1) return ERR_PAF_BUFFER_TOO_SMALL;
    return CallById(
        id, Reconnect::No,
        [&](IArfSearcher* s, char*) { return s->GetSearchStatistics(text1, text2, text3, text4, output, size); },
        [&](int server) { return GetSearchStatisticsViaSocket(server, text1, text2, text3, text4, output, size); },
        Output{output, size});
}

int pafBeginGifConcordance(int id, const char* text1, const char* text2, const char* text3, const char* text4,
                           char* output, int size) {
    return GatedCall(id, Reconnect::Yes, kConcordance, [&](IArfSearcher* s) {
        return s->BeginGifConcordance(text1, text2, text3, text4, output, size);
    });
}

int pafGetNextGifConcordance(int id, char* output1, int size1, char* output2, int size2, double* value) {
    // Both sizes are checked before the searcher writes to either output.
    if (size1 < 1 || size2 < 1) return ERR_PAF_BUFFER_TOO_SMALL;
    return GatedCall(id, Reconnect::No, kConcordance, [&](IArfSearcher* s) {
        return s->GetNextGifConcordance(output1, size1, output2, size2, value);
    });
}

int pafBeginAddressSearch(int id, const char* input) {
    return GatedCall(id, Reconnect::Yes, kAddressSearch,
                     [&](IArfSearcher* s) { return s->BeginAddressSearch(input); });
}

int pafGetNextAddressSearch(int id, char* address, int size) {
    if (size < 1) return ERR_PAF_BUFFER_TOO_SMALL;
    return GatedCall(id, Reconnect::No, kAddressSearch,
                     [&](IArfSearcher* s) { return s->GetNextAddressSearch(address, size); });
}

}  // extern "C"
