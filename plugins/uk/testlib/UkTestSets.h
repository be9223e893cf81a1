#pragma once

// The generated UK sets of the tests: one small set a test process, its
// damaged copies when a test asks for them, a set with the cases of the
// type-ahead hints, and a configuration that names them for libwendle
// ("UK.Sample", "UK.Hints", and "UK.Copy-<name>" for each copy).

#include "plugins/uk/gen/UkSetGenerator.h"
#include "plugins/us/testlib/GeneratedSets.h"

#include <string>

namespace uktest {

inline bool gCopiesMade = false;

inline const settest::GeneratedSet& Sample() {
    static const settest::GeneratedSet set("hestrel_set", [](const std::string& dir, std::string& error) {
        return GenerateUkSet(dir, 300, 5, false, error);
    });
    return set;
}

inline const settest::GeneratedSet& SampleWithCopies() {
    static const settest::GeneratedSet set("hestrel_copies", [](const std::string& dir, std::string& error) {
        return GenerateUkSet(dir, 300, 5, true, error);
    });
    gCopiesMade = true;
    return set;
}

inline const settest::GeneratedSet& Hints() {
    static const settest::GeneratedSet set("hestrel_hints", [](const std::string& dir, std::string& error) {
        return GenerateUkSet(dir, 600, 7, false, error, nullptr, true);
    });
    return set;
}

inline void UseConfig() {
    std::string text = "ARF/UK/Sample=" + Sample().Dir() + "\nARF/UK/Hints=" + Hints().Dir() + "\n";
    if (gCopiesMade)
        for (const SetCopy& copy : UkSetCopies())
            text += std::string("ARF/UK/Copy-") + copy.name + "=" + SampleWithCopies().Dir() + "/broken/" +
                    copy.name + "\n";
    settest::UseConfig("hestrel", text);
}

inline PafLibWrapper& Wendle() {
    return settest::LoadedWendle([] { UseConfig(); });
}

}  // namespace uktest
