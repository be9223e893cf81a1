// Barcodes through the Australian plug-in, and sort plans on the implicit id.

#include <cstring>
#include <string>

#include "addressfile/WendleTestSupport.h"

using namespace wendletest;

namespace {

class BarcodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        au = MakeArf(scratch, "au", "Australia");
        WriteConfig(scratch, "PafDir=" + au + "\n");
        LoadLib();
    }
    // The requests the Australian test plug-in received since the last call.
    std::string Requests() {
        auto f = PluginFunction<int(char*, int)>("libnorrow.so", "TestPluginRequests");
        // Starts empty, so a plug-in function that is not found reads as no requests.
        char text[1024] = "";
        if (f) f(text, sizeof text);
        return text;
    }

    TestScratch scratch;
    std::string au;
};

TEST_F(BarcodeTest, CustomerInformationBarcodes) {
    struct Case {
        const char* input;
        int code;
        // Compared only when code is 0.
        size_t bars;
        // The whole log expected after the call; empty when no barcode request reached the
        // plug-in.
        const char* request;
    };
    const Case cases[] = {
        {"12345678", 0, 37, "Barcode:12345678\n"},
        {"1234567852N12345678", 0, 52, "Barcode3:1234567859N12345678\n"},
        {"1234567867CABCDEFGHIJ", 0, 67, "Barcode3:1234567862CABCDEFGHIJ\n"},
        {"1234567855N1234", 6415, 0, ""},
        {"1234567852", 6415, 0, ""},  // sent without a prefix: not a barcode request
        {"1234567852N123456789012", 6415, 0, "Barcode3:1234567859N123456789012\n"},  // too long for 52 bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        char buffer[128];
        std::strcpy(buffer, c.input);
        EXPECT_EQ(WENDLE(pafCustInfoBarcode)(buffer, 127), c.code);
        if (c.code == 0) {
            EXPECT_EQ(std::strlen(buffer), c.bars);
        }
        // Read for failing cases too, which also clears the log for the next round.
        EXPECT_EQ(Requests(), c.request);
    }
}

TEST_F(BarcodeTest, DpidBarcodesAndBuiltBarcodes) {
    char buffer[64] = "12345678";
    // One short of the 37 bars. The refusal keeps the DPID in the buffer, and the next call with
    // 37 relies on that.
    EXPECT_EQ(Lib().pafDpidToBarcode(buffer, 36), 6406);
    EXPECT_STREQ(buffer, "12345678");
    ASSERT_EQ(Lib().pafDpidToBarcode(buffer, 37), 0);
    EXPECT_EQ(std::strlen(buffer), 37u);
    std::strcpy(buffer, "1ABCDEFG");
    EXPECT_EQ(Lib().pafDpidToBarcode(buffer, 63), 6415);
    // Twelve digits pass the function's own check, so the request is made; its empty answer comes
    // back with code 0.
    std::strcpy(buffer, "123456789012");
    EXPECT_EQ(Lib().pafDpidToBarcode(buffer, 63), 0);
    EXPECT_STREQ(buffer, "");
    // Drops the requests of the DPID calls, so that the next check sees only the one from
    // pafBuildBarcode_.
    Requests();

    // Room for the longest barcode, 67 bars, and its terminator.
    char bars[68];
    int length = 0;
    ASSERT_EQ(Lib().pafBuildBarcode_("59", "12345678", "AB12C", 0, bars, &length), 0);
    EXPECT_EQ(length, 52);
    EXPECT_EQ(std::strlen(bars), 52u);
    EXPECT_EQ(Requests(), "Barcode2:1234567859CAB12C\n");
    // Without a barcode buffer the request is still made and the length still written. The 1 for
    // numeric turns the letter after the format control code from C to N.
    ASSERT_EQ(Lib().pafBuildBarcode_("62", "12345678", "12345678901234567890", 1, nullptr, &length), 0);
    EXPECT_EQ(Requests(), "Barcode2:1234567862N123456789012345\n");  // 15 characters of it
    // Fields that would shift the request are refused before anything is asked.
    EXPECT_EQ(Lib().pafBuildBarcode_("59", "1234567", "AB", 0, bars, &length), 6415);
    EXPECT_EQ(Lib().pafBuildBarcode_("5", "12345678", "AB", 0, bars, &length), 6415);
    // Two characters long, so "99" passes the size check and reaches the plug-in; the empty answer
    // then becomes 6415. That is why the log below holds this request alone out of the three.
    EXPECT_EQ(Lib().pafBuildBarcode_("99", "12345678", "AB", 0, bars, &length), 6415);  // no bars
    EXPECT_EQ(Requests(), "Barcode2:1234567899CAB\n");

    std::strcpy(buffer, "12345678" "99" "N1");
    // The same format control code gives 0 here, where pafBuildBarcode_ gave 6415: only the empty
    // buffer shows the failure.
    EXPECT_EQ(Lib().pafGenerateBarcode(buffer, 63), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "12345678" "11" "N");
    EXPECT_EQ(Lib().pafGenerateBarcode(buffer, 63), 0);
    EXPECT_EQ(std::strlen(buffer), 37u);
}

TEST_F(BarcodeTest, SortPlansNeedTheGlobalDatabase) {
    char buffer[16] = "2000";
    // Before pafOpenPaf the call still returns 0, but with an empty answer.
    EXPECT_EQ(Lib().pafPostcodeToBsp(buffer, 15), 0);
    EXPECT_STREQ(buffer, "");
    ASSERT_EQ(WENDLE(pafOpenPaf)(), 0);
    std::strcpy(buffer, "2000");
    EXPECT_EQ(Lib().pafPostcodeToBsp(buffer, 15), 0);
    EXPECT_STREQ(buffer, "000");
    // Each call overwrites its input, so the postcode is put back first; otherwise this one would
    // ask for "NPSP:000".
    std::strcpy(buffer, "2000");
    EXPECT_EQ(Lib().pafPostcodeToNpsp(buffer, 15), 0);
    EXPECT_STREQ(buffer, "001");
    std::strcpy(buffer, "2000");
    // "001" needs three characters and len allows two: the answer is emptied, not cut to "00".
    EXPECT_EQ(Lib().pafPostcodeToNpsp(buffer, 2), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
}

}  // namespace
