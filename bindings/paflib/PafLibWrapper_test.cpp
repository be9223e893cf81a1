#include "bindings/paflib/PafLibWrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/TestScratch.h"

namespace {

// A binding keeps at most 63 characters of its file name, so the stand-ins are
// loaded by paths relative to the build folder.
std::string Omit(const std::string& variant) {
    return "testlib/pafomit/" + variant + "/libwendle.so";
}

TEST(PafLibWrapperTest, TableHasTheExportsInBindingOrder) {
    ASSERT_EQ(PafLibWrapper::ExportCount(), 59);
    EXPECT_STREQ(PafLibWrapper::ExportName(0), "pafOpenPafMemId");
    EXPECT_STREQ(PafLibWrapper::ExportName(32), "pafBuildBarcode_");
    EXPECT_STREQ(PafLibWrapper::ExportName(50), "pafSetGeographicalCodesId");
    EXPECT_STREQ(PafLibWrapper::ExportName(57), "pafGetNextAddressSearch");
    EXPECT_STREQ(PafLibWrapper::ExportName(58), "pafValidatePartialAddressId");
    int optional = 0;
    for (int i = 0; i < PafLibWrapper::ExportCount(); ++i)
        if (!PafLibWrapper::ExportRequired(i)) ++optional;
    EXPECT_EQ(optional, 11);
    PafLibWrapper lib;
    EXPECT_STREQ(lib.FileName(), "libwendle.so");
    EXPECT_FALSE(lib.IsLoaded());
}

// Each pointer reaches the export of its own name: the stand-in answers every
// export with its number in the table.
TEST(PafLibWrapperTest, BindsEveryExportToItsOwnName) {
    InBuildFolder inBuild;
    PafLibWrapper lib("testlib/paffake/libwendle.so");
    char error[256] = "";
    ASSERT_EQ(lib.Load(error), 0) << error;
    EXPECT_EQ(lib.Load(error), 0);  // a second load does nothing
    EXPECT_STREQ(error, "");
    char text[300] = "";
    int id = 0, n = 0;
    long l1 = 0, l2 = 0;
    double d = 0;
    EXPECT_EQ(lib.pafOpenPafMemId(&id, 0), 1);
    EXPECT_EQ(lib.pafOpenArfId(&id, 0, ""), 3);
    EXPECT_EQ(lib.pafGetBorderPostcodesId(1, 2000, text, 10), 10);
    EXPECT_EQ(lib.pafDpidToAddressId(1, 12345678L, text, 10), 13);
    EXPECT_EQ(lib.pafFormatAddressId(1, "", text, 0L, 10), 21);
    EXPECT_EQ(lib.pafReadLocalityRecord(1L, text, &l1, &l2), 24);
    EXPECT_EQ(lib.pafReadBorderRecord(2000, &n, &n), 28);
    EXPECT_EQ(lib.pafBuildBarcode_("11", "12345678", "", 1, text, &n), 33);
    EXPECT_EQ(lib.pafGetErrorDescription(text, 6405, 10), 39);
    EXPECT_EQ(lib.pafForceCloseAll(), 40);
    EXPECT_EQ(lib.pafUpdateArfs(nullptr, nullptr), 41);
    EXPECT_EQ(lib.pafReadSynonymRecordId(1, 1L, text, &l1), 49);
    EXPECT_EQ(lib.pafSetGeographicalCodesId(1, ""), 51);
    EXPECT_EQ(lib.pafGetNextGifConcordance(1, text, 10, text, 10, &d), 56);
    EXPECT_EQ(lib.pafGetNextAddressSearch(1, text, 10), 58);
    EXPECT_EQ(lib.pafValidatePartialAddressId(1, text, 10), 59);
    EXPECT_TRUE(lib.Unload());
    EXPECT_FALSE(lib.IsLoaded());
}

TEST(PafLibWrapperTest, MissingOptionalExportsStayNull) {
    InBuildFolder inBuild;
    PafLibWrapper lib(Omit("optional").c_str());
    char error[256] = "";
    ASSERT_EQ(lib.Load(error), 0) << error;
    EXPECT_EQ(lib.pafReadBorderRecord, nullptr);
    EXPECT_EQ(lib.pafUpdateArfs, nullptr);
    EXPECT_EQ(lib.pafReadBorderRecordId, nullptr);
    EXPECT_EQ(lib.pafBeginPolygonSearch, nullptr);
    EXPECT_EQ(lib.pafGetNextAddressSearch, nullptr);
    EXPECT_EQ(lib.pafValidatePartialAddressId, nullptr);
    ASSERT_NE(lib.pafSetGeographicalCodesId, nullptr);
    EXPECT_EQ(lib.pafSetGeographicalCodesId(1, ""), 51);
    lib.Unload();
}

// A required export missing: 991, the text names it and the file, and nothing
// stays loaded or bound.
TEST(PafLibWrapperTest, MissingRequiredExportFailsTheLoad) {
    InBuildFolder inBuild;
    for (const char* name : {"pafOpenPafMemId", "pafForceCloseAll", "pafSetGeographicalCodesId"}) {
        SCOPED_TRACE(name);
        std::string file = Omit(name);
        PafLibWrapper lib(file.c_str());
        char error[256] = "";
        EXPECT_EQ(lib.Load(error), ERR_LIBWRAP_LOADFUNCTIONS);
        EXPECT_EQ(std::string(error), std::string(name) + " function doesn't exist in " + file);
        EXPECT_FALSE(lib.IsLoaded());
        EXPECT_EQ(lib.pafOpenArfId, nullptr);
        EXPECT_EQ(lib.pafClosePafId, nullptr);
    }
}

TEST(PafLibWrapperTest, MissingLibraryGives990) {
    PafLibWrapper lib("testlib/none/libwendle.so");
    char error[256] = "";
    EXPECT_EQ(lib.Load(error), ERR_LIBWRAP_LOADLIBRARY);
    EXPECT_NE(std::strstr(error, "testlib/none/libwendle.so"), nullptr) << error;
    EXPECT_FALSE(lib.IsLoaded());
}

}  // namespace
