// The exports of libgaskin: SQL through one text buffer per call. Arguments
// are TAB-separated in the buffer; the result or the error text comes back in
// it, cut to size - 1 characters. A call names a connection by its handle
// (a number and a TAB) or works on the calling thread's implicit connection.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/strings/StringTemplates.h"
#include "common/threads/QZMutex.h"
#include "common/threads/QZThreadSpecificData.h"
#include "freetds/dblib/FreeTdsConnection.h"

#define GASKIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ConnectionInfo {
    FreeTdsConnection connection;
    std::vector<std::string> lastRow;
};

// The handle table: slot i holds handle i + 1. Records left in it are closed
// when the library is unloaded.
struct HandleTable {
    std::vector<ConnectionInfo*> slots;
    ~HandleTable() {
        for (ConnectionInfo* info : slots) delete info;
    }
};

HandleTable gConnections;
QZMutex gConnectionsMutex(QZMUTEX_NOT_RECURSIVE);
QZThreadSpecificData<ConnectionInfo> gConnectionTls(true);

// On unload the implicit connection of the thread that unloads the library
// is closed and freed while its key still exists.
struct ImplicitConnectionRelease {
    ~ImplicitConnectionRelease() { gConnectionTls.ReleaseOwn(); }
} gImplicitConnectionRelease;

constexpr int kTlsError = 1;
constexpr int kOutOfMemory = 2;
constexpr int kInvalidHandle = 3;
constexpr int kMissingParameters = 4;

// The argument text: at most size bytes of the buffer, up to its NUL.
std::string Arguments(const char* buffer, int size) {
    if (!buffer || size < 1) return std::string();
    return std::string(buffer, strnlen(buffer, (size_t)size));
}

// Writes text into the buffer cut to size - 1 characters; nothing when size is below 1.
int Reply(char* buffer, int size, const std::string& text, int code) {
    if (!buffer || size < 1) return code;
    size_t n = text.size() < (size_t)size - 1 ? text.size() : (size_t)size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return code;
}

// The record a call works on, with its handle taken off the text; 0 or a code.
int ResolveConnection(std::string& text, bool handleOnly, ConnectionInfo*& info) {
    const char* start = text.c_str();
    char* end = nullptr;
    long n = std::strtol(start, &end, 10);
    if (n >= 1 && (*end == '\t' || handleOnly)) {
        QZScopedLock lock(gConnectionsMutex, true);
        if ((unsigned long)(n - 1) >= gConnections.slots.size() || !gConnections.slots[(size_t)(n - 1)])
            return kInvalidHandle;
        info = gConnections.slots[(size_t)(n - 1)];
        size_t used = (size_t)(end - start);
        if (used < text.size() && text[used] == '\t') ++used;
        text.erase(0, used);
        return 0;
    }
    try {
        info = gConnectionTls.Get();
    } catch (...) {
        return kTlsError;
    }
    return 0;
}

int ResolveOrReply(char* buffer, int size, std::string& text, bool handleOnly, ConnectionInfo*& info) {
    int rc = ResolveConnection(text, handleOnly, info);
    if (rc == kInvalidHandle) return Reply(buffer, size, "Invalid handle", rc);
    if (rc == kTlsError) return Reply(buffer, size, "TLS error", rc);
    return 0;
}

}  // namespace

GASKIN_EXPORT int ftdsGetHandle(char* buffer, int size) {
    size_t slot = 0;
    bool made = true;
    {
        QZScopedLock lock(gConnectionsMutex, true);
        auto& slots = gConnections.slots;
        while (slot < slots.size() && slots[slot]) ++slot;
        try {
            if (slot == slots.size()) slots.push_back(nullptr);
            slots[slot] = new ConnectionInfo;
        } catch (const std::bad_alloc&) {
            made = false;
        }
    }
    if (!made) return Reply(buffer, size, "Out of memory", kOutOfMemory);
    return Reply(buffer, size, std::to_string(slot + 1), 0);
}

GASKIN_EXPORT int ftdsOpenConnection(char* buffer, int size) {
    std::string text = Arguments(buffer, size);
    ConnectionInfo* info = nullptr;
    if (int rc = ResolveOrReply(buffer, size, text, false, info)) return rc;
    std::vector<std::string> fields = Split(text, '\t', true, true);
    if (fields.size() < 4) return Reply(buffer, size, "Not all parameters provided", kMissingParameters);
    std::string error;
    int rc = info->connection.OpenConnection(fields[0], fields[1], fields[2], fields[3],
                                             fields.size() > 4 ? fields[4] : std::string(), error);
    return Reply(buffer, size, rc ? error : std::string(), rc);
}

GASKIN_EXPORT int ftdsExecuteCommand(char* buffer, int size) {
    std::string text = Arguments(buffer, size);
    ConnectionInfo* info = nullptr;
    if (int rc = ResolveOrReply(buffer, size, text, false, info)) return rc;
    std::string error;
    int rc = info->connection.ExecuteCommand(text, error);
    if (rc == 0) rc = info->connection.NextResultSet(error);
    return Reply(buffer, size, rc ? error : std::string(), rc);
}

GASKIN_EXPORT int ftdsGetNextRow(char* buffer, int size) {
    std::string text = Arguments(buffer, size);
    ConnectionInfo* info = nullptr;
    if (int rc = ResolveOrReply(buffer, size, text, true, info)) return rc;
    std::string error;
    if (int rc = info->connection.ReadNextRow(info->lastRow, error)) return Reply(buffer, size, error, rc);
    if (info->connection.Eof()) return Reply(buffer, size, std::string(), 0);
    // Joined straight into the buffer, cut to size - 1 characters.
    if (!buffer || size < 1) return 0;
    size_t room = (size_t)size - 1, used = 0;
    for (size_t i = 0; i < info->lastRow.size() && used < room; ++i) {
        if (i) buffer[used++] = '\t';
        const std::string& value = info->lastRow[i];
        size_t n = value.size() < room - used ? value.size() : room - used;
        std::memcpy(buffer + used, value.data(), n);
        used += n;
    }
    buffer[used] = 0;
    return 0;
}

GASKIN_EXPORT int ftdsGetFieldValue(char* buffer, int size) {
    std::string text = Arguments(buffer, size);
    ConnectionInfo* info = nullptr;
    if (int rc = ResolveOrReply(buffer, size, text, false, info)) return rc;
    long n = std::strtol(text.c_str(), nullptr, 10);
    if (n >= 1 && (unsigned long)n <= info->lastRow.size())
        return Reply(buffer, size, info->lastRow[(size_t)n - 1], 0);
    return Reply(buffer, size, std::string(), 0);
}

GASKIN_EXPORT int ftdsCloseConnection(char* buffer, int size) {
    std::string text = Arguments(buffer, size);
    ConnectionInfo* info = nullptr;
    if (int rc = ResolveOrReply(buffer, size, text, true, info)) return rc;
    info->connection.CloseConnection();
    return Reply(buffer, size, std::string(), 0);
}

GASKIN_EXPORT int ftdsReleaseHandle(char* buffer, int size) {
    std::string text = Arguments(buffer, size);
    long n = std::strtol(text.c_str(), nullptr, 10);
    if (n < 1) return Reply(buffer, size, "Invalid handle", kInvalidHandle);
    ConnectionInfo* info = nullptr;
    {
        QZScopedLock lock(gConnectionsMutex, true);
        if ((unsigned long)(n - 1) >= gConnections.slots.size()) {
            lock.Unlock();
            return Reply(buffer, size, "Invalid handle", kInvalidHandle);
        }
        info = gConnections.slots[(size_t)(n - 1)];
        gConnections.slots[(size_t)(n - 1)] = nullptr;
    }
    delete info;
    return Reply(buffer, size, std::string(), 0);
}
