#pragma once

// The services of other libraries that the grammar reader uses, gathered in
// one place.

#include "standardiser/grammar/GrammarStandIns.h"

using grammar_standin::AnsiToChar;
using grammar_standin::AnsiToString;
using grammar_standin::CharWideToAnsi;
using grammar_standin::CorvaneConfig;
using grammar_standin::DecryptAndDecompress;
using grammar_standin::ERR_REGISTRY_KEY_NOT_FOUND;
using grammar_standin::FileExists_;
using grammar_standin::iscsym_;
using grammar_standin::NextUtf8Char;
using grammar_standin::ReadUtf8String;
using grammar_standin::UnicodeRemoveAccentsMe;
using grammar_standin::UnicodeUpperCaseMe;
using grammar_standin::Utf32ToWide;
using grammar_standin::WideToUtf8;
