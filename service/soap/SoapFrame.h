#pragma once

// The frame that every SOAP operation of both namespaces runs in: the user
// record, the trace lines of the debug console mode, the operation timer, the
// credentials from the properties, authentication, the error fields of the
// reply by the rules of its family, and one request-log record. Each
// operation is written once, as a template over the reply types of the two
// namespaces; a thin entry per namespace hands the decoded request to it and
// answers 0 (failures travel in ErrorCode and ErrorString, never as faults).

#include <string>

#include "service/auth/UserInfo.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/RequestHelpers.h"
#include "soapH.h"

// Codes the frame itself sets.
inline constexpr int ERR_SOAP_OUT_OF_MEMORY = 26008;
inline constexpr int ERR_GRAMMAR_NOT_AVAILABLE = 26009;
// The loaded address library lacks a function that the operation needs.
inline constexpr int ERR_FUNCTION_MISSING = 26014;

// A request text that is absent counts as "".
inline const char* Str(const char* text) {
    return text ? text : "";
}

// A trace line of the debug console mode: "Thread=<id>. " and the text.
void TraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The credentials of the properties, then Authenticate with the client's address.
template <class View>
int AuthenticateRequest(struct soap* soap, const View& properties, UserInfo& user, std::string* geocodes,
                        const char* arf, const char* function, const char* grammar, unsigned int count);

// The address-library family's text of a code: the authentication message (or
// "Authentication error"), "ARF not available", the library's description, or
// "Undefined PAF error"; "" for 0.
std::string PafErrorString(int code, const UserInfo& user);

template <class Reply>
void SetPafReplyError(struct soap* soap, int code, Reply& reply, const UserInfo& user) {
    reply.ErrorCode = code;
    reply.ErrorString = SoapStrDup(soap, PafErrorString(code, user));
}

// The standardiser family's text: the authentication message when it has at
// most limit characters (else "Authentication error"), "Grammar not
// available", or the library's text ("Undefined Stan Error: <code>").
std::string StanErrorString(int code, const UserInfo& user, size_t limit);

// A grammar a request may open: a plain name inside the grammar folder that
// the allowed list holds.
bool GrammarUsable(const char* grammar);

// The end of a list of address records: a record with no characters, or whose
// first six characters (all of them when shorter) are the delimiter.
bool IsEndRecord(const char* record, char delimiter);

// A reference-file id, closed on every way out.
struct ArfId {
    int value = 0;
    ArfId() = default;
    ArfId(const ArfId&) = delete;
    ArfId& operator=(const ArfId&) = delete;
    ~ArfId() { Close(); }
    void Close();
};

// The text with every character from replaced by to (for trace lines).
std::string TraceText(const char* text, char from, char to);

#include "service/soap/SoapFrame.inl"
