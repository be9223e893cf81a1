// Fuzz target of the Find-records look-ups over a damaged set: the bytes are
// cut into the files of an ARF (FuzzArfSet.h), and the record-number viewer
// and the identifier look-up are driven through every kind of record.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "builder/frame/Console.h"
#include "builder/frame/testlib/FuzzArfSet.h"
#include "builder/inspect/FindRecords.h"
#include "common/testlib/FuzzSupport.h"
#include "datafiles/Huffman.h"

namespace {

void Answer(const char* answers, int (*item)()) {
    FILE* in = fmemopen(const_cast<char*>(answers), strlen(answers), "r");
    if (!in) return;
    SetConsoleInput(in);
    item();
    SetConsoleInput(nullptr);
    fclose(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = (HuffmanInitialiseCompress(), true);
    (void)once;
    namespace fs = std::filesystem;
    const fs::path dir = FuzzScratchPath("RecordLookups_fuzz");
    std::error_code error;
    fs::remove_all(dir, error);
    if (!WriteFuzzArfSet(dir, data, size)) return 0;
    const fs::path home = fs::current_path(error);
    if (chdir(dir.c_str()) != 0) return 0;
    Answer("P\n1\nN\nD\nN\n5\nG\n1\nN\nD\nL\n1\nN\nS\n1\nN\nA\n1\nN\n\n", BrowseByRecordNumber);
    Answer("n\n30000001\n26000001\n28000001\n1\n\n", FindByDpidOrAddressId);
    Answer("y\n30000001\nGAVIC1\n28000001\n\n", FindByDpidOrAddressId);
    (void)!chdir(home.c_str());
    fs::remove_all(dir, error);
    return 0;
}
