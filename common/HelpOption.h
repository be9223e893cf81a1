#pragma once

// The options that every program of the suite answers alike, before it reads
// any other argument (so that the word is never taken as a number, a file or
// a folder):
//   --help      the usage on standard output; status 0
//   --version   the version and a line end on standard output; status 0
//   an option the program does not know: a message naming it on standard
//               error and a status other than 0.

#include <climits>
#include <initializer_list>
#include <string>

// The suite's version as the build gives it ("5.10.113").
const char* CorvaneVersion();

// "--help" or "-h" anywhere on the command line.
bool AsksForHelp(int argc, char** argv);
// "--version" anywhere on the command line.
bool AsksForVersion(int argc, char** argv);

// Prints the version (the suite's when none is given) and a line end to
// standard output; returns 0.
int PrintVersion(const char* version = nullptr);

// Whether an argument is written as an option: it begins with "-" and is
// neither "-" alone nor a negative number.
bool LooksLikeOption(const char* argument);

// Writes "<program>: unknown option '<option>' (--help gives the usage)" to
// standard error; the program is named by its argument 0 (the part after
// the last "/").
void ReportUnknownOption(const char* argument0, const char* option);

// For a program whose arguments are positional apart from the options in
// `known` (each written whole, such as "-c" or "--rest"; a value after one is
// positional for this check): answers --help ("%s" in the usage is the
// program's argument 0) and --version, and refuses any other option with the
// message above and status 2. Ends the program in those cases; returns
// otherwise.
void AnswerStandardOptions(int argc, char** argv, const char* usage,
                           std::initializer_list<const char*> known = {});

// A whole-number argument of a program, such as a count or a size: its value
// when the text is a decimal number from least to most; otherwise the program
// ends with "<program>: <what> must be a whole number from <least>[ to
// <most>], not '<text>'" on standard error and status 2 (a word or a typo is
// never read as 0; a most of INT_MAX or more is not named).
long WholeNumberArgument(const char* argument0, const char* what, const char* text, long least = 1,
                         long most = LONG_MAX);

// Makes the folder a program works in, with its parents (one that is there
// already is taken as it is); when that cannot be done the program ends with
// "<program>: cannot make the work folder '<folder>': <reason>" on standard
// error and status 1, rather than on an exception.
void MakeWorkFolderOrExit(const char* argument0, const std::string& folder);
