// Validation of a point-of-interest name with its location through libwendle,
// with the searcher's address filter on points of interest.

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using validatetest::Lib;
using validatetest::Wendle;

namespace {

// CLAYTON VIC 3168 (locality 1) and SPRINGVALE VIC 3171 (locality 2), with
// the points of interest "Sights" organised by state: TOWN HALL in
// SPRINGVALE, ART GALLERY once in CLAYTON and twice in SPRINGVALE.
arfset::Set PoiPlaces() {
    arfset::Set set;
    set.nameIndexes = true;
    arfset::Locality clayton = samplesets::Place("CLAYTON", "VIC", 3168);
    arfset::Group jones = samplesets::Street("JONES", "AVE");
    jones.points = {samplesets::House(1, 1)};
    clayton.groups = {jones};
    arfset::Locality springvale = samplesets::Place("SPRINGVALE", "VIC", 3171);
    arfset::Group main = samplesets::Street("MAIN", "ST");
    main.points = {samplesets::House(2, 3)};
    springvale.groups = {main};
    // The order matters: the records below name their locality by its place in this list, counted
    // from 1. With the two swapped, TOWN HALL (locality 2) would lie in CLAYTON and the SPRINGVALE
    // cases would fail.
    set.localities = {clayton, springvale};
    arfset::PoiSet sights;
    sights.name = "Sights";
    sights.metaData = {"ByStateCount=1"};
    // The two SPRINGVALE galleries differ only in their coordinates, so name and locality together
    // cannot choose between them; the "S" case rests on this.
    sights.records = {{"TOWN HALL", 2, "-37.950000", "145.150000", 0, {}},
                      {"ART GALLERY", 1, "-37.920000", "145.120000", 0, {}},
                      {"ART GALLERY", 2, "-37.951000", "145.151000", 0, {}},
                      {"ART GALLERY", 2, "-37.952000", "145.152000", 0, {}}};
    set.poiSets = {sights};
    return set;
}

// Returns the answer split at its tabs. A caller that passes code gets the return value to judge
// itself; without it, anything but 0 is reported as a failure along with the input and the
// library's error text.
std::vector<std::string> Validate(int id, const std::string& input, int size = 4096, int* code = nullptr) {
    // The string keeps a terminator of its own after these size characters, so reading it as a C
    // string ends even if the call fills them all.
    std::string out(static_cast<size_t>(size), '\0');
    char error[256] = "";
    const int rc = Lib().pafValidateFullAddressId(id, input.c_str(), out.data(), size, 0, error);
    if (code)
        *code = rc;
    else
        EXPECT_EQ(0, rc) << input << " " << error;
    // Going through c_str() drops the unused zeros of the buffer, which would otherwise hang on
    // the last field.
    return SplitNoTrim(std::string(out.c_str()), '\t');
}

}  // namespace

TEST(PointsOfInterestThroughWendle, NameAndLocationGiveTheRecordAndItsFlags) {
    Wendle w;
    const int id = w.Open("AU." + anztest::WrittenSet("validate_poi", PoiPlaces));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "AddressFilter", "PointsOfInterest"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PointsOfInterest", "Sights"));
    // Zero-based positions in the split answer, so empty fields must survive the split for these
    // to hold.
    enum { State = 0, Postcode = 1, Locality = 2, Street = 3, Error = 33, Amended = 34, Explained = 38 };
    struct Case {
        const char* input;
        const char* error;
        const char* amended;
        const char* explained;
        const char* locality;
        const char* postcode;
    };
    // Found rows carry "z", preceded by a letter for each amendment: SPRINGVALLE, one L too many,
    // gives "bz", and a missing postcode "fz".
    const Case cases[] = {
        {"Town Hall\tSPRINGVALE VIC 3171", "0", "z", "matched to point of interest", "SPRINGVALE", "3171"},
        {"\"TOWN HALL\"\tSPRINGVALLE VIC 3171", "4", "bz", "matched to point of interest; amended Locality spelling",
         "SPRINGVALE", "3171"},
        {"TOWN HALL,SPRINGVALE VIC 3171.", "0", "z", "matched to point of interest", "SPRINGVALE", "3171"},
        {"TOWN HALL\n3171 SPRINGVALE VIC", "0", "z", "matched to point of interest", "SPRINGVALE", "3171"},
        {"TOWN HALL,SPRINGVALE VIC", "4", "fz", "matched to point of interest; amended missing Postcode",
         "SPRINGVALE", "3171"},
        // Five digits are no postcode: they stay with the locality's words.
        {"TOWN HALL,SPRINGVALE VIC 31710", "C", "", "point of interest not found", "", ""},
        {"ART GALLERY\tSPRINGVALE VIC 3171", "S", "", "matches to more than one address", "", ""},
        {"NOWHERE AT ALL", "A", "", "insufficient locality info", "", ""},
        {"NOWHERE AT ALL\tSPRINGVALE VIC 3171", "C", "", "point of interest not found", "", ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> f = Validate(id, c.input);
        // Stops before the indexing below, which would read past the end of a shorter answer.
        ASSERT_GE(f.size(), 42u) << c.input;
        EXPECT_EQ(c.error, f[Error]) << c.input;
        EXPECT_EQ(c.amended, f[Amended]) << c.input;
        EXPECT_EQ(c.explained, f[Explained]) << c.input;
        EXPECT_EQ(c.locality, f[Locality]) << c.input;
        EXPECT_EQ(c.postcode, f[Postcode]) << c.input;
        // Only the found rows have a name to check; it comes back in capitals and quoted, however
        // it was typed.
        if (c.error[0] == '0' || c.error[0] == '4') {
            EXPECT_EQ("\"TOWN HALL\"", f[Street]) << c.input;
            EXPECT_EQ("VIC", f[State]) << c.input;
        }
    }
    // An answer that does not fit is cut.
    int code = 0;
    // Passing code keeps the helper from expecting 0 here.
    Validate(id, "TOWN HALL\tSPRINGVALE VIC 3171", 20, &code);
    EXPECT_EQ(601, code);
    // Without points of interest in the options nothing is found.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PointsOfInterest", ""));
    EXPECT_EQ("C", Validate(id, "TOWN HALL\tSPRINGVALE VIC 3171")[Error]);
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}
