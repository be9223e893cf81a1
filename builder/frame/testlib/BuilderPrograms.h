#pragma once

// Test helpers that run the builder's programs and read built sets back
// through the address-file library.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "bindings/paflib/PafLibWrapper.h"

// Runs a program with its arguments in the working directory (input from
// /dev/null, output to out.txt and err.txt): its exit value, or -1.
inline int RunProgram(const std::string& program, const std::string& arguments) {
    std::string command = program + " " + arguments + " </dev/null >out.txt 2>err.txt";
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The address-file library, loaded once for the test program.
inline PafLibWrapper& WendleLib() {
    static PafLibWrapper lib;
    return lib;
}
