// Database output of a project run: the statements built for INSERT, UPDATE
// and stored-procedure output, and what the test TDS responder receives.

#include "console/RunDatabase.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "freetds/testlib/FreeTdsTestSupport.h"

namespace {

// Projects cannot be copied or moved; each test holds its own.
std::unique_ptr<ProjectSettings> Project(const std::string& source, const std::string& charset, bool prependN) {
    auto p = std::make_unique<ProjectSettings>();
    p->projectUtf8 = true;
    p->OutputSource = source;
    p->OutputCharset = charset;
    p->OutputPrependN = prependN;
    return p;
}

const std::vector<std::wstring> kNames = {L"Name", L"City"};
const std::vector<std::wstring> kRecord = {L"O'Brien", L"M\u00fcller"};

TEST(RunDatabaseStatements, InsertQuotesNamesAndValues) {
    struct Case {
        std::string source, charset;
        bool prependN;
        std::vector<std::wstring> names, record;
        std::string expected;
    } cases[] = {
        {"T", "utf-8", true, kNames, kRecord, "INSERT INTO [T] ([Name], [City]) VALUES ('O''Brien', N'M\xc3\xbcller')"},
        // Without UTF-8 no N, and the statement is Windows-1252; "?" for what it lacks.
        {"T", "", true, kNames, {L"", L"M\u00fcller \u0101"}, "INSERT INTO [T] ([Name], [City]) VALUES ('', 'M\xfcller ?')"},
        {"T", "UTF-8", false, kNames, kRecord, "INSERT INTO [T] ([Name], [City]) VALUES ('O''Brien', 'M\xc3\xbcller')"},
        // Brackets in names are doubled, so a name cannot end its quoting.
        {"a]; DROP TABLE x; --", "", false, {L"x] = 1; --"}, {L"v"},
         "INSERT INTO [a]]; DROP TABLE x; --] ([x]] = 1; --]) VALUES ('v')"},
        // A short record gives empty values.
        {"T", "", false, kNames, {L"a"}, "INSERT INTO [T] ([Name], [City]) VALUES ('a', '')"},
    };
    for (const Case& c : cases) {
        auto p = Project(c.source, c.charset, c.prependN);
        EXPECT_EQ(BuildInsertStatement(*p, c.names, c.record, DatabaseOutputUtf8(*p)), c.expected);
    }
    EXPECT_EQ(BuildSelectColumnsStatement(*Project("my]t", "", false), false), "SELECT * FROM [my]]t] WHERE 1 = 2");
}

TEST(RunDatabaseStatements, UpdateKeysAndQuotes) {
    struct Case {
        std::string keys, quotes;
        std::vector<std::wstring> names, record;
        int rc;
        std::string expected;
    } cases[] = {
        // An empty quote lets a number go bare; any other value stays a literal.
        {"Id", "", {L"Id", L"City"}, {L"12.5", L"x"}, 0, "UPDATE [T] SET [City] = 'x' WHERE ([Id] = 12.5)"},
        {"Id", "", {L"Id", L"City"}, {L"ABC", L"x"}, 0, "UPDATE [T] SET [City] = 'x' WHERE ([Id] = 'ABC')"},
        {"Id", "", {L"Id", L"City"}, {L"1; DELETE FROM T", L"x"}, 0,
         "UPDATE [T] SET [City] = 'x' WHERE ([Id] = '1; DELETE FROM T')"},
        // Quotes pair with the key names, whatever order the fields come in.
        {" B , A ", ",'", {L"a", L"C", L"b"}, {L"7", L"x", L"8"}, 0,
         "UPDATE [T] SET [C] = 'x' WHERE ([a] = '7') AND ([b] = 8)"},
        // One quote serves every key.
        {"A,B", "'", {L"A", L"B", L"C"}, {L"1", L"2", L"O'Neil"}, 0,
         "UPDATE [T] SET [C] = 'O''Neil' WHERE ([A] = '1') AND ([B] = '2')"},
        // No key among the fields: nothing after WHERE, which the server rejects.
        {"", "", {L"A"}, {L"1"}, 0, "UPDATE [T] SET [A] = '1' WHERE "},
        {"A,B", "", {L"a", L"B"}, {L"1", L"2"}, ERR_UPDATE_ONLY_KEYS, ""},
    };
    for (const Case& c : cases) {
        auto p = Project("T", "", false);
        p->OutUpdate = true;
        p->OutUpdateByFields = c.keys;
        p->OutputValueQuotes = c.quotes;
        std::string statement;
        EXPECT_EQ(BuildUpdateStatement(*p, c.names, c.record, false, statement), c.rc) << c.keys;
        EXPECT_EQ(statement, c.expected);
    }
}

TEST(RunDatabaseStatements, ProcedureArguments) {
    auto p = Project("save", "UTF-8", true);
    p->OuputStoredProc = true;
    p->OutputStoredProcParamValues = {"city", "\"lit'eral\"", "Missing", "\"\"", "\""};
    EXPECT_EQ(BuildProcedureStatement(*p, kNames, kRecord, true), "[save] N'M\xc3\xbcller', 'lit''eral', '', '', ''");
    p->OutputStoredProcParamValues.clear();
    EXPECT_EQ(BuildProcedureStatement(*p, kNames, kRecord, true), "[save] ");
}

TEST(RunDatabaseStatements, Helpers) {
    for (const wchar_t* yes : {L"12", L"  -1.5", L"+.5", L"3.", L"1e5", L"2.5E-3"}) EXPECT_TRUE(IsNumberText(yes)) << yes;
    for (const wchar_t* no : {L"", L" ", L"-", L".", L"1.2.3", L"1e", L"1e+", L"12 ", L"0x1F", L"1;2", L"ABC"})
        EXPECT_FALSE(IsNumberText(no)) << no;
    std::wstring missing;
    EXPECT_EQ(FindFirstMissing({L"name", L"city"}, kNames, missing), 1);
    EXPECT_EQ(FindFirstMissing({L"name"}, kNames, missing), 0);
    EXPECT_EQ(missing, L"City");
    EXPECT_TRUE(HasNonAscii(L"M\u00fcller"));
    EXPECT_FALSE(HasNonAscii(L"Mueller\x7f"));
}

const char* kTableScript =
    "login corvane secret\n"
    "database corvane\n"
    "statement SELECT * FROM [T] WHERE 1 = 2\n"
    "columns Name VARCHAR(50)\tCity NVARCHAR(50)\n"
    "statement INSERT INTO [T] ([Name], [City]) VALUES ('O''Brien', N'M\xfcller')\n"
    "statement INSERT INTO [T] ([Name], [City]) VALUES ('O''Brien', 'M\xfcller')\n";

class RunDatabase : public ResponderFixture {
  protected:
    // Runs tormic -b on the project text: the exit status, standard error in err.
    int Tormic(const std::string& text, const std::string& args) {
        std::string path = scratch->Write("p.ist", text);
        std::string command = "cd '" + scratch->Dir() + "' && timeout 120 " + CORVANE_TORMIC_PATH + " -b '" + path +
                              "' " + args + " >out.log 2>err.log </dev/null";
        int status = std::system(command.c_str());
        err = TestScratch::ReadAll(scratch->Path("err.log"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }
    std::string err;
    std::unique_ptr<ProjectSettings> Connected(const std::string& charset, bool prependN) {
        auto p = Project("T", charset, prependN);
        p->OutputServer = responder->Address();
        p->OutputServerType = "SQLServer";
        p->OutputUser = "corvane";
        p->OutputPassword = "secret";
        p->OutputDatabase = "corvane";
        return p;
    }
};

TEST_F(RunDatabase, InsertsReachTheServerInTheirCharacterSet) {
    TdsResponder& r = Start(kTableScript);
    for (const std::string charset : {"utf-8", ""}) {
        auto held = Connected(charset, true);
        ProjectSettings& p = *held;
        FreeTdsConnection connection;
        std::vector<std::wstring> columns;
        std::string error;
        ASSERT_EQ(OpenDatabaseOutput(p, connection, columns, error), 0) << error;
        EXPECT_EQ(columns, (std::vector<std::wstring>{L"Name", L"City"}));
        EXPECT_EQ(WriteDatabaseRecord(p, connection, kNames, kRecord, error), 0) << error;
    }
    // The responder keeps what it received as single bytes (U+00FC is 0xFC):
    // both statements arrived with the one character, whichever set they were sent in.
    std::vector<std::string> seen = r.Statements();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "INSERT INTO [T] ([Name], [City]) VALUES ('O''Brien', N'M\xfcller')"),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "INSERT INTO [T] ([Name], [City]) VALUES ('O''Brien', 'M\xfcller')"),
              seen.end());
}

TEST_F(RunDatabase, FailuresCarryTheirStep) {
    Start(kTableScript);
    std::vector<std::wstring> columns;
    std::string error;
    // A wrong password, then a table the server does not know.
    for (bool login : {true, false}) {
        auto held = Connected("", false);
        (login ? held->OutputPassword : held->OutputSource) = "wrong";
        FreeTdsConnection connection;
        EXPECT_NE(OpenDatabaseOutput(*held, connection, columns, error), 0);
        EXPECT_EQ(error.rfind(login ? "FreeTDS open connection. " : "FreeTDS query. ", 0), 0u) << error;
    }
    {
        // UPDATE output learns no columns; a statement the server rejects is
        // the connection's failure, and the connection goes on.
        auto held = Connected("", false);
        ProjectSettings& p = *held;
        p.OutUpdate = true;
        FreeTdsConnection connection;
        ASSERT_EQ(OpenDatabaseOutput(p, connection, columns, error), 0) << error;
        EXPECT_TRUE(columns.empty());
        EXPECT_NE(WriteDatabaseRecord(p, connection, kNames, kRecord, error), 0);
        p.OutUpdate = false;
        EXPECT_EQ(WriteDatabaseRecord(p, connection, kNames, kRecord, error), 0) << error;
        p.OutUpdate = true;
        p.OutUpdateByFields = "Name,City";
        EXPECT_EQ(WriteDatabaseRecord(p, connection, kNames, kRecord, error), ERR_UPDATE_ONLY_KEYS);
    }
}

// A whole run of the program: text input through a process without grammar
// into the table, one INSERT per record in input order.
TEST_F(RunDatabase, ProjectRunWritesRows) {
    TdsResponder& r = Start(std::string(kTableScript) +
                            "statement INSERT INTO [T] ([Name], [City]) VALUES ('Ann', N'Z\xfcrich')\n"
                            "statement SELECT * FROM [Narrow] WHERE 1 = 2\ncolumns Name VARCHAR(50)\n");
    scratch->Write("in.txt", "O'Brien\tM\xc3\xbcller\nAnn\tZ\xc3\xbcrich\n");
    auto project = [&](const std::string& table) {
        return "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Name,City\n"
               "InputSizes=20,20\nInputDelimiter=9\nInputEncoding=UTF8\nOutputServer=" + r.Address() +
               "\nOutputServerType=SQLServer\nOutputUser=corvane\nOutputPassword=secret\nOutputDatabase=corvane\n"
               "OutputSource=" + table + "\nOutputCharset=utf-8\nOutputPrependN=1\n"
               "[Process1]\nInputField1=Name,20\nInputField2=City,20\nOutputField1=Name,20,Name\n"
               "OutputField2=City,20,City\n";
    };
    for (const char* args : {"", "-m2"}) {
        size_t before = r.Statements().size();
        EXPECT_EQ(Tormic(project("T"), args), 0) << err;
        std::vector<std::string> seen = r.Statements();
        ASSERT_GE(seen.size(), before + 3) << err;
        EXPECT_EQ(seen[seen.size() - 3], "SELECT * FROM [T] WHERE 1 = 2");
        EXPECT_EQ(seen[seen.size() - 2], "INSERT INTO [T] ([Name], [City]) VALUES ('O''Brien', N'M\xfcller')");
        EXPECT_EQ(seen[seen.size() - 1], "INSERT INTO [T] ([Name], [City]) VALUES ('Ann', N'Z\xfcrich')");
    }
    // An output field the table lacks stops the run before any record.
    EXPECT_EQ(Tormic(project("Narrow"), ""), 256 - 18) << err;
    EXPECT_NE(err.find("Field 'City' not found in output table:\n Narrow\n"), std::string::npos) << err;
    EXPECT_EQ(r.Statements().back(), "SELECT * FROM [Narrow] WHERE 1 = 2");
}

// Records from a table or a command, through a process into a text file; a
// fetch that stalls ends the run by its time-out.
TEST_F(RunDatabase, ProjectRunReadsRows) {
    TdsResponder& r = Start(
        "statement SELECT * FROM [Addr]]ess]\ncolumns Id INT\tStreet NVARCHAR(30)\n"
        "row 1\tHigh St\nrow 2\t\\N\nrow 3\tM\xfchlweg\n"
        "statement SELECT Id, Street FROM Slow\ncolumns Id INT\tStreet VARCHAR(40)\ngenerate 3000\nfault silent\n");
    auto project = [&](const std::string& source, const std::string& extra) {
        return "[QZStandardiser]\nInputServer=" + r.Address() + "\nInputServerType=SQLServer\nInputUser=u\n"
               "InputPassword=p\nInputDatabase=master\n" + source + "\nInputCharset=UTF-8\nInputCommandTimeout=5\n" + extra +
               "OutputTextFile=out.txt\nOutputTextFileRelative=1\nOutputTextDelimiter=44\nOutputEncoding=UTF8\n"
               "[Process1]\nInputField1=Street,40\nInputField2=Id,5\nOutputField1=S,40,Street\n"
               "OutputField2=I,5,Id\n";
    };
    for (const char* args : {"", "-m3"}) {
        EXPECT_EQ(Tormic(project("InputSource=Addr]ess", ""), args), 0) << err;
        EXPECT_EQ(TestScratch::ReadAll(scratch->Path("out.txt")), "High St,1\n,2\nM\xc3\xbchlweg,3\n") << err;
    }
    // The responder sends the first rows and then nothing more.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tormic(project("InputCommand=SELECT Id, Street FROM Slow", ""), "-m2"), 1) << err;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(err.find("\nReading timed out. Aborting!!\n"), std::string::npos) << err;
    EXPECT_GE(seconds, 5);
    EXPECT_LE(seconds, 10);
    // The earlier output stays as it was, and no temporary file is left beside it.
    EXPECT_EQ(TestScratch::ReadAll(scratch->Path("out.txt")), "High St,1\n,2\nM\xc3\xbchlweg,3\n");
    for (const auto& entry : std::filesystem::directory_iterator(scratch->Path(".")))
        EXPECT_EQ(entry.path().filename().string().rfind("out.txt.", 0), std::string::npos) << entry.path();
}

}  // namespace
