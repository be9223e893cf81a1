#pragma once

// Small helpers of the service's threads: a guard that calls a function on
// every way out of a scope, and bounded copies over C strings.

#include <cstddef>
#include <cstdio>

class ScopeExitCall {
  public:
    explicit ScopeExitCall(void (*function)()) : function(function) {}
    ~ScopeExitCall() {
        if (function) function();
    }
    ScopeExitCall(const ScopeExitCall&) = delete;
    ScopeExitCall& operator=(const ScopeExitCall&) = delete;

  private:
    void (*function)();
};

// Copies at most n characters and always writes a terminator at position n
// (the destination holds n + 1 bytes).
char* StrNCopy(char* destination, const char* source, size_t n);
// Appends at most size minus the current length characters while the text is
// shorter than size; otherwise leaves it unchanged.
char* StrNCat(char* destination, const char* source, size_t size);
bool IsPunct(int c);
bool IsSpace(int c);
int FileNo(FILE* stream);

// The calling thread's id as the trace lines print it ("Thread=%d").
int CurrentThreadId();
