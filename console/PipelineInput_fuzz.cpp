// Fuzz target of the pipeline's input: the first byte chooses the encoding of
// the command line (none, --utf8, --ucs2), the rest is the file. The pipeline
// must find the same encoding and the same records, character for character,
// as the single-thread reader (a NUL read as a blank in both).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "common/text/CharSets.h"
#include "console/ConsoleLineIO.h"
#include "console/PipelineInput.h"

namespace {

std::wstring Blanked(std::wstring text) {
    std::replace(text.begin(), text.end(), L'\0', L' ');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    static const ConsoleEncoding kRequested[] = {ConsoleEncoding_Auto, ConsoleEncoding_Utf8, ConsoleEncoding_Ucs2Le};
    const ConsoleEncoding requested = kRequested[in.Byte() % 3];
    std::string bytes = in.Rest();
    if (bytes.empty()) bytes.push_back('\n');  // fmemopen needs a byte
    FILE* a = fmemopen(bytes.data(), bytes.size(), "rb");
    FILE* b = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!a || !b) abort();

    PipelineInput pipeline(a, requested);
    ConsoleEncoding state = requested;
    bool first = true;
    for (size_t n = 0;; ++n) {
        if (n > bytes.size() + 1) abort();  // every line consumes input
        bool end = false;
        std::wstring expected = Blanked(ReadConsoleLine(b, state, end, &first));
        const char* line;
        size_t length;
        bool got = pipeline.Next(line, length);
        if (got == end) abort();
        if (end) break;
        std::wstring wide;
        if (pipeline.Encoding() == ConsoleEncoding_Ansi) {
            // These bytes go to the library as they are, each NUL a blank.
            std::string text(line, length);
            std::replace(text.begin(), text.end(), '\0', ' ');
            wide = AnsiToWide(text);
        } else {
            PipelineWideLine(line, length, pipeline.Encoding(), wide);
        }
        if (wide != expected) abort();
    }
    // The single-thread reader settles Auto at its first read.
    if (state != pipeline.Encoding()) abort();
    fclose(a);
    fclose(b);
    return 0;
}
