// Group membership: settings, the server report, joining, forwarding,
// leaving, and the service side of ServerParticipateRequest.

#include "service/soap/DistributedGroup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/sealing/Tea.h"
#include "common/threads/QZMutex.h"
#include "common/threads/QZThread.h"
#include "service/auth/Authenticate.h"
#include "service/core/DistributedReport.h"
#include "service/core/ServiceLibraries.h"
#include "service/core/ServiceVersion.h"
#include "service/http/ArfAccess.h"
#include "service/http/ErrorLog.h"
#include "service/http/HttpHandlers.h"
#include "service/http/ServerSettings.h"
#include "service/interface/SoapClientContext.h"
#include "service/soap/SoapFrame.h"

DistributedSettings gDistributed;

namespace {

QZMutex gDistributedMutex;
std::vector<ServerUrls> gServerList;
std::string gsServerReport;
std::string gsServerReportError;

bool SameText(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A 128-bit key from 32 hex digits; false when the text is not that.
bool ParseKey(const std::string& hex, unsigned int key[4]) {
    if (hex.size() != 32) return false;
    for (int i = 0; i < 4; ++i) key[i] = 0;
    for (size_t i = 0; i < 32; ++i) {
        char c = hex[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return false;
        key[i / 8] = (key[i / 8] << 4) | static_cast<unsigned int>(d);
    }
    return true;
}

std::string Property(int id, const char* name) {
    std::string value;
    if (!gSoapsvr_PafLib.pafGetPropertiesId || GetArfProperty(id, name, value) != 0) return "";
    return value;
}

// The report and its error, under the group's mutex.
void BuildServerReport() {
    int major, minor, release, build;
    GetProductVersion(major, minor, release, build);
    std::string report = "Selvane version=" + std::to_string(major) + "." + std::to_string(minor) + "." +
                         std::to_string(release) + "." + std::to_string(build);
    char text[1024] = "";
    if (!gSoapsvr_StanLib.stanGet_Properties ||
        gSoapsvr_StanLib.stanGet_Properties("StanVersion", text, 255) != 0)
        text[0] = 0;
    report += "\nStanLib version=" + std::string(text);
    report += "\nArfLib version=" + Property(0, "ArfLibVersion");
    report += "\nNorrow version=" + Property(0, "ArfLibVersionAu");
    report += "\nFenwa version=" + Property(0, "ArfLibVersionNz");
    report += "\nDovick version=" + Property(0, "ArfLibVersionUs");
    report += "\nHestrel version=" + Property(0, "ArfLibVersionUk");
    report += "\nVarley version=" + Property(0, "GifProperty::VarleyVersion");
    text[0] = 0;
    if (!gSoapsvr_MatchLib.qzmGetProperties ||
        gSoapsvr_MatchLib.qzmGetProperties(0, "MatchVersion", text, 256) != 0)
        text[0] = 0;
    text[256] = 0;
    report += "\nMatchLib version=" + std::string(text);
    std::string arfs = ListAllowedArfs();
    report += "\nARFs=" + arfs;
    std::string error;
    std::vector<std::string> names;
    for (size_t start = 0, end; start <= arfs.size(); start = end + 1) {
        end = arfs.find(';', start);
        if (end == std::string::npos) end = arfs.size();
        if (end > start) names.push_back(arfs.substr(start, end - start));
    }
    for (const std::string& name : names) {
        int id = 0;
        int code = gSoapsvr_PafLib.pafOpenArfId ? gSoapsvr_PafLib.pafOpenArfId(&id, 0, name.c_str()) : -1;
        if (code != 0) {
            error = "Error " + std::to_string(code) + " in opening ARF '" + name + "'";
            char description[256] = "";
            if (gSoapsvr_PafLib.pafGetErrorDescription &&
                gSoapsvr_PafLib.pafGetErrorDescription(description, code, 255) == 0 && description[0])
                error += std::string(": ") + description;
            break;
        }
        std::string version = Property(id, "ArfVersionInfo");
        if (version.empty()) version = Property(id, "PafVersionInfo");
        report += "\n" + name + " version=" + version;
        report += "\n" + name + " checksum=" + Property(id, "PafCheckSum");
        report += "\n" + name + " GIFs=" + Property(id, "GIFs");
        gSoapsvr_PafLib.pafClosePafId(id);
    }
    if (error.empty())
        gsServerReport = report;
    else
        gsServerReportError = error;
}

// The IPv4 addresses of a URL's host.
std::vector<unsigned long> AddressesOf(const std::string& url) {
    std::vector<unsigned long> out;
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find_first_of(":/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (host.empty()) return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
    for (addrinfo* a = found; a; a = a->ai_next)
        out.push_back(ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr));
    freeaddrinfo(found);
    return out;
}

// True when the connection's peer is the host of one of the URLs.
bool PeerIsHostOf(struct soap* soap, const std::vector<std::string>& urls) {
    for (const std::string& url : urls)
        if (!url.empty())
            for (unsigned long ip : AddressesOf(url))
                if (ip == soap->ip) return true;
    return false;
}

bool Listed(const std::vector<std::string>& list, const std::string& url) {
    for (const std::string& item : list)
        if (SameText(item, url)) return true;
    return false;
}

// Who may ask what: a new member only when listed in Members; a forwarded
// member only from this server's master; a leaving member only from itself or
// the master. "" when allowed.
std::string CheckParticipant(struct soap* soap, const ServerUrls& who, bool thirdParty, bool remove) {
    if (who.Url.empty() && who.UrlSSL.empty()) return "No server URL given";
    bool fromMaster = !gDistributed.masterServer.empty() && PeerIsHostOf(soap, {gDistributed.masterServer});
    if (remove) {
        if (fromMaster || PeerIsHostOf(soap, {who.Url, who.UrlSSL})) return "";
        return "Leaving request not from the server itself";
    }
    if (thirdParty) return fromMaster ? "" : "Forwarded participation request not from the master";
    for (const std::string& url : {who.Url, who.UrlSSL})
        if (!url.empty() && !Listed(gDistributed.members, url))
            return "Server '" + url + "' is not a listed member";
    return "";
}

void TraceList(const std::vector<ServerUrls>& list) {
    for (const ServerUrls& s : list)
        fprintf(stderr, "\t%s, %s, %s, %s\n", s.Url.c_str(), s.ExternalUrl.c_str(), s.UrlSSL.c_str(),
                s.ExternalUrlSSL.c_str());
}

const char* Given(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

char* Dup(struct soap* soap, const std::string& text) {
    return text.empty() ? nullptr : soap_strdup(soap, text.c_str());
}

ServerUrls FromSoap(const ns2__ServerUrls* u) {
    ServerUrls s;
    if (!u) return s;
    s.Url = Str(u->Url);
    s.ExternalUrl = Str(u->ExternalUrl);
    s.UrlSSL = Str(u->UrlSSL);
    s.ExternalUrlSSL = Str(u->ExternalUrlSSL);
    return s;
}

void ToSoap(struct soap* soap, const ServerUrls& s, ns2__ServerUrls& u) {
    u.Url = Dup(soap, s.Url);
    u.ExternalUrl = Dup(soap, s.ExternalUrl);
    u.UrlSSL = Dup(soap, s.UrlSSL);
    u.ExternalUrlSSL = Dup(soap, s.ExternalUrlSSL);
}

struct BroadcastRecord {
    ServerUrls member;
    bool remove;
};

void* BroadcastServer_Proc(void* argument) {
    BroadcastRecord* record = static_cast<BroadcastRecord*>(argument);
    ServerUrls member = record->member;
    bool remove = record->remove;
    delete record;
    ServerUrls me = MyServerUrls();
    std::vector<ServerUrls> list = CopyServerList();
    for (const ServerUrls& target : list) {
        if (target.SameServer(me) || target.SameServer(member)) continue;
        std::vector<ServerUrls> ignored;
        SendParticipationRequest(target, member, ignored, true, remove);
    }
    return nullptr;
}

// The master server of the settings ("https:" names its TLS address).
ServerUrls MasterServerUrls() {
    ServerUrls master;
    if (gDistributed.masterServer.size() >= 6 &&
        strncasecmp(gDistributed.masterServer.c_str(), "https:", 6) == 0)
        master.UrlSSL = gDistributed.masterServer;
    else
        master.Url = gDistributed.masterServer;
    return master;
}

void* SendParticipationRequest_Proc(void*) {
    ServerUrls master = MasterServerUrls();
    std::vector<ServerUrls> list;
    if (SendParticipationRequest(master, MyServerUrls(), list, false, false) && !list.empty()) {
        {
            QZScopedLock lock(gDistributedMutex, true);
            gServerList = list;
        }
        if (bDebug2) {
            fprintf(stderr, "Server list:\n");
            TraceList(list);
            fprintf(stderr, "\n");
        }
    }
    return nullptr;
}

int StartDetached(void* (*procedure)(void*), void* argument) {
    QZThread thread;
    int rc = thread.CreateNewThread(procedure, argument);
    if (rc == 0) thread.DetachThread();
    return rc;
}

}  // namespace

bool ServerUrls::SameServer(const ServerUrls& other) const {
    return (!Url.empty() && SameText(Url, other.Url)) || (!UrlSSL.empty() && SameText(UrlSSL, other.UrlSSL));
}

void ReadDistributedSettings() {
    DistributedSettings s;
    CorvaneConfig config;
    if (config.OpenKey("Selvane\\SSL")) {
        config.ReadValue("CACertFile", s.caCertFile);
        config.ReadValue("CAPath", s.caPath);
    }
    if (config.OpenKey("Selvane\\Distributed")) {
        config.ReadValue("MasterServer", s.masterServer);
        config.ReadValue("UserId", s.userId);
        config.ReadValue("MyUrl", s.myUrl);
        config.ReadValue("MyExternalUrl", s.myExternalUrl);
        config.ReadValue("MyUrlSSL", s.myUrlSSL);
        config.ReadValue("MyExternalUrlSSL", s.myExternalUrlSSL);
        std::string text;
        if (config.ReadValue("SSLAuthentication", text)) {
            char* end = nullptr;
            long flags = strtol(text.c_str(), &end, 10);
            if (!text.empty() && end && !*end) s.sslAuthentication = static_cast<int>(flags);
        }
        if (config.ReadValue("AllowPlainCredentials", text)) s.allowPlainCredentials = SameText(text, "True");
        if (!config.ReadValue("Password", s.password)) {
            std::string sealed;
            if (config.ReadValue("Pwd", sealed) && !sealed.empty()) {
                // The sealed password opens only under the configured key; none is built in.
                std::string keyText;
                unsigned int key[4];
                if (config.ReadValue("PwdKey", keyText) && ParseKey(keyText, key))
                    s.password = TeaDecryptTextS(key, sealed.c_str());
                else
                    LogServerError("Selvane/Distributed/Pwd needs PwdKey (32 hexadecimal digits)", 0);
            }
        }
    }
    std::vector<std::string> names;
    if (config.OpenKey("Selvane\\Distributed\\Members")) config.EnumerateValues(names, s.members);
    if (!gsMasterServer.empty()) s.masterServer = gsMasterServer;
    gDistributed = s;
}

bool CheckServerReport() {
    QZScopedLock lock(gDistributedMutex, true);
    if (gsServerReport.empty() && gsServerReportError.empty()) {
        BuildServerReport();
        if (gsServerReport.empty() && gsServerReportError.empty())
            gsServerReportError = "Unknown version error";
    }
    return gsServerReportError.empty();
}

std::string ServerReport() {
    QZScopedLock lock(gDistributedMutex, true);
    return gsServerReport;
}

std::string ServerReportError() {
    QZScopedLock lock(gDistributedMutex, true);
    return gsServerReportError;
}

ServerUrls MyServerUrls() {
    char host[256] = "";
    GetComputerName_(host, sizeof host);
    ServerUrls s;
    if (giPort) {
        s.Url = gDistributed.myUrl.empty() ? "http://" + std::string(host) + ":" + std::to_string(giPort)
                                           : gDistributed.myUrl;
        s.ExternalUrl = gDistributed.myExternalUrl;
    }
    if (giPortSSL) {
        s.UrlSSL = gDistributed.myUrlSSL.empty()
                       ? "https://" + std::string(host) + ":" + std::to_string(giPortSSL)
                       : gDistributed.myUrlSSL;
        s.ExternalUrlSSL = gDistributed.myExternalUrlSSL;
    }
    return s;
}

std::vector<ServerUrls> CopyServerList() {
    QZScopedLock lock(gDistributedMutex, true);
    return gServerList;
}

bool SetupClientTls(struct soap* soap, std::string& error) {
    static QZMutex once;
    static bool initialised = false;
    {
        QZScopedLock lock(once, true);
        if (!initialised) soap_ssl_init();
        initialised = true;
    }
    int bits = gDistributed.sslAuthentication;
    unsigned short flags = (bits & 1) ? SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION : SOAP_SSL_NO_AUTHENTICATION;
    if (bits & 2) flags |= SOAP_SSL_SKIP_HOST_CHECK;
    if (bits & 4) flags |= SOAP_SSL_ALLOW_EXPIRED_CERTIFICATE;
    if (soap_ssl_client_context(soap, flags, nullptr, nullptr, Given(gDistributed.caCertFile),
                                Given(gDistributed.caPath), nullptr) == SOAP_OK)
        return true;
    error = SoapFaultText(soap, 255);
    return false;
}

GroupCredentials::GroupCredentials() {
    pairs[0].Name = const_cast<char*>("UserId");
    pairs[0].Value = const_cast<char*>(gDistributed.userId.c_str());
    pairs[1].Name = const_cast<char*>("Password");
    pairs[1].Value = const_cast<char*>(gDistributed.password.c_str());
    if (!gDistributed.userId.empty()) {
        list.__sizeitem = 2;
        list.item = pairs;
    }
}

bool MayCarryCredentials(bool tls) {
    int bits = gDistributed.sslAuthentication;
    if (tls) return (bits & 1) && !(bits & 2) && !(bits & 4);
    return gDistributed.allowPlainCredentials;
}

bool SendParticipationRequest(const ServerUrls& target, const ServerUrls& announced,
                              std::vector<ServerUrls>& list, bool thirdParty, bool remove) {
    list.clear();
    bool tls = target.Url.empty();
    const std::string& endpoint = tls ? target.UrlSSL : target.Url;
    if (endpoint.empty()) return false;
    std::string message;
    bool credentials = !gDistributed.userId.empty();
    if (!CheckServerReport()) {
        message = "Didn't send participation request. " + ServerReportError();
    } else if (credentials && !MayCarryCredentials(tls)) {
        message = "Didn't send participation request to " + endpoint +
                  ". Credentials go only over verified TLS (or with AllowPlainCredentials=True)";
    } else {
        // connecting, sending and receiving all time out: a member that does
        // not answer never holds the caller
        struct soap* soap = NewSoapClientContext(remove ? 10 : 30);
        if (!soap) return false;
        std::string tlsError;
        if (tls && !SetupClientTls(soap, tlsError)) {
            message = tlsError;
        } else {
            ns2__ServerUrls urls{};
            ToSoap(soap, announced, urls);
            std::string report = ServerReport();
            GroupCredentials properties;
            ns2__ServerParticipateResult result{};
            if (soap_call_ns2__ServerParticipateRequest(soap, endpoint.c_str(), kGroupAction, &urls,
                                                        const_cast<char*>(report.c_str()), thirdParty, remove,
                                                        &properties.list, result) != SOAP_OK) {
                message = "Error in sending server participation request: " + SoapFaultText(soap, 255);
            } else if (result.ErrorString && result.ErrorString[0]) {
                message = std::string("Server rejected participation request: ") + result.ErrorString;
            } else {
                for (int i = 0; result.ServerList.item && i < result.ServerList.__sizeitem; ++i)
                    list.push_back(FromSoap(&result.ServerList.item[i]));
            }
        }
        FreeSoapClientContext(soap);
    }
    if (message.empty()) return true;
    LogServerError(message.c_str(), 0);
    return false;
}

int StartParticipation() {
    if (gDistributed.masterServer.empty()) return 0;
    return StartDetached(SendParticipationRequest_Proc, nullptr);
}

int StartBroadcast(const ServerUrls& member, bool remove) {
    BroadcastRecord* record = new (std::nothrow) BroadcastRecord{member, remove};
    if (!record) return 1304;
    int rc = StartDetached(BroadcastServer_Proc, record);
    if (rc) delete record;
    return rc;
}

void LeaveDistributedGroup() {
    ServerUrls me = MyServerUrls();
    std::vector<ServerUrls> list = CopyServerList();
    // The master is told even when its answer to the joining has not come
    // yet (no list): it may list this server already.
    if (!gDistributed.masterServer.empty()) {
        ServerUrls master = MasterServerUrls();
        bool listed = false;
        for (const ServerUrls& s : list) listed = listed || s.SameServer(master);
        if (!listed) list.push_back(master);
    }
    for (const ServerUrls& target : list) {
        if (target.SameServer(me)) continue;
        std::vector<ServerUrls> ignored;
        SendParticipationRequest(target, me, ignored, false, true);
    }
}

void ResetDistributedGroup() {
    QZScopedLock lock(gDistributedMutex, true);
    gServerList.clear();
    gsServerReport.clear();
    gsServerReportError.clear();
}

void InstallDistributedHandlers() {
    gHttpHandlers.startup.push_back(ReadDistributedSettings);
    gHttpHandlers.portsSet.push_back([] { StartParticipation(); });
    gHttpHandlers.shutdown.push_back(LeaveDistributedGroup);
}

int ns2__ServerParticipateRequest(struct soap* soap, struct ns2__ServerUrls* Urls, char* VersionInformation,
                                  bool ThirdParty, bool Remove, struct ns2__NameValueArray* Properties,
                                  struct ns2__ServerParticipateResult& result) {
    ServerUrls participant = FromSoap(Urls);
    std::string name = participant.Name();
    TraceLine("Request=%s(%s \"%s\"%s)\n", "ServerParticipateRequest", Remove ? "-" : "+", name.c_str(),
              ThirdParty ? "." : "");
    UserInfo user;
    std::string error;
    int code = AuthenticateRequest(soap, PropertyList(Properties), user, nullptr, "",
                                   "ServerParticipateRequest", "", 0);
    if (code) error = user.Message.empty() ? "Authentication failed" : user.Message;
    if (error.empty()) error = CheckParticipant(soap, participant, ThirdParty, Remove);
    std::vector<ServerUrls> reply;
    bool forward = false;
    if (!error.empty()) {
    } else if (Remove) {
        QZScopedLock lock(gDistributedMutex, true);
        for (auto it = gServerList.begin(); it != gServerList.end(); ++it)
            if (it->SameServer(participant)) {
                gServerList.erase(it);
                break;
            }
    } else if (!CheckServerReport()) {
        error = "Master server error: " + ServerReportError();
    } else if (std::string own = ServerReport(); Str(VersionInformation) != own) {
        error = CompareServerReports(own, Str(VersionInformation));
        if (error.empty()) error = "Server report doesn't match";
    } else {
        QZScopedLock lock(gDistributedMutex, true);
        forward = !ThirdParty;
        if (gServerList.empty()) {
            gServerList.push_back(MyServerUrls());
            forward = false;
        }
        bool known = false;
        for (const ServerUrls& s : gServerList) known = known || s.SameServer(participant);
        if (known)
            forward = false;
        else
            gServerList.push_back(participant);
        reply = gServerList;
    }
    result.ErrorString = Dup(soap, error);
    result.ServerList.__sizeitem = 0;
    result.ServerList.item = nullptr;
    if (!reply.empty()) {
        result.ServerList.item = soap_new_ns2__ServerUrls(soap, static_cast<int>(reply.size()));
        if (result.ServerList.item) {
            result.ServerList.__sizeitem = static_cast<int>(reply.size());
            for (size_t i = 0; i < reply.size(); ++i) ToSoap(soap, reply[i], result.ServerList.item[i]);
        }
    }
    if (bDebug2) {
        if (!error.empty()) {
            TraceLine("Error=%s\n", error.c_str());
        } else {
            TraceLine("Response=%zd items:\n", reply.size());
            TraceList(reply);
        }
    }
    RequestLog log(&user, "ServerParticipateRequest", "", "", false, "", name, "", 0, "", soap,
                   code ? code : (error.empty() ? 0 : -1), error.c_str());
    EndRequestLog(log);
    if (forward) StartBroadcast(participant, Remove);
    return SOAP_OK;
}
