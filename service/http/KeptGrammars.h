#pragma once

// The keeper of grammars in use: one extra handle per grammar name that the
// standardising requests use, so that the standardiser does not unload and
// compile the grammar again between requests. An idle closer (a thread started
// by the first keep) closes a handle once its grammar has not been used for
// GrammarKeepAliveDuration seconds; with a duration below 1 nothing is kept.

#include <string>

// 0, or the standardiser's or thread library's code.
int KeepGrammarOpen(const std::string& grammar);
// Number of grammars kept open now (for tests and the debug trace).
int KeptGrammarCount();
