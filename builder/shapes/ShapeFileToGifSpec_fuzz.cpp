// Fuzz target of the shape-file-to-GIF spec-file reader: the input is a whole spec
// file, read with its checks, written back and read again.

#include <cstdio>

#include "builder/shapes/ShapeFileToGifSpec.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("ShapeFileToGifSpec_fuzz", ".ini");
    static const std::string written = FuzzScratchPath("ShapeFileToGifSpec_fuzz_written", ".ini");
    // The reader's messages go nowhere; the fuzzer's and the sanitizers'
    // reports still reach file descriptor 2.
    static FILE* const quiet = [] {
        FILE* f = fopen("/dev/null", "w");
        if (f) stderr = f;
        return f;
    }();
    (void)quiet;
    if (!FuzzWriteFile(path, data, size)) return 0;
    ShapeFileToGifSpec spec;
    if (spec.Read(path.c_str()) == 0 && spec.Write(written.c_str()) == 0) {
        ShapeFileToGifSpec again;
        again.Read(written.c_str());
    }
    std::string field, value;
    int op = 0;
    SplitFilter(std::string(reinterpret_cast<const char*>(data), size), field, value, op);
    return 0;
}
