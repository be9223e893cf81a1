// CRC-32 of the files of a set against its version file, and of any file.

#include <cstdio>
#include <cstring>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/TestOperations.h"
#include "common/Portability.h"
#include "common/checksums/CRC.h"
#include "common/files/FileMapping.h"

namespace {

// The IEEE 802.3 CRC-32 of a whole file, mapped: 0 or the mapping code (with its text in error).
int FileCrc(const char* name, unsigned& value, char* error) {
    FileMapping mapping;
    // A mapping that cannot be opened returns before value is written, so callers use value just
    // when the result is 0.
    if (int code = mapping.Open(name, nullptr, FILEMAPPING_READONLY, error)) return code;
    CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
    value = crc.crctablefast(static_cast<const unsigned char*>(mapping.GetMemoryPointer()),
                             static_cast<unsigned long>(mapping.FileSize()));
    return 0;
}

// The hexadecimal digits at the start of the text (the last eight count).
unsigned HexValue(const char* text) {
    // Reading stops at the first character that is not a digit, and text without a leading digit
    // gives 0. Nine digits such as 123456789 give 0x23456789, because each step shifts the
    // unsigned value left by four bits and the oldest digit drops out.
    unsigned value = 0;
    for (; *text; ++text) {
        const char c = *text;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace

// Checks each line of the form CRC-name=hex by computing the named file's CRC in the working
// directory, and skips other lines. Returns the number of lines that failed, so one bad file does
// not stop the rest; text without such lines gives 0.
int ValidateArfCrcText(const std::string& text) {
    int errors = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, (end == std::string::npos ? text.size() : end) - at);
        // The loop header has no step, so this must run before any continue. A last line without a
        // newline is still taken, and at then equals the size and ends the loop.
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The prefix CRC- holds no equals sign, so for a line that passes the next test equals is
        // at least 4 and the length equals - 4 cannot wrap.
        const size_t equals = line.find('=');
        if (line.compare(0, 4, "CRC-") != 0 || equals == std::string::npos) continue;
        const std::string name = line.substr(4, equals - 4);
        const unsigned expected = HexValue(line.c_str() + equals + 1);
        fprintf(stderr, "CRC-%s", name.c_str());
        // Only the files of the set's own folder are read.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find("..") != std::string::npos || name.find('\0') != std::string::npos) {
            fprintf(stderr, "  ERROR: not a file name of this folder\n");
            ++errors;
            continue;
        }
        unsigned value = 0;
        char error[512] = "";
        if (int code = FileCrc(name.c_str(), value, error)) {
            fprintf(stderr, "  ERROR %d: %s\n", code, error);
            ++errors;
            continue;
        }
        fprintf(stderr, "=%x", value);
        // Numbers are compared, not text, so leading zeros and letter case in the version file do
        // not matter.
        if (value == expected) {
            fprintf(stderr, "  OK\n");
        } else {
            fprintf(stderr, "  ERROR expecting %x\n", expected);
            ++errors;
        }
    }
    return errors;
}

// A missing PAF.ver gives the warning, and the failed read then ends the check without a verdict.
// Details go to stderr and the verdict to stdout.
void ValidateArfCrcs() {
    if (!FileExists_("PAF.ver"))
        fprintf(stderr, "\n\nWARNING. It doesn't look like there is an Address Reference File (ARF)\n in the current "
                        "directory. Please change directories and try again.\n\n");
    fprintf(stderr, "Validating the Address Reference Files against their CRC:\n");
    std::string text;
    if (!ReadWholeFile("PAF.ver", text)) return;
    const int errors = ValidateArfCrcText(text);
    if (errors)
        printf("Address Reference File validation FAILED. %d errors\n", errors);
    else
        printf("Address Reference File validation OK\n");
}

int PrintFileCrc(const char* name) {
    unsigned value = 0;
    char error[512] = "";
    if (int code = FileCrc(name, value, error)) {
        fprintf(stderr, "  ERROR %d: %s\n", code, error);
        return code;
    }
    printf("CRC of '%s'=%x\n", name, value);
    return 0;
}

// Plain names are asked for again and again until an empty answer or an error. An answer with an
// asterisk is expanded, its files are printed, and the function ends.
int CalculateFileCrcs() {
    for (;;) {
        fprintf(stderr, "Enter file name:");
        std::string answer;
        if (!ReadWholeAnswer(answer) || answer.empty()) return 0;
        if (answer.find('*') == std::string::npos) {
            if (int code = PrintFileCrc(answer.c_str())) return code;
            continue;
        }
        // A pattern without a folder is one of the working directory.
        char** names = Dir_((answer.find('/') == std::string::npos ? "./" + answer : answer).c_str());
        int result = 0;
        // The list ends with a null pointer and may itself be null. The first file that fails
        // stops the loop, and the list is still freed below.
        for (char** name = names; name && *name && result == 0; ++name) result = PrintFileCrc(*name);
        FreeArray_(names);
        return result;
    }
}
