// Request lines run in this process against the real libmarrel and the
// matching stand-in, bound as the server binds them; a few fakes stand in for
// library functions where only a fake shows what the server passes.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "addressfile/WendleTestSupport.h"
#include "common/TestScratch.h"
#include "socketserver/Carrowd.h"
#include "socketserver/Connection.h"
#include "standardiser/api/MarrelTestSupport.h"

namespace {

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(scratch.Path("corvane.cfg"))
            << "StanRt/LogFile=" << scratch.Path("marrel.log") << "\nStanRt/GrammarPath=" << kGrammars << "\n";
        setenv("CORVANE_CONFIG_FILE", scratch.Path("corvane.cfg").c_str(), 1);
        // The libraries that the client tests of this program left loaded go
        // first: the server's bindings start afresh.
        wendletest::UnloadWendle(wendletest::Lib());
        marreltest::UnloadMarrel(marreltest::Lib());
        char error[256] = "";
        ASSERT_EQ(gLibs.stan.Load(error), 0) << error;
        gLibs.stanLoaded = true;
        gLibs.stan.stanPut_Properties("UseSockets", "False");
        ASSERT_EQ(gLibs.match.Load(error), 0) << error;
        gLibs.matchLoaded = true;
    }
    // The libraries leave the process with what they hold, so that the next
    // test (of any kind) starts afresh.
    void TearDown() override {
        CloseLeftOpen(a);
        CloseLeftOpen(b);
        wendletest::UnloadWendle(gLibs.paf);
        marreltest::UnloadMarrel(gLibs.stan);
        gLibs.match.Unload();
        gLibs.pafLoaded = gLibs.stanLoaded = gLibs.matchLoaded = false;
    }

    // One line on a connection; its replies without the last line feed.
    static std::string Run(Connection& c, const std::string& line) {
        std::vector<char> text(line.begin(), line.end());
        text.push_back(0);
        DispatchLine(c, text.data());
        std::string reply = c.Pending();
        c.Pending().clear();
        if (!reply.empty() && reply.back() == '\n') reply.pop_back();
        return reply;
    }

    // The number behind the code of a reply "0<TAB>n".
    static int Second(const std::string& reply) {
        EXPECT_EQ(reply.rfind("0\t", 0), 0u) << reply;
        return std::atoi(reply.c_str() + 2);
    }

    TestScratch scratch;
    Connection a{-1}, b{-1};
};

TEST_F(DispatchTest, StandardiserLines) {
    int h = Second(Run(a, "stanOpen\t0\tau_address.grm"));
    ASSERT_GT(h, 0);
    std::string H = std::to_string(h);
    std::string input = "2/15 SMITH ST SURRY HILLS NSW 2010" + std::string(966, ' ');
    ASSERT_EQ(input.size(), 1000u);
    EXPECT_EQ(Run(a, "stanStan\t" + H + "\t" + input).substr(0, 5), "0\t\t2\t");
    // A reply text with line ends travels as one line, TABs in their places.
    std::string description = Run(a, "stanGetDescription\t" + H);
    EXPECT_EQ(description.find('\n'), std::string::npos);
    EXPECT_NE(description.find('\t', 2), std::string::npos) << description;

    struct Case {
        std::string line, reply;
    } cases[] = {
        {"stanGetErrorMessage\t1102", "ERR_STAN32_INVALID_ID"},  // the text alone
        {"stanPutOutputDelimiter\t" + H + "\t124", "0"},
        {"stanGetOutputDelimiter\t" + H, "0\t124"},
        {"stanPutOutputDelimiter\t" + H + "\t300", "0"},  // cut to 8 bits
        {"stanGetOutputDelimiter\t" + H, "0\t44"},
        {"stanPutOutputDelimiter\t" + H + "\t-90", "0"},  // bytes above 127 travel negative
        {"stanGetOutputDelimiter\t" + H, "0\t-90"},
        {"stanGetOutputFieldCount\t" + H, "0\t19"},
        {"stanGetOutputFieldNames\t" + H + "\t1", "0\tFLAT_TYPE"},
        {"stanGetOutputFieldSizes\t" + H + "\t1", "0\t5"},
        {"stanDumpGrammarTable\t" + H, "0\tNot yet implemented"},
        {"stanDumpGrammarTable\t999", "0\tNot yet implemented"},
        {"stanGetProperty\t" + H + "\tCountry", "0\tAU"},
        {"stanGetProperties\t" + H + ":Country", "0\tAU"},
        // The server's library stays local.
        {"stanPutProperties\tUseSockets\tTrue", "1108"},
        {"stanPutProperties\ttcpport\t5000", "1108"},
        {"stanGetProperties\tUseSockets", "0\tFalse"},
        {"stanFoo\t" + H, "4500\tCall not recognised"},
        {"stanopen\t0\tau_address.grm", "4500\tCall not recognised"},
        // Grammar files outside the grammar folder are not the client's to open.
        {"stanOpen\t0\t/etc/passwd", "74\t0"},
        {"stanOpen\t0\t../grammars/au_address.grm", "74\t0"},
        {"stanKeepLoaded\t" + kGrammars + "/../README.md", "74"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(a, c.line), c.reply) << c.line;

    // Handles of another connection are passed as 0: the library's invalid id.
    EXPECT_EQ(Run(b, "stanStan\t" + H + "\tx"), "1102\t");
    EXPECT_EQ(Run(b, "stanGetProperties\t" + H + ":Country"), "4102\t");
    EXPECT_EQ(Run(b, "stanClose\t" + H), "1102");
    EXPECT_EQ(Run(a, "stanClose\t" + H), "0");
    EXPECT_EQ(Run(a, "stanStan\t" + H + "\tx"), "1102\t");
    EXPECT_TRUE(a.stanHandles.empty());
}

// Each NUL among the first n - 1 characters of a fixed-length output travels
// as character 30 and each character 30 as a blank; n never reaches past the output.
int gFixedSize = 0;
int FakeStanW(int, const wchar_t*, wchar_t* out, int size) {
    EXPECT_EQ(size, 2047);
    for (int i = 0; i < size - 1; ++i) out[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 30 : L'\u00e9';
    out[size - 1] = 0;
    return 0;
}
int FakeFormatType(int, short* type) {
    *type = 3;
    return 0;
}
int FakeGetProperty(int, const char* name, char* value, int size) {
    EXPECT_STREQ(name, "FixedLengthOutputSize");
    EXPECT_EQ(size, 63);
    std::snprintf(value, static_cast<size_t>(size), "%d", gFixedSize);
    return 0;
}

TEST_F(DispatchTest, Utf8OutputOfFixedLengthRecords) {
    int h = Second(Run(a, "stanOpen\t0\tau_address.grm"));
    gLibs.stan.stanStanW = FakeStanW;
    gLibs.stan.stanGet_OutputFormatType = FakeFormatType;
    gLibs.stan.stanGetProperty = FakeGetProperty;
    for (int n : {121, 100000}) {
        gFixedSize = n;
        std::string reply = Run(a, "stanStanUtf8\t" + std::to_string(h) + "\tx");
        ASSERT_EQ(reply.rfind("0\t", 0), 0u);
        std::string out = reply.substr(2);
        // Never past the output: the NUL that ends the function's 2046
        // characters is the last one that can change.
        size_t changed = n > 2048 ? 2047 : static_cast<size_t>(n - 1);
        // 1 byte for 30 and for a blank, 2 for each é; the output ends at its first NUL.
        std::string expected;
        for (size_t i = 0; i < changed; ++i) expected += i % 3 == 0 ? "\x1e" : i % 3 == 1 ? " " : "\xc3\xa9";
        EXPECT_EQ(out.size(), expected.size()) << n;
        EXPECT_TRUE(out == expected) << n;
    }
    gLibs.stan.stanStanW = nullptr;
    EXPECT_EQ(Run(a, "stanStanUtf8\t" + std::to_string(h) + "\tx"), "4507");
    gLibs.stan.stanUpdateGrammars = nullptr;
    EXPECT_EQ(Run(a, "stanUpdateGrammars\t"), "4507");
}

TEST_F(DispatchTest, MatchingLines) {
    int id = Second(Run(a, "qzmGetMatchId\tignored"));
    ASSERT_GT(id, 0);
    std::string I = std::to_string(id);
    TestScratch files;
    std::string people = files.Write("people.txt", "K1,Ann,Lee\nK2,Bob,Ng\n");
    struct Case {
        std::string line, reply;
    } cases[] = {
        // The rest of the line, TABs included, is the specification.
        {"qzmReadMatchSpec\t" + I + "\tDelimiter=,\tThreshold=0.6\tFile2=" + people, "0"},
        {"qzmGetMatchSpecItem\t" + I + "\tThreshold", "0\t0.6"},
        {"qzmGetMatchSpecItem\t" + I + "\tNoSuchItem", "5711\t"},
        {"qzmCompareRecords\t" + I + "\t1,a,b\t2,a,c", "0\t0.3333"},
        {"qzmBeginBlock\t" + I, "0"},
        {"qzmAddRecord\t" + I + "\t7\tA1,Smith,John", "0"},
        {"qzmAddRecord\t" + I + "\t8\tA2,Smith,John", "0"},
        {"qzmMatchBlock\t" + I, "0"},
        {"qzmGetResults\t" + I, "0\t0.6667\t7\t8\tA1\tA2"},
        // After the last result: the code, 0, 0, 0 and two empty texts.
        {"qzmGetResults\t" + I, "5702\t    0\t0\t0\t\t"},
        // Against the block; this score keeps its decimal point and zeros.
        {"qzmMatchOneRecord\t" + I + "\tA1,Smith,John", "0"},
        {"qzmGetOneResult\t" + I, "0\t1.000\t7\t1\tA1"},
        {"qzmGetOneResult\t" + I, "0\t0.6667\t8\t1\tA2"},
        {"qzmCompareRecords\t" + I + "\tA1,Smith,John\tA1,Smith,John", "0\t    1"},
        {"qzmOpenConnection\t" + I + "\t2\t0", "0"},
        {"qzmReadARecord\t" + I + "\t2\tK2", "0"},
        {"qzmFieldsRead\t" + I + "\t2\t2", "0\tBob"},
        {"qzmMatchOneRecord\t" + I + "\tK9,Ann,Lee", "0"},
        {"qzmGetOneResult\t" + I, "0\t0.6667\t1\t1\tK1"},
        {"qzmMoBegin\t" + I + "\t", "0"},
        {"qzmMoBeginPass\t" + I + "\t2", "0\tPass 2: key field 1, threshold 0.60"},
        {"qzmGetLastErrorDescription\t0\t5702", "No more results"},
        {"qzmGetLastErrorDescription\t0\t5702\tmore", "No more results"},
        {"qzmFoo\t" + I, "4500\tCall not recognised"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(a, c.line), c.reply) << c.line;

    // An id of another connection is passed as 0: the library's invalid id.
    EXPECT_EQ(Run(b, "qzmBeginBlock\t" + I), "5701");
    EXPECT_EQ(Run(b, "qzmFreeMatchId\t" + I), "5701");
    EXPECT_EQ(Run(a, "qzmFreeMatchId\t" + I), "0");
    EXPECT_TRUE(a.matchIds.empty());

    gLibs.matchLoaded = false;
    for (const char* line : {"qzmGetMatchId", "qzmFoo"}) EXPECT_EQ(Run(a, line), "992\tMatch library not loaded");
}

// What a connection leaves open is closed once: the library sees each id go.
TEST_F(DispatchTest, LeftOpenIsClosedOnce) {
    Second(Run(a, "stanOpen\t0\tau_address.grm"));
    int id = Second(Run(a, "qzmGetMatchId"));
    char count[16];
    ASSERT_EQ(gLibs.stan.stanGet_Properties("LocalActiveClientCount", count, sizeof count), 0);
    EXPECT_STREQ(count, "1");
    CloseLeftOpen(a);
    ASSERT_EQ(gLibs.stan.stanGet_Properties("LocalActiveClientCount", count, sizeof count), 0);
    EXPECT_STREQ(count, "0");
    EXPECT_EQ(gLibs.match.qzmBeginBlock(id), 5701);
    EXPECT_EQ(Run(a, "version"), "0\t5.10.23.2");
    EXPECT_EQ(Run(a, "frobnicate\targ"), "4500\tCall not recognised");
    EXPECT_EQ(Run(a, "quit"), "");
}

// Address-file lines run on the test copy of libwendle, whose test plug-in
// answers with the name of the slot a call reached and what it was given.
class PafDispatchTest : public DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        scratch.Write("nz/PAF.ver", "DatabaseName=New Zealand PAF\n");
        scratch.Write("bad/PAF.ver", "DatabaseName=New Zealand PAF\n");
        scratch.Write("bad/answers.txt", "ValidateFullAddress=7020\tno such street\n");
        std::ofstream(scratch.Path("corvane.cfg"), std::ios::app)
            << "ARF/NZ/default=" << scratch.Path("nz") << "\nARF/NZ/bad=" << scratch.Path("bad") << "\n";
        ASSERT_FALSE(wendletest::PluginLoaded("libwendle.so")) << "libwendle stayed loaded from an earlier test";
        char error[256] = "";
        ASSERT_EQ(gLibs.paf.Load(error), 0) << error;
        gLibs.pafLoaded = true;
        gLibs.paf.pafSetPropertiesId(0, "UseSockets", "False");
    }
};

TEST_F(PafDispatchTest, AddressFileLines) {
    ASSERT_EQ(Run(a, "pafOpenArfId\t0\tNZ.default"), "0\t1");
    ASSERT_EQ(Run(a, "pafOpenArfId\t0\tNZ.bad"), "0\t2");
    EXPECT_EQ(Run(a, "pafOpenArfId\t0\tNZ.nothing"), "6499\t0");
    const std::string bars = "0123012301230123012301230123012301230";
    struct Case {
        std::string line, reply;
    } cases[] = {
        {"pafGetDpidId\t1\t1 Main St", "0\tAMAS:1 Main St"},
        {"pafGetDpidNonAmasId\t1\t1 Main St", "0\tLENIENT:1 Main St"},
        {"pafFixLastLineId\t1\tline\twith tab", "0\tFixLastLine:line\twith tab"},
        {"pafValidatePartialAddressId\t1\t1 Main", "0\tValidatePartialAddress:1 Main"},
        {"pafGetAddressId\t1\treq", "0\tGetAddress[range=50]:req"},
        {"pafGetAddressHintId\t1\tloc\tstreet", "0\tGetAddressHint:loc|street"},
        {"pafGetPopupHintId\t1\tloc\tstreet\t256", "0\tGetPopupHint:loc|street|256"},
        {"pafGetNextAddressId\t1", "0\t"},
        {"pafGetParsedInputId\t1", "0\tlibfenwa.so|" + scratch.Path("nz") + "|1|NZ|count=1"},
        {"pafFormatAddressId\t1\t3\trec", "0\tFormatAddress[3]:rec"},
        {"pafValidateFullAddressId\t1\t2\t1 Main St", "0\tValidateFullAddress[2]:1 Main St"},
        // A failed validation carries the error text that the function wrote.
        {"pafValidateFullAddressId\t2\t0\t1 Main St", "7020\tno such street"},
        {"pafGetPropertiesId\t1\tLatLongSearchRange", "0\t50"},
        {"pafSetPropertiesId\t1\tDelimiter\t|", "0"},
        {"pafDpidToAddressId\t1\t12345678", "0\tGetAddress[range=50]:|||||||12345678"},
        // The server's library stays local.
        {"pafSetPropertiesId\t0\tUseSockets\tTrue", "6408"},
        {"pafSetPropertiesId\t1\tTCPHOST\tx", "6408"},
        {"pafSetGeographicalCodesId\t1\tbad", "7003"},
        // The point's two fields are joined again.
        {"pafBeginPolygonSearch\t1\t-36.8\t174.7\tPOLY\tGON", "0"},
        {"pafGetNextAddressInPolygon\t1", "0\tPolygon:POLY\tGON|-36.8,174.7"},
        {"pafGetSearchStatistics\t1\ta\tb\tc\td", "0\tStatistics:a|b|c|d"},
        {"pafGetBorderPostcodesId\t1\t2000", "6408\t"},
        {"pafReadLocalityRecordId\t1\t5", "6408\t0\t0\t"},
        {"pafReadSynonymRecord\t5", "6408\t0\t"},
        {"pafReadBorderRecordId\t1\t5", "6408"},
        {"pafGetLocalityRecordCountId\t1", "0"},
        {"pafGetFindStatusId\t1", "0"},
        {"pafDpidToBarcode\t12345678", "0\t" + bars},
        {"pafBuildBarcode_\t11\t12345678\t\t0", "0\t" + bars},
        {"pafFooId\t1", "4500\tCall not recognised"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(a, c.line), c.reply) << c.line;
    EXPECT_EQ(Run(a, "pafGetErrorDescription\t6405").rfind("0\t", 0), 0u);

    // Another connection's id is passed as 0: the library's invalid id. Its
    // force-close closes only its own ids.
    EXPECT_EQ(Run(b, "pafGetDpidId\t1\tx"), "6405\t");
    ASSERT_EQ(Run(b, "pafOpenArfId\t0\tNZ.default"), "0\t3");
    EXPECT_EQ(Run(b, "pafForceCloseAll"), "0");
    EXPECT_TRUE(b.pafIds.empty());
    EXPECT_EQ(Run(a, "pafGetDpidId\t1\tx"), "0\tAMAS:x");
    EXPECT_EQ(Run(b, "pafOpenArfId\t0\tNZ.default"), "0\t3");
    EXPECT_EQ(Run(a, "pafClosePafId\t1"), "0");
    EXPECT_EQ(Run(a, "pafGetDpidId\t1\tx"), "6405\t");
    EXPECT_EQ(a.pafIds.size(), 1u);

    gLibs.paf.pafReadBorderRecord = nullptr;
    gLibs.paf.pafBeginPolygonSearch = nullptr;
    gLibs.paf.pafValidatePartialAddressId = nullptr;
    EXPECT_EQ(Run(a, "pafReadBorderRecord\t5"), "4500");
    EXPECT_EQ(Run(a, "pafValidatePartialAddressId\t2\tx"), "4500");
    EXPECT_EQ(Run(a, "pafBeginPolygonSearch\t2\t1\t2\tx"), "4500");
}

// A client's "DLL:" name loads nothing but the plug-ins of the table and
// those the server's settings allow: any other gets 990 and stays unloaded.
TEST_F(PafDispatchTest, OnlyAllowedPluginsAreLoadedForAClient) {
    const std::string dir = scratch.Path("nz");
    auto loaded = [] {
        void* handle = dlopen("libtestplugin.so", RTLD_LAZY | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    ASSERT_FALSE(loaded());
    ASSERT_EQ(Run(a, "pafOpenArfId\t0\tNZ.default"), "0\t1");
    for (const std::string& name : {"DLL:testplugin;" + dir, std::string("dll:TestPlugin"), "DLL:ssl;" + dir}) {
        EXPECT_EQ(Run(a, "pafOpenArfId\t0\t" + name), "990\t0") << name;
        EXPECT_EQ(Run(a, "pafSetPropertiesId\t1\tOpenARF\t" + name), "990") << name;
        EXPECT_EQ(Run(a, "pafSetPropertiesId\t1\topenarf\t" + name), "990") << name;
    }
    EXPECT_FALSE(loaded());
    EXPECT_EQ(Run(a, "pafGetPropertiesId\t1\tOpenARF"), "0\tNZ.default");
    // The plug-ins of the table are taken as before.
    EXPECT_EQ(Run(a, "pafOpenArfId\t0\tDLL:Fenwa;" + dir), "0\t2");

    gServer.allowedPlugins = {"other", "testPlugin"};
    EXPECT_EQ(Run(a, "pafOpenArfId\t0\tDLL:testplugin;" + dir), "0\t3");
    EXPECT_TRUE(loaded());
    EXPECT_EQ(Run(a, "pafSetPropertiesId\t1\tOpenARF\tDLL:TESTPLUGIN;" + dir), "0");
    gServer.allowedPlugins.clear();
}

}  // namespace
