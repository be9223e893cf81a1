#pragma once

// The cheap pass over a typed address before the address grammar reads it:
// the text as one line of words per part, without what cannot belong to
// an address, and with the glued forms that people type split apart.

#include <cstddef>
#include <string>
#include <string_view>

class CodeRecs;

// No address is longer: what a typed address holds past this many bytes is
// not read (a word cut there goes too), so that a long text costs no more
// than a line.
constexpr size_t kTypedAddressBytes = 600;

// The typed address (lines separated by TAB, LF, CR LF or CR) as the
// address grammar reads it:
// - one TAB between lines, one blank between words (a comma is one), none
//   at the ends;
// - phone numbers, e-mail and web addresses left out (common/text/AddressShapes);
// - marks that no address has (! ? * " = < > | and the like) gone, and so
//   are hyphens, dots and slashes that stand alone at the start or the end
//   of a line ("12 SMITH ST -");
// - a flat, level or lot type of the code tables glued to its number
//   split (U3/45, U301, UNIT301, LOT12, L5), never a word that only begins
//   with such letters (SHOPPING), nor the letters of a box after a postal
//   delivery type (PO BOX B7, CARE PO F29), which a box glued to it leaves
//   (PO BOX7, RSD677F: PO BOX 7, RSD 677F); # before a number is a word of its own
//   (# 301: a flat whose type is not given), or goes after a flat type
//   (UNIT #3);
// - a state glued to its postcode split (NSW2000), and so is a word glued
//   to four digits at the end of a line (SYDNEY2000);
// - a slash between numbers with blanks around it closed up (301 / 13);
// - at most kTypedAddressBytes bytes.
std::string NormaliseTypedAddress(std::string_view typed, const CodeRecs& codes);

class PafRec;

// Whether a candidate street address (of the free-text search) is borne out
// by the typed text: its house or lot number, its flat and level numbers
// are words of the text, each word of its street name is one there with at
// most a letter wrong (two in a long word), and so is each word of its
// locality unless the text holds its postcode.
bool CandidateFitsTyped(const PafRec& candidate, std::string_view typed);

// The candidate's address as a line to validate: premises, house, street,
// then TAB and locality, state and postcode.
std::string CandidateLine(const PafRec& candidate);
