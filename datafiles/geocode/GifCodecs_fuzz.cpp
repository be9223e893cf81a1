// Fuzz target of the geocode-file value codecs: the first bytes choose a field
// (type, width, size, precision), the rest are stored bytes to decode.

#include <cstring>

#include "common/testlib/FuzzSupport.h"
#include "datafiles/geocode/GifCodecs.h"
#include "datafiles/geocode/GifFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    GifFieldDef def;
    def.Type = in.Byte() % 15;
    def.Width = in.Byte() % 12;
    def.Size = in.Byte();
    def.Precision = in.Byte();
    def.NullValue = in.Byte() & 1 ? -1 : 0;
    const char delimiter = static_cast<char>(in.Byte());
    const std::string stored = in.Rest();
    const auto* bytes = reinterpret_cast<const unsigned char*>(stored.data());
    char text[300];
    GifFile::DecodeFixedValue(def, bytes, stored.size(), text, static_cast<int>(1 + def.Size % 200));
    DecodeNumberList(text, bytes, static_cast<int>(def.Size), stored.size(), delimiter, def.Precision & 1);
    if (stored.size() >= 4) {
        double value = UnpackFloat4(bytes);
        unsigned char packed[4];
        PackFloat4(packed, value);
    }
    unsigned char list[64];
    std::string zeroEnded = stored + '\0';
    EncodeNumberList(list, sizeof list, zeroEnded.c_str(), delimiter);
    return 0;
}
