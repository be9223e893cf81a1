// Fuzz target of the data-source spec: a spec section read from the first
// part of the input, then the rest split, copied field by field and joined.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/DataSourceSpec.h"
#include "builder/frame/IniFile.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    DataSourceSpec spec;
    spec.Delimiter = static_cast<char>(in.Byte());
    spec.QuoteChar = static_cast<char>(in.Byte() & 0x7F);
    spec.FieldCount = in.Byte() % 70;
    if (spec.Delimiter == 0)
        for (int i = 0; i < spec.FieldCount; ++i) spec.FieldSizes.push_back(1 + in.Byte() % 12);
    std::string section = in.Take(in.Byte());
    std::string line = in.Rest();

    // The section never names a file: the first-line check is left to the reader tests.
    IniFile ini;
    if (ini.ReadFromText("[S]\n" + section) == 0) {
        DataSourceSpec read;
        if (IniSection* s = ini.FindSection("S")) {
            s->DeleteEntry("Path");
            read.ReadSection(s);
            read.FieldNumber(line.c_str());
            int field = 0;
            read.LookupFieldKey(s, "Key", field, true);
        }
    }

    std::string text = line.c_str();
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + static_cast<size_t>(spec.FieldCount) + 1, 0);
    std::vector<char*> fields(static_cast<size_t>(spec.FieldCount) + 1);
    int present = 0;
    spec.SplitLine(buffer.data(), fields.data(), (size & 1) != 0, (size & 2) != 0, &present);
    std::vector<const char*> values(fields.begin(), fields.end());
    std::vector<char> joined(text.size() * 2 + 16);
    spec.JoinFields(joined.data(), static_cast<int>(joined.size()), values.data());
    char out[33];
    for (int n = 0; n <= spec.FieldCount + 1; ++n) spec.GetField(text.c_str(), n, out, 32);
    std::vector<std::string> list;
    spec.SplitLineToList(text.c_str(), list, false, true);
    return 0;
}
