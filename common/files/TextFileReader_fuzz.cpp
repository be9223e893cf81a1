// Reads the input as a delimited text file in the encoding, delimiter,
// qualifier and header flag that its first byte chooses.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/files/TextFileReader.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    uint8_t choice = in.Byte();
    std::string rest = in.Rest();
    std::string path = FuzzScratchPath("TextFileReader_fuzz", ".txt");
    if (!FuzzWriteFile(path, reinterpret_cast<const uint8_t*>(rest.data()), rest.size())) return 0;
    static const char kDelimiters[] = {',', '\t', '|', ' '};
    TextFileReader reader;
    reader.encoding = choice % 6;
    reader.delimiter = kDelimiters[(choice >> 3) % 4];
    reader.qualifier = (choice & 0x20) ? '"' : 0;
    reader.fieldNamesOnFirstLine = (choice & 0x40) != 0;
    std::vector<std::wstring> names, fields;
    if (reader.Open(path.c_str(), names) == 0)
        while (reader.ReadRecord(fields)) {
        }
    reader.Close();
    std::remove(path.c_str());
    return 0;
}
