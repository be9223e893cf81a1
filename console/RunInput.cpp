// Text input of a project run.

#include "console/RunInput.h"

#include <cerrno>
#include <cstring>
#include <cwctype>

#include "common/files/TextFileReader.h"
#include "common/text/CharSets.h"
#include "common/text/DelimitedSplit.h"
#include "console/FieldSplit.h"

namespace {

void SplitFixedWidthWide(const std::wstring& line, const std::vector<int>& widths,
                         std::vector<std::wstring>& fields) {
    fields.assign(widths.size(), std::wstring());
    size_t pos = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (widths[i] < 1 || pos >= line.size()) continue;
        std::wstring value = line.substr(pos, static_cast<size_t>(widths[i]));
        pos += value.size();
        size_t end = value.find_last_not_of(L' ');
        value.erase(end == std::wstring::npos ? 0 : end + 1);
        fields[i] = value;
    }
}

std::wstring AnsiWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (unsigned char c : text) out += CharAnsiToWide(c);
    return out;
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

// ANSI input: the line's fields widened from Windows-1252.
int ReadAnsiRecord(const ProjectSettings& project, FILE* file, std::vector<std::wstring>& record, bool& endOfInput,
                   std::string& error) {
    if (project.InputDelimiter > 255 || project.InputQualifier > 255) {
        error = "Unicode delimiter incompatible with non-Unicode file";
        return ERR_INPUT_UNICODE_DELIMITER;
    }
    std::string line;
    bool truncated = false;
    ReadInputLine(file, ' ', line, endOfInput, truncated);
    if (endOfInput) return 0;
    if (truncated) {
        error = "Input line longer than " + std::to_string(kMaxInputLine) + " bytes";
        return ERR_INPUT_LINE_TOO_LONG;
    }
    std::vector<std::string> fields;
    if (project.InputDelimiter) {
        const char delimiter = static_cast<char>(project.InputDelimiter);
        const char qualifier = static_cast<char>(project.InputQualifier);
        bool open = false;
        int whole = SplitDelimited(line.c_str(), delimiter, qualifier, fields, open);
        while (!whole && open) {
            if (line.size() > static_cast<size_t>(kMaxInputLine - 1)) {
                error = "Qualified field longer than " + std::to_string(kMaxInputLine) + " bytes";
                return ERR_INPUT_MALFORMED_LINE;
            }
            std::string next;
            bool eof = false;
            ReadInputLine(file, ' ', next, eof, truncated);
            if (eof) {
                error = "Input file ends inside a qualified field";
                return ERR_INPUT_MALFORMED_LINE;
            }
            if (truncated) {
                error = "Input line longer than " + std::to_string(kMaxInputLine) + " bytes";
                return ERR_INPUT_LINE_TOO_LONG;
            }
            line += '\n';
            line += next;
            whole = SplitDelimited(line.c_str(), delimiter, qualifier, fields, open);
        }
        if (!whole) {
            error = "Malformed delimited line";
            return ERR_INPUT_MALFORMED_LINE;
        }
    } else {
        SplitFixedWidth(line.c_str(), project.InputSizes, fields);
    }
    record.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) record[i] = AnsiWide(fields[i]);
    return 0;
}

int ReadWideRecord(const ProjectSettings& project, FILE* file, std::vector<std::wstring>& record, bool& endOfInput,
                   std::string& error) {
    const int encoding = project.InputEncoding;
    std::wstring line;
    bool truncated = false;
    ReadInputLineW(file, encoding, line, endOfInput, truncated);
    if (endOfInput) return 0;
    if (truncated) {
        error = "Input line longer than " + std::to_string(kMaxInputLine) + " bytes";
        return ERR_INPUT_LINE_TOO_LONG;
    }
    if (!project.InputDelimiter) {
        SplitFixedWidthWide(line, project.InputSizes, record);
        return 0;
    }
    const wchar_t delimiter = static_cast<wchar_t>(project.InputDelimiter);
    const wchar_t qualifier = static_cast<wchar_t>(project.InputQualifier);
    bool open = false;
    int whole = SplitDelimitedW(line.c_str(), delimiter, qualifier, record, open);
    while (!whole && open) {
        if (line.size() > static_cast<size_t>(kMaxInputLine - 1)) {
            error = "Qualified field longer than " + std::to_string(kMaxInputLine) + " characters";
            return ERR_INPUT_MALFORMED_LINE;
        }
        std::wstring next;
        bool eof = false;
        ReadInputLineW(file, encoding, next, eof, truncated);
        if (eof) {
            error = "Input file ends inside a qualified field";
            return ERR_INPUT_MALFORMED_LINE;
        }
        if (truncated) {
            error = "Input line longer than " + std::to_string(kMaxInputLine) + " bytes";
            return ERR_INPUT_LINE_TOO_LONG;
        }
        line += L'\n';
        line += next;
        whole = SplitDelimitedW(line.c_str(), delimiter, qualifier, record, open);
    }
    if (!whole) {
        error = "Malformed delimited line";
        return ERR_INPUT_MALFORMED_LINE;
    }
    return 0;
}

}  // namespace

bool InputRecordError(int code) {
    return code == ERR_INPUT_LINE_TOO_LONG || code == ERR_INPUT_MALFORMED_LINE;
}

void ReadInputLine(FILE* file, char nulReplacement, std::string& line, bool& endOfFile, bool& truncated) {
    line.clear();
    endOfFile = false;
    truncated = false;
    int read = 0;
    for (;;) {
        int c = getc(file);
        if (c == EOF) {
            if (read == 0) endOfFile = true;
            return;
        }
        ++read;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return;
        }
        if (read > kMaxInputLine) {
            // Drop the rest of the line up to its LF.
            truncated = true;
            while (c != EOF && c != '\n') c = getc(file);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return;
        }
        line += c == 0 ? nulReplacement : static_cast<char>(c);
    }
}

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
    rewind(file);
}

int OpenBatchInput(const ProjectSettings& project, BatchInput& input, std::vector<std::string>& names,
                   std::vector<int>& sizes, std::string& error) {
    names = project.InputFields;
    sizes = project.InputSizes;
    if (!project.InputProvider.empty()) {
        error = "OLE DB not supported";
        return ERR_INPUT_NOT_SUPPORTED;
    }
    if (!project.InputServer.empty()) {
        error = "Database input not available in this version of tormic";
        return ERR_INPUT_NOT_SUPPORTED;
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
    SkipByteOrderMark(project.InputEncoding, input.file);
    if (project.InputNamesFirst) {
        std::vector<std::wstring> first;
        bool end = false;
        int code = ReadInputRecord(project, input, first, end, error);
        if (code) return code;
        if (end) first.clear();
        if (first.size() != project.InputFields.size()) {
            error = "Input file has " + std::to_string(first.size()) + " fields but expecting " +
                    std::to_string(project.InputFields.size());
            return ERR_INPUT_NAMES_LINE;
        }
        for (size_t i = 0; i < first.size(); ++i) {
            if (Lower(first[i]) != Lower(ProjectTextToWide(project, project.InputFields[i]))) {
                error = "Input file field " + std::to_string(i + 1) + " is '" + WideToUtf8(first[i]) +
                        "' but expecting '" + project.InputFields[i] + "'";
                return ERR_INPUT_NAMES_LINE;
            }
        }
    }
    return 0;
}

int ReadInputRecord(const ProjectSettings& project, BatchInput& input, std::vector<std::wstring>& record,
                    bool& endOfInput, std::string& error) {
    endOfInput = false;
    if (!input.file) {
        endOfInput = true;
        return 0;
    }
    if (project.InputEncoding == ProjectEncoding_Ansi)
        return ReadAnsiRecord(project, input.file, record, endOfInput, error);
    return ReadWideRecord(project, input.file, record, endOfInput, error);
}

void CloseBatchInput(BatchInput& input) {
    if (input.file) fclose(input.file);
    input.file = nullptr;
}
