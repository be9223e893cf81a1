#pragma once

// Scratch folders for tests: one fresh folder per test under CORVANE_TEST_TMP,
// removed again when the test ends. Header-only; used by test programs only.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TestScratch {
  public:
    TestScratch() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("common_") + (info ? info->test_suite_name() : "x") + "_" +
                           (info ? info->name() : "x") + "_" + std::to_string(getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(CORVANE_TEST_TMP) / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TestScratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestScratch(const TestScratch&) = delete;
    TestScratch& operator=(const TestScratch&) = delete;

    std::string Dir() const { return path_.string(); }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

    // Writes a file in the scratch folder (binary, exactly the bytes given).
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string p = Path(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        return p;
    }

  private:
    std::filesystem::path path_;
};
