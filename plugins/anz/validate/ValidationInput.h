#pragma once

// The fields of the validation input (the 33-field record of an address
// grammar, read by TestPafRec) that carry no name of their own in the record
// type, by their 0-based position, and the small text helpers every finder
// of the validator uses.

#include "plugins/anz/records/PafRec.h"

#include <string>
#include <string_view>

namespace validation {

// 23: further locality-line text; may begin with "VIA ".
inline const char* SecondLocality(const TestPafRec& in) {
    return in.TestField24;
}
// 24: a street-type word found at the end of the input street name.
inline const char* TypeWordInName(const TestPafRec& in) {
    return in.TestField25;
}
// 25: the street part of the address as written.
inline const char* StreetAsEntered(const TestPafRec& in) {
    return in.TestField26;
}
// 26: the option letters of the validation.
inline const char* OptionLetters(const TestPafRec& in) {
    return in.TestField27;
}
// 27, 28: the other street of a corner address.
inline const char* SecondStreetName(const TestPafRec& in) {
    return in.TestField28;
}
inline const char* SecondStreetType(const TestPafRec& in) {
    return in.TestField29;
}
// 29: a New Zealand rural delivery number.
inline const char* RdNumber(const TestPafRec& in) {
    return in.TestField30;
}
// 30, 31: the flat and level prefixes.
inline const char* FlatPrefix(const TestPafRec& in) {
    return in.TestField31;
}
inline const char* LevelPrefix(const TestPafRec& in) {
    return in.TestField32;
}
// 32: a point-of-interest name.
inline const std::string& PoiName(const TestPafRec& in) {
    return in.TestField33;
}

// Every character that is not an ASCII letter or digit becomes a blank and
// runs of blanks close up, in place (a leading or trailing blank stays one).
void BlankPunctuation(char* text);
// The characters that BlankPunctuation keeps: ASCII letters and digits.
inline bool IsAlphaNumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
std::string BlankedCopy(const char* text);
// The blanked copy into out, whose room is kept for the next.
void BlankedCopyInto(const char* text, std::string& out);
// The blanked copy into out (size bytes with its NUL, cut to fit).
void BlankedCopyInto(const char* text, char* out, size_t size);

// Whether text begins with prefix.
bool StartsWith(const char* text, const char* prefix);
bool EndsWith(const std::string& text, const char* ending);

// The "equal or one edit apart" test with both options on (first letters
// equal, digits like letters); exact tells whether the two were equal.
bool Nearly(const char* a, const char* b, bool& exact);
// With the first option on and the second off (an edit of a digit fails).
bool NearlyNoDigits(const char* a, const char* b, bool& exact);

// Replaces the first occurrence of word that stands as a whole word (at the
// start or after a blank, and at the end or before a blank) by replacement;
// true when replaced.
bool ReplaceWholeWordOnce(std::string& text, const char* word, const char* replacement);
// Where ReplaceWholeWordOnce would replace word in text; npos when it would not.
size_t WholeWordOnce(std::string_view text, const char* word);

// The first " AND " loses its "AND ".
void DropFirstAnd(std::string& name);
// The text without its blanks.
std::string WithoutBlanks(const std::string& text);

}  // namespace validation
