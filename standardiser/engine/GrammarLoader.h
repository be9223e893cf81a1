#pragma once

// One loaded grammar: the compiled grammar with the run-time state that all
// standardiser instances of it share (the values of its global variables and
// the state of its libraries). A load reads and compiles the file, loads the
// sub-grammars, loads the libraries and runs the INITIALISE statements; a
// close runs the FINALISE statements, unloads the libraries and releases the
// sub-grammars.
//
// The loader reaches the loaded-grammar table and the grammar libraries
// through GrammarLoaderServices. Without installed services a sub-grammar is
// read into a loader of its own (not shared) and a grammar with library
// sections that must load fails with ERR_FUNCTIONALITY_NOTSUPPORTED.

#include <cstdint>

#include "standardiser/grammar/Grammar.h"

class GrammarLoader;
class GrammarReader;

struct GrammarLoaderServices {
  // Gives the loaded sub-grammar of the name: flags carry the debug flag
  // 0x400 of the parent load; directory, when given, is tried first for a
  // relative name. The error text (size characters and a NUL) receives the
  // detail of a failure.
  int (*pLoadSubGrammar)(GrammarLoader*& loader, const char* name, char* errorText, int size, int flags,
                         const char* directory) = nullptr;
  // Releases a sub-grammar given by pLoadSubGrammar.
  int (*pCloseSubGrammar)(GrammarLoader* loader) = nullptr;
  // Loads the grammar's libraries (directory: the grammar file's, ending in
  // its separator) and fills the loader's DynamicGrammarInfo.
  int (*pLoadDlls)(GrammarLoader& loader, const char* directory) = nullptr;
  // Runs the final functions and unloads the libraries.
  int (*pUnloadDlls)(GrammarLoader& loader) = nullptr;
  // The 64-bit checksum of a fully read grammar, in place of the built-in one.
  uint64_t (*pChecksum)(GrammarLoader& loader) = nullptr;
};

// Installs the services (process-wide; call before any grammar is loaded).
// A member left null keeps the default behaviour.
void SetGrammarLoaderServices(const GrammarLoaderServices& services);
const GrammarLoaderServices& GetGrammarLoaderServices();

class GrammarLoader {
 public:
  CGrammar oGrammar;
  GlobalGrammarInfo oGlobalInfo;
  DynamicGrammarInfo oDynamicInfo;
  FullGrammar oFullGrammar;
  char sExtraError[256];
  bool bInitialised;
  uint64_t iChecksum;

  GrammarLoader();
  ~GrammarLoader();
  GrammarLoader(const GrammarLoader&) = delete;
  GrammarLoader& operator=(const GrammarLoader&) = delete;

  // Closes what the loader held, compiles the file (read flag 1 full, 2 the
  // header only) and completes the load.
  int ReadGrammar(const char* path, int readFlag, int debugFlags, bool pathIsAbsolute);
  // The same for a grammar held in memory; name stands for its file name.
  int ReadGrammarText(const char* name, const char* text, size_t length, int readFlag, int debugFlags);
  int Close_();
  int RunInitialiseCommand();
  int RunFinaliseCommand();
  int LoadDlls(const char* directory);
  int UnloadDlls();
  uint64_t Checksum();

  const CGrammar& GetGrammar() const { return *oFullGrammar.pGrammar; }
  const FullGrammar& GetFullGrammar() const { return oFullGrammar; }
  // Copies at most n characters of the extra error text and a NUL.
  void GetExtraErrorInfo(char* buffer, int n) const;

 private:
  int CompleteLoad(const char* path, bool pathIsAbsolute, int debugFlags);
  // Ends a read whose text the reader has taken (rc: the result of taking
  // it): header reads are listed and end there, full reads load the rest.
  int FinishRead(GrammarReader& reader, int rc, int readFlag, int debugFlags, const char* path,
                 bool pathIsAbsolute);
  // The sub-grammars were read into loaders of our own (no grammar table).
  bool bOwnsSubGrammars = false;
  void ListGrammar() const;
};
