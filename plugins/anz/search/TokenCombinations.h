#pragma once

// Tokens of a free-text search and the readings of a whole line made of them.
// A token is a run of words that could be one part of an address (a street
// name, a house number, ...) with what it matched; a token combination covers
// every word of the line with tokens of which no two share a group. Shared by
// the free-text searches of the plug-ins: each gives its own kinds and the
// group of each kind.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One thing a token matched; the meaning of the two numbers depends on its kind.
struct TokenMatch {
    int32_t first = 0;
    int32_t second = 0;
    TokenMatch() = default;
    TokenMatch(int32_t a, int32_t b) : first(a), second(b) {}
    bool operator==(const TokenMatch& other) const { return first == other.first && second == other.second; }
};

struct SearchToken {
    int32_t firstWord = 0;
    int32_t wordCount = 0;
    int32_t kind = 0;
    std::vector<TokenMatch> matches;
    bool tooMany = false;  // the finder stopped at its limit: matches is incomplete

    SearchToken() = default;
    SearchToken(int32_t first, int32_t count, int32_t k) : firstWord(first), wordCount(count), kind(k) {}
    SearchToken(int32_t first, int32_t count, int32_t k, int32_t a, int32_t b)
        : firstWord(first), wordCount(count), kind(k), matches{TokenMatch(a, b)} {}
    SearchToken(int32_t first, int32_t count, int32_t k, const std::vector<TokenMatch>& list, bool many)
        : firstWord(first), wordCount(count), kind(k), matches(list), tooMany(many) {}
    int32_t End() const { return firstWord + wordCount; }
};

struct TokenCombination {
    std::vector<int32_t> tokens;  // indexes of the found tokens
    uint32_t orderFlags = 0;
    int32_t lastToken = -1;
    void Swap(TokenCombination& other);
};

// Bounds of the combiner: the most combinations kept, and a test of the time
// limit asked now and then while it runs (may be empty).
struct CombinationBounds {
    size_t maxCombinations = 100000;
    std::function<bool()> timeUp;
};
enum CombineResult { CombineDone = 0, CombineTooMany = 1, CombineTimeUp = 2 };

// Every reading of the words as tokens, no two of one group (groups 0 to 63),
// in depth-first order from the end of the line: the first token of each
// combination ends at the last word and each next one ends where the one
// before it begins. Readings that cannot cover the line are never completed.
int PutFoundTokensTogether(const std::vector<std::string>& words, const std::vector<SearchToken>& tokens,
                           int (*groupOfKind)(int kind), std::vector<TokenCombination>& combinations,
                           const CombinationBounds& bounds);

// Whether a token of the kind covers exactly the words [first, first + count)
// of a line of wordCount words.
bool HaveTokenHere(const std::vector<SearchToken>& tokens, size_t wordCount, int kind, int first, int count);

// The number of leading tokens of a combination whose kind is at most lastPartKind.
size_t LeadingPartTokens(const std::vector<SearchToken>& tokens, const TokenCombination& combination,
                         int lastPartKind);

// Whether the first n elements of two vectors are equal (false when b is shorter).
bool SameVector(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t n);

// Orders the tokens of every combination by kind, then brings together the
// combinations that share their leading tokens of kinds up to lastPartKind
// (the address parts before the numbers).
void SortTokenCombinations(const std::vector<SearchToken>& tokens, std::vector<TokenCombination>& combinations,
                           int lastPartKind);
