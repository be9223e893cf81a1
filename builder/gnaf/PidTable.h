#pragma once

// A table of one state directory of a G-NAF release, mapped into memory, whose
// lines are found by the whole text of their PID field: each line is indexed
// by a hash of that text, and a look-up compares the text of every line the
// hash names, so that PIDs of any form (letters, then digits) join exactly.
// The index holds 16 bytes a line; the table is never read into memory.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "builder/frame/DataSourceSpec.h"
#include "builder/frame/MappedFile.h"

// Hash of a PID text for the G-NAF indexes (never 0).
uint64_t PidHash(std::string_view text);

// Writes the line of "Errors.txt" that refuses a line of a table.
void WriteBadLine(FILE* errors, long long line, const char* file, const std::string& directory);

class PidTable {
  public:
    // Maps directory + the table's Path and indexes its lines (after the
    // line of names when the table says so) on field pidField (1-based). A
    // line that does not split, holds fewer fields than the table names or
    // has no PID is written to errors and counted in BadLines(). 0, or -1
    // when the file cannot be opened or mapped (the reason is printed).
    // A table whose lines are found again and again (localities, streets)
    // keeps every line split (about twice its size in memory); the others
    // split a line when it is found.
    int Open(const DataSourceSpec& table, int pidField, const std::string& directory, FILE* errors,
             bool keepSplit = false);
    // The fields (1-based, field 0 empty) of the first line whose PID is the
    // text; null when there is none. Valid until the next Find.
    char* const* Find(std::string_view pid);
    long long Lines() const { return iLines; }
    long long BadLines() const { return iBadLines; }

  private:
    struct Entry {
        uint64_t Hash;
        uint64_t Offset;
    };
    // The PID of a line, and whether the line splits into every field.
    bool PidOf(uint64_t offset, std::string_view line, std::string_view& pid);
    bool Split(uint64_t offset);
    // Keeps the fields just split; their position in vFieldStarts.
    uint64_t KeepSplit();
    bool Split(uint64_t offset, std::string_view line);

    const DataSourceSpec* pTable = nullptr;
    int iPidField = 0;
    MappedFile oFile;
    std::vector<Entry> vEntries;  // open addressing; Hash 0 marks a free slot
    // Kept split: the fields of every line, ended by NULs, one after another;
    // an entry's Offset is then the position in vFieldStarts of the line's
    // FieldCount + 1 field starts.
    bool bKeepSplit = false;
    std::vector<char> vSplitText;
    std::vector<uint64_t> vFieldStarts;
    uint64_t iMask = 0;
    std::vector<char> vLine;
    std::vector<char*> vFields;
    // The offset of the line now split in vFields (a look-up of the same
    // line again, as for the addresses of one street, splits nothing).
    uint64_t iSplitOffset = UINT64_MAX;
    bool bSplitOk = false;
    long long iLines = 0, iBadLines = 0;
};

// Finds text lines in a mapped file: the line starting at offset, without its
// line end (LF or CR LF), and the offset of the next line.
std::string_view LineAt(const char* data, size_t size, size_t offset, size_t& next);

// The PIDs already met in one table, by two independent hashes of their text.
class PidSet {
  public:
    // True when the PID was met before; otherwise remembers it.
    bool Seen(std::string_view pid);
    // Room for count PIDs before the set grows.
    void Reserve(size_t count);

  private:
    struct Entry {
        uint64_t A, B;
    };
    std::vector<Entry> vEntries;
    size_t iCount = 0;
};
