#pragma once

// The words of a UK record as the type-ahead hints compare them with typed
// words: every character that is not a letter or digit separates words, in
// upper case (bytes above 127 count as letters). A record gives the words of
// its loaded parts (record number not 0): the point's (with its group's PO
// box type), the group's, the locality's and the postcode (the outward code
// when the point has none). UkWordRun keeps the words of many records in one
// block.

#include "plugins/uk/UkArfRec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

void AppendRecordWords(const std::string& value, std::vector<std::string>& words);
std::vector<std::string> RecordWords(const UkArfRec& rec);

class UkWordRun {
  public:
    // Appends the words of one more record.
    void Add(const std::vector<std::string>& words);
    size_t RecordCount() const { return vRecordStart.empty() ? 0 : vRecordStart.size() - 1; }
    // The words of record i (from 0) into views, each followed by a NUL in the block.
    void Words(size_t i, std::vector<std::string_view>& words) const;

  private:
    std::string sText;                   // every word followed by a NUL
    std::vector<uint32_t> vWordStart;    // where each word begins in sText
    std::vector<uint32_t> vRecordStart{0};  // the first word of each record, and one past the last
};
