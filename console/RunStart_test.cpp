// tormic -b: project errors and exit statuses of the program, and the
// preparation of a run (command-line overrides, distributed server lists and
// sizing) against stub servers and the real service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "common/testlib/ChildProcess.h"
#include "console/ProjectTestSupport.h"
#include "console/RunStart.h"
#include "service/testlib/SelvaneTestSupport.h"
#include "service/testlib/SoapStubServer.h"

namespace {

using selvanetest::HttpResponse;
using selvanetest::Ns1Reply;
using selvanetest::Ns2Reply;
using selvanetest::SoapStubServer;
using selvanetest::StubRequest;

class RunStartTest : public ProjectFileTestBase {
  protected:
    // Runs the program with "-b p.ist" (and more arguments) in run/, where the
    // project is written: the exit status, with standard error in err.
    int Tormic(const char* program, const std::string& project, const std::vector<std::string>& more = {}) {
        scratch.Write("run/.corvane", "");
        scratch.Write("run/p.ist", project);
        std::vector<std::string> args = {"-b", "p.ist"};
        args.insert(args.end(), more.begin(), more.end());
        ChildProcess tormic;
        if (!tormic.Spawn(program, "tormic", args, scratch.Dir(), "tormic", scratch.Path("run"))) return -1000;
        int status = tormic.Wait();
        err = tormic.Err();
        return status;
    }
    // Reads a project of the given keys, with one process of each grammar named.
    int Prepare(ProjectSettings& p, const std::string& keys, const ProjectRunOptions& options,
                const std::vector<std::string>& grammars = {}) {
        std::string text = "[QZStandardiser]\n" + keys + "[Process1]\n";
        for (size_t i = 0; i < grammars.size(); ++i)
            text += "[Process" + std::to_string(i + 2) + "]\nName=" + grammars[i] + "\n";
        int code = ReadProject(p, text);
        if (code) return code;
        testing::internal::CaptureStderr();
        code = PrepareProjectRun(p, options);
        err = testing::internal::GetCapturedStderr();
        return code;
    }
};

TEST_F(RunStartTest, ProgramExitsWithTheProjectsCode) {
    const std::string file1 = "[QZStandardiser]\nOutputTextDelimiter=9\n[OutputFile1]\nField1=Street\n";
    struct Case {
        const char* program;
        std::string project;
        int status;
        std::string message;
    } cases[] = {
        {CORVANE_TORMIC_PATH, file1 + "Condition=Valid_Flag = 1\n[Process1]\n", 216,
         "Invalid condition operator: _Flag = 1\n"},
        {CORVANE_TORMIC_PATH, file1 + "Condition==X\n[Process1]\n", 216, "Invalid condition: =X\n"},
        {CORVANE_TORMIC_PATH, "[QZStandardiser]\nInputTextFile=in.txt\n", 248,
         "Cannot open project file: 'p.sta'\n"},
        {CORVANE_TORMIC_PATH, "[QZStandardiser]\nSoapServerUseDefault=True\n", 223,
         "Error. Default SOAP server not set.\n"},
        {CORVANE_TORMIC_PATH, file1 + "[Process1]\n", 225, "Field 'Street' not found. Output file 1. Field 1\n"},
        {CORVANE_TORMIC_PATH, "[QZStandardiser]\n[Process1]\n", 242,
         "Error -14: Input file or connection not specified"},
        // Without the standardiser library: a project error comes first.
        {CORVANE_TORMIC_NOLIB_PATH, file1 + "Condition=Valid_Flag = 1\n[Process1]\n", 216,
         "Invalid condition operator: _Flag = 1\n"},
        {CORVANE_TORMIC_NOLIB_PATH, "[QZStandardiser]\n[Process1]\n", 255, "Error "},
        // A project with a SOAP server runs without the library.
        {CORVANE_TORMIC_NOLIB_PATH,
         "[QZStandardiser]\nSoapServerUrl=http://127.0.0.1:" + std::to_string(selvanetest::FreePort()) +
             "/\n[Process1]\n",
         242, "Error -14: Input file or connection not specified"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tormic(c.program, c.project), c.status) << c.project;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(Tormic(CORVANE_TORMIC_PATH, "[QZStandardiser]\n[Process1]\n", {"--distributed", "-m3"}), 242);
    EXPECT_NE(err.find("Input file or connection not specified"), std::string::npos) << err;
}

// Answers a property request with the value, or nothing useful.
std::string PropertyReply(const std::string& value) {
    return HttpResponse(Ns1Reply("StringResult", "<Result>" + value + "</Result><ErrorCode>0</ErrorCode>"));
}

TEST_F(RunStartTest, DistributedRunIsSizedByTheServersConnections) {
    SoapStubServer four([](const StubRequest&) { return PropertyReply("4 connections"); });
    SoapStubServer zero([](const StubRequest&) { return PropertyReply("0"); });
    SoapStubServer failing([](const StubRequest&) {
        return HttpResponse(Ns1Reply("StringResult", "<ErrorCode>7</ErrorCode>"));
    });
    const std::vector<std::string> listed = {four.Url(), zero.Url(), failing.Url()};
    SoapStubServer main([&listed](const StubRequest& r) {
        if (r.body.find("GetServerList") == std::string::npos) return PropertyReply("hello");
        std::string items;
        for (const std::string& url : listed) items += "<ns2:item>" + url + "</ns2:item>";
        return HttpResponse(Ns2Reply("GetServerListResult", "<ns2:ServerList>" + items + "</ns2:ServerList>"));
    });
    const std::string keys = "SoapServerUrl=" + main.Url() + "\n";
    for (int asked : {0, 8, 3}) {
        ProjectSettings p;
        ProjectRunOptions options;
        options.threads = asked;
        options.distributed = true;
        options.mervishFlags = 5;
        options.progressCount = 100;
        ASSERT_EQ(Prepare(p, keys, options, {"Au", "Nz", "Au"}), 0) << err;
        EXPECT_EQ(p.serverUrls, listed);
        EXPECT_EQ(p.serverConnections, (std::vector<int>{4, 1, 0}));
        EXPECT_EQ(p.threadCount, asked == 3 ? 3 : 5) << asked;
        EXPECT_EQ(p.soaMode, 5);
        EXPECT_EQ(p.progressInterval, 100);
    }
    // Each grammar once in the request, in the order of the processes.
    std::vector<StubRequest> requests = main.Requests("GetServerList");
    ASSERT_FALSE(requests.empty());
    const std::string& body = requests.back().body;
    EXPECT_EQ(requests.back().Count("Au.grm"), 1) << body;
    EXPECT_EQ(requests.back().Count("Nz.grm"), 1) << body;
    EXPECT_LT(body.find("Au.grm"), body.find("Nz.grm"));
    // Each run greets the server first.
    EXPECT_NE(main.Requests("GetProperties")[0].body.find("Hello:Tormic v"), std::string::npos);
}

TEST_F(RunStartTest, DistributedRunAsksTheRealService) {
    scratch.Write("service/grammars/.keep", "");
    selvanetest::Selvane service{scratch.Path("service")};
    service.Config("Selvane/MaxCPUs=1\nStanRt/GrammarPath=" + scratch.Path("service/grammars") + "\n");
    ASSERT_TRUE(service.Start()) << service.Err() << service.Out();
    const std::string serviceUrl = "http://127.0.0.1:" + std::to_string(service.port) + "/";
    SoapStubServer main([&serviceUrl](const StubRequest& r) {
        if (r.body.find("GetServerList") == std::string::npos) return PropertyReply("hello");
        if (r.body.find(">busy.grm<") != std::string::npos)
            return HttpResponse(Ns2Reply("GetServerListResult", "<ns2:ErrorString>busy</ns2:ErrorString>"));
        return HttpResponse(Ns2Reply("GetServerListResult",
                                     "<ns2:ServerList><ns2:item>" + serviceUrl + "</ns2:item></ns2:ServerList>"));
    });
    ProjectRunOptions options;
    options.distributed = true;
    ProjectSettings p;
    ASSERT_EQ(Prepare(p, "SoapServerUrl=" + main.Url() + "\n", options, {"Au"}), 0) << err;
    EXPECT_EQ(p.serverConnections, std::vector<int>{1});
    EXPECT_EQ(p.threadCount, 1);

    ProjectSettings busy;
    EXPECT_EQ(Prepare(busy, "SoapServerUrl=" + main.Url() + "\n", options, {"busy"}), -1);
    EXPECT_EQ(err, "Error in getting list of distributed servers: SOAP Server Error: busy\n");
}

TEST_F(RunStartTest, CommandLineOverrides) {
    Config("QZStandardiser/IgnoreCertificateErrors=False\n");
    SoapStubServer main([](const StubRequest&) { return PropertyReply("hello"); });
    const std::string keys = "SoapServerUrl=" + main.Url() + "\n";
    ProjectRunOptions options;
    options.threads = 2;
    options.libraryError = "Error 1: no library";
    ProjectSettings checked;
    ASSERT_EQ(Prepare(checked, keys, options), 0) << err;  // a SOAP project needs no library
    EXPECT_FALSE(checked.IgnoreCertificateErrors);
    options.ignoreCertificateErrors = true;
    ProjectSettings ignoring;
    ASSERT_EQ(Prepare(ignoring, keys, options), 0) << err;
    EXPECT_TRUE(ignoring.IgnoreCertificateErrors);

    // --distributed without a server asks nothing; without a server the
    // library must have loaded.
    options.distributed = true;
    ProjectSettings local;
    EXPECT_EQ(Prepare(local, "", options, {"Au"}), -1);
    EXPECT_EQ(err, "Error 1: no library\n");
    options.libraryError.clear();
    ProjectSettings loaded;
    ASSERT_EQ(Prepare(loaded, "", options, {"Au"}), 0) << err;
    EXPECT_EQ(loaded.threadCount, 2);
    EXPECT_TRUE(loaded.serverUrls.empty());
}

}  // namespace
