// Library and id properties: pafGetPropertiesId and pafSetPropertiesId. A name
// is looked up in layers: the library settings (no id needed), OpenARF, the
// properties the library answers itself, and then the id's searcher, the
// server for a remote id, or the Australian plug-in when there is no searcher.

#include "addressfile/WendleProperties.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "addressfile/WendleApi.h"
#include "addressfile/WendleErrors.h"
#include "addressfile/WendleFrame.h"
#include "addressfile/WendleRemote.h"
#include "bindings/varley/VarleyWrapper.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/strings/NumberText.h"

namespace {

// The order here is both the numbering of PropertyName1 to PropertyName11 and the order of the
// Properties list, so inserting a name shifts the numbers after it. CountryCode is listed but
// answered by the id's searcher, while TestProperty and ClientCount2 are answered but not listed.
const char* const kLibraryNames[] = {"OpenARF",         "ClientCount",     "PafMachine",      "CountryCode",
                                     "ArfLibVersion",   "ArfLibVersionAu", "ArfLibVersionNz", "ArfLibVersionUs",
                                     "ArfLibVersionUk", "ARFs",            "DefaultArf"};
const char* const kPluginNames[] = {"OutputFields", "PafEngineVersion", "PafLibVersion", "PafVersionInfo",
                                    "SortPlanDate"};
// This count and the next are kept by hand and must equal the lengths of the two arrays.
// GetPropertyNameByNumber uses them as index bounds, and this one also as the offset at which the
// searcher's or plug-in's own numbers begin.
constexpr int kLibraryNameCount = 11;
constexpr int kPluginNameCount = 5;
constexpr int kVersion[4] = {5, 10, 246, 2};

bool Is(const char* name, const char* what) {
    return strcasecmp(name, what) == 0;
}

bool StartsWith(const char* name, const char* prefix) {
    return strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}

// A value the library produces itself: whole, or 6406 with the buffer empty.
int CopyWhole(const std::string& text, char* value, int size) {
    // The terminator needs a byte too, so 14 characters are refused at size 14 and fit at size 15.
    // The cast relies on size being at least 1, which pafGetPropertiesId checks first; a negative
    // size would turn into a huge one and pass.
    if (text.size() >= static_cast<size_t>(size)) {
        value[0] = 0;
        return ERR_PAF_BUFFER_TOO_SMALL;
    }
    std::memcpy(value, text.c_str(), text.size() + 1);
    return 0;
}

// Two calls whose names differ just in capitals are used: GetPropertyFromDLL takes the library to
// ask, GetPropertyFromDll does not. A failure becomes an empty string, so the version properties
// then read as empty with code 0.
std::string VersionOf(const char* baseName) {
    char text[256] = "";
    int rc = baseName ? GetPropertyFromDLL(baseName, "PafLibVersion", text, sizeof text)
                      : GetPropertyFromDll("PafLibVersion", text, sizeof text);
    text[255] = 0;
    return rc ? std::string() : std::string(text);
}

// False means the name is unknown here and the caller goes on to the next layer; true with an
// empty value is a final answer. The remote branch of pafGetPropertiesId returns before this call,
// so in remote mode the server answers these names.
bool GetLibraryProperty(const char* name, std::string& value) {
    if (Is(name, "TestProperty")) {
        value = "Test Property Value";
    } else if (Is(name, "ClientCount")) {
        value = std::to_string(ClientCount());
    } else if (Is(name, "ClientCount2")) {
        QZScopedLock lock(IdTableLock(), true);
        value = std::to_string(std::count_if(IdTable().begin(), IdTable().end(), [](PafInfo* p) { return p; }));
    } else if (Is(name, "PafMachine")) {
        char host[256] = "";
        GetComputerName_(host, sizeof host);
        value = host;
    } else if (Is(name, "ArfLibVersion")) {
        value = std::to_string(kVersion[0]) + "." + std::to_string(kVersion[1]) + "." +
                std::to_string(kVersion[2]) + "." + std::to_string(kVersion[3]);
    } else if (Is(name, "ArfLibVersionAu")) {
        value = VersionOf(nullptr);
    } else if (Is(name, "ArfLibVersionNz")) {
        value = VersionOf("fenwa");
    } else if (Is(name, "ArfLibVersionUs")) {
        value = VersionOf("dovick");
    } else if (Is(name, "ArfLibVersionUk")) {
        value = VersionOf("hestrel");
    } else if (Is(name, "ARFs")) {
        std::vector<std::string> names, dirs;
        GetConfiguredArfs(names, dirs);
        // After this sort names[i] and dirs[i] no longer belong together, so the directories must
        // not be used from here on. DefaultArf below needs the pairs and leaves its lists
        // unsorted.
        std::sort(names.begin(), names.end());
        value.clear();
        for (size_t i = 0; i < names.size(); ++i) value += (i ? ";" : "") + names[i];
    } else if (Is(name, "DefaultArf")) {
        value.clear();
        CorvaneConfig config;
        std::string pafDir;
        if (config.OpenKey("") && config.ReadValue("PafDir", pafDir) && !pafDir.empty()) {
            std::vector<std::string> names, dirs;
            GetConfiguredArfs(names, dirs);
            // The directories are compared as plain text, so "/data/nz/" does not match
            // "/data/nz". The first match wins: if NZ and NZ.default both point at PafDir, the
            // answer is NZ, because country sub-sections are listed last.
            for (size_t i = 0; i < names.size(); ++i)
                if (dirs[i] == pafDir) {
                    value = names[i];
                    break;
                }
        }
    } else {
        return false;
    }
    return true;
}

int GetPropertyList(IArfSearcher* searcher, char* value, int size) {
    std::string list;
    for (const char* n : kLibraryNames) list += std::string(n) + ";";
    if (searcher) {
        char own[2048] = "";
        int rc = searcher->GetProperties("Properties", own, sizeof own);
        if (rc) return rc;
        own[sizeof own - 1] = 0;
        // The list still ends in ";" after DefaultArf, and that separates it from the searcher's
        // names. The other branch ends in a ";" of its own and has to remove it.
        list += own;
    } else {
        for (const char* n : kPluginNames) list += std::string(n) + ";";
        list.pop_back();
    }
    return CopyWhole(list, value, size);
}

// Numbers start at 1. Number 12 is asked of the searcher as PropertyName1; without a searcher, 12
// to 16 are the plug-in names. Numbers below 1, and without a searcher those above 16, return 0
// and leave the buffer as the caller emptied it.
int GetPropertyNameByNumber(IArfSearcher* searcher, int n, char* value, int size) {
    const char* found = nullptr;
    if (n >= 1 && n <= kLibraryNameCount) {
        found = kLibraryNames[n - 1];
    } else if (n > kLibraryNameCount && searcher) {
        return searcher->GetProperties(("PropertyName" + std::to_string(n - kLibraryNameCount)).c_str(), value,
                                       size);
    } else if (n > kLibraryNameCount && n - kLibraryNameCount <= kPluginNameCount) {
        found = kPluginNames[n - kLibraryNameCount - 1];
    }
    return found ? CopyWhole(found, value, size) : 0;
}

// "ArfVersion:" (or "ArfStatus:") + a reference-file name asks for the version
// (or the status) of that file's directory: the name's prefix in the caller's
// letter case, then the directory.
bool ArfVersionName(const char* name, std::string& asked) {
    const size_t prefix = StartsWith(name, "ArfVersion:") ? 11 : StartsWith(name, "ArfStatus:") ? 10 : 0;
    if (prefix == 0) return false;
    std::string path, country, options;
    // True with asked still empty means that the prefix matched but the name did not resolve. Both
    // callers then return 0 with an empty value and do not pass the name on.
    if (GetArfPath(name + prefix, path, country, options) != 0) return true;
    asked = std::string(name, prefix) + path;
    return true;
}

int GetSearcherProperty(IArfSearcher* searcher, const char* name, char* value, int size) {
    std::string asked;
    if (ArfVersionName(name, asked)) return asked.empty() ? 0 : searcher->GetProperties(asked.c_str(), value, size);
    if (Is(name, "CountryCode")) {
        IArfDb* db = searcher->GetArfDb();
        QZ_strcpy(value, db ? db->CountryCode() : "", static_cast<size_t>(size));
        return 0;
    }
    return searcher->GetProperties(name, value, size);
}

// Names not recognised here are not sent to the plug-in: they return 0 with an empty value. For
// the prefixed names the whole text is passed on, including what follows the colon.
int GetPluginProperty(const char* name, char* value, int size) {
    std::string asked;
    if (ArfVersionName(name, asked)) return asked.empty() ? 0 : GetPropertyFromDll(asked.c_str(), value, size);
    for (const char* n : kPluginNames)
        if (Is(name, n)) return GetPropertyFromDll(name, value, size);
    for (const char* prefix : {"Barcode:", "Barcode2:", "Barcode3:", "GIFProperty:"})
        if (StartsWith(name, prefix)) return GetPropertyFromDll(name, value, size);
    return 0;
}

}  // namespace

// True means the name was recognised, not that the value was sensible. OpenArfs and OpenArfPaths
// can be read through GetLibrarySetting but are not accepted here, so setting them falls through
// to the id.
bool SetLibrarySetting(const char* name, const char* value) {
    if (Is(name, "UseSockets")) {
        // A null value, or any text other than "True" in whatever letter case, selects 2, which
        // reads back as "False".
        remoteMode = value && Is(value, "True") ? 1 : 2;
    } else if (Is(name, "TcpHost")) {
        SetTcpHost(value);
    } else if (Is(name, "TcpPort")) {
        SetTcpPort(value);
    } else {
        return false;
    }
    return true;
}

bool GetLibrarySetting(const char* name, std::string& value) {
    if (Is(name, "UseSockets")) {
        value = remoteMode == 1 ? "True" : "False";
    } else if (Is(name, "TcpHost")) {
        value = GetTcpHost();
    } else if (Is(name, "TcpPort")) {
        value = GetTcpPort();
    } else if (Is(name, "OpenArfs")) {
        QZScopedLock lock(IdTableLock(), true);
        value.clear();
        // Null entries are skipped, and every name is followed by ";", the last one too:
        // NZ.default and UK.main give "NZ.default;UK.main;".
        for (PafInfo* info : IdTable())
            if (info) value += (info->searcher ? info->arfName : info->remoteArfName) + ";";
    } else if (Is(name, "OpenArfPaths")) {
        value = GetOpenArfPaths();
    } else {
        return false;
    }
    return true;
}

// names[i] and directories[i] form a pair, so both lists must be changed in step. Without an ARF
// section both come back empty.
void GetConfiguredArfs(std::vector<std::string>& names, std::vector<std::string>& directories) {
    names.clear();
    directories.clear();
    CorvaneConfig config;
    if (!config.OpenKey("ARF")) return;
    config.EnumerateValues(names, directories);
    for (size_t i = 0; i < names.size();) {
        const std::string dir = directories[i];
        if (dir.empty() || (dir.back() != '*' && dir.back() != '?')) {
            ++i;
            continue;
        }
        // A wildcard: each sub-directory that matches is a reference file.
        std::string base = dir.substr(0, dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/') + 1);
        std::string wildcard = names[i];
        names.erase(names.begin() + static_cast<long>(i));
        directories.erase(directories.begin() + static_cast<long>(i));
        char** matches = Dir_(dir.c_str());
        for (char** m = matches; m && *m; ++m) {
            // The matches are bare names, so base goes in front before the test. Names beginning
            // with "." and plain files are dropped.
            if ((*m)[0] == '.' || !DirectoryExists_((base + *m).c_str())) continue;
            names.push_back(wildcard + "." + *m);
            directories.push_back(base + *m);
        }
        FreeArray_(matches);
    }
    for (const std::string& code : config.EnumerateKeys()) {
        // Sub-sections whose names are not two or three characters long are ignored. In UK, an
        // empty value name gives "UK" and main gives "UK.main". Wildcards in these sub-sections
        // stay unexpanded, since the loop above has already run.
        if (code.size() != 2 && code.size() != 3) continue;
        CorvaneConfig sub;
        std::vector<std::string> n, d;
        if (!sub.OpenKey("ARF\\" + code)) continue;
        sub.EnumerateValues(n, d);
        for (size_t i = 0; i < n.size(); ++i) {
            names.push_back(n[i].empty() ? code : code + "." + n[i]);
            directories.push_back(d[i]);
        }
    }
}

// The new reference file is opened before the old one is given up, so a failed open leaves the id
// as it was. The current name is compared exactly, letter case included, and an equal name returns
// 0 without reopening. A null arf counts as the empty name.
int ChangeArf(int id, int openType, const char* arf) {
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    int rc = AcquirePafInfo(id, &info);
    if (rc) return rc;
    std::string name = arf ? arf : "";
    if (info->remoteId != 0) {
        if (name == info->remoteArfName) return 0;
        if ((rc = ReconnectIfBroken(info)) != 0) return rc;
        int newId = 0;
        if ((rc = OpenArfIdViaSocket(&newId, openType, name.c_str())) != 0) return rc;
        // By now newId exists, so the old id on the server can go. The result of this close is not
        // looked at, and the fields of info are rewritten after it.
        ClosePafIdViaSocket(info->remoteId);
        info->ClearProperties();
        info->remoteId = newId;
        info->openType = openType;
        info->remoteArfName = name;
        return 0;
    }
    if (!info->searcher) return ERR_PAF_NO_FINDPAF;
    if (name == info->arfName) return 0;
    ArfInfo fresh;
    char error[kArfErrorSize] = "";
    rc = OpenArfDb(name.c_str(), openType, fresh, error, kArfErrorSize - 1);
    if (rc) return SetErrorDescriptionForId(rc, id, error);
    ReleaseSearcher(info);
    rc = CreateSearcher(info, fresh);
    if (rc) {
        // No searcher was created for the database opened above, so it has to be given back here.
        CloseArfDb(fresh.db, false, false);
        return rc;
    }
    info->arfName = name;
    return 0;
}

void UnloadGeocodeFiles() {
    VarleyWrapper varley;
    if (varley.Load(nullptr, 0) != 0) return;
    varley.qzgUnloadGeocodeFiles(0);
    varley.Unload();
}

extern "C" {

int pafGetPropertiesId(int id, const char* name, char* value, int size) {
    if (!value || size < 1) return ERR_PAF_BUFFER_TOO_SMALL;
    // Later paths that return 0 without writing, such as an unknown name, rely on the buffer
    // already holding an empty string.
    value[0] = 0;
    if (!name) name = "";
    std::string text;
    if (GetLibrarySetting(name, text)) return CopyWhole(text, value, size);
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    // The code is dropped on purpose: a bad or busy id leaves info null and is answered like an id
    // without a searcher.
    AcquirePafInfo(id, &info);
    IArfSearcher* searcher = info ? info->searcher : nullptr;
    // An acquired id decides by its own remoteId, so a local id stays local after UseSockets is
    // turned on. Without one the library-wide mode counts, and the server is then asked with id 0.
    bool remote = info ? info->remoteId != 0 : IsRemoteMode();
    if (Is(name, "OpenARF")) {
        if (remote) {
            if (!info) return 0;
            return CopyWhole(info->remoteArfName, value, size);
        }
        return searcher ? CopyWhole(info->arfName, value, size) : 0;
    }
    if (remote) {
        int rc;
        if (info && (rc = ReconnectIfBroken(info)) != 0) return rc;
        return GetPropertiesIdViaSocket(info ? info->remoteId : 0, name, value, size);
    }
    if (GetLibraryProperty(name, text)) return CopyWhole(text, value, size);
    if (Is(name, "Properties")) return GetPropertyList(searcher, value, size);
    if (StartsWith(name, "PropertyName")) return GetPropertyNameByNumber(searcher, std::atoi(name + 12), value, size);
    if (searcher) {
        int rc = GetSearcherProperty(searcher, name, value, size);
        if (rc) SetErrorDescriptionForId(rc, id, nullptr);
        return rc;
    }
    return GetPluginProperty(name, value, size);
}

int pafSetPropertiesId(int id, const char* name, const char* value) {
    if (!name) name = "";
    if (SetLibrarySetting(name, value)) return 0;
    // ChangeArf acquires the id itself, so this comes before the acquisition below.
    if (Is(name, "OpenARF")) return ChangeArf(id, 0, value);
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    int rc = AcquirePafInfo(id, &info);
    if (rc) return rc;
    if (info->remoteId != 0) {
        if ((rc = ReconnectIfBroken(info)) != 0) return rc;
        rc = SetPropertiesIdViaSocket(info->remoteId, name, value);
        // A value is remembered after the server has accepted it; a refused one leaves
        // rememberedProperties unchanged.
        if (rc == 0) RememberProperty(info->rememberedProperties, name, value);
        return rc;
    }
    if (!info->searcher) return ERR_PAF_NO_FINDPAF;
    char error[256] = "";
    rc = info->searcher->PutProperties(name, value ? value : "", error, sizeof error);
    error[255] = 0;
    if (rc) SetErrorDescriptionForId(rc, id, error);
    return rc;
}

}  // extern "C"
