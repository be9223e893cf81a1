#pragma once

// libwendle with the AU/NZ plug-ins, for the tests that go through the
// library: the binding, loaded once per process, and a test's scratch folder
// with a configuration that names the plug-in's grammars.

#include "plugins/anz/testlib/AnzTestSets.h"

#include "bindings/paflib/PafLibWrapper.h"
#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <string>

namespace anztest {

inline PafLibWrapper& Lib() {
    static PafLibWrapper lib;
    return lib;
}

struct Wendle {
    TestScratch scratch;
    Wendle() {
        UseAnzGrammars(scratch.Path(""));
        char error[256] = "";
        EXPECT_EQ(0, Lib().Load(error)) << error;
    }
    // An id over a set named with its country ("AU.<folder>", "NZ.<folder>").
    int Open(const std::string& set) {
        int id = 0;
        EXPECT_EQ(0, Lib().pafOpenArfId(&id, 1, set.c_str())) << set;
        return id;
    }
};

}  // namespace anztest
