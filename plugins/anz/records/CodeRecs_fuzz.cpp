// Code.cpr contents over arbitrary bytes, then every look-up on what loaded.

#include "plugins/anz/records/CodeRecs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> file(data, data + size);
    CodeRecs codes;
    // Input that does not load ends here, so the look-ups below run only on lists that were built.
    if (codes.LoadFromMemory(file.data(), file.size(), false) != 0)
        return 0;
    for (int section = 0; section < CodeRecs::kSections; ++section)
        for (int i = 0; i <= codes.Count(section) + 2; ++i) {
            // A list has Count + 2 entries, 0 to Count + 1, so the last pass asks for an index
            // just beyond the array; with 9 entries that is index 11.
            const char* a = codes.Abbreviated(section, static_cast<unsigned>(i));
            const char* e = codes.Expanded(section, static_cast<unsigned>(i));
            codes.StreetTypeExpanded(a);
            codes.StreetTypeAbbreviated(e);
            codes.FlatTypeExpanded(a);
            codes.LevelTypeAbbreviated(e);
            codes.ExpandStreetSuffix(a);
            codes.IsStreetType(e);
        }
    return codes.MaxStateWords() < 0;
}
