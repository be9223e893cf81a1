#pragma once

// Console tools that look into existing geocode files (".qzg"): the chooser
// and details view that every interactive tool runs first, the record
// browser, the count of non-empty values, the distinct values of a field, the
// address-count field, and the level of a file by its name. Prompts go to
// standard error, details and values to standard output; answers are read
// from the console input.

#include <string>
#include <vector>

#include "datafiles/geocode/GifFile.h"

// 1 locality ("_L" ending, any case, name longer than 2), 2 street ("_G"), 3 point.
int GifNameLevel(const std::string& name);
// The ArfFileLevel of a GifNameLevel code (0 for another code).
int ArfFileLevelOfNameLevel(int nameLevel);
// The names that a pattern such as "./*.hin" matches, in name order.
std::vector<std::string> SortedFileNames(const char* pattern);
// Characters of the "%d" form of the value.
int DecimalDigits(int value);

// The values of the group's fields of one record, in the group's order:
// any is set when one is not empty. 0 or the first read code (reported).
int ReadGifGroupValues(GifFile& gif, const GifFieldGroup& group, unsigned record, std::vector<std::string>& values,
                       bool& any);

// Lets the user pick a "*.qzg" of the current directory (or type a name),
// opens it and prints its details; the file stays open. 0, -66 (no choice)
// or the open code. includeLevelGifs false leaves out "_G" and "_L" files.
int ShowGifDetails(GifFile& gif, bool showGifId, bool includeLevelGifs);

int BrowseGifRecords();
int CountNonNullValues();
int ExportDistinctGifValues();
// Rebuilds a geocode file with one more field "<field>_Count": how many
// records share each record's value of a chosen field. The old file is kept
// as "tmp/<file>.qzg".
int AddAddressCountField();
