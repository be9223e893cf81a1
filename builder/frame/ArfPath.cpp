/*
 * Resolves an ARF name to a directory in the caller's buffer. Paths are recognised first and never
 * touch the configuration; other names are looked up there, and a failed lookup is printed before
 * its code is returned.
 */
#include "builder/frame/ArfPath.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/config/CorvaneConfig.h"

namespace {

bool IsPathName(const char* name) {
    size_t n = strlen(name);
    // An empty name counts as a path, so GetArfPath can index name[n - 1] afterwards. "sub/dir"
    // does not count and is looked up as a key.
    if (n == 0 || name[0] == '/' || (n >= 2 && name[1] == ':')) return true;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return true;
    return strncmp(name, "./", 2) == 0 || strncmp(name, "../", 3) == 0;
}

int ConfigError(int code, bool baseDirectory, const char* name) {
    switch (code) {
        case ERR_REGISTRY_KEYVALUE_TOOBIG:
        case ERR_REGISTRY_KEY_NOT_FOUND:
            if (baseDirectory)
                fprintf(stderr, "Error %d: No ARF Base Directory\n", code);
            else
                fprintf(stderr, "Error %d: ARF not installed: '%s'\n", code, name);
            break;
        case ERR_REGISTRY_NO_CONFIG_FILE:
        case ERR_REGISTRY_OPEN:
            fprintf(stderr, "Error %d: Cannot open registry or configuration file\n", code);
            break;
        default:
            fprintf(stderr, "Error %d in looking up registry\n", code);
            break;
    }
    return code;
}

// Nine characters are the most that fit in ten bytes. On -90 the buffer is left untouched.
int CopyIfFits(const std::string& text, char* buffer, size_t size) {
    if (text.size() >= size) return -90;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

}  // namespace

int GetArfPath(const char* name, char* buffer, size_t size) {
    if (IsPathName(name)) return CopyIfFits(name, buffer, size);

    CorvaneConfig config;
    size_t n = strlen(name);
    if (name[n - 1] == '/' || name[n - 1] == '\\') {
        std::string base;
        if (!config.OpenKey("", 0) || !config.ReadValue(std::string("ArfBaseDir"), base))
            return ConfigError(config.LastError(), true, name);
        // An empty base stays empty; adding a slash would turn it into the root directory.
        if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
        // One byte to spare beyond the terminator.
        if (base.size() + n + 1 >= size) return -90;
        return CopyIfFits(base + name, buffer, size);
    }

    std::string directory;
    if (!config.OpenKey("ARF", 0) || !config.ReadValue(std::string(name), directory))
        return ConfigError(config.LastError(), false, name);
    return CopyIfFits(directory, buffer, size);
}
