#pragma once

// The G-NAF import: the tables of every state directory of a G-NAF release
// are joined by their PIDs into pipe-delimited all-in-one files in the
// working directory ("GnafAllInOne.txt", "LocalityAliasInOne.txt",
// "LocalityGeocodeInOne.txt", "StreetGeocodeInOne.txt", "BordersInOne.txt"),
// the code tables into "CodesInOne.txt", and the generic specification
// "GnafAllInOne.ini" that describes them is handed to the generic build.
//
// Table lines are read whole. A line that does not split, holds fewer fields
// than its table names or has no PID is written to "Errors.txt" ("Line N of
// file F in directory D badly formatted") and fails the import before the
// generic build; a PID that names no line of the joined table leaves that
// table's fields empty and is counted in "Errors.txt"; a repeated address PID
// is logged and its later line left out.

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "builder/generic/GnafSpec.h"

class PidTable;

// Codes of the import.
inline constexpr int ERR_GNAF_NO_SPEC_PATH = -23;
inline constexpr int ERR_GNAF_NO_SPEC = -24;
inline constexpr int ERR_GNAF_NO_SUBDIRECTORIES = -25;
inline constexpr int ERR_GNAF_NO_STATE_DIRECTORY = -28;
inline constexpr int ERR_GNAF_CANCELLED = -31;
inline constexpr int ERR_GNAF_TABLE_MISSING = -32;
inline constexpr int ERR_GNAF_DECLINED = -33;
inline constexpr int ERR_GNAF_BAD_LINES = -38;  // lines refused: see "Errors.txt"

// Where the import of one state writes. Straight (the default): the working
// directory's files, the log and standard error, as it goes. Staged (states
// imported side by side): every file the state appends to gets a part file of
// its own and the messages are kept, until Finish copies them out; the driver
// finishes the states in their order, so that every file and the log read as
// if the states had been imported one after another.
class GnafStateOutput {
  public:
    GnafStateOutput() = default;
    // Staged, as part number part; lines, when given, counts the lines joined.
    GnafStateOutput(int part, std::atomic<long long>* lines);
    ~GnafStateOutput();  // removes the part files left
    GnafStateOutput(const GnafStateOutput&) = delete;
    GnafStateOutput& operator=(const GnafStateOutput&) = delete;

    bool Staged() const { return iPart >= 0; }
    // The file to append the lines of the named file to (an empty part file
    // the first time a staged output names it).
    std::string PathOf(const char* name);
    void Print(const std::string& text);        // on standard error
    void Log(const std::string& message);       // WriteLog
    void ErrorLog(const std::string& message);  // WriteErrorLog
    // The last value of a progress display with the heading (staged: shown by Finish).
    void Progress(const std::string& heading, long value);
    void CountLines(long long lines);
    // Staged: appends each part file to its file (removing it) and shows the
    // messages in their order. 0, or 517 when a file cannot be written.
    int Finish();

  private:
    enum Kind { kPrint, kLog, kErrorLog, kProgress };
    struct Message {
        Kind What;
        std::string Text;
        long Value;
    };
    int iPart = -1;
    std::atomic<long long>* pLines = nullptr;
    std::vector<std::string> vNames;  // the files with a part file
    std::vector<Message> vMessages;
};

// The per-state tables a join reads, opened in one state directory.
struct GnafStateTables {
    std::string Directory;  // ends in "/"
    PidTable* Localities = nullptr;
    PidTable* Streets = nullptr;
    PidTable* Geocodes = nullptr;
    long long BadLines = 0;  // lines refused by the joins
    GnafStateOutput* Output = nullptr;  // null: straight
};

// Indexes the tables of one state directory and runs the five joins.
int ImportGnafState(const GnafSpec& spec, const std::string& directory, GnafStateOutput& output,
                    long long& badLines);
// Imports the states (name, directory with its "/") on up to workers threads
// side by side, the files written as by one import after another; the
// refused lines counted in badLines. 0 or the code of the first state (in
// their order) that failed.
int ImportGnafStates(const GnafSpec& spec, const std::vector<std::pair<std::string, std::string>>& states,
                     const std::string& parent, int workers, long long& badLines);
// The states imported side by side: half the processors this process may
// use, at least one.
int GnafImportWorkers();

// The joins of one state, each appending to its output file.
int ExportGnafAddresses(const GnafSpec& spec, GnafStateTables& tables);
int ExportGnafLocalityAliases(const GnafSpec& spec, GnafStateTables& tables);
int ExportGnafLocalityGeocodes(const GnafSpec& spec, GnafStateTables& tables);
int ExportGnafStreetGeocodes(const GnafSpec& spec, GnafStateTables& tables);
int ExportGnafBorders(const GnafSpec& spec, GnafStateTables& tables);

// "CodesInOne.txt" from the code tables of every state directory below the
// parent directory.
int CreateGnafCodesFile(const GnafSpec& spec, const std::string& parent);
using CodeMap = std::map<std::string, std::string>;
void ApplyCodeTranslations(const TranslationMap& translation, CodeMap& codes);
// The text of "GnafAllInOne.ini", and the file.
std::string GnafAllInOneSpecText(const GnafSpec& spec, bool withArfId);
int WriteGnafAllInOneSpec(const GnafSpec& spec, bool withArfId);

void AddTrailingSlash(std::string& path);
// 0 when the file does not exist or was deleted; -31 when the operator
// declines; else the code of deleting it.
int DeletePreviousFile(const char* path, bool askFirst);
// Reads the specification and settles the parent directory of the state
// directories (with its trailing "/", or empty for the working directory).
int LoadGnafSpec(GnafSpec& spec, const char* specPath, bool interactive, std::string& parent);
// The whole import and then the generic build: 0 or a code.
int FormatGnaf(bool interactive, const char* specPath, const char* parent);
int FormatGnafMenu(const char* rawDirectory);
