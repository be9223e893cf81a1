// tormic --freetds: the database catalogue and statement functions of the
// FreeTDS wrapper from the command line: list databases, tables, views and
// stored procedures, show the columns of a table or the parameters of a
// procedure, run a statement, call a stored procedure. Results go to standard
// output without a final line feed; errors as "ERROR <code>. <text>".

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/PasswordPrompt.h"
#include "console/Tormic.h"
#include "freetds/dblib/FreeTdsCatalogue.h"

namespace {

constexpr long kMaxParameters = 2100;

const char* const kUsage =
    " tormic --freetds get-databases   Server User Password\n"
    " tormic --freetds get-tables      Server User Password Database\n"
    " tormic --freetds get-views       Server User Password Database\n"
    " tormic --freetds get-field-names Server User Password Database Table\n"
    " tormic --freetds execute         Server User Password Database Statement\n"
    " tormic --freetds execute-debug   Server User Password Database Statement\n"
    " tormic --freetds get-stored-procedures  Server User Password Database\n"
    " tormic --freetds get-params      Server User Password Database StoredProc\n"
    " tormic --freetds call-sp         Server User Password Database SP NumOutParams InParams\n"
    "\n"
    "  Optionally append ServerType and/or --nobuf\n"
    "   where ServerType is SQLServer or Sybase\n"
    "\n";

// The password given as "-": read from the terminal without echo, else one line of standard input.
std::string ReadPassword() { return ReadPasswordLine(isatty(STDIN_FILENO) ? "Password: " : nullptr); }

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
    return text;
}

// name(type size) entries joined by ","; missing types are empty, missing sizes 0.
std::string Described(const std::vector<std::string>& names, const std::vector<std::string>& types,
                      const std::vector<int>& sizes) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? "," : "") + names[i] + "(" + (i < types.size() ? types[i] : std::string()) + " " +
                std::to_string(i < sizes.size() ? sizes[i] : 0) + ")";
    return text;
}

}  // namespace

int RunFreeTdsTool(int argc, char** argv) {
    struct Command {
        const char* name;
        int least;       // arguments needed, the program name included
        int serverType;  // the argument that holds the server type, 0 none
    } const commands[] = {
        {"get-databases", 6, 6},  {"get-tables", 7, 7},      {"get-views", 7, 7},   {"get-stored-procedures", 7, 7},
        {"get-field-names", 8, 8}, {"execute", 8, 8},        {"execute-debug", 8, 8}, {"get-params", 8, 8},
        {"call-sp", 9, 0},
    };
    const Command* command = nullptr;
    if (argc >= 3)
        for (const Command& c : commands)
            if (std::strcmp(argv[2], c.name) == 0 && argc >= c.least) {
                command = &c;
                break;
            }
    // A procedure has at most 2100 parameters: a larger count of outputs is no command.
    if (command && command->serverType == 0 && std::atol(argv[8]) > kMaxParameters)
        command = nullptr;
    if (!command) {
        std::fputs(kUsage, stderr);
        return TORMIC_SYNTAX_ERROR;
    }
    const std::string name = command->name;
    FreeTdsConnectionStrings strings;
    strings.server = argv[3];
    strings.user = argv[4];
    strings.password = std::strcmp(argv[5], "-") == 0 ? ReadPassword() : argv[5];
    if (name != "get-databases") strings.database = argv[6];
    if (command->serverType && argc > command->serverType) strings.serverType = argv[command->serverType];

    std::string error, output;
    std::vector<std::string> names, types, outputs;
    std::vector<int> sizes;
    int rc = 0;
    if (name == "get-databases") {
        rc = FreeTdsGetDatabases(strings, error, names);
        output = Joined(names);
    } else if (name == "get-tables" || name == "get-views" || name == "get-stored-procedures") {
        rc = FreeTdsGetTables(strings, name == "get-tables" ? "TABLE" : name == "get-views" ? "VIEW" : "SP", error,
                              names);
        output = Joined(names);
    } else if (name == "get-field-names") {
        rc = FreeTdsGetFieldNames(strings, argv[7], error, names, sizes, types);
        output = Described(names, types, sizes);
    } else if (name == "execute") {
        rc = FreeTdsExecute(strings, argv[7], error);
    } else if (name == "execute-debug") {
        rc = FreeTdsExecuteDebug(strings, argv[7], error);
    } else if (name == "get-params") {
        rc = FreeTdsGetParameters(strings, argv[7], error, names, types, sizes);
        output = Described(names, types, sizes);
    } else {
        outputs.assign((size_t)std::max(0L, std::atol(argv[8])), std::string());
        std::vector<std::string> inputs(argv + 9, argv + argc);
        rc = FreeTdsCallStoredProcedure(strings, argv[7], inputs, outputs, error);
        for (const std::string& value : outputs) output += " OUTPUT: \"" + value + "\"\n";
    }
    if (rc) {
        std::printf("ERROR %d. %s", rc, error.c_str());
        return rc;
    }
    std::fputs(output.c_str(), stdout);
    return 0;
}
