// Reading the part headers of a multipart body.

#include "service/varnel/MultipartNames.h"

#include <strings.h>

namespace {

// Strips spaces and tabs only. Text made up of nothing else returns "" early, because substr with
// npos as its start would throw.
std::string Trim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

}  // namespace

// The search starts at the first ';', so the leading "form-data" or "multipart/form-data" is never
// taken for a key. The first match wins, and out is left empty when the result is false.
bool HeaderParameter(const std::string& value, const std::string& name, std::string& out) {
    out.clear();
    size_t at = value.find(';');
    while (at != std::string::npos && at < value.size()) {
        ++at;
        while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
        size_t eq = at;
        while (eq < value.size() && value[eq] != '=' && value[eq] != ';') ++eq;
        std::string key = Trim(value.substr(at, eq - at));
        std::string val;
        size_t next = eq;
        if (eq < value.size() && value[eq] == '=') {
            size_t v = eq + 1;
            while (v < value.size() && (value[v] == ' ' || value[v] == '\t')) ++v;
            if (v < value.size() && value[v] == '"') {
                ++v;
                while (v < value.size() && value[v] != '"') {
                    // A backslash is dropped and the character after it taken as it is, so a\"b
                    // becomes a"b and the escaped quote does not end the value.
                    if (value[v] == '\\' && v + 1 < value.size()) ++v;
                    val += value[v++];
                }
                // v stands on the closing quote here, so a ';' inside the quotes, as in
                // filename="a;b.txt", does not split the value.
                next = value.find(';', v);
            } else {
                next = value.find(';', v);
                val = Trim(value.substr(v, next == std::string::npos ? std::string::npos : next - v));
            }
        } else {
            // A parameter without '=' still counts as found, with an empty value.
            next = eq < value.size() ? eq : std::string::npos;
        }
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            out = val;
            return true;
        }
        at = next;
    }
    return false;
}

std::string MultipartBoundary(const std::string& contentType) {
    std::string boundary;
    // The result can be ignored: boundary is empty when the parameter is missing, and
    // ReadMultipartNames returns no parts for that.
    HeaderParameter(contentType, "boundary", boundary);
    return boundary;
}

std::vector<MultipartPartNames> ReadMultipartNames(const std::string& body, const std::string& boundary) {
    std::vector<MultipartPartNames> parts;
    if (boundary.empty()) return parts;
    const std::string delimiter = "--" + boundary;
    size_t at = 0;
    for (;;) {
        // A boundary line starts the body or follows a line break.
        size_t found = body.find(delimiter, at);
        while (found != std::string::npos && found != 0 && body[found - 1] != '\n')
            found = body.find(delimiter, found + 1);
        if (found == std::string::npos) break;
        at = found + delimiter.size();
        // Two dashes straight after the delimiter mark the closing boundary. Since at is at most
        // body.size(), compare does not throw at the end of the body.
        if (body.compare(at, 2, "--") == 0) break;
        size_t lineEnd = body.find('\n', at);
        if (lineEnd == std::string::npos) break;
        at = lineEnd + 1;
        MultipartPartNames part;
        // Header lines up to the empty line.
        for (;;) {
            size_t end = body.find('\n', at);
            // A header line with no line break is dropped. Moving to the end stops the outer loop
            // at its next search, but the part is still added with what was read.
            if (end == std::string::npos) {
                at = body.size();
                break;
            }
            std::string line = body.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // at is now the first byte of the content, which the next delimiter search passes
            // over.
            if (line.empty()) break;
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string key = Trim(line.substr(0, colon));
            if (strcasecmp(key.c_str(), "Content-Disposition") != 0) continue;
            std::string value = line.substr(colon + 1);
            HeaderParameter(value, "name", part.name);
            std::string file;
            // An empty filename="" also sets hasFileName, which tells it apart from a part with no
            // such parameter.
            if (HeaderParameter(value, "filename", file)) {
                part.fileName = file;
                part.hasFileName = true;
            }
        }
        parts.push_back(part);
    }
    return parts;
}
