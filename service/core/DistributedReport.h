#pragma once

// The server report that members of a distributed group must share: lines of
// "name=value" joined by "\n". A newcomer's report is compared with the
// master's line by line, and the first difference is the reason it is refused.

#include <string>

// The first difference of their report from ours, "" when they are equal in
// every line: a missing, extra or renamed line, a differing value (theirs
// first), or in the "ARFs" line the first reference file missing or extra.
std::string CompareServerReports(const std::string& own, const std::string& theirs);
