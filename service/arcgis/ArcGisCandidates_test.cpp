// Candidates, attributes and locations of geocoded records, the readers of a
// point and of an address table, and the JSONP callback rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/arcgis/ArcGisCandidates.h"
#include "service/arcgis/ArcGisOperations.h"
#include "service/arcgis/ArcGisRest.h"
#include "service/http/QueryStrings.h"
#include "service/json/JsonValue.h"

namespace {

// A TAB-delimited geocoded record, fields given by number (from 0).
std::string Record(const std::vector<std::pair<int, std::string>>& fields) {
    // Fields that are not named stay empty. The numbers must lie between 0 and 44, as the index is
    // not checked.
    std::vector<std::string> all(45);
    for (const auto& [n, value] : fields) all[static_cast<size_t>(n)] = value;
    return JoinFields(all, '\t');
}

// The shared sample: a house address with a score, a position in degrees and reliability 2, which
// GetAddrType reads as PointAddress. It lies outside the NZTM2000 area, and one case below relies
// on that.
const std::string kCollins = Record({{0, "VIC"}, {1, "3000"}, {2, "MELBOURNE"}, {3, "COLLINS"}, {4, "ST"}, {8, "1"},
                                     {33, "95%"}, {39, "1 COLLINS ST"}, {42, "-37.8136"}, {43, "144.9631"}, {44, "2"}});

// Compares the whole reply, so it also fixes the order of the members, the two spaces inside the
// last line, and the extent under both spellings of its names.
TEST(ArcGisCandidate, HouseAddressInDegrees) {
    EXPECT_EQ(WriteCandidateJson(kCollins, '\t', 4326, "AU"),
              "{\"address\":\"1 COLLINS ST, MELBOURNE  VIC  3000\",\"location\":{\"x\":144.9631,\"y\":-37.8136},"
              "\"score\":95,\"attributes\":{\"Loc_name\":\"AU.PointAddress\",\"Score\":95,\"Match_addr\":\"1 COLLINS "
              "ST, MELBOURNE  VIC  3000\",\"Addr_type\":\"PointAddress\",\"state\":\"VIC\",\"postcode\":\"3000\","
              "\"locality\":\"MELBOURNE\",\"streetName\":\"COLLINS\",\"streetType\":\"ST\",\"houseNumber1\":\"1\","
              "\"addressLine1\":\"1 COLLINS ST\",\"x\":144.9631,\"y\":-37.8136,\"Ymax\":-37.8116,\"Ymin\":-37.8156,"
              "\"Xmax\":144.9651,\"Xmin\":144.9611},\"extent\":{\"Ymax\":-37.8116,\"Ymin\":-37.8156,\"Xmax\":144.9651,"
              "\"Xmin\":144.9611,\"ymax\":-37.8116,\"ymin\":-37.8156,\"xmax\":144.9651,\"xmin\":144.9611}}");
}

// Each case looks for parts of the reply instead of the whole. An empty score leaves "Score" out
// and gives 60, while "0%" also gives 60 but keeps "Score":0. In "9x%" the percent sign goes first
// and the leading integer 9 is left.
TEST(ArcGisCandidate, ScoresMatchAddressesAndProjections) {
    struct Case {
        std::string record;
        int wkid;
        std::vector<std::string> contains;
        // Texts that must not occur. "A, B, " would mean a comma was added before an empty last
        // line.
        std::vector<std::string> lacks;
    } cases[] = {
        {Record({{33, ""}, {2, "TOWN"}}), 4326, {"\"score\":60", "\"address\":\"TOWN\"", "\"Loc_name\":\"AU.Locality\""}, {"\"Score\""}},
        {Record({{33, "0%"}}), 4326, {"\"score\":60", "\"Score\":0", "\"Loc_name\":\"AU.\"", "\"location\":{}"}, {"Addr_type"}},
        {Record({{39, "A"}, {40, "B"}}), 4326, {"\"address\":\"A, B\""}, {"A, B, "}},
        // Web Mercator under both ids writes the same numbers.
        {kCollins, 3857, {"\"location\":{\"x\":16137218,\"y\":-4553127}", "\"Ymax\":-4552827", "\"xmin\":16136918"}, {}},
        {kCollins, 102100, {"\"location\":{\"x\":16137218,\"y\":-4553127}"}, {}},
        // Outside the NZTM2000 area: the origin, while the attributes keep degrees.
        {kCollins, 2193,
         {"\"location\":{\"x\":0.000,\"y\":0.000}", "\"extent\":{\"Ymax\":300.000,\"Ymin\":-300.000,\"Xmax\":300.000,\"Xmin\":-300.000",
          "\"x\":144.9631,\"y\":-37.8136"},
         {}},
        {Record({{42, "-41.2865"}, {43, "174.7762"}}), 2193, {"\"location\":{\"x\":1748"}, {}},
        // Texts from the library that are no JSON numbers never make the reply invalid.
        {Record({{33, "9x%"}, {42, "abc"}, {43, "-.5"}}), 4326, {"\"score\":9", "\"Score\":9", "\"x\":-0.500000,\"y\":0.000000"}, {}},
        {Record({{3, "A \"B\""}}), 4326, {"\"streetName\":\"A \\\"B\\\"\""}, {}},
    };
    for (const Case& c : cases) {
        std::string json = WriteCandidateJson(c.record, '\t', c.wkid, "AU");
        // The reply is printed with the part, because a failed search alone would not show what
        // was written instead.
        for (const std::string& part : c.contains) EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
        for (const std::string& part : c.lacks) EXPECT_EQ(json.find(part), std::string::npos) << part << "\n" << json;
    }
}

// Numbers are written as the service's JSON reader reads them, and a position
// off the globe is refused where the record is read.
TEST(ArcGisCandidate, NumbersReadBackAndPositionsOffTheGlobe) {
    // Above the 1e100 bound the "%.17g" form is used, which prints 1.0000000000000001e+300, and
    // the plus sign is then removed.
    EXPECT_EQ(FormatNumber("%f", 1e300), "1.0000000000000001e300");
    // Rounding to six decimals leaves the minus sign on a zero, which is still a valid JSON
    // number.
    EXPECT_EQ(FormatNumber("%f", -2.5e-7), "-0.000000");
    struct Case {
        std::string latitude, longitude;
        // Whether the position survives the splitting. The bounds themselves, -90 and -180, are
        // accepted, while -90.5 and 180.01 are not.
        bool located;
    } cases[] = {
        {"9.99e+199", "9.99e+199", false}, {"0", "1e300", false}, {"-90.5", "0", false}, {"0", "180.01", false},
        {"nan", "1", false},               {"-90", "-180", true}, {"1E+1", "2e-1", true},
    };
    for (const Case& c : cases) {
        std::string record = Record({{2, "TOWN"}, {42, c.latitude}, {43, c.longitude}});
        std::vector<std::string> fields = SplitGeocodedRecord(record, '\t');
        EXPECT_EQ(!fields[42].empty() && !fields[43].empty(), c.located) << c.latitude << " " << c.longitude;
        // One id for each way of writing: degrees, Web Mercator and NZTM. The case at latitude -90
        // passes through all of them, though the Mercator formula has no finite value at the pole,
        // and the reply must still parse.
        for (int wkid : {4326, 3857, 2193}) {
            for (const std::string& json :
                 {WriteCandidateJson(record, '\t', wkid, "AU"), WriteReverseGeocodeResult(record, '\t', wkid)}) {
                JsonDocument doc;
                // Refused positions are written too: the record then counts as one without a
                // position, and the reply has to stay valid JSON.
                EXPECT_TRUE(doc.Parse(json)) << json;
                EXPECT_EQ(json.find("e+"), std::string::npos) << json;
            }
        }
    }
    // "2e-1" is a JSON number and is copied as it stands. "1E+1" has a plus sign, so NumberText
    // reads it as 10 and writes it with "%f".
    EXPECT_NE(WriteCandidateJson(Record({{42, "1E+1"}, {43, "2e-1"}}), '\t', 4326, "AU").find("\"x\":2e-1,\"y\":10.000000"),
              std::string::npos);
}

TEST(ArcGisCandidate, ReverseGeocodeAnswers) {
    std::string empty = Record({});
    // In degrees an empty record has an empty location, and of the address only the state remains.
    EXPECT_EQ(WriteReverseGeocodeResult(empty, '\t', 4326), "{\"address\":{\"state\":\"\"},\"location\":{}}");
    // In a projected reference the empty position reads as 0, 0 and is projected. The y prints as
    // -0 because "%.f" keeps the sign of a negative value that rounds to zero.
    EXPECT_EQ(WriteReverseGeocodeResult(empty, '\t', 3857),
              "{\"address\":{\"state\":\"\"},\"location\":{\"x\":0,\"y\":-0,\"spatialReference\":{\"wkid\": 3857}}}");
    EXPECT_EQ(WriteReverseGeocodeResult(kCollins, '\t', 4326),
              "{\"address\":{\"state\":\"VIC\",\"postcode\":\"3000\",\"locality\":\"MELBOURNE\",\"streetName\":"
              "\"COLLINS\",\"streetType\":\"ST\",\"houseNumber1\":\"1\",\"addressLine1\":\"1 COLLINS ST\"},"
              "\"location\":{\"x\":144.9631,\"y\":-37.8136}}");
    // The id comes back as it was asked for; this reply does not fold the two Web Mercator ids.
    EXPECT_NE(WriteReverseGeocodeResult(kCollins, '\t', 102100).find("{\"wkid\": 102100}"), std::string::npos);
}

TEST(ArcGisCandidate, AddressTypesMatchStatusAndValidationScores) {
    struct Case {
        std::vector<std::pair<int, std::string>> fields;
        const char* type;
        const char* status;
        // Passed to GetValidationScore separately from field 42, so a case can score 80 with an
        // empty latitude field and status "U".
        double latitude;
        int score;
    } cases[] = {
        {{{44, "2"}}, "PointAddress", "U", 0, 0},
        {{{44, "3"}, {42, "-41"}, {33, "0"}}, "StreetAddress", "M", -41, 100},
        {{{44, "4"}, {33, "4"}}, "StreetName", "U", -41, 80},
        {{{44, "5"}, {33, "S1"}}, "Locality", "T", -41, 70},
        {{{8, "12"}, {3, "MAIN"}, {33, "04"}}, "StreetAddress", "U", -41, 70},
        {{{3, "MAIN"}}, "StreetName", "U", -41, 70},
        {{{2, "TOWN"}, {44, "53"}}, "Locality", "U", -41, 70},
        {{{44, "2 "}}, "", "U", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields = SplitGeocodedRecord(Record(c.fields), '\t');
        EXPECT_EQ(GetAddrType(fields), c.type) << c.type;
        EXPECT_EQ(GetMatchStatus(fields), c.status) << c.type;
        EXPECT_EQ(GetValidationScore(fields, c.latitude), c.score) << c.type;
    }
    // With 42 fields the last index is 41, so there is no latitude to look at and the status is
    // empty instead of "U".
    EXPECT_EQ(GetMatchStatus(std::vector<std::string>(42)), "");
}

TEST(ArcGisReaders, Locations) {
    struct Case {
        // The coordinates are compared as texts, so digits and blanks must come through unchanged:
        // " 1 , 2" keeps its spaces. An object, an array or a missing comma leaves both empty.
        std::string text, x, y;
        // 4326 when the text names no reference and 0 when the id is not supported, such as 9999.
        // The reference may be an object with a wkid or the bare number.
        int wkid;
    } cases[] = {
        {"174.7762,-41.2865", "174.7762", "-41.2865", 4326},
        {"{\"x\":174.7762,\"y\":-41.2865}", "174.7762", "-41.2865", 4326},
        {"{\"X\":174.7762,\"Y\":\"-41.2865\",\"spatialReference\":{\"wkid\":4326}}", "174.7762", "-41.2865", 4326},
        {"{\"x\":1,\"y\":2,\"spatialReference\":{\"wkid\":9999}}", "1", "2", 0},
        {"{\"x\":1,\"y\":2,\"spatialReference\":2193}", "1", "2", 2193},
        {"{\"x\":{},\"y\":[1]}", "", "", 4326},
        {"174.7762", "", "", 4326},
        {" 1 , 2", " 1 ", " 2", 4326},
    };
    for (const Case& c : cases) {
        ArcGisPoint p = ReadArcGisLocation(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        EXPECT_EQ(p.wkid, c.wkid) << c.text;
    }
}

TEST(ArcGisReaders, AddressTables) {
    std::vector<ArcGisAddressRecord> records;
    // The result counts all four records while the limit of 3 bounds how many are stored, so a
    // caller can tell that the table was too long. Attribute names match in any letter case.
    EXPECT_EQ(ReadArcGisAddresses("{\"records\":[{\"attributes\":{\"OBJECTID\":7,\"singlelineinput\":\"1 A ST\"}},"
                                  "{\"attributes\":{\"ObjectId\":\"8\",\"SingleLine\":\"2 B ST\"}},{},"
                                  "{\"attributes\":{\"objectid\":-3,\"SingleLineInput\":12}}]}",
                                  3, records),
              4);
    // Stops the test here when the size is wrong, since the lines below index the vector.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].objectId, 7);
    EXPECT_EQ(records[0].singleLine, "1 A ST");
    EXPECT_EQ(records[1].objectId, 0);  // a quoted id reads as 0
    EXPECT_EQ(records[1].singleLine, "2 B ST");
    // The empty object still takes a place, which keeps the stored records in step with the input.
    EXPECT_EQ(records[2].singleLine, "");
    // A missing, empty or wrongly typed table and a text that is no JSON all count as 0 records.
    for (const char* none : {"", "{}", "{\"records\":[]}", "{\"records\":{}}", "not json"})
        EXPECT_EQ(ReadArcGisAddresses(none, 1000, records), 0) << none;
}

TEST(ArcGisReaders, QueryParametersAndCallbacks) {
    bool found = false;
    // The name matches in any letter case and %41 is decoded to A.
    EXPECT_EQ(GetQueryParameter("a=1&Token=x%41y", "token", &found), "xAy");
    EXPECT_TRUE(found);
    // A name that merely ends in "token" is not a match.
    EXPECT_EQ(GetQueryParameter("xtoken=1", "token", &found), "");
    EXPECT_FALSE(found);
    for (const char* good : {"cb", "_x", "$.a1", "jQuery123_456.done"}) EXPECT_TRUE(IsSafeJsonpCallback(good)) << good;
    for (const char* bad : {"", "1cb", "a(b", "alert();x", "a b", "a-b"}) EXPECT_FALSE(IsSafeJsonpCallback(bad)) << bad;
    // 64 characters is the longest name accepted.
    EXPECT_TRUE(IsSafeJsonpCallback(std::string(64, 'a')));
    EXPECT_FALSE(IsSafeJsonpCallback(std::string(65, 'a')));
    std::string reply = "{}";
    // The reply is wrapped in place, and the result tells whether that happened.
    EXPECT_TRUE(WrapJsonp(reply, "callback=cb"));
    EXPECT_EQ(reply, "/**/cb({});");
    reply = "{}";
    // An empty callback counts as none, and the reply stays as it was.
    EXPECT_FALSE(WrapJsonp(reply, "callback=&f=json"));
    EXPECT_EQ(reply, "{}");
    // False again, but here the reply has been replaced by an error: false means "not wrapped",
    // not "unchanged".
    EXPECT_FALSE(WrapJsonp(reply, "callback=alert(1)//"));
    EXPECT_EQ(reply, "{\"error\":{\"code\":400,\"message\":\"Invalid callback\"}}");
}

}  // namespace
