#include "common/LibraryWrapper.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/TestScratch.h"

namespace {

const char kLib[] = "libcorvane_common_testlib.so";

class TestBinding : public LibraryWrapper {
  public:
    explicit TestBinding(const char* fileName, const char* extra = nullptr)
        : LibraryWrapper(fileName), extra_(extra) {}

    int (*add)(int, int) = nullptr;
    const char* (*name)() = nullptr;
    int loads = 0;

  protected:
    bool LoadFunctions(char* error) override {
        ++loads;
        const char* names[] = {"qztestAdd", "qztestName", extra_};
        void* found[3] = {};
        for (int i = 0; i < 3 && names[i]; ++i) {
            found[i] = GetProc(names[i]);
            if (!found[i]) {
                if (error) strcpy(error, names[i]);
                return false;
            }
        }
        add = reinterpret_cast<int (*)(int, int)>(found[0]);
        name = reinterpret_cast<const char* (*)()>(found[1]);
        return true;
    }

  private:
    const char* extra_;
};

bool LoadedInProcess(const char* file) {
    void* h = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);
    return true;
}

TEST(LibraryWrapper, LoadBindsAndCalls) {
    TestBinding b(kLib);
    EXPECT_FALSE(b.IsLoaded());
    char error[256] = "junk";
    ASSERT_EQ(b.Load(error), 0) << error;
    EXPECT_TRUE(b.IsLoaded());
    EXPECT_EQ(b.add(2, 3), 5);
    EXPECT_STREQ(b.name(), "common test library");
    // A second Load does nothing and does not bind again.
    EXPECT_EQ(b.Load(error), 0);
    EXPECT_EQ(b.loads, 1);
    EXPECT_TRUE(b.Unload());
    EXPECT_FALSE(b.IsLoaded());
    EXPECT_TRUE(b.Unload());
}

TEST(LibraryWrapper, MissingLibraryGives990) {
    const char missing[] = "libcorvane_no_such_library.so";
    TestBinding b(missing);
    char error[256];
    EXPECT_EQ(b.Load(error), ERR_LIBWRAP_LOADLIBRARY);
    std::string text = error;
    EXPECT_NE(text.find("cannot open shared object file"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - strlen(missing) - 2), std::string(". ") + missing);
    EXPECT_FALSE(b.IsLoaded());
    EXPECT_EQ(b.Load(nullptr), ERR_LIBWRAP_LOADLIBRARY);
}

TEST(LibraryWrapper, MissingFunctionGives991AndCloses) {
    TestBinding b(kLib, "qztestMissing");
    char error[256];
    EXPECT_EQ(b.Load(error), ERR_LIBWRAP_LOADFUNCTIONS);
    EXPECT_STREQ(error, (std::string("qztestMissing function doesn't exist in ") + kLib).c_str());
    EXPECT_FALSE(b.IsLoaded());
    EXPECT_FALSE(LoadedInProcess(kLib));
    EXPECT_EQ(b.Load(nullptr), ERR_LIBWRAP_LOADFUNCTIONS);
}

TEST(LibraryWrapper, DestroyWithoutUnloadKeepsLibraryLoaded) {
    void* handle = nullptr;
    {
        TestBinding b(kLib);
        ASSERT_EQ(b.Load(nullptr), 0);
    }
    EXPECT_TRUE(LoadedInProcess(kLib));
    // Release the reference the binding left behind.
    handle = dlopen(kLib, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    dlclose(handle);
    dlclose(handle);
}

// A library under a long folder loads by its whole path, and a missing one
// under a long folder names its whole path in the error.
TEST(LibraryWrapper, LongPathsAreKeptWhole) {
    std::string dir = FreshScratchDir("LibraryWrapperLongPath");
    for (int i = 0; i < 4; ++i) dir += "/" + std::string(60, char('a' + i));
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + kLib;
    std::filesystem::copy_file(std::string(CORVANE_LIB_DIR) + "/" + kLib, path);
    ASSERT_GT(path.size(), 255u);

    TestBinding b(path.c_str());
    EXPECT_EQ(b.FileName(), path);
    char error[256] = "";
    ASSERT_EQ(b.Load(error), 0) << error;
    EXPECT_EQ(b.add(2, 3), 5);
    EXPECT_TRUE(b.Unload());

    std::string missing = std::string(CORVANE_TEST_TMP) + "/" + std::string(70, 'm') + ".so";
    TestBinding m(missing.c_str());
    EXPECT_EQ(m.Load(error), ERR_LIBWRAP_LOADLIBRARY);
    EXPECT_EQ(std::string(error).rfind(missing, 0), 0u) << error;
}

TEST(QZDLL, FixNameAndLoad) {
    void* h = QZDLL::FixNameAndLoad("corvane_common_testlib");
    ASSERT_NE(h, nullptr);
    auto add = reinterpret_cast<int (*)(int, int)>(QZDLL::GetProc(h, "qztestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(QZDLL::GetProc(h, "qztestMissing"), nullptr);
    EXPECT_TRUE(QZDLL::Unload(h));
    EXPECT_EQ(QZDLL::FixNameAndLoad(std::string(250, 'a').c_str()), nullptr);
    EXPECT_EQ(QZDLL::FixNameAndLoad("corvane_no_such"), nullptr);
}

TEST(QZDLL, GetError) {
    EXPECT_EQ(QZDLL::Load("libcorvane_no_such_library.so"), nullptr);
    char buf[4] = "abc";
    QZDLL::GetError(buf, 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(QZDLL::Load("libcorvane_no_such_library.so"), nullptr);
    QZDLL::GetError(buf, 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(QZDLL::Load("libcorvane_no_such_library.so"), nullptr);
    QZDLL::GetError(buf, sizeof buf);
    EXPECT_EQ(strlen(buf), 3u);
    // No error pending: empty text.
    QZDLL::GetError(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
}

}  // namespace
