// The SOAP operations of the running selvane, in both namespaces: the
// standardising operations over the project's grammar, the address operations
// over the test plug-in and over a reference set built in the test, and the
// frame around them (authentication, logs).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bindings/paflib/PafLibWrapper.h"
#include "common/TestScratch.h"
#include "service/auth/AuthenToken.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::Field;
using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Properties;
using selvanetest::Selvane;
using selvanetest::SoapRequest;
using selvanetest::XmlValue;
using selvanetest::XmlValues;

// Sends SOAP requests to running selvane processes and compares the replies with three kinds of
// reference: the output of the tormic program, the scripted answers of a test plug-in, and the
// address library called in process. The fixtures pair a scratch directory, a server and a client;
// their Start writes the configuration, starts the server and connects, and has to come before a
// Call. Tests that need other settings stop the server and start it again. Many expectations run
// in a loop over ns1 and ns2, so a difference between the namespaces shows up as a failure in one
// of them.
const char kLine[] = "LVL 10 388 ALBERT HIGHWAY TOOWOOMBA 4350";
// AuthenticationTest and tormic read this folder in place; StandardiseTest serves a copy, so that
// echo.grm can lie beside the project's grammars.
const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

// A grammar folder for the service: the project's grammars, and a grammar
// whose one field is the whole input (for outputs of any length).
std::string GrammarFolder(const TestScratch& scratch) {
    // AddressField.grm is copied so that a test can ask for a grammar that exists in the folder
    // but is not on the allowed list.
    for (const char* name : {"au_address.grm", "au_address_tables.txt", "AddressField.grm"})
        scratch.Write(std::string("grammars/") + name, TestScratch::ReadAll(kGrammars + "/" + name));
    // The output is as long as the input, so a test picks the output length through its input:
    // 2047 characters in give 2047 out. The field width of 4000 lies above the longest input sent,
    // 2048.
    scratch.Write("grammars/echo.grm",
                  "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n4000 ALL everything\n\\POST_PARSE {\n  ALL = INPUT\n}\n");
    return scratch.Path("grammars");
}

// Returns the body without looking at the HTTP status. When the server has closed the connection,
// the client reconnects to its own port so that the next Call can go ahead.
std::string Call(HttpClient& client, const std::string& ns, const std::string& operation, const std::string& fields) {
    HttpReply r = client.Post("/soap", SoapRequest(ns, operation, fields));
    if (r.closed) client.Connect(client.port);
    return r.body;
}

// The tab-delimited fields of tormic's output for one line, and the grammar's field names.
std::vector<std::string> TormicFields(const TestScratch& scratch, const std::string& line) {
    std::string in = scratch.Write("tormic_in.txt", line + "\n");
    std::string out = scratch.Path("tormic_out.txt");
    ChildProcess tormic;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return. The caller notices a failed run by the number of fields.
    EXPECT_TRUE(tormic.Spawn(TORMIC_PATH, "tormic", {"-m1", "-c1", kGrammars + "/au_address.grm", in, out},
                             scratch.Dir(), "tormic", scratch.Dir()));
    EXPECT_EQ(tormic.Wait(), 0) << tormic.Err();
    // Only line ends are stripped from the end of the text. Trailing tabs have to stay, as they
    // stand for empty fields at the end of the record.
    std::string text = TestScratch::ReadAll(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::vector<std::string> fields;
    size_t at = 0;
    // Splits at tabs and keeps empty fields: "a", tab, " b", tab gives "a", "b" and "". The push
    // comes before the test for a last tab, so the text behind that tab counts as a field too.
    // Blanks around a value are trimmed, as the service's values are expected without them.
    for (;;) {
        size_t tab = text.find('\t', at);
        std::string f = text.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        while (!f.empty() && f.back() == ' ') f.pop_back();
        while (!f.empty() && f.front() == ' ') f.erase(0, 1);
        fields.push_back(f);
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return fields;
}

class StandardiseTest : public testing::Test {
  protected:
    // Writes the grammar folder and the configuration anew, so a test may call it again after Stop
    // with other settings. A failed ASSERT_TRUE leaves this method alone, not the test that called
    // it.
    void Start(const std::string& extra = "") {
        server.Config("StanRt/GrammarPath=" + GrammarFolder(scratch) + "\nStanRt/LogFile=" + scratch.Path("marrel.log") +
                      "\n" + extra);
        ASSERT_TRUE(server.Start()) << server.Err();
        client.Connect(server.port);
    }
    // Has to be declared before server, which is constructed from its path; it is also destroyed
    // after it.
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

TEST_F(StandardiseTest, BothNamespacesAnswerAsTormicDoes) {
    Start();
    std::vector<std::string> expected = TormicFields(scratch, kLine);
    // Stops the test when tormic gave no usable record, since the comparison below would then mean
    // nothing.
    ASSERT_EQ(expected.size(), 19u);
    for (const char* ns : {"ns1", "ns2"}) {
        std::string reply = Call(client, ns, "Standardise",
                                 Field(ns, "Grammar", "au_address.grm") + Field(ns, "Input", kLine) + Properties(ns, {}));
        EXPECT_EQ(XmlValue(reply, "ErrorCode"), "0") << reply;
        // XmlValue gives "" for the expected empty text, so found is needed to show that the
        // element is really in the reply.
        bool found = false;
        EXPECT_EQ(XmlValue(reply, "ErrorString", 0, &found), "");
        EXPECT_TRUE(found);
        // The namespaces name the list of fields differently: NameValuePairs in ns1, OutputFields
        // in ns2.
        EXPECT_NE(reply.find(std::string(ns == std::string("ns1") ? "NameValuePairs" : "OutputFields")),
                  std::string::npos);
        std::vector<std::string> names = XmlValues(reply, "Name"), values = XmlValues(reply, "Value");
        ASSERT_EQ(names.size(), 19u) << reply;
        EXPECT_EQ(names[0], "FLAT_TYPE");
        EXPECT_EQ(names[18], "REMAINDER");
        // Compares whole lists, so the number and order of the values count as well as their text.
        EXPECT_EQ(values, expected) << ns;
    }
}

// The grammars that Standardise and BatchStan used stay compiled between
// requests while grammars are kept alive, and only then.
TEST_F(StandardiseTest, UsedGrammarsStayLoadedWhileKeptAlive) {
    // The first round uses the default keep-alive time, the second sets it to 0.
    for (bool keep : {true, false}) {
        server.Stop();
        Start(keep ? "" : "Selvane/GrammarKeepAliveDuration=0\n");
        std::string p = Properties("ns2", {});
        std::string one = Call(client, "ns2", "Standardise",
                               Field("ns2", "Grammar", "au_address.grm") + Field("ns2", "Input", kLine) + p);
        // The item is written out as markup inside the field's text, which gives a batch of one
        // record.
        std::string batch =
            Call(client, "ns2", "BatchStan",
                 Field("ns2", "Grammar", "echo.grm") + Field("ns2", "InputRecords", "<ns2:item>x</ns2:item>") + p);
        EXPECT_EQ(XmlValue(one, "ErrorCode"), "0") << one;
        EXPECT_EQ(XmlValue(batch, "ErrorCode"), "0") << batch;
        // Asked through ns1 although ns2 used the grammars: the list belongs to the server, not to
        // a namespace.
        std::string loaded = XmlValue(Call(client, "ns1", "GetProperties",
                                           Field("ns1", "Database", "") + Field("ns1", "Name", "Stan:LoadedGrammars")),
                                      "Result");
        // Comparing with keep tests both directions at once: the name has to be present in the
        // first round and absent in the second.
        EXPECT_EQ(loaded.find("au_address") != std::string::npos, keep) << loaded;
        EXPECT_EQ(loaded.find("echo") != std::string::npos, keep) << loaded;
    }
}

// Handles kept between requests answer as freshly opened ones do, also after
// a request that failed on its handle.
TEST_F(StandardiseTest, KeptHandlesAnswerAsNewOnes) {
    // Indexed by keep: replies[1] comes from the server that keeps its handles, replies[0] from
    // the one with a keep-alive time of 0.
    std::vector<std::string> replies[2];
    for (bool keep : {true, false}) {
        server.Stop();
        Start(keep ? "" : "Selvane/GrammarKeepAliveDuration=0\n");
        std::string p = Properties("ns2", {});
        // The first line returns at the end, so its reply is also compared after an empty input
        // and another address have gone through the same grammar.
        for (const char* input : {kLine, "", "9 SMITH ST SUNNYVALE QLD 4000", kLine}) {
            replies[keep].push_back(Call(client, "ns2", "Standardise",
                                         Field("ns2", "Grammar", "au_address.grm") + Field("ns2", "Input", input) + p));
            // 2047 characters fit, 2048 fail, and the 10 that follow have to be answered properly
            // right after the failure on the same grammar.
            for (size_t length : {2047, 2048, 10})
                replies[keep].push_back(Call(client, "ns2", "Standardise",
                                             Field("ns2", "Grammar", "echo.grm") +
                                                 Field("ns2", "Input", std::string(length, 'x')) + p));
        }
    }
    // Each server gets 4 inputs with 1 address and 3 echo requests, so 16 replies; the loop below
    // relies on equal sizes.
    ASSERT_EQ(replies[0].size(), replies[1].size());
    for (size_t i = 0; i < replies[0].size(); ++i) EXPECT_EQ(replies[1][i], replies[0][i]) << i;
    // Index 2 is the echo request of 2048 characters in the first round. Its code 61 proves that a
    // request did fail, without which the comparison would not cover the case.
    EXPECT_EQ(XmlValue(replies[1][2], "ErrorCode"), "61") << replies[1][2];
}

TEST_F(StandardiseTest, GrammarsOutsideTheAllowedListAreNotOpened) {
    Start("Selvane/Grammars/one=au_address.grm\n");
    for (const char* ns : {"ns1", "ns2"}) {
        // Three ways past the list: a grammar in the folder that is not listed, the listed one
        // reached through a path, and an absolute path.
        for (const char* grammar : {"AddressField.grm", "../grammars/au_address.grm", "/etc/passwd"}) {
            std::string g = Field(ns, "Grammar", grammar);
            std::string p = Properties(ns, {});
            std::vector<std::string> replies = {
                Call(client, ns, "Standardise", g + Field(ns, "Input", kLine) + p),
                Call(client, ns, "BatchStan", g + Field(ns, "InputRecords", "") + p),
                Call(client, ns, "GetGrammarInfo", g + p),
            };
            // GetGrammarProperty is called in ns2 alone throughout these tests.
            if (std::string(ns) == "ns2")
                replies.push_back(Call(client, ns, "GetGrammarProperty", g + Field(ns, "PropertyName", "CheckSum") + p));
            for (const std::string& r : replies) {
                EXPECT_EQ(XmlValue(r, "ErrorCode"), "26009") << grammar << r;
                EXPECT_EQ(XmlValue(r, "ErrorString"), "Grammar not available") << r;
            }
        }
    }
}

TEST_F(StandardiseTest, BatchesGrammarInfoAndProperties) {
    Start("Selvane/BatchStanRecordLimit=100\n");
    for (const char* ns : {"ns1", "ns2"}) {
        // Builds the record array in the form of each namespace. ns1 takes an unqualified element
        // whose arrayType carries the count, for example xsd:string[100] for 100 records; ns2
        // takes a qualified element without it. The count and the items both come from n, so they
        // agree.
        auto records = [&](int n) {
            std::string items;
            for (int i = 0; i < n; ++i) items += Field(ns, "item", "12 Smith St Sydney NSW 2000");
            std::string attributes = std::string(ns) == "ns1"
                                         ? " SOAP-ENC:arrayType=\"xsd:string[" + std::to_string(n) + "]\""
                                         : "";
            std::string tag = std::string(ns) == "ns1" ? "InputRecords" : "ns2:InputRecords";
            return "<" + tag + attributes + ">" + items + "</" + tag + ">";
        };
        std::string g = Field(ns, "Grammar", "au_address.grm");
        // One record above the limit refuses the whole batch with -1; exactly 100 are served
        // below.
        std::string over = Call(client, ns, "BatchStan", g + records(101) + Properties(ns, {}) +
                                                             Field(ns, "OutputDelimiter", "|;"));
        EXPECT_EQ(XmlValue(over, "ErrorCode"), "-1") << over;
        EXPECT_EQ(XmlValue(over, "ErrorString"), "Request contains more than 100 records.");
        std::string served = Call(client, ns, "BatchStan", g + records(100) + Properties(ns, {}) +
                                                               Field(ns, "OutputDelimiter", "|;"));
        EXPECT_EQ(XmlValue(served, "ErrorCode"), "0") << served.substr(0, 500);
        std::vector<std::string> out = XmlValues(served, "item");
        ASSERT_EQ(out.size(), 100u);
        // Five empty fields come before the street number, so the record starts with five
        // delimiters, then 12, then five more: 5 + 2 + 5 = 12 characters. Of the two delimiter
        // characters sent, | is the one between fields.
        EXPECT_EQ(out[0].substr(0, 12), "|||||12|||||") << out[0];
        EXPECT_EQ(XmlValue(served, "FieldNames").substr(0, 21), "FLAT_TYPE|FLAT_NUMBER");

        std::string info = Call(client, ns, "GetGrammarInfo", g + Properties(ns, {}));
        EXPECT_EQ(XmlValue(info, "OutputFormat"), "Delimited");
        // The grammar's own delimiter, a tab: the one sent with the batch just before applied to
        // that request and did not stay with the grammar.
        EXPECT_EQ(XmlValue(info, "OutputDelimiter"), "\t");
        EXPECT_EQ(XmlValues(info, "Size").size(), 19u);
        EXPECT_EQ(XmlValue(info, "Size", 0), "5");
    }
    // An empty grammar name is not turned away with 26009 here; the reply carries the library's
    // own code and text.
    std::string property = Call(client, "ns2", "GetGrammarProperty",
                                Field("ns2", "Grammar", "") + Field("ns2", "PropertyName", "CheckSum"));
    EXPECT_EQ(XmlValue(property, "ErrorCode"), "1102");
    EXPECT_EQ(XmlValue(property, "ErrorString").substr(0, 21), "ERR_STAN32_INVALID_ID");
    std::string checksum = Call(client, "ns2", "GetGrammarProperty",
                                Field("ns2", "Grammar", "au_address.grm") + Field("ns2", "PropertyName", "CheckSum"));
    EXPECT_EQ(XmlValue(checksum, "ErrorCode"), "0");
    EXPECT_FALSE(XmlValue(checksum, "Result").empty());
    // Starts as true so that the false expected below has to come from XmlValue. On success this
    // operation leaves ErrorString out, where Standardise sends it empty.
    bool found = true;
    XmlValue(checksum, "ErrorString", 0, &found);
    EXPECT_FALSE(found) << checksum;

    // Output of 2047 characters fits; above it: code 61 and no pairs.
    std::string fits = Call(client, "ns1", "Standardise",
                            Field("ns1", "Grammar", "echo.grm") + Field("ns1", "Input", std::string(2047, 'x')));
    EXPECT_EQ(XmlValue(fits, "ErrorCode"), "0");
    EXPECT_EQ(XmlValue(fits, "Value").size(), 2047u);
    std::string tooLong = Call(client, "ns1", "Standardise",
                               Field("ns1", "Grammar", "echo.grm") + Field("ns1", "Input", std::string(2048, 'x')));
    EXPECT_EQ(XmlValue(tooLong, "ErrorCode"), "61") << tooLong.substr(0, 400);
    EXPECT_TRUE(XmlValues(tooLong, "item").empty());
}

TEST_F(StandardiseTest, LogLinesAndServerProperties) {
    Start("Selvane/LogFile=" + scratch.Path("requests.log") + "\nSelvane/Grammars/1=au_address.grm\n" +
          "Selvane/IpHeaderName=X-Client-IP\nSelvane/TrustedProxies/1=127.0.0.1\n");
    Call(client, "ns1", "Standardise", Field("ns1", "Grammar", "au_address.grm") + Field("ns1", "Input", kLine));
    std::string line = server.File("requests.log");
    // The next check reads the character at index 4, so an empty log has to end the test here.
    ASSERT_FALSE(line.empty());
    // A four-digit year takes indexes 0 to 3, which puts the first slash at 4.
    EXPECT_EQ(line[4], '/');  // the date first
    // The newline in the pattern fixes address and user as the last two columns. A request without
    // credentials is logged as Anonymous.
    EXPECT_NE(line.find("\t127.0.0.1\tAnonymous\n"), std::string::npos) << line;
    // The address a trusted proxy passes on is the client's.
    client.Request("POST", "/soap",
                   SoapRequest("ns1", "Standardise", Field("ns1", "Grammar", "au_address.grm") + Field("ns1", "Input", kLine)),
                   "text/xml", {"X-Client-IP: 10.9.8.7"});
    EXPECT_NE(server.File("requests.log").find("\t10.9.8.7\tAnonymous\n"), std::string::npos);

    for (const char* ns : {"ns1", "ns2"}) {
        // With an empty Database the question goes to the server itself and not to a reference
        // file.
        std::string name = Call(client, ns, "GetProperties", Field(ns, "Database", "") + Field(ns, "Name", "Name"));
        EXPECT_EQ(XmlValue(name, "Result"), "QZ SOAP Server");
        // Written in lower case, and still answered; the value is the one grammar of the
        // configured list.
        std::string processes =
            Call(client, ns, "GetProperties", Field(ns, "Database", "") + Field(ns, "Name", "stan:defaultprocesses"));
        EXPECT_EQ(XmlValue(processes, "Result"), "au_address.grm");
        // An unknown name gives an empty Result with code 0, so a caller cannot tell it from a
        // property that is empty.
        std::string unknown =
            Call(client, ns, "GetProperties", Field(ns, "Database", "") + Field(ns, "Name", "Stan:NoSuchThing"));
        EXPECT_EQ(XmlValue(unknown, "Result"), "");
        EXPECT_EQ(XmlValue(unknown, "ErrorCode"), "0");
    }
}

// The request log, kept open between lines, starts afresh when it is moved
// away or removed, as a log rotator expects.
TEST_F(StandardiseTest, TheRequestLogStartsAfreshAfterRotation) {
    Start("Selvane/LogFile=" + scratch.Path("requests.log") + "\n");
    // One request makes one line, so counting newlines counts requests.
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    std::string request = Field("ns2", "Grammar", "au_address.grm") + Field("ns2", "Input", kLine);
    Call(client, "ns2", "Standardise", request);
    Call(client, "ns2", "Standardise", request);
    EXPECT_EQ(lines(server.File("requests.log")), 2);
    // A renamed file keeps taking the lines of a process that still has it open. The server
    // therefore has to notice the move: the third request must give a new file with 1 line and
    // leave the old one at 2.
    std::filesystem::rename(scratch.Path("requests.log"), scratch.Path("requests.log.1"));
    Call(client, "ns2", "Standardise", request);
    EXPECT_EQ(lines(server.File("requests.log")), 1);
    EXPECT_EQ(lines(server.File("requests.log.1")), 2);
    // A removed file can still be written through an open descriptor, and those lines would be
    // lost; finding 1 line shows that a new file was made.
    std::filesystem::remove(scratch.Path("requests.log"));
    Call(client, "ns2", "Standardise", request);
    EXPECT_EQ(lines(server.File("requests.log")), 1);
}

TEST_F(StandardiseTest, OddRequestsGetErrorCodesNotFaults) {
    Start();
    // No grammar at all: the library's code in the reply.
    HttpReply noGrammar = client.Post("/soap", SoapRequest("ns2", "Standardise", Field("ns2", "Input", kLine)));
    // Posted directly and not through Call, because the HTTP status matters here: the failure has
    // to travel in the body of a normal 200 reply.
    EXPECT_EQ(noGrammar.status, 200);
    EXPECT_EQ(XmlValue(noGrammar.body, "ErrorCode"), "74");
    // Call would have done this; the direct Post leaves it to the test.
    if (noGrammar.closed) client.Connect(server.port);
    // Thousands of properties, and a control character in the input.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 5000; ++i) many.push_back({"Name" + std::to_string(i), "value"});
    // The control character is sent as a character reference, and comes back as a blank in the
    // value.
    std::string reply = Call(client, "ns1", "Standardise",
                             Field("ns1", "Grammar", "echo.grm") + Field("ns1", "Input", "bell&#x7;here") +
                                 Properties("ns1", many));
    EXPECT_EQ(XmlValue(reply, "ErrorCode"), "0") << reply.substr(0, 300);
    EXPECT_EQ(XmlValue(reply, "Value"), "bell here");
    // A batch without records: the field names, no records.
    std::string empty = Call(client, "ns2", "BatchStan", Field("ns2", "Grammar", "au_address.grm"));
    EXPECT_EQ(XmlValue(empty, "ErrorCode"), "0");
    EXPECT_EQ(XmlValue(empty, "FieldNames").substr(0, 9), "FLAT_TYPE");
    EXPECT_TRUE(XmlValues(empty, "item").empty());
}

// --- authentication ------------------------------------------------------------------

class AuthenticationTest : public testing::Test {
  protected:
    void Start(const std::string& extra) {
        // Server id and token key are fixed so that a test can seal a token of its own that this
        // server accepts as genuine.
        server.Config("StanRt/GrammarPath=" + kGrammars + "\nStanRt/LogFile=" + scratch.Path("marrel.log") +
                      "\nSelvane/ServerId=tests\nSelvane/TokenKey=00112233445566778899aabbccddeeff\n" + extra);
        ASSERT_TRUE(server.Start()) << server.Err();
        client.Connect(server.port);
    }
    // Sends a request that is valid apart from its credentials, so an error code in the reply
    // comes from authentication. The credentials travel as request properties.
    std::string Standardise(const std::vector<std::pair<std::string, std::string>>& credentials) {
        return Call(client, "ns2", "Standardise",
                    Field("ns2", "Grammar", "au_address.grm") + Field("ns2", "Input", kLine) +
                        Properties("ns2", credentials));
    }
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

TEST_F(AuthenticationTest, UserIdRequiredWithoutAPlugin) {
    Start("Selvane/RequireUserId=True\n");
    std::string r = Standardise({});
    EXPECT_EQ(XmlValue(r, "ErrorCode"), "26025");
    EXPECT_EQ(XmlValue(r, "ErrorString"), "User ID required");
    // The property name is accepted in lower case, and with no plug-in to ask, a name without a
    // password is enough.
    EXPECT_EQ(XmlValue(Standardise({{"userid", "anyone"}}), "ErrorCode"), "0");
}

TEST_F(AuthenticationTest, ThePlugInAndTokensDecide) {
    std::string plugin = std::string(CORVANE_LIB_DIR) + "/libauthplugin.so";
    // Set before Start because a child process receives its environment when it is started; it is
    // removed right afterwards so that later children do not get it.
    setenv("CORVANE_AUTHPLUGIN_LOG", scratch.Path("plugin.log").c_str(), 1);
    Start("Selvane/AuthenticationDLL=" + plugin + "\nSelvane/AuthenticationFunction3=AuthenticateUser3\n" +
          "Selvane/LogFunction=LogRequest\nSelvane/LogErrorFile=" + scratch.Path("errors.log") + "\n");
    unsetenv("CORVANE_AUTHPLUGIN_LOG");
    struct Case {
        std::vector<std::pair<std::string, std::string>> credentials;
        std::string code, text;
    };
    // For mute the plug-in refuses without a message, so the general text has to appear, while bob
    // gets the plug-in's own. In the last case the user and password are right but the token is
    // not, and the request is refused: a token that is present decides, and the password does not
    // make up for it.
    const Case cases[] = {
        {{}, "26025", "UserId or authentication token required"},
        {{{"UserId", "alice"}, {"Password", "   "}}, "26026", "Password required"},
        {{{"UserId", "mute"}, {"Password", "x"}}, "26000", "Authentication error"},
        {{{"UserId", "bob"}, {"Password", "x"}}, "26000", "Wrong password for bob"},
        {{{"UserId", "alice"}, {"Password", "wonderland"}}, "0", ""},
        {{{"UserId", "alice"}, {"Password", "wonderland"}, {"Token", "garbage"}}, "26027",
         "Authentication token invalid"},
    };
    for (const Case& c : cases) {
        std::string r = Standardise(c.credentials);
        EXPECT_EQ(XmlValue(r, "ErrorCode"), c.code) << r;
        EXPECT_EQ(XmlValue(r, "ErrorString"), c.text);
    }
    // No secret reaches a log.
    EXPECT_EQ(server.File("errors.log").find("wonderland"), std::string::npos);
    std::string pluginLog = TestScratch::ReadAll(scratch.Path("plugin.log"));
    EXPECT_NE(pluginLog.find("|alice|Standardise|"), std::string::npos) << pluginLog;
    // Shows that failed requests reach the plug-in's log function too.
    EXPECT_NE(pluginLog.find("|Error|"), std::string::npos);
    // Three blanks were the password of the second case, so finding them would mean that a
    // password had been logged.
    EXPECT_EQ(pluginLog.find("   "), std::string::npos);

    // A token with a limit of 5: five counted queries, then the limit.
    HttpReply issued = client.Post("/rest/generateToken", "username=alice&password=wonderland&querylimit=5",
                                   "application/x-www-form-urlencoded");
    // The body of this reply is the token itself, so an error page must not be taken for one.
    ASSERT_EQ(issued.status, 200);
    std::string token = issued.body;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(XmlValue(Standardise({{"Token", token}}), "ErrorCode"), "0") << i;
    // The sixth query: numbers 0 to 4 of the loop have used up the limit of 5.
    std::string refused = Standardise({{"Token", token}});
    EXPECT_EQ(XmlValue(refused, "ErrorCode"), "26029");
    EXPECT_EQ(XmlValue(refused, "ErrorString"), "Query limit reached");
    // Operations that count no query still pass.
    std::string info = Call(client, "ns2", "GetGrammarInfo",
                            Field("ns2", "Grammar", "au_address.grm") + Properties("ns2", {{"Token", token}}));
    EXPECT_EQ(XmlValue(info, "ErrorCode"), "0");

    // An expired token, sealed with the server's key and id.
    ASSERT_TRUE(SetTokenKey("00112233445566778899aabbccddeeff"));
    gsServerId = "tests";
    std::vector<unsigned char> record = {0, 89};
    // Token times count seconds from kTokenEpoch and not from the system's epoch, and are kept in
    // 32 bits.
    uint32_t now = static_cast<uint32_t>(time(nullptr) - kTokenEpoch);
    // Written as four bytes each, highest first, whatever the byte order of the machine:
    // 0x01020304 becomes 1, 2, 3, 4. The first two times lie 600 and 60 seconds in the past, so
    // the token is over by a minute.
    for (uint32_t v : {now - 600, now - 60, 0u, 0xFFFFFFFFu})
        for (int shift = 24; shift >= 0; shift -= 8) record.push_back(static_cast<unsigned char>(v >> shift));
    // The number of characters in alice, which follow.
    record.push_back(5);
    for (char c : std::string("alice")) record.push_back(static_cast<unsigned char>(c));
    while ((record.size() + 20) % 12) record.push_back(0);
    // The record had 2 + 16 + 1 + 5 = 24 bytes and was padded with 4 zeros, because 28 + 20 = 48
    // is a multiple of 12. The digest covers the padding, so it can be taken only now, and it is
    // appended last.
    std::vector<unsigned char> digest = TokenDigest(record);
    record.insert(record.end(), digest.begin(), digest.end());
    std::string expired = Standardise({{"Token", SealTokenRecord(record)}});
    EXPECT_EQ(XmlValue(expired, "ErrorCode"), "26027");
    // An unreadable token has the same code, 26027, but the text "invalid". The text "expired"
    // proves that the server opened the token and read its times.
    EXPECT_EQ(XmlValue(expired, "ErrorString"), "Authentication token expired");
}

// --- address operations ------------------------------------------------------------------

class AddressTest : public testing::Test {
  protected:
    // The portable program over the test copy of libwendle and its test plug-ins.
    void Start(const std::string& extra) {
        std::string testlib = std::string(CORVANE_BINARY_DIR) + "/testlib";
        program = selvanetest::PortableSelvane(
            scratch.Path("bin"), {{"libwendle.so", testlib + "/wendle/libwendle.so"},
                                  {"libnorrow.so", testlib + "/wendleplugins/libnorrow.so"},
                                  {"libmarrel.so", std::string(CORVANE_LIB_DIR) + "/libmarrel.so"}});
        arf = scratch.Path("arf");
        scratch.Write("arf/PAF.ver", "DatabaseName=AU.test\n");
        // Makes the plug-in fail this one function with a code and text that the test can
        // recognise in the reply.
        scratch.Write("arf/answers.txt", "ValidateFullAddress=6201\tcannot validate\n");
        // Both names lead to the same folder, so when AU.other is refused the cause is the allowed
        // list and not a missing reference file.
        server.Config("PafDir=" + arf + "\nARF/AU/test=" + arf + "\nARF/AU/other=" + arf + "\n" + extra);
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        client.Connect(server.port);
    }
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
    std::string program, arf;
};

TEST_F(AddressTest, ReplyFieldsAndErrorLogOverTheTestPlugIn) {
    Start("Selvane/ARFs/1=AU.test\nSelvane/LogErrorFile=" + scratch.Path("errors.log") + "\nSelvane/LogErrorFormat=JSON\n");
    for (const char* ns : {"ns1", "ns2"}) {
        // A long property value arrives whole (601 first, then the large buffer).
        std::string big(10000, 'b');
        // The plug-in hands back a property it was given, so sending Big and asking for it shows
        // what reached the reference file. Password is sent along for the check below.
        std::string property = Call(client, ns, "GetProperties",
                                    Field(ns, "Database", "AU.test") + Field(ns, "Name", "Big") +
                                        Properties(ns, {{"Big", big}, {"Password", "never"}}));
        EXPECT_EQ(XmlValue(property, "Result").size(), big.size()) << property.substr(0, 300);
        EXPECT_EQ(XmlValue(property, "Result"), big);
        EXPECT_EQ(XmlValue(property, "ErrorCode"), "0");
        // Server-side properties never reach the reference file.
        std::string hidden = Call(client, ns, "GetProperties",
                                  Field(ns, "Database", "AU.test") + Field(ns, "Name", "Password") +
                                      Properties(ns, {{"Password", "never"}}));
        // Big came back by the same route, so an empty Result means that Password was held back on
        // the way.
        EXPECT_EQ(XmlValue(hidden, "Result"), "");

        std::string refused =
            Call(client, ns, "ValidateFullAddress", Field(ns, "Database", "AU.other") + Field(ns, "Input", "x") +
                                                        Field(ns, "Options", "1"));
        EXPECT_EQ(XmlValue(refused, "ErrorCode"), "26010");
        EXPECT_EQ(XmlValue(refused, "ErrorString"), "ARF not available");
        // A refused request still carries a Result element, empty; found tells this apart from a
        // missing one.
        bool found = false;
        EXPECT_EQ(XmlValue(refused, "Result", 0, &found), "");
        EXPECT_TRUE(found);

        std::string failed =
            Call(client, ns, "ValidateFullAddress", Field(ns, "Database", "AU.test") + Field(ns, "Input", "x") +
                                                        Field(ns, "Options", "1"));
        EXPECT_EQ(XmlValue(failed, "ErrorCode"), "6201");
        EXPECT_EQ(XmlValue(failed, "ErrorString"), "cannot validate") << failed;  // the library's own text

        std::string formatted =
            Call(client, ns, "FormatAddress", Field(ns, "Database", "AU.test") + Field(ns, "Input", "a\tb") +
                                                  Field(ns, "Options", "3"));
        // The plug-in's answer repeats the options and the input, which shows that the number 3
        // and the tab arrived unchanged.
        EXPECT_EQ(XmlValue(formatted, "Result"), "FormatAddress[3]:a\tb");
        EXPECT_EQ(XmlValue(formatted, "ErrorString"), "");

    }
    // The error log holds JSON objects; the refused reference file among them.
    std::string errors = server.File("errors.log");
    ASSERT_FALSE(errors.empty());
    // The property requests before it succeeded, so the first record is the refusal of AU.other in
    // ns1.
    std::string first = errors.substr(0, errors.find('\n'));
    std::string path = scratch.Write("first.json", first);
    // A separate JSON parser reads the record, so the check fails on malformed JSON as well as on
    // wrong values. It prints the code and whether the user is empty.
    std::string command = "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); print(d['error']['code'], "
                          "d['user'] == '')\" " + path;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // Starts empty, so if the command prints nothing the comparison below fails cleanly.
    char out[256] = "";
    fgets(out, sizeof out, p);
    pclose(p);
    EXPECT_STREQ(out, "26010 True\n") << first;
}

// --- a reference set built in the test -------------------------------------------------

// An address grammar for the generated set: the 42 fields of an address
// record, with the input as the street name.
std::string StandInAddressGrammar() {
    std::string g = "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n";
    // The order is the record layout and must not change. Dpid is the eighth name, just as
    // 30000001 is the eighth field of the record formatted in the test below.
    std::string names = "State Postcode LocalityName StreetName StreetType StreetSuffix PostalType Dpid StreetNumber1 "
                        "StreetNumberSuffix1 StreetNumber2 StreetNumberSuffix2 FlatType FlatNumber Level LevelNumber "
                        "BuildingName1 BuildingName2 LotNumber PostalNumber PostalNumberPrefix PostalNumberSuffix "
                        "PrimaryPointFlag SynonymFlag Synonym FinalAddressFlag BorderName BorderPostcode "
                        "AlternateStreetName AlternateStreetType AlternateStreetSuffix LocalityDID GroupDID ErrorFlag "
                        "AmendedFlag PreAddress PostAddress Barcode37 FlagString AddressLine1 AddressLine2 GifFlags";
    size_t at = 0;
    while (at < names.size()) {
        size_t space = names.find(' ', at);
        // The last name has no blank after it; taking the end of the text instead gives that name
        // its line, and the next position then ends the loop.
        if (space == std::string::npos) space = names.size();
        g += "100 " + names.substr(at, space - at) + "\n";
        at = space + 1;
    }
    // The fields without an assignment stay in the layout, so the record still has its 42 columns.
    return g + "\\POST_PARSE {\n  StreetName = LEFT(INPUT, 60)\n  State = \"QLD\"\n  FinalAddressFlag = \"F\"\n}\n";
}

TEST(GeneratedSetTest, AnswersAsTheLibraryDoesInProcess) {
    TestScratch scratch;
    std::string bin = std::string(CORVANE_BINARY_DIR) + "/bin/";
    ChildProcess generate, build;
    ASSERT_TRUE(generate.Spawn(bin + "rawpafgen", "rawpafgen", {"-n", "300", "-s", "7", scratch.Path("raw")},
                               scratch.Dir(), "rawpafgen"));
    ASSERT_EQ(generate.Wait(), 0) << generate.Err();
    std::filesystem::create_directories(scratch.Path("arf"));
    // One answer per line for the questions of ambrec, which runs here without a user.
    std::string answers = scratch.Write("ambrec.in", "3\n1\n2010\n1\nn\ny\ny\n0\n0\n");
    ASSERT_TRUE(build.Spawn(bin + "ambrec", "ambrec", {scratch.Path("raw")}, scratch.Dir(), "ambrec",
                            scratch.Path("arf"), answers));
    ASSERT_EQ(build.Wait(), 0) << build.Err();
    // The plug-in validates a reference set through _ArfGeocode.grm (a G-NAF set through _ArfAddress.grm).
    scratch.Write("grammars/_ArfGeocode.grm", StandInAddressGrammar());
    scratch.Write("grammars/_ArfAddress.grm", StandInAddressGrammar());
    std::string config = "PafDir=" + scratch.Path("arf") + "\nStanRt/GrammarPath=" + scratch.Path("grammars") +
                         "\nStanRt/LogFile=" + scratch.Path("marrel.log") + "\nSelvane/LogItems=127\n";
    Selvane server(scratch.Dir());
    server.Config(config);
    ASSERT_TRUE(server.Start()) << server.Err();
    HttpClient client(server.port);

    // The same calls in process, over the same configuration, on a thread of
    // their own so that the library's per-thread state ends with it.
    setenv("CORVANE_CONFIG_FILE", scratch.Path(".corvane").c_str(), 1);
    // Being static, the wrapper lives until the test program ends, and the thread below can use it
    // without capturing it.
    static PafLibWrapper paf(CORVANE_LIB_DIR "/libwendle.so");
    char error[256] = "";
    ASSERT_EQ(paf.Load(error), 0) << error;
    const long dpid = 30000001;
    // A record of the 42-field layout to format.
    std::string input = "QLD\t4000\tSUNNYVALE\tSMITH\tST\t\t\t30000001\t12";
    // The text above has 9 fields and 8 tabs; 33 more tabs make 41, and so 42 fields.
    for (int i = 9; i < 42; ++i) input += "\t";
    char record[1024] = "", description[256] = "";
    char formatted[256] = "", validated[2048] = "", bars[128] = "";
    // The codes that start at -1 would show a step that was never reached as a failure. The
    // results live outside the thread because an ASSERT inside it would leave only the lambda and
    // not the test; they are checked after the join.
    int opened = -1, byDpidCode = 0, formatCode = 0, validation = 0, barcodeCode = -1, listCode = -1;
    std::string listCriteria;
    std::vector<std::string> listed;
    std::thread inProcess([&] {
        int id = 0;
        opened = paf.pafOpenArfId(&id, 0, "");
        if (opened != 0) return;
        byDpidCode = paf.pafDpidToAddressId(id, dpid, record, 1023);
        // Asked for on the same thread and before the next library call, so that it belongs to
        // this failure.
        if (byDpidCode) paf.pafGetErrorDescription(description, byDpidCode, 255);
        formatCode = paf.pafFormatAddressId(id, input.c_str(), formatted, 0, 255);
        char validationError[256] = "";
        validation = paf.pafValidateFullAddressId(id, "12 SMITH ST\tSUNNYVALE QLD 4000", validated, 2047, 2,
                                                  validationError);
        int length = 127;
        barcodeCode = paf.pafBuildBarcode_("11", std::to_string(dpid).c_str(), "", true, bars, &length);
        // The addresses of the record's state and postcode, as GetAddresses lists them.
        std::string r = record;
        // Takes the text up to the second tab: for a record that begins QLD, tab, 4000, tab, that
        // is the first 8 characters. With fewer than two tabs the criteria are empty.
        size_t tab = r.find('\t'), tab2 = tab == std::string::npos ? tab : r.find('\t', tab + 1);
        listCriteria = tab2 == std::string::npos ? "" : r.substr(0, tab2);
        char item[1024] = "";
        listCode = paf.pafGetAddressId(id, listCriteria.c_str(), item, 1023);
        // A record that is empty or starts with a tab ends the list. Up to 101 records are
        // collected, one more than the service returns, which is enough to know whether there are
        // more.
        while (listCode == 0 && item[0] && item[0] != '\t' && listed.size() < 101) {
            listed.emplace_back(item);
            // Overwrites listCode, so the code compared with the reply is that of the last call
            // and not of the first.
            listCode = paf.pafGetNextAddressId(id, item, 1023);
        }
        paf.pafClosePafId(id);
    });
    // The thread writes the variables above by reference, so they may be read only after this.
    inProcess.join();
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(barcodeCode, 0);
    ASSERT_EQ(validation, 0);
    for (const char* ns : {"ns1", "ns2"}) {
        // An empty Database stands for the same reference set as the empty name opened in process.
        std::string byDpid = Call(client, ns, "DpidToAddress", Field(ns, "Database", "") +
                                                                   Field(ns, "Dpid", std::to_string(dpid)));
        EXPECT_EQ(XmlValue(byDpid, "ErrorCode"), std::to_string(byDpidCode));
        EXPECT_EQ(XmlValue(byDpid, "Result"), record) << byDpid;
        // The description is fetched only on failure, so there is nothing to compare on success.
        if (byDpidCode) {
            EXPECT_EQ(XmlValue(byDpid, "ErrorString"), description);
        }
        std::string format = Call(client, ns, "FormatAddress", Field(ns, "Database", "") + Field(ns, "Input", input) +
                                                                   Field(ns, "Options", "0"));
        EXPECT_EQ(XmlValue(format, "ErrorCode"), std::to_string(formatCode));
        EXPECT_EQ(XmlValue(format, "Result"), formatted);
        std::string barcode =
            Call(client, ns, "BuildBarcode", Field(ns, "FormatControl", "11") + Field(ns, "Dpid", std::to_string(dpid)) +
                                                 Field(ns, "CustomerInfo", "") + Field(ns, "NCoding", "true"));
        EXPECT_EQ(XmlValue(barcode, "Result"), bars);
        std::string validate = Call(client, ns, "ValidateFullAddress",
                                    Field(ns, "Database", "") + Field(ns, "Input", "12 SMITH ST\tSUNNYVALE QLD 4000") +
                                        Field(ns, "Options", "2"));
        EXPECT_EQ(XmlValue(validate, "ErrorCode"), std::to_string(validation));
        EXPECT_EQ(XmlValue(validate, "Result"), validated) << validate;
        std::string list = Call(client, ns, "GetAddresses", Field(ns, "Database", "") +
                                                               Field(ns, "InputFields", listCriteria) +
                                                               Field(ns, "StartFrom", "0"));
        EXPECT_EQ(XmlValue(list, "ErrorCode"), std::to_string(listCode)) << list.substr(0, 400);
        if (listCode == 0) {
            std::vector<std::string> items = XmlValues(list, "item");
            // The service returns at most 100 addresses; a 101st one in listed is dropped here.
            std::vector<std::string> expected(listed.begin(), listed.begin() + std::min<size_t>(listed.size(), 100));
            EXPECT_EQ(items, expected);
            // With 101 collected the reply must say 1, that more follow; with exactly 100 or fewer
            // it says 0.
            EXPECT_EQ(XmlValue(list, "FindStatus"), listed.size() > 100 ? "1" : "0");
        }
    }
}

}  // namespace
