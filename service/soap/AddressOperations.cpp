// The operations that answer one text from the address-file library:
// DpidToAddress, ValidateFullAddress, FormatAddress, BuildBarcode and
// GetProperties. Each opens its own reference-file id (when it needs one) and
// closes it before the reply; ValidateFullAddress borrows one from the kept ids
// and gives it back.

#include <strings.h>

#include <cstring>
#include <vector>

#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/KeptHandles.h"
#include "service/soap/SoapFrame.h"

namespace {

PafLibWrapper& Paf() {
    return gSoapsvr_PafLib;
}

// The common end of the five operations: the error fields, the reply trace
// and the request log.
template <class Reply>
void Finish(struct soap* soap, Reply& reply, int code, const UserInfo& user, const std::string& traceResult) {
    if (!reply.ErrorString) SetPafReplyError(soap, code, reply, user);
    if (!reply.Result) reply.Result = SoapStrDup(soap, "");
    TraceLine("Response=%s\n", Str(reply.ErrorString)[0] ? reply.ErrorString : traceResult.c_str());
}

template <class Reply, class View>
void DpidToAddress(struct soap* soap, const char* databaseField, int dpid, const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    UserInfo user;
    std::string geocodes, state;
    bool finalAddress = false;
    char delimiter = '\t';
    TraceLine("Request=DpidToAddress(\"%s\", %d)\n", database, dpid);
    int code;
    ArfId id;  // closed after the error fields are set: its plug-in describes the codes
    {
        RequestTimer timer("DpidToAddress");
        code = AuthenticateRequest(soap, properties, user, &geocodes, database, "DpidToAddress", "", 1);
        if (code == 0) code = OpenArfWithProperties(database, properties, &id.value, &delimiter);
        char buffer[1024] = "";
        if (code == 0 && (code = Paf().pafDpidToAddressId(id.value, dpid, buffer, 1023))) buffer[0] = '\0';
        reply.Result = code == 0 ? SoapStrDup(soap, buffer) : nullptr;
        if (code == 0) ParseValidationFlags(buffer, delimiter, state, finalAddress);
    }
    Finish(soap, reply, code, user, TraceText(reply.Result, delimiter, ';'));
    RequestLog log(&user, "DpidToAddress", database, state, finalAddress, geocodes, std::to_string(dpid), "",
                   state.empty() ? 0 : 1, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply, class View>
void ValidateFullAddress(struct soap* soap, const char* databaseField, const char* inputField, int options,
                         const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    const char* input = Str(inputField);
    UserInfo user;
    std::string geocodes, state;
    bool finalAddress = false;
    TraceLine("Request=ValidateFullAddress(\"%s\", \"%s\")\n", database, input);
    int code;
    BorrowedHandle id(KeptKind::Arf);
    {
        RequestTimer timer("ValidateFullAddress");
        code = AuthenticateRequest(soap, properties, user, &geocodes, database, "ValidateFullAddress", "", 1);
        // The reference file is opened directly: no default or request
        // property but the geographical codes reaches it, so the ids of one
        // file and codes serve each other's requests.
        if (code == 0 && !IsArfAllowed(database)) code = ERR_ARF_NOT_AVAILABLE;
        if (code == 0)
            code = id.Borrow(std::string("ValidateFullAddress\n") + database + "\n" + geocodes, [&](int* value) {
                int rc = Paf().pafOpenArfId(value, 0, database);
                if (rc == 0 && !geocodes.empty()) Paf().pafSetPropertiesId(*value, "GeographicalCodes", geocodes.c_str());
                return rc;
            });
        std::vector<char> buffer(2048, '\0');
        char error[256] = "";
        if (code == 0 && (code = Paf().pafValidateFullAddressId(id.value, input, buffer.data(), 2047, options, error))) {
            buffer[0] = '\0';
            if (error[0]) {
                reply.ErrorCode = code;
                reply.ErrorString = SoapStrDup(soap, NameFilesOnly(error));
            }
        }
        reply.Result = code == 0 ? SoapStrDup(soap, buffer.data()) : nullptr;
        if (code == 0) ParseValidationFlags(buffer.data(), '\t', state, finalAddress);
    }
    Finish(soap, reply, code, user, TraceText(reply.Result, '\t', ';'));
    if (code == 0) id.Keep();
    RequestLog log(&user, "ValidateFullAddress", database, state, finalAddress, "", input, "", state.empty() ? 0 : 1,
                   "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply, class View>
void FormatAddress(struct soap* soap, const char* databaseField, const char* inputField, int options,
                   const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    const char* input = Str(inputField);
    UserInfo user;
    std::string state;
    bool finalAddress = false;
    char delimiter = '\t';
    TraceLine("Request=FormatAddress(\"%s\", \"%s\", %d)\n", database, input, options);
    int code;
    ArfId id;
    {
        RequestTimer timer("FormatAddress");
        code = AuthenticateRequest(soap, properties, user, nullptr, database, "FormatAddress", "", 0);
        if (code == 0) code = OpenArfWithProperties(database, properties, &id.value, &delimiter);
        char buffer[256] = "";
        if (code == 0 && (code = Paf().pafFormatAddressId(id.value, input, buffer, options, 255))) buffer[0] = '\0';
        reply.Result = code == 0 ? SoapStrDup(soap, buffer) : nullptr;
        if (code == 0) ParseValidationFlags(input, delimiter, state, finalAddress);
    }
    Finish(soap, reply, code, user, TraceText(reply.Result, '\n', ';'));
    RequestLog log(&user, "FormatAddress", database, state, finalAddress, "", TraceText(input, delimiter, '|'), "", 0,
                   "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply, class View>
void BuildBarcode(struct soap* soap, const char* fccField, const char* dpidField, const char* customerField,
                  bool numeric, const View& properties, Reply& reply) {
    const char* fcc = Str(fccField);
    const char* dpid = Str(dpidField);
    const char* customer = Str(customerField);
    UserInfo user;
    TraceLine("Request=BuildBarcode(%s, %s, %s, %s)\n", fcc, dpid, customer, numeric ? "N" : "C");
    int code;
    {
        RequestTimer timer("BuildBarcode");
        code = AuthenticateRequest(soap, properties, user, nullptr, "", "BuildBarcode", "", 0);
        char buffer[128] = "";
        int length = 127;
        if (code == 0 && (code = Paf().pafBuildBarcode_(fcc, dpid, customer, numeric, buffer, &length)))
            buffer[0] = '\0';
        reply.Result = code == 0 ? SoapStrDup(soap, buffer) : nullptr;
    }
    Finish(soap, reply, code, user, Str(reply.Result));
    RequestLog log(&user, "BuildBarcode", "", "", false, "", std::string(fcc) + "|" + dpid + "|" + customer, "", 0, "",
                   soap, code, reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply, class View>
void GetProperties(struct soap* soap, const char* databaseField, const char* nameField, const View& properties,
                   Reply& reply) {
    const char* database = Str(databaseField);
    const char* name = Str(nameField);
    UserInfo user;
    TraceLine("Request=GetProperties(\"%s\")\n", name);
    int code;
    ArfId id;
    {
        RequestTimer timer("GetProperties");
        code = AuthenticateRequest(soap, properties, user, nullptr, database, "GetProperties", "", 0);
        std::string answer;
        bool large = false;
        if (code == 0) {
            std::string server;
            if (strncasecmp(name, "Stan:", 5) == 0) {
                const char* rest = name + 5;
                if (strcasecmp(rest, "DefaultProcesses") == 0) {
                    answer = ListAllowedGrammars(GetClientIp(soap), user);
                } else {
                    std::vector<char> buffer(2048, '\0');
                    if (gSoapsvr_StanLib.stanGet_Properties(rest, buffer.data(), 2047) == 0) answer = buffer.data();
                }
            } else if (!(server = GetServerProperty(name)).empty()) {
                answer = server;
            } else if (strcasecmp(name, "ARFs") == 0 && !gAllowedArfs.empty()) {
                answer = ListAllowedArfs();
            } else {
                if (database[0]) code = OpenArfWithProperties(database, properties, &id.value);
                std::vector<char> buffer(2048, '\0');
                if (code == 0 && (code = Paf().pafGetPropertiesId(id.value, name, buffer.data(), 2047))) buffer[0] = '\0';
                if (code == kPafResultTooLong || code == 921) {
                    std::vector<char> whole(65536, '\0');
                    code = Paf().pafGetPropertiesId(id.value, name, whole.data(), 65535);
                    if (code == 0) {
                        answer = whole.data();
                        large = true;
                    }
                }
                if (code == 0 && !large) answer = buffer.data();
            }
        }
        reply.Result = SoapStrDup(soap, code == 0 ? answer : std::string());
    }
    Finish(soap, reply, code, user, Str(reply.Result));
    RequestLog log(&user, "GetProperties", database, "", false, "", name, "", 0, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

}  // namespace

int ns1__DpidToAddress(struct soap* soap, char* Database, int Dpid, struct ArrayOfNameValuePair* Properties,
                       struct ns1__StringResult& result) {
    DpidToAddress(soap, Database, Dpid, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__DpidToAddress(struct soap* soap, char* Database, int Dpid, struct ns2__NameValueArray* Properties,
                       struct ns2__DpidToAddressResult& result) {
    DpidToAddress(soap, Database, Dpid, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__ValidateFullAddress(struct soap* soap, char* Database, char* Input, int Options,
                             struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result) {
    ValidateFullAddress(soap, Database, Input, Options, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__ValidateFullAddress(struct soap* soap, char* Database, char* Input, int Options,
                             struct ns2__NameValueArray* Properties, struct ns2__ValidateFullAddressResult& result) {
    ValidateFullAddress(soap, Database, Input, Options, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__FormatAddress(struct soap* soap, char* Database, char* Input, int Options,
                       struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result) {
    FormatAddress(soap, Database, Input, Options, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__FormatAddress(struct soap* soap, char* Database, char* Input, int Options,
                       struct ns2__NameValueArray* Properties, struct ns2__FormatAddressResult& result) {
    FormatAddress(soap, Database, Input, Options, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__BuildBarcode(struct soap* soap, char* FormatControl, char* Dpid, char* CustomerInfo, bool NCoding,
                      struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result) {
    BuildBarcode(soap, FormatControl, Dpid, CustomerInfo, NCoding, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__BuildBarcode(struct soap* soap, char* FormatControl, char* Dpid, char* CustomerInfo, bool NCoding,
                      struct ns2__NameValueArray* Properties, struct ns2__BuildBarcodeResult& result) {
    BuildBarcode(soap, FormatControl, Dpid, CustomerInfo, NCoding, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__GetProperties(struct soap* soap, char* Database, char* Name, struct ArrayOfNameValuePair* Properties,
                       struct ns1__StringResult& result) {
    GetProperties(soap, Database, Name, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__GetProperties(struct soap* soap, char* Database, char* Name, struct ns2__NameValueArray* Properties,
                       struct ns2__GetPropertiesResult& result) {
    GetProperties(soap, Database, Name, PropertyList(Properties), result);
    return SOAP_OK;
}
