#pragma once

// The work directories of the upload batch and the files created in them.
//
// Each batch gets a directory of its own, mode 0700, below a base directory
// (the setting Selvane/WorkDir, else "Corvane/" in the temporary directory)
// that must belong to the service's user and be writable by it alone. The
// name keeps the user, the time and a counter, with a random tail from
// mkdtemp. Files in it are created new (O_EXCL, O_NOFOLLOW, mode 0600).

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/threads/QZMutex.h"

extern std::string gsVarnelTempDir;
extern QZMutex gVarnelMutex;
extern uint32_t giVarnelDirCounter;

// Bytes of one upload at most (Selvane/MaxUploadBytes).
extern unsigned long long giMaxUploadBytes;
inline constexpr unsigned long long kDefaultMaxUploadBytes = 100ULL * 1024 * 1024;

// The base from Selvane/WorkDir, else TMPDIR, TMP or TEMP (a variable that is
// set counts even when empty), else /usr/tmp, /tmp or ".", with "Corvane/";
// and the upload bound from Selvane/MaxUploadBytes.
void SetVarnelTempDir();

// Digits 0-9 and a-z, no leading zeros ("0" for 0).
std::string ToBase36(unsigned long long value);

// Makes a new work directory for the user and gives its path with a final
// "/"; false when the base is unsafe or no directory can be made. The
// directory is locked while lockFd (when given) stays open: the request
// keeps it open until the directory is gone.
bool CreateVarnelWorkDirectory(const std::string& userName, std::string& path, int* lockFd = nullptr);
// Removes the work directories that a killed service left in the base: only
// directories of the work-directory name pattern, of this user, and not
// locked by a running service. The number removed.
size_t RemoveStaleWorkDirectories();

// A new file (never an existing one, never through a link), mode 0600; null
// when it cannot be created. mode is the stdio mode ("w" or "wb").
FILE* CreateNewFile(const std::string& path, const char* mode);

// Writes the bytes to a new file; true when all were written.
bool SaveUploadedFile(const std::string& path, const void* bytes, size_t length);
