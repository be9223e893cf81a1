// Fuzz target of the project input reader: the first bytes choose the
// encoding, the delimiter, the qualifier and whether a names line comes
// first; the rest is the file. Every record must come back without a crash,
// and reading must end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "console/RunInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    ProjectSettings p;
    p.InputEncoding = in.Byte() % 5;
    uint8_t d = in.Byte();
    p.InputDelimiter = d == 1 ? 300 : d % 4 == 0 ? 0 : d;
    p.InputQualifier = in.Byte() % 2 ? '"' : 0;
    p.InputNamesFirst = in.Byte() % 2;
    p.InputFields = {"a", "b", "c"};
    p.InputSizes = {3, 0, 5};
    const std::string path = FuzzScratchPath("ReadInputRecord_fuzz", ".txt");
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::string bytes = in.Rest();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    p.InputTextFile = path;
    BatchInput input;
    std::vector<std::string> names;
    std::vector<int> sizes;
    std::string error;
    int code = OpenBatchInput(p, input, names, sizes, error);
    for (size_t n = 0; code == 0 || InputRecordError(code); ++n) {
        if (n > bytes.size() + 2) abort();  // every read consumes input
        std::vector<std::wstring> record;
        bool end = false;
        code = ReadInputRecord(p, input, record, end, error);
        if (code == 0 && end) break;
    }
    CloseBatchInput(input);
    remove(path.c_str());
    return 0;
}
