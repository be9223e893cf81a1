#pragma once

// One-shot database functions for tools: the user databases of a server, the
// tables, views or stored procedures of a database, the columns of a table,
// the input parameters of a stored procedure, running one statement (quietly
// or printing every row) and calling a stored procedure. Each opens its own
// connection and closes it again before it returns.

#include <string>
#include <vector>

#include "freetds/dblib/FreeTdsConnection.h"

int FreeTdsGetFieldNames(const FreeTdsConnectionStrings& strings, const std::string& table, std::string& error,
                         std::vector<std::string>& names, std::vector<int>& sizes, std::vector<std::string>& types);
int FreeTdsGetDatabases(const FreeTdsConnectionStrings& strings, std::string& error, std::vector<std::string>& names);
// kind "SP": stored procedures, "VIEW": views, anything else: base tables.
int FreeTdsGetTables(const FreeTdsConnectionStrings& strings, const std::string& kind, std::string& error,
                     std::vector<std::string>& names);
int FreeTdsGetParameters(const FreeTdsConnectionStrings& strings, const std::string& procedure, std::string& error,
                         std::vector<std::string>& names, std::vector<std::string>& types,
                         std::vector<int>& maximumLengths);
// A statement that returns rows answers 0 with a text beginning "Only call with SQL-statement".
int FreeTdsExecute(const FreeTdsConnectionStrings& strings, const std::string& statement, std::string& error);
// Prints every result set and row to standard output, its progress to standard error.
int FreeTdsExecuteDebug(const FreeTdsConnectionStrings& strings, const std::string& statement, std::string& error);
// outputs is sized by the caller to the number of output parameters.
int FreeTdsCallStoredProcedure(const FreeTdsConnectionStrings& strings, const std::string& procedure,
                               const std::vector<std::string>& inputs, std::vector<std::string>& outputs,
                               std::string& error);

// A table name as a bracket-quoted identifier ("a]b" becomes "[a]]b]").
std::string BracketQuoted(const std::string& name);
