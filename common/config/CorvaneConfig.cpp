/*
 * Answers registry-style queries from a text file with lines of the form key/subkey/name=value.
 * OpenKey loads the file once per object and sets the current key; reads and enumerations then
 * scan the lines kept in memory for that prefix. A load error is remembered and reported by each
 * later query. PinConfigFile records the outcome of the file search in an environment variable,
 * which OpenConfigFile consults before it searches.
 */
#include "common/config/CorvaneConfig.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "common/text/CharSets.h"

namespace {

// A separator in a value name would reach into another level: under key "k/", the name "a/b" would
// match the line "k/a/b=1".
template <class S>
bool HasSeparator(const S& name) {
    for (auto c : name)
        if (c == '/' || c == '=') return true;
    return false;
}

}  // namespace

// These two specializations let the templates below serve both string types; for narrow strings
// the UTF-8 text passes through unchanged.
template <>
std::string FromUtf8IfWide<std::string>(const std::string& text) {
    return text;
}

template <>
std::wstring FromUtf8IfWide<std::wstring>(const std::string& text) {
    return Utf8ToWide(text);
}

namespace {

// Has three states: unset means search, empty means that pinning found no file, and anything else
// is the path to open.
const char kPinVariable[] = "CORVANE_CONFIG_PINNED";

// The file opened in the search order, and its path as opened.
FILE* SearchConfigFile(size_t maxHomeLength, std::string& path) {
    // The first file that opens wins, and one that cannot be opened is passed over. After a failed
    // search, path holds the last candidate tried.
    path = ".corvane";
    FILE* file = fopen(path.c_str(), "r");
    if (file) return file;
    const char* named = getenv("CORVANE_CONFIG_FILE");
    if (named && *named && (file = fopen(named, "r")) != nullptr) {
        path = named;
        return file;
    }
    const char* home = getenv("HOME");
    // A longer home path is skipped, not cut; std::string::npos switches the limit off.
    if (home && *home && strlen(home) <= maxHomeLength) {
        path = home;
        if (path.back() != '/') path += '/';
        path += ".corvane";
        if ((file = fopen(path.c_str(), "r")) != nullptr) return file;
    }
    path = "/usr/etc/.corvane";
    return fopen(path.c_str(), "r");
}

}  // namespace

// A pin replaces the search completely: maxHomeLength then has no effect, and a pinned file that
// fails to open gives null without trying other places. The caller closes the file.
FILE* OpenConfigFile(size_t maxHomeLength) {
    const char* pinned = getenv(kPinVariable);
    if (pinned) return *pinned ? fopen(pinned, "r") : nullptr;
    std::string path;
    return SearchConfigFile(maxHomeLength, path);
}

void PinConfigFile() {
    // The first pin stands, including one inherited from the parent process.
    if (getenv(kPinVariable)) return;
    std::string path;
    FILE* file = SearchConfigFile(std::string::npos, path);
    if (!file) {
        // Records the failure too, so a file that appears later is not picked up.
        setenv(kPinVariable, "", 1);
        return;
    }
    fclose(file);
    // The first place searched is relative to the working directory. Making it absolute, such as
    // "/srv/app/.corvane", keeps the pin valid after a chdir.
    if (path[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        if (cwd) path = std::string(cwd) + "/" + path;
        free(cwd);
    }
    setenv(kPinVariable, path.c_str(), 1);
}

// Reads one line without its line end and returns null at the end of the file, on a read error or
// when size is below 2. An overlong line is cut and its rest consumed, so the next call starts on
// a new line.
char* ReadConfigLine(char* buffer, int size, FILE* file) {
    if (size < 2 || !fgets(buffer, size, file)) return nullptr;
    size_t len = strlen(buffer);
    if (len > 0 && buffer[len - 1] == '\n') {
        buffer[--len] = 0;
    } else {
        // Cut: drop the rest of the line up to its line feed.
        int c;
        size_t dropped = 0;
        while ((c = fgetc(file)) != EOF && c != '\n') ++dropped;
        // Nothing dropped before a line feed means the text filled the buffer exactly: with size
        // 5, "abcd" is whole, while "abcdef" loses two characters. Only a whole line goes on to
        // have its "\r" removed.
        if (dropped > 0 || c == EOF) return buffer;
    }
    if (len > 0 && buffer[len - 1] == '\r') buffer[--len] = 0;
    return buffer;
}

// Opens nothing; the file is read at the first OpenKey.
CorvaneConfig::CorvaneConfig() : bLoaded(false), iLoadError(0), iLastError(0) {}

// Returns false so that callers can set the code and fail in one statement.
bool CorvaneConfig::SetError(int code) {
    iLastError = code;
    return false;
}

// Stores the key ready for use as a line prefix: "Soft\App" becomes "Soft/App/". An empty key
// stays empty and stands for the top level.
void CorvaneConfig::SetCurrentKey(std::string key) {
    std::replace(key.begin(), key.end(), '\\', '/');
    if (!key.empty() && key.back() != '/') key += '/';
    sCurrentKey = key;
}

int CorvaneConfig::ReadConfigFile(FILE* file) {
    std::vector<char> line(kConfigLineSize);
    char* buffer = line.data();
    while (ReadConfigLine(buffer, kConfigLineSize, file)) {
        const char* p = buffer;
        while (*p && isspace((unsigned char)*p)) ++p;
        // Blank lines are dropped and leading space is removed, because lookups compare from the
        // first character.
        if (*p) vLines.emplace_back(p);
    }
    // ReadConfigLine returns null both at the end and on an error; ferror tells them apart.
    return ferror(file) ? ERR_REGISTRY_FILE_READ : 0;
}

void CorvaneConfig::EnsureConfigFileLoaded() {
    if (bLoaded) return;
    // Set before the attempt, so a failed load is not tried again by this object.
    bLoaded = true;
    iLoadError = 0;

    FILE* file = OpenConfigFile(std::string::npos);
    if (file) {
        iLoadError = ReadConfigFile(file);
        fclose(file);
    } else {
        iLoadError = ERR_REGISTRY_NO_CONFIG_FILE;
    }
}

// Succeeds whenever the file was loaded, even if no line has this key; a missing key shows only
// when a value is read.
bool CorvaneConfig::OpenKey(const std::string& key, int /*mode*/) {
    EnsureConfigFileLoaded();
    if (iLoadError) return SetError(iLoadError);
    iLastError = 0;
    SetCurrentKey(key);
    return true;
}

template <class S>
bool CorvaneConfig::ReadValueT(const S& name, S& value) {
    iLastError = 0;
    if (iLoadError) return SetError(iLoadError);
    if (HasSeparator(name)) return SetError(ERR_REGISTRY_INVALID_VALUE_NAME);
    // The closing "=" keeps the name "Size" from matching a line for "SizeMax".
    std::string needle = sCurrentKey + ToUtf8IfWide(name) + "=";
    // With duplicate lines the first one wins.
    for (const std::string& line : vLines) {
        if (!StartsWithNoCase(line, needle)) continue;
        // A line that ends at its "=" is an existing, empty value and counts as success.
        if (line.size() == needle.size())
            value.clear();
        else
            value = FromUtf8IfWide<S>(line.substr(needle.size()));
        return true;
    }
    return SetError(ERR_REGISTRY_KEY_NOT_FOUND);
}

bool CorvaneConfig::ReadValue(const std::string& name, std::string& value) {
    return ReadValueT(name, value);
}

bool CorvaneConfig::ReadValue(const std::wstring& name, std::wstring& value) {
    return ReadValueT(name, value);
}

// Base 0 lets the prefix choose the radix: "0x10" is 16 and "010" is 8. Text after the number, as
// in "12px", is refused, and value is left unchanged on failure.
bool CorvaneConfig::ReadValueI(const std::string& name, unsigned int& value) {
    iLastError = 0;
    std::string text;
    if (!ReadValue(name, text)) return false;
    if (text.empty()) return SetError(ERR_REGISTRY_VALUE_NOT_NUMBER);
    char* end = nullptr;
    errno = 0;
    unsigned long number = strtoul(text.c_str(), &end, 0);
    if (end == text.c_str() || *end) return SetError(ERR_REGISTRY_VALUE_NOT_NUMBER);
    value = (unsigned int)number;
    return true;
}

template <class S>
void CorvaneConfig::EnumerateValuesT(std::vector<S>& names, std::vector<S>& values) {
    iLastError = 0;
    names.clear();
    values.clear();
    if (iLoadError) {
        SetError(iLoadError);
        return;
    }
    const size_t keyLen = sCurrentKey.size();
    for (const std::string& line : vLines) {
        if (!StartsWithNoCase(line, sCurrentKey)) continue;
        size_t eq = line.find('=', keyLen);
        if (eq == std::string::npos) continue;
        std::string name = line.substr(keyLen, eq - keyLen);
        // Skips values of deeper keys: under "k/", "k/a=1" gives "a" but "k/sub/b=2" does not. A
        // slash in the value does no harm because only the name is tested.
        if (name.find('/') != std::string::npos) continue;
        names.push_back(FromUtf8IfWide<S>(name));
        // Both vectors grow together, so equal indexes belong to the same line.
        values.push_back(FromUtf8IfWide<S>(line.substr(eq + 1)));
    }
}

void CorvaneConfig::EnumerateValues(std::vector<std::string>& names, std::vector<std::string>& values) {
    EnumerateValuesT(names, values);
}

void CorvaneConfig::EnumerateValues(std::vector<std::wstring>& names, std::vector<std::wstring>& values) {
    EnumerateValuesT(names, values);
}

std::vector<std::string> CorvaneConfig::EnumerateKeys() {
    std::vector<std::string> keys;
    iLastError = 0;
    if (iLoadError) {
        SetError(iLoadError);
        return keys;
    }
    const size_t keyLen = sCurrentKey.size();
    for (const std::string& line : vLines) {
        if (line.size() <= keyLen || !StartsWithNoCase(line, sCurrentKey)) continue;
        size_t slash = line.find('/', keyLen);
        size_t eq = line.find('=', keyLen);
        // The slash must come before the "=". "k/sub/b=2" gives the key "sub", while the slash in
        // "k/path=/usr" belongs to a value.
        if (slash != std::string::npos && (eq == std::string::npos || eq > slash))
            keys.push_back(line.substr(keyLen, slash - keyLen));
    }
    // std::unique removes only neighbouring duplicates, so the sort must come first. Names that
    // differ in case stay separate.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}
