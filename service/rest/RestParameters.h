#pragma once

// Parameters of a REST request: name=value pairs of a query or form body in
// their order (duplicates kept, names looked up without regard to ASCII case,
// the first match counting), and the two bracket forms that carry maps
// (properties[Name]=value) and lists (inputRecords[1]=value) in flat names.

#include <string>
#include <utility>
#include <vector>

class JsonValue;

class ParameterList {
  public:
    using Pair = std::pair<std::string, std::string>;

    // The value of the first pair of the name; a shared empty text when none.
    const std::string& Get(const std::string& name, bool* found = nullptr) const;
    void Add(std::string name, std::string value) { pairs.emplace_back(std::move(name), std::move(value)); }
    void Reserve(size_t n) { pairs.reserve(n); }
    const std::vector<Pair>& Pairs() const { return pairs; }
    size_t Size() const { return pairs.size(); }

  private:
    std::vector<Pair> pairs;
};

// Splits at every "&" (empty pieces kept), the first "=" parts name from
// value; both URL-decoded. Never refuses a text.
ParameterList ParseParameterList(const std::string& text);
// A copy of the first value of the name, "" when absent.
std::string GetPropertyValue(const ParameterList& list, const std::string& name);
// (key, value) of every prefix[key] parameter, in order.
ParameterList GetBracketedParameters(const ParameterList& list, const std::string& prefix);
// The values of prefix[n] (n at most 1001) placed by n; a list numbered from 1
// starts at position 0. Gaps are empty texts.
std::vector<std::string> GetIndexedParameters(const ParameterList& list, const std::string& prefix);
// One pair per member that is neither object nor array; null reads as "".
ParameterList ParameterListFromJson(const JsonValue& object);
// The text split at the character, each piece stripped of blanks at both
// ends, empty pieces kept.
std::vector<std::string> SplitStripped(const std::string& text, char at);
// The first character of the Delimiter property, else "|".
char GetRequestDelimiter(const ParameterList& properties);
