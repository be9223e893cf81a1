#pragma once

// The generated US sets of the tests: one small set a test process (made on
// first use, removed at exit), its damaged copies when a test asks for them,
// and a configuration that names them for libwendle ("US.Sample", and
// "US.Copy-<name>" for each copy) and puts the tests' address grammar
// (plugins/us/testdata/_UsAddress.grm) on the grammar path.

#include "plugins/us/gen/UsSetGenerator.h"

#include "bindings/paflib/PafLibWrapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ustest {

class SampleSet {
  public:
    explicit SampleSet(bool copies) {
        sDir = std::string(CORVANE_TEST_TMP) + "/dovick_" + (copies ? "copies_" : "set_") + std::to_string(getpid());
        std::filesystem::remove_all(sDir);
        std::string error;
        iCode = GenerateUsSet(sDir, 400, 7, copies, error, &oSummary);
        EXPECT_EQ(0, iCode) << error;
    }
    ~SampleSet() {
        std::error_code ec;
        std::filesystem::remove_all(sDir, ec);
    }
    const std::string& Dir() const { return sDir; }
    const UsSetSummary& Summary() const { return oSummary; }

  private:
    std::string sDir;
    int iCode = 0;
    UsSetSummary oSummary;
};

// The set without copies, and the set with its copies under broken/.
inline const SampleSet& Sample() {
    static const SampleSet set(false);
    return set;
}
inline bool gCopiesMade = false;
inline const SampleSet& SampleWithCopies() {
    static const SampleSet set(true);
    gCopiesMade = true;
    return set;
}

// The configuration of the tests: the sample set, the copies when made, the grammar path.
inline std::string ConfigText(const std::string& extra = "") {
    std::string text = "ARF/US/Sample=" + Sample().Dir() + "\n";
    for (const SetCopy& copy : UsSetCopies())
        if (gCopiesMade)
                text += std::string("ARF/US/Copy-") + copy.name + "=" + SampleWithCopies().Dir() + "/broken/" +
                    copy.name + "\n";
    text += std::string("StanRt/GrammarPath=") + CORVANE_SOURCE_DIR + "/plugins/us/testdata\n";
    text += std::string("StanRt/LogFile=") + CORVANE_TEST_TMP + "/dovick_marrel_" + std::to_string(getpid()) +
            ".log\n";
    return text + extra;
}

// Writes the configuration (with extra lines) and points the process at it.
inline void UseConfig(const std::string& extra = "") {
    const std::string path = std::string(CORVANE_TEST_TMP) + "/dovick_" + std::to_string(getpid()) + ".cfg";
    std::ofstream(path, std::ios::trunc) << ConfigText(extra);
    setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
}

// libwendle, loaded by name, with the tests' configuration.
inline PafLibWrapper& Wendle() {
    static PafLibWrapper* lib = [] {
        UseConfig();
        auto* wrapper = new PafLibWrapper;
        char error[256] = "";
        EXPECT_EQ(0, wrapper->Load(error)) << error;
        return wrapper;
    }();
    return *lib;
}

}  // namespace ustest
