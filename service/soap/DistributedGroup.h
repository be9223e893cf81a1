#pragma once

// A group of selvane servers with a master: the settings of
// Selvane/Distributed, the server list and its record, the server report that
// members must share, joining at start-up, forwarding a new member to the
// others, leaving at shutdown, and the TLS and credential rules of the calls
// to other members. The operations ServerParticipateRequest and GetServerList
// of the second namespace serve the other side.

#include <string>
#include <vector>

#include "soapH.h"

// The SOAP action of the calls to other members: the second namespace's URI.
inline constexpr const char* kGroupAction = "http://corvane.example/soap2/";

struct ServerUrls {
    std::string Url;             // internal plain-HTTP URL
    std::string ExternalUrl;     // plain-HTTP URL for clients
    std::string UrlSSL;          // internal HTTPS URL
    std::string ExternalUrlSSL;  // HTTPS URL for clients

    // The same server: an equal Url or an equal UrlSSL (without regard to case).
    bool SameServer(const ServerUrls& other) const;
    std::string PublicUrl() const { return ExternalUrl.empty() ? Url : ExternalUrl; }
    std::string PublicUrlSSL() const { return ExternalUrlSSL.empty() ? UrlSSL : ExternalUrlSSL; }
    // The name in logs: Url, else UrlSSL.
    std::string Name() const { return Url.empty() ? UrlSSL : Url; }
};

struct DistributedSettings {
    std::string masterServer;
    std::string userId;
    std::string password;  // Password, else Pwd unsealed with PwdKey
    std::string myUrl, myExternalUrl, myUrlSSL, myExternalUrlSSL;
    int sslAuthentication = 1;  // 1 verify, 2 skip the host check, 4 accept an expired certificate
    std::string caCertFile, caPath;
    bool allowPlainCredentials = false;
    std::vector<std::string> members;  // the URLs a master accepts
};
// Written once before any thread of the group starts.
extern DistributedSettings gDistributed;

// Reads Selvane/Distributed and the CA settings of Selvane/SSL; the
// command line's master (--participate) wins over MasterServer.
void ReadDistributedSettings();
// Builds the server report once; true when it was built without error.
bool CheckServerReport();
std::string ServerReport();
std::string ServerReportError();
ServerUrls MyServerUrls();
// A copy of the server list, taken under the group's mutex.
std::vector<ServerUrls> CopyServerList();

// TLS for a client context by the SSLAuthentication flags and the CA settings;
// false with the transport's fault text.
bool SetupClientTls(struct soap* soap, std::string& error);
// Whether credentials may go out over the connection: verified TLS, or plain
// HTTP with AllowPlainCredentials.
bool MayCarryCredentials(bool tls);

// The group's credentials as request properties, "UserId" and "Password",
// or no pairs without a UserId (pointing into gDistributed).
struct GroupCredentials {
    GroupCredentials();
    GroupCredentials(const GroupCredentials&) = delete;
    GroupCredentials& operator=(const GroupCredentials&) = delete;
    ns2__NameValuePair pairs[2] = {};
    ns2__NameValueArray list = {};
};

bool SendParticipationRequest(const ServerUrls& target, const ServerUrls& announced,
                              std::vector<ServerUrls>& list, bool thirdParty, bool remove);
int StartParticipation();
int StartBroadcast(const ServerUrls& member, bool remove);
void LeaveDistributedGroup();

// Wires the group into selvane's start-up and shutdown.
void InstallDistributedHandlers();

// Forgets the list and the report (tests in one process).
void ResetDistributedGroup();
