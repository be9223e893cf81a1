// Reading the processes of a keyword project file (".sta"): one keyword and
// its arguments a line, tokens separated by blanks.

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "common/Portability.h"
#include "console/ProjectSettings.h"

namespace {

// The tokens of a line, each with the offset just past it.
struct Token {
    std::string text;
    size_t end;
};

std::vector<Token> Tokens(const std::string& line) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at == line.size()) break;
        size_t start = at;
        while (at < line.size() && line[at] != ' ') ++at;
        tokens.push_back({line.substr(start, at - start), at});
    }
    return tokens;
}

// The rest of the line after a token, leading blanks skipped.
std::string RestAfter(const std::string& line, size_t end) {
    while (end < line.size() && line[end] == ' ') ++end;
    return line.substr(end);
}

void ApplyLine(const std::string& line, ProjectSettings& project, size_t& current) {
    std::vector<Token> t = Tokens(line);
    if (t.empty()) return;
    const std::string& keyword = t[0].text;
    ProcessSpec* process = &project.processes[current];
    if (keyword == "PROCESS") {
        if (t.size() == 1) {
            current = 0;
            return;
        }
        ProcessSpec added;
        added.name = line.substr(t[0].end + 1) + ".grm";
        project.processes.push_back(std::move(added));
        current = project.processes.size() - 1;
    } else if (keyword == "IN") {
        ProcessInputField field;
        if (t.size() > 2) field.size = ProjectDecimalInt(t[2].text, 0);
        if (t.size() > 3) field.name = RestAfter(line, t[2].end);
        process->inputFields.push_back(std::move(field));
    } else if (keyword == "OUT") {
        ProcessOutputField field;
        if (t.size() > 1) field.index = ProjectDecimalInt(t[1].text, 0);
        if (t.size() > 2) field.size = ProjectDecimalInt(t[2].text, 0);
        if (t.size() > 3) field.name = RestAfter(line, t[2].end);
        process->outputFields.push_back(std::move(field));
    } else if (keyword == "DELIMITER") {
        if (t.size() > 1) process->inputDelimiter = static_cast<char>(ProjectDecimalInt(t[1].text, 0) & 0xFF);
    } else if (keyword == "PAD") {
        process->pad = true;
    } else if (keyword == "REMOVE_CR") {
        process->replaceNewlineWith = ' ';
    } else if (keyword == "REPLACE_NEWLINE_WITH") {
        if (t.size() > 1) process->replaceNewlineWith = static_cast<char>(ProjectDecimalInt(t[1].text, 0) & 0xFF);
    } else if (keyword == "TEXT_OUTPUT_FORMAT") {
        if (t.size() > 1) {
            char first = t[1].text[0];
            process->inputDelimiter = isdigit(static_cast<unsigned char>(first))
                                          ? static_cast<char>(ProjectDecimalInt(t[1].text, 0) & 0xFF)
                                          : first;
        }
    }
    // DATE_FORMAT is accepted and has no effect; other lines are ignored.
}

}  // namespace

int ReadKeywordFile(const std::string& path, ProjectSettings& project) {
    FILE* file = fopen(path.c_str(), "r");
    if (!file) {
        fprintf(stderr, "Cannot open project file: '%s'\n", path.c_str());
        return ERR_PROJECT_KEYWORD_OPEN;
    }
    project.processes.emplace_back();
    size_t current = project.processes.size() - 1;
    char buffer[256];
    while (fgets_(buffer, sizeof buffer, file)) ApplyLine(buffer, project, current);
    fclose(file);
    return 0;
}
