#pragma once

// Fuzz input cut into the files of an ARF directory: each file a 2-byte
// big-endian length and its bytes, in the order of kFuzzArfFiles; missing
// files are empty. Shared by the fuzz targets over damaged sets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

inline constexpr const char* kFuzzArfFiles[] = {
    "PAF.ver",   "Code.cpr", "Point.cdb", "Locality.db",  "Locality.p",   "Synonym.db", "Synonym.p",  "Group.db",
    "Group.p",   "Altern.db", "Altern.p", "Postcode.idx", "Locality.tin", "Dpid.in1",   "AddrId.hin", "Border.cdb"};

// Writes the files into dir: false when one cannot be written.
inline bool WriteFuzzArfSet(const std::filesystem::path& dir, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(dir);
    size_t pos = 0;
    for (const char* name : kFuzzArfFiles) {
        size_t length = 0;
        if (pos + 2 <= size) {
            length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
            pos += 2;
        }
        if (length > size - pos) length = size - pos;
        FILE* f = fopen((dir / name).c_str(), "wb");
        if (!f) return false;
        if (length) fwrite(data + pos, 1, length, f);
        fclose(f);
        pos += length;
    }
    return true;
}
