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
    // Not in the binding's fixed list, served all the same; an answer that
    // does not fit leaves the buffer as it was, as locally.
    std::strcpy(address, "1 Main");
    ASSERT_EQ(WENDLE(pafValidatePartialAddressId)(id, address, sizeof address), 0);
    EXPECT_STREQ(address, "ValidatePartialAddress:1 Main");
    std::strcpy(address, "1 Main");
    EXPECT_EQ(WENDLE(pafValidatePartialAddressId)(id, address, 20), 6406);
    EXPECT_STREQ(address, "1 Main");
    ASSERT_EQ(L.pafSetPropertiesId(id, "Delimiter", "|"), 0);
    ASSERT_EQ(L.pafSetGeographicalCodesId(id, "Mesh.MB_CODE"), 0);
    ASSERT_EQ(L.pafDpidToAddressId(id, 12345678L, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:|||||||12345678");
    // The calls reached the server: its debug output shows them.
    EXPECT_NE(ReadFile(server.out).find(":pafDpidToAddressId\t"), std::string::npos);

    Restart();
    // A call that does not reconnect finds the old link gone: the transport
    // code, never an empty success; the link stays down for such calls.
    EXPECT_EQ(L.pafGetNextAddressId(id, out, sizeof out), 4550);
    EXPECT_EQ(L.pafGetFindStatusId(id), 4556);
    // The next reconnecting call opens the id again on the new server, with
    // its property and its geocode fields.
    ASSERT_EQ(L.pafDpidToAddressId(id, 12345678L, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:|||||||12345678");
    ASSERT_EQ(L.pafGetPropertiesId(id, "GeographicalCodes", out, sizeof out), 0);
    EXPECT_STREQ(out, "Mesh.MB_CODE");
    // The other id comes back on its own next reconnecting call.
    EXPECT_EQ(L.pafValidateFullAddressId(bad, "1 Main St", out, sizeof out, 0, error), 7020);
    EXPECT_STREQ(error, "no such street");
    EXPECT_EQ(L.pafClosePafId(id), 0);
    EXPECT_EQ(L.pafClosePafId(bad), 0);
}

// Reference files named in Carrowd/AutoloadARFs are opened at start (the
// empty name: the default one) and kept for the life of the server: a
// client's open of the same file shares the loaded database, and no client
// can reach, or force-close, the server's own ids.
TEST(CarrowdAutoloadTest, AutoloadedFilesStayWithTheServer) {
    TestScratch scratch;
    scratch.Write("nz/PAF.ver", "DatabaseName=New Zealand PAF\n");
    scratch.Write("au/PAF.ver", "DatabaseName=Australia\n");
    std::string config = "StanRt/LogFile=" + scratch.Path("marrel.log") + "\nPafDir=" + scratch.Path("au") +
                         "\nARF/NZ/default=" + scratch.Path("nz") +
                         "\nCarrowd/AutoloadARFs/First=NZ.default\nCarrowd/AutoloadARFs/Second=\n"
                         "Carrowd/AutoloadARFs/Third=NZ.nothing\n";
    setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", config).c_str(), 1);
    ServerProcess server;
    server.Start(CARROWD_WENDLETEST_PATH, {"-D", "0"}, scratch.Dir());
    std::string err = ReadFile(server.err);
    EXPECT_NE(err.find("Autoloading ARF 'NZ.default'\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Autoloading ARF ''\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Autoloading ARF 'NZ.nothing' FAILED\n"), std::string::npos) << err;
    LineClient a(server.port);
    // Ids 1 and 2 are the server's: this connection's first id is 3.
    ASSERT_EQ(a.Call("pafOpenArfId\t0\tNZ.default"), "0\t3");
    EXPECT_EQ(a.Call("pafGetParsedInputId\t3"), "0\tlibfenwa.so|" + scratch.Path("nz") + "|1|NZ|count=2");
    EXPECT_EQ(a.Call("pafGetParsedInputId\t1"), "6405\t");
    EXPECT_EQ(a.Call("pafClosePafId\t2"), "6405");
    EXPECT_EQ(a.Call("pafForceCloseAll"), "0");
    ASSERT_EQ(a.Call("pafOpenArfId\t0\tNZ.default"), "0\t3");
    EXPECT_EQ(a.Call("pafGetParsedInputId\t3"), "0\tlibfenwa.so|" + scratch.Path("nz") + "|1|NZ|count=2");
    ASSERT_EQ(a.Call("pafOpenArfId\t0\t"), "0\t4");
    EXPECT_EQ(a.Call("pafGetParsedInputId\t4"), "0\tlibnorrow.so|" + scratch.Path("au") + "|1|AU|count=2");
}

}  // namespace
