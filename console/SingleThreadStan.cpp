/*
 * Standardises records one at a time on the calling thread, for interactive use or as a batch, and
 * provides the error-text and file-opening helpers that the threaded pipeline uses too. A run
 * opens one grammar handle, applies properties and output format to it, then loops: read one or
 * more lines, cut out the columns to standardise, call the library, and write the result between
 * the untouched parts. The optional field list depends on a layout loaded from the same handle
 * after its output format is set. Output goes to a file that gets its final name only through a
 * commit at the very end, which any earlier failure skips.
 */
#include "console/SingleThreadStan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "common/strings/StringTemplates.h"
#include "common/text/CharSets.h"
#include "console/ConsoleLineIO.h"
#include "console/Tormic.h"
#include "console/TormicOutput.h"

namespace {

constexpr int kOutputSize = 2000;

// Output field names, sizes and delimiter of the open grammar, for the field list.
struct OutputFieldLayout {
    std::vector<std::string> names;
    std::vector<int> sizes;
    // Zero means fixed-width output, which is then split by sizes instead of by a character.
    int delimiter = 0;
    int count = 0;
    size_t longestName = 0;

    // Returns 0, the library's own code or TORMIC_FAILED. The library numbers fields from 1, so
    // field n lands at index n - 1 of both vectors.
    int Load(int handle) {
        StanLibWrapper& lib = gTormi_StanLib;
        int code = lib.stanGet_OutputFieldCount(handle, &count);
        if (code) return code;
        char d = 0;
        code = lib.stanGet_OutputDelimiter(handle, &d);
        if (code) return code;
        // Going through unsigned char keeps a delimiter above 127 positive: byte 0xA7 becomes 167,
        // not -89 where char is signed, and so still matches the wide character it is compared
        // with.
        delimiter = static_cast<unsigned char>(d);
        // A negative count cast to size_t would ask for an enormous vector.
        if (count < 0) count = 0;
        try {
            names.assign(static_cast<size_t>(count), std::string());
            sizes.assign(static_cast<size_t>(count), 0);
        } catch (const std::bad_alloc&) {
            fprintf(stderr, "Out of memory\n");
            return TORMIC_FAILED;
        }
        for (int n = 1; n <= count; ++n) {
            char name[256] = "";
            code = lib.stanGet_OutputFieldNames(handle, n, name);
            if (code) return code;
            // Names are cut to 30 characters, which also bounds the width of the name column in
            // the list.
            name[30] = '\0';
            names[n - 1] = name;
            code = lib.stanGet_OutputFieldSizes(handle, n, &sizes[n - 1]);
            if (code) return code;
            // This has to be the maximum over the cut names: the list pads by longestName minus
            // the name's size, an unsigned subtraction that would wrap for a longer name.
            if (names[n - 1].size() > longestName) longestName = names[n - 1].size();
        }
        return 0;
    }
};

}  // namespace

// The buffer starts out empty and its last byte is forced to NUL, so the conversion to a string
// stays inside it whatever the library wrote.
std::string TormicErrorText(int code) {
    char message[256] = "";
    gTormi_StanLib.stanGetErrorMessage(code, message);
    message[255] = '\0';
    return message;
}

// Prints the system's reason on failure and returns null; the caller must test for that and closes
// the stream itself.
FILE* TormicOpenFile(const std::string& path, const char* mode) {
    FILE* f = fopen(path.c_str(), mode);
    if (!f) perror(path.c_str());
    return f;
}

// Splits a record so that prefix + returned data + suffix is the record again. With delimiter ';',
// start 2 and count 2, "a;b;c;d" gives prefix "a;", data "b;c" and suffix ";d". Without a
// delimiter the numbers are character columns: start 3 and count 4 cut "ABCDEFGH" into "AB",
// "CDEF" and "GH".
std::wstring CutRecord(const std::wstring& record, int startColumn, int columnCount, wchar_t delimiter,
                       std::wstring& prefix, std::wstring& suffix) {
    prefix.clear();
    suffix.clear();
    std::wstring data = record;
    if (delimiter != 0) {
        // Prefix: up to and including the (S-1)-th delimiter.
        size_t pos = 0;
        for (int i = 1; i < startColumn; ++i) {
            size_t found = data.find(delimiter, pos);
            // The record has too few fields to reach the start column: all of it becomes prefix,
            // so it is written back unchanged and only empty data is standardised.
            if (found == std::wstring::npos) {
                prefix = data;
                return std::wstring();
            }
            pos = found + 1;
        }
        prefix = data.substr(0, pos);
        data.erase(0, pos);
        // A count of 0 selects nothing, so the rest is suffix. A negative count skips the loop
        // below and takes everything up to the end of the record.
        if (columnCount == 0) {
            suffix = data;
            return std::wstring();
        }
        // Suffix: from the delimiter that ends the L-th field of the data.
        pos = 0;
        for (int i = 0; i < columnCount; ++i) {
            size_t found = data.find(delimiter, pos);
            if (found == std::wstring::npos) return data;
            // The cut is made before the delimiter, which stays in the suffix and so still
            // separates the result from what follows it.
            if (i == columnCount - 1) {
                suffix = data.substr(found);
                data.erase(found);
                return data;
            }
            pos = found + 1;
        }
        return data;
    }
    if (startColumn >= 1 && static_cast<size_t>(startColumn) < data.size()) {
        prefix = data.substr(0, static_cast<size_t>(startColumn - 1));
        data.erase(0, static_cast<size_t>(startColumn - 1));
        if (columnCount >= 0 && static_cast<size_t>(columnCount) < data.size()) {
            suffix = data.substr(static_cast<size_t>(columnCount));
            data.erase(static_cast<size_t>(columnCount));
        }
    }
    return data;
}

// Returns trimmed values in field order. With a delimiter there is one more value than delimiters,
// so "A; B;" gives "A", "B" and "". Otherwise there is one value per size: sizes 3 and 4 split "AB
// CDEF" into "AB" and "CDEF".
std::vector<std::wstring> SplitOutputForList(const std::wstring& output, wchar_t delimiter,
                                             const std::vector<int>& sizes) {
    std::vector<std::wstring> values;
    if (delimiter != 0) {
        size_t pos = 0;
        for (;;) {
            size_t found = output.find(delimiter, pos);
            values.push_back(Trim(
                output.substr(pos, found == std::wstring::npos ? std::wstring::npos : found - pos)));
            if (found == std::wstring::npos) break;
            pos = found + 1;
        }
        return values;
    }
    size_t pos = 0;
    for (int size : sizes) {
        size_t remaining = pos < output.size() ? output.size() - pos : 0;
        if (size < 0) size = 0;
        // The output ends within or before this field. Setting pos to the full length makes later
        // fields come out empty, and the start is capped because substr throws when it lies past
        // the end.
        if (static_cast<size_t>(size) >= remaining) {
            values.push_back(Trim(output.substr(pos < output.size() ? pos : output.size())));
            pos = output.size();
        } else {
            values.push_back(Trim(output.substr(pos, static_cast<size_t>(size))));
            pos += static_cast<size_t>(size);
        }
    }
    return values;
}

// Returns 0 on success, -3 or -4 when the input or output file cannot be opened, TORMIC_FAILED, or
// the library's code. The local closer objects release the handle and the files on each return, so
// new early returns need no cleanup of their own.
int RunSingleThread(const ConsoleOptions& o) {
    StanLibWrapper& lib = gTormi_StanLib;
    // A null entry means the loaded library lacks the function, so it is tested before the call.
    if (!lib.stanDebugOpen) {
        fprintf(stderr, "Function 'DebugOpen' not found. Please update the Stan Library");
        return TORMIC_FAILED;
    }
    int handle = 0;
    int code = lib.stanDebugOpen(o.grammar.c_str(), o.descriptionOnly ? 1 : 0, kStanDebugCode, o.debugFlags,
                                 &handle);
    if (code) {
        fprintf(stderr, "Error %d: %s\n", code, TormicErrorText(code).c_str());
        return code;
    }
    // Closes the handle on every way out.
    struct HandleCloser {
        int& handle;
        ~HandleCloser() {
            if (handle) gTormi_StanLib.stanClose(handle);
        }
    } closer{handle};

    if (!o.property.empty()) {
        if (!lib.stanGetProperty) {
            fprintf(stderr, "Function 'stanGetProperty' not found. Please update the Stan Library");
            return TORMIC_FAILED;
        }
        char value[256] = "";
        code = lib.stanGetProperty(handle, o.property.c_str(), value, 255);
        if (code) {
            fprintf(stderr, "Error %d in obtaining property\n", code);
            return code;
        }
        printf("\n%s='%s'\n", o.property.c_str(), value);
    }
    // Ends here with the property, if one was asked for, already printed; no input is read and no
    // output file is created.
    if (o.closeAfterOpen) return 0;
    if (!lib.stanStanW) {
        fprintf(stderr, "Function 'StanW' not found. Please update the Stan Library");
        return TORMIC_FAILED;
    }
    if (!o.parameters.empty()) {
        if (!lib.stanPutProperty) {
            fprintf(stderr, "Function 'stanPutProperty' not found. Please update the Stan Library");
            return TORMIC_FAILED;
        }
        code = lib.stanPutProperty(handle, "PARAMETERS", o.parameters.c_str());
        if (code) {
            fprintf(stderr, "Error %d in setting parameters\n", code);
            return code;
        }
    }

    ConsoleEncoding encoding = o.encoding;
    bool firstLine = true;
    bool end = false;
    FILE* in = stdin;
    FILE* out = stdout;
    FILE* timeLog = nullptr;
    // Written under a temporary name and given its own when the run completes.
    TormicOutput outputFile;
    struct FileCloser {
        // References to the pointers, not copies, so that streams opened further down are closed
        // as well. The output stream is left out because outputFile manages it.
        FILE*& in;
        FILE*& log;
        ~FileCloser() {
            if (in && in != stdin) fclose(in);
            if (log) fclose(log);
        }
    } files{in, timeLog};

    if (!o.input.empty()) {
        in = TormicOpenFile(o.input, "rb");
        if (!in) {
            fprintf(stderr, "Cannot open input file: %s\n", o.input.c_str());
            return -3;
        }
        for (int i = 0; i < o.skipLines && !end; ++i) ReadConsoleLine(in, encoding, end, &firstLine);
    }
    if (!o.output.empty()) {
        out = outputFile.Open(o.output);
        if (!out) {
            fprintf(stderr, "Cannot open output file: %s\n", o.output.c_str());
            return -4;
        }
    }
    // A local copy, since a log that cannot be opened only switches timing off and does not fail
    // the run.
    bool logTimes = o.logTimes;
    if (logTimes) {
        timeLog = TormicOpenFile("Tormic.log", "w");
        if (!timeLog) logTimes = false;
    }
    // When only part of a record is standardised, the result is put back between prefix and
    // suffix, so the output format follows the way the record was cut. This must come before the
    // layout is loaded, which reads the delimiter back from the handle.
    if (o.startColumn) {
        if (o.delimiter) {
            lib.stanPut_OutputFormatType(handle, StanLibWrapper::OutputFormatType_Delimiter);
            lib.stanPut_OutputDelimiter(handle, static_cast<char>(o.delimiter));
            lib.stanPut_OutputQualifier(handle, 0);
        } else {
            lib.stanPut_OutputFormatType(handle, StanLibWrapper::OutputFormatType_Fixed);
        }
    }
    OutputFieldLayout layout;
    if (o.showFieldList) {
        code = layout.Load(handle);
        if (code) return code;
    }
    if (o.batchMode && o.progressCount == 0) fprintf(stderr, "Processed record:           ");
    time_t started = time(nullptr);
    clock_t lastDisplay = clock();

    std::vector<wchar_t> output(kOutputSize);
    int count = 0;
    int withNul = 0;
    bool markWritten = false;
    bool writeFailed = false;
    code = 0;
    for (;;) {
        if (!o.batchMode)
            fprintf(stderr,
                    o.blankLineRecords ? "\nEnter record lines (blank line to end):\n" : "\nEnter record: ");
        std::wstring record = o.nullReplacement ? ReadRawConsoleLine(in, o.nullReplacement, end)
                                                : ReadConsoleLine(in, encoding, end, &firstLine);
        // The end flag here means no new record was started, so nothing is left to process.
        if (end) break;
        if (o.skipEmptyLines && record.empty()) continue;
        // Counting starts at 1 because the first line is already in record: linesPerRecord 3 reads
        // two more. With blankLineRecords there is no limit and a blank line ends the record.
        for (int lines = 1; o.blankLineRecords || lines < o.linesPerRecord; ++lines) {
            std::wstring line = ReadConsoleLine(in, encoding, end, &firstLine);
            // Leaves only the inner loop, so a last record with fewer lines than asked for is
            // still standardised.
            if (end) break;
            if (o.blankLineRecords && line.empty()) break;
            record += L'\n';
            record += line;
        }
        std::wstring prefix, suffix;
        if (o.startColumn)
            record = CutRecord(record, o.startColumn, o.columnCount, o.delimiter, prefix, suffix);

        if (record.find(L'\0') != std::wstring::npos) {
            // The library reads text up to a NUL: a NUL is read as a blank, as
            // -r reads it, so that the whole record is standardised.
            std::replace(record.begin(), record.end(), L'\0', L' ');
            ++withNul;
        }
        // The measured span includes any retries while the library is busy. The log numbers
        // records from 0, because count rises only after a record is written.
        clock_t before = logTimes ? clock() : 0;
        code = StanRetryingWhileBusy([&] { return lib.stanStanW(handle, record.c_str(), output.data(), kOutputSize); });
        if (logTimes) fprintf(timeLog, "%d\t%ld\n", count, static_cast<long>(clock() - before));
        // The first record the library rejects ends the run, unlike the threaded pipeline, which
        // writes an empty line for it and goes on. The code stays set, so the output is not
        // committed.
        if (code) {
            std::string text = TormicErrorText(code);
            WriteConsoleLine(stderr, record + L"\n",
                             encoding == ConsoleEncoding_Ansi ? ConsoleEncoding_Ansi : ConsoleEncoding_Utf8);
            fprintf(stderr, "Error %d: %s\n", code, text.c_str());
            break;
        }
        std::wstring result(output.data());
        // The mark waits for the first result and is written once, ahead of both the field list
        // and the result line.
        if (!o.noOutputString && !markWritten) {
            WriteByteOrderMark(out, encoding);
            markWritten = true;
        }
        if (o.showFieldList) {
            std::vector<std::wstring> values =
                SplitOutputForList(result, static_cast<wchar_t>(layout.delimiter), layout.sizes);
            // Bounded by both counts, as a delimited result can split into more or fewer values
            // than the grammar has fields.
            for (int n = 0; n < layout.count && n < static_cast<int>(values.size()); ++n) {
                if (values[n].empty()) continue;
                std::wstring line = AnsiToWide(layout.names[n]);
                line.append(layout.longestName - layout.names[n].size(), L' ');
                line += L":" + values[n] + L"\n";
                if (!WriteConsoleLine(out, line, encoding)) writeFailed = true;
            }
        }
        if (!o.noOutputString && !WriteConsoleLine(out, prefix + result + suffix + L"\n", encoding))
            writeFailed = true;
        // Leaves before count is raised, so a record that could not be written is not reported as
        // done.
        if (writeFailed) break;
        ++count;
        if (o.batchMode) {
            if (o.progressCount > 0) {
                if (count % o.progressCount == 0) fprintf(stderr, "Record #%d\n", count);
            } else if (count % 20 == 0 && clock() - lastDisplay > 250000) {
                // Ten backspaces and a ten-character number redraw the counter in place.
                fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10d", count);
                lastDisplay = clock();
            }
        }
    }
    // Buffered text may fail to reach the file only now, so the flush has to be checked before the
    // commit is decided.
    if (fflush(out) != 0 || ferror(out)) writeFailed = true;
    if (withNul) fprintf(stderr, "\n%d records held NUL bytes, read as blanks\n", withNul);
    if (o.batchMode) {
        if (o.progressCount > 0)
            fprintf(stderr, "Records %d\n", count);
        else
            fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10d\n", count);
        long elapsed = static_cast<long>(difftime(time(nullptr), started));
        // Hours, minutes and seconds: 3725 seconds print as 1:02:05.
        fprintf(stderr, "Time taken: %ld:%.2ld:%.2ld\n", elapsed / 3600, (elapsed / 60) % 60, elapsed % 60);
    }
    // A read error can end the loop just as the end of the input does; this check keeps a cut
    // input from passing as a complete run.
    if (ferror(in)) {
        fprintf(stderr, "\nError in reading the input: %s\n", strerror(errno));
        // An earlier code is kept, so the caller gets the first failure.
        if (code == 0) code = TORMIC_FAILED;
    }
    if (writeFailed) {
        fprintf(stderr, "\nError in writing the output: %s\n", strerror(errno));
        if (code == 0) code = TORMIC_FAILED;
    }
    // A run that did not complete leaves no output under the final name.
    if (out != stdout && code == 0 && !outputFile.Commit()) code = TORMIC_FAILED;
    return code;
}
