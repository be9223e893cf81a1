#pragma once

// The word lists of the UK type-ahead hints: street descriptors, the
// abbreviations of some of them, the ordinal words for 1 to 20 and the words
// that the building look-up passes over.

#include <string>

namespace ukhint {

// ",ROAD,STREET,...,GRV,": the street descriptors as one text of 1398 characters.
const std::string& StreetDescriptorList();

// True when "," followed by the word occurs in the descriptor list, so that a
// word that begins an entry counts too (ST through STREET). Never for an empty word.
bool IsStreetDescriptor(const std::string& word);

// The descriptor an abbreviation stands for (RD gives ROAD), or null.
const char* AbbreviatedDescriptor(const std::string& word);

// FIRST to TWENTIETH for 1 to 20 (19 is NINTEENTH), null for any other number.
const char* OrdinalWord(int number);

// A whole entry of the building look-up's stop words (FLAT, BLOCK, THE ...).
bool IsBuildingStopWord(const std::string& word);

}  // namespace ukhint
