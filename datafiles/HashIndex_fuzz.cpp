// Fuzz target of the hash index reader: the input is an index file, read from
// memory; a few keys are searched through each search interface.

#include "common/testlib/FuzzSupport.h"
#include "datafiles/HashIndex.h"

// Takes the input as an index file and, when its header passes, sends six fixed keys, the empty
// one included, through the plain probe, the list interface and the cursor. Results are thrown
// away; what counts is that the calls return. Every loop has a fixed bound, so a damaged chain or
// list cannot hold up a run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MTFile file;
    file.SetMemoryLocation("fuzz.hin", reinterpret_cast<const char*>(data), static_cast<int>(size));
    HashIndex index;
    if (index.BeginRead(file, 255) != 0) return 0;
    index.GetMaxValueFound();
    const void* meta = nullptr;
    uint32_t metaLength = 0;
    index.GetUserMetaData(meta, metaLength);
    index.GetFieldName();
    for (const char* key : {"", "A", "B", "KEY7", "SMITH", "MAIN STREET"}) {
        uint32_t position = HashIndex::iNoHandle;
        uint64_t value = 0;
        for (int probe = 0; probe < 1000; ++probe) {
            if (index.Search(key, position, value) != 0 || position == HashIndex::iNoHandle) break;
        }
        if (index.ListMode()) {
            position = HashIndex::iNoHandle;
            for (int probe = 0; probe < 200; ++probe) {
                uint32_t list = 0;
                if (index.SearchUsingList(key, position, value, list) != 0) break;
                for (int step = 0; step < 200 && value; ++step)
                    if (index.GetNextInList(list, value) != 0) break;
                if (position == HashIndex::iNoHandle) break;
            }
        }
        HashIndexSearcher searcher;
        searcher.BeginSearch(&index, key);
        for (int step = 0; step < 2000; ++step) {
            if (searcher.SearchNext() != 0 || searcher.ValueFound() == 0) break;
            // Odd values are accepted and even ones rejected, so the cursor is driven both ways:
            // into a list after a match, on to another slot after a rejection.
            if (searcher.NeedToCheck()) searcher.SetMatched(searcher.ValueFound() % 2 == 1);
        }
    }
    return 0;
}
