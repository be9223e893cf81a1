#pragma once

// The customer authentication plug-in: an outside shared library opened at
// start-up from the setting AuthenticationDLL, whose functions are found by the
// symbol names the settings give. At least one of the three authentication
// functions is bound; every other function is optional. Texts are NUL-
// terminated; message buffers hold 256 bytes and are cleared before each call.

extern "C" {
// Above 0 accepts; the message buffer's text becomes the authentication message.
typedef int (*AuthenticationFunctionProc)(const char* userId, const char* password, char* message, int size);
typedef int (*AuthenticationFunction2Proc)(const char* userId, const char* password, const char* arf,
                                           const char* geocodes, char* message, int size);
typedef int (*AuthenticationFunction3Proc)(const char* userId, const char* password, const char* arf,
                                           const char* geocodes, const char* clientIp, const char* function,
                                           const char* grammar, int count, char* message, int size);
// Once per request, after its request-log line.
typedef void (*LogFunctionProc)(const char* time, const char* clientIp, const char* userId, const char* function,
                                const char* arf, const char* state, const char* finalAddress, const char* gifs,
                                const char* input, const char* grammar, int count, const char* outputSet,
                                const char* authenticationMessage);
// The module as the request gave it ("All", "" or "Authen").
typedef void (*RefreshFunctionProc)(const char* module);
// May shorten the ";"-joined list of allowed grammars in place.
typedef void (*FilterGrammarsFunctionProc)(const char* userId, const char* password, const char* clientIp,
                                           char* grammars);
// "d" in the debug console mode, else null; once, during start-up.
typedef void (*DllInitFunctionProc)(const char* debug);
// "shutdown" on SIGHUP, "error - shutdown" on SIGABRT or SIGSEGV (daemons only).
typedef void (*DllFinalFunctionProc)(const char* reason);
}

struct AuthPlugin {
    void* library = nullptr;
    AuthenticationFunctionProc authenticate = nullptr;
    AuthenticationFunction2Proc authenticate2 = nullptr;
    AuthenticationFunction3Proc authenticate3 = nullptr;
    LogFunctionProc log = nullptr;
    RefreshFunctionProc refresh = nullptr;
    FilterGrammarsFunctionProc filterGrammars = nullptr;
    DllInitFunctionProc init = nullptr;
    DllFinalFunctionProc final = nullptr;
};

// The plug-in of the service, bound at start-up and read-only afterwards.
extern AuthPlugin gAuthPlugin;
