#pragma once

// The report specification: where the processed mail file lies and how its
// records are laid out, which fields carry the BSP, state, DPID and amend
// flag, where the reports go and which reports and sorted copies a run writes.
// Stored as a report specification file (ReportSpecFile.cpp); filled by
// prompts in the console (SpecPrompts.cpp).

#include <climits>
#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

inline constexpr int ERR_RAZIVAROZUSPEC_OUTOFMEMORY = 11001;
inline constexpr int ERR_RAZIVAROZUSPEC_MISSING_FILESECTION = 11002;
inline constexpr int ERR_RAZIVAROZUSPEC_FILENAME_TOOLONG = 11003;
inline constexpr int ERR_RAZIVAROZUSPEC_INVALID_DELIMITER = 11004;
inline constexpr int ERR_RAZIVAROZUSPEC_DELIMITER_TOOLONG = 11005;
inline constexpr int ERR_RAZIVAROZUSPEC_INVALID_QUALIFIER = 11006;
inline constexpr int ERR_RAZIVAROZUSPEC_QUALIFIER_TOOLONG = 11007;
inline constexpr int ERR_RAZIVAROZUSPEC_INVALID_NUM_FIELDS = 11008;
inline constexpr int ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG = 11009;
inline constexpr int ERR_RAZIVAROZUSPEC_INVALID_FIELD_SIZE = 11010;
inline constexpr int ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE = 11011;
inline constexpr int ERR_RAZIVAROZUSPEC_MISSING_FIELD_NAME = 11012;
inline constexpr int ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD = 11013;
inline constexpr int ERR_RAZIVAROZUSPEC_MISSING_FLAGFIELD = 11014;
inline constexpr int ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD = 11015;
inline constexpr int ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD = 11016;
inline constexpr int ERR_RAZIVAROZUSPEC_UNKNOWN_STATE = 11017;
inline constexpr int ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN = 11018;
inline constexpr int ERR_RAZIVAROZUSPEC_LINE_TOOLONG = 11019;
inline constexpr int ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT = 11020;
// A letters-per-tray count of 0: trays could not be counted.
inline constexpr int ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY = 11021;
inline constexpr int ERR_READRECORD_NO_FIELDS = 11022;
inline constexpr int ERR_READRECORD_INVALID_RECORD = 11023;
inline constexpr int ERR_RAZIVAROZUSPEC_SPECFILE_OPEN = 11024;
inline constexpr int ERR_RAZIVAROZUSPEC_INVALID_FIELD_NUM = 11025;
inline constexpr int ERR_RAZIVAROZUSPEC_READ = 11026;

// Largest record buffer a specification describes; a field list whose sizes
// add up to more gives no record length (a run then refuses it).
inline constexpr long long kMaxRecordLength = 1 << 28;

// Most characters of a path member (the data file, its expansion, the output
// directory): a whole PATH_MAX path.
inline constexpr size_t kReportPathMax = PATH_MAX - 1;

// Copies text cut to limit characters into a member of limit + 1 bytes.
void SetText(char* member, size_t limit, const char* text);

namespace reportini {
class IniFile;
struct IniEntry;
}  // namespace reportini

class RaziVarozuSpec {
  public:
    struct FieldSpec {
        char Name[51] = {};
        int Size = 0;    // fixed-width: the width; delimited: the most characters kept
        int Offset = 0;  // place in the record buffer that ReadRecord fills
    };

    RaziVarozuSpec();
    ~RaziVarozuSpec() = default;
    RaziVarozuSpec(const RaziVarozuSpec&) = delete;
    RaziVarozuSpec& operator=(const RaziVarozuSpec&) = delete;

    // Every member to its starting value, except RecordLength and ErrorDetail.
    void Clear();
    // Path becomes the text cut to kReportPathMax characters (when not null); in every
    // case ExpandedPath becomes the expansion of Path.
    void SetPath(const char* path);
    int FieldCount() const { return (int)FieldList.size(); }
    // Index of the first field of that name (any case), -1 when none.
    int FindField(const char* name) const;
    // A field by its name, else by its 1-based number; -1 when neither.
    int LookupField(const char* text) const;
    // Checks the data file's first line against the fields, or takes the
    // fields from it when there are none. detail (256 bytes) may be null.
    int GetAndCheckFieldNames(char* detail);
    void CalculateFieldOffsets();
    // Splits one data line (without its line end) into the record buffer of
    // RecordLength bytes, each field NUL-terminated at its Offset.
    int ReadRecord(char* record, const char* line) const;
    int Validate_();
    // Names check, offsets and Validate_; errorText (256 bytes) may be null.
    int Validate(char* errorText);
    // The name of a specification code into buffer (at least 48 bytes); "" for another code.
    static void LookupError(int code, char* buffer);
    // The code's name, "\n" and the detail (the name alone without one) into
    // errorText (256 bytes, may be null), cut to 255 characters.
    static void ErrorText(int code, const char* detail, char* errorText);

    // The specification file.
    int Read(const char* path, char* errorText);
    int Read(std::istream& in, char* errorText, std::ostream* messages);
    int Read_(std::istream& in, std::ostream* messages);
    int ReturnError(int code, const reportini::IniEntry& entry);
    int Write(const char* path) const;

    // Filling the specification by questions on standard error, answers from
    // standard input (the streams given in the second forms).
    int PromptUserSpec();
    int PromptUserSpec(std::istream& in, std::ostream& out);
    void PromptUserFieldName(const char* role, int& index);
    void PromptUserFieldName(const char* role, int& index, std::istream& in, std::ostream& out);

    // File group.
    char ExpandedPath[PATH_MAX];
    char Path[PATH_MAX];
    char Delimiter;  // 0: fixed-width fields
    char Qualifier;  // 0: none
    bool FieldNamesOnFirstLine;
    std::vector<FieldSpec> FieldList;
    int RecordLength;  // sum of Size + 1 over the fields
    int BspField;
    int StateField;
    int DpidField;
    int AmendedField;

    // Output group.
    char OutputDirectory[PATH_MAX];

    struct ManifestGroup {
        bool ManifestReport;
        unsigned int LettersPerTray;
        double WeightOfLetter;  // kilograms per letter; 0 leaves weights out
        int State;              // lodgement state, -1 none
        char CustomerName[51];
        char JobNumber[31];
    } Manifest;

    struct MatchingGroup {
        bool MatchingReport;
        char PafVersion[41];
        char ProcessDate[31];
        char CertifiedDate[31];
        char SoftwareName[51];
        char SoftwareVersion[11];
        char ListProcessor[51];
        char ListName[51];
        char ListOwner[51];
    } Matching;

    struct FileProcessingGroup {
        bool SortByBsp;
        bool SortIntoStates;
        bool SortIntoBdt;
        // Field indexes read, checked and written back with the file; no report uses them.
        std::optional<std::vector<int>> RemoveField;
    } FileProcessing;

    struct LabelPlanGroup {
        bool LabelPlanFile;
        char LabelPlanName[51];
        char CustomerName[51];
        char CustomerPhone[51];
        char JobNumber[51];
        int State;
        char Service[51];
        char MailSize[51];
        char Prefix;  // BSP prefix, 0 none
    } LabelPlan;

    // Detail of the last error met while reading a specification file.
    char ErrorDetail[256];

    // The field index when it lies within the field list, else -1.
    int FieldOrNone(int index) const { return index >= 0 && index < FieldCount() ? index : -1; }

  private:
    int ReadFileSection(reportini::IniFile& ini);
    int ReadOtherSections(reportini::IniFile& ini);
};
