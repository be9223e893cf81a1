#include "plugins/anz/plugin/PafVersionFile.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PluginFrame.h"

#include "common/Portability.h"
#include "datafiles/VBase.h"

#include <climits>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

const size_t kMaxVersionFileBytes = 4000;

// After a New Zealand prefix and one blank; null when there is none.
const char* AfterNzPrefix(const char* name) {
    for (const char* prefix : {"New Zealand", "NewZealand", "NZ"})
        if (StartsWithNoCase(name, prefix)) {
            const char* rest = name + std::strlen(prefix);
            return *rest == ' ' ? rest + 1 : rest;
        }
    return nullptr;
}

int KindOf(const char* name) {
    if (!name[0] || strcasecmp(name, "PAF") == 0)
        return DatabaseAuPaf;
    if (std::strncmp(name, "GNAF", 4) == 0)
        return DatabaseGnaf;
    if (std::strncmp(name, "CNAR", 4) == 0)
        return DatabaseCnar;
    if (const char* rest = AfterNzPrefix(name)) {
        if (StartsWithNoCase(rest, "PAF"))
            return DatabaseNzPaf;
        if (StartsWithNoCase(rest, "CNAR"))
            return DatabaseCnar;
    }
    return DatabaseOther;
}

}  // namespace

bool IsNzDatabaseName(const char* name) {
    return AfterNzPrefix(name) != nullptr;
}

void PafVersionFile::Clear() {
    cycle = release = 0;
    status = ERR_PAF_NOT_OPEN;
    ArfFormat = Localities = Groups = Synonyms = Points = 0;
    DatabaseName[0] = 0;
    std::memset(fileSizes, 0, sizeof(fileSizes));
    std::memset(fileCrcs, 0, sizeof(fileCrcs));
    databaseKind = DatabaseOther;
}

void PafVersionFile::ParseText(const char* text) {
    const char* line = text;
    while (*line) {
        const char* end = std::strchr(line, '\n');
        size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        const char* next = end ? end + 1 : line + length;
        if (length && line[length - 1] == '\r')
            --length;
        const void* equals = std::memchr(line, '=', length);
        if (equals) {
            const char* eq = static_cast<const char*>(equals);
            const std::string key(line, std::min<size_t>(static_cast<size_t>(eq - line), 255));
            const std::string value(eq + 1, line + length);
            const char* k = key.c_str();
            const long number = std::strtol(value.c_str(), nullptr, 10);
            const int n = static_cast<int>(number);
            if (strcasecmp(k, "PafCycle") == 0) {
                cycle = n;
            } else if (strcasecmp(k, "PafRelease") == 0) {
                release = n;
            } else if (strcasecmp(k, "Localities") == 0) {
                Localities = n;
            } else if (strcasecmp(k, "Synonyms") == 0) {
                Synonyms = n;
            } else if (strcasecmp(k, "Groups") == 0) {
                Groups = n;
            } else if (strcasecmp(k, "Points") == 0) {
                Points = n;
            } else if (strcasecmp(k, "ArfFormat") == 0) {
                ArfFormat = n;
            } else if (strcasecmp(k, "DatabaseName") == 0) {
                ConcatStrings(DatabaseName, sizeof(DatabaseName), value.c_str());
            } else if (StartsWithNoCase(k, "CRC-")) {
                const int index = ArfFileNumber(k + 4);
                if (index >= 0)
                    fileCrcs[index] = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
            } else {
                const int index = ArfFileNumber(k);
                if (index >= 0)
                    fileSizes[index] = n;
            }
        }
        line = next;
    }
    databaseKind = KindOf(DatabaseName);
}

void PafVersionFile::ReadVersionFile(const char* directory, bool log) {
    Clear();
    char path[PATH_MAX];
    if (!MakeQzPafName(path, "PAF", ".ver", directory, sizeof(path))) {
        status = ERR_PAF_PATH_TOO_LONG;
        if (log)
            LogArfError(status, "version file name too long", "");
        return;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMaxVersionFileBytes + 1]);
    if (!buffer) {
        status = ERR_PAF_OUT_OF_MEMORY;
        if (log)
            LogArfError(status, "out of memory", "");
        return;
    }
    FILE* file = std::fopen(path, "r");
    if (!file) {
        status = ERR_PAF_VERSION_OPEN;
        if (log)
            LogArfError(status, "cannot open PAF.ver. ", directory);
        return;
    }
    const size_t read = std::fread(buffer.get(), 1, kMaxVersionFileBytes, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        status = ERR_PAF_VERSION_READ;
        if (log)
            LogArfError(status, "cannot read PAF.ver. ", directory);
        return;
    }
    buffer[read] = 0;
    ParseText(buffer.get());
    status = 0;
}
