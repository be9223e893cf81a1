// Fuzz target of the ARF reader: the bytes are cut into the files of an ARF
// directory (FuzzArfSet.h), which is then opened and read through.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/frame/testlib/FuzzArfSet.h"
#include "datafiles/Huffman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HuffmanInitialiseCompress();
    std::filesystem::path dir =
        std::filesystem::path(CORVANE_TEST_TMP) / ("ArfSet_fuzz_" + std::to_string(getpid()));
    if (!WriteFuzzArfSet(dir, data, size)) return 0;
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
