#pragma once

// Boundary counts through the address-file library libwendle, which the
// export loads ("Initialise") and unloads ("Finalise") for its callers: of the
// addresses of the locality (or street) of the address nearest a point, how
// many carry a given boundary code, or how many carry each code.

#include <string>

// The n-th occurrence (from 1) of c in text: its position, or npos.
size_t FindNthChar(const std::string& text, char c, int n);
// An end-of-list answer: empty, only delimiters, or its first eight fields empty.
bool IsEndOfListRecord(const std::string& record, char delimiter);

// For tests: the number of initialisations not yet finalised.
int PafLibUseCount();
