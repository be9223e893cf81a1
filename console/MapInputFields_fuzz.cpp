// Fuzz target of the mapping of process input fields and of the date formats:
// the input is a list of lines, input field names up to an empty line, then
// process input field names, a line "-" starting the next process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "console/RunProcess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    std::string text = in.Rest();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ProjectSettings p;
    std::vector<std::string> inputNames;
    size_t i = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) inputNames.push_back(lines[i]);
    p.processes.resize(1);
    for (++i; i < lines.size(); ++i) {
        if (lines[i] == "-") {
            p.processes.emplace_back();
            continue;
        }
        p.processes.back().inputFields.push_back({lines[i], 0});
        p.processes.back().outputFields.push_back({lines[i], -1, 4, lines[i]});
    }
    ProcessLayouts layouts;
    std::string error;
    if (MapInputFields(p, inputNames, layouts, error) == 0) {
        std::vector<std::wstring> out;
        if (BuildPassThroughFields(p, layouts, {L"x"}, out, 7, error) == 0)
            for (size_t k = 1; k < p.processes.size(); ++k)
                BuildProcessInput(p, p.processes[k], layouts.layouts[k].fieldSpecs, {L"x"}, out, out.size(), 7);
    }
    DateFormatToStrftime(text);
    return 0;
}
