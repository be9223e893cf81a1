#pragma once

// Console tools over a QZDB3 database of the current directory: open one by
// name or from a list (with its details), show its records by number, write
// it out as tab-delimited text, and the small menu over the writer and the
// browser. Prompts on standard error, details and records on standard output.

#include <string>

class Db3File;

// "Int", "SignedInt", "FixedFloat", "SignedFixedFloat", "Char", "VarChar";
// "" for any other code.
const char* Db3TypeName(int type);
// Opens the named database, or one the user picks from the "*.qzdb" files:
// 0, -1 when no answer is given, or the open code. chosen (when given)
// receives the name opened.
int OpenDb3Interactive(Db3File& db, bool details, const char* name, std::string* chosen = nullptr);
int Db3Browser();
int ExportDb3ToText(const char* path);
int Db3FormatMenu();
