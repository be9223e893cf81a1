#pragma once

// Work indexes of the PAF formatter (files under "tmp"): sorted record files
// and search indexes built with DbIndex, duplicates allowed, 100 keys a node.

#include <cstdio>
#include <cstring>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/RawLineReader.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/DbIndex.h"

// Raw group id (32-bit, least significant byte first) and the first six
// characters of the alternate name, to the byte offset of the raw line.
struct AlternWorkIndex : DbIndex {
    AlternWorkIndex() : DbIndex("tmp/Altern", 9, 10, 4, duplicates_allowed, 100) {}
};
// Raw locality id and the first six characters of the synonym, to the byte
// offset of the raw line.
struct SynonymWorkIndex : DbIndex {
    SynonymWorkIndex() : DbIndex("tmp/Synonym", 9, 10, 4, duplicates_allowed, 100) {}
};
// Raw locality id to locality record number (both 32-bit, least significant byte first).
struct LocalityIdWorkIndex : DbIndex {
    LocalityIdWorkIndex() : DbIndex("tmp/Locality", 3, 4, 4, duplicates_allowed, 100) {}
};
// Postcode (most significant byte first) to locality number or minus synonym number.
struct PostcodeWorkIndex : DbIndex {
    PostcodeWorkIndex() : DbIndex("tmp/Locality", 1, 2, 2, duplicates_allowed, 100) {}
};
// Postcode to locality number, synonyms left out.
struct PostcodeNoSynonymWorkIndex : DbIndex {
    PostcodeNoSynonymWorkIndex() : DbIndex("tmp/Locality", 5, 2, 2, duplicates_allowed, 100) {}
};

// Finishes a work index as a search index. An index of no entries is left as
// an empty file, so that a later step can tell it from one never built.
inline int FinishWorkIndex(DbIndex& index) {
    int code = index.EndCreate(DbIndex::create_tree, nullptr);
    if (code == 0 && !FileExists_(index.IndexFileName())) {
        FILE* empty = fopen(index.IndexFileName(), "wb");
        if (!empty) {
            perror(index.IndexFileName());
            return -1;
        }
        fclose(empty);
    }
    return code;
}

// Opens a work index for searching: an empty file opens as an index of no
// entries (not open); a missing one is an error (its step has not run).
inline int OpenWorkIndex(DbIndex& index) {
    if (FileExists_(index.IndexFileName()) && GetFileSize(index.IndexFileName()) == 0) return 0;
    char error[256] = "";
    int code = index.OpenRead(nullptr, error, sizeof error, true, false);  // work indexes are small: read whole
    if (code) fprintf(stderr, "%s\n", error);
    return code;
}

// A work-index key: a raw id (32-bit, least significant byte first) and the
// first six characters of a name, NUL-padded.
inline void IdNameKey(unsigned char* key, uint32_t id, const char* name) {
    WriteLittleEndian32(key, id);
    memset(key + 4, 0, 6);
    for (int i = 0; i < 6 && name[i]; ++i) key[4 + i] = static_cast<unsigned char>(name[i]);
}

inline bool ReadPair(FILE* file, uint32_t& id, uint32_t& number) {
    unsigned char pair[8];
    if (fread(pair, 1, 8, file) != 8) return false;
    id = ReadLittleEndian32(pair);
    number = ReadLittleEndian32(pair + 4);
    return true;
}

inline bool WritePair(FILE* file, uint32_t id, uint32_t number) {
    unsigned char pair[8];
    WriteLittleEndian32(pair, id);
    WriteLittleEndian32(pair + 4, number);
    return fwrite(pair, 1, 8, file) == 8;
}

// Builds a work index from raw id and name to the byte offset of each line of a raw file.
template <class Record, class Index>
inline int IndexRawLinesById(const char* path, Index& index, int (*id)(const Record&), const char* (*name)(const Record&)) {
    FILE* raw = nullptr;
    if (!OpenFile(raw, path, "rb")) return -1;
    if (int code = index.OpenCreate(1048576, 0)) {
        fclose(raw);
        return code;
    }
    int count = 0;
    RawLineReader lines(raw, path);
    {
        ProgressDisplay progress("Reading record:         ");
        char* line;
        size_t length;
        while (lines.Next(line, length)) {
            uint32_t offset = static_cast<uint32_t>(lines.Offset());
            Record r;
            if (int code = r.ReadRaw(line)) {
                WriteErrorLog(StringPrintf("Line %ld of '%s' refused (%d): %s", lines.LineNumber(), path, code, line));
                fclose(raw);
                return code;
            }
            unsigned char key[10];
            IdNameKey(key, static_cast<uint32_t>(id(r)), name(r));
            if (int code = index.AddRec(key, offset)) {
                fclose(raw);
                return code;
            }
            progress.Show(++count);
        }
        progress.Final(count);
    }
    fclose(raw);
    if (int code = lines.Code()) return code;
    fprintf(stderr, "Indexing...");
    if (int code = FinishWorkIndex(index)) return code;
    fprintf(stderr, "Done.\n");
    return 0;
}

// Walks the entries of a work index whose raw id is the one given, in index
// order: for each, the raw line at its offset in the raw file's text goes to
// take (a line that cannot be parsed ends the walk). Returns how many were taken.
template <class Record, class Take>
inline int ForEachIndexedLine(DbIndex& index, const std::string& rawText, uint32_t id, Take take) {
    if (!index.IsOpen()) return 0;
    unsigned char key[10];
    IdNameKey(key, id, "");
    uint32_t offset = 0;
    int64_t position = 0;
    if (index.Find(key, offset, position, DbIndex::find_next) != 0) return 0;
    int taken = 0;
    for (;;) {
        if (ReadLittleEndian32(key) != id || offset >= rawText.size()) break;
        size_t end = rawText.find('\n', offset);
        std::string line = rawText.substr(offset, (end == std::string::npos ? rawText.size() : end) - offset);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 255) line.resize(255);
        Record r;
        if (r.ReadRaw(line.c_str()) != 0) break;
        take(r);
        ++taken;
        if (index.FindByPos(++position, key, offset) != 0) break;
    }
    return taken;
}
