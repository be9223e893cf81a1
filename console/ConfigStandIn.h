#pragma once
// Private stand-in for the configuration reader of the common library, used
// until it is available: the look-up of one top-level key.

#include <string>

namespace tormic_standin {

// The value of a top-level key of the configuration file (".corvane" in the
// working directory, the file named by CORVANE_CONFIG_FILE, ".corvane" in HOME,
// "/usr/etc/.corvane"; names compared without regard to case, first match wins).
bool ReadTopLevelConfigValue(const char* name, std::string& value);

}  // namespace tormic_standin
