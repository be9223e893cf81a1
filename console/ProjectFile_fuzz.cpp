// Fuzz target of the project reader: the bytes are the project file (either
// layout; the flat one when a key comes before any section) and its keyword
// file; the helpers that walk the result and the output file resolution run
// over what was read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "console/OutputLayout.h"
#include "console/ProjectSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string base = FuzzScratchPath("ProjectFile_fuzz");
    if (!FuzzWriteFile(base + ".ist", data, size) || !FuzzWriteFile(base + ".sta", data, size)) return 0;
    ProjectSettings project;
    if (ReadProjectFile(project, base) == 0) {
        OutputFieldCount(project);
        FindOutputColumn(project, "Flag");
        InputTextFilePath(project);
        OutputTextFilePath(project);
        for (const OutputFileSpec& file : project.outputFiles)
            for (const OutputFieldSpec& field : file.fields)
                for (const std::string& source : field.sources) OutputFieldIndex(project, source);
        ResolveOutputFiles(project);
    }
    std::remove((base + ".ist").c_str());
    std::remove((base + ".sta").c_str());
    return 0;
}
