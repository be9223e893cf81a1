#include "common/strings/PathText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool Boundary(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\'' || c == '"' || c == '(' || c == ')' ||
           c == '[' || c == ']' || c == '<' || c == '>';
}

struct Span {
    size_t at, length;
};

std::vector<Span> FindPaths(const std::string& text) {
    std::vector<Span> paths;
    for (size_t i = 0; i < text.size();) {
        const bool starts = text[i] == '/' && (i == 0 || Boundary(text[i - 1]) || text[i - 1] == ':' ||
                                               text[i - 1] == '=' || text[i - 1] == ',');
        if (!starts) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !Boundary(text[end])) ++end;
        paths.push_back({i, end - i});
        i = end;
    }
    return paths;
}

}  // namespace

std::string FitPathsInText(const std::string& text, size_t most) {
    if (text.size() <= most) return text;
    std::string out = text;
    std::vector<Span> paths = FindPaths(out);
    // Longest first; the places of the later paths move as earlier ones shrink,
    // so they are taken from the end of the text backwards within each pass.
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&paths](size_t a, size_t b) { return paths[a].length > paths[b].length; });
    for (size_t index : order) {
        if (out.size() <= most) break;
        Span& p = paths[index];
        std::string path = out.substr(p.at, p.length);
        // The name is what follows the last "/" that is not the path's end.
        size_t named = path.find_last_not_of('/');
        size_t last = named == std::string::npos ? std::string::npos : path.find_last_of('/', named);
        if (last == std::string::npos || last < 5) continue;  // too short a folder to shorten
        const size_t excess = out.size() - most;
        // Keep path[0, keep) + "..." + path[last, end): saves last - keep - 3.
        const size_t room = last - 1 - 3;  // the most saved, keeping one character
        const size_t saved = std::min(excess, room);
        const size_t keep = last - 3 - saved;
        std::string shorter = path.substr(0, keep) + "..." + path.substr(last);
        out.replace(p.at, p.length, shorter);
        const size_t shrink = p.length - shorter.size();
        for (Span& q : paths)
            if (q.at > p.at) q.at -= shrink;
        p.length = shorter.size();
    }
    if (out.size() > most) out.resize(most);
    return out;
}

void CopyFittingPaths(char* buffer, size_t size, const std::string& text) {
    if (!buffer || size == 0) return;
    std::string fitted = FitPathsInText(text, size - 1);
    std::memcpy(buffer, fitted.data(), fitted.size());
    buffer[fitted.size()] = 0;
}
