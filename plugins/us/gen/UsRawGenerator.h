#pragma once

// Writes a synthetic raw US source (the format of UsArfBuilder.h): real city,
// state and ZIP code names, streets with directions and suffixes, odd, even
// and mixed ranges with ZIP+4 add-ons, PO BOX and GENERAL DELIVERY groups,
// apartments, firms and city aliases. The same seed gives the same file.
//
// Always present, whatever the seed: SPRINGFIELD IL 62701 with N MAIN ST
// 100-198 even (add-ons 1200-1298) and 101-199 odd, OAK AVE with two equal
// ranges 300-398 even of different add-ons, ELM ST with two equal ranges
// 400-498 of the one add-on 1600, W WASHINGTON ST 500 with APT 1-20
// (add-ons 2001-2020), 5TH ST, MAPLE DR 11-99 odd, a PO BOX group (boxes 1-99)
// and GENERAL DELIVERY; the alias SPFLD; SPRINGFIELD IL 62702 and 62703,
// SPRINGFIELD MO and MA; SPRING VALLEY IL with the alias SPRINGDALE, SPRING
// GROVE IL and SPRINGERTON IL; SPRINGFIELD IL and LELAND GROVE IL sharing ZIP
// code 62704; LINCOLN AVE 100-198 in every place but SPRINGFIELD IL 62701;
// MADISON AVE 1-99 odd in NEW YORK NY 10001 (a street named as the city
// MADISON WI); the rural route RR 2 and the highway contract route HC 1
// (boxes 1-99) and HIGHWAY 66 1000-1098 even in DECATUR IL 62521.

#include <cstdint>
#include <string>

// 0 or errno. points is the number of delivery ranges, at least the fixed ones.
int GenerateUsRaw(const std::string& path, int points, uint64_t seed);
