#pragma once

// Sample generic releases for the generic builder: a "|"-delimited
// all-in-one file of address points (New Zealand suburbs, towns and cities
// with their postcodes, streets with NZ types, state highways and numbered
// avenues, units, levels, ranges, rural-delivery numbers, post-shop lobbies
// and PO boxes, NZGD2000 coordinates), its companion files (codes, locality
// and street geocodes, aliases, neighbours, alternate street names, city
// synonyms) and the spec file "Nz.ini". The Australian variant writes states and
// suburbs of Australia and "Au.ini". The same options give the same bytes.

#include <cstdint>
#include <string>

struct RawNzGenOptions {
    long Points = 10000;
    uint64_t Seed = 1;
    bool Australian = false;
    // A 100,000-byte line, a cut line, an unbalanced quote, a duplicate point
    // and a last line without a line end in the all-in-one file.
    bool Bad = false;
    std::string Directory;
};

struct RawNzCounts {
    long Points = 0, Localities = 0, Streets = 0;
};

// The spec file of the release: "Nz.ini" or "Au.ini".
std::string RawNzSpecName(bool australian);
// The all-in-one file of the release.
std::string RawNzPointFileName(bool australian);

// 0, or -1 with the reason in error when a file cannot be written.
int GenerateRawNz(const RawNzGenOptions& options, RawNzCounts* counts, std::string* error);
