#pragma once

// The console front of the international reference-file builder: the Format
// International ARF menu (main-menu item 5), its step-by-step menu, and the
// second way of building a set, where a DB3 spec file describes every
// database directly and its [Index<n>] sections the indexes.

#include <string>
#include <vector>

#include "builder/intl/InternationalArfSpec.h"

// 0, or the code of the last batch run from the menu, when it failed.
int InternationalArfMenu();
int InternationalArfStepMenu();
// --format-db3: the databases of [ARF] Files=, then the indexes; the set is
// put in place only when all were built. -1 when no spec is chosen.
int FormatDb3FromSpec(const char* specPath);
int Db3SpecCreateMenu(const char* specPath);
int ReadArfIndexSpecs(const char* specPath, std::vector<ArfIndexSpec>& list);
