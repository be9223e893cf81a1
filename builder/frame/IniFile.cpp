#include "builder/frame/IniFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/Portability.h"
#include "common/text/CharSets.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

// Lines are read in pieces of at most this many bytes (the terminator included).
constexpr int kLineBuffer = 4096;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool PrefixEqual(const std::string& key, const std::string& prefix) {
    if (key.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(key[i]) != LowerAscii(prefix[i])) return false;
    return true;
}

// Stored bytes as wide text: decoded UTF-8 when valid, else byte by byte.
std::wstring ToWide(const std::string& text) {
    std::wstring out;
    if (ReadUtf8String(out, text.c_str())) return out;
    out.clear();
    for (unsigned char c : text) out += static_cast<wchar_t>(c);
    return out;
}

std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

bool ParseBool(const std::string& value, bool def) {
    if (strcasecmp(value.c_str(), "true") == 0 || strcasecmp(value.c_str(), "yes") == 0 || value == "1") return true;
    if (strcasecmp(value.c_str(), "false") == 0 || strcasecmp(value.c_str(), "no") == 0 || value == "0") return false;
    return def;
}

int ParseInt(const std::string& value, int def) {
    const char* start = value.c_str();
    char* end = nullptr;
    long v = strtol(start, &end, 10);
    if (end == start) return def;
    return static_cast<int>(v);
}

double ParseDouble(const std::string& value, double def) {
    const char* start = value.c_str();
    char* end = nullptr;
    double v = strtod(start, &end);
    if (end == start) return def;
    return v;
}

// Control bytes 0-31 become "%" and two lower-case hexadecimal digits.
std::string Escape(const std::string& value) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (c < 32) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Formatted(const char* format, long value) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string FormattedDouble(double value) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string SystemErrorText(const char* what, const char* path) {
    return std::string(strerror(errno)) + ". " + what + " " + (path ? path : "");
}

}  // namespace

bool IniNamesEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// ---- IniEntry ------------------------------------------------------------------

std::wstring IniEntry::GetKeyW() const { return ToWide(sKey); }
std::wstring IniEntry::GetValueW() const { return ToWide(sValue); }
void IniEntry::SetKey(const std::wstring& key) { sKey = Utf8(key); }
void IniEntry::SetValue(const std::wstring& value) { sValue = Utf8(value); }

// ---- IniSection ----------------------------------------------------------------

IniSection::IniSection(IniFile* owner, const std::wstring& name) : sName(Utf8(name)), pOwner(owner) {}

std::wstring IniSection::GetNameW() const { return ToWide(sName); }
void IniSection::SetName(const std::wstring& name) { sName = Utf8(name); }
bool IniSection::HasEntry(const std::wstring& key) const { return HasEntry(Utf8(key)); }

int IniSection::IndexOf(const std::string& key) const {
    for (size_t i = 0; i < vEntries.size(); ++i)
        if (IniNamesEqual(vEntries[i]->Key(), key)) return static_cast<int>(i);
    return -1;
}

IniEntry* IniSection::LookupEntry(const std::string& key) const {
    int i = IndexOf(key);
    return i < 0 ? nullptr : vEntries[i].get();
}

IniEntry* IniSection::LookupEntry(const std::wstring& key) const { return LookupEntry(Utf8(key)); }

IniEntry* IniSection::FindEntry(const std::string& key) {
    IniEntry* e = LookupEntry(key);
    if (e) e->MarkRead();
    return e;
}

IniEntry* IniSection::GetEntry(unsigned position) {
    if (position >= vEntries.size()) return nullptr;
    vEntries[position]->MarkRead();
    return vEntries[position].get();
}

std::string IniSection::GetString(const std::string& key, const std::string& def) const {
    const IniEntry* e = LookupEntry(key);
    return e ? e->Value() : def;
}

std::wstring IniSection::GetString(const std::wstring& key, const std::wstring& def) const {
    const IniEntry* e = LookupEntry(key);
    return e ? ToWide(e->Value()) : def;
}

namespace {
// The buffer rule shared by both levels: the whole text and 0 when it fits,
// else as much as fits and the size needed.
int CopyToBuffer(const std::string& text, char* buffer, unsigned size) {
    if (text.size() < size) {
        memcpy(buffer, text.c_str(), text.size() + 1);
        return 0;
    }
    if (size != 0) {
        memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = '\0';
    }
    return static_cast<int>(text.size() + 1);
}
}  // namespace

int IniSection::GetString(const std::string& key, char* buffer, unsigned size, const char* def) const {
    const IniEntry* e = LookupEntry(key);
    return CopyToBuffer(e ? e->Value() : std::string(def ? def : ""), buffer, size);
}

bool IniSection::GetValue(std::string& out, const std::string& key) const {
    const IniEntry* e = LookupEntry(key);
    if (!e) return false;
    out = e->Value();
    return true;
}

bool IniSection::GetValue(std::wstring& out, const std::wstring& key) const {
    const IniEntry* e = LookupEntry(key);
    if (!e) return false;
    out = ToWide(e->Value());
    return true;
}

bool IniSection::GetBool(const std::string& key, bool def) const { return ParseBool(GetString(key), def); }
bool IniSection::GetBool(const std::wstring& key, bool def) const { return GetBool(Utf8(key), def); }
int IniSection::GetInt(const std::string& key, int def) const { return ParseInt(GetString(key), def); }
int IniSection::GetInt(const std::wstring& key, int def) const { return GetInt(Utf8(key), def); }
double IniSection::GetDouble(const std::string& key, double def) const { return ParseDouble(GetString(key), def); }
double IniSection::GetDouble(const std::wstring& key, double def) const { return GetDouble(Utf8(key), def); }

void IniSection::SetString(const std::string& key, const std::string& value) {
    int i = IndexOf(key);
    if (i < 0) {
        vEntries.push_back(std::make_unique<IniEntry>(key, value));
    } else if (pOwner == nullptr || pOwner->MoveChangedKeysToEnd) {
        vEntries.erase(vEntries.begin() + i);
        vEntries.push_back(std::make_unique<IniEntry>(key, value));
    } else {
        vEntries[i]->SetValue(value);
    }
}

void IniSection::SetString(const std::wstring& key, const std::wstring& value) { SetString(Utf8(key), Utf8(value)); }
void IniSection::SetString(const std::wstring& key, const std::string& value) { SetString(Utf8(key), value); }
void IniSection::SetString(const std::string& key, const std::wstring& value) { SetString(key, Utf8(value)); }

void IniSection::AppendValue(const std::string& key, const std::string& value) {
    int i = IndexOf(key);
    if (i < 0)
        vEntries.push_back(std::make_unique<IniEntry>(key, value));
    else
        vEntries[i]->SetValue(vEntries[i]->Value() + "\n" + value);
}

void IniSection::AppendValue(const std::wstring& key, const std::wstring& value) { AppendValue(Utf8(key), Utf8(value)); }
void IniSection::SetBool(const std::string& key, bool value) { SetString(key, value ? "True" : "False"); }
void IniSection::SetBool(const std::wstring& key, bool value) { SetBool(Utf8(key), value); }
void IniSection::SetInt(const std::string& key, int value) { SetString(key, Formatted("%ld", value)); }
void IniSection::SetInt(const std::wstring& key, int value) { SetInt(Utf8(key), value); }
void IniSection::SetLong(const std::string& key, long value) { SetString(key, Formatted("%ld", value)); }
void IniSection::SetLong(const std::wstring& key, long value) { SetLong(Utf8(key), value); }
void IniSection::SetDouble(const std::string& key, double value) { SetString(key, FormattedDouble(value)); }
void IniSection::SetDouble(const std::wstring& key, double value) { SetDouble(Utf8(key), value); }
void IniSection::SetChar(const std::string& key, char value) { SetString(key, std::string(1, value)); }
void IniSection::SetChar(const std::wstring& key, wchar_t value) { SetString(Utf8(key), Utf8(std::wstring(1, value))); }

void IniSection::DeleteEntry(const std::string& key) {
    int i = IndexOf(key);
    if (i >= 0) vEntries.erase(vEntries.begin() + i);
}

void IniSection::DeleteEntry(const std::wstring& key) { DeleteEntry(Utf8(key)); }

bool IniSection::PrefixMatchW(const std::string& key, const std::wstring& prefix) const {
    std::wstring wide = ToWide(key);
    return wcsnicmp_(wide.c_str(), prefix.c_str(), prefix.size()) == 0;
}

int IniSection::DeleteEntriesWithPrefix(const std::string& prefix) {
    size_t before = vEntries.size();
    std::erase_if(vEntries, [&](const std::unique_ptr<IniEntry>& e) { return PrefixEqual(e->Key(), prefix); });
    return static_cast<int>(before - vEntries.size());
}

int IniSection::DeleteEntriesWithPrefix(const std::wstring& prefix) {
    size_t before = vEntries.size();
    std::erase_if(vEntries, [&](const std::unique_ptr<IniEntry>& e) { return PrefixMatchW(e->Key(), prefix); });
    return static_cast<int>(before - vEntries.size());
}

std::vector<std::string> IniSection::GetKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : vEntries) keys.push_back(e->Key());
    return keys;
}

std::vector<std::wstring> IniSection::GetKeysW() const {
    std::vector<std::wstring> keys;
    for (const auto& e : vEntries) keys.push_back(ToWide(e->Key()));
    return keys;
}

std::vector<std::string> IniSection::GetKeysWithPrefix(const std::string& prefix) const {
    std::vector<std::string> keys;
    for (const auto& e : vEntries)
        if (PrefixEqual(e->Key(), prefix)) keys.push_back(e->Key());
    return keys;
}

std::vector<std::wstring> IniSection::GetKeysWithPrefix(const std::wstring& prefix) const {
    std::vector<std::wstring> keys;
    for (const auto& e : vEntries)
        if (PrefixMatchW(e->Key(), prefix)) keys.push_back(ToWide(e->Key()));
    return keys;
}

std::string IniSection::ToString() const {
    std::string out;
    for (const auto& e : vEntries) out += e->Key() + "=" + Escape(e->Value()) + "\n";
    return out;
}

bool IniSection::Write(FILE* file) const {
    std::string text = ToString();
    return fwrite(text.data(), 1, text.size(), file) == text.size();
}

// ---- IniFile -------------------------------------------------------------------

IniFile::IniFile()
    : AllowLinesOutsideSections(false),
      TrimBlanks(true),
      AppendDuplicateKeys(false),
      MoveChangedKeysToEnd(true),
      iOrderedCount(0),
      bOrderSections(false),
      bByteOrderMark(false) {}

IniFile::~IniFile() = default;

std::string IniFile::LookupError(int code) {
    switch (code) {
        case ERR_INIFILE_DUPLICATE_ENTRY: return "ERR_INIFILE_DUPLICATE_ENTRY";
        case ERR_INIFILE_DUPLICATE_SECTION: return "ERR_INIFILE_DUPLICATE_SECTION";
        case ERR_INIFILE_LINE_OUTOF_SECTION: return "ERR_INIFILE_LINE_OUTOF_SECTION";
        case ERR_INIFILE_INVALID_LINE: return "ERR_INIFILE_INVALID_LINE";
        case ERR_INIFILE_LINE_TOOLONG: return "ERR_INIFILE_LINE_TOOLONG";
        case ERR_INIFILE_OUT_OF_MEMORY: return "ERR_INIFILE_OUT_OF_MEMORY";
        default: return "IniFile error " + std::to_string(code);
    }
}

std::wstring IniFile::GetPathW() const {
    std::wstring out;
    if (ReadUtf8String(out, sPath.c_str())) return out;
    return AnsiToWide(sPath);
}

int IniFile::ReadLine(const char* line) {
    const char* start = GrammarReader::SkipWhiteSpace(line);
    const char* end = start + strlen(start);
    if (TrimBlanks)
        while (end > start && IsGrammarSpace(end[-1])) --end;
    if (start == end || *start == ';' || *start == '#') return 0;

    // Blanks after a section header never count, whatever TrimBlanks says of values.
    const char* lineEnd = end;
    while (lineEnd > start && IsGrammarSpace(lineEnd[-1])) --lineEnd;
    if (*start == '[' && lineEnd - start >= 2 && lineEnd[-1] == ']') {
        const char* nameStart = GrammarReader::SkipWhiteSpace(start + 1);
        const char* nameEnd = lineEnd - 1;
        while (nameEnd > nameStart && IsGrammarSpace(nameEnd[-1])) --nameEnd;
        if (nameEnd <= nameStart) return ERR_INIFILE_INVALID_LINE;
        vSections.push_back(std::make_unique<IniSection>(this, std::string(nameStart, nameEnd)));
        return 0;
    }

    const char* equals = static_cast<const char*>(memchr(start, '=', static_cast<size_t>(end - start)));
    if (!equals) return ERR_INIFILE_INVALID_LINE;
    std::string key = TrimmedText(start, equals);
    if (key.empty()) return ERR_INIFILE_INVALID_LINE;
    const char* value = equals + 1;
    if (TrimBlanks) value = GrammarReader::SkipWhiteSpace(value);
    if (value > end) value = end;

    if (vSections.empty()) {
        if (!AllowLinesOutsideSections) return ERR_INIFILE_LINE_OUTOF_SECTION;
        vSections.push_back(std::make_unique<IniSection>(this, std::string()));
    }
    IniSection* section = vSections.back().get();
    if (AppendDuplicateKeys)
        section->AppendValue(key, std::string(value, end));
    else
        section->SetString(key, std::string(value, end));
    return 0;
}

void IniFile::SetLineError(std::string* error, int code, const char* line) {
    if (error) *error = LookupError(code) + ": " + line;
}

int IniFile::Read(const char* path, std::string* error) {
    FILE* file = fopen(path, "r");
    if (!file) {
        if (error) *error = SystemErrorText("Error in opening", path);
        return ERR_INIFILE_OPEN;
    }
    sPath = path;
    int code = ReadLines(file, error);
    fclose(file);
    return code;
}

int IniFile::Read(FILE* file, std::string* error) { return ReadLines(file, error); }

int IniFile::ReadLines(FILE* file, std::string* error) {
    bByteOrderMark = false;
    char buffer[kLineBuffer];
    bool first = true;
    while (fgets_(buffer, sizeof buffer, file)) {
        const char* line = buffer;
        if (first && memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) {
            line += 3;
            bByteOrderMark = true;
        }
        first = false;
        int code = ReadLine(line);
        if (code) {
            SetLineError(error, code, line);
            return code;
        }
    }
    return 0;
}

int IniFile::ReadFromText(const std::string& text, std::string* error) {
    sPath.clear();
    bByteOrderMark = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t next = lf == std::string::npos ? text.size() : lf + 1;
        std::string line = text.substr(pos, (lf == std::string::npos ? text.size() : lf) - pos);
        pos = next;
        if (line.size() > static_cast<size_t>(kLineBuffer)) {
            if (error) *error = LookupError(ERR_INIFILE_LINE_TOOLONG);
            return ERR_INIFILE_LINE_TOOLONG;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int code = ReadLine(line.c_str());
        if (code) {
            SetLineError(error, code, line.c_str());
            return code;
        }
    }
    return 0;
}

std::string IniFile::ToString() const {
    std::string out;
    for (const auto& s : vSections) {
        if (s->EntryCount() == 0) continue;
        out += "[" + s->sName + "]\n" + s->ToString() + "\n";
    }
    return out;
}

bool IniFile::Write(FILE* file) const {
    std::string text = ToString();
    if (bByteOrderMark) text.insert(0, "\xEF\xBB\xBF");
    return fwrite(text.data(), 1, text.size(), file) == text.size() && !ferror(file);
}

int IniFile::Write(const char* path, std::string* error) const {
    FILE* file = fopen(path, "w");
    if (!file) {
        if (error) *error = SystemErrorText("Error in opening", path);
        return ERR_INIFILE_OPEN;
    }
    bool written = Write(file);
    if (!written) {
        if (error) *error = SystemErrorText("Error in writing", path);
        fclose(file);
        return ERR_INIFILE_OPEN;
    }
    // Buffered data reaches the disk at the close: a full disk shows here.
    if (fclose(file) != 0) {
        if (error) *error = SystemErrorText("Error in writing", path);
        return ERR_INIFILE_OPEN;
    }
    return 0;
}

void IniFile::Clear() {
    vSections.clear();
    iOrderedCount = 0;
}

void IniFile::BeginOrderedSections() {
    iOrderedCount = 0;
    bOrderSections = true;
}

IniSection* IniFile::AddSection(const std::string& name) {
    size_t p = 0;
    while (p < vSections.size() && !IniNamesEqual(vSections[p]->sName, name)) ++p;
    if (p == vSections.size()) vSections.push_back(std::make_unique<IniSection>(this, name));
    if (bOrderSections && p >= iOrderedCount) {
        if (p > iOrderedCount) {
            std::unique_ptr<IniSection> moved = std::move(vSections[p]);
            vSections.erase(vSections.begin() + static_cast<long>(p));
            vSections.insert(vSections.begin() + iOrderedCount, std::move(moved));
            p = iOrderedCount;
        }
        ++iOrderedCount;
    }
    return vSections[p].get();
}

IniSection* IniFile::AddSection(const std::wstring& name) { return AddSection(Utf8(name)); }

IniSection* IniFile::FindSection(const std::string& name) const {
    for (const auto& s : vSections)
        if (IniNamesEqual(s->sName, name)) return s.get();
    return nullptr;
}

IniSection* IniFile::FindSection(const std::wstring& name) const { return FindSection(Utf8(name)); }

IniSection* IniFile::GetSection(unsigned position) const {
    return position < vSections.size() ? vSections[position].get() : nullptr;
}

std::vector<std::string> IniFile::GetSectionNames() const {
    std::vector<std::string> names;
    for (const auto& s : vSections) names.push_back(s->sName);
    return names;
}

std::vector<std::wstring> IniFile::GetSectionNamesW() const {
    std::vector<std::wstring> names;
    for (const auto& s : vSections) names.push_back(ToWide(s->sName));
    return names;
}

void IniFile::DeleteSection(const std::string& name) {
    for (size_t p = 0; p < vSections.size(); ++p) {
        if (IniNamesEqual(vSections[p]->sName, name)) {
            vSections.erase(vSections.begin() + static_cast<long>(p));
            if (p < iOrderedCount) --iOrderedCount;
            return;
        }
    }
}

void IniFile::DeleteSection(const std::wstring& name) { DeleteSection(Utf8(name)); }

bool IniFile::HasEntry(const std::string& section, const std::string& key) const {
    const IniSection* s = FindSection(section);
    return s && s->HasEntry(key);
}

bool IniFile::HasEntry(const std::wstring& section, const std::wstring& key) const {
    return HasEntry(Utf8(section), Utf8(key));
}

void IniFile::DeleteEntry(const std::string& section, const std::string& key) {
    if (IniSection* s = FindSection(section)) s->DeleteEntry(key);
}

void IniFile::DeleteEntry(const std::wstring& section, const std::wstring& key) {
    DeleteEntry(Utf8(section), Utf8(key));
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& def) const {
    const IniSection* s = FindSection(section);
    return s ? s->GetString(key, def) : def;
}

std::wstring IniFile::GetString(const std::wstring& section, const std::wstring& key,
                                const std::wstring& def) const {
    const IniSection* s = FindSection(section);
    return s ? s->GetString(key, def) : def;
}

int IniFile::GetString(const std::string& section, const std::string& key, char* buffer, unsigned size,
                       const char* def) const {
    const IniSection* s = FindSection(section);
    if (s) return s->GetString(key, buffer, size, def);
    return CopyToBuffer(def ? def : "", buffer, size);
}

bool IniFile::GetBool(const std::string& section, const std::string& key, bool def) const {
    const IniSection* s = FindSection(section);
    return s ? s->GetBool(key, def) : def;
}

bool IniFile::GetBool(const std::wstring& section, const std::wstring& key, bool def) const {
    return GetBool(Utf8(section), Utf8(key), def);
}

int IniFile::GetInt(const std::string& section, const std::string& key, int def) const {
    const IniSection* s = FindSection(section);
    return s ? s->GetInt(key, def) : def;
}

int IniFile::GetInt(const std::wstring& section, const std::wstring& key, int def) const {
    return GetInt(Utf8(section), Utf8(key), def);
}

double IniFile::GetDouble(const std::string& section, const std::string& key, double def) const {
    const IniSection* s = FindSection(section);
    return s ? s->GetDouble(key, def) : def;
}

double IniFile::GetDouble(const std::wstring& section, const std::wstring& key, double def) const {
    return GetDouble(Utf8(section), Utf8(key), def);
}

void IniFile::SetString(const std::string& section, const std::string& key, const std::string& value) {
    AddSection(section)->SetString(key, value);
}
void IniFile::SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    AddSection(section)->SetString(key, value);
}
void IniFile::SetBool(const std::string& section, const std::string& key, bool value) {
    AddSection(section)->SetBool(key, value);
}
void IniFile::SetBool(const std::wstring& section, const std::wstring& key, bool value) {
    AddSection(section)->SetBool(key, value);
}
void IniFile::SetInt(const std::string& section, const std::string& key, int value) {
    AddSection(section)->SetInt(key, value);
}
void IniFile::SetInt(const std::wstring& section, const std::wstring& key, int value) {
    AddSection(section)->SetInt(key, value);
}
void IniFile::SetLong(const std::string& section, const std::string& key, long value) {
    AddSection(section)->SetLong(key, value);
}
void IniFile::SetLong(const std::wstring& section, const std::wstring& key, long value) {
    AddSection(section)->SetLong(key, value);
}
void IniFile::SetDouble(const std::string& section, const std::string& key, double value) {
    AddSection(section)->SetDouble(key, value);
}
void IniFile::SetDouble(const std::wstring& section, const std::wstring& key, double value) {
    AddSection(section)->SetDouble(key, value);
}
void IniFile::SetChar(const std::string& section, const std::string& key, char value) {
    AddSection(section)->SetChar(key, value);
}
void IniFile::SetChar(const std::wstring& section, const std::wstring& key, wchar_t value) {
    AddSection(section)->SetChar(key, value);
}

void IniFile::ShowUnaccessedEntries(FILE* out, const char* heading) const {
    bool headingShown = false;
    for (const auto& s : vSections) {
        bool sectionShown = false;
        for (const auto& e : s->vEntries) {
            if (e->WasRead()) continue;
            if (!headingShown) {
                fprintf(out, "%s\n", heading ? heading : "");
                headingShown = true;
            }
            if (!sectionShown) {
                fprintf(out, "[%s]\n", s->sName.c_str());
                sectionShown = true;
            }
            fprintf(out, "%s=%s\n", e->Key().c_str(), e->Value().c_str());
        }
    }
}
