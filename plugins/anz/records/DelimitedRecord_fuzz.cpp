// The delimited record readers over arbitrary text: the first byte picks the
// delimiter and the format options, then the record is read, written and read
// again.

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/testlib/BuiltInCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CodeRecs& codes = BuiltInCodes();
    // Five header bytes come before the text: one of flags and four of options. Exactly five bytes
    // still pass and give an empty text.
    if (size < 5)
        return 0;
    const char delimiters[4] = {'\t', ',', ' ', '|'};
    const char d = delimiters[data[0] & 3];
    // High byte first: 00 01 00 00 gives 0x00010000. Each byte is widened to unsigned before the
    // shift, as a promoted int could overflow at 24.
    const unsigned options = static_cast<unsigned>(data[1]) << 24 | static_cast<unsigned>(data[2]) << 16 |
                             static_cast<unsigned>(data[3]) << 8 | data[4];
    // The copy supplies the terminating zero that the raw input lacks. A zero byte inside ends the
    // text early for the readers.
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);

    PafRec rec;
    rec.ReadDelimited(text.c_str(), d, options, codes);
    std::string out;
    rec.WriteDelimited(out, d, true, codes, options, data[0] & 4);
    PafRec again;
    again.ReadDelimited(out.c_str(), d, options, codes);
    char xml[512];
    // Runs from 0 to 510, so it stays below the 512 bytes of xml.
    rec.WriteXml(xml, static_cast<int>(data[0]) * 2);
    std::string lines;
    rec.WriteFormatted(lines, codes, options, data[0] & 8);

    TestPafRec test;
    test.ReadDelimited(text.c_str(), d, data[0] & 16);
    PointRec point;
    point.ReadDelimited(text.c_str(), d);
    GroupRec group;
    group.ReadDelimited(text.c_str(), d);
    LocalityRec locality;
    locality.ReadDelimited(text.c_str(), d);
    SynonymRec synonym;
    synonym.ReadDelimited(text.c_str(), d);
    return 0;
}
