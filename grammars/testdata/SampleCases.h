#pragma once

// The cases of the sample grammar (au_address_cases.tsv), for the tests of the
// engine, the library and the console: an input line, then the expected
// non-empty output fields as NAME=value, tab-separated. Blank lines and lines
// beginning with "#" are skipped.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct SampleCase {
    std::string sInput;
    std::map<std::string, std::string> mExpected;
};

inline std::vector<SampleCase> ReadSampleCases(
    const std::string& path = std::string(CORVANE_SOURCE_DIR) + "/grammars/testdata/au_address_cases.tsv") {
    std::vector<SampleCase> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        SampleCase c;
        std::getline(fields, c.sInput, '\t');
        std::string pair;
        while (std::getline(fields, pair, '\t')) {
            size_t eq = pair.find('=');
            if (eq != std::string::npos) c.mExpected[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
        cases.push_back(c);
    }
    return cases;
}
