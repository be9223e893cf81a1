// Fuzz target of the SOAP configuration reads and of unsealing: the input is
// the configuration file, and also a sealed text.

#include <cstdlib>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "console/SoapSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::string p = FuzzScratchPath("SoapSettings_fuzz", ".cfg");
        setenv("CORVANE_CONFIG_FILE", p.c_str(), 1);
        return p;
    }();
    if (!FuzzWriteFile(path, data, size)) return 0;
    ProjectSoapSettings p;
    ReadDefaultSoapServer(p);
    ReadSoapClientSettings(p);
    GetSoapBatchSize();
    std::string text(reinterpret_cast<const char*>(data), size);
    UnsealSoapText(text.c_str());
    UnsealDatabaseText(text.c_str());
    return 0;
}
