#pragma once

// The 7-byte key of the unit and level indexes of an AU/NZ reference file
// (Point.in5, Point.in6): the first five characters of the unit or level
// number in 5-bit codes, the low 17 bits of a house number, and the first two
// characters of the street name. The builder writes the indexes with it and
// the searches look them up with it.

// key: 7 bytes out.
void MakeUnitLevelKey(unsigned char* key, const char* number, unsigned long houseNumber, const char* streetName);
