#pragma once

// INI files of the builder's job descriptions (data sources, geocode jobs) and of the files it writes for
// later runs: an ordered list of sections, each an ordered list of key=value
// entries, kept in memory and written back in the same order.
//
// Names and keys match without regard to ASCII case (bytes above 127 must be
// equal); the first match wins. Values are stored as read (UTF-8 or
// Windows-1252 bytes): nothing is unescaped, unquoted or cut at a comment.
// The wide forms convert at the boundary: wide text given by the caller is
// encoded as UTF-8; stored text comes back decoded from UTF-8 when valid,
// else byte by byte.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

inline constexpr int ERR_INIFILE_OPEN = 1993;  // the file cannot be opened, written or closed
inline constexpr int ERR_INIFILE_DUPLICATE_ENTRY = 1994;
inline constexpr int ERR_INIFILE_DUPLICATE_SECTION = 1995;
inline constexpr int ERR_INIFILE_LINE_OUTOF_SECTION = 1996;
inline constexpr int ERR_INIFILE_INVALID_LINE = 1997;
inline constexpr int ERR_INIFILE_LINE_TOOLONG = 1998;
inline constexpr int ERR_INIFILE_OUT_OF_MEMORY = 1999;

class IniFile;

class IniEntry {
  public:
    IniEntry(const std::string& key, const std::string& value) : sKey(key), sValue(value), bRead(false) {}

    std::string GetKey() const { return sKey; }
    std::wstring GetKeyW() const;
    std::string GetValue() const { return sValue; }
    std::wstring GetValueW() const;
    void SetKey(const std::string& key) { sKey = key; }
    void SetKey(const std::wstring& key);
    void SetValue(const std::string& value) { sValue = value; }
    void SetValue(const std::wstring& value);

    const std::string& Key() const { return sKey; }
    const std::string& Value() const { return sValue; }
    bool WasRead() const { return bRead; }
    void MarkRead() { bRead = true; }

  private:
    std::string sKey;
    std::string sValue;
    bool bRead;
};

class IniSection {
  public:
    IniSection(IniFile* owner, const std::string& name) : sName(name), pOwner(owner) {}
    IniSection(IniFile* owner, const std::wstring& name);

    const char* GetName() const { return sName.c_str(); }
    std::wstring GetNameW() const;
    void SetName(const std::string& name) { sName = name; }
    void SetName(const std::wstring& name);

    unsigned EntryCount() const { return static_cast<unsigned>(vEntries.size()); }
    bool HasEntry(const std::string& key) const { return LookupEntry(key) != nullptr; }
    bool HasEntry(const std::wstring& key) const;

    // FindEntry and GetEntry mark the entry as read; LookupEntry does not.
    IniEntry* FindEntry(const std::string& key);
    IniEntry* GetEntry(unsigned position);
    IniEntry* LookupEntry(const std::string& key) const;
    IniEntry* LookupEntry(const std::wstring& key) const;

    std::string GetString(const std::string& key, const std::string& def = std::string()) const;
    std::wstring GetString(const std::wstring& key, const std::wstring& def = std::wstring()) const;
    // 0 when the whole value fits, else the size needed (length + 1) with the
    // value cut to size - 1 bytes. A missing key gives the default ("" for null).
    int GetString(const std::string& key, char* buffer, unsigned size, const char* def) const;
    bool GetValue(std::string& out, const std::string& key) const;
    bool GetValue(std::wstring& out, const std::wstring& key) const;
    bool GetBool(const std::string& key, bool def) const;
    bool GetBool(const std::wstring& key, bool def) const;
    int GetInt(const std::string& key, int def) const;
    int GetInt(const std::wstring& key, int def) const;
    double GetDouble(const std::string& key, double def) const;
    double GetDouble(const std::wstring& key, double def) const;

    void SetString(const std::string& key, const std::string& value);
    void SetString(const std::wstring& key, const std::wstring& value);
    void SetString(const std::wstring& key, const std::string& value);
    void SetString(const std::string& key, const std::wstring& value);
    void AppendValue(const std::string& key, const std::string& value);
    void AppendValue(const std::wstring& key, const std::wstring& value);
    void SetBool(const std::string& key, bool value);
    void SetBool(const std::wstring& key, bool value);
    void SetInt(const std::string& key, int value);
    void SetInt(const std::wstring& key, int value);
    void SetLong(const std::string& key, long value);
    void SetLong(const std::wstring& key, long value);
    void SetDouble(const std::string& key, double value);
    void SetDouble(const std::wstring& key, double value);
    void SetChar(const std::string& key, char value);
    void SetChar(const std::wstring& key, wchar_t value);

    void DeleteEntry(const std::string& key);
    void DeleteEntry(const std::wstring& key);
    int DeleteEntriesWithPrefix(const std::string& prefix);
    int DeleteEntriesWithPrefix(const std::wstring& prefix);
    void Clear() { vEntries.clear(); }

    std::vector<std::string> GetKeys() const;
    std::vector<std::wstring> GetKeysW() const;
    std::vector<std::string> GetKeysWithPrefix(const std::string& prefix) const;
    std::vector<std::wstring> GetKeysWithPrefix(const std::wstring& prefix) const;

    // The key=value lines, values escaped; Write returns false on a stream error.
    bool Write(FILE* file) const;
    std::string ToString() const;

  private:
    friend class IniFile;
    int IndexOf(const std::string& key) const;
    bool PrefixMatchW(const std::string& key, const std::wstring& prefix) const;

    std::string sName;
    std::vector<std::unique_ptr<IniEntry>> vEntries;
    IniFile* pOwner;
};

class IniFile {
  public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Options: change them before reading or editing.
    bool AllowLinesOutsideSections;
    bool TrimBlanks;
    bool AppendDuplicateKeys;
    bool MoveChangedKeysToEnd;

    // Reading adds to what is held. 0, or the code of the first bad line
    // (what was parsed before it stays), or 1993 when the file cannot be
    // opened. error (may be null) receives the reason of a failure.
    int Read(const char* path, std::string* error = nullptr);
    int Read(FILE* file, std::string* error = nullptr);
    int ReadFromText(const std::string& text, std::string* error = nullptr);
    // 0, or 1993 when the file cannot be created, written or closed.
    int Write(const char* path, std::string* error = nullptr) const;
    // False when the stream reported an error.
    bool Write(FILE* file) const;
    std::string ToString() const;

    std::string GetPath() const { return sPath; }
    std::wstring GetPathW() const;
    bool HasByteOrderMark() const { return bByteOrderMark; }
    static std::string LookupError(int code);

    void Clear();
    void BeginOrderedSections();
    bool OrderSections() const { return bOrderSections; }

    IniSection* AddSection(const std::string& name);
    IniSection* AddSection(const std::wstring& name);
    IniSection* FindSection(const std::string& name) const;
    IniSection* FindSection(const std::wstring& name) const;
    IniSection* GetSection(unsigned position) const;
    unsigned SectionCount() const { return static_cast<unsigned>(vSections.size()); }
    std::vector<std::string> GetSectionNames() const;
    std::vector<std::wstring> GetSectionNamesW() const;
    bool HasSection(const std::string& name) const { return FindSection(name) != nullptr; }
    bool HasSection(const std::wstring& name) const { return FindSection(name) != nullptr; }
    void DeleteSection(const std::string& name);
    void DeleteSection(const std::wstring& name);
    bool HasEntry(const std::string& section, const std::string& key) const;
    bool HasEntry(const std::wstring& section, const std::wstring& key) const;
    void DeleteEntry(const std::string& section, const std::string& key);
    void DeleteEntry(const std::wstring& section, const std::wstring& key);

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def = std::string()) const;
    std::wstring GetString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def = std::wstring()) const;
    int GetString(const std::string& section, const std::string& key, char* buffer, unsigned size,
                  const char* def) const;
    bool GetBool(const std::string& section, const std::string& key, bool def) const;
    bool GetBool(const std::wstring& section, const std::wstring& key, bool def) const;
    int GetInt(const std::string& section, const std::string& key, int def) const;
    int GetInt(const std::wstring& section, const std::wstring& key, int def) const;
    double GetDouble(const std::string& section, const std::string& key, double def) const;
    double GetDouble(const std::wstring& section, const std::wstring& key, double def) const;

    void SetString(const std::string& section, const std::string& key, const std::string& value);
    void SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    void SetBool(const std::string& section, const std::string& key, bool value);
    void SetBool(const std::wstring& section, const std::wstring& key, bool value);
    void SetInt(const std::string& section, const std::string& key, int value);
    void SetInt(const std::wstring& section, const std::wstring& key, int value);
    void SetLong(const std::string& section, const std::string& key, long value);
    void SetLong(const std::wstring& section, const std::wstring& key, long value);
    void SetDouble(const std::string& section, const std::string& key, double value);
    void SetDouble(const std::wstring& section, const std::wstring& key, double value);
    void SetChar(const std::string& section, const std::string& key, char value);
    void SetChar(const std::wstring& section, const std::wstring& key, wchar_t value);

    // Writes every entry that no reader looked up (FindEntry, GetEntry) under
    // the heading, grouped by section; nothing when all were read.
    void ShowUnaccessedEntries(FILE* out, const char* heading) const;

    // Parses one line (without its line end) into the sections: 0 or a code.
    int ReadLine(const char* line);

  private:
    int ReadLines(FILE* file, std::string* error);
    static void SetLineError(std::string* error, int code, const char* line);

    std::vector<std::unique_ptr<IniSection>> vSections;
    std::string sPath;
    unsigned iOrderedCount;
    bool bOrderSections;
    bool bByteOrderMark;
};

// Compares two names or keys without regard to ASCII case.
bool IniNamesEqual(const std::string& a, const std::string& b);
