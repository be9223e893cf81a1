#pragma once
// The plug-in loader and the registry of opened reference files of libwendle.
//
// The loader holds one binding per country plug-in (Dovick for US, Norrow for
// AU, Fenwa for NZ, Hestrel for UK, Quillan for INT files) and the bindings of
// plug-ins named by "DLL:" paths; it loads a plug-in on first use and unloads
// it only when the plug-in says none of its objects is alive.
//
// The registry turns a reference-file name into a directory, a country and
// options (from the configuration), opens one database per directory and
// shares it among every holder; it also opens the database of the id-less
// functions, which must be Australian.

#include <climits>
#include <string>

#include "addressfile/ArfPlugin.h"
#include "common/LibraryWrapper.h"
#include "common/threads/QZMutex.h"

// One opened database with the entry points of the plug-in that made it; a
// free registry entry has a null db. Copies do not own the database.
struct ArfInfo {
    IArfDb* db = nullptr;
    ArfPluginFunctions functions;
};

// The binding of one plug-in: "lib" + lower-case base name + ".so".
class ArfLibWrapper : public LibraryWrapper {
  public:
    explicit ArfLibWrapper(const char* baseName);
    // Binds GetDb, GetSearcher and CanUnloadNow (required, in that order) and
    // GetOtherProperties (optional).
    bool LoadFunctions(char* error) override;
    ArfPluginFunctions Functions() const { return oFunctions; }
    std::string BaseName() const { return sBaseName; }

  private:
    void ClearFunctions() override { oFunctions = ArfPluginFunctions(); }

    ArfPluginFunctions oFunctions;
    std::string sBaseName;
};

// Guards the registry's table, the open counts, the global database and the
// loading of plug-ins. Plain (not recursive).
QZMutex& ArfTableLock();

// The binding of the plug-in table for a country code (US, AU, NZ, UK, INT);
// null for any other. Callers hold ArfTableLock while they load it.
ArfLibWrapper* PluginForCountry(const std::string& country);
// The binding of a "DLL:" plug-in by base name (any letter case), created when
// missing. Called under ArfTableLock.
ArfLibWrapper* FindDllPlugin(const std::string& baseName);
// Whether a "DLL:" base name may be loaded: letters, digits and "_" only, and
// short enough that the library's file name is never cut.
bool IsAllowedPluginName(const std::string& baseName);
// Loads a binding with an error buffer of its own; the loader's text goes into
// error (cut to errorSize - 1) when errorSize is at least 255.
int LoadPlugin(ArfLibWrapper& binding, char* error, int errorSize);
// A property of the Australian plug-in through its GetOtherProperties: 0 or
// its code; 990 or 991 when it cannot be loaded, 991 without the export.
int GetPropertyFromDll(const char* name, char* value, int size);
// The same from the plug-in "lib" + baseName + ".so", loaded for this call only.
int GetPropertyFromDLL(const char* baseName, const char* name, char* value, int size);
// Unloads every plug-in whose CanUnloadNow says it is idle and forgets the
// "DLL:" bindings. Holds ArfTableLock for the whole pass.
void UnloadPlugins_();

// Registry. Open types: 0 as configured, 1 disk, 2 memory, 3 mapped, 4 caller's memory.
int GetArfPath(const char* arf, std::string& path, std::string& country, std::string& options);
int GetArfCountry(const std::string& dir, std::string& country, char* error, int errorSize);
int OpenTypeFromText(const char* word);
void ResolveOpenType(int& openType, std::string options);
int RegistryErrorToPafError(int code);
// Bytes of the error buffers of the opens below: a whole PATH_MAX path and its text.
inline constexpr int kArfErrorSize = PATH_MAX + 256;

// Opens (or shares) the database of a reference file. On success info is a
// copy of the entry and the database's open count includes the caller.
int OpenArfDb(const char* arf, int openType, ArfInfo& info, char* error, int errorSize);
// Opens the database of the id-less functions into global, or raises the
// count of the one already open there.
int OpenGlobalPafDb(int openType, ArfInfo& global, char* error, int errorSize);
// The directories of every open database of the table, joined by ";".
std::string GetOpenArfPaths();
// Forgets every resolved name and the cached default and base directories.
void ExpireArfPaths();

// (null, true, true) closes every database of the table without a lock;
// (db, false, false) lets go of one holder; (db, true, false) closes db.
int CloseArfDb(const IArfDb* db, bool force, bool all);
// Lets go of one holder of a database outside the table (the id-less
// functions' database); db becomes null when this closed it.
void CloseGlobalPafDb(IArfDb*& db);
// Closes one open of the id-less functions' database (pafClosePaf): after the
// last one global is emptied, and the database closes when its last holder
// (an implicit id) lets go of it.
void CloseGlobalPafDbOpen(ArfInfo& global);
// One more holder of a database.
void IncreaseOpenArfDbRefCount(IArfDb* db);
