// Fuzz target of the Base64 decoders: the input is the text, decoded into
// buffers of several sizes, in place and into a vector.

#include <vector>

#include "common/sealing/Base64.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);  // ends at its first NUL for the decoders
    for (unsigned long room : {0ul, 1ul, 3ul, 16ul, static_cast<unsigned long>(size)}) {
        std::vector<unsigned char> out(room + 1);
        Base64Decode(text.c_str(), out.data(), room);
    }
    std::string inPlace = text;
    Base64Decode(inPlace.c_str(), reinterpret_cast<unsigned char*>(inPlace.data()), inPlace.size());
    Base64Decode(text.c_str());
    return 0;
}
