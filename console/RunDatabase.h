#pragma once
// Database output of a project run: the output connection is opened and the
// table's columns learnt, then every output record becomes one SQL statement
// (an INSERT, an UPDATE keyed by chosen fields, or a stored-procedure call)
// sent as text. Names always go in brackets with "]" doubled and values are
// always quoted literals ('...' or N'...'; a numeric key value may go bare),
// so no record value or project name can change what a statement does.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/ProjectSettings.h"
#include "freetds/dblib/FreeTdsConnection.h"

constexpr int ERR_UPDATE_ONLY_KEYS = -29;  // an UPDATE whose every field is a key field

// True when the project's OutputCharset is "UTF-8" (without regard to case).
bool DatabaseOutputUtf8(const ProjectSettings& project);

// Opens the output connection. For plain INSERT output the table's column
// names come back in columns; for UPDATE and stored-procedure output they stay
// empty. 0, or the connection's code with error prefixed by the step.
int OpenDatabaseOutput(const ProjectSettings& project, FreeTdsConnection& connection,
                       std::vector<std::wstring>& columns, std::string& error);

// Sends one output record (values parallel to names): 0, -29, or the
// connection's code and text.
int WriteDatabaseRecord(const ProjectSettings& project, FreeTdsConnection& connection,
                        const std::vector<std::wstring>& names, const std::vector<std::wstring>& record,
                        std::string& error);
int InsertOutputRecord(FreeTdsConnection& connection, const ProjectSettings& project,
                       const std::vector<std::wstring>& names, const std::vector<std::wstring>& record, bool utf8,
                       std::string& error);
int UpdateOutputRecord(FreeTdsConnection& connection, const ProjectSettings& project,
                       const std::vector<std::wstring>& names, const std::vector<std::wstring>& record, bool utf8,
                       std::string& error);

// Database input: runs InputCommand, or reads the table InputSource whole;
// the names and sizes come from the result set. 0, or the connection's code
// with error prefixed by the step.
int OpenDatabaseInput(const ProjectSettings& project, FreeTdsConnection& connection,
                      std::vector<std::string>& names, std::vector<int>& sizes, std::string& error);
// One row as wide values (UTF-8 when InputCharset is, else Windows-1252; NULL
// is empty), or endOfInput after the last.
int ReadDatabaseRecord(const ProjectSettings& project, FreeTdsConnection& connection,
                       std::vector<std::wstring>& record, bool& endOfInput, std::string& error);

// The statements, in the character set they are sent in (UTF-8, or
// Windows-1252 with "?" for what it lacks).
std::string BuildSelectColumnsStatement(const ProjectSettings& project, bool utf8);
std::string BuildInsertStatement(const ProjectSettings& project, const std::vector<std::wstring>& names,
                                 const std::vector<std::wstring>& record, bool utf8);
// 0 with the statement, or -29 when every field is a key field.
int BuildUpdateStatement(const ProjectSettings& project, const std::vector<std::wstring>& names,
                         const std::vector<std::wstring>& record, bool utf8, std::string& statement);
std::string BuildProcedureStatement(const ProjectSettings& project, const std::vector<std::wstring>& names,
                                    const std::vector<std::wstring>& record, bool utf8);

// A name in brackets with every "]" doubled.
std::wstring BracketName(const std::wstring& name);
// 1 when every wanted name is among the columns; else 0 with the first missing one.
int FindFirstMissing(const std::vector<std::wstring>& columns, const std::vector<std::wstring>& wanted,
                     std::wstring& missing);
bool HasNonAscii(const std::wstring& text);
// Optional leading blanks, then a decimal number: optional sign, digits with at
// most one decimal point, an optional exponent (E or e, optional sign, digits).
bool IsNumberText(const std::wstring& text);

// Watches the database reads and writes of a run: once a second it checks
// that a read (or write) in progress has finished since the last look, and
// ends the process with status 1 when one has lasted past its time-out
// ("Reading timed out. Aborting!!"). A time-out of 0 is not watched; with
// neither set no thread starts.
class RunMonitor {
  public:
    ~RunMonitor() { Stop(); }
    void Start(int readTimeoutSeconds, int writeTimeoutSeconds);
    void Stop();
    void Reading(bool busy) { Mark(busy, bReading, bReadTick); }
    void Writing(bool busy) { Mark(busy, bWriting, bWriteTick); }

  private:
    static void Mark(bool busy, std::atomic<bool>& flag, std::atomic<bool>& tick) {
        flag = busy;
        if (!busy) tick = true;
    }
    void Loop();
    std::atomic<bool> bReading{false}, bWriting{false}, bReadTick{false}, bWriteTick{false};
    int iReadTimeout = 0, iWriteTimeout = 0;
    bool bStop = false;
    std::mutex oMutex;
    std::condition_variable oWake;
    std::thread oThread;
};

// The monitor of the current run.
extern RunMonitor gRunMonitor;
