// Folds the input as typed text, said to be UTF-8 or not by its first byte.
// Checks that ASCII text stays as it was and that a fold never grows the
// text more than a character's plain form can. (Folding twice may fold
// more: a mark dropped between stray bytes can join them into a character.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "common/text/KeyboardMarks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const bool utf8 = (in.Byte() & 1) != 0;
    std::string text = in.Rest();
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);  // a caller's C string
    const std::string typed = text;
    bool ascii = true;
    for (const char c : typed)
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
    const bool changed = FoldKeyboardMarks(text, utf8);
    if (ascii && (changed || text != typed))
        std::abort();
    if (text.size() > 3 * typed.size())
        std::abort();
    return 0;
}
