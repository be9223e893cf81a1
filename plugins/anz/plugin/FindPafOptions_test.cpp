#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPafOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

GeocodeDef Request(const char* gif, const char* field, int count) {
    GeocodeDef d;
    std::strcpy(d.acGif, gif);
    d.sField = field;
    d.iFieldCount = count;
    return d;
}

std::vector<int> Table(const char* text) {
    std::vector<int> table(30, -1);
    const char* p = text;
    ReadAllowDiffLengths(p, table.data(), 30);
    return table;
}

}  // namespace

TEST(FindPafOptions, AllowedDifferencesByWordLength) {
    std::vector<int> expected = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    expected.resize(30, 4);
    EXPECT_EQ(expected, Table(nullptr));
    EXPECT_EQ(expected, Table(""));
    std::vector<int> two(30, 1);
    two[0] = two[1] = 0;
    EXPECT_EQ(two, Table("2"));
    EXPECT_EQ(std::vector<int>(30, 0), Table("x"));
    const char* text = "3,6Z";
    std::vector<int> table(30);
    ReadAllowDiffLengths(text, table.data(), 30);
    EXPECT_STREQ("", text);  // after the 'Z'
    EXPECT_EQ(1, table[3]);
    EXPECT_EQ(2, table[6]);
    EXPECT_EQ(2, table[29]);
}

TEST(FindPafOptions, AmasModeAndDefaults) {
    FindPafOptions o;
    EXPECT_EQ('\t', o.cDelimiter);
    EXPECT_EQ(200, o.iMaxAddressesReturned);
    EXPECT_EQ(1, o.aiAllowedDifferences[29]);
    o.bSearchPostcodes = true;
    o.AmasCompliant(true);
    EXPECT_TRUE(o.AmasCompliant());
    EXPECT_FALSE(o.LooseMatching());
    EXPECT_FALSE(o.bSearchPostcodes);
    EXPECT_FALSE(o.bResolveGroupAmbiguity);
    o.AmasCompliant(false);
    EXPECT_TRUE(o.LooseMatching());
    EXPECT_TRUE(o.bSearchBorderLocalities);
    EXPECT_FALSE(o.bResolveGroupAmbiguity);  // not restored
    FindPafOptions copy;
    copy = o;
    EXPECT_FALSE(copy.bResolveGroupAmbiguity);
}

TEST(FindPafOptions, GeocodeListingsAndFilter) {
    FindPafOptions o;
    o.vGeographicalCodes = {Request("G", "A+B", 2), Request("H", "Latitude+Longitude+Reliability", 3), Request("G", "C", 1)};
    EXPECT_EQ("G.A+B,H.Latitude+Longitude+Reliability,G.C", o.GetGeographicalCodes());
    EXPECT_EQ("A,B,Latitude,Longitude,Reliability,C", o.GetGeographicalCodes2());
    EXPECT_EQ("G.A,G.B,H.Latitude,H.Longitude,H.Reliability,G.C", o.GetGeographicalCodes3());
    o.sGeographicalCodesFilter = "g.c=7";
    EXPECT_EQ(5, o.GifFilterIndex());
    EXPECT_EQ(2, o.GifFilterIndex2());
    EXPECT_EQ("7", o.GifFilterValue());
    o.sGeographicalCodesFilter = "Latitude+Longitude+Reliability=x=y";
    EXPECT_EQ(2, o.GifFilterIndex());
    EXPECT_EQ("x=y", o.GifFilterValue());
    o.sGeographicalCodesFilter = "G.C";
    EXPECT_EQ(-1, o.GifFilterIndex());
    EXPECT_EQ("", o.GifFilterValue());
}

TEST(FindPafOptions, ResultPriorities) {
    std::vector<GeocodeBuffer> buffers(2);
    buffers[0].def = Request("Sa", "Latitude+Longitude", 2);
    buffers[1].def = Request("Other", "Field", 1);
    std::vector<FindPafOptions::ResultPriority> p;
    std::string error;
    ASSERT_EQ(0, SetResultPriorities("PointsOfInterest;Latitude+Longitude=-36.85,174.76;Field=1;Other.Field=2", buffers,
                                     p, error));
    ASSERT_EQ(4u, p.size());
    EXPECT_TRUE(p[0].poi);
    EXPECT_TRUE(p[1].latLong);
    EXPECT_EQ(1, p[1].fieldNumber);
    EXPECT_EQ("-36.85,174.76", p[1].value);
    EXPECT_EQ(3, p[2].fieldNumber);
    EXPECT_EQ(3, p[3].fieldNumber);

    struct Failure {
        const char* text;
        const char* error;
    };
    const Failure failures[] = {
        {"Latitude+Longitude=0,174.76", "Invalid lat/long values in ResultPriority: 0,174.76"},
        {"Latitude+Longitude=-36.85", "Invalid lat/long values in ResultPriority: -36.85"},
        {"Field", "Missing equals sign in ResultPriority: Field"},
        {"Sa.Field=1", "Cannot find GIF field in ResultPriority: Sa.Field"},
    };
    for (const Failure& f : failures) {
        EXPECT_EQ(ERR_PAF_INVALID_RESULT_PRIORITY, SetResultPriorities(f.text, buffers, p, error)) << f.text;
        EXPECT_EQ(f.error, error);
    }
}
