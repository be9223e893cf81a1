#pragma once
// Reading a password from the terminal without showing it.

#include <string>

// Reads one line from standard input with the terminal's echo switched off
// (the line feed is still echoed) and restores the terminal settings; the
// prompt, when given, goes to standard error once echo is off, so that
// nothing typed after it shows. The line end is removed. Null (and no prompt)
// when standard input is no terminal or its settings cannot be changed; an
// empty or failed read leaves an empty buffer.
char* ReadPasswordNoEcho(char* buffer, int size, const char* prompt = nullptr);

// The password as a program asks for it with prompt (written to standard
// error): from a terminal without echo, else one line of standard input. The
// line end is removed; the end of the input gives "".
std::string ReadPasswordLine(const char* prompt);
