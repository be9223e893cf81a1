// Fuzz target of the sort specification of qzuSortFile: the bytes are the
// specification. A parsed specification is complete: a file, a delimiter and
// columns from 1.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utilities/sarvo/SortFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    SortSpec spec;
    std::string error;
    if (ParseSortSpec(text, spec, error)) {
        if (spec.file.empty() || spec.delimiter == 0 || spec.keys.empty()) std::abort();
        for (const SortKey& k : spec.keys)
            if (k.column < 1) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
