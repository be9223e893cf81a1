// Fuzz target of the scan of a validated file: the first byte is the
// delimiter, the second the quote, the third the flag's field or offset, the
// fourth whether a line of names comes first; the rest is the file. The
// counts must add up, a split stopped early must be the start of the whole
// split, and the scan's field finder must agree with the whole split.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "soa/Mervish.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    ScanOptions o;
    o.delimiter = static_cast<char>(in.Byte());
    o.quote = static_cast<char>(in.Byte());
    o.fieldIndex = in.Byte() % 12;
    uint8_t names = in.Byte();
    o.namesFirst = names & 1;
    if (names & 2) o.fieldName = "Flag";
    if (o.fieldName.size()) o.fieldIndex = 0;
    std::string text = in.Rest();

    size_t start = 0;
    std::vector<std::string_view> some;
    std::string arena;
    while (start <= text.size()) {
        size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        std::vector<std::string> all = SplitScanLine(line, o.delimiter, o.quote);
        size_t k = static_cast<size_t>(o.fieldIndex);
        SplitScanFields(line, o.delimiter, o.quote, some, arena, k);
        if (some.size() > k || some.size() > all.size()) std::abort();
        for (size_t i = 0; i < some.size(); ++i)
            if (all[i] != some[i]) std::abort();
        // The scan's field finder agrees with the whole split.
        std::string_view field;
        bool found = ScanField(line, o.delimiter, o.quote, k, some, arena, field);
        if (found != (o.delimiter != 0 && k < all.size()) || (found && field != all[k])) std::abort();
        if (lf == std::string::npos) break;
        start = lf + 1;
    }

    o.file = FuzzScratchPath("SplitScanLine", ".txt");
    if (!FuzzWriteFile(o.file, reinterpret_cast<const uint8_t*>(text.data()), text.size())) return 0;
    // The scan's progress goes to standard error: keep it quiet.
    fflush(stderr);
    int saved = dup(2);
    FILE* sink = fopen("/dev/null", "w");
    if (sink) dup2(fileno(sink), 2);
    ScanCounts counts;
    int result = ScanValidFlags(o, counts);
    fflush(stderr);
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    if (sink) fclose(sink);
    std::remove(o.file.c_str());
    if (result == 0 && (counts.validUnique + counts.validBase + counts.invalid > counts.processed ||
                        counts.validUnique < 0 || counts.validBase < 0 || counts.invalid < 0))
        std::abort();
    return 0;
}
