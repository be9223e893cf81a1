#pragma once

// The builder's log "tmp/FormatArf.log" (below the current directory), opened
// for appending at each line so that it grows across runs and survives a crash.

#include <string>

inline constexpr const char* kBuilderLogPath = "tmp/FormatArf.log";

// The file the log lines go to (kBuilderLogPath unless set); SetBuilderLogPath
// returns the path it replaces. A build that changes its working directory
// keeps its log where it began.
const std::string& BuilderLogPath();
std::string SetBuilderLogPath(const std::string& path);

// Prints "\n%s\n" on standard error and appends "d/m/yyyy hh:mm:ss - message".
// 0, or -1 when the log cannot be opened (the system error is printed).
int WriteLog(const char* message);
int WriteLog(const std::string& message);
// Prints "\nERROR: %s\n" on standard error and appends "ERROR: message".
int WriteErrorLog(const char* message);
int WriteErrorLog(const std::string& message);

// printf into a string.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
