#pragma once

// Paths and queries of the HTTP faces: the query cut off a path, the path
// taken segment by segment, and one parameter read out of a raw query.

#include <string>

// Everything after the first "?" (the path is cut before it); "" and the path
// unchanged when it holds none.
std::string SplitQueryString(std::string& path);

// The text before the first "/" (the whole path when none), removed with that
// "/" and, with skipSlashes, every "/" that follows directly.
std::string PopPathSegment(std::string& path, bool skipSlashes);

// The URL-decoded value of the first parameter of the name (without regard to
// ASCII case) in a raw query; "" when absent. found tells absent from empty.
std::string GetQueryParameter(const std::string& query, const std::string& name, bool* found = nullptr);
