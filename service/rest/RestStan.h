#pragma once

// The standardiser endpoints (grammar list, grammar description, one-line
// standardising).

#include <string>

struct soap;

int RESTListGrammars(struct soap* soap, const std::string& text, bool fromBody, bool resourceStyle);
// pathGrammar: the grammar segment of a resource-style path, "" for function style.
int RESTGetGrammarInfo(struct soap* soap, const std::string& text, bool fromBody, const std::string& pathGrammar);
int RESTStandardise(struct soap* soap, const std::string& text, bool fromBody, const std::string& pathGrammar);
