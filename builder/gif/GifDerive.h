#pragma once

// Street- and locality-level geocode files made from a finer level of the
// same reference file: for every street (group) or locality, the values of
// the source records inside it combined field by field with each field's
// aggregate function, written as a raw input ("TempRawGif.txt", one line per
// record of the new level in reference-file order) with its spec
// ("TempGifSpec.ini") in the working directory, and built with BuildGif.
//
// DeriveGif combines the values itself; DeriveGifBySearch lets the geocode
// search library (libvarley) combine each field group.

#include <string>

#include "builder/gif/GifSpec.h"

class GifFile;

enum GifDeriveEnum { GifDerive_StreetFromPoint = 0, GifDerive_LocalityFromStreet = 1, GifDerive_LocalityFromPoint = 2 };

inline constexpr const char* kDerivedGifSpec = "TempGifSpec.ini";
inline constexpr const char* kDerivedGifInput = "TempRawGif.txt";
inline constexpr int kDeriveMaxFields = 40;

// arf: the reference-file directory ("" for the current one, else ending in
// "/"); gifName: the point-level name (null or empty: asked); minimumField:
// a source field whose non-zero derived values are raised to minimumValue
// (null or empty: none, or asked when interactive). 0 (also when cancelled)
// or a code: -82 kind, -60 no point file, -31 work folder, -70 Float field,
// -65 spec or raw file, -69 too many fields, -999 memory, or the code of the
// geocode file, the reference file or BuildGif.
int DeriveGif(bool interactive, const std::string& arf, int kind, const char* gifName, const char* minimumField,
              int minimumValue);
// The same through libvarley's qzgSearchGeocodeFile, one call per field group
// and record; the street file from "<name>.qzg", the locality file from
// "<name>_G.qzg". Codes as DeriveGif's, and the library's.
int DeriveGifBySearch(const std::string& arf, bool locality, const char* gifName);

// The GIF spec file that rebuilds records of an open geocode file from a tab-delimited
// input whose first field is the record number ("_Recno_") and the others the
// file's fields in order: -70 for a Float field, else 0.
int FillDerivedSpec(GifSpec& spec, const GifFile& source, int level, const std::string& arf,
                    const std::string& outputFile);

// "--derive-gif GifFile Kind": 0 or the code.
int DeriveGifJob(int count, char** arguments);
