#include "bindings/matchlib/MatchWrapper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MatchWrapperTest, BindsAllExportsOfTheStandIn) {
    ASSERT_EQ(MatchWrapper::ExportCount(), 37);
    EXPECT_STREQ(MatchWrapper::ExportName(0), "qzmGetMatchId");
    EXPECT_STREQ(MatchWrapper::ExportName(11), "qzmGetLastErrorDescription");
    EXPECT_STREQ(MatchWrapper::ExportName(36), "qzmStandardiseAndWriteW");

    MatchWrapper lib;
    EXPECT_STREQ(lib.FileName(), "librarazu.so");
    char error[256] = "";
    ASSERT_EQ(lib.Load(error), 0) << error;
    EXPECT_NE(lib.qzmGetMatchId, nullptr);
    EXPECT_NE(lib.qzmFieldsRead, nullptr);
    EXPECT_NE(lib.qzmStandardiseAndWriteW, nullptr);
    EXPECT_EQ(lib.Load(error), 0);  // a second load does nothing
    EXPECT_TRUE(lib.Unload());
}

// All 37 are required: the first one missing fails the binding and is named.
TEST(MatchWrapperTest, FailsWithTheFirstMissingExport) {
    struct Case {
        const char* file;
        int code;
        std::string start;
    } cases[] = {
        {"libmarrel.so", ERR_LIBWRAP_LOADFUNCTIONS, "qzmGetMatchId function doesn't exist in libmarrel.so"},
        {"libno_such_matcher.so", ERR_LIBWRAP_LOADLIBRARY, ""},
    };
    for (const Case& c : cases) {
        MatchWrapper lib(c.file);
        char error[256] = "";
        EXPECT_EQ(lib.Load(error), c.code) << c.file;
        EXPECT_EQ(std::string(error).rfind(c.start, 0), 0u) << error;
        EXPECT_FALSE(lib.IsLoaded());
        EXPECT_EQ(lib.qzmGetMatchId, nullptr);
    }
}

}  // namespace
