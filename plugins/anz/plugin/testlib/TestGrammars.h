#pragma once

// Test grammars that stand in for the address grammars of the reference
// files: each writes the 42-field record with a mark of its own in ErrorFlag,
// the record's head (directory and options) in PreAddress and the address as
// the street name, in SUNNYVALE NSW 2000, U 3, 12 ... ST.

#include <string>

#include "common/strings/StringTemplates.h"
#include "plugins/anz/records/PafRec.h"

inline std::string AddressGrammar(const std::string& mark) {
    std::string g = "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n";
    // PreAddress holds the set's directory, a path of any length.
    for (const std::string& name : SplitNoTrim(std::string(sAddressFieldNames), ';'))
        g += (name == "PreAddress" ? "4400 " : "200 ") + name + "\n";
    g += "\\NUMERIC_VARIABLES\nn\n"
         "\\POST_PARSE {\n"
         "  n = INSTRREV(INPUT, \";\")\n"
         "  PreAddress = LEFT(INPUT, n)\n"
         "  StreetName = MID(INPUT, n + 1, 100)\n"
         "  State = \"NSW\"\n  Postcode = \"2000\"\n  LocalityName = \"SUNNYVALE\"\n"
         "  StreetType = \"ST\"\n  StreetNumber1 = \"12\"\n  FlatType = \"U\"\n  FlatNumber = \"3\"\n"
         "  ErrorFlag = \"" + mark + "\"\n"
         "  AddressLine1 = \"G1\"\n  AddressLine2 = \"G2\"\n  GifFlags = \"G\"\n"
         "}\n";
    return g;
}
