#pragma once

// The command line of the set generators usarfgen and ukarfgen:
//   <program> [-n Points] [-s Seed] [-B] OutDir
// The set is built from inside OutDir, where the builder keeps its log
// (tmp/FormatArf.log).

#include <cstdint>
#include <functional>
#include <string>

// Makes the set in the working directory: 0, or a failure with its reason in
// error; summary describes the set made.
using SetGenerator = std::function<int(int points, uint64_t seed, bool copies, std::string& error, std::string& summary)>;

// The whole program: the process status.
int SetGeneratorMain(int argc, char** argv, const char* program, const char* source, const char* unit,
                     const SetGenerator& generate);
