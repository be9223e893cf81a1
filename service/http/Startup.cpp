// Start-up, accept loops and shutdown of selvane.

#include "service/http/Startup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/opensslv.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/HelpOption.h"
#include "common/config/CorvaneConfig.h"
#include "common/threads/QZThread.h"
#include "service/core/Daemon.h"
#include "service/core/SearchOneLib.h"
#include "service/core/ServiceLibraries.h"
#include "service/core/ServiceVersion.h"
#include "service/http/Connection.h"
#include "service/http/ConnectionState.h"
#include "service/http/ConnectionThreads.h"
#include "service/http/ErrorLog.h"
#include "service/http/EventLoops.h"
#include "service/http/HttpHandlers.h"
#include "service/http/MatchSearch.h"
#include "service/http/KeptHandles.h"
#include "service/http/ServerSettings.h"
#include "service/http/TlsSuites.h"
#include "service/http/ServiceSettings.h"
#include "service/http/StartupReport.h"
#include "soapH.h"

namespace {

struct soap gSoapContext;
struct soap gSoapContextSsl;
bool gbStopped = false;
int gAutoloadedArfIds[20];
int giAutoloadedArfCount = 0;

extern "C" void sigpipe_handle(int) {
    if (bDebug2) {
        static const char kText[] = "Socket broken\n";
        ssize_t ignored = write(2, kText, sizeof kText - 1);
        (void)ignored;
    }
}

int LoadOneLibrary(LibraryWrapper& library, const char* what, const char* messageStart) {
    char error[256] = "";
    int code = library.Load(error);
    if (code == 0) return 0;
    if (!gbSilent) fprintf(stderr, "%s. Error %d in loading %s library\n", error, code, what);
    if (gbDaemon) {
        std::string message = std::string(messageStart) + error;
        RequestLog record(nullptr, "Error", "", 0, "", code, message.c_str());
        WriteErrorLogLine(record);
    }
    return code;
}

int LoadLibraries() {
    if (int code = LoadOneLibrary(gSoapsvr_PafLib, "Paf", "Loading PAF library. ")) return code;
    if (int code = LoadOneLibrary(gSoapsvr_StanLib, "Stan", "Loading Stan library. ")) return code;
    char error[256] = "";
    int code = gSoapsvr_MatchLib.Load(error);
    if (code && !gbSilent) fprintf(stderr, "%s. Error %d in loading Match library\n", error, code);
    // The single-line search library is optional and its absence is not reported.
    gSoapsvr_SearchOneLib.Load(nullptr, 0);
    return 0;
}

void UnloadLibraries() {
    gSoapsvr_StanLib.Unload();
    gSoapsvr_PafLib.Unload();
    gSoapsvr_MatchLib.Unload();
    // An opener still inside the search library keeps it loaded to the end.
    if (SearchOneOpenersRunning() == 0) gSoapsvr_SearchOneLib.Unload();
}

void AutoloadArfs() {
    giAutoloadedArfCount = 0;
    bool defaultDone = false;
    CorvaneConfig config;
    if (config.OpenKey("Selvane\\AutoloadARFs")) {
        std::vector<std::string> names, values;
        config.EnumerateValues(names, values);
        for (const std::string& arf : values) {
            if (giAutoloadedArfCount == 20) break;
            if (bDebug2) fprintf(stderr, "%s: Autoloading ARF '%s'\n", gsProgramName, arf.c_str());
            int id = 0;
            if (gSoapsvr_PafLib.pafOpenArfId(&id, 0, arf.c_str()) != 0) {
                if (bDebug2) fprintf(stderr, "%s: Autoloading ARF '%s' FAILED\n", gsProgramName, arf.c_str());
                id = 0;
            }
            gAutoloadedArfIds[giAutoloadedArfCount++] = id;
            if (arf.empty()) defaultDone = true;
        }
    }
    if (!defaultDone && giAutoloadedArfCount < 20) {
        if (bDebug2) fprintf(stderr, "%s: Autoloading default ARF\n", gsProgramName);
        int id = 0;
        if (gSoapsvr_PafLib.pafOpenArfId(&id, 0, "") != 0) {
            if (bDebug2) fprintf(stderr, "%s: Autoloading default ARF FAILED\n", gsProgramName);
            id = 0;
        }
        gAutoloadedArfIds[giAutoloadedArfCount++] = id;
    }
}

// SIGTERM and SIGINT end the accept loops, so that the orderly shutdown runs:
// the listening sockets are shut down, which wakes both loops. A lock-free
// atomic: set in a signal handler, read by the other listening thread.
std::atomic<int> gbStopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);
// How long a stopping server waits for its connection threads to end.
const unsigned kConnectionStopSeconds = 10;
// How long a daemon stopped by SIGHUP may take to shut down in order: the
// wait for the connection threads, and the rest.
const unsigned kStopGraceSeconds = kConnectionStopSeconds + 5;

void StopSignalHandler(int) {
    gbStopRequested = 1;
    for (struct soap* ctx : {&gSoapContext, &gSoapContextSsl})
        if (soap_valid_socket(ctx->master)) shutdown(ctx->master, SHUT_RDWR);
}

bool SetupTls() {
    std::string message;
    if (!TlsFlagsOf(gTls.minTls, giTlsFlags, message)) {
        LogServerError(message.c_str(), 0);
        return false;
    }
    // Without a certificate no TLS client can ever be served: the port is
    // refused at start rather than every hand-shake failing later.
    if (gTls.keyFile.empty()) {
        LogServerError("A TLS port needs Selvane/SSL/KeyFile (the certificate and key, PEM)", 0);
        return false;
    }
    return true;
}

const char* Given(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

void InitContext(struct soap* soap) {
    soap_init2(soap, SOAP_IO_KEEPALIVE, SOAP_IO_KEEPALIVE);
    soap_set_namespaces(soap, namespaces);
    PrepareAttachmentStreaming(soap);
    soap->recv_timeout = 60;
    soap->send_timeout = giSendTimeout;
    soap->max_keep_alive = 100;
    soap->bind_flags = SO_REUSEADDR;
    // The body bound, with room for the headers.
    soap->recv_maxlength = static_cast<ULONG64>(giMaxSoapBytes) + 65536;
}

int BindPort(struct soap* soap, int port) {
    if (!soap_valid_socket(soap_bind(soap, gsListenHost.c_str(), port, giBacklog))) return PrintSoapFault(soap);
    if (bDebug2) fprintf(stderr, "Socket connection successful %d\n", static_cast<int>(soap->master));
    return 0;
}

// Errors of an accept that leave the listening socket as it was: the loop
// goes on. Out of descriptors or memory, it waits a little first, so that
// connections that end give theirs back.
bool AcceptMayGoOn(int error, bool& backOff) {
    backOff = error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
    return backOff || error == ECONNABORTED || error == EINTR || error == EAGAIN || error == EWOULDBLOCK ||
           error == EPROTO || error == EPERM || error == ENETDOWN || error == ENOPROTOOPT || error == EHOSTDOWN ||
           error == ENONET || error == EHOSTUNREACH || error == EOPNOTSUPP || error == ENETUNREACH;
}

// A connection beyond the bound of open connections is refused at once: a
// short 503 on the plain port (a TLS client could not read it, and gets the
// close alone).
void RefuseConnection(SOAP_SOCKET s, bool secure) {
    if (!secure) {
        static const char kReply[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 20\r\n"
            "Connection: close\r\nRetry-After: 1\r\n\r\nService Unavailable\n";
        ssize_t ignored = send(s, kReply, sizeof kReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
        shutdown(s, SHUT_WR);
        // What the client sent already is read, so that the close does not
        // reset the connection before the client has read the answer.
        char drop[4096];
        while (recv(s, drop, sizeof drop, MSG_DONTWAIT) > 0) {
        }
    }
    close(s);
}

int AcceptLoop(struct soap* master, bool secure) {
    const size_t bound = ConnectionBound();
    bool outOfDescriptors = false;  // reported until an accept succeeds again
    for (;;) {
        if (gbStopRequested) return 0;
        // The runtime keeps the last connection's socket in the master
        // context: it belongs to that connection now.
        master->socket = SOAP_INVALID_SOCKET;
        SOAP_SOCKET s = soap_accept(master);
        if (!soap_valid_socket(s)) {
            if (gbStopped || gbStopRequested) return 0;
            bool backOff = false;
            if (master->errnum && AcceptMayGoOn(master->errnum, backOff)) {
                if (backOff) {
                    if (!outOfDescriptors) LogServerError("accept failed, retrying", master->errnum);
                    outOfDescriptors = true;
                    QZThread::Sleep(100);
                }
                continue;
            }
            if (master->errnum) return PrintSoapFault(master);
            if (gbDebug) fprintf(stderr, "%s server timed out\n", gsProgramName);
            return 0;
        }
        outOfDescriptors = false;
        master->socket = SOAP_INVALID_SOCKET;
        if (bDebug2) {
            time_t now = time(nullptr);
            struct tm t;
            localtime_r(&now, &t);
            unsigned long ip = master->ip;
            fprintf(stderr, "Socket %d%s. Connection from %lu.%lu.%lu.%lu at %.2d:%.2d:%.2d\n", static_cast<int>(s),
                    secure ? " secure" : "", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF,
                    t.tm_hour, t.tm_min, t.tm_sec);
        }
        // Counted from here; the excess is refused, not queued.
        LiveConnection* live = nullptr;
        if (!gbThreadingSingle && !(live = ConnectionThreadStarting(static_cast<int>(s), bound))) {
            if (bDebug2) fprintf(stderr, "Socket %d refused: %zu connections open\n", static_cast<int>(s), bound);
            RefuseConnection(s, secure);
            continue;
        }
        // A plain connection goes to an event loop, unless its data is traced.
        if (!secure && EventLoopsRunning()) {
            ConnectionSettings settings = CurrentConnectionSettings();
            if (settings.traceDirectory.empty()) {
                auto* state = new ConnectionState;
                state->rawSocket = static_cast<int>(s);
                state->live = live;
                state->corsAllowOrigin = settings.corsAllowOrigin;
                state->KeepPeer(master);
                int flags = fcntl(s, F_GETFL);
                if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(s, F_SETFL, flags | O_NONBLOCK);
                if (AdoptConnection(state)) continue;
                state->rawSocket = -1;
                delete state;
            }
        }
        master->socket = s;
        struct soap* copy = soap_copy(master);
        master->socket = SOAP_INVALID_SOCKET;
        if (!copy) {
            // Out of memory: this connection is closed, and accepting goes
            // on after a moment, as when descriptors run out.
            if (!gbSilent) fprintf(stderr, "%s: soap_copy failed\n", gsProgramName);
            ConnectionThreadEnded(live);
            close(s);
            QZThread::Sleep(100);
            continue;
        }
        ConnectionState* state = AttachConnectionState(copy);
        state->secure = secure;
        state->live = live;
        SetTraceFiles(copy);
        // The context goes first, then the state, which closes the socket
        // and takes the connection out of the count.
        auto release = [&] {
            soap_destroy(copy);
            soap_end(copy);
            soap_free(copy);
            delete state;
            ConnectionThreadEnded(live);
        };
        if (gbThreadingSingle) {
            // A stop shuts the listening socket down: that ends the wait for
            // the connection's next request, as it does for a thread's.
            state->stopSocket = master->master;
            qz_process_request(copy);
            continue;
        }
        pthread_attr_t attributes;
        int rc = pthread_attr_init(&attributes);
        if (rc) {
            LogServerError("pthread_attr_init", rc);
            release();
            continue;
        }
        rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        if (rc) {
            LogServerError("pthread_attr_setdetachstate", rc);
            pthread_attr_destroy(&attributes);
            release();
            continue;
        }
        pthread_t thread;
        rc = pthread_create(&thread, &attributes, qz_process_request, copy);
        pthread_attr_destroy(&attributes);
        if (rc) {
            LogServerError("pthread_create", rc);
            release();
        }
    }
}

extern "C" void* qz_soap2_listen(void*) {
    AcceptLoop(&gSoapContextSsl, true);
    return nullptr;
}

}  // namespace

std::string OpenSslRuntimeVersion() {
    return OpenSSL_version(OPENSSL_VERSION_STRING);
}

std::string OpenSslBuildVersion() {
    return OPENSSL_VERSION_STR;
}

bool TlsFlagsOf(const std::string& minTls, int& flags, std::string& message) {
    if (minTls.empty() || minTls == "1.2") {
        flags = SOAP_TLSv1_2 | SOAP_TLSv1_3;
        return true;
    }
    if (minTls == "1.3") {
        flags = SOAP_TLSv1_3;
        return true;
    }
    if (minTls == "SSLv3" || minTls == "1" || minTls == "1.0" || minTls == "1.1") {
        message = std::string(gsProgramName) + " doesn't yet support TLS version " + minTls;
        return false;
    }
    message = "Unknown MinTLS: '" + minTls + "'";
    return false;
}

bool ReloadMatchLibrary() {
    if (!gbReloadOnError1993) return false;
    {
        QZScopedLock lock(gActiveRequestsMutex, true);
        if (gbMatchLibraryReloading) return false;
        gbMatchLibraryReloading = true;
    }
    while (giActiveRequests > 1) QZThread::Sleep(250);
    gSoapsvr_MatchLib.Unload();
    QZThread::SleepSeconds(1);
    gSoapsvr_MatchLib.Load(nullptr);
    LogServerError("Match Library re-loaded", 0);
    gbMatchLibraryReloading = false;
    return true;
}

namespace {

// The address a bound context listens on, as "127.0.0.1:8080" or "[::1]:8080".
std::string ListenAddress(struct soap* soap) {
    struct sockaddr_storage address;
    socklen_t length = sizeof address;
    if (getsockname(soap->master, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) return "?";
    char text[INET6_ADDRSTRLEN] = "";
    char line[INET6_ADDRSTRLEN + 16];
    if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const struct sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        snprintf(line, sizeof line, "[%s]:%d", text, ntohs(a->sin6_port));
    } else {
        const auto* a = reinterpret_cast<const struct sockaddr_in*>(&address);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        snprintf(line, sizeof line, "%s:%d", text, ntohs(a->sin_port));
    }
    return line;
}

// The start line, once the ports are bound: what the service listens on.
void PrintStartLine(int port, int tlsPort) {
    int major, minor, release, build;
    GetProductVersion(major, minor, release, build);
    std::string where;
    if (port) where = ListenAddress(&gSoapContext);
    if (tlsPort) where += (port ? " and " : "") + ListenAddress(&gSoapContextSsl) + " (TLS)";
    fprintf(stderr, "%s: Ostrel SOAP server started (v %d.%d.%d.%d) on %s\n", gsProgramName, major, minor, release,
            build, where.c_str());
    fflush(stderr);
}

// Ends a start that failed before the contexts were set up: the libraries go,
// and so does the lock file of a daemon.
int StartFailed(int result) {
    UnloadLibraries();
    if (gbDaemon) RemoveDaemonLockFile();
    return result;
}

}  // namespace

int StartDaemon(int port, int tlsPort) {
    bDebug2 = gbDebug && !gbDaemon;
    if (!bDebug2) gbDebugTime = false;
    // A daemon changes to a temporary directory: the configuration file, for
    // the libraries as well, and the files named relative on the command line
    // or in the settings stay those of the start directory.
    if (gbDaemon) PinConfigFile();
    LoadServerSettings();
    LoadHttpSettings();
    if (gbDaemon) {
        MakePathAbsolute(gsErrorLogFile);
        MakePathAbsolute(gsTraceDirectory);
    }
    if (!LoadServiceSettings(gbSilent)) return -1;
    for (void (*setup)() : gHttpHandlers.startup) setup();
    if (tlsPort && !SetupTls()) return -1;
    signal(SIGPIPE, sigpipe_handle);
    signal(SIGTERM, StopSignalHandler);
    signal(SIGINT, StopSignalHandler);
    if (int code = LoadLibraries()) return code;
    // What the service will serve, while the terminal still hears a daemon.
    if (!gbSilent) {
        for (const std::string& line : StartupReport()) fprintf(stderr, "%s: %s\n", gsProgramName, line.c_str());
        fflush(stderr);
    }
    SetDaemonErrorLog(LogServerError);
    if (gbDaemon) {
        // SIGHUP (selvane -x) stops the daemon by the same orderly path as SIGTERM.
        SetDaemonStopRequest([] { StopSignalHandler(SIGHUP); }, kStopGraceSeconds);
        // The starting process stays until the ports are bound (DaemonReady
        // below), and ends with the daemon's status when the start fails.
        SetDaemonWaitsUntilReady(true);
        Daemonize(gsProgramName, gsLockFile.c_str(), false, GetShutdownCallback());
    }
    if (tlsPort) {
        soap_ssl_init();
        if (ssl_thread_setup()) {
            fprintf(stderr, "Cannot setup thread mutex\n");
            return StartFailed(-1);
        }
    }
    gbStopped = false;
    ResetConnectionThreads();
    InitContext(&gSoapContext);
    InitContext(&gSoapContextSsl);
    int result = 0;
    if (tlsPort) {
        if (!gbSilent && (!gbDaemon || gbDebug)) fprintf(stderr, "Using OpenSSL %s\n", OpenSslRuntimeVersion().c_str());
        if (soap_ssl_server_context(&gSoapContextSsl, static_cast<unsigned short>(giTlsFlags), Given(gTls.keyFile),
                                    Given(gTls.keyFilePassword), Given(gTls.caCertFile), Given(gTls.caPath),
                                    Given(gTls.dhFile), Given(gTls.randFile), Given(gTls.serverId)))
            result = PrintSoapFault(&gSoapContextSsl);
        else if (!RestrictTlsSuites(&gSoapContextSsl))
            LogServerError("Cannot set the TLS cipher suites", 0), result = -1;
    }
    if (result == 0) {
        for (struct soap* ctx : {&gSoapContext, &gSoapContextSsl}) {
            soap_register_plugin_arg(ctx, RegisterHttpPostPlugin, nullptr);
            InstallHeaderWriter(ctx);
        }
        CallDllInitFunction();
        giPort = port;
        giPortSSL = tlsPort;
        for (void (*call)() : gHttpHandlers.portsSet) call();
        AutoloadArfs();
        // The descriptor limit is raised, and the event loops that serve the
        // plain port's kept-alive connections run, before the port listens:
        // a client that can connect finds the server whole.
        ConnectionBound();
        if (port) {
            int loops = EventLoopCount();
            if (loops > 0 && !StartEventLoops(&gSoapContext, loops))
                LogServerError("Cannot start the event loops: connections are served by threads", errno);
        }
        if (port) result = BindPort(&gSoapContext, port);
        if (result == 0 && tlsPort) result = BindPort(&gSoapContextSsl, tlsPort);
        if (result != 0) StopEventLoops(5);
    }
    if (result == 0) {
        if (!gbSilent && (!gbDaemon || gbDebug)) PrintStartLine(port, tlsPort);
        if (gbDaemon) {
            RequestLog record(nullptr, "StartDaemon", "", 0, "", 0, nullptr);
            WriteErrorLogLine(record);
            DaemonReady();
        }
        if (giMaxCPUs == 1)
            gRequestMutex.Init(0);
        else if (giMaxCPUs >= 2)
            gRequestSemaphore.Init(giMaxCPUs);
        if (gbReloadOnError1993) gActiveRequestsMutex.Init(0);
        if (bDebug2) fprintf(stderr, "Max CPUs: %d\n", giMaxCPUs);
        if (port && tlsPort) {
            QZThread tlsThread;
            int rc = tlsThread.CreateNewThread(qz_soap2_listen, nullptr);
            if (rc) LogServerError("creating thread failed", rc);
            result = AcceptLoop(&gSoapContext, false);
            if (rc == 0) tlsThread.JoinThread(nullptr);
        } else if (port) {
            result = AcceptLoop(&gSoapContext, false);
        } else {
            result = AcceptLoop(&gSoapContextSsl, true);
        }
        // No connection is accepted any more: the idle ones end, the requests
        // in progress finish, and only then is what they use torn down.
        if (size_t left = StopConnectionThreads(kConnectionStopSeconds)) {
            std::string message = std::to_string(left) + " connection(s) still running at shutdown";
            LogServerError(message.c_str(), 0);
        }
        StopEventLoops(5);
        for (void (*call)() : gHttpHandlers.shutdown) call();
        if (bDebug2) fprintf(stderr, "%s: unloading ARFs\n", gsProgramName);
        for (int i = 0; i < giAutoloadedArfCount; ++i)
            if (gAutoloadedArfIds[i]) gSoapsvr_PafLib.pafClosePafId(gAutoloadedArfIds[i]);
        if (giMaxCPUs >= 2 && gRequestSemaphore.IsInitialised()) gRequestSemaphore.Destroy();
    }
    if (!gbStopped) {
        gbStopped = true;
        soap_destroy(&gSoapContext);
        soap_end(&gSoapContext);
        soap_done(&gSoapContext);
        soap_destroy(&gSoapContextSsl);
        soap_end(&gSoapContextSsl);
        soap_done(&gSoapContextSsl);
    }
    ssl_thread_cleanup();
    CloseKeptHandles();
    UnloadLibraries();
    // A daemon stopped by SIGHUP ends as SIGHUP always ended it: the shutdown
    // callback, the lock file removed, status 0. Any other end of a daemon
    // (SIGTERM, SIGINT, a failed start) removes its lock file as well.
    if (gbDaemon) {
        if (DaemonStopRequested()) EndDaemon();
        RemoveDaemonLockFile();
    }
    return result;
}

// --- TLS thread locks --------------------------------------------------------------
//
// OpenSSL 3 locks for itself: the 1.0.2 callbacks that the library once needed
// are macros that do nothing there. The array is still kept as the interface
// describes, so that setup and cleanup stay one pair.

namespace {

pthread_mutex_t* gSslLocks = nullptr;
int giSslLockCount = 0;

}  // namespace

int ssl_thread_setup() {
    int n = CRYPTO_num_locks();
    if (n < 1) n = 1;
    gSslLocks = static_cast<pthread_mutex_t*>(OPENSSL_malloc(static_cast<size_t>(n) * sizeof(pthread_mutex_t)));
    if (!gSslLocks) return 20;
    giSslLockCount = n;
    for (int i = 0; i < n; ++i) pthread_mutex_init(&gSslLocks[i], nullptr);
    return 0;
}

void ssl_thread_cleanup() {
    if (!gSslLocks) return;
    for (int i = 0; i < giSslLockCount; ++i) pthread_mutex_destroy(&gSslLocks[i]);
    OPENSSL_free(gSslLocks);
    gSslLocks = nullptr;
    giSslLockCount = 0;
}

// --- the command line ----------------------------------------------------------------

namespace {

void Usage() {
    const char* p = gsProgramName;
    printf("%s [-a] [-d | -s] [-w[directory]] [-llogfile] [port] [-e sslport]\n", p);
    printf("%s [-h | -x | -v]\n\n", p);
    printf("   -a   Run as a daemon\n");
    printf("   -d   Debug. Show requests and replies\n");
    printf("   -w   Write data sent/received to file\n");
    printf("   -s   Silent. No writing to terminal\n");
    printf("   -l   Log errors to file specified\n");
    printf("   -h   Show this help message\n");
    printf("   -x   Close currently running daemon\n");
    printf("   -v   Show version number\n");
    printf("   -e   Encrypted/Secure (SSL) port\n");
    printf("   --debug-time   Show time taken for each request\n");
    fflush(stdout);
}

// A whole non-negative number, else -1.
int PortOf(const char* text) {
    if (!text || !*text) return -1;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (*end || value < 0 || value > 65535) return -1;
    return static_cast<int>(value);
}

}  // namespace

int SelvaneMain(int argc, char** argv) {
    const char* slash = argc > 0 ? strrchr(argv[0], '/') : nullptr;
    snprintf(gsProgramName, sizeof gsProgramName, "%s", argc > 0 ? (slash ? slash + 1 : argv[0]) : "selvane");
    int port = 0, tlsPort = 0;
    bool havePort = false, stop = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') {
            int p = PortOf(a);
            if (havePort) {
                Usage();
                return -1;
            }
            if (p <= 0) {
                fprintf(stderr, "%s: '%s' is no port (1 to 65535)\n", gsProgramName, a);
                Usage();
                return p == 0 ? -7 : -1;
            }
            port = p;
            havePort = true;
            continue;
        }
        if (strcmp(a, "--help") == 0) {
            Usage();
            return 0;
        } else if (strcmp(a, "--version") == 0) {
            // As every program of the suite answers it: the version and a line end.
            printf("%s\n", GetVersionText().c_str());
            return 0;
        } else if (strcmp(a, "--debug-time") == 0) {
            gbDebugTime = true;
        } else if (strcmp(a, "--participate") == 0) {
            if (i + 1 >= argc) {
                Usage();
                return -1;
            }
            gsMasterServer = argv[++i];
        } else if (strcmp(a, "--version-ssl") == 0) {
            printf("%s", OpenSslRuntimeVersion().c_str());
            return 0;
        } else if (strcmp(a, "--version-ssl-build") == 0) {
            printf("OpenSSL %s", OpenSslBuildVersion().c_str());
            return 0;
        } else if (a[1] == 'a' && !a[2]) {
            gbDaemon = true;
        } else if (a[1] == 'd' && !a[2]) {
            gbDebug = true;
        } else if (a[1] == 's' && !a[2]) {
            gbSilent = true;
        } else if (a[1] == 'w') {
            gsTraceDirectory = a + 2;
        } else if (a[1] == 'l') {
            gsErrorLogFile = a + 2;
        } else if (a[1] == 'e') {
            const char* value = a[2] ? a + 2 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) {
                printf("No SSL port specified\n");
                Usage();
                return -4;
            }
            int p = PortOf(value);
            if (p <= 0) {
                printf("No SSL port specified\n");
                Usage();
                return -6;
            }
            tlsPort = p;
        } else if (a[1] == 'h' && !a[2]) {
            Usage();
            return 0;
        } else if (a[1] == 'v' && !a[2]) {
            printf("%s", GetVersionText().c_str());
            return 0;
        } else if (a[1] == 'x' && !a[2]) {
            stop = true;
        } else {
            ReportUnknownOption(argv[0], a);
            Usage();
            return -1;
        }
    }
    if (stop) {
        LoadServerSettings();
        return StopDaemon(gsProgramName, gsLockFile.c_str());
    }
    if (!port && !tlsPort) {
        Usage();
        return -1;
    }
    return StartDaemon(port, tlsPort);
}
