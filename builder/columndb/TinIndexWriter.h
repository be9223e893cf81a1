#pragma once

// Writer of ".tin" name indexes (magic "QZTIN"): names with one or more
// signed values each, written so that a reader inserting the names in file
// order builds a balanced ternary search tree.

#include <cstdint>
#include <cstdio>
#include <string>

#include "datafiles/TernarySearchTree.h"

struct StringInt {
    std::string Name;
    int32_t Value = 0;

    bool operator<(const StringInt& other) const {
        int c = Name.compare(other.Name);  // unsigned bytes
        return c < 0 || (c == 0 && Value < other.Value);
    }
    bool operator==(const StringInt& other) const { return Value == other.Value && Name == other.Name; }
};

// Writes the index file: 0, -1 (cannot be created), -13 (memory), -14 (field
// name too long) or the code of WriteTinStrings. The entries are sorted in
// place and their first part then holds the distinct entries; n is set to
// their number.
int CreateTinIndex(const char* path, StringInt* entries, int& n, int largestValue, const char* fieldName);
// The header of a name index: magic, header length, width, the counts, and
// the field name (padded) and flags when given. code: 0, or -14 (reported)
// when the header would be longer than 255 bytes.
std::string TinIndexHeader(int width, uint32_t entries, uint32_t names, uint32_t nodes, const char* fieldName,
                           uint32_t flags, int& code);
// Writes the unique names with their slot numbers (in Value) in balanced
// order: 0, or 3 when a name does not fit its 128 bytes.
int WriteTinStrings(FILE* file, const StringInt* names, int n, int width);
// Inserts the sorted names into the tree in balanced order.
void InsertBalanced(TernarySearchTree<int, char>& tree, const StringInt* entries, int n);
