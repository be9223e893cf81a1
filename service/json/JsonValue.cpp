// JsonValue: construction, look-ups, setters and the compact writer;
// JsonDocument: the parser.

#include "service/json/JsonValue.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text/CharSets.h"
#include "common/strings/NumberText.h"

// Its type is none, so a const look-up on it answers it again, and a chain such as v["a"]["b"][0]
// ends here however early a step is missing.
const JsonValue JsonValue::DummyValue;

namespace {

std::string GText(double value) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace

JsonValue::JsonValue() : type(TypeNone) {}
JsonValue::JsonValue(const std::string& t) : type(TypeString), text(t) {}
// Without this overload a string literal would convert to bool, a built-in conversion that C++
// prefers to building a std::string. A null pointer gives an empty text, still of type string.
JsonValue::JsonValue(const char* t) : type(TypeString), text(t ? t : "") {}
JsonValue::JsonValue(char c) : type(TypeString), text(1, c) {}
JsonValue::JsonValue(const std::wstring& t) : type(TypeString), text(WideToUtf8(t)) {}
JsonValue::JsonValue(const wchar_t* t) : type(TypeString), text(t ? WideToUtf8(t) : std::string()) {}
JsonValue::JsonValue(wchar_t c) : type(TypeString), text(WideToUtf8(std::wstring(1, c))) {}
JsonValue::JsonValue(int value) : type(TypeNumber), text(std::to_string(value)) {}
JsonValue::JsonValue(unsigned int value) : type(TypeNumber), text(std::to_string(value)) {}
JsonValue::JsonValue(bool value) : type(TypeBool), text(value ? "true" : "false") {}
JsonValue::JsonValue(double value) : type(TypeNumber), text(GText(value)) {}

JsonValue::JsonValue(const std::vector<std::string>& list) : type(TypeArray) {
    for (const std::string& s : list) elements.emplace_back(s);
}
JsonValue::JsonValue(const std::vector<std::wstring>& list) : type(TypeArray) {
    for (const std::wstring& s : list) elements.emplace_back(s);
}
JsonValue::JsonValue(const std::vector<int>& list) : type(TypeArray) {
    for (int v : list) elements.emplace_back(v);
}
JsonValue::JsonValue(const std::vector<double>& list) : type(TypeArray) {
    for (double v : list) elements.emplace_back(v);
}
JsonValue::JsonValue(const std::vector<JsonValue>& list) : type(TypeArray), elements(list) {}

JsonValue::JsonValue(const JsonValue& other)
    : type(other.type), members(other.members), elements(other.elements), text(other.text) {}

JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this == &other) return *this;
    // Copy first: other may live inside this value's own subtree.
    JsonValue copy(other);
    type = copy.type;
    members.swap(copy.members);
    elements.swap(copy.elements);
    text.swap(copy.text);
    return *this;
}

JsonValue::~JsonValue() = default;

bool JsonValue::IsInteger() const {
    return type == TypeNumber && text.find('.') == std::string::npos;
}

bool JsonValue::IsReal() const {
    return type == TypeNumber && text.find('.') != std::string::npos;
}

std::wstring JsonValue::AsWString() const {
    return Utf8ToWide(text);
}

int JsonValue::AsInt(int defaultValue) const {
    if (type != TypeNumber) return defaultValue;
    return static_cast<int>(strtol(text.c_str(), nullptr, 10));
}

double JsonValue::AsDouble(double defaultValue) const {
    if (type != TypeNumber) return defaultValue;
    return strtod(text.c_str(), nullptr);
}

bool JsonValue::AsBool(bool defaultValue) const {
    if (type != TypeBool) return defaultValue;
    if (text == "true") return true;
    if (text == "false") return false;
    return defaultValue;
}

std::vector<std::string> JsonValue::AsStringVector() const {
    std::vector<std::string> out;
    if (type != TypeArray) return out;
    for (const JsonValue& e : elements) out.push_back(e.text);
    return out;
}

std::vector<std::wstring> JsonValue::AsWStringVector() const {
    std::vector<std::wstring> out;
    if (type != TypeArray) return out;
    for (const JsonValue& e : elements) out.push_back(Utf8ToWide(e.text));
    return out;
}

int JsonValue::MemberCount() const {
    return type == TypeObject ? static_cast<int>(members.size()) : 0;
}

// A linear search that answers the first match, so with a repeated name the earlier member hides
// the later ones.
int JsonValue::FindMember(const std::string& name) const {
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == name) return static_cast<int>(i);
    return -1;
}

bool JsonValue::HasMember(const std::string& name) const {
    return type == TypeObject && FindMember(name) >= 0;
}

const JsonValue& JsonValue::operator[](const std::string& name) const {
    if (type != TypeObject) return DummyValue;
    int i = FindMember(name);
    return i < 0 ? DummyValue : members[static_cast<size_t>(i)].value;
}

// The reference points into the members vector and holds only until a member is added to or
// removed from this value. A missing name gets a member of type none, which stays out of the
// written text until it is assigned.
JsonValue& JsonValue::operator[](const std::string& name) {
    int i = FindMember(name);
    if (i >= 0) return members[static_cast<size_t>(i)].value;
    return AddMember(name, JsonValue());
}

const JsonValue& JsonValue::MemberAt(int index, std::string& name) const {
    if (type == TypeObject && index >= 0 && index < static_cast<int>(members.size())) {
        name = members[static_cast<size_t>(index)].name;
        return members[static_cast<size_t>(index)].value;
    }
    name.clear();
    return DummyValue;
}

// A writable reference must be answered, so no index fails: a negative one counts as 0, and one
// past the end answers the first member. With two members, index 5 gives member 0. An empty value
// gains a nameless member to refer to.
JsonValue& JsonValue::MemberAt(int index, std::string& name) {
    if (index < 0) index = 0;
    if (index < static_cast<int>(members.size())) {
        name = members[static_cast<size_t>(index)].name;
        return members[static_cast<size_t>(index)].value;
    }
    if (!members.empty()) {
        name = members.front().name;
        return members.front().value;
    }
    members.push_back(JsonValueMember{std::string(), JsonValue()});
    name.clear();
    return members.back().value;
}

JsonValue& JsonValue::AddMember(const std::string& name, const JsonValue& value) {
    if (type == TypeNone) type = TypeObject;
    // The new member takes its copy of value before the vector grows, so value may be a reference
    // to a member of this same object.
    members.push_back(JsonValueMember{name, value});
    return members.back().value;
}

bool JsonValue::RemoveMember(const std::string& name) {
    int i = FindMember(name);
    if (i < 0) return false;
    members.erase(members.begin() + i);
    return true;
}

int JsonValue::ArraySize() const {
    return type == TypeArray ? static_cast<int>(elements.size()) : 0;
}

const JsonValue& JsonValue::operator[](int index) const {
    if (type != TypeArray || index < 0 || index >= static_cast<int>(elements.size())) return DummyValue;
    return elements[static_cast<size_t>(index)];
}

// Elements added to reach the index have type none; ArraySize counts them but Write leaves them
// out. Setting index 2 of an empty value to 5 gives size 3 and the text [5]. Growth may move the
// elements, so references taken earlier no longer hold.
JsonValue& JsonValue::operator[](int index) {
    if (index < 0) index = 0;
    if (type == TypeNone) type = TypeArray;
    if (index >= static_cast<int>(elements.size())) elements.resize(static_cast<size_t>(index) + 1);
    return elements[static_cast<size_t>(index)];
}

void JsonValue::Append(const JsonValue& value) {
    if (type == TypeNone) type = TypeArray;
    if (type == TypeArray) elements.push_back(value);
}

void JsonValue::RemoveAt(int index) {
    if (index >= 0 && index < static_cast<int>(elements.size())) elements.erase(elements.begin() + index);
}

void JsonValue::RemoveRange(int first, int count) {
    int size = static_cast<int>(elements.size());
    if (count < 1 || first < 0 || first >= size) return;
    // Comparing with size - first avoids adding a large count to first, which could overflow int.
    // With size 5, first 3 and count 10, last is 5 and elements 3 and 4 go.
    int last = count > size - first ? size : first + count;
    elements.erase(elements.begin() + first, elements.begin() + last);
}

void JsonValue::Clear() {
    type = TypeNone;
    members.clear();
    elements.clear();
    text.clear();
}

JsonValue& JsonValue::SetNull() {
    type = TypeNull;
    return *this;
}

JsonValue& JsonValue::SetBool(bool value) {
    type = TypeBool;
    text = value ? "true" : "false";
    return *this;
}

JsonValue& JsonValue::SetInt(int value) {
    type = TypeNumber;
    text = std::to_string(value);
    return *this;
}

JsonValue& JsonValue::SetUInt(unsigned int value) {
    type = TypeNumber;
    text = std::to_string(value);
    return *this;
}

JsonValue& JsonValue::SetDouble(double value) {
    type = TypeNumber;
    text = GText(value);
    return *this;
}

JsonValue& JsonValue::SetFloat(float value) {
    return SetDouble(value);
}

JsonValue& JsonValue::SetString(const std::string& value) {
    type = TypeString;
    text = value;
    return *this;
}

JsonValue& JsonValue::SetWString(const std::wstring& value) {
    type = TypeString;
    text = WideToUtf8(value);
    return *this;
}

JsonValue& JsonValue::SetArray(int count) {
    type = TypeArray;
    elements.clear();
    if (count > 0) elements.resize(static_cast<size_t>(count));
    return *this;
}

JsonValue& JsonValue::SetObject() {
    type = TypeObject;
    members.clear();
    return *this;
}

// The literal is not checked and Write puts it out as it is, so it must already be a valid JSON
// number.
JsonValue& JsonValue::SetNumberText(const std::string& literal) {
    type = TypeNumber;
    text = literal;
    return *this;
}

namespace {

// The bytes written escaped: the quote, the backslash and the controls but NUL;
// for each, the letter of its short escape, or 0 for the \u00XX form.
struct EscapedBytes {
    bool escaped[256] = {};
    char letter[256] = {};
    constexpr EscapedBytes() {
        for (int c = 1; c <= 0x1F; ++c) escaped[c] = true;
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
        letter[static_cast<unsigned char>('"')] = '"';
        letter[static_cast<unsigned char>('\\')] = '\\';
        letter[static_cast<unsigned char>('\t')] = 't';
        letter[static_cast<unsigned char>('\n')] = 'n';
        letter[static_cast<unsigned char>('\r')] = 'r';
        letter[static_cast<unsigned char>('\f')] = 'f';
        letter[static_cast<unsigned char>('\b')] = 'b';
    }
};
constexpr EscapedBytes kEscaped;

// The value 1 in each of the eight bytes; multiplied by a byte value it repeats that byte, so
// kOnes * 0x20 has 0x20 in each byte.
constexpr uint64_t kOnes = ~uint64_t{0} / 255;

// A mark in the high bit of each byte of the word that may need escaping: a
// control (NUL too, which the byte path then keeps), a quote or a backslash.
// The lowest mark is always a byte of those kinds; marks above it may be false.
inline uint64_t MaybeEscaped(uint64_t word) {
    // A zero byte borrows when 1 is taken off and so gets its high bit set; ~x drops bytes that
    // had it already. The borrow can reach the next byte: for a quote followed by #, the XOR
    // leaves 0 and 1, and the 1 becomes 0xFF and is marked too.
    auto zero = [](uint64_t x) { return (x - kOnes) & ~x & (kOnes * 0x80); };
    // A byte below 0x20 wraps when 0x20 is subtracted: 0x1F becomes 0xFF. Bytes from 0x80 up, as
    // in UTF-8 sequences, are masked out by ~word and need no escape.
    uint64_t control = (word - kOnes * 0x20) & ~word & (kOnes * 0x80);
    return control | zero(word ^ (kOnes * '"')) | zero(word ^ (kOnes * '\\'));
}

}  // namespace

void JsonEscapeAppend(std::string& out, const char* text, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    // Many fields of a reply are empty.
    if (length == 0) return;
    // The output is gathered in a block and appended a block at a time; the
    // input is looked at eight bytes at a time, which long plain runs (and
    // the short ones between the tabs of a record) pass whole.
    char block[1024];
    size_t used = 0;
    size_t i = 0;
    while (i < length) {
        // Room for a word and an escape.
        if (used + 16 > sizeof block) {
            // A pass keeps at most 13 bytes, seven plain ones and a six-byte escape, so 16 free
            // bytes also cover the full word stored ahead of the check.
            out.append(block, used);
            used = 0;
        }
        // The first byte in memory is the lowest of the word only on little-endian machines, and
        // both the lowest-mark rule and countr_zero count from there. Elsewhere each byte takes
        // the path below, with the same output.
        if constexpr (std::endian::native == std::endian::little) {
            if (length - i >= 8) {
                uint64_t word;
                memcpy(&word, text + i, sizeof word);
                // Stored before it is checked: only the bytes that used is advanced over count,
                // and the rest are overwritten by what comes next.
                memcpy(block + used, &word, sizeof word);
                uint64_t marks = MaybeEscaped(word);
                if (!marks) {
                    used += 8;
                    i += 8;
                    continue;
                }
                // The bytes before the first mark are plain, and already in place.
                size_t plain = static_cast<size_t>(std::countr_zero(marks)) / 8;
                // For ab"cdefg the lowest mark is bit 23, and 23 / 8 gives 2: a and b are kept,
                // and the quote goes through the byte path below.
                used += plain;
                i += plain;
            }
        }
        unsigned char c = static_cast<unsigned char>(text[i++]);
        if (!kEscaped.escaped[c]) {
            block[used++] = static_cast<char>(c);
            continue;
        }
        char* at = block + used;
        at[0] = '\\';
        if (char letter = kEscaped.letter[c]) {
            at[1] = letter;
            used += 2;
        } else {
            at[1] = 'u';
            at[2] = '0';
            at[3] = '0';
            at[4] = kHex[c >> 4];
            at[5] = kHex[c & 15];
            used += 6;
        }
    }
    out.append(block, used);
}

std::string JsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    JsonEscapeAppend(out, text.data(), text.size());
    return out;
}

// Appends to the caller's string, so the whole tree is written into one buffer. A value of type
// none adds nothing, and ToString of such a value is empty.
void JsonValue::Write(std::string& out) const {
    switch (type) {
        case TypeString:
            out += '"';
            JsonEscapeAppend(out, text.data(), text.size());
            out += '"';
            break;
        case TypeNumber:
        case TypeBool:
            out += text;
            break;
        case TypeNull:
            out += "null";
            break;
        case TypeObject: {
            out += '{';
            // A flag rather than the index decides on the comma, because earlier members may have
            // been passed over: with a of type none and b set to 1, the text is {"b":1}.
            bool first = true;
            for (const JsonValueMember& m : members) {
                if (m.value.type == TypeNone) continue;
                if (!first) out += ',';
                first = false;
                out += '"';
                JsonEscapeAppend(out, m.name.data(), m.name.size());
                out += "\":";
                m.value.Write(out);
            }
            out += '}';
            break;
        }
        case TypeArray: {
            out += '[';
            bool first = true;
            for (const JsonValue& e : elements) {
                if (e.type == TypeNone) continue;
                if (!first) out += ',';
                first = false;
                e.Write(out);
            }
            out += ']';
            break;
        }
        default:
            break;
    }
}

std::string JsonValue::ToString() const {
    std::string out;
    Write(out);
    return out;
}

std::wstring JsonValue::ToWString() const {
    return Utf8ToWide(ToString());
}

// --- JsonDocument ---------------------------------------------------------

JsonDocument::JsonDocument() : cursor(nullptr), start(nullptr), end(nullptr) {}

void JsonDocument::Clear() {
    value.Clear();
    error.clear();
}

bool JsonDocument::Parse(const std::string& text) {
    return ParseText(text.data(), text.size());
}

bool JsonDocument::Parse(const char* text) {
    return ParseText(text, text ? strlen(text) : 0);
}

// Lends the text to the parser through three pointers and clears them before returning. On failure
// value keeps what the top level had completed: {"a":1,"b":x} fails but leaves a. Callers must
// therefore go by the result, not by value.
bool JsonDocument::ParseText(const char* text, size_t length) {
    Clear();
    static const char kEmpty[] = "";
    start = cursor = text ? text : kEmpty;
    end = start + length;
    bool ok = ParseValue(value, 0);
    if (ok) {
        Skip();
        if (cursor != end) ok = SetError("Invalid JSON", cursor);
    }
    cursor = start = end = nullptr;
    return ok;
}

// Always answers false so that callers can return it directly. For [1 2] the error is at offset 3,
// so before is 3 and after is 2; the context line is the whole text and the line below it is
// ---^-.
bool JsonDocument::SetError(const char* message, const char* at) {
    size_t offset = static_cast<size_t>(at - start);
    error = std::string(message) + " at position " + std::to_string(offset);
    size_t before = offset < 20 ? offset : 20;
    size_t rest = static_cast<size_t>(end - at);
    size_t after = rest < 20 ? rest : 20;
    if (before == 0 && after == 0) return false;
    error += '\n';
    error.append(at - before, before + after);
    error += '\n';
    if (after > 0) --after;
    error.append(before, '-');
    error += '^';
    error.append(after, '-');
    return false;
}

void JsonDocument::Skip() {
    for (;;) {
        while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')) ++cursor;
        if (end - cursor >= 2 && cursor[0] == '/' && cursor[1] == '/') {
            while (cursor < end && *cursor != '\r' && *cursor != '\n') ++cursor;
            continue;
        }
        if (end - cursor >= 2 && cursor[0] == '/' && cursor[1] == '*') {
            // The closing "*/" is sought from the comment's first "/" on, so
            // "/*/" is a whole comment.
            const char* p = cursor;
            const char* close = nullptr;
            for (; p + 1 < end; ++p)
                if (p[0] == '*' && p[1] == '/') {
                    close = p;
                    break;
                }
            // An unclosed comment does not count as white space: the cursor stays on its "/",
            // which no caller accepts, so parsing fails there.
            if (!close) return;
            cursor = close + 2;
            continue;
        }
        return;
    }
}

namespace {

bool StartsWith(const char* p, const char* end, const char* word) {
    size_t n = strlen(word);
    return static_cast<size_t>(end - p) >= n && memcmp(p, word, n) == 0;
}


}  // namespace

// Parses one value of any kind from the cursor and leaves the cursor just after it, calling itself
// for members and elements. A false result is passed straight up, so the message set at the
// innermost failure is the one that remains.
bool JsonDocument::ParseValue(JsonValue& target, int depth) {
    target.Clear();
    Skip();
    // Bounds the recursion and thus the stack. The outermost value has depth 0, so 512 nested
    // arrays pass when the innermost is empty, while a number inside that one would have depth 512
    // and is refused.
    if (depth >= kMaxDepth) return SetError("Invalid element", cursor);
    if (cursor < end && *cursor == '{') {
        ++cursor;
        Skip();
        target.SetObject();
        for (;;) {
            // Tested at the top of each round, this accepts both {} and the last comma of
            // {"a":1,}. A comma with no member before it still fails, since a quote is expected.
            if (cursor < end && *cursor == '}') {
                ++cursor;
                return true;
            }
            if (cursor >= end || *cursor != '"') return SetError("Expecting quotes", cursor);
            std::string name;
            if (!ParseString(name)) return false;
            Skip();
            if (cursor >= end || *cursor != ':') return SetError("Expecting colon", cursor);
            ++cursor;
            Skip();
            JsonValue member;
            if (!ParseValue(member, depth + 1)) return false;
            target.AddMember(name, member);
            Skip();
            if (cursor < end && *cursor == ',') {
                ++cursor;
                Skip();
            } else if (cursor >= end || *cursor != '}') {
                return SetError("Expecting comma", cursor);
            }
        }
    }
    if (cursor < end && *cursor == '[') {
        ++cursor;
        Skip();
        target.SetArray();
        // The empty array is handled before the loop, so after a comma an element must follow: in
        // [1,] the ] reaches ParseNumber and gives "Invalid element".
        if (cursor < end && *cursor == ']') {
            ++cursor;
            return true;
        }
        for (;;) {
            JsonValue element;
            if (!ParseValue(element, depth + 1)) return false;
            target.Append(element);
            Skip();
            if (cursor < end && *cursor == ',') {
                ++cursor;
                Skip();
            } else if (cursor < end && *cursor == ']') {
                ++cursor;
                return true;
            } else {
                return SetError("Missing closing array brackets", cursor);
            }
        }
    }
    if (cursor < end && *cursor == '"') {
        std::string s;
        if (!ParseString(s)) return false;
        target.SetString(s);
        return true;
    }
    // What follows the word is not looked at here: truex yields true, and the caller then refuses
    // the x where it expects a comma, a closing bracket or the end.
    if (StartsWith(cursor, end, "true")) {
        cursor += 4;
        target.SetBool(true);
        return true;
    }
    if (StartsWith(cursor, end, "false")) {
        cursor += 5;
        target.SetBool(false);
        return true;
    }
    if (StartsWith(cursor, end, "null")) {
        cursor += 4;
        target.SetNull();
        return true;
    }
    return ParseNumber(target);
}

// The cursor must be on the opening quote, as it is at both calls, and on success ends just after
// the closing one. Bytes other than quote and backslash are copied as they are, line breaks and
// UTF-8 sequences included.
bool JsonDocument::ParseString(std::string& out) {
    const char* opening = cursor;
    out.clear();
    ++cursor;
    for (;;) {
        if (cursor >= end) return SetError("Missing closing quotes", opening);
        char c = *cursor;
        if (c == '"') {
            ++cursor;
            return true;
        }
        if (c != '\\') {
            out += c;
            ++cursor;
            continue;
        }
        ++cursor;
        if (cursor >= end) return SetError("Invalid escape character", cursor);
        switch (*cursor) {
            case '"':
            case '/':
            case '\\':
                out += *cursor;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned int code = 0;
                for (int i = 1; i <= 4; ++i) {
                    // The cursor is on the u, so the digits are at offsets 1 to 4. The bound is
                    // tested before the byte is read, and a text that ends too soon fails like a
                    // wrong digit.
                    int h = cursor + i < end ? HexDigitValue(cursor[i]) : -1;
                    if (h < 0) return SetError("Invalid escape unicode", cursor);
                    code = code * 16 + static_cast<unsigned int>(h);
                }
                // Each escape is converted on its own: a surrogate pair gives two
                // three-byte sequences.
                if (code != 0) {
                    char buf[8];
                    int n = WideCharToUtf8(buf, static_cast<wchar_t>(code));
                    out.append(buf, static_cast<size_t>(n));
                }
                // Stops on the last digit; the step after the switch, shared by all escapes, moves
                // past it.
                cursor += 4;
                break;
            }
            default:
                return SetError("Invalid escape character", cursor);
        }
        ++cursor;
    }
}

// Also receives whatever ParseValue recognised as nothing else, so an unknown word such as nul
// ends here with "Invalid element", because it has no digits.
bool JsonDocument::ParseNumber(JsonValue& target) {
    const char* first = cursor;
    if (cursor < end && *cursor == '-') ++cursor;
    const char* digits = cursor;
    while (cursor < end && *cursor >= '0' && *cursor <= '9') ++cursor;
    if (cursor == digits) return SetError("Invalid element", cursor);
    if (cursor < end && *cursor == '.') {
        ++cursor;
        while (cursor < end && *cursor >= '0' && *cursor <= '9') ++cursor;
    }
    if (cursor < end && (*cursor == 'e' || *cursor == 'E')) {
        ++cursor;
        if (cursor < end && *cursor == '-') ++cursor;
        const char* exponent = cursor;
        while (cursor < end && *cursor >= '0' && *cursor <= '9') ++cursor;
        if (cursor == exponent) return SetError("Invalid exponent", exponent);
    }
    // Stores the source text unconverted, so no digit is lost and no range applies: 1.50 is
    // written back as 1.50.
    target.SetNumberText(std::string(first, static_cast<size_t>(cursor - first)));
    return true;
}
