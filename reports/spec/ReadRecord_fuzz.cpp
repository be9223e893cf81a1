// Fuzz target: one data line split by a specification whose layout comes from
// the first bytes (delimiter, qualifier, field count and sizes).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "reports/spec/RaziVarozuSpec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input{data, size};
    RaziVarozuSpec spec;
    spec.Delimiter = (char)input.Byte();
    spec.Qualifier = (char)input.Byte();
    int fields = 1 + input.Byte() % 8;
    spec.FieldList.resize((size_t)fields);
    for (auto& field : spec.FieldList) field.Size = input.Byte() % 65;
    spec.CalculateFieldOffsets();
    std::string line = input.Rest();
    // The record buffer is exactly as long as the specification says.
    std::unique_ptr<char[]> record(new char[(size_t)spec.RecordLength]);
    spec.ReadRecord(record.get(), line.c_str());
    return 0;
}
