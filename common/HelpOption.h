#pragma once

// "--help" (or "-h") on the command line of a benchmark or generator: the
// program prints its usage to standard output and ends with 0 before it reads
// any other argument, so that the word is never taken as a number or a folder.

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// Prints the usage ("%s" in it is the program's name) and ends the program
// when the command line asks for help; returns otherwise.
inline void AnswerHelp(int argc, char** argv, const char* usage) {
    if (!AsksForHelp(argc, argv)) return;
    std::printf(usage, argv[0]);
    std::exit(0);
}
