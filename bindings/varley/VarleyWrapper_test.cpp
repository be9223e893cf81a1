#include "bindings/varley/VarleyWrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(VarleyWrapperTest, LoadsTheLibraryOnceAndUnloads) {
    VarleyWrapper varley;
    char error[100] = "old";
    ASSERT_EQ(varley.Load(error, sizeof error), 0) << error;
    EXPECT_STREQ(error, "");
    EXPECT_TRUE(varley.IsLoaded());
    EXPECT_NE(varley.qzgSearchGeocodeFile, nullptr);
    EXPECT_NE(varley.qzgUnloadGeocodeFiles, nullptr);
    std::string("x").copy(error, 1);
    EXPECT_EQ(varley.Load(error, sizeof error), 0);  // already loaded: only the buffer is emptied
    EXPECT_STREQ(error, "");
    EXPECT_EQ(varley.qzgUnloadGeocodeFiles(0), 0);
    varley.Unload();
    EXPECT_FALSE(varley.IsLoaded());
    EXPECT_EQ(varley.qzgSearchGeocodeFile, nullptr);
}

// Threads that load one binding at the same moment each find every entry
// point bound once their Load has answered 0.
TEST(VarleyWrapperTest, ThreadsLoadingAtOnceFindTheEntryPointsBound) {
    VarleyWrapper varley;
    std::atomic<bool> go{false};
    std::atomic<int> unbound{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            if (varley.Load(nullptr, 0) != 0 || !varley.qzgUnloadGeocodeFiles || !varley.qzgGetLastError) ++unbound;
        });
    go = true;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(unbound.load(), 0);
    varley.Unload();
}

TEST(VarleyWrapperTest, MissingLibraryGives4470WithTheLoadersText) {
    VarleyWrapper varley("libvarley_not_installed.so");
    char error[100];
    EXPECT_EQ(varley.Load(error, sizeof error), ERR_VARLEY_LOAD);
    std::string text = error;
    EXPECT_EQ(text.rfind("libvarley_not_installed.so", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 7), " varley");
    EXPECT_EQ(varley.Load(nullptr, 0), ERR_VARLEY_LOAD);
    // A buffer too small for the loader's text stays empty.
    char small[10] = "x";
    EXPECT_EQ(varley.Load(small, sizeof small), ERR_VARLEY_LOAD);
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(varley.IsLoaded());
}

TEST(VarleyWrapperTest, MissingEntryPointGives4471AndLeavesNothingLoaded) {
    std::string file = std::string(CORVANE_BINARY_DIR) + "/testlib/varleyomit/libvarley.so";
    VarleyWrapper varley(file.c_str());
    char error[100];
    EXPECT_EQ(varley.Load(error, sizeof error), ERR_VARLEY_ENTRY_POINTS);
    EXPECT_FALSE(varley.IsLoaded());
    EXPECT_EQ(varley.qzgSearchGeocodeFile, nullptr);
    EXPECT_EQ(varley.Load(error, sizeof error), ERR_VARLEY_ENTRY_POINTS);  // tried again
}

TEST(VarleyWrapperTest, UnloadLeavesTheLibraryWhileTheProcessTearsDown) {
    VarleyWrapper varley;
    ASSERT_EQ(varley.Load(nullptr, 0), 0);
    bDllProcessDetach = true;
    varley.Unload();
    EXPECT_TRUE(varley.IsLoaded());
    bDllProcessDetach = false;
    varley.Unload();
    EXPECT_FALSE(varley.IsLoaded());
}

}  // namespace
