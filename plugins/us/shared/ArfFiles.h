#pragma once

// Small helpers of the US and UK databases for reading their files.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Db3File;
class HashIndexSearcher;

// A number stored as text in a database: its leading decimal number (0 when
// empty or not a number), held within an int.
int StoredNumber(const char* text);

// The mapping name of a file: its path with every backslash, slash, colon,
// full stop and blank made an underscore, so processes share one mapping.
std::string SharedMemoryNameFromPath(const std::string& path);

// A caller's error size as the int the copies take.
int ErrorSize(unsigned long size);

// A record number from an index value; -1 (no record) for one no int holds.
int RecnoOf(uint64_t value);

// A field a database must or may have, and where its 1-based position goes.
struct WantedField {
    Db3File* database;
    const char* name;
    int* position;
    bool required;
};

// The positions of the fields (names in any case; 0 for a field of a closed
// database and for a missing optional one): 0, or 6505 for a missing required
// field with "<database name>.<field>" in error.
int ResolveFieldPositions(const WantedField* fields, size_t count, char* error, unsigned long errorSize);

// The next record of a hash index search whose key is the one searched: a
// candidate the index asks to check is compared through keyOf (its record's
// key, or the code of a failed read). recno is 0 at the end.
int NextMatchingRecno(HashIndexSearcher& searcher, const std::function<int(int recno, std::string& key)>& keyOf,
                      int& recno);

// The owner of a record in a table of owners sorted by their first record
// (first(owner)): the 1-based position of the last owner whose first record is
// at most the record, or 1 when there is none.
template <class Owner, class First>
int OwnerOf(const std::vector<Owner>& owners, int record, First first) {
    const auto after = std::upper_bound(owners.begin(), owners.end(), record,
                                        [&first](int r, const Owner& owner) { return r < first(owner); });
    return after == owners.begin() ? 1 : static_cast<int>(after - owners.begin());
}
