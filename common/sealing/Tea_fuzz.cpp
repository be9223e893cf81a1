// Fuzz target of the opening of sealed texts (block TEA): the input is the
// sealed text, opened into a vector, a string and caller buffers, and as raw
// bytes deciphered in place.

#include <vector>

#include "common/sealing/Tea.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const unsigned int key[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
    std::string text(reinterpret_cast<const char*>(data), size);
    TeaDecryptText(key, text.c_str());
    TeaDecryptTextS(key, text.c_str());
    for (unsigned long room : {0ul, 1ul, 9ul, 256ul}) {
        std::vector<char> out(room + 1);
        TeaDecryptText(key, text.c_str(), out.data(), room);
    }
    std::vector<unsigned char> bytes(data, data + size);
    TeaDecryptB(key, bytes.data(), bytes.size());
    return 0;
}
