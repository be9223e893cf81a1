#pragma once

// The socket server carrowd: process-wide settings and counters, the three
// libraries it serves, and the logs. Filled by the start-up before the first
// client is accepted; the client threads read them.

#include <atomic>
#include <shared_mutex>
#include <string>
#include <vector>

#include "bindings/matchlib/MatchWrapper.h"
#include "bindings/paflib/PafLibWrapper.h"
#include "bindings/stanlib/StanLibWrapper.h"
#include "common/threads/QZMutex.h"
#include "service/core/QZSemaphore.h"
#include "standardiser/net/SocketClient.h"

inline constexpr int ERR_SOCSVR_CALL_NOT_RECOGNISED = 4500;   // "Call not recognised"
inline constexpr int ERR_SOCSVR_ACCEPT = 4501;                // accept failed; the server ends
inline constexpr int ERR_SOCSVR_CREATE_THREAD = 4503;         // no thread for a client
inline constexpr int ERR_SOCSVR_TOO_MANY_CONNECTIONS = 4504;  // "Too many connections"
inline constexpr int ERR_SOCSVR_FUNCTION_MISSING = 4507;      // the library lacks an optional function
inline constexpr int ERR_SOCSVR_STAN_VALUE = 4102;            // a standardiser getter failed
// ERR_SOCSVR_INPUT_TOO_LONG (4502, "Input too long") comes with the client.

// The version that "-v" and the "version" line give.
inline constexpr int kCarrowdVersion[4] = {5, 10, 23, 2};
inline constexpr int kMaxAutoloaded = 20;

struct ServerState {
    char programName[256] = "carrowd";
    char lockFileName[256] = "carrowd.lock";
    bool daemon = false;
    bool debugData = false;         // -d: request and reply lines on standard output
    bool debugConnections = false;  // -d, -D: connections, threads and limits
    bool silent = false;            // -s
    bool hasErrorLog = false;       // -l
    std::string errorLogFile;

    std::string auditFile;  // empty: no audit log
    bool auditOn = false;
    int auditCount = 0;
    QZMutex auditMutex{QZMUTEX_DEFER};

    int threadLimit = 0;  // 0: no limit
    std::atomic<int> liveConnections{0};
    QZMutex connectionMutex{QZMUTEX_DEFER};

    unsigned long long idleTimeout = 0;  // seconds; 0: wait for ever
    int callLimit = 0;                   // 0: no limit
    QZSemaphore callSemaphore;

    std::string listenHost = "127.0.0.1";
    // Base names of "DLL:" plug-ins that clients may name besides those of
    // the plug-in table (Carrowd/AllowedPlugins, separated by "," or ";").
    std::vector<std::string> allowedPlugins;

    int autoloaded[kMaxAutoloaded] = {};
    int autoloadedCount = 0;
};

extern ServerState gServer;

// The three libraries. A call runs holding `use` shared; they are unloaded
// only under `use` held alone, so never while a client thread is inside one.
struct ServerLibraries {
    PafLibWrapper paf;
    StanLibWrapper stan;
    MatchWrapper match;
    bool pafLoaded = false;
    bool stanLoaded = false;
    bool matchLoaded = false;
    std::shared_mutex use;
};

extern ServerLibraries gLibs;

// The error log: "-l" file, else the system log as a daemon, else standard
// error unless silent. error is a system error number, 0 for none.
void LogServerError(const char* message, int error);

// A connection (peer address in host order and port) or, with no peer, its end.
void AuditConnection(const unsigned int* peerAddress, int peerPort, int socket);

// Reads section Carrowd of the configuration into gServer.
void ReadServerSettings();

// Start-up, listener and accept loop; the program's result.
int RunServer(const char* first, const char* second);

// The detached thread of one accepted connection.
void StartClientThread(int socket);
void* ServerFunc(void* socketCell);
