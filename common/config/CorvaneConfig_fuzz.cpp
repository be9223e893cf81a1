// Fuzz target of the configuration readers: the input is the configuration
// file, read by the class and by the registry functions.

#include <cstdlib>
#include <vector>

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/config/Registry.h"
#include "common/testlib/FuzzSupport.h"

// Results are not compared: an input matters only through what happens while both readers run over
// it. The path is set up once per process, and each input overwrites the same file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::string p = FuzzScratchPath("CorvaneConfig_fuzz", ".cfg");
        setenv("CORVANE_CONFIG_FILE", p.c_str(), 1);
        return p;
    }();
    if (!FuzzWriteFile(path, data, size)) return 0;
    CorvaneConfig config;
    for (const char* key : {"", "StanRt", "A\\B", "Selvane/Sub"}) {
        // A failed load stays with the object, so the remaining keys would be refused as well.
        if (!config.OpenKey(key, 0)) break;
        std::string value;
        unsigned int number = 0;
        config.ReadValue(std::string("TcpHost"), value);
        config.ReadValueI(std::string("TcpPort"), number);
        std::wstring wide;
        config.ReadValue(std::wstring(L"GrammarPath"), wide);
        std::vector<std::string> names, values;
        config.EnumerateValues(names, values);
        config.EnumerateKeys();
    }
    char value[256];
    int length = sizeof value;
    LookUpRegistry_("StanRt", "TcpHost", value, length);
    unsigned int number = 0;
    // A null path searches the top level: "Port=1" matches, "A/Port=1" does not.
    LookUpRegistryI_(nullptr, "Port", number);
    char** names = nullptr;
    char** values = nullptr;
    // Both arrays belong to the caller and are released separately.
    EnumerateRegistry_("StanRt", &names, &values);
    FreeArray_(names);
    FreeArray_(values);
    return 0;
}
