// The service side of GetServerList: this server and those members of its
// group whose grammar checksums equal its own for every grammar named.

#include <cstdio>
#include <string>
#include <vector>

#include "service/core/RequestStrings.h"
#include "service/auth/Authenticate.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ErrorLog.h"
#include "service/http/ServerSettings.h"
#include "service/interface/SoapClientContext.h"
#include "service/soap/DistributedGroup.h"
#include "service/soap/SoapFrame.h"

namespace {

std::string StanMessage(int code) {
    char text[1024] = "";
    if (gSoapsvr_StanLib.stanGetErrorMessage && gSoapsvr_StanLib.stanGetErrorMessage(code, text) == 0 &&
        text[0])
        return " : " + NameFilesOnly(text);
    return "";
}

}  // namespace

int GetGrammarChecksum(const std::string& grammar, std::string& checksum, std::string& error) {
    checksum.clear();
    error.clear();
    if (!gSoapsvr_StanLib.stanOpen || !gSoapsvr_StanLib.stanGetProperty) {
        error = "Error 1102 in opening grammar " + grammar;
        return 1102;
    }
    int handle = 0;
    int code = gSoapsvr_StanLib.stanOpen(grammar.c_str(), 0, &handle);
    if (code) {
        error = "Error " + std::to_string(code) + " in opening grammar " + grammar + StanMessage(code);
        return code;
    }
    char value[256] = "";
    code = gSoapsvr_StanLib.stanGetProperty(handle, "CheckSum", value, 255);
    if (code)
        error = "Error " + std::to_string(code) + " in retrieving checksum for grammar " + grammar +
                StanMessage(code);
    else
        checksum = value;
    gSoapsvr_StanLib.stanClose(handle);
    return code;
}

// The checksum of a grammar on another member. The group's own credentials
// go with the call (never the caller's), and only where they may travel.
bool GetRemoteGrammarChecksum(bool tls, const std::string& url, const std::string& grammar,
                              std::string& checksum, std::string& error) {
    checksum.clear();
    error.clear();
    bool credentials = !gDistributed.userId.empty();
    if (credentials && !MayCarryCredentials(tls)) {
        error = "Credentials go only over verified TLS (or with AllowPlainCredentials=True)";
        return false;
    }
    struct soap* soap = NewSoapClientContext(10);  // connect, send and receive
    if (!soap) {
        error = "Out of memory";
        return false;
    }
    bool ok = false;
    if (!tls || SetupClientTls(soap, error)) {
        GroupCredentials properties;
        ns2__GrammarPropertyResult result{};
        if (soap_call_ns2__GetGrammarProperty(
                soap, url.c_str(), kGroupAction, const_cast<char*>(grammar.c_str()),
                const_cast<char*>("CheckSum"), &properties.list, result) != SOAP_OK) {
            error = SoapFaultText(soap, 255);
        } else if (result.ErrorString && result.ErrorString[0]) {
            error = result.ErrorString;
        } else if (result.Result) {
            checksum = result.Result;
            ok = true;
        } else {
            error = "No checksum returned";
        }
    }
    FreeSoapClientContext(soap);
    return ok;
}

int ns2__GetServerList(struct soap* soap, struct ns2__StringArray* GrammarList,
                       struct ns2__NameValueArray* Properties, struct ns2__GetServerListResult& result) {
    bool tls = soap->ssl != nullptr;
    std::vector<std::string> grammars;
    for (int i = 0; GrammarList && GrammarList->item && i < GrammarList->__sizeitem; ++i)
        grammars.push_back(Str(GrammarList->item[i]));
    if (bDebug2) {
        std::string names;
        for (size_t i = 0; i < grammars.size(); ++i) names += (i ? "," : "(") + grammars[i];
        if (!grammars.empty()) names += ")";
        TraceLine("Request=%s%s\n", "GetServerList", names.c_str());
    }
    UserInfo received;
    GetCredentials(PropertyList(Properties), received);
    UserInfo user = received;
    std::string error;
    if (Authenticate(GetClientIp(soap), user, "", "", "GetServerList", "", 0))
        error = user.Message.empty() ? "Authentication failed" : user.Message;
    std::vector<std::string> checksums;
    for (size_t i = 0; error.empty() && i < grammars.size(); ++i) {
        UserInfo fresh = received;
        const std::string& name = grammars[i];
        std::string checksum;
        if (Authenticate(GetClientIp(soap), fresh, "", "", "GetGrammarProperty", name.c_str(), 0))
            error =
                (fresh.Message.empty() ? std::string("Authentication failed") : fresh.Message) + " " + name;
        else if (!GrammarUsable(name.c_str()))
            error = "Grammar not available: " + name;
        else if (GetGrammarChecksum(name, checksum, error) == 0)
            checksums.push_back(checksum);
    }
    std::vector<std::string> urls;
    if (error.empty()) {
        ServerUrls me = MyServerUrls();
        urls.push_back(tls ? me.PublicUrlSSL() : me.PublicUrl());
        for (const ServerUrls& member : CopyServerList()) {
            const std::string& internal = tls ? member.UrlSSL : member.Url;
            if (member.SameServer(me) || internal.empty()) continue;
            bool same = true;
            for (size_t i = 0; same && i < grammars.size(); ++i) {
                std::string theirs, why;
                if (!GetRemoteGrammarChecksum(tls, internal, grammars[i], theirs, why)) {
                    LogServerError(
                        ("Error in getting checksum from server " + internal + " : " + why).c_str(), 0);
                    same = false;
                } else if (theirs != checksums[i]) {
                    LogServerError(
                        ("Checksum for grammar " + grammars[i] + " different on server " + internal).c_str(),
                        0);
                    if (bDebug2) fprintf(stderr, "%s\n%s\n", checksums[i].c_str(), theirs.c_str());
                    same = false;
                }
            }
            if (same) urls.push_back(tls ? member.PublicUrlSSL() : member.PublicUrl());
        }
    }
    result.ErrorString = error.empty() ? nullptr : soap_strdup(soap, error.c_str());
    result.ServerList.__sizeitem = 0;
    result.ServerList.item = nullptr;
    if (error.empty() && !urls.empty()) {
        result.ServerList.item = static_cast<char**>(soap_malloc(soap, urls.size() * sizeof(char*)));
        if (result.ServerList.item) {
            result.ServerList.__sizeitem = static_cast<int>(urls.size());
            for (size_t i = 0; i < urls.size(); ++i)
                result.ServerList.item[i] = soap_strdup(soap, urls[i].c_str());
        }
    }
    if (bDebug2) {
        if (!error.empty()) {
            TraceLine("Error=%s\n", error.c_str());
        } else if (urls.empty()) {
            TraceLine("Empty response\n");
        } else {
            std::string joined;
            for (size_t i = 0; i < urls.size(); ++i) joined += (i ? ", " : "") + urls[i];
            TraceLine("Response=%s\n", joined.c_str());
        }
    }
    return SOAP_OK;
}
