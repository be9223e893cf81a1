// The US record's reading of a delimited text, and its text forms, over any bytes.

#include "plugins/us/UsArfRec.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    UsSearcherOptions options;
    const uint8_t delimiter = in.Byte();
    // A zero byte keeps the delimiter that the constructor set.
    if (delimiter) options.cDelimiter = static_cast<char>(delimiter);
    const uint8_t flags = in.Byte();
    // Bits 0x33 pass through as formatting flags, while 0x40, 0x80 and 0x08 select options above
    // the low 16 bits: 0x48 gives 0x8040000.
    options.iFlags = static_cast<uint32_t>(flags & 0x33) | (flags & 0x40 ? UsSearcherOptions::FormatFlagsSet : 0) |
                     (flags & 0x80 ? UsSearcherOptions::ExpandAllSuffixes : 0) |
                     (flags & 0x08 ? UsSearcherOptions::ExpandUncommonSuffixes : 0);
    UsArfRec rec;
    rec.SetDelimited(in.Rest(), options);
    const std::string record = rec.GetDelimited(options);
    UsArfRec again;
    // Nothing is compared: the second read only has to get through the record's own output.
    again.SetDelimited(record, options);
    for (int f : {0, 0x1, 0x2, 0x10, 0x20, 0x4000, 0x10000, 0x10033}) rec.Formatted(f);
    return 0;
}
