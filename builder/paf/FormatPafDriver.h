#pragma once

// The Format PAF menu, the batch driver that runs every step of the PAF
// formatter in order, and the step-by-step menu.

#include "builder/paf/PafFormatSettings.h"

void FormatPafMenu(const char* rawDirectory);
void FormatPafBatch(const char* rawDirectory);
void FormatPafStepByStep(const char* rawDirectory);
// Whether the batch may go on: every raw file exists, or the operator said so.
bool CheckRawPafFiles(const PafFormatSettings& settings);
// Runs step 1 to 10 of the formatter (one step of the step-by-step menu): 0 or its code.
int RunPafStep(PafFormatSettings& settings, int step);
