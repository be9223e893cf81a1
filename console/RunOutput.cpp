// Text outputs and the run log of a project run.

#include "console/RunOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwctype>

#include "common/text/CharSets.h"
#include "console/FieldSplit.h"
#include "console/RunDatabase.h"
#include "console/RunInput.h"

std::vector<int> gOutputRecordCounts;
std::vector<CustomReportInfo> gCustomReports;

namespace {

wchar_t Replacement(int delimiter) {
    return delimiter == ' ' ? L'_' : L' ';
}

std::string ByteOrderMark(int encoding) {
    switch (encoding) {
        case ProjectEncoding_Utf8Bom: return "\xEF\xBB\xBF";
        case ProjectEncoding_Ucs2Le: return "\xFF\xFE";
        case ProjectEncoding_Ucs2Be: return "\xFE\xFF";
        default: return "";
    }
}

// Appends the line and its LF in the output encoding to out.
void AppendEncodedLine(const std::wstring& line, int encoding, std::string& out) {
    if (encoding == ProjectEncoding_Ucs2Le || encoding == ProjectEncoding_Ucs2Be) {
        out.reserve(out.size() + line.size() * 2 + 2);
        auto put = [&](wchar_t c) {
            unsigned u = static_cast<unsigned>(c) & 0xFFFF;
            char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            if (encoding == ProjectEncoding_Ucs2Le) {
                out += lo;
                out += hi;
            } else {
                out += hi;
                out += lo;
            }
        };
        for (wchar_t c : line) put(c);
        put(L'\n');
    } else if (encoding == ProjectEncoding_Utf8 || encoding == ProjectEncoding_Utf8Bom) {
        out += WideToUtf8(line);
        out += '\n';
    } else {
        // Windows-1252, '?' where it lacks the character.
        out.reserve(out.size() + line.size() + 1);
        for (wchar_t w : line) {
            char c;
            if (static_cast<std::uint32_t>(w) < 0x80)
                c = static_cast<char>(w);  // ASCII is its own byte
            else if (!CharWideToAnsi(c, w))
                c = '?';
            out += c;
        }
        out += '\n';
    }
}

// The line and its LF in the output encoding.
std::string EncodeLine(const std::wstring& line, int encoding) {
    std::string out;
    AppendEncodedLine(line, encoding, out);
    return out;
}

// Appends the value as a delimited output field: qualified when the project
// has a qualifier, else with the delimiter and line breaks replaced.
void AppendDelimitedValue(const ProjectSettings& project, const std::wstring& value, std::wstring& line) {
    if (project.OutputTextQualifier) {
        line += QuoteValue(value, static_cast<wchar_t>(project.OutputTextQualifier), false);
        return;
    }
    const wchar_t delimiter = static_cast<wchar_t>(project.OutputTextDelimiter);
    const wchar_t replacement = Replacement(project.OutputTextDelimiter);
    const size_t start = line.size();
    line += value;
    for (size_t i = start; i < line.size(); ++i) {
        wchar_t& c = line[i];
        if (c == delimiter || c == L'\n' || c == L'\r') c = replacement;
    }
}

std::wstring DelimitedValue(const ProjectSettings& project, const std::wstring& value) {
    std::wstring out;
    AppendDelimitedValue(project, value, out);
    return out;
}

int OpenOutputTextFile(const ProjectSettings& project, BatchOutput& output, int position, std::string& error) {
    const std::string path = position < 0 ? OutputTextFilePath(project)
                                          : OutputFilePath(project, project.outputFiles[position].name);
    auto file = std::make_unique<ReplacingFile>();
    if (!file->Open(path)) {
        fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
        error = "Cannot open output file: '" + path + "'";
        return ERR_OUTPUT_OPEN;
    }
    const std::string header = OutputHeaderLine(project, position);
    bool hasContent = false;
    if (project.OutputAppend) {
        // The old file is copied into the new one first, so that a failed run
        // leaves it as it was.
        FILE* old = fopen(path.c_str(), "rb");
        if (old) {
            char chunk[65536];
            size_t n;
            std::string head;
            while ((n = fread(chunk, 1, sizeof chunk, old)) > 0) {
                if (head.size() < header.size()) head.append(chunk, std::min(n, header.size() - head.size()));
                if (fwrite(chunk, 1, n, file->f()) != n) {
                    fclose(old);
                    error = "File seek error: " + std::string(strerror(errno));
                    return ERR_OUTPUT_SEEK;
                }
                hasContent = true;
            }
            bool readFailed = ferror(old);
            fclose(old);
            if (readFailed) {
                error = "File seek error: " + std::string(strerror(EIO));
                return ERR_OUTPUT_SEEK;
            }
            if (hasContent && !header.empty() && head != header) {
                error = "Header line not as expected. Remove 'Append to file' option and retry.";
                return ERR_OUTPUT_HEADER;
            }
        }
    }
    if (!header.empty() && !hasContent) fwrite(header.data(), 1, header.size(), file->f());
    output.streams.push_back(file->f());
    output.files.push_back(std::move(file));
    return 0;
}

}  // namespace

std::string OutputHeaderLine(const ProjectSettings& project, int position) {
    std::string mark = ByteOrderMark(project.OutputEncoding);
    if (!project.OutputNamesFirst) return mark;
    std::vector<std::wstring> names;
    if (position < 0) {
        for (const ProcessSpec& process : project.processes)
            for (const ProcessOutputField& field : process.outputFields)
                names.push_back(ProjectTextToWide(project, field.name));
    } else {
        for (const OutputFieldSpec& field : project.outputFiles[position].fields)
            names.push_back(ProjectTextToWide(project, field.name));
    }
    std::wstring line;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && project.OutputTextDelimiter) line += static_cast<wchar_t>(project.OutputTextDelimiter);
        line += project.OutputTextDelimiter ? DelimitedValue(project, names[i]) : names[i];
    }
    return mark + EncodeLine(line, project.OutputEncoding);
}

void FormatTextRecord(const ProjectSettings& project, const std::vector<std::wstring>& record, size_t fieldCount,
                      std::string& out) {
    // The line is built in a buffer of the calling thread, kept for its next record.
    thread_local std::wstring line;
    line.clear();
    if (project.OutputTextDelimiter) {
        for (size_t i = 0; i < fieldCount; ++i) {
            if (i > 0) line += static_cast<wchar_t>(project.OutputTextDelimiter);
            if (i < record.size()) AppendDelimitedValue(project, record[i], line);
        }
    } else {
        size_t i = 0;
        for (const ProcessSpec& process : project.processes)
            for (const ProcessOutputField& field : process.outputFields) {
                const size_t size = static_cast<size_t>(field.size > 0 ? field.size : 0);
                const size_t start = line.size();
                if (i < fieldCount && i < record.size()) line.append(record[i], 0, size);
                line.resize(start + size, L' ');
                ++i;
            }
    }
    AppendEncodedLine(line, project.OutputEncoding, out);
}

void WriteTextRecord(const ProjectSettings& project, FILE* file, const std::vector<std::wstring>& record,
                     size_t fieldCount) {
    thread_local std::string bytes;
    bytes.clear();
    FormatTextRecord(project, record, fieldCount, bytes);
    fwrite(bytes.data(), 1, bytes.size(), file);
}

bool SingleTextOutput(const ProjectSettings& project, const BatchOutput& output) {
    return !project.OutputToInput && project.OutputProvider.empty() && !output.database && !output.streams.empty() &&
           !project.OutputTextFile.empty();
}

int WriteOutputFiles(const ProjectSettings& project, BatchOutput& output, const std::vector<std::wstring>& record) {
    const size_t count = project.outputFiles.size();
    if (output.streams.size() != count || project.OutputTextDelimiter == 0) return ERR_OUTPUT_FILES;
    if (gOutputRecordCounts.size() < count) gOutputRecordCounts.resize(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const OutputFileSpec& spec = project.outputFiles[i];
        if (spec.conditionFieldIndex >= 0 && static_cast<size_t>(spec.conditionFieldIndex) < record.size()) {
            bool equal = LowerWide(spec.conditionValue) == LowerWide(record[spec.conditionFieldIndex]);
            if ((spec.conditionOperator == 0) != equal) continue;
        }
        const unsigned rows = spec.recordsPerInput ? spec.recordsPerInput : 1;
        for (unsigned j = 0; j < rows; ++j) {
            std::vector<std::wstring> values;
            bool anyMulti = false, hasMulti = false;
            for (const OutputFieldSpec& field : spec.fields) {
                std::wstring value;
                switch (field.kind) {
                    case 1: value = std::to_wstring(static_cast<long long>(field.autoNumStart) + gOutputRecordCounts[i]); break;
                    case 2:
                        value = std::to_wstring(static_cast<long long>(count) * gOutputRecordCounts[i] +
                                                static_cast<long long>(i) + 1);
                        break;
                    case 3: value = field.literal; break;
                    default:
                        if (field.sourceIndexes.size() > 1) {
                            if (field.sourceIndexes.size() != rows) return ERR_OUTPUT_FILES;
                            hasMulti = true;
                            int p = field.sourceIndexes[j];
                            if (p >= 0 && static_cast<size_t>(p) < record.size()) value = record[p];
                            if (!value.empty()) anyMulti = true;
                        } else if (field.sourceIndexes.size() == 1) {
                            int p = field.sourceIndexes[0];
                            if (p >= 0 && static_cast<size_t>(p) < record.size()) value = record[p];
                        }
                        break;
                }
                values.push_back(value);
            }
            if (rows == 1 || !hasMulti || anyMulti) {
                WriteTextRecord(project, output.streams[i], values, values.size());
                ++gOutputRecordCounts[i];
            }
        }
    }
    return 0;
}

int OpenBatchOutput(const ProjectSettings& project, BatchOutput& output, std::string& error) {
    if (project.OutputToInput) {
        fprintf(stderr, "Output to Input not supported\n");
        return ERR_OUTPUT_NOT_SUPPORTED;
    }
    if (!project.OutputProvider.empty()) {
        error = "OLE DB not supported";
        return ERR_OUTPUT_NOT_SUPPORTED;
    }
    if (!project.OutputServer.empty()) {
        output.database = std::make_unique<FreeTdsConnection>();
        return OpenDatabaseOutput(project, *output.database, output.columns, error);
    }
    if (!project.OutputTextFile.empty()) return OpenOutputTextFile(project, output, -1, error);
    for (size_t i = 0; i < project.outputFiles.size(); ++i) {
        int code = OpenOutputTextFile(project, output, static_cast<int>(i), error);
        if (code) return code;
    }
    if (output.files.empty()) {
        error = "Output file or connection not specified";
        return ERR_OUTPUT_NOT_SPECIFIED;
    }
    return 0;
}

int WriteOutputRecord(const ProjectSettings& project, BatchOutput& output, const std::vector<std::wstring>& names,
                      const std::vector<std::wstring>& record, std::string& error) {
    if (project.OutputToInput) return ERR_OUTPUT_NOT_SUPPORTED;
    if (!project.OutputProvider.empty()) {
        error = "OLE DB not supported";
        return ERR_OUTPUT_NOT_SUPPORTED;
    }
    if (output.database) {
        int code = WriteDatabaseRecord(project, *output.database, names, record, error);
        if (code) return code;
    } else if (!output.streams.empty()) {
        if (project.OutputTextFile.empty()) {
            int code = WriteOutputFiles(project, output, record);
            if (code) return code;
        } else {
            WriteTextRecord(project, output.streams[0], record, names.size());
        }
    }
    CountCustomReports(names, record);
    return 0;
}

void CountCustomReports(const std::vector<std::wstring>& names, const std::vector<std::wstring>& record) {
    for (CustomReportInfo& report : gCustomReports) {
        if (report.values.size() >= static_cast<size_t>(kCustomReportMaxValues)) continue;
        std::string key;
        for (size_t k = 0; k < report.fieldPositions.size(); ++k) {
            if (k) key += '\t';
            int p = report.fieldPositions[k];
            if (p >= 0 && static_cast<size_t>(p) < names.size() && static_cast<size_t>(p) < record.size())
                key += WideToAnsi(record[p], '?');
        }
        ++report.values[key];
    }
}

bool CloseBatchOutput(BatchOutput& output, bool commit, std::string& error) {
    bool ok = true;
    for (auto& file : output.files) {
        if (commit) {
            if (!file->Commit() && ok) {
                error = "Cannot write output file: '" + file->Target() + "': " + strerror(errno);
                ok = false;
            }
        } else {
            file->Abandon();
        }
    }
    output.files.clear();
    output.streams.clear();
    if (output.database) output.database->CloseConnection();
    output.database.reset();
    output.columns.clear();
    return ok;
}

std::string RunLogFileName(const std::string& projectPath) {
    return projectPath + ".log";
}

std::string TmpRunLogFileName(const std::string& projectPath) {
    const char* tmp = getenv("TMPDIR");
    std::string dir = (tmp && *tmp) ? tmp : "/tmp";
    dir += "/tormic-" + std::to_string(static_cast<unsigned long>(getuid()));
    size_t slash = projectPath.find_last_of('/');
    return dir + "/" + (slash == std::string::npos ? projectPath : projectPath.substr(slash + 1)) + ".log";
}

namespace {

// Appends one line; the fallback folder must be this user's own, private and
// no link, and the file is never reached through a link.
bool AppendLine(const std::string& path, const std::string& line, bool privateFolder) {
    if (privateFolder) {
        std::string dir = path.substr(0, path.find_last_of('/'));
        mkdir(dir.c_str(), 0700);
        struct stat st {};
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
            (st.st_mode & 077) != 0)
            return false;
    }
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string text = line + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

}  // namespace

void DeleteRunLogs(const std::string& projectPath) {
    unlink(RunLogFileName(projectPath).c_str());
    unlink(TmpRunLogFileName(projectPath).c_str());
}

void LogRunError(const std::string& message, bool alsoConsole, const ProjectSettings& project) {
    const std::string& path = project.projectPath.String();
    if (!AppendLine(RunLogFileName(path), message, false)) AppendLine(TmpRunLogFileName(path), message, true);
    if (alsoConsole) fprintf(stderr, "\n%s\n", message.c_str());
}
