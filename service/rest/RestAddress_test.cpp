// REST address validation of the running selvane over a scripted stand-in of
// the address library.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestAddress.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

// The default passed is 9, a value no row can reach by parsing, so a 9 proves the fallback was
// taken. Names match by exact case ("Lenient" falls back), their order does not matter, and
// numbers follow C prefixes: "0x10" is 16 and "010" is octal 8. A plain "0" is a number, not a
// missing value.
TEST(RestAddressOptions, NamesNumbersAndTheDefault) {
    struct Case {
        const char* text;
        unsigned int options;
    } cases[] = {{"", 9},     {"lenient", 2}, {"partial", 4}, {"partial,lenient", 6}, {"lenient,partial", 6},
                 {"0x10", 16}, {"0", 0},      {"Lenient", 9}, {"word", 9},           {"010", 8}};
    for (const Case& c : cases) EXPECT_EQ(ValidationOptions(c.text, 9), c.options) << c.text;
}

// A record of the 42-field address layout for a script, fields given by number (from 1).
std::string ScriptRecord(const std::vector<std::pair<int, std::string>>& fields) {
    // Fields not given stay empty but keep their place, so a record has 41 separators however few
    // values are set.
    std::vector<std::string> all(42);
    // Field numbers must lie in 1..42; the index is not checked, and 0 or 43 would write outside
    // the vector.
    for (const auto& [n, value] : fields) all[static_cast<size_t>(n - 1)] = value;
    std::string record;
    for (size_t i = 0; i < all.size(); ++i) record += (i ? "\\t" : "") + all[i];
    return record;
}

// Runs a real server process in a scratch directory shared with the scripted library. A test calls
// Start, writes scripted_paf.txt to set the library's answers, sends requests with Get, then reads
// scripted_calls.txt to see what reached the library. The script may be rewritten between requests
// without a restart.
class RestAddressTest : public testing::Test {
  protected:
    // Settings in extra are whole lines, each ending in a newline, and are placed after the log
    // file's. The method must return void because it uses ASSERT_TRUE, which leaves Start alone:
    // after a failed start the calling test still runs on.
    void Start(const std::string& extra = "") {
        std::string testlib = std::string(CORVANE_BINARY_DIR) + "/testlib";
        std::string program = selvanetest::PortableSelvane(
            scratch.Path("bin"), {{"libwendle.so", testlib + "/scriptedpaf/libwendle.so"},
                                  {"libmarrel.so", std::string(CORVANE_LIB_DIR) + "/libmarrel.so"}});
        // The script is emptied before the server starts, since the library may already be called
        // at start-up. This also drops what an earlier Start in the same test left behind.
        scratch.Write("scripted_paf.txt", "");
        server.Config("Selvane/LogFile=" + scratch.Path("requests.log") + "\n" + extra);
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        // The port is read only now, after Start has succeeded, and a test that restarts the
        // server gets its client connected to the new one here.
        client.Connect(server.port);
    }
    HttpReply Get(const std::string& path) {
        HttpReply r = client.Get(path);
        // The reconnect serves the next request; this reply is returned as received and the
        // request is not repeated.
        if (r.closed) client.Connect(server.port);
        return r;
    }
    static JsonValue Json(const HttpReply& r) {
        JsonDocument doc;
        // A body that does not parse is reported with its text, but the test goes on with whatever
        // value the document holds.
        EXPECT_TRUE(doc.Parse(r.body)) << r.body;
        return doc.value;
    }
    // The record of calls grows over the requests of a test, so a test that looks for an absent
    // call or counts calls must empty the file first.
    std::string Calls() { return server.File("scripted_calls.txt"); }
    // Declared before server because server is constructed from scratch.Dir(). Members are
    // destroyed in reverse, so the directory object also outlives the server object.
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

// The record with '|' between its fields, as an id opened with that delimiter answers.
std::string Piped(std::string record) {
    // Each pass removes one two-character separator and puts in a character that cannot form a new
    // one, so searching again from the start still ends.
    for (size_t at; (at = record.find("\\t")) != std::string::npos;) record.replace(at, 2, "|");
    return record;
}

// A set request log records a validation's input, state and final-address
// flag (also when the state comes from the first address listed).
TEST_F(RestAddressTest, RequestLogHoldsInputAndState) {
    Start("Selvane/LogItems=8191\n");
    // In the first row the validated record itself carries state (field 1) and flag (field 26). In
    // the second it has neither, and its error flag 1 causes an address search whose first hit
    // supplies NSW and F. The expected text begins and ends with a tab so that whole columns are
    // compared.
    struct Case {
        std::string record, hint, logged;
    } cases[] = {
        {ScriptRecord({{1, "QLD"}, {26, "F"}, {34, "0"}}), "", "\tAddressValidation\tAU\tQLD\tF\t\t12 SMITH ST|TOWN\t"},
        {ScriptRecord({{34, "1"}}), "\nHint+=" + Piped(ScriptRecord({{1, "NSW"}, {26, "F"}})),
         "\tAddressValidation\tAU\tNSW\tF\t\t12 SMITH ST|TOWN\t"},
    };
    for (const Case& c : cases) {
        scratch.Write("scripted_paf.txt", "Validate=" + c.record + c.hint + "\nFindStatus=0\n");
        // Emptied for each row, so that a match can only come from the request that follows.
        scratch.Write("requests.log", "");
        HttpReply r = Get("/rest/address/validate?arf=AU&addressLine=12+SMITH+ST&localityLine=TOWN");
        ASSERT_EQ(r.status, 200) << r.body;
        std::string log = server.File("requests.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST_F(RestAddressTest, ValidationFollowsTheErrorFlagAndTheMode) {
    Start("Selvane/DefaultAddressValidationOptions=0x6\n");
    // Field 34 gives the quality: 0 for "0", 1 for another number, 2 when it is empty or no
    // number. By default or with IfNeeded, addresses are listed for flags "1", "16", "" but not
    // for "0" or "14"; Always lists them even for "0", and Never suppresses them even for "1". The
    // mode is read without regard to case. Flag 16 puts the locality in braces for the hint
    // search.
    struct Case {
        std::string flag, generate;
        int quality;
        int listed;
        std::string hintLocality;  // "" when no hint search was made
    } cases[] = {
        {"0", "", 0, 0, ""},          {"14", "", 1, 0, ""},          {"1", "", 1, 3, "TOWN"},
        {"16", "IfNeeded", 1, 3, "{TOWN}"}, {"0", "ALWAYS", 0, 3, "TOWN"}, {"1", "never", 1, 0, ""},
        {"", "", 2, 3, "TOWN"},       {"x", "Never", 2, 0, ""},
    };
    for (const Case& c : cases) {
        std::string record = ScriptRecord({{1, "QLD"}, {26, "F"}, {34, c.flag}});
        scratch.Write("scripted_paf.txt", "Validate=" + record +
                                              "\nHint*=3\nFindStatus=0\nProperty.OutputFields=State; Street ;;Flag\n");
        // Without this, a GetAddressHint of an earlier row would be found in the rows that expect
        // none.
        scratch.Write("scripted_calls.txt", "");
        // This endpoint reads addressLine and localityLine; the extra address parameter must not
        // reach the library, which the ValidateFullAddress text below confirms.
        HttpReply r = Get("/rest/address/validate?arf=AU&addressLine=12+SMITH+ST&localityLine=TOWN&generate=" +
                          c.generate + "&address=ignored");
        std::string label = "flag " + c.flag + " " + c.generate;
        ASSERT_EQ(r.status, 200) << label << r.body;
        JsonValue v = Json(r);
        std::vector<std::string> members;
        for (int i = 0; i < v.MemberCount(); ++i) {
            std::string name;
            v.MemberAt(i, name);
            members.push_back(name);
        }
        // The vector comparison checks the order of the members as well as their presence, so a
        // reordered reply fails.
        EXPECT_EQ(members, (std::vector<std::string>{"FieldNames", "Delimiter", "Address", "AddressQualityFlag",
                                                     "Addresses", "FindStatus"}));
        // Names are trimmed of blanks and an empty name is kept, so "State; Street ;;Flag" gives
        // four names and each still lines up with its field.
        EXPECT_EQ(v["FieldNames"].AsString(), "State|Street||Flag");
        EXPECT_EQ(v["Delimiter"].AsString(), "|");
        EXPECT_EQ(v["AddressQualityFlag"].AsInt(), c.quality) << label;
        EXPECT_EQ(v["Addresses"].ArraySize(), c.listed) << label;
        std::string calls = Calls();
        // The default options from the settings.
        EXPECT_NE(calls.find("ValidateFullAddress|12 SMITH ST\tTOWN|6"), std::string::npos) << calls;
        if (c.hintLocality.empty())
            EXPECT_EQ(calls.find("GetAddressHint"), std::string::npos) << label;
        else
            EXPECT_NE(calls.find("GetAddressHint|" + c.hintLocality + "|12 SMITH ST"), std::string::npos) << label;
    }
}

// An id is kept for later requests of the same file and settings only, and
// answers as a new one would.
TEST_F(RestAddressTest, KeptIdsServeRequestsOfTheSameSettings) {
    // Queries 0 and 2 share file and settings, as do 1 and 3, while 4 names another file. With ids
    // kept that makes 3 openings, without 5. The address lines differ throughout, so sharing an id
    // cannot depend on them.
    const std::string queries[] = {
        "arf=AU&addressLine=1+A+ST&localityLine=T&generate=Always",
        "arf=AU&addressLine=2+A+ST&localityLine=T&properties[Delimiter]=,&properties[MaxAddressesReturned]=2",
        "arf=AU&addressLine=3+A+ST&localityLine=T&generate=Always",
        "arf=AU&addressLine=4+A+ST&localityLine=T&properties[Delimiter]=,&properties[MaxAddressesReturned]=2",
        "arf=NZ&addressLine=5+A+ST&localityLine=T",
    };
    std::vector<std::string> replies[2];
    for (bool keep : {false, true}) {
        // Each pass needs a fresh server, because the keep-alive setting is given through the
        // configuration at start. The replies of both passes are stored under keep, 0 or 1, for
        // comparison afterwards.
        server.Stop();
        Start(keep ? "" : "Selvane/GrammarKeepAliveDuration=0\n");
        scratch.Write("scripted_paf.txt", "Hint*=5\nFindStatus=0\nProperty.OutputFields=X\"1;Y\n");
        // Emptied after Start, so an opening made at start-up is not counted with those of the
        // five queries.
        scratch.Write("scripted_calls.txt", "");
        for (const std::string& q : queries) replies[keep].push_back(Get("/rest/address/validate?" + q).body);
        std::string calls = Calls();
        size_t opened = 0;
        // Advancing at by one after a match keeps find from returning the same place for ever.
        for (size_t at = 0; (at = calls.find("OpenArf|", at)) != std::string::npos; ++at) ++opened;
        EXPECT_EQ(opened, keep ? 3u : 5u) << calls;
    }
    for (size_t i = 0; i < replies[0].size(); ++i) EXPECT_EQ(replies[1][i], replies[0][i]) << queries[i];
    EXPECT_NE(replies[1][3].find("\"Delimiter\":\",\""), std::string::npos) << replies[1][3];
    // The names of a kept id, escaped once, with the delimiter it was opened with.
    auto names = [](const std::string& body) {
        // The scripted name X"1 holds a quote, so it must be escaped in the JSON. Parsing undoes
        // one level of escaping; a name escaped twice would come back with a backslash left in it.
        JsonDocument doc;
        EXPECT_TRUE(doc.Parse(body)) << body;
        return doc.value["FieldNames"].AsString();
    };
    for (size_t i : {0u, 2u}) EXPECT_EQ(names(replies[1][i]), "X\"1|Y") << replies[1][i];
    EXPECT_EQ(names(replies[1][3]), "X\"1,Y") << replies[1][3];
}

TEST_F(RestAddressTest, ResourceStyleDelimitersMaximumAndXml) {
    Start();
    // Commas in fields become blanks when "," delimits; the list is cut at the maximum.
    scratch.Write("scripted_paf.txt", "Validate=A,B\\tC & D\\t1\nHint*=11\nFindStatus=0\nProperty.OutputFields=X\n");
    scratch.Write("scripted_calls.txt", "");
    // The resource style reads address and locality instead, so addressLine=no is left unused and
    // the library receives "1 A ST" and "TOWN". The option "lenient" arrives there as 2.
    JsonValue v = Json(Get("/rest/addressValidation?address=1+A+ST&locality=TOWN&addressLine=no&generate=Always&"
                           "properties[Delimiter]=,&properties[MaxAddressesReturned]=10&options=lenient"));
    EXPECT_EQ(v["Address"].AsString(), "A B,C & D,1");
    EXPECT_EQ(v["Addresses"].ArraySize(), 10);
    // The script sets FindStatus to 0, yet the reply says 1: eleven hints were found and the list
    // was cut to ten.
    EXPECT_EQ(v["FindStatus"].AsInt(), 1);
    EXPECT_NE(Calls().find("ValidateFullAddress|1 A ST\tTOWN|2"), std::string::npos) << Calls();
    // A blank delimiter: blanks in fields become underscores, the tabs blanks.
    JsonValue blank = Json(Get("/rest/address/validate?addressLine=1&localityLine=T&generate=Never&"
                               "properties[Delimiter]=%20"));
    EXPECT_EQ(blank["Address"].AsString(), "A,B C_&_D 1");
    EXPECT_EQ(blank["Delimiter"].AsString(), " ");
    HttpReply xml = Get("/rest/address/validate?addressLine=1&localityLine=T&generate=Never&f=xml");
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the body open. The quality is 2 because the scripted record has three fields and
    // thus no error flag in field 34.
    EXPECT_EQ(xml.body.rfind("<AddressValidationResult><FieldNames>X</FieldNames><Delimiter>|</Delimiter>"
                             "<Address>A,B|C &amp; D|1</Address><AddressQualityFlag>2</AddressQualityFlag>"
                             "<Addresses></Addresses><FindStatus>0</FindStatus></AddressValidationResult>",
                             0),
              0u)
        << xml.body;
    // A library failure: status 200 with the error body.
    scratch.Write("scripted_paf.txt", "ValidateCode=1507\n");
    HttpReply failed = Get("/rest/address/validate?addressLine=1&localityLine=T&f=xml");
    EXPECT_EQ(failed.status, 200);
    EXPECT_EQ(failed.body.rfind("<AddressValidationResult><ErrorCode>1507</ErrorCode>", 0), 0u) << failed.body;
}

}  // namespace

namespace {

TEST_F(RestAddressTest, InformationOfAReferenceFile) {
    Start();
    // A PropertyInfo line holds name, type and then possible values, parted by ";". The value
    // itself comes from the property of that name: Zeta has one, Alpha has none and is reported
    // with an empty value.
    scratch.Write("scripted_paf.txt",
                  "Property.GIFs=a;;b\nProperty.PafCycle=2026\nProperty.CountryCode=AU\nProperty.OutputFields=X;Y\n"
                  "Property.PropertyInfo1=Zeta;bool\nProperty.PropertyInfo2=Alpha;list;one;two\nProperty.Zeta=yes\n");
    // A property holding a list is split at ";" into an array and its empty entry survives, while
    // a single value such as PafCycle stays a string.
    EXPECT_EQ(Get("/rest/address/info?arf=AU&q=GIFs").body, "{\"query\":\"GIFs\",\"ARF\":\"AU\",\"result\":[\"a\",\"\",\"b\"]}");
    EXPECT_EQ(Get("/rest/address/info?arf=AU&q=PafCycle").body,
              "{\"query\":\"PafCycle\",\"ARF\":\"AU\",\"result\":\"2026\"}");
    JsonValue summary = Json(Get("/rest/address/info?arf=AU"));
    std::vector<std::string> names;
    for (int i = 0; i < summary["result"].ArraySize(); ++i) names.push_back(summary["result"][i]["Name"].AsString());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "CountryCode"), names.end());
    JsonValue settings = Json(Get("/rest/address/info?arf=AU&q=settings"));
    ASSERT_EQ(settings["result"].ArraySize(), 2) << settings.ToString();
    // Alpha comes first although it is scripted as the second property: settings are sorted by
    // name. PossibleValues appears only where the property lists some.
    EXPECT_EQ(settings["result"][0].ToString(),
              "{\"Name\":\"Alpha\",\"Type\":\"list\",\"PossibleValues\":[\"one\",\"two\"],\"Value\":\"\"}");
    EXPECT_EQ(settings["result"][1].ToString(), "{\"Name\":\"Zeta\",\"Type\":\"bool\",\"Value\":\"yes\"}");
    struct Case {
        const char* path;
        const char* body;
    } cases[] = {
        {"/rest/address/info?arf=AU&q=Delimiter", "{\"error\":{\"code\":26022,\"message\":\"Info not available\"}}"},
        {"/rest/address/info?q=PafCycle", "{\"error\":{\"code\":26017,\"message\":\"arf parameter required\"}}"},
        {"/rest/address/info?arf=AU&f=xml",
         "<AddressInfoResult><ErrorCode>26022</ErrorCode><ErrorMessage>Info currently only available in JSON"
         "</ErrorMessage></AddressInfoResult>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.path).body, c.body) << c.path;
}

}  // namespace

namespace {

TEST_F(RestAddressTest, WorldSearchAndInformation) {
    Start();
    // The output field names are trimmed and matched in any case: Address, Latitude and LONGITUDE
    // become members of their own, and another field such as Postcode goes under components. The
    // second record ends after the latitude, so its candidate has neither longitude nor
    // components. The 60 further records make the limit of 50 visible.
    scratch.Write("scripted_paf.txt",
                  "Property.OutputFields=Address; Latitude;LONGITUDE;Postcode\nProperty.PafVersionInfo=France 2026\n"
                  "Search+=1 RUE A|48.1|2.3|75001\nSearch+=2 RUE B|48.2\nSearch*=60\n");
    // The answer is parsed as JSON although f=xml is asked for; this endpoint answers in JSON
    // either way.
    JsonValue found = Json(Get("/rest/world/search?country=FR&address=rue&f=xml"));
    ASSERT_GE(found["candidates"].ArraySize(), 2) << found.ToString();
    EXPECT_EQ(found["candidates"][0].ToString(),
              "{\"address\":\"1 RUE A\",\"latitude\":\"48.1\",\"longitude\":\"2.3\",\"components\":{\"Postcode\":\"75001\"}}");
    EXPECT_EQ(found["candidates"][1].ToString(), "{\"address\":\"2 RUE B\",\"latitude\":\"48.2\"}");
    // maxResults 0 means 50.
    EXPECT_EQ(Json(Get("/rest/world/search?country=FR&address=rue&maxResults=0"))["candidates"].ArraySize(), 50);
    EXPECT_EQ(Json(Get("/rest/world/search?country=FR&address=rue&maxResults=3"))["candidates"].ArraySize(), 3);
    // The country code becomes part of the reference file's name, FR giving INT.FR.
    EXPECT_NE(Calls().find("INT.FR"), std::string::npos) << Calls();
    EXPECT_EQ(Get("/rest/world/info?country=FR").body, "{\"DisplayName\":\"France 2026\"}");
    EXPECT_EQ(Json(Get("/rest/world/info"))["AuthenticationRequired"].AsString(), "false");
}

}  // namespace

namespace {

TEST_F(RestAddressTest, AddressListsPageByPathOrParameter) {
    Start();
    scratch.Write("scripted_paf.txt", "Address*=11\nProperty.OutputFields=State;Street\n");
    JsonValue first = Json(Get("/rest/address/list?arf=AU&q=QLD|4000&properties[MaxAddressesReturned]=10"));
    EXPECT_EQ(first["Addresses"].ArraySize(), 10);
    EXPECT_EQ(first["NextFrom"].AsInt(), 10);
    // startFrom counts the addresses to skip, so the NextFrom of one page is passed on unchanged:
    // 10 of 11 skipped leaves one, and without more to come NextFrom is left out.
    JsonValue rest = Json(Get("/rest/address/list?arf=AU&q=QLD|4000&startFrom=10&properties[MaxAddressesReturned]=10"));
    EXPECT_EQ(rest["Addresses"].ArraySize(), 1);
    EXPECT_FALSE(rest.HasMember("NextFrom"));
    // The path form, with its escaped "|" and a trailing slash, must give the same body as the
    // parameter form. A second segment, as in the next request, is no address list and gives 404.
    EXPECT_EQ(Get("/rest/addresses/QLD%7C4000/?arf=AU").body, Get("/rest/address/list?arf=AU&q=QLD%7C4000").body);
    EXPECT_NE(Calls().find("QLD|4000"), std::string::npos) << Calls();
    EXPECT_EQ(Get("/rest/addresses/QLD/x").status, 404);
    HttpReply xml = Get("/rest/address/list?q=x&f=xml&properties[MaxAddressesReturned]=10");
    EXPECT_NE(xml.body.find("</Addresses><NextFrom>10</NextFrom></AddressesResult>"), std::string::npos) << xml.body;
}

}  // namespace

namespace {

TEST_F(RestAddressTest, SearchModesAndTheirLibraryCalls) {
    Start();
    scratch.Write("scripted_paf.txt", "Search+=QLD|MAIN\nHint+=QLD|HINT\nAddress+=QLD|ID\nProperty.OutputFields=State;Street\n");
    // Geocode fields follow the 42 address fields. 42 delimiters therefore lead to field 43, the
    // first geocode, and one more to field 44, where Meshblock stands after Sa1. The seven
    // delimiters of the addressId row lead to field 8.
    const std::string pipes42(42, '|');
    struct Case {
        std::string query;
        std::string call;
    } cases[] = {
        {"addressLine=1+MAIN", "BeginAddressSearch|1 MAIN"},
        {"addressLine=", "BeginAddressSearch|"},
        {"localityLine=TOWN&addressLine=MAIN", "GetAddressHint|TOWN|MAIN"},
        {"localityLine=TOWN", "GetAddressHint|TOWN|"},
        {"addressId=123", "GetAddress|" + std::string(7, '|') + "123"},
        {"geocodes=Sa1,Meshblock&geocode[Meshblock]=55", "GetAddress|" + pipes42 + "|55|"},
        {"lat=-27.5&long=153", "GetAddress|" + pipes42 + "-27.5|153"},
    };
    for (const Case& c : cases) {
        scratch.Write("scripted_calls.txt", "");
        HttpReply r = Get("/rest/address/search?arf=AU&" + c.query);
        ASSERT_EQ(r.status, 200) << c.query << r.body;
        EXPECT_EQ(Json(r)["Addresses"].ArraySize(), 1) << c.query << r.body;
        // Comparing the whole record, not a part of it, proves that a request opens the file and
        // makes exactly one search call, with no second search tried.
        EXPECT_EQ(Calls(), "OpenArf|AU\n" + c.call + "\n") << c.query;
    }

    // A geocode named A+B (%2B is the plus) needs a value for each part: "1" has no comma and is
    // refused with 26003, while "1," has the comma but an empty second value and counts as
    // incomplete, 26017. An addressId containing "|" is refused because it would shift the fields
    // of the delimited search record.
    struct Refusal {
        const char* query;
        int code;
        const char* message;
    } refusals[] = {
        {"addressLine=x&addressId=1", 26003, "Mutually exclusive parameters provided"},
        {"lat=1&long=2&geocode[Sa1]=3", 26003, "Mutually exclusive parameters provided"},
        {"geocode[a]=1&geocode[b]=2", 26003, "Searching on multiple geocodes"},
        {"geocode[A%2BB]=1", 26003, "Multiple geocode requires comma delimited search value"},
        {"lat=1", 26017, "Request parameters incomplete"},
        {"geocode[A%2BB]=1,", 26017, "Request parameters incomplete"},
        {"arf=AU", 26017, "No request parameters"},
        {"addressId=1%7C2", 26003, "Query value contains the delimiter character"},
    };
    for (const Refusal& c : refusals) {
        HttpReply r = Get(std::string("/rest/address/search?") + c.query);
        // A request refused for its parameters answers 400, unlike a failure reported by the
        // library during validation, which answers 200 with an error body.
        EXPECT_EQ(r.status, 400) << c.query;
        EXPECT_EQ(Json(r)["error"]["code"].AsInt(), c.code) << c.query;
        EXPECT_EQ(Json(r)["error"]["message"].AsString(), c.message) << c.query;
    }
}

TEST_F(RestAddressTest, SearchGeocodesAddedForTheSearchAreCut) {
    Start();
    // Each record holds two output fields, then Sa1, latitude, longitude and reliability. The
    // caller who asks for Sa1 alone must see three of the six values, and the field names must be
    // cut to match.
    scratch.Write("scripted_paf.txt", "Address+=QLD|MAIN|S1|-27|153|1\nAddress+=QLD|HIGH|S2|-27|153|2\n"
                                      "Property.OutputFields=State;Street\n"
                                      "Property.GeographicalCodes3=Sa1,Latitude,Longitude,Reliability\n");
    // Asked by lat and long, the three location fields are added and cut.
    JsonValue cut = Json(Get("/rest/address/search?geocodes=Sa1&lat=-27&long=153"));
    EXPECT_EQ(cut["FieldNames"].AsString(), "State|Street|Sa1");
    ASSERT_EQ(cut["Addresses"].ArraySize(), 2) << cut.ToString();
    EXPECT_EQ(cut["Addresses"][0].AsString(), "QLD|MAIN|S1");
    // Requested by the caller, the geocode is searched at its place and kept.
    scratch.Write("scripted_calls.txt", "");
    JsonValue kept = Json(Get("/rest/address/search?geocodes=Sa1,LatLong.Latitude%2BLongitude&"
                              "geocode[LatLong.Latitude%2BLongitude]=-27,153"));
    EXPECT_EQ(kept["Addresses"][1].AsString(), "QLD|HIGH|S2|-27|153|2");
    // Sa1 takes field 43, so the latitude stands in field 44 behind 43 delimiters and the
    // longitude follows it. Searching at the requested place means no location fields are added,
    // hence none are cut.
    EXPECT_EQ(Calls(), "OpenArf|\nGetAddress|" + std::string(43, '|') + "-27|153\n");
}

TEST_F(RestAddressTest, SearchPagesFromWhereItStopped) {
    Start();
    scratch.Write("scripted_paf.txt", "Search*=11\nProperty.OutputFields=State;Street\n");
    const std::string ask = "/rest/address/search?addressLine=x&properties[MaxAddressesReturned]=10";
    JsonValue first = Json(Get(ask));
    EXPECT_EQ(first["Addresses"].ArraySize(), 10);
    EXPECT_EQ(first["NextFrom"].AsInt(), 10);
    JsonValue rest = Json(Get(ask + "&startFrom=10"));
    EXPECT_EQ(rest["Addresses"].ArraySize(), 1);
    EXPECT_FALSE(rest.HasMember("NextFrom"));
    // A negative start counts as 0, so the next page begins at 10 and not at 5.
    EXPECT_EQ(Json(Get(ask + "&startFrom=-5"))["NextFrom"].AsInt(), 10);
    // Skipping one of eleven leaves exactly ten. A full page alone must not produce NextFrom;
    // there has to be a further address.
    JsonValue exact = Json(Get(ask + "&startFrom=1"));
    EXPECT_EQ(exact["Addresses"].ArraySize(), 10);
    EXPECT_FALSE(exact.HasMember("NextFrom"));
    HttpReply xml = Get(ask + "&f=xml&startFrom=0");
    EXPECT_EQ(xml.body.rfind("<AddressSearchResult><FieldNames>State|Street</FieldNames><Delimiter>|</Delimiter>"
                             "<Addresses><item>", 0), 0u) << xml.body;
    EXPECT_NE(xml.body.find("</Addresses><NextFrom>10</NextFrom></AddressSearchResult>"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(RestAddressTest, GeocodeSearchesStopAtTheCallersQueriesLeft) {
    Start("Selvane/AuthenticationDLL=" + std::string(CORVANE_LIB_DIR) + "/libauthplugin.so\nSelvane/AuthenticationFunction3=AuthenticateUser3\n");
    scratch.Write("scripted_paf.txt", "Address*=10\nSearch*=10\nProperty.OutputFields=State;Street\n");
    JsonValue issued = Json(Get("/rest/generateToken?userid=carol&password=secret&querylimit=3&f=json"));
    std::string token = issued["token"].AsString();
    // The token is needed by the next request, so the test stops here if none was issued.
    ASSERT_FALSE(token.empty()) << issued.ToString();
    JsonValue byPosition = Json(Get("/rest/address/search?lat=1&long=2&token=" + token));
    // Ten addresses are scripted and no maximum is requested, so the three listed come from the
    // token's querylimit of 3. NextFrom marks the place where the list stopped.
    EXPECT_EQ(byPosition["Addresses"].ArraySize(), 3) << byPosition.ToString();
    EXPECT_EQ(byPosition["NextFrom"].AsInt(), 3);
    // Other searches are not bounded by it.
    EXPECT_EQ(Json(Get("/rest/address/search?addressLine=x&userid=alice&password=wonderland"))["Addresses"].ArraySize(),
              10);
}

}  // namespace

namespace {

// A reference file is named, never given as a path or a plug-in: such a name
// is refused before the address library sees it.
TEST_F(RestAddressTest, ReferenceFileNamesStayInsideTheConfiguredFolders) {
    Start();
    // Once the escapes are decoded, each of these names holds a slash, a backslash or a colon.
    // They cover absolute and relative paths, a drive-like form and the DLL: prefix.
    for (const char* arf : {"AU.%2Fetc", "%2Ftmp%2Fset", "..%2F..%2Fset%2F", "DLL:libc;%2F", "AU.c:set", "x%5Cy"}) {
        JsonValue reply = Json(Get(std::string("/rest/address/validate?addressLine=1+A+ST&localityLine=T&arf=") + arf));
        EXPECT_EQ(reply["error"]["code"].AsInt(0), 26010) << arf;
        EXPECT_EQ(reply["error"]["message"].AsString(), "ARF not available") << arf;
    }
    // None of them reached the library (the default opened at start-up is the one name it saw).
    std::string calls = Calls();
    // Both outcomes are accepted, since the start-up opening may or may not be in the record; any
    // other line would mean that a refused name got through.
    EXPECT_TRUE(calls.empty() || calls == "OpenArf|\n") << calls;
    // A plain name still reaches it.
    JsonValue reply = Json(Get("/rest/address/validate?addressLine=1+A+ST&localityLine=T&arf=AU.QLD"));
    // The dot in AU.QLD is permitted, so the refusal must not extend to names that merely have
    // several parts.
    EXPECT_EQ(reply["error"]["code"].AsInt(0), 0) << reply["error"]["message"].AsString();
}

}  // namespace
