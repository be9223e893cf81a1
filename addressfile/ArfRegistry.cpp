// The registry of opened reference files: name resolution from the
// configuration, one shared database per directory, the id-less functions'
// database, and the closing of databases when their last holder goes.

#include "addressfile/ArfRegistry.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "addressfile/WendleErrors.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/SetCommit.h"
#include "common/strings/NumberText.h"
#include "common/strings/StringTemplates.h"

namespace {

// Guarded by ArfTableLock. A closed entry stays in place with a null db and is filled again by a
// later open, so the vector grows only to the largest number of databases open at one time.
std::vector<ArfInfo> arfTable;
// Opens of the id-less functions' database not yet closed (pafOpenPafMem
// against pafClosePaf); its open count also counts the implicit ids on it.
int globalOpens = 0;

// Has a lock of its own, apart from ArfTableLock, held just while the strings are read or written
// and not during a configuration read. An empty arfBaseDir or pafDir means "not read yet".
struct PathCache {
    QZMutex lock{QZMUTEX_NOT_RECURSIVE};
    std::vector<std::string> entries;  // name as given, "=", directory with its options
    std::string arfBaseDir;            // ends in "/" once read
    std::string pafDir;
};

PathCache& Cache() {
    static PathCache cache;
    return cache;
}

// INT can come only from the prefix of a reference-file name; GetArfCountry yields just the other
// four codes.
bool IsKnownCountry(const std::string& country) {
    return country == "US" || country == "AU" || country == "NZ" || country == "UK" || country == "INT";
}

// A top-level value of the configuration: 0, or the reader's code turned into
// the registry's.
int ReadTopLevel(const char* name, std::string& value) {
    CorvaneConfig config;
    // The || stops at the first failing step, so LastError belongs to that step.
    if (!config.OpenKey("") || !config.ReadValue(name, value)) return RegistryErrorToPafError(config.LastError());
    return 0;
}

int GetArfBaseDir(std::string& dir) {
    PathCache& cache = Cache();
    {
        QZScopedLock lock(cache.lock, true);
        if (!cache.arfBaseDir.empty()) {
            dir = cache.arfBaseDir;
            return 0;
        }
    }
    // The lock is free during the configuration read. Two threads may both read the value, and the
    // later one stores it again.
    std::string value;
    int rc = ReadTopLevel("ArfBaseDir", value);
    if (rc) return rc;
    // Callers append directly to the result: "/data" becomes "/data/", and the name "nz/" then
    // gives "/data/nz/".
    if (!value.empty() && value.back() != '/') value += '/';
    QZScopedLock lock(cache.lock, true);
    cache.arfBaseDir = value;
    dir = value;
    return 0;
}

void CopyError(char* error, int errorSize, const std::string& text) {
    if (error && errorSize > 0) QZ_strcpy(error, text.c_str(), static_cast<size_t>(errorSize));
}

// Opens a new database of a plug-in on a directory, for OpenArfDb and
// OpenGlobalPafDb; called under ArfTableLock. The plug-in gets an error buffer
// of 256 bytes and the size 255.
int OpenNewDb(ArfLibWrapper& binding, const std::string& path, int openType, ArfInfo& entry, char* error,
              int errorSize) {
    int rc = LoadPlugin(binding, error, errorSize);
    if (rc) return rc;
    // The entry keeps its own copy of the entry points, so it does not depend on the binding,
    // which UnloadPlugins_ may forget.
    entry.functions = binding.Functions();
    IArfDb* db = entry.functions.GetDb ? entry.functions.GetDb() : nullptr;
    if (!db) return ERR_QZARF_OUTOFMEMORY;
    char text[256] = "";
    rc = db->Open(path.c_str(), openType, text, 255);
    if (rc) {
        text[255] = 0;
        CopyError(error, errorSize, text);
        // No entry refers to the object yet, so a failed open must be undone here. Release comes
        // last because it destroys the object.
        db->Close();
        db->Release();
        return rc;
    }
    // The first holder is the caller; every later sharer adds one and every close takes one away.
    db->OpenCount() = 1;
    entry.db = db;
    return 0;
}

}  // namespace

// Codes outside the two groups, 0 among them, pass through unchanged. OpenArfDb relies on that
// when it compares the result with ERR_REGISTRY_INVALID_VALUE_NAME.
int RegistryErrorToPafError(int code) {
    if (code == ERR_REGISTRY_NO_CONFIG_FILE || code == ERR_REGISTRY_OPEN) return ERR_QZARF_NO_CONFIGURATION;
    if (code == ERR_REGISTRY_KEYVALUE_TOOBIG || code == ERR_REGISTRY_KEY_NOT_FOUND) return ERR_QZARF_NOT_INSTALLED;
    return code;
}

namespace {

int ResolveArfPath(const char* arfName, std::string& path, std::string& country, std::string& options);

}  // namespace

int GetArfPath(const char* arfName, std::string& path, std::string& country, std::string& options) {
    int rc = ResolveArfPath(arfName, path, country, options);
    // A folder the configuration names relative to the working directory is
    // taken as its absolute path, which the set is then known by: the address
    // grammars open the set's folder again by that name, wherever they run.
    if (rc == 0 && !path.empty() && path[0] != '/' && path[0] != '\\' && !(path.size() > 1 && path[1] == ':') &&
        !StartsWithNoCase(path, "DLL:")) {
        // With the working directory "/work", "sets/au" becomes "/work/sets/au". This runs after
        // the cache, which holds the path as configured, so a relative entry follows the working
        // directory of each call. If getcwd fails, the path stays relative.
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    return rc;
}

namespace {

int ResolveArfPath(const char* arfName, std::string& path, std::string& country, std::string& options) {
    path.clear();
    country.clear();
    options.clear();
    std::string arf = arfName ? arfName : "";
    // Returned whole, with its ";" in place: there it parts the base name from the directory, and
    // OpenArfDb splits it. The option split at the end of this function must not see it.
    if (StartsWithNoCase(arf, "DLL:")) {
        path = arf;
        return 0;
    }
    std::string rest;
    size_t dot = arf.find('.');
    // "aus.Metro" gives country "AUS", later "AU", and rest "Metro". A name with its first dot
    // elsewhere, or with none, is tried as a country code as a whole, so "nz" alone means NZ with
    // an empty rest.
    if (dot == 2 || dot == 3) {
        country = arf.substr(0, dot);
        rest = arf.substr(dot + 1);
    } else {
        country = arf;
    }
    StrUpperMe(country);
    if (country == "USA") country = "US";
    if (country == "AUS") country = "AU";
    if (country == "NZL") country = "NZ";
    if (country == "GBR" || country == "GB") country = "UK";
    if (!IsKnownCountry(country)) {
        // A prefix that is no country is an error when something follows the dot, as in
        // "XX.Metro". Otherwise the whole text is the name and the country stays empty, for the
        // caller to find from PAF.ver.
        if (!rest.empty()) return ERR_QZARF_UNKNOWN_COUNTRY;
        country.clear();
        rest = arf;
    }
    // A directory given as it stands.
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/' || (rest.size() > 1 && rest[1] == ':'))) {
        path = rest;
        return 0;
    }
    // A relative folder is recognised by its closing slash; without one the text is looked up as a
    // configured name.
    if (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) {
        std::string base;
        int rc = GetArfBaseDir(base);
        if (rc) return rc;
        path = base + rest;
        return 0;
    }
    PathCache& cache = Cache();
    // Neither country nor name: the default directory. It returns before the option split, so
    // options stay empty on this path.
    if (rest.empty() && country.empty()) {
        {
            QZScopedLock lock(cache.lock, true);
            path = cache.pafDir;
        }
        if (!path.empty()) return 0;
        int rc = ReadTopLevel("PafDir", path);
        if (rc) return rc;
        QZScopedLock lock(cache.lock, true);
        cache.pafDir = path;
        return 0;
    }
    // A named reference file: the cache, then the configuration.
    bool found = false;
    {
        QZScopedLock lock(cache.lock, true);
        // The key is the name exactly as the caller wrote it, so "AU.Metro" and "aus.Metro" get
        // separate entries for the same configuration value.
        for (const std::string& entry : cache.entries) {
            size_t equals = entry.find('=');
            if (entry.compare(0, equals, arf) == 0 && equals == arf.size()) {
                path = entry.substr(equals + 1);
                found = true;
                break;
            }
        }
    }
    if (!found) {
        CorvaneConfig config;
        std::string section = country.empty() ? "ARF" : "ARF\\" + country;
        if (!config.OpenKey(section) || !config.ReadValue(rest, path)) {
            // Kept from the failed look-up by name, so that a missing or unsuitable wildcard
            // reports that first error and not its own.
            int rc = RegistryErrorToPafError(config.LastError());
            // A wildcard directory of the country: its sub-directories are reference files.
            std::string wildcard;
            // The name is about to be appended to a directory. Without a leading dot or any slash
            // it can only name a direct child of it.
            bool plain = !rest.empty() && rest[0] != '.' && rest.find_first_of("\\/") == std::string::npos;
            CorvaneConfig top;
            if (!plain || !top.OpenKey("ARF") || !top.ReadValue(country, wildcard) || wildcard.empty() ||
                (wildcard.back() != '*' && wildcard.back() != '?'))
                return rc;
            size_t slash = wildcard.rfind('/');
            path = (slash == std::string::npos ? std::string() : wildcard.substr(0, slash + 1)) + rest;
        }
        QZScopedLock lock(cache.lock, true);
        // Stored before the options are cut off, so a cached value goes through the same split
        // below as a fresh one.
        cache.entries.push_back(arf + "=" + path);
    }
    size_t semicolon = path.find(';');
    if (semicolon != std::string::npos) {
        // "/data/au;OpenArf=Ram" leaves the path "/data/au" and the options ";OpenArf=Ram;". The
        // added ";" lets ResolveOpenType find the end of the last option as it does any other.
        options = path.substr(semicolon) + ";";
        path.erase(semicolon);
    }
    return 0;
}

}  // namespace

int GetArfCountry(const std::string& dir, std::string& country, char* error, int errorSize) {
    // Stays AU when the file has no DATABASENAME line or its name matches none of the prefixes
    // below. Failure is reported only when the file cannot be opened, with its path as the error
    // text.
    country = "AU";
    std::string file = dir;
    if (!file.empty() && file.back() != '/') file += '/';
    file += "PAF.ver";
    FILE* in = std::fopen(file.c_str(), "r");
    if (!in) {
        CopyError(error, errorSize, file);
        return ERR_QZARF_OPEN_FILE;
    }
    char line[256];
    while (fgets_(line, sizeof line, in)) {
        std::string text = line;
        StrUpperMe(text);
        // The key is 13 characters long and compared after upper-casing, so any letter case
        // matches. The first such line decides and ends the loop.
        if (text.compare(0, 13, "DATABASENAME=") != 0) continue;
        std::string name = text.substr(13);
        if (name.rfind("NZ", 0) == 0 || name.rfind("NEWZEALAND", 0) == 0 || name.rfind("NEW ZEALAND", 0) == 0)
            country = "NZ";
        else if (name.rfind("UK", 0) == 0 || name.rfind("GB", 0) == 0)
            country = "UK";
        else if (name.rfind("USA", 0) == 0 || name.rfind("US ", 0) == 0)
            country = "US";
        break;
    }
    std::fclose(in);
    return 0;
}

// Any word other than these three, in any letter case, means disk.
int OpenTypeFromText(const char* word) {
    if (strcasecmp(word, "Ram") == 0 || strcasecmp(word, "Mem") == 0) return 2;
    if (strcasecmp(word, "Map") == 0) return 3;
    return 1;
}

void ResolveOpenType(int& openType, std::string options) {
    // An explicit type from the caller wins over the options, and the options win over the
    // configured OpenPaf.
    if (openType == 0) {
        StrUpperMe(options);
        size_t at = options.find(";OPENARF=");
        // ";OPENARF=" has 9 characters. In ";OPENARF=RAM;" at is 0 and end is 12, so the value is
        // the 3 characters from 9 on, "RAM", which gives type 2.
        size_t end = at == std::string::npos ? at : options.find(';', at + 9);
        std::string value;
        if (end != std::string::npos)
            openType = OpenTypeFromText(options.substr(at + 9, end - at - 9).c_str());
        else if (ReadTopLevel("OpenPaf", value) == 0)
            openType = OpenTypeFromText(value.c_str());
    }
    // Also turns a 0 that neither source replaced into disk.
    if (openType < 1 || openType > 4) openType = 1;
}

int OpenArfDb(const char* arf, int openType, ArfInfo& info, char* error, int errorSize) {
    if (error && errorSize > 0) error[0] = 0;
    std::string path, country, options;
    int rc = GetArfPath(arf, path, country, options);
    if (rc == ERR_REGISTRY_INVALID_VALUE_NAME)
        CopyError(error, errorSize,
                  std::string("reference file \"") + arf +
                      "\": a folder is given as an absolute path (or one ending in \"/\" below ArfBaseDir)");
    if (rc) return rc;
    // Taken after the name is resolved, so the cache's lock is not nested in it, and held to the
    // end: the search, the plug-in load and the new entry must be one step, or two threads could
    // open the same directory twice.
    QZScopedLock lock(ArfTableLock(), true);
    for (const ArfInfo& entry : arfTable)
        if (entry.db && std::strcmp(entry.db->ArfPath(), path.c_str()) == 0) {
            // The requested openType is not compared: a sharer gets the database in the type of
            // its first open.
            ++entry.db->OpenCount();
            info = entry;
            return 0;
        }
    ArfLibWrapper* binding = nullptr;
    if (StartsWithNoCase(path, "DLL:")) {
        // "DLL:" + base name + ";" + directory names any plug-in by its base name.
        std::string spec = path.substr(4);
        // "DLL:Dovick;/data/us" gives the base name "Dovick" and the path "/data/us"; without a
        // ";" the path is empty.
        size_t semicolon = spec.find(';');
        std::string baseName = spec.substr(0, semicolon);
        path = semicolon == std::string::npos ? std::string() : spec.substr(semicolon + 1);
        // Checked before FindDllPlugin, which would add a binding for the name to the list.
        if (!IsAllowedPluginName(baseName)) {
            if (errorSize >= 255) CopyError(error, errorSize, "Plug-in name not allowed: " + baseName);
            return ERR_LIBWRAP_LOADLIBRARY;
        }
        binding = FindDllPlugin(baseName);
    } else {
        // A commit that a killed build left in the folder is completed before
        // anything of the set is read (its version file too).
        if ((rc = FinishSetCommit(path.c_str(), error, errorSize)) != 0) return rc;
        // A country given in the name is taken as it is, without reading the version file.
        if (country.empty()) {
            rc = GetArfCountry(path, country, error, errorSize);
            if (rc) return rc;
        }
        binding = PluginForCountry(country);
        if (!binding) return ERR_QZARF_SYSTEM_1;
    }
    size_t slot = 0;
    while (slot < arfTable.size() && arfTable[slot].db) ++slot;
    // If the open below fails, the new slot keeps its null db and serves the next open.
    if (slot == arfTable.size()) arfTable.emplace_back();
    ResolveOpenType(openType, options);
    ArfInfo entry;
    rc = OpenNewDb(*binding, path, openType, entry, error, errorSize);
    if (rc) return rc;
    arfTable[slot] = entry;
    info = entry;
    return 0;
}

int OpenGlobalPafDb(int openType, ArfInfo& global, char* error, int errorSize) {
    if (error && errorSize > 0) error[0] = 0;
    {
        QZScopedLock lock(ArfTableLock(), true);
        // An open that only raises the count needs no configuration. The lock is then released
        // while the path is resolved and the files are read.
        if (global.db) {
            ++global.db->OpenCount();
            ++globalOpens;
            return 0;
        }
    }
    std::string path, country, options;
    int rc = GetArfPath("", path, country, options);
    if (rc) return rc;
    if (StartsWithNoCase(path, "DLL:")) return ERR_QZARF_DEFAULT_ARF_NOT_AU;
    if ((rc = FinishSetCommit(path.c_str(), error, errorSize)) != 0) return rc;
    if (country.empty()) {
        rc = GetArfCountry(path, country, error, errorSize);
        if (rc) return rc;
    }
    // The default directory comes without options, so only the caller's type and the configured
    // OpenPaf count here.
    ResolveOpenType(openType, std::string());
    if (country != "AU") return ERR_QZARF_DEFAULT_ARF_NOT_AU;
    QZScopedLock lock(ArfTableLock(), true);
    // Another thread may have opened it while the lock was free.
    if (global.db) {
        ++global.db->OpenCount();
        ++globalOpens;
        return 0;
    }
    // This database goes into global and not into arfTable, so OpenArfDb does not share it,
    // GetOpenArfPaths does not list it and CloseArfDb does not find it.
    ArfInfo entry;
    rc = OpenNewDb(*PluginForCountry("AU"), path, openType, entry, error, errorSize);
    if (rc) return rc;
    global = entry;
    globalOpens = 1;
    return 0;
}

std::string GetOpenArfPaths() {
    QZScopedLock lock(ArfTableLock(), true);
    std::string paths;
    // A flag rather than a test for empty text, because a path can itself be empty, as for a
    // "DLL:" name without a directory.
    bool first = true;
    for (const ArfInfo& entry : arfTable) {
        if (!entry.db) continue;
        if (!first) paths += ';';
        paths += entry.db->ArfPath();
        first = false;
    }
    return paths;
}

// Databases already open are not touched; the next look-up reads the configuration again.
void ExpireArfPaths() {
    PathCache& cache = Cache();
    QZScopedLock lock(cache.lock, true);
    cache.entries.clear();
    cache.arfBaseDir.clear();
    cache.pafDir.clear();
}

int CloseArfDb(const IArfDb* db, bool force, bool all) {
    // Open counts and db are ignored here, so pointers in callers' ArfInfo copies must not be used
    // afterwards.
    if (force && all) {
        for (ArfInfo& entry : arfTable)
            if (entry.db) {
                entry.db->Close();
                entry.db->Release();
                entry.db = nullptr;
            }
        return 0;
    }
    if (!db) return 0;
    QZScopedLock lock(ArfTableLock(), true);
    for (ArfInfo& entry : arfTable) {
        // The caller's pointer is only compared, so one that is not in the table changes nothing.
        if (entry.db != db) continue;
        // With force the count is neither lowered nor consulted. Without it, a count of 2 drops to
        // 1 and the database stays open; the next call closes it.
        if (force || --entry.db->OpenCount() <= 0) {
            entry.db->Close();
            entry.db->Release();
            entry.db = nullptr;
        }
        break;
    }
    return 0;
}

void CloseGlobalPafDb(IArfDb*& db) {
    QZScopedLock lock(ArfTableLock(), true);
    if (db && --db->OpenCount() <= 0) {
        db->Close();
        db->Release();
        db = nullptr;
    }
}

void CloseGlobalPafDbOpen(ArfInfo& global) {
    QZScopedLock lock(ArfTableLock(), true);
    // A close without a matching open is ignored, so it cannot take away a count that belongs to
    // an implicit id.
    if (!global.db || globalOpens <= 0) return;
    // The pointer is kept because global.db may be cleared before the count is lowered. With two
    // opens and one implicit id the count is 3: the first close leaves 2, the second clears
    // global.db and leaves 1, and the id's own release closes the database.
    IArfDb* db = global.db;
    // After the last close no new implicit id takes it; those that hold it let
    // go on their next call, and the last holder closes it.
    if (--globalOpens == 0) global.db = nullptr;
    if (--db->OpenCount() <= 0) {
        global.db = nullptr;
        db->Close();
        db->Release();
    }
}

void IncreaseOpenArfDbRefCount(IArfDb* db) {
    // The same lock as in the closing functions, so a count cannot rise while another thread is
    // taking it to zero.
    QZScopedLock lock(ArfTableLock(), true);
    if (db) ++db->OpenCount();
}
