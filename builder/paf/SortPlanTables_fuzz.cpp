// Fuzz target of the sort-plan readers: the bytes as a raw BSP and NSP file
// and as a grammar table of each, built into a scratch folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "builder/paf/SortPlanTables.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = FuzzScratchPath("SortPlanTables_fuzz");
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir / "tmp", error);
    if (!FuzzWriteFile((dir / "source.txt").string(), data, size)) return 0;
    const fs::path home = fs::current_path(error);
    if (chdir(dir.c_str()) != 0) return 0;
    PafFormatSettings settings;
    settings.SortPlanMonth = 8;
    settings.SortPlanYear = 2010;
    for (bool raw : {true, false}) {
        settings.BspRawFile = settings.NspRawFile = raw ? "source.txt" : "";
        settings.BspGrammarFile = settings.NspGrammarFile = raw ? "" : "source.txt";
        CreateSortPlanTable(settings, SortPlanKind::Bsp);
        CreateSortPlanTable(settings, SortPlanKind::Npsp);
    }
    (void)!chdir(home.c_str());
    fs::remove_all(dir, error);
    return 0;
}
