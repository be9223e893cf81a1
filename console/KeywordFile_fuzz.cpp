// Fuzz target of the keyword project file reader: the bytes are the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "console/ProjectSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = FuzzScratchPath("KeywordFile_fuzz", ".sta");
    if (!FuzzWriteFile(path, data, size)) return 0;
    ProjectSettings project;
    ReadKeywordFile(path, project);
    std::remove(path.c_str());
    return 0;
}
