#pragma once

// Small helpers of the US and UK databases for reading their files.

#include <string>

// A number stored as text in a database: its leading decimal number (0 when
// empty or not a number), held within an int.
int StoredNumber(const char* text);

// The mapping name of a file: its path with every backslash, slash, colon,
// full stop and blank made an underscore, so processes share one mapping.
std::string SharedMemoryNameFromPath(const std::string& path);

// A caller's error size as the int the copies take.
int ErrorSize(unsigned long size);
