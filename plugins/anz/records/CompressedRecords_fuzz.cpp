// Every record decoder over arbitrary bytes: the first byte picks the decoder
// and its form, the rest is the record.

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/testlib/BuiltInCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CodeRecs& codes = BuiltInCodes();
    if (size < 1)
        return 0;
    const unsigned selector = data[0];
    // A copy of exactly the record's bytes, so that any read past them is seen.
    std::vector<unsigned char> record(data + 1, data + size);
    const int length = static_cast<int>(record.size());
    const unsigned char* bytes = record.data();
    PafRec rec;
    const int width = (selector & 0x10) ? 3 : 2;
    switch (selector & 0x0F) {
    case 0:
        if (length >= 7) {
            bool variable;
            unsigned offset;
            rec.Point.ReadFixedCompressed(bytes, variable, offset);
            if (variable)
                rec.Point.ReadVariableCompressed(bytes + 7, length - 7, codes, bytes);
        }
        break;
    case 1:
        rec.Point.ReadVariableCompressed(bytes, length, codes, nullptr);
        break;
    case 2:
        rec.Point.ReadGnafCompressed(bytes, length, codes);
        break;
    case 3:
        rec.Group.ReadCompressed(bytes, length, 3, codes);
        break;
    case 4:
        rec.Group.ReadCompressed(bytes, length, 4, codes);
        break;
    case 5:
        rec.Locality.ReadCompressed(bytes, length, codes, width, false);
        break;
    case 6:
        rec.Locality.ReadCompressed(bytes, length, codes, width, true);
        break;
    case 7:
        rec.Synonym.ReadCompressed(bytes, length, width);
        break;
    default:
        rec.AlternStreet.ReadCompressed(bytes, length, codes);
        break;
    }
    // Whatever was decoded must be well-formed text.
    std::string out;
    rec.WriteDelimited(out, '\t', true, codes, 0xFFFFFFFFu & ~0x00040000u, selector & 0x20);
    return 0;
}
