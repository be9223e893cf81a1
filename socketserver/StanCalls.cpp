// The request lines of the standardiser library libmarrel.

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/text/CharSets.h"
#include "socketserver/CallTable.h"
#include "socketserver/Carrowd.h"
#include "socketserver/Connection.h"
#include "socketserver/GrammarNames.h"
#include "standardiser/api/StanErrors.h"
#include "standardiser/net/LineFields.h"

namespace {

using Table = CallTable<StanLibWrapper>;

// The getters whose failures all arrive as one code.
int Getter(int code) {
    // The library's different failure codes are folded into ERR_SOCSVR_STAN_VALUE, so the client
    // learns that a getter failed but not why; 0 stays 0.
    return code ? ERR_SOCSVR_STAN_VALUE : 0;
}

// Calls of the library that name a grammar file: only names inside the
// grammar folder reach it.
template <class F>
void GrammarCall(Connection& c, const char* name, F call) {
    // Filled by CheckGrammarName. It is this string, not the name as sent, that goes to the
    // library, and it must outlive the call because only its c_str() is passed.
    std::string safe;
    int code = CheckGrammarName(name, safe);
    // A refused name answers with the check's own code and the callback does not run.
    // DontKeepLoaded, KeepLoaded and Update differ only in that callback.
    c.ReplyCode(code ? code : call(safe.c_str()));
}

// Arguments arrive as mode, tab, grammar name: for "0\tau_address.grm" the split leaves "0" in
// args and points name at "au_address.grm".
void Open(Connection& c, StanLibWrapper& L, char* args) {
    char* name;
    SplitAtTab(args, name);
    std::string safe;
    // Stays 0 when the name is refused, since stanOpen is then skipped.
    int handle = 0;
    int code = CheckGrammarName(name, safe);
    if (!code) code = L.stanOpen(safe.c_str(), std::atoi(args), &handle);
    // The connection's handle set goes along with the result. It is the same set that
    // GetProperties consults through Own, that Close erases from and that DispatchStanCall passes
    // to the table.
    c.ReplyOpened(c.stanHandles, code, handle);
}

// Unlike the other getters this one sends the bare text, with no status number and tab before it,
// because Reply takes the whole line as given.
void GetErrorMessage(Connection& c, StanLibWrapper& L, char* args) {
    char text[256] = "";
    L.stanGetErrorMessage(std::atoi(args), text);
    c.Reply(text);
}

void GetDefaultDirectory(Connection& c, StanLibWrapper& L, char*) {
    char text[260] = "";
    // The size passed is one less than the array's, which leaves the last byte as the terminator.
    // The array starts out empty, so there is a valid string to send even if the call fails
    // without writing one.
    c.ReplyText(Getter(L.stanGet_DefaultDirectory(text, 259)), text);
}

void GetDefaultProcesses(Connection& c, StanLibWrapper& L, char* args) {
    char text[260] = "";
    c.ReplyText(Getter(L.stanGet_DefaultProcesses(std::atoi(args), text, 259)), text);
}

// A name "N:property" asks for a property of handle N: only of a handle of this connection.
void GetProperties(Connection& c, StanLibWrapper& L, char* args) {
    // Only a name that begins with a digit can carry a handle prefix here. The cast matters
    // because isdigit is undefined for a negative char, which bytes above 127 are where char is
    // signed.
    if (std::isdigit(static_cast<unsigned char>(args[0]))) {
        char* end = nullptr;
        long number = std::strtol(args, &end, 10);
        // "7:Name" gives number 7 with end at the colon, and is refused unless 7 is in this
        // connection's set. "7Name" has no colon after the digits, so it goes on to the library as
        // an ordinary name.
        if (number > 0 && number <= INT_MAX && end && *end == ':' &&
            !Connection::Own(c.stanHandles, static_cast<int>(number))) {
            // The same code as any failed getter, so the reply does not tell a client whether
            // another connection holds that handle.
            c.ReplyText(ERR_SOCSVR_STAN_VALUE, "");
            return;
        }
    }
    char text[2048] = "";
    c.ReplyText(Getter(L.stanGet_Properties(args, text, 2047)), text);
}

// The server's library stays local: its socket settings are not the client's to change.
void PutProperties(Connection& c, StanLibWrapper& L, char* args) {
    char* value;
    SplitAtTab(args, value);
    // Tested after the split, so that args is the setting's name alone, without its value.
    if (IsLocalOnlySetting(args)) return c.ReplyCode(ERR_STAN32_NOT_VIA_SOCKETS);
    c.ReplyCode(L.stanPut_Properties(args, value));
}

void PutDefaultDirectory(Connection& c, StanLibWrapper& L, char* args) {
    c.ReplyCode(L.stanPut_DefaultDirectory(args));
}

void DontKeepLoaded(Connection& c, StanLibWrapper& L, char* args) {
    GrammarCall(c, args, [&](const char* name) { return L.stanDontKeepLoaded(name); });
}

void KeepLoaded(Connection& c, StanLibWrapper& L, char* args) {
    GrammarCall(c, args, [&](const char* name) { return L.stanKeepLoaded(name); });
}

void Update(Connection& c, StanLibWrapper& L, char* args) {
    GrammarCall(c, args, [&](const char* name) { return L.stanUpdate(name); });
}

void UpdateGrammars(Connection& c, StanLibWrapper& L, char* args) {
    // The pointer is tested before use: where it is null the client gets
    // ERR_SOCSVR_FUNCTION_MISSING instead of the server calling through null. StanUtf8,
    // PutProperty and GetProperty do the same.
    if (!L.stanUpdateGrammars) return c.ReplyCode(ERR_SOCSVR_FUNCTION_MISSING);
    std::string safe;
    // Both start at 0 because they are sent even when the name is refused and the library never
    // sets them.
    int read = 0, switched = 0;
    int code = CheckGrammarName(args, safe);
    if (!code) code = L.stanUpdateGrammars(safe.c_str(), &read, &switched);
    c.ReplyNumbers(code, read, switched);
}

// Calls that take no handle. A handler is reached only through its row here or in kWithHandle, so
// a new call needs both the function and the row, in the table that matches its signature.
const Table::NoIdRow kNoHandle[] = {
    {"stanOpen", Open},
    {"stanGetErrorMessage", GetErrorMessage},
    {"stanGetDefaultDirectory", GetDefaultDirectory},
    {"stanGetDefaultProcesses", GetDefaultProcesses},
    {"stanGetProperties", GetProperties},
    {"stanPutProperties", PutProperties},
    {"stanPutDefaultDirectory", PutDefaultDirectory},
    {"stanDontKeepLoaded", DontKeepLoaded},
    {"stanKeepLoaded", KeepLoaded},
    {"stanUpdate", Update},
    {"stanUpdateGrammars", UpdateGrammars},
};

void Close(Connection& c, StanLibWrapper& L, int h, char*) {
    c.ReplyCode(L.stanClose(h));
    // The handle leaves the set whatever stanClose returned, so after this the connection no
    // longer counts as its owner.
    c.stanHandles.erase(h);
}

void Stan(Connection& c, StanLibWrapper& L, int h, char* input) {
    char text[2048] = "";
    c.ReplyText(L.stanStan(h, input, text, 2047), text);
}

// Wide standardising of UTF-8 text. Fixed-length output whose fields end in
// NULs travels with each NUL as character 30 (and each character 30 as a
// blank), so that it stays one line; the client turns them back.
void StanUtf8(Connection& c, StanLibWrapper& L, int h, char* input) {
    if (!L.stanStanW) return c.ReplyCode(ERR_SOCSVR_FUNCTION_MISSING);
    constexpr int kOutput = 2048;
    std::wstring wide;
    ReadUtf8StringTolerant(wide, input);
    // Zeroed throughout, so that cells the library leaves alone read as NUL and not as stray
    // values when the loop below goes over the fixed length.
    wchar_t out[kOutput] = {};
    int code = L.stanStanW(h, wide.c_str(), out, kOutput - 1);
    short type = 0;
    char size[64] = "";
    // The conditions run from left to right and stop at the first that fails: the output must
    // exist, be of the NUL-delimited fixed type and have a size that can be asked for. Otherwise
    // the text is sent as it came.
    if (code == 0 && L.stanGet_OutputFormatType(h, &type) == 0 &&
        type == StanLibWrapper::OutputFormatType_NullDelimFixed && L.stanGetProperty &&
        L.stanGetProperty(h, "FixedLengthOutputSize", size, 63) == 0) {
        long n = std::atol(size);
        // The last cell of the stated size is left out, so its NUL still ends the text. With size
        // 5 and cells A, B, NUL, C, NUL the limit is 4 and the result is A, B, character 30, C. A
        // size of 0 gives -1 and the loop does not run; a large one stops at 2047.
        long limit = n - 1 < kOutput - 1 ? n - 1 : kOutput - 1;
        for (long i = 0; i < limit; ++i) {
            // One pass with else-if keeps the two replacements apart: a NUL just turned into 30 is
            // not then turned into a blank.
            if (out[i] == 0)
                out[i] = 30;
            else if (out[i] == 30)
                out[i] = L' ';
        }
    }
    c.ReplyText(code, code == 0 ? WideToUtf8(out).c_str() : "");
}

void GetDescription(Connection& c, StanLibWrapper& L, int h, char*) {
    char text[260] = "";
    c.ReplyText(L.stanGet_Description(h, text), text);
}

void GetGrammarName(Connection& c, StanLibWrapper& L, int h, char*) {
    char text[260] = "";
    c.ReplyText(L.stanGet_GrammarName(h, text), text);
}

// Characters travel as signed decimal numbers; a number sent is cut to 8 bits.
template <auto Get>
void GetChar(Connection& c, StanLibWrapper& L, int h, char*) {
    // Get is a pointer to a member of the wrapper, fixed at compile time, so one body serves the
    // delimiter, the qualifier and the suggested divider.
    char value = 0;
    int code = (L.*Get)(h, &value);
    // Through signed char the number is the same whether plain char is signed or not: byte 233 is
    // sent as -23.
    c.ReplyNumbers(code, static_cast<signed char>(value));
}

template <auto Put>
void PutChar(Connection& c, StanLibWrapper& L, int h, char* args) {
    // Sending 233 or -23 stores the same byte, so a value from GetChar can be sent back unchanged;
    // 300 is cut to 44.
    c.ReplyCode((L.*Put)(h, static_cast<char>(std::atoi(args))));
}

void GetOutputFieldCount(Connection& c, StanLibWrapper& L, int h, char*) {
    int count = 0;
    int code = L.stanGet_OutputFieldCount(h, &count);
    c.ReplyNumbers(code, count);
}

void GetOutputFieldDescriptions(Connection& c, StanLibWrapper& L, int h, char* args) {
    char text[256] = "";
    int field = std::atoi(args);
    // The call that is told the buffer's size is preferred; the one without a size is used only
    // where the first pointer is null.
    int code = L.stanGetOutputFieldDescription ? L.stanGetOutputFieldDescription(h, field, text, 255)
                                               : L.stanGet_OutputFieldDescriptions(h, field, text);
    c.ReplyText(code, text);
}

void GetOutputFieldNames(Connection& c, StanLibWrapper& L, int h, char* args) {
    char text[40] = "";
    c.ReplyText(L.stanGet_OutputFieldNames(h, std::atoi(args), text), text);
}

void GetOutputFieldSizes(Connection& c, StanLibWrapper& L, int h, char* args) {
    int size = 0;
    int code = L.stanGet_OutputFieldSizes(h, std::atoi(args), &size);
    c.ReplyNumbers(code, size);
}

void GetOutputFormatType(Connection& c, StanLibWrapper& L, int h, char*) {
    short type = 0;
    int code = L.stanGet_OutputFormatType(h, &type);
    c.ReplyNumbers(code, type);
}

void PutOutputFormatType(Connection& c, StanLibWrapper& L, int h, char* args) {
    // The number is narrowed to 16 bits before the library sees it, so 65536 arrives as 0.
    c.ReplyCode(L.stanPut_OutputFormatType(h, static_cast<short>(std::atoi(args))));
}

void DumpGrammarTable(Connection& c, StanLibWrapper&, int, char*) {
    // Answers with status 0 and a fixed text; neither the library nor the handle is used.
    c.Reply("0\tNot yet implemented");
}

void PutProperty(Connection& c, StanLibWrapper& L, int h, char* args) {
    if (!L.stanPutProperty) return c.ReplyCode(ERR_SOCSVR_FUNCTION_MISSING);
    char* value;
    SplitAtTab(args, value);
    c.ReplyCode(L.stanPutProperty(h, args, value));
}

void GetProperty(Connection& c, StanLibWrapper& L, int h, char* args) {
    if (!L.stanGetProperty) return c.ReplyCode(ERR_SOCSVR_FUNCTION_MISSING);
    char text[256] = "";
    c.ReplyText(L.stanGetProperty(h, args, text, 255), text);
}

// Calls on an open handle. Their handlers receive it as the int h, already taken off the line, so
// args starts at what follows it.
const Table::IdRow kWithHandle[] = {
    {"stanClose", Close},
    {"stanStan", Stan},
    {"stanStanUtf8", StanUtf8},
    {"stanGetDescription", GetDescription},
    {"stanGetGrammarName", GetGrammarName},
    {"stanGetOutputDelimiter", GetChar<&StanLibWrapper::stanGet_OutputDelimiter>},
    {"stanPutOutputDelimiter", PutChar<&StanLibWrapper::stanPut_OutputDelimiter>},
    {"stanGetOutputQualifier", GetChar<&StanLibWrapper::stanGet_OutputQualifier>},
    {"stanPutOutputQualifier", PutChar<&StanLibWrapper::stanPut_OutputQualifier>},
    {"stanGetOutputFieldCount", GetOutputFieldCount},
    {"stanGetOutputFieldDescriptions", GetOutputFieldDescriptions},
    {"stanGetOutputFieldNames", GetOutputFieldNames},
    {"stanGetOutputFieldSizes", GetOutputFieldSizes},
    {"stanGetOutputFormatType", GetOutputFormatType},
    {"stanPutOutputFormatType", PutOutputFormatType},
    {"stanGetSuggestedDivider", GetChar<&StanLibWrapper::stanGet_SuggestedDivider>},
    {"stanDumpGrammarTable", DumpGrammarTable},
    {"stanPutProperty", PutProperty},
    {"stanGetProperty", GetProperty},
};

}  // namespace

void DispatchStanCall(Connection& c, const char* name, char* args, bool& recognised) {
    // Set before the early return, so that a call answered with 992 also counts as recognised.
    // Dispatch gets the same flag by reference.
    recognised = true;
    // Comes before any use of gLibs.stan, whose functions the handlers call mostly without a test
    // of their own.
    if (!gLibs.stanLoaded) return c.Reply("992\tStandardiser library not loaded");
    Table::Dispatch(c, gLibs.stan, name, args, kNoHandle, kWithHandle, c.stanHandles, recognised);
}
