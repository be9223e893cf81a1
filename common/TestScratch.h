#pragma once

// Scratch folders for tests: one fresh folder per test under CORVANE_TEST_TMP,
// removed again when the test ends. Header-only; used by test programs only.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// A fresh folder CORVANE_TEST_TMP/name (emptied when it exists), for tests
// that name their folders themselves; it stays after the test.
inline std::string FreshScratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CORVANE_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Writes exactly the bytes given to the file.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A full disk, as far as this process can make one: while the object lives,
// a write that would take any file past the given size fails (EFBIG).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit old_;
    sighandler_t oldHandler_;
};

// The names in a folder, sorted (to see what a writer left behind).
inline std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The functions a shared library exports (its defined dynamic text symbols).
inline std::set<std::string> ExportedFunctions(const std::string& library) {
    std::set<std::string> names;
    FILE* p = popen(("nm -D --defined-only " + library + " 2>/dev/null").c_str(), "r");
    if (!p) return names;
    char line[512], kind, name[256];
    while (fgets(line, sizeof line, p))
        if (sscanf(line, "%*s %c %255s", &kind, name) == 2 && kind == 'T') names.insert(name);
    pclose(p);
    return names;
}

class TestScratch {
  public:
    TestScratch() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("t_") + (info ? info->test_suite_name() : "x") + "_" +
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

    // The whole content of a file, bytes as they are ("" when it cannot be read).
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path path_;
};

#ifdef CORVANE_BINARY_DIR
// The working directory is the build folder while the object lives (tests that
// name build outputs by short relative paths).
class InBuildFolder {
  public:
    InBuildFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(CORVANE_BINARY_DIR); }
    ~InBuildFolder() { std::filesystem::current_path(old_); }
    InBuildFolder(const InBuildFolder&) = delete;
    InBuildFolder& operator=(const InBuildFolder&) = delete;

  private:
    std::filesystem::path old_;
};
#endif
