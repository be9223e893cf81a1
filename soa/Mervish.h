#pragma once
// mervish: issues a New Zealand statement of accuracy for a file validated
// elsewhere. It counts the records whose validity-flag field holds VALID_U,
// VALID_B or INVALID (delimited with an optional quote and line of names, or
// fixed-width) and hands the counts to the statement-of-accuracy module.
// A line is read whole however long it is: one line is one record.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

struct ScanOptions {
    std::string file;
    char delimiter = 0;  // 0: fixed-width
    char quote = 0;      // 0: none
    bool namesFirst = false;
    int fieldIndex = 0;  // delimited: 1-based field; fixed-width: 1-based offset; 0: not given
    std::string fieldName;
    bool prompt = false;
    bool help = false;
    bool showOptions = false;
};

struct ScanCounts {
    int processed = 0;
    int validUnique = 0;
    int validBase = 0;
    int invalid = 0;
};

// False on a wrong option or a second file name.
bool ParseScanOptions(int argc, char** argv, ScanOptions& options);
// The dialogue on standard error and standard input: 0, -2 (cancelled or a
// refused delimiter or quote) or -3 (an invalid answer).
int AskScanOptions(ScanOptions& options);
// Counts the flags of the file: 0, or -1 with the reason on standard error.
int ScanValidFlags(const ScanOptions& options, int& processed, int& validUnique, int& validBase);
int ScanValidFlags(const ScanOptions& options, ScanCounts& counts);
// The fields of a delimited line; empty with delimiter 0. A quoted field may
// hold the delimiter and doubled quotes; a quote left open ends the split.
std::vector<std::string> SplitScanLine(const std::string& line, char delimiter, char quote);

// The same split into views of the line (or of arena, for fields whose
// doubled quotes were undone), stopping after maxFields fields. The views stay
// valid while line and arena live and arena is not changed.
void SplitScanFields(std::string_view line, char delimiter, char quote, std::vector<std::string_view>& fields,
                     std::string& arena, size_t maxFields = static_cast<size_t>(-1));

// The field at index (from 0) of a delimited line, as SplitScanLine would
// give it; false when the line has no such field. fields and arena are scratch.
bool ScanField(std::string_view line, char delimiter, char quote, size_t index,
               std::vector<std::string_view>& fields, std::string& arena, std::string_view& field);

// Reads a file line by line in large blocks; each line whole, without its LF
// and one CR before it; a last line without LF counts.
class ScanLineReader {
  public:
    ScanLineReader() = default;
    ~ScanLineReader();
    ScanLineReader(const ScanLineReader&) = delete;
    ScanLineReader& operator=(const ScanLineReader&) = delete;
    // False with errno set when the file cannot be opened.
    bool Open(const std::string& path);
    // False at the end of the file or on a read error (Failed tells).
    bool Next(std::string_view& line) {
        // The usual case, a whole line in the buffer, without a call.
        const char* base = vBuffer.data();
        const void* lf = nEnd > nBegin ? memchr(base + nBegin, '\n', nEnd - nBegin) : nullptr;
        if (!lf) return Refill(line);
        size_t end = static_cast<size_t>(static_cast<const char*>(lf) - base);
        size_t n = end - nBegin;
        if (n > 0 && base[end - 1] == '\r') --n;
        line = std::string_view(base + nBegin, n);
        nBegin = end + 1;
        return true;
    }
    bool Failed() const { return bFailed; }

  private:
    bool Refill(std::string_view& line);

    int iFd = -1;
    std::vector<char> vBuffer;
    size_t nBegin = 0, nEnd = 0;
    bool bEof = false, bFailed = false;
};

void PrintMervishUsage();
// The whole program: main's result (0, -1, -2, -3, -4 or -6).
int MervishMain(int argc, char** argv);
