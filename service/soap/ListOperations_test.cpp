// The list, search, validation-with-options and polygon operations of the
// running selvane over a scripted stand-in of the address library, in both
// namespaces.

#include <gtest/gtest.h>

#include <string>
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

class ScriptedTest : public testing::Test {
  protected:
    // selvane over the scripted library (bare: without the optional search functions).
    void Start(const std::string& script, const std::string& extra = "", bool bare = false) {
        std::string testlib = std::string(CORVANE_BINARY_DIR) + "/testlib";
        program = selvanetest::PortableSelvane(
            scratch.Path("bin"),
            {{"libwendle.so", testlib + (bare ? "/scriptedpafbare" : "/scriptedpaf") + "/libwendle.so"},
             {"libmarrel.so", std::string(CORVANE_LIB_DIR) + "/libmarrel.so"}});
        Script(script);
        server.Config("Selvane/LogFile=" + scratch.Path("requests.log") + "\nSelvane/LogItems=8191\n" + extra);
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        client.Connect(server.port);
    }
    void Script(const std::string& text) { scratch.Write("scripted_paf.txt", text); }
    std::string Calls() { return server.File("scripted_calls.txt"); }
    std::string Call(const std::string& ns, const std::string& operation, const std::string& fields) {
        HttpReply r = client.Post("/soap", SoapRequest(ns, operation, fields));
        if (r.closed) client.Connect(server.port);
        return r.body;
    }
    // The items of the reply's Addresses.
    static std::vector<std::string> Items(const std::string& reply, const std::string& name = "Addresses") {
        size_t open = 0;
        for (;; open += name.size()) {
            open = reply.find(name, open);
            if (open == std::string::npos) return {};
            char before = open ? reply[open - 1] : ' ', after = reply[open + name.size()];
            if ((before == '<' || before == ':') && (after == '>' || after == ' ' || after == '/')) break;
        }
        size_t close = reply.find(name + ">", open + name.size());
        return XmlValues(reply.substr(open, close == std::string::npos ? std::string::npos : close - open), "item");
    }

    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
    std::string program;
};

TEST_F(ScriptedTest, GetAddressesPagesThroughTheList) {
    Start("Address*=150\n");
    for (const char* ns : {"ns1", "ns2"}) {
        struct Case {
            int startFrom, items, findStatus;
        } cases[] = {{0, 100, 1}, {100, 50, 0}, {200, 0, 0}, {-5, 100, 1}, {140, 10, 0}};
        for (const Case& c : cases) {
            std::string reply =
                Call(ns, "GetAddresses",
                     Field(ns, "Database", "AU") + Field(ns, "InputFields", "QLD\t4000") +
                         Field(ns, "StartFrom", std::to_string(c.startFrom)) +
                         Properties(ns, {{"MaxAddressesReturned", "100"}}));
            std::vector<std::string> items = Items(reply);
            EXPECT_EQ(XmlValue(reply, "ErrorCode"), "0") << ns << " " << c.startFrom;
            EXPECT_EQ(static_cast<int>(items.size()), c.items) << ns << " " << c.startFrom << reply.substr(0, 400);
            EXPECT_EQ(XmlValue(reply, "FindStatus"), std::to_string(c.findStatus)) << ns << " " << c.startFrom;
            if (!items.empty()) {
                int first = c.startFrom > 0 ? c.startFrom : 0;
                EXPECT_NE(items[0].find("\tAddress" + std::to_string(first) + "\t"), std::string::npos) << items[0];
            }
        }
    }
    // A property of 1000 gives at most 500; the request log holds the input with "|".
    std::string reply = Call("ns2", "GetAddresses",
                             Field("ns2", "Database", "AU") + Field("ns2", "InputFields", "a\tb") +
                                 Field("ns2", "StartFrom", "0") + Properties("ns2", {{"MaxAddressesReturned", "1000"}}));
    EXPECT_EQ(Items(reply).size(), 150u);
    EXPECT_NE(server.File("requests.log").find("a|b"), std::string::npos);
}

TEST_F(ScriptedTest, LongRecordsEndsOfListAndFailures) {
    std::string longRecord = "QLD\t4000\t" + std::string(5000, 'x');
    Start("Address+=" + longRecord + "\nAddress+=QLD\tshort\n");
    for (const char* ns : {"ns1", "ns2"}) {
        std::string whole = Call(ns, "GetAddresses", Field(ns, "Database", "AU") + Field(ns, "InputFields", "") +
                                                         Field(ns, "StartFrom", "0"));
        std::vector<std::string> items = Items(whole);
        ASSERT_EQ(items.size(), 2u) << whole.substr(0, 300);
        EXPECT_EQ(items[0], longRecord);
    }
    // A first record of six delimiters ends the list at once.
    Script("Address+=\\t\\t\\t\\t\\t\\t\nAddress+=QLD\n");
    std::string none = Call("ns2", "GetAddresses", Field("ns2", "Database", "AU") + Field("ns2", "StartFrom", "0"));
    EXPECT_EQ(XmlValue(none, "ErrorCode"), "0");
    EXPECT_TRUE(Items(none).empty());
    // A failure in the middle of the list answers its code and no items.
    Script("Address*=5\nAddressFailAt=3:6201\n");
    std::string failed = Call("ns1", "GetAddresses", Field("ns1", "Database", "AU") + Field("ns1", "StartFrom", "0"));
    EXPECT_EQ(XmlValue(failed, "ErrorCode"), "6201");
    EXPECT_EQ(XmlValue(failed, "ErrorString"), "Scripted error 6201");
    EXPECT_TRUE(Items(failed).empty());
}

TEST_F(ScriptedTest, HintsAndFreeTextSearch) {
    Start("Hint*=30\nSearch*=30\nFindStatus=2\n");
    for (const char* ns : {"ns1", "ns2"}) {
        std::string fits = Call(ns, "GetAddressesHint", Field(ns, "Database", "AU") + Field(ns, "LocalityLine", "TOWN") +
                                                            Field(ns, "AddressLine", "12 SMITH"));
        EXPECT_EQ(Items(fits).size(), 30u);
        EXPECT_EQ(XmlValue(fits, "FindStatus"), "2");
        std::string cut = Call(ns, "GetAddressesHint",
                               Field(ns, "Database", "AU") + Field(ns, "LocalityLine", "TOWN") +
                                   Field(ns, "AddressLine", "12") + Properties(ns, {{"MaxAddressesReturned", "10"}}));
        EXPECT_EQ(Items(cut).size(), 10u);
        EXPECT_EQ(XmlValue(cut, "FindStatus"), "1");
        std::string search = Call(ns, "SearchAddresses", Field(ns, "Database", "AU") +
                                                             Field(ns, "SingleLine", "12 SMITH ST TOWN") +
                                                             Properties(ns, {{"MaxAddressesReturned", "7"}}));
        EXPECT_EQ(XmlValue(search, "ErrorCode"), "0");
        EXPECT_EQ(Items(search).size(), 7u);
    }
    EXPECT_NE(Calls().find("GetAddressHint|TOWN|12 SMITH\n"), std::string::npos);
    EXPECT_NE(Calls().find("BeginAddressSearch|12 SMITH ST TOWN\n"), std::string::npos);
}

TEST_F(ScriptedTest, Concordances) {
    Start("Concordance+=SA1\\t101\\t0.5\nConcordance+=SA1\\t102\\t1\nInvalid=8\\t7\n");
    for (const char* ns : {"ns1", "ns2"}) {
        std::string values = ns == std::string("ns1")
                                 ? "<InputValues SOAP-ENC:arrayType=\"xsd:string[2]\"><item>7</item><item>8</item></InputValues>"
                                 : "<ns2:InputValues><ns2:item>7</ns2:item><ns2:item>8</ns2:item></ns2:InputValues>";
        for (const char* by : {"", "Persons"}) {
            std::string reply = Call(ns, "GetGifConcordance",
                                     Field(ns, "Database", "AU") + Field(ns, "InputFieldName", "Postcode") + values +
                                         Field(ns, "OutputFieldNames", "SA1") + Field(ns, "ProportionBy", by));
            EXPECT_EQ(XmlValue(reply, "ErrorCode"), "0") << reply;
            EXPECT_EQ(XmlValues(reply, "Value"), (std::vector<std::string>{"101", "102"}));
            std::vector<std::string> proportions = XmlValues(reply, "Proportion");
            std::vector<std::string> expected = {"0.5", "1"};
            if (!by[0]) expected = {"", ""};
            EXPECT_EQ(proportions, expected);
            EXPECT_EQ(Items(reply, "InvalidInputValues"), (std::vector<std::string>{"8", "7"}));
        }
    }
    EXPECT_NE(Calls().find("BeginGifConcordance|Postcode|7\t8|SA1|Persons\n"), std::string::npos);
}

TEST_F(ScriptedTest, MissingSearchFunctionsAnswer26014WithoutCredentials) {
    Start("Search*=3\n", "Selvane/RequireUserId=True\n", true);
    for (const char* ns : {"ns1", "ns2"}) {
        std::string search =
            Call(ns, "SearchAddresses", Field(ns, "Database", "AU") + Field(ns, "SingleLine", "12 SMITH"));
        EXPECT_EQ(XmlValue(search, "ErrorCode"), "26014") << search;
        EXPECT_TRUE(Items(search).empty());
        std::string concordance = Call(ns, "GetGifConcordance", Field(ns, "Database", "AU"));
        EXPECT_EQ(XmlValue(concordance, "ErrorCode"), "26014");
        // The rest still asks for a user.
        std::string list = Call(ns, "GetAddresses", Field(ns, "Database", "AU") + Field(ns, "StartFrom", "0"));
        EXPECT_EQ(XmlValue(list, "ErrorCode"), "26025");
    }
}

}  // namespace
