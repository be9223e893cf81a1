// Fuzz target of the grammar unsealer: the bytes as a whole sealed grammar
// file, unsealed in a scratch folder with a key of its configuration.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "builder/inspect/TestOperations.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = FuzzScratchPath("GrammarSealing_fuzz");
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir, error);
    const std::string settings = "StanRt/GrammarKey=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
    FuzzWriteFile((dir / ".corvane").string(), reinterpret_cast<const uint8_t*>(settings.data()), settings.size());
    if (!FuzzWriteFile((dir / "g_Encrypted.grm").string(), data, size)) return 0;
    const fs::path home = fs::current_path(error);
    if (chdir(dir.c_str()) != 0) return 0;
    DecryptGrammarFileAt("g_Encrypted.grm");
    (void)!chdir(home.c_str());
    fs::remove_all(dir, error);
    return 0;
}
