/*
 * Turns a stream into an ordered list of sections with ordered key and value entries, and
 * separately expands a leading $Name$ in a path. Read cuts the stream into lines and ReadLine
 * skips each one, opens a section with it or adds it as an entry to the section opened last, so
 * line order decides where a key lands. The first non-zero code ends the reading and is passed up,
 * while what was read before stays in the object. FindEntry sets the mark that
 * ShowUnaccessedEntries reads, so the listing belongs after the last lookup.
 */
#include "reports/ini/ReportIni.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>

#include "common/config/Registry.h"

namespace reportini {

namespace {

// Copies text into out (256 bytes) cut to 255 characters.
void CopyCut255(char* out, const std::string& text) {
    size_t n = text.size() < 255 ? text.size() : 255;
    std::memmove(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

void IniEntry::Free() {
    key.clear();
    value.clear();
    accessed = false;
}

int IniSection::NewEntry(const char* key, const char* value) {
    for (const IniEntry& e : entries)
        if (strcasecmp(e.key.c_str(), key) == 0) return ERR_INIFILE_DUPLICATE_ENTRY;
    // A failed append leaves the entries as they were, so the caller gets a code and an unchanged
    // section.
    try {
        entries.push_back(IniEntry{key, value, false});
    } catch (const std::bad_alloc&) {
        return ERR_INIFILE_OUT_OF_MEMORY;
    }
    return 0;
}

// The pointer leads into the entries vector, so a later NewEntry on this section can leave it
// dangling. A lookup that only tests for presence sets the mark too.
IniEntry* IniSection::FindEntry(const char* key) {
    for (IniEntry& e : entries)
        if (strcasecmp(e.key.c_str(), key) == 0) {
            e.accessed = true;
            return &e;
        }
    return nullptr;
}

void IniSection::Free() {
    entries.clear();
    name.clear();
}

// Adds to the sections already held, so a second Read goes on in the last one. It takes characters
// straight from the stream buffer, so reaching the end does not set the stream's eof flag. The
// detail buffer is left untouched on success.
int IniFile::Read(std::istream& in, char* detail) {
    // Each line is kept up to one character past the limit, enough to know
    // that it is too long; the rest of such a line is never looked at.
    std::string line;
    for (;;) {
        line.clear();
        // Tells an empty line from the end of the stream: after "A=1\n" the next pass reads
        // nothing and ends with 0.
        bool any = false;
        std::streambuf* buf = in.rdbuf();
        int c;
        while ((c = buf->sbumpc()) != std::char_traits<char>::eof()) {
            any = true;
            if (c == '\n') break;
            if (line.size() <= kIniMaxLine) line += (char)c;
        }
        if (!any) return 0;
        int rc = line.size() > kIniMaxLine ? ERR_INIFILE_LINE_TOOLONG : ReadLine(line.c_str());
        if (rc != 0) {
            if (detail) {
                char name[32];
                LookupError(rc, name);
                // "ERR_INIFILE_INVALID_LINE" and its "\n" take 25 characters, which leaves room
                // for 230 of the line.
                CopyCut255(detail, std::string(name) + "\n" + line);
            }
            return rc;
        }
        if (c == std::char_traits<char>::eof()) return 0;
    }
}

int IniFile::ReadLine(const char* text) {
    if (std::strlen(text) > kIniMaxLine) return ERR_INIFILE_LINE_TOOLONG;
    while (*text && std::isspace((unsigned char)*text)) ++text;
    // Leading whitespace of every kind goes, but at the end only spaces do: "Path=x\r" keeps the
    // carriage return in its value.
    std::string line(text);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') return 0;

    // Must come before the test for an open section, or the first header could never be accepted.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        std::string name = line.substr(1, line.size() - 2);
        if (name.empty()) return ERR_INIFILE_INVALID_LINE;
        return NewSection(name.c_str());
    }
    if (sections.empty()) return ERR_INIFILE_LINE_OUTOF_SECTION;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return ERR_INIFILE_INVALID_LINE;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (key.empty()) return ERR_INIFILE_INVALID_LINE;
    size_t v = eq + 1;
    while (v < line.size() && std::isspace((unsigned char)line[v])) ++v;
    // For "Empty=" v equals the line's size, so the pointer stands on the terminator and the value
    // is empty.
    return sections.back().NewEntry(key.c_str(), line.c_str() + v);
}

int IniFile::NewSection(const char* name) {
    for (const IniSection& s : sections)
        if (strcasecmp(s.name.c_str(), name) == 0) return ERR_INIFILE_DUPLICATE_SECTION;
    try {
        // Growing the vector can move the sections, so pointers from FindSection do not outlast
        // this call.
        sections.emplace_back(name);
    } catch (const std::bad_alloc&) {
        return ERR_INIFILE_OUT_OF_MEMORY;
    }
    return 0;
}

IniSection* IniFile::FindSection(const char* name) {
    for (IniSection& s : sections)
        if (strcasecmp(s.name.c_str(), name) == 0) return &s;
    return nullptr;
}

void IniFile::ShowUnaccessedEntries(std::ostream& out, const char* heading) const {
    bool headingDone = false;
    for (const IniSection& s : sections) {
        bool sectionDone = false;
        for (const IniEntry& e : s.entries) {
            if (e.accessed) continue;
            if (!headingDone) out << heading << '\n';
            if (!sectionDone) out << '[' << s.name << "]\n";
            headingDone = sectionDone = true;
            out << e.key << '=' << e.value << '\n';
        }
    }
}

void IniFile::LookupError(int code, char* buffer) {
    const char* name = "";
    switch (code) {
        case ERR_INIFILE_DUPLICATE_ENTRY: name = "ERR_INIFILE_DUPLICATE_ENTRY"; break;
        case ERR_INIFILE_DUPLICATE_SECTION: name = "ERR_INIFILE_DUPLICATE_SECTION"; break;
        case ERR_INIFILE_LINE_OUTOF_SECTION: name = "ERR_INIFILE_LINE_OUTOF_SECTION"; break;
        case ERR_INIFILE_INVALID_LINE: name = "ERR_INIFILE_INVALID_LINE"; break;
        case ERR_INIFILE_LINE_TOOLONG: name = "ERR_INIFILE_LINE_TOOLONG"; break;
        case ERR_INIFILE_OUT_OF_MEMORY: name = "ERR_INIFILE_OUT_OF_MEMORY"; break;
        default: break;
    }
    // The longest name has 30 characters; a longer one would need larger buffers at the callers.
    std::strcpy(buffer, name);
}

void IniFile::Free() { sections.clear(); }

}  // namespace reportini

void ExpandCorvanePath(char* out, const char* path) {
    // Copied first because out may be the same buffer as path.
    std::string in(path);
    std::string result = in;
    if (in.size() > 1 && in[0] == '$') {
        size_t second = in.find('$', 1);
        size_t separator = in.find_first_of("/\\");
        // The closing "$" must come before any separator. In "$Data$/list.txt" it is at 5, giving
        // the name "Data" and the rest "/list.txt"; in "$Da/ta$/x" the separator at 3 comes before
        // the "$" at 6, so the path stays as it is.
        if (second != std::string::npos && (separator == std::string::npos || second < separator)) {
            std::string name = in.substr(1, second - 1);
            char value[PATH_MAX];
            int size = PATH_MAX - 1;
            // A name the lookup does not find leaves the path unexpanded, dollars included, and
            // reports nothing.
            if (LookUpRegistry_("Paths", name.c_str(), value, size) == 0) result = value + in.substr(second + 1);
        }
    }
    size_t n = result.size() < PATH_MAX - 1 ? result.size() : PATH_MAX - 1;
    std::memcpy(out, result.data(), n);
    out[n] = 0;
}
