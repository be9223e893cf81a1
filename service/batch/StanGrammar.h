#pragma once

// An open grammar of the standardiser library seen through a binding of it
// (the service's own by default): it standardises wide-character input and
// answers the output fields. One object serves one thread at a time and owns
// its standardiser handle.
//
// Grammars open only by a plain name, which the library looks up in its
// grammar folder: a name holding "/", "\" or ".." is refused as not found.

#include <string>
#include <vector>

class StanLibWrapper;

// The standardiser's code for a grammar file that cannot be opened.
inline constexpr int kStanGrammarNotFound = 74;
// The standardiser's code for output longer than the buffer.
inline constexpr int kStanOutputTooLong = 61;

// True for a name that stays inside the grammar folder.
bool IsPlainGrammarName(const char* name);

class StanGrammar {
  public:
    explicit StanGrammar(StanLibWrapper* stanLib = nullptr);
    ~StanGrammar();
    StanGrammar(const StanGrammar&) = delete;
    StanGrammar& operator=(const StanGrammar&) = delete;

    // Opens the grammar in full; delimited output keeps its delimiter and XML
    // output becomes tab-delimited. The standardiser's code.
    int Open(const char* grammarName);
    // The code of stanClose, 0 when nothing was open; resets every field.
    int Close();
    // The record split into fields (by the delimiter, or by the field sizes
    // for fixed-width output).
    int Standardise(const wchar_t* input, std::vector<std::wstring>& fields);
    // The whole output record.
    int Standardise(const wchar_t* input, std::wstring& record);
    // Delimited output with this delimiter and no qualifier.
    int SetDelimiter(char delimiter);
    // The grammar's last output in full (through its LastOutput property).
    bool GetLastOutput(std::wstring& output);

    int Handle() const { return handle; }
    int BufferLength() const { return bufferLength; }
    char Delimiter() const { return delimiter; }
    const std::vector<std::string>& FieldNames() const { return fieldNames; }
    const std::vector<int>& FieldSizes() const { return fieldSizes; }

  private:
    int Run(const wchar_t* input, std::wstring& record);

    StanLibWrapper& lib;
    int handle = 0;
    int bufferLength = 0;
    char delimiter = 0;
    wchar_t wideDelimiter = 0;
    std::vector<std::string> fieldNames;
    std::vector<int> fieldSizes;
};

// The standardiser's text of a code ("" when it has none), or "Undefined Stan
// Error: <code>" when the library cannot be asked.
std::string StanErrorTextOf(int code, StanLibWrapper* stanLib = nullptr);
// A property of the standardiser library, "" when the call fails.
std::string GetStanLibProperty(const char* name, StanLibWrapper* stanLib = nullptr);
