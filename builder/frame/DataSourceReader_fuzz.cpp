// Fuzz target of the data-source reader: the input as a whole raw file, read
// record by record with the names on its first line, first refusing bad lines
// and then passing over them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "builder/frame/DataSourceReader.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = FuzzScratchPath("DataSourceReader_fuzz", ".txt");
    if (!FuzzWriteFile(path, data, size)) return 0;
    DataSourceSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "%s", path.c_str());
    spec.Delimiter = '|';
    spec.QuoteChar = '"';
    spec.FieldNamesOnFirstLine = true;
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    if (spec.ReadFieldNamesFromFile() != 0) spec.FieldCount = 3;
    for (bool skip : {false, true}) {
        DataSourceReader reader(spec);
        reader.SkipBadLines(skip);
        if (reader.Open() != 0) break;
        while (reader.ReadRecord() == 0 && !reader.AtEnd())
            for (int i = -1; i <= spec.FieldCount; ++i) reader.GetField(i);
        reader.Close();
    }
    fclose(stderr);
    stderr = saved;
    unlink(path.c_str());
    return 0;
}
