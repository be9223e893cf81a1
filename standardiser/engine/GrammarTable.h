#pragma once

// The loaded-grammar table: one shared compiled copy per grammar file, with
// reference counts, keep-loaded marks and expiry. Every standardiser handle
// and every sub-grammar reaches its compiled grammar through LoadGrammar and
// gives it back with CloseGrammar.

class GrammarLoader;

inline constexpr int ERR_TOO_MANY_GRAMMAR_FILES = 1001;  // every slot of the table is taken
inline constexpr int ERR_INVALID_GRAMMAR_REF = 1003;     // the loader is in no slot
inline constexpr int ERR_OPENGRAMMAR = 1004;             // the grammar failed to load (in another call)

// LoadGrammar flags.
enum : int {
  LOADGRAMMAR_HEADER_ONLY = 2,   // read stops after the output fields
  LOADGRAMMAR_NO_REFERENCE = 4,  // used by the table's own start
};

// Services the standardiser library gives the table. A null member keeps the
// default: one process-wide loading counter; the code's number as its text.
struct GrammarTableHooks {
  // The calling thread's count of grammar reads.
  int* (*pLoadingCounter)() = nullptr;
  // Writes the message of a code (at most 255 characters and a NUL).
  void (*pErrorMessage)(int code, char* buffer) = nullptr;
  // Writes the path of the log file ("" when there is none); buffer of PATH_MAX.
  void (*pLogFileName)(char* buffer) = nullptr;
};
void SetGrammarTableHooks(const GrammarTableHooks& hooks);

// Whether the start loads the "Autoload" grammars (library property AutoLoad).
extern bool gbAutoLoad;

// Installs the grammar loader's services: sub-grammars load and close through
// LoadGrammar and CloseGrammar, grammar libraries through the library loader.
// Called by the standardiser library at its start.
void InstallGrammarTableServices();

// The error text receives at most errorTextSize characters and a NUL.
int LoadGrammar(GrammarLoader*& grammar, const char* name, char* errorText, int errorTextSize, int loadFlags,
                bool fromStart, const char* directory);
int CloseGrammar(GrammarLoader* grammar, bool alreadyLocked);
int IncreaseGrammarReferenceCount(const GrammarLoader* grammar);

bool KeepGrammarLoaded(const char* name);
bool DontKeepGrammarLoaded(const char* name);
bool DontKeepAnyGrammarLoaded(bool alreadyLocked);

int ExpireGrammar(const char* name, int& expired, int& reloaded, bool logErrors);
int ExpireAllGrammars(int& expired, int& reloaded);

// A new text (delete[] by the caller) of "name<NN>" for every loaded grammar
// (NN: its reference count in two digits, 99 for more);
// null when memory runs out.
char* GetListOfOpenGrammars();
int GetClientCount();
bool GetDefaultDir(char* buffer, int size);

// Tears the table down; later calls find no table (LoadGrammar gives 1001).
int CloseGrammars();
// Tears the table down and lets the next call start a new one from the
// configuration (for tests, which need a fresh table each).
void ResetGrammarTable();

// Appends the text to the standardiser's log file (the hook's name, else
// "/tmp/marrel.log"): opened for appending, owner-only, never through a
// symbolic link. Nothing when the name is empty or the file cannot be opened.
void AppendToStanLog(const char* text);

// Library properties "PAF:..." / "PafVersionInfo", and the reference-file
// set's version numbers.
void GetPafProperty(const char* name, char* value, int size);
void GetPafVersion(int& cycle, int& release);
