/*
 * The folder's name joins the running test's suite, its name and the process id, so that test
 * processes running side by side keep apart. Write and Path give full paths inside it, and ReadAll
 * reads back any path as raw bytes.
 */
#pragma once

// A fresh scratch folder for one test under CORVANE_TEST_TMP, removed when the
// test ends. Used by the test programs only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

class DataScratch {
public:
    DataScratch()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("datafiles_") + (info ? info->test_suite_name() : "x") + "_" +
                           (info ? info->name() : "x") + "_" + std::to_string(getpid());
        // Parameterized tests have slashes in their names, which would otherwise make nested
        // folders.
        for (char& c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::path(CORVANE_TEST_TMP) / name;
        // A crashed run with the same process id may have left files behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~DataScratch()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    DataScratch(const DataScratch&) = delete;
    DataScratch& operator=(const DataScratch&) = delete;

    std::string Dir() const { return path_.string(); }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string p = Path(name);
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        return p;
    }

    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};
