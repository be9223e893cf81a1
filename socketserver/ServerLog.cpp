// The error log and the audit log of connections.

#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/Portability.h"
#include "service/core/Daemon.h"
#include "socketserver/Carrowd.h"

void LogServerError(const char* message, int error) {
    // The message, then the system error's number and text when there is one.
    std::string line = message;
    if (error) {
        char text[256];
        // The GNU strerror_r gives its text where it likes.
        line += ": (" + std::to_string(error) + ") " + strerror_r(error, text, sizeof text);
    }
    // A daemon that has not yet told its starting process that it serves
    // shows the reason there too, so that a start that fails says why.
    const bool console = !gServer.silent && (!gServer.daemon || DaemonStillAttached());
    if (gServer.hasErrorLog) {
        if (FILE* f = std::fopen(gServer.errorLogFile.c_str(), "a")) {
            std::fprintf(f, "%s: %s\n", gServer.programName, line.c_str());
            std::fclose(f);
        }
        if (gServer.daemon && console) std::fprintf(stderr, "%s: %s\n", gServer.programName, line.c_str());
    } else if (gServer.daemon) {
        syslog(LOG_ERR, "%s", line.c_str());
        if (console) std::fprintf(stderr, "%s: %s\n", gServer.programName, line.c_str());
    } else if (console) {
        std::fprintf(stderr, "%s: %s\n", gServer.programName, line.c_str());
    }
}

void AuditConnection(const unsigned int* peerAddress, int peerPort, int socket) {
    bool show = gServer.debugConnections && !gServer.daemon;
    if (!show && gServer.auditFile.empty()) return;
    unsigned int a = peerAddress ? *peerAddress : 0;
    if (show) {
        if (peerAddress)
            std::printf("Client connected from IP %u.%u.%u.%u at port %d (Socket:%d)\n", a >> 24, (a >> 16) & 255,
                        (a >> 8) & 255, a & 255, peerPort, socket);
        else
            std::printf("Client connection closed on socket %d\n", socket);
        std::fflush(stdout);
    }
    if (gServer.auditFile.empty()) return;
    QZScopedLock lock(gServer.auditMutex, true);
    gServer.auditCount += peerAddress ? 1 : -1;
    FILE* f = std::fopen(gServer.auditFile.c_str(), "a");
    if (!f) return;
    time_t now = time(nullptr);
    struct tm t;
    if (Localtime(&now, t)) {
        if (peerAddress)
            std::fprintf(f,
                         "Client connected from IP %u.%u.%u.%u at port %d (Socket:%d; Count:%d). "
                         "%d-%.2d-%.2d %.2d:%.2d:%.2d\n",
                         a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255, peerPort, socket, gServer.auditCount,
                         t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        else
            std::fprintf(f, "Client connected closed on socket %d. (Count:%d) %d-%.2d-%.2d %.2d:%.2d:%.2d\n", socket,
                         gServer.auditCount, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                         t.tm_sec);
    }
    std::fclose(f);
}
