// The service's faces over a real reference set: an Australian release
// generated and built by ambrec with one street of known places added, its
// geocode files, and the plug-in's grammars installed with the release's
// tables. One address through ArcGIS geocoding, NAMF validation, REST
// validation and a SOAP list, each answer checked against what the set holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"
#include "service/json/JsonValue.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::AttributeOf;
using selvanetest::Field;
using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::NamfBatch;
using selvanetest::NamfEnvelope;
using selvanetest::NamfRequest;
using selvanetest::Selvane;
using selvanetest::SoapRequest;
using selvanetest::XmlValue;
using selvanetest::XmlValues;

// WATTLE GROVE NSW 2173: KOOKABURRA ST 12 and 14, added to a generated release.
constexpr long kHouse12 = 80000001, kHouse14 = 80000002;

// The rows are tied by number: the street row 9000001 names locality 90001, and both house rows
// name street 9000001, so a changed number must be changed in each row that refers to it. The last
// numbers of the locality and street rows, 28990001 and 26990001, come back in the answers as
// fields 31 and 32, which Street() expects.
const anztest::BuiltSet& FacesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {validatetest::RawLocality(90001, "WATTLE GROVE", 2173, "NSW", 28990001)};
    extra["GROUP.DAT"] = {validatetest::RawGroup(9000001, 90001, "KOOKABURRA", "ST", "", "", 26990001)};
    extra["POINT.DAT"] = {validatetest::RawHouse(kHouse12, 9000001, 12),
                          validatetest::RawHouse(kHouse14, 9000001, 14)};
    return anztest::AmbrecAustralianSet(1000, 5, "service_faces", extra);
}

// A record of n fields joined by the delimiter, fields given by number (from 0).
std::string Record(size_t n, const std::vector<std::pair<size_t, std::string>>& fields, char delimiter) {
    // Fields not given stay empty but still take their place. Each number must be below n, since
    // the index is not checked, and a number given twice keeps its last value.
    std::vector<std::string> all(n);
    for (const auto& [i, value] : fields) all[i] = value;
    std::string record;
    // The delimiter goes before each field but the first, so n fields have n - 1 of them:
    // Record(3, {{1, "x"}}, '|') gives "|x|".
    for (size_t i = 0; i < n; ++i) record += (i ? std::string(1, delimiter) : "") + all[i];
    return record;
}

// What the set holds of KOOKABURRA ST in the 42-field address layout.
std::vector<std::pair<size_t, std::string>> Street() {
    // Holds only what the street's own row and its houses share. Callers append fields that
    // differ, such as 7 (address identifier), 8 (house number) and 39 (address line).
    return {{0, "NSW"}, {1, "2173"}, {2, "WATTLE GROVE"}, {3, "KOOKABURRA"},
            {4, "ST"},  {25, "F"},   {31, "28990001"},    {32, "26990001"}};
}

// The address set, its geocode files and the grammars are prepared once for the suite, while each
// test starts a server of its own on them.
class FacesTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        arf = anztest::ProcessFolder("service_faces_arf");
        // The geocode files are written into this copy, so the set that FacesSet() returns stays
        // as built.
        std::filesystem::copy(FacesSet().arf, arf, std::filesystem::copy_options::recursive);
        anztest::SetPositions positions = anztest::WriteSetGifs(arf, "LatLong");
        // Where the geocode files put house 12.
        PafDb db;
        char error[256] = "";
        ASSERT_EQ(db.Open(arf.c_str(), 1, error, sizeof error), 0) << error;
        // The positions are known by point, not by address identifier, so each point's record is
        // read to find the one that carries house 12. Points that cannot be read are passed over.
        for (const auto& [point, at] : positions.points) {
            PafRec rec;
            if (db.ReadPointRec(point, rec) == 0 &&
                rec.Point.Dpid == static_cast<unsigned long long>(kHouse12)) {
                // Kept as text in the form made by Coordinate, because the tests compare the
                // coordinates in the answers as strings.
                latitude = anztest::Coordinate(at.first);
                longitude = anztest::Coordinate(at.second);
            }
        }
        // Still empty means that no point carried house 12; the tests would then have no position
        // to compare with.
        ASSERT_FALSE(latitude.empty());
        // The grammars are named in the service's own configuration: the
        // environment that the installation sets is left as it was.
        const char* config = getenv("CORVANE_CONFIG_FILE");
        // Copied because a later setenv may invalidate the pointer from getenv. The pointer itself
        // is afterwards tested only for null, which tells an unset variable from an empty one.
        std::string saved = config ? config : "";
        grammars = anztest::InstallAnzGrammars(anztest::ProcessFolder("service_faces_grammars"), arf);
        if (config)
            setenv("CORVANE_CONFIG_FILE", saved.c_str(), 1);
        else
            unsetenv("CORVANE_CONFIG_FILE");
    }

    void SetUp() override {
        // GEN is the name under which the requests below ask for this set, be it in a path, a
        // parameter or a field.
        server.Config("PafDir=" + arf + "\nARF/GEN=" + arf + "\nStanRt/GrammarPath=" + grammars +
                      "\nStanRt/LogFile=" + scratch.Path("marrel.log") + "\n");
        // A fatal failure here keeps the test body from running against a server that is not
        // there; the port is read only after the start.
        ASSERT_TRUE(server.Start()) << server.Err();
        client.Connect(server.port);
    }

    // Static because the suite's set-up fills them before any test object exists.
    static std::string arf, grammars, latitude, longitude;
    // Must stay declared before the server, whose initializer uses its folder; in reverse order,
    // the server is also destroyed before the folder object.
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

std::string FacesTest::arf, FacesTest::grammars, FacesTest::latitude, FacesTest::longitude;

TEST_F(FacesTest, ArcGisFindsTheAddressAtItsPoint) {
    HttpReply r = client.Get(
        "/arcgis/rest/services/Locators/GEN/GeocodeServer/"
        "findAddressCandidates?SingleLine=12+KOOKABURRA+ST+WATTLE+GROVE"
        "+NSW+2173&outFields=*&f=json");
    ASSERT_EQ(r.status, 200);
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(r.body)) << r.body;
    const JsonValue& candidates = doc.value["candidates"];
    // Fatal, since the first candidate is read next; the exact count is checked afterwards without
    // ending the test, so a surplus candidate still lets the other checks report.
    ASSERT_GE(candidates.ArraySize(), 1) << r.body;
    const JsonValue& first = candidates[0];
    EXPECT_EQ(candidates.ArraySize(), 1) << r.body;
    EXPECT_EQ(first["address"].AsString(), "12 Kookaburra St, WATTLE GROVE  NSW  2173") << r.body;
    EXPECT_EQ(first["score"].AsInt(), 100) << r.body;
    // x is the longitude and y the latitude, the reverse of the order in which the positions are
    // stored.
    EXPECT_EQ(first["location"]["x"].AsString(), longitude) << r.body;
    EXPECT_EQ(first["location"]["y"].AsString(), latitude) << r.body;
    const JsonValue& attributes = first["attributes"];
    EXPECT_EQ(attributes["addressId"].AsString(), std::to_string(kHouse12));
    EXPECT_EQ(attributes["houseNumber1"].AsString(), "12");
    EXPECT_EQ(attributes["streetName"].AsString(), "KOOKABURRA");
    EXPECT_EQ(attributes["locality"].AsString(), "WATTLE GROVE");
    EXPECT_EQ(attributes["postcode"].AsString(), "2173");
    // The generated point's reliability (1) names no type: a house number makes it a street address.
    EXPECT_EQ(attributes["Addr_type"].AsString(), "StreetAddress");
    EXPECT_EQ(attributes["Loc_name"].AsString(), "AU.StreetAddress");
}

TEST_F(FacesTest, NamfValidatesTheAddress) {
    std::string reply =
        client
            .Post("/soap", NamfEnvelope(NamfBatch(NamfRequest("v", "validateAddress", {},
                                                              {{"streetNumber1", "12"},
                                                               {"streetName", "KOOKABURRA"},
                                                               {"streetType", "ST"},
                                                               {"localityName", "WATTLE GROVE"},
                                                               {"stateTerritory", "NSW"},
                                                               {"postcode", "2173"}},
                                                              {{"ARF", "GEN"}}))))
            .body;
    EXPECT_EQ(XmlValue(reply, "addressIdentifier"), std::to_string(kHouse12)) << reply;
    EXPECT_EQ(XmlValue(reply, "streetNumber1"), "12");
    EXPECT_EQ(XmlValue(reply, "streetName"), "KOOKABURRA");
    EXPECT_EQ(XmlValue(reply, "streetType"), "ST");
    EXPECT_EQ(XmlValue(reply, "localityName"), "WATTLE GROVE");
    EXPECT_EQ(XmlValue(reply, "stateTerritory"), "NSW");
    EXPECT_EQ(XmlValue(reply, "postcode"), "2173");
    EXPECT_EQ(AttributeOf(reply, "attribute", "name"), "matchCertainty") << reply;
    EXPECT_EQ(XmlValue(reply, "attributeValue"), "Full") << reply;
    EXPECT_EQ(XmlValue(reply, "status"), "OK");
}

TEST_F(FacesTest, RestValidatesTheAddress) {
    // In the query a plain + stands for a space, so the plus signs that join the three geocode
    // fields are written %2B.
    HttpReply r = client.Get(
        "/rest/address/validate?arf=GEN&addressLine=12+KOOKABURRA+ST&localityLine=WATTLE+GROVE+NSW+2173"
        "&geocodes=LatLong.Latitude%2BLongitude%2BReliability");
    ASSERT_EQ(r.status, 200);
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(r.body)) << r.body;
    const JsonValue& reply = doc.value;
    EXPECT_EQ(reply["Delimiter"].AsString(), "|");
    std::string names = reply["FieldNames"].AsString();
    // A search from the end limited to position 0 can match only at the start, so this is a prefix
    // test.
    EXPECT_EQ(names.rfind("State|Postcode|LocalityName|StreetName|StreetType|", 0), 0u) << names;
    EXPECT_EQ(names.substr(names.find("|GifFlags|")),
              "|GifFlags|LatLong.Latitude|LatLong.Longitude|LatLong.Reliability");
    // The validated record: its 42 fields, then the three of the geocode file.
    std::vector<std::pair<size_t, std::string>> house = Street();
    house.insert(house.end(), {{7, std::to_string(kHouse12)},
                               {8, "12"},
                               {33, "0"},
                               {39, "12 Kookaburra Street"},
                               {41, "1"},
                               {42, latitude},
                               {43, longitude},
                               {44, "1"}});
    std::string record = reply["Address"].AsString();
    size_t end = 0;
    // Stops at the delimiter that ends field 44, the 45th found. A record of exactly 45 fields has
    // only 44 delimiters, so end becomes npos and the whole record is compared. The npos test in
    // the loop is needed: npos + 1 wraps to 0 and the search would start over.
    for (int i = 0; i < 45 && end != std::string::npos; ++i) end = record.find('|', end + (i ? 1 : 0));
    EXPECT_EQ(record.substr(0, end), Record(45, house, '|')) << record;
    EXPECT_EQ(reply["AddressQualityFlag"].AsInt(-1), 0);
    EXPECT_EQ(reply["Addresses"].ArraySize(), 0);
    EXPECT_EQ(reply["FindStatus"].AsInt(-1), 0);
}

TEST_F(FacesTest, SoapListsTheStreet) {
    // The same request in either namespace must give the same list.
    for (const char* ns : {"ns1", "ns2"}) {
        std::string reply =
            client
                .Post("/soap",
                      SoapRequest(ns, "GetAddresses",
                                  Field(ns, "Database", "GEN") +
                                      Field(ns, "InputFields", "NSW\t2173\tWATTLE GROVE\tKOOKABURRA\tST") +
                                      Field(ns, "StartFrom", "0")))
                .body;
        EXPECT_EQ(XmlValue(reply, "ErrorCode"), "0") << reply;
        EXPECT_EQ(XmlValue(reply, "FindStatus"), "0");
        // The street, then its houses in order.
        std::vector<std::pair<size_t, std::string>> street = Street(), house12 = Street(), house14 = Street();
        street.push_back({39, "Kookaburra St"});
        house12.insert(house12.end(), {{7, std::to_string(kHouse12)}, {8, "12"}, {39, "12 Kookaburra St"}});
        house14.insert(house14.end(), {{7, std::to_string(kHouse14)}, {8, "14"}, {39, "14 Kookaburra St"}});
        // Comparing whole vectors fixes the number of items and their order. Each record ends in
        // two tabs, for the empty fields 40 and 41.
        EXPECT_EQ(XmlValues(reply, "item"),
                  (std::vector<std::string>{Record(42, street, '\t'), Record(42, house12, '\t'),
                                            Record(42, house14, '\t')}))
            << ns;
    }
}

}  // namespace
