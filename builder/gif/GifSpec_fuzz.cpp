// Fuzz target of the GIF spec-file reader: the input is a whole spec file, read
// (with its checks and index sections), written back and read again.

#include <unistd.h>

#include <cstdio>

#include "builder/gif/GifSpec.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("GifSpec_fuzz", ".ini");
    static const std::string written = FuzzScratchPath("GifSpec_fuzz_written", ".ini");
    // The reader's messages go nowhere; the fuzzer's and the sanitizers'
    // reports still reach file descriptor 2.
    static FILE* const quiet = [] {
        FILE* f = fopen("/dev/null", "w");
        if (f) stderr = f;
        return f;
    }();
    (void)quiet;
    if (!FuzzWriteFile(path, data, size)) return 0;
    GifSpec spec;
    if (spec.Read(path.c_str()) == 0 && spec.WriteFile(written.c_str())) {
        GifSpec again;
        again.Read(written.c_str());
        spec.IsKeyField(0);
        spec.BaseName();
    }
    return 0;
}
