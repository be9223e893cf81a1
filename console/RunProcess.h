#pragma once
// The process chain of a project run: where each grammar input value comes
// from, the grammars' output layouts, and one record's way through the chain
// (the pass-through process first, then one grammar after another).

#include <ctime>
#include <string>
#include <vector>

#include "common/threads/QZMutex.h"
#include "console/ProjectSettings.h"

constexpr int ERR_PROCESS_FIELD_NOT_IN_INPUT = -11;
constexpr int ERR_PROCESS_INSTANCES_DIFFER = -17;
constexpr int ERR_PROCESS_NO_NOPROCESS = -21;
constexpr int ERR_PROCESS_NOPROCESS_FIELDS = -22;
constexpr int ERR_PROCESS_SOAP_COUNT = -23;
constexpr int ERR_PROCESS_SOAP_BATCH = -25;
constexpr int ERR_PROCESS_SOAP_GRAMMAR_INFO = -26;
constexpr int ERR_PROCESS_LAYOUT_COUNT = -30;
constexpr int ERR_PROCESS_OUTPUT_FIELD = -31;
constexpr int ERR_PROCESS_NO_SOA_GRAMMAR = -32;

// Where one grammar input value comes from.
struct FieldSpec {
    int type = 0;  // 0 unresolved, 1 input field, 2 earlier output, 3 automatic number, 4 literal, 5 date
    int number = 0;
    std::string value;
    bool operator==(const FieldSpec&) const = default;
};

struct ProcessLayout {
    std::vector<FieldSpec> fieldSpecs;
    std::vector<std::string> outputNames;
    std::vector<int> outputSizes;
    char outputDelimiter = 0;
    bool nulFixed = false;
    unsigned recordLength = 0;
    bool operator==(const ProcessLayout&) const = default;
};

struct ProcessLayouts {
    std::vector<ProcessLayout> layouts;
    int nzProcessIndex = 0;
    int validFlagColumn = 0;
    bool operator==(const ProcessLayouts&) const = default;
};

// Guards the run's error count, stop reason and statement-of-accuracy counts;
// initialised for runs with worker threads or a statement of accuracy.
extern QZMutex gErrorCountMutex;
// Statement-of-accuracy counts of a run.
extern int gSoaProcessedCount, gSoaValidUniqueCount, gSoaValidBaseCount;

std::string DateFormatToStrftime(const std::string& format);
void ReplaceNewlines(std::wstring& text, size_t start, wchar_t replacement);
int MapInputFields(const ProjectSettings& project, const std::vector<std::string>& inputNames,
                   ProcessLayouts& layouts, std::string& error);
// Opens every grammar of the project through the standardiser library (entry
// 0 stays 0) and reads its output layout; the grammar output comes back in
// the NUL-delimited fixed form.
int OpenProcessGrammars(const ProjectSettings& project, std::vector<int>& handles, ProcessLayouts& layouts,
                        std::string& error);
void CloseProcessGrammars(std::vector<int>& handles);
int CheckProcessOutputs(ProjectSettings& project, ProcessLayouts& layouts, int soaMode, bool& hasDeliveryPoint,
                        std::string& error);
int BuildPassThroughFields(const ProjectSettings& project, const ProcessLayouts& layouts,
                           const std::vector<std::wstring>& input, std::vector<std::wstring>& output,
                           int recordNumber, std::string& error);
std::wstring BuildProcessInput(const ProjectSettings& project, const ProcessSpec& process,
                               const std::vector<FieldSpec>& specs, const std::vector<std::wstring>& input,
                               const std::vector<std::wstring>& output, size_t filled, int recordNumber);
// BuildProcessInput's line appended to line.
void AppendProcessInput(const ProjectSettings& project, const ProcessSpec& process,
                        const std::vector<FieldSpec>& specs, const std::vector<std::wstring>& input,
                        const std::vector<std::wstring>& output, size_t filled, int recordNumber, std::wstring& line);
void SplitNulDelimitedFixed(const wchar_t* buffer, size_t bufferSize, const std::vector<int>& sizes,
                            std::vector<std::wstring>& fields);
// One record through every process. A grammar that fails leaves its fields
// empty; the record goes on, and the result is the first such code with the
// library's message in error.
int StandardiseRecord(const ProjectSettings& project, const ProcessLayouts& layouts, const std::vector<int>& handles,
                      const std::vector<std::wstring>& input, std::vector<std::wstring>& output, int recordNumber,
                      std::string& error);
struct tm CurrentLocalTime();

// The output layout of every grammar, from the project's SOAP server.
int GetSoapProcessLayouts(const ProjectSettings& project, ProcessLayouts& layouts, std::string& error);
// count records through every process on a SOAP server (url, or the
// project's when empty), one BatchStan request a process. Without commError
// an unreachable server is tried again for 300 s; with it, the flag is set
// and the call returns at once.
int StandardiseGroupViaSoap(const ProjectSettings& project, const ProcessLayouts& layouts,
                            const std::vector<std::vector<std::wstring>>& inputs,
                            std::vector<std::vector<std::wstring>>& outputs, int first, size_t count,
                            std::string& error, const std::string& url, bool* commError);
