// Fuzz target of a whole raw PAF release through the batch: the bytes are cut
// into the eight raw files (each a 2-byte big-endian length and its bytes, in
// the order below; missing files are empty), and the Format PAF batch builds
// them in a scratch folder, every reading pass, staging, commit and grammar
// tables included.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/frame/ArfRecords.h"
#include "builder/frame/Console.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/paf/GrammarTables.h"
#include "common/testlib/FuzzSupport.h"
#include "datafiles/Huffman.h"

namespace {
const char* const kFiles[] = {"CODE.DAT",   "LOCALITY.DAT",           "GROUP.DAT",            "POINT.DAT",
                              "SYNONYM.DAT", "BORDERING_LOCALITY.DAT", "STREET_ALTERNATE.DAT", "BLDG_PROP_NAME.DAT"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = (HuffmanInitialiseCompress(), true);
    (void)once;
    namespace fs = std::filesystem;
    const fs::path dir = FuzzScratchPath("RawPafRelease_fuzz");
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir / "raw", error);
    fs::create_directories(dir / "tmp", error);
    FuzzInput in{data, size};
    for (const char* name : kFiles) {
        size_t length = static_cast<size_t>(in.Byte()) << 8;
        length |= in.Byte();
        std::string bytes = in.Take(length);
        if (!FuzzWriteFile((dir / "raw" / (std::string("PAF_V2010-1_") + name)).string(),
                           reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            return 0;
    }
    const fs::path home = fs::current_path(error);
    if (chdir(dir.c_str()) != 0) return 0;
    gCodeRecs.Clear();
    static char answers[] = "2010\n1\nn\ny\ny\n";
    FILE* console = fmemopen(answers, sizeof answers - 1, "r");
    SetConsoleInput(console);
    FormatPafBatch("raw");
    SetConsoleInput(nullptr);
    // The abbreviation tables, made only on request, from the same code file.
    PafFormatSettings settings;
    settings.RawDirectory = "raw/";
    settings.Cycle = 2010;
    settings.Release = 1;
    settings.SetRawFileNames();
    CreateAbbreviationGrammar(settings);
    fclose(console);
    (void)!chdir(home.c_str());
    fs::remove_all(dir, error);
    return 0;
}
