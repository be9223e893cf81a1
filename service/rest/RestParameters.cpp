/*
 * Turns request text or a JSON object into an ordered list of name and value pairs, and reads maps
 * and numbered lists back out of it. ParseParameterList or ParameterListFromJson builds the list;
 * the bracket readers then scan all its pairs and return copies, so their results do not depend on
 * it afterwards. Nothing here reports an error: a name that does not fit is skipped, and a missing
 * one reads as empty.
 */
#include "service/rest/RestParameters.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "service/core/RequestStrings.h"
#include "service/json/JsonValue.h"

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The text between "prefix[" and the final "]" of a bracket name; false for other names.
bool BracketKey(const std::string& name, const std::string& open, std::string& key) {
    // The length check keeps the subtraction below from wrapping round. "properties[]" passes,
    // with an empty key.
    if (name.empty() || name.back() != ']' || name.size() < open.size() + 1) return false;
    if (strncasecmp(name.c_str(), open.c_str(), open.size()) != 0) return false;
    key = name.substr(open.size(), name.size() - open.size() - 1);
    return true;
}

}  // namespace

const std::string& ParameterList::Get(const std::string& name, bool* found) const {
    // Static, so the reference returned for a missing name stays valid. The reference to a found
    // value lasts only until the list is changed or destroyed.
    static const std::string kEmpty;
    for (const Pair& p : pairs)
        if (SameName(p.first, name)) {
            if (found) *found = true;
            return p.second;
        }
    if (found) *found = false;
    return kEmpty;
}

ParameterList ParseParameterList(const std::string& text) {
    ParameterList list;
    // With n separators there are n + 1 parts, so the loop adds its pairs without moving the
    // earlier ones.
    list.Reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '&')) + 1);
    const char* data = text.data();
    size_t at = 0;
    for (;;) {
        size_t amp = text.find('&', at);
        size_t end = amp == std::string::npos ? text.size() : amp;
        // The first "=" of this part only.
        const void* sign = memchr(data + at, '=', end - at);
        // Without a sign the whole part is the name: "a=1&b" gives ("a", "1") and ("b", "").
        size_t eq = sign ? static_cast<size_t>(static_cast<const char*>(sign) - data) : end;
        // Each part decoded straight from the text.
        std::string name, value;
        UrlDecodeAppend(name, data + at, eq - at);
        if (eq < end) UrlDecodeAppend(value, data + eq + 1, end - eq - 1);
        list.Add(std::move(name), std::move(value));
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    return list;
}

std::string GetPropertyValue(const ParameterList& list, const std::string& name) {
    return list.Get(name);
}

ParameterList GetBracketedParameters(const ParameterList& list, const std::string& prefix) {
    ParameterList out;
    std::string open = prefix + "[", key;
    for (const auto& [name, value] : list.Pairs())
        if (BracketKey(name, open, key)) out.Add(key, value);
    return out;
}

std::vector<std::string> GetIndexedParameters(const ParameterList& list, const std::string& prefix) {
    constexpr size_t kMaxIndex = 1001;
    std::vector<std::string> values;
    bool sawZero = false;
    std::string open = prefix + "[", key;
    for (const auto& [name, value] : list.Pairs()) {
        // Four characters are enough for the highest index and keep n small while it is summed up;
        // "00001" is skipped for its length.
        if (!BracketKey(name, open, key) || key.empty() || key.size() > 4) continue;
        size_t n = 0;
        bool digits = true;
        for (char c : key) {
            if (c < '0' || c > '9') digits = false;
            else n = n * 10 + static_cast<size_t>(c - '0');
        }
        if (!digits || n > kMaxIndex) continue;
        // Growing to n + 1 fills the gaps with empty texts. A repeated index overwrites the
        // earlier value, unlike Get, where the first one counts.
        if (n >= values.size()) values.resize(n + 1);
        values[n] = value;
        if (n == 0) sawZero = true;
    }
    // Without an index 0, position 0 is only filler: [1]=a and [3]=c give "", a, "", c, which
    // becomes a, "", c.
    if (!sawZero && !values.empty()) values.erase(values.begin());
    return values;
}

ParameterList ParameterListFromJson(const JsonValue& object) {
    ParameterList list;
    for (int i = 0; i < object.MemberCount(); ++i) {
        std::string name;
        const JsonValue& v = object.MemberAt(i, name);
        if (v.IsObject() || v.IsArray()) continue;
        list.Add(name, v.IsNull() ? std::string() : v.AsString());
    }
    return list;
}

char GetRequestDelimiter(const ParameterList& properties) {
    std::string d = GetPropertyValue(properties, "Delimiter");
    return d.empty() ? '|' : d[0];
}

std::vector<std::string> SplitStripped(const std::string& text, char at) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t next = text.find(at, from);
        std::string piece = text.substr(from, next == std::string::npos ? std::string::npos : next - from);
        // Only spaces are stripped, not tabs. A piece of nothing but spaces has no first character
        // and becomes an empty text.
        size_t a = piece.find_first_not_of(' '), b = piece.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? std::string() : piece.substr(a, b - a + 1));
        if (next == std::string::npos) return out;
        from = next + 1;
    }
}
