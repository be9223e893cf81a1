// Threaded SOAP project runs: servers given to workers by their connections,
// a server killed during the run, and every server down.

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "console/RunDistributed.h"
#include "service/testlib/SoapStubServer.h"

namespace {

using selvanetest::HttpResponse;
using selvanetest::Ns1Reply;
using selvanetest::Ns2Reply;
using selvanetest::Selvane;
using selvanetest::SoapStubServer;
using selvanetest::StubRequest;

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

// The URLs are given as u2, u1 on purpose of order: assignment and the shared list follow the
// project's order, while the summary is sorted by URL.
TEST(SoapServerList, WorkersTakeOneConnectionOfEveryServerPerPass) {
    struct Case {
        std::vector<int> connections;
        size_t workers;
        std::vector<std::string> assigned;
        std::string summary;
        std::vector<std::string> listed;
    } cases[] = {
        {{2, 1}, 3, {"u2", "u1", "u2"}, " 1 thread  calling server: u1\n 2 threads calling server: u2\n", {"u2", "u1"}},
        {{0, 3}, 2, {"u1", "u1"}, " 2 threads calling server: u1\n", {"u1"}},
        {{1, 1}, 3, {"u2", "u1", ""}, " 1 thread  calling server: u1\n 1 thread  calling server: u2\n", {"u2", "u1"}},
    };
    for (const Case& c : cases) {
        ProjectSettings project;
        project.serverUrls = {"u2", "u1"};
        project.serverConnections = c.connections;
        std::vector<std::string> urls(c.workers);
        // AssignServers prints its summary to stderr, so the capture must start before the call
        // and be read right after it.
        testing::internal::CaptureStderr();
        AssignServers(project, urls);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.summary);
        EXPECT_EQ(urls, c.assigned);
        std::vector<std::string> listed;
        for (const SoapServer& s : SoapServers()) listed.push_back(s.url);
        EXPECT_EQ(listed, c.listed);
    }
    // Marks and the choice of another server: the chosen one goes to the end.
    SetSoapServers({{"a", false}, {"b", false}, {"c", false}});
    // Starts as false, so the checks below can tell a call that set it from one that only found
    // the server.
    bool marked = false;
    EXPECT_FALSE(MarkServerDown("x", marked));
    EXPECT_TRUE(MarkServerDown("b", marked));
    EXPECT_TRUE(marked);
    // The server is still found, hence true, but it was down already, so marked goes back to
    // false.
    EXPECT_TRUE(MarkServerDown("b", marked));
    EXPECT_FALSE(marked);
    EXPECT_FALSE(IsServerUp("b"));
    // a is the caller's own server and b is down, which leaves c. It is last already, so the order
    // stays a, b, c.
    EXPECT_EQ(FindUpServer({}, "a"), "c");
    // x is not listed and excludes nothing; c was tried, so a is chosen and the order becomes b,
    // c, a.
    EXPECT_EQ(FindUpServer({"c"}, "x"), "a");
    // Only b is left, and it is still down.
    EXPECT_EQ(FindUpServer({"a", "c"}, "x"), "");
    EXPECT_TRUE(MarkServerUp("b"));
    EXPECT_EQ(FindUpServer({}, "a"), "b");
    EXPECT_FALSE(MarkServerUp("x"));
    // The list belongs to the process, so it is emptied for the tests that follow.
    SetSoapServers({});
}

std::string PropertyReply(const std::string& value) {
    return HttpResponse(Ns1Reply("StringResult", "<Result>" + value + "</Result><ErrorCode>0</ErrorCode>"));
}

std::string ServerList(const std::vector<std::string>& urls) {
    std::string items;
    for (const std::string& url : urls) items += "<ns2:item>" + url + "</ns2:item>";
    return HttpResponse(Ns2Reply("GetServerListResult", "<ns2:ServerList>" + items + "</ns2:ServerList>"));
}

// Matches the request name behind whatever namespace prefix the client writes, so property and
// server list requests pass the stubs untouched by delays and failures.
bool IsBatch(const StubRequest& r) { return r.body.find(":BatchStan") != std::string::npos; }

class DistributedRunTest : public testing::Test {
  protected:
    // Builds 1200 input lines by going round the sample addresses as often as needed. The number
    // in front makes each line unique, so a lost, doubled or misplaced record shows up when
    // outputs are compared.
    void SetUp() override {
        std::string lines = TestScratch::ReadAll(std::string(CORVANE_SOURCE_DIR) + "/data/sample/au_addresses.txt");
        std::string input;
        for (size_t at = 0, n = 1; n <= 1200; ++n) {
            if (at >= lines.size()) at = 0;
            size_t lf = lines.find('\n', at);
            input += std::to_string(n) + "\t" + lines.substr(at, lf - at) + "\n";
            // If the last sample line has no LF, lf is npos and this sum wraps to 0, which starts
            // again at the first address.
            at = lf + 1;
        }
        scratch.Write("run/in.txt", input);
        scratch.Write("run/.corvane", "");
    }
    // Tests set this variable in their own process, from where the spawned program gets it;
    // removing it gives the next test the default limit again.
    void TearDown() override { unsetenv("TORMIC_SOAP_GIVE_UP_SECONDS"); }
    // selvane over the project's grammar, with the given connection count.
    void StartService(Selvane& service, const std::string& dir, int cpus) {
        for (const char* name : {"au_address.grm", "au_address_tables.txt"})
            scratch.Write(dir + "/grammars/" + name, TestScratch::ReadAll(kGrammars + "/" + name));
        service.Config("Selvane/MaxCPUs=" + std::to_string(cpus) + "\nStanRt/GrammarPath=" +
                       scratch.Path(dir + "/grammars") + "\n");
        ASSERT_TRUE(service.Start()) << service.Err();
    }
    // The first process copies Id through and the second standardises Address, so each output line
    // can be traced to its input line. An empty server with a grammar path gives the local run
    // that the distributed output is compared with.
    std::string Project(const std::string& server, const std::string& grammar) {
        return "[QZStandardiser]\nSoapServerUrl=" + server + "\nInputTextFile=in.txt\nInputTextFileRelative=1\n"
               "InputFields=Id,Address\nInputSizes=5,200\nInputDelimiter=9\nOutputTextFile=out.txt\n"
               "OutputTextFileRelative=1\nOutputTextDelimiter=9\n[Process1]\nInputField1=Id,5\n"
               "OutputField1=Id,5,Id\n[Process2]\nName=" + grammar + "\nInputField1=Address,200\n"
               "OutputField1=Street,60,STREET_NAME\nOutputField2=Postcode,4,POSTCODE\n";
    }
    int Tormic(const std::vector<std::string>& args) {
        ChildProcess tormic;
        // -1000 tells a program that could not be started from one that ran and failed.
        if (!tormic.Spawn(CORVANE_TORMIC_BUILD_PATH, "tormic", args, scratch.Dir(), "tormic", scratch.Path("run")))
            return -1000;
        int status = tormic.Wait();
        // Replaced by each call, so messages of one run must be checked before the next run
        // starts.
        err = tormic.Err();
        return status;
    }
    TestScratch scratch;
    std::string err;
};

// Two servers with 2 and 1 connections; the second is killed when its
// worker's first group arrives, and that group goes to the first server.
TEST_F(DistributedRunTest, AKilledServersGroupsGoToTheOthers) {
    Selvane first{scratch.Path("first")}, second{scratch.Path("second")};
    StartService(first, "first", 2);
    StartService(second, "second", 1);
    // Copied out so that the handlers need not read the service objects, one of which is stopped
    // in the middle of the run.
    const int firstPort = first.port, secondPort = second.port;
    // The first server answers slowly, so that every worker has a group.
    SoapStubServer relay1([firstPort](const StubRequest& r) {
        if (IsBatch(r)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return SoapStubServer::Forward(firstPort, r);
    });
    std::atomic<bool> killed{false};
    SoapStubServer relay2([&](const StubRequest& r) {
        // exchange lets just one batch request stop the service, even if several arrive together.
        // The stop comes before the forward, so that this very group fails and has to move to the
        // other server.
        if (IsBatch(r) && !killed.exchange(true)) second.Stop();
        return SoapStubServer::Forward(secondPort, r);
    });
    const std::vector<std::string> listed = {relay1.Url(), relay2.Url()};
    SoapStubServer main([&](const StubRequest& r) {
        // Only the server list is made up here, which points the workers at the relays; other
        // requests reach the first service.
        if (r.body.find("GetServerList") != std::string::npos) return ServerList(listed);
        return SoapStubServer::Forward(firstPort, r);
    });
    scratch.Write("run/remote.ist", Project(main.Url(), "au_address"));
    ASSERT_EQ(Tormic({"-b", "remote.ist", "--distributed", "-c500"}), 0) << err;
    // A server suggests no more connections than the processors it may run on.
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, the two connections configured for the first service are
    // expected.
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    // The blank after the singular form is part of the summary's format, which prints a space
    // where the plural has its s.
    const std::string firstThreads = processors >= 2 ? " 2 threads" : " 1 thread ";
    EXPECT_NE(err.find(firstThreads + " calling server: " + relay1.Url() + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find(" 1 thread  calling server: " + relay2.Url() + "\n"), std::string::npos) << err;
    // Without this the test could pass with the second server never having been called.
    EXPECT_TRUE(killed);
    // Three groups of 500, 500 and 200, all standardised by the first server.
    EXPECT_EQ(relay1.Requests("BatchStan").size(), 3u);
    // Kept in memory, because the local run below writes to the same out.txt.
    const std::string remote = TestScratch::ReadAll(scratch.Path("run/out.txt"));
    EXPECT_EQ(std::count(remote.begin(), remote.end(), '\n'), 1200);

    // A local run with the same input must give the same bytes, which checks both the contents and
    // the order of the records.
    scratch.Write("run/local.ist", Project("", kGrammars + "/au_address"));
    ASSERT_EQ(Tormic({"-b", "local.ist", "-m2"}), 0) << err;
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/out.txt")), remote);
}

// Servers that stop answering after the run started: past the limit the run
// stops, writes nothing and fails.
TEST_F(DistributedRunTest, AllServersDownStopsTheRun) {
    Selvane service{scratch.Path("service")};
    // Stays up through the test, since main passes everything but the server list on to it.
    StartService(service, "service", 1);
    const int port = service.port;
    // Each answers its connection count and nothing else.
    auto silent = [](const StubRequest& r) {
        // A count above zero is needed to get each server into the shared list and assigned to a
        // worker.
        if (r.body.find("SuggestedMaximumConnections") != std::string::npos) return PropertyReply("1");
        return std::string();
    };
    SoapStubServer a(silent), b(silent);
    const std::vector<std::string> listed = {a.Url(), b.Url()};
    SoapStubServer main([&](const StubRequest& r) {
        if (r.body.find("GetServerList") != std::string::npos) return ServerList(listed);
        return SoapStubServer::Forward(port, r);
    });
    scratch.Write("run/remote.ist", Project(main.Url(), "au_address"));
    // With 2 s each wait is 500 ms, so one round of four waits already uses up the limit.
    setenv("TORMIC_SOAP_GIVE_UP_SECONDS", "2", 1);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(Tormic({"-b", "remote.ist", "--distributed"}), 0);
    // Far below the default limit of 300 s, so a run that ignored the variable would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // This text comes from the writer after an abort, the next one from the worker that gave up.
    EXPECT_NE(err.find("Processing stopped due to errors\n"), std::string::npos) << err;
    EXPECT_NE(err.find("SOAP Servers not responding"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("run/out.txt")));
    // Both servers must have been offered a group before the run gave up.
    EXPECT_FALSE(a.Requests("BatchStan").empty());
    EXPECT_FALSE(b.Requests("BatchStan").empty());
}


// A server that fails one group and then answers again: the group goes to the
// other server, and after its wait the worker finds its server answering
// "PAF:Name" and sends it further groups.
TEST_F(DistributedRunTest, AServerThatAnswersAgainIsUsedAgain) {
    Selvane service{scratch.Path("service")};
    StartService(service, "service", 2);
    const int port = service.port;
    SoapStubServer relay1([port](const StubRequest& r) {
        // Stretches the run: the other relay's worker must get through its wait while there are
        // still groups left to take.
        if (IsBatch(r)) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return SoapStubServer::Forward(port, r);
    });
    std::atomic<bool> failed{false};
    SoapStubServer relay2([&](const StubRequest& r) {
        // One connection means one worker for this relay, so the worker that marks it down is also
        // the one that has to find it up again.
        if (r.body.find("SuggestedMaximumConnections") != std::string::npos) return PropertyReply("1");
        if (IsBatch(r) && !failed.exchange(true)) return std::string();
        return SoapStubServer::Forward(port, r);
    });
    const std::vector<std::string> listed = {relay1.Url(), relay2.Url()};
    SoapStubServer main([&](const StubRequest& r) {
        if (r.body.find("GetServerList") != std::string::npos) return ServerList(listed);
        return SoapStubServer::Forward(port, r);
    });
    // The section header is 16 characters long, so substr drops it and the batch size lands in the
    // same section. A change to the header in Project has to be matched here.
    scratch.Write("run/remote.ist", "[QZStandardiser]\nSoapBatchSize=100\n" + Project(main.Url(), "au_address").substr(16));
    // 4 s gives waits of 1 s, so the worker asks its server again after about 4 s.
    setenv("TORMIC_SOAP_GIVE_UP_SECONDS", "4", 1);
    ASSERT_EQ(Tormic({"-b", "remote.ist", "--distributed"}), 0) << err;
    EXPECT_TRUE(failed);
    // The failed group is one of these, so a second shows that the server was used again.
    EXPECT_GE(relay2.Requests("BatchStan").size(), 2u);
    bool asked = false;
    // Looks for the property request of TestServer, which shows that the server was asked before
    // it was marked up.
    for (const StubRequest& r : relay2.Requests("GetProperties")) asked |= r.body.find(">Name<") != std::string::npos;
    EXPECT_TRUE(asked);
    const std::string remote = TestScratch::ReadAll(scratch.Path("run/out.txt"));
    scratch.Write("run/local.ist", Project("", kGrammars + "/au_address"));
    ASSERT_EQ(Tormic({"-b", "local.ist"}), 0) << err;
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("run/out.txt")), remote);
}

}  // namespace
