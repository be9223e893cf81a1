#pragma once

// The cheap pass over a typed US address before the address grammar reads
// it: the lines of the text as lines (one TAB between them), one blank
// between words, contact details left out, and the glued forms that people
// type split apart.

#include <string>
#include <string_view>

// The typed address as the US address grammar reads it:
// - line breaks (LF, CR LF, CR) and TABs become one TAB between lines, runs
//   of blanks one blank, none at the ends;
// - phone numbers, e-mail and web addresses left out (common/text/AddressShapes);
// - a state code glued to its ZIP code split (CA90210, IL627011250);
// - a unit designator, a rural route or a highway contract route glued to
//   its number split (APT4B, STE200, UNIT3, RR2, HC1), never a word that
//   only begins with such letters (APTOS, STEWART).
std::string ReadableUsLine(std::string_view typed);
