// Start-up, configuration, listener and accept loop.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/strings/StringTemplates.h"
#include "service/core/Daemon.h"
#include "socketserver/Carrowd.h"
#include "socketserver/Connection.h"
#include "socketserver/RequestReader.h"
#include "standardiser/net/Sockets.h"

ServerState gServer;
ServerLibraries gLibs;

namespace {

// A setting read as a signed number; false when missing or not wholly a number.
bool ReadNumber(CorvaneConfig& config, const char* name, long& value) {
    std::string text;
    if (!config.ReadValue(std::string(name), text) || text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end || errno) return false;
    value = v;
    return true;
}

int LoadBinding(LibraryWrapper& lib, const char* what) {
    char error[256] = "";
    int code = lib.Load(error);
    if (code && !gServer.silent) std::fprintf(stderr, "%s. Error %d in loading %s library\n", error, code, what);
    return code;
}

void UnloadLibraries() {
    std::unique_lock<std::shared_mutex> lock(gLibs.use);
    gLibs.paf.Unload();
    gLibs.stan.Unload();
    gLibs.match.Unload();
    gLibs.pafLoaded = gLibs.stanLoaded = gLibs.matchLoaded = false;
}

// The reference files named in Carrowd\AutoloadARFs stay open for the life of
// the process, so that clients' opens of them share the loaded data. No
// client can reach their ids.
void AutoloadReferenceFiles(bool progress) {
    CorvaneConfig config;
    if (!config.OpenKey("Carrowd\\AutoloadARFs", 0)) return;
    std::vector<std::string> names, values;
    config.EnumerateValues(names, values);
    for (const std::string& value : values) {
        if (gServer.autoloadedCount >= kMaxAutoloaded) break;
        if (progress) std::fprintf(stderr, "%s: Autoloading ARF '%s'\n", gServer.programName, value.c_str());
        int id = 0;
        if (gLibs.paf.pafOpenArfId(&id, 0, value.c_str()) != 0) id = 0;
        if (id == 0 && progress)
            std::fprintf(stderr, "%s: Autoloading ARF '%s' FAILED\n", gServer.programName, value.c_str());
        gServer.autoloaded[gServer.autoloadedCount++] = id;
    }
}

void ChangeLiveCount(int change) {
    if (!gServer.threadLimit) return;
    QZScopedLock lock(gServer.connectionMutex, true);
    gServer.liveConnections += change;
}

void SendLine(int s, const char* text) {
    std::string line = text;
    line.push_back('\n');
    SocketSendAll(s, line.data(), line.size());
}

void CloseSocket(int s) {
    if (close(s) != 0) LogServerError("close failed", errno);
}

int AcceptLoop(int listener) {
    for (;;) {
        struct sockaddr_in peer;
        socklen_t length = sizeof peer;
        int s = accept4(listener, reinterpret_cast<struct sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (s < 0) {
            int error = errno;
            // A client that gave up before it was accepted, or a signal, does
            // not end the server; a lack of descriptors or memory is waited out.
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            LogServerError("accept failed", error);
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                usleep(500000);
                continue;
            }
            return ERR_SOCSVR_ACCEPT;
        }
        int on = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (gServer.threadLimit) {
            for (int i = 0; i < 20 && gServer.liveConnections.load() >= gServer.threadLimit; ++i) usleep(500000);
        }
        if (!gServer.threadLimit || gServer.liveConnections.load() < gServer.threadLimit) {
            // Counted here rather than by the thread, so that the next accept
            // already sees this client.
            ChangeLiveCount(1);
            unsigned int address = ntohl(peer.sin_addr.s_addr);
            AuditConnection(&address, ntohs(peer.sin_port), s);
            StartClientThread(s);
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "%d%cToo many connections", ERR_SOCSVR_TOO_MANY_CONNECTIONS, '\t');
            SendLine(s, text);
            usleep(500000);
            CloseSocket(s);
        }
    }
}

}  // namespace

void ReadServerSettings() {
    long processors = GetNumberOfProcessors_() - 1;
    gServer.callLimit = processors <= 1 ? 2 : static_cast<int>(processors);
    CorvaneConfig config;
    if (!config.OpenKey("Carrowd", 0)) return;
    std::string text;
    if (config.ReadValue(std::string("AuditFile"), text)) {
        gServer.auditFile = text;
        gServer.auditOn = true;
    }
    long n = 0;
    gServer.threadLimit = ReadNumber(config, "ThreadLimit", n) && n > 0 ? static_cast<int>(n) : 0;
    gServer.idleTimeout = ReadNumber(config, "IdleClientTimeOut", n) && n > 0 ? static_cast<unsigned long long>(n) : 0;
    if (ReadNumber(config, "MaxCPUs", n)) gServer.callLimit = n < 0 ? 1 : static_cast<int>(n);
    if (config.ReadValue(std::string("ListenHost"), text) && !text.empty()) gServer.listenHost = text;
    if (config.ReadValue(std::string("AllowedPlugins"), text))
        gServer.allowedPlugins = SplitWithTrimNoEmpties(text, std::string(",;"));
}

namespace {

// Whether a daemon of this program already holds its lock file. A second one
// is refused before it forks, so that its start fails with a status.
bool DaemonAlreadyRunning(const char* lockFile) {
    int fd = OpenInTempDirs(lockFile, O_RDONLY, 0, nullptr);
    if (fd < 0) return false;
    bool held = lockf(fd, F_TEST, 0) != 0 && (errno == EACCES || errno == EAGAIN);
    close(fd);
    return held;
}

}  // namespace

int RunServer(const char* first, const char* second) {
    if (gServer.daemon && DaemonAlreadyRunning(gServer.lockFileName)) {
        std::fprintf(stderr, "%s: daemon already running\n", gServer.programName);
        return 1;
    }
    if (!gServer.silent && (!gServer.daemon || gServer.debugConnections)) {
        std::printf("QZ Socket Server (v %d.%d.%d.%d)\n", kCarrowdVersion[0], kCarrowdVersion[1], kCarrowdVersion[2],
                    kCarrowdVersion[3]);
        std::fflush(stdout);
    }
    // A daemon changes to a temporary directory: the configuration file and
    // the logs named relative stay those of the start directory.
    if (gServer.daemon) {
        PinConfigFile();
        MakePathAbsolute(gServer.errorLogFile);
    }
    // An error log that cannot be written would swallow every later message.
    if (gServer.hasErrorLog) {
        FILE* log = std::fopen(gServer.errorLogFile.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "%s: cannot open the error log '%s': %s\n", gServer.programName,
                         gServer.errorLogFile.c_str(), std::strerror(errno));
            return 1;
        }
        std::fclose(log);
    }
    SetDaemonErrorLog(LogServerError);
    ReadServerSettings();
    if (gServer.auditOn) {
        gServer.auditMutex.Init(0);
        if (gServer.daemon) MakePathAbsolute(gServer.auditFile);
    } else {
        gServer.auditFile.clear();
    }

    // The libraries work locally here: never through another socket server.
    int code = LoadBinding(gLibs.paf, "Paf");
    if (code) return code;
    gLibs.pafLoaded = true;
    gLibs.paf.pafSetPropertiesId(0, "UseSockets", "False");
    code = LoadBinding(gLibs.stan, "Stan");
    if (code) {
        UnloadLibraries();
        return code;
    }
    gLibs.stanLoaded = true;
    gLibs.stan.stanPut_Properties("UseSockets", "False");
    char error[256] = "";
    code = gLibs.match.Load(error);
    if (code == 0)
        gLibs.matchLoaded = true;
    else if (!gServer.silent && !gServer.daemon)
        std::fprintf(stderr, "Info (%d): Match Library not loaded: %s\n", code, error);

    if (gServer.threadLimit) {
        gServer.connectionMutex.Init(0);
        if (gServer.debugConnections) std::fprintf(stderr, "Thread limit: %d\n", gServer.threadLimit);
    }
    if (gServer.callLimit) {
        gServer.callSemaphore.Init(gServer.callLimit);
        if (gServer.debugConnections) std::fprintf(stderr, "Max CPUs: %d\n", gServer.callLimit);
    }
    // With the port alone the server listens on ListenHost (127.0.0.1 unless set).
    // The port is taken before a daemon forks: a port in use or an address
    // not of this machine fails the start, with its message and status.
    const char* host = second ? first : gServer.listenHost.c_str();
    const char* port = second ? second : first;
    int listener = -1;
    int result = tcp_server(&listener, host, port, error);
    if (result) {
        if (!*error) std::snprintf(error, sizeof error, "Error %d", result);
        LogServerError(error, 0);
        if (listener >= 0) close(listener);
        UnloadLibraries();
        return result;
    }
    // The starting process stays until the daemon serves, so that a start
    // that fails after the fork (another instance took the lock first) ends
    // it with the reason and a status other than 0.
    if (gServer.daemon) {
        SetDaemonWaitsUntilReady(true);
        Daemonize(gServer.programName, gServer.lockFileName, gServer.debugConnections, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
    AutoloadReferenceFiles(gServer.debugConnections);
    if (gServer.daemon) DaemonReady();
    if (gServer.debugConnections && !gServer.daemon) {
        struct sockaddr_in address;
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length);
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
        std::fprintf(stderr, "Listening on %s:%d\n", dotted, ntohs(address.sin_port));
    }
    result = AcceptLoop(listener);
    // A daemon that stops on an error gives its lock file back.
    if (gServer.daemon) RemoveDaemonLockFile();
    if (listener >= 0) close(listener);
    // Waits for the calls in progress. The locks and the semaphore stay for
    // the threads that may still run until the process ends.
    UnloadLibraries();
    return result;
}

void StartClientThread(int s) {
    pthread_attr_t attr;
    const char* what = "pthread_attr_init";
    int rc = pthread_attr_init(&attr);
    bool haveAttr = rc == 0;
    if (rc == 0) {
        what = "pthread_attr_setdetachstate";
        rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    }
    if (rc == 0) {
        what = "pthread_create";
        int* cell = new int(s);
        pthread_t thread;
        rc = pthread_create(&thread, &attr, ServerFunc, cell);
        if (rc != 0)
            delete cell;
        else if (gServer.debugConnections && !gServer.daemon)
            std::printf("New thread: %ld\n", static_cast<long>(thread));
    }
    if (haveAttr) pthread_attr_destroy(&attr);
    if (rc == 0) return;
    LogServerError(what, rc);
    char system[256];
    char text[256];
    std::snprintf(text, sizeof text, "%d%cError %d in creating thread: %s", ERR_SOCSVR_CREATE_THREAD, '\t', rc,
                  strerror_r(rc, system, sizeof system));
    SendLine(s, text);
    CloseSocket(s);
    ChangeLiveCount(-1);
}

void* ServerFunc(void* socketCell) {
    int s = *static_cast<int*>(socketCell);
    delete static_cast<int*>(socketCell);
    Connection c(s);
    RequestReader reader(s, static_cast<size_t>(gServer.idleTimeout));
    // A client that sends requests but never reads the replies would keep the
    // thread in send for good once the socket buffers are full: every send is
    // bounded by the idle time-out too, and a send that times out drops the
    // client like a silent one.
    if (gServer.idleTimeout) {
        struct timeval bound = {};
        bound.tv_sec = static_cast<time_t>(gServer.idleTimeout < 86400ULL * 365 ? gServer.idleTimeout : 86400ULL * 365);
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    }
    try {
        for (;;) {
            // Replies go out once no further request is waiting.
            if (c.HasPendingReplies() && !reader.HasWholeLine() && !c.Flush()) break;
            char* line = nullptr;
            size_t length = 0;
            RequestReader::Result r = reader.Next(line, length);
            if (r == RequestReader::kTooLong) {
                char text[64];
                std::snprintf(text, sizeof text, "%d%cInput too long", ERR_SOCSVR_INPUT_TOO_LONG, '\t');
                c.Reply(text);
                continue;
            }
            if (r == RequestReader::kError) {
                LogServerError(reader.ErrorText(), 0);
                break;
            }
            if (r == RequestReader::kClosed || length == 0) break;
            if (gServer.debugData && !gServer.daemon) std::printf("CLIENT %d:%s\n", s, line);
            QZSemaphoreUser slot(gServer.callSemaphore);
            if (gServer.callLimit) slot.Wait();
            if (!DispatchLine(c, line)) break;
        }
    } catch (const std::exception& e) {
        LogServerError(e.what(), 0);
    }
    c.Flush();
    CloseLeftOpen(c);
    AuditConnection(nullptr, 0, s);
    CloseSocket(s);
    ChangeLiveCount(-1);
    return nullptr;
}
