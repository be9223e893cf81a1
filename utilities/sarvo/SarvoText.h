#pragma once

// Result formatting and settings of the utilities library's exports.

#include <string>

#include "common/strings/StringTemplates.h"

// Copies text into the caller's buffer cut to size - 1 characters and
// terminated; nothing for a size below 1.
void CopyToBuffer(char* buffer, int size, const std::string& text);
// Copies text into the caller's buffer as CopyToBuffer does and gives back code.
int AnswerInBuffer(char* buffer, int size, int code, const std::string& text);
// "%.*f" at a precision of 0 or more, "%g" when it is negative.
std::string DoubleToString(double value, int precision);
// The request held by a caller's buffer: its text up to the terminator, at
// most size characters (a request may fill the buffer, its terminator at
// position size).
std::string RequestText(const char* buffer, int size);

// Reads the open type named by a setting of section Sarvo: "Yes" mapped (3),
// "No" disk (1), and, when allowDefault, "Default" 0. False (mode unchanged)
// when the setting is missing or holds another word.
bool ReadSarvoOpenType(const char* name, bool allowDefault, int& mode);
