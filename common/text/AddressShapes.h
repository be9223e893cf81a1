#pragma once

// Shapes in typed address text that no part of an address has, found by
// their form alone, whatever words surround them: line breaks and runs of
// blanks, phone numbers, e-mail addresses and web addresses. The address
// readers of every country run these before their grammars, so that the
// grammar sees one line of words. Byte text (UTF-8 or Windows-1252); only
// ASCII characters are read, any other byte is part of a word.

#include <cstddef>
#include <string>
#include <string_view>

// Line breaks (LF, CR LF, CR) become lineBreak; with tabIsBreak a TAB is a
// line break too, else it is a blank. A run of breaks (and the blanks
// around them) becomes one break; any other run of blanks (blank, TAB,
// vertical tab, form feed, NUL) becomes one blank; blanks and breaks at
// the start and the end go. With lineBreak ' ' the text becomes one line.
std::string CollapseBlanks(std::string_view text, char lineBreak, bool tabIsBreak);

// The length of the phone number that begins at text[at], 0 for none: digit
// groups joined by single blanks, hyphens or dots, the first perhaps after
// "+" or in brackets ("0412 345 678", "(03) 5550 0101", "+61 3 5550 0101",
// "1300 123 456", "555-123-4567"), with as many digits as a phone number
// has. A number of 6 to 15 digits counts when marked (a word such as PH or
// TEL stands before it). Where a run of groups holds more, the number is
// its last groups (a postcode before it stays, where a word stands before
// that and no phone word names the number) or else its first ones (a house
// number after it stays).
size_t PhoneNumberLength(std::string_view text, size_t at, bool marked);

// The length of the e-mail address that begins at text[at] (a word with one
// "@" between a name and a domain with a dot), 0 for none; a trailing
// full stop or bracket is not part of it.
size_t EmailAddressLength(std::string_view text, size_t at);

// The length of the web address that begins at text[at] (a word that begins
// with "http://", "https://" or "www.", or names of letters and digits
// joined by dots that end in a common top-level name: "example.com.au"),
// 0 for none.
size_t WebAddressLength(std::string_view text, size_t at);

// The text with every phone number, e-mail address and web address that
// begins a word replaced by a blank, each with the word that names it
// before it (PH, TEL:, MOB, E-MAIL, WEB ...). Blanks are not collapsed.
std::string WithoutContactDetails(std::string_view text);

// The same in place.
void BlankContactDetailsMe(std::string& text);
