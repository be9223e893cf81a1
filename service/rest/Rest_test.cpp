// The REST face: its parameter readers and error bodies in process, and the
// running selvane's routing, standardiser endpoints and credential checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestParameters.h"
#include "service/rest/RestRequest.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

TEST(RestParameters, ParsesDecodesAndLooksUpWithoutCase) {
    // Seven parts, because the empty one between the two "&" counts as a pair of its own at index
    // 1.
    ParameterList list = ParseParameterList("a=1&&b=2&x=%41%2b%zz+y&solo&ARF=first&arf=second");
    ASSERT_EQ(list.Size(), 7u);
    EXPECT_EQ(list.Pairs()[1], ParameterList::Pair("", ""));
    // "%41" and "%2b" are decoded, the malformed "%zz" stays as written, and a bare "+" becomes a
    // blank while the plus that came from "%2b" does not.
    EXPECT_EQ(list.Get("x"), "A+%zz y");
    EXPECT_EQ(list.Pairs()[4], ParameterList::Pair("solo", ""));
    bool found = false;
    // Names match without case, and the first of two equal names wins.
    EXPECT_EQ(list.Get("arf", &found), "first");
    EXPECT_TRUE(found);
    // The value is "" both for a name without "=" and for an absent one; only the found flag tells
    // them apart.
    EXPECT_EQ(list.Get("solo", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(list.Get("none", &found), "");
    EXPECT_FALSE(found);
    // An empty text is one empty part, so the list has size 1, not 0.
    EXPECT_EQ(ParseParameterList("").Size(), 1u);
    // A part is decoded within its own bytes; its first "=" splits it.
    ParameterList edges = ParseParameterList("a%3=D%4&%41%3D=x=y&%=&%2");
    ASSERT_EQ(edges.Size(), 4u);
    // "%3" and "%4" each lack a second digit inside their own part; the reader must not borrow the
    // "=" or "&" that follows.
    EXPECT_EQ(edges.Pairs()[0], ParameterList::Pair("a%3", "D%4"));
    // Splitting comes before decoding: the encoded "%3D" ends up in the name, and the second plain
    // "=" stays in the value.
    EXPECT_EQ(edges.Pairs()[1], ParameterList::Pair("A=", "x=y"));
    EXPECT_EQ(edges.Pairs()[2], ParameterList::Pair("%", ""));
    EXPECT_EQ(edges.Pairs()[3], ParameterList::Pair("%2", ""));
}

TEST(RestParameters, BracketForms) {
    ParameterList list = ParseParameterList(
        "properties[MaxAddressesReturned]=20&PROPERTIES[x]=1&properties[open=2&properties[]=e&other[y]=3");
    // The prefix matches without case. "properties[open" has no closing bracket and is dropped,
    // "properties[]" is kept with an empty name, and "other[y]" belongs to another prefix.
    ParameterList props = GetBracketedParameters(list, "properties");
    ASSERT_EQ(props.Size(), 3u);
    EXPECT_EQ(props.Pairs()[0], ParameterList::Pair("MaxAddressesReturned", "20"));
    EXPECT_EQ(props.Pairs()[1], ParameterList::Pair("x", "1"));
    EXPECT_EQ(props.Pairs()[2], ParameterList::Pair("", "e"));

    struct Case {
        const char* text;
        std::vector<std::string> values;
    };
    // Indexes may start at 0 or 1: with no index 0 the first value is number 1, with one the list
    // starts there. Gaps become empty strings, and the later of two equal indexes wins, unlike in
    // Get. Index 1002 and indexes that are not plain numbers are ignored.
    const Case cases[] = {
        {"inputRecords[1]=a&inputRecords[2]=b", {"a", "b"}},
        {"inputRecords[0]=a&inputRecords[2]=c", {"a", "", "c"}},
        {"inputRecords[1002]=x&inputRecords[1x]=y&inputRecords[-1]=z", {}},
        {"inputRecords[2]=b&inputRecords[2]=c", {"", "c"}},
        {"INPUTRECORDS[1001]=last", std::vector<std::string>(1001)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = GetIndexedParameters(ParseParameterList(c.text), "inputRecords");
        // The case at the highest index lists 1001 empty strings only to fix the size, so its last
        // value is checked separately. It is recognised by its upper-case start.
        if (std::string(c.text).rfind("INPUT", 0) == 0) {
            ASSERT_EQ(got.size(), 1001u);
            EXPECT_EQ(got.back(), "last");
        } else {
            EXPECT_EQ(got, c.values) << c.text;
        }
    }
    // Of a longer delimiter text only the first character counts; without the parameter it is "|".
    EXPECT_EQ(GetRequestDelimiter(ParseParameterList("Delimiter=,;")), ',');
    EXPECT_EQ(GetRequestDelimiter(ParseParameterList("x=1")), '|');
}

TEST(RestReplies, ErrorBodiesOfEachFormat) {
    // JSON escapes the quotes but leaves "<" as it is.
    EXPECT_EQ(RestErrorBody(kRestJson, "R", 26003, "a<b \"q\""),
              "{\"error\":{\"code\":26003,\"message\":\"a<b \\\"q\\\"\"}}");
    // The message is taken as plain text, so an "&amp;" already in it is escaped again.
    EXPECT_EQ(RestErrorBody(kRestXml, "R", 26003, "a<b&amp;"),
              "<R><ErrorCode>26003</ErrorCode><ErrorMessage>a&lt;b&amp;amp;</ErrorMessage></R>");
    // Code 0 and an empty message leave out their elements, and an empty result name is replaced
    // by "Error" in the next check.
    EXPECT_EQ(RestErrorBody(kRestXml, "R", 0, ""), "<R></R>");
    EXPECT_EQ(RestErrorBody(kRestXml, "", 5, ""), "<Error><ErrorCode>5</ErrorCode></Error>");
    EXPECT_EQ(RestErrorBody(kRestText, "R", 7, "m"), "Error 7. m");
    EXPECT_EQ(RestErrorBody(kRestHtml, "R", 7, "<m>"), "<!DOCTYPE html><html><body>Error 7. &lt;m&gt;</body></html>");
    EXPECT_EQ(GetReplyFormat(ParseParameterList("f=XML"), 1), kRestXml);
    // HTML cannot be chosen through the parameter; the request falls back to JSON here.
    EXPECT_EQ(GetReplyFormat(ParseParameterList("f=html"), 1), kRestJson);
    EXPECT_EQ(GetQueryReplyFormat("a=1&F=Json", 2), kRestJson);
}

const char kLine[] = "LVL 10 388 ALBERT HIGHWAY TOOWOOMBA 4350";
const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

// Gives each test its own folder, server and connection. Nothing runs until Start, so a test can
// first write more grammars into the folder or pass further settings.
class RestServerTest : public testing::Test {
  protected:
    void Start(const std::string& extra = "") {
        // Works on copies, so tests can put broken grammars beside them without touching the
        // source tree.
        for (const char* name : {"au_address.grm", "au_address_tables.txt", "AddressField.grm"})
            scratch.Write(std::string("grammars/") + name, TestScratch::ReadAll(kGrammars + "/" + name));
        // The extra text goes last and is added as it stands, so each setting in it has to end
        // with a newline.
        server.Config("StanRt/GrammarPath=" + scratch.Path("grammars") + "\nStanRt/LogFile=" +
                      scratch.Path("marrel.log") + "\n" + extra);
        // A failure here leaves only Start, not the test that called it.
        ASSERT_TRUE(server.Start()) << server.Err();
        client.Connect(server.port);
    }
    HttpReply Get(const std::string& path, const std::vector<std::string>& headers = {}) {
        HttpReply r = client.Get(path, headers);
        // The server may close the connection after a reply; connecting again here lets a test
        // send its next request without thinking of it.
        if (r.closed) client.Connect(server.port);
        return r;
    }
    HttpReply Post(const std::string& path, const std::string& body) {
        HttpReply r = client.Post(path, body, "application/x-www-form-urlencoded");
        if (r.closed) client.Connect(server.port);
        return r;
    }
    static JsonValue Json(const HttpReply& r) {
        JsonDocument doc;
        // A body that does not parse is recorded as a failure with its text, but the test goes on
        // with whatever value the document then has.
        EXPECT_TRUE(doc.Parse(r.body)) << r.body;
        return doc.value;
    }
    // Must stay ahead of server, which is built from its folder; members are also destroyed in
    // reverse order, so the server goes first.
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

TEST_F(RestServerTest, RoutesByPathSegments) {
    Start();
    const char kNotFound[] = "<Reply><ErrorMessage>Resource Not Found</ErrorMessage></Reply>";
    // Unknown names and surplus segments both count as not found. The token path does not accept a
    // trailing slash, although the standardiser paths below do.
    for (const char* path : {"/rest/auth/token/", "/rest/stan/grammars/au_address/stan/x", "/rest/nothing",
                             "/rest/stan/info/x", "/rest/address/validate/x", "/rest/stan/other/x",
                             "/rest/addressValidation/x", "/rest/info2"}) {
        HttpReply r = Get(std::string(path) + "?f=json");
        EXPECT_EQ(r.status, 404) << path;
        // Asking for JSON changes nothing here: the not-found reply is XML in every case.
        EXPECT_EQ(r.Header("content-type"), "application/xml") << path;
        EXPECT_EQ(r.body, kNotFound) << path;
    }
    // Prefix and segments without case; doubled and trailing slashes are skipped.
    HttpReply list = Get("/REST/Stan/Info");
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.Header("content-type"), "application/json");
    EXPECT_EQ(list.body, Get("/rest/stan/grammars/").body);
    EXPECT_EQ(list.body, Get("/rest/stan//info//").body);
    // Grammar information by path, the trailing "/" allowed.
    EXPECT_EQ(Get("/rest/stan/grammars/au_address/").body, Get("/rest/stan/grammarInfo?grammar=au_address.grm").body);
    // Paths reach their endpoints, not "not found".
    EXPECT_EQ(Get("/rest/address//validate").status, 200);
    // Status 400 shows that the endpoint was reached and refused the request itself; an unrouted
    // path would give 404.
    for (const char* path : {"/rest/matcher", "/rest/refresh"})
        EXPECT_EQ(Get(path).status, 400) << path;
    // A POST body wins over the path's query.
    HttpReply posted = Post("/rest/stan/standardise?grammar=none&f=xml", "grammar=au_address&input=1+MAIN+ST");
    EXPECT_EQ(posted.status, 200);
    // The query asked for XML and another grammar. A JSON reply with fields shows that it was
    // ignored as a whole, not merged with the body.
    EXPECT_EQ(posted.Header("content-type"), "application/json");
    EXPECT_NE(posted.body.find("OutputFields"), std::string::npos) << posted.body;
}

// A set request log records a standardise request's input and grammar, and
// a refused one's grammar.
TEST_F(RestServerTest, RequestLogHoldsTheInput) {
    Start("Selvane/LogFile=" + scratch.Path("requests.log") + "\nSelvane/LogItems=8191\n");
    ASSERT_EQ(Get("/rest/stan/standardise?grammar=au_address&input=1+MAIN+ST+TOWN").status, 200);
    ASSERT_EQ(Get("/rest/stan/standardise?grammar=nosuch&input=2+SIDE+ST").status, 200);
    std::string log = server.File("requests.log");
    // The tabs fix the columns: the input appears decoded, and the grammar with the ".grm" that
    // the request left out.
    EXPECT_NE(log.find("\tStandardise\t\t\t\t\t1 MAIN ST TOWN\tau_address.grm\t1\t"), std::string::npos)
        << log;
    EXPECT_NE(log.find("nosuch.grm"), std::string::npos) << log;
    // The refused request is logged too, but without its input.
    EXPECT_EQ(log.find("2 SIDE ST"), std::string::npos) << log;
}

TEST_F(RestServerTest, PostsWithoutABodyAnswerAtOnce) {
    Start();
    struct Case {
        const char* path;
        const char* length;  // the Content-Length header, or none
        int status;
        const char* bodyPart;
    };
    // Covers both a stated length of zero and no length header at all; in neither case may the
    // server wait for a body.
    const Case cases[] = {
        // The parameters come from the query instead.
        {"/rest/stan/standardise?grammar=au_address&input=1+MAIN+ST", "Content-Length: 0\r\n", 200, "OutputFields"},
        {"/rest/stan/standardise?grammar=au_address&input=1+MAIN+ST", "", 200, "OutputFields"},
        {"/rest/stan/batch", "Content-Length: 0\r\n", 400, "No input data."},
        {"/rest/auth/token", "Content-Length: 0\r\n", 200, "requestParameters"},
        // The token path of the front end reads its body itself.
        {"/rest/generateToken", "", 200, "Username not provided"},
    };
    for (const Case& c : cases) {
        auto sent = std::chrono::steady_clock::now();
        // Written out by hand so that the head holds just the length header under test, or none.
        ASSERT_TRUE(client.Send(std::string("POST ") + c.path + " HTTP/1.1\r\nHost: x\r\n" + c.length + "\r\n"));
        HttpReply r = client.ReadReply(5);
        // A server waiting for bytes that never come would overrun this bound.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3)) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.length;
        EXPECT_NE(r.body.find(c.bodyPart), std::string::npos) << c.path << " " << r.body;
        // The connection serves its next request.
        if (r.closed) client.Connect(server.port);
        // Shows that nothing of the bodiless request is left over to be taken for the start of the
        // next one.
        EXPECT_EQ(client.Get("/rest/stan/info").status, 200) << c.path;
    }
}

TEST_F(RestServerTest, StandardiserEndpoints) {
    Start();
    JsonValue list = Json(Get("/rest/stan/info"));
    std::vector<std::string> names = list["Grammars"].AsStringVector();
    // Sorted so that the check does not depend on the order of listing. Three files were copied
    // but two names are expected: the tables file is no grammar, and the extension is dropped.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AddressField", "au_address"}));

    HttpReply one = Get("/rest/stan/standardise?grammar=au_address&input=" + std::string("LVL+10+388+ALBERT+HIGHWAY+TOOWOOMBA+4350"));
    ASSERT_EQ(one.status, 200);
    JsonValue fields = Json(one)["OutputFields"];
    // Stops the test here if the count is wrong, before the first member is read by position.
    ASSERT_EQ(fields.MemberCount(), 19) << one.body;
    std::string first;
    fields.MemberAt(0, first);
    EXPECT_EQ(first, "FLAT_TYPE");
    EXPECT_EQ(fields["POSTCODE"].AsString().find("4350") != std::string::npos, true) << one.body;
    // The path's grammar wins over the parameter, with or without ".grm".
    EXPECT_EQ(Get("/rest/stan/grammars/au_address.grm/stan?grammar=AddressField&input=LVL+10+388+ALBERT+HIGHWAY+TOOWOOMBA+4350")
                  .body,
              one.body);
    // The encoded "&" belongs to the input and must not end the parameter. Here, as below, rfind
    // from position 0 tests only whether the body starts with the text.
    HttpReply xml = Get("/rest/stan/grammars/AddressField/stan?f=xml&input=1%20A%26B%20ST");
    EXPECT_EQ(xml.body.rfind("<StandardiseResult><OutputFields>", 0), 0u) << xml.body;
    // A kept handle's field names in XML, as in JSON: one element per field.
    HttpReply named = Get("/rest/stan/standardise?grammar=au_address&f=xml&input=LVL+10+388+ALBERT+HIGHWAY+TOOWOOMBA+4350");
    EXPECT_EQ(named.body.rfind("<StandardiseResult><OutputFields><FLAT_TYPE>", 0), 0u) << named.body;
    EXPECT_NE(named.body.find("<POSTCODE>"), std::string::npos) << named.body;
    // Counts closing tags: 19 fields plus the OutputFields and StandardiseResult elements around
    // them make 21.
    size_t closed = 0;
    for (size_t at = 0; (at = named.body.find("</", at)) != std::string::npos; ++at) ++closed;
    EXPECT_EQ(closed, 19u + 2u) << named.body;

    JsonValue info = Json(Get("/rest/stan/grammarInfo?grammar=au_address"));
    EXPECT_EQ(info["OutputFields"].ArraySize(), 19);
    EXPECT_EQ(info["OutputFields"][0]["Name"].AsString(), "FLAT_TYPE");
    // The size has to be a JSON number, not a number in quotes.
    EXPECT_TRUE(info["OutputFields"][0]["Size"].IsNumber());

    struct Case {
        const char* path;
        int code;
        const char* message;
    };
    // "../grammars/au_address" would lead back to a grammar that exists, so it is the path in the
    // name that gets it refused, not a missing file.
    const Case cases[] = {
        {"/rest/stan/standardise?input=x", 26017, "grammar parameter not provided"},
        {"/rest/stan/grammarInfo", 26017, "grammar parameter not provided"},
        {"/rest/stan/standardise?grammar=../grammars/au_address&input=x", 26009, "Grammar not available"},
        {"/rest/stan/standardise?grammar=%2Fetc%2Fpasswd&input=x", 26009, "Grammar not available"},
    };
    for (const Case& c : cases) {
        HttpReply r = Get(c.path);
        // These errors come with status 200, so a client has to look into the body to notice them.
        EXPECT_EQ(r.status, 200) << c.path;
        JsonValue e = Json(r)["error"];
        EXPECT_EQ(e["code"].AsInt(), c.code) << c.path;
        EXPECT_EQ(e["message"].AsString(), c.message) << c.path;
    }
    HttpReply missing = Get("/rest/stan/grammarInfo?grammar=absent&f=xml");
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body.rfind("<GrammarInfoResult><ErrorCode>", 0), 0u) << missing.body;
}

// The values between a grammar's own delimiters pair with its fields in
// order (the standardiser writes a delimiter inside a value as a blank), each
// escaped for its format; an output longer than the first buffer comes back
// whole.
TEST_F(RestServerTest, StandardisedValuesPairWithTheGrammarsFields) {
    // Written before the server starts. The grammar copies the whole input to A, sets C to "x" and
    // never fills B, so B must show up as an empty value and not shift C into its place.
    scratch.Write("grammars/commas.grm", "\\OUTPUT_FIELDS DELIMITED \",\"\n3000 A\n10 B\n10 C\n"
                                         "\\POST_PARSE {\n  A = INPUT\n  C = \"x\"\n}\n");
    Start();
    struct Case {
        std::string query;
        std::string body;
    };
    // Fits the 3000 characters of field A, so nothing may be cut off.
    const std::string longInput(2500, 'y');
    // The first input decodes to a"b\c,d: its comma comes back as a blank because the comma is
    // this grammar's delimiter, while the quote and the backslash are escaped for JSON.
    const Case cases[] = {
        {"input=a%22b%5Cc%2Cd", "{\"OutputFields\":{\"A\":\"a\\\"b\\\\c d\",\"B\":\"\",\"C\":\"x\"}}"},
        {"input=a%3Cb%26d&f=xml", "<StandardiseResult><OutputFields><A>a&lt;b&amp;d</A><B></B><C>x</C></OutputFields>"
                                  "</StandardiseResult>"},
        {"input=", "{\"OutputFields\":{\"A\":\"\",\"B\":\"\",\"C\":\"x\"}}"},
        {"input=" + longInput, "{\"OutputFields\":{\"A\":\"" + longInput + "\",\"B\":\"\",\"C\":\"x\"}}"},
    };
    for (const Case& c : cases) {
        HttpReply r = Post("/rest/stan/standardise", "grammar=commas&" + c.query);
        EXPECT_EQ(r.status, 200) << c.query;
        EXPECT_EQ(r.body, c.body) << c.query;
    }
}

// A grammar that fails to load is named in the error body, its folder never.
TEST_F(RestServerTest, ErrorBodiesNameTheGrammarFileOnly) {
    // The file exists but cannot be loaded, which takes another error path than an absent grammar.
    scratch.Write("grammars/broken.grm", "[QZStandardiser]\nthis is no grammar (\n");
    Start();
    for (const char* path : {"/rest/stan/standardise?grammar=broken&input=x", "/rest/stan/grammarInfo?grammar=broken",
                             "/rest/stan/standardise?grammar=broken&input=x&f=xml"}) {
        HttpReply r = Get(path);
        // The scratch folder is part of the grammar path, so finding it in the body would mean
        // that the full path got out.
        EXPECT_EQ(r.body.find(scratch.Dir()), std::string::npos) << path << "\n" << r.body;
        EXPECT_NE(r.body.find("broken.grm"), std::string::npos) << path << "\n" << r.body;
    }
    // The same rule over SOAP, where the message arrives in ErrorString.
    std::string soap = client.Post("/soap", selvanetest::SoapRequest("ns2", "Standardise",
                                                                     selvanetest::Field("ns2", "Grammar", "broken.grm") +
                                                                         selvanetest::Field("ns2", "Input", "x")))
                           .body;
    EXPECT_EQ(soap.find(scratch.Dir()), std::string::npos) << soap;
    EXPECT_NE(selvanetest::XmlValue(soap, "ErrorString").find("broken.grm"), std::string::npos) << soap;
}

// The grammars the standardiser holds loaded, asked over SOAP.
std::string LoadedGrammars(HttpClient& client) {
    // Uses the client directly, without the reconnecting of the fixture's Post, so the connection
    // must be open when this is called.
    std::string reply = client
                            .Post("/soap", selvanetest::SoapRequest("ns1", "GetProperties",
                                                                    selvanetest::Field("ns1", "Database", "") +
                                                                        selvanetest::Field("ns1", "Name",
                                                                                           "Stan:LoadedGrammars")))
                            .body;
    return selvanetest::XmlValue(reply, "Result");
}

TEST_F(RestServerTest, StandardisedGrammarsStayLoadedUntilIdle) {
    Start("Selvane/GrammarKeepAliveDuration=1\n");
    ASSERT_EQ(Get("/rest/stan/standardise?grammar=au_address&input=1+MAIN+ST").status, 200);
    // Taken after the reply, so the grammar's last use lies slightly earlier; the lower bound
    // below is therefore 0.9 and not the full second.
    auto used = std::chrono::steady_clock::now();
    EXPECT_NE(LoadedGrammars(client).find("au_address"), std::string::npos);
    // Asking for the list must not count as use, or this polling would keep the grammar loaded.
    // The limit of 6 seconds lies above the 4.0 checked below, so a grammar that is never dropped
    // fails the test instead of hanging it.
    while (LoadedGrammars(client).find("au_address") != std::string::npos &&
           std::chrono::steady_clock::now() - used < std::chrono::seconds(6))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - used).count();
    EXPECT_GT(idle, 0.9);
    EXPECT_LT(idle, 4.0);
}

// Duration 0 turns keeping off: the list is asked for right after the reply, with no waiting, and
// the grammar must already be gone.
TEST_F(RestServerTest, NoGrammarIsKeptWhenKeepingIsOff) {
    Start("Selvane/GrammarKeepAliveDuration=0\n");
    ASSERT_EQ(Get("/rest/stan/standardise?grammar=au_address&input=1+MAIN+ST").status, 200);
    EXPECT_EQ(LoadedGrammars(client).find("au_address"), std::string::npos);
}

TEST_F(RestServerTest, TokensWhenNoneAreNeeded) {
    Start();
    HttpReply form = Get("/rest/generateToken");
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(form.Header("content-type"), "text/html;charset=utf-8");
    EXPECT_NE(form.body.find("name=\"userid\""), std::string::npos);
    // One parameter, even without a user, is enough to get an error in place of the form.
    EXPECT_EQ(Get("/rest/generateToken?password=x").body, "Error 26017. UserId not provided");
    // "username" is accepted for "userid", so the request gets as far as the plug-in check and is
    // refused there.
    EXPECT_EQ(Get("/rest/generateToken?username=u&f=xml").body,
              "<GenerateTokenResult><ErrorCode>26018</ErrorCode><ErrorMessage>Token not required.</ErrorMessage>"
              "</GenerateTokenResult>");
    EXPECT_EQ(Get("/rest/auth/token").body,
              "{\"requestParameters\":[\"grant_type=client_credentials\",\"client_id\",\"client_secret\",\"expiration\","
              "\"querylimit\"],\"responseParameters\":[\"access_token\",\"token_type=Bearer\",\"expires_in\",\"error\","
              "\"error_description\"]}");
    // The grant type is right but stands in the query; only a posted body is accepted.
    HttpReply get = Get("/rest/auth/token?grant_type=client_credentials");
    EXPECT_EQ(get.status, 400);
    EXPECT_EQ(get.body, "{\"error\":\"invalid_request\",\"error_description\":\"no POST data\"}");
    // Each body passes the checks that come before its own, so the table follows their order. The
    // last one is complete and fails only because no plug-in is configured.
    struct Case {
        const char* body;
        const char* error;
        const char* description;
    } cases[] = {
        {"grant_type=password", "unsupported_grant_type", "Unsupported grant_type parameter value"},
        {"client_id=a", "invalid_request", "Missing grant_type parameter value"},
        {"grant_type=client_credentials&client_secret=s", "invalid_request", "Missing client_id parameter"},
        {"grant_type=client_credentials&client_id=a&client_secret=s", "unsupported_grant_type",
         "authentication not required"},
    };
    for (const Case& c : cases) {
        HttpReply r = Post("/rest/auth/token", c.body);
        EXPECT_EQ(r.status, 400) << c.body;
        JsonValue v = Json(r);
        EXPECT_EQ(v["error"].AsString(), c.error) << c.body;
        EXPECT_EQ(v["error_description"].AsString(), c.description) << c.body;
    }
}

TEST_F(RestServerTest, TokensForIdentifiedCallers) {
    // Tokens stand for passwords that the plug-in checked.
    Start("Selvane/AuthenticationDLL=" + std::string(CORVANE_LIB_DIR) + "/libauthplugin.so\nSelvane/AuthenticationFunction3=AuthenticateUser3\n");
    HttpReply r = Post("/rest/auth/token", "grant_type=client_credentials&client_id=alice&client_secret=wonderland&expiration=5");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.Header("cache-control"), "no-store");
    EXPECT_EQ(r.Header("pragma"), "no-cache");
    JsonValue v = Json(r);
    EXPECT_EQ(v["token_type"].AsString(), "Bearer");
    // Five minutes are 300 seconds; the lower bound allows for the time between issuing the token
    // and reading the reply.
    EXPECT_GT(v["expires_in"].AsInt(), 290);
    EXPECT_LE(v["expires_in"].AsInt(), 300);
    // The token serves a request as a Bearer header.
    std::string token = v["access_token"].AsString();
    EXPECT_EQ(Get("/rest/stan/info", {"Authorization: Bearer " + token}).status, 200);
    JsonValue issued = Json(Get("/rest/generateToken?userid=carol&password=secret&f=json"));
    EXPECT_FALSE(issued["token"].AsString().empty());
    // Shows that the unit is milliseconds: the present time in seconds is near 1.7e9, far below
    // this bound.
    EXPECT_GT(issued["expires"].AsDouble(), 1e12);
    // The token is also accepted as a plain parameter, not just in the header.
    EXPECT_EQ(Get("/rest/stan/info?token=" + issued["token"].AsString()).status, 200);
}

TEST_F(RestServerTest, BatchStandardise) {
    Start();
    // The second input is empty on purpose: its output must be an empty object in the same
    // position, so that outputs still match inputs by index.
    HttpReply verbose = Post("/rest/stan/batch", "{\"grammar\":\"au_address\",\"input\":[\"" + std::string(kLine) +
                                                     "\",\"\"],\"format\":\"verbose\",\"delimiter\":\",\"}");
    ASSERT_EQ(verbose.status, 200) << verbose.body;
    EXPECT_EQ(verbose.Header("content-type"), "application/json");
    JsonValue v = Json(verbose);
    EXPECT_EQ(v["fieldNames"].ArraySize(), 19);
    // Named fields need no delimiter, so the one in the request is not repeated in the reply.
    EXPECT_FALSE(v.HasMember("delimiter"));
    ASSERT_EQ(v["output"].ArraySize(), 2);
    EXPECT_NE(v["output"][0]["POSTCODE"].AsString().find("4350"), std::string::npos) << verbose.body;
    EXPECT_EQ(v["output"][1].ToString(), "{}");

    // Without a format the output is delimited lines, and the reply names the delimiter used.
    JsonValue lines = Json(Post("/rest/stan/batch", "{\"grammar\":\"au_address.grm\",\"input\":[\"1 MAIN ST\"]}"));
    // The grammar's own output: tab-delimited lines.
    EXPECT_EQ(lines["delimiter"].AsString(), "\t");
    EXPECT_NE(lines["output"][0].AsString().find('\t'), std::string::npos) << lines.ToString();
    JsonValue arrays = Json(Post("/rest/stan/batch", "{\"grammar\":\"au_address\",\"input\":[\"1 MAIN ST\"],"
                                                     "\"format\":\"array\"}"));
    EXPECT_EQ(arrays["output"][0].ArraySize(), 19);
    // An empty input array is a valid request, not a missing one; the chosen delimiter is still
    // reported.
    JsonValue empty = Json(Post("/rest/stan/batch", "{\"grammar\":\"au_address\",\"input\":[],\"format\":\"delimited\","
                                                    "\"delimiter\":\";\"}"));
    EXPECT_EQ(empty["delimiter"].AsString(), ";");
    EXPECT_EQ(empty["output"].ArraySize(), 0);

    struct Case {
        std::string body;
        int status, code;
        const char* message;
    };
    // Format names are matched with case, and a delimiter may be one character at most. The 600
    // nested arrays must end in an ordinary error reply. Unlike the single-line endpoint, which
    // sends 26009 with status 200, the batch sends its errors with status 400.
    const Case cases[] = {
        {"{\"grammar\":\"au_address\",\"input\":[\"a\"],\"format\":\"Array\"}", 400, 26003, "Unknown format parameter"},
        {"{\"grammar\":\"au_address\",\"input\":[\"a\"],\"delimiter\":\"ab\"}", 400, 26003, "Delimiter too long"},
        {"{\"grammar\":\"au_address\",\"input\":\"a\"}", 400, 26017, "Input array not provided"},
        {"{\"input\":[]}", 400, 26017, "Grammar parameter not provided"},
        {"[1]", 400, 26023, "Invalid input. Not a valid JSON object."},
        {std::string(600, '[') + std::string(600, ']'), 400, 26023, "Invalid input. Not a valid JSON object."},
        {"{\"grammar\":\"../x\",\"input\":[]}", 400, 26009, "Grammar not available"},
        {"{\"grammar\":\"au_address\",\"input\":[],\"userid\":\"u\",\"token\":\"t\"}", 400, 26024,
         "Both token and userid provided"},
    };
    for (const Case& c : cases) {
        HttpReply r = Post("/rest/stan/batch", c.body);
        // Cuts the label to 80 characters, since one of the bodies is 1200 long.
        EXPECT_EQ(r.status, c.status) << c.body.substr(0, 80);
        EXPECT_EQ(Json(r)["error"]["code"].AsInt(), c.code) << c.body.substr(0, 80);
        EXPECT_EQ(Json(r)["error"]["message"].AsString(), c.message) << c.body.substr(0, 80);
    }
    HttpReply none = Get("/rest/stan/batch");
    EXPECT_EQ(none.status, 400);
    EXPECT_EQ(none.body, "{\"error\":{\"code\":26023,\"message\":\"No input data.\"}}");
    // Parameters in the query do not stand in for the JSON body.
    EXPECT_EQ(Json(Get("/rest/stan/batch?grammar=x"))["error"]["code"].AsInt(), 26023);
}

// AddressField.grm lies in the folder too, but once a list of grammars is configured it is neither
// shown nor opened, and the refusal reads the same as for a grammar that does not exist.
TEST_F(RestServerTest, OnlyAllowedGrammarsAreListedAndOpened) {
    Start("Selvane/Grammars/one=au_address.grm\n");
    EXPECT_EQ(Get("/rest/stan/grammars").body, "{\"Grammars\":[\"au_address\"]}");
    HttpReply r = Get("/rest/stan/grammars/AddressField/stan?input=x&f=xml");
    EXPECT_EQ(r.body, "<StandardiseResult><ErrorCode>26009</ErrorCode><ErrorMessage>Grammar not available"
                      "</ErrorMessage></StandardiseResult>");
}

TEST_F(RestServerTest, CredentialsThatContradictEachOther) {
    Start();
    struct Case {
        std::string path;
        std::vector<std::string> headers;
        int status;
        const char* message;
    };
    // Two sources of identity in one request are refused even though this server needs no
    // authentication. The last case has a single source and passes.
    const Case cases[] = {
        {"/rest/stan/info?token=a&access_token=b", {}, 400, "Both token and access_token provided"},
        {"/rest/stan/info?token=a", {"Authorization: Bearer zz"}, 400, "Token provided in both header and request"},
        {"/rest/stan/info?userid=u&token=a", {}, 400, "Both token and userid provided"},
        {"/rest/stan/info", {"Authorization: Basic dTpw"}, 200, nullptr},
    };
    for (const Case& c : cases) {
        HttpReply r = Get(c.path, c.headers);
        EXPECT_EQ(r.status, c.status) << c.path;
        // A null message marks a case that is expected to succeed, so there is no error to read.
        if (c.message) {
            EXPECT_EQ(Json(r)["error"]["message"].AsString(), c.message) << c.path;
        }
    }
    // The refusal uses the requested format and the endpoint's own result element, so credential
    // errors look like its other errors.
    HttpReply xml = Get("/rest/stan/standardise?userid=u&token=t&f=xml");
    EXPECT_EQ(xml.status, 400);
    EXPECT_EQ(xml.body, "<StandardiseResult><ErrorCode>26024</ErrorCode><ErrorMessage>Both token and userid provided"
                        "</ErrorMessage></StandardiseResult>");
    // A token that is no token of this service: 401 by function, 498 by resource.
    HttpReply bad = Get("/rest/stan/info?token=nonsense");
    // A token is checked whenever one is sent, so a bad one is refused here although the same
    // request without a token would succeed.
    EXPECT_EQ(bad.status, 401);
    EXPECT_EQ(bad.Header("www-authenticate"), "Bearer realm=\"Selvane Web Service\", error=invalid_token");
    EXPECT_EQ(Json(bad)["error"]["code"].AsInt(), 26027);
    EXPECT_EQ(Get("/rest/stan/grammars?token=nonsense").status, 498);
}

TEST_F(RestServerTest, ServerInformation) {
    Start();
    HttpReply plain = Get("/rest/info");
    EXPECT_EQ(plain.status, 200);
    // With neither a query nor a format the answer is an empty body, not the full list.
    EXPECT_EQ(plain.body, "");
    // Segments after "info" are ignored, whereas "info2" is a different name and not found. JSON
    // without a query lists every property, sorted by name.
    JsonValue all = Json(Get("/rest/info/any/thing?f=json"));
    EXPECT_EQ(all["query"].AsString(), "");
    std::vector<std::string> names;
    for (int i = 0; i < all["result"].ArraySize(); ++i) names.push_back(all["result"][i]["Name"].AsString());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "ServerVersion"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "StanLibVersion"), names.end());
    // The property is found without regard to case, but the query is echoed as it was typed. JSON
    // gives a real boolean, XML the word "False".
    EXPECT_EQ(Get("/rest/info?q=authenticationrequired&f=json").body,
              "{\"query\":\"authenticationrequired\",\"result\":false}");
    EXPECT_EQ(Get("/rest/info?q=AuthenticationRequired&f=xml").body,
              "<InfoResult><query>AuthenticationRequired</query><result>False</result></InfoResult>");
    // Without credentials the reply is a Basic challenge, which makes a browser ask for them.
    HttpReply challenge = Get("/rest/info?q=ClearAuthenticationWorkaround&x=u");
    EXPECT_EQ(challenge.status, 401);
    EXPECT_EQ(challenge.body, "Authorisation message");
    EXPECT_EQ(challenge.Header("www-authenticate"), "Basic realm=\"Selvane Web Service\"");
    EXPECT_EQ(Get("/rest/info?q=ClearAuthenticationWorkaround&x=u", {"Authorization: Basic dTpw"}).status, 200);
    // The same header passed with "u" just above, so x is compared with the credentials in exact
    // case.
    EXPECT_EQ(Get("/rest/info?q=ClearAuthenticationWorkaround&x=U", {"Authorization: Basic dTpw"}).status, 401);
}

}  // namespace
