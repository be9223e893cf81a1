// The exports of libhestrel, the United Kingdom plug-in.

#include "plugins/uk/UkArfDb.h"
#include "plugins/uk/UkArfSearcher.h"
#include "plugins/us/shared/PluginObjects.h"
#include "plugins/us/shared/SearcherText.h"

#include "plugins/anz/plugin/PluginFrame.h"

// Hands the loader the engine version, new UK database and searcher objects, and named properties;
// the object exports only choose the UK types, and the shared plug-in helpers they call do the
// rest.
void GetPafEngineVersion(int& major, int& minor, int& build, int& revision) {
    major = 5;
    minor = 10;
    build = 1;
    revision = 2;
}

ANZ_PLUGIN_EXPORT IArfDb* GetDb() {
    return NewCountedDb<UkArfDb>();
}

ANZ_PLUGIN_EXPORT IArfSearcher* GetSearcher(IArfDb* db) {
    return NewCountedSearcher<UkArfSearcher, UkArfDb>(db);
}

ANZ_PLUGIN_EXPORT int GetOtherProperties(const char* name, char* value, int size) {
    return OtherPluginProperty(name, value, size);
}
