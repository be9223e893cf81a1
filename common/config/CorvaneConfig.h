#pragma once

// The configuration file ".corvane": one setting a line, a key path with "/"
// separators, the value's name, "=" and the value. Names match without regard
// to case and the first matching line wins. The file is found as ".corvane" in
// the working directory, then as the file named by CORVANE_CONFIG_FILE, then
// as ".corvane" in HOME, then as "/usr/etc/.corvane". A process that changes
// its working directory can pin the file first (PinConfigFile).

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int ERR_REGISTRY_KEYVALUE_TOOBIG = 1300;     // key path and name too long
inline constexpr int ERR_REGISTRY_NO_CONFIG_FILE = 1301;      // no configuration file found
inline constexpr int ERR_REGISTRY_KEY_NOT_FOUND = 1302;       // no line holds the value
inline constexpr int ERR_REGISTRY_OPEN = 1303;                // not returned here
inline constexpr int ERR_OUTOFMEMORY = 1304;                  // not returned here
inline constexpr int ERR_REGISTRY_NON_ADMIN_ACCESS = 1305;    // not returned here
inline constexpr int ERR_REGISTRY_FILE_READ = 1320;           // the stream reported an error
inline constexpr int ERR_REGISTRY_INVALID_VALUE_NAME = 1321;  // the name holds "/" or "="
inline constexpr int ERR_REGISTRY_VALUE_NOT_NUMBER = 1322;    // empty or not wholly a number

// The configuration file opened for reading, searched in the order above; a
// HOME longer than maxHomeLength characters is passed over. Null when none is found.
// Once the file is pinned only the pinned file is opened.
FILE* OpenConfigFile(size_t maxHomeLength);

// Fixes the configuration file of the process, and of the libraries it loads,
// to the one found now (by its absolute path; none when none is found), so
// that a later change of the working directory changes nothing. The pin
// travels in the environment variable CORVANE_CONFIG_PINNED.
void PinConfigFile();

// Bytes of the line buffer of both readers of the file: a key path and name
// (254 characters at most) with its "=" and a whole PATH_MAX path.
inline constexpr int kConfigLineSize = PATH_MAX + 256;

// The next line of the configuration file in buffer: at most size - 1 bytes,
// the line end ("\n" or "\r\n") removed. The rest of a longer line is read and
// dropped: it is never taken as a line, or a setting, of its own. Null at the
// end of the file.
char* ReadConfigLine(char* buffer, int size, FILE* file);

// For std::string a copy; for std::wstring the UTF-8 text decoded.
template <class S>
S FromUtf8IfWide(const std::string& text);
template <>
std::string FromUtf8IfWide<std::string>(const std::string& text);
template <>
std::wstring FromUtf8IfWide<std::wstring>(const std::string& text);

// Reads the file once per object (on the first OpenKey) and answers look-ups
// under a current key. One object is used by one thread at a time.
class CorvaneConfig {
  public:
    CorvaneConfig();

    // Finds and reads the file if not done yet, then makes key (sections
    // written with "\" or "/") the current key. mode is ignored. False with
    // the load error when no file could be read.
    bool OpenKey(const std::string& key, int mode = 0);
    bool ReadValue(const std::string& name, std::string& value);
    bool ReadValue(const std::wstring& name, std::wstring& value);
    bool ReadValueI(const std::string& name, unsigned int& value);
    // The settings directly under the current key, in file order.
    void EnumerateValues(std::vector<std::string>& names, std::vector<std::string>& values);
    void EnumerateValues(std::vector<std::wstring>& names, std::vector<std::wstring>& values);
    // The names of the sub-keys directly under the current key, sorted, each once.
    std::vector<std::string> EnumerateKeys();
    int LastError() const { return iLastError; }

  private:
    template <class S>
    bool ReadValueT(const S& name, S& value);
    template <class S>
    void EnumerateValuesT(std::vector<S>& names, std::vector<S>& values);
    void EnsureConfigFileLoaded();
    int ReadConfigFile(FILE* file);
    void SetCurrentKey(std::string key);
    bool SetError(int code);

    std::vector<std::string> vLines;
    std::string sCurrentKey;
    bool bLoaded;
    int iLoadError;
    int iLastError;
};
