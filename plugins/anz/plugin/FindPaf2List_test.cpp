// The address-list engine over the small Australian set, through the
// searcher's list calls: each kind of request, its edge cases and the
// geocode filter.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kNames = SplitNoTrim(std::string(sAddressFieldNames), ';');

// A delimited request of named fields.
std::string Request(const std::map<std::string, std::string>& fields, char delimiter = '\t') {
    std::vector<std::string> values(42);
    for (const auto& [name, value] : fields)
        for (size_t i = 0; i < kNames.size(); ++i)
            if (kNames[i] == name)
                values[i] = value;
    return Join(values, delimiter);
}

struct Lists {
    TestScratch scratch;
    PafDb db;
    FindPaf2* searcher = nullptr;

    explicit Lists(const std::string& dir = anztest::WrittenSet("australian", samplesets::Australian)) {
        setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", "").c_str(), 1);
        EXPECT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
        searcher = new FindPaf2(db);
    }
    ~Lists() { delete searcher; }

    // The results up to the end record: each as "field=value" pairs of the
    // chosen fields (all non-empty ones when none are chosen).
    std::vector<std::string> List(const std::string& request, const std::vector<std::string>& shown = {},
                                  size_t most = 50) {
        std::vector<std::string> lines;
        char out[4096];
        int rc = searcher->GetAddress(request.c_str(), out, sizeof(out));
        for (size_t n = 0; rc == 0 && n < most; ++n) {
            if (out[0] == '\t' && std::string(out).find_first_not_of('\t') == std::string::npos)
                return lines;
            lines.push_back(Show(out, shown));
            rc = searcher->GetNextAddress(out, sizeof(out));
        }
        lines.push_back("rc=" + std::to_string(rc));
        return lines;
    }
    static std::string Show(const std::string& record, const std::vector<std::string>& shown) {
        const std::vector<std::string> f = SplitNoTrim(record, '\t');
        std::string text;
        for (size_t i = 0; i < f.size() && i < kNames.size(); ++i) {
            const bool wanted = shown.empty() ? !f[i].empty()
                                              : std::find(shown.begin(), shown.end(), kNames[i]) != shown.end();
            if (wanted && !f[i].empty())
                text += (text.empty() ? "" : " ") + kNames[i] + "=" + f[i];
        }
        return text;
    }
};

const std::vector<std::string> kPlace = {"State", "Postcode", "LocalityName", "Synonym"};
const std::vector<std::string> kStreet = {"StreetName", "StreetType", "StreetSuffix", "PostalType",
                                          "AlternateStreetName", "AlternateStreetType", "FinalAddressFlag"};
const std::vector<std::string> kHouse = {"StreetNumber1", "StreetNumber2", "FlatType", "FlatNumber", "PostalNumber",
                                         "FinalAddressFlag", "ErrorFlag"};

}  // namespace

TEST(FindPaf2List, KindsOfRequest) {
    struct Case {
        std::map<std::string, std::string> request;
        int kind;
    };
    const Case cases[] = {
        {{}, FindPaf2List::KindAllLocalities},
        {{{"Postcode", "2000"}, {"StreetName", "SMITH"}}, FindPaf2List::KindPostcode},
        {{{"Postcode", "2000"}, {"StreetName", "*"}}, FindPaf2List::KindStreetsOfPostcode},
        {{{"LocalityName", "SUN"}}, FindPaf2List::KindLocalityName},
        {{{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}}, FindPaf2List::KindGroupsOfLocality},
        {{{"Postcode", "2000"}, {"State", "NSW"}, {"StreetName", "SMITH"}}, FindPaf2List::KindHousesOfStreet},
        {{{"Postcode", "2000"}, {"State", "NSW"}, {"PostalType", "PO BOX"}, {"PostalNumber", "2"}},
         FindPaf2List::KindPointsOfHouse},
        {{{"Postcode", "2000"}, {"State", "NSW"}, {"StreetName", "SMITH"}, {"StreetNumber1", "12"}},
         FindPaf2List::KindPointsOfHouse},
        {{{"Postcode", "2000"}, {"State", "NSW"}, {"StreetName", "SMITH"}, {"LotNumber", "4"}},
         FindPaf2List::KindPointsOfHouse},
        {{{"Postcode", "2000"}, {"State", "NSW"}, {"StreetName", "SMITH"}, {"StreetNumber1", "12"}, {"FlatNumber", "1"}},
         FindPaf2List::KindPointsWithDetail},
        {{{"Postcode", "2000"}, {"State", "NSW"}, {"StreetName", "SMITH"}, {"StreetNumber1", "12"},
          {"StreetNumberSuffix1", "A"}},
         FindPaf2List::KindPointsWithDetail},
        {{{"StreetName", "SMI*"}}, FindPaf2List::KindStreetPrefix},
        {{{"StreetName", "SMITH"}, {"LocalityName", "SUNNYVALE"}}, FindPaf2List::KindStreetName},
        {{{"Dpid", "30000012"}}, FindPaf2List::KindAddressId},
        {{{"State", "NSW"}}, FindPaf2List::KindState},
    };
    FindPafOptions options;
    PafRec parsed;
    CodeRecs codes;
    codes.LoadWithDefault();
    for (const Case& c : cases) {
        ASSERT_EQ(0, parsed.ReadDelimited(Request(c.request).c_str(), '\t', 0, codes));
        EXPECT_EQ(c.kind, FindPaf2List::Classify(parsed, options, false)) << Request(c.request);
    }
    ASSERT_EQ(0, parsed.ReadDelimited((Request({}) + "\tA1").c_str(), '\t', 0, codes));
    EXPECT_EQ(FindPaf2List::KindGeocode, FindPaf2List::Classify(parsed, options, false));
    ASSERT_EQ(0, parsed.ReadDelimited(Request({{"State", "AUCKLAND"}}).c_str(), '\t', 0, codes));
    EXPECT_EQ(FindPaf2List::KindGroupsOfLocality, FindPaf2List::Classify(parsed, options, true));  // a town alone
    options.bListAllPoints = true;
    ASSERT_EQ(0, parsed.ReadDelimited(Request({{"Postcode", "2000"}, {"State", "NSW"}, {"StreetName", "SMITH"}}).c_str(),
                                      '\t', 0, codes));
    EXPECT_EQ(FindPaf2List::KindAllPointsOfStreet, FindPaf2List::Classify(parsed, options, false));
}

TEST(FindPaf2List, LocalitiesStreetsAndHouses) {
    Lists l;
    using V = std::vector<std::string>;
    EXPECT_EQ((V{"State=ACT Postcode=2617 LocalityName=BELCONNEN", "State=NT Postcode=0800 LocalityName=EMPTYVILLE",
                 "State=NSW Postcode=2000 LocalityName=SUNNYVALE", "State=NSW Postcode=2017 LocalityName=WATERLOO",
                 "State=ACT Postcode=2611 LocalityName=WESTON"}),
              l.List(Request({}), kPlace));
    EXPECT_EQ((V{"State=NSW Postcode=2000 LocalityName=SUNNYVALE", "State=NSW Postcode=2017 LocalityName=WATERLOO"}),
              l.List(Request({{"State", "NSW"}}), kPlace));
    // In the order of the postcode file: the synonym, then the locality.
    EXPECT_EQ((V{"State=NSW Postcode=2000 LocalityName=SUNNYVALE Synonym=NORTH BEACH", "State=NSW Postcode=2000 LocalityName=SUNNYVALE"}),
              l.List(Request({{"Postcode", "2000"}, {"StreetName", "SMITH"}}), kPlace));  // the street is not used
    EXPECT_EQ((V{"State=NSW Postcode=2000 LocalityName=SUNNYVALE"}), l.List(Request({{"LocalityName", "SUN"}}), kPlace));

    // The groups of a locality, an alternate name after its street.
    EXPECT_EQ((V{"StreetName=SMITH StreetType=ST", "StreetName=SMITH StreetType=ST AlternateStreetName=OLD SMITH AlternateStreetType=RD",
                 "StreetName=JONES StreetType=AVE FinalAddressFlag=F", "PostalType=PO BOX"}),
              l.List(Request({{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}}), kStreet));
    // Streets only; then postal only.
    ASSERT_EQ(0, l.searcher->PutProperties("AddressFilter", "Streets", nullptr, 0));
    EXPECT_EQ(3u, l.List(Request({{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}}), kStreet).size());
    ASSERT_EQ(0, l.searcher->PutProperties("AddressFilter", "Postal", nullptr, 0));
    EXPECT_EQ((V{}), l.List(Request({{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}}), kStreet));
    // A locality whose first deciding group is a street is no postal locality.
    EXPECT_EQ((V{}), l.List(Request({{"State", "NSW"}}), kPlace));
    ASSERT_EQ(0, l.searcher->PutProperties("AddressFilter", "", nullptr, 0));

    // A locality with a delivery identifier comes before its groups; a street with one before its houses.
    EXPECT_EQ((V{"LocalityName=BELCONNEN FinalAddressFlag=F", "LocalityName=BELCONNEN StreetName=BENJAMIN"}),
              l.List(Request({{"Postcode", "2617"}, {"LocalityName", "BELCONNEN"}, {"State", "ACT"}}), {"LocalityName", "StreetName", "FinalAddressFlag"}));
    // One line per house, units reduced to their house; the identifier's street first.
    EXPECT_EQ((V{"FinalAddressFlag=F", "StreetNumber1=1 FinalAddressFlag=F", "StreetNumber1=3 FinalAddressFlag=F",
                 "StreetNumber1=5"}),
              l.List(Request({{"Postcode", "2617"}, {"LocalityName", "BELCONNEN"}, {"State", "ACT"}, {"StreetName", "BENJAMIN"}, {"StreetType", "WAY"}}), kHouse));
    // Every point with ListAllPoints.
    ASSERT_EQ(0, l.searcher->PutProperties("ListAllPoints", "True", nullptr, 0));
    EXPECT_EQ(5u, l.List(Request({{"Postcode", "2617"}, {"LocalityName", "BELCONNEN"}, {"State", "ACT"}, {"StreetName", "BENJAMIN"}, {"StreetType", "WAY"}}), kHouse).size());
    ASSERT_EQ(0, l.searcher->PutProperties("ListAllPoints", "False", nullptr, 0));
    // The units of a house; a flat of it; a flat it lacks falls back to its first point.
    EXPECT_EQ((V{"StreetNumber1=5 FlatType=U FlatNumber=1 FinalAddressFlag=F", "StreetNumber1=5 FlatType=U FlatNumber=2 FinalAddressFlag=F"}),
              l.List(Request({{"Postcode", "2617"}, {"LocalityName", "BELCONNEN"}, {"State", "ACT"}, {"StreetName", "BENJAMIN"}, {"StreetType", "WAY"},
                              {"StreetNumber1", "5"}}), kHouse));
    EXPECT_EQ((V{"StreetNumber1=5 FlatType=U FlatNumber=2 FinalAddressFlag=F"}),
              l.List(Request({{"Postcode", "2617"}, {"LocalityName", "BELCONNEN"}, {"State", "ACT"}, {"StreetName", "BENJAMIN"}, {"StreetType", "WAY"},
                              {"StreetNumber1", "5"}, {"FlatNumber", "2"}}), kHouse));
    EXPECT_EQ((V{"StreetNumber1=5 FlatType=U FlatNumber=1 FinalAddressFlag=F"}),
              l.List(Request({{"Postcode", "2617"}, {"LocalityName", "BELCONNEN"}, {"State", "ACT"}, {"StreetName", "BENJAMIN"}, {"StreetType", "WAY"},
                              {"StreetNumber1", "5"}, {"FlatNumber", "9"}}), kHouse));
    // A postal delivery number.
    EXPECT_EQ((V{"PostalNumber=2 FinalAddressFlag=F"}),
              l.List(Request({{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}, {"PostalType", "PO BOX"},
                              {"PostalNumber", "2"}}),
                     kHouse));
    // A locality or street needs its postcode, unless it has none.
    EXPECT_EQ((V{}), l.List(Request({{"LocalityName", "BELCONNEN"}, {"State", "ACT"}})));
    // A percent score stays on every entry with a locality.
    std::map<std::string, std::string> scored = {{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}, {"ErrorFlag", "87%"}};
    for (const std::string& line : l.List(Request(scored), {"ErrorFlag"}))
        EXPECT_EQ("ErrorFlag=87%", line);
    // An alternate name that the street lacks gives none; its own is kept.
    std::map<std::string, std::string> street = {{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}, {"StreetName", "SMITH"},
                                                 {"StreetType", "ST"}, {"StreetNumber1", "10"}};
    street["AlternateStreetName"] = "NOPE";
    EXPECT_EQ((V{"StreetName=SMITH"}), l.List(Request(street), {"StreetName", "AlternateStreetName"}));
    street["AlternateStreetName"] = "OLD SMITH";
    street["AlternateStreetType"] = "RD";
    EXPECT_EQ((V{"StreetName=SMITH AlternateStreetName=OLD SMITH"}), l.List(Request(street), {"StreetName", "AlternateStreetName"}));
    // Nothing that matches: the end at once, code 0.
    EXPECT_EQ((V{}), l.List(Request({{"Postcode", "2000"}, {"LocalityName", "NOWHERE"}, {"State", "NSW"}})));
    EXPECT_EQ((V{}), l.List(Request({{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"},
                                     {"StreetName", "SMITH"}, {"StreetType", "ST"}, {"StreetNumber1", "99"}})));
    EXPECT_EQ((V{}), l.List(Request({{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"},
                                     {"StreetName", "SMITH"}, {"StreetType", "RD"}})));
}

// One house of two units in a locality of one street.
arfset::Set OneHouse() {
    arfset::Set set;
    arfset::Locality solo = samplesets::Place("SOLO", "VIC", 3000);
    arfset::Group street = samplesets::Street("SOLO", "ST");
    street.points = {samplesets::Unit(1, 8, "1"), samplesets::Unit(2, 8, "2")};
    solo.groups = {street};
    set.localities = {solo};
    return set;
}

TEST(FindPaf2List, DeeperWhenOnlyOne) {
    Lists l(anztest::WrittenSet("onehouse", OneHouse));
    using V = std::vector<std::string>;
    const std::map<std::string, std::string> locality = {{"Postcode", "3000"}, {"LocalityName", "SOLO"}, {"State", "VIC"}};
    std::map<std::string, std::string> street = locality;
    street["StreetName"] = "SOLO";
    street["StreetType"] = "ST";
    const V units = {"StreetNumber1=8 FlatType=U FlatNumber=1 FinalAddressFlag=F",
                     "StreetNumber1=8 FlatType=U FlatNumber=2 FinalAddressFlag=F"};
    EXPECT_EQ(units, l.List(Request(street), kHouse));
    EXPECT_EQ(units, l.List(Request(locality), kHouse));  // the locality's one street, its one house
    ASSERT_EQ(0, l.searcher->PutProperties("ListDeeperIfOnly1Found", "False", nullptr, 0));
    EXPECT_EQ((V{"StreetNumber1=8"}), l.List(Request(street), kHouse));
    EXPECT_EQ((V{"StreetName=SOLO StreetType=ST"}), l.List(Request(locality), kStreet));
}

TEST(FindPaf2List, StreetsByName) {
    Lists l;
    using V = std::vector<std::string>;
    EXPECT_EQ((V{"StreetName=SMITH"}), l.List(Request({{"StreetName", "SMI*"}})));
    EXPECT_EQ((V{"StreetName=ALPHA", "StreetName=BENJAMIN", "StreetName=BETA", "StreetName=GAMMA", "StreetName=JONES",
                 "StreetName=KING", "StreetName=LANE", "StreetName=SMITH"}),
              l.List(Request({{"StreetName", "*"}})));
    const std::vector<std::string> shown = {"LocalityName", "StreetName", "StreetType"};
    EXPECT_EQ((V{"LocalityName=SUNNYVALE StreetName=SMITH StreetType=ST"}), l.List(Request({{"StreetName", "SMITH"}}), shown));
    EXPECT_EQ((V{"LocalityName=SUNNYVALE StreetName=SMITH StreetType=ST"}),
              l.List(Request({{"StreetName", "SMITH"}, {"StreetType", "str*"}, {"LocalityName", "SUN*"}}), shown));
    EXPECT_EQ((V{}), l.List(Request({{"StreetName", "SMITH"}, {"StreetType", "RD"}}), shown));
    EXPECT_EQ((V{}), l.List(Request({{"StreetName", "SMITH"}, {"LocalityName", "WAT*"}}), shown));
    EXPECT_EQ((V{"LocalityName=SUNNYVALE StreetName=SMITH StreetType=ST", "LocalityName=SUNNYVALE StreetName=JONES StreetType=AVE"}),
              l.List(Request({{"Postcode", "2000"}, {"StreetName", "*"}}), shown));
    EXPECT_EQ((V{"StreetNumber1=12"}), l.List(Request({{"Dpid", "30000012"}}), {"StreetNumber1"}));
}

TEST(FindPaf2List, GeocodeFilterAndEnd) {
    Lists l;
    const std::string& dir = anztest::WrittenSet("australian", samplesets::Australian);
    static bool written = false;
    if (!written) {
        anztest::WriteSetGifs(dir, "Census");
        written = true;
    }
    char error[256] = "";
    ASSERT_EQ(0, l.searcher->PutProperties("GeographicalCodes", "Census.SA1", error, sizeof(error))) << error;
    // The houses of SMITH ST whose census area is that of the street's second group
    // (its points all share the street's area): none, then all.
    ASSERT_EQ(0, l.searcher->PutProperties("GeographicalCodesFilter", "Census.SA1=S3-1", nullptr, 0));
    const std::map<std::string, std::string> smith = {{"Postcode", "2000"}, {"LocalityName", "SUNNYVALE"}, {"State", "NSW"}, {"StreetName", "SMITH"}, {"StreetType", "ST"}};
    EXPECT_EQ(std::vector<std::string>{}, l.List(Request(smith), {"StreetNumber1"}));
    ASSERT_EQ(0, l.searcher->PutProperties("GeographicalCodesFilter", "SA1=S3-0", nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"StreetNumber1=10", "StreetNumber1=12", "StreetNumber1=14"}),
              l.List(Request(smith), {"StreetNumber1"}));
    // In XML too; the end of the list is the empty text, and stays so.
    ASSERT_EQ(0, l.searcher->PutProperties("OutputType", "XML", nullptr, 0));
    char out[4096];
    ASSERT_EQ(0, l.searcher->GetAddress(Request(smith).c_str(), out, sizeof(out)));
    EXPECT_NE(std::string::npos, std::string(out).find("<StreetNumber1>10</StreetNumber1>"));
    EXPECT_NE(std::string::npos, std::string(out).find("<SA1>S3-0</SA1>"));
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(0, l.searcher->GetNextAddress(out, sizeof(out)));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, l.searcher->GetNextAddress(out, sizeof(out)));
        EXPECT_STREQ("", out);
    }
}
