#pragma once

// Penalty bits of the validator's candidates. Every found locality, street
// and point carries one unsigned 64-bit word; each bit names one way in which
// the input differs from the reference record (or how the candidate was
// reached). The positions are chosen by severity and the word is compared as
// a number: the smaller word is the better candidate, so one higher bit
// outweighs any number of lower ones. PEN_NO_MATCH rejects the record.
//
// The combined word of a point is its own word OR its street's OR its
// locality's; the combined word of a street its word OR its locality's.

#include <cstdint>

namespace penalty {

constexpr uint64_t Bit(int n) {
    return uint64_t{1} << n;
}

}  // namespace penalty

// Points (house, lot and postal numbers; flats and levels).
constexpr uint64_t PEN_NUMBER_COMPARED = penalty::Bit(0);        // compared by its number; not an error
constexpr uint64_t PEN_DASH_TO_SLASH = penalty::Bit(1);          // range A-B read as flat A at number B
constexpr uint64_t PEN_SLASH_TO_RANGE = penalty::Bit(2);         // flat A/B read as the range A-B
constexpr uint64_t PEN_LOT_NUMBER = penalty::Bit(3);
constexpr uint64_t PEN_POSTAL_SUFFIX_MISSING = penalty::Bit(4);
constexpr uint64_t PEN_POSTAL_PREFIX_MISSING = penalty::Bit(5);
constexpr uint64_t PEN_FLAT_NUMBER_FORM = penalty::Bit(6);       // flat number matched in another written form
constexpr uint64_t PEN_FLAT_TYPE = penalty::Bit(7);
constexpr uint64_t PEN_LEVEL_MISSING = penalty::Bit(8);
constexpr uint64_t PEN_LEVEL_WRONG = penalty::Bit(9);
constexpr uint64_t PEN_FLAT_NUMBER_WRONG = penalty::Bit(10);
constexpr uint64_t PEN_NUMBER_RANGE = penalty::Bit(11);          // number against range or range against number
constexpr uint64_t PEN_NUMBER_SUFFIX = penalty::Bit(12);
constexpr uint64_t PEN_NOT_PRIMARY_POINT = penalty::Bit(14);
constexpr uint64_t PEN_NUMBER_IN_RANGE = penalty::Bit(15);       // inside a range, or no single point

// Streets.
constexpr uint64_t PEN_ALTERNATE_STREET = penalty::Bit(16);
constexpr uint64_t PEN_SUFFIX_IN_STREET_NAME = penalty::Bit(17);  // 12 A SMITH ST; not an error
constexpr uint64_t PEN_TYPE_IN_STREET_NAME = penalty::Bit(18);
constexpr uint64_t PEN_SUFFIX_MISSING = penalty::Bit(19);
constexpr uint64_t PEN_SUFFIX_EXTRA = penalty::Bit(20);
constexpr uint64_t PEN_SUFFIX_WRONG = penalty::Bit(21);
constexpr uint64_t PEN_TYPE_MISSING = penalty::Bit(22);
constexpr uint64_t PEN_TYPE_EXTRA = penalty::Bit(23);
constexpr uint64_t PEN_TYPE_WRONG = penalty::Bit(24);
constexpr uint64_t PEN_BUILDING_SPELLING = penalty::Bit(25);
constexpr uint64_t PEN_STREET_WORDING = penalty::Bit(26);
constexpr uint64_t PEN_STREET_SPELLING_1 = penalty::Bit(27);
constexpr uint64_t PEN_STREET_SPELLING_2 = penalty::Bit(28);     // with bit 27: three or more differences
constexpr uint64_t PEN_AMBIGUOUS = penalty::Bit(29);             // lost an ambiguity or preference pass

// Localities.
constexpr uint64_t PEN_NZ_CITY_SPELLING = penalty::Bit(30);
constexpr uint64_t PEN_OLD_POSTCODE = penalty::Bit(31);
constexpr uint64_t PEN_POSTCODE_MISSING = penalty::Bit(32);
constexpr uint64_t PEN_SYNONYM_LOCALITY = penalty::Bit(33);
constexpr uint64_t PEN_STATE_SYNONYM = penalty::Bit(35);
constexpr uint64_t PEN_EXTRA_LOCALITY = penalty::Bit(36);
constexpr uint64_t PEN_STATE_MISSING = penalty::Bit(37);
constexpr uint64_t PEN_STATE_WRONG = penalty::Bit(38);
constexpr uint64_t PEN_LOCALITY_ABBREVIATION = penalty::Bit(39);
constexpr uint64_t PEN_LOCALITY_DIRECTION_MOVED = penalty::Bit(40);
constexpr uint64_t PEN_LOCALITY_SPELLING = penalty::Bit(41);
constexpr uint64_t PEN_NZ_REGION_GIVEN = penalty::Bit(43);
constexpr uint64_t PEN_POSTCODE_WRONG = penalty::Bit(44);
constexpr uint64_t PEN_LOCALITY_MISSING = penalty::Bit(45);
constexpr uint64_t PEN_LOCALITY_WRONG = penalty::Bit(46);
constexpr uint64_t PEN_BORDER_LOCALITY = penalty::Bit(47);
constexpr uint64_t PEN_NZ_CITY_WRONG = penalty::Bit(48);
constexpr uint64_t PEN_NZ_LOBBY_MISMATCH = penalty::Bit(49);
constexpr uint64_t PEN_NZ_ONE_FIELD = penalty::Bit(50);
constexpr uint64_t PEN_RD_NUMBER = penalty::Bit(51);
constexpr uint64_t PEN_SAME_POSTCODE_LOCALITY = penalty::Bit(52);
constexpr uint64_t PEN_BUILDING_MATCH = penalty::Bit(53);

// The rejection value.
constexpr uint64_t PEN_NO_MATCH = penalty::Bit(54);

// Groups of bits tested together.
constexpr uint64_t PEN_POSTCODE_BITS = PEN_POSTCODE_MISSING | PEN_POSTCODE_WRONG;
constexpr uint64_t PEN_STATE_BITS = PEN_STATE_MISSING | PEN_STATE_WRONG | PEN_NZ_REGION_GIVEN | PEN_NZ_CITY_WRONG;
constexpr uint64_t PEN_LOCALITY_NAME_BITS = PEN_LOCALITY_MISSING | PEN_LOCALITY_WRONG;
constexpr uint64_t PEN_STREET_SPELLING_BITS = PEN_STREET_WORDING | PEN_STREET_SPELLING_1 | PEN_STREET_SPELLING_2;
constexpr uint64_t PEN_FLAT_LEVEL_BITS =
    PEN_FLAT_NUMBER_FORM | PEN_FLAT_TYPE | PEN_LEVEL_MISSING | PEN_LEVEL_WRONG | PEN_FLAT_NUMBER_WRONG;
// Street suffix and type differences (bits 19 to 24).
constexpr uint64_t PEN_SUFFIX_TYPE_BITS =
    PEN_SUFFIX_MISSING | PEN_SUFFIX_EXTRA | PEN_SUFFIX_WRONG | PEN_TYPE_MISSING | PEN_TYPE_EXTRA | PEN_TYPE_WRONG;
// Locality spelling (bits 39 to 41).
constexpr uint64_t PEN_LOCALITY_SPELLING_BITS =
    PEN_LOCALITY_ABBREVIATION | PEN_LOCALITY_DIRECTION_MOVED | PEN_LOCALITY_SPELLING;

constexpr bool IsRejected(uint64_t word) {
    return (word & PEN_NO_MATCH) != 0;
}
