// Fuzz target of the e-mail cache file: the input is a cache file, searched
// for a few domains, updated where a line is found and appended to.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "utilities/sarvo/EmailCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("emailcache_fuzz");
    if (!FuzzWriteFile(path, data, size)) return 0;
    {
        EmailServerCache cache;
        if (cache.Open(path.c_str()) == 0) {
            for (const char* domain : {"a.com", "example.com", "x", ""}) {
                EmailServerRecord record;
                cache.Search(domain, record);
                if (!record.Empty()) cache.Update(record, '4');
            }
            cache.Add("new.example.com", '3');
            EmailServerRecord record;
            cache.Search("new.example.com", record);
        }
    }
    unlink(path.c_str());
    return 0;
}
