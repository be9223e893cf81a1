// FreeTdsConnection over the real FreeTDS library, against the test TDS
// responder: logins, result sets and values, stored procedures, faults.

#include "freetds/dblib/FreeTdsConnection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "freetds/testlib/FreeTdsTestSupport.h"

namespace {

// Each test starts a scripted responder and works on its own FreeTdsConnection objects. The two
// helpers below hold the steps that the tests share: logging in and draining a result set.
class FreeTdsConnectionTest : public ResponderFixture {
  protected:
    // Every row of the current result set.
    std::vector<std::vector<std::string>> Rows(FreeTdsConnection& c) {
        // Reads until the connection reports the end. Eof() is asked after each read and before
        // the push, so the read that finds no further row adds nothing to the result.
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> row;
        std::string error;
        while (c.ReadNextRow(row, error) == 0 && !c.Eof()) rows.push_back(row);
        // The loop also stops when a read fails. Only the error text tells that from a normal end,
        // so it is checked before the rows are handed back.
        EXPECT_EQ(error, "");
        return rows;
    }
    // Logs in with the account the responder accepts. ASSERT_EQ in a helper returns from the
    // helper alone: after a failed login the calling test goes on and its next step fails too.
    void Open(FreeTdsConnection& c, const std::string& database = "corvane") {
        std::string error;
        ASSERT_EQ(c.OpenConnection("corvane", "secret", responder->Address(), database, "SQLServer", error), 0)
            << error;
    }
};

// A loopback address of this process, so that a responder can take the
// default ports (1433, 5000) without meeting another test's.
std::string OwnLoopback(int last) {
    int pid = getpid();
    return "127." + std::to_string(1 + (pid >> 8) % 250) + "." + std::to_string(pid & 255) + "." + std::to_string(last);
}

// The calls that check a default port pass Host(), which makes the connection add the port itself.
// The refusals in between pass Address(), so that only the password or the database is at fault.
TEST_F(FreeTdsConnectionTest, DefaultPortsProtocolVersionsAndRefusedLogins) {
    // SQL Server, in any case, without a port: ":1433" and TDS 7.4.
    TdsResponder& sql = Start(kSampleScript, OwnLoopback(7), 1433);
    FreeTdsConnection c;
    std::string error;
    ASSERT_EQ(c.OpenConnection("corvane", "secret", sql.Host(), "corvane", "sqlserver", error), 0) << error;
    EXPECT_EQ(sql.LoginVersions(), std::vector<std::string>{"7.4"});
    // A connection that is already open refuses a second login by its state, before anything is
    // said to the server, and has to be closed first.
    EXPECT_EQ(c.OpenConnection("corvane", "secret", sql.Host(), "corvane", "sqlserver", error), ERR_FREETDS_STATE);
    EXPECT_EQ(error, "Reopening a connection");
    c.CloseConnection();
    // Closing twice must be harmless, because the destructor closes once more whatever the caller
    // did.
    c.CloseConnection();

    // Refusals: a wrong password, an unknown database.
    EXPECT_EQ(c.OpenConnection("corvane", "wrong", sql.Address(), "corvane", "SQLServer", error), ERR_FREETDS_CONNECT);
    // rfind(prefix, 0) == 0 means "starts with". The library may add texts of its own after the
    // server's, so only the beginning is fixed.
    EXPECT_EQ(error.rfind("Cannot connect to server '" + sql.Address() + "' (dbopen). Login failed for user 'corvane'.", 0),
              0u)
        << error;
    // The login itself succeeds here and the change of database fails, hence a different code from
    // that of the wrong password. No CloseConnection stands between these attempts: a failed open
    // must leave the object ready for another one.
    EXPECT_EQ(c.OpenConnection("corvane", "secret", sql.Address(), "nope", "SQLServer", error), ERR_FREETDS_USE);
    EXPECT_EQ(error.rfind("Cannot change to database 'nope' (dbuse). Database 'nope' does not exist. Make sure that "
                          "the name is entered correctly.",
                          0),
              0u)
        << error;
    // The process that failed to change database is released by the next login.
    Open(c);
    c.CloseConnection();
    responder->Stop();

    // Sybase: ":5000" and TDS 4.2, which the responder refuses with a message.
    TdsResponder& sybase = Start(kSampleScript, OwnLoopback(8), 5000);
    EXPECT_EQ(c.OpenConnection("corvane", "secret", sybase.Host(), "corvane", "SYBASE", error), ERR_FREETDS_CONNECT);
    EXPECT_EQ(error.rfind("Cannot connect to server '" + sybase.Host() + "' (dbopen). ", 0), 0u) << error;
    // Searched for anywhere in the text, since other messages may be collected before the
    // server's.
    EXPECT_NE(error.find("Login refused: this server accepts TDS 7 logins only"), std::string::npos) << error;
    EXPECT_EQ(sybase.LoginVersions(), std::vector<std::string>{"4.2"});
}

// A missing setting, an explicit "require" and an unknown word must all act alike: the login fails
// rather than going out unencrypted. Only OFF lets it through.
TEST_F(FreeTdsConnectionTest, EncryptionIsRequiredUnlessSwitchedOff) {
    TdsResponder& r = Start();
    for (const char* setting : {"Other=1\n", "FreeTds/Encryption=require\n", "FreeTds/Encryption=maybe\n"}) {
        std::string config = scratch->Write("required.cfg", setting);
        // The file has to be in place and named in the environment before the login that is to
        // obey it.
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        FreeTdsConnection c;
        std::string error;
        EXPECT_EQ(c.OpenConnection("corvane", "secret", r.Address(), "corvane", "SQLServer", error),
                  ERR_FREETDS_CONNECT);
        EXPECT_EQ(error.rfind("Cannot connect to server '" + r.Address() + "' (dbopen). ", 0), 0u) << error;
        // The error names the setting, so that a user who meets the refusal knows what to look at.
        EXPECT_NE(error.find("FreeTds/Encryption"), std::string::npos) << error;
    }
    EXPECT_EQ(r.Login7Count(), 0);  // the password never left the client
    std::string config = scratch->Write("off.cfg", "FreeTds/Encryption=OFF\n");
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    FreeTdsConnection c;
    std::string error;
    EXPECT_EQ(c.OpenConnection("corvane", "secret", r.Address(), "corvane", "SQLServer", error), 0) << error;
    // The count was 0 after the three refused attempts, so this one login is the one made with
    // OFF.
    EXPECT_EQ(r.Login7Count(), 1);
}

TEST_F(FreeTdsConnectionTest, ResultSetsColumnsAndValues) {
    // The added statement returns one value of 10000 characters, more than the 8192 that a column
    // buffer takes, to show where long text is cut.
    std::string script = std::string(kSampleScript) + "statement SELECT text\ncolumns Body TEXT\nrow " +
                         std::string(10000, 't') + "\n";
    Start(script);
    FreeTdsConnection c;
    std::string error;
    std::vector<std::string> row;
    // The calls must come in the order open, execute, next result set, read. Each step taken too
    // early gives ERR_FREETDS_STATE with a text of its own, and none of these refusals spoils the
    // connection for the steps that follow.
    EXPECT_EQ(c.ReadNextRow(row, error), ERR_FREETDS_STATE);
    EXPECT_EQ(error, "Trying to execute a command without a connection");
    Open(c);
    EXPECT_EQ(c.ReadNextRow(row, error), ERR_FREETDS_STATE);
    EXPECT_EQ(error, "Trying to retrieve rows without retrieveing results first");
    EXPECT_EQ(c.NextResultSet(error), ERR_FREETDS_STATE);
    EXPECT_EQ(error, "Retrieving results before executing a command");

    ASSERT_EQ(c.ExecuteCommand("SELECT name FROM people", error), 0) << error;
    ASSERT_EQ(c.NextResultSet(error), 0) << error;
    EXPECT_EQ(c.GetFieldNames(), (std::vector<std::string>{"Name", "Id"}));
    // DB-Library reports character columns as CHAR; numbers are bound as 30 characters of text.
    EXPECT_EQ(c.GetFieldTypes(), (std::vector<std::string>{"CHAR", "INT4"}));
    EXPECT_EQ(c.GetFieldSizes(), (std::vector<int>{50, 30}));
    // NULL and the empty string both arrive as "", so a caller cannot tell them apart in a row.
    EXPECT_EQ(Rows(c), (std::vector<std::vector<std::string>>{{"Ann", "1"}, {"", ""}, {"", "3"}}));  // NULL and ''

    ASSERT_EQ(c.ExecuteCommand("SELECT text", error), 0) << error;
    ASSERT_EQ(c.NextResultSet(error), 0) << error;
    // The size is the buffer's limit, not the length of the value. The 10000 characters come back
    // as the first 8192, and the cut is not reported as an error.
    EXPECT_EQ(c.GetFieldSizes(), std::vector<int>{8192});
    EXPECT_EQ(Rows(c), (std::vector<std::vector<std::string>>{{std::string(8192, 't')}}));

    // Two result sets, then none; unread rows are discarded by the next command.
    ASSERT_EQ(c.ExecuteCommand("SELECT two", error), 0) << error;
    ASSERT_EQ(c.NextResultSet(error), 0) << error;
    EXPECT_EQ(Rows(c), (std::vector<std::vector<std::string>>{{"first"}}));
    ASSERT_EQ(c.NextResultSet(error), 0) << error;
    EXPECT_EQ(c.GetFieldTypes(), (std::vector<std::string>{"INT4", "CHAR"}));
    // Reads a single row and stops before the end of the rows, so that the next ExecuteCommand has
    // something left to discard.
    ASSERT_EQ(c.ReadNextRow(row, error), 0);
    EXPECT_EQ(row, (std::vector<std::string>{"2", "second"}));
    ASSERT_EQ(c.ExecuteCommand("SELECT 1", error), 0) << error;
    ASSERT_EQ(c.NextResultSet(error), 0) << error;
    EXPECT_EQ(Rows(c), (std::vector<std::vector<std::string>>{{"1"}}));
    // Running out of result sets is not an error: the call returns 0 and only NoMoreResults()
    // tells it from a call that bound another set.
    EXPECT_EQ(c.NextResultSet(error), 0);
    EXPECT_TRUE(c.NoMoreResults());

    // A statement without rows is a result of no columns; one the server refuses fails.
    ASSERT_EQ(c.ExecuteCommand("UPDATE t SET a = 1", error), 0) << error;
    ASSERT_EQ(c.NextResultSet(error), 0) << error;
    EXPECT_EQ(c.GetFieldCount(), 0);
    // The statement without rows still counts as one result, so it takes a second call to reach
    // the end.
    EXPECT_EQ(c.NextResultSet(error), 0);
    EXPECT_TRUE(c.NoMoreResults());
    EXPECT_EQ(c.ExecuteCommand("SELECT broken", error), ERR_FREETDS_SQLEXEC);
    EXPECT_EQ(error.rfind("SQL query error (dbsqlexec). Something went wrong on the server", 0), 0u) << error;
    ASSERT_EQ(c.ExecuteCommand("SELECT 1", error), 0) << error;  // still usable

    // Codes without a name, a negative one included, must give "type" and the number instead of
    // failing.
    struct Type {
        int code;
        const char* name;
    } types[] = {{31, "VOID"}, {39, "VARCHAR"}, {56, "INT4"}, {103, "NVARCHAR"}, {127, "INT8"}, {200, "type200"}, {-1, "type-1"}};
    for (const Type& t : types) EXPECT_EQ(ColumnTypeName(t.code), t.name);
}

// Text values read whole in the client character set, never cut inside a
// character: a text of more than 8192 characters keeps 8192 of them whole.
TEST_F(FreeTdsConnectionTest, NonAsciiValuesReadWhole) {
    // One character in three bytes of UTF-8 and in the single byte 0x80 of CP1252, so a limit
    // counted in bytes and one counted in characters give different results.
    const std::string euro = "\xE2\x82\xAC";
    std::string longText;
    // One character more than the limit of 8192. In UTF-8 that is 24579 bytes, of which 3 * 8192 =
    // 24576 must remain.
    for (int i = 0; i < 8193; ++i) longText += euro;
    Start(std::string(kSampleScript) + "statement SELECT euro\ncolumns N NVARCHAR(4)\tV VARCHAR(4)\nrow " + euro +
          euro + euro + euro + "\tabcd\nrow a" + euro + "\tab\nstatement SELECT long\ncolumns Body NTEXT\nrow " +
          longText + "\n");
    // The same server data read in two client character sets. In UTF-8 the four-character columns
    // report 16 bytes, four for each character; in CP1252 they report 4.
    struct Case {
        const char* charset;
        std::vector<int> sizes;  // DB-Library gives the column's bytes in the client character set
        std::vector<std::vector<std::string>> rows;
        std::string body;
    } cases[] = {
        {"UTF-8", {16, 16}, {{euro + euro + euro + euro, "abcd"}, {"a" + euro, "ab"}}, longText.substr(0, 3 * 8192)},
        {"CP1252", {4, 4}, {{"\x80\x80\x80\x80", "abcd"}, {"a\x80", "ab"}}, std::string(8192, '\x80')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        FreeTdsConnection connection;
        // Must come before the login, because the character set is handed to the library only
        // then.
        connection.SetClientCharset(c.charset);
        Open(connection);
        std::string error;
        ASSERT_EQ(connection.ExecuteCommand("SELECT euro", error), 0) << error;
        ASSERT_EQ(connection.NextResultSet(error), 0) << error;
        EXPECT_EQ(connection.GetFieldSizes(), c.sizes);
        EXPECT_EQ(Rows(connection), c.rows);
        ASSERT_EQ(connection.ExecuteCommand("SELECT long", error), 0) << error;
        ASSERT_EQ(connection.NextResultSet(error), 0) << error;
        const auto rows = Rows(connection);
        ASSERT_EQ(1u, rows.size());
        // The lengths are compared first, so a wrong cut shows up as two numbers. EXPECT_TRUE on
        // the next line keeps some 24 KB of text out of the failure message.
        EXPECT_EQ(c.body.size(), rows[0].at(0).size());
        EXPECT_TRUE(rows[0].at(0) == c.body);
    }
}

TEST_F(FreeTdsConnectionTest, StoredProcedures) {
    TdsResponder& r = Start();
    FreeTdsConnection c;
    Open(c);
    std::string error;
    // The size of outputs says how many output values are asked for. The "old" texts must be gone
    // after the call.
    std::vector<std::string> outputs(2, "old");
    ASSERT_EQ(c.CallStoredProcedure("echo", {"a", "bc"}, outputs, error), 0) << error;
    EXPECT_EQ(outputs, (std::vector<std::string>{"out:a", "bca"}));
    ASSERT_EQ(r.Calls().size(), 1u);
    EXPECT_EQ(r.Calls()[0].inputs, (std::vector<std::string>{"a", "bc"}));
    // The two output parameters reach the server apart from the inputs, which are recorded as just
    // "a" and "bc".
    EXPECT_EQ(r.Calls()[0].outputSlots, 2);
    // outputs still has two elements while this procedure returns one value, and the mismatch is
    // an error rather than a partly filled vector.
    EXPECT_EQ(c.CallStoredProcedure("one_out", {}, outputs, error), ERR_FREETDS_OUTPUTS);
    EXPECT_EQ(error, "Stored procedure returned 1, but expecting 2");
    EXPECT_NE(c.CallStoredProcedure("missing", {}, outputs, error), 0);
    // With one element asked for, the same procedure succeeds, which also shows that the two
    // failed calls left the connection usable.
    outputs.resize(1);
    EXPECT_EQ(c.CallStoredProcedure("one_out", {}, outputs, error), 0) << error;
    EXPECT_EQ(outputs, std::vector<std::string>{"only"});
}

TEST_F(FreeTdsConnectionTest, ServerFaultsGiveCodesNeverHangs) {
    // Three ways for a server to fail in the middle of an answer: the connection drops inside a
    // row, a token makes no sense, or nothing more is sent.
    Start("statement drop\ncolumns a VARCHAR(10)\nrow x\nfault drop-mid-row\n"
          "statement token\ncolumns a VARCHAR(10)\nrow x\nfault wrong-token\n"
          "statement silent\ncolumns a INT\nrow 1\nfault silent\n");
    // The code shows which step noticed the fault: reading a row, fetching the result set or
    // sending the statement.
    struct Case {
        const char* statement;
        int code;
        const char* text;
    } cases[] = {
        {"drop", ERR_FREETDS_READ, "Reading error. "},
        {"token", ERR_FREETDS_RESULTS, "Result set retrieval error (dbresults). "},
        {"silent", ERR_FREETDS_SQLEXEC, "SQL query error (dbsqlexec). "},  // after the 30-second time-out
    };
    for (const Case& k : cases) {
        FreeTdsConnection c;
        std::string error;
        ASSERT_EQ(c.OpenConnection("u", "p", responder->Address(), "master", "SQLServer", error), 0) << error;
        auto start = std::chrono::steady_clock::now();
        // Goes through execute, result set and rows, and stops at the first code that is not 0.
        // Eof() is still false before the first read, so a bound result set is read at least once.
        int rc = c.ExecuteCommand(k.statement, error);
        if (rc == 0) rc = c.NextResultSet(error);
        std::vector<std::string> row;
        while (rc == 0 && !c.Eof()) rc = c.ReadNextRow(row, error);
        EXPECT_EQ(rc, k.code) << k.statement << ": " << error;
        EXPECT_EQ(error.rfind(k.text, 0), 0u) << error;
        // The clock starts after the login. 45 seconds leave room for the 30-second time-out of
        // the silent case, yet catch a call that waits for a second one.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 45.0);
    }
}

}  // namespace
