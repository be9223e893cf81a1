#include "builder/frame/OutputStage.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "builder/frame/BuilderLog.h"

namespace {

struct Pending {
    std::string target;
    bool remove;  // the target goes instead of being replaced
};

bool gbHolding = false;
std::vector<Pending> gPending;

// "<name>.stage-<pid><extension>": readers that add a missing extension find it.
std::string TempName(const std::string& target) {
    size_t slash = target.rfind('/');
    size_t dot = target.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = target.size();
    return target.substr(0, dot) + ".stage-" + std::to_string(getpid()) + target.substr(dot);
}

Pending* Find(const std::string& target) {
    for (Pending& p : gPending)
        if (p.target == target) return &p;
    return nullptr;
}

void Forget(const std::string& target) {
    for (size_t i = 0; i < gPending.size(); ++i)
        if (gPending[i].target == target) {
            gPending.erase(gPending.begin() + static_cast<long>(i));
            return;
        }
}

int PutInPlace(const std::string& target) {
    std::string temp = TempName(target);
    if (rename(temp.c_str(), target.c_str()) == 0) return 0;
    int error = errno;
    WriteErrorLog(StringPrintf("Cannot rename '%s' to '%s': %s", temp.c_str(), target.c_str(), strerror(error)));
    unlink(temp.c_str());
    return -1;
}

}  // namespace

void OutputStage::Begin() {
    Abandon();
    gbHolding = true;
}

bool OutputStage::Holding() { return gbHolding; }

std::string OutputStage::WritePath(const std::string& target) { return TempName(target); }

std::string OutputStage::ReadPath(const std::string& target) {
    if (Pending* p = Find(target)) return p->remove ? std::string() : TempName(target);
    return target;
}

int OutputStage::Finish(const std::string& target) {
    if (!gbHolding) return PutInPlace(target);
    if (Pending* p = Find(target))
        p->remove = false;
    else
        gPending.push_back({target, false});
    return 0;
}

void OutputStage::Discard(const std::string& target) {
    unlink(TempName(target).c_str());
    if (Pending* p = Find(target); p && !p->remove) Forget(target);
}

void OutputStage::Remove(const std::string& target) {
    unlink(TempName(target).c_str());
    if (!gbHolding) {
        unlink(target.c_str());
        return;
    }
    if (Pending* p = Find(target))
        p->remove = true;
    else
        gPending.push_back({target, true});
}

int OutputStage::Commit() {
    int result = 0;
    for (const Pending& p : gPending) {
        if (p.remove)
            unlink(p.target.c_str());
        else if (PutInPlace(p.target) != 0)
            result = -1;
    }
    gPending.clear();
    gbHolding = false;
    return result;
}

void OutputStage::Abandon() {
    for (const Pending& p : gPending)
        if (!p.remove) unlink(TempName(p.target).c_str());
    gPending.clear();
    gbHolding = false;
}
