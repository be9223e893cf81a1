// Reading the radius form of a polygon-search text.

#include "plugins/anz/polygon/PolygonRequest.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

// Walks one pointer through the text: number, separator, number, separator, whole number, then
// white space to the end. The coordinates are also kept as written, so the request repeats the
// caller's digits. request is assigned only after the last check, so a false return leaves it as
// it was.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsSeparator(char c) {
    return c && (IsSpace(c) || std::ispunct(static_cast<unsigned char>(c)) != 0);
}

void SkipSpace(const char*& at) {
    while (IsSpace(*at))
        ++at;
}

// A real at the position; false when none is there. text gets it as written.
bool ReadReal(const char*& at, double& value, std::string& text) {
    char* end = nullptr;
    value = std::strtod(at, &end);
    if (end == at)
        return false;
    text.assign(at, static_cast<size_t>(end - at));
    at = end;
    return true;
}

bool InRange(double latitude, double longitude) {
    return latitude >= -89 && latitude <= 89 && longitude >= -180 && longitude <= 180;
}

}  // namespace

bool ReadRadiusRequest(const char* polygon, const char* start, bool longLat, std::string& request) {
    if (!polygon)
        return false;
    const char* at = polygon;
    double first = 0, second = 0;
    std::string firstText, secondText;
    SkipSpace(at);
    if (!ReadReal(at, first, firstText) || !IsSeparator(*at))
        return false;
    ++at;
    SkipSpace(at);
    if (!ReadReal(at, second, secondText) || !IsSeparator(*at))
        return false;
    ++at;
    SkipSpace(at);
    char* end = nullptr;
    // Reading stops at the point of 500.5, and the .5 left over fails the end check below. A
    // number too large for long long comes back as its limit and fails the range check.
    const long long range = std::strtoll(at, &end, 10);
    if (end == at)
        return false;
    const std::string rangeText(at, static_cast<size_t>(end - at));
    at = end;
    SkipSpace(at);
    if (*at)
        return false;
    double startFirst = 0, startSecond = 0;
    std::string startFirstText, startSecondText;
    // A start with one coordinate leaves the other at 0 with an empty text; the range check still
    // covers both, but the request gets no start.
    if (start) {
        const char* s = start;
        SkipSpace(s);
        if (ReadReal(s, startFirst, startFirstText) && IsSeparator(*s)) {
            ++s;
            SkipSpace(s);
            ReadReal(s, startSecond, startSecondText);
        }
    }
    if (longLat) {
        std::swap(first, second);
        std::swap(firstText, secondText);
        std::swap(startFirst, startSecond);
        std::swap(startFirstText, startSecondText);
    }
    // The pairs are latitude first by now, whichever order was read.
    if (!InRange(first, second) || range < 0 || range > 10000000 || !InRange(startFirst, startSecond))
        return false;
    request = firstText + "," + secondText + "," + rangeText;
    if (!startFirstText.empty() && !startSecondText.empty())
        request += "," + startFirstText + "," + startSecondText;
    return true;
}
