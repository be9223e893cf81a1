#pragma once

// Tools around the field indexes of geocode files: the indexes of a spec
// ("--index-gif"), an index re-created with the options stored in the old
// one, an index defined by questions, what a ".hin" holds, searching a field
// through its index (or by reading every record), searching a ".tin", and the
// spec file's questions. A search value is normalised with the options the
// index was built with.

#include <cstdint>
#include <string>

#include "datafiles/geocode/GifFile.h"

inline constexpr int ERR_GIFINDEX_NUMBER = -90;   // an index number the spec file does not have
inline constexpr int ERR_GIFINDEX_NO_LIST = -94;  // a list index on a file without a list delimiter

// indexNumber below 0: every index of the spec file, in order; else that one (from 1).
int IndexGifFromSpec(const char* specPath, int indexNumber);
// A ".hin" of "<gif>_<field>" with the options of its current ".hin" or
// ".tin"; nothing (0) when it has neither.
int RecreateGifIndex(const std::string& gif, const std::string& field);
int CreateGifIndexInteractive();
int ShowHinIndexInfo();
int SearchGifField();
// path empty: chosen among the "*.tin" files.
int SearchTinIndex(const std::string& path);
int EditGifSpecFile();

// The stored options of an index applied to a value, in place: upper case,
// text in brackets removed, punctuation removed (keeping the delimiter).
void NormaliseIndexValue(std::string& value, uint64_t flags, char delimiter);
// The value of a, or of a and b each cut to precision decimals and joined
// with "," when b has a name. 0 or the read code (reported).
int ReadGifValuePair(GifFile& gif, unsigned record, const GifField& a, const GifField& b, int precision,
                     std::string& out);

// The job of "--index-gif Spec [IndexNumber]".
int IndexGifJob(int count, char** arguments);
