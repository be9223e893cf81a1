#pragma once

// Appending postcodes to the input files of the generic builder from an
// existing reference file (the spec file's PostcodeARF).

#include <set>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/generic/GnafSpec.h"

// The record of a look-up: in the locality, state and street (upper case);
// out the postcode found (0 for none).
struct PostcodeLookup {
    std::string LocalityName, State, StreetName, StreetType, StreetSuffix;
    int Postcode = 0;
};

class PostcodeArf {
  public:
    // The reference file by name or path: 0 or the code of opening it.
    int Open(const std::string& name);
    // 0 or a read error; the postcode in the record, the candidates in postcodes.
    int FindPostcode(PostcodeLookup& record, bool& ambiguous, std::set<int>& postcodes);

  private:
    ArfSet oArf;
};

// The path the input keeps its old content under: "_NoPcode" before the last
// "." of the file name, or at its end.
std::string KeptPath(const std::string& path);
int AppendPostcodes(const AllInOneFileSpec& table, const std::string& arf, const std::string& rawDirectory);
int AppendBorderPostcodes(const BorderInOneFileSpec& table, const std::string& arf, const std::string& rawDirectory);
int AppendSynonymPostcodes(const LocalityAliasInOneFileSpec& table, const std::string& arf,
                           const std::string& rawDirectory);
