#pragma once

// Builds one JSON object as text, member by member, in order of assignment:
// writer["a"] = 1 appends "a":1. Keys and text values are escaped; nothing else
// is checked (the writer trusts its callers). No blank or line break is written.

#include <string>
#include <vector>

// A number written with a fixed count of decimals.
struct JsonDecimal {
    JsonDecimal(double v, int d) : value(v), decimals(d) {}
    double value;
    int decimals;
};

class JsonWriter;

// One member being written: it lives for one assignment.
class JsonMember {
  public:
    JsonMember(const std::string& key, std::string* text) : key(key), text(text) {}

    void operator=(const std::string& value);
    void operator=(const char* value);
    void operator=(char value);
    void operator=(int value);
    void operator=(unsigned int value);
    void operator=(long long value);
    void operator=(bool value);
    void operator=(double value);
    void operator=(const JsonDecimal& value);
    void operator=(const JsonWriter& value);
    void operator=(const std::vector<std::string>& value);
    void operator=(const std::vector<int>& value);
    void operator=(const std::vector<double>& value);
    void operator=(const std::vector<JsonWriter>& value);

  private:
    void Append(const std::string& valueText);

    std::string key;
    std::string* text;
};

class JsonWriter {
  public:
    JsonWriter() : text("{}") {}
    const std::string& Text() const { return text; }
    void Clear() { text = "{}"; }
    JsonMember operator[](const std::string& key) { return JsonMember(key, &text); }

  private:
    std::string text;
};
