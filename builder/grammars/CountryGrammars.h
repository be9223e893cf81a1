#pragma once

// Grammar tables that tell the country of an address: place names of Canada,
// the United States, the United Kingdom, Australia and New Zealand mapped to
// their postcodes (or postcode prefixes), read from delimited files that the
// operator gives, one per country or one combined file of all five
// ("ISO,Postcode,Locality,City_Town,State,RD_Number"). The tables go to the
// current directory, one "name=value" line per name in byte order; a value
// is a list of items joined with "_", each item once.

#include <map>
#include <string>

using NameMap = std::map<std::string, std::string>;

enum class Country { Canada = 1, UnitedStates = 2, UnitedKingdom = 3, Australia = 4, NewZealand = 5 };

// The menu of the six items: 0 when the operator leaves it, -9 at the end of input.
int CountryGrammarMenu();
// Asks for a delimited file, whether its first line holds field names and
// its delimiter (a decimal character code, or the character): 0; -1 when an
// answer is missing; -2 when the file does not exist; -3 for an answer on
// field names that is neither yes nor no.
int PromptDelimitedFile(const char* prompt, std::string& path, bool& namesOnFirstLine, char& delimiter);
// Place names to postcodes (Canada, United States: the first three
// characters; United Kingdom: the outward code; Australia: states, then
// postcodes): 0; -4 when the file cannot be opened; -8 for New Zealand.
int CreateCityToPcodeMap(const std::string& path, bool skipFirstLine, char delimiter, Country country, NameMap& map,
                         bool combined);
// The first two characters of a ZIP code to its states: 0 or -4.
int CreateZipToStateMap(const std::string& path, bool skipFirstLine, char delimiter, NameMap& map);
// New Zealand suburbs to mail towns and postcodes, mail towns to postcodes: 0 or -4.
int CreateNzSuburbMaps(const std::string& path, bool skipFirstLine, char delimiter, NameMap& suburbs, NameMap& towns,
                       bool combined);
// Writes the map as "name=value" lines, beside the file and renamed into
// place when whole: 0, or -8 when it cannot be written.
int WriteMapFile(const NameMap& map, const std::string& path);
// The line cut at its first and second delimiter: false when it holds none;
// the rest is empty without a second delimiter and keeps any further ones.
bool SplitThreeFields(const std::string& line, char delimiter, std::string fields[3]);
// The six fields of a combined line: false with fewer than four delimiters;
// the sixth is empty without a fifth delimiter and ends at a sixth.
bool SplitSixFields(const std::string& line, char delimiter, std::string fields[6]);
