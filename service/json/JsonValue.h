#pragma once

// The service's tree model of a JSON value, and the document that parses a JSON
// text into such a tree. Replies of the REST interface, the upload batch and the
// web UI are built with JsonValue; request bodies are read with JsonDocument.
//
// The parser is lenient in two ways (comments count as white space; a comma may
// follow an object's last member) and strict in others (only lower-case true,
// false and null are literals; an exponent takes no plus sign). Numbers keep
// their text exactly as read or written. Written JSON is compact: no blank and
// no line break anywhere.

#include <string>
#include <vector>

struct JsonValueMember;

class JsonValue {
  public:
    enum Type { TypeNone = 0, TypeString = 1, TypeNumber = 2, TypeObject = 3, TypeArray = 4, TypeBool = 5, TypeNull = 6 };

    // The shared absent value that const look-ups answer when they find nothing.
    static const JsonValue DummyValue;

    JsonValue();
    JsonValue(const std::string& text);
    JsonValue(const char* text);
    JsonValue(char c);
    JsonValue(const std::wstring& text);
    JsonValue(const wchar_t* text);
    JsonValue(wchar_t c);
    JsonValue(int value);
    JsonValue(unsigned int value);
    JsonValue(bool value);
    JsonValue(double value);
    JsonValue(const std::vector<std::string>& list);
    JsonValue(const std::vector<std::wstring>& list);
    JsonValue(const std::vector<int>& list);
    JsonValue(const std::vector<double>& list);
    JsonValue(const std::vector<JsonValue>& list);
    JsonValue(const JsonValue& other);
    JsonValue& operator=(const JsonValue& other);
    ~JsonValue();

    // Assignment of the same kinds as construction.
    JsonValue& operator=(const std::string& text) { return SetString(text); }
    JsonValue& operator=(const char* text) { return SetString(text ? text : ""); }
    JsonValue& operator=(char c) { return SetString(std::string(1, c)); }
    JsonValue& operator=(const std::wstring& text) { return SetWString(text); }
    JsonValue& operator=(const wchar_t* text) { return SetWString(text ? text : L""); }
    JsonValue& operator=(wchar_t c) { return SetWString(std::wstring(1, c)); }
    JsonValue& operator=(int value) { return SetInt(value); }
    JsonValue& operator=(unsigned int value) { return SetUInt(value); }
    JsonValue& operator=(bool value) { return SetBool(value); }
    JsonValue& operator=(double value) { return SetDouble(value); }
    JsonValue& operator=(const std::vector<std::string>& list) { return *this = JsonValue(list); }
    JsonValue& operator=(const std::vector<std::wstring>& list) { return *this = JsonValue(list); }
    JsonValue& operator=(const std::vector<int>& list) { return *this = JsonValue(list); }
    JsonValue& operator=(const std::vector<double>& list) { return *this = JsonValue(list); }
    JsonValue& operator=(const std::vector<JsonValue>& list) { return *this = JsonValue(list); }

    // Tests and readers.
    bool HasValue() const { return type != TypeNone; }
    bool IsString() const { return type == TypeString; }
    bool IsNumber() const { return type == TypeNumber; }
    bool IsObject() const { return type == TypeObject; }
    bool IsArray() const { return type == TypeArray; }
    bool IsBool() const { return type == TypeBool; }
    bool IsNull() const { return type == TypeNull; }
    // A number whose text holds no "." (1e5 is an integer).
    bool IsInteger() const;
    bool IsReal() const;
    int Type() const { return type; }
    std::string AsString() const { return text; }
    std::wstring AsWString() const;
    int AsInt(int defaultValue = 0) const;
    double AsDouble(double defaultValue = 0) const;
    bool AsBool(bool defaultValue = false) const;
    // The text of each element of an array, whatever its type; empty otherwise.
    std::vector<std::string> AsStringVector() const;
    std::vector<std::wstring> AsWStringVector() const;

    // Objects. Names compare exactly; repeated names are kept in order.
    int MemberCount() const;
    int FindMember(const std::string& name) const;
    bool HasMember(const std::string& name) const;
    const JsonValue& operator[](const std::string& name) const;
    const JsonValue& operator[](const char* name) const { return (*this)[std::string(name)]; }
    // Adds the member (type none) when it is missing.
    JsonValue& operator[](const std::string& name);
    JsonValue& operator[](const char* name) { return (*this)[std::string(name)]; }
    const JsonValue& MemberAt(int index, std::string& name) const;
    JsonValue& MemberAt(int index, std::string& name);
    // Appends a copy even when the name exists; a value of type none becomes an object.
    JsonValue& AddMember(const std::string& name, const JsonValue& value);
    bool RemoveMember(const std::string& name);

    // Arrays.
    int ArraySize() const;
    const JsonValue& operator[](int index) const;
    // Grows the array (type none elements) up to the index.
    JsonValue& operator[](int index);
    void Append(const JsonValue& value);
    void RemoveAt(int index);
    void RemoveRange(int first, int count);

    // Setters; all but Clear answer the value itself.
    void Clear();
    JsonValue& SetNull();
    JsonValue& SetBool(bool value);
    JsonValue& SetInt(int value);
    JsonValue& SetUInt(unsigned int value);
    JsonValue& SetDouble(double value);
    JsonValue& SetFloat(float value);
    JsonValue& SetString(const std::string& value);
    JsonValue& SetWString(const std::wstring& value);
    JsonValue& SetArray(int count = 0);
    JsonValue& SetObject();
    // A number whose text is kept exactly as given (the parser's numbers).
    JsonValue& SetNumberText(const std::string& literal);

    // The compact JSON text; values and members of type none are left out.
    std::string ToString() const;
    std::wstring ToWString() const;

  private:
    void Write(std::string& out) const;

    int type;
    std::vector<JsonValueMember> members;
    std::vector<JsonValue> elements;
    std::string text;
};

struct JsonValueMember {
    std::string name;
    JsonValue value;
};

// Escapes a text for a JSON string: double quote, backslash and the bytes
// 0x01-0x1F ("\t", "\n", "\r", "\f", "\b", else "\u00xx" in lower case).
std::string JsonEscape(const std::string& text);
void JsonEscapeAppend(std::string& out, const char* text, size_t length);

class JsonDocument {
  public:
    // Deeper nesting than this is refused as an invalid element.
    static constexpr int kMaxDepth = 512;

    JsonDocument();

    void Clear();
    // Parses the whole text into value; false with error set. The text stays
    // the caller's; nothing of it is kept after the call.
    bool Parse(const std::string& text);
    bool Parse(const char* text);

    std::string ToString() const { return value.ToString(); }
    std::wstring ToWString() const { return value.ToWString(); }
    JsonValue& operator[](const std::string& name) { return value[name]; }
    const JsonValue& operator[](const std::string& name) const { return value[name]; }

    // The last parse error ("" after success): message, " at position N", and
    // when there is text around it a context line and a caret line.
    std::string error;
    JsonValue value;

  private:
    bool ParseText(const char* text, size_t length);
    bool ParseValue(JsonValue& target, int depth);
    bool ParseString(std::string& out);
    bool ParseNumber(JsonValue& target);
    void Skip();
    bool SetError(const char* message, const char* at);

    const char* cursor;
    const char* start;
    const char* end;
};
