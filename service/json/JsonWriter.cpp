// JsonWriter: appends members to an object's text.

#include "service/json/JsonWriter.h"

#include <cstdio>
#include <cstring>

#include "service/json/JsonValue.h"

namespace {

// Takes a length instead of stopping at a NUL, so a std::string with embedded NULs is written
// whole.
std::string Quoted(const char* value, size_t length) {
    std::string out = "\"";
    JsonEscapeAppend(out, value, length);
    out += '"';
    return out;
}

// The longest double in %f has 309 digits before the point, so with sign, point and six decimals
// it fits the buffer.
std::string Format(const char* format, double value) {
    char buffer[512];
    snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// Reopens the object by taking off its closing brace and puts it back at the end. A text longer
// than "{}" already has a member and needs a comma: {} becomes {"a":1}, then {"a":1,"b":2}. A text
// that does not end in a brace is left as it is. valueText goes in unescaped, so it must already
// be JSON.
void JsonMember::Append(const std::string& valueText) {
    std::string& t = *text;
    if (t.empty() || t.back() != '}') return;
    bool more = t.size() > 2;
    t.pop_back();
    if (more) t += ',';
    t += '"';
    JsonEscapeAppend(t, key.data(), key.size());
    t += "\":";
    t += valueText;
    t += '}';
}

void JsonMember::operator=(const std::string& value) {
    Append(Quoted(value.data(), value.size()));
}
void JsonMember::operator=(const char* value) {
    // A null pointer is written as the empty string, not as null.
    Append(Quoted(value ? value : "", value ? strlen(value) : 0));
}
void JsonMember::operator=(char value) {
    Append(Quoted(&value, 1));
}
void JsonMember::operator=(int value) {
    Append(std::to_string(value));
}
void JsonMember::operator=(unsigned int value) {
    Append(std::to_string(value));
}
void JsonMember::operator=(long long value) {
    Append(std::to_string(value));
}
void JsonMember::operator=(bool value) {
    Append(value ? "true" : "false");
}
void JsonMember::operator=(double value) {
    // Six decimals, with no exponent: 1.5 gives 1.500000 and 1e-7 gives 0.000000. JsonDecimal is
    // the way to another count.
    Append(Format("%f", value));
}
void JsonMember::operator=(const JsonDecimal& value) {
    char buffer[512];
    snprintf(buffer, sizeof buffer, "%.*f", value.decimals, value.value);
    Append(buffer);
}
void JsonMember::operator=(const JsonWriter& value) {
    // The inner object's text is copied as it is now; members added to it later don't appear here.
    Append(value.Text());
}
void JsonMember::operator=(const std::vector<std::string>& value) {
    std::string out = "[";
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) out += ',';
        out += Quoted(value[i].data(), value[i].size());
    }
    Append(out + "]");
}
void JsonMember::operator=(const std::vector<int>& value) {
    std::string out = "[";
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(value[i]);
    }
    Append(out + "]");
}
void JsonMember::operator=(const std::vector<double>& value) {
    std::string out = "[";
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) out += ',';
        out += Format("%f", value[i]);
    }
    Append(out + "]");
}
void JsonMember::operator=(const std::vector<JsonWriter>& value) {
    std::string out = "[";
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) out += ',';
        out += value[i].Text();
    }
    Append(out + "]");
}
