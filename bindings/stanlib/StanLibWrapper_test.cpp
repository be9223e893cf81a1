#include "bindings/stanlib/StanLibWrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/TestScratch.h"

namespace {

const std::string kFakeDir = std::string(CORVANE_BINARY_DIR) + "/testlib";
const std::string kFullFake = kFakeDir + "/stanfake/libmarrel.so";

// A binding keeps at most 63 characters of its file name, so the variants are
// loaded by a path relative to the build folder.
std::string OmitFake(const std::string& name) {
    return "testlib/omit/" + name + "/libmarrel.so";
}

TEST(StanLibWrapperTest, TableHasTheExportsInBindingOrder) {
    ASSERT_EQ(StanLibWrapper::ExportCount(), 31);
    EXPECT_STREQ(StanLibWrapper::ExportName(0), "stanClose");
    EXPECT_STREQ(StanLibWrapper::ExportName(16), "stanOpen");
    EXPECT_STREQ(StanLibWrapper::ExportName(30), "stanPutProperty");
    int optional = 0;
    for (int i = 0; i < StanLibWrapper::ExportCount(); ++i)
        if (!StanLibWrapper::ExportRequired(i)) ++optional;
    EXPECT_EQ(optional, 6);
    EXPECT_EQ(StanLibWrapper::OutputFormatType_Fixed, 0);
    EXPECT_EQ(StanLibWrapper::OutputFormatType_Delimiter, 1);
    EXPECT_EQ(StanLibWrapper::OutputFormatType_XML, 2);
    EXPECT_EQ(StanLibWrapper::OutputFormatType_NullDelimFixed, 3);
}

TEST(StanLibWrapperTest, DefaultFileNameIsLibmarrel) {
    StanLibWrapper lib;
    EXPECT_STREQ(lib.FileName(), "libmarrel.so");
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.stanOpen, nullptr);
}

TEST(StanLibWrapperTest, LoadsEveryExportOfACompleteLibrary) {
    InBuildFolder inBuild;
    StanLibWrapper lib("testlib/stanfake/libmarrel.so");
    char error[256] = "";
    ASSERT_EQ(lib.Load(error), 0) << error;
    EXPECT_TRUE(lib.IsLoaded());
    EXPECT_NE(lib.stanClose, nullptr);
    EXPECT_NE(lib.stanGetOutputFieldDescription, nullptr);
    EXPECT_NE(lib.stanDebugOpen, nullptr);
    EXPECT_NE(lib.stanStanW, nullptr);
    EXPECT_NE(lib.stanUpdateGrammars, nullptr);
    EXPECT_NE(lib.stanPutProperty, nullptr);
    EXPECT_EQ(lib.Load(error), 0);  // a second load does nothing

    int handle = 0;
    ASSERT_EQ(lib.stanOpen(kFullFake.c_str(), 0, &handle), 0);
    char out[256];
    ASSERT_EQ(lib.stanStan(handle, "1 main st", out, sizeof out), 0);
    EXPECT_STREQ(out, "1\tMAIN\tST");
    EXPECT_EQ(lib.stanClose(handle), 0);
    EXPECT_TRUE(lib.Unload());
    EXPECT_FALSE(lib.IsLoaded());
}

// A library that lacks one export: a required one fails the load with 991 and
// its name; an optional one leaves just that pointer null.
TEST(StanLibWrapperTest, EachMissingExportFailsOnlyWhenRequired) {
    InBuildFolder inBuild;
    for (int i = 0; i < StanLibWrapper::ExportCount(); ++i) {
        std::string name = StanLibWrapper::ExportName(i);
        std::string path = OmitFake(name);
        SCOPED_TRACE(name);
        StanLibWrapper lib(path.c_str());
        char error[256] = "";
        int code = lib.Load(error);
        if (StanLibWrapper::ExportRequired(i)) {
            EXPECT_EQ(code, ERR_LIBWRAP_LOADFUNCTIONS);
            EXPECT_EQ(std::string(error), name + " function doesn't exist in " + path);
            EXPECT_FALSE(lib.IsLoaded());
            EXPECT_EQ(lib.stanClose, nullptr);
            EXPECT_EQ(lib.stanOpen, nullptr);
            EXPECT_EQ(lib.stanPutProperty, nullptr);
        } else {
            ASSERT_EQ(code, 0) << error;
            EXPECT_TRUE(lib.IsLoaded());
            EXPECT_NE(lib.stanOpen, nullptr);
            EXPECT_EQ(name == "stanStanW", lib.stanStanW == nullptr);
            EXPECT_EQ(name == "stanDebugOpen", lib.stanDebugOpen == nullptr);
            EXPECT_EQ(name == "stanGetProperty", lib.stanGetProperty == nullptr);
            lib.Unload();
        }
    }
}

TEST(StanLibWrapperTest, MissingLibraryGives990WithTheFileName) {
    std::string path = "/nowhere/libmarrel.so";
    StanLibWrapper lib(path.c_str());
    char error[256] = "";
    EXPECT_EQ(lib.Load(error), ERR_LIBWRAP_LOADLIBRARY);
    std::string text = error;
    ASSERT_GT(text.size(), path.size() + 2);
    EXPECT_EQ(text.substr(text.size() - path.size() - 2), ". " + path);
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Load(nullptr), ERR_LIBWRAP_LOADLIBRARY);
}

// A failed load leaves the binding unloaded; once the file is there the next
// Load binds it.
TEST(StanLibWrapperTest, LoadSucceedsOnceTheLibraryIsInstalled) {
    InBuildFolder inBuild;  // the name is kept to 63 characters
    std::string dir = "testtmp/stanlib_install";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/libmarrel.so";
    std::filesystem::remove(path);
    StanLibWrapper lib(path.c_str());
    char error[256] = "";
    ASSERT_EQ(lib.Load(error), ERR_LIBWRAP_LOADLIBRARY);
    EXPECT_EQ(lib.stanOpen, nullptr);
    std::filesystem::copy_file(kFullFake, path);
    ASSERT_EQ(lib.Load(error), 0) << error;
    EXPECT_NE(lib.stanOpen, nullptr);
    EXPECT_TRUE(lib.Unload());
}

}  // namespace
