#pragma once

// The release tables installed beside the standardiser's grammars (the
// "Grammars" folder of a reference-file set, copied into the grammar
// directory): their "PAF Version" against that of the set a grammar serves.

#include <string>

class PafDb;

// The "PAF Version" of the tables in a grammar directory ("2010.1", from the
// first line of its "Localities.txt"), or "" when it has none.
std::string GrammarTablesPafVersion(const std::string& directory);

// The grammar directory of a grammar name: its own folder when it names one,
// else the standardiser's configured grammar path (StanRt/GrammarPath).
std::string GrammarDirectoryOf(const char* grammar);

// Says once on standard error (the plug-in's log) when the tables beside the
// grammar come from another release than the set: both carry their "PAF
// Version". The text, or "" when they agree or either has none.
std::string CheckGrammarTablesRelease(const PafDb& db, const char* grammar);
