#pragma once

// The process-wide state of selvane that start-up sets before the accept loops
// run: the command line's switches, the start-up settings of section Selvane
// and Selvane/SSL, and the HTTP settings that the refresh operation may read
// again while the service runs (under gSettingsMutex).

#include <atomic>
#include <string>
#include <vector>

#include "common/threads/QZMutex.h"

extern char gsProgramName[256];
extern bool gbDaemon;
extern bool gbDebug;
extern bool gbSilent;
// The debug console mode: -d without -a. It gates every trace line.
extern bool bDebug2;
extern bool gbDebugTime;
extern int giPort;
extern int giPortSSL;
extern std::string gsMasterServer;
extern std::string gsErrorLogFile;
extern std::string gsTraceDirectory;
// The processors this process may run on (its affinity), at least 1.
extern int giCpuCount;
// Connections served at once: 1 one at a time, 2 or more a semaphore, 0 no bound.
extern int giMaxCPUs;
extern bool gbThreadingSingle;
extern bool gbReloadOnError1993;
extern std::atomic<bool> gbMatchLibraryReloading;
extern std::atomic<int> giActiveRequests;
// The listen backlog of both ports (Selvane/Backlog; by default the
// system's limit, net.core.somaxconn).
extern int giBacklog;
extern std::string gsIpHeaderName;
// Peers whose IpHeaderName header is believed (Selvane/TrustedProxies).
extern std::vector<std::string> gTrustedProxies;
// The address the ports listen on (Selvane/ListenHost; 127.0.0.1 by default).
extern std::string gsListenHost;
// The largest SOAP request body taken (Selvane/MaxSoapBytes; 8 MB by default).
extern long long giMaxSoapBytes;
// Seconds within which a request's head must arrive whole, once it has
// begun (the first request of a connection: from the accept, its TLS
// hand-shake included); the connection is closed otherwise (Selvane/HeaderTimeout; 10).
extern int giHeaderTimeout;
// Seconds within which a request's body must arrive whole once its head has
// come, and a second more for every 64 KB of it (Selvane/BodyTimeout; 30).
// The body is read before the request takes a share of MaxCPUs.
extern int giBodyTimeout;
// Seconds within which a client must take each part of a reply, and the
// whole reply with a second more for every 64 KB of it (Selvane/SendTimeout;
// 60). A reply is sent after its request gave back its share of MaxCPUs.
extern int giSendTimeout;
// The bound of connections open at once (Selvane/MaxConnections; 0: 2048 held
// to the descriptor limit); connections beyond it are refused at once.
extern int giMaxConnections;
extern std::string gsLockFileDir;
extern std::string gsLockFile;

struct TlsSettings {
    std::string keyFile, keyFilePassword, caCertFile, caPath, dhFile, randFile;
    std::string serverId = "QZSoapServer";
    std::string minTls;
};
extern TlsSettings gTls;
extern int giTlsFlags;

// The HTTP settings record.
struct Settings {
    bool sentRecvDirSet = false;
    std::string sentRecvDir;
    std::string corsAllowOrigin;
    std::string httpGetDirectory;
    // The WSDL served for "?wsdl".
    const char* bindingWsdl = nullptr;
};
extern Settings gSettings;
extern QZMutex gSettingsMutex;

// Section Selvane (and Selvane/SSL when it exists): the bound, threading,
// lock file, error log, backlog, client-address header, listening address.
void LoadServerSettings();
// HttpGetDirectory, Binding, CorsAllowOrigin and SentRecvDir, under the mutex.
void LoadHttpSettings();
// The larger of 1 and the smaller of the processors and MaxCPUs.
int GetSuggestedMaxConnections();
// The processors the process may run on (sched_getaffinity), else those online.
int UsableProcessors();
// The system's bound of a listen backlog: net.core.somaxconn, else SOMAXCONN.
int SystemBacklogLimit();
