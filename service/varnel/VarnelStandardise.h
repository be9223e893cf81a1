#pragma once

// Standardising an uploaded address file: every record's address fields,
// joined by blanks, go through the grammar "RuduZuzivarIzo.grm"; the output
// file beside the input holds the other input fields followed by the nine
// standardised fields, named "QZ_" + the grammar's field name.

#include <string>
#include <vector>

#include "service/batch/FileFormat.h"

inline constexpr char kVarnelGrammar[] = "RuduZuzivarIzo.grm";

inline constexpr int ERR_VARNEL_OPEN_INPUT = 26201;
inline constexpr int ERR_VARNEL_CREATE_OUTPUT = 26202;
inline constexpr int ERR_VARNEL_FIELD_NOT_IN_GRAMMAR = 26203;

class StanLibWrapper;

bool IsInListNoCase(const std::string& text, const std::vector<std::string>& list);
// With a qualifier: inner qualifiers doubled and the value enclosed (an empty
// value only when always is set); without one the value unchanged.
std::wstring QuoteField(const std::wstring& value, wchar_t qualifier, bool always);

// 0, or a code with error set; output gets the output file's layout.
int StandardiseVarnelFile(const DiscoveredFileFormat& input, FileFormat& output, std::string& error, int& records,
                          StanLibWrapper* stanLib = nullptr);
