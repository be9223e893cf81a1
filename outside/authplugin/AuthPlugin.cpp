// A stand-in for a customer authentication plug-in of the service.
//
// Users: "alice" with the password "wonderland", "carol" with "secret", and
// "anna" and "a\b" (a name a user directory refuses) with "s" are accepted
// ("Welcome <user>"); "bob" is refused with "Wrong password for bob"; "mute"
// is refused without a message; anyone else is refused with "Unknown user
// <user>". A user with an empty password (as after a token was
// validated) is accepted when known. The function of the third form refuses
// the grammar "forbidden.grm" ("Grammar not licensed").
//
// The log, refresh, initialisation and final functions append one line each to
// the file named by CORVANE_AUTHPLUGIN_LOG ("authplugin.log" when unset). The
// grammar filter keeps only the grammars whose names do not begin with
// "private" unless the user is "carol".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex gLogLock;

void Append(const std::string& line) {
    const char* path = getenv("CORVANE_AUTHPLUGIN_LOG");
    std::lock_guard<std::mutex> lock(gLogLock);
    FILE* f = fopen(path && *path ? path : "authplugin.log", "a");
    if (!f) return;
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
}

void Say(char* message, int size, const std::string& text) {
    if (message && size > 0) snprintf(message, static_cast<size_t>(size), "%s", text.c_str());
}

int Check(const char* user, const char* password, char* message, int size) {
    std::string u = user ? user : "", p = password ? password : "";
    bool known = u == "alice" || u == "carol" || u == "anna" || u == "a\\b";
    bool right = (u == "alice" && p == "wonderland") || (u == "carol" && p == "secret") ||
                 ((u == "anna" || u == "a\\b") && p == "s");
    if (known && (p.empty() || right)) {
        Say(message, size, "Welcome " + u);
        return 1;
    }
    if (u == "bob") {
        Say(message, size, "Wrong password for bob");
        return 0;
    }
    if (u == "mute") return 0;
    if (known) {
        Say(message, size, "Wrong password for " + u);
        return 0;
    }
    Say(message, size, "Unknown user " + u);
    return -1;
}

}  // namespace

extern "C" {

int AuthenticateUser(const char* user, const char* password, char* message, int size) {
    return Check(user, password, message, size);
}

int AuthenticateUser2(const char* user, const char* password, const char* arf, const char* geocodes, char* message,
                      int size) {
    (void)arf;
    (void)geocodes;
    return Check(user, password, message, size);
}

int AuthenticateUser3(const char* user, const char* password, const char* arf, const char* geocodes,
                      const char* clientIp, const char* function, const char* grammar, int count, char* message,
                      int size) {
    (void)arf;
    (void)geocodes;
    (void)clientIp;
    (void)function;
    (void)count;
    if (grammar && strcmp(grammar, "forbidden.grm") == 0) {
        Say(message, size, "Grammar not licensed");
        return 0;
    }
    return Check(user, password, message, size);
}

void LogRequest(const char* time, const char* clientIp, const char* user, const char* function, const char* arf,
                const char* state, const char* finalAddress, const char* gifs, const char* input, const char* grammar,
                int count, const char* outputSet, const char* message) {
    (void)time;
    std::string line = std::string("log|") + clientIp + "|" + user + "|" + function + "|" + arf + "|" + state + "|" +
                       finalAddress + "|" + gifs + "|" + input + "|" + grammar + "|" + std::to_string(count) + "|" +
                       outputSet + "|" + message;
    Append(line);
}

void RefreshModules(const char* module) {
    Append(std::string("refresh|") + (module ? module : ""));
}

void FilterGrammars(const char* user, const char* password, const char* clientIp, char* grammars) {
    (void)password;
    (void)clientIp;
    if (user && strcmp(user, "carol") == 0) return;
    std::string kept, list = grammars;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        if (!name.empty() && name.compare(0, 7, "private") != 0) kept += (kept.empty() ? "" : ";") + name;
        start = end + 1;
    }
    strcpy(grammars, kept.c_str());
}

void PluginInit(const char* debug) {
    Append(std::string("init|") + (debug ? debug : "(null)"));
}

void PluginFinal(const char* reason) {
    Append(std::string("final|") + (reason ? reason : ""));
}

}  // extern "C"
