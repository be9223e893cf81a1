// Fuzz target of the geocode-file reader: the input is a whole .qzg file,
// opened from disk and mapped, and every value of its first records is read.

#include <algorithm>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "datafiles/geocode/GifFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string name = FuzzScratchPath("GifFile_fuzz");
    if (!FuzzWriteFile(name + ".qzg", data, size)) return 0;
    static std::vector<char> value(1 << 16);
    for (int mode : {OpenPafType_Disk, OpenPafType_Mapped}) {
        GifFile gif;
        char error[256];
        if (gif.Open(name.c_str(), error, sizeof error, mode, false) != 0) continue;
        const unsigned records = std::min(gif.RecordCount() + 1, 300u);
        for (unsigned r = 0; r <= records; ++r)
            for (unsigned f = 0; f <= gif.FieldCount() + 1; ++f) {
                const int room = std::min(GifFile::ValueRoom(gif.GetField(f)), static_cast<int>(value.size()));
                gif.GetFieldValue(r, f, value.data(), room);
                gif.ReadValue(r, f, value.data(), room);
            }
        int how = 0;
        for (unsigned g = 1; g <= gif.FieldGroupCount(true); ++g)
            gif.FindFieldGroup(gif.GetFieldGroup(g).Name.c_str(), how);
        gif.Close();
    }
    return 0;
}
