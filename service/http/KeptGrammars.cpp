// The kept grammar handles and their idle closer.

#include "service/http/KeptGrammars.h"

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/threads/QZMutex.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ServiceSettings.h"

namespace {

StanLibWrapper& Stan() {
    return gSoapsvr_StanLib;
}

struct OpenGrammarInfo {
    std::string grammar;
    time_t lastUsed = 0;
    int handle = 0;
};

QZMutex gOpenGrammarsMutex;
std::vector<OpenGrammarInfo> gOpenGrammars;
bool gbOpenGrammarMonitorStarted = false;

// The grammar this thread last kept open and the second it did so. Within
// that second its entry is still there (the idle closer takes only entries
// unused for a whole second or more) and already carries that second, so a
// request of the same grammar needs neither the lock nor the search.
struct LastKept {
    std::string grammar;
    time_t at = 0;
};
thread_local LastKept tLastKept;

[[noreturn]] void OpenGrammarMonitor_Proc() {
    for (;;) {
        int keep = static_cast<int>(miGrammarKeepAlive);
        if (keep < 1) keep = 1;
        int period = (keep + 1) / 2;
        std::this_thread::sleep_for(std::chrono::seconds(period > 30 ? 30 : period));
        time_t cutoff = time(nullptr) - keep;
        std::vector<int> closing;
        {
            QZScopedLock lock(gOpenGrammarsMutex, true);
            for (OpenGrammarInfo& g : gOpenGrammars)
                if (!g.grammar.empty() && g.lastUsed < cutoff) {
                    closing.push_back(g.handle);
                    g.grammar.clear();
                    g.handle = 0;
                }
        }
        for (int h : closing)
            if (h) Stan().stanClose(h);
    }
}

}  // namespace

int KeepGrammarOpen(const std::string& grammar) {
    if (static_cast<int>(miGrammarKeepAlive) < 1) return 0;
    const time_t now = time(nullptr);
    if (tLastKept.at == now && tLastKept.grammar == grammar) return 0;
    QZScopedLock lock(gOpenGrammarsMutex, true);
    OpenGrammarInfo* found = nullptr;
    OpenGrammarInfo* free = nullptr;
    for (OpenGrammarInfo& g : gOpenGrammars) {
        if (g.grammar == grammar) {
            found = &g;
            break;
        }
        if (g.grammar.empty()) free = &g;
    }
    if (found) {
        found->lastUsed = now;
    } else {
        int handle = 0;
        int code = Stan().stanOpen(grammar.c_str(), 0, &handle);
        if (code) return code;
        OpenGrammarInfo info{grammar, now, handle};
        if (free)
            *free = info;
        else
            gOpenGrammars.push_back(info);
    }
    // A start that failed is tried again by the next request.
    if (!gbOpenGrammarMonitorStarted) {
        try {
            std::thread(OpenGrammarMonitor_Proc).detach();
        } catch (const std::system_error& e) {
            return e.code().value() ? e.code().value() : 1;
        }
        gbOpenGrammarMonitorStarted = true;
    }
    tLastKept.grammar = grammar;
    tLastKept.at = now;
    return 0;
}

int KeptGrammarCount() {
    QZScopedLock lock(gOpenGrammarsMutex, true);
    int n = 0;
    for (const OpenGrammarInfo& g : gOpenGrammars)
        if (!g.grammar.empty()) ++n;
    return n;
}

