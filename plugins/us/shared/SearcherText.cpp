// Text helpers of the US and UK searchers and records.

#include "plugins/us/shared/SearcherText.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/Portability.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Joins text parts and reads property names and values, giving null or malformed input a defined
// answer instead of an error. EngineVersionText builds the version text, which OtherPluginProperty
// hands out without the host name.
void AppendWithSeparator(std::string& text, const std::string& part, const std::string& separator) {
    if (!text.empty() && !part.empty()) text += separator;
    text += part;
}

bool IsTrueText(const char* value) {
    return value && (strcasecmp(value, "True") == 0 || std::string(value) == "1");
}

bool ReadLeadingNumber(const char* text, long& value) {
    if (!text) return false;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') ++p;
    // strtol gives 0 both for "0" and for "abc", so a digit is looked for first; without one,
    // value is left untouched.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    value = std::strtol(text, nullptr, 10);
    return true;
}

int PropertyNameNumber(const char* name) {
    if (!name || strncasecmp(name, "PropertyName", 12) != 0) return -1;
    long n = 0;
    const char* digits = name + 12;
    // Tested before strtol, which would accept a blank or a sign: "PropertyName-3" gives 0,
    // "PropertyName12" gives 12, and "PropertyName5000" is held at 1000.
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
    n = std::strtol(digits, nullptr, 10);
    return n > 1000 ? 1000 : static_cast<int>(n);
}

std::string EngineVersionText(bool withHost) {
    int major = 0, minor = 0, build = 0, revision = 0;
    GetPafEngineVersion(major, minor, build, revision);
    char text[128];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", major, minor, build, revision);
    std::string version = text;
    if (withHost) {
        char host[256] = "";
        GetComputerName_(host, sizeof host);
        if (host[0]) version += std::string(" on ") + host;
    }
    return version;
}

int OtherPluginProperty(const char* name, char* value, int size) {
    if (!value || size <= 0) return 0;
    // Emptied first, so an unknown name, or a version that does not fit with its NUL, leaves an
    // empty text; the version is not cut.
    value[0] = 0;
    if (name && strcasecmp(name, "PafLibVersion") == 0) {
        const std::string version = EngineVersionText(false);
        if (version.size() < static_cast<size_t>(size)) std::memcpy(value, version.c_str(), version.size() + 1);
    }
    return 0;
}
