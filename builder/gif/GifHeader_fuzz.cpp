// Fuzz target of the geocode-file header editor: the input is a whole file;
// a header that reads is encoded, parsed again and encoded again to the
// same bytes.

#include <cstdlib>
#include <string>
#include <vector>

#include "builder/gif/GifHeaderEditor.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("GifHeader_fuzz", ".qzg");
    if (!FuzzWriteFile(path, data, size)) return 0;
    GifHeader header;
    std::string error;
    if (header.Read(path, error) != 0) return 0;
    const std::vector<unsigned char> encoded = header.Encode();
    // What the editor may save reads back as it was written.
    if (!header.RuleBroken().empty()) return 0;
    GifHeader again;
    const size_t length = static_cast<size_t>(encoded[6]) << 8 | encoded[7];
    if (length > encoded.size() || again.Parse(encoded.data(), length, error) != 0) abort();
    again.MetaData = header.MetaData;
    if (again.Encode() != encoded) abort();
    return 0;
}
