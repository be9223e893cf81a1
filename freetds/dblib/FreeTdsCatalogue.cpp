/*
 * Answers single questions about a database: a function here opens a local FreeTdsConnection,
 * sends its command, copies the answer into the caller's vectors or prints it, and closes. Listing
 * functions hand the connection to ReadRows, which walks the first result set and passes its rows
 * to a small callback. A nonzero code from the connection ends the function, and Fail normally
 * puts the name of the failed step in front of the text the connection left in error. Nothing is
 * kept between calls, so error and the return code are the whole report.
 */
#include "freetds/dblib/FreeTdsCatalogue.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Returns rc unchanged so that a caller can label the text and leave in one statement. With the
// prefix "FreeTDS query. " the connection's "SQL query error (dbsqlexec). ..." becomes "FreeTDS
// query. SQL query error (dbsqlexec). ...".
int Fail(int rc, const char* prefix, std::string& error) {
    error = prefix + error;
    return rc;
}

// Hands every row of the first result set to take, then closes the connection.
template <class Take>
int ReadRows(FreeTdsConnection& connection, std::string& error, Take take) {
    if (int rc = connection.NextResultSet(error)) return Fail(rc, "FreeTDS NextResultSet. ", error);
    // A command that gave no result at all is no failure: take is never called and the answer is
    // 0.
    if (!connection.NoMoreResults()) {
        std::vector<std::string> row;
        for (;;) {
            if (int rc = connection.ReadNextRow(row, error)) return Fail(rc, "FreeTDS ReadNextRow. ", error);
            // The end of the rows also comes back as code 0, with an emptied row, so Eof must be
            // tested before take sees it. The same row object is refilled on the next turn, so
            // take has to copy what it wants to keep.
            if (connection.Eof()) break;
            take(row);
        }
    }
    connection.CloseConnection();
    return 0;
}

// The first value of every row, appended to names.
int ReadList(FreeTdsConnection& connection, std::string& error, std::vector<std::string>& names) {
    return ReadRows(connection, error, [&](const std::vector<std::string>& row) {
        // ReadNextRow can succeed without values, for a compute row for instance, and row[0] would
        // then not exist.
        if (!row.empty()) names.push_back(row[0]);
    });
}

}  // namespace

std::string BracketQuoted(const std::string& name) {
    std::string quoted = "[";
    for (char c : name) {
        quoted += c;
        // Inside brackets a "]" ends the identifier unless it is doubled; "[" needs no such care.
        // The whole text becomes one identifier, so "dbo.people" turns into "[dbo.people]", one
        // name with a dot in it, not a schema and a table.
        if (c == ']') quoted += ']';
    }
    return quoted + "]";
}

int FreeTdsGetFieldNames(const FreeTdsConnectionStrings& strings, const std::string& table, std::string& error,
                         std::vector<std::string>& names, std::vector<int>& sizes, std::vector<std::string>& types) {
    FreeTdsConnection connection;
    error.clear();
    if (int rc = connection.OpenConnection(strings, error)) return Fail(rc, "FreeTDS open connection. ", error);
    // The condition is never true, so the server describes the columns without sending a row.
    if (int rc = connection.ExecuteCommand("SELECT * FROM " + BracketQuoted(table) + " WHERE 1 = 0", error))
        return Fail(rc, "FreeTDS query. ", error);
    if (int rc = connection.NextResultSet(error)) return Fail(rc, "FreeTDS NextResultSet. ", error);
    // These assignments replace the caller's vectors, where the listing functions append. They
    // come after the last step that can fail, so an error leaves the vectors as they were.
    names = connection.GetFieldNames();
    sizes = connection.GetFieldSizes();
    types = connection.GetFieldTypes();
    connection.CloseConnection();
    return 0;
}

int FreeTdsGetDatabases(const FreeTdsConnectionStrings& strings, std::string& error, std::vector<std::string>& names) {
    FreeTdsConnection connection;
    error.clear();
    // strings.database is ignored in favour of master, so the list can be had even when the
    // configured database does not exist.
    if (int rc = connection.OpenConnection(strings.user, strings.password, strings.server, "master",
                                           strings.serverType, error))
        return Fail(rc, "FreeTDS open connection. ", error);
    // The first four ids belong to the system databases master, tempdb, model and msdb.
    if (int rc = connection.ExecuteCommand("SELECT name FROM sys.databases WHERE database_id > 4", error))
        return Fail(rc, "FreeTDS query. ", error);
    return ReadList(connection, error, names);
}

int FreeTdsGetTables(const FreeTdsConnectionStrings& strings, const std::string& kind, std::string& error,
                     std::vector<std::string>& names) {
    FreeTdsConnection connection;
    error.clear();
    if (int rc = connection.OpenConnection(strings, error)) return Fail(rc, "FreeTDS open connection. ", error);
    // The comparison is case-sensitive: "view" is not "VIEW" and so lists base tables.
    const char* query = kind == "SP"     ? "SELECT ROUTINE_NAME FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_TYPE = "
                                           "'PROCEDURE'"
                        : kind == "VIEW" ? "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.VIEWS"
                                         : "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = "
                                           "'BASE TABLE'";
    if (int rc = connection.ExecuteCommand(query, error)) return Fail(rc, "FreeTDS query. ", error);
    return ReadList(connection, error, names);
}

int FreeTdsGetParameters(const FreeTdsConnectionStrings& strings, const std::string& procedure, std::string& error,
                         std::vector<std::string>& names, std::vector<std::string>& types,
                         std::vector<int>& maximumLengths) {
    FreeTdsConnection connection;
    error.clear();
    if (int rc = connection.OpenConnection(strings, error)) return Fail(rc, "FreeTDS open connection. ", error);
    // The name goes into a quoted literal: a quote in it is refused, never sent.
    if (procedure.find('\'') != std::string::npos) {
        // This text is complete in itself and gets no prefix. The name is looked at after the
        // login, so a failed login is reported first.
        error = "Invalid stored procedure name";
        return ERR_FREETDS_PROCEDURE_NAME;
    }
    if (int rc = connection.ExecuteCommand("SELECT PARAMETER_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM "
                                           "INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME = '" +
                                               procedure + "' AND IS_RESULT = 'NO' ",
                                           error))
        return Fail(rc, "FreeTDS query. ", error);
    return ReadRows(connection, error, [&](const std::vector<std::string>& row) {
        // A row without all three values is skipped whole, which keeps the three vectors in step
        // with one another.
        if (row.size() < 3) return;
        names.push_back(row[0]);
        types.push_back(row[1]);
        // A type without a character length has NULL here, which arrives as an empty string and
        // becomes 0; a varchar(40) gives 40.
        maximumLengths.push_back(std::atoi(row[2].c_str()));
    });
}

int FreeTdsExecute(const FreeTdsConnectionStrings& strings, const std::string& statement, std::string& error) {
    FreeTdsConnection connection;
    error.clear();
    if (int rc = connection.OpenConnection(strings, error)) return Fail(rc, "FreeTDS open connection. ", error);
    if (int rc = connection.ExecuteCommand(statement, error)) return Fail(rc, "FreeTDS execute. ", error);
    if (int rc = connection.NextResultSet(error)) return Fail(rc, "FreeTDS NextResultSet. ", error);
    // DB-Library answers a command without rows (an UPDATE) as a result of no
    // columns: that is no result set.
    while (!connection.NoMoreResults() && connection.GetFieldCount() == 0)
        if (int rc = connection.NextResultSet(error)) return Fail(rc, "FreeTDS NextResultSet. ", error);
    // Here the results are either used up or stand at one that has columns. An UPDATE followed by
    // a SELECT passes over the first and is reported for the second. NextResultSet cleared error,
    // so the text is just this sentence.
    if (!connection.NoMoreResults())
        error = "Only call with SQL-statement that doesn't return a result set. " + error;
    connection.CloseConnection();
    return 0;
}

int FreeTdsExecuteDebug(const FreeTdsConnectionStrings& strings, const std::string& statement, std::string& error) {
    FreeTdsConnection connection;
    error.clear();
    std::fputs("DEBUG: Opening connection\n", stderr);
    if (int rc = connection.OpenConnection(strings, error)) return Fail(rc, "FreeTDS open connection. ", error);
    std::fputs("DEBUG: Executing command\n", stderr);
    if (int rc = connection.ExecuteCommand(statement, error)) return Fail(rc, "FreeTDS execute. ", error);
    std::vector<std::string> row;
    // Results without columns are numbered too, so an UPDATE prints a heading with no records
    // below it.
    for (int set = 1;; ++set) {
        if (int rc = connection.NextResultSet(error)) return Fail(rc, "FreeTDS NextResultSet. ", error);
        if (connection.NoMoreResults()) break;
        std::printf("DEBUG: Result set %d:\n", set);
        for (int record = 1;; ++record) {
            if (int rc = connection.ReadNextRow(row, error)) return rc;
            if (connection.Eof()) break;
            std::printf(" RECORD %d:", record);
            // The comma goes before every value but the first: "x" and "1" print as " x, 1". A
            // NULL shows as nothing after its comma.
            for (size_t i = 0; i < row.size(); ++i) std::printf("%s %s", i ? "," : "", row[i].c_str());
            std::printf("\n");
        }
    }
    connection.CloseConnection();
    return 0;
}

int FreeTdsCallStoredProcedure(const FreeTdsConnectionStrings& strings, const std::string& procedure,
                               const std::vector<std::string>& inputs, std::vector<std::string>& outputs,
                               std::string& error) {
    FreeTdsConnection connection;
    error.clear();
    if (int rc = connection.OpenConnection(strings, error)) return Fail(rc, "FreeTDS open connection. ", error);
    // The code is held back instead of returned at once, so that the connection is closed after a
    // failed call as well as a good one.
    int rc = connection.CallStoredProcedure(procedure, inputs, outputs, error);
    connection.CloseConnection();
    return rc ? Fail(rc, "FreeTDS call stored procedure. ", error) : 0;
}
