#pragma once
// A tormic project: one batch job as read from its project file (".ist", INI
// text in a sectioned or a flat layout) and, when the file names no processes,
// from the keyword file beside it (".sta"). Every step of a project run reads
// the ProjectSettings; the after-run steps change projectIni and write it back,
// so keys the reader does not know survive a run.

#include <string>
#include <vector>

#include "builder/frame/IniFile.h"
#include "common/files/QZPath.h"
#include "console/SoapSettings.h"

// Failures of reading a project (the INI reader's 1993-1999 pass through).
constexpr int ERR_PROJECT_DEFAULT_SOAP = -33;  // SoapServerUseDefault without a configured server
constexpr int ERR_PROJECT_CONDITION = -40;     // a malformed output file condition
constexpr int ERR_PROJECT_KEYWORD_OPEN = -8;   // the keyword file cannot be opened

// Text encodings of batch input and output files.
enum ProjectEncoding : int {
    ProjectEncoding_Ansi = 0,
    ProjectEncoding_Utf8 = 1,
    ProjectEncoding_Utf8Bom = 2,
    ProjectEncoding_Ucs2Le = 3,
    ProjectEncoding_Ucs2Be = 4,
};

// What goes into a grammar's input line: a reference (input column, quoted
// literal, automatic number, date or an earlier process's output) and a size.
struct ProcessInputField {
    std::string name;
    int size = 0;  // 0: none
};

// A grammar output that goes on into the output record.
struct ProcessOutputField {
    std::string name;          // output column name
    int index = -1;            // position among the grammar's output fields; -1 not yet resolved
    int size = 0;              // column width
    std::string originalName;  // name of the grammar output field
};

// One process: process 0 passes its input fields through; every further one
// runs its grammar.
struct ProcessSpec {
    std::string name;  // grammar file; "" for a process without grammar
    std::vector<ProcessInputField> inputFields;
    std::vector<ProcessOutputField> outputFields;
    char inputDelimiter = 0;      // put between the input fields; 0 none
    bool pad = false;             // pad each input field with blanks to its size
    char replaceNewlineWith = 0;  // replaces line breaks inside input values; 0 none
};

// One column of an output file.
struct OutputFieldSpec {
    int kind = 0;  // 0 process output fields, 1 automatic number, 2 unique id, 3 literal
    std::string name;
    std::vector<std::string> sources;
    std::vector<int> sourceIndexes;
    int autoNumStart = 0;
    std::wstring literal;
};

// One "OutputFile<n>" section.
struct OutputFileSpec {
    std::string name;  // path as written (resolved like OutputTextFile)
    std::vector<OutputFieldSpec> fields;
    std::string conditionField;  // "" no condition
    int conditionFieldIndex = -1;
    std::wstring conditionValue;
    int conditionOperator = 0;  // 0 "=", 1 "<>"
    unsigned recordsPerInput = 0;
};

// One "ReportSpec<n>" section.
struct CustomReportSpec {
    std::string name;
    std::string fieldNames;
    std::string fieldOrder;
    std::string exportFile;
};

// The project. The SOAP members (SoapServerUrl ... SoapBatchSize) come from
// ProjectSoapSettings, which the configuration reads fill.
struct ProjectSettings : ProjectSoapSettings {
    QZ_Path projectPath;
    IniFile projectIni;
    bool processesFromProject = false;
    bool projectUtf8 = false;

    std::string InputProvider, InputProvString, InputServer, InputDatabase, InputUser, InputPassword, InputSource,
        InputCommand;
    int InputOptions = 0, InputCacheSize = 0, InputCommandTimeout = 0;
    std::string InputNameQuotes, InputServerType, InputCharset;
    std::string InputTextFile;
    bool InputTextFileRelative = false;
    int InputDelimiter = 0, InputQualifier = 0;
    std::vector<std::string> InputFields;
    std::vector<int> InputSizes;
    bool InputNamesFirst = false;
    int InputEncoding = 0;
    bool OutputToInput = false;

    std::string OutputProvider, OutputProvString, OutputServer, OutputDatabase, OutputUser, OutputPassword,
        OutputSource;
    int OutputOptions = 0, OutputCommandTimeout = 0;
    bool OutUpdate = false;
    std::string OutUpdateByFields, OutputNameQuotes, OutputValueQuotes, OutputServerType, OutputCharset;
    bool OutputPrependN = false, OuputStoredProc = false;
    std::vector<std::string> OutputStoredProcParamNames;
    std::vector<int> OutputStoredProcParamTypes, OutputStoredProcParamSizes;
    std::vector<std::string> OutputStoredProcParamValues;
    std::string OutputTextFile;
    bool OutputTextFileRelative = false;
    int OutputTextDelimiter = 0, OutputTextQualifier = 0;
    bool OutputNamesFirst = false, OutputAppend = false;
    int OutputEncoding = 0;

    std::vector<OutputFileSpec> outputFiles;
    std::vector<ProcessSpec> processes;

    bool ReportAuManifest = false;
    int ReportAuLettersPerTray = 0;
    double ReportAuWeightOfLetter = 0;
    std::string ReportAuState, ReportAuCustomerName, ReportAuJobNumber;
    bool ReportAuSummary = false;
    std::string ReportAuListProcessor, ReportAuListName, ReportAuListOwner;
    bool ReportAuSortByBsp = false, ReportAuSortIntoBdt = false, ReportAuSortIntoStates = false,
         ReportAuAutoCreate = false;
    std::string ReportAuPafVersion, ReportAuProcessDate, ReportAuCertifiedDate, ReportAuSoftwareVersion;
    std::string MervishCustomerName, MervishCustomerNZP, MervishOutputPath;
    std::vector<std::string> MervishCustomerAddress;
    std::vector<CustomReportSpec> customReports;
    std::vector<std::string> SortByFields, SortByOptions;
    bool SortNullsLast = false, SortAuto = false;
    int ViewFileNumber = 0;

    // Set by the project run from the command line.
    int threadCount = 0, soaMode = 0, progressInterval = 0;
    std::vector<std::string> serverUrls;  // servers of a distributed run
    std::vector<int> serverConnections;   // connections per server, parallel to serverUrls
};

// Reads the project file at path (".ist" appended when it has no extension)
// into a new project: 0, or the code of the failure with its text written to
// standard error. The caller discards the project after a failure.
int ReadProjectFile(ProjectSettings& project, const std::string& path);

// Reads the processes of a keyword file into a project that has none: 0, or
// -8 (with its message) when the file cannot be opened.
int ReadKeywordFile(const std::string& path, ProjectSettings& project);

// Parses the text of an output file's "Condition" key into the spec: 0, or
// -40 with the reason on standard error. An empty text is no condition.
int ParseOutputCondition(const ProjectSettings& project, const std::string& text, OutputFileSpec& spec);

// The connection settings of the project's server, or of url when not empty;
// a URL without a scheme is a plain-HTTP one.
SoapServerSettings ProjectSoapServer(const ProjectSettings& project, const std::string& url);

// Paths of the project's files: backslashes become "/", and a path declared
// relative gets the project file's directory in front.
std::string InputTextFilePath(const ProjectSettings& project);
std::string OutputFilePath(const ProjectSettings& project, const std::string& path);
std::string OutputTextFilePath(const ProjectSettings& project);

// A text of the project as wide text: UTF-8 when the project is and the text
// is valid UTF-8, else Windows-1252.
std::wstring ProjectTextToWide(const ProjectSettings& project, const std::string& text);

// Position of the first process output field named exactly name, counting
// through all processes (process 0 first) from 0; -1 when none.
int OutputFieldIndex(const ProjectSettings& project, const std::string& name);
unsigned OutputFieldCount(const ProjectSettings& project);
// Column name of the first output field (past process 0) whose grammar field
// is originalName, without regard to case; "" when none.
std::string FindOutputColumn(const ProjectSettings& project, const std::string& originalName);

// A decimal number at the start of the text (blanks before it skipped), held
// to the range of int; def when there is none.
int ProjectDecimalInt(const std::string& text, int def);
