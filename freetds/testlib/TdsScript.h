#pragma once

// The script of the test TDS responder: the logins it accepts, the databases
// it knows, the answers to SQL batches (keyed by the exact statement text)
// and the stored procedures it runs. Built in code or read from a text file:
//
//   # a comment; blank lines are ignored
//   login <user> <password>        accepted logins (none given: any user, any password)
//   database <name>                 databases that "use" may change to ("master" always)
//   statement <text to the end of the line>
//     columns <name> <TYPE>[(n[,s])] [TAB <name> <TYPE> ...]   starts a result set
//     row <value> [TAB <value> ...]                              \N is NULL
//     generate <count>             <count> rows of values "R<row>C<column>" padded to the column width
//     error <number> <text>        a server error after the result sets
//     fault drop-mid-row | wrong-token | silent
//   procedure <name>
//     output <text>                one output value each; $1..$9 stand for the input values
//     status <number>              the return status
//     columns/row/generate/error   result sets of the procedure, as for a statement
//
// Types: INT, SMALLINT, TINYINT, BIGINT, BIT, FLOAT, REAL, MONEY, DATETIME
// ("YYYY-MM-DD hh:mm:ss"), DECIMAL(p,s), CHAR(n), VARCHAR(n), NVARCHAR(n),
// TEXT, NTEXT (values of NVARCHAR and NTEXT are UTF-8 in the script, a byte
// that is no UTF-8 taken as Latin-1, sent as UCS-2). Statements that no entry
// names answer: "use <db>" changes the database, "set ..." succeeds quietly,
// anything else fails with error 208.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TdsColumn {
    std::string name;
    std::string type;  // upper case, without its length
    int length = 0;    // characters of CHAR/VARCHAR/NVARCHAR; precision of DECIMAL
    int scale = 0;
};

struct TdsResultSet {
    std::vector<TdsColumn> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
    long generated = 0;  // further generated rows
};

enum class TdsFault { None, DropMidRow, WrongToken, Silent };

struct TdsReply {
    std::vector<TdsResultSet> sets;
    int errorNumber = 0;
    std::string errorText;
    TdsFault fault = TdsFault::None;
    // Procedures only.
    std::vector<std::string> outputs;
    std::optional<int> status;
};

struct TdsScript {
    std::map<std::string, std::string> logins;  // user -> password
    std::vector<std::string> databases;
    std::map<std::string, TdsReply> statements;
    std::map<std::string, TdsReply> procedures;  // by lower-case name

    // Reads a script text; false with the line and the reason in error.
    static bool Parse(const std::string& text, TdsScript& script, std::string& error);
    // A column type written as "VARCHAR(50)" or "DECIMAL(10,2)"; false when unknown.
    static bool ParseType(const std::string& text, TdsColumn& column);
};
