// The one-shot catalogue and statement functions against the test TDS responder.

#include "freetds/dblib/FreeTdsCatalogue.h"

#include <gtest/gtest.h>

#include "freetds/testlib/FreeTdsTestSupport.h"

namespace {

// The script for the responder: a login, then statements with the columns and rows they answer.
// The statement lines repeat the query texts of the catalogue functions letter for letter, down to
// the space after 'NO', so a changed query needs its line changed too. "\\N" stands for NULL,
// "SELECT rows" has a second result set without rows, and "<$1>" gives back the first input in
// angle brackets.
const char* kCatalogue =
    "login corvane secret\n"
    "database corvane\n"
    "statement SELECT name FROM sys.databases WHERE database_id > 4\n"
    "columns name VARCHAR(128)\n"
    "row corvane\nrow archive\n"
    "statement SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE'\n"
    "columns TABLE_NAME VARCHAR(128)\n"
    "row people\nrow a]b\n"
    "statement SELECT TABLE_NAME FROM INFORMATION_SCHEMA.VIEWS\n"
    "columns TABLE_NAME VARCHAR(128)\n"
    "row people_view\n"
    "statement SELECT ROUTINE_NAME FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_TYPE = 'PROCEDURE'\n"
    "columns ROUTINE_NAME VARCHAR(128)\n"
    "row echo\n"
    "statement SELECT * FROM [a]]b] WHERE 1 = 0\n"
    "columns Name VARCHAR(50)\tId INT\n"
    "statement SELECT PARAMETER_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.PARAMETERS WHERE "
    "SPECIFIC_NAME = 'echo' AND IS_RESULT = 'NO' \n"
    "columns PARAMETER_NAME VARCHAR(128)\tDATA_TYPE VARCHAR(128)\tCHARACTER_MAXIMUM_LENGTH INT\n"
    "row @text\tvarchar\t40\n"
    "row @count\tint\t\\N\n"
    "statement SELECT rows\n"
    "columns A VARCHAR(5)\tB INT\n"
    "row x\t1\nrow y\t\\N\n"
    "columns C VARCHAR(5)\n"
    "statement UPDATE t SET a = 1\n"
    "procedure echo\n"
    "output <$1>\n";

class FreeTdsCatalogueTest : public ResponderFixture {
  protected:
    // User, password and database agree with the first lines of the script; tests alter a copy to
    // provoke a failure.
    FreeTdsConnectionStrings Strings() {
        FreeTdsConnectionStrings s;
        s.server = responder->Address();
        s.user = "corvane";
        s.password = "secret";
        s.database = "corvane";
        s.serverType = "SQLServer";
        return s;
    }
};

TEST_F(FreeTdsCatalogueTest, ListsAppendToWhatTheCallerHas) {
    TdsResponder& r = Start(kCatalogue);
    std::string error;
    std::vector<std::string> names = {"kept"};
    FreeTdsConnectionStrings s = Strings();
    s.database = "unknown";  // the databases are listed from master
    ASSERT_EQ(FreeTdsGetDatabases(s, error, names), 0) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "corvane", "archive"}));
    struct Kind {
        const char* kind;
        // The lower-case "view" is there on purpose: it has to fall through to the base tables.
        std::vector<std::string> names;
    } kinds[] = {{"SP", {"echo"}}, {"VIEW", {"people_view"}}, {"view", {"people", "a]b"}}, {"TABLE", {"people", "a]b"}}};
    for (const Kind& k : kinds) {
        names.clear();
        ASSERT_EQ(FreeTdsGetTables(Strings(), k.kind, error, names), 0) << error;
        EXPECT_EQ(names, k.names) << k.kind;
    }
    // One connection for the databases and four for the kinds make five.
    EXPECT_EQ(r.Connections(), 5);  // one connection each, closed again
}

TEST_F(FreeTdsCatalogueTest, FieldNamesAndParameters) {
    TdsResponder& r = Start(kCatalogue);
    std::string error;
    std::vector<std::string> names, types;
    std::vector<int> sizes;
    // The script only knows the table as "[a]]b]", so this also exercises the doubling of the
    // bracket.
    ASSERT_EQ(FreeTdsGetFieldNames(Strings(), "a]b", error, names, sizes, types), 0) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Id"}));
    // The script declares VARCHAR, but the name follows the type code that DB-Library reports,
    // which is CHAR.
    EXPECT_EQ(types, (std::vector<std::string>{"CHAR", "INT4"}));
    // 50 is the declared length in characters; 30 is the fixed width given to columns that are not
    // text.
    EXPECT_EQ(sizes, (std::vector<int>{50, 30}));

    EXPECT_EQ(FreeTdsGetFieldNames(Strings(), "missing", error, names, sizes, types), ERR_FREETDS_SQLEXEC);
    // rfind with position 0 tests for a beginning. The text shows the order of the layers: the
    // catalogue's prefix, the connection's own text, then the server's message.
    EXPECT_EQ(error.rfind("FreeTDS query. SQL query error (dbsqlexec). Invalid object name 'missing'.", 0), 0u) << error;
    EXPECT_EQ(names.size(), 2u);  // untouched on failure

    // One name is left in place to show that parameters are appended; the other two vectors still
    // hold the column data from above and are emptied.
    names = {"@first"};
    types.clear();
    sizes.clear();
    ASSERT_EQ(FreeTdsGetParameters(Strings(), "echo", error, names, types, sizes), 0) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"@first", "@text", "@count"}));
    EXPECT_EQ(types, (std::vector<std::string>{"varchar", "int"}));
    // The NULL length of @count comes out as 0.
    EXPECT_EQ(sizes, (std::vector<int>{40, 0}));

    // Counted beforehand, so that the next call can be shown to send nothing beyond its login
    // step.
    size_t sent = r.Statements().size();
    EXPECT_EQ(FreeTdsGetParameters(Strings(), "x' OR '1'='1", error, names, types, sizes), ERR_FREETDS_PROCEDURE_NAME);
    EXPECT_EQ(error, "Invalid stored procedure name");
    EXPECT_EQ(r.Statements().size(), sent + 1);  // the change of database, no query
    EXPECT_EQ(r.Statements().back().rfind("use ", 0), 0u) << r.Statements().back();
}

TEST_F(FreeTdsCatalogueTest, StatementsAndProcedures) {
    Start(kCatalogue);
    std::string error;
    EXPECT_EQ(FreeTdsExecute(Strings(), "UPDATE t SET a = 1", error), 0);
    EXPECT_EQ(error, "");
    // Kept as it is: a statement that returns rows answers 0, with a text.
    EXPECT_EQ(FreeTdsExecute(Strings(), "SELECT rows", error), 0);
    EXPECT_EQ(error, "Only call with SQL-statement that doesn't return a result set. ");
    EXPECT_NE(FreeTdsExecute(Strings(), "DROP everything", error), 0);
    EXPECT_EQ(error.rfind("FreeTDS execute. SQL query error (dbsqlexec). ", 0), 0u) << error;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = FreeTdsExecuteDebug(Strings(), "SELECT rows", error);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0) << error;
    // The second record ends in a comma and a space because its B is NULL, and the second result
    // set has a heading but no records.
    EXPECT_EQ(out, "DEBUG: Result set 1:\n RECORD 1: x, 1\n RECORD 2: y, \nDEBUG: Result set 2:\n");
    EXPECT_EQ(err, "DEBUG: Opening connection\nDEBUG: Executing command\n");

    std::vector<std::string> outputs(1);
    ASSERT_EQ(FreeTdsCallStoredProcedure(Strings(), "echo", {"in"}, outputs, error), 0) << error;
    EXPECT_EQ(outputs, std::vector<std::string>{"<in>"});
    // The procedure returns one output, so asking for two must be refused with both counts in the
    // text.
    outputs.resize(2);
    EXPECT_EQ(FreeTdsCallStoredProcedure(Strings(), "echo", {"in"}, outputs, error), ERR_FREETDS_OUTPUTS);
    EXPECT_EQ(error, "FreeTDS call stored procedure. Stored procedure returned 1, but expecting 2");

    FreeTdsConnectionStrings wrong = Strings();
    wrong.password = "nope";
    // outputs merely serves as a spare vector here; the login fails before anything is listed.
    EXPECT_EQ(FreeTdsGetTables(wrong, "SP", error, outputs), ERR_FREETDS_CONNECT);
    EXPECT_EQ(error.rfind("FreeTDS open connection. Cannot connect to server '", 0), 0u) << error;
}

}  // namespace
