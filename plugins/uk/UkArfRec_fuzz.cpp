// The UK record's reading of delimited texts of both layouts, and its text
// forms, over any bytes.

#include "plugins/uk/UkArfRec.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    UkSearcherOptions options;
    const uint8_t delimiter = in.Byte();
    // A zero byte keeps the default delimiter.
    if (delimiter) options.cDelimiter = static_cast<char>(delimiter);
    const uint8_t flags = in.Byte();
    options.bAuRecordFormat = flags & 1;
    options.bSuburbOverCity = flags & 2;
    // The mask admits upper case and compression but not the comma, address-only or CR LF flags;
    // the loop below covers those.
    if (flags & 4) options.iReturnFormattedAddressOptions = UkSearcherOptions::FormatFlagsSet | (flags & 0xF0);
    UkArfRec rec;
    rec.SetDelimited(in.Rest(), options);
    UkArfRec again;
    again.SetDelimited(rec.GetDelimited(options), options);
    // Writes a record read from one layout in the other, a pairing the round trip above does not
    // reach.
    options.bAuRecordFormat = !options.bAuRecordFormat;
    rec.GetDelimited(options);
    for (int f : {0, 0x1, 0x2, 0x20, 0x40, 0x4000, 0x63}) {
        rec.Formatted(f);
        rec.Formatted_old(f);
    }
    return 0;
}
