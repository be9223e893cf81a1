#pragma once

// A read-only scanner over a JSON text that the caller keeps: it records where
// the top-level members or elements of an object or array begin and answers
// sub-readers for them, converting only what is asked for. It reports nothing:
// what it could scan before the first irregularity is kept, and look-ups beyond
// it answer empty readers.

#include <string>
#include <vector>

class JsonReader {
  public:
    JsonReader() : text(nullptr) {}
    explicit JsonReader(const char* json) : text(nullptr) { Parse(json); }
    explicit JsonReader(const std::string& json) : text(nullptr) { Parse(json); }

    // Drops the old offsets and scans the new text, which must outlive the
    // reader and every sub-reader taken from it.
    JsonReader& Parse(const char* json);
    JsonReader& Parse(const std::string& json) { return Parse(json.c_str()); }

    bool IsValid() const { return text != nullptr; }
    bool IsObject() const { return text && *text == '{'; }
    bool IsArray() const { return text && *text == '['; }
    bool IsNumber() const;
    bool IsBool() const;
    bool IsNull() const;
    bool IsInteger() const;
    bool IsReal() const;
    // The type codes of JsonValue: 1 string, 2 number, 3 object, 4 array,
    // 5 boolean, 6 null, 0 anything else.
    int Type() const;

    // A string's unescaped text; for other scalars the raw bytes up to the
    // first "]", "}", ",", double quote or backslash.
    std::string GetString() const;
    long GetLong() const;
    double GetDouble() const;
    bool GetBool() const;

    int MemberCount() const { return IsObject() ? static_cast<int>(offsets.size()) : 0; }
    int ArraySize() const { return IsArray() ? static_cast<int>(offsets.size()) : 0; }
    // The value of the first member whose name matches without regard to case.
    JsonReader operator[](const char* name) const { return FindMember(name, false); }
    JsonReader operator[](const std::string& name) const { return FindMember(name, false); }
    JsonReader FindMember(const std::string& name, bool exact) const;
    JsonReader MemberAt(int index, std::string& name) const;
    JsonReader operator[](int index) const;

  private:
    const char* text;
    std::vector<int> offsets;
};
