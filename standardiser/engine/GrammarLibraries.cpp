/*
 * Opens the shared libraries a grammar names, binds their functions and calls them for statements.
 * LoadGrammarLibraries works in three passes (open, bind, initialise) and fills vectors in
 * DynamicGrammarInfo whose indexes match the grammar's sections and functions. CStan::CallDll
 * looks up handle, function and initialise result by those indexes, and lets the grammar's error
 * actions decide what a missing library or a failed call means. UnloadGrammarLibraries runs the
 * final functions, closes the handles and clears the pointers, so it must follow the last call.
 */
#include "standardiser/engine/GrammarLibraries.h"

#include <cxxabi.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/LibraryWrapper.h"
#include "common/Portability.h"
#include "common/text/CharSets.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/GrammarTable.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarText.h"

bool bDllMainProcessDetach = false;

namespace {

// Decides whether a result counts as a failure: with DLL_ZERO_ERROR 0 fails and 4 does not, with
// DLL_NONZERO_ERROR it is the reverse. For other types no value is an error.
bool IsError(DllErrorType type, int v) {
    switch (type) {
        case DLL_ZERO_ERROR:
            return v == 0;
        case DLL_NONZERO_ERROR:
            return v != 0;
        default:
            return false;
    }
}

// Writes the text into the caller's error buffer, cut at size, then terminated.
void SetError(char* error, size_t size, const std::string& text) {
    if (!error || size == 0) return;
    size_t n = text.size() < size ? text.size() : size;
    std::memcpy(error, text.data(), n);
    // When the text has size characters or more, this writes error[size]. The buffer therefore
    // needs size + 1 bytes: a char[8] is passed with size 7.
    error[n] = 0;
}

// Ignores case and serves the file name; GetFunctionAddressFromDll compares the section name
// exactly.
bool IsWendleSection(const char* name) {
    return strcasecmp(name, "wendle32.dll") == 0 || strcasecmp(name, "wendle32") == 0;
}

// The dynamic loader's last message, at most 127 characters.
std::string LoaderMessage() {
    char text[128];
    QZDLL::GetError(text, sizeof text);
    return text;
}

void SetExtra(GrammarLoader& loader, const std::string& text) {
    StrCopyN(loader.sExtraError, text.c_str(), 255);
}

// Runs an initialise or final function; an exception it raises is logged and
// reported as 96.
int CallInitFinal(DynamicGrammarInfo::DllInitFinalPtr function, const std::string& what, int& result) {
    try {
        result = function();
        // 0 means that the function returned, not that it succeeded; the caller judges result
        // itself. After an exception result keeps its old value.
        return 0;
    } catch (abi::__forced_unwind&) {
        // Thread cancellation unwinds the stack with this exception. It must go on, since a catch
        // (...) that swallows it makes the runtime abort the process.
        throw;
    } catch (...) {
        write_file(what.c_str());
        return ERR_STAN_DLL_CALL_EXCEPTION;
    }
}

}  // namespace

std::string GrammarLibraryFileName(const char* sectionName) {
    char name[256];
    StrCopyN(name, sectionName ? sectionName : "", 255);
    if (IsWendleSection(name)) std::strcpy(name, "libwendle.so");
    // Measured after the replacement above, so "libwendle.so" is seen to have its ending already.
    size_t length = std::strlen(name);
    // A name of three characters or fewer gets the ending in any case, so ".so" becomes ".so.so".
    bool appendSo = length <= 3 || std::strcmp(name + length - 3, ".so") != 0;
    // A name that would become 255 characters or longer is used as it is.
    if (appendSo && length + 3 >= 255) return name;
    std::string result = name;
    if (appendSo) result += ".so";
    // Names that start with a path or a variable such as $ORIGIN, and names that already begin
    // with "lib", get no prefix.
    bool prefix = name[0] != '.' && name[0] != '/' && name[0] != '$' && std::strncmp(name, "lib", 3) != 0;
    // The prefix is dropped when it would bring the name to 255 characters: 251 characters become
    // 254 with ".so" and stay without "lib".
    if (prefix && result.size() + 3 < 255) result = "lib" + result;
    return result;
}

void* GetFunctionAddressFromDll(const char* libraryName, const char* functionName, void* handle) {
    // Null stands for "not found", so callers need no separate check for a library that is not
    // open.
    if (!handle || !functionName) return nullptr;
    std::string symbol = functionName;
    if (libraryName &&
        (std::strcmp(libraryName, "wendle32.dll") == 0 || std::strcmp(libraryName, "wendle32") == 0) &&
        std::strncmp(functionName, "paf", 3) != 0)
        symbol = "paf" + symbol;
    // Measured with the prefix included; a name that is too long is reported like a missing
    // function.
    if (symbol.size() > 255) return nullptr;
    return QZDLL::GetProc(handle, symbol.c_str());
}

// Stops at the first error and leaves the libraries opened so far in vLibraries, so the caller has
// to run UnloadGrammarLibraries after a failure too. All libraries are open and the statement
// functions bound before the first initialise function runs.
int LoadGrammarLibraries(GrammarLoader& loader, const char* directory) {
    const CGrammar& g = loader.oGrammar;
    DynamicGrammarInfo& info = loader.oDynamicInfo;
    size_t sections = g.vLibrarySections.size();
    // resize keeps entries that are already there and fills new ones with null or 0, which the
    // later passes and CallDll read as "not loaded".
    info.vLibraries.resize(sections, nullptr);
    info.vFinalFunctions.resize(sections, nullptr);
    info.vInitResults.resize(sections, 0);
    info.vFunctions.resize(g.vLibraryFunctions.size(), nullptr);

    for (size_t i = 0; i < sections; ++i) {
        // A handle that is already open is kept; opening it again would lose the first one.
        if (info.vLibraries[i]) continue;
        const DllDef& d = g.vLibrarySections[i];
        std::string name = GrammarLibraryFileName(d.sLibraryName);
        char path[PATH_MAX];
        // The grammar's directory is tried first. If the file is not there, or no directory is
        // given, the bare file name goes to QZDLL::Load.
        if (!(directory && *directory && prependDirectory(path, directory, name.c_str(), sizeof path - 1) &&
              FileExists_(path)))
            StrCopyN(path, name.c_str(), sizeof path - 1);
        info.vLibraries[i] = QZDLL::Load(path);
        // A library that may be missing leaves a null handle, and its functions take their
        // onLoadError action when called.
        if (!info.vLibraries[i] && d.bFailOnLoadError) {
            SetExtra(loader, std::string(path) + ". " + LoaderMessage());
            return ERR_GRAMMAR_DLL_CANNOT_LOAD;
        }
    }

    for (size_t f = 0; f < g.vLibraryFunctions.size(); ++f) {
        const DllFunction& fn = g.vLibraryFunctions[f];
        // Functions of a library that is not open stay null without an error here, even when their
        // mode is kFail; CallDll reports them at the call.
        if (fn.iLibrary < 0 || static_cast<size_t>(fn.iLibrary) >= sections || !info.vLibraries[fn.iLibrary])
            continue;
        const DllDef& d = g.vLibrarySections[fn.iLibrary];
        const char* exportName = fn.pExportName ? fn.pExportName : fn.sCallName;
        GetFunctionFromDll(d.sLibraryName, exportName, info.vLibraries[fn.iLibrary], info.vFunctions[f]);
        // Just kFail ends the load. The other modes wait until the function is called.
        if (!info.vFunctions[f] && fn.onLoadError.iMode == DllErrorAction::kFail) {
            SetExtra(loader, std::string(d.sLibraryName) + ": " + exportName + ". " + LoaderMessage());
            return ERR_GRAMMAR_DLL_FUNCTION_INVALID;
        }
    }

    for (size_t i = 0; i < sections; ++i) {
        if (!info.vLibraries[i]) continue;
        const DllDef& d = g.vLibrarySections[i];
        if (d.pFinalFunction) {
            // Looked up before the initialise function runs, so a missing but required final
            // function stops the load before this library has set anything up.
            GetFunctionFromDll(d.sLibraryName, d.pFinalFunction, info.vLibraries[i], info.vFinalFunctions[i]);
            if (!info.vFinalFunctions[i] && d.bFinalRequired) {
                SetExtra(loader,
                         std::string(d.sLibraryName) + ": " + d.pFinalFunction + ". " + LoaderMessage());
                return ERR_GRAMMAR_DLL_FUNCTION_INVALID;
            }
        }
        if (!d.pInitFunction) continue;
        DynamicGrammarInfo::DllInitFinalPtr init = nullptr;
        GetFunctionFromDll(d.sLibraryName, d.pInitFunction, info.vLibraries[i], init);
        if (!init) {
            if (!d.bInitRequired) continue;
            SetExtra(loader, std::string(d.sLibraryName) + ": " + d.pInitFunction + ". " + LoaderMessage());
            return ERR_GRAMMAR_DLL_FUNCTION_INVALID;
        }
        std::string what = std::string(d.sLibraryName) + ":" + d.pInitFunction;
        int result = 0;
        if (int rc = CallInitFinal(init, what, result)) {
            // Cleared so that the unload does not finalise a library whose initialise function
            // threw.
            info.vFinalFunctions[i] = nullptr;
            SetExtra(loader, what);
            return rc;
        }
        if (IsError(d.iInitErrorType, result) && d.bFailOnInitError) {
            SetExtra(loader, std::string(d.sLibraryName) + ": " + d.pInitFunction +
                                 "() returned: " + std::to_string(result));
            // A library that failed to initialise is not finalised.
            info.vFinalFunctions[i] = nullptr;
            return ERR_GRAMMAR_DLL_CALL;
        }
        // Kept also when it is an error that the section tolerates: CallDll tests it again on each
        // call and takes the function's onInitError action.
        info.vInitResults[i] = result;
    }
    return 0;
}

int UnloadGrammarLibraries(GrammarLoader& loader) {
    if (bDllMainProcessDetach) return 0;
    const CGrammar& g = loader.oGrammar;
    DynamicGrammarInfo& info = loader.oDynamicInfo;
    // All final functions run before the first library is closed, so one of them can still use
    // code in another section's library.
    for (size_t i = 0; i < info.vLibraries.size(); ++i) {
        if (!info.vLibraries[i] || i >= info.vFinalFunctions.size() || !info.vFinalFunctions[i]) continue;
        const char* name = i < g.vLibrarySections.size() ? g.vLibrarySections[i].sLibraryName : "";
        const char* final = i < g.vLibrarySections.size() && g.vLibrarySections[i].pFinalFunction
                                ? g.vLibrarySections[i].pFinalFunction
                                : "";
        int ignored = 0;
        // The result and any exception are ignored, so one final function cannot keep the others
        // from running.
        CallInitFinal(info.vFinalFunctions[i], std::string(name) + ":" + final, ignored);
    }
    int result = 0;
    for (void*& handle : info.vLibraries) {
        if (!handle) continue;
        if (!QZDLL::Unload(handle)) result = ERR_GRAMMAR_DLL_FREE;
        // Nulled even when closing failed, so a repeated unload does not try the handle again. The
        // loop goes on to the remaining libraries.
        handle = nullptr;
    }
    // These pointers lead into code that may no longer be mapped. Clearing them also keeps a
    // second unload from running a final function twice.
    std::fill(info.vFinalFunctions.begin(), info.vFinalFunctions.end(), nullptr);
    std::fill(info.vFunctions.begin(), info.vFunctions.end(), nullptr);
    return result;
}

void write_file(const char* text) {
    // Built whole: the text (a library and a function name) has no fixed bound.
    std::string line = std::string("Exception occurred in calling ") + (text ? text : "DLL") + "\n";
    AppendToStanLog(line.c_str());
    std::fputs(line.c_str(), stdout);
    // Flushed at once, so the line is out even if the process ends abnormally soon after.
    std::fflush(stdout);
}

// Calls library function f with the input text and returns 0 or an error code. Failures before the
// call (no library, no function, failed initialise) go through takeAction and may still return 0.
// A real call passes one buffer that carries the input in and the result out.
int CStan::CallDll(int f, const std::wstring& input, std::wstring* output, char* error, size_t size) {
    const CGrammar& g = *pGrammar;
    if (f < 0 || static_cast<size_t>(f) >= g.vLibraryFunctions.size()) return ERR_SYS_DONTKNOW_OPERAND;
    const DllFunction& fn = g.vLibraryFunctions[f];
    if (fn.iLibrary < 0 || static_cast<size_t>(fn.iLibrary) >= g.vLibrarySections.size())
        return ERR_SYS_DONTKNOW_OPERAND;
    const DllDef& lib = g.vLibrarySections[fn.iLibrary];
    const char* exportName = fn.pExportName ? fn.pExportName : fn.sCallName;
    // Captured by reference below: toVariable stores whatever v holds at that moment, which is 0
    // before any call, the initialise result, or the function's result.
    int v = 0;

    // An index out of range, such as -1, writes nothing.
    auto toVariable = [&](int variable) {
        if (variable >= 0 && static_cast<size_t>(variable) < vNumericVariables.size())
            vNumericVariables[variable] = v;
    };
    auto takeAction = [&](const DllErrorAction& action) -> int {
        // A null literal gives an empty string; an index out of range leaves the output as it was.
        auto returnLiteral = [&] {
            if (output && action.iLiteral >= 0 && static_cast<size_t>(action.iLiteral) < g.vLiterals.size())
                *output = g.vLiterals[action.iLiteral] ? g.vLiterals[action.iLiteral] : L"";
        };
        switch (action.iMode) {
            case DllErrorAction::kContinue:
                return 0;
            case DllErrorAction::kTo:
                toVariable(action.iNumericVariable);
                return 0;
            case DllErrorAction::kReturn:
                returnLiteral();
                return 0;
            case DllErrorAction::kToAndReturn:
                toVariable(action.iNumericVariable);
                returnLiteral();
                return 0;
            case DllErrorAction::kFail:
                // The general code for a failure that has no result of its own; a failed call
                // returns its negated result further down.
                return ERR_STAN_DLL_CALL;
            default:
                return ERR_SYS_SWITCH;
        }
    };

    const DynamicGrammarInfo* info = pDynamicInfo;
    size_t library = static_cast<size_t>(fn.iLibrary);
    void* handle = info && library < info->vLibraries.size() ? info->vLibraries[library] : nullptr;
    if (!handle) {
        // The error text is set before the action is chosen, so it can be filled although the call
        // returns 0. Go by the return code.
        SetError(error, size, std::string("DLL not loaded: ") + lib.sLibraryName);
        return takeAction(fn.onLoadError);
    }
    DynamicGrammarInfo::DllFunctionPtr function =
        static_cast<size_t>(f) < info->vFunctions.size() ? info->vFunctions[f] : nullptr;
    if (!function) {
        SetError(error, size, std::string("DLL function not found: ") + lib.sLibraryName + ":" + exportName);
        return takeAction(fn.onLoadError);
    }
    int initResult = library < info->vInitResults.size() ? info->vInitResults[library] : 0;
    if (IsError(lib.iInitErrorType, initResult)) {
        // Lets a kTo action store the initialise result: a library that returned 1 puts 1 in the
        // variable.
        v = initResult;
        SetError(error, size,
                 std::string(lib.sLibraryName) + ":" +
                     (lib.pInitFunction ? lib.pInitFunction : "<InitFunc>") + " returned " +
                     std::to_string(v));
        return takeAction(fn.onInitError);
    }

    std::string text;
    // The same charset is used to read the result back: 1 is UTF-8, anything else the single-byte
    // set, where "?" replaces what it cannot hold.
    if (lib.iCharset == 1)
        text = StringToUtf8(input);
    else
        WideToAnsiInto(input, text, '?');
    // The length is passed to the library as an int, so longer texts are refused.
    if (text.size() >= static_cast<size_t>(INT_MAX)) return ERR_GRAMMAR_STRING_POOL;
    // The library writes its answer over the input, so there are at least 2047 characters of room:
    // 5 characters of input give 2047, 3000 give 3000. The terminator's byte comes on top and is
    // not announced.
    size_t length = text.size() > 2047 ? text.size() : 2047;
    char* buffer = new (std::nothrow) char[length + 1];
    if (!buffer) return ERR_GRAMMAR_STRING_POOL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    // Comes after the early returns, which keep the caller's old output unless an action sets a
    // literal. The input is already converted, so input and output may be the same string.
    if (output) output->clear();
    try {
        v = function(buffer, static_cast<int>(length));
    } catch (abi::__forced_unwind&) {
        // The buffer is a raw pointer, so each way out after the allocation has to free it.
        delete[] buffer;
        throw;
    } catch (...) {
        delete[] buffer;
        std::string what = std::string(lib.sLibraryName) + ":" + exportName;
        SetError(error, size, what);
        write_file(what.c_str());
        // An exception ends the call with its own code; the onError action is not asked.
        return ERR_STAN_DLL_CALL_EXCEPTION;
    }
    // Ends the text even if the library filled the whole buffer without a terminator.
    buffer[length] = 0;
    bool failed = IsError(fn.iErrorType, v);
    int mode = fn.onError.iMode;
    // With kTo and kContinue the library's text is used although the call failed. With kFail the
    // output stays empty, and the two return modes put their literal there.
    bool readBack = !(failed && (mode == DllErrorAction::kFail || mode == DllErrorAction::kReturn ||
                                 mode == DllErrorAction::kToAndReturn));
    if (output && readBack) {
        if (lib.iCharset == 1)
            ReadUtf8StringTolerant(*output, buffer);
        else
            AnsiToString(*output, buffer);
    }
    // A failing library that wrote back "Error:" and a text has told why it
    // failed: that text is the grammar's error.
    std::string libraryError;
    // The match is exact and case-sensitive, and "Error:" stays in the message. It is copied
    // because the buffer is freed next.
    if (failed && mode == DllErrorAction::kFail && std::strncmp(buffer, "Error:", 6) == 0) libraryError = buffer;
    delete[] buffer;
    if (!failed) {
        // The variable receives a successful result too, so 0 overwrites an older error value.
        if (mode == DllErrorAction::kTo || mode == DllErrorAction::kToAndReturn)
            toVariable(fn.onError.iNumericVariable);
        return 0;
    }
    if (mode == DllErrorAction::kFail) {
        if (!libraryError.empty())
            SetError(error, size, libraryError);
        else
            SetError(error, size, std::string("From ") + lib.sLibraryName + ":" + exportName);
        // Under DLL_ZERO_ERROR the failing result is 0, which would read as success if it were
        // returned.
        if (v == 0) return ERR_STAN_DLL_CALL;
        // -|v|; the most negative int has no positive form and stays as it is.
        return v == INT_MIN ? INT_MIN : -std::abs(v);
    }
    return takeAction(fn.onError);
}
