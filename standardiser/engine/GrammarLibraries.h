#pragma once

// Grammar libraries: the shared libraries that a grammar's library sections
// name. A load opens them, binds their functions by name and runs their
// initialise functions; a close runs their final functions and unloads them.
// Calls from statements go through CStan::CallDll.

#include <string>

#include "standardiser/grammar/Grammar.h"

class GrammarLoader;

// Set by the standardiser library's teardown before it destroys the open
// handles: while set, unloading a grammar's libraries does nothing.
extern bool bDllMainProcessDetach;

// The file name under which a library section's library is opened (before
// the grammar directory is tried): "wendle32[.dll]" is the address-file
// library; ".so" is appended and "lib" put in front as needed.
std::string GrammarLibraryFileName(const char* sectionName);

// Opens the grammar's libraries (directory: the grammar file's, ending in its
// separator), binds their functions and runs their initialise functions.
// 0, 97, 98, 184 (or 96 when an initialise function raised an exception),
// with the detail in the loader's extra error text.
int LoadGrammarLibraries(GrammarLoader& loader, const char* directory);
// Runs the final functions and closes the libraries: 0, or 99 when a library
// cannot be closed.
int UnloadGrammarLibraries(GrammarLoader& loader);

// Sets function to the address of the named function in the library (null
// when missing). Functions of the section "wendle32[.dll]" get the prefix
// "paf" when they lack it.
void* GetFunctionAddressFromDll(const char* libraryName, const char* functionName, void* handle);
template <class F>
void GetFunctionFromDll(const char* libraryName, const char* functionName, void* handle, F& function) {
    function = reinterpret_cast<F>(GetFunctionAddressFromDll(libraryName, functionName, handle));
}

// Logs "Exception occurred in calling <text>" (or "DLL" for no text) to the
// standardiser's log file and to standard output.
void write_file(const char* text);
