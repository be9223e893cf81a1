// Fuzz target of the LZW expander: the input is a compressed stream, expanded
// into memory at once and a byte at a time.

#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "standardiser/sealing/LZW.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::vector<unsigned char> out(4096);
        size_t length = out.size();
        LZW lzw;
        lzw.Expand(data, size, out.data(), length);
    }
    LZW pull;
    if (pull.BeginExpansion(data, size) != 0) return 0;
    unsigned char block[64];
    for (int step = 0; step < 20000; ++step) {
        int n = step % 2 ? pull.RetrieveFromExpansion(block, sizeof block, '\n') : pull.RetrieveFromExpansion();
        if (n < 0 || (step % 2 && n == 0)) break;
    }
    return 0;
}
