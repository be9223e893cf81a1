// The first-character index of US sets over any bytes: its check, then the
// ranges of every locality it claims to hold.

#include "plugins/us/StreetBeginIndex.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("fci_fuzz", ".fci");
    if (!FuzzWriteFile(path, data, size)) return 0;
    for (OpenPafType type : {OpenPafType_Disk, OpenPafType_Mapped}) {
        StreetBeginIndex index;
        if (index.Open(path.c_str(), type, nullptr, nullptr, 0) != 0) continue;
        const int localities = static_cast<int>(size / StreetBeginIndex::kRecordSize) - 1;
        // Checked against the count the file holds and against another.
        index.Check(localities + 1);
        if (index.Check(localities) != 0) continue;
        for (int l = 0; l <= localities + 1; ++l)
            for (int slot = 0; slot <= 36; ++slot) {
                int first = 0, end = 0;
                if (index.Range(l, 1000, slot, first, end) == 0 && first != 0 && (first < 1000 || end < 1000))
                    __builtin_trap();
            }
    }
    return 0;
}
