// The ArcGIS REST face of the running selvane over a scripted stand-in of the
// address library that offers a small NZ and AU set: routes, replies, JSONP,
// server information, the description and the four geocode operations.

#include <gtest/gtest.h>

#include <string>

#include "service/arcgis/ArcGisServerTest.h"

namespace {

using namespace arcgistest;

class ArcGisRestTest : public ArcGisServerTest {};

TEST_F(ArcGisRestTest, RoutesPathsToResources) {
    Start();
    const std::string notFound = Error(404, "Resource Not Found");
    struct Case {
        std::string path;
        std::string prefix;  // the reply begins with it
    } cases[] = {
        {"", notFound},
        {"?f=json", notFound},
        {"/", notFound},
        {"/other", notFound},
        {"/info", "{\"currentVersion\":10.1,"},
        {"/info/anything?f=pjson", "{\"currentVersion\":10.1,"},
        {"/services", "{\"specVersion\":1.0,\"currentVersion\":10.1,\"folders\":[\"Locators\"],\"services\":[]}"},
        {"/services/", "{\"specVersion\":1.0,\"currentVersion\":10.1,\"folders\":[\"Locators\"]"},
        {"/services/Locators", "{\"specVersion\":1.0,\"currentVersion\":10.1,\"folders\":[],\"services\":["
                               "{\"name\":\"NZ\",\"type\":\"GeocodeServer\"},{\"name\":\"AU\",\"type\":\"GeocodeServer\"}]}"},
        {"/services/services", "{\"specVersion\":1.0,\"currentVersion\":10.1,\"folders\":[],"},
        {"/services/Locators/NZ/GeocodeServer", "{\"currentVersion\":\"10.1\","},
        {"/services/NZ/GeocodeServer?f=json", "{\"currentVersion\":\"10.1\","},
        {"/services/services/Locators/AU//GeocodeServer/", "{\"currentVersion\":\"10.1\","},
        {"/services/Locators/NZ_NoSingle/GeocodeServer", "{\"currentVersion\":\"10.1\","},
        {"/services/Locators/NZ_nosingle/GeocodeServer", notFound},
        {"/services/Locators/nz/GeocodeServer", notFound},
        {"/services/Locators/Plain/GeocodeServer", notFound},
        {"/services/Locators/NZ/Geocode", notFound},
        {"/services/Locators/NZ/GeocodeServer/info", notFound},
        {"/services/Locators/NZ/GeocodeServer/findAddressCandidates/",
         Error(0, "Search criteria not specified")},
        {"/services/Locators/NZ/GeocodeServer/findAddressCandidates/x", notFound},
        {"/services/Locators/NZ/GeocodeServer/suggest", Error(0, "Search criteria not specified")},
        {"/services/Locators/NZ/GeocodeServer/geocodeAddresses", Error(0, "Search criteria not specified")},
        {"/services/Locators/NZ/GeocodeServer/reverseGeocode?location=174.7762",
         Error(0, "Latitude/Longitude not provided")},
        {"/services/Locators/NZ/GeocodeServer/other", notFound},
    };
    for (const Case& c : cases) {
        std::string body = Body(c.path);
        EXPECT_EQ(body.substr(0, c.prefix.size()), c.prefix) << c.path << "\n" << body;
    }
    // The metadata document: XML, also sent as text/plain.
    for (const char* path : {"/services/Locators/NZ/GeocodeServer/info/metadata", "/services/NZ/GeocodeServer/info/metadata/x"}) {
        HttpReply r = Get(path, false);
        EXPECT_EQ(r.body.substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << path;
        EXPECT_NE(r.body.find("<resTitle>NZ.GeocodeServer</resTitle>"), std::string::npos) << r.body;
    }
    // A POST body becomes the query.
    HttpReply posted = client.Post("/arcgis/rest/services/Locators/NZ/GeocodeServer/suggest", "f=json&text=",
                                   "application/x-www-form-urlencoded");
    EXPECT_EQ(posted.body, Error(0, "Search criteria not specified"));
    EXPECT_EQ(posted.Header("content-type"), "text/plain;charset=utf-8");
}

TEST_F(ArcGisRestTest, JsonpCallbacks) {
    Start();
    HttpReply wrapped = Get("?callback=cb", false);
    EXPECT_EQ(wrapped.body, "/**/cb(" + Error(404, "Resource Not Found") + ");");
    EXPECT_EQ(wrapped.Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(Get("/services/NZ/GeocodeServer/info/metadata?callback=jQuery_1.done", false).body.substr(0, 25),
              "/**/jQuery_1.done(<?xml v");
    // A callback that is no plain name is refused, unwrapped.
    for (const char* bad : {"alert(1)//", "a%3Bb", "1x"}) {
        HttpReply r = Get(std::string("/services?callback=") + bad);
        EXPECT_EQ(r.body, Error(400, "Invalid callback")) << bad;
        EXPECT_EQ(r.Header("x-content-type-options"), "") << bad;
    }
    EXPECT_EQ(Body("/services?callback=")[0], '{');
}

TEST_F(ArcGisRestTest, ServerInformationAdvertisesTheServiceAddresses) {
    Start("Selvane/ExposedSecureUrl=https://geo.example:9443/some/path\n");
    std::string base = "http://127.0.0.1:" + std::to_string(server.port);
    EXPECT_EQ(Body("/info?f=json"), "{\"currentVersion\":10.1,\"fullVersion\":\"10.1\",\"soapUrl\":\"" + base +
                                        "/arcgis/services\",\"secureSoapUrl\":\"https://geo.example:9443/arcgis/"
                                        "services\",\"owningSystemUrl\":\"\",\"authInfo\":{\"isTokenBasedSecurity\":false}}");
    // A Host header that is no host name is not advertised.
    for (const char* host : {"evil.example/x?", "a b", "\"><x"}) {
        client.Send(std::string("GET /arcgis/rest/info HTTP/1.1\r\nHost: ") + host + "\r\n\r\n");
        HttpReply r = client.ReadReply();
        JsonValue info = Json(r.body);
        EXPECT_EQ(info["soapUrl"].AsString(), "") << host;
        jsonBodies.push_back(r.body);
        if (r.closed) client.Connect(server.port);
    }
    EXPECT_NE(Log().find("ArcGIS server info"), std::string::npos) << Log();
}

TEST_F(ArcGisRestTest, TokensWhenAuthenticationIsRequired) {
    Start("Selvane/RequireUserId=True\n");
    JsonValue info = Json(Body("/info"));
    EXPECT_EQ(info["authInfo"]["isTokenBasedSecurity"].AsString(), "true");
    EXPECT_EQ(info["authInfo"]["tokenServicesUrl"].AsString(),
              "http://127.0.0.1:" + std::to_string(server.port) + "/arcgis/tokens");
    EXPECT_TRUE(info["authInfo"]["shortLivedTokenValidity"].IsNumber());
    EXPECT_EQ(Body("/services/Locators"), Error(499, "Authentication token required"));
    EXPECT_EQ(Json(Body("/services/Locators?token=garbage"))["error"]["code"].AsInt(), 498);
    EXPECT_EQ(Body("/services/NZ/GeocodeServer"), Error(499, "Authentication token required"));
    EXPECT_EQ(Json(Body("/services/NZ/GeocodeServer?token=garbage"))["error"]["code"].AsInt(), 498);
    EXPECT_EQ(Json(Body("/services/NZ/GeocodeServer/suggest?text=1&token=garbage"))["error"]["code"].AsInt(), 498);
    // The catalog of folders asks for none.
    EXPECT_EQ(Body("/services").substr(0, 14), "{\"specVersion\"");
}

TEST_F(ArcGisRestTest, GeocodeServerDescription) {
    Start();
    std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/service/arcgis/testdata/GeocodeServer.json");
    std::stringstream golden;
    golden << in.rdbuf();
    std::string expected = golden.str();
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    std::string full = Body("/services/Locators/NZ/GeocodeServer");
    EXPECT_EQ(full, expected);
    std::string single = ",\"singleLineAddressField\":{\"name\":\"singleLineInput\",\"alias\":\"Full Address\","
                         "\"required\":false,\"type\":\"esriFieldTypeString\",\"length\":100}";
    size_t at = expected.find(single);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(Body("/services/Locators/NZ_NoSingle/GeocodeServer"), expected.erase(at, single.size()));
    EXPECT_NE(Log().find("GeocodeServer"), std::string::npos);
}

TEST_F(ArcGisRestTest, FindAddressCandidates) {
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += "Search+=" + NzHouse(i) + "\n";
    Start("", twelve + "Hint+=" + NzHouse(40) + "\n");
    const std::string path = "/services/Locators/NZ/GeocodeServer/findAddressCandidates?";
    EXPECT_EQ(Body(path), Error(0, "Search criteria not specified"));
    EXPECT_EQ(Body(path + "f=json&outFields=*"), Error(0, "Search criteria not specified"));

    struct Count {
        std::string max;
        int count;
    } counts[] = {{"7x", 7}, {"3", 3}, {"0", 12}, {"-5", 12}, {"101", 12}, {"word", 12}};
    for (const Count& c : counts) {
        JsonValue v = Json(Body(path + "SingleLine=1+MOLESWORTH&maxLocations=" + c.max));
        EXPECT_EQ(v["candidates"].ArraySize(), c.count) << c.max;
    }
    // One candidate as the writer makes it, after the reply's spatial reference.
    std::string one = Body(path + "singleLineInput=MOLESWORTH&SingleLine=ignored&maxLocations=1");
    std::string record = NzHouse(1);
    for (size_t tab; (tab = record.find("\\t")) != std::string::npos;) record.replace(tab, 2, "\t");
    EXPECT_EQ(one, "{\"spatialReference\":{\"wkid\": 4326},\"candidates\":[" + WriteCandidateJson(record, '\t', 4326, "NZ") + "]}");
    EXPECT_NE(Calls().find("BeginAddressSearch|MOLESWORTH\n"), std::string::npos);
    struct Wkid {
        std::string outSR, written;
    } wkids[] = {{"102100", "{\"wkid\": 102100}"}, {"3857", "{\"wkid\": 3857}"}, {"2193", "{\"wkid\": 2193}"},
                 {"%7B%22wkid%22%3A2193%7D", "{\"wkid\": 2193}"}, {"9999", "{\"wkid\": 4326}"}};
    for (const Wkid& w : wkids)
        EXPECT_EQ(Body(path + "SingleLine=x&maxLocations=1&outSR=" + w.outSR).substr(0, 21 + w.written.size()),
                  "{\"spatialReference\":" + w.written + ",")
            << w.outSR;
    // Without a single line the structured search runs on the address and the last line.
    Script(twelve + "Hint+=" + NzHouse(40) + "\n");
    JsonValue hinted = Json(Body(path + "address=40+Molesworth+St&address2=&locality=Thorndon&postcode=6011"));
    EXPECT_EQ(hinted["candidates"].ArraySize(), 1);
    EXPECT_NE(Calls().find("GetAddressHint|Thorndon  6011|40 Molesworth St\n"), std::string::npos) << Calls();
    EXPECT_NE(Log().find("40 Molesworth St|Thorndon  6011"), std::string::npos) << Log();
    // A structured search that ran out of time, a failing search and an unknown file.
    Script("Hint+=" + NzHouse(40) + "\nFindStatus=2\n");
    EXPECT_EQ(Body(path + "postcode=6011"), Error(0, "Searched timed out"));
    Script(twelve + "SearchFailAt=2:1234\n");
    EXPECT_EQ(Body(path + "SingleLine=x"), Error(1234, "Scripted error 1234"));
    EXPECT_NE(Log().find("Scripted error 1234"), std::string::npos) << Log();
    // Nothing found.
    Script("");
    EXPECT_EQ(Body(path + "SingleLine=nowhere"), "{\"spatialReference\":{\"wkid\": 4326},\"candidates\":[]}");
}

TEST_F(ArcGisRestTest, Suggest) {
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += "Search+=" + NzHouse(i) + "\n";
    Start("", twelve);
    const std::string path = "/services/Locators/AU/GeocodeServer/suggest?";
    JsonValue v = Json(Body(path + "text=MOLES&maxSuggestions=10&f=html"));
    ASSERT_EQ(v["suggestions"].ArraySize(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v["suggestions"][i]["text"].AsString(), std::to_string(i + 1) + " MOLESWORTH ST");
        EXPECT_EQ(v["suggestions"][i]["magicKey"].AsString(), std::to_string(i + 1));
        EXPECT_EQ(v["suggestions"][i]["isCollection"].AsString(), "false");
    }
    EXPECT_NE(Calls().find("FormatAddress|1"), std::string::npos);
    Script(twelve + "SearchFailAt=2:77\n");
    EXPECT_EQ(Body(path + "text=MOLES"), Error(77, "Scripted error 77"));
    Script("");
    EXPECT_EQ(Body(path + "text=MOLES"), "{\"suggestions\":[]}");
}

TEST_F(ArcGisRestTest, GeocodeAddresses) {
    Start("", "Validate=" + NzHouse(1, "0") + "\n");
    const std::string path = "/arcgis/rest/services/Locators/NZ/GeocodeServer/geocodeAddresses";
    std::string table = "{\"records\":[";
    for (int i = 0; i < 1500; ++i)
        table += std::string(i ? "," : "") + "{\"attributes\":{\"OBJECTID\":" + std::to_string(i + 1) +
                 ",\"SingleLine\":\"1 MOLESWORTH ST\"}}";
    table += "]}";
    HttpReply r = client.Post(path, "f=json&addresses=" + table, "application/x-www-form-urlencoded");
    jsonBodies.push_back(r.body);
    JsonValue v = Json(r.body);
    ASSERT_EQ(v["locations"].ArraySize(), 1000);
    EXPECT_EQ(r.body.substr(0, 48), "{\"spatialReference\":{\"wkid\":4326},\"locations\":[{");
    EXPECT_EQ(Json(r.body)["locations"][999]["attributes"]["ResultID"].AsInt(), 1000);
    EXPECT_NE(r.body.find("{\"address\":\"1 MOLESWORTH ST\",\"location\":{\"x\":174.776700,\"y\":-41.278400},"
                          "\"score\":100,\"attributes\":{\"ResultID\":1,\"Status\":\"M\",\"Score\":100,\"Side\":\"\","
                          "\"Match_addr\":\"1 MOLESWORTH ST\",\"Addr_type\":\"PointAddress\"}}"),
              std::string::npos);
    EXPECT_NE(Calls().find("ValidateFullAddress|1 MOLESWORTH ST|1"), std::string::npos);

    // Without a geocode: an empty location and score 0.
    Script("Validate=" + ScriptRecord({{33, "S1"}, {39, "SOMEWHERE \"Q\""}}) + "\n");
    std::string one = Body("/services/NZ/GeocodeServer/geocodeAddresses?outSR=102100&addresses=%7B%22records%22%3A%5B%7B%7D%5D%7D");
    EXPECT_EQ(one, "{\"spatialReference\":{\"wkid\":102100},\"locations\":[{\"address\":\"SOMEWHERE \\\"Q\\\"\","
                   "\"location\":{},\"score\":0,\"attributes\":{\"ResultID\":0,\"Status\":\"T\",\"Score\":0,\"Side\":"
                   "\"\",\"Match_addr\":\"SOMEWHERE \\\"Q\\\"\",\"Addr_type\":\"\"}}]}");
    Script("ValidateCode=555\n");
    EXPECT_EQ(Body("/services/NZ/GeocodeServer/geocodeAddresses?addresses=%7B%22records%22%3A%5B%7B%7D%5D%7D"),
              Error(555, "Scripted error 555"));
    EXPECT_EQ(Body("/services/NZ/GeocodeServer/geocodeAddresses?addresses=%7B%22records%22%3A%5B%5D%7D"),
              Error(0, "Search criteria not specified"));
}

TEST_F(ArcGisRestTest, ReverseGeocode) {
    Start("", "Address+=" + NzFlat("12m") + "\nAddress+=" + NzHouse(7, "12m") + "\n");
    const std::string path = "/services/Locators/NZ/GeocodeServer/reverseGeocode?";
    // The house at the flat's distance is answered unchanged.
    std::string house = Body(path + "location=174.7762,-41.2865&distance=100");
    EXPECT_EQ(house, "{\"address\":{\"state\":\"WELLINGTON\",\"postcode\":\"6011\",\"locality\":\"THORNDON\","
                     "\"streetName\":\"MOLESWORTH\",\"streetType\":\"ST\",\"houseNumber1\":\"7\",\"addressLine1\":\"7 "
                     "MOLESWORTH ST\"},\"location\":{\"x\":174.7767,\"y\":-41.2784}}");
    EXPECT_NE(Calls().find("GetAddress|" + std::string(42, '\t') + "-41.2865\t174.7762\n"), std::string::npos);
    EXPECT_EQ(Body(path + "location=%7B%22x%22%3A174.7762%2C%22y%22%3A-41.2865%7D"), house);
    // Only a flat at the nearest distance: its street part, without flat, building and id.
    Script("Address+=" + NzFlat("12m") + "\nAddress+=" + NzHouse(7, "13m") + "\nFormat=9 TINAKORI RD\n");
    std::string flat = Body(path + "location=174.7762,-41.2865&outSR=3857");
    EXPECT_EQ(flat, "{\"address\":{\"state\":\"WELLINGTON\",\"locality\":\"THORNDON\",\"streetName\":\"TINAKORI\","
                    "\"streetType\":\"RD\",\"houseNumber1\":\"9\",\"addressLine1\":\"9 TINAKORI RD\"},\"location\":"
                    "{\"x\":19455864,\"y\":-5053582,\"spatialReference\":{\"wkid\": 3857}}}");
    EXPECT_NE(Calls().find("FormatAddress|3"), std::string::npos);
    // A Web Mercator point is searched in degrees with six decimals.
    Body(path + "location=%7B%22x%22%3A19455864%2C%22y%22%3A-5053582%2C%22spatialReference%22%3A%7B%22wkid%22%3A102100%7D%7D");
    EXPECT_NE(Calls().find("\t-41.279") , std::string::npos) << Calls();
    EXPECT_NE(Log().find("-41.279"), std::string::npos);
    // An NZTM2000 point outside the grid's area is searched at 0, 0.
    Body(path + "location=%7B%22x%22%3A1%2C%22y%22%3A2%2C%22spatialReference%22%3A%7B%22wkid%22%3A2193%7D%7D");
    EXPECT_NE(Calls().find("\t0.000000\t0.000000\n"), std::string::npos) << Calls();
    EXPECT_EQ(Body(path + "location=%7B%22x%22%3A1%2C%22y%22%3A2%2C%22spatialReference%22%3A%7B%22wkid%22%3A9999%7D%7D"),
              Error(0, "Unknown spatial reference"));
    Script("");
    EXPECT_EQ(Body(path + "location=174.7762,-41.2865"), Error(0, "No address found"));
    Script("AddressCode=42\n");
    EXPECT_EQ(Body(path + "location=174.7762,-41.2865"), Error(42, "Scripted error 42"));
}

}  // namespace
