// Reads the input as typed address text: blanks collapsed in the way its
// first byte chooses, then contact details removed, and each recogniser
// asked at every position. Checks that nothing is read past the text and
// that removal only blanks bytes out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "common/text/AddressShapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    const std::string text = in.Rest();
    const std::string collapsed = CollapseBlanks(text, (choice & 1) ? '\t' : ' ', (choice & 2) != 0);
    if (collapsed.size() > text.size())
        std::abort();
    const std::string cleaned = WithoutContactDetails(collapsed);
    if (cleaned.size() != collapsed.size())
        std::abort();
    for (size_t i = 0; i < cleaned.size(); ++i)
        if (cleaned[i] != collapsed[i] && cleaned[i] != ' ')
            std::abort();
    for (size_t at = 0; at <= collapsed.size(); ++at) {
        const size_t rest = collapsed.size() - at;
        if (PhoneNumberLength(collapsed, at, (choice & 4) != 0) > rest || EmailAddressLength(collapsed, at) > rest ||
            WebAddressLength(collapsed, at) > rest)
            std::abort();
    }
    return 0;
}
