#pragma once

// Sample points-of-interest and street-intersection input for a built
// reference-file set: "Pois.txt" and "Intersections.txt" in the output folder
// and their specs "Poi.ini" and "Intersections.ini" in the set's folder, for
// "ambrec --poi Poi.ini" and "ambrec --street-intersections Intersections.ini"
// run there. The same seed and set give the same bytes.
//
// POIs are real kinds of places named after the set's localities and streets
// (with "&", "-", brackets and road words); some give a locality with state
// and postcode, some only a postcode, some only coordinates (near a point of
// the set's "LatLong.qzg" when it has one). With NZMG the coordinates are New
// Zealand Map Grid northings and eastings, some in swapped columns.
// Intersections pair two streets of a locality in the spellings people use
// ("ST JOHNS RD" for SAINT JOHNS RD, "KING STREET" for KING ST).

#include <cstdint>
#include <string>

struct RawPoiGenOptions {
    uint64_t Seed = 1;
    std::string ArfDirectory;
    bool Nzmg = false;
    // A 100,000-byte line, a cut line, an unbalanced quote and a coordinate
    // out of range at the end of each file.
    bool Bad = false;
    std::string Output;  // the folder of the two files
};

struct RawPoiCounts {
    long Pois = 0;
    long Intersections = 0;
};

// 0, or -1 with the reason in error.
int GenerateRawPoi(const RawPoiGenOptions& options, RawPoiCounts* counts, std::string* error);
