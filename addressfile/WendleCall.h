#pragma once
// The road of a per-id call: take the id, run the remote twin for a remote id
// (after a reconnect where the export reconnects) or the searcher slot for a
// local one, store a failing slot's code for the thread, and give the id back
// on every way out.

#include "addressfile/WendleErrors.h"
#include "addressfile/WendleFrame.h"

enum class Reconnect { No, Yes };

// Lets every local call through.
struct NoGate {
    bool operator()(IArfSearcher*) const { return true; }
};

// The caller's output buffer of a call. A remote call that fails on the
// transport empties it, as the remote twins do when the exchange fails, so
// that no caller takes what it held (an in-place call's input) for an answer.
struct Output {
    char* text = nullptr;
    int size = 0;
    void Empty() const {
        if (text && size > 0) text[0] = 0;
    }
};

// local(searcher, detail) runs the slot and may fill detail (256 bytes), which
// is stored with the failure; remote(serverId) runs the twin. A remote id
// whose reopen on the server fails empties output. A local call that
// gate(searcher) refuses answers 6408 and stores nothing.
template <class Local, class Remote, class Gate = NoGate>
int CallById(int id, Reconnect reconnect, Local local, Remote remote, Output output = {}, Gate gate = Gate()) {
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    int rc = AcquirePafInfo(id, &info);
    if (rc) return rc;
    if (info->remoteId != 0) {
        if (reconnect == Reconnect::Yes && (rc = ReconnectIfBroken(info)) != 0) {
            output.Empty();
            return rc;
        }
        return remote(info->remoteId);
    }
    if (!info->searcher) return ERR_PAF_NO_FINDPAF;
    if (!gate(info->searcher)) return ERR_PAF_NOT_IMPLEMENTED;
    char detail[256] = "";
    rc = local(info->searcher, detail);
    if (rc) SetErrorDescriptionForId(rc, id, detail);
    return rc;
}
