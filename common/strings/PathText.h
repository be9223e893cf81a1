#pragma once

// Fitting a text that holds paths (an error text, a log line) into a bounded
// buffer: the name of a file is worth more than its folder.

#include <cstddef>
#include <string>

// The text when it has at most most characters. Otherwise each path in it
// (a "/" at the start of the text or after a blank, a quote, a bracket, ":",
// "=" or ",", up to the next blank, quote or bracket), longest first, has the
// middle of its folder part replaced by "...", keeping its first character
// and its last "/" with the name after it, until the text fits; a text still
// too long is then cut to most characters.
std::string FitPathsInText(const std::string& text, size_t most);

// FitPathsInText(text, size - 1) copied into buffer (size bytes, at least 1).
void CopyFittingPaths(char* buffer, size_t size, const std::string& text);
