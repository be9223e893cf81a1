// A small stand-in of libwendle for the boundary-count tests, never in lib/:
// a tiny address table of three localities, searched by point and listed by
// locality or street, with one geocode field of boundary codes. The exports
// that boundary counts do not use answer 6408.
//
// Records are "|"-delimited in the 42-field layout (1 State, 2 Postcode,
// 3 LocalityName, 4 StreetName, 5 StreetType, 6 StreetSuffix, 7 PostalType,
// 8 HouseNumber), followed by the geocode fields asked for.
//
// Reference files: "TEST" (the table), "NODELIM" (a blank Delimiter),
// "NOGIF" (no latitude-longitude geocode), anything else fails with 6401.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "addressfile/WendleApi.h"

namespace {

// One row of the table. The texts point to string literals, so they need no owner and are compared
// by value, never by pointer.
struct Address {
    const char *state, *postcode, *locality, *street, *type;
    int number;
    double lat, lon;
    const char* mesh;  // boundary code of the geocode field MESH.Code ("" for none)
};

// The order of the rows is the order in which a search lists them. SYDNEY repeats M1 three times
// beside one M2 and one address without a code; SURRY HILLS has twelve addresses but eleven codes,
// as C01 comes back at number 12; MASCOT has codes of 24 to 26 characters; MELBOURNE has none.
// Changing a row changes the counts that a caller gets.
const Address kAddresses[] = {
    {"NSW", "2000", "SYDNEY", "GEORGE", "ST", 1, -33.8700, 151.2070, "M1"},
    {"NSW", "2000", "SYDNEY", "GEORGE", "ST", 3, -33.8702, 151.2071, "M1"},
    {"NSW", "2000", "SYDNEY", "GEORGE", "ST", 5, -33.8704, 151.2072, "M2"},
    {"NSW", "2000", "SYDNEY", "PITT", "ST", 2, -33.8690, 151.2090, "M1"},
    {"NSW", "2000", "SYDNEY", "PITT", "ST", 4, -33.8692, 151.2091, ""},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 1, -33.8850, 151.2110, "C01"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 2, -33.8851, 151.2111, "C02"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 3, -33.8852, 151.2112, "C03"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 4, -33.8853, 151.2113, "C04"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 5, -33.8854, 151.2114, "C05"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 6, -33.8855, 151.2115, "C06"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 7, -33.8856, 151.2116, "C07"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 8, -33.8857, 151.2117, "C08"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 9, -33.8858, 151.2118, "C09"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 10, -33.8859, 151.2119, "C10"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 11, -33.8860, 151.2120, "C11"},
    {"NSW", "2010", "SURRY HILLS", "CROWN", "ST", 12, -33.8861, 151.2121, "C01"},
    {"NSW", "2020", "MASCOT", "BOURKE", "RD", 1, -33.9300, 151.1900, "BOUNDARY-CODE-NUMBER-ONE"},
    {"NSW", "2020", "MASCOT", "BOURKE", "RD", 2, -33.9301, 151.1901, "BOUNDARY-CODE-NUMBER-TWO"},
    {"NSW", "2020", "MASCOT", "BOURKE", "RD", 3, -33.9302, 151.1902, "BOUNDARY-CODE-NUMBER-THREE"},
    {"NSW", "2020", "MASCOT", "BOURKE", "RD", 4, -33.9303, 151.1903, "BOUNDARY-CODE-NUMBER-FOUR"},
    {"VIC", "3000", "MELBOURNE", "COLLINS", "ST", 1, -37.8140, 144.9630, ""},
    {"VIC", "3000", "MELBOURNE", "COLLINS", "ST", 2, -37.8141, 144.9631, ""},
};

// The state of one open id. A search fills answers with finished records, and the calls for the
// next address walk through them, so each id has its own search.
struct Id {
    std::string arf;
    std::string codes;  // the geocode fields asked for
    // In metres. Until it is set, a point finds only an address at exactly its own place.
    double range = 0;
    std::vector<std::string> answers;
    // Index of the first answer not yet handed out.
    size_t next = 0;
};

// Guards the ids, the counter and the last range. The exports that use an id hold it to their end,
// since they keep a reference into the map.
std::mutex gMutex;
std::map<int, Id> gIds;
// Counts up and is not wound back by a close, so a closed id stays unknown instead of naming a
// newer one.
int gNextId = 1;
// Kept outside the ids, so that it can still be read after the id has been closed.
std::string gLastRange;

// Keeps empty fields, so that positions stay true: "a||b" gives three fields, the second empty. An
// empty record gives one empty field, and a bar at the end adds one more.
std::vector<std::string> Fields(const std::string& record) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t bar = record.find('|', start);
        out.push_back(record.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// A field past the end reads as empty, so a short request means the same as one padded with bars.
std::string Field(const std::vector<std::string>& f, size_t i) {
    return i < f.size() ? f[i] : std::string();
}

// Builds the record in the order of the layout: seven bars stand before the house number, as the
// suffix and the postal type stay empty, and 34 more follow it. These 41 bars make 42 fields, and
// the geocode fields then start at field 43.
std::string Record(const Address& a, const Id& id) {
    std::string r = std::string(a.state) + "|" + a.postcode + "|" + a.locality + "|" + a.street + "|" + a.type +
                    "||" + "|" + std::to_string(a.number);
    for (int i = 8; i < 42; ++i) r += "|";
    // Geocode fields: the latitude and longitude, then the boundary code.
    if (id.codes.find("Latitude+Longitude") != std::string::npos) {
        // The coordinates become fields 43 and 44, with four decimals as in the table:
        // "|-33.8700|151.2070". They precede the boundary code whatever the order in which the
        // codes were asked for.
        char ll[64];
        snprintf(ll, sizeof ll, "|%.4f|%.4f", a.lat, a.lon);
        r += ll;
    }
    // The bar is added even when the address has no code, so the field is present and empty. The
    // code is field 45 after the coordinates, or field 43 without them.
    if (id.codes.find("MESH.Code") != std::string::npos) r += std::string("|") + a.mesh;
    return r;
}

// The size counts the terminator. A longer text is cut without an error: "ERR_PAF_OTHER" with size
// 4 gives "ERR" and 0. Only a size below 1 is refused, and then nothing is written.
int Copy(const std::string& text, char* out, int size) {
    if (size < 1) return 6405;
    snprintf(out, (size_t)size, "%s", text.c_str());
    return 0;
}

// Flat-earth distance, good enough between neighbouring streets. A degree of longitude is
// shortened by the cosine of the latitude: from GEORGE ST 1 to 3, 0.0002 degrees south is 22.2 m
// and 0.0001 degrees east is 9.2 m, together about 24 m.
double Metres(double lat1, double lon1, double lat2, double lon2) {
    double dy = (lat1 - lat2) * 111195, dx = (lon1 - lon2) * 111195 * std::cos(lat1 * 3.14159265 / 180);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

extern "C" {

// Test controls.
const char* FakeWendleLastRange() {
    // Points into the string itself, so the pointer holds only until the next range is set.
    return gLastRange.c_str();
}
// Lets a test check that each id it caused to be opened was closed again.
int FakeWendleOpenIds() {
    std::lock_guard<std::mutex> lock(gMutex);
    return (int)gIds.size();
}

int pafOpenArfId(int* id, int, const char* arf) {
    // A null name becomes an empty one and fails like any unknown file. On failure no id is used
    // up and *id is left as it was.
    std::string name = arf ? arf : "";
    if (name != "TEST" && name != "NODELIM" && name != "NOGIF") return 6401;
    std::lock_guard<std::mutex> lock(gMutex);
    *id = gNextId++;
    gIds[*id].arf = name;
    return 0;
}

int pafClosePafId(int id) {
    std::lock_guard<std::mutex> lock(gMutex);
    // A second close of the same id finds nothing to erase and answers 6403.
    return gIds.erase(id) ? 0 : 6403;
}

int pafGetPropertiesId(int id, const char* name, char* value, int size) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gIds.find(id);
    if (it == gIds.end()) return 6403;
    // NODELIM succeeds with an empty value, so a caller has to look at the text and not only at
    // the code.
    if (strcmp(name, "Delimiter") == 0) return Copy(it->second.arf == "NODELIM" ? "" : "|", value, size);
    // Both lists offer SA1.Code, but Record adds no field for it. NOGIF differs only in lacking
    // the coordinates.
    if (strcmp(name, "GIFFields") == 0)
        return Copy(it->second.arf == "NOGIF" ? "MESH.Code;SA1.Code" : "MESH.Code;GNAF.Latitude+Longitude;SA1.Code",
                    value, size);
    return 6404;
}

int pafSetPropertiesId(int id, const char* name, const char* value) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gIds.find(id);
    if (it == gIds.end()) return 6403;
    if (strcmp(name, "LatLongSearchRange") != 0) return 6404;
    it->second.range = atof(value);
    // The text is kept as it was passed, so a test sees the caller's own formatting and not a
    // number printed again.
    gLastRange = value;
    return 0;
}

int pafSetGeographicalCodesId(int id, const char* codes) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gIds.find(id);
    if (it == gIds.end()) return 6403;
    // Replaces the earlier choice. It takes effect at the next search, because the records already
    // found were built with the old one.
    it->second.codes = codes;
    return 0;
}

int pafGetAddressId(int id, const char* request, char* address, int size) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gIds.find(id);
    if (it == gIds.end()) return 6403;
    Id& state = it->second;
    std::vector<std::string> f = Fields(request);
    // The old answers are dropped before the search, so a search without a result cannot leave an
    // earlier list to be continued.
    state.answers.clear();
    state.next = 0;
    // The point follows the 42 address fields, so it has the indexes 42 and 43. Both must be
    // given; with only one of them the request is searched by its address fields.
    std::string lat = Field(f, 42), lon = Field(f, 43);
    if (!lat.empty() && !lon.empty()) {
        // The nearest address within the search range.
        double y = atof(lat.c_str()), x = atof(lon.c_str()), best = state.range;
        const Address* nearest = nullptr;
        for (const Address& a : kAddresses) {
            double d = Metres(y, x, a.lat, a.lon);
            // best starts as the range and shrinks with each hit. For -33.8701, 151.2070 and a
            // range of 50, GEORGE ST 1 is 11.1 m away and is taken, and number 3 at 14.4 m no
            // longer qualifies. An address exactly at the range counts, and of two equal ones the
            // later row wins.
            if (d <= best) {
                best = d;
                nearest = &a;
            }
        }
        // A point search has one answer at most, so the call for the next address finds the end at
        // once.
        if (nearest) state.answers.push_back(Record(*nearest, state));
    } else {
        // The addresses whose fields match every field given, up to the street.
        bool any = false;
        // With all seven fields blank nothing is searched; otherwise an empty request would match
        // the whole table.
        for (size_t i = 0; i < 7; ++i) any |= !Field(f, i).empty();
        const Address* all = kAddresses;
        for (size_t k = 0; any && k < sizeof kAddresses / sizeof kAddresses[0]; ++k) {
            const Address& a = all[k];
            // The two empty texts are the suffix and the postal type, so a request that gives
            // either matches nothing. The house number is not compared: "NSW||SYDNEY|GEORGE" finds
            // numbers 1, 3 and 5, and adding a number does not narrow it.
            const char* fields[] = {a.state, a.postcode, a.locality, a.street, a.type, "", ""};
            bool match = true;
            for (size_t i = 0; i < 7; ++i)
                if (!Field(f, i).empty() && Field(f, i) != fields[i]) match = false;
            if (match) state.answers.push_back(Record(a, state));
        }
    }
    // Nothing found is not an error: the code is 0 and the address is empty.
    if (state.answers.empty()) return Copy("", address, size);
    // The first answer is handed out here, so the next call goes on with the second.
    state.next = 1;
    return Copy(state.answers[0], address, size);
}

int pafGetNextAddressId(int id, char* address, int size) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gIds.find(id);
    if (it == gIds.end()) return 6403;
    Id& state = it->second;
    // The end of the list is a record of 42 empty fields, 41 bars, with code 0. It differs from
    // the empty text of a search without a result, and it repeats on each further call.
    if (state.next >= state.answers.size()) return Copy(std::string(41, '|'), address, size);
    // The position moves on even if the buffer was too small, so a cut record cannot be fetched
    // again.
    return Copy(state.answers[state.next++], address, size);
}

// Needs no id and no lock. Only 6401 has its own text; every other code gets the general one.
int pafGetErrorDescription(char* text, int code, int size) {
    const char* t = code == 6401 ? "ERR_ARF_NOT_FOUND. Reference file not found" : "ERR_PAF_OTHER";
    return Copy(t, text, size);
}

// Not used by boundary counts.
int pafOpenPafMemId(int*, int) { return 6408; }
int pafOpenPafId(int*) { return 6408; }
int pafGetDpidId(int, char*, int) { return 6408; }
int pafGetDpidNonAmasId(int, char*, int) { return 6408; }
int pafFixLastLineId(int, char*, int) { return 6408; }
int pafGetBorderPostcodesId(int, short, char*, int) { return 6408; }
int pafGetPopupHintId(int, const char*, const char*, int, char*, int) { return 6408; }
int pafGetNextPopupHintId(int, char*, int) { return 6408; }
int pafDpidToAddressId(int, long, char*, int) { return 6408; }
int pafGetAddressHintId(int, const char*, const char*, char*, int) { return 6408; }
int pafGetNextAddressHintId(int, char*, int) { return 6408; }
// Returns a status and not an error code, hence -1 in place of 6408.
int pafGetFindStatusId(int) { return -1; }
int pafGetParsedInputId(int, char*, int) { return 6408; }
int pafValidateFullAddressId(int, const char*, char*, int, int, char*) { return 6408; }
int pafFormatAddressId(int, const char*, char*, long, int) { return 6408; }
int pafFormatAddressS(char*, int) { return 6408; }
int pafFormatAddress(const char*, char*, long) { return 6408; }
int pafReadLocalityRecord(long, char*, long*, long*) { return 6408; }
int pafReadGroupRecord(long, char*, long*, long*) { return 6408; }
int pafReadPointRecord(long, char*) { return 6408; }
int pafReadSynonymRecord(long, char*, long*) { return 6408; }
// The record counts are 0, so a loop over the records ends before it calls a read function.
int pafGetLocalityRecordCount() { return 0; }
int pafGetGroupRecordCount() { return 0; }
int pafGetPointRecordCount() { return 0; }
int pafGetSynonymRecordCount() { return 0; }
int pafBuildBarcode_(const char*, const char*, const char*, int, char*, int*) { return 6408; }
int pafCustInfoBarcode(char*, int) { return 6408; }
int pafGenerateBarcode(char*, int) { return 6408; }
int pafDpidToBarcode(char*, int) { return 6408; }
int pafPostcodeToBsp(char*, int) { return 6408; }
int pafPostcodeToNpsp(char*, int) { return 6408; }
// Reports success but leaves the ids open, so it does not change what FakeWendleOpenIds counts.
int pafForceCloseAll() { return 0; }
// The forms with an id do not look it up, so even an unknown id gets 0.
int pafGetLocalityRecordCountId(int) { return 0; }
int pafGetGroupRecordCountId(int) { return 0; }
int pafGetPointRecordCountId(int) { return 0; }
int pafGetSynonymRecordCountId(int) { return 0; }
int pafReadLocalityRecordId(int, long, char*, long*, long*) { return 6408; }
int pafReadGroupRecordId(int, long, char*, long*, long*) { return 6408; }
int pafReadPointRecordId(int, long, char*, int) { return 6408; }
int pafReadSynonymRecordId(int, long, char*, long*) { return 6408; }

}  // extern "C"
