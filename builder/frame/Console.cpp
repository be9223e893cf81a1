/*
 * Asks the operator questions and turns the typed lines into strings, numbers, flags, characters
 * and a whole data source description. Each answer comes through ReadAnswer, which takes one line
 * from the stream in gConsoleInput, and the simple prompts loop on it until an answer is
 * acceptable, empty or missing. The larger prompts are built from the simple ones and pass a false
 * result straight up. The caller's variable is both the default shown and the place of the result.
 */
#include "builder/frame/Console.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/Portability.h"

namespace {

// Null stands for standard input. The stream belongs to whoever set it; nothing here closes it.
FILE* gConsoleInput = nullptr;

// A decimal number with an optional sign and nothing else.
bool ParseWholeInt(const char* text, long& value) {
    if (!*text) return false;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old error would otherwise look like an overflow.
    // With "5x" the end pointer stops at the x and the text is refused.
    errno = 0;
    value = strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0;
}

bool ReadTrimmedAnswer(char* buffer, int size) {
    if (!ReadAnswer(buffer, size)) return false;
    Trim_(buffer, ' ');
    return true;
}

}  // namespace

FILE* ConsoleInput() { return gConsoleInput ? gConsoleInput : stdin; }
void SetConsoleInput(FILE* input) { gConsoleInput = input; }

// A stream without a descriptor, such as one in memory, gives -1 and counts as no terminal.
bool ConsoleIsTerminal() {
    int fd = fileno(ConsoleInput());
    return fd >= 0 && isatty(fd);
}

bool ReadAnswer(char* buffer, int size) {
    FILE* in = ConsoleInput();
    fflush(stderr);
    if (!fgets(buffer, size, in)) {
        // Leaves a valid empty string for callers that ignore the result, as PressEnter does.
        buffer[0] = '\0';
        return false;
    }
    size_t n = strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n') {
        buffer[--n] = '\0';
    } else {
        // A longer line: its rest is not the next answer.
        int c;
        // Also entered when the last line of the input has no line end: the loop then stops at
        // once, the text still counts as an answer, and the next call returns false.
        while ((c = fgetc(in)) != EOF && c != '\n') {
        }
    }
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = '\0';
    return true;
}

void CancelProgram() {
    fprintf(stderr, "\nProgram Cancelled\n");
    fflush(stderr);
    fflush(stdout);
    // The system keeps the low eight bits of the status, so a shell sees 133.
    exit(-123);
}

// Looks at the first character alone, so "nope" is a no. The answer is not trimmed: a blank before
// the y gives the default.
bool GetYesNo(bool def) {
    char answer[PATH_MAX];
    if (!ReadAnswer(answer)) CancelProgram();
    switch (answer[0]) {
        case 'y':
        case 'Y': return true;
        case 'n':
        case 'N': return false;
        default: return def;
    }
}

// The size includes the NUL: a buffer of 8 takes 7 characters and asks again for 8. An empty
// answer keeps the current text, so a value cannot be cleared here. At the end of input the buffer
// stays as it was.
bool PromptString(const char* prompt, char* buffer, int size) {
    if (buffer[0])
        fprintf(stderr, "%s [%s]:", prompt, buffer);
    else
        fprintf(stderr, "%s:", prompt);
    for (;;) {
        char answer[PATH_MAX];
        if (!ReadTrimmedAnswer(answer, sizeof answer)) return false;
        if (!answer[0]) return true;
        if (static_cast<int>(strlen(answer)) < size) {
            strcpy(buffer, answer);
            return true;
        }
        fprintf(stderr, "Response entered is too long. Maximum length is %d\nPlease re-enter:", size - 1);
    }
}

bool PromptInt(const char* prompt, int& value, int minimum, int maximum) {
    fprintf(stderr, "%s [%d]:", prompt, value);
    for (;;) {
        char answer[PATH_MAX];
        if (!ReadTrimmedAnswer(answer, sizeof answer)) return false;
        if (!answer[0]) return true;
        long v;
        // The range is checked on the long, before the cast, so a number too big for an int is
        // refused rather than wrapped. An empty answer has already returned above, with the old
        // value unchecked.
        if (ParseWholeInt(answer, v) && v >= minimum && v <= maximum) {
            value = static_cast<int>(v);
            return true;
        }
        fprintf(stderr, "Invalid reponse. Re-enter:\n");
    }
}

bool PromptYesNo(const char* prompt, bool& value) {
    fprintf(stderr, "%s [%s]:", prompt, value ? "Yes" : "No");
    for (;;) {
        char answer[PATH_MAX];
        if (!ReadTrimmedAnswer(answer, sizeof answer)) return false;
        if (!answer[0]) return true;
        if (answer[0] == 'y' || answer[0] == 'Y') {
            value = true;
            return true;
        }
        if (answer[0] == 'n' || answer[0] == 'N') {
            value = false;
            return true;
        }
        fprintf(stderr, "Please enter Yes or No.\n");
    }
}

// Digits are read as a character code before they are taken as a character: "44" gives a comma and
// "9" a tab, so the digit 9 itself is entered as 57. "0" means none when a value is optional; when
// one is required it falls through to the one-character case and gives the digit 0.
bool PromptChar(const char* prompt, char& value, bool required) {
    if (value == 0 && required)
        fprintf(stderr, "%s:", prompt);
    else
        fprintf(stderr, "%s [%d]:", prompt, static_cast<int>(static_cast<signed char>(value)));
    for (;;) {
        // Not trimmed: a blank may be the character wanted.
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return false;
        if (!answer[0]) return true;
        long v;
        // The strspn test keeps out signs and leading blanks, which strtol would accept. It also
        // leaves a lone blank to be taken as a character below.
        bool number = strspn(answer, "0123456789") == strlen(answer) && ParseWholeInt(answer, v);
        if (number && v >= 1 && v <= 255) {
            value = static_cast<char>(v);
            return true;
        }
        if (number && v == 0 && !required) {
            value = 0;
            return true;
        }
        if (strlen(answer) == 1) {
            value = answer[0];
            return true;
        }
        fprintf(stderr, "Invalid reponse. Re-enter:\n");
    }
}

// Fields count from 1, and 0 means none. The current field is offered by name and the answer is
// looked up without regard to case, the first match winning. Since an empty answer keeps the
// offered name, none can be chosen only while no named field is current.
bool PromptField(const DataSourceSpec& spec, const char* prompt, int& field, bool noneAllowed) {
    for (;;) {
        // Set anew in each round, so a refused name is not offered as the default of the next
        // question.
        char name[256] = "";
        if (field >= 1 && field <= spec.FieldCount && field <= static_cast<int>(spec.FieldNames.size()))
            snprintf(name, sizeof name, "%s", spec.FieldNames[field - 1].c_str());
        if (!PromptString(prompt, name, sizeof name)) return false;
        for (int i = 0; i < spec.FieldCount && i < static_cast<int>(spec.FieldNames.size()); ++i) {
            if (strcasecmp(spec.FieldNames[i].c_str(), name) == 0) {
                field = i + 1;
                return true;
            }
        }
        if (noneAllowed && name[0] == '\0') {
            field = 0;
            return true;
        }
        fprintf(stderr, "No such field called '%s'. Please re-enter\n", name);
    }
}

char** ReadFieldNames(const DataSourceSpec& spec, char delimiter, char quote, char* error) {
    FILE* file = fopen(spec.Path, "r");
    if (!file) {
        snprintf(error, 256, "%s", strerror(errno));
        return nullptr;
    }
    char line[1024];
    if (!fgets_(line, sizeof line, file)) {
        // The stream's error state has to be read before fclose.
        snprintf(error, 256, "%s", ferror(file) ? "File read error" : "Empty file");
        fclose(file);
        return nullptr;
    }
    fclose(file);
    char** names = Split_(line, delimiter);
    if (!names) {
        snprintf(error, 256, "Out of memory");
        return nullptr;
    }
    if (quote) {
        for (char** p = names; *p; ++p) {
            size_t n = strlen(*p);
            // The length test keeps a lone quote character from counting as both the opening and
            // the closing one. For "Id" in quotes n is 4: two bytes move down and the NUL goes to
            // index 2.
            if (n > 1 && (*p)[0] == quote && (*p)[n - 1] == quote) {
                memmove(*p, *p + 1, n - 2);
                (*p)[n - 2] = '\0';
            }
        }
    }
    return names;
}

// Fills spec step by step, so a false result at the end of input can leave it partly changed. A
// file that does not exist is accepted once the operator declines to re-enter it; fileExists then
// tells the caller, and the field names are asked for instead of read.
bool PromptDataSourceSpec(const char* prompt, bool askSizes, DataSourceSpec& spec, bool& fileExists) {
    fprintf(stderr, "\nFile Name\n----------\n");
    for (;;) {
        if (!PromptString(prompt, spec.Path, sizeof spec.Path)) return false;
        fileExists = FileExists_(spec.Path);
        if (fileExists) break;
        fprintf(stderr, "\nThe file you entered doesn't exist.\n");
        bool again = true;
        if (!PromptYesNo("Do you want to re-enter the name?", again)) return false;
        if (!again) break;
    }

    fprintf(stderr, "\nFile Format\n------------\n");
    bool delimited = spec.Delimiter != 0;
    if (!PromptYesNo("\tIs the file delimited?", delimited)) return false;
    if (!delimited) {
        // A zero delimiter is what marks a file as not delimited, here and in the default of the
        // question above.
        spec.Delimiter = 0;
        spec.QuoteChar = 0;
    } else {
        if (!PromptChar("\tEnter the delimiter character (or its ASCII value)", spec.Delimiter, true)) return false;
        if (!PromptChar("\tEnter the quote character (or its ASCII value, or zero if none)", spec.QuoteChar, false))
            return false;
    }
    if (!PromptYesNo("\tAre the field names on the first line?", spec.FieldNamesOnFirstLine)) return false;

    fprintf(stderr, "\nFields in file\n---------------\n");
    std::vector<std::string> detected;
    bool haveDetected = false;
    if (fileExists && spec.FieldNamesOnFirstLine && spec.Delimiter) {
        char error[256];
        char** names = ReadFieldNames(spec, spec.Delimiter, spec.QuoteChar, error);
        if (names) {
            fprintf(stderr, "Field names detected:");
            for (char** p = names; *p; ++p) {
                fprintf(stderr, "\n\t%s", *p);
                // The same limit of 64 characters as for names typed in below.
                detected.push_back(std::string(*p).substr(0, 64));
            }
            fprintf(stderr, "\n");
            FreeArray_(names);
            haveDetected = true;
        } else {
            fprintf(stderr, "%s\n", error);
        }
    }
    int count = spec.FieldCount;
    if (haveDetected) {
        count = static_cast<int>(detected.size());
    } else if (!PromptInt("\nEnter the number of fields per record/line", count, 1, INT_MAX)) {
        return false;
    }

    // Names and sizes of positions below the old count stay.
    std::vector<std::string> names(static_cast<size_t>(count));
    std::vector<int> sizes(static_cast<size_t>(count), 0);
    // Names and sizes are bounded separately because either list may be shorter than FieldCount;
    // the sizes are empty after a run that cleared them. This copy must come before FieldCount is
    // overwritten.
    for (int i = 0; i < count && i < spec.FieldCount; ++i) {
        if (i < static_cast<int>(spec.FieldNames.size())) names[i] = spec.FieldNames[i];
        if (i < static_cast<int>(spec.FieldSizes.size())) sizes[i] = spec.FieldSizes[i];
    }
    spec.FieldCount = count;
    spec.FieldNames = names;
    spec.FieldSizes = sizes;
    if (haveDetected) {
        spec.FieldNames = detected;
    } else {
        for (int i = 0; i < count; ++i) {
            char prompt2[64];
            snprintf(prompt2, sizeof prompt2, "\tField %d name", i + 1);
            char name[65];
            snprintf(name, sizeof name, "%s", spec.FieldNames[i].c_str());
            if (!PromptString(prompt2, name, sizeof name)) return false;
            spec.FieldNames[i] = name;
        }
    }
    if (askSizes) {
        fprintf(stderr, "\nField sizes\n------------\n");
        for (int i = 0; i < count; ++i) {
            std::string prompt3 = "Field '" + spec.FieldNames[i] + "' size";
            if (!PromptInt(prompt3.c_str(), spec.FieldSizes[i], 0, INT_MAX)) return false;
        }
    } else {
        // No sizes at all is stored as an empty list. Sizes carried over from the old spec stay if
        // at least one is not zero.
        bool allZero = true;
        for (int s : spec.FieldSizes) allZero = allZero && s == 0;
        if (allZero) spec.FieldSizes.clear();
    }
    return true;
}

void PressEnter() {
    fprintf(stderr, "Press ENTER ...");
    char answer[PATH_MAX];
    ReadAnswer(answer);
}

// A number within the list picks that entry; other text is returned as typed, so with three files
// "4" is the name "4". Without a list the count is 0 and no number can match. Empty when nothing
// is entered or the input ends.
std::string ChooseFile(const char* what, const char* wildcard) {
    // A bare pattern lists the current directory.
    std::string pattern = strchr(wildcard, '/') ? wildcard : std::string("./") + wildcard;
    char** names = Dir_(pattern.c_str());
    int count = 0;
    if (names)
        for (char** p = names; *p; ++p) fprintf(stderr, "\t%d. %s\n", ++count, *p);
    fprintf(stderr, "Please enter the%s name of the %s:", count ? " number or" : "", what);
    char answer[PATH_MAX];
    std::string chosen;
    if (ReadAnswer(answer) && answer[0]) {
        int n = atoi(answer);
        if (n >= 1 && n <= count)
            chosen = names[n - 1];
        else
            chosen = answer;
    }
    // The chosen name is already a copy, so the list can go.
    FreeArray_(names);
    return chosen;
}
