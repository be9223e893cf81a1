#pragma once

// The Format PAF menu, the batch driver that runs every step of the PAF
// formatter in order, and the step-by-step menu.

#include "builder/paf/PafFormatSettings.h"

// 0, or the code of the last batch run from the menu that failed.
int FormatPafMenu(const char* rawDirectory);
// 0 when the set was built (or the operator chose not to start), else the
// code that failed it; a failed batch leaves the previous set as it was.
int FormatPafBatch(const char* rawDirectory);
void FormatPafStepByStep(const char* rawDirectory);
// Whether the batch may go on: every raw file exists, or the operator said so
// (a scripted run, whose answers come from no terminal, is not asked: a
// missing file stops it).
bool CheckRawPafFiles(const PafFormatSettings& settings);
// Runs step 1 to 10 of the formatter (one step of the step-by-step menu): 0 or its code.
int RunPafStep(PafFormatSettings& settings, int step);
