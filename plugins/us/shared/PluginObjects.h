#pragma once

// The databases and searchers that the US and UK plug-ins' exports create,
// each counted as a live object of the plug-in's frame while it exists (its
// Release takes the count back); a failed creation takes it back at once.

#include "addressfile/ArfPlugin.h"
#include "plugins/anz/plugin/PluginFrame.h"

template <class Db>
IArfDb* NewCountedDb() {
    IncrementDbObjectCount();
    PerformOnDelete guard(DecrementDbObjectCount);
    IArfDb* db = new Db;
    guard.Cancel();
    return db;
}

// A searcher on a database of this plug-in; null for any other.
template <class Searcher, class Db>
IArfSearcher* NewCountedSearcher(IArfDb* db) {
    Db* database = dynamic_cast<Db*>(db);
    if (!database) return nullptr;
    IncrementSearcherObjectCount();
    PerformOnDelete guard(DecrementSearcherObjectCount);
    IArfSearcher* searcher = new Searcher(database);
    guard.Cancel();
    return searcher;
}
