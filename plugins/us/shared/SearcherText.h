#pragma once

// Text helpers that the searchers and records of the United States and United
// Kingdom plug-ins share: joining parts, reading property values, and the
// engine version texts.

#include <string>

// Appends the separator when both the text and the part are not empty, then the part.
void AppendWithSeparator(std::string& text, const std::string& part, const std::string& separator);

// True for "True" or "1" in any case; every other value is false.
bool IsTrueText(const char* value);

// The decimal number at the start of the text (blanks and a sign may lead);
// false when no digit follows them. Values past a long are held at its ends.
bool ReadLeadingNumber(const char* text, long& value);

// n of a property name "PropertyName<n>" (its first 12 characters in any
// case, then a decimal number; 0 when no number follows), or -1 for any
// other name.
int PropertyNameNumber(const char* name);

// The plug-in's engine version "a.b.c.d", with " on <host>" when asked and
// the host name is known (the host name cut at its first ".").
std::string EngineVersionText(bool withHost);

// The plug-in property that needs no searcher: "PafLibVersion" (any case)
// gives the engine version when it fits; every other name the empty text.
// Always 0.
int OtherPluginProperty(const char* name, char* value, int size);

// The text of a bool property.
inline const char* BoolText(bool value) {
    return value ? "True" : "False";
}
