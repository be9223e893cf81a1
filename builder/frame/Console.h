#pragma once

// The builder's console: questions and messages on standard error, answers
// read from the console input (standard input) one line at a time, as much of
// a line seen as the answer's buffer holds (PATH_MAX bytes where the answer
// may be a path). Prompts show and keep a current value; at the
// end of input they return false, except GetYesNo, which ends the program.

#include <climits>
#include <cstddef>
#include <cstdio>
#include <string>

#include "builder/frame/DataSourceSpec.h"

// The stream answers are read from (standard input unless a test sets another).
FILE* ConsoleInput();
void SetConsoleInput(FILE* input);
// Whether the answers come from a terminal (an operator) rather than a script.
bool ConsoleIsTerminal();

// Reads one answer line into a buffer of size bytes: the line end (and a
// carriage return before it) removed, the rest of a longer line skipped.
// False at the end of input.
bool ReadAnswer(char* buffer, int size);
// The same into an array, of its own size.
template <size_t N>
bool ReadAnswer(char (&buffer)[N]) {
    return ReadAnswer(buffer, static_cast<int>(N));
}

// Ends the program after "\nProgram Cancelled\n" (exit code -123): what the
// end of input means where a question must be answered.
[[noreturn]] void CancelProgram();

// True for an answer starting with y or Y, false for n or N, else the default.
bool GetYesNo(bool def);
bool PromptString(const char* prompt, char* buffer, int size);
bool PromptInt(const char* prompt, int& value, int minimum, int maximum);
bool PromptYesNo(const char* prompt, bool& value);
bool PromptChar(const char* prompt, char& value, bool required);
bool PromptField(const DataSourceSpec& spec, const char* prompt, int& field, bool noneAllowed);
bool PromptDataSourceSpec(const char* prompt, bool askSizes, DataSourceSpec& spec, bool& fileExists);
// The names on the first line of the data source's file, or null with the reason in
// error (at least 256 bytes). Freed with FreeArray_.
char** ReadFieldNames(const DataSourceSpec& spec, char delimiter, char quote, char* error);
void PressEnter();
std::string ChooseFile(const char* what, const char* wildcard);
