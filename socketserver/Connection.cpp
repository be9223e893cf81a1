/*
 * Runs one request line for a client connection and collects the reply text until Flush sends it.
 * DispatchLine splits off the call name, picks a library dispatcher by prefix or answers the call
 * itself, and adds the reply for unknown names. The reply helpers all end in Reply, which keeps
 * each answer on one line. The id sets filled by ReplyOpened are what CloseLeftOpen later walks,
 * and library calls here run under a shared hold on gLibs.use.
 */
#include "socketserver/Connection.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "socketserver/Carrowd.h"
#include "standardiser/net/LineFields.h"
#include "standardiser/net/Sockets.h"

void Connection::Reply(const char* text) {
    if (gServer.debugData && !gServer.daemon) std::printf("%d>%s\n", iSocket, text);
    // Replacement starts at the new text, so the line feeds that end earlier replies survive:
    // pending "0\n" plus "0\ta\nb" becomes "0\n0\ta\tb\n".
    size_t start = sPending.size();
    sPending += text;
    for (size_t i = start; i < sPending.size(); ++i)
        if (sPending[i] == '\n') sPending[i] = '\t';
    sPending.push_back('\n');
}

void Connection::ReplyCode(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", code);
    Reply(text);
}

void Connection::ReplyText(int code, const char* text) {
    ReplyCodeAndText(code, code == 0 && text ? text : "");
}

void Connection::ReplyCodeAndText(int code, const std::string& text) {
    Reply(std::to_string(code) + "\t" + text);
}

void Connection::ReplyNumbers(int code, long long first) {
    char text[48];
    std::snprintf(text, sizeof text, "%d\t%lld", code, code == 0 ? first : 0);
    Reply(text);
}

void Connection::ReplyNumbers(int code, long long first, long long second) {
    char text[80];
    std::snprintf(text, sizeof text, "%d\t%lld\t%lld", code, code == 0 ? first : 0, code == 0 ? second : 0);
    Reply(text);
}

void Connection::ReplyOpened(std::set<int>& ids, int code, int id) {
    // A failed open reports id 0 and records nothing; an id of 0 is never stored even when the
    // code is 0.
    if (code) id = 0;
    if (id) ids.insert(id);
    ReplyNumbers(code, id);
}

bool Connection::Flush() {
    if (sPending.empty()) return true;
    int rc = SocketSendAll(iSocket, sPending.data(), sPending.size());
    // Saved at once, because the calls that follow may change errno before it is logged.
    int error = errno;
    // Cleared on failure too, so a partly sent batch is never sent again; false tells the caller
    // that replies were lost.
    sPending.clear();
    if (rc != 0) {
        LogServerError(error == EAGAIN || error == EWOULDBLOCK ? "send timed out" : "send failed", error);
        return false;
    }
    return true;
}

bool DispatchLine(Connection& c, char* line) {
    char* args;
    SplitAtTab(line, args);
    bool recognised = true;
    // Prefixes are matched by case and only at the start: "stanFoo" still goes to the stan
    // dispatcher, which clears recognised, while "Stan" matches no prefix.
    bool paf = std::strncmp(line, "paf", 3) == 0;
    bool stan = !paf && std::strncmp(line, "stan", 4) == 0;
    bool match = !paf && !stan && std::strncmp(line, "qzm", 3) == 0;
    if (paf || stan || match) {
        // Held for the whole library call. Other connections can share it, but an exclusive holder
        // has to wait until the call returns.
        std::shared_lock<std::shared_mutex> use(gLibs.use);
        if (paf)
            DispatchPafCall(c, line, args, recognised);
        else if (stan)
            DispatchStanCall(c, line, args, recognised);
        else
            DispatchMatchCall(c, line, args, recognised);
    } else if (std::strcmp(line, "quit") == 0) {
        // Leaves without adding a reply; replies already collected stay pending.
        return false;
    } else if (std::strcmp(line, "version") == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "0\t%d.%d.%d.%d", kCarrowdVersion[0], kCarrowdVersion[1],
                      kCarrowdVersion[2], kCarrowdVersion[3]);
        c.Reply(text);
    } else {
        recognised = false;
    }
    if (!recognised) c.Reply("4500\tCall not recognised");
    return true;
}

bool IsLocalOnlySetting(const char* name) {
    for (const char* local : {"UseSockets", "TcpHost", "TcpPort"})
        if (strcasecmp(name, local) == 0) return true;
    return false;
}

bool IsAllowedRemoteArf(const char* name) {
    if (!name || strncasecmp(name, "DLL:", 4) != 0) return true;
    std::string baseName = name + 4;
    // "DLL:Fenwa;/data/nz" is reduced to "Fenwa". Without a semicolon find returns npos, and
    // erasing from there would throw, so min turns it into the length and nothing is removed.
    baseName.erase(std::min(baseName.find(';'), baseName.size()));
    for (const char* plugin : {"Dovick", "Norrow", "Fenwa", "Hestrel", "Quillan"})
        if (strcasecmp(baseName.c_str(), plugin) == 0) return true;
    for (const std::string& allowed : gServer.allowedPlugins)
        if (strcasecmp(baseName.c_str(), allowed.c_str()) == 0) return true;
    return false;
}

void CloseLeftOpen(Connection& c) {
    std::shared_lock<std::shared_mutex> use(gLibs.use);
    // The library's function pointers are used only while its loaded flag is set, tested under the
    // lock.
    if (gLibs.pafLoaded)
        for (int id : c.pafIds) gLibs.paf.pafClosePafId(id);
    if (gLibs.stanLoaded)
        for (int h : c.stanHandles) gLibs.stan.stanClose(h);
    if (gLibs.matchLoaded)
        for (int id : c.matchIds) gLibs.match.qzmFreeMatchId(id);
    // Emptying the sets makes a second call harmless: no id is closed twice.
    c.pafIds.clear();
    c.stanHandles.clear();
    c.matchIds.clear();
}
