// Fuzz target of the VBase reader: the input's first two bytes give how much
// of the rest is the offset file; the remainder is the record file. Both are
// read through the streams, whole in memory, mapped and as caller images.

#include <algorithm>

#include "common/testlib/FuzzSupport.h"
#include "datafiles/VBase.h"

namespace {

void ReadAll(VBase& v, int tail) {
    const long count = std::min(v.RecCount(), 64L);
    char buffer[300];
    int length = 0;
    for (long n = 0; n <= count + 1; ++n) v.ReadRec(n, buffer, sizeof buffer, tail, &length);
    v.ReadRec(v.RecCount(), buffer, 3, tail, &length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = FuzzScratchPath("VBase_fuzz");
    FuzzInput in{data, size};
    size_t split = in.Byte();
    split = split << 8 | in.Byte();
    const int tail = in.Byte() % 8;
    const std::string offsets = in.Take(split);
    const std::string records = in.Rest();
    if (!FuzzWriteFile(base + ".p", reinterpret_cast<const uint8_t*>(offsets.data()), offsets.size()) ||
        !FuzzWriteFile(base + ".db", reinterpret_cast<const uint8_t*>(records.data()), records.size()))
        return 0;
    for (VBase::open_mode mode : {VBase::read, VBase::memory, VBase::mapped, VBase::update}) {
        VBase v;
        if (v.Open(base.c_str(), mode, "fuzz") == 0) ReadAll(v, tail);
    }
    VBase image;
    image.SetMemoryLocation(base.c_str(), records.data(), static_cast<int>(records.size()), offsets.data(),
                            static_cast<int>(offsets.size()));
    ReadAll(image, tail);
    return 0;
}
