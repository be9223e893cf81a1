// The version file reader of US and UK sets over any bytes.

#include "plugins/us/shared/PafVersionFile.h"

#include "plugins/us/shared/ArfErrors.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = FuzzScratchPath("pafversion_fuzz");
    std::filesystem::create_directories(dir);
    if (!FuzzWriteFile(dir + "/PAF.ver", data, size)) return 0;
    PafVersionFile version;
    version.ReadVersionFile(dir);
    if (version.status != 0 && version.status != ERR_ARF_VERSION_INVALID) __builtin_trap();
    // A genuine file stays genuine when written back.
    if (version.status == 0 && version.DatabaseName.find('\n') == std::string::npos) {
        if (version.WriteVersionFile(dir) != 0) return 0;
        PafVersionFile again;
        again.ReadVersionFile(dir);
        if (again.status != 0) __builtin_trap();
    }
    return 0;
}
