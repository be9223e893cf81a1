#pragma once

// The grammar tables of the localities with street addresses (at least one
// street with a name) and their synonyms, from the ARF in the current
// directory: names to postcodes, the valid names, names to states. Written
// into "Grammars", which must exist; each table beside its target and
// renamed into place when whole.

// 0, -1 when a table cannot be written, or the code of a failed read.
int CreateNonPostalLocalityGrammars();
