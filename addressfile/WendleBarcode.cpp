// Barcodes and sort plans. The barcode functions ask the Australian plug-in's
// GetOtherProperties for the bars, in the calling process in both modes; the
// sort plans are properties of the thread's implicit id.

#include <cctype>
#include <cstring>
#include <string>

#include "addressfile/ArfRegistry.h"
#include "addressfile/WendleApi.h"
#include "addressfile/WendleErrors.h"
#include "addressfile/WendleIdless.h"

namespace {

// Works in place: buffer holds the postcode on entry and the answer on return. len leaves out the
// terminator, so the caller owns len + 1 bytes. The result is 0 on every path; an empty buffer is
// the sign of failure.
int SortPlan(char* buffer, int len, const char* prefix) {
    if (!buffer || len < 0) return 0;
    int id = 0;
    char answer[20] = "";
    // The order matters: the read needs the id that the first call fills in. The length is checked
    // last, on a local copy, so an answer that does not fit empties the buffer instead of being
    // cut.
    if (GetImplicitId(&id, true, 0) != 0 ||
        pafGetPropertiesId(id, (prefix + std::string(buffer)).c_str(), answer, sizeof answer) != 0 ||
        std::strlen(answer) > static_cast<size_t>(len)) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, answer, std::strlen(answer) + 1);
    return 0;
}

}  // namespace

extern "C" {

int pafBuildBarcode_(const char* formatControlCode, const char* dpid, const char* customerInfo, int numeric,
                     char* barcode, int* length) {
    std::string fcc = formatControlCode ? formatControlCode : "";
    std::string id = dpid ? dpid : "";
    // The request's fields have fixed places: anything else would shift them.
    if (id.size() != 8 || fcc.size() != 2) return ERR_QZARF_BARCODE;
    std::string request = "Barcode2:" + id + fcc + (numeric ? "N" : "C") +
                          std::string(customerInfo ? customerInfo : "").substr(0, 15);
    char answer[128] = "";
    int rc = GetPropertyFromDll(request.c_str(), answer, sizeof answer);
    if (rc) return rc;
    // Ends the text whatever the plug-in wrote, so strlen stays inside the array.
    answer[sizeof answer - 1] = 0;
    size_t n = std::strlen(answer);
    // At most 67 bars pass. barcode comes without a size, so callers must give it 68 bytes.
    if (n == 0 || n >= 68) return ERR_QZARF_BARCODE;
    if (barcode) std::memcpy(barcode, answer, n + 1);
    if (length) *length = static_cast<int>(n);
    return 0;
}

int pafCustInfoBarcode(char* buffer, int len) {
    if (!buffer || len < 0) return ERR_QZARF_BARCODE;
    std::string input = buffer;
    std::string request;
    // The input's length picks the request: up to 8 characters go out as a bare DPID, 9 or 10
    // unchanged, and longer ones must carry a bar count at positions 8 and 9.
    if (input.size() <= 8) {
        request = "Barcode:" + input;
    } else if (input.size() > 10) {
        // The bar count becomes the format control code: 52 bars 59, 67 bars 62.
        std::string bars = input.substr(8, 2);
        if (bars == "52")
            input[9] = '9';
        else if (bars == "67")
            input[9] = '2';
        else
            return ERR_QZARF_BARCODE;
        request = "Barcode3:" + input;
    } else {
        request = input;
    }
    int rc = GetPropertyFromDll(request.c_str(), buffer, len + 1);
    if (rc) return rc;
    // An empty answer with code 0 still counts as a failure here, unlike in pafDpidToBarcode.
    return buffer[0] ? 0 : ERR_QZARF_BARCODE;
}

int pafGenerateBarcode(char* buffer, int len) {
    if (!buffer || len < 0) return 0;
    std::string request = "Barcode2:" + std::string(buffer);
    // The code is dropped: callers can tell a failure only by the empty buffer.
    if (GetPropertyFromDll(request.c_str(), buffer, len + 1) != 0) buffer[0] = 0;
    return 0;
}

int pafDpidToBarcode(char* buffer, int len) {
    if (!buffer) return ERR_QZARF_BARCODE;
    size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(buffer[digits]))) ++digits;
    // Fewer than eight digits pass only when the string ends there: "1ABCDEFG" stops after one
    // digit and is refused, while whatever follows eight digits is left to the plug-in.
    if (digits < 8 && buffer[digits]) return ERR_QZARF_BARCODE;
    // Needs room for 37 bars. Checked before the request, so the input is still in the buffer
    // after this failure.
    if (len <= 36) return ERR_PAF_BUFFER_TOO_SMALL;
    std::string request = "Barcode:" + std::string(buffer);
    return GetPropertyFromDll(request.c_str(), buffer, len + 1);
}

int pafPostcodeToBsp(char* buffer, int len) {
    return SortPlan(buffer, len, "BSP:");
}

int pafPostcodeToNpsp(char* buffer, int len) {
    return SortPlan(buffer, len, "NPSP:");
}

}  // extern "C"
