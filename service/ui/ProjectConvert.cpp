/*
 * Converts a project between INI text and JSON in both directions, and answers an HTTP request
 * with the INI form of a posted JSON project. Reading walks the text line by line, remembers the
 * section last opened and puts each setting under "spec", in "processes" or "reports" where the
 * section is numbered. Writing walks the JSON members in order and stops at the first key or list
 * it can't express. Both directions share the limit of 999 and the first-letter rule for keys;
 * numbers in the text count from 1, array indexes from 0.
 */
#include "service/ui/ProjectConvert.h"

#include <climits>
#include <cstdio>

#include "service/core/ThreadHelpers.h"
#include "service/http/JsonReplies.h"
#include "service/http/ServerSettings.h"
#include "service/json/JsonValue.h"
#include "service/ui/UiServer.h"

namespace {

// Section and field numbers of a project run from 1 to this.
constexpr long long kMaxNumber = 999;
constexpr size_t kMaxProjectBody = 100000;

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// The number at the start of the text as atoi reads it (white space, a sign,
// digits; 0 when none), held within the range of a long long.
long long LeadingNumber(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    // Once another digit could overflow, further digits are read but dropped, so an overlong
    // number stays huge and still fails the callers' check against kMaxNumber instead of wrapping
    // into range.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value < LLONG_MAX / 10 - 10) value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

std::string TrimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Returns at least one piece, even for empty text, so a caller may use pieces[0] unchecked. Empty
// pieces keep their place: "A,,B" gives "A", "" and "B".
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        pieces.push_back(TrimBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

// Element index of an array member, the member made an array when it is none.
JsonValue& ElementOf(JsonValue& parent, const char* name, long long index) {
    JsonValue& list = parent[name];
    // The member can already hold text: a general line "Processes=x" is stored as "processes", the
    // name the process sections use for their array. The array then replaces that text.
    if (!list.IsArray()) list.SetArray();
    // Callers pass a number from 1 to 999 less one, so the cast to int loses nothing.
    return list[static_cast<int>(index)];
}

// The section that the lines being read belong to. kNone holds before the first header and after a
// header that isn't recognised; settings are dropped while it lasts.
enum SectionKind { kNone, kGeneral, kProcess, kReport };

// One "InputField<m>=NAME,SIZE" or "OutputField<m>=NAME,SIZE,ORIGINAL" line;
// false when the key is no such line (number 0). A number above the limit
// drops the line.
bool AddFieldLine(JsonValue& process, const std::string& key, const std::string& value) {
    const char* list;
    long long number;
    bool output = false;
    // A key such as "InputFieldCount" has no digits after the prefix, gives 0 and ends up as an
    // ordinary setting of the process.
    if (key.compare(0, 10, "InputField") == 0 && (number = LeadingNumber(key.c_str() + 10)) != 0) {
        list = "inputFields";
    } else if (key.compare(0, 11, "OutputField") == 0 && (number = LeadingNumber(key.c_str() + 11)) != 0) {
        list = "outputFields";
        output = true;
    } else {
        return false;
    }
    // Returning true marks the line as handled, so the caller doesn't store it as an ordinary
    // setting either.
    if (number > kMaxNumber) return true;
    // A negative number, as in "InputField-4", goes to the first entry; this keeps the index below
    // from becoming negative.
    if (number < 1) number = 1;
    std::vector<std::string> pieces = SplitAtCommas(value);
    JsonValue& field = ElementOf(process, list, number - 1);
    // For example "InputField2=CITY, 30" sets name "CITY" and size 30 in element 1 of
    // "inputFields". Size and original name stay unset when the line has too few pieces.
    field["name"] = pieces[0];
    if (pieces.size() > 1) field["size"] = static_cast<int>(LeadingNumber(pieces[1].c_str()));
    if (output && pieces.size() > 2) field["originalName"] = pieces[2];
    return true;
}

// A value's text on one line: CR and LF become blanks, other control
// characters go.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 128 up are negative and would fail the test against 32;
        // the cast keeps the bytes of UTF-8 letters.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n')
            out += ' ';
        else if (u >= 32 && u != 127)
            out += c;
    }
    return out;
}

// A line break inside a value would otherwise begin a new line of the project file, which could
// read as another setting or section header.
std::string IniValueText(const JsonValue& value) {
    return OneLine(value.AsString());
}

// Rules out '=', '[', blanks and line breaks, any of which would make the written line read back
// as something else. An empty key is refused too.
bool IsKeyName(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

bool IsScalar(const JsonValue& value) {
    return !value.IsObject() && !value.IsArray() && value.HasValue();
}

bool AddFields(const JsonValue& list, const char* prefix, bool output, std::string& ini, std::string& message) {
    // The reader drops field numbers above 999, so a longer list is refused here rather than
    // losing entries when read back.
    if (list.ArraySize() > kMaxNumber) {
        message = std::string("Invalid input. More than 999 entries in a list of ") + prefix + "s.";
        return false;
    }
    for (int k = 0; k < list.ArraySize(); ++k) {
        const JsonValue& field = list[k];
        // Element 1 with name "CITY" and size "30" becomes "InputField2=CITY,30".
        ini += prefix + std::to_string(k + 1) + "=" + IniValueText(field["name"]) + "," + IniValueText(field["size"]);
        if (output) ini += "," + IniValueText(field["originalName"]);
        ini += "\n";
    }
    return true;
}

// The lines of an object's members in order: KEY=VALUE for each scalar, and in
// a process the field lines of "inputFields" and "outputFields". False with
// the message for a key that may not stand in a project file.
bool AddSettings(const JsonValue& object, std::string& ini, std::string& message, bool inProcess) {
    for (int i = 0; i < object.MemberCount(); ++i) {
        std::string name;
        const JsonValue& value = object.MemberAt(i, name);
        if (inProcess && name == "inputFields") {
            if (!AddFields(value, "InputField", false, ini, message)) return false;
            continue;
        }
        if (inProcess && name == "outputFields") {
            if (!AddFields(value, "OutputField", true, ini, message)) return false;
            continue;
        }
        // Nested objects and arrays are passed over without an error, before their key is checked.
        // This is how "processes" and "reports" stay out of the general section; ProjectJsonToIni
        // writes them afterwards.
        if (!IsScalar(value)) continue;
        if (!IsKeyName(name)) {
            message = "Invalid input. Key '" + OneLine(name) + "' is not made of letters, digits and '_'.";
            return false;
        }
        ini += UpperFirstLetter(name) + "=" + IniValueText(value) + "\n";
    }
    return true;
}

}  // namespace

std::string LowerFirstLetter(const std::string& key) {
    std::string out = key;
    // A capital in second place leaves the key alone, so "URL" stays "URL" while "Name" becomes
    // "name".
    if (out.empty() || (out.size() >= 2 && IsUpper(out[1]))) return out;
    if (IsUpper(out[0])) out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}

std::string UpperFirstLetter(const std::string& key) {
    std::string out = key;
    // The same test as in LowerFirstLetter: a key like "aBc", which reading left unchanged, is
    // written back unchanged too.
    if (out.empty() || (out.size() >= 2 && IsUpper(out[1]))) return out;
    if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

std::string IniSectionHeader(const std::string& name) {
    return "[" + name + "]\n";
}

std::string ProjectIniToJson(const std::string& text) {
    std::string ini = text.substr(0, text.find('\0'));
    JsonValue document;
    SectionKind kind = kNone;
    long long number = 0;
    size_t start = 0;
    while (start < ini.size()) {
        size_t end = ini.find('\n', start);
        if (end == std::string::npos) end = ini.size();
        std::string line = ini.substr(start, end - start);
        start = end + 1;
        // A CR goes only when an LF follows it; a last line without LF keeps its CR.
        if (!line.empty() && line.back() == '\r' && end < ini.size()) line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t last = line.find_last_not_of(" \t");
            line.erase(last + 1);
            if (line.size() < 2 || line.back() != ']') continue;
            std::string name = line.substr(1, line.size() - 2);
            // Reset first, so the settings under an unknown name or a number outside 1 to 999,
            // such as "[Process1000]", are skipped. A line that starts with '[' but lacks the
            // closing ']' never gets here and leaves the previous section in force.
            kind = kNone;
            if (name == "QZStandardiser") {
                kind = kGeneral;
            } else if (name.compare(0, 7, "Process") == 0) {
                number = LeadingNumber(name.c_str() + 7);
                if (number >= 1 && number <= kMaxNumber) kind = kProcess;
            } else if (name.compare(0, 10, "ReportSpec") == 0) {
                number = LeadingNumber(name.c_str() + 10);
                if (number >= 1 && number <= kMaxNumber) kind = kReport;
            }
            continue;
        }
        size_t equals = line.find('=');
        // Only the first '=' separates, so "A=b=c" has the value "b=c". Lines with no key before
        // the '=' are ignored.
        if (equals == 0 || equals == std::string::npos || kind == kNone) continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // Looked up only once a setting is found, so text without any setting adds no "spec".
        JsonValue& spec = document["spec"];
        if (kind == kGeneral) {
            spec[LowerFirstLetter(key)] = value;
        } else if (kind == kProcess) {
            // A repeated "[Process1]" continues the same element, and a later value for the same
            // key replaces the earlier one.
            JsonValue& process = ElementOf(spec, "processes", number - 1);
            if (!AddFieldLine(process, key, value)) process[LowerFirstLetter(key)] = value;
        } else {
            ElementOf(spec, "reports", number - 1)[LowerFirstLetter(key)] = value;
        }
    }
    return document.ToString();
}

bool ProjectJsonToIni(const std::string& json, std::string& ini, std::string& message) {
    // On failure ini may hold the sections written so far; it's a complete project only when the
    // result is true.
    ini.clear();
    JsonDocument document;
    if (!document.Parse(json) || !document.value.IsObject()) {
        message = "Invalid input. Not a valid JSON object.";
        return false;
    }
    // The project as open and upload give it back ({"spec":{...}} and nothing
    // else) is the project under "spec", so that a client can save back what
    // it opened.
    const JsonValue* top = &document.value;
    std::string only;
    // MemberAt fills in the name, so the comparison with "spec" has to come after it, and the
    // count check first keeps it off an empty object.
    if (top->MemberCount() == 1 && top->MemberAt(0, only).IsObject() && only == "spec") top = &(*top)["spec"];
    const JsonValue& spec = *top;
    ini = IniSectionHeader("QZStandardiser");
    if (!AddSettings(spec, ini, message, false)) return false;
    const JsonValue& processes = spec["processes"];
    const JsonValue& reports = spec["reports"];
    if (processes.ArraySize() > kMaxNumber || reports.ArraySize() > kMaxNumber) {
        message = "Invalid input. More than 999 processes or reports.";
        return false;
    }
    for (int j = 0; j < processes.ArraySize(); ++j) {
        // Element 0 becomes "[Process1]". The blank line before the header is skipped on reading.
        ini += "\n" + IniSectionHeader("Process" + std::to_string(j + 1));
        // Only here are "inputFields" and "outputFields" written as field lines; in the general
        // section and in reports, arrays of those names are passed over.
        if (!AddSettings(processes[j], ini, message, true)) return false;
    }
    for (int l = 0; l < reports.ArraySize(); ++l) {
        ini += "\n" + IniSectionHeader("ReportSpec" + std::to_string(l + 1));
        if (!AddSettings(reports[l], ini, message, false)) return false;
    }
    return true;
}

// The parameter kind appears only in the trace line and has no effect on the conversion.
int ReplyJsonToIni(struct soap* soap, const std::string& kind) {
    if (bDebug2) fprintf(stderr, "Thread=%d. ReplyJsonToIni %s\n", CurrentThreadId(), kind.c_str());
    UserInfo user;
    std::string body;
    if (!AuthenticateAndReadBody(soap, user, kMaxProjectBody, "Project file too big", body)) return 0;
    std::string ini, message;
    // The whole text is built before anything is sent, so a bad key in a late section gives a 400
    // with its message and not half a file.
    if (!ProjectJsonToIni(body, ini, message)) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, message, 400);
    if (bDebug2) fprintf(stderr, "Thread=%d. Response= INI file format\n", CurrentThreadId());
    return SendUiReply(soap, ini, 200, "text/plain");
}
