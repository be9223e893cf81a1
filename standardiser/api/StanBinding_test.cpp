// The binding that other programs use finds every export of the real library.

#include "standardiser/api/MarrelTestSupport.h"

using namespace marreltest;

TEST(StanBindingTest, BindsEveryExportOfTheRealLibrary) {
    WriteConfig(ScratchDir());
    StanLibWrapper lib;
    char error[256] = "";
    ASSERT_EQ(lib.Load(error), 0) << error;
    void* library = dlopen("libmarrel.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (int i = 0; i < StanLibWrapper::ExportCount(); ++i)
        EXPECT_NE(dlsym(library, StanLibWrapper::ExportName(i)), nullptr) << StanLibWrapper::ExportName(i);
    EXPECT_NE(dlsym(library, "stanOpenGrammar"), nullptr);
    EXPECT_NE(dlsym(library, "stanDumpGrammarTable"), nullptr);
    // Nothing of the static libraries inside leaks out.
    EXPECT_EQ(dlsym(library, "LoadGrammar"), nullptr);
    EXPECT_EQ(dlsym(library, "tcp_client"), nullptr);
    EXPECT_EQ(dlsym(library, "GetStanVersion"), nullptr);
    dlclose(library);
    EXPECT_NE(lib.stanUpdateGrammars, nullptr);
    EXPECT_NE(lib.stanPutProperty, nullptr);
    lib.Unload();
}
