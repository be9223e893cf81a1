#pragma once

// Result files of area searches: their names and safe creation in a private
// folder of the service's temporary directory, their CRC-32, the reordering of
// result lists, the check of a point-and-range parameter, and gzip compression
// through zlib, loaded at run time.
//
// A result file is named "QZ_" + user + "_" + time and counter in base 36 +
// "_Results.txt"; the user id is written with letters, digits, "_" and "-"
// only (any other byte becomes "-"). Files are created owner-only, never over
// an existing name or through a link.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/LibraryWrapper.h"

// The user id as a result file name writes it.
std::string ResultFileUser(const std::string& user);
// The private folder of result files (ends in "/"), made on first use; "" when
// it cannot be made or is not the service's own.
std::string ResultFileDir();
// The path of a result file of the folder.
std::string ResultFilePath(const std::string& name);

// A new, empty result file opened for writing, its name (without folder) in
// name; null when none could be created.
FILE* CreateResultFile(const std::string& user, std::string& name);
// "QZ_" + user + "_" + time and counter in base 36, for the copies of a search's input.
std::string MakeResultFileBase(const std::string& user);
// Back to the state of a fresh start (tests).
void ResetResultFileCounter();

// The standard CRC-32 of a file's bytes; 0 when it cannot be read.
uint32_t FileCrc32(const std::string& path);

// A fixed permutation of items 1 to n - 1 (item 0 stays).
void ShuffleList(std::vector<std::string>& list);
// Inserts the items at even intervals into the list, in their order.
void InsertEvenly(std::vector<std::string>& list, const std::vector<std::string>& items);
// Spreads every run of more than runLimit lines with the same eighth field
// through the rest of the list.
void DistributeResults(std::vector<std::string>& lines, char delimiter, int runLimit);

// Two numbers (one blank or punctuation character between them) and one integer.
bool IsValidPointAndRange(const char* point, const char* range);

// zlib: "libz.so", or "libz.so.1" where only the run-time package is present.
class ZipLibWrapper : public LibraryWrapper {
  public:
    ZipLibWrapper();
    bool LoadFunctions(char* error) override;
    // Looks for the run-time package's file name next.
    static void UseRuntimeName(ZipLibWrapper& zip);

    void* (*gzopen)(const char* path, const char* mode) = nullptr;
    int (*gzwrite)(void* file, const void* data, unsigned length) = nullptr;
    int (*gzclose)(void* file) = nullptr;
};

// The gzip form of a file, or of bytes, written to a new owner-only file
// (an existing file of that name is refused): 0, or a code with a text in
// error (256 bytes, may be null).
int GzipFile(const std::string& source, const std::string& destination, char* error);
int GzipBuffer(const void* data, unsigned size, const std::string& destination, char* error);
