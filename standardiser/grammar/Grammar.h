#pragma once

// The compiled form of one grammar file, filled once by a GrammarReader and
// read-only afterwards, and the small companions a loaded grammar carries.

#include <climits>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "standardiser/grammar/Command.h"
#include "standardiser/grammar/Declarations.h"
#include "standardiser/grammar/DllDef.h"
#include "standardiser/grammar/Table.h"
#include "standardiser/grammar/TokenDef.h"
#include "standardiser/grammar/ToleranceRule.h"

class GrammarLoader;

// Format of the output record.
struct OutputFormat {
    int iType = 0;        // 0 fixed width, 1 delimited, 2 XML, 3 null-delimited fixed width
    char cDelimiter = 0;  // delimiter of type 1
    char cQualifier = 0;  // text qualifier of type 1, 0 none

    void Clear() {
        iType = 0;
        cDelimiter = 0;
        cQualifier = 0;
    }
};

class CGrammar {
  public:
    // Positions in texts are counted from 1.
    static constexpr int iBase = 1;

    enum ReadFlag : int {
        kNotRead = 0,
        kFullRead = 1,
        kHeaderRead = 2,  // only description, suggested divider and output fields
    };

    struct SubGrammar {
        char sFile[256] = {};
        char sName[kGrammarNameSize] = {};
        GrammarLoader* pLoader = nullptr;  // set by the grammar's load step
    };

    OutputFormat oOutputFormat;
    char cSuggestedDivider = 0;
    int iInitialiseStart = -1;
    int iFinaliseStart = -1;
    int iReadFlag = kNotRead;
    char sDescription[256] = {};
    char sGrammarFile[PATH_MAX] = {};
    std::vector<unsigned int> vPreParse;
    std::vector<unsigned int> vPostParse;
    std::vector<TokenDef> vTokenDefs;
    std::vector<OutputField> vOutputFields;
    std::vector<Table> vTables;
    std::vector<Command> vCommands;
    std::vector<VariableDef> vGlobalVariables;
    std::vector<DllDef> vLibrarySections;
    std::vector<DllFunction> vLibraryFunctions;
    std::vector<ToleranceRule> vToleranceRules;
    std::vector<VariableDef> vVariables;
    std::vector<VariableDef> vNumericVariables;
    std::vector<VariableDef> vBooleanVariables;
    std::vector<VariableDef> vVectorVariables;
    std::vector<const wchar_t*> vLiterals;  // pooled
    std::vector<SubGrammar> vSubGrammars;
    std::vector<Subroutine> vSubroutines;
    std::vector<const char*> vProperties;  // "name=value", pooled
    std::vector<ParameterDef> vParameters;
    std::vector<const char*> vNarrowPool;   // interned narrow texts
    std::vector<const wchar_t*> vWidePool;  // interned wide texts
    bool bHasEncryptedSection = false;
    std::vector<char*> vNarrowBuffers;   // every narrow text allocated; owned
    std::vector<wchar_t*> vWideBuffers;  // every wide text allocated; owned

    CGrammar() = default;
    ~CGrammar();
    CGrammar(const CGrammar&) = delete;
    CGrammar& operator=(const CGrammar&) = delete;

    // Resets every member to its initial value and frees every buffer.
    CGrammar& Clear();

    bool HasEncryptedSection() const { return bHasEncryptedSection; }

    // The value of the first property "name=value" whose name equals the given
    // one (with case). 0 when it fits (or without a buffer, its length is the
    // result); otherwise the first size - 1 characters and the value's length.
    int GetProperty(const char* name, char* buffer, int size) const;

    // Adds "name=value", or replaces the text of a property with the same name.
    // 126 without "=", 113 when no memory.
    int AddToProperties(const char* text);

    // String pool. The interned forms return an equal text already held
    // instead of a new copy. Null when no memory.
    const char* AddToStringList(const char* text);
    const char* AddToStringList(const char* text, size_t length);
    const wchar_t* AddToStringListU(const wchar_t* text);
    const wchar_t* AddToStringListU(const wchar_t* text, size_t length);
    // A new copy, without search.
    const wchar_t* AddToStringList_NoDupeCheck(const wchar_t* text);
    const wchar_t* AddToStringList_NoDupeCheck(const wchar_t* text, size_t length);

    // Writes a wide text for a listing: characters 32 to 255 that are printable
    // as one byte, every other character as "<code>".
    static void DisplayString(FILE* file, const wchar_t* text);

    // The table of that exact name as one block allocated with malloc (the
    // caller frees it): per entry the word, "=", the abbreviation (or the word)
    // in UTF-8 and a NUL, then one more NUL. No text (null) for a grammar with
    // an encrypted section or an unknown table. 0, or 113 when no memory.
    int DumpTable(char** text, const char* name) const;

    // The listing of the whole grammar, and of its literals and commands.
    void OutputReadGrammar(FILE* file) const;
    void OutputCommands(FILE* file) const;

  private:
    // Look-up of the interned texts by content (views into the owned buffers).
    std::unordered_map<std::string_view, const char*> mNarrowIndex;
    std::unordered_map<std::wstring_view, const wchar_t*> mWideIndex;

    void FreeBuffers();
    char* NewNarrow(const char* text, size_t length);
    wchar_t* NewWide(const wchar_t* text, size_t length);
};

// Values of a loaded grammar's global variables, one text (with its
// terminator) per global variable.
struct GlobalGrammarInfo {
    std::vector<std::vector<wchar_t>> vGlobalValues;
    void Clear() { vGlobalValues.clear(); }
};

// Run-time state of a loaded grammar's libraries.
struct DynamicGrammarInfo {
    typedef int (*DllFunctionPtr)(char* buffer, int size);
    typedef int (*DllInitFinalPtr)();

    std::vector<void*> vLibraries;
    std::vector<DllInitFinalPtr> vFinalFunctions;
    std::vector<int> vInitResults;
    std::vector<DllFunctionPtr> vFunctions;

    void Clear() {
        vLibraries.clear();
        vFinalFunctions.clear();
        vInitResults.clear();
        vFunctions.clear();
    }
};

// The read-only view of one loaded grammar that standardiser instances are
// built on. Owns nothing.
struct FullGrammar {
    const CGrammar* pGrammar = nullptr;
    const GlobalGrammarInfo* pGlobalInfo = nullptr;
    const DynamicGrammarInfo* pDynamicInfo = nullptr;
};

// No compiled form is ever written: a grammar is always compiled from its
// text. Writes nothing and returns 0.
int WriteGrammar(const CGrammar& grammar, const char* path);
