#pragma once

// Step 1 of the PAF formatter: the raw CODE.DAT of a release becomes the
// ARF's code and abbreviation file "Code.cpr" in the current directory.

#include <cstdio>
#include <map>
#include <string>

#include "builder/paf/PafFormatSettings.h"

class CodeRecs;

// Code to full text, ordered by the bytes of the code.
using CodeList = std::map<std::string, std::string>;

// Writes Code.cpr from the settings' CodeFile and loads it into codes: 0, -1
// when a file cannot be opened, 536 for a short line, 517 for a failed write,
// or the code of the load.
int CreateCodeFile(CodeRecs& codes, const PafFormatSettings& settings);
// The same without the load.
int WriteCodeCpr(const PafFormatSettings& settings);
// One list: count, codes, full texts. 0 or 517.
int WriteCodeList(FILE* file, const CodeList& list, const char* listName);
// Upper case at the start of each word, lower case elsewhere; digits keep the word going.
void CapitaliseWords(std::string& text);
