#pragma once

// The small INI reader of the report code: sections of key=value entries read
// from a stream, looked up without regard to case, each entry remembering
// whether it was looked up so that ignored settings can be listed. It lives in
// its own namespace: the builder has an INI reader of the same class names
// with other rules.
//
// Also ExpandCorvanePath, which expands a "$Name$" placeholder at the start
// of a path through the configuration file's section "Paths".

#include <climits>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

inline constexpr int ERR_INIFILE_DUPLICATE_ENTRY = 1994;
inline constexpr int ERR_INIFILE_DUPLICATE_SECTION = 1995;
inline constexpr int ERR_INIFILE_LINE_OUTOF_SECTION = 1996;
inline constexpr int ERR_INIFILE_INVALID_LINE = 1997;
inline constexpr int ERR_INIFILE_LINE_TOOLONG = 1998;
inline constexpr int ERR_INIFILE_OUT_OF_MEMORY = 1999;

// Longest line the reader takes, without its line end: a key and a whole
// PATH_MAX path. A longer line is refused.
inline constexpr size_t kIniMaxLine = PATH_MAX + 255;

namespace reportini {

struct IniEntry {
    std::string key;
    std::string value;
    bool accessed = false;

    void Free();
};

class IniSection {
  public:
    explicit IniSection(const char* sectionName) : name(sectionName) {}

    // Appends an entry; 1994 for a key the section has already (any case), 1999 without memory.
    int NewEntry(const char* key, const char* value);
    // The entry of that key (any case), marked as looked up; null when none.
    IniEntry* FindEntry(const char* key);
    void Free();

    std::vector<IniEntry> entries;
    std::string name;
};

class IniFile {
  public:
    IniFile() = default;
    ~IniFile() { Free(); }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads the stream to its end. On failure the detail buffer (256 bytes,
    // may be null) receives the code's name, "\n" and the line.
    int Read(std::istream& in, char* detail);
    int ReadLine(const char* line);
    int NewSection(const char* name);
    // The section of that name (any case), null when none; marks nothing.
    IniSection* FindSection(const char* name);
    // Lists, under the heading, every entry that was never looked up.
    void ShowUnaccessedEntries(std::ostream& out, const char* heading) const;
    // The code's name into buffer (at least 31 bytes); "" for another code.
    static void LookupError(int code, char* buffer);
    void Free();

    const std::vector<IniSection>& Sections() const { return sections; }

  private:
    std::vector<IniSection> sections;
};

}  // namespace reportini

// Writes the expansion of path into out (PATH_MAX bytes; the two may be the
// same buffer), cut to PATH_MAX - 1 characters.
void ExpandCorvanePath(char* out, const char* path);
