// Fuzz target of the name index reader: the input is a .tin file, read whole
// into memory and with its record numbers left on disk, then searched.

#include "common/testlib/FuzzSupport.h"
#include "datafiles/TstIndexFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("TstIndexFile_fuzz", ".tin");
    if (!FuzzWriteFile(path, data, size)) return 0;
    for (bool inMemory : {true, false}) {
        TstIndexFile index;
        index.SetLoadIntoMemory(inMemory);
        char error[256];
        if (index.Read(path.c_str(), error, sizeof error) != 0) continue;
        int records[64];
        for (const char* name : {"MAIN", "SMITH", "", "A"}) {
            index.Search(name, records, 64);
            index.NearSearch(name, records, 64, true, 1, false, nullptr);
            index.NearSearchUnique(name, records, 64, false, 2);
            index.SearchBeginWith(name, records, 64);
            int handle = 0, record = 0;
            if (index.Search_Begin(name, handle))
                for (int step = 0; step < 1000 && index.Search_GetNext(handle, record) && record; ++step) {
                }
        }
        for (uint32_t p = 0; p < 64; ++p) index.GetRecno(p);
    }
    return 0;
}
