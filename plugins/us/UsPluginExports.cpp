// The exports of libdovick, the United States plug-in.

#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfSearcher.h"
#include "plugins/us/shared/PluginObjects.h"
#include "plugins/us/shared/SearcherText.h"

#include "plugins/anz/plugin/PluginFrame.h"

// Set while the library is being unloaded: the searchers' standardiser
// clients then leave their grammar handles alone.
bool bDllProcessDetach = false;

namespace {

__attribute__((destructor)) void PluginProcessDetach() {
    bDllProcessDetach = true;
}

}  // namespace

void GetPafEngineVersion(int& major, int& minor, int& build, int& revision) {
    major = 5;
    minor = 10;
    build = 9;
    revision = 2;
}

ANZ_PLUGIN_EXPORT IArfDb* GetDb() {
    return NewCountedDb<UsArfDb>();
}

ANZ_PLUGIN_EXPORT IArfSearcher* GetSearcher(IArfDb* db) {
    return NewCountedSearcher<UsArfSearcher, UsArfDb>(db);
}

ANZ_PLUGIN_EXPORT int GetOtherProperties(const char* name, char* value, int size) {
    return OtherPluginProperty(name, value, size);
}
