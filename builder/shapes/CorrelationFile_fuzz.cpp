// Fuzz target of the correlation-file reader of the shape extract: the input
// is a whole correlation file, read as comma-delimited with quotes and as
// tab-delimited without, each with a header line.

#include <cstdio>

#include "builder/shapes/ShapesToGif.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* const quiet = [] {
        FILE* f = fopen("/dev/null", "w");
        if (f) stderr = f;
        return f;
    }();
    (void)quiet;
    for (const char delimiter : {',', '\t'}) {
        CorrelationFileSpec spec;
        spec.Delimiter = delimiter;
        spec.QuoteChar = delimiter == ',' ? '"' : 0;
        spec.FieldNamesOnFirstLine = true;
        spec.FieldNames = {"MB_CODE", "SA1_CODE", "SA2_NAME"};
        spec.FieldCount = 3;
        spec.JoinFieldNumber = 0;
        spec.FieldNumbersToUse = {1, 2};
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (!file) return 0;
        CorrelationIndex index;
        IndexCorrelationFile(file, "fuzz", spec, index);
        fclose(file);
    }
    return 0;
}
