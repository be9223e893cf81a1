// Fuzz target of the value forms of field indexes: the first byte chooses the
// stored options, the second the precision and the third the list delimiter;
// the rest is a whole geocode file whose first fields' values are read as
// index values (alone and as pairs) and normalised.

#include <algorithm>
#include <string>

#include "builder/gif/GifIndexTools.h"
#include "builder/gif/GifIndexer.h"
#include "common/testlib/FuzzSupport.h"
#include "datafiles/geocode/GifFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string name = FuzzScratchPath("GifIndexValue_fuzz");
    static const bool quiet = [] {
        // The reader's messages go nowhere; the fuzzer's reports still reach
        // file descriptor 2.
        FILE* f = fopen("/dev/null", "w");
        if (f) stderr = f;
        return f != nullptr;
    }();
    (void)quiet;
    FuzzInput in{data, size};
    const uint64_t flags = static_cast<uint64_t>(in.Byte()) << 14;  // case, brackets, punctuation and beyond
    const int precision = in.Byte() % 10;
    const char delimiter = static_cast<char>(in.Byte());
    const std::string rest = in.Rest();
    std::string text = rest.substr(0, 300);
    NormaliseIndexValue(text, flags, delimiter);
    TruncateDecimals(text, precision);
    if (!FuzzWriteFile(name + ".qzg", reinterpret_cast<const uint8_t*>(rest.data()), rest.size())) return 0;
    GifFile gif;
    char error[256];
    if (gif.Open(name.c_str(), error, sizeof error, OpenPafType_Disk, false) != 0) return 0;
    const unsigned records = std::min(gif.RecordCount() + 1, 100u);
    const GifField& a = gif.GetField(1u);
    const GifField& b = gif.GetField(2u);
    std::string value;
    for (unsigned r = 0; r <= records; ++r) {
        if (ReadGifValuePair(gif, r, a, GifFile::emptyGifField, precision, value) == 0)
            NormaliseIndexValue(value, flags, delimiter);
        if (ReadGifValuePair(gif, r, a, b, precision, value) == 0) NormaliseIndexValue(value, flags, delimiter);
    }
    return 0;
}
