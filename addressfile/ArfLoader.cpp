// The plug-in loader of libwendle: the table of country plug-ins, the list of
// "DLL:" plug-ins, plug-in-wide properties and the unloading of idle plug-ins.

#include <strings.h>

#include <cctype>
#include <list>
#include <memory>

#include "addressfile/ArfRegistry.h"
#include "addressfile/WendleErrors.h"
#include "common/strings/NumberText.h"

namespace {

std::string StrLower(const char* text) {
    std::string lower = text ? text : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string FileNameOf(const char* baseName) {
    return "lib" + StrLower(baseName) + ".so";
}

// The country plug-ins, in table order, and the "DLL:" plug-ins in order of
// first use. Bindings stay at their addresses while the list grows.
struct Plugins {
    ArfLibWrapper us{"Dovick"};
    ArfLibWrapper au{"Norrow"};
    ArfLibWrapper nz{"Fenwa"};
    ArfLibWrapper uk{"Hestrel"};
    ArfLibWrapper intl{"Quillan"};
    std::list<std::unique_ptr<ArfLibWrapper>> dllPluginList;
};

Plugins& ThePlugins() {
    static Plugins plugins;
    return plugins;
}

// Unloads a binding when its plug-in has no live object.
void UnloadIfIdle(ArfLibWrapper& binding) {
    if (!binding.IsLoaded()) return;
    CanUnloadNowProc* canUnload = binding.Functions().CanUnloadNow;
    if (canUnload && canUnload() != 0) binding.Unload();
}

}  // namespace

ArfLibWrapper::ArfLibWrapper(const char* baseName)
    : LibraryWrapper(FileNameOf(baseName).c_str()), sBaseName(baseName ? baseName : "") {}

bool ArfLibWrapper::LoadFunctions(char* error) {
    static const LibraryExport kExports[] = {
        {"GetDb", true}, {"GetSearcher", true}, {"CanUnloadNow", true}, {"GetOtherProperties", false}};
    ArfPluginFunctions f;
    if (!BindExport(kExports[0], f.GetDb, error) || !BindExport(kExports[1], f.GetSearcher, error) ||
        !BindExport(kExports[2], f.CanUnloadNow, error) || !BindExport(kExports[3], f.GetOtherProperties, error))
        return false;
    oFunctions = f;
    return true;
}

QZMutex& ArfTableLock() {
    static QZMutex lock(QZMUTEX_NOT_RECURSIVE);
    return lock;
}

ArfLibWrapper* PluginForCountry(const std::string& country) {
    Plugins& p = ThePlugins();
    if (country == "US") return &p.us;
    if (country == "AU") return &p.au;
    if (country == "NZ") return &p.nz;
    if (country == "UK") return &p.uk;
    if (country == "INT") return &p.intl;
    return nullptr;
}

ArfLibWrapper* FindDllPlugin(const std::string& baseName) {
    auto& list = ThePlugins().dllPluginList;
    for (auto& binding : list)
        if (strcasecmp(binding->BaseName().c_str(), baseName.c_str()) == 0) return binding.get();
    list.push_back(std::make_unique<ArfLibWrapper>(baseName.c_str()));
    return list.back().get();
}

bool IsAllowedPluginName(const std::string& baseName) {
    // "lib" + name + ".so" must fit the 63 characters a binding keeps.
    if (baseName.empty() || baseName.size() > 63 - 6) return false;
    for (char c : baseName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

int LoadPlugin(ArfLibWrapper& binding, char* error, int errorSize) {
    char text[256] = "";
    int rc = binding.Load(text);
    if (rc && error && errorSize >= 255) QZ_strcpy(error, text, static_cast<size_t>(errorSize));
    return rc;
}

int GetPropertyFromDll(const char* name, char* value, int size) {
    GetOtherPropertiesProc* getOther = nullptr;
    {
        QZScopedLock lock(ArfTableLock(), true);
        ArfLibWrapper& au = *PluginForCountry("AU");
        int rc = LoadPlugin(au, nullptr, 0);
        if (rc) return rc;
        getOther = au.Functions().GetOtherProperties;
    }
    if (!getOther) return ERR_LIBWRAP_LOADFUNCTIONS;
    return getOther(name, value, size);
}

int GetPropertyFromDLL(const char* baseName, const char* name, char* value, int size) {
    void* library = QZDLL::FixNameAndLoad(baseName);
    if (!library) return ERR_LIBWRAP_LOADLIBRARY;
    auto getOther = reinterpret_cast<GetOtherPropertiesProc*>(QZDLL::GetProc(library, "GetOtherProperties"));
    int rc = getOther ? getOther(name, value, size) : ERR_LIBWRAP_LOADFUNCTIONS;
    QZDLL::Unload(library);
    return rc;
}

void UnloadPlugins_() {
    QZScopedLock lock(ArfTableLock(), true);
    Plugins& p = ThePlugins();
    for (ArfLibWrapper* binding : {&p.au, &p.nz, &p.us, &p.uk, &p.intl}) UnloadIfIdle(*binding);
    for (auto& binding : p.dllPluginList) UnloadIfIdle(*binding);
    // A "DLL:" plug-in that stayed loaded is forgotten without being closed:
    // its open databases keep working through their copied entry points.
    p.dllPluginList.clear();
}
