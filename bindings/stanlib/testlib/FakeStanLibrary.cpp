// A small stand-in for the standardiser library, for tests only. It exports the
// stan* functions with their real signatures and standardises deterministically:
// the record is upper-cased and its words become the output fields.
//
// Grammars are files: opening one that cannot be read fails with 74 and a detail.
// Records that hold the word FAIL are rejected with 50; a record that holds the
// word THROW makes the call throw, as a library fault would; a record that holds
// BUSY finds its handle busy (1112, as while a grammar update holds it) on its
// first three tries; a record that begins with
// '~' characters sleeps one millisecond for each before it is standardised. The
// grammar parameter "Prefix" puts its value in front of every output record. A
// grammar file line "Work=N" makes every record busy the caller for N microseconds,
// as a stand-in for the work of a real grammar in benchmarks. A line "Format=N"
// sets the grammar's output format type (1, delimited, by default) and
// "Size=N" the size of every output field (20 by default); "Names=a,b,..." names
// the first output fields (Word1, Word2, ... otherwise).

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>
#include <string>
#include <thread>
#include <vector>

#include "bindings/stanlib/StanFunctions.h"
#include "common/threads/ThreadRecord.h"

extern "C" {
// Each line declares a function from its type in StanFunctions.h. C-linkage functions of one name
// cannot be overloaded, so a definition below whose parameters differ from the declared type fails
// to compile.
StanCloseProc stanClose;
StanGetDescriptionProc stanGet_Description;
StanGetGrammarNameProc stanGet_GrammarName;
StanGetOutputDelimiterProc stanGet_OutputDelimiter;
StanPutOutputDelimiterProc stanPut_OutputDelimiter;
StanGetOutputQualifierProc stanGet_OutputQualifier;
StanPutOutputQualifierProc stanPut_OutputQualifier;
StanGetOutputFieldCountProc stanGet_OutputFieldCount;
StanGetOutputFieldDescriptionProc stanGetOutputFieldDescription;
StanGetOutputFieldDescriptionsProc stanGet_OutputFieldDescriptions;
StanGetOutputFieldNamesProc stanGet_OutputFieldNames;
StanGetOutputFieldSizesProc stanGet_OutputFieldSizes;
StanGetOutputFormatTypeProc stanGet_OutputFormatType;
StanPutOutputFormatTypeProc stanPut_OutputFormatType;
StanGetSuggestedDividerProc stanGet_SuggestedDivider;
StanDebugOpenProc stanDebugOpen;
StanOpenProc stanOpen;
StanStanProc stanStan;
StanStanWProc stanStanW;
StanDontKeepLoadedProc stanDontKeepLoaded;
StanGetDefaultDirectoryProc stanGet_DefaultDirectory;
StanGetDefaultProcessesProc stanGet_DefaultProcesses;
StanGetPropertiesProc stanGet_Properties;
StanPutPropertiesProc stanPut_Properties;
StanKeepLoadedProc stanKeepLoaded;
StanPutDefaultDirectoryProc stanPut_DefaultDirectory;
StanUpdateProc stanUpdate;
StanUpdateGrammarsProc stanUpdateGrammars;
StanGetErrorMessageProc stanGetErrorMessage;
StanGetPropertyProc stanGetProperty;
StanPutPropertyProc stanPutProperty;
}

namespace {

constexpr int kFieldCount = 6;
constexpr int kFieldSize = 20;
// Handles run from 1 to 100, one above their index in gTable; a further open returns 1100.
constexpr int kMaxHandles = 100;

// One open grammar. Its plain fields have no lock of their own: a call claims the handle by moving
// useCount from 0 to 1 in Acquire and gives it back through Release.
struct FakeHandle {
    std::string grammar;
    std::vector<std::string> names;  // of the first output fields, from the grammar file
    long workMicroseconds = 0;
    int fieldSize = kFieldSize;
    short formatType = 1;
    char delimiter = '\t';
    char qualifier = 0;
    std::atomic<int> useCount{0};
    std::map<std::string, std::string> parameters;
    std::string lastOutput;
    // Counted per handle, not per record, so different BUSY records on one handle share the count.
    int busyAnswers = 0;
};

// Handles are looked up without a lock, as workers call at the same time; opens
// and closes are made under the table lock.
std::mutex gTableLock;
// A null slot is free. stanDebugOpen stores the pointer after filling the handle, so a lookup that
// sees the pointer also sees the finished fields.
std::atomic<FakeHandle*> gTable[kMaxHandles];

// The last failure of each thread (under a thread key: no thread-local storage
// in a library opened at run time, as the real one).
struct LastError {
    int code = 0;
    char text[256] = "";
};
ThreadRecord<LastError> gLastError;

// The calling thread's record, or a spare one without a key or memory.
LastError& ThreadError() {
    static LastError spare;
    LastError* e = gLastError.Get();
    return e ? *e : spare;
}

// Keeps the code beside its text, so that stanGetErrorMessage can tell whether the text belongs to
// the code asked about. Texts over 255 characters are cut.
int SetLastError(int code, const std::string& text) {
    LastError& last = ThreadError();
    last.code = code;
    snprintf(last.text, sizeof last.text, "%s", text.c_str());
    return code;
}

// Takes a handle for one call: 1102 unknown, 1112 busy.
int Acquire(int handle, FakeHandle*& info) {
    // Stays null on failure, so that the caller's Release does not give up a claim that another
    // call holds.
    info = nullptr;
    if (handle < 1 || handle > kMaxHandles) return 1102;
    FakeHandle* h = gTable[handle - 1].load();
    if (!h) return 1102;
    int expected = 0;
    // Tests and claims in one step: of two calls at the same time, one turns 0 into 1 and the
    // other gets 1112 at once, without waiting.
    if (!h->useCount.compare_exchange_strong(expected, 1)) return 1112;
    info = h;
    return 0;
}

// Refers to the caller's pointer instead of copying it, because the guard is built before Acquire
// sets that pointer. The destructor gives the handle back on every way out, also when StanCommon
// throws.
struct Release {
    FakeHandle*& info;
    ~Release() {
        if (info) info->useCount.store(0);
    }
};

// Takes each byte as one code point from 0 to 255. The unsigned loop variable matters: where char
// is signed, byte 0xE9 would otherwise become a huge code point that Upper passes over.
std::u32string Widen(const std::string& bytes) {
    std::u32string out;
    for (unsigned char c : bytes) out.push_back(c);
    return out;
}

// Covers ASCII and Latin-1: 0xE9 becomes 0xC9. 0xF7 is the division sign and has no capital; the
// capital of 0xFF lies outside Latin-1 at 0x178, which stanStan writes as '?'.
char32_t Upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    return c;
}

// Upper-cases the record and joins its words (split at blanks and tabs) in the
// handle's output format.
std::u32string Standardise(const FakeHandle& h, const std::u32string& input) {
    std::vector<std::u32string> words;
    auto prefix = h.parameters.find("Prefix");
    // The prefix enters as one word: it is neither split nor upper-cased, and in the fixed-width
    // formats it takes a field of its own.
    if (prefix != h.parameters.end()) words.push_back(Widen(prefix->second));
    std::u32string word;
    for (char32_t c : input) {
        if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(Upper(c));
        }
    }
    if (!word.empty()) words.push_back(word);

    std::u32string out;
    for (size_t i = 0; i < words.size(); ++i) {
        // Formats 0 and 3 cut each word or fill it with blanks to fieldSize, and 3 adds a zero
        // after it. With size 4, "ab cdefg" becomes "AB  CDEF" in format 0. The other formats put
        // the delimiter between words and the qualifier, if set, around each.
        if (h.formatType == 0 || h.formatType == 3) {
            std::u32string field = words[i].substr(0, static_cast<size_t>(h.fieldSize));
            field.resize(static_cast<size_t>(h.fieldSize), U' ');
            out += field;
            if (h.formatType == 3) out.push_back(0);
        } else {
            if (i > 0) out.push_back(static_cast<unsigned char>(h.delimiter));
            if (h.qualifier) out.push_back(static_cast<unsigned char>(h.qualifier));
            out += words[i];
            if (h.qualifier) out.push_back(static_cast<unsigned char>(h.qualifier));
        }
    }
    return out;
}

// Runs one record; the input and output are code points.
int StanCommon(int handle, const std::u32string& input, std::u32string& output, int outputSize) {
    FakeHandle* h = nullptr;
    Release guard{h};
    int code = Acquire(handle, h);
    if (code) return code;
    // The leading '~' characters stay in the record and reach the output. The handle is held
    // during the sleep, so another call on it meanwhile gets 1112.
    size_t sleeps = 0;
    while (sleeps < input.size() && input[sleeps] == U'~') ++sleeps;
    if (sleeps) std::this_thread::sleep_for(std::chrono::milliseconds(sleeps));
    if (h->workMicroseconds > 0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(h->workMicroseconds);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    // The marker words are sought in an upper-cased copy and anywhere in the text, so "busy" and
    // "Failure" match as well.
    std::u32string upper;
    for (char32_t c : input) upper.push_back(Upper(c));
    if (upper.find(U"BUSY") != std::u32string::npos && h->busyAnswers < 3) {
        ++h->busyAnswers;
        return 1112;
    }
    // The fourth try arrives here with the count at 3 and resets it, so the next BUSY record is
    // refused three times again.
    if (upper.find(U"BUSY") != std::u32string::npos) h->busyAnswers = 0;
    if (upper.find(U"FAIL") != std::u32string::npos)
        return SetLastError(50, "Record rejected by the fake grammar");
    if (upper.find(U"THROW") != std::u32string::npos) throw std::runtime_error("The fake library failed");
    output = Standardise(*h, input);
    // Stored before the size check, so the LastOutput property still gives the whole text of a
    // record that ended with 61.
    h->lastOutput.clear();
    for (char32_t c : output) h->lastOutput.push_back(c < 256 ? static_cast<char>(c) : '?');
    // Equal sizes fail too, since the terminator needs a place: 10 characters need an outputSize
    // of 11. stanStan and stanStanW copy without a check of their own and rely on this one.
    if (static_cast<int>(output.size()) >= outputSize)
        return SetLastError(61, "Output of " + std::to_string(output.size()) + " characters does not fit");
    return 0;
}

// Copies a value into a caller buffer of `size` bytes; 1115 when it does not fit.
int CopyValue(const std::string& text, char* value, int size) {
    if (!value) return 0;
    // The strict comparison leaves room for the terminator.
    if (static_cast<int>(text.size()) < size) {
        memcpy(value, text.c_str(), text.size() + 1);
        return 0;
    }
    if (size > 0) value[0] = '\0';
    return 1115;
}

// Reads a list such as "Prefix=X;Lang=EN": from 0 the '=' is at 6 and the ';' at 8, so Prefix
// becomes X and reading goes on at 9. A piece without '=' ends the reading: "a=1;x;b=2" sets a but
// not b. Parameters not in the list keep their values.
void SetParameters(FakeHandle& h, const char* list) {
    std::string text = list ? list : "";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eq = text.find('=', pos);
        size_t semi = text.find(';', pos);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) break;
        std::string name = text.substr(pos, eq - pos);
        std::string val = text.substr(eq + 1, semi == std::string::npos ? std::string::npos : semi - eq - 1);
        h.parameters[name] = val;
        if (semi == std::string::npos) break;
        pos = semi + 1;
    }
}

// A code without a case gives an empty name, and stanGetErrorMessage then shows the stored text
// alone.
const char* ErrorName(int code) {
    switch (code) {
        case 50:
            return "ERR_STAN_TOOMANY_TOKENS_FOUND";
        case 61:
            return "ERR_STAN_OUTPUT_TOO_LONG";
        case 74:
            return "ERR_OPEN_GRAMMAR_FILE";
        case 1100:
            return "ERR_STAN32_TOOMANY_STANS";
        case 1101:
            return "ERR_STAN32_INVALID_ARG";
        case 1102:
            return "ERR_STAN32_INVALID_ID";
        case 1106:
            return "ERR_STAN32_INVALID_PROPERTY";
        case 1110:
            return "ERR_STAN32_SYSTEM_INVALID_ID";
        case 1112:
            return "ERR_STAN32_ID_ALREADY_IN_USE";
        default:
            return "";
    }
}

}  // namespace

extern "C" {

// Reads the grammar file before taking the table lock, so that file access does not hold up other
// opens and closes. A later Work, Format or Size line replaces an earlier one, while Names lines
// add up. openFlag has no effect.
int stanDebugOpen(const char* grammarName, int openFlag, int debugCode, int debugFlags, int* handle) {
    if (!handle) return 1101;
    std::string name = grammarName ? grammarName : "";
    FILE* f = name.empty() ? nullptr : fopen(name.c_str(), "r");
    if (!f) return SetLastError(74, name + ": " + strerror(name.empty() ? ENOENT : errno));
    long work = 0;
    int format = 1, size = kFieldSize;
    std::vector<std::string> names;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "Names=", 6) == 0) {
            std::string item;
            // A comma ends a name and the end of the line ends the last: "Names=Street,Town"
            // stores Street at the comma and Town after the loop. Stopping at '\r' keeps it out of
            // the last name in files with Windows line ends.
            for (const char* c = line + 6; *c && *c != '\n' && *c != '\r'; ++c) {
                if (*c == ',') names.push_back(item), item.clear();
                else item += *c;
            }
            names.push_back(item);
        }
        if (strncmp(line, "Work=", 5) == 0) work = atol(line + 5);
        if (strncmp(line, "Format=", 7) == 0) format = atoi(line + 7);
        if (strncmp(line, "Size=", 5) == 0) size = atoi(line + 5);
    }
    fclose(f);
    std::lock_guard<std::mutex> lock(gTableLock);
    // Finding and filling the slot under one lock keeps two opens from taking the same one. Slots
    // of closed handles are used again, so a handle number can return for another grammar.
    int slot = 0;
    while (slot < kMaxHandles && gTable[slot].load()) ++slot;
    if (slot == kMaxHandles) return 1100;
    FakeHandle* h = new FakeHandle;
    h->grammar = name;
    h->workMicroseconds = work;
    h->formatType = static_cast<short>(format);
    h->fieldSize = size;
    h->names = std::move(names);
    gTable[slot].store(h);
    *handle = slot + 1;
    if (debugCode == kStanDebugCode) {
        if (debugFlags & 0x10) printf("Fake standardiser grammar %s\n", name.c_str());
        if (debugFlags & 0x20) printf("Files used:\n%s\n", name.c_str());
    }
    (void)openFlag;
    return 0;
}

int stanOpen(const char* grammarName, int openFlag, int* handle) {
    return stanDebugOpen(grammarName, openFlag, 0, 0, handle);
}

// Claims the handle first, so closing one that is held by a call returns 1112 and leaves it open.
// No Release guard is used, since it would write to useCount after the delete.
int stanClose(int handle) {
    FakeHandle* h = nullptr;
    int code = Acquire(handle, h);
    if (code) return code;
    std::lock_guard<std::mutex> lock(gTableLock);
    delete gTable[handle - 1].exchange(nullptr);
    return 0;
}

int stanStan(int handle, const char* input, char* output, int outputSize) {
    if (!input || !output || outputSize <= 0) return 1101;
    std::u32string out;
    int code = StanCommon(handle, Widen(input), out, outputSize);
    if (code) return code;
    // Copies by length, since format 3 output contains zeros that would stop a string copy after
    // the first field.
    size_t i = 0;
    for (; i < out.size(); ++i) output[i] = static_cast<char>(out[i] < 256 ? out[i] : '?');
    output[i] = '\0';
    return 0;
}

int stanStanW(int handle, const wchar_t* input, wchar_t* output, int outputSize) {
    if (!input || !output || outputSize <= 0) return 1101;
    std::u32string in;
    // Takes each wchar_t as one code point, as fits the 32-bit wchar_t of Linux.
    for (const wchar_t* p = input; *p; ++p) in.push_back(static_cast<char32_t>(*p));
    std::u32string out;
    int code = StanCommon(handle, in, out, outputSize);
    if (code) return code;
    size_t i = 0;
    for (; i < out.size(); ++i) output[i] = static_cast<wchar_t>(out[i]);
    output[i] = L'\0';
    return 0;
}

// A macro, because h and its guard must live in the calling function until that returns. It also
// returns 1102 or 1112 from there, so the lines after it can use h without a check.
#define FAKE_TAKE(handle)    \
    FakeHandle* h = nullptr; \
    Release guard{h};        \
    if (int code = Acquire(handle, h)) return code

// No size is passed, so the buffer must hold 256 bytes, as for stanGet_GrammarName; longer text is
// cut.
int stanGet_Description(int handle, char* description) {
    if (!description) return 1101;
    FAKE_TAKE(handle);
    snprintf(description, 256, "Fake grammar %s", h->grammar.c_str());
    return 0;
}

int stanGet_GrammarName(int handle, char* name) {
    if (!name) return 1101;
    FAKE_TAKE(handle);
    snprintf(name, 256, "%s", h->grammar.c_str());
    return 0;
}

// Formats other than 1 report '\0', but the stored delimiter is kept and shows again once the
// format is 1.
int stanGet_OutputDelimiter(int handle, char* delimiter) {
    if (!delimiter) return 1101;
    FAKE_TAKE(handle);
    *delimiter = h->formatType == 1 ? h->delimiter : '\0';
    return 0;
}

int stanPut_OutputDelimiter(int handle, char delimiter) {
    if (delimiter == '\0') return 1101;
    FAKE_TAKE(handle);
    h->delimiter = delimiter;
    return 0;
}

int stanGet_OutputQualifier(int handle, char* qualifier) {
    if (!qualifier) return 1101;
    FAKE_TAKE(handle);
    *qualifier = h->formatType == 1 ? h->qualifier : '\0';
    return 0;
}

// Accepts '\0', unlike the delimiter: Standardise then puts nothing around the words.
int stanPut_OutputQualifier(int handle, char qualifier) {
    FAKE_TAKE(handle);
    h->qualifier = qualifier;
    return 0;
}

int stanGet_OutputFieldCount(int handle, int* count) {
    if (!count) return 1101;
    FAKE_TAKE(handle);
    *count = kFieldCount;
    return 0;
}

// size leaves out the terminator, so the buffer must hold size + 1 bytes. The text for field 1 has
// 52 characters; the 50 passed by stanGet_OutputFieldDescriptions cuts off the last two and needs
// 51 bytes. A field outside 1 to 6 gives an empty text and 0.
int stanGetOutputFieldDescription(int handle, int field, char* description, int size) {
    if (!description) return 1101;
    description[0] = '\0';
    FAKE_TAKE(handle);
    if (field < 1 || field > kFieldCount) return 0;
    std::string text = "Word number " + std::to_string(field) + " of the record, upper-cased by the fake";
    snprintf(description, static_cast<size_t>(size) + 1, "%s", text.c_str());
    return 0;
}

int stanGet_OutputFieldDescriptions(int handle, int field, char* description) {
    return stanGetOutputFieldDescription(handle, field, description, 50);
}

// Names from the grammar file come first, then WordN up to field 6: with "Names=Street,Town",
// field 2 is Town, field 3 is Word3 and field 7 is empty. The buffer must hold 31 bytes; longer
// names are cut to 30 characters.
int stanGet_OutputFieldNames(int handle, int field, char* name) {
    if (!name) return 1101;
    FAKE_TAKE(handle);
    name[0] = '\0';
    if (field >= 1 && static_cast<size_t>(field) <= h->names.size())
        snprintf(name, 31, "%s", h->names[static_cast<size_t>(field - 1)].c_str());
    else if (field >= 1 && field <= kFieldCount)
        snprintf(name, 31, "Word%d", field);
    return 0;
}

int stanGet_OutputFieldSizes(int handle, int field, int* size) {
    if (!size) return 1101;
    FAKE_TAKE(handle);
    *size = field >= 1 && field <= kFieldCount ? h->fieldSize : 0;
    return 0;
}

int stanGet_OutputFormatType(int handle, short* type) {
    if (!type) return 1101;
    FAKE_TAKE(handle);
    *type = h->formatType;
    return 0;
}

int stanPut_OutputFormatType(int handle, short type) {
    if (type < 0 || type > 3) return 1101;
    FAKE_TAKE(handle);
    h->formatType = type;
    return 0;
}

int stanGet_SuggestedDivider(int handle, char* divider) {
    if (!divider) return 1101;
    FAKE_TAKE(handle);
    *divider = ',';
    return 0;
}

// The three built-in names are tested before the parameters, so a parameter called "Name" can be
// set but not read back. An unknown name gives an empty value, not an error code.
int stanGetProperty(int handle, const char* name, char* value, int size) {
    if (!name || !value) return 1101;
    value[0] = '\0';
    FAKE_TAKE(handle);
    std::string n = name;
    if (n == "LastOutput") return CopyValue(h->lastOutput, value, size);
    if (n == "LastOutputLength") return CopyValue(std::to_string(h->lastOutput.size()), value, size);
    if (n == "Name") return CopyValue(h->grammar, value, size);
    auto p = h->parameters.find(n);
    return CopyValue(p == h->parameters.end() ? "" : p->second, value, size);
}

// "PARAMETERS" takes a list and must match in case. "PARAMETER:" matches in any case and its 10
// characters are cut off, so "parameter:Prefix" sets Prefix. A null value stores an empty text and
// does not remove the parameter.
int stanPutProperty(int handle, const char* name, const char* value) {
    if (!name) return 1101;
    FAKE_TAKE(handle);
    std::string n = name;
    if (n == "PARAMETERS") {
        SetParameters(*h, value);
        return 0;
    }
    if (strncasecmp(name, "PARAMETER:", 10) == 0) {
        h->parameters[n.substr(10)] = value ? value : "";
        return 0;
    }
    return 1106;
}

#undef FAKE_TAKE

int stanGet_Properties(const char* name, char* value, int size) {
    std::string n = name ? name : "";
    std::string text;
    if (strcasecmp(n.c_str(), "StanVersion") == 0)
        text = "5.10.113.1";
    else if (strcasecmp(n.c_str(), "Name") == 0)
        text = "Name";
    // What the statement of accuracy asks of an installation with a valid NZ set.
    else if (strcasecmp(n.c_str(), "PAF:ArfVersion:NzPaf") == 0)
        text = "New Zealand 2023.03";
    else if (strcasecmp(n.c_str(), "PAF:ArfStatus:NzPaf") == 0)
        text = "Valid";
    else if (strcasecmp(n.c_str(), "MervishIdPrefix") == 0)
        text = "FAKE01";
    // And of an Australian set, for the report values of a run.
    else if (strcasecmp(n.c_str(), "PAF:ArfVersion:PAF") == 0)
        text = "PAF V2023.04";
    else if (strcasecmp(n.c_str(), "AmasCertifiedDate") == 0)
        text = "01/02/2023";
    if (!value) return static_cast<int>(text.size());
    if (static_cast<int>(text.size()) < size) {
        memcpy(value, text.c_str(), text.size() + 1);
        return 0;
    }
    // Cut to the buffer, whose last byte holds the end of the text.
    if (size > 0) {
        memcpy(value, text.c_str(), static_cast<size_t>(size - 1));
        value[size - 1] = '\0';
    }
    return static_cast<int>(text.size());
}

// Accepts the known names without storing their values.
int stanPut_Properties(const char* name, const char* value) {
    static const char* const known[] = {"UseSockets", "TcpHost", "TcpPort", "AutoLoad"};
    for (const char* k : known)
        if (name && strcasecmp(name, k) == 0) return 0;
    (void)value;
    return 1106;
}

// Adds this thread's last text when it belongs to the code: 50 after a rejected record gives
// "ERR_STAN_TOOMANY_TOKENS_FOUND. Record rejected by the fake grammar". The buffer must hold 256
// bytes.
int stanGetErrorMessage(int code, char* message) {
    if (!message) return 1101;
    snprintf(message, 256, "%s", ErrorName(code));
    LastError& last = ThreadError();
    if (last.code == code && last.text[0]) {
        size_t length = strlen(message);
        snprintf(message + length, 256 - length, "%s%s", length ? ". " : "", last.text);
    }
    // Cleared whichever code was asked about, so a detail is given at most once and a question
    // about another code drops it.
    last.text[0] = '\0';
    return 0;
}

int stanKeepLoaded(const char* grammarName) {
    return grammarName && *grammarName ? 1 : 0;
}
int stanDontKeepLoaded(const char* grammarName) {
    return grammarName && *grammarName ? 1 : 0;
}
int stanUpdate(const char* grammarName) {
    return grammarName && *grammarName ? 1 : 0;
}

// Rereads nothing, so both counts are 0; either pointer may be null.
int stanUpdateGrammars(const char* grammarName, int* grammarsRead, int* handlesSwitched) {
    (void)grammarName;
    if (grammarsRead) *grammarsRead = 0;
    if (handlesSwitched) *handlesSwitched = 0;
    return 0;
}

// When the text does not fit, returns the size needed with the terminator, which
// stanGet_Properties leaves out. The 14 characters fit size 15; size 14 empties the buffer and
// returns 15.
int stanGet_DefaultDirectory(char* directory, int size) {
    static const char kDir[] = "/fake/grammars";
    if (!directory) return 0;
    directory[0] = '\0';
    if (static_cast<int>(sizeof kDir) - 1 < size) {
        memcpy(directory, kDir, sizeof kDir);
        return 0;
    }
    return static_cast<int>(sizeof kDir);
}

// index starts at 1. A null name asks for the length, which is 9 for the first entry.
int stanGet_DefaultProcesses(int index, char* name, int size) {
    static const char* const kNames[] = {"fake1.grm", "fake2.grm"};
    if (index < 1 || index > 2) {
        if (name) name[0] = '\0';
        return 0;
    }
    const char* n = kNames[index - 1];
    int length = static_cast<int>(strlen(n));
    if (!name || size < length) return length;
    memcpy(name, n, static_cast<size_t>(length) + 1);
    return 0;
}

int stanPut_DefaultDirectory(const char* directory) {
    (void)directory;
    return 0;
}

}  // extern "C"
