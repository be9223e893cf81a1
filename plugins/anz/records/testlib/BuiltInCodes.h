#pragma once

// The built-in code table, loaded once for a test program or fuzz target.

#include "plugins/anz/records/CodeRecs.h"

inline const CodeRecs& BuiltInCodes() {
    static const CodeRecs* codes = [] {
        auto* c = new CodeRecs;
        c->LoadWithDefault();
        return c;
    }();
    return *codes;
}
