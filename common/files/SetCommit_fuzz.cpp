// Reads the input as a commit record: a record that reads names only paths
// inside its folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/files/SetCommit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SetCommitStep> steps;
    if (!ParseSetCommitRecord(text, steps)) return 0;
    for (const SetCommitStep& step : steps)
        if (!SetCommitPathAllowed(step.sFrom) || (step.cKind == 'M' && !SetCommitPathAllowed(step.sTo))) abort();
    return 0;
}
