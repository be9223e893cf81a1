// libwendle where the Australian plug-in is not installed: the test program's
// run path holds a copy of libwendle and a plug-in folder with libfenwa only.

#include <cstring>
#include <string>

#include "addressfile/WendleTestSupport.h"

using namespace wendletest;

namespace {

TEST(WithoutNorrowTest, AustralianFilesBarcodesAndPluginPropertiesGive990) {
    TestScratch scratch;
    std::string au = MakeArf(scratch, "au", "Australia");
    WriteConfig(scratch, "PafDir=" + au + "\n");
    LoadLib();
    int id = 0;
    EXPECT_EQ(Lib().pafOpenArfId(&id, 0, au.c_str()), 990);
    EXPECT_EQ(ErrorText(990).rfind("libnorrow.so", 0), 0u);
    EXPECT_EQ(WENDLE(pafOpenPaf)(), 990);
    char buffer[64] = "12345678";
    EXPECT_EQ(Lib().pafDpidToBarcode(buffer, 63), 990);
    EXPECT_EQ(Lib().pafCustInfoBarcode(buffer, 63), 990);
    EXPECT_EQ(Lib().pafBuildBarcode_("11", "12345678", "", 1, buffer, nullptr), 990);
    std::strcpy(buffer, "1234567811N");
    EXPECT_EQ(Lib().pafGenerateBarcode(buffer, 63), 0);
    EXPECT_STREQ(buffer, "");
    char value[64] = "";
    EXPECT_EQ(Lib().pafGetPropertiesId(0, "PafLibVersion", value, sizeof value), 990);
    ASSERT_EQ(Lib().pafGetPropertiesId(0, "ArfLibVersionAu", value, sizeof value), 0);
    EXPECT_STREQ(value, "");
    ASSERT_EQ(Lib().pafGetPropertiesId(0, "ArfLibVersionNz", value, sizeof value), 0);
    EXPECT_STREQ(value, "5.10.1.1");
    // New Zealand files are served.
    std::string nz = MakeArf(scratch, "nz", "New Zealand PAF");
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, nz.c_str()), 0);
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

}  // namespace
