// StanGrammar and the standardiser's texts.

#include "service/core/RequestStrings.h"
#include "service/batch/StanGrammar.h"

#include <cstdlib>
#include <cstring>

#include "common/text/CharSets.h"
#include "service/batch/FileFormat.h"
#include "service/core/ServiceLibraries.h"

// ".." is refused anywhere in the name, so "x..grm" fails although it has no folder part.
bool IsPlainGrammarName(const char* name) {
    return name && !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
}

// The binding is held by reference and must outlive this object.
StanGrammar::StanGrammar(StanLibWrapper* stanLib) : lib(stanLib ? *stanLib : gSoapsvr_StanLib) {}

StanGrammar::~StanGrammar() {
    Close();
}

// The members are reset even when stanClose reports an error, so a second call finds no handle and
// answers 0.
int StanGrammar::Close() {
    int code = 0;
    if (handle && lib.stanClose) code = lib.stanClose(handle);
    handle = 0;
    bufferLength = 0;
    delimiter = 0;
    wideDelimiter = 0;
    fieldNames.clear();
    fieldSizes.clear();
    return code;
}

// Closing first keeps the field lists from growing across grammars. If a step after stanOpen
// fails, the handle stays set, and Close, the next Open or the destructor releases it.
int StanGrammar::Open(const char* grammarName) {
    Close();
    if (!lib.IsLoaded()) return ERR_LIBWRAP_LIBRARYNOTLOADED;
    if (!IsPlainGrammarName(grammarName)) return kStanGrammarNotFound;
    int opened = 0;
    int code = lib.stanOpen(grammarName, 0, &opened);
    if (code) return code;
    handle = opened;
    short type = 0;
    if ((code = lib.stanGet_OutputFormatType(handle, &type))) return code;
    // Type 2 is switched to tab-delimited and type 1 keeps its own delimiter; for other types it
    // stays 0, which makes Standardise split by field sizes.
    if (type == 2) {
        if ((code = lib.stanPut_OutputFormatType(handle, 1))) return code;
        delimiter = '\t';
        if ((code = lib.stanPut_OutputDelimiter(handle, '\t'))) return code;
        if ((code = lib.stanPut_OutputQualifier(handle, '\0'))) return code;
    } else if (type == 1) {
        if ((code = lib.stanGet_OutputDelimiter(handle, &delimiter))) return code;
    }
    wideDelimiter = CharAnsiToWide(static_cast<unsigned char>(delimiter));
    int count = 0;
    if ((code = lib.stanGet_OutputFieldCount(handle, &count))) return code;
    bool zeroSize = false;
    // The library numbers output fields from 1.
    for (int n = 1; n <= count; ++n) {
        char name[1024] = "";
        int size = 0;
        if ((code = lib.stanGet_OutputFieldNames(handle, n, name))) return code;
        if ((code = lib.stanGet_OutputFieldSizes(handle, n, &size))) return code;
        fieldNames.push_back(name);
        fieldSizes.push_back(size);
        // One extra character per field leaves room for a delimiter: six fields of size 3 need 6 *
        // (3 + 1) = 24.
        bufferLength += size + 1;
        if (size == 0) zeroSize = true;
    }
    // A field of size 0 adds just 1 to the sum, which says little about its output, so the length
    // is raised to at least 255.
    if (zeroSize && bufferLength < 255) bufferLength = 255;
    return 0;
}

int StanGrammar::Run(const wchar_t* input, std::wstring& record) {
    if (!lib.stanStanW) return ERR_LIBWRAP_LOADFUNCTIONS;
    std::vector<wchar_t> buffer(static_cast<size_t>(bufferLength) + 1, L'\0');
    int code = lib.stanStanW(handle, input, buffer.data(), bufferLength + 1);
    // The buffer is sized from the declared fields, and longer output is fetched whole through the
    // library's property. If that fails too, the caller gets the too-long code.
    if (code == kStanOutputTooLong) return GetLastOutput(record) ? 0 : kStanOutputTooLong;
    if (code) return code;
    record = buffer.data();
    return 0;
}

int StanGrammar::Standardise(const wchar_t* input, std::wstring& record) {
    return Run(input, record);
}

int StanGrammar::Standardise(const wchar_t* input, std::vector<std::wstring>& fields) {
    std::wstring record;
    // On an error code the caller's fields are left as they were.
    if (int code = Run(input, record)) return code;
    if (delimiter) {
        bool unclosed = false;
        // A failed split may leave some leading fields behind; they are replaced by one empty
        // field per output name. A successful split can give fewer or more fields than there are
        // names.
        if (!SplitDelimitedW(record.c_str(), wideDelimiter, 0, fields, unclosed))
            fields.assign(fieldNames.size(), std::wstring());
    } else {
        SplitFixedWidthW(record.c_str(), fieldSizes, fields);
    }
    return 0;
}

int StanGrammar::SetDelimiter(char d) {
    int code;
    if ((code = lib.stanPut_OutputFormatType(handle, 1))) return code;
    if ((code = lib.stanPut_OutputDelimiter(handle, d))) return code;
    if ((code = lib.stanPut_OutputQualifier(handle, '\0'))) return code;
    // Set after the library has accepted all three settings, so on a failure records are still
    // split by the previous delimiter.
    delimiter = d;
    wideDelimiter = CharAnsiToWide(static_cast<unsigned char>(d));
    return 0;
}

// Asks for the length first and then for the text in a buffer of that size plus a terminator, so
// 59 bytes need 60. The text is converted from UTF-8, and output is untouched when false is
// returned.
bool StanGrammar::GetLastOutput(std::wstring& output) {
    if (!lib.stanGetProperty) return false;
    char lengthText[31] = "";
    if (lib.stanGetProperty(handle, "LastOutputLength", lengthText, sizeof lengthText)) return false;
    long length = strtol(lengthText, nullptr, 10);
    if (length < 0) return false;
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (lib.stanGetProperty(handle, "LastOutput", text.data(), static_cast<int>(length) + 1)) return false;
    output = Utf8ToWide(std::string(text.data()));
    return true;
}

std::string StanErrorTextOf(int code, StanLibWrapper* stanLib) {
    StanLibWrapper& lib = stanLib ? *stanLib : gSoapsvr_StanLib;
    char text[256] = "";
    // An unknown code for which the library succeeds with an empty text gives "", not the
    // "Undefined" text.
    if (!lib.stanGetErrorMessage || lib.stanGetErrorMessage(code, text) != 0)
        return "Undefined Stan Error: " + std::to_string(code);
    return NameFilesOnly(text);
}

std::string GetStanLibProperty(const char* name, StanLibWrapper* stanLib) {
    StanLibWrapper& lib = stanLib ? *stanLib : gSoapsvr_StanLib;
    // The call is told 255, which keeps the last byte as a terminator.
    char value[256] = "";
    if (!lib.stanGet_Properties || lib.stanGet_Properties(name, value, 255) != 0) return "";
    return value;
}
