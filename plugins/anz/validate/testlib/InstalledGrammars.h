#pragma once

// The grammars installed into a folder of the test with a release's tables
// (the sample ones when the release is empty), libwendle loaded, and the
// named grammars read again from that folder: the standardiser keeps
// compiled grammars by name while they are in use.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace validatetest {

struct InstalledGrammars {
    TestScratch scratch;
    StanRtWrapper binding;
    std::string grammars;
    InstalledGrammars(const std::string& arf, std::initializer_list<const char*> reread)
        : grammars(anztest::InstallAnzGrammars(scratch.Dir(), arf)) {
        char error[256] = "";
        EXPECT_EQ(0, Lib().Load(error)) << error;
        EXPECT_EQ(0, binding.Load(error)) << error;
        int read = 0, switched = 0;
        if (SharedStanLib().stanUpdateGrammars)
            for (const char* grammar : reread)
                SharedStanLib().stanUpdateGrammars(grammar, &read, &switched);
    }
};

// The grammars installed with a release's tables (the named grammars read
// again) and the release opened for the plug-in that the prefix names ("AU."
// or "NZ."); closed at the end of the test.
struct OpenedSet {
    InstalledGrammars installed;
    int id = 0;
    OpenedSet(const std::string& arf, const char* prefix, std::initializer_list<const char*> reread)
        : installed(arf, reread) {
        EXPECT_EQ(0, Lib().pafOpenArfId(&id, 1, (prefix + arf).c_str())) << arf;
    }
    ~OpenedSet() {
        if (id) {
            EXPECT_EQ(0, Lib().pafClosePafId(id));
        }
    }
    OpenedSet(const OpenedSet&) = delete;
    OpenedSet& operator=(const OpenedSet&) = delete;
};

}  // namespace validatetest
