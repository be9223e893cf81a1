// Fix last line and partial address through libwendle loaded by name, on an
// Australian set built by ambrec and on a New Zealand set, one id per thread.

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "plugins/anz/plugin/AnzErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using validatetest::Lib;
using validatetest::Wendle;

namespace {

// The answer of one in-place call, or "<code>".
template <typename Call>
std::string InPlace(const std::string& input, Call call, int size = 1024) {
    std::string buffer(static_cast<size_t>(size), '\0');
    std::memcpy(buffer.data(), input.c_str(), std::min(input.size() + 1, buffer.size()));
    const int rc = call(buffer.data(), size);
    return rc ? "<" + std::to_string(rc) + ">" : std::string(buffer.c_str());
}

std::string FixLastLine(int id, const std::string& input, int size = 1024) {
    return InPlace(input, [&](char* b, int n) { return Lib().pafFixLastLineId(id, b, n); }, size);
}

std::string Partial(int id, const std::string& input) {
    static auto* partial = validatetest::WendleExport<PafValidatePartialAddressIdProc>("pafValidatePartialAddressId");
    if (!partial)
        return "<no export>";
    return InPlace(input, [&](char* b, int n) { return partial(id, b, n); });
}

std::string AustralianName() {
    return "AU." + validatetest::NamedPlacesSet().arf;
}

}  // namespace

TEST(LastLineThroughWendle, FixesStatePostcodeAndLocality) {
    Wendle w;
    const int id = w.Open(AustralianName());
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        // Another state: the locality's own state, postcode and name.
        {"NSW\t3171\tSPRINGVALE", "VIC\t3171\tSPRINGVALE"},
        // Misspelt by one letter, with its postcode.
        {"VIC\t3171\tSPRNGVALE", "VIC\t3171\tSPRINGVALE"},
        // No postcode: taken from the locality.
        {"VIC\t\tSPRINGVALE", "VIC\t3171\tSPRINGVALE"},
        // Two equally good localities (NSW 2046 and VIC 3067), no street: none.
        {"\t\tABBOTSFORD", "\t\t"},
        // A street that only one of them has decides.
        {"\t\tNORTH SYDNEY\tBERRY\tST", "NSW\t2060\tNORTH SYDNEY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FixLastLine(id, c.input)) << c.input;
    // An answer longer than the caller's buffer.
    EXPECT_EQ("<6406>", FixLastLine(id, "\t3171\tSPRINGVALE", 17));  // the library's "too small"
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(LastLineThroughWendle, PartialAddressCodesAndLetters) {
    Wendle w;
    const int id = w.Open(AustralianName());
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"VIC\t3171\tSPRNGVALE", "0\tb"},              // a misspelt locality
        {"VIC\t3171\tSPRINGVALE\tMAIN", "0\th"},       // no street type
        {"VIC\t3171\tSPRINGVALE\tMIAN\tST", "0\td"},   // a street misspelt by one letter
        {"VIC\t3171\tSPRINGVALE\tBORDERLINE\tRD", "0\tl"},  // only in a border locality
        {"\t3171\tNORTH SYDNEY", "5\t"},               // one locality's postcode, another's name
        {"\t3171", "0\t"},                             // a postcode alone
        {"\t9998", "10\t"},                            // an unknown postcode
        {"NSW\t3171\tSPRINGVALE", "2\t"},              // another state
        {"VIC\t3171\tSPRINGVALE\tNOWHERE\tST", "0\tc"},  // a street that the locality lacks
        {"\t\tZZYZXQ", "10\t"},                        // nothing found
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Partial(id, c.input)) << c.input;
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(LastLineThroughWendle, PartialAddressNeedsTheLocalityNameIndex) {
    Wendle w;
    // A copy of the set without Locality.tin.
    const std::string dir = anztest::ProcessFolder("no_locality_tin");
    for (const auto& entry : std::filesystem::directory_iterator(validatetest::NamedPlacesSet().arf))
        if (entry.is_regular_file() && entry.path().filename() != "Locality.tin")
            std::filesystem::copy_file(entry.path(), std::filesystem::path(dir) / entry.path().filename());
    const int id = w.Open("AU." + dir);
    EXPECT_EQ("<683>", Partial(id, "VIC\t3171\tSPRINGVALE"));
    EXPECT_EQ("0\t", Partial(id, "\t3171"));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(LastLineThroughWendle, NewZealandBuild) {
    Wendle w;
    const int id = w.Open("NZ." + anztest::WrittenSet("newzealand", samplesets::NewZealand));
    // A suburb with its town and postcode; the town of a misspelt town.
    EXPECT_EQ("AUCKLAND\t1011\tPONSONBY", FixLastLine(id, "AUCKLAND\t1011\tPONSONBY"));
    EXPECT_EQ("0\t", Partial(id, "\t1011"));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(LastLineThroughWendle, EightThreadsOnOneDatabase) {
    Wendle w;
    const std::string name = AustralianName();
    std::atomic<int> failures{0};
    failures += validatetest::OnEightIds(name, [&](int id, int t) {
        for (int i = 0; i < 20; ++i) {
            if (FixLastLine(id, (i + t) % 2 ? "NSW\t3171\tSPRINGVALE" : "VIC\t3171\tSPRNGVALE") !=
                "VIC\t3171\tSPRINGVALE")
                ++failures;
            if (Partial(id, "VIC\t3171\tSPRINGVALE\tMIAN\tST") != "0\td")
                ++failures;
        }
    });
    EXPECT_EQ(0, failures.load());
}
