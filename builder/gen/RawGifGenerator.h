#pragma once

// Sample raw geocode input for a reference-file set built by the PAF
// formatter: a delimited file of values for the set's points, streets or
// localities, and the GIF spec "Spec.ini" (in the set's folder) that builds
// "LatLong.qzg" from it when "ambrec -g Spec.ini" runs in that folder. The
// same seed and set give the same bytes.
//
// Point level, keyed by DPID: Latitude+Longitude+Reliability, a mesh block
// (NumAlpha), a boundary name (Char), phone numbers (PhoneNumList), an SA1
// code (Common) with its share (Calculated) and a note (VarChar). Some points
// have no line, some two equal ones. Street and locality levels are keyed by
// locality name, state and postcode (and street name, type and suffix).

#include <cstdint>
#include <string>
#include <vector>

struct RawGifGenOptions {
    uint64_t Seed = 1;
    std::string ArfDirectory;
    int Level = 1;  // ArfFileLevel: 1 points, 2 streets, 3 localities
    bool Bad = false;  // a 100,000-byte line, a cut line, an unbalanced quote, a key not in the set, no last line end
    std::string Output;  // the raw file
};

struct RawGifValues {
    long Records = 0;   // of the level
    long Lines = 0;     // written
    long Missing = 0;   // records without a line
    long Duplicated = 0;
};

// 0, or -1 with the reason in error.
int GenerateRawGif(const RawGifGenOptions& options, RawGifValues* counts, std::string* error);

// The field names of the raw file of a level, in order.
std::vector<std::string> RawGifFieldNames(int level);
