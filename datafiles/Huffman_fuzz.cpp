// Fuzz target of the Huffman decoders: the input's first byte chooses a field
// code (imported from the bytes that follow, then used on the rest) or one of
// the three alphabets of the built-in code.

#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "datafiles/Huffman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    char out[1024];
    if (choice % 4 == 3) {
        const size_t tableLength = in.Byte() + 1;
        const std::string table = in.Take(tableLength);
        Huffman code;
        const char* end = code.ImportCodeTable(table.data(), table.size());
        if (!end || !code.Populated()) return 0;
        const std::string rest = in.Rest();
        code.Decompress(out, reinterpret_cast<const unsigned char*>(rest.data()), sizeof out, rest.size());
        code.Decompress(out, reinterpret_cast<const unsigned char*>(rest.data()), 4, rest.size());
        return 0;
    }
    const int alphabet = choice % 4;
    const std::string rest = in.Rest();
    const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
    int used = 0;
    HuffmanDecompressBounded(out, sizeof out, bytes, static_cast<int>(rest.size()), &used, alphabet);
    HuffmanDecompressBounded(out, 5, bytes, static_cast<int>(rest.size()), &used, alphabet);
    int inputLength = static_cast<int>(rest.size()), outputLength = 0;
    HuffmanDecompress1(out, bytes, &inputLength, static_cast<int>(sizeof out) - 1, &outputLength, alphabet);
    return 0;
}
