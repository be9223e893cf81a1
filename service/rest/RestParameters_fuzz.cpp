// Parses the input as a parameter text and reads its bracket forms.

#include <cstddef>
#include <cstdint>
#include <string>

#include "service/rest/RestParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParameterList list = ParseParameterList(std::string(reinterpret_cast<const char*>(data), size));
    GetIndexedParameters(list, "inputRecords");
    ParameterList properties = GetBracketedParameters(list, "properties");
    GetRequestDelimiter(properties);
    list.Get("grammar");
    return 0;
}
