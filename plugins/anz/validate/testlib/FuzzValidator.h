#pragma once

// A validator over a small written set, shared by the validator's fuzz
// targets: the sample Australian set with its name indexes (border
// localities, synonyms, alternate street names), opened on disk.

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/validate/AnzValidate.h"

#include <functional>
#include <string>

namespace validatefuzz {

inline arfset::Set NamedAustralianSet() {
    arfset::Set set = samplesets::Australian();
    set.nameIndexes = true;
    return set;
}

struct Validator {
    PafDb db;
    FindPafOptions options;
    AnzValidate validator{db, options};
    // The set made by make, written once under name.
    Validator(const std::string& name, const std::function<arfset::Set()>& make) {
        const std::string& dir = anztest::WrittenSet(name, make);
        db.Open(dir.c_str(), 1, nullptr, 0);
    }
};

}  // namespace validatefuzz
