#pragma once

// Console views of an international reference file in the current directory:
// record counts, localities by record number with their groups and points,
// searches of its ".tin" and ".hin" indexes, and a check of the candidates of
// a ".hin" index against their records. Prompts on standard error, records on
// standard output; an empty answer or the end of input ends a view.

#include <string>

// Menu item 3: 0 when the user ends it, else the first error.
int TestReadArf();
// Menu item 11: 6206 when no index is chosen.
int SearchUsingHinIndex();
