#pragma once

// libwendle with the AU/NZ plug-ins, for the tests that go through the
// library: the binding, loaded afresh for each test, and a test's scratch folder
// with a configuration that names the plug-in's grammars.

#include "plugins/anz/testlib/AnzTestSets.h"

#include "addressfile/WendleTestSupport.h"
#include "bindings/paflib/PafLibWrapper.h"
#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <string>

namespace anztest {

// The one binding of the process, shared with the library's own tests so
// that each test loads the library afresh.
using wendletest::Lib;

struct Wendle {
    TestScratch scratch;
    Wendle() {
        UseAnzGrammars(scratch.Path(""));
        wendletest::LoadLib();
    }
    // An id over a set named with its country ("AU.<folder>", "NZ.<folder>").
    int Open(const std::string& set) {
        int id = 0;
        EXPECT_EQ(0, Lib().pafOpenArfId(&id, 1, set.c_str())) << set;
        return id;
    }
};

}  // namespace anztest
