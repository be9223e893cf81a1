// Reads the input as a GeocodeAddresses request envelope: every record gives
// one input text with exactly one TAB, and a refused output spatial reference
// gives its message and no inputs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "service/arcgis/ArcGisSoap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ArcGisSoapAddressInput> inputs;
    int wkid = 4326;
    std::string message;
    if (!ReadArcGisSoapAddressTable(text, inputs, wkid, message)) return 0;
    if (!message.empty() && !inputs.empty()) abort();
    for (const ArcGisSoapAddressInput& in : inputs) {
        size_t tab = in.text.find('\t');
        if (tab == std::string::npos || in.text.find('\t', tab + 1) != std::string::npos) abort();
    }
    return 0;
}
