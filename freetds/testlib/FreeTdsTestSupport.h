#pragma once

// Helpers of the FreeTDS wrapper's tests: a responder on a free loopback port
// with a script, and a configuration that lets the wrapper log in to it
// without TLS (the responder offers none).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "common/TestScratch.h"
#include "freetds/testlib/TdsResponder.h"

// The script most tests share: a login, two databases, statements answered
// with result sets, NULLs, two result sets, no rows and a server error,
// and two procedures.
inline const char* kSampleScript =
    "login corvane secret\n"
    "login bench bench\n"
    "database corvane\n"
    "database other\n"
    "statement SELECT 1\n"
    "columns one INT\n"
    "row 1\n"
    "statement SELECT name FROM people\n"
    "columns Name VARCHAR(50)\tId INT\n"
    "row Ann\t1\n"
    "row \\N\t\\N\n"
    "row \t3\n"
    "statement SELECT two\n"
    "columns A VARCHAR(10)\n"
    "row first\n"
    "columns B INT\tC NVARCHAR(20)\n"
    "row 2\tsecond\n"
    "row 3\tthird\n"
    "statement UPDATE t SET a = 1\n"
    "statement SELECT broken\n"
    "error 50000 Something went wrong on the server\n"
    "procedure echo\n"
    "output out:$1\n"
    "output $2$1\n"
    "status 7\n"
    "procedure one_out\n"
    "output only\n";

// A responder on 127.0.0.1 with the script, and the configuration of the test.
class ResponderFixture : public testing::Test {
  protected:
    void SetUp() override {
        scratch = std::make_unique<TestScratch>();
        std::string config = scratch->Write("corvane.cfg", "FreeTds/Encryption=off\n");
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    }
    void TearDown() override {
        if (responder) responder->Stop();
        unsetenv("CORVANE_CONFIG_FILE");
    }
    // Starts a responder with the script (the sample when none is given).
    TdsResponder& Start(const std::string& text = kSampleScript, const std::string& host = "127.0.0.1",
                        int port = 0) {
        TdsScript script;
        std::string error;
        EXPECT_TRUE(TdsScript::Parse(text, script, error)) << error;
        responder = std::make_unique<TdsResponder>(script);
        EXPECT_TRUE(responder->Start(host, port, error)) << error;
        return *responder;
    }
    std::unique_ptr<TestScratch> scratch;
    std::unique_ptr<TdsResponder> responder;
};
