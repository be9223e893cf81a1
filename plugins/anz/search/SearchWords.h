#pragma once

// The words of a line typed for a free-text address search: the line is cut
// into runs of digits, of letters and of ampersands (12A gives 12 and A), with
// the separator text before, between and after them and whether two words
// touch. Shared by the free-text searches of the plug-ins.

#include <string>
#include <vector>

struct SearchWords {
    std::vector<std::string> words;       // upper case
    std::vector<std::string> separators;  // words.size() + 1: before, between and after the words
    std::vector<bool> glued;              // as separators: word i touches word i - 1 (never the first or last)

    // Whether word i touches the word before it; false outside the words.
    bool GluedToPrevious(size_t i) const { return i < words.size() && glued[i]; }
    // Whether word i touches the word after it.
    bool GluedToNext(size_t i) const { return i + 1 < words.size() && glued[i + 1]; }
};

// Cuts an input line (ASCII letters upper-cased; every byte that is not an
// ASCII letter, digit or "&" separates).
void SplitIntoWords(const std::string& text, SearchWords& out);

// A separator that is "-" (or "-" or "/") with blanks around it.
bool IsDashSeparator(const std::string& separator);
bool IsRangeSeparator(const std::string& separator);
