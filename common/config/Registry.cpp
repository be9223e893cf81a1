/*
 * Looks up and lists settings by reading the configuration file line by line, with nothing kept
 * between calls. Each look-up or listing opens the file through OpenRegistryFile_, takes its lines
 * from NextLine and closes the file before it returns. Paths may use "\" or "/"; SlashPath turns
 * them into the form used in the file. Listings go out as null-terminated arrays of new strings
 * that the caller must release.
 */
#include "common/config/Registry.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Portability.h"

namespace {

// A line buffer of kConfigLineSize bytes.
struct LineBuffer {
    std::vector<char> bytes = std::vector<char>(kConfigLineSize);
};

// Reads the next line (its first kConfigLineSize - 1 bytes; the rest of a
// longer line is dropped) and skips its leading white space.
const char* NextLine(FILE* file, LineBuffer& buffer) {
    // The returned pointer lies inside the buffer, so it holds only until the next call.
    if (!ReadConfigLine(buffer.bytes.data(), kConfigLineSize, file)) return nullptr;
    const char* p = buffer.bytes.data();
    while (*p && isspace((unsigned char)*p)) ++p;
    return p;
}

std::string SlashPath(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The source need not end at len: a setting's name is followed by "=", and the zero is added here.
char* NewString(const char* text, size_t len) {
    char* s = new char[len + 1];
    memcpy(s, text, len);
    s[len] = 0;
    return s;
}

}  // namespace

FILE* OpenRegistryFile_() {
    // Any HOME: the file's path is held whole.
    return OpenConfigFile(std::string::npos);
}

int LookUpRegistry_(const char* path, const char* name, char* value, int& size, bool /*flag*/) {
    if (!name) return ERR_REGISTRY_KEY_NOT_FOUND;
    size_t nameLen = strlen(name);
    // Both lengths are checked before anything is joined; the separating "/" is not counted.
    if (path ? strlen(path) + nameLen > 254 : nameLen > 254) return ERR_REGISTRY_KEYVALUE_TOOBIG;
    if (strchr(name, '/')) return ERR_REGISTRY_KEY_NOT_FOUND;

    std::string key = SlashPath(path);
    if (!key.empty()) key += '/';
    key += name;

    FILE* file = OpenRegistryFile_();
    if (!file) return ERR_REGISTRY_NO_CONFIG_FILE;
    int rc = ERR_REGISTRY_KEY_NOT_FOUND;
    LineBuffer buffer;
    while (const char* line = NextLine(file, buffer)) {
        const char* eq = strchr(line, '=');
        // The text before "=" must have the key's exact length, so "Port" does not match
        // "Port2=1".
        if (!eq || (size_t)(eq - line) != key.size() || strncasecmp(line, key.c_str(), key.size()) != 0)
            continue;
        const char* text = eq + 1;
        int full = (int)strlen(text);
        if (value && size >= 1) {
            int copy = full < size - 1 ? full : size - 1;
            memcpy(value, text, (size_t)copy);
            value[copy] = 0;
        }
        // The full length is reported even if the copy was cut, so a result not below the capacity
        // means a cut.
        size = full;
        rc = 0;
        break;
    }
    fclose(file);
    return rc;
}

bool LookUpRegistryI_(const char* path, const char* name, unsigned int& value, bool flag) {
    // At most 29 characters of the value reach atoi.
    char text[30];
    int size = sizeof text;
    if (LookUpRegistry_(path, name, text, size, flag) != 0) return false;
    value = (unsigned int)atoi(text);
    return true;
}

void EnumerateRegistry_(const char* path, char*** names, char*** values) {
    if (!names || !values) return;
    *names = nullptr;
    *values = nullptr;
    if (path && strlen(path) > 254) return;
    std::string prefix = SlashPath(path);

    FILE* file = OpenRegistryFile_();
    if (!file) return;

    auto under = [&prefix](const char* line) {
        // The "/" after the prefix keeps "SelvaneX/Other" out of "Selvane".
        return strncasecmp(line, prefix.c_str(), prefix.size()) == 0 && line[prefix.size()] == '/';
    };
    LineBuffer buffer;
    size_t count = 0;
    // This count is an upper limit, as it includes deeper keys and lines without "=".
    while (const char* line = NextLine(file, buffer))
        if (under(line)) ++count;

    // The "()" sets all pointers to null, so the arrays end correctly even if fewer than count
    // entries are filled.
    char** outNames = new char*[count + 1]();
    char** outValues = new char*[count + 1]();
    rewind(file);
    size_t n = 0;
    while (n < count) {
        const char* line = NextLine(file, buffer);
        // The file may have become shorter since it was counted.
        if (!line) break;
        if (!under(line)) continue;
        const char* start = line + prefix.size() + 1;
        const char* eq = strchr(start, '=');
        if (!eq) continue;
        const char* slash = strchr(start, '/');
        // A slash before "=" means a deeper key; one after it belongs to the value.
        if (slash && slash < eq) continue;
        outNames[n] = NewString(start, (size_t)(eq - start));
        outValues[n] = NewString(eq + 1, strlen(eq + 1));
        ++n;
    }
    fclose(file);
    *names = outNames;
    *values = outValues;
}

char** EnumerateRegistryKeys_(const char* /*path*/) {
    return nullptr;
}

bool SetRegistryValue_(const char* /*path*/, const char* /*name*/, const char* /*value*/) {
    return false;
}
