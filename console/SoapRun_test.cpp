// tormic's SOAP client: the --soap mode against the real selvane (through a
// recording relay) and the client calls against a stub that gives the faults
// no real server gives.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "console/SoapClient.h"
#include "service/testlib/SoapStubServer.h"
#include "service/testlib/TestCertificates.h"

namespace {

using selvanetest::HttpResponse;
using selvanetest::Ns1Items;
using selvanetest::Ns1Reply;
using selvanetest::Ns2Reply;
using selvanetest::Selvane;
using selvanetest::SoapStubServer;
using selvanetest::StubRequest;

// The source tree's grammar folder. The service gets copies from it, while the runs without a
// server read it in place.
const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

// Runs tormic in dir with its own (possibly empty) configuration: the exit status.
int Tormic(const TestScratch& scratch, const std::vector<std::string>& args, const std::string& config = "",
           const std::string& input = "") {
    // The configuration is written anew on each call, even when empty, so a setting given to one
    // run of a test does not carry over to the next. Relative names such as out.txt end up under
    // run/.
    scratch.Write("run/.corvane", config);
    // With no input no stdin file is written and Spawn gets an empty name.
    std::string stdinFile = input.empty() ? "" : scratch.Write("stdin.txt", input);
    ChildProcess tormic;
    // -1000 lies outside the statuses the tests expect (0 and 255), so a tormic that could not be
    // started is not mistaken for one that ran and failed.
    if (!tormic.Spawn(CORVANE_TORMIC_BUILD_PATH, "tormic", args, scratch.Dir(), "tormic", scratch.Path("run"),
                      stdinFile))
        return -1000;
    return tormic.Wait();
}

// The records of a BatchStan request.
int Records(const StubRequest& r) {
    // Cuts the body down to the InputRecords element before counting, so an item elsewhere in the
    // envelope is not taken for a record. A body without both tags gives -1, which matches none of
    // the expected sizes. The search text has no closing bracket, so an item with attributes
    // counts too.
    size_t start = r.body.find("<InputRecords"), end = r.body.find("</InputRecords>");
    if (start == std::string::npos || end == std::string::npos) return -1;
    StubRequest part;
    part.body = r.body.substr(start, end - start);
    return part.Count("<item");
}

// Standard error of tormic, stored under the name that Tormic() passes to Spawn. The tests also
// stream it into failed checks to show why a run went wrong.
std::string Err(const TestScratch& scratch) { return TestScratch::ReadAll(scratch.Path("tormic.err")); }

// Builds n lines by going round the sample addresses as often as needed. A last sample line
// without a line feed works too: find gives npos, substr takes the rest, and npos + 1 wraps to 0,
// which is the start again.
std::string Lines(int n) {
    std::string sample = TestScratch::ReadAll(std::string(CORVANE_SOURCE_DIR) + "/data/sample/au_addresses.txt");
    std::string text;
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        // Past the last line the sample starts over, so n may be larger than the number of lines
        // in it.
        if (at >= sample.size()) at = 0;
        size_t lf = sample.find('\n', at);
        text += sample.substr(at, lf - at) + "\n";
        at = lf + 1;
    }
    return text;
}

// Gives each test a scratch folder and a selvane that is not yet running. Tests that need the real
// service call StartService first; the others put a stub in its place and leave the service
// unstarted.
class SoapRunTest : public testing::Test {
  protected:
    // selvane over the project's grammar and one that echoes its input.
    void StartService(const std::string& extra = "", bool tls = false) {
        // The service reads copies, so echo.grm can be put beside them without touching the source
        // tree.
        for (const char* name : {"au_address.grm", "au_address_tables.txt"})
            scratch.Write(std::string("service/grammars/") + name, TestScratch::ReadAll(kGrammars + "/" + name));
        // One output field that receives the whole input. A test that uses this grammar can
        // compare output lines directly with input lines.
        scratch.Write("service/grammars/echo.grm",
                      "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n4000 ALL everything\n\\POST_PARSE {\n  ALL = INPUT\n}\n");
        service.Config("StanRt/GrammarPath=" + scratch.Path("service/grammars") + "\n" + extra);
        // A fatal failure here leaves only this method, not the test that called it. A test that
        // must not go on checks HasFatalFailure afterwards.
        ASSERT_TRUE(service.Start({}, tls)) << service.Err();
    }
    // Declared before service, whose initialiser takes a path from it. Members are destroyed in
    // reverse order, so the folder object also outlives the service.
    TestScratch scratch;
    Selvane service{scratch.Path("service")};
};

TEST_F(SoapRunTest, FileGoesThroughTheServiceInGroupsOf500) {
    StartService();
    // Copied to a local so the relay's handler holds the number by value and needs no access to
    // the fixture.
    int port = service.port;
    SoapStubServer relay([port](const StubRequest& r) { return SoapStubServer::Forward(port, r); });
    // No batch size is configured, so the default of 500 applies: 1200 lines make two full groups
    // and a last one of 200. The 200 show that the remainder is sent as well.
    std::string in = scratch.Write("run/in.txt", Lines(1200));
    ASSERT_EQ(Tormic(scratch, {"--soap", relay.Url(), "au_address.grm", in, "out.txt"}), 0) << Err(scratch);
    // A complete run ends with its time, after the output file took its name.
    EXPECT_NE(Err(scratch).find("\nTime taken: "), std::string::npos) << Err(scratch);

    std::vector<StubRequest> batches = relay.Requests("BatchStan");
    ASSERT_EQ(batches.size(), 3u);
    const int sizes[] = {500, 500, 200};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Records(batches[i]), sizes[i]);
        // The quotation marks are part of the header's value.
        EXPECT_EQ(batches[i].Header("SOAPAction"), "\"http://corvane.example/soap/\"");
        EXPECT_EQ(batches[i].Header("User-Agent"), "PirrelSoap/1.1");
        // No user was given on the command line, so the request must not hold credentials at all.
        EXPECT_EQ(batches[i].Count("UserId"), 0);
    }
    // The greeting names the console's version.
    ASSERT_FALSE(relay.Requests("GetProperties").empty());
    EXPECT_NE(relay.Requests("GetProperties")[0].body.find(">Hello:Tormic v"), std::string::npos);

    // The same records as the run in this process.
    ChildProcess local;
    // The reference run uses the same input, the same grammar and the same working folder but no
    // server. Its output is compared byte for byte below, which also proves that the groups were
    // joined in input order.
    ASSERT_TRUE(local.Spawn(CORVANE_TORMIC_BUILD_PATH, "tormic",
                            {"-m1", kGrammars + "/au_address.grm", in, scratch.Path("local.txt")}, scratch.Dir(),
                            "local", scratch.Path("run")));
    ASSERT_EQ(local.Wait(), 0);
    std::string remote = TestScratch::ReadAll(scratch.Path("run/out.txt"));
    EXPECT_EQ(std::count(remote.begin(), remote.end(), '\n'), 1200);
    EXPECT_EQ(remote, TestScratch::ReadAll(scratch.Path("local.txt")));
}

// A project with a SOAP server: its records go in groups of 500 and come back
// as the same project run through the library in this process gives them.
TEST_F(SoapRunTest, ProjectRunsThroughTheServiceInGroupsOf500) {
    StartService();
    int port = service.port;
    SoapStubServer relay([port](const StubRequest& r) { return SoapStubServer::Forward(port, r); });
    std::string lines = Lines(1200), input;
    // Puts a running number and a tab before each address, giving the two input fields Id and
    // Address: the first line "x" becomes "1", tab, "x". The length lf + 1 - at keeps the line
    // feed. Numbers up to 1200 fit the five characters of Id.
    for (size_t at = 0, n = 1; at < lines.size(); ++n) {
        size_t lf = lines.find('\n', at);
        input += std::to_string(n) + "\t" + lines.substr(at, lf + 1 - at);
        at = lf + 1;
    }
    scratch.Write("run/in.txt", input);
    // Both projects come from one template and differ only in server and grammar, so a difference
    // in output can come only from the route the records took. The delimiter 9 is the code of the
    // tab written above.
    auto project = [&](const std::string& server, const std::string& grammar) {
        return "[QZStandardiser]\nSoapServerUrl=" + server + "\nInputTextFile=in.txt\nInputTextFileRelative=1\n"
               "InputFields=Id,Address\nInputSizes=5,200\nInputDelimiter=9\nOutputTextFile=out.txt\n"
               "OutputTextFileRelative=1\nOutputTextDelimiter=9\n[Process1]\nInputField1=Id,5\n"
               "OutputField1=Id,5,Id\n[Process2]\nName=" + grammar + "\nInputField1=Address,200\n"
               "OutputField1=Street,60,STREET_NAME\nOutputField2=Postcode,4,POSTCODE\n";
    };
    // The remote project names the grammar without a folder, as the service has its own grammar
    // path. The local one below has an empty server URL and the full path.
    scratch.Write("run/remote.ist", project(relay.Url(), "au_address"));
    ASSERT_EQ(Tormic(scratch, {"-b", "remote.ist", "-c500"}), 0) << Err(scratch);
    std::vector<StubRequest> batches = relay.Requests("BatchStan");
    ASSERT_EQ(batches.size(), 3u);
    const int sizes[] = {500, 500, 200};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Records(batches[i]), sizes[i]);
    // Kept in memory because the local project writes to the same out.txt and would replace it.
    const std::string remote = TestScratch::ReadAll(scratch.Path("run/out.txt"));
    EXPECT_EQ(std::count(remote.begin(), remote.end(), '\n'), 1200);

    scratch.Write("run/local.ist", project("", kGrammars + "/au_address"));
    ASSERT_EQ(Tormic(scratch, {"-b", "local.ist", "-m2"}), 0) << Err(scratch);
    // Ids are part of the output, so records that came back in another order would show here.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/out.txt")), remote);
}

// Three line ends in one input: CR LF, a plain line feed and none at the end. The output has a
// plain line feed after each record, so the CR is dropped and the missing end is added.
TEST_F(SoapRunTest, PasswordReadFromInputAndTheLastLineWithoutLineFeed) {
    StartService();
    int port = service.port;
    SoapStubServer relay([port](const StubRequest& r) { return SoapStubServer::Forward(port, r); });
    std::string in = scratch.Write("run/in.txt", "first line\r\nshort line\nlast without line feed");
    // The "-" after the user name makes tormic take the password from standard input. A batch size
    // of 0 is below the minimum and falls back to 500, which is why all three records travel in
    // one request.
    ASSERT_EQ(Tormic(scratch, {"--soap", relay.Url(), "--pass", "user", "-", "echo.grm", in, "out.txt"},
                     "QZStandardiser/SoapBatchSize=0\n", "s3cret\n"),
              0)
        << Err(scratch);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/out.txt")), "first line\nshort line\nlast without line feed\n");
    std::vector<StubRequest> batches = relay.Requests("BatchStan");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Records(batches[0]), 3);
    EXPECT_EQ(batches[0].Count(">UserId<"), 1);
    // The angle brackets make this an exact match of the element's text: the line feed typed after
    // the password must not be sent with it.
    EXPECT_EQ(batches[0].Count(">s3cret<"), 1);
    // Loopback: no warning about credentials in the clear.
    EXPECT_EQ(Err(scratch).find("unencrypted"), std::string::npos);
}

// As many records as the request held, each "r".
std::string EchoCount(const StubRequest& r) {
    // Other operations, such as the greeting, get a plain successful reply, so a run reaches its
    // BatchStan requests.
    if (r.body.find("BatchStan") == std::string::npos)
        return HttpResponse(Ns1Reply("StringResult", "<Result>v</Result><ErrorCode>0</ErrorCode>"));
    // The number of records in the reply is taken from the request, since the client refuses a
    // reply with a different count. Records must find the InputRecords element here, as its result
    // is cast to an unsigned size.
    return HttpResponse(Ns1Reply(
        "BatchStanResult",
        Ns1Items("OutputRecords", std::vector<std::string>(static_cast<size_t>(Records(r)), "r")) +
            "<ErrorCode>0</ErrorCode>"));
}

TEST_F(SoapRunTest, ALongLineIsOneRecord) {
    SoapStubServer stub(EchoCount);
    std::string longLine(3000, 'x');
    // Puts a space at positions 0, 7, 14 and so on, which gives the line places where it might be
    // split and a leading space that has to survive.
    for (size_t i = 0; i < longLine.size(); i += 7) longLine[i] = ' ';
    std::string in = scratch.Write("run/in.txt", longLine + "\n" + longLine + "\n");
    ASSERT_EQ(Tormic(scratch, {"--soap", stub.Url(), "g.grm", in, "out.txt"}), 0) << Err(scratch);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/out.txt")), "r\nr\n");
    std::vector<StubRequest> batches = stub.Requests("BatchStan");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Records(batches[0]), 2);
    // The text is searched in full up to the closing tag. Two matches mean that neither line was
    // cut or trimmed on its way into the request.
    EXPECT_EQ(batches[0].Count(longLine + "</item>"), 2);
    // Over plain HTTP to another host the credentials are warned of, once.
    SoapServerSettings remote("http://192.0.2.1:9/", "u", "p", false);
    remote.timeout = 1;
    // GetSoapServerProperty rewrites name, so the second call below starts from the rewritten one.
    // The results of both calls are ignored; what counts is the text on standard error.
    std::string name = "X", value, error;
    // The warning is given once a run and its state outlives a single call, so it is reset before
    // the capture starts.
    ResetCredentialWarning();
    testing::internal::CaptureStderr();
    GetSoapServerProperty(remote, name, value, error);
    GetSoapServerProperty(remote, name, value, error);
    std::string err = testing::internal::GetCapturedStderr();
    // Compared as a whole: two calls with credentials must leave exactly one line.
    EXPECT_EQ(err, "Warning: the user id and password go to http://192.0.2.1:9/ unencrypted (plain HTTP)\n");
}

// Over TLS the server's certificate is verified (here against the test CA
// named by SSL_CERT_FILE) unless certificate errors are ignored.
TEST_F(SoapRunTest, HttpsVerifiesTheServerUnlessTold) {
    // The certificate is made for "localhost" and the URL below uses that same name, because
    // verification covers the host name as well as the issuer.
    ASSERT_TRUE(selvanetest::MakeTestCertificates(scratch.Path("ca"), "localhost"));
    StartService("Selvane/SSL/KeyFile=" + scratch.Path("ca/server.pem") + "\n", true);
    // StartService can fail fatally without ending this test, and without a running service
    // tlsPort would be of no use.
    ASSERT_FALSE(HasFatalFailure());
    std::string url = "https://localhost:" + std::to_string(service.tlsPort) + "/";
    std::string in = scratch.Write("run/in.txt", "1 SMITH ST\n");
    // The test CA is unknown to this run, so the connection is refused and no output may appear.
    // The 255 is tormic's -1 as an exit status, which keeps the low eight bits.
    EXPECT_EQ(Tormic(scratch, {"--soap", url, "echo.grm", in, "out.txt"}), 255);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("run/out.txt")));
    EXPECT_EQ(Tormic(scratch, {"--soap", url, "--ignore-certificate-errors", "echo.grm", in, "out.txt"}), 0)
        << Err(scratch);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/out.txt")), "1 SMITH ST\n");
    // No flag to ignore errors here: this call has to pass by real verification.
    SoapServerSettings trusted(url.c_str(), nullptr, nullptr, false);
    std::string name = "X", value, error;
    // Set only now, after both tormic runs, so that they could not find the test CA through an
    // inherited environment.
    setenv("SSL_CERT_FILE", scratch.Path("ca/cacerts.pem").c_str(), 1);
    // A "Stan Error" counts as an answer too: it comes from the service's reply, so the TLS
    // connection must have been accepted. Whether the service knows a property called X does not
    // matter here.
    bool answered = GetSoapServerProperty(trusted, name, value, error) || error.rfind("Stan Error", 0) == 0;
    // Removed again so that later tests in this process do not verify against the test CA.
    unsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(answered) << error;
}

// A stub that answers each operation from the test's table.
std::string StubReply(const StubRequest& r, const std::string& batchStanResult) {
    // The property request made by the greeting succeeds, which confines the fault under test to
    // the BatchStan reply.
    if (r.body.find("GetProperties") != std::string::npos)
        return HttpResponse(Ns1Reply("StringResult", "<Result>v</Result><ErrorCode>0</ErrorCode>"));
    return HttpResponse(Ns1Reply("BatchStanResult", batchStanResult));
}

// Dummy records for a reply; the checks look at how many there are, not at their text.
std::vector<std::string> Items(int n) { return std::vector<std::string>(static_cast<size_t>(n), "r"); }

TEST_F(SoapRunTest, ReplyFaultsFailTheRunAndLeaveNoOutput) {
    struct Case {
        std::string batchStan;
        std::string expected;
    };
    // Three kinds of fault: too few records, an error code without a text, and an element left
    // open so that the reply is not well-formed XML. With 700 input lines the first request holds
    // 500 records, so 499 is one short. For the last case the check asks merely for the word
    // "SOAP", not for the parser's wording.
    const Case cases[] = {
        {Ns1Items("OutputRecords", Items(499)) + "<ErrorCode>0</ErrorCode>",
         "SOAP Server returned 499 results instead of 500"},
        {"<ErrorCode>7</ErrorCode>", "Error 7: \n"},
        {"<OutputRecords>", "SOAP"},
    };
    std::string in = scratch.Write("run/in.txt", Lines(700));
    // An output from an earlier run must survive each failure unchanged.
    scratch.Write("run/out.txt", "earlier\n");
    for (const Case& c : cases) {
        SoapStubServer stub([&c](const StubRequest& r) { return StubReply(r, c.batchStan); });
        EXPECT_EQ(Tormic(scratch, {"--soap", stub.Url(), "g.grm", in, "out.txt"}), 255);
        EXPECT_NE(Err(scratch).find(c.expected), std::string::npos) << Err(scratch);
        EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/out.txt")), "earlier\n");
        // Looks for leftovers of the failed run: any entry whose name does not end in .txt fails,
        // apart from the configuration. For std::filesystem a name that starts with its only dot,
        // like .corvane, has an empty extension.
        for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("run")))
            EXPECT_EQ(entry.path().extension(), entry.path().filename() == ".corvane" ? "" : ".txt") << entry.path();
    }
    // A server that refuses connections.
    int closed = selvanetest::FreePort();
    // Uses an output name that does not exist yet, so the check after it shows that a failed run
    // creates no file either.
    EXPECT_EQ(Tormic(scratch, {"--soap", "http://127.0.0.1:" + std::to_string(closed) + "/", "g.grm", in, "o2.txt"}),
              255);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("run/o2.txt")));
}

TEST_F(SoapRunTest, ClientCallsAgainstTheStub) {
    std::string batchStan;
    // batchStan is captured by reference, so assigning to it later changes what the running stub
    // replies. The operation is recognised by its name in the request body.
    SoapStubServer stub([&batchStan](const StubRequest& r) {
        if (r.body.find("GetServerList") != std::string::npos) {
            // A grammar named "busy" selects a reply with an error text instead of a list.
            if (r.body.find(">busy<") != std::string::npos)
                return HttpResponse(Ns2Reply("GetServerListResult", "<ns2:ErrorString>busy</ns2:ErrorString>"));
            return HttpResponse(Ns2Reply("GetServerListResult",
                                         "<ns2:ServerList><ns2:item>http://a/</ns2:item><ns2:item></ns2:item>"
                                         "<ns2:item>http://b/</ns2:item></ns2:ServerList>"));
        }
        if (r.body.find("GetGrammarInfo") != std::string::npos)
            return HttpResponse(Ns1Reply("GrammarInfoResult",
                                         "<OutputDelimiter>|</OutputDelimiter><OutputFields><item><Name>A</Name>"
                                         "<Size>4</Size></item><item><Name>B</Name><Size>9</Size></item>"
                                         "</OutputFields><ErrorCode>0</ErrorCode>"));
        // "Malformed" and "Status500" are sent as grammar names further down. They have to be
        // tested before the general reply at the end, which would otherwise answer them as normal
        // BatchStan calls.
        if (r.body.find("Malformed") != std::string::npos) return HttpResponse("<SOAP-ENV:Envelope><broken");
        if (r.body.find("Status500") != std::string::npos) return HttpResponse("no SOAP here", 500, "text/plain");
        return StubReply(r, batchStan);
    });
    SoapServerSettings plain(stub.Url().c_str(), nullptr, nullptr, false);
    SoapServerSettings user(stub.Url().c_str(), "u", "p", false);

    // Properties: the name rewritten, credentials only with a user id.
    struct Property {
        const SoapServerSettings* settings;
        std::string name, sent;
        int credentials;
    };
    // A "paf:" in front is recognised in lower case and removed, while a name without a prefix
    // gets "Stan:". The last column is 1 where a user id is set.
    const Property properties[] = {{&plain, "paf:Name", "Name", 0}, {&plain, "X", "Stan:X", 0},
                                   {&user, "PAF:Version", "Version", 1}};
    for (const Property& p : properties) {
        std::string name = p.name, value, error;
        ASSERT_TRUE(GetSoapServerProperty(*p.settings, name, value, error)) << error;
        EXPECT_EQ(name, p.sent);
        EXPECT_EQ(value, "v");
        // The request just made is the last one recorded.
        StubRequest sent = stub.Requests().back();
        EXPECT_EQ(sent.Count("<Name>" + p.sent + "</Name>"), 1) << sent.body;
        // User id and password go together, so the two counts add up to 2 with a user and to 0
        // without one.
        EXPECT_EQ(sent.Count(">UserId<") + sent.Count(">Password<"), 2 * p.credentials) << sent.body;
        EXPECT_EQ(sent.Count(">p<"), p.credentials);
    }

    // BatchStan: error texts and record counts.
    std::vector<std::wstring> in(500, L"LINE"), out;
    std::string error;
    // Starts as true, so the checks for false below need a call that clears it.
    bool comm = true;
    size_t before = stub.Requests().size();
    // No records, no request: the call succeeds and the number of recorded requests stays the
    // same.
    EXPECT_TRUE(SoapBatchStan(plain, "g", {}, out, error, comm));
    EXPECT_EQ(stub.Requests().size(), before);
    const std::pair<std::string, std::string> batches[] = {
        {"<ErrorCode>7</ErrorCode>", "Stan Error 7"},
        {"<ErrorCode>7</ErrorCode><ErrorString>bad grammar</ErrorString>", "Stan Error 7: bad grammar"},
        {Ns1Items("OutputRecords", Items(499)) + "<ErrorCode>0</ErrorCode>",
         "BatchStan returned 499 records but expecting 500"},
        {Ns1Items("OutputRecords", Items(500)) + "<ErrorCode>0</ErrorCode>", ""},
    };
    // In all four cases a readable reply arrived, so comm must be false even when the call fails.
    // The last case expects an empty error, which shows that the text of the case before it is
    // cleared.
    for (const auto& [reply, expected] : batches) {
        batchStan = reply;
        EXPECT_EQ(SoapBatchStan(plain, "g", in, out, error, comm), expected.empty());
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(comm);
    }
    // Four calls shared this vector and it holds the 500 records of the last one, so results are
    // replaced and not appended.
    EXPECT_EQ(out.size(), 500u);
    // Here no usable SOAP reply came back, one being broken XML and the other an HTTP error, so
    // comm must be true.
    for (const char* grammar : {"Malformed", "Status500"}) {
        EXPECT_FALSE(SoapBatchStan(plain, grammar, in, out, error, comm));
        EXPECT_TRUE(comm);
        EXPECT_FALSE(error.empty());
    }

    std::vector<std::string> names;
    std::vector<int> sizes;
    std::string delimiter;
    ASSERT_TRUE(SoapGetGrammarInfo(plain, "g", names, sizes, delimiter, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(sizes, (std::vector<int>{4, 9}));
    EXPECT_EQ(delimiter, "|");

    std::vector<std::string> servers;
    ASSERT_TRUE(GetSoapServerList(user, {"g1", "g2"}, servers, error)) << error;
    // The stub's list has an empty item between the two addresses, and it must be gone.
    EXPECT_EQ(servers, (std::vector<std::string>{"http://a/", "http://b/"}));
    EXPECT_EQ(stub.Requests().back().Count(">UserId<"), 1);
    EXPECT_FALSE(GetSoapServerList(user, {"busy"}, servers, error));
    EXPECT_EQ(error, "SOAP Server Error: busy");
    before = stub.Requests().size();
    // As with BatchStan, an empty list of grammars succeeds without a request.
    EXPECT_TRUE(GetSoapServerList(user, {}, servers, error));
    EXPECT_EQ(stub.Requests().size(), before);
}

TEST_F(SoapRunTest, SilentAndRefusingServersFailWithinTheTimeOut) {
    SoapStubServer silent([](const StubRequest&) {
        // The reply would come after 2.5 seconds, well beyond the client's time-out of one second.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return std::string();
    });
    SoapServerSettings s(silent.Url().c_str(), nullptr, nullptr, false);
    s.timeout = 1;
    std::vector<std::wstring> out;
    std::string error;
    bool comm = false;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SoapBatchStan(s, "g", {L"a"}, out, error, comm));
    // The limit lies below the stub's 2.5 seconds, so a pass means that the time-out ended the
    // call and not the late, empty reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2400));
    EXPECT_TRUE(comm);
    EXPECT_FALSE(error.empty());
    // No time-out is set for this server: the refused connection itself has to end the call.
    SoapServerSettings refused(("http://127.0.0.1:" + std::to_string(selvanetest::FreePort()) + "/").c_str(), nullptr,
                               nullptr, false);
    EXPECT_FALSE(SoapBatchStan(refused, "g", {L"a"}, out, error, comm));
    EXPECT_TRUE(comm);
}

}  // namespace
