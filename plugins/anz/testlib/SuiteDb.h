#pragma once

// A test suite's database: opened once before the suite's first test over a
// set's folder, closed after its last. A fixture derives from
// SuiteDb<itself>, so that each suite has a database of its own.

#include "plugins/anz/plugin/PafDb.h"

#include <gtest/gtest.h>

#include <string>

namespace anztest {

template <class Fixture>
class SuiteDb : public ::testing::Test {
protected:
    static void OpenSuiteDb(const std::string& dir) {
        db = new PafDb;
        ASSERT_EQ(0, db->Open(dir.c_str(), 1, nullptr, 0)) << dir;
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }
    static inline PafDb* db = nullptr;
};

}  // namespace anztest
