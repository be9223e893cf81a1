// The list, search, validation-with-options and polygon operations of the
// running selvane, in both namespaces, and the NAMF execute batches, over a
// scripted stand-in of the address library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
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

// Runs the server program against an address library that plays back a text script, and checks
// replies, library calls, log entries and leftover files. Each test first calls Start, which
// writes the script and the configuration, launches the server and connects the client. Script may
// then replace the answers between requests without a restart, and Calls returns the calls the
// library recorded. That record keeps growing, so tests that look for the absence of a call, or
// for one case's calls, empty it first or look at it while nothing else could have made the call.
// Most requests are sent for both ns1 and ns2, whose XML differs while the expected values are the
// same.
class ScriptedTest : public testing::Test {
  protected:
    // selvane over the scripted library (bare: without the optional search functions).
    void Start(const std::string& script, const std::string& extra = "", bool bare = false) {
        std::string testlib = std::string(CORVANE_BINARY_DIR) + "/testlib";
        // Places the program with its two libraries in the scratch folder. The bare variant
        // changes only the directory from which the scripted library is taken.
        program = selvanetest::PortableSelvane(
            scratch.Path("bin"),
            {{"libwendle.so", testlib + (bare ? "/scriptedpafbare" : "/scriptedpaf") + "/libwendle.so"},
             {"libmarrel.so", std::string(CORVANE_LIB_DIR) + "/libmarrel.so"}});
        Script(script);
        // The extra settings come last, each as a whole line ending in a line break. 8191 has its
        // 13 lowest bits set.
        server.Config("Selvane/LogFile=" + scratch.Path("requests.log") + "\nSelvane/LogItems=8191\n" + extra);
        // A failed start leaves this method here, so the client does not try to connect to a
        // server that is not running.
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        client.Connect(server.port);
    }
    // Overwrites the whole script: answers that the previous one gave are gone unless they are
    // repeated in the new text.
    void Script(const std::string& text) { scratch.Write("scripted_paf.txt", text); }
    std::string Calls() { return server.File("scripted_calls.txt"); }
  public:
    // Public because the free helpers Validate and Polygon call it from outside the fixture. If
    // the server closed the connection, the client reconnects for the next call, and the reply
    // just read is still returned.
    std::string Call(const std::string& ns, const std::string& operation, const std::string& fields) {
        HttpReply r = client.Post("/soap", SoapRequest(ns, operation, fields));
        if (r.closed) client.Connect(server.port);
        return r.body;
    }
    // The items of the reply's Addresses.
    static std::vector<std::string> Items(const std::string& reply, const std::string& name = "Addresses") {
        // Looks for the name as a whole tag, with or without a prefix. "GetAddressesResponse" is
        // passed over for the "t" before the name, "AddressesAttachment" for the "A" after it.
        size_t open = 0;
        for (;; open += name.size()) {
            open = reply.find(name, open);
            if (open == std::string::npos) return {};
            char before = open ? reply[open - 1] : ' ', after = reply[open + name.size()];
            if ((before == '<' || before == ':') && (after == '>' || after == ' ' || after == '/')) break;
        }
        // The search for the closing tag starts behind the opening name so as not to find the
        // opening tag itself. If none follows, the rest of the reply is taken.
        size_t close = reply.find(name + ">", open + name.size());
        return XmlValues(reply.substr(open, close == std::string::npos ? std::string::npos : close - open), "item");
    }

    // Must be declared before server, which is built from its folder. Destruction runs in reverse,
    // so the server object goes before the folder does.
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
    std::string program;
};

TEST_F(ScriptedTest, GetAddressesPagesThroughTheList) {
    Start("Address*=150\n");
    for (const char* ns : {"ns1", "ns2"}) {
        // Of 150 records and a maximum of 100, a start at 0 leaves 50 unread, hence status 1; a
        // start at 100 or 140 reaches the end, hence 0. A start past the end gives an empty list
        // without an error, and -5 counts as 0.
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
                // The TABs on both sides keep "Address1" from being found in "Address10" or
                // "Address100".
                EXPECT_NE(items[0].find("\tAddress" + std::to_string(first) + "\t"), std::string::npos) << items[0];
            }
        }
    }
    // A property of 1000 gives at most 500; the request log holds the input with "|".
    std::string reply = Call("ns2", "GetAddresses",
                             Field("ns2", "Database", "AU") + Field("ns2", "InputFields", "a\tb") +
                                 Field("ns2", "StartFrom", "0") + Properties("ns2", {{"MaxAddressesReturned", "1000"}}));
    // The scripted list has just 150 records, so it now comes in one reply, where the maximum of
    // 100 cut it before.
    EXPECT_EQ(Items(reply).size(), 150u);
    EXPECT_NE(server.File("requests.log").find("a|b"), std::string::npos);
}

TEST_F(ScriptedTest, LongRecordsEndsOfListAndFailures) {
    // 5009 characters, which must come back whole and not cut at some buffer size.
    std::string longRecord = "QLD\t4000\t" + std::string(5000, 'x');
    // These records hold real TABs, while other scripts write a backslash and a "t"; the library
    // takes both.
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
    // The QLD record behind the end mark must not appear either.
    EXPECT_TRUE(Items(none).empty());
    // A failure in the middle of the list answers its code and no items.
    Script("Address*=5\nAddressFailAt=3:6201\n");
    std::string failed = Call("ns1", "GetAddresses", Field("ns1", "Database", "AU") + Field("ns1", "StartFrom", "0"));
    EXPECT_EQ(XmlValue(failed, "ErrorCode"), "6201");
    EXPECT_EQ(XmlValue(failed, "ErrorString"), "Scripted error 6201");
    // The records read before the failure are dropped: the reply is not a partial list.
    EXPECT_TRUE(Items(failed).empty());
}

TEST_F(ScriptedTest, HintsAndFreeTextSearch) {
    // One script serves both functions: Hint lines feed the hint search and Search lines the
    // free-text search.
    Start("Hint*=30\nSearch*=30\nFindStatus=2\n");
    for (const char* ns : {"ns1", "ns2"}) {
        std::string fits = Call(ns, "GetAddressesHint", Field(ns, "Database", "AU") + Field(ns, "LocalityLine", "TOWN") +
                                                            Field(ns, "AddressLine", "12 SMITH"));
        EXPECT_EQ(Items(fits).size(), 30u);
        // While the whole list fits, the library's own status 2 is passed through.
        EXPECT_EQ(XmlValue(fits, "FindStatus"), "2");
        std::string cut = Call(ns, "GetAddressesHint",
                               Field(ns, "Database", "AU") + Field(ns, "LocalityLine", "TOWN") +
                                   Field(ns, "AddressLine", "12") + Properties(ns, {{"MaxAddressesReturned", "10"}}));
        EXPECT_EQ(Items(cut).size(), 10u);
        // With 10 of 30 records returned, the status becomes 1 for "more to come" and the scripted
        // 2 is not shown.
        EXPECT_EQ(XmlValue(cut, "FindStatus"), "1");
        std::string search = Call(ns, "SearchAddresses", Field(ns, "Database", "AU") +
                                                             Field(ns, "SingleLine", "12 SMITH ST TOWN") +
                                                             Properties(ns, {{"MaxAddressesReturned", "7"}}));
        EXPECT_EQ(XmlValue(search, "ErrorCode"), "0");
        EXPECT_EQ(Items(search).size(), 7u);
    }
    // The library records a call as its name and arguments joined by "|", so this also proves that
    // the locality goes before the address line.
    EXPECT_NE(Calls().find("GetAddressHint|TOWN|12 SMITH\n"), std::string::npos);
    EXPECT_NE(Calls().find("BeginAddressSearch|12 SMITH ST TOWN\n"), std::string::npos);
}

TEST_F(ScriptedTest, Concordances) {
    // The columns of a record are the field, the value and the proportion. The invalid inputs are
    // separated by a TAB.
    Start("Concordance+=SA1\\t101\\t0.5\nConcordance+=SA1\\t102\\t1\nInvalid=8\\t7\n");
    for (const char* ns : {"ns1", "ns2"}) {
        // The ns1 form is a SOAP-encoded array that states its type and length; the ns2 form is a
        // plain list of prefixed items.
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
            // Without ProportionBy the proportions are left blank, although the scripted records
            // still contain them.
            if (!by[0]) expected = {"", ""};
            EXPECT_EQ(proportions, expected);
            // The order is the library's, 8 before 7, and not that of the request.
            EXPECT_EQ(Items(reply, "InvalidInputValues"), (std::vector<std::string>{"8", "7"}));
        }
    }
    // The two input values travel as one argument with a TAB between them.
    EXPECT_NE(Calls().find("BeginGifConcordance|Postcode|7\t8|SA1|Persons\n"), std::string::npos);
}

TEST_F(ScriptedTest, MissingSearchFunctionsAnswer26014WithoutCredentials) {
    // A user is required here and none is given, so an answer of 26014 shows that the missing
    // function is noticed before authentication.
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
        // Its functions are present in the bare library, so this operation gets as far as
        // authentication and fails there.
        EXPECT_EQ(XmlValue(list, "ErrorCode"), "26025");
    }
}

// A record of the 42-field address layout for a script, fields given by number (from 1).
std::string ScriptRecord(const std::vector<std::pair<int, std::string>>& fields) {
    // Field numbers must lie between 1 and 42, as they are used as an index without a check.
    // Fields not given stay empty but keep their separators.
    std::vector<std::string> all(42);
    for (const auto& [n, value] : fields) all[static_cast<size_t>(n - 1)] = value;
    std::string record;
    // The separator is a backslash and a "t", two characters, which the scripted library turns
    // into a TAB. A record with only field 1 set to QLD is "QLD" and 41 separators.
    for (size_t i = 0; i < all.size(); ++i) record += (i ? "\\t" : "") + all[i];
    return record;
}

std::string Validate(ScriptedTest& t, const std::string& ns, const std::string& locality, const std::string& address,
                     const std::string& generate, const std::string& drillDown = "", int startFrom = 0,
                     const std::vector<std::pair<std::string, std::string>>& properties = {}) {
    // Options is fixed at "2", which is why the recorded validation calls end in "|2".
    return t.Call(ns, "ValidateAddressWithOptions",
                  Field(ns, "Database", "AU") + Field(ns, "LocalityLine", locality) +
                      Field(ns, "AddressLine", address) + Field(ns, "Options", "2") +
                      Field(ns, "GenerateAddress", generate) + Field(ns, "DrillDown", drillDown) +
                      Field(ns, "StartFrom", std::to_string(startFrom)) + Properties(ns, properties));
}

TEST_F(ScriptedTest, ValidationWithOptionsFollowsTheErrorFlagAndTheMode) {
    Start("");
    // Flag 0 gives quality 0; 1, 14 and 16 give 1; an empty or unknown flag gives 2. In the
    // default mode the flags 1 and empty lead to a hint search, while 0 and 14 do not. "Always"
    // searches even for flag 0 and "Never" suppresses it, both in any case. Flag 16 sends the
    // locality in braces.
    struct Case {
        std::string flag, generate;
        std::string quality;
        size_t options;
        std::string hintLocality;  // "" when no hint search was made
    } cases[] = {
        {"0", "", "0", 0, ""},          {"14", "", "1", 0, ""},          {"1", "", "1", 3, "TOWN"},
        {"16", "IfNeeded", "1", 3, "{TOWN}"}, {"0", "ALWAYS", "0", 3, "TOWN"}, {"1", "never", "1", 0, ""},
        {"", "", "2", 3, "TOWN"},      {"x", "Never", "2", 0, ""},
    };
    for (const char* ns : {"ns1", "ns2"}) {
        for (const Case& c : cases) {
            std::string record = ScriptRecord({{1, "QLD"}, {26, "F"}, {34, c.flag}});
            // Three hints are on offer in each case, so zero options in the reply mean that no
            // search was made, not that it found nothing.
            Script("Validate=" + record + "\nHint*=3\nFindStatus=0\n");
            // Emptied for each case, or a hint call from an earlier one would spoil the check that
            // there was none.
            scratch.Write("scripted_calls.txt", "");
            std::string reply = Validate(*this, ns, "TOWN", "12 SMITH ST", c.generate);
            std::string label = std::string(ns) + " flag " + c.flag + " " + c.generate;
            EXPECT_EQ(XmlValue(reply, "ErrorCode"), "0") << label << reply;
            EXPECT_EQ(XmlValue(reply, "AddressQualityFlag"), c.quality) << label;
            EXPECT_EQ(Items(reply).size(), c.options) << label;
            std::string expectedRecord = record;
            // Turns the script's separators into real TABs. The loop ends because the replacement
            // contains no backslash to be found again.
            for (size_t at; (at = expectedRecord.find("\\t")) != std::string::npos;) expectedRecord.replace(at, 2, "\t");
            EXPECT_EQ(XmlValue(reply, "Address"), expectedRecord) << label;
            std::string calls = Calls();
            // The library gets both lines in one argument with the address first, the reverse of
            // their order in the request.
            EXPECT_NE(calls.find("ValidateFullAddress|12 SMITH ST\tTOWN|2"), std::string::npos) << calls;
            if (c.hintLocality.empty())
                EXPECT_EQ(calls.find("GetAddressHint"), std::string::npos) << label;
            else
                EXPECT_NE(calls.find("GetAddressHint|" + c.hintLocality + "|12 SMITH ST"), std::string::npos) << label;
        }
    }
}

TEST_F(ScriptedTest, ValidationDelimitersSearchesDrillDownsAndFailures) {
    Start("");
    // A "|" delimiter: the record's own "|" become blanks and its TABs "|".
    Script("Validate=A|B\\tC\\tD\nProperty.Delimiter=|\n");
    std::string piped = Validate(*this, "ns2", "TOWN", "1 A ST", "Never");
    EXPECT_EQ(XmlValue(piped, "Address"), "A B|C|D");
    Script("Validate=A B\\tC\nProperty.Delimiter= \n");
    // With a blank as delimiter the record's own blanks become "_", so that "A B" stays one field,
    // and the TAB becomes the blank.
    EXPECT_EQ(XmlValue(Validate(*this, "ns1", "TOWN", "1 A ST", "Never"), "Address"), "A_B C");

    // Without a locality line the free-text search, unless ValidateUseGetHint.
    Script("Search*=4\nHint*=2\n");
    scratch.Write("scripted_calls.txt", "");
    EXPECT_EQ(Items(Validate(*this, "ns2", "", "12 SMITH ST", "Always")).size(), 4u);
    EXPECT_NE(Calls().find("BeginAddressSearch|12 SMITH ST"), std::string::npos);
    EXPECT_EQ(Items(Validate(*this, "ns2", "", "12 SMITH ST", "Always", "", 0, {{"ValidateUseGetHint", "true"}})).size(),
              2u);

    // A drill-down skips StartFrom records and stops at the maximum.
    Script("Address*=30\n");
    // Of 30 records the first 5 are skipped and 10 taken, Address5 to Address14. Another 15
    // remain, so the status is 1.
    std::string drill = Validate(*this, "ns1", "TOWN", "12", "Always", "QLD\t4000\tTOWN", 5,
                                 {{"MaxAddressesReturned", "10"}});
    std::vector<std::string> items = Items(drill);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_NE(items[0].find("\tAddress5\t"), std::string::npos);
    EXPECT_EQ(XmlValue(drill, "FindStatus"), "1");
    // The log shows the drill-down record, its TABs written as "|", and not the address line.
    EXPECT_NE(server.File("requests.log").find("QLD|4000|TOWN"), std::string::npos);

    // A failure with a detail text answers that text.
    Script("ValidateCode=6201\nValidateDetail=street not found\n");
    std::string failed = Validate(*this, "ns2", "TOWN", "12", "");
    EXPECT_EQ(XmlValue(failed, "ErrorCode"), "6201");
    EXPECT_EQ(XmlValue(failed, "ErrorString"), "street not found");
    Script("ValidateCode=6201\n");
    // With no detail text the general text for the code is used.
    EXPECT_EQ(XmlValue(Validate(*this, "ns2", "TOWN", "12", ""), "ErrorString"), "Scripted error 6201");

    // A detail text that names a folder of the server tells the client no more
    // than the folder's own name, in either namespace and either operation.
    Script("ValidateCode=6201\nValidateDetail=Grammar tables in /srv/corvane/grammars/anz used with the set\n");
    const std::string told = "Grammar tables in anz used with the set";
    EXPECT_EQ(XmlValue(Validate(*this, "ns2", "TOWN", "12", ""), "ErrorString"), told);
    // The other operation is asked as well, as both must shorten the path in the same way.
    for (const char* ns : {"ns1", "ns2"}) {
        std::string full = Call(ns, "ValidateFullAddress",
                                Field(ns, "Database", "AU") + Field(ns, "Input", "12 SMITH ST\tTOWN") +
                                    Field(ns, "Options", "1"));
        EXPECT_EQ(XmlValue(full, "ErrorCode"), "6201") << ns << full;
        EXPECT_EQ(XmlValue(full, "ErrorString"), told) << ns << full;
    }
}

TEST_F(ScriptedTest, UnitedKingdomFilesChooseAnOption) {
    Start("");
    // The two records differ in field 27, 9 against 3, which is what the choice depends on.
    std::string low = ScriptRecord({{1, "LONDON"}, {27, "3"}}), high = ScriptRecord({{1, "LEEDS"}, {27, "9"}});
    struct Case {
        std::vector<std::string> options;
        std::string quality;
        bool chosen;
    } cases[] = {{{high, low}, "1", true}, {{low, low}, "2", false}, {{high}, "1", true}, {{}, "2", false}};
    for (const Case& c : cases) {
        std::string script = "Property.CountryCode=UK\n";
        for (const std::string& o : c.options) script += "Hint+=" + o + "\n";
        Script(script);
        std::string reply = Validate(*this, "ns2", "LEEDS", "1 HIGH ST", "");
        EXPECT_EQ(XmlValue(reply, "AddressQualityFlag"), c.quality);
        EXPECT_EQ(XmlValue(reply, "Address").empty(), !c.chosen);
        if (c.chosen) {
            // Five characters suffice to tell LEEDS from LONDON.
            EXPECT_EQ(XmlValue(reply, "Address").substr(0, 5), c.options[0].substr(0, 5));
        }
    }
    // No script in this test leads to a validation call: for this country code the options alone
    // decide.
    EXPECT_EQ(Calls().find("ValidateFullAddress"), std::string::npos);
}


// --- polygon searches ------------------------------------------------------------------

std::string Polygon(ScriptedTest& t, const std::string& ns, const std::string& operation, const std::string& polygon,
                    const std::string& point, const std::string& range, bool attachment, bool zip,
                    const std::vector<std::pair<std::string, std::string>>& properties = {}) {
    // Start is fixed at "S", which shows up as the last argument of the recorded
    // BeginPolygonSearch call.
    return t.Call(ns, operation,
                  Field(ns, "Database", "AU") + Field(ns, "Polygon", polygon) + Field(ns, "Start", "S") +
                      Field(ns, "Point", point) + Field(ns, "Range", range) +
                      Field(ns, "Attachment", attachment ? "true" : "false") +
                      Field(ns, "ZipAttachment", zip ? "true" : "false") + Properties(ns, properties));
}

// The files left in the service's result folders under the temporary folder.
std::vector<std::string> ResultFilesIn(const std::string& temp) {
    std::vector<std::string> names;
    // With an error code the iterator does not throw for a folder that cannot be opened; the
    // result is then an empty list.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp, ec))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(ScriptedTest, PolygonParametersAreCheckedFirst) {
    Start("Polygon*=5\n");
    // The first row has a polygon and a point but no range, so it shows that the conflict is
    // reported before the incomplete pair. "500m" fails because a range takes no unit, "151.2"
    // because a point needs two coordinates.
    struct Case {
        std::string polygon, point, range, text;
    } cases[] = {
        {"1 1,2 2,3 3", "151.2 -33.8", "", "Polygon is mutually exclusive with Point and Range"},
        {"", "151.2 -33.8", "", "Provide both Point and Range or provide neither"},
        {"", "", "500", "Provide both Point and Range or provide neither"},
        {"", "151.2 -33.8", "500m", "Invalid Point or Range parameter"},
        {"", "151.2", "500", "Invalid Point or Range parameter"},
    };
    for (const char* ns : {"ns1", "ns2"})
        for (const Case& c : cases) {
            std::string reply = Polygon(*this, ns, "PolygonSearch", c.polygon, c.point, c.range, false, false);
            EXPECT_EQ(XmlValue(reply, "ErrorCode"), "26003") << reply;
            EXPECT_EQ(XmlValue(reply, "ErrorString"), c.text);
            EXPECT_TRUE(Items(reply).empty());
        }
    // None of the refused requests got as far as the library. This must be checked before the
    // valid circle below makes such a call.
    EXPECT_EQ(Calls().find("BeginPolygonSearch"), std::string::npos);

    // A circle: the point and range without outer blanks, joined by ",".
    std::string circle = Polygon(*this, "ns2", "PolygonSearch", "", "  151.2 -33.8 ", " 500", false, false);
    EXPECT_EQ(XmlValue(circle, "ErrorCode"), "0");
    EXPECT_EQ(Items(circle).size(), 5u);
    // The third argument is the Start value that the helper sends.
    EXPECT_NE(Calls().find("BeginPolygonSearch|151.2 -33.8,500|S\n"), std::string::npos);

    // Statistics: a circle in any case, checked after authentication.
    std::string bad = Call("ns1", "GetSearchStatistics",
                           Field("ns1", "Database", "AU") + Field("ns1", "Search", "circle") +
                               Field("ns1", "Statistic", "Count") + Field("ns1", "Param1", "151.2") +
                               Field("ns1", "Param2", "500"));
    EXPECT_EQ(XmlValue(bad, "ErrorCode"), "26003");
    EXPECT_EQ(XmlValue(bad, "ErrorString"), "Invalid Point or Range parameter");
    EXPECT_EQ(XmlValue(bad, "Result"), "");
    std::string good = Call("ns2", "GetSearchStatistics",
                            Field("ns2", "Database", "AU") + Field("ns2", "Search", "Circle") +
                                Field("ns2", "Statistic", "Count") + Field("ns2", "Param1", " 151.2,-33.8 ") +
                                Field("ns2", "Param2", "500"));
    EXPECT_EQ(XmlValue(good, "ErrorCode"), "0");
    // The scripted library answers with its own arguments. They show the circle turned into a
    // polygon, the trimmed point joined to the range, and an empty second parameter after the last
    // "|".
    EXPECT_EQ(XmlValue(good, "Result"), "Polygon|Count|151.2,-33.8,500|");
}

TEST_F(ScriptedTest, PolygonResultsAttachedAsMtomOrDime) {
    std::string temp = scratch.Path("temp");
    std::filesystem::create_directories(temp);
    // Has to be set before Start, because the server inherits its environment at launch. It is
    // removed right after, so that it does not reach beyond this server.
    setenv("TMPDIR", temp.c_str(), 1);
    Start("Polygon*=40\n", "Selvane/PolygonSearchRecordLimit=30\n");
    unsetenv("TMPDIR");
    for (const char* ns : {"ns1", "ns2"}) {
        // Posts directly instead of through Call, as the reply's headers are needed to take the
        // multipart body apart.
        HttpReply reply = client.Post(
            "/soap", SoapRequest(ns, "PolygonSearch",
                                 Field(ns, "Database", "AU") + Field(ns, "Polygon", "1 1,2 2,3 3") +
                                     Field(ns, "Attachment", "false") + Field(ns, "ZipAttachment", "true") +
                                     Properties(ns, {{"UserId", "jsmith"}, {"Password", "pw"}})));
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(XmlValue(reply.body, "ErrorCode"), "0") << reply.body.substr(0, 600);
        EXPECT_TRUE(Items(reply.body).empty());
        // Python's mail parser finds the parts by the boundary in Content-Type, so that header is
        // put in front of the body.
        std::string mime = scratch.Write(std::string("mtom_") + ns,
                                         "Content-Type: " + reply.Header("content-type") + "\r\n\r\n" + reply.body);
        // Prints three lines for the gzip part: its content type, the CRC-32 of the compressed
        // bytes in hex, and the number of lines inside. The value 31 tells zlib to expect a gzip
        // wrapper.
        std::string command =
            "python3 -c \"import email,sys,zlib\n"
            "m=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
            "for p in m.walk():\n"
            "  if p.get_content_type()=='application/x-gzip':\n"
            "    d=p.get_payload(decode=True)\n"
            "    print(p.get('Content-Type')); print('%x' % zlib.crc32(d)); print(zlib.decompress(d, 31).count(b'\\\\n'))\" " +
            mime;
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[512];
        std::vector<std::string> out;
        while (fgets(line, sizeof line, p)) out.emplace_back(line, strcspn(line, "\n"));
        pclose(p);
        ASSERT_EQ(out.size(), 3u) << reply.Header("content-type") << reply.body.substr(0, 800);
        EXPECT_EQ(out[0].rfind("application/x-gzip; name=\"QZ_jsmith_", 0), 0u) << out[0];
        // The last 16 characters are "_Results.txt.gz" and the closing quote.
        EXPECT_EQ(out[0].substr(out[0].size() - 16), "_Results.txt.gz\"") << out[0];
        // Equal only if the service computes the checksum over the gzip and writes it in small hex
        // digits without leading zeros, as %x does.
        EXPECT_EQ(out[1], XmlValue(reply.body, "AttachmentChecksum"));
        EXPECT_EQ(out[2], "30");  // held to the record limit
        // Checked once the reply has arrived: the streamed gzip and the plain text it was made
        // from must both be gone.
        EXPECT_TRUE(ResultFilesIn(temp).empty());

        // The user who received the file acknowledges it; another user cannot.
        std::string name = out[0].substr(out[0].find('"') + 1);
        name.pop_back();
        std::string other = Call(ns, "FileAcknowledge", Field(ns, "FileName", name) +
                                                            Properties(ns, {{"UserId", "bob"}, {"Password", "pw"}}));
        EXPECT_EQ(XmlValue(other, "ErrorCode"), "26002");
        EXPECT_EQ(XmlValue(other, "ErrorString"), "User didn't receive file");
        // "JSmith" received the file as "jsmith": the user is compared without regard to case.
        std::string mine = Call(ns, "FileAcknowledge", Field(ns, "FileName", name) +
                                                           Properties(ns, {{"UserId", "JSmith"}, {"Password", "pw"}}));
        EXPECT_EQ(XmlValue(mine, "ErrorCode"), "0") << mine;
        // Tells a missing element from an empty one, which XmlValue alone would both return as an
        // empty text. Success must leave ErrorString out.
        bool found = true;
        XmlValue(mine, "ErrorString", 0, &found);
        EXPECT_FALSE(found);
    }
    // DIME: the plain file in a DIME message.
    HttpReply dime = client.Post("/soap", SoapRequest("ns2", "PolygonSearchD",
                                                      Field("ns2", "Database", "AU") + Field("ns2", "Polygon", "1 1") +
                                                          Field("ns2", "Attachment", "true")));
    EXPECT_EQ(dime.Header("content-type"), "application/dime");
    EXPECT_NE(dime.body.find("_Results.txt"), std::string::npos);
    // Records count from 0, so number 29 is the last of the 30 allowed. It can be read in the body
    // because the file was not zipped.
    EXPECT_NE(dime.body.find("\tPolygon29\t"), std::string::npos);
    EXPECT_TRUE(ResultFilesIn(temp).empty());
    // An empty result attaches nothing; its checksum is "0".
    Script("");
    std::string empty = Polygon(*this, "ns1", "PolygonSearch", "1 1", "", "", true, false);
    EXPECT_EQ(XmlValue(empty, "ErrorCode"), "0");
    EXPECT_EQ(XmlValue(empty, "AttachmentChecksum"), "0");
    EXPECT_TRUE(ResultFilesIn(temp).empty());
}

TEST_F(ScriptedTest, PolygonCopiesInTheLogFolder) {
    std::string logs = scratch.Path("logs");
    std::filesystem::create_directories(logs);
    std::string temp = scratch.Path("temp");
    std::filesystem::create_directories(temp);
    setenv("TMPDIR", temp.c_str(), 1);
    // The records begin with A, B and C so that their order in the reply can be read from the
    // first letters.
    Start("Polygon+=A\\t\\t\\t\\t\\t\\t\\t7\nPolygon+=B\\t\\t\\t\\t\\t\\t\\t7\nPolygon+=C\\t\\t\\t\\t\\t\\t\\t8\n",
          "Selvane/LogDir=" + logs + "\n");
    unsetenv("TMPDIR");
    // No attachment is requested, so the result file exists only for the copy in the log folder,
    // while the records go into the reply.
    std::string reply = Polygon(*this, "ns2", "PolygonSearch", "", "151.2 -33.8", "500", false, false,
                                {{"UserId", "ann"}, {"Password", "secret"}, {"DistributePolygonSearchResults", "true"}});
    EXPECT_EQ(XmlValue(reply, "ErrorCode"), "0");
    std::vector<std::string> items = Items(reply);
    ASSERT_EQ(items.size(), 3u);
    // An exact order is expected, so the shuffle has to give the same result for the same list on
    // each run.
    EXPECT_EQ(items[0].substr(0, 1) + items[1].substr(0, 1) + items[2].substr(0, 1), "ACB");  // shuffled
    std::vector<std::string> copies = ResultFilesIn(logs);
    ASSERT_EQ(copies.size(), 2u);
    // Both copies share the base name of the search, so sorting puts "_Input" before "_Results"
    // whatever order the folder listing had.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies[0].substr(copies[0].size() - 13), "_Input.txt.gz");
    EXPECT_EQ(copies[1].substr(copies[1].size() - 15), "_Results.txt.gz");
    EXPECT_TRUE(ResultFilesIn(temp).empty());
    // Each record once in the copy; the password as stars in the input copy.
    auto gunzip = [&](const std::string& name) {
        // Python unpacks the copy into a scratch file, which a second call overwrites; the content
        // is therefore returned as a string.
        std::string out = scratch.Path("unzipped");
        std::string command = "python3 -c \"import gzip,sys; open(sys.argv[2],'wb').write(gzip.open(sys.argv[1]).read())\" " +
                              logs + "/" + name + " " + out;
        EXPECT_EQ(system(command.c_str()), 0);
        return TestScratch::ReadAll(out);
    };
    std::string results = gunzip(copies[1]);
    // Shuffled records are written after the loop that reads them. A count of 6 would mean they
    // had been written during it too.
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 3) << results;
    std::string input = gunzip(copies[0]);
    EXPECT_NE(input.find("Password=***\n"), std::string::npos) << input;
    EXPECT_EQ(input.find("secret"), std::string::npos);
    // The input copy ends with the search text as sent to the library, 15 characters for this
    // circle.
    EXPECT_EQ(input.substr(input.size() - 15), "151.2 -33.8,500");
    std::string log = server.File("requests.log");
    // The log entry leads to the copy by naming its file.
    EXPECT_NE(log.find(copies[1]), std::string::npos) << log;
}

// --- NAMF ------------------------------------------------------------------------------

using selvanetest::AttributeOf;
using selvanetest::Features;
using selvanetest::NamfBatch;
using selvanetest::NamfEnvelope;
using selvanetest::NamfRequest;

TEST_F(ScriptedTest, NamfBatches) {
    Start("");
    auto execute = [&](const std::string& inner) { return client.Post("/soap", NamfEnvelope(inner)).body; };
    // Without a batch there is still a normal response: no responses element and no SOAP fault.
    std::string none = execute("");
    EXPECT_NE(none.find("executeResponse"), std::string::npos) << none;
    EXPECT_EQ(none.find("responses"), std::string::npos);
    EXPECT_EQ(none.find("Fault"), std::string::npos);

    // A batch without requests succeeds and still returns its own id.
    std::string empty = execute(NamfBatch(""));
    EXPECT_EQ(AttributeOf(empty, "result", "status"), "OK") << empty;
    EXPECT_EQ(AttributeOf(empty, "result", "completed"), "true");
    EXPECT_EQ(AttributeOf(empty, "result", "hasErrorsInResponseElements"), "false");
    EXPECT_EQ(AttributeOf(empty, "responses", "id"), "batch1");

    // 1000 requests are accepted and 1001 refused as a whole. BLOCK is a valid mode, Fetch is
    // known but refused, and an unknown word has a code of its own.
    struct Case {
        int requests;
        std::string mode, code;
    } cases[] = {{1001, "", "26101"}, {1000, "", ""}, {1, "BLOCK", ""}, {1, "Fetch", "26102"}, {1, "later", "26103"}};
    for (const Case& c : cases) {
        std::string requests;
        // getNotifications is refused request by request, so each one adds exactly one code to an
        // accepted batch.
        for (int i = 0; i < c.requests; ++i) requests += NamfRequest("", "getNotifications", {}, {}, {}, false);
        std::string reply =
            execute(NamfBatch(requests, c.mode.empty() ? std::vector<std::pair<std::string, std::string>>{}
                                                   : std::vector<std::pair<std::string, std::string>>{{"batchMode", c.mode}}));
        std::vector<std::string> codes;
        // Collects the value of each code attribute in the reply; 6 is the length of the text
        // searched for.
        for (size_t at = reply.find("code=\""); at != std::string::npos; at = reply.find("code=\"", at + 1))
            codes.push_back(reply.substr(at + 6, reply.find('"', at + 6) - at - 6));
        if (c.code.empty()) {
            // As many codes as requests: each was answered on its own, though the batch itself was
            // accepted.
            EXPECT_EQ(static_cast<int>(codes.size()), c.requests) << c.requests << c.mode;
            EXPECT_EQ(AttributeOf(reply, "result", "hasErrorsInResponseElements"), "true");
        } else {
            // A refused batch carries a single code, its own, and no answers to its requests.
            EXPECT_EQ(codes, std::vector<std::string>{c.code}) << c.mode;
            EXPECT_EQ(AttributeOf(reply, "result", "status"), "ERROR");
        }
    }
    EXPECT_NE(execute(NamfBatch("", {{"batchMode", "Fetch"}})).find("Asynchronous requests not yet supported"),
              std::string::npos);

    // Request-level answers; the batch goes on.
    std::string mixed = execute(NamfBatch(
        NamfRequest("a", "") + NamfRequest("b", "getNotifications") + NamfRequest("c", "noSuchThing") +
        NamfRequest("d", "validateAddress", {{"validationType", "cadastralIdentifier"}}) +
        NamfRequest("e", "listAddress", {}, {{"postcode", "4000"}}) + NamfRequest("f", "GETINFORMATION")));
    for (const char* text : {"Request name not provided", "Request not supported: getNotifications",
                             "Unknown request name", "Cadastral indentifier validation not supported",
                             "listAddress requires Locality Name or State/Teritory"})
        EXPECT_NE(mixed.find(text), std::string::npos) << text;
    // All four come from request "f"; the failed ones contribute none.
    EXPECT_EQ(XmlValues(mixed, "callVersions").size(), 4u);
    std::vector<std::string> ids;
    // The ids are single letters, so one character behind the 14 of the search text is enough.
    for (size_t at = mixed.find(":response id=\""); at != std::string::npos; at = mixed.find(":response id=\"", at + 1))
        ids.push_back(mixed.substr(at + 14, 1));
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

    // getInformation: the four calls and the two notes; a version not supported.
    std::string info = execute(NamfBatch(NamfRequest("i", "getInformation", {}, {}, {}, false)));
    std::vector<std::string> names;
    for (size_t at = info.find(":callVersions name=\""); at != std::string::npos;
         at = info.find(":callVersions name=\"", at + 1))
        names.push_back(info.substr(at + 20, info.find('"', at + 20) - at - 20));
    EXPECT_EQ(names, (std::vector<std::string>{"getInformation", "getServerInformation", "validateAddress", "listAddress"}));
    EXPECT_NE(info.find("name=\"getInformationSuccess\""), std::string::npos);
    EXPECT_NE(info.find("name=\"versionsDefault\""), std::string::npos);
    EXPECT_NE(info.find(">SYNCHRONOUS<"), std::string::npos);
    // The request asks for 2.0 and the batch for LATEST. The answer is "not supported", so the
    // version on the request outweighs that of the batch.
    std::string old = execute(NamfBatch(NamfRequest("i", "getInformation", {{"version", "2.0"}}, {}, {}, false),
                                    {{"version", "LATEST"}}));
    EXPECT_NE(old.find("name=\"versionNotSupported\""), std::string::npos) << old;
    EXPECT_EQ(old.find("callVersions"), std::string::npos);
    // With 2.0 and latest both on the request, one supported version is enough. The note about
    // default versions is absent because a version was named.
    std::string latest = execute(NamfBatch(NamfRequest("i", "getInformation", {{"version", "2.0"}, {"version", "latest"}},
                                                   {}, {}, false)));
    EXPECT_EQ(XmlValues(latest, "callVersions").size(), 4u);
    EXPECT_EQ(latest.find("versionsDefault"), std::string::npos);
}

TEST_F(ScriptedTest, NamfListsAndValidation) {
    Start("");
    auto execute = [&](const std::string& request) { return client.Post("/soap", NamfEnvelope(NamfBatch(request))).body; };
    // Returns the attribute names in the order of the reply; the 17 skips the search text up to
    // the opening quote.
    auto names = [](const std::string& reply) {
        std::vector<std::string> out;
        for (size_t at = reply.find(":attribute name=\""); at != std::string::npos;
             at = reply.find(":attribute name=\"", at + 1))
            out.push_back(reply.substr(at + 17, reply.find('"', at + 17) - at - 17));
        return out;
    };
    // Code lists: the street type sent as the file writes it; unit types title-cased.
    Script("Popup+=AVENUE\\tAVE\nPopup+=ALLEY\\tALLY\nPopup+=ACCESS\\tACCS\n");
    scratch.Write("scripted_calls.txt", "");
    std::string types = execute(NamfRequest("t", "listAddress", {}, {{"localityName", "TOWN"}, {"stateTerritory", "QLD"},
                                                                     {"streetType", "AV"}},
                                            {{"listField", "STREETTYPE"}}));
    EXPECT_EQ(names(types), (std::vector<std::string>{"AVENUE", "ALLEY", "ACCESS"})) << types;
    // The client wrote "AV" but the library is asked for "AVE", its own spelling.
    EXPECT_NE(Calls().find("GetPopupHint|TOWN QLD|AVE|33024"), std::string::npos) << Calls();
    // The list was not cut, so no total is given.
    EXPECT_EQ(types.find("totalMatchesFound"), std::string::npos);
    // The limit of 2 cuts a list of 3, which brings the note on the total. As the client set the
    // limit itself, there is no maxResults note.
    std::string units = execute(NamfRequest("u", "listAddress", {{"maxResults", "2"}}, {{"localityName", "TOWN"},
                                                                                        {"complexUnitType", "un"}},
                                            {{"listField", "complexUnitType"}}));
    EXPECT_EQ(names(units), (std::vector<std::string>{"Avenue", "Alley"}));
    EXPECT_NE(units.find("name=\"totalMatchesFound\""), std::string::npos);
    EXPECT_EQ(units.find("name=\"maxResults\""), std::string::npos);
    std::string levels = execute(NamfRequest("l", "listAddress", {{"maxResults", "-5"}},
                                             {{"localityName", "TOWN"}, {"complexLevelType", "low*"}},
                                             {{"listField", "complexLevelType"}}));
    // The three street types are still in the script, yet "Basement" comes first: levels are not
    // read from those lines. "low*" finds it although it does not begin with "low".
    EXPECT_EQ(names(levels).front(), "Basement");
    EXPECT_EQ(levels.find("name=\"maxResults\""), std::string::npos) << levels;  // not cut: no notes
    std::string refused = execute(NamfRequest("x", "listAddress", {}, {{"localityName", "TOWN"}}));
    EXPECT_NE(refused.find("Invalid value for listField feature"), std::string::npos);

    // Street names: sorted, once each, near matches of the locality only.
    Script("Hint+=" + ScriptRecord({{3, "TOWN"}, {4, "SMITH"}}) + "\nHint+=" + ScriptRecord({{3, "TWON"}, {4, "ADAMS"}}) +
           "\nHint+=" + ScriptRecord({{3, "TOWN"}, {4, "SMITH"}}) + "\nHint+=" + ScriptRecord({{3, "tOwN"}, {4, "BAKER"}}) +
           "\nHint+=" + ScriptRecord({{3, "TOWN"}, {4, "JONES"}}) + "\n");
    scratch.Write("scripted_calls.txt", "");
    std::string streets = execute(NamfRequest("s", "listAddress", {}, {{"localityName", "TOWN"}, {"streetName", ""}},
                                              {{"listField", "streetName"}}));
    EXPECT_EQ(names(streets), (std::vector<std::string>{"ADAMS", "JONES", "SMITH"})) << streets;
    // The braces go to the library with the locality, and the empty street name becomes an empty
    // address line.
    EXPECT_NE(Calls().find("GetAddressHint|{TOWN}|\n"), std::string::npos) << Calls();
    std::string prefixed = execute(NamfRequest("s", "listAddress", {}, {{"localityName", "TOWN"}, {"streetName", "sm*"}},
                                               {{"listField", "streetName"}}));
    // "sm*" stands for names beginning with SM in any case, the star itself not being part of the
    // name.
    EXPECT_EQ(names(prefixed), (std::vector<std::string>{"SMITH"}));

    // Structured validation: the unit word, a TAB, the street; a full match.
    Script("Validate=" + ScriptRecord({{1, "QLD"}, {2, "4000"}, {3, "TOWN"}, {4, "SMITH"}, {5, "AVE"}, {8, "30000007"},
                                       {34, "0"}}) + "\n");
    scratch.Write("scripted_calls.txt", "");
    std::string full = execute(NamfRequest("v", "validateAddress", {},
                                           {{"complexUnitIdentifier", "5"}, {"streetNumber1", "12"}, {"streetName", "SMITH"},
                                            {"streetType", "AV"}, {"localityName", "TOWN"}, {"postcode", "4000"}}));
    // The request gives only the identifier "5", and the word "Unit" is supplied for it. The
    // street type is sent as the client wrote it.
    EXPECT_NE(Calls().find("ValidateFullAddress|Unit 5\t12 SMITH AV\tTOWN 4000 |1"), std::string::npos) << Calls();
    EXPECT_EQ(XmlValue(full, "attributeValue"), "Full") << full;
    EXPECT_EQ(XmlValue(full, "streetType"), "AV");
    EXPECT_EQ(XmlValue(full, "addressIdentifier"), "30000007");
    // Amended (flag 4) without partial matching: the not-found notes.
    Script("Validate=" + ScriptRecord({{1, "QLD"}, {34, "4"}, {35, "X"}, {39, "amended street name"}}) + "\n");
    std::string amended = execute(NamfRequest("v", "validateAddress", {}, {{"streetName", "SMITH"}}));
    // Field 39 says "amended street name"; the reply names the amended part alone, without the
    // first word.
    EXPECT_NE(amended.find(">street name<"), std::string::npos) << amended;
    EXPECT_NE(amended.find("name=\"addressFound\""), std::string::npos);
    std::string nothing = execute(NamfRequest("v", "validateAddress", {}, {{"siteName", "x"}}));
    // A site name on its own is not enough of an address to validate.
    EXPECT_NE(nothing.find("Missing structured address in address validation request"), std::string::npos);
    // An empty script finds nothing, so the identifier asked for has to come back in the message.
    Script("");
    std::string unknown = execute(NamfRequest("v", "validateAddress", {{"validationType", "addressIdentifier"}},
                                              {{"addressIdentifier", "123"}}));
    EXPECT_NE(unknown.find("Address Identifier '123' not found"), std::string::npos) << unknown;
    // Only one of the two coordinates is given, which is refused just as if both were missing.
    std::string reverse = execute(NamfRequest("v", "validateAddress", {{"validationType", "reverseGeocode"}},
                                              {{"geoNorthSouthCoordinate", "-27.4"}}));
    EXPECT_NE(reverse.find("Missing geocodes in reverse geocode validation request"), std::string::npos);
    std::string log = server.File("requests.log");
    // The log entry names the operation together with its list field or kind of validation.
    EXPECT_NE(log.find("listAddress(streetName)"), std::string::npos);
    EXPECT_NE(log.find("validateAddress(AddressId)"), std::string::npos);
}

}  // namespace
