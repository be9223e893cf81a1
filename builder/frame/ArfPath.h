#pragma once

// ARF names to directories: a path is taken as it is, a name ending in "/"
// is a directory below the configured ArfBaseDir, any other name is a key of
// the configuration section ARF.

#include <cstddef>

// 0; -90 when the result does not fit in size bytes; a configuration error
// code (1300-1303 or another) after a message on standard error.
int GetArfPath(const char* name, char* buffer, size_t size);
