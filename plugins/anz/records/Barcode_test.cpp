#include "plugins/anz/records/Barcode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// GF(64) over x^6 + x + 1, multiplied bit by bit (independent of the tables).
int Multiply(int a, int b) {
    int product = 0;
    for (int i = 0; i < 6; ++i)
        if (b & (1 << i))
            product ^= a << i;
    for (int bit = 11; bit >= 6; --bit)
        if (product & (1 << bit))
            product ^= 0x43 << (bit - 6);
    return product;
}

int Power(int exponent) {
    int v = 1;
    for (int i = 0; i < exponent; ++i)
        v = Multiply(v, 2);
    return v;
}

// The value of the polynomial with these coefficients (highest degree first) at x.
int Evaluate(const std::vector<int>& coefficients, int x) {
    int v = 0;
    for (int c : coefficients)
        v = Multiply(v, x) ^ c;
    return v;
}

std::vector<int> Symbols(const std::string& bars) {
    std::vector<int> out;
    for (size_t i = 2; i + 3 <= bars.size() - 2; i += 3)
        out.push_back((bars[i] - '0') * 16 + (bars[i + 1] - '0') * 4 + (bars[i + 2] - '0'));
    return out;
}

std::string Build(const char* fcc, const char* sorting, const char* customer = "", int numeric = 0, int* rc = nullptr) {
    char bars[80];
    int length = -1;
    const int r = BuildBarcode(fcc, sorting, customer, numeric, bars, &length);
    if (rc)
        *rc = r;
    return r == 0 ? std::string(bars, static_cast<size_t>(length)) : std::string();
}

std::string TableN(const std::string& digits) {
    const char* const n[10] = {"00", "01", "02", "10", "11", "12", "20", "21", "22", "30"};
    std::string out;
    for (char c : digits)
        out += n[c - '0'];
    return out;
}

}  // namespace

// The generator polynomial is (x - a)(x - a^2)(x - a^3)(x - a^4) with a = x,
// and the tables multiply as the field does.
TEST(Barcode, GaloisFieldAndGenerator) {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            ASSERT_EQ(Multiply(a, b), barcode::GaloisMultiply(a, b)) << a << " " << b;
    std::vector<int> g = {1};
    for (int i = 1; i <= 4; ++i) {
        std::vector<int> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k] ^= g[k];
            next[k + 1] ^= Multiply(g[k], Power(i));
        }
        g = next;
    }
    EXPECT_EQ((std::vector<int>{1, 30, 29, 17, 48}), g);
    const unsigned char* generator = barcode::GeneratorPolynomial();
    EXPECT_EQ((std::vector<int>{48, 17, 29, 30, 1}), std::vector<int>(generator, generator + 5));
}

TEST(Barcode, EncodingTables) {
    // Table N: each digit as two bars.
    char buffer[67];
    EXPECT_EQ(0, barcode::EncodeBarsN(buffer, 1, 20, "0123456789"));
    EXPECT_EQ("00010210111220212230", std::string(buffer, 20));
    // Table C: sample entries, and every character a distinct group of three bars.
    struct Entry {
        const char* text;
        const char* bars;
    };
    const Entry entries[] = {{"A", "000"}, {"M", "110"}, {"Z", "221"}, {"0", "222"}, {"1", "300"}, {"9", "322"},
                             {"a", "023"}, {"z", "333"}, {" ", "003"}, {"#", "013"}};
    for (const Entry& e : entries) {
        EXPECT_EQ(0, barcode::EncodeBarsC(buffer, 1, 3, e.text));
        EXPECT_EQ(e.bars, std::string(buffer, 3)) << e.text;
    }
    std::set<std::string> groups;
    const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz #";
    for (char c : all) {
        const char text[2] = {c, 0};
        ASSERT_EQ(0, barcode::EncodeBarsC(buffer, 1, 3, text));
        groups.insert(std::string(buffer, 3));
    }
    EXPECT_EQ(64u, groups.size());
    EXPECT_EQ(4, barcode::EncodeBarsC(buffer, 1, 3, "!"));
    EXPECT_EQ(5, barcode::EncodeBarsN(buffer, 0, 4, "1"));
    EXPECT_EQ(5, barcode::FillBars(buffer, 4, 3));
}

// Whole barcodes: start, format control code, sorting code, customer
// information, parity that makes the codeword vanish at a to a^4, stop.
TEST(Barcode, Layouts) {
    struct Case {
        const char* fcc;
        const char* sorting;
        const char* customer;
        int numeric;
        size_t length;
        std::string information;  // bars 23 on, before the parity
    };
    const Case cases[] = {
        {"11", "12345678", "IGNORED", 0, 37, "3"},
        {"11X", "12345678", "", 0, 37, "3"},
        {"87", "39987520", "", 1, 37, "3"},
        {"59", "56439111", "ABCDEF", 0, 52, "000001002010011" "3"},
        {"59", "56439111", "1234", 1, 52, TableN("1234") + "33333333"},
        {"62", "56439111", "123456789012345", 1, 67, TableN("123456789012345") + "3"},
        {"62", "56439111", "1234567890123456", 1, 67, TableN("123456789012345") + "3"},
        {"44", "56439111", "aA", 0, 67, "023000" + std::string(25, '3')},
        {"92", "123456789", "", 0, 37, "3"},
    };
    for (const Case& c : cases) {
        const std::string bars = Build(c.fcc, c.sorting, c.customer, c.numeric);
        ASSERT_EQ(c.length, bars.size()) << c.fcc;
        const std::string fcc(c.fcc, 2), sorting(c.sorting, 8);
        EXPECT_EQ("13" + TableN(fcc) + TableN(sorting) + c.information, bars.substr(0, 22 + c.information.size()))
            << c.fcc << " " << c.customer;
        EXPECT_EQ("13", bars.substr(bars.size() - 2));
        const std::vector<int> codeword = Symbols(bars);
        ASSERT_EQ((c.length - 4) / 3, codeword.size());
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(0, Evaluate(codeword, Power(i))) << c.fcc << " root " << i;
    }
    // The parity of a known message, worked by hand from the generator:
    // one data symbol 1 gives the remainder of x^4 by g(x): 30, 29, 17, 48.
    int parity[4];
    const int one[1] = {1};
    barcode::ReedSolomonParity(1, one, parity);
    EXPECT_EQ((std::vector<int>{30, 29, 17, 48}), std::vector<int>(parity, parity + 4));
}

TEST(Barcode, Failures) {
    struct Case {
        const char* fcc;
        const char* sorting;
        const char* customer;
        int numeric;
        int result;
    };
    const Case cases[] = {
        {"1", "12345678", "", 0, 1},      {"00", "12345678", "", 0, 1}, {"", "12345678", "", 0, 1},
        {"11", "1234567A", "", 0, 2},     {"11", "A2345678", "", 0, 2}, {"11", "1234567", "", 0, 2},
        {"59", "12345678", "AB!", 0, 3},  {"59", "12345678", "12A", 1, 3},
    };
    for (const Case& c : cases) {
        char bars[80];
        std::memset(bars, 'x', sizeof(bars));
        int length = -7;
        EXPECT_EQ(c.result, BuildBarcode(c.fcc, c.sorting, c.customer, c.numeric, bars, &length)) << c.fcc << c.sorting;
        EXPECT_EQ(-7, length);
        EXPECT_EQ(std::string(80, 'x'), std::string(bars, 80));
    }
    EXPECT_EQ(2, BuildBarcode("11", nullptr, "", 0, nullptr, nullptr));
    EXPECT_EQ(1, BuildBarcode(nullptr, "12345678", "", 0, nullptr, nullptr));
    EXPECT_STREQ("Barcode successfully encoded", bcmsg[0]);
    EXPECT_STREQ("Invalid Format Control field", bcmsg[1]);
    EXPECT_STREQ("Invalid Sorting Code field", bcmsg[2]);
    EXPECT_STREQ("Invalid customer information field", bcmsg[3]);
    EXPECT_STREQ("Unable to encode data", bcmsg[4]);
    EXPECT_STREQ("Invalid barcode range", bcmsg[5]);
}

// Sixteen threads whose first calls build the tables at the same moment.
TEST(Barcode, FirstCallsFromManyThreads) {
    std::vector<std::string> results(16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&results, t] { results[t] = Build("62", "56439111", "ABCDEFGHIJ", 0); });
    for (std::thread& t : threads)
        t.join();
    const std::string single = Build("62", "56439111", "ABCDEFGHIJ", 0);
    ASSERT_EQ(67u, single.size());
    for (const std::string& r : results)
        EXPECT_EQ(single, r);
}
