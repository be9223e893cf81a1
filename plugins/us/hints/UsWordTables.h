#pragma once

// The word tables of the US type-ahead hints: states, directions, street
// suffixes (the USPS suffix names, their common abbreviations and the
// standard abbreviations), the PO BOX words, unit designators and the street
// words with their variants. Every table but the street words is in ascending
// byte order of name and ends with a row whose name is empty, so a scan can
// stop at the first row greater than the typed text.

#include <cstddef>
#include <string>
#include <vector>

struct UsWordRow {
    int words;           // the number of words of the name
    const char* name;    // upper case, at most 30 characters
    const char* abbr;    // at most 4 characters; empty: the name is its own abbreviation

    // The abbreviation, or the name when the row has none.
    const char* Abbr() const { return abbr[0] ? abbr : name; }
};

extern const UsWordRow kUsStateRows[];
extern const UsWordRow kUsDirectionRows[];
extern const UsWordRow kUsSuffixRows[];
extern const UsWordRow kUsPoBoxRows[];
extern const UsWordRow kUsUnitRows[];

// Rows of each table, without the closing empty row.
constexpr int kUsStateRowCount = 108;
constexpr int kUsDirectionRowCount = 24;
constexpr int kUsSuffixRowCount = 541;
constexpr int kUsPoBoxRowCount = 1;
constexpr int kUsUnitRowCount = 14;

// The street words and their variants (MT MOUNT, ST SAINT, ONE 1, HTS
// HEIGHTS, ...): a word gets the variants of its rows in this order.
extern const char* const kUsStreetWordRows[][2];
constexpr int kUsStreetWordRowCount = 33;

// A number 1-999 in words, else the variants of the word's rows.
std::vector<std::string> UsStreetWordVariants(const std::string& word);
