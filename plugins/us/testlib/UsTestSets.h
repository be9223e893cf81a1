#pragma once

// The generated US sets of the tests: one small set a test process, its
// damaged copies when a test asks for them, and a configuration that names
// them for libwendle ("US.Sample", and "US.Copy-<name>" for each copy) and
// puts the tests' address grammar (plugins/us/testdata/_UsAddress.grm) on the
// grammar path.

#include "plugins/us/gen/UsSetGenerator.h"
#include "plugins/us/testlib/GeneratedSets.h"

#include <string>

namespace ustest {

inline UsSetSummary gSummary;
inline bool gCopiesMade = false;

inline const settest::GeneratedSet& Sample() {
    static const settest::GeneratedSet set("dovick_set", [](const std::string& dir, std::string& error) {
        return GenerateUsSet(dir, 400, 7, false, error, &gSummary);
    });
    return set;
}

inline const UsSetSummary& Summary() {
    Sample();
    return gSummary;
}

inline const settest::GeneratedSet& SampleWithCopies() {
    static const settest::GeneratedSet set("dovick_copies", [](const std::string& dir, std::string& error) {
        return GenerateUsSet(dir, 400, 7, true, error);
    });
    gCopiesMade = true;
    return set;
}

// Writes the configuration of the tests and points the process at it.
inline void UseConfig() {
    std::string text = "ARF/US/Sample=" + Sample().Dir() + "\n";
    if (gCopiesMade)
        for (const SetCopy& copy : UsSetCopies())
            text += std::string("ARF/US/Copy-") + copy.name + "=" + SampleWithCopies().Dir() + "/broken/" +
                    copy.name + "\n";
    text += std::string("StanRt/GrammarPath=") + CORVANE_SOURCE_DIR + "/plugins/us/testdata\n";
    text += std::string("StanRt/LogFile=") + CORVANE_TEST_TMP + "/dovick_marrel_" + std::to_string(getpid()) + ".log\n";
    settest::UseConfig("dovick", text);
}

inline PafLibWrapper& Wendle() {
    return settest::LoadedWendle([] { UseConfig(); });
}

// The shipped grammars (grammars/us) on the grammar path while it lives,
// with further configuration lines (a set of the test's own); the tests'
// own grammar afterwards. Every id of the grammar is closed before, so the
// grammar is read again under the other path.
class ShippedGrammar {
  public:
    explicit ShippedGrammar(const std::string& more = "", const std::string& log = "grammar") {
        Wendle();
        settest::UseConfig("dovick", more + "ARF/US/Sample=" + Sample().Dir() + "\nStanRt/GrammarPath=" +
                                         CORVANE_SOURCE_DIR + "/grammars/us\nStanRt/LogFile=" + CORVANE_TEST_TMP +
                                         "/dovick_" + log + "_" + std::to_string(getpid()) + ".log\n");
    }
    ~ShippedGrammar() { UseConfig(); }
    ShippedGrammar(const ShippedGrammar&) = delete;
    ShippedGrammar& operator=(const ShippedGrammar&) = delete;
};

}  // namespace ustest
