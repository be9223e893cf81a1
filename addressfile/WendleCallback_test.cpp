// The grammar callback pafCallPafFromStan: its command language directly, and
// end to end from a grammar that libmarrel runs.

#include <cstring>
#include <string>
#include <vector>

#include "addressfile/WendleTestSupport.h"
#include "bindings/stanlib/StanLibWrapper.h"

using namespace wendletest;

namespace {

class CallbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        au = MakeArf(scratch, "au", "Australia");
        WriteConfig(scratch, "PafDir=" + au + "\nARF/AU/main=" + au + "\nStanRt/LogFile=" + scratch.Dir() +
                                 "/marrel.log\n");
        LoadLib();
    }
    // Runs a command in a buffer of len + 1 bytes: the result and the answer.
    std::pair<int, std::string> Call(const std::string& command, int len = 2047) {
        std::vector<char> buffer(static_cast<size_t>(std::max<int>(len, static_cast<int>(command.size()))) + 1);
        std::memcpy(buffer.data(), command.c_str(), command.size() + 1);
        int rc = WENDLE(pafCallPafFromStan)(buffer.data(), len);
        return {rc, buffer.data()};
    }
    using Result = std::pair<int, std::string>;

    TestScratch scratch;
    std::string au;
};

TEST_F(CallbackTest, CommandsRunTheExports) {
    EXPECT_EQ(Call("OpenArf;"), Result(0, "1"));
    EXPECT_EQ(Call("OpenArf;", 8), Result(0, ""));  // opened (id 2), but no room to say so
    EXPECT_EQ(Call("openarf;Database=AU.main;"), Result(0, "3"));
    EXPECT_EQ(Call("OpenArf;Database=AU.none;"), Result(0, "Error:ARF not installed"));
    EXPECT_EQ(Call("OpenArf;Database=AU.none;", 17), Result(0, "Error:ARF not in"));
    EXPECT_EQ(Call("OpenArf;Database=AU.none;", 6), Result(0, "OpenArf"));
    EXPECT_EQ(Call("LookupAddress;Id=1;Lenient=True;1 Main St\tSYDNEY"), Result(0, "LENIENT:1 Main St\tSYDNEY"));
    EXPECT_EQ(Call("LookupAddress;Id=1;Lenient=no;1 Main St"), Result(0, "AMAS:1 Main St"));
    // Pairs are read in their order: here the first is taken as the id.
    EXPECT_EQ(Call("LookupAddress;Lenient=True;Id=1;1 Main St").first, 6405);
    // A TAB before the "=" keeps a delimited address from being read as a pair.
    EXPECT_EQ(Call("ValidatePartialAddress;Id=1;a\tb=c;d"), Result(0, "ValidatePartialAddress:a\tb=c;d"));
    // So does a ";" before the "=": a pair left out never eats the address.
    EXPECT_EQ(Call("LookupAddress;Id=1;1 Main St; Unit=2;"), Result(0, "AMAS:1 Main St; Unit=2;"));
    EXPECT_EQ(Call("FixLastLine;Id=1;SYDNEY 2000"), Result(0, "FixLastLine:SYDNEY 2000"));
    EXPECT_EQ(Call("LookupByAddressId;Id=1;12345678"), Result(0, "GetAddress[range=50]:\t\t\t\t\t\t\t12345678"));
    EXPECT_EQ(Call("FormatAddress;Id=1;Options=3;rec"), Result(0, "FormatAddress[3]:rec"));
    EXPECT_EQ(Call("SetStateFilter;Id=9;NSW"), Result(6405, "Invalid Id passed to function"));
    EXPECT_EQ(Call("SetStateFilter;Id=1;NSW"), Result(0, ""));
    EXPECT_EQ(Call("GetProperties;Id=1;StateFilter"), Result(0, "NSW"));
    EXPECT_EQ(Call("SetGeographicalCodes;Id=1;bad.x"), Result(7003, "bad geocode field: bad.x"));
    EXPECT_EQ(Call("PostcodeToBsp;Id=1;2000"), Result(0, "000"));
    EXPECT_EQ(Call("PostcodeToNpsp;Id=9;2000"), Result(0, ""));
    EXPECT_EQ(Call("CloseArf;Id=3;"), Result(0, ""));
    EXPECT_EQ(Call("CloseArf"), Result(6405, "CloseArf"));
    EXPECT_EQ(Call("NoSuchCommand;Id=1;data"), Result(0, ""));
    // Without an id, formatting and addresses by DPID use the implicit id.
    EXPECT_EQ(Call("FormatAddress;Options=3;Id=2;rec").first, 6405);  // no implicit id yet
    ASSERT_EQ(WENDLE(pafOpenPaf)(), 0);
    EXPECT_EQ(Call("DpidToAddress;Dpid=12345678;"), Result(0, "GetAddress[range=50]:\t\t\t\t\t\t\t12345678"));
    EXPECT_EQ(Call("FormatAddress;Options=3;Id=2;rec"), Result(0, "FormatAddress[0]:rec"));
    EXPECT_EQ(Call("FormatAddress;;rec", 10), Result(6406, "FormatAddress"));  // never a cut answer
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(Call("CloseArf;Id=1;"), Result(0, ""));
    EXPECT_EQ(Call("CloseArf;Id=2;"), Result(0, ""));
}

// What a grammar needs to end its line with a failed call's own code and
// text: OpenArf with Fail=True returns the code of its "Error:" answer, the
// text of a failure is read while the id is still open, and ReportError
// fails on purpose with the code and text the grammar kept.
TEST_F(CallbackTest, FailuresAGrammarReports) {
    EXPECT_EQ(Call("OpenArf;Database=AU.none;Fail=True;"), Result(6499, "Error:ARF not installed"));
    EXPECT_EQ(Call("OpenArf;Database=AU.none;Fail=True;", 6), Result(6499, "OpenArf"));
    EXPECT_EQ(Call("OpenArf;Database=AU.none;Fail=no;"), Result(0, "Error:ARF not installed"));
    EXPECT_EQ(Call("OpenArf;Database=AU.main;Fail=True;"), Result(0, "1"));
    // A plug-in's failure with its detail, described on its open id.
    EXPECT_EQ(Call("LookupByGeocode;Id=1;Range=#fail;x").first, 7002);
    EXPECT_EQ(Call("GetErrorDescription;Code=7002;"), Result(0, "cannot set LatLongSearchRange"));
    EXPECT_EQ(Call("GetErrorDescription;Code=6405;"), Result(0, "Invalid Id passed to function"));
    EXPECT_EQ(Call("CloseArf;Id=1;"), Result(0, ""));
    const struct {
        const char* command;
        Result result;
    } reports[] = {
        {"ReportError;Code=7003;bad geocode field: bad.x", {7003, "Error:bad geocode field: bad.x"}},
        {"ReportError;Code=6499;Error:ARF not installed", {6499, "Error:ARF not installed"}},
        {"ReportError;Code=530;a; b=c;", {530, "Error:a; b=c;"}},
        {"ReportError;Code=6405;", {6405, "Error:Invalid Id passed to function"}},
        {"ReportError;Code=-3;", {-3, "Error:-3"}},
        {"ReportError;", {6414, "Error:ERR_QZARF_SYSTEM_ERROR_1"}},
    };
    for (const auto& r : reports) EXPECT_EQ(Call(r.command), r.result) << r.command;
    EXPECT_EQ(Call("ReportError;Code=7003;bad geocode field", 12), Result(7003, "Error:bad ge"));
}

// By geocode: the range is set for the look-up and put back afterwards; with
// Unique the answer is given only when the position leads to one address.
TEST_F(CallbackTest, LookupByGeocode) {
    scratch.Write("au/answers.txt", "GetNextAddress=0\t{in}\n");
    EXPECT_EQ(Call("OpenArf;"), Result(0, "1"));
    std::string tabs(42, '\t');
    EXPECT_EQ(Call("LookupByGeocode;Id=1;LatLong=True;Range=75;-41.28,174.77"),
              Result(0, "GetAddress[range=75]:" + tabs + "-41.28\t174.77"));
    EXPECT_EQ(Call("GetProperties;Id=1;LatLongSearchRange"), Result(0, "50"));
    EXPECT_EQ(Call("LookupByGeocode;Id=1;Unique=True;LatLong=True;x"), Result(0, "GetAddress[range=50]:" + tabs + "x"));
    // Unique in force: the next address is empty, so the first one stands.
    EXPECT_EQ(Call("LookupByGeocode;Id=1;LatLong=True;Unique=True;x"), Result(0, "GetAddress[range=50]:" + tabs + "x"));
    EXPECT_EQ(Call("LookupByGeocode;Id=1;Range=#fail;x").first, 7002);
    EXPECT_EQ(Call("GetProperties;Id=1;LatLongSearchRange"), Result(0, "50"));
    EXPECT_EQ(Call("CloseArf;Id=1;"), Result(0, ""));
}

TEST_F(CallbackTest, UniqueLookupByGeocodeRefusesASecondAddress) {
    scratch.Write("au/answers.txt", "GetNextAddress=0\tsecond address\n");
    EXPECT_EQ(Call("OpenArf;"), Result(0, "1"));
    EXPECT_EQ(Call("LookupByGeocode;Id=1;LatLong=True;Unique=True;1,2"), Result(0, ""));
    EXPECT_EQ(Call("CloseArf;Id=1;"), Result(0, ""));
}

// A grammar whose library section names wendle32 reaches the reference file
// through libmarrel; the range it sets for one look-up is put back.
TEST_F(CallbackTest, GrammarReachesTheReferenceFileThroughLibmarrel) {
    std::string grammar = scratch.Write(
        "paf.grm",
        "\\OUTPUT_FIELDS DELIMITED \"|\"\n"
        "10\tID\tid\n300\tLOOKED\tlooked up\n300\tNEAR\tnear\n20\tRANGE\trange\n"
        "\\VARIABLES\ns\n"
        "\\DLL wendle32\nCallPafFromStan\n"
        "\\PRE_PARSE {\n"
        "ID = CallPafFromStan(\"OpenArf;\")\n"
        "LOOKED = CallPafFromStan(\"LookupAddress;Id=\" & ID & \";Lenient=True;\" & INPUT)\n"
        "NEAR = CallPafFromStan(\"LookupByGeocode;Id=\" & ID & \";LatLong=True;Range=50;-41.28,174.77\")\n"
        "RANGE = CallPafFromStan(\"GetProperties;Id=\" & ID & \";LatLongSearchRange\")\n"
        "s = CallPafFromStan(\"CloseArf;Id=\" & ID & \";\")\n"
        "}\n");
    ASSERT_EQ(Lib().pafSetPropertiesId(0, "UseSockets", "False"), 0);
    StanLibWrapper stan;
    char error[256] = "";
    ASSERT_EQ(stan.Load(error), 0) << error;
    int handle = 0;
    ASSERT_EQ(stan.stanOpen(grammar.c_str(), 0, &handle), 0);
    char out[2048] = "";
    ASSERT_EQ(stan.stanStan(handle, "1 MAIN ST", out, sizeof out), 0);
    std::string tabs(42, '\t');
    // The grammar's ids are its own: the first, and again the first after its close.
    EXPECT_EQ(std::string(out), "1|LENIENT: 1 MAIN ST|GetAddress[range=50]:" + tabs + "-41.28\t174.77|50");
    ASSERT_EQ(stan.stanStan(handle, "2 MAIN ST", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 22), "1|LENIENT: 2 MAIN ST|G");
    EXPECT_EQ(stan.stanClose(handle), 0);
    char count[16] = "";
    ASSERT_EQ(Lib().pafGetPropertiesId(0, "ClientCount", count, sizeof count), 0);
    EXPECT_STREQ(count, "0");
}

}  // namespace
