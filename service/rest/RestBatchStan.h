#pragma once

// POST /rest/stan/batch: a JSON document naming a grammar and holding a list
// of inputs, answered with the grammar's field names and one output per input.

#include <string>

struct soap;

int ReplyToRestBatchStan(struct soap* soap, const std::string& text);
