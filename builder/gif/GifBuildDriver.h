#pragma once

// Building geocode files from GIF spec files: "ambrec -g Spec1 [Spec2 ...]",
// one build per spec, and the lookup grammar of a spec.

#include <string>

#include "builder/gif/GifSpec.h"

inline constexpr int ERR_GIFGRAMMAR_NAME = -88;  // a name that a grammar cannot hold

// Builds one geocode file per spec, in order, up to the first that fails
// (count 0: asks for a comma list). 0 or the failing build's code.
int BuildGifBatch(int count, char** specs);
// Builds the geocode file of one spec: 0 or a code. A failed build leaves the
// current file of that name as it was and removes its work files.
int BuildGif(const char* specPath);
// Chooses a spec file ("*.ini") and writes its lookup grammar only.
int CreateGifGrammarFromSpec();
// The lookup grammar "<OutputFile>.grm" of the grouped fields. The template is
// the built-in one unless a file is named here or by the setting
// Ambrec/GifGrammarTemplate. 0, -65, -68 or ERR_GIFGRAMMAR_NAME.
int WriteLookupGrammar(const GifSpec& spec, const char* specPath, const char* templatePath = nullptr);
// Today as "dd-Mmm-yyyy".
std::string DateText();
// The job of "ambrec -g".
int GifBatchJob(int count, char** arguments);
