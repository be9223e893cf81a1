#include "plugins/anz/records/Barcode.h"

#include <cstring>

ANZ_EXPORT const char* const bcmsg[6] = {
    "Barcode successfully encoded", "Invalid Format Control field", "Invalid Sorting Code field",
    "Invalid customer information field", "Unable to encode data", "Invalid barcode range",
};

namespace barcode {

namespace {

// Table N: each digit as two bars.
const char* const kTableN[10] = {"00", "01", "02", "10", "11", "12", "20", "21", "22", "30"};

// Table C: each character as three bars; the upper-case letters, the digits,
// then the lower-case letters, the blank and "#".
const char* const kTableC[64] = {
    "000", "001", "002", "010", "011", "012", "020", "021", "022", "100", "101", "102", "110",  // A-M
    "111", "112", "120", "121", "122", "200", "201", "202", "210", "211", "212", "220", "221",  // N-Z
    "222", "300", "301", "302", "310", "311", "312", "320", "321", "322",                       // 0-9
    "023", "030", "031", "032", "033", "103", "113", "123", "130", "131", "132", "133", "203",  // a-m
    "213", "223", "230", "231", "232", "233", "303", "313", "323", "330", "331", "332", "333",  // n-z
    "003", "013",                                                                               // blank, #
};

const int kMaxBars = 67;

// The multiplication table of GF(64) and the generator polynomial, computed
// once (a function-local static is initialised once even when the first
// calls come from several threads at the same moment).
struct GaloisTables {
    unsigned char multiply[64][64];
    unsigned char generator[5];
};

int TimesX(int a) {
    a <<= 1;
    if (a & 0x40)
        a ^= 0x43;
    return a;
}

GaloisTables InitGaloisTables() {
    GaloisTables t{};
    for (int c = 0; c < 64; ++c)
        t.multiply[1][c] = static_cast<unsigned char>(c);
    int a = 1;
    for (int step = 0; step < 63; ++step) {
        const int b = TimesX(a);
        for (int c = 0; c < 64; ++c)
            t.multiply[b][c] = static_cast<unsigned char>(TimesX(t.multiply[a][c]));
        a = b;
    }
    const unsigned char generator[5] = {48, 17, 29, 30, 1};
    std::memcpy(t.generator, generator, sizeof(generator));
    return t;
}

const GaloisTables& Tables() {
    static const GaloisTables tables = InitGaloisTables();
    return tables;
}

bool ValidRange(int from, int to) {
    return from >= 1 && from <= to && to <= kMaxBars;
}

bool IsBar(char c) {
    return c >= '0' && c <= '3';
}

// Writes the bars of each character that the table has, while they fit
// before position to; then fills the rest.
template <typename Lookup>
int EncodeBars(char* buffer, int from, int to, const char* text, int width, Lookup lookup) {
    if (!ValidRange(from, to))
        return BARCODE_INVALID_RANGE;
    int result = BARCODE_OK;
    int pos = from;
    for (const char* c = text ? text : ""; *c && pos + width - 1 <= to; ++c) {
        const char* bars = lookup(*c);
        for (int i = 0; i < width; ++i)
            buffer[pos - 1 + i] = bars ? bars[i] : ' ';
        if (!bars)
            result = BARCODE_UNABLE_TO_ENCODE;
        pos += width;
    }
    for (; pos <= to; ++pos)
        buffer[pos - 1] = '3';
    return result;
}

}  // namespace

int GaloisMultiply(int a, int b) {
    return Tables().multiply[a & 63][b & 63];
}

const unsigned char* GeneratorPolynomial() {
    return Tables().generator;
}

bool FindCharIndex(const char* text, char character, int& position) {
    if (!character)
        return false;
    const char* found = std::strchr(text, character);
    if (!found)
        return false;
    position = static_cast<int>(found - text);
    return true;
}

int PutBars(char* buffer, int from, int to, const char* text) {
    if (!ValidRange(from, to))
        return BARCODE_INVALID_RANGE;
    int result = BARCODE_OK;
    int pos = from;
    for (const char* c = text; *c && pos <= to; ++c, ++pos) {
        if (IsBar(*c)) {
            buffer[pos - 1] = *c;
        } else {
            buffer[pos - 1] = ' ';
            result = BARCODE_UNABLE_TO_ENCODE;
        }
    }
    for (; pos <= to; ++pos)
        buffer[pos - 1] = '3';
    return result;
}

int FillBars(char* buffer, int from, int to) {
    if (!ValidRange(from, to))
        return BARCODE_INVALID_RANGE;
    for (int pos = from; pos <= to; ++pos)
        buffer[pos - 1] = '3';
    return BARCODE_OK;
}

int EncodeBarsN(char* buffer, int from, int to, const char* text) {
    return EncodeBars(buffer, from, to, text, 2,
                      [](char c) -> const char* { return c >= '0' && c <= '9' ? kTableN[c - '0'] : nullptr; });
}

int EncodeBarsC(char* buffer, int from, int to, const char* text) {
    return EncodeBars(buffer, from, to, text, 3, [](char c) -> const char* {
        int position;
        if (c >= 'A' && c <= 'Z' && FindCharIndex("ABCDEFGHIJKLMNOPQRSTUVWXYZ", c, position))
            return kTableC[position];
        if (c >= '0' && c <= '9' && FindCharIndex("01234567890", c, position))
            return kTableC[26 + position];
        if (FindCharIndex("abcdefghijklmnopqrstuvwxyz #", c, position))
            return kTableC[36 + position];
        return nullptr;
    });
}

void ReedSolomonParity(int count, const int* symbols, int parity[4]) {
    const GaloisTables& t = Tables();
    int w[4 + 21] = {};
    if (count > 21)
        count = 21;
    for (int j = 0; j < count; ++j)
        w[4 + j] = symbols[count - 1 - j] & 63;
    for (int k = count - 1; k >= 0; --k) {
        const int f = w[k + 4];
        for (int i = 0; i <= 4; ++i)
            w[k + i] ^= t.multiply[t.generator[i]][f];
    }
    for (int i = 0; i < 4; ++i)
        parity[i] = w[3 - i];
}

int AddParityBars(char* buffer, int totalBars) {
    if (totalBars < 16 || totalBars > kMaxBars)
        return BARCODE_INVALID_RANGE;
    const int symbols = (totalBars - 4) / 3;
    const int data = symbols - 4;
    int result = BARCODE_OK;
    int values[21];
    for (int i = 0; i < data; ++i) {
        const char* group = buffer + 2 + 3 * i;
        if (IsBar(group[0]) && IsBar(group[1]) && IsBar(group[2])) {
            values[i] = (group[0] - '0') * 16 + (group[1] - '0') * 4 + (group[2] - '0');
        } else {
            values[i] = 0;
            result = BARCODE_UNABLE_TO_ENCODE;
        }
    }
    int parity[4];
    ReedSolomonParity(data, values, parity);
    for (int i = 0; i < 4; ++i) {
        char* group = buffer + 2 + 3 * (data + i);
        group[0] = static_cast<char>('0' + ((parity[i] >> 4) & 3));
        group[1] = static_cast<char>('0' + ((parity[i] >> 2) & 3));
        group[2] = static_cast<char>('0' + (parity[i] & 3));
    }
    return result;
}

namespace {

// The start bars, format control code and sorting code, the customer
// information (customerTo 0: none, one filler bar), parity and stop bars.
int BuildLayout(char* buffer, int totalBars, int customerTo, const char* fcc, const char* sortingCode,
                const char* customer, int numeric) {
    if (PutBars(buffer, 1, 2, "13") != BARCODE_OK)
        return BARCODE_INVALID_RANGE;
    if (EncodeBarsN(buffer, 3, 6, fcc) != BARCODE_OK)
        return BARCODE_INVALID_FORMAT_CONTROL;
    // A sorting code is exactly eight digits; a shorter one is refused rather
    // than padded with filler bars.
    for (int i = 0; i < 8; ++i)
        if (!(sortingCode[i] >= '0' && sortingCode[i] <= '9'))
            return BARCODE_INVALID_SORTING_CODE;
    const char sorting[9] = {sortingCode[0], sortingCode[1], sortingCode[2], sortingCode[3],
                             sortingCode[4], sortingCode[5], sortingCode[6], sortingCode[7], 0};
    if (EncodeBarsN(buffer, 7, 22, sorting) != BARCODE_OK)
        return BARCODE_INVALID_SORTING_CODE;
    if (customerTo == 0) {
        FillBars(buffer, 23, 23);
    } else {
        const int rc = numeric ? EncodeBarsN(buffer, 23, customerTo, customer)
                               : EncodeBarsC(buffer, 23, customerTo, customer);
        if (rc != BARCODE_OK)
            return BARCODE_INVALID_CUSTOMER_INFORMATION;
    }
    const int rc = AddParityBars(buffer, totalBars);
    if (rc != BARCODE_OK)
        return rc;
    return PutBars(buffer, totalBars - 1, totalBars, "13");
}

}  // namespace

}  // namespace barcode

ANZ_EXPORT int BuildBarcode(const char* formatControlCode, const char* sortingCode, const char* customerInformation,
                            int numeric, char* bars, int* length) {
    if (!formatControlCode || !formatControlCode[0] || !formatControlCode[1])
        return BARCODE_INVALID_FORMAT_CONTROL;
    const char fcc[3] = {formatControlCode[0], formatControlCode[1], 0};
    int totalBars;
    int customerTo;
    if (!std::strcmp(fcc, "11") || !std::strcmp(fcc, "87") || !std::strcmp(fcc, "45") || !std::strcmp(fcc, "92")) {
        totalBars = 37;
        customerTo = 0;
    } else if (!std::strcmp(fcc, "59")) {
        totalBars = 52;
        customerTo = 38;
    } else if (!std::strcmp(fcc, "62") || !std::strcmp(fcc, "44")) {
        totalBars = 67;
        customerTo = 53;
    } else {
        return BARCODE_INVALID_FORMAT_CONTROL;
    }
    if (!sortingCode)
        return BARCODE_INVALID_SORTING_CODE;
    if (!bars || !length)
        return BARCODE_UNABLE_TO_ENCODE;
    char buffer[barcode::kMaxBars];
    const int rc = barcode::BuildLayout(buffer, totalBars, customerTo, fcc, sortingCode,
                                        customerInformation ? customerInformation : "", numeric);
    if (rc != BARCODE_OK)
        return rc;
    std::memcpy(bars, buffer, static_cast<size_t>(totalBars));
    *length = totalBars;
    return BARCODE_OK;
}
