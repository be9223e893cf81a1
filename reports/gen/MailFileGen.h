#pragma once

// Generated processed mail files: one address record a line, comma-delimited
// with a header line ("Name","Address",Locality,State,Postcode,DPID,BSP,Amend),
// as address matching leaves them: most records with a DPID and the BSP of
// their state, the rest without (states partly unknown), amend values of every
// class, and some BSPs outside 1-54 or empty. A few BSPs get enough letters
// for direct trays.

#include <cstdint>
#include <string>

// The field names of a generated file, in order, and its delimiter and qualifier.
inline constexpr const char* kMailFields[8] = {"Name", "Address", "Locality", "State", "Postcode", "DPID", "BSP", "Amend"};

// Writes lines records (plus the header) to path, the same for the same seed; false when it cannot.
bool GenerateMailFile(const std::string& path, int lines, uint32_t seed);
