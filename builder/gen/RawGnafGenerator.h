#pragma once

// Sample G-NAF releases for the G-NAF import: one sub-directory per state or
// territory, each holding the same pipe-separated tables with a header line
// in the layout of the published G-NAF tables (address details, street
// localities, localities, address default geocodes, locality aliases,
// locality points, street-locality points, locality neighbours) and the
// authority code tables (street types, street suffixes, flat types, level
// types, the state), with PIDs in the published form (letters, then digits
// or hexadecimal digits), real localities and postcodes, and the spec file
// "Gnaf.ini" naming every field. The same options give the same bytes.
//
// Where the import needs more than the published layout holds, the tables
// carry it: the street-locality points name their locality (LOCALITY_PID,
// last column), a state's PID is its abbreviation (the import takes a
// locality's state from its locality line), and the state table has the
// CODE|NAME|DESCRIPTION columns of the authority tables, so that one code
// spec reads them all.

#include <cstdint>
#include <string>
#include <vector>

struct RawGnafGenOptions {
    long Addresses = 20000;
    uint64_t Seed = 1;
    // State directories to write (all eight when empty).
    std::vector<std::string> States;
    // A 100,000-byte address line, a cut locality line, an address of an
    // unknown street PID, a duplicate address PID, and a state directory that
    // the spec file names but that is not written.
    bool Bad = false;
    std::string Directory;
};

struct RawGnafCounts {
    long Addresses = 0, Streets = 0, Localities = 0;
};

// The table files of every state directory.
inline constexpr const char* kGnafAddressFile = "ADDRESS_DETAIL_psv.psv";
inline constexpr const char* kGnafStreetFile = "STREET_LOCALITY_psv.psv";
inline constexpr const char* kGnafLocalityFile = "LOCALITY_psv.psv";
inline constexpr const char* kGnafGeocodeFile = "ADDRESS_DEFAULT_GEOCODE_psv.psv";
inline constexpr const char* kGnafAliasFile = "LOCALITY_ALIAS_psv.psv";
inline constexpr const char* kGnafLocalityPointFile = "LOCALITY_POINT_psv.psv";
inline constexpr const char* kGnafStreetPointFile = "STREET_LOCALITY_POINT_psv.psv";
inline constexpr const char* kGnafNeighbourFile = "LOCALITY_NEIGHBOUR_psv.psv";
inline constexpr const char* kGnafSpecFile = "Gnaf.ini";

// 0, or -1 with the reason in error (an unknown state, a file that cannot be written).
int GenerateRawGnaf(const RawGnafGenOptions& options, RawGnafCounts* counts, std::string* error);
