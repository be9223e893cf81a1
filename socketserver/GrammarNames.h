#pragma once

// Grammar names that clients send open only files inside the server's
// grammar folder (StanRt/GrammarPath, else the working directory), so that no
// client can make the server read other files and see them in error texts.

#include <string>

// 0 with the name to give the library (the name itself, or the file in the
// grammar folder where the name would otherwise find a file of the working
// directory), or the library's code for a grammar file that cannot be opened
// (74) for a name with a ".." component or an absolute path elsewhere.
int CheckGrammarName(const char* name, std::string& safe);
