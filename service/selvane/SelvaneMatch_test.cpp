// Matching, single-line search, refresh, heart beat and token operations of
// the running selvane, over SOAP in both namespaces and over REST, with the
// stand-ins of the matching and single-line search libraries.

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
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

using Pairs = std::vector<std::pair<std::string, std::string>>;

// File 2 of the specification: key, first name, last name, city, type, pass.
const char kPeople[] =
    "K1\tAnn\tLee\tPerth\t2\t1\n"
    "K2\tAnn\tLee\tHobart\t1\t1\n"
    "K3\tAnn\tLee\tPerth\t1\t1\n"
    "K4\tAnn\tLea\tPerth\t1\t2\n"
    "K5\tBob\tNg\tDarwin\t1\t1\n";
const char kAnn[] = "Z\tAnn\tLee\tPerth";

class MatchServerTest : public testing::Test {
  protected:
    // A service over the specification folder and the data sets of the scratch folder.
    void Start(const std::string& extra = "", const std::string& program = SELVANE_PATH) {
        std::string people = scratch.Write("people.txt", kPeople);
        scratch.Write("specs/people.spec", "Delimiter=TAB\nKeyField=1\nThreshold=0.3\nTypeField=5\nPassField=6\n"
                                           "File2=" + people + "\nFile2/WritePassword=Sesame\n"
                                           "Error1993=" + scratch.Path("reload.flag") + "\n");
        scratch.Write("specs/secret.spec", "File2=" + people + "\nReturnSecondaryKey=TRUE\n");
        scratch.Write("loftus/towns.txt", "Perth|WA|6000\nPerth Airport|WA|6105\nHobart|TAS|7000\n");
        scratch.Write("loftus/slow.txt", "#OpenDelayMs=21000\nSlowtown|NSW|2000\n");
        server.Config("Selvane/Match/SpecBaseDir=" + scratch.Path("specs") + "\nLoftus/DataDir=" +
                      scratch.Path("loftus") + "\nSelvane/LogFile=" + scratch.Path("requests.log") +
                      "\nSelvane/LogItems=8191\n" + extra);
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        client.Connect(server.port);
    }

    std::string Call(const std::string& ns, const std::string& operation, const std::string& fields) {
        HttpReply r = client.Post("/soap", SoapRequest(ns, operation, fields));
        if (r.closed) client.Connect(client.port);
        return r.body;
    }
    std::string Match(const std::string& ns, const std::string& spec, const std::string& record,
                      const Pairs& properties = {}) {
        return Call(ns, "MatchRecord",
                    Field(ns, "MatchSpec", spec) + Field(ns, "Record", record) + Properties(ns, properties));
    }
    std::string Search(const std::string& ns, const std::string& data, const std::string& text,
                       const Pairs& properties = {}) {
        return Call(ns, "SearchOne",
                    Field(ns, "ReferenceData", data) + Field(ns, "SearchString", text) + Properties(ns, properties));
    }
    HttpReply Rest(const std::string& path, const std::string& body, const std::string& type = "application/json") {
        HttpReply r = body.empty() ? client.Get(path) : client.Post(path, body, type);
        if (r.closed) client.Connect(client.port);
        return r;
    }

    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

std::string Code(const std::string& xml) {
    return XmlValue(xml, "ErrorCode") + " " + XmlValue(xml, "ErrorString");
}

TEST_F(MatchServerTest, SpecificationNamesAndOverridesAreChecked) {
    Start();
    struct Case {
        std::string spec;
        Pairs properties;
        std::string expected;
    };
    const Case cases[] = {
        {"", {}, "26003 Invalid MatchSpec parameter"},
        {"/x", {}, "26003 Invalid MatchSpec parameter"},
        {"\\x", {}, "26003 Invalid MatchSpec parameter"},
        {"a..b", {}, "26003 Invalid MatchSpec parameter"},
        {"people.spec", {{"Spec:File2/WorkingDirectory", "/tmp"}},
         "26012 Setting 'File2/WorkingDirectory' is restricted"},
        {"people.spec", {{"Spec:File2", "/etc/passwd"}}, "26012 Setting 'File2' is restricted"},
        {"people.spec", {{"spec:File2/RecordsetTableName", "a;b"}},
         "26012 Security doesn't allow such a RecordsetTableName"},
        {"secret.spec", {}, "26011 ReturnSecondaryKey not supported"},
        {"people.spec", {{"Spec:ReturnSecondaryKey", "true"}}, "26011 ReturnSecondaryKey not supported"},
        {"people.spec", {{"Spec:File2/PrimaryKeySize", "256"}}, "26007 PrimaryKey too long"},
        {"missing.spec", {}, "5704 Invalid match specification"},
    };
    for (const char* ns : {"ns1", "ns2"})
        for (const Case& c : cases) {
            std::string reply = Match(ns, c.spec, kAnn, c.properties);
            EXPECT_EQ(Code(reply), c.expected) << ns << " " << c.spec << reply;
            EXPECT_TRUE(XmlValues(reply, "Record").empty()) << reply;
        }
    // A key size of 255 and an override of a scoring item pass.
    EXPECT_EQ(Code(Match("ns2", "people.spec", kAnn, {{"Spec:File2/PrimaryKeySize", "255"}, {"Spec:Threshold", "0.9"}})),
              "0 ");
}

TEST_F(MatchServerTest, MatchRecordSortsLimitsAndLooksUpRecords) {
    Start("Selvane/Match/ResultLimit=3\n");
    for (const char* ns : {"ns1", "ns2"}) {
        std::string all = Match(ns, "people.spec", kAnn, {{"OutputDelimiter", "|;"}, {"ResultLimit", "0"}});
        EXPECT_EQ(Code(all), "0 ") << all;
        // The library gives K1, K3, K2, K4 by score; the setting keeps three,
        // sorted by type, pass and then score.
        EXPECT_EQ(XmlValues(all, "Record"), (std::vector<std::string>{"K3|Ann|Lee|Perth|1|1",
                                                                     "K2|Ann|Lee|Hobart|1|1",
                                                                     "K1|Ann|Lee|Perth|2|1"}))
            << all;
        EXPECT_EQ(XmlValues(all, "Type"), (std::vector<std::string>{"1", "1", "2"}));
        EXPECT_EQ(XmlValues(all, "Score")[0], "0.5");

        std::string two = Match(ns, "people.spec", kAnn, {{"ResultLimit", "2"},
                                                          {"Spec:File2/FieldsToOutput", "Field4, field1"}});
        EXPECT_EQ(XmlValues(two, "Record"), (std::vector<std::string>{"K3\tPerth", "K1\tPerth"})) << two;
        // An item longer than the first buffer, and values holding the delimiter.
        std::string longList = "Field4," + std::string(400, ',') + "Field2";
        std::string wide = Match(ns, "people.spec", kAnn, {{"ResultLimit", "1"}, {"OutputDelimiter", "A"},
                                                           {"Spec:File2/FieldsToOutput", longList}});
        EXPECT_EQ(XmlValues(wide, "Record"), std::vector<std::string>{" nnAPerth"}) << wide;
        std::string none = Match(ns, "people.spec", "Q\tNobody");
        EXPECT_EQ(Code(none), "0 ");
        EXPECT_TRUE(XmlValues(none, "Record").empty());
    }
    std::string log = TestScratch::ReadAll(scratch.Path("requests.log"));
    EXPECT_NE(log.find("MatchRecord"), std::string::npos) << log;
}

TEST_F(MatchServerTest, BatchMatchAndStandardiseAndWrite) {
    Start("Selvane/Match/InputLimit=10\n");
    auto batch = [&](const std::string& ns, int n) {
        std::string items;
        for (int i = 0; i < n; ++i) items += Field(ns, "item", i % 2 ? "Q\tNobody" : kAnn);
        std::string records = ns == "ns1" ? "<InputRecords SOAP-ENC:arrayType=\"xsd:string[" + std::to_string(n) +
                                                "]\">" + items + "</InputRecords>"
                                          : Field(ns, "InputRecords", items);
        return Call(ns, "BatchMatch", Field(ns, "MatchSpec", "people.spec") + records +
                                          Properties(ns, {{"ResultLimit", "1"}}));
    };
    for (const char* ns : {"ns1", "ns2"}) {
        EXPECT_EQ(Code(batch(ns, 11)), "26030 Too many input records");
        std::string ten = batch(ns, 10);
        EXPECT_EQ(Code(ten), "0 ") << ten;
        EXPECT_EQ(XmlValues(ten, "InputRecord").size(), 10u) << ten;
        EXPECT_EQ(XmlValues(ten, "Record"), std::vector<std::string>(5, "K1\tAnn\tLee\tPerth\t2\t1")) << ten;

        std::string fields = Field(ns, "MatchSpec", "people.spec") + Field(ns, "Record", " ann |lee");
        std::string wrong = Call(ns, "StandardiseAndWrite", fields + Properties(ns, {{"WritePassword", "sesame"}}));
        EXPECT_EQ(Code(wrong), "26013 WritePassword incorrect");
        std::string written = Call(ns, "StandardiseAndWrite",
                                   fields + Properties(ns, {{"WritePassword", "Sesame"}, {"OutputDelimiter", ","},
                                                            {"Spec:Delimiter", "|"}}));
        EXPECT_EQ(Code(written), "0 ") << written;
        EXPECT_EQ(XmlValue(written, "StoredProcedureOutput"), "ANN,LEE");
    }
}

TEST_F(MatchServerTest, WithoutLibrariesOrSpecificationFolder) {
    std::string lib = CORVANE_LIB_DIR;
    std::string bare = selvanetest::PortableSelvane(
        scratch.Path("bare"), {{"libmarrel.so", lib + "/libmarrel.so"}, {"libwendle.so", lib + "/libwendle.so"}});
    Start("", bare);
    EXPECT_EQ(Code(Match("ns1", "people.spec", kAnn)), "26005 Match library not loaded");
    EXPECT_EQ(Code(Search("ns2", "towns", "Perth")), "992 SearchOne library not available");
    HttpReply rest = Rest("/rest/searchone", R"({"referenceData":"towns","searchString":"Perth"})");
    EXPECT_EQ(rest.status, 500);
    EXPECT_EQ(rest.body, R"({"error":{"code":26005,"message":"SearchOne library not loaded"}})");

    Selvane plain(scratch.Path("plain"));
    std::filesystem::create_directories(plain.dir);
    plain.Config("Selvane/LogFile=\n");
    ASSERT_TRUE(plain.Start()) << plain.Err();
    HttpClient other(plain.port);
    std::string reply = other.Post("/soap", SoapRequest("ns2", "MatchRecord", Field("ns2", "MatchSpec", "x.spec")))
                            .body;
    EXPECT_EQ(Code(reply), "26004 Server configuration error - MatchSpecBaseDir");
}

// Two requests that meet the reload code at once cause one reload; with one
// request served at a time nothing hangs.
class ReloadTest : public MatchServerTest, public testing::WithParamInterface<int> {};

TEST_P(ReloadTest, AfterCode1993) {
    int bound = GetParam();
    std::string flag = scratch.Write("reload.flag", "");
    Start("Selvane/ReloadOnError1993=True\nSelvane/MaxCPUs=" + std::to_string(bound) + "\n");
    // An idle kept-alive connection counts as active and would hold the reload back.
    client.Close();
    auto call = [&](std::string& out) {
        HttpClient c(server.port);
        out = c.Post("/soap", SoapRequest("ns2", "MatchRecord",
                                          Field("ns2", "MatchSpec", "people.spec") + Field("ns2", "Record", kAnn) +
                                              Properties("ns2", {{"Spec:MatchDelay", "700"}})))
                  .body;
    };
    std::string a, b;
    std::thread first(call, std::ref(a));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread second(call, std::ref(b));
    first.join();
    second.join();
    EXPECT_EQ(XmlValue(a, "ErrorCode"), "1993") << a;
    EXPECT_EQ(XmlValue(b, "ErrorCode"), "1993") << b;
    std::remove(flag.c_str());
    std::string after;
    call(after);
    EXPECT_EQ(Code(after), "0 ") << after;
    std::string err = server.Err();
    size_t reloads = 0;
    for (size_t at = err.find("Match Library re-loaded"); at != std::string::npos;
         at = err.find("Match Library re-loaded", at + 1))
        ++reloads;
    // Requests meet only where two are served at once: the daemon serves no
    // more at once than the processors it may run on.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    if (bound > 1 && processors > 1)
        EXPECT_EQ(reloads, 1u) << err;
    else
        EXPECT_GE(reloads, 1u) << err;
}

INSTANTIATE_TEST_SUITE_P(Bounds, ReloadTest, testing::Values(4, 1));

// Slow requests hold MaxCPUs' shares one each while they are served, and
// the others wait for a share: three rounds for twice as many and one more.
class SharesTest : public MatchServerTest, public testing::WithParamInterface<int> {};

TEST_P(SharesTest, SlowRequestsAreServedAsTheSharesAllow) {
    using namespace std::chrono;
    const int bound = GetParam(), requests = 2 * bound + 1, delay = 400;
    Start("Selvane/MaxCPUs=" + std::to_string(bound) + "\n");
    std::vector<std::string> replies(requests);
    std::vector<std::thread> callers;
    auto start = steady_clock::now();
    for (int i = 0; i < requests; ++i)
        callers.emplace_back([&, i] {
            HttpClient c(server.port);
            replies[i] = c.Post("/soap", SoapRequest("ns2", "MatchRecord",
                                                     Field("ns2", "MatchSpec", "people.spec") + Field("ns2", "Record", kAnn) +
                                                         Properties("ns2", {{"Spec:MatchDelay", std::to_string(delay)}})))
                             .body;
        });
    for (std::thread& t : callers) t.join();
    for (int i = 0; i < requests; ++i) EXPECT_EQ(Code(replies[i]), "0 ") << i << ": " << replies[i];
    EXPECT_GE(steady_clock::now() - start, milliseconds(3 * delay));
}

INSTANTIATE_TEST_SUITE_P(Bounds, SharesTest, testing::Values(1, 2));

TEST_F(MatchServerTest, SearchOneOverSoapAndRest) {
    Start("Selvane/SearchOne/DataSets/1=towns\nSelvane/SearchOne/DataSets/2=slow\n");
    for (const char* ns : {"ns1", "ns2"}) {
        std::string perth = Search(ns, "Towns", "perth wa");
        EXPECT_EQ(Code(perth), "0 ") << perth;
        EXPECT_EQ(XmlValues(perth, "Record"), (std::vector<std::string>{"Perth|WA|6000", "Perth Airport|WA|6105"}));
        EXPECT_EQ(XmlValues(perth, "Score"), (std::vector<std::string>{"100", "100"}));
        std::string filtered = Search(ns, "towns", "perth", {{"Filter", "Airport"}, {"ReturnAllFields", "false"}});
        EXPECT_EQ(XmlValues(filtered, "Record"), std::vector<std::string>{"Perth Airport"});
        EXPECT_EQ(Code(Search(ns, "towns", "Sydney")), "0 ");
        EXPECT_EQ(Code(Search(ns, "other", "Perth")), "26015 Reference data set not available");
    }
    EXPECT_EQ(Rest("/rest/searchone?referenceData=towns&q=hobart&returnAllFields=0", "").body,
              R"({"results":[{"record":"Hobart","score":100}]})");
    EXPECT_EQ(Rest("/rest/searchone", R"({"referenceData":"towns","searchString":"perth","resultLimit":"1"})").body,
              R"({"results":[{"record":"Perth|WA|6000","score":100},{"record":"Perth Airport|WA|6105","score":100}]})");
    EXPECT_EQ(Rest("/rest/searchone", "referenceData=towns&searchString=perth&resultLimit=1",
                   "application/x-www-form-urlencoded")
                  .body,
              R"({"results":[{"record":"Perth|WA|6000","score":100}]})");
    HttpReply refused = Rest("/rest/searchone?referenceData=other&searchString=x", "");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, R"({"error":{"code":26015,"message":"Reference data set not available"}})");

    // A data set still opening after 20 s: the request is told to come back,
    // and a later one finds it open.
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(Code(Search("ns2", "slow", "Slowtown")), "26016 Dataset busy opening. Try again soon.");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(21));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string later = Search("ns1", "slow", "slowtown");
    EXPECT_EQ(XmlValues(later, "Record"), std::vector<std::string>{"Slowtown|NSW|2000"}) << later;
}

TEST_F(MatchServerTest, RefreshHeartBeatAndToken) {
    Start("Selvane/RequireUserId=True\nSelvane/IpHeaderName=X-Client\nSelvane/TrustedProxies/1=127.0.0.1\n");
    for (const char* ns : {"ns1", "ns2"}) {
        auto refresh = [&](const std::string& module) {
            return Call(ns, "RefreshModules", Field(ns, "Module", module) + Properties(ns, {{"UserId", "ops"}}));
        };
        EXPECT_EQ(Code(refresh("xyz")), "26003 Unknown module: xyz");
        std::string all = refresh("ALL");
        EXPECT_EQ(XmlValue(all, "ErrorCode"), "0") << all;
        EXPECT_TRUE(XmlValues(all, "ErrorString").empty()) << all;
        EXPECT_EQ(Code(refresh("Authen")), "26003 Authen refresh not available");
        EXPECT_EQ(Code(refresh("SearchOne;towns")), "0 ");
        EXPECT_EQ(Code(refresh("SearchOne;none")), "7803 Data set not found");
        EXPECT_EQ(XmlValue(Call(ns, "RefreshModules", Field(ns, "Module", "All")), "ErrorCode"), "26025");

        // Open to every caller, with no credentials.
        std::string beat = Call(ns, "HeartBeat", "");
        EXPECT_EQ(Code(beat), "0 ") << beat;
        EXPECT_EQ(Code(Call(ns, "GenerateToken", "")), "26017 UserId not provided");
        // No plug-in checks a password, so there is nothing for a token to stand for.
        EXPECT_EQ(Code(Call(ns, "GenerateToken", Field(ns, "UserId", "alice") + Field(ns, "Expiration", "0"))),
                  "26018 Token not required.");
    }
    std::string log = TestScratch::ReadAll(scratch.Path("requests.log"));
    EXPECT_EQ(log.find("HeartBeat"), std::string::npos) << log;
    EXPECT_NE(log.find("RefreshModules"), std::string::npos) << log;

    // A caller that is not on this machine may not refresh.
    HttpReply remote = client.Request(
        "POST", "/soap",
        SoapRequest("ns2", "RefreshModules", Field("ns2", "Module", "All") + Properties("ns2", {{"UserId", "ops"}})),
        "text/xml; charset=utf-8", {"X-Client: 10.1.2.3"});
    EXPECT_EQ(Code(remote.body), "26000 Not allowed to refresh modules");
    client.Connect(server.port);

    // The token endpoints issue no token without a plug-in either.
    HttpReply oauth = Rest("/rest/auth/token", "grant_type=client_credentials&client_id=alice&client_secret=x",
                           "application/x-www-form-urlencoded");
    EXPECT_EQ(oauth.body, R"({"error":"unsupported_grant_type","error_description":"authentication not required"})");
    for (const char* path : {"/rest/generateToken", "/arcgis/tokens/generateToken"}) {
        HttpReply form = Rest(path, "username=alice&password=x&f=json", "application/x-www-form-urlencoded");
        EXPECT_NE(form.body.find("26018"), std::string::npos) << path << form.body;
        EXPECT_EQ(form.body.find("token\":\""), std::string::npos) << form.body;
    }
    HttpReply get = Rest("/rest/refresh?module=All", "");
    EXPECT_EQ(get.status, 400);
    EXPECT_EQ(get.body, R"({"error":{"code":26023,"message":"No POSTED data."}})");
    HttpReply cache = Rest("/rest/refresh", "module=Cache&userid=ops", "application/x-www-form-urlencoded");
    EXPECT_EQ(cache.status, 200);
    EXPECT_EQ(cache.body, R"({"error":{"code":26003,"message":"Unknown module: Cache"}})");
    HttpReply done = Rest("/rest/refresh", "module=settings&userid=ops", "application/x-www-form-urlencoded");
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body, "");
}

TEST_F(MatchServerTest, RestMatcher) {
    Start("Selvane/Match/InputLimit=10\n");
    std::string eleven = R"({"matchSpec":"people.spec","inputRecords":["a","b","c","d","e","f","g","h","i","j","k"]})";
    HttpReply many = Rest("/rest/matcher", eleven);
    EXPECT_EQ(many.status, 400);
    EXPECT_EQ(many.body, R"({"error":{"code":26030,"message":"Too many input records"}})");

    HttpReply one = Rest("/rest/matcher", R"({"matchSpec":"people.spec","inputRecord":"Z\tAnn\tLee\tPerth",)"
                                          R"("resultLimit":"2","outputDelimiter":"||"})");
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.body, R"({"results":[{"record":"K3|Ann|Lee|Perth|1|1","pass":1,"score":0.5,"type":"Match"},)"
                        R"({"record":"K1|Ann|Lee|Perth|2|1","pass":1,"score":0.5,"type":"Possible"}]})");
    HttpReply form = Rest("/rest/matcher", "matchSpec=people.spec&inputRecords[1]=Q&inputRecords[2]=Z%09Ann%09Lee%09Perth"
                                           "&resultLimit=1&overwriteMatchSpec[File2/FieldsToOutput]=Field1",
                          "application/x-www-form-urlencoded");
    EXPECT_EQ(form.body, R"({"results":[{"inputRecord":"Q","results":[]},)"
                         R"({"inputRecord":"Z\tAnn\tLee\tPerth","results":[{"record":"K1","pass":1,"score":0.5,"type":"Possible"}]}]})");
    struct Case {
        std::string body;
        int status;
        std::string reply;
    };
    const Case cases[] = {
        {"   ", 400, R"({"error":{"code":26017,"message":"Neither inputRecords array nor inputRecord provided"}})"},
        {"{", 400, R"({"error":{"code":26023,"message":"Invalid input. Not a valid JSON object."}})"},
        {R"({"inputRecord":"x"})", 400, R"({"error":{"code":26017,"message":"matchSpec not provided"}})"},
        {R"({"matchSpec":"../x","inputRecord":"x"})", 400,
         R"({"error":{"code":26003,"message":"Invalid MatchSpec parameter"}})"},
        {R"({"matchSpec":"people.spec","inputRecord":"x","overwriteMatchSpec":{"ProbFile":"/tmp/p"}})", 200,
         R"({"error":{"code":26012,"message":"Setting 'ProbFile' is restricted"}})"},
        {R"({"matchSpec":"secret.spec","inputRecord":"x"})", 400,
         R"({"error":{"code":26011,"message":"ReturnSecondaryKey not supported"}})"},
    };
    for (const Case& c : cases) {
        HttpReply r = Rest("/rest/matcher", c.body, "application/x-www-form-urlencoded");
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.body, c.reply) << c.body;
    }
}

}  // namespace
