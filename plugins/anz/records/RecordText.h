#pragma once

// Text helpers shared by the delimited readers and the delimited, formatted
// and XML writers of the AU/NZ records (internal to the record library).

#include <cstddef>
#include <string>

#include "plugins/anz/records/CodeRecs.h"

namespace anzrecords {

// A working copy of a field, title-cased or upper-cased on request.
class FieldText {
public:
    explicit FieldText(const char* text);
    FieldText& Title(bool on, bool utf8 = false);
    const char* c_str() const { return acText; }
    bool empty() const { return !acText[0]; }

private:
    char acText[256];
};

// Upper-cases the letters a-z from position from on.
void UpperAscii(std::string& text, size_t from = 0);
// Upper-cases the letters a-z of a NUL-terminated text in place.
void UpperAscii(char* text);

// Cuts text in place at each delimiter into at most most fields; text after
// the last of them belongs to no field, and a delimiter of 0 gives one field.
// Returns how many fields were found.
int CutFields(char* text, char delimiter, char** fields, int most);

// Appends the text with every delimiter character replaced by a blank, or by
// "_" when the delimiter is a blank.
void PutText(std::string& out, const char* text, char delimiter);
// Appends the decimal digits; nothing for 0.
void PutNumber(std::string& out, unsigned long long value);
// Appends a postcode as exactly 4 digits; nothing for 0.
void PutPostcode(std::string& out, unsigned value);
// The text of a postal type in postal-type case ("PO Box", "GPO Box", "Care PO").
std::string PostalTypeCase(const char* postalType);

// How one kind of type word is written under option bits: in full words by
// the code lists, or abbreviated by the tables of ARF.txt.
struct TypeWords {
    unsigned expandBit;
    unsigned abbreviateBit;
    const char* (CodeRecs::*expanded)(const char*) const;    // abbreviation to full word
    const char* (CodeRecs::*abbreviated)(const char*) const;  // full word to abbreviation
    int kind;                                                 // of the ARF.txt tables
};

// Street types, suffixes, flat and level types under the format options.
extern const TypeWords kStreetTypeWords;
extern const TypeWords kStreetSuffixWords;
extern const TypeWords kFlatTypeWords;
extern const TypeWords kLevelTypeWords;

// The written form of a stored (abbreviated) word, and the way back.
const char* WrittenType(const TypeWords& words, const char* text, unsigned options, const CodeRecs& codes);
const char* ReadType(const TypeWords& words, const char* text, unsigned options, const CodeRecs& codes);

}  // namespace anzrecords
