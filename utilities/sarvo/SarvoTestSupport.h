#pragma once

// Calls of the libsarvo exports for tests: a request in a buffer of the given
// size (plus the one byte a caller gives beyond it), and the answer.

#include <string>

struct SarvoAnswer {
    int code;
    std::string text;
};

template <class F>
SarvoAnswer CallSarvo(F function, const std::string& request, int size = 2048) {
    std::string buffer = request;
    if ((int)buffer.size() < size + 1) buffer.resize((size_t)size + 1, '\0');
    int code = function(buffer.data(), size);
    return {code, std::string(buffer.c_str())};
}
