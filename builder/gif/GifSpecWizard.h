#pragma once

// The GIF spec file by questions on the console: each question shows the
// current value in square brackets and keeps it on an empty answer; the end
// of input cancels (every step returns false then, and nothing is saved).

#include "builder/gif/GifSpec.h"

bool GifSpecWizard(GifSpec& spec);
bool AskDeriveLevels(GifSpec& spec);
bool AskFieldGroupings(GifSpec& spec);
bool AskAggregatesAndOptions(GifSpec& spec);
bool AskIndexes(GifSpec& spec);
// Types, widths and precisions of the key and grouped fields from the first
// 10000 lines of the input (left as they were below 10 lines): false when the
// input cannot be read.
bool DetectFieldTypes(GifSpec& spec);
