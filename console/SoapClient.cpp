// tormic's SOAP client and the --soap mode.

#include "console/SoapClient.h"

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/files/ReplacingFile.h"
#include "common/files/WholeLine.h"
#include "common/text/CharSets.h"
#include "console/Tormic.h"
#include "service/interface/SoapClientContext.h"
#include "soapH.h"

namespace {

// Sends requests to a standardisation server through gSOAP, either one call at a time or as a
// whole file in batches. The single-call functions build a Call, which creates the context,
// applies proxy and TLS settings and prepares the credentials; if that fails, no request is sent.
// Replies live in memory of the context, so their texts are copied into standard strings before
// the Call ends. RunSoapFile keeps one context for all its batches and frees each reply itself.
// Apart from the once-only credential warning, calls share no state here.
constexpr size_t kLongFault = 2047;
// Limit for property and server list calls; batch and grammar calls use the longer one.
constexpr size_t kShortFault = 511;

// Credentials sent in the clear to another machine: said once a run.
std::atomic<bool> warnedOfCredentials{false};

// The conditions are tested before the flag is touched, so a call over HTTPS or to this machine
// does not use up the warning. exchange sets the flag and returns its old value in one step, so of
// several threads calling at once just one prints.
void WarnOfCredentialsInTheClear(const SoapServerSettings& s) {
    std::atomic<bool>& warned = warnedOfCredentials;
    if (s.userId.empty() || IsHttpsUrl(s.url) || IsLoopbackUrl(s.url)) return;
    if (!warned.exchange(true))
        fprintf(stderr, "Warning: the user id and password go to %s unencrypted (plain HTTP)\n", s.url.c_str());
}

// The Properties of a first-namespace request: none without a user id, else
// "UserId" and "Password". The texts point into the settings.
struct Credentials {
    // The same two pairs are laid out twice because the two service namespaces have their own
    // types: list goes with ns1 calls, list2 with ns2 calls. Both point into arrays of this
    // object, so it must not be copied or moved while in use, and the settings must outlive it.
    explicit Credentials(const SoapServerSettings& s) {
        if (s.userId.empty()) return;
        // The generated fields are plain char*, hence the casts from constant text.
        pairs[0].Name = const_cast<char*>("UserId");
        pairs[0].Value = const_cast<char*>(s.userId.c_str());
        pairs[1].Name = const_cast<char*>("Password");
        pairs[1].Value = const_cast<char*>(s.password.c_str());
        list.__ptr = pairs;
        list.__size = 2;
        items[0].Name = pairs[0].Name;
        items[0].Value = pairs[0].Value;
        items[1].Name = pairs[1].Name;
        items[1].Value = pairs[1].Value;
        list2.item = items;
        list2.__sizeitem = 2;
    }
    ns1__NameValuePair pairs[2];
    ArrayOfNameValuePair list;
    ns2__NameValuePair items[2];
    ns2__NameValueArray list2;
};

// Common frame of one call: the client context with the settings applied.
struct Call {
    // A caller must test ok before using the context, which may not even exist after a failure;
    // error then holds the reason.
    explicit Call(const SoapServerSettings& s)
        : client(s.timeout, s.ignoreCertificateErrors, s.ignoreCertificateErrorsOption), credentials(s) {
        WarnOfCredentialsInTheClear(s);
        ok = client.ApplySettings(s, error);
    }
    // Owns the context. Pointers in a reply must not be used after this object is gone.
    SoapClient client;
    Credentials credentials;
    std::string error;
    bool ok;
};

// For errors the server reports inside a valid reply, as opposed to transport faults. Code 5 with
// text "x" gives "Stan Error 5: x"; a null text leaves the number alone.
std::string StanError(int code, const char* text) {
    std::string e = "Stan Error " + std::to_string(code);
    if (text) e += std::string(": ") + text;
    return e;
}

// The cast matters where char is signed: byte 0xE9 would otherwise be passed on as -23 instead of
// 233.
std::wstring FromWindows1252(const char* bytes, size_t n) {
    std::wstring w;
    w.reserve(n);
    for (size_t i = 0; i < n; ++i) w += CharAnsiToWide(static_cast<unsigned char>(bytes[i]));
    return w;
}

}  // namespace

// After this, the next unencrypted call with a user id to another machine warns again.
void ResetCredentialWarning() { warnedOfCredentials = false; }

// Either of the two flags is enough to ignore certificate errors. Creating the context may fail;
// that is not reported here but by ApplySettings.
SoapClient::SoapClient(int timeout, bool ignoreCertificateErrors, bool ignoreCertificateErrorsOption)
    : pSoap(NewSoapClientContext(timeout)),
      bIgnoreCertificateErrors(ignoreCertificateErrors || ignoreCertificateErrorsOption) {
    // A timeout of zero or less leaves the receive timeout as the new context has it.
    if (pSoap && timeout > 0) pSoap->recv_timeout = timeout;
}

SoapClient::~SoapClient() { FreeSoapClientContext(pSoap); }

// Must succeed before the first call. The proxy texts are copied into members because the context
// keeps mere pointers to them, which have to stay valid as long as it is used.
bool SoapClient::ApplySettings(const SoapServerSettings& s, std::string& error) {
    if (!pSoap) {
        error = "Cannot create a SOAP context";
        return false;
    }
    sProxyHost = s.proxyHost;
    // Without a proxy all four fields are cleared, so values applied earlier to the same client do
    // not linger.
    if (sProxyHost.empty()) {
        pSoap->proxy_host = nullptr;
        pSoap->proxy_port = 0;
        pSoap->proxy_userid = nullptr;
        pSoap->proxy_passwd = nullptr;
    } else {
        sProxyUser = s.proxyUser;
        sProxyPassword = s.proxyPassword;
        pSoap->proxy_host = sProxyHost.c_str();
        pSoap->proxy_port = atoi(s.proxyPort.c_str());
        pSoap->proxy_userid = sProxyUser.c_str();
        pSoap->proxy_passwd = sProxyPassword.c_str();
    }
    // Plain HTTP needs no TLS set-up and skips this. The fault text is taken from the context, so
    // it must be read before that is freed.
    if (IsHttpsUrl(s.url) && SetUpSoapClientTls(pSoap, !bIgnoreCertificateErrors, "", "") != SOAP_OK) {
        error = SoapFaultText(pSoap, kLongFault);
        return false;
    }
    return true;
}

// Succeeds only with one output per input. commError separates the failures: true when set-up or
// transport failed, false when the server answered but reported an error or returned the wrong
// number of records. In that last case output still holds what was received.
bool SoapBatchStan(const SoapServerSettings& s, const std::string& grammar, const std::vector<std::wstring>& input,
                   std::vector<std::wstring>& output, std::string& error, bool& commError) {
    commError = false;
    output.clear();
    error.clear();
    // Nothing to do counts as success, without contacting the server.
    if (input.empty()) return true;
    Call call(s);
    if (!call.ok) {
        error = call.error;
        commError = true;
        return false;
    }
    // Pointers into the caller's strings, not copies; input must stay unchanged until the call
    // returns.
    std::vector<wchar_t*> records(input.size());
    for (size_t i = 0; i < input.size(); ++i) records[i] = const_cast<wchar_t*>(input[i].c_str());
    ArrayOfstring_ in;
    in.__ptr = records.data();
    in.__size = static_cast<int>(records.size());
    ns1__BatchStanResult result{};
    struct soap* soap = call.client.Soap();
    if (soap_call_ns1__BatchStan(soap, s.url.c_str(), kSoapClientAction, const_cast<char*>(grammar.c_str()), &in,
                                 &call.credentials.list, nullptr, result) != SOAP_OK) {
        error = SoapFaultText(soap, kLongFault);
        commError = true;
        return false;
    }
    if (result.ErrorCode != 0) {
        error = StanError(result.ErrorCode, result.ErrorString);
        return false;
    }
    // A missing record becomes an empty string, so that the outputs keep the positions of their
    // inputs.
    for (int i = 0; i < result.OutputRecords.__size; ++i) {
        const wchar_t* r = result.OutputRecords.__ptr ? result.OutputRecords.__ptr[i] : nullptr;
        output.emplace_back(r ? r : L"");
    }
    if (output.size() == input.size()) return true;
    error = "BatchStan returned " + std::to_string(output.size()) + " records but expecting " +
            std::to_string(input.size());
    return false;
}

// names and sizes are filled in step: the same index in both describes one output field. On
// failure they and the delimiter are left empty.
bool SoapGetGrammarInfo(const SoapServerSettings& s, const std::string& grammar, std::vector<std::string>& names,
                        std::vector<int>& sizes, std::string& delimiter, std::string& error) {
    names.clear();
    sizes.clear();
    delimiter.clear();
    error.clear();
    Call call(s);
    if (!call.ok) {
        error = call.error;
        return false;
    }
    ns1__GrammarInfoResult result{};
    struct soap* soap = call.client.Soap();
    if (soap_call_ns1__GetGrammarInfo(soap, s.url.c_str(), kSoapClientAction, const_cast<char*>(grammar.c_str()),
                                      &call.credentials.list, result) != SOAP_OK) {
        error = SoapFaultText(soap, kLongFault);
        return false;
    }
    if (result.ErrorCode != 0) {
        error = StanError(result.ErrorCode, result.ErrorString);
        return false;
    }
    // A null array ends the loop at once, whatever size the reply claims.
    for (int i = 0; i < result.OutputFields.__size && result.OutputFields.__ptr; ++i) {
        const ns1__OutputFieldInfo& f = result.OutputFields.__ptr[i];
        names.emplace_back(f.Name ? f.Name : "");
        sizes.push_back(f.Size);
    }
    delimiter = result.OutputDelimiter ? result.OutputDelimiter : "";
    return true;
}

// Rewrites the caller's name to what the server is asked for: "PAF:Hello" becomes "Hello", and
// "Version" becomes "Stan:Version". Passing the same string again would therefore change it a
// second time.
bool GetSoapServerProperty(const SoapServerSettings& s, std::string& name, std::string& value, std::string& error) {
    value.clear();
    error.clear();
    // The prefix is recognised in upper or lower case.
    if (name.size() >= 4 && strncasecmp(name.c_str(), "PAF:", 4) == 0) name.erase(0, 4);
    else name.insert(0, "Stan:");
    Call call(s);
    if (!call.ok) {
        error = call.error.substr(0, kShortFault);
        return false;
    }
    ns1__StringResult result{};
    struct soap* soap = call.client.Soap();
    if (soap_call_ns1__GetProperties(soap, s.url.c_str(), kSoapClientAction, const_cast<char*>(""),
                                     const_cast<char*>(name.c_str()), &call.credentials.list, result) != SOAP_OK) {
        error = SoapFaultText(soap, kShortFault);
        return false;
    }
    if (result.ErrorCode != 0) {
        error = StanError(result.ErrorCode, result.ErrorString);
        return false;
    }
    value = result.Result ? result.Result : "";
    return true;
}

// servers need not line up with grammars: null and empty addresses in the reply are left out.
bool GetSoapServerList(const SoapServerSettings& s, const std::vector<std::string>& grammars,
                       std::vector<std::string>& servers, std::string& error) {
    servers.clear();
    error.clear();
    if (grammars.empty()) return true;
    Call call(s);
    if (!call.ok) {
        error = call.error.substr(0, kShortFault);
        return false;
    }
    std::vector<char*> names(grammars.size());
    for (size_t i = 0; i < grammars.size(); ++i) names[i] = const_cast<char*>(grammars[i].c_str());
    ns2__StringArray list;
    list.item = names.data();
    list.__sizeitem = static_cast<int>(names.size());
    ns2__GetServerListResult result{};
    struct soap* soap = call.client.Soap();
    // Without a user id this call passes no credentials argument at all, while the ns1 calls
    // always pass their list.
    if (soap_call_ns2__GetServerList(soap, s.url.c_str(), kSoapClientAction, &list,
                                     s.userId.empty() ? nullptr : &call.credentials.list2, result) != SOAP_OK) {
        error = SoapFaultText(soap, kShortFault);
        return false;
    }
    // Here a non-empty text is what marks an error; no code is looked at.
    if (result.ErrorString && *result.ErrorString) {
        error = std::string("SOAP Server Error: ") + result.ErrorString;
        return false;
    }
    for (int i = 0; i < result.ServerList.__sizeitem && result.ServerList.item; ++i) {
        const char* url = result.ServerList.item[i];
        if (url && *url) servers.emplace_back(url);
    }
    return true;
}

bool SendServerGreeting(const SoapServerSettings& s) {
    char name[96];
    snprintf(name, sizeof name, "PAF:Hello:Tormic v%d.%d.%d.%d", kTormicVersion[0], kTormicVersion[1],
             kTormicVersion[2], kTormicVersion[3]);
    std::string property = name, value, error;
    return GetSoapServerProperty(s, property, value, error);
}

// Returns 0, or -1 with a message on standard error. Each early return skips the Commit at the
// end. Records sent to standard output before a failure have already been written.
int RunSoapFile(const SoapServerSettings& s, const std::string& grammar, const std::string& inputPath,
                const std::string& outputPath, int progressCount) {
    // The result is ignored on purpose of continuing: a server that rejects the greeting does not
    // stop the run.
    SendServerGreeting(s);
    FILE* in = stdin;
    // Closes the input on every return path. It is filled only with a file opened here, so
    // standard input is never closed.
    std::unique_ptr<FILE, int (*)(FILE*)> inFile(nullptr, fclose);
    if (!inputPath.empty()) {
        inFile.reset(TormicOpenFile(inputPath, "r"));
        if (!inFile) return -1;
        in = inFile.get();
    }
    ReplacingFile outFile;
    FILE* out = stdout;
    if (!outputPath.empty()) {
        if (!outFile.Open(outputPath)) {
            fprintf(stderr, "%s: %s\n", outputPath.c_str(), strerror(errno));
            return -1;
        }
        out = outFile.f();
    }
    const int batchSize = GetSoapBatchSize();
    const time_t start = time(nullptr);
    fputs("Processed record:           ", stderr);

    // Built once for the whole file instead of through Call, so the context and its settings serve
    // every batch.
    SoapClient client(s.timeout, s.ignoreCertificateErrors, s.ignoreCertificateErrorsOption);
    std::string error;
    if (!client.ApplySettings(s, error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return -1;
    }
    WarnOfCredentialsInTheClear(s);
    Credentials credentials(s);
    struct soap* soap = client.Soap();
    long total = 0, shown = 0;
    std::vector<std::wstring> lines;
    std::vector<wchar_t*> records;
    std::string line;
    for (;;) {
        lines.clear();
        // The size is tested first; the other way round, a line would be read and lost whenever a
        // batch is full. With batches of 100, 250 lines go out as 100, 100 and 50.
        while (static_cast<int>(lines.size()) < batchSize && ReadWholeLine(in, line))
            lines.push_back(FromWindows1252(line.data(), line.size()));
        // Reached at the end of input and after a read error alike; ferror below tells them apart.
        if (lines.empty()) break;
        records.resize(lines.size());
        // Pointers are taken only when the batch is complete, because adding lines can move the
        // strings already stored.
        for (size_t i = 0; i < lines.size(); ++i) records[i] = const_cast<wchar_t*>(lines[i].c_str());
        ArrayOfstring_ batch;
        batch.__ptr = records.data();
        batch.__size = static_cast<int>(records.size());
        ns1__BatchStanResult result{};
        if (soap_call_ns1__BatchStan(soap, s.url.c_str(), kSoapClientAction, const_cast<char*>(grammar.c_str()),
                                     &batch, &credentials.list, nullptr, result) != SOAP_OK) {
            fputs("\n", stderr);
            soap_print_fault(soap, stderr);
            soap_print_fault_location(soap, stderr);
            return -1;
        }
        if (result.ErrorCode != 0) {
            fprintf(stderr, "\nError %d: %s\n", result.ErrorCode, result.ErrorString ? result.ErrorString : "");
            return -1;
        }
        // A reply without an array counts as no records and so fails the comparison below.
        int outputs = result.OutputRecords.__ptr ? result.OutputRecords.__size : 0;
        for (int i = 0; i < outputs; ++i) {
            const wchar_t* r = result.OutputRecords.__ptr[i];
            std::string utf8 = WideToUtf8(r ? r : L"");
            fwrite(utf8.data(), 1, utf8.size(), out);
            fputc('\n', out);
        }
        // Checked after writing, so the records of a batch with the wrong count are already in the
        // output stream when the run stops.
        if (outputs != static_cast<int>(lines.size())) {
            fprintf(stderr, "\nSOAP Server returned %d results instead of %zd\n", outputs,
                    static_cast<ssize_t>(lines.size()));
            return -1;
        }
        // Frees the reply, C++ objects first and then the remaining data, so memory does not grow
        // with the file. Nothing in result may be used after this.
        soap_destroy(soap);
        soap_end(soap);
        total += outputs;
        // Zero or less shows progress after each batch. With 1000 and batches of 300 the first
        // number shown is 1200, the first total that is at least 1000 past the last one shown.
        if (progressCount <= 0 || total - shown >= progressCount) {
            // Ten backspaces return over the ten-character number, which is then overwritten in
            // place.
            fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10ld", total);
            shown = total;
        }
    }
    if (ferror(in)) {
        fprintf(stderr, "\n%s: %s\n", inputPath.empty() ? "standard input" : inputPath.c_str(), strerror(errno));
        return -1;
    }
    // Commit closes the file: `out` is then only used when it is standard output.
    if (out != stdout) {
        if (!outFile.Commit()) {
            fprintf(stderr, "\n%s: %s\n", outputPath.c_str(), strerror(errno));
            return -1;
        }
    } else if (fflush(out) != 0) {
        fprintf(stderr, "\nstandard output: %s\n", strerror(errno));
        return -1;
    }
    long seconds = static_cast<long>(time(nullptr) - start);
    // For 3725 seconds this prints 1:02:05.
    fprintf(stderr, "\nTime taken: %ld:%.2ld:%.2ld\n", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return 0;
}
