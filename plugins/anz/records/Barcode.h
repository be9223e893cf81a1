#pragma once

// Australia Post 4-state customer barcode: a format control code, an 8-digit
// sorting code (the delivery point identifier) and optional customer
// information become 37, 52 or 67 bars with four Reed-Solomon parity symbols
// over GF(64). A bar is one of the characters "0" to "3" (full, ascender,
// descender, tracker); "3" is the filler bar.

#define ANZ_EXPORT extern "C" __attribute__((visibility("default")))

// numeric: customer information by table N (digits) when not 0, else by table
// C. On success bars receives the bars without a NUL and *length their number;
// on failure neither is written. The result indexes bcmsg.
ANZ_EXPORT int BuildBarcode(const char* formatControlCode, const char* sortingCode, const char* customerInformation,
                            int numeric, char* bars, int* length);

// Texts of the results of BuildBarcode, by result.
ANZ_EXPORT const char* const bcmsg[6];

enum BarcodeResult {
    BARCODE_OK = 0,
    BARCODE_INVALID_FORMAT_CONTROL = 1,
    BARCODE_INVALID_SORTING_CODE = 2,
    BARCODE_INVALID_CUSTOMER_INFORMATION = 3,
    BARCODE_UNABLE_TO_ENCODE = 4,
    BARCODE_INVALID_RANGE = 5,
};

namespace barcode {

// Positions count from 1; buffers hold at least 67 bars. Each returns a result.
int PutBars(char* buffer, int from, int to, const char* text);
int FillBars(char* buffer, int from, int to);
int EncodeBarsN(char* buffer, int from, int to, const char* text);
int EncodeBarsC(char* buffer, int from, int to, const char* text);
int AddParityBars(char* buffer, int totalBars);
// The four parity symbols (highest degree first) of count data symbols.
void ReedSolomonParity(int count, const int* symbols, int parity[4]);
// Product of two elements of GF(64) (x^6 + x + 1).
int GaloisMultiply(int a, int b);
// Coefficients of the generator polynomial, x^0 first.
const unsigned char* GeneratorPolynomial();
bool FindCharIndex(const char* text, char character, int& position);

}  // namespace barcode
