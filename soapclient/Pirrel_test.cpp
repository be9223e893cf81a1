// pirrel driven through its standard input: the command line, the menu and
// its entries against a stub that records the requests, against the real
// selvane, and over TLS with a test CA made by openssl.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "service/testlib/SoapStubServer.h"
#include "service/testlib/TestCertificates.h"

namespace {

using selvanetest::HttpResponse;
using selvanetest::Ns1Items;
using selvanetest::Ns1Reply;
using selvanetest::Selvane;
using selvanetest::SoapStubServer;
using selvanetest::StubRequest;

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

struct Outcome {
    // Stays -1000 when pirrel could not be spawned, a value outside the 0 to 255 of exit statuses,
    // so a test for 0 or 255 fails then too.
    int status;
    std::string out, err;
};

// Runs pirrel in scratch/run (with its own configuration) on the answers given.
Outcome Pirrel(const TestScratch& scratch, const std::vector<std::string>& args, const std::string& answers,
           const std::string& config = "") {
    // Written on each call, even when empty, so that the configuration of an earlier run in the
    // same scratch folder does not carry over into this one. The HTTPS tests run pirrel several
    // times with different CA files.
    scratch.Write("run/.corvane", config);
    std::string input = scratch.Write("answers.txt", answers);
    ChildProcess pirrel;
    Outcome r{-1000, "", ""};
    if (!pirrel.Spawn(PIRREL_PATH, "pirrel", args, scratch.Dir(), "pirrel", scratch.Path("run"), input)) return r;
    // The output files are read only after the program has ended, so they are complete.
    r.status = pirrel.Wait();
    r.out = TestScratch::ReadAll(scratch.Path("pirrel.out"));
    r.err = TestScratch::ReadAll(scratch.Path("pirrel.err"));
    return r;
}

// Counts overlapping places too, since the search goes on one character after each find: "aa"
// occurs twice in "aaa". An empty part counts text.size() + 1 times.
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Answers each operation with a fixed reply.
std::string StubReply(const StubRequest& r) {
    // The character after the name is part of the search, so a longer name such as
    // StandardiseResult does not match. Both an element without attributes ("Standardise>") and
    // one with them ("Standardise ") are found.
    if (r.body.find("Standardise>") != std::string::npos || r.body.find("Standardise ") != std::string::npos)
        return HttpResponse(Ns1Reply("StandardiseResult",
                                     "<NameValuePairs><item><Name>STREET</Name><Value>MAIN</Value></item>"
                                     "</NameValuePairs><ErrorCode>0</ErrorCode>"));
    if (r.body.find("GetAddresses") != std::string::npos)
        return HttpResponse(Ns1Reply("AddressesResult", Ns1Items("Addresses", {"1 MAIN ST"}) +
                                                            "<ErrorCode>0</ErrorCode><FindStatus>0</FindStatus>"));
    // Any other operation gets this one, which entry 4 shows as "Property Value 'value'".
    return HttpResponse(Ns1Reply("StringResult", "<Result>value</Result><ErrorCode>0</ErrorCode>"));
}

TEST(PirrelTest, CommandLineErrorsPrintTheUsage) {
    TestScratch scratch;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-x", "http://h/"}, {"http://h/", "a", "b", "c"}}) {
        Outcome r = Pirrel(scratch, args, "");
        EXPECT_EQ(r.status, 255);
        // An unknown option is named first.
        std::string named =
            !args.empty() && args[0] == "-x" ? "pirrel: unknown option '-x' (--help gives the usage)\n" : "";
        // Compared whole, not searched, so any further text on standard error, such as a prompt,
        // would fail the test.
        EXPECT_EQ(r.err, named + "USAGE: pirrel URL [AddressReferenceFile [GeocodeFields]] [-tTIMEOUT]\n");
    }
    // A URL of no HTTP scheme, or a time-out that is no number, is refused before any prompt.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"localhost:8080", "a", "b", "-t5"},
                                                 {"ftp://h/", "a", "b"},
                                                 {"http://h/", "a", "b", "-tx"},
                                                 {"http://h/", "a", "b", "-t"}}) {
        // The first two cases fail by their URL, the first even with a valid time-out. The last
        // two have a good URL and fail by -t alone, once with a letter and once with nothing after
        // it.
        Outcome r = Pirrel(scratch, args, "");
        EXPECT_EQ(r.status, 255) << args[0] << " " << args.back();
        EXPECT_NE(r.err.find("USAGE: pirrel URL"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << args[0];
    }
    // The end of the input at a start-up prompt ends the program.
    EXPECT_EQ(Pirrel(scratch, {"http://h/"}, "").status, 0);
    // Capitals in the scheme pass the URL check; a refused URL would have given 255.
    EXPECT_EQ(Pirrel(scratch, {"HTTPS://h/"}, "").status, 0);
}

TEST(PirrelTest, MenuEntriesSendWhatTheyShould) {
    TestScratch scratch;
    // Records the requests in order of arrival; the checks below index them by that order.
    SoapStubServer stub(StubReply);
    // Reference file, geocodes and time-out asked for; 14 shows the menu again;
    // entry 1 without a tab; entry 3; entry 8 without geocodes; entry 4 with
    // credentials, then again after they were cleared; 05 quits.
    Outcome r = Pirrel(scratch, {stub.Url()},
                   "\n\n5\n14\n1\n12 MAIN ST\n\n3\n123\n\n8\n13\nuser\npw\n4\nName\n\n13\n\n4\nOther\n\n05\n1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // One menu for each choice read: 14, 1, 3, 8, 13, 4, 13, 4 and 05. The 1 after 05 must stay
    // unread, or a tenth menu would appear.
    EXPECT_EQ(Occurrences(r.err, "SOAP client menu:"), 9) << r.err;
    // The name is right-aligned to 30 columns: 24 spaces and the 6 letters of STREET.
    EXPECT_NE(r.out.find("                        STREET : MAIN\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 MAIN ST\n"), std::string::npos);
    EXPECT_NE(r.out.find("No geographical codes set\n"), std::string::npos);
    EXPECT_NE(r.out.find("Property Value 'value'\n"), std::string::npos);
    EXPECT_NE(r.err.find("UserId cleared\n"), std::string::npos);

    std::vector<StubRequest> requests = stub.Requests();
    // Entries 1 and 3 send one request each and entry 4 sends two; 14, 8 and 13 send none. Fatal
    // on a mismatch, because the elements are indexed next.
    ASSERT_EQ(requests.size(), 4u);
    // The line typed had no tab, so all of it is the input and the grammar is the default one.
    // With a tab, as in EntriesAgainstTheService, the grammar stands before it.
    EXPECT_NE(requests[0].body.find("<Grammar>DpidGeocode.grm</Grammar><Input>12 MAIN ST</Input>"), std::string::npos)
        << requests[0].body;
    // The ID typed goes into the eighth field, after seven commas.
    EXPECT_NE(requests[1].body.find("<InputFields>,,,,,,,123</InputFields>"), std::string::npos) << requests[1].body;
    EXPECT_NE(requests[1].body.find("<Value>2</Value>"), std::string::npos);
    // One UserId property and one password make 2. After the blank user id both must be gone. No
    // password is asked for in that case: the next answer, 4, is already the menu choice.
    EXPECT_EQ(requests[2].Count(">UserId<") + requests[2].Count(">pw<"), 2) << requests[2].body;
    EXPECT_EQ(requests[3].Count(">UserId<") + requests[3].Count(">pw<"), 0) << requests[3].body;
    for (const StubRequest& q : requests) {
        EXPECT_EQ(q.Header("User-Agent"), "PirrelSoap/1.1");
        // The quotes are part of the header's value.
        EXPECT_EQ(q.Header("SOAPAction"), "\"http://corvane.example/soap/\"");
    }
}

TEST(PirrelTest, BatchEntriesAgainstTheStub) {
    TestScratch scratch;
    SoapStubServer stub([](const StubRequest& r) {
        if (r.body.find("BatchStan") != std::string::npos)  // no field names
            return HttpResponse(Ns1Reply("BatchStanResult", Ns1Items("OutputRecords", {"a", "b"}) +
                                                                "<ErrorCode>0</ErrorCode>"));
        // Tested before StubReply, which would answer this Standardise request with a success like
        // the others.
        if (r.body.find("<Input>bad</Input>") != std::string::npos)
            return HttpResponse(Ns1Reply("StandardiseResult", "<ErrorCode>9</ErrorCode><ErrorString>no</ErrorString>"));
        return StubReply(r);
    });
    // The failing record is in the middle, so the run shows both what is kept before it and that
    // nothing is sent after it.
    scratch.Write("run/in.txt", "one\nbad\nthree\n");
    Outcome r = Pirrel(scratch, {stub.Url(), "", "", "-t10"},
                       "10\nin.txt\nbatch.txt\ng.grm\n\n11\nin.txt\nlines.txt\ng.grm\n\n9\n0\nx\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warning, SOAP server didn't return field names\n"), std::string::npos) << r.err;
    // Without field names there is no heading line, only the two records. lines.txt below does
    // begin with its heading, STREET.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/batch.txt")), "a\nb\n");
    // The failing line stops the run after the line before it was written.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/lines.txt")), "STREET\nMAIN\n");
    EXPECT_NE(r.out.find("\nError 9: no\n"), std::string::npos) << r.out;
    // No threads: nothing created, nothing sent.
    EXPECT_EQ(r.out.find("created"), std::string::npos);
    EXPECT_EQ(stub.Requests("ValidateFullAddress").size(), 0u);
    // "one" and "bad" were sent, "three" never was.
    EXPECT_EQ(stub.Requests("Standardise").size(), 2u);
}

// pirrel on a terminal of its own: what it shows. Each answer is typed once
// its prompt (the first text of the pair) has appeared.
std::string OnTerminal(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& typed) {
    int master = -1;
    // A pseudo-terminal is needed because echo is a property of the terminal; with standard input
    // from a file, as in Pirrel(), there is none to switch off.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return "";
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>("pirrel")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(PIRREL_PATH, argv.data());
        // Reached only when execv failed. _exit rather than exit, so that the copy of the test
        // process neither runs the exit handlers nor writes out buffered output a second time.
        _exit(127);
    }
    std::string shown;
    // Index just after the last prompt found. Without it the second wait for "Choice:" would be
    // met at once by the first menu, and the answer typed too early.
    size_t seen = 0;
    // Reads until the text appears after what was seen (or for the time when it is empty).
    auto readFor = [&](int milliseconds, const std::string& text = "") {
        // The steady clock is not moved by changes of the system time.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            // Searched before polling, as the prompt may have come in the same block as the one
            // before it. The search covers all text since seen, so a prompt split over two reads
            // is found as well.
            size_t at = text.empty() ? std::string::npos : shown.find(text, seen);
            if (at != std::string::npos) {
                seen = at + text.size();
                return;
            }
            pollfd p = {master, POLLIN, 0};
            // Short waits of 20 ms, so that the deadline is checked again even when nothing
            // arrives.
            if (poll(&p, 1, 20) <= 0) continue;
            char block[4096];
            ssize_t n = read(master, block, sizeof block);
            // On Linux read fails on the master side once the program has ended and its side of
            // the terminal is closed.
            if (n <= 0) return;
            shown.append(block, static_cast<size_t>(n));
        }
    };
    for (const auto& [prompt, line] : typed) {
        // After 20 seconds without the prompt the line is typed all the same; the caller's checks
        // then show what appeared.
        readFor(20000, prompt);
        std::string keys = line + "\n";
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
    }
    // Collects the last output, until the program closes the terminal or a second has passed.
    readFor(1000);
    int status = 0;
    // Waited for before the master is closed, because closing it hangs up the terminal and SIGHUP
    // could end pirrel early.
    waitpid(pid, &status, 0);
    close(master);
    return shown;
}

TEST(PirrelTest, PasswordIsTypedWithoutEcho) {
    SoapStubServer stub(StubReply);
    // "Property Value" is the line of the reply, not a prompt: waiting for it makes sure the
    // answer came before the blank line ends entry 4. Waiting for "Enter password:" matters too,
    // as keys typed while echo is still on would be shown.
    std::string shown = OnTerminal({stub.Url(), "", "", "-t10"}, {{"Choice:", "13"},
                                                                  {"Enter user id:", "someone"},
                                                                  {"Enter password:", "Pa55word"},
                                                                  {"Choice:", "4"},
                                                                  {"Property Name: ", "Name"},
                                                                  {"Property Value", ""},
                                                                  {"Choice:", "0"}});
    EXPECT_NE(shown.find("Enter password:"), std::string::npos) << shown;
    // The user id is echoed, which proves that the terminal does echo and gives the missing
    // password its meaning.
    EXPECT_NE(shown.find("someone"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Pa55word"), std::string::npos) << shown;
    std::vector<StubRequest> sent = stub.Requests();
    ASSERT_EQ(sent.size(), 1u) << shown;
    // The password was read and sent, not merely hidden.
    EXPECT_EQ(sent[0].Count(">Pa55word<"), 1) << sent[0].body;
    EXPECT_EQ(sent[0].Count(">someone<"), 1);
}

// An MTOM reply of a polygon search whose addresses come as a zipped attachment.
std::string PolygonReply(const std::string& attachment) {
    // The cid in the href names the part whose Content-ID is <addresses>; the two must agree for
    // the attachment to be found.
    std::string envelope = Ns1Reply(
        "PolygonResult",
        Ns1Items("Addresses", {"1 MAIN ST", "2 MAIN ST"}) +
            "<AddressesAttachment><xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" "
            "href=\"cid:addresses\"/></AddressesAttachment><ErrorCode>0</ErrorCode>"
            "<AttachmentChecksum>from-server</AttachmentChecksum>");
    // A blank line ends the headers of each part. The line break before a boundary belongs to the
    // boundary, so the attachment arrives without extra bytes.
    std::string body = "--MIMEboundary\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"text/xml\"\r\n"
                       "Content-Transfer-Encoding: binary\r\nContent-ID: <main>\r\n\r\n" +
                       envelope +
                       "\r\n--MIMEboundary\r\nContent-Type: application/x-gzip; name=\"polygon_42.txt.gz\"\r\n"
                       "Content-Transfer-Encoding: binary\r\nContent-ID: <addresses>\r\n\r\n" +
                       attachment + "\r\n--MIMEboundary--\r\n";
    // The start parameter names the part that holds the envelope, by its Content-ID <main>.
    return HttpResponse(body, 200,
                        "multipart/related; boundary=\"MIMEboundary\"; type=\"application/xop+xml\"; "
                        "start=\"<main>\"; start-info=\"text/xml\"");
}

TEST(PirrelTest, PolygonSearchSavesTheAttachmentWithItsCrc) {
    TestScratch scratch;
    std::string attachment;
    // 7919 is odd, so every 256 steps give all byte values, zero and line ends included: 0, 239,
    // 222 and so on. Each byte is the one before plus 239 modulo 256, so a carriage return is
    // followed by 252, never by a line feed, and no boundary can appear in the data. The product
    // stays below 40 million, within int.
    for (int i = 0; i < 5000; ++i) attachment += static_cast<char>((i * 7919) % 256);
    // Captured by reference; the attachment is declared before the stub and so outlives it.
    SoapStubServer stub([&attachment](const StubRequest& r) {
        if (r.body.find("FileAcknowledge") != std::string::npos)
            return HttpResponse(Ns1Reply("FileAcknowledgeResult", "<ErrorCode>0</ErrorCode>"));
        return PolygonReply(attachment);
    });
    // A search with a zipped attachment and an acknowledgement, then one without
    // an attachment (no acknowledgement), then entry 12 without geocodes.
    Outcome r = Pirrel(scratch, {stub.Url(), "AU", "GNAF_PID", "-t10"},
                   "12\n-27.1 153.0,-27.2 153.1,-27.3 153.0\n\ny\ny\ny\n12\n-27.1 153.0\n\nn\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The bytes are no real gzip data: they must be saved as they came, not unpacked.
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/attachment.txt.gz")), attachment);
    char crc[32];
    // Computed here from the bytes sent, in hexadecimal without leading zeros, as pirrel has to
    // print it.
    snprintf(crc, sizeof crc, "%lx",
             crc32(0, reinterpret_cast<const Bytef*>(attachment.data()), static_cast<uInt>(attachment.size())));
    EXPECT_NE(r.out.find(std::string("File Check Sum: ") + crc + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Saving in file: attachment.txt.gz"), std::string::npos);
    EXPECT_NE(r.out.find("  1) 1 MAIN ST\n  2) 2 MAIN ST\n"), std::string::npos);
    // The server's own check sum is only shown. It is plainly not the CRC, and the run still ends
    // with 0.
    EXPECT_NE(r.out.find("Attachment check sum: from-server\n"), std::string::npos);
    // The stub attaches the data to both replies, but the second search asked for no attachment
    // and so must send no acknowledgement.
    EXPECT_EQ(Occurrences(r.out, "Acknowledge sent\n"), 1);
    std::vector<StubRequest> acks = stub.Requests("FileAcknowledge");
    ASSERT_EQ(acks.size(), 1u);
    // The acknowledgement carries the name from the part's Content-Type, not the local name
    // attachment.txt.gz.
    EXPECT_NE(acks[0].body.find("<FileName>polygon_42.txt.gz</FileName>"), std::string::npos) << acks[0].body;
    std::vector<StubRequest> searches = stub.Requests("PolygonSearch");
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_NE(searches[0].body.find("<Attachment>true</Attachment><ZipAttachment>true</ZipAttachment>"),
              std::string::npos)
        << searches[0].body;
    // The single n switches off both flags; the next answer, 0, already goes to the menu.
    EXPECT_NE(searches[1].body.find("<Attachment>false</Attachment><ZipAttachment>false</ZipAttachment>"),
              std::string::npos);
}

// Each test calls Start itself, because the configuration, TLS and the grammar folder differ
// between them.
class PirrelServiceTest : public testing::Test {
  protected:
    // selvane over the project's grammars (or the folder given).
    void Start(const std::string& extra = "", bool tls = false, const std::string& grammars = kGrammars) {
        scratch.Write("service/grammars.txt", grammars);
        service.Config("StanRt/GrammarPath=" + grammars + "\n" + extra);
        ASSERT_TRUE(service.Start({}, tls)) << service.Err();
    }
    TestScratch scratch;
    // Declared after scratch, whose path it needs; it is also destroyed first, before its folder.
    Selvane service{scratch.Path("service")};
};

// A reply came: a property value or an error line of the service.
bool Answered(const Outcome& r) {
    // An error line counts as well, since it also proves that the request and the reply got
    // through. The tests of refused certificates rely on neither text appearing.
    return r.out.find("Property Value '") != std::string::npos || r.out.find("Error ") != std::string::npos;
}

TEST_F(PirrelServiceTest, EntriesAgainstTheService) {
    Start();
    // The last record has no line end and must still be processed.
    scratch.Write("run/in.txt", "LVL 10 388 ALBERT HIGHWAY TOOWOOMBA 4350\n168, Smith Close, Nedlands, Wa, 6009");
    std::string url = "http://127.0.0.1:" + std::to_string(service.port) + "/";
    Outcome r = Pirrel(scratch, {url, "", "", "-t20"},
                   "1\nau_address.grm\t1 SMITH ST\n\n4\nStan:Version\n\n"
                   "10\nin.txt\nbatch.txt\nau_address.grm\n|\n"
                   "11\nin.txt\nlines.txt\nau_address.grm\n\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("STREET_NAME : SMITH"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("                   STREET_NAME : "), std::string::npos) << r.out;
    EXPECT_TRUE(Answered(r)) << r.out;
    std::string batch = TestScratch::ReadAll(scratch.Path("run/batch.txt"));
    EXPECT_EQ(batch.substr(0, batch.find('\n')).find("FLAT_TYPE"), 0u) << batch;
    // The heading and two records, each with a line end.
    EXPECT_EQ(Occurrences(batch, "\n"), 3);
    // Entry 10 was given "|" as separator, entry 11 a blank line, which gives tabs in lines.txt.
    EXPECT_NE(batch.find("|ALBERT|HWY|"), std::string::npos) << batch;
    std::string lines = TestScratch::ReadAll(scratch.Path("run/lines.txt"));
    EXPECT_EQ(Occurrences(lines, "\n"), 3);
    EXPECT_NE(lines.find("\tSMITH\tCL\t"), std::string::npos) << lines;
    EXPECT_NE(r.err.find("Processed 2 records in "), std::string::npos);

    // Five threads, five answers (a result or an error line each), in any order.
    r = Pirrel(scratch, {url, "", "", "-t20"}, "9\n5\n1 SMITH ST\n0\n");
    EXPECT_EQ(r.status, 0) << r.err.substr(r.err.find("Choice:Number"));
    for (int i = 1; i <= 5; ++i) EXPECT_NE(r.out.find("Thread " + std::to_string(i) + " created\n"), std::string::npos);
    // Five "created" lines and five answers. Only the number is checked, because the threads
    // finish in any order.
    EXPECT_EQ(Occurrences(r.out, "\n"), 10) << r.out << r.err;
}

// The address entries over a reference set generated and built in the test.
TEST_F(PirrelServiceTest, AddressEntriesOverAGeneratedSet) {
    std::string bin = std::string(CORVANE_BINARY_DIR) + "/bin/";
    ChildProcess generate, build;
    ASSERT_TRUE(generate.Spawn(bin + "rawpafgen", "rawpafgen", {"-n", "300", "-s", "7", scratch.Path("raw")},
                               scratch.Dir(), "rawpafgen"));
    ASSERT_EQ(generate.Wait(), 0);
    // ambrec runs inside this folder, so it must exist before the start; the service then reads
    // the set through PafDir.
    std::filesystem::create_directories(scratch.Path("arf"));
    std::string answers = scratch.Write("ambrec.in", "3\n1\n2010\n1\nn\ny\ny\n0\n0\n");
    ASSERT_TRUE(build.Spawn(bin + "ambrec", "ambrec", {scratch.Path("raw")}, scratch.Dir(), "ambrec",
                            scratch.Path("arf"), answers));
    ASSERT_EQ(build.Wait(), 0);
    Start("PafDir=" + scratch.Path("arf") + "\n", false, kGrammars + "/anz");
    // A failed ASSERT in Start returns from Start only; this check ends the test itself.
    ASSERT_FALSE(HasFatalFailure());
    std::string url = "http://127.0.0.1:" + std::to_string(service.port) + "/";
    Outcome r = Pirrel(scratch, {url, "", "GNAF_PID", "-t30"},
                       "2\nSMITH ST\tSUNNYVALE\n\n3\n30000001\n\n5\n12 SMITH ST SUNNYVALE QLD 4000\n\n"
                       "6\n30000001\n\n7\nQLD\nQLD,4000\n,,,SMITH\n\n8\n1\n\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Every request was answered (no fault); the answers of entries 3, 5, 6 and 8 in order.
    EXPECT_EQ(r.err.find("fault"), std::string::npos) << r.err;
    std::vector<std::string> lines;
    // Takes only lines that end in a line feed; text after the last one, if any, is dropped.
    for (size_t at = 0, lf; (lf = r.out.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.push_back(r.out.substr(at, lf - at));
    // Entries 2 and 7 add no line to standard output; one from them would shift the indices used
    // below.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0], "No address found with this ID");
    EXPECT_NE(lines[1].find('\t'), std::string::npos);
    EXPECT_EQ(lines[2].size(), 37u);
    // npos means that each character is one of 0, 1, 2 and 3.
    EXPECT_EQ(lines[2].find_first_not_of("0123"), std::string::npos) << lines[2];
    // rfind with position 0 looks at the start only, so this tests a prefix.
    EXPECT_EQ(lines[3].rfind("Error 685: ", 0), 0u) << lines[3];
}

std::string MakeCertificates(const TestScratch& scratch, const std::string& host) {
    // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(selvanetest::MakeTestCertificates(scratch.Path("ca"), host));
    return scratch.Path("ca");
}

TEST_F(PirrelServiceTest, HttpsWithATestCa) {
    std::string ca = MakeCertificates(scratch, "localhost");
    Start("Selvane/SSL/KeyFile=" + ca + "/server.pem\n", true);
    // The host must be the name the certificate was made for, so localhost and not 127.0.0.1.
    std::string url = "https://localhost:" + std::to_string(service.tlsPort) + "/";
    Outcome r = Pirrel(scratch, {url, "", "", "-t20"}, "4\nStan:Version\n\n0\n", "Pirrel/CAFile=" + ca + "/cacerts.pem\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Answered(r)) << r.err;
    // The scheme in capitals is TLS too.
    url = "HTTPS://localhost:" + std::to_string(service.tlsPort) + "/";
    r = Pirrel(scratch, {url, "", "", "-t20"}, "4\nStan:Version\n\n0\n", "Pirrel/CAFile=" + ca + "/cacerts.pem\n");
    EXPECT_TRUE(Answered(r)) << r.err;
    // Without the CA the certificate is refused.
    r = Pirrel(scratch, {url, "", "", "-t20"}, "4\nStan:Version\n\n0\n",
               "Pirrel/CAFile=" + scratch.Path("none.pem") + "\n");
    // Same service and URL as the run before; only the CA file differs, so the refusal comes from
    // the missing CA.
    EXPECT_FALSE(Answered(r)) << r.out;
}

TEST_F(PirrelServiceTest, ACertificateForAnotherHostIsRefused) {
    std::string ca = MakeCertificates(scratch, "otherhost.example");
    Start("Selvane/SSL/KeyFile=" + ca + "/server.pem\n", true);
    std::string url = "https://localhost:" + std::to_string(service.tlsPort) + "/";
    // The right CA is given here, so the host name is the only thing that does not fit.
    Outcome r = Pirrel(scratch, {url, "", "", "-t20"}, "4\nStan:Version\n\n0\n", "Pirrel/CAFile=" + ca + "/cacerts.pem\n");
    // A refused connection does not end pirrel: it goes back to the menu, where 0 quits normally.
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(Answered(r)) << r.out;
    // Shows that TLS was the cause, and not a service that could not be reached.
    EXPECT_NE(r.err.find("SSL"), std::string::npos) << r.err;
}

}  // namespace
