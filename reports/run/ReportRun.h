#pragma once

// One report run over the processed mail file that a specification describes:
// counts the records by BSP, state and amend class, sorts them into copies
// when asked, and writes the reports the specification switches on.

#include "reports/run/ReportWriters.h"

class RaziVarozuSpec;

// outputDirectory null or empty: the specification's. errorText (256 bytes,
// may be null) gets the code's name, "\n" and a detail on failure. progress
// (may be null) is called with the records read at every 1000th, and with
// -1, -2, ... before each temporary file is copied; non-zero cancels the run.
int CreateReports(const RaziVarozuSpec& spec, const char* outputDirectory, char* errorText, ReportProgress progress);
