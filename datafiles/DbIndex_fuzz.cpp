// Fuzz target of the sorted index reader: the input's first four bytes give
// the key length, the value length, the keys per node and the uniqueness the
// reader is made with; the rest is the index image. Keys at both ends and the
// first record's key are looked up in every find mode.

#include <algorithm>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "datafiles/DbIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const unsigned keyLength = 1 + in.Byte() % 16;
    const unsigned valueLength = in.Byte() % 9;
    const uint8_t perNode = static_cast<uint8_t>(in.Byte() % 24);
    const int unique = in.Byte() % 3;
    const std::string image = in.Rest();
    DbIndex index("fuzz", 1, keyLength, valueLength, unique, perNode);
    if (index.SetMemoryLocation(image.data(), image.size()) != 0) return 0;
    std::vector<unsigned char> key(keyLength), value(valueLength + 1);
    int64_t position = 0;
    std::vector<std::vector<unsigned char>> keys = {std::vector<unsigned char>(keyLength, 0),
                                                    std::vector<unsigned char>(keyLength, 0xFF),
                                                    std::vector<unsigned char>(keyLength, 'M')};
    if (index.FindFirst(position, key.data(), value.data()) == 0) keys.push_back(key);
    if (index.FindLast(position, key.data(), value.data()) == 0) keys.push_back(key);
    for (const auto& k : keys)
        for (int mode = 0; mode < 3; ++mode) {
            key = k;
            index.Find(key.data(), value.data(), position, mode);
        }
    const int64_t count = std::min<int64_t>(index.RecordCount(), 64);
    for (int64_t p = -1; p <= count; ++p) index.FindByPos(p, key.data(), value.data());
    return 0;
}
