// libwendle in remote mode against carrowd, both over the test copy of
// libwendle and its test plug-in: the address-file client and the server end
// to end.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "addressfile/WendleTestSupport.h"
#include "socketserver/CarrowdTestSupport.h"

namespace {

using namespace carrowdtest;
using wendletest::Lib;

class RemoteWendleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch.Write("nz/PAF.ver", "DatabaseName=New Zealand PAF\n");
        scratch.Write("bad/PAF.ver", "DatabaseName=New Zealand PAF\n");
        scratch.Write("bad/answers.txt", "ValidateFullAddress=7020\tno such street\n");
        std::string arfs = "StanRt/LogFile=" + scratch.Path("marrel.log") + "\nARF/NZ/default=" +
                           scratch.Path("nz") + "\nARF/NZ/bad=" + scratch.Path("bad") + "\n";
        setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", arfs).c_str(), 1);
        server.Start(CARROWD_WENDLETEST_PATH, {"-d", "0"}, scratch.Dir());
        // The client finds the server in its configuration; the server's own
        // library stays local all the same.
        scratch.Write("corvane.cfg", arfs + "TavroSvr/TcpHost=127.0.0.1\nTavroSvr/TcpPort=" + server.port + "\n");
        wendletest::LoadLib();
    }
    void Restart() {
        std::string port = server.port;
        server.Kill();
        server.Start(CARROWD_WENDLETEST_PATH, {"-d", port}, scratch.Dir());
    }

    TestScratch scratch;
    ServerProcess server;
};

TEST_F(RemoteWendleTest, CallsTravelAndIdsComeBackAfterARestart) {
    auto& L = Lib();
    int id = 0, bad = 0;
    ASSERT_EQ(L.pafOpenArfId(&id, 0, "NZ.default"), 0);
    ASSERT_EQ(L.pafOpenArfId(&bad, 0, "NZ.bad"), 0);
    char out[256];
    ASSERT_EQ(L.pafGetAddressId(id, "req", out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:req");
    ASSERT_EQ(L.pafGetPopupHintId(id, "loc", "street", 0x100, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetPopupHint:loc|street|256");
    ASSERT_EQ(L.pafFormatAddressId(id, "rec", out, 3L, sizeof out), 0);
    EXPECT_STREQ(out, "FormatAddress[3]:rec");
    char address[64] = "1 Main St";
    ASSERT_EQ(L.pafGetDpidId(id, address, sizeof address), 0);
    EXPECT_STREQ(address, "AMAS:1 Main St");
    ASSERT_EQ(L.pafValidateFullAddressId(id, "1 Main St", out, sizeof out, 2, nullptr), 0);
    EXPECT_STREQ(out, "ValidateFullAddress[2]:1 Main St");
    char error[256] = "";
    EXPECT_EQ(L.pafValidateFullAddressId(bad, "1 Main St", out, sizeof out, 0, error), 7020);
    EXPECT_STREQ(error, "no such street");
    ASSERT_EQ(L.pafBeginPolygonSearch(id, "POLY", "-36.8,174.7"), 0);
    ASSERT_EQ(L.pafGetNextAddressInPolygon(id, out, sizeof out), 0);
    EXPECT_STREQ(out, "Polygon:POLY|-36.8,174.7");
    ASSERT_EQ(L.pafSetPropertiesId(id, "Delimiter", "|"), 0);
    ASSERT_EQ(L.pafDpidToAddressId(id, 12345678L, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:|||||||12345678");
    // The calls reached the server: its debug output shows them.
    EXPECT_NE(ReadFile(server.out).find(":pafDpidToAddressId\t"), std::string::npos);

    Restart();
    // The first call finds the old link gone: a failure, never an empty success.
    EXPECT_NE(L.pafDpidToAddressId(id, 12345678L, out, sizeof out), 0);
    // Then the id is opened again on the new server, with its property.
    ASSERT_EQ(L.pafDpidToAddressId(id, 12345678L, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:|||||||12345678");
    EXPECT_EQ(L.pafClosePafId(id), 0);
    EXPECT_EQ(L.pafClosePafId(bad), 0);
}

}  // namespace
