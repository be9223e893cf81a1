/*
 * Drives one DB-Library connection through the function pointers in gFreeTdsWrapper, guided by
 * iState: 0 not ready, 1 idle, 2 command sent, 3 result set bound. OpenConnection leads to 1,
 * ExecuteCommand and CallStoredProcedure to 2, and NextResultSet to 3, where DB-Library writes
 * rows into the buffers of vColumns and ReadNextRow copies them out as strings. A new command
 * first reads off whatever the previous one left, which brings the state back to 1. Failures come
 * back as nonzero codes, and many of the texts end with the messages gathered in the UserData
 * attached to the process.
 */
#include "freetds/dblib/FreeTdsConnection.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/config/Registry.h"
#include "common/threads/QZThread.h"

namespace {

// Character columns are bound up to this many characters, others to 30.
constexpr int kMaxCharColumn = 8192;
constexpr int kOtherColumn = 30;

// CHAR, VARCHAR, NVARCHAR, TEXT and NTEXT, in the codes of ColumnTypeName. A type missing here is
// bound at kOtherColumn width and its value is not measured in characters.
bool IsCharacterType(int type) { return type == 47 || type == 39 || type == 103 || type == 35 || type == 99; }

// The most bytes a character of a text column takes in the client character
// set (UTF-8), so that a value of the column's length in characters fits whole.
constexpr int kMaxCharacterBytes = 4;

bool IsUtf8(const std::string& charset) {
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

// The length in bytes of at most characters characters of the text: UTF-8
// characters are kept whole, other texts are one byte a character.
size_t CharacterPrefix(const char* text, size_t length, size_t characters, bool utf8) {
    if (!utf8) return std::min(length, characters);
    size_t at = 0;
    // One turn takes a lead byte and the continuation bytes (10xxxxxx) behind it. For "aéb", which
    // is 61 C3 A9 62, and two characters, at goes to 1, then to 2 and on to 3 past A9, so the é
    // stays whole.
    for (size_t n = 0; at < length && n < characters; ++n) {
        ++at;
        while (at < length && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

// FreeTds/Encryption: "off" lets a login go without TLS; anything else requires it.
bool EncryptionRequired() {
    char value[32] = "";
    int size = sizeof value;
    // A setting that cannot be read counts as required, so only an explicit "off", in any case of
    // letters, relaxes the login.
    if (LookUpRegistry_("FreeTds", "Encryption", value, size) != 0) return true;
    return strcasecmp(value, "off") != 0;
}

}  // namespace

// Names the type codes that dbcoltype reports. A code not listed still gives a usable text: 36
// becomes "type36".
std::string ColumnTypeName(int type) {
    switch (type) {
        case 31: return "VOID";
        case 34: return "IMAGE";
        case 35: return "TEXT";
        case 37: return "VARBINARY";
        case 38: return "INTN";
        case 39: return "VARCHAR";
        case 45: return "BINARY";
        case 47: return "CHAR";
        case 48: return "INT1";
        case 50: return "BIT";
        case 52: return "INT2";
        case 56: return "INT4";
        case 58: return "DATETIME4";
        case 59: return "REAL";
        case 60: return "MONEY";
        case 61: return "DATETIME";
        case 62: return "FLT8";
        case 99: return "NTEXT";
        case 103: return "NVARCHAR";
        case 104: return "BITN";
        case 106: return "DECIMAL";
        case 108: return "NUMERIC";
        case 109: return "FLTN";
        case 110: return "MONEYN";
        case 111: return "DATETIMN";
        case 122: return "MONEY4";
        case 127: return "INT8";
        default: return "type" + std::to_string(type);
    }
}

UserData* FreeTdsConnection::Data() const {
    // The pointer stored by OpenConnection comes back from the process itself; without a process
    // there is none, so callers must be ready for null.
    return pProcess ? reinterpret_cast<UserData*>(gFreeTdsWrapper.dbgetuserdata(pProcess)) : nullptr;
}

std::string FreeTdsConnection::Messages() const {
    UserData* data = Data();
    // Returned as a copy, so the text does not depend on the UserData living on.
    return data ? data->messages : std::string();
}

int FreeTdsConnection::OpenConnection(const FreeTdsConnectionStrings& s, std::string& error) {
    return OpenConnection(s.user, s.password, s.server, s.database, s.serverType, error);
}

int FreeTdsConnection::OpenConnection(const std::string& user, const std::string& password, const std::string& server,
                                      const std::string& database, const std::string& serverType,
                                      std::string& error) {
    error.clear();
    // Messages from an earlier attempt on this thread are dropped, because a failed open below
    // appends whatever is stored here to its error.
    if (ThreadData* thread = gThreadMessages.GetIfExists()) thread->messages.clear();
    // Loading happens once for all connections, and the wrapper's pointers may not be used before
    // gFreeTdsLoaded has been checked.
    QZThread::CallOnce(gFreeTdsOnce, InitialiseFreeTds);
    if (!gFreeTdsLoaded) {
        error = gFreeTdsInitError;
        return ERR_FREETDS_LOAD;
    }
    FreeTdsWrapper& w = gFreeTdsWrapper;
    // DB-Library keeps one handler of each sort for the whole process. They are set before the
    // login so that its messages reach them.
    w.dberrhandle(FreeTdsErrorHandler);
    w.dbmsghandle(FreeTdsMessageHandler);
    // An open connection is not silently replaced: the caller has to call CloseConnection first.
    if (iState != 0) {
        error = "Reopening a connection";
        return ERR_FREETDS_STATE;
    }
    // A process left by a failed change of database is released before logging in again.
    CloseConnection();

    LOGINREC* login = w.dblogin();
    if (!login) {
        error = "Memory error (dblogin)";
        return ERR_FREETDS_LOGIN_MEMORY;
    }
    w.dbsetlname(login, user.c_str(), DBSETUSER);
    w.dbsetlname(login, password.c_str(), DBSETPWD);
    w.dbsetlname(login, "Ostrel", DBSETAPP);
    if (!sClientCharset.empty()) w.dbsetlname(login, sClientCharset.c_str(), DBSETCHARSET);
    std::string address = server;
    // Only the first nine letters count, in any case, so a longer name such as "sqlserver2"
    // matches too. A type that matches neither branch leaves protocol version and address as they
    // are.
    if (strncasecmp(serverType.c_str(), "SQLServer", 9) == 0) {
        // TDS 7.4, so that the login (and its password) can travel under TLS.
        w.dbsetlversion(login, DBVERSION_74);
        // A port in the address wins over the default: "db1" becomes "db1:1433", while "db1:1500"
        // stays.
        if (!address.empty() && address.find(':') == std::string::npos) address += ":1433";
    } else if (strncasecmp(serverType.c_str(), "Sybase", 6) == 0) {
        w.dbsetlversion(login, DBVERSION_42);
        if (!address.empty() && address.find(':') == std::string::npos) address += ":5000";
    }
    // A login that must be encrypted is never sent when the library cannot be
    // told so: the password would travel in the clear.
    if (EncryptionRequired() && !(w.dbsetlbool && w.dbsetlbool(login, TRUE, DBSETENCRYPT) == SUCCEED)) {
        // The login record belongs to this function until it is freed, so this early way out has
        // to free it too.
        w.dbloginfree(login);
        error = "Cannot connect to server '" + server +
                "' (dbopen). The login must be encrypted (FreeTds/Encryption=require), which this DB-Library "
                "cannot be asked for; set FreeTds/Encryption=off to leave it to freetds.conf";
        return ERR_FREETDS_CONNECT;
    }

    pProcess = w.open(login, address.c_str());
    // The record is needed for the open alone and is freed whether or not that succeeded.
    w.dbloginfree(login);
    if (!pProcess) {
        error = "Cannot connect to server '" + server + "' (dbopen). ";
        // Without a process there is no UserData to ask, so the reason is taken from the messages
        // kept for the thread.
        if (ThreadData* thread = gThreadMessages.GetIfExists()) error += thread->messages;
        return ERR_FREETDS_CONNECT;
    }
    // From here on the process carries the UserData and Messages has something to read;
    // CloseConnection deletes it.
    w.dbsetuserdata(pProcess, reinterpret_cast<BYTE*>(new UserData));
    Begin("dbuse");
    if (w.dbuse(pProcess, database.c_str()) == FAIL) {
        error = "Cannot change to database '" + database + "' (dbuse). " + Messages();
        // The process stays open while iState is still 0, so ReadyForCommand refuses commands
        // until the connection has been opened anew.
        return ERR_FREETDS_USE;
    }
    iState = 1;
    return 0;
}

// Common entry check for commands. It succeeds only in state 1, and withoutConnection lets the
// caller word the error for a missing process.
int FreeTdsConnection::ReadyForCommand(const char* withoutConnection, std::string& error) {
    error.clear();
    if (!pProcess) {
        error = withoutConnection;
        return ERR_FREETDS_STATE;
    }
    // DB-Library refuses a new command while results of the last one are pending, so they are read
    // and thrown away first. If that fails, the new command is not sent.
    if (iState == 2 || iState == 3) {
        if (int rc = RetrieveAndIgnoreResults(error)) return rc;
    }
    return iState == 1 ? 0 : ERR_FREETDS_STATE;
}

int FreeTdsConnection::ExecuteCommand(const std::string& command, std::string& error) {
    if (int rc = ReadyForCommand("Trying to execute a command without a connection", error)) return rc;
    FreeTdsWrapper& w = gFreeTdsWrapper;
    Begin("dbcmd");
    // dbcmd only places the text in the command buffer; dbsqlexec below sends it and waits for the
    // server's first answer, so errors in the SQL show up there.
    if (w.dbcmd(pProcess, command.c_str()) == FAIL) {
        error = "Memory Error (dbcmd)";
        return ERR_FREETDS_CMD;
    }
    Begin("dbsqlexec");
    if (w.dbsqlexec(pProcess) == FAIL) {
        error = "SQL query error (dbsqlexec). " + Messages();
        return ERR_FREETDS_SQLEXEC;
    }
    // bNoMoreResults is still true from reading off the previous command. Left so,
    // RetrieveAndIgnoreResults would take the new command for finished.
    bEndOfRows = false;
    bNoMoreResults = false;
    iState = 2;
    return 0;
}

int FreeTdsConnection::NextResultSet(std::string& error) {
    vColumns.clear();
    iRowCount = 0;
    iReturnStatus = 0;
    error.clear();
    if (!pProcess) {
        error = "Trying to execute a command without a connection";
        return ERR_FREETDS_STATE;
    }
    if (iState != 2 && iState != 3) {
        error = "Retrieving results before executing a command";
        return ERR_FREETDS_STATE;
    }
    if (iState == 3 && !bEndOfRows) {
        if (int rc = RetrieveAndIgnoreRows(error)) return rc;
    }
    bEndOfRows = false;
    bNoMoreResults = false;
    FreeTdsWrapper& w = gFreeTdsWrapper;
    Begin("dbresults");
    RETCODE rc = w.dbresults(pProcess);
    // The end of the results is a success with no columns. iState is not set to 1 here:
    // RetrieveAndIgnoreResults does that when the next command is prepared.
    if (rc == NO_MORE_RESULTS) {
        bNoMoreResults = true;
        return 0;
    }
    if (rc == FAIL) {
        error = "Result set retrieval error (dbresults). " + Messages();
        return ERR_FREETDS_RESULTS;
    }
    Begin("dbnumcols");
    // A command without rows reports no columns; both loops are then skipped, vColumns stays empty
    // and the state still becomes 3.
    iColumnCount = w.dbnumcols(pProcess);
    vColumns.reserve(iColumnCount > 0 ? (size_t)iColumnCount : 0);
    for (int c = 1; c <= iColumnCount; ++c) {
        FreeTdsColBind col;
        col.column = c;
        const char* name = w.dbcolname(pProcess, c);
        col.name = name ? name : "";
        col.type = w.dbcoltype(pProcess, c);
        col.length = w.dbcollen(pProcess, c);
        // bufferSize counts characters, not bytes: a VARCHAR(50) gets 50, a text column of length
        // 100000 gets 8192, and a length of zero or less gets 0.
        if (IsCharacterType(col.type))
            col.bufferSize = col.length < kMaxCharColumn ? (col.length > 0 ? col.length : 0) : kMaxCharColumn;
        else
            col.bufferSize = kOtherColumn;
        vColumns.push_back(std::move(col));
    }
    // Binding hands DB-Library the addresses of buffer and nullIndicator inside vColumns. It is
    // therefore a second loop, run once the vector has stopped growing; adding a column after this
    // could leave those addresses dangling.
    for (FreeTdsColBind& col : vColumns) {
        // Fifty characters need up to 200 bytes in UTF-8, and one more for the terminating zero
        // that NTBSTRINGBIND writes.
        const int bytes = IsCharacterType(col.type) ? col.bufferSize * kMaxCharacterBytes : col.bufferSize;
        col.buffer.assign((size_t)bytes + 1, 0);
        Begin("dbbind");
        if (w.dbbind(pProcess, col.column, NTBSTRINGBIND, bytes + 1, reinterpret_cast<BYTE*>(col.buffer.data())) ==
            FAIL) {
            error = "Failed to bind field " + col.name + ". " + Messages();
            return ERR_FREETDS_BIND;
        }
        Begin("dbnullbind");
        // DB-Library sets the indicator to -1 when a value is NULL, which is how ReadNextRow
        // recognises it.
        if (w.dbnullbind(pProcess, col.column, &col.nullIndicator) == FAIL) {
            error = "Failed to bind field " + col.name + Messages();
            return ERR_FREETDS_NULLBIND;
        }
    }
    // Set only after every column is bound; a failed bind returns earlier and leaves the state as
    // it was.
    iState = 3;
    return 0;
}

std::vector<std::string> FreeTdsConnection::GetFieldNames() const {
    std::vector<std::string> names;
    for (const FreeTdsColBind& col : vColumns) names.push_back(col.name);
    return names;
}

std::vector<int> FreeTdsConnection::GetFieldSizes() const {
    std::vector<int> sizes;
    // The width used for binding: characters for text columns and 30 for the others, whatever
    // their storage size.
    for (const FreeTdsColBind& col : vColumns) sizes.push_back(col.bufferSize);
    return sizes;
}

std::vector<std::string> FreeTdsConnection::GetFieldTypes() const {
    std::vector<std::string> types;
    for (const FreeTdsColBind& col : vColumns) types.push_back(ColumnTypeName(col.type));
    return types;
}

// Code 0 has three meanings: a row with values, the end of the rows (bEndOfRows set, row empty),
// or a status without values (row empty, bEndOfRows still false). Loops must therefore stop on
// bEndOfRows and not on an empty row.
int FreeTdsConnection::ReadNextRow(std::vector<std::string>& row, std::string& error) {
    bEndOfRows = false;
    error.clear();
    if (!pProcess) {
        row.clear();
        error = "Trying to execute a command without a connection";
        return ERR_FREETDS_STATE;
    }
    if (iState != 3) {
        row.clear();
        error = "Trying to retrieve rows without retrieveing results first";
        return ERR_FREETDS_STATE;
    }
    FreeTdsWrapper& w = gFreeTdsWrapper;
    Begin("dbnextrow");
    STATUS status = w.dbnextrow(pProcess);
    if (status == REG_ROW) {
        // The row's strings are reused from one row to the next. A text value
        // is kept to the column's characters, never cut inside one.
        const bool utf8 = IsUtf8(sClientCharset);
        row.resize(vColumns.size());
        for (size_t i = 0; i < vColumns.size(); ++i) {
            const FreeTdsColBind& col = vColumns[i];
            // NULL and an empty text both come out as an empty string, so a caller cannot tell
            // them apart.
            if (col.nullIndicator == -1) {
                row[i].clear();
                continue;
            }
            // The search for the terminating zero is bounded by the buffer. The four-byte
            // allowance may let in more characters than the column has, so text is then cut to
            // bufferSize characters.
            size_t length = strnlen(col.buffer.data(), col.buffer.size());
            if (IsCharacterType(col.type))
                length = CharacterPrefix(col.buffer.data(), length, (size_t)col.bufferSize, utf8);
            row[i].assign(col.buffer.data(), length);
        }
        return 0;
    }
    row.clear();
    if (status == NO_MORE_ROWS) {
        bEndOfRows = true;
        DBINT count = w.dbcount(pProcess);
        // A negative count means that none is known; iRowCount then keeps the 0 given by
        // NextResultSet. The return status is likewise taken only if the server sent one.
        if (count >= 0) iRowCount = count;
        if (w.dbhasretstat(pProcess) == TRUE) iReturnStatus = w.dbretstatus(pProcess);
        return 0;
    }
    if (status == BUF_FULL) {
        error = "Reading error - buffer full. " + Messages();
        return ERR_FREETDS_READ;
    }
    if (status == FAIL) {
        error = "Reading error. " + Messages();
        return ERR_FREETDS_READ;
    }
    return 0;  // a compute row, or another status: no values
}

int FreeTdsConnection::RetrieveAndIgnoreRows(std::string& error) {
    if (iState != 3) return ERR_FREETDS_STATE;
    if (!bNoMoreResults) {
        std::vector<std::string> scratch;
        while (!bEndOfRows)
            if (int rc = ReadNextRow(scratch, error)) return rc;
    }
    return 0;
}

// Brings a used connection back to state 1. With two result sets pending after ExecuteCommand, it
// fetches and empties the first, then the second, and the third NextResultSet reports the end.
int FreeTdsConnection::RetrieveAndIgnoreResults(std::string& error) {
    if (iState != 2 && iState != 3) return ERR_FREETDS_STATE;
    for (;;) {
        if (bNoMoreResults) {
            iState = 1;
            return 0;
        }
        // Rows are read to the end while vColumns still holds the buffers that DB-Library fills,
        // because NextResultSet clears vColumns.
        if (iState == 3) {
            std::vector<std::string> scratch;
            while (!bEndOfRows)
                if (int rc = ReadNextRow(scratch, error)) return rc;
        }
        if (int rc = NextResultSet(error)) return rc;
    }
}

int FreeTdsConnection::CallStoredProcedure(const std::string& name, const std::vector<std::string>& inputs,
                                           std::vector<std::string>& outputs, std::string& error,
                                           const std::vector<unsigned short>& outputSizes) {
    if (int rc = ReadyForCommand("Trying to call stored procedure without a connection", error)) return rc;
    FreeTdsWrapper& w = gFreeTdsWrapper;
    Begin("rpcinit");
    if (w.dbrpcinit(pProcess, name.c_str(), 0) == FAIL) {
        error = "Initialise stored procedure error (rpcinit)";
        return ERR_FREETDS_RPCINIT;
    }
    Begin("rpcparam");
    // Parameters go without names and so by position: all inputs first, then the outputs. The
    // procedure has to declare them in that order. Inputs travel as varchar, whatever type the
    // procedure declares.
    for (const std::string& value : inputs)
        if (w.dbrpcparam(pProcess, "", 0, SYBVARCHAR, -1, (DBINT)value.size(),
                         reinterpret_cast<BYTE*>(const_cast<char*>(value.data()))) == FAIL) {
            error = "Setting parameter error (rpcparam)";
            return ERR_FREETDS_RPCPARAM;
        }
    // The output buffers must outlive the call: DB-Library keeps their addresses until it is sent.
    std::vector<std::vector<BYTE>> buffers(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        // outputs.size() decides how many output parameters are announced; one without an entry in
        // outputSizes gets room for 1024 bytes.
        buffers[i].assign(i < outputSizes.size() ? outputSizes[i] : 1024, 0);
        if (w.dbrpcparam(pProcess, "", DBRPCRETURN, SYBVARCHAR, (DBINT)buffers[i].size(), 0, buffers[i].data()) ==
            FAIL) {
            error = "Setting parameter error (rpcparam)";
            return ERR_FREETDS_RPCPARAM;
        }
    }
    Begin("rpcsend");
    if (w.dbrpcsend(pProcess) == FAIL) {
        error = "Calling stored procedure error (rpcsend)";
        return ERR_FREETDS_RPCSEND;
    }
    // The request is on its way, so the state changes before the answer is checked: results may
    // now be pending.
    iState = 2;
    Begin("sqlok");
    if (w.dbsqlok(pProcess) == FAIL) {
        error = "Calling stored procedure error (sqlok)";
        return ERR_FREETDS_RPCSEND;
    }
    // Output values are complete only after all result sets have been read, so any rows the
    // procedure selects are discarded before dbnumrets is asked. This also leaves the connection
    // idle for the next command.
    if (int rc = NextResultSet(error)) return rc;
    if (int rc = RetrieveAndIgnoreResults(error)) return rc;
    int n = w.dbnumrets(pProcess);
    // On a mismatch outputs is left unchanged. One returned value against two expected gives
    // "Stored procedure returned 1, but expecting 2".
    if (n != (int)outputs.size()) {
        error = "Stored procedure returned " + std::to_string(n) + ", but expecting " + std::to_string(outputs.size());
        return ERR_FREETDS_OUTPUTS;
    }
    for (int i = 1; i <= n; ++i) {
        const BYTE* data = w.dbretdata(pProcess, i);
        int length = w.dbretlen(pProcess, i);
        // DB-Library numbers return values from 1, the vector from 0. A NULL or empty value
        // becomes an empty string.
        outputs[(size_t)i - 1] = data && length > 0 ? std::string(reinterpret_cast<const char*>(data), (size_t)length)
                                                    : std::string();
    }
    return 0;
}

void FreeTdsConnection::CloseConnection() {
    vColumns.clear();
    if (!pProcess) return;
    // Fetched before dbclose, since the process that holds the pointer is gone afterwards, and
    // deleted after it, since closing may still produce messages. A second call finds no process
    // and returns above.
    UserData* data = Data();
    BeginDbCall(data, "dbclose");
    gFreeTdsWrapper.dbclose(pProcess);
    pProcess = nullptr;
    delete data;
    iState = 0;
}
