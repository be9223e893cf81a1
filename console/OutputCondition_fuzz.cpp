// Fuzz target of the output file condition rule: the first byte says whether
// the project is UTF-8, the rest is the text of the "Condition" key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "console/ProjectSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    ProjectSettings project;
    project.projectUtf8 = in.Byte() & 1;
    std::string text = in.Rest();
    OutputFileSpec spec;
    int code = ParseOutputCondition(project, text.c_str(), spec);
    if (code != 0 && code != ERR_PROJECT_CONDITION) std::abort();
    if (code == 0 && spec.conditionOperator != 0 && spec.conditionOperator != 1) std::abort();
    return 0;
}
