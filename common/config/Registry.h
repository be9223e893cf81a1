#pragma once

// Registry emulation over the configuration file: each call finds, opens,
// reads and closes the file. Paths are key paths separated by "\" or "/", or
// null for the top level. Nothing writes the file.

#include <cstdio>

#include "common/config/CorvaneConfig.h"

// 0 or an error code. On entry size is the capacity of value (at least 1); on
// success value holds the value cut to size - 1 bytes and size is set to the
// value's full length. flag is ignored.
int LookUpRegistry_(const char* path, const char* name, char* value, int& size, bool flag = false);
// The value converted with atoi; value is changed only on success.
bool LookUpRegistryI_(const char* path, const char* name, unsigned int& value, bool flag = false);
// Names and values of the settings directly under the path, as two
// null-terminated string lists freed with FreeArray_; both null when the path
// is too long or no file is found.
void EnumerateRegistry_(const char* path, char*** names, char*** values);
// Gives no list.
char** EnumerateRegistryKeys_(const char* path);
// Writes nothing and gives false.
bool SetRegistryValue_(const char* path, const char* name, const char* value);
// The configuration file opened for reading, null when none is found.
FILE* OpenRegistryFile_();
