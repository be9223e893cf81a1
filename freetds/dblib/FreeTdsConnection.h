#pragma once

// One connection to a SQL Server or Sybase server through DB-Library: login
// and change of database, commands, result sets bound column by column to
// text buffers and read as rows of strings, and stored procedures with text
// parameters and output values. Failures are codes 3201-3218 with a text that
// ends with what the server and the library reported during the failing call.

#include <string>
#include <vector>

#include "freetds/dblib/FreeTdsWrapper.h"

inline constexpr int ERR_FREETDS_LOAD = 3201;
inline constexpr int ERR_FREETDS_LOGIN_MEMORY = 3202;
inline constexpr int ERR_FREETDS_CONNECT = 3203;
inline constexpr int ERR_FREETDS_USE = 3204;
inline constexpr int ERR_FREETDS_STATE = 3205;
inline constexpr int ERR_FREETDS_CMD = 3206;
inline constexpr int ERR_FREETDS_SQLEXEC = 3207;
inline constexpr int ERR_FREETDS_BIND = 3210;
inline constexpr int ERR_FREETDS_NULLBIND = 3211;
inline constexpr int ERR_FREETDS_READ = 3212;
inline constexpr int ERR_FREETDS_RESULTS = 3213;
inline constexpr int ERR_FREETDS_PROCEDURE_NAME = 3214;
inline constexpr int ERR_FREETDS_RPCINIT = 3215;
inline constexpr int ERR_FREETDS_RPCPARAM = 3216;
inline constexpr int ERR_FREETDS_RPCSEND = 3217;
inline constexpr int ERR_FREETDS_OUTPUTS = 3218;

// One bound column of a result set.
struct FreeTdsColBind {
    std::string name;
    int column = 0;      // 1-based
    int type = 0;        // DB-Library type code
    int length = 0;      // dbcollen
    int bufferSize = 0;  // characters the buffer holds
    DBINT nullIndicator = 0;
    // Bound to the column: room for bufferSize characters of the client
    // character set in bytes (four each for text columns), and the NUL.
    std::vector<char> buffer;
};

struct FreeTdsConnectionStrings {
    std::string server;
    std::string user;
    std::string password;
    std::string serverType;
    std::string database;
};

class FreeTdsConnection {
  public:
    FreeTdsConnection() = default;
    ~FreeTdsConnection() { CloseConnection(); }
    FreeTdsConnection(const FreeTdsConnection&) = delete;
    FreeTdsConnection& operator=(const FreeTdsConnection&) = delete;

    int OpenConnection(const std::string& user, const std::string& password, const std::string& server,
                       const std::string& database, const std::string& serverType, std::string& error);
    int OpenConnection(const FreeTdsConnectionStrings& strings, std::string& error);
    int ExecuteCommand(const std::string& command, std::string& error);
    int NextResultSet(std::string& error);
    bool NoMoreResults() const { return bNoMoreResults; }
    int GetFieldCount() const { return (int)vColumns.size(); }
    std::vector<std::string> GetFieldNames() const;
    std::vector<int> GetFieldSizes() const;
    std::vector<std::string> GetFieldTypes() const;
    int ReadNextRow(std::vector<std::string>& row, std::string& error);
    bool Eof() const { return bEndOfRows; }
    int RetrieveAndIgnoreRows(std::string& error);
    int RetrieveAndIgnoreResults(std::string& error);
    int CallStoredProcedure(const std::string& name, const std::vector<std::string>& inputs,
                            std::vector<std::string>& outputs, std::string& error,
                            const std::vector<unsigned short>& outputSizes = {});
    void CloseConnection();
    static std::string GetVersion() { return "supported"; }
    // The character set the client's statements and rows are in (e.g.
    // "UTF-8"), given to the library at the next login; "" leaves its default.
    void SetClientCharset(const std::string& charset) { sClientCharset = charset; }

  private:
    // Discards what the last command left unread: 0 when a command may be sent.
    int ReadyForCommand(const char* withoutConnection, std::string& error);
    UserData* Data() const;
    void Begin(const char* call) const { BeginDbCall(Data(), call); }
    std::string Messages() const;

    DBPROCESS* pProcess = nullptr;
    int iColumnCount = 0;
    int iRowCount = 0;
    int iReturnStatus = 0;
    std::vector<FreeTdsColBind> vColumns;
    bool bNoMoreResults = false;
    bool bEndOfRows = false;
    int iState = 0;  // 0 closed, 1 open, 2 command sent, 3 result set bound
    std::string sClientCharset;
};

// The name of a DB-Library type code ("type" and the number for others).
std::string ColumnTypeName(int type);
