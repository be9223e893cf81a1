#pragma once
// Reading a password from the terminal without showing it.

#include <string>

// Reads one line from standard input with the terminal's echo switched off
// (the line feed is still echoed) and restores the terminal settings. The line
// end is removed. Null when standard input is no terminal or its settings
// cannot be changed; an empty or failed read leaves an empty buffer.
char* ReadPasswordNoEcho(char* buffer, int size);

// The password as a program asks for it with prompt (written to standard
// error): from a terminal without echo, else one line of standard input. The
// line end is removed; the end of the input gives "".
std::string ReadPasswordLine(const char* prompt);
