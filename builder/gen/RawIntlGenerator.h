#pragma once

// Sample raw international address sources: one "|"-delimited address file
// (localities of six European countries with real names and postcodes,
// streets, house numbers, units, PO box ranges, coordinates), an optional
// synonym file and the spec file "Intl.ini" with an index of every kind. The same
// options give the same bytes.

#include <cstdint>
#include <string>

struct RawIntlGenOptions {
    long Records = 10000;
    uint64_t Seed = 1;
    bool Synonyms = false;
    // A 100,000-byte line, a cut line, an unbalanced quote, a duplicate point
    // and a last line without a line end.
    bool Bad = false;
    std::string Directory;
};

struct RawIntlCounts {
    long Records = 0, Localities = 0, Synonyms = 0;
};

inline constexpr const char* kIntlAddressFile = "IntlAddresses.txt";
inline constexpr const char* kIntlSynonymFile = "IntlSynonyms.txt";
inline constexpr const char* kIntlSpecFile = "Intl.ini";

// 0, or -1 with the reason in error when a file cannot be written.
int GenerateRawIntl(const RawIntlGenOptions& options, RawIntlCounts* counts, std::string* error);
