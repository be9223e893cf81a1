/*
 * Cuts request paths and queries apart by editing the caller's path in place, and looks parameters
 * up in the query while it is still encoded. Decoding comes last and covers just the value cut
 * out, so an encoded & inside a value can't end it early.
 */
#include "service/http/QueryStrings.h"

#include "service/core/RequestStrings.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string SplitQueryString(std::string& path) {
    size_t question = path.find('?');
    if (question == std::string::npos) return "";
    std::string query = path.substr(question + 1);
    path.erase(question);
    return query;
}

std::string PopPathSegment(std::string& path, bool skipSlashes) {
    size_t slash = path.find('/');
    if (slash == std::string::npos) {
        std::string all;
        all.swap(path);
        return all;
    }
    std::string segment = path.substr(0, slash);
    size_t rest = slash + 1;
    if (skipSlashes)
        while (rest < path.size() && path[rest] == '/') ++rest;
    path.erase(0, rest);
    return segment;
}

std::string GetQueryParameter(const std::string& query, const std::string& name, bool* found) {
    // Upper keeps the length, so positions found in the copy hold in query too, from which the
    // value is cut with its case intact.
    std::string upper = Upper(query);
    std::string key = Upper(name) + "=";
    size_t start;
    if (upper.compare(0, key.size(), key) == 0) {
        start = key.size();
    } else {
        // The leading & keeps a search for id from matching inside grid=5.
        size_t at = upper.find("&" + key);
        if (at == std::string::npos) {
            if (found) *found = false;
            return "";
        }
        start = at + 1 + key.size();
    }
    if (found) *found = true;
    size_t end = query.find('&', start);
    return UrlDecode(query.substr(start, end == std::string::npos ? std::string::npos : end - start));
}
