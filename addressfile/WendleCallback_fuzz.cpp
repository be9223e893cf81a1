// The grammar callback's command language over any bytes, against a small
// Australian reference set (testdata/arf/au_small, as the builder writes
// one) served by the real plug-in from lib/: it is the default set
// ("AU.default" and PafDir) of a configuration of the target's own. Each
// input runs one command with id 2 open on the set (id 1 holds the set open
// between inputs), and everything the command opened is closed after it.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <string>
#include <vector>

#include "addressfile/WendleApi.h"
#include "common/testlib/FuzzSupport.h"

namespace {

const std::string kSet = std::string(CORVANE_SOURCE_DIR) + "/addressfile/testdata/arf/au_small";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = FuzzScratchPath("wendlecallback_fuzz");
    mkdir(dir.c_str(), 0777);
    const std::string config = dir + "/corvane.cfg";
    FILE* f = std::fopen(config.c_str(), "w");
    if (f) {
        std::fprintf(f, "PafDir=%s\nARF/AU/default=%s\nOpenPaf=Map\n", kSet.c_str(), kSet.c_str());
        std::fclose(f);
    }
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    setenv("HOME", "/nonexistent", 1);
    static int holder = 0;
    pafOpenArfId(&holder, 0, "AU.default");
    // Closed before the library's own end, which lets go of ids but not of
    // their plug-in objects.
    std::atexit([] {
        pafClosePafId(holder);
        pafClosePaf();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Plug-ins are named only by the commands' own texts: no "DLL:" loads
    // here; and no path, so that no command reads a file of its naming.
    if (size >= 4 && memmem(data, size, "DLL:", 4)) return 0;
    if (size && std::memchr(data, '/', size)) return 0;
    int id = 0;
    pafOpenArfId(&id, 0, "AU.default");
    for (int len : {static_cast<int>(size) + 8, 2047}) {
        if (len < static_cast<int>(size)) continue;
        std::vector<char> buffer(static_cast<size_t>(len) + 2, '#');
        if (size) std::memcpy(buffer.data(), data, size);
        buffer[size] = 0;
        pafCallPafFromStan(buffer.data(), len);
        if (std::memchr(buffer.data(), 0, static_cast<size_t>(len) + 1) == nullptr) __builtin_trap();
        if (buffer[static_cast<size_t>(len) + 1] != '#') __builtin_trap();
    }
    // Let go of whatever the commands opened; the holder stays.
    for (int other = 2; other <= 6; ++other) pafClosePafId(other);
    pafClosePaf();
    return 0;
}
