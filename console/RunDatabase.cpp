/*
 * Turns output records into SQL text sent over a FreeTDS connection, reads input rows back as wide
 * strings, and ends the process when a watched read or write outlasts its time-out. Statements are
 * built from wide strings and narrowed once at the end, in the character set given to the
 * connection before login, so the same utf8 choice has to hold from opening to the last record. An
 * open call comes first, and the write or read calls then reuse its connection. The monitor works
 * apart on its own thread and learns of progress only through flags that its callers set.
 */
#include "console/RunDatabase.h"

#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "common/files/ReplacingFile.h"
#include "common/text/CharSets.h"
#include "console/AfterRun.h"
#include "console/FieldSplit.h"

namespace {

std::string ToStatementCharset(const std::wstring& text, bool utf8) {
    return utf8 ? WideToUtf8(text) : WideToAnsi(text, '?');
}

// A value as a literal: N before it when it needs Unicode and the project asks.
std::wstring ValueLiteral(const ProjectSettings& project, const std::wstring& value, bool utf8) {
    // With UTF-8 and the project's flag on, "Müller" becomes N'Müller' while "O'Brien" stays a
    // plain 'O''Brien'. SQL Server reads a literal without N in the database's code page, which
    // can lose characters.
    std::wstring literal = (utf8 && project.OutputPrependN && HasNonAscii(value)) ? L"N" : L"";
    return literal + QuoteValue(value, L'\'', true);
}

// Pieces of a "," list, each trimmed of blanks; empty pieces are kept.
std::vector<std::wstring> SplitKeyList(const std::wstring& text) {
    std::vector<std::wstring> pieces;
    // Empty text gives no pieces at all, whereas "," gives two empty ones; BuildUpdateStatement
    // relies on the difference.
    if (text.empty()) return pieces;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(L',', start);
        std::wstring piece = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        size_t first = piece.find_first_not_of(L' ');
        size_t last = piece.find_last_not_of(L' ');
        // Only spaces are trimmed, so " B , A " gives "B" and "A". A blank piece still takes its
        // place, which keeps later pieces at their positions.
        pieces.push_back(first == std::wstring::npos ? L"" : piece.substr(first, last - first + 1));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return pieces;
}

int Send(FreeTdsConnection& connection, const std::string& statement, std::string& error) {
    return connection.ExecuteCommand(statement, error);
}

// Logs in with the statements' character set.
int Connect(FreeTdsConnection& connection, bool utf8, const std::string& user, const std::string& password,
            const std::string& server, const std::string& database, const std::string& serverType,
            std::string& error) {
    // Set before the login and matched to ToStatementCharset with the same utf8; otherwise the
    // bytes of a statement would be read in the wrong character set.
    connection.SetClientCharset(utf8 ? "UTF-8" : "CP1252");
    std::string text;
    int rc = connection.OpenConnection(user, password, server, database, serverType, text);
    if (rc != 0) error = "FreeTDS open connection. " + text;
    return rc;
}

// Runs the command and binds its first result set; the connection is closed on failure.
int QueryFirstResultSet(FreeTdsConnection& connection, const std::string& command, std::string& error) {
    std::string text;
    int rc = connection.ExecuteCommand(command, text);
    // The next result set is asked for only if the command succeeded, so the prefix in error names
    // the step that failed.
    if (rc != 0) {
        error = "FreeTDS query. " + text;
    } else if ((rc = connection.NextResultSet(text)) != 0) {
        error = "FreeTDS NextResultSet. " + text;
    }
    if (rc != 0) connection.CloseConnection();
    return rc;
}

}  // namespace

bool DatabaseOutputUtf8(const ProjectSettings& project) {
    // Any other setting, an empty one included, selects Windows-1252.
    return strcasecmp(project.OutputCharset.c_str(), "UTF-8") == 0;
}

std::wstring BracketName(const std::wstring& name) {
    std::wstring quoted = L"[";
    for (wchar_t c : name) {
        quoted += c;
        // A lone "]" would end the name early: "my]t" becomes [my]]t].
        if (c == L']') quoted += L']';
    }
    return quoted + L"]";
}

// Names are looked up in the order of wanted, so the first absent one is reported. On success
// missing keeps its old content.
int FindFirstMissing(const std::vector<std::wstring>& columns, const std::vector<std::wstring>& wanted,
                     std::wstring& missing) {
    for (const std::wstring& name : wanted) {
        if (FindFieldIndex(columns, name) < 0) {
            missing = name;
            return 0;
        }
    }
    return 1;
}

bool HasNonAscii(const std::wstring& text) {
    for (wchar_t c : text)
        if ((unsigned long)c >= 0x80) return true;
    return false;
}

// Decides whether a key value may stand unquoted in an UPDATE, so it accepts nothing beyond
// leading blanks and one complete number.
bool IsNumberText(const std::wstring& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == L' ') ++i;
    if (i < n && (text[i] == L'+' || text[i] == L'-')) ++i;
    // Digits on both sides of the point count together, so "+.5" and "3." pass while "." and "-"
    // fail.
    size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (text[i] >= L'0' && text[i] <= L'9') {
            ++digits;
        } else if (text[i] == L'.' && !point) {
            point = true;
        } else {
            // A second point also ends the scan here: "1.2.3" stops at index 3 and fails the final
            // length check.
            break;
        }
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == L'E' || text[i] == L'e')) {
        ++i;
        if (i < n && (text[i] == L'+' || text[i] == L'-')) ++i;
        size_t expDigits = 0;
        while (i < n && text[i] >= L'0' && text[i] <= L'9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // Anything left over rejects the text, even a trailing blank: "12 " stops at 2 of 3
    // characters.
    return i == n;
}

// The condition is false for every row, so the server returns the column descriptions and no data.
std::string BuildSelectColumnsStatement(const ProjectSettings& project, bool utf8) {
    return ToStatementCharset(
        L"SELECT * FROM " + BracketName(ProjectTextToWide(project, project.OutputSource)) + L" WHERE 1 = 2", utf8);
}

std::string BuildInsertStatement(const ProjectSettings& project, const std::vector<std::wstring>& names,
                                 const std::vector<std::wstring>& record, bool utf8) {
    std::wstring sql = L"INSERT INTO " + BracketName(ProjectTextToWide(project, project.OutputSource)) + L" (";
    for (size_t i = 0; i < names.size(); ++i) sql += (i ? L", " : L"") + BracketName(names[i]);
    sql += L") VALUES (";
    // One value per name: a short record gives empty values, extra values are not sent.
    for (size_t i = 0; i < names.size(); ++i)
        sql += (i ? L", " : L"") + ValueLiteral(project, i < record.size() ? record[i] : L"", utf8);
    return ToStatementCharset(sql + L")", utf8);
}

// Splits the fields into SET assignments and WHERE conditions, both in field order. A field whose
// name is in the key list goes to WHERE, the others to SET.
int BuildUpdateStatement(const ProjectSettings& project, const std::vector<std::wstring>& names,
                         const std::vector<std::wstring>& record, bool utf8, std::string& statement) {
    std::vector<std::wstring> keys = SplitKeyList(ProjectTextToWide(project, project.OutUpdateByFields));
    std::vector<std::wstring> quotes = SplitKeyList(ProjectTextToWide(project, project.OutputValueQuotes));
    // Pads the quote list to at least the length of the key list, so quotes[key] is in range for
    // each key. Keys "A,B" with the single quote entry ' give both keys that entry.
    if (quotes.empty()) quotes.push_back(L"");
    while (quotes.size() < keys.size()) quotes.push_back(quotes.front());

    std::wstring set, where;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::wstring value = i < record.size() ? record[i] : L"";
        // This is the position in the key list, not in the record. With keys " B , A " and quotes
        // ",'", field b takes the empty entry and may go bare, while field a is quoted.
        int key = FindFieldIndex(keys, names[i]);
        if (key < 0) {
            if (!set.empty()) set += L", ";
            set += BracketName(names[i]) + L" = " + ValueLiteral(project, value, utf8);
            continue;
        }
        // The quote of the key name this field matched; an empty one lets a
        // number go bare, any other value is still a quoted literal.
        std::wstring literal = (quotes[key].empty() && IsNumberText(value)) ? value
                                                                             : ValueLiteral(project, value, utf8);
        if (!where.empty()) where += L" AND ";
        where += L"(" + BracketName(names[i]) + L" = " + literal + L")";
    }
    // UPDATE needs at least one assignment. The caller's statement is left untouched in this case.
    if (set.empty()) return ERR_UPDATE_ONLY_KEYS;
    statement = ToStatementCharset(L"UPDATE " + BracketName(ProjectTextToWide(project, project.OutputSource)) +
                                       L" SET " + set + L" WHERE " + where,
                                   utf8);
    return 0;
}

// Builds the call as the procedure name followed by positional arguments. SQL Server accepts this
// without EXEC because the name opens the batch.
std::string BuildProcedureStatement(const ProjectSettings& project, const std::vector<std::wstring>& names,
                                    const std::vector<std::wstring>& record, bool utf8) {
    std::wstring sql = BracketName(ProjectTextToWide(project, project.OutputSource)) + L" ";
    bool first = true;
    for (const std::string& entry : project.OutputStoredProcParamValues) {
        std::wstring text = ProjectTextToWide(project, entry);
        std::wstring value;
        // An entry opening with a double quote is a constant and loses its first and last
        // characters: "lit'eral" in double quotes passes lit'eral. A lone double quote is too
        // short for this and is looked up as a field name.
        if (text.size() >= 2 && text[0] == L'"') {
            value = text.substr(1, text.size() - 2);
        } else {
            int at = FindFieldIndex(names, text);
            // An unknown field or a short record leaves the value empty, so the argument is still
            // sent as '' and later ones keep their positions.
            if (at >= 0 && (size_t)at < record.size()) value = record[at];
        }
        sql += (first ? L"" : L", ") + ValueLiteral(project, value, utf8);
        first = false;
    }
    return ToStatementCharset(sql, utf8);
}

int OpenDatabaseOutput(const ProjectSettings& project, FreeTdsConnection& connection,
                       std::vector<std::wstring>& columns, std::string& error) {
    columns.clear();
    bool utf8 = DatabaseOutputUtf8(project);
    int rc = Connect(connection, utf8, project.OutputUser, project.OutputPassword, project.OutputServer,
                     project.OutputDatabase, project.OutputServerType, error);
    if (rc != 0) return rc;
    // Only INSERT output needs the table's columns; the other two modes are ready once logged in.
    if (project.OuputStoredProc || project.OutUpdate) return 0;
    rc = QueryFirstResultSet(connection, BuildSelectColumnsStatement(project, utf8), error);
    if (rc != 0) return rc;
    for (const std::string& name : connection.GetFieldNames())
        columns.push_back(utf8 ? Utf8ToWide(name) : AnsiToWide(name));
    // The probe's results must be consumed first, since DB-Library refuses a new command while
    // results are pending.
    std::string ignored;
    connection.RetrieveAndIgnoreResults(ignored);
    return 0;
}

int InsertOutputRecord(FreeTdsConnection& connection, const ProjectSettings& project,
                       const std::vector<std::wstring>& names, const std::vector<std::wstring>& record, bool utf8,
                       std::string& error) {
    return Send(connection, BuildInsertStatement(project, names, record, utf8), error);
}

int UpdateOutputRecord(FreeTdsConnection& connection, const ProjectSettings& project,
                       const std::vector<std::wstring>& names, const std::vector<std::wstring>& record, bool utf8,
                       std::string& error) {
    std::string statement;
    int rc = BuildUpdateStatement(project, names, record, utf8, statement);
    if (rc != 0) {
        // No statement was sent, so text from an earlier failure must not accompany this code.
        error.clear();
        return rc;
    }
    return Send(connection, statement, error);
}

int WriteDatabaseRecord(const ProjectSettings& project, FreeTdsConnection& connection,
                        const std::vector<std::wstring>& names, const std::vector<std::wstring>& record,
                        std::string& error) {
    bool utf8 = DatabaseOutputUtf8(project);
    // The stored procedure wins if both output modes are set.
    if (project.OuputStoredProc)
        return Send(connection, BuildProcedureStatement(project, names, record, utf8), error);
    if (project.OutUpdate) return UpdateOutputRecord(connection, project, names, record, utf8, error);
    return InsertOutputRecord(connection, project, names, record, utf8, error);
}

namespace {

bool InputUtf8(const ProjectSettings& project) {
    return strcasecmp(project.InputCharset.c_str(), "UTF-8") == 0;
}

}  // namespace

int OpenDatabaseInput(const ProjectSettings& project, FreeTdsConnection& connection,
                      std::vector<std::string>& names, std::vector<int>& sizes, std::string& error) {
    bool utf8 = InputUtf8(project);
    int rc = Connect(connection, utf8, project.InputUser, project.InputPassword, project.InputServer,
                     project.InputDatabase, project.InputServerType, error);
    if (rc != 0) return rc;
    // The project's own command is run as written; a table name is bracketed.
    std::wstring command = project.InputCommand.empty()
                               ? L"SELECT * FROM " + BracketName(ProjectTextToWide(project, project.InputSource))
                               : ProjectTextToWide(project, project.InputCommand);
    // On success the result set stays open, and ReadDatabaseRecord fetches from it row by row.
    rc = QueryFirstResultSet(connection, ToStatementCharset(command, utf8), error);
    if (rc != 0) return rc;
    names = connection.GetFieldNames();
    sizes = connection.GetFieldSizes();
    return 0;
}

// Call after OpenDatabaseInput with the same project, as InputCharset decides how the bytes are
// decoded. On failure record and endOfInput keep their former values.
int ReadDatabaseRecord(const ProjectSettings& project, FreeTdsConnection& connection,
                       std::vector<std::wstring>& record, bool& endOfInput, std::string& error) {
    std::vector<std::string> row;
    int rc = connection.ReadNextRow(row, error);
    if (rc != 0) return rc;
    endOfInput = connection.Eof();
    bool utf8 = InputUtf8(project);
    record.resize(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        if (utf8)
            ReadUtf8StringTolerant(record[i], row[i].c_str());
        else
            record[i] = AnsiToWide(row[i]);
    }
    return 0;
}

RunMonitor gRunMonitor;

void RunMonitor::Start(int readTimeoutSeconds, int writeTimeoutSeconds) {
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // watch is joined first. With no thread running, the plain time-outs and bStop can be written
    // without the lock.
    Stop();
    iReadTimeout = readTimeoutSeconds > 0 ? readTimeoutSeconds : 0;
    iWriteTimeout = writeTimeoutSeconds > 0 ? writeTimeoutSeconds : 0;
    bReading = bWriting = bReadTick = bWriteTick = false;
    if (!iReadTimeout && !iWriteTimeout) return;
    bStop = false;
    oThread = std::thread(&RunMonitor::Loop, this);
}

void RunMonitor::Stop() {
    if (!oThread.joinable()) return;
    {
        // Loop holds this mutex except while waiting, so the flag cannot change between its test
        // of bStop and its sleep, and the wake-up is not lost.
        std::lock_guard<std::mutex> lock(oMutex);
        bStop = true;
    }
    oWake.notify_all();
    oThread.join();
}

void RunMonitor::Loop() {
    int readSeconds = 0, writeSeconds = 0;
    auto watch = [](int timeout, std::atomic<bool>& busy, std::atomic<bool>& tick, int& seconds, const char* text) {
        if (!timeout) return;
        // A finished operation leaves a tick, so many short reads between looks never add up to
        // one long one. While idle the tick is not consumed and resets the count at the first busy
        // look instead.
        if (!busy || tick.exchange(false)) {
            seconds = 0;
        } else if (++seconds > timeout) {
            // A hung read or write cannot be interrupted: the process ends,
            // leaving no temporary output file and every target as it was.
            fprintf(stderr, "\n%s timed out. Aborting!!\n", text);
            fflush(stderr);
            ReplacingFile::RemoveAllTemporary();
            // _exit runs no destructors, hence the explicit flush and clean-up before it. A normal
            // exit would destroy gRunMonitor, whose Stop would wait for the mutex this very thread
            // holds.
            _exit(1);
        }
    };
    std::unique_lock<std::mutex> lock(oMutex);
    // Returns false after a second without a stop request, which runs one look, and true as soon
    // as bStop is seen, which ends the thread.
    while (!oWake.wait_for(lock, std::chrono::seconds(1), [this] { return bStop; })) {
        watch(iReadTimeout, bReading, bReadTick, readSeconds, "Reading");
        watch(iWriteTimeout, bWriting, bWriteTick, writeSeconds, "Writing");
    }
}
