#pragma once

// The radius form of a polygon-search text: "latitude, longitude, metres"
// (any one white-space or punctuation character between the parts), with an
// optional start position, read into the request of a reverse look-up near a
// point. Anything else is a polygon for the geocode-file library.

#include <string>

// True with the request ("lat,lon,range" and ",startlat,startlon" when both
// start coordinates are given; the texts as written) when the text has the
// radius form and its numbers are in range; longLat reads each pair as
// longitude, latitude.
bool ReadRadiusRequest(const char* polygon, const char* start, bool longLat, std::string& request);
