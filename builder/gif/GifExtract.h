#pragma once

// Writing the values of one field group of a geocode file out of it: as
// "|"-delimited text beside the reference file's identifiers and names, or
// as binary coordinate files (BinaryCoordinates.h). The reference file is the
// directory of the geocode file; the level of the file follows its name
// ("_G" streets, "_L" localities, else points). Outputs are written under a
// work name and put in place when whole.

#include <string>

class GifFile;
struct GifFieldGroup;

// Codes of the extraction tools.
inline constexpr int ERR_GIFEXTRACT_COUNTS = -85;       // record counts of the file and the reference file differ
inline constexpr int ERR_GIFEXTRACT_LEVEL = -88;        // a merged export of a street or locality file
inline constexpr int ERR_GIFEXTRACT_ORDER = -89;        // points and records out of step
inline constexpr int ERR_GIFEXTRACT_GROUP = -91;        // no such field group
inline constexpr int ERR_GIFEXTRACT_LATLONG = -93;      // a group not starting with Latitude and Longitude
inline constexpr int ERR_GIFEXTRACT_DELIMITER = -97;    // a "|" inside a value of a text export

// withNames: a street file's rows carry the locality and street names;
// askOnMismatch: differing record counts are asked about instead of refused;
// keyed: rows lead with the point's or street's identifier and rows without
// values are left out.
int ExtractGif(const std::string& gifPath, const std::string& groupName, const std::string& outputPath, bool withNames,
               bool askOnMismatch, bool keyed);
int ExtractGifBinary(const std::string& gifPath, const std::string& groupName, const std::string& outputPath);
// The checks of a binary export, with their messages: the set's point file
// probed, the geocode file opened into gif, its record count equal to the
// set's at its level, the group starting with Latitude and Longitude. 0 with
// the group and the count, or a code.
int OpenBinaryExportSource(const std::string& gifPath, const std::string& groupName, GifFile& gif,
                           const GifFieldGroup*& group, long& count);
// Points without values take their street's, then their locality's.
int ExtractGifBinaryMerged(const std::string& gifPath, const std::string& groupName, const std::string& outputPath);
// "<ARF>/LatLong" to "<ARF>/ExtractedLatLong.bin" (or "...Merged.bin").
int ExtractLatLongBinary(const std::string& arfName, bool merge);
int ExtractGifInteractive();
// The GIF spec file that rebuilds the file from a text export of the group.
int WriteRecreateGifSpec(const std::string& gifPath, const std::string& groupName, const std::string& textPath,
                         const std::string& specPath);

// The jobs of "--extract-gif", "--extract-gif-binary", "--extract-latlong-binary[-merge]".
int ExtractGifJob(int count, char** arguments);
int ExtractGifBinaryJob(int count, char** arguments);
int ExtractLatLongBinaryJob(int count, char** arguments);
int ExtractLatLongBinaryMergeJob(int count, char** arguments);
