// Fuzz target of the CRC check's reading of a version file: the bytes as the
// text of PAF.ver, checked in a scratch folder that holds two small files.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "builder/inspect/TestOperations.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = FuzzScratchPath("ArfCrcs_fuzz");
    std::error_code error;
    fs::create_directories(dir, error);
    const uint8_t bytes[] = {'C', 'o', 'd', 'e'};
    FuzzWriteFile((dir / "Code.cpr").string(), bytes, sizeof bytes);
    FuzzWriteFile((dir / "Empty.db").string(), bytes, 0);
    const fs::path home = fs::current_path(error);
    if (chdir(dir.c_str()) != 0) return 0;
    ValidateArfCrcText(std::string(reinterpret_cast<const char*>(data), size));
    (void)!chdir(home.c_str());
    return 0;
}
