// Fuzz target of the opening of sealed containers (the encrypted sections of
// grammar files): the input is the Base64 text, opened with the built-in key.

#include "common/testlib/FuzzSupport.h"
#include "standardiser/sealing/GrammarKey.h"
#include "standardiser/sealing/SealedContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char key[kGrammarKeyLength];
    GetBuiltInGrammarKey(key);
    std::string text(reinterpret_cast<const char*>(data), size);
    char* plain = nullptr;
    size_t plainLength = 0;
    DecryptAndDecompress(text.data(), text.size(), plain, plainLength, key, 32);
    delete[] plain;
    return 0;
}
