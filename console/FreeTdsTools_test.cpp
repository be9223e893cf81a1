// tormic --freetds, run as a program against the test TDS responder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "freetds/testlib/FreeTdsTestSupport.h"

namespace {

const char* kScript =
    "login corvane secret\n"
    "database corvane\n"
    "statement SELECT name FROM sys.databases WHERE database_id > 4\n"
    "columns name VARCHAR(128)\nrow corvane\nrow archive\n"
    "statement SELECT * FROM [people] WHERE 1 = 0\n"
    "columns Name VARCHAR(50)\tId INT\n"
    "statement SELECT rows\n"
    "columns A VARCHAR(5)\nrow x\n"
    "procedure echo\noutput <$1$2>\n"
    "procedure quiet\n";

class FreeTdsTools : public ResponderFixture {
  protected:
    // Runs tormic --freetds with the arguments; the exit status, with its outputs in out and err.
    int Tormic(const std::vector<std::string>& args, const std::string& input = "") {
        std::string in = scratch->Write("stdin", input);
        std::string command = std::string("cd ") + scratch->Dir() + " && timeout 120 " + CORVANE_TORMIC_PATH + " --freetds";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " <" + in + " >" + scratch->Path("out") + " 2>" + scratch->Path("err");
        int status = std::system(command.c_str());
        out = TestScratch::ReadAll(scratch->Path("out"));
        err = TestScratch::ReadAll(scratch->Path("err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out, err;
};

TEST_F(FreeTdsTools, CommandsAndTheirOutput) {
    TdsResponder& r = Start(kScript);
    const std::string s = r.Address();
    EXPECT_EQ(Tormic({"get-databases", s, "corvane", "secret"}), 0) << out << err;
    EXPECT_EQ(out, "corvane,archive");
    EXPECT_EQ(Tormic({"get-field-names", s, "corvane", "secret", "corvane", "people", "SQLServer"}), 0) << out;
    EXPECT_EQ(out, "Name(CHAR 50),Id(INT4 30)");  // DB-Library reports character columns as CHAR
    EXPECT_EQ(Tormic({"call-sp", s, "corvane", "-", "corvane", "echo", "1", "a", "b"}, "secret\n"), 0) << out;
    EXPECT_EQ(out, " OUTPUT: \"<ab>\"\n");
    EXPECT_EQ(Tormic({"call-sp", s, "corvane", "secret", "corvane", "quiet", "0", "a", "b"}), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(Tormic({"execute-debug", s, "corvane", "secret", "corvane", "SELECT rows", "--nobuf"}), 0) << out;
    EXPECT_EQ(out, "DEBUG: Result set 1:\n RECORD 1: x\n");
    EXPECT_EQ(Tormic({"execute", s, "corvane", "wrong", "corvane", "SELECT rows"}), 3203 & 255);
    EXPECT_EQ(out.rfind("ERROR 3203. FreeTDS open connection. Cannot connect to server '" + s + "' (dbopen). ", 0), 0u)
        << out;
}

TEST_F(FreeTdsTools, UsageForUnknownCommandsAndTooFewArguments) {
    for (std::vector<std::string> args : {std::vector<std::string>{"GET-TABLES", "s", "u", "p", "d"},
                                          {"get-tables", "s", "u", "p"},
                                          {"call-sp", "s", "u", "p", "d", "sp"},
                                          {"call-sp", "s", "u", "p", "d", "sp", "1111111111"},
                                          {}}) {
        EXPECT_EQ(Tormic(args), 249);
        EXPECT_EQ(err.rfind(" tormic --freetds get-databases   Server User Password\n", 0), 0u) << err;
        EXPECT_NE(err.find("   where ServerType is SQLServer or Sybase\n\n"), std::string::npos);
        EXPECT_EQ(out, "");
    }
}

}  // namespace
