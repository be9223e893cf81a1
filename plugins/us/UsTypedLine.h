#pragma once

// The cheap pass over a typed US address before the address grammar reads
// it: the lines of the text as lines (a TAB between them), contact details
// left out, and the glued forms that people type split apart.

#include <string>
#include <string_view>

// The typed address as the US address grammar reads it:
// - a line break (LF, CR LF, CR) becomes a TAB; TABs and blanks stay as
//   they are (the grammar reads a TAB as a line's end and drops blanks);
// - phone numbers, e-mail and web addresses left out (common/text/AddressShapes),
//   a comma put after a ZIP code that a phone number follows so that the
//   phone keeps apart from it (IL 62701, 217-555-0134);
// - a state code glued to its ZIP code split (CA90210, IL627011250);
// - a unit designator, a rural route, a highway contract route or a
//   highway glued to its number split (APT4B, STE200, UNIT3, RR2, HC1,
//   HWY66), never a word that only begins with such letters (APTOS,
//   STEWART); a house number glued to the name after it split (151HILL),
//   not an ordinal (21ST) or a number's letter (12B);
// - a compound direction written with a dot between its letters joined
//   (N.E., N. E., s.w to NE, SW), for the grammar drops dots as blanks.
std::string ReadableUsLine(std::string_view typed);
