#pragma once

// Zip archives through libzip: reading an archive held in memory entry by
// entry, and adding whole files to an archive on disk.

#include <cstddef>
#include <cstdint>
#include <string>

struct zip;
struct zip_source;

// An archive held in memory (the bytes stay the caller's and must outlive
// the reader).
class ZipMemoryReader {
  public:
    ZipMemoryReader() = default;
    ~ZipMemoryReader() { Close(); }
    ZipMemoryReader(const ZipMemoryReader&) = delete;
    ZipMemoryReader& operator=(const ZipMemoryReader&) = delete;

    // False when the bytes are no readable archive.
    bool Open(const void* data, size_t size);
    // Entries of the archive (directory entries count too); 0 when closed.
    long long EntryCount() const;
    // The declared uncompressed size of an entry; false when unknown.
    bool EntrySize(long long index, uint64_t& size) const;
    // The whole entry; false when it cannot be read, its checksum fails, or
    // it is larger than maxBytes (declared or read).
    bool Extract(long long index, std::string& bytes, uint64_t maxBytes) const;
    void Close();

  private:
    struct zip* archive = nullptr;
};

// Adds the bytes as an entry of that name to the archive at path (created
// when missing; an entry of the same name is replaced), default compression.
// False when the archive cannot be opened or written.
bool ZipAddToArchive(const char* path, const char* name, const void* data, size_t size);
