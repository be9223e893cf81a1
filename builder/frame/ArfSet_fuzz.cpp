// Fuzz target of the ARF reader: the bytes are cut into the files of an ARF
// directory (each file a 2-byte big-endian length and its bytes, in the order
// below; missing files are empty), which is then opened and read through.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/frame/ArfSet.h"
#include "datafiles/Huffman.h"

namespace {
const char* const kFiles[] = {"PAF.ver",     "Code.cpr",  "Point.cdb",  "Locality.db",  "Locality.p",
                              "Synonym.db",  "Synonym.p", "Group.db",   "Group.p",      "Altern.db",
                              "Altern.p",    "Postcode.idx", "Locality.tin"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HuffmanInitialiseCompress();
    std::filesystem::path dir =
        std::filesystem::path(CORVANE_TEST_TMP) / ("ArfSet_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    size_t pos = 0;
    for (const char* name : kFiles) {
        size_t length = 0;
        if (pos + 2 <= size) {
            length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
            pos += 2;
        }
        if (length > size - pos) length = size - pos;
        FILE* f = fopen((dir / name).c_str(), "wb");
        if (!f) return 0;
        if (length) fwrite(data + pos, 1, length, f);
        fclose(f);
        pos += length;
    }
    // Messages of a damaged ARF go to standard error; the log to nowhere.
    ArfSet arf;
    if (arf.Open(dir.c_str()) == 0) {
        PafRec rec;
        for (long n = -3; n <= 60; ++n) {
            arf.ReadLocalityRec(n, rec);
            arf.ReadGroupRec(n, rec);
            arf.ReadPointRec(n, rec);
        }
        for (int p : {0, 1, 800, 2000, 2026, 9999, 10000}) {
            arf.BeginPostcodeLookup(p);
            for (int i = 0; i < 50 && arf.NextPostcodeLocality(rec) == 0 && rec.Locality.LocalityName[0]; ++i) {
            }
        }
        arf.BeginLocalityNameLookup("BONDI");
        for (int i = 0; i < 50 && arf.NextLocalityByName(rec) == 0 && rec.Locality.LocalityName[0]; ++i) {
        }
        int locality = 0;
        for (long point : {1L, 2L, 5L, 100L}) arf.LocalityFromPoint(point, locality);
        arf.LocalityFromGroup(3, locality);
    }
    arf.Close();
    std::filesystem::remove_all(dir);
    return 0;
}
