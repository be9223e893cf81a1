// Text input of a project run.

#include "console/RunInput.h"

#include <cerrno>
#include <cstring>
#include <cwctype>

#include "common/files/TextFileReader.h"
#include "common/text/CharSets.h"
#include "common/text/DelimitedSplit.h"
#include "console/FieldSplit.h"
#include "console/RunDatabase.h"

// Gives one field per width, however short the line is. Trailing blanks are cut and leading ones
// kept: "ab   cd" with widths 5, 4 and 3 gives "ab", "cd" and "".
void SplitFixedWidthWide(const std::wstring& line, const std::vector<int>& widths,
                         std::vector<std::wstring>& fields) {
    fields.assign(widths.size(), std::wstring());
    size_t pos = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // A width below 1 leaves its field empty and uses up no characters, so the later columns
        // do not shift.
        if (widths[i] < 1 || pos >= line.size()) continue;
        std::wstring value = line.substr(pos, static_cast<size_t>(widths[i]));
        pos += value.size();
        size_t end = value.find_last_not_of(L' ');
        value.erase(end == std::wstring::npos ? 0 : end + 1);
        fields[i] = value;
    }
}

std::wstring LowerWide(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

namespace {

// One record of the line type Str: a line, and while a qualified field is
// left open, the next lines joined with LF (up to the longest line).
// readLine(line, eof, truncated) reads a line; split(text, fields, open)
// splits delimited text and gives whether it split whole.
template <class Str, class Fields, class ReadLine, class Split, class SplitFixed>
int ReadRecordLines(const ProjectSettings& project, Fields& fields, bool& endOfInput, std::string& error,
                    ReadLine readLine, Split split, SplitFixed splitFixed) {
    // The line buffer of the calling thread, kept for its next record.
    thread_local Str line;
    bool truncated = false;
    readLine(line, endOfInput, truncated);
    // Returns 0 with the fields untouched, so callers must look at endOfInput before they use a
    // record.
    if (endOfInput) return 0;
    if (truncated) {
        error = "Input line longer than " + std::to_string(kMaxInputLine) + " bytes";
        return ERR_INPUT_LINE_TOO_LONG;
    }
    // No delimiter means fixed columns, where a record is always a single line.
    if (!project.InputDelimiter) {
        splitFixed(line, fields);
        return 0;
    }
    // Separates the two ways a split can fail: with open set the record may go on in the next
    // line, without it the line is malformed.
    bool open = false;
    bool whole = split(line, fields, open);
    while (!whole && open) {
        // Keeps a qualifier that is never closed from pulling the rest of the file into one
        // record.
        if (line.size() > static_cast<size_t>(kMaxInputLine - 1)) {
            error = "Qualified field longer than " + std::to_string(kMaxInputLine) + " characters";
            return ERR_INPUT_MALFORMED_LINE;
        }
        Str next;
        // Kept apart from endOfInput, which stays false, so the caller sees an error here and not
        // a normal end of the input.
        bool eof = false;
        readLine(next, eof, truncated);
        if (eof) {
            error = "Input file ends inside a qualified field";
            return ERR_INPUT_MALFORMED_LINE;
        }
        if (truncated) {
            error = "Input line longer than " + std::to_string(kMaxInputLine) + " bytes";
            return ERR_INPUT_LINE_TOO_LONG;
        }
        // The line reader took the line end off, so a break inside a field comes out as a single
        // LF even where the file has CR LF.
        line += '\n';
        line += next;
        whole = split(line, fields, open);
    }
    if (!whole) {
        error = "Malformed delimited line";
        return ERR_INPUT_MALFORMED_LINE;
    }
    return 0;
}

// ANSI input: the line's fields widened from Windows-1252.
int ReadAnsiRecord(const ProjectSettings& project, FILE* file, std::vector<std::wstring>& record, bool& endOfInput,
                   std::string& error) {
    // Has to come before the casts below, which would cut the value to one byte: 300 would turn
    // into 44, a comma, and split the lines in the wrong places.
    if (project.InputDelimiter > 255 || project.InputQualifier > 255) {
        error = "Unicode delimiter incompatible with non-Unicode file";
        return ERR_INPUT_UNICODE_DELIMITER;
    }
    const char delimiter = static_cast<char>(project.InputDelimiter);
    const char qualifier = static_cast<char>(project.InputQualifier);
    thread_local std::vector<std::string> fields;
    int code = ReadRecordLines<std::string>(
        project, fields, endOfInput, error,
        [&](std::string& line, bool& eof, bool& truncated) { ReadInputLine(file, ' ', line, eof, truncated); },
        [&](const std::string& line, std::vector<std::string>& out, bool& open) {
            return SplitDelimited(line.c_str(), delimiter, qualifier, out, open) == 1;
        },
        [&](const std::string& line, std::vector<std::string>& out) {
            SplitFixedWidth(line.c_str(), project.InputSizes, out);
        });
    // On an error or at the end the caller's record keeps its earlier contents.
    if (code || endOfInput) return code;
    // Widened into the record's own strings, which keep their room for the
    // next record read into them.
    record.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        std::wstring& value = record[i];
        value.resize(fields[i].size());
        for (size_t k = 0; k < fields[i].size(); ++k)
            value[k] = CharAnsiToWide(static_cast<unsigned char>(fields[i][k]));
    }
    return 0;
}

// Splits straight into the caller's record with no fields in between, so after an error the record
// may hold part of a line.
int ReadWideRecord(const ProjectSettings& project, FILE* file, std::vector<std::wstring>& record, bool& endOfInput,
                   std::string& error) {
    const wchar_t delimiter = static_cast<wchar_t>(project.InputDelimiter);
    const wchar_t qualifier = static_cast<wchar_t>(project.InputQualifier);
    return ReadRecordLines<std::wstring>(
        project, record, endOfInput, error,
        [&](std::wstring& line, bool& eof, bool& truncated) {
            ReadInputLineW(file, project.InputEncoding, line, eof, truncated);
        },
        [&](const std::wstring& line, std::vector<std::wstring>& out, bool& open) {
            return SplitDelimitedW(line.c_str(), delimiter, qualifier, out, open) == 1;
        },
        [&](const std::wstring& line, std::vector<std::wstring>& out) {
            SplitFixedWidthWide(line, project.InputSizes, out);
        });
}

}  // namespace

// Picks the codes that concern a single record. A delimiter that does not fit the encoding is not
// among them, since it would fail again on each further record.
bool InputRecordError(int code) {
    return code == ERR_INPUT_LINE_TOO_LONG || code == ERR_INPUT_MALFORMED_LINE;
}

// Reads up to LF and drops the LF and a CR before it. endOfFile is set only if not a single byte
// was left, so "a", LF, "b" gives two lines and reports the end on the third call.
void ReadInputLine(FILE* file, char nulReplacement, std::string& line, bool& endOfFile, bool& truncated) {
    line.clear();
    endOfFile = false;
    truncated = false;
    int read = 0;
    for (;;) {
        // Takes no lock on the stream, so one thread at a time may read the file.
        int c = getc_unlocked(file);
        if (c == EOF) {
            if (read == 0) endOfFile = true;
            return;
        }
        ++read;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return;
        }
        // The LF was handled above, so a line of exactly kMaxInputLine bytes plus its LF still
        // passes. Reading on to the LF lets the next call start at the next line.
        if (read > kMaxInputLine) {
            // Drop the rest of the line up to its LF.
            truncated = true;
            while (c != EOF && c != '\n') c = getc_unlocked(file);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return;
        }
        // The splitters get the line as a C string, which a NUL byte would cut short.
        line += c == 0 ? nulReplacement : static_cast<char>(c);
    }
}

// truncated can only become true for UTF-8, where the limit counts bytes before decoding; the
// UTF-16 readers are not passed it. An encoding not named here reports the end of the file at
// once.
void ReadInputLineW(FILE* file, int encoding, std::wstring& line, bool& endOfFile, bool& truncated) {
    line.clear();
    endOfFile = false;
    truncated = false;
    if (encoding == ProjectEncoding_Utf8 || encoding == ProjectEncoding_Utf8Bom) {
        std::string bytes;
        ReadInputLine(file, ' ', bytes, endOfFile, truncated);
        if (!endOfFile) ReadUtf8StringTolerant(line, bytes.c_str());
    } else if (encoding == ProjectEncoding_Ucs2Le) {
        ReadLineUtf16LE(line, endOfFile, file);
    } else if (encoding == ProjectEncoding_Ucs2Be) {
        ReadLineUtf16BE(line, endOfFile, file);
    } else {
        endOfFile = true;
    }
}

// Must be called with the file at its start. Both UTF-8 settings take a file with or without the
// mark, as a missing one just leads back to the start.
void SkipByteOrderMark(int encoding, FILE* file) {
    static const unsigned char kUtf8[] = {0xEF, 0xBB, 0xBF}, kLe[] = {0xFF, 0xFE}, kBe[] = {0xFE, 0xFF};
    const unsigned char* mark = nullptr;
    size_t n = 0;
    if (encoding == ProjectEncoding_Utf8 || encoding == ProjectEncoding_Utf8Bom) mark = kUtf8, n = 3;
    if (encoding == ProjectEncoding_Ucs2Le) mark = kLe, n = 2;
    if (encoding == ProjectEncoding_Ucs2Be) mark = kBe, n = 2;
    if (!mark) return;
    unsigned char head[3] = {};
    if (fread(head, 1, n, file) == n && memcmp(head, mark, n) == 0) return;
    // Also clears the end-of-file state that a file shorter than the mark has set, so its bytes
    // can still be read.
    rewind(file);
}

// Settings are looked at in a fixed order: a provider is refused, a server takes precedence over a
// text file, and the file comes last. If the names line is wrong, the opened file stays in input
// for CloseBatchInput to close.
int OpenBatchInput(const ProjectSettings& project, BatchInput& input, std::vector<std::string>& names,
                   std::vector<int>& sizes, std::string& error) {
    // Start as the project's lists; the database branch passes both on to be worked out with the
    // connection.
    names = project.InputFields;
    sizes = project.InputSizes;
    if (!project.InputProvider.empty()) {
        error = "OLE DB not supported";
        return ERR_INPUT_NOT_SUPPORTED;
    }
    if (!project.InputServer.empty()) {
        input.database = std::make_unique<FreeTdsConnection>();
        return OpenDatabaseInput(project, *input.database, names, sizes, error);
    }
    if (project.InputTextFile.empty()) {
        error = "Input file or connection not specified";
        return ERR_INPUT_NOT_SPECIFIED;
    }
    if (project.InputSizes.empty() || project.InputFields.empty()) {
        error = "Input field names or sizes not provided";
        return ERR_INPUT_NAMES_SIZES;
    }
    if (project.InputSizes.size() != project.InputFields.size()) {
        error = "Number of input field names (" + std::to_string(project.InputFields.size()) +
                ") doesn't match number of sizes (" + std::to_string(project.InputSizes.size()) + ")";
        return ERR_INPUT_NAMES_SIZES;
    }
    const std::string path = InputTextFilePath(project);
    input.file = fopen(path.c_str(), "rb");
    if (!input.file) {
        fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
        error = "Cannot open input file: " + path;
        return ERR_INPUT_OPEN;
    }
    // Must come before the names line is read, or the mark would become part of the first name.
    SkipByteOrderMark(project.InputEncoding, input.file);
    if (project.InputNamesFirst) {
        std::vector<std::wstring> first;
        bool end = false;
        // Reading the names as an ordinary record also moves past them, so the next call gives the
        // first data record.
        int code = ReadInputRecord(project, input, first, end, error);
        if (code) return code;
        // An empty file is then reported as having 0 fields.
        if (end) first.clear();
        if (first.size() != project.InputFields.size()) {
            error = "Input file has " + std::to_string(first.size()) + " fields but expecting " +
                    std::to_string(project.InputFields.size());
            return ERR_INPUT_NAMES_LINE;
        }
        for (size_t i = 0; i < first.size(); ++i) {
            // Names are compared without regard to case and must stand in the project's order.
            if (LowerWide(first[i]) != LowerWide(ProjectTextToWide(project, project.InputFields[i]))) {
                error = "Input file field " + std::to_string(i + 1) + " is '" + WideToUtf8(first[i]) +
                        "' but expecting '" + project.InputFields[i] + "'";
                return ERR_INPUT_NAMES_LINE;
            }
        }
    }
    return 0;
}

// The end of the input is not an error: it returns 0 with endOfInput set. An input with neither
// database nor file is at its end from the start.
int ReadInputRecord(const ProjectSettings& project, BatchInput& input, std::vector<std::wstring>& record,
                    bool& endOfInput, std::string& error) {
    endOfInput = false;
    if (input.database) return ReadDatabaseRecord(project, *input.database, record, endOfInput, error);
    if (!input.file) {
        endOfInput = true;
        return 0;
    }
    if (project.InputEncoding == ProjectEncoding_Ansi)
        return ReadAnsiRecord(project, input.file, record, endOfInput, error);
    return ReadWideRecord(project, input.file, record, endOfInput, error);
}

// Both members are cleared, so a second call finds nothing to close and a later read reports the
// end of the input.
void CloseBatchInput(BatchInput& input) {
    if (input.file) fclose(input.file);
    input.file = nullptr;
    if (input.database) input.database->CloseConnection();
    input.database.reset();
}
