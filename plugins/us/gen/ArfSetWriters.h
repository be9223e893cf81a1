#pragma once

// The writers that the generators of US and UK reference sets build their
// files with: QZDB3 record databases, hash indexes and name indexes. Each
// writes under a temporary name and renames it over the final one, so a set
// that is open elsewhere is never rewritten in place.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Fills the row (one text a field) of record i (from 0).
using ColumnDbRow = std::function<void(size_t i, std::vector<std::string>& row)>;

// Writes a QZDB3 database (path ends in ".qzdb") of the fields, each value
// coded as the builder's writer decides: 0, errno or the writer's code. The
// writer runs in a work folder beside the database, which is the working
// directory of the process meanwhile: call it from one thread.
int WriteColumnDb(const std::string& path, const std::string& databaseName, const std::vector<std::string>& fields,
                  size_t rows, const ColumnDbRow& row);

// Writes a hash index from a key to one or more values (values above 0):
// 0 or the index writer's code.
int WriteHashIndex(const std::string& path, std::vector<std::pair<std::string, uint64_t>> entries,
                   uint8_t userVersion, const char* fieldName);

// Writes a name index of names with record numbers (a number may be
// negative): 0 or the index writer's code.
int WriteNameIndex(const std::string& path, std::vector<std::pair<std::string, int>> entries, const char* fieldName);

// Moves a finished temporary file over the final one: 0 or errno.
int ReplaceFile(const std::string& temporary, const std::string& path);
// The temporary name of a file being written.
std::string TemporaryName(const std::string& path);
