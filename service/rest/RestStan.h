#pragma once

// The standardiser endpoints (grammar list, grammar description, one-line
// standardising) and the keeper that holds one extra handle per grammar used
// by the standardise endpoint until it has been idle for the keep-alive time.

#include <string>

struct soap;

int RESTListGrammars(struct soap* soap, const std::string& text, bool fromBody, bool resourceStyle);
// pathGrammar: the grammar segment of a resource-style path, "" for function style.
int RESTGetGrammarInfo(struct soap* soap, const std::string& text, bool fromBody, const std::string& pathGrammar);
int RESTStandardise(struct soap* soap, const std::string& text, bool fromBody, const std::string& pathGrammar);

// 0, or the standardiser's or thread library's code.
int KeepGrammarOpen(const std::string& grammar);
// Number of grammars kept open now (for tests and the debug trace).
int KeptGrammarCount();
