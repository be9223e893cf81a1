/*
 * Judges whether a mail address could receive mail, taking the request from the caller's buffer
 * and writing a status digit, a TAB and a detail back into it. Settings and sockets are set up
 * once, on first use. The domain is checked for syntax and then sought in the cache; without a
 * fresh record it goes to DNS and, above level 2, to a TCP connection, and the result is stored if
 * the cache is open. Settings and mail port are process-wide, each copied out under its own mutex.
 */
#include "utilities/sarvo/EmailValidation.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/config/CorvaneConfig.h"
#include "common/strings/NameValue.h"
#include "common/threads/QZThread.h"
#include "standardiser/net/Sockets.h"
#include "utilities/sarvo/Dns.h"
#include "utilities/sarvo/EmailCache.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoText.h"

namespace {

struct EmailSettings {
    std::string sCachePath;
    unsigned int iExpiryValid = 1440;    // minutes
    unsigned int iExpiryInvalid = 30;
};

std::mutex gSettingsMutex;  // only tests change the settings after the first reading
EmailSettings gSettings;
pthread_once_t gSettingsOnce = PTHREAD_ONCE_INIT;

std::mutex gPortMutex;
std::string gMailPort = "25";

void ReadEmailSettings() {
    EmailSettings s;
    CorvaneConfig config;
    if (config.OpenKey("")) {
        config.ReadValue("EmailCacheFile", s.sCachePath);
        unsigned int v;
        if (config.ReadValueI("EmailCacheExpiryValid", v)) s.iExpiryValid = v;
        if (config.ReadValueI("EmailCacheExpiryInvalid", v)) s.iExpiryInvalid = v;
    }
    // The configuration is read into a local first, so the lock covers just the copy and a reader
    // gets either the old settings or the complete new ones. A value that cannot be read keeps its
    // default.
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gSettings = s;
}

void InitEmailValidation() {
    ReadEmailSettings();
    InitSockets();
}

EmailSettings Settings() {
    QZThread::CallOnce(gSettingsOnce, InitEmailValidation);
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gSettings;
}

// Tries the hosts in order on the mail port: true at the first that accepts.
bool ConnectToAnyMailServer(const std::vector<std::string>& hosts) {
    // Works on a copy, so that the port's lock is not held while connections are tried.
    std::string port;
    {
        std::lock_guard<std::mutex> lock(gPortMutex);
        port = gMailPort;
    }
    for (const std::string& host : hosts) {
        int sock = -1;
        char error[256] = "";
        int rc = tcp_client(&sock, host.c_str(), port.c_str(), error);
        if (sock >= 0) close(sock);
        if (rc == 0) return true;
    }
    return false;
}

}  // namespace

bool IsPositiveEmailStatus(char status) {
    return status == '4' || status == '6' || status == '8';
}

bool IsValidMailDomain(const std::string& domain) {
    if (domain.empty() || domain.size() > 253) return false;
    size_t label = 0;
    for (char c : domain) {
        // A dot ends a label, which must not be empty: "two..test" fails at its second dot, and a
        // trailing dot fails at the final return.
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok || ++label > 63) return false;
    }
    return label > 0;
}

void SetMailPortForTests(const char* port) {
    std::lock_guard<std::mutex> lock(gPortMutex);
    gMailPort = port ? port : "25";
}

void ReloadEmailSettingsForTests() {
    // Uses up the one-time setup first, so that a later first call of Settings() does not read the
    // configuration again.
    QZThread::CallOnce(gSettingsOnce, InitEmailValidation);
    ReadEmailSettings();
}

extern "C" int qzuValidateEmail(char* buffer, int size) {
    EmailSettings settings = Settings();
    std::string request = RequestText(buffer, size);
    // Parsing needs a writable, null-terminated copy; address points into it, so text must live
    // until the end.
    std::vector<char> text(request.begin(), request.end());
    text.push_back(0);
    char* cursor = text.data();
    char *name, *value;
    int level = 2;
    if (NextNameValue(cursor, name, value) && strcasecmp(name, "Level") == 0) level = atoi(value);
    const char* address = cursor;

    auto answer = [&](char status, const std::string& detail) {
        CopyToBuffer(buffer, size, std::string(1, status) + "\t" + detail);
        return 0;
    };
    const char* at = strchr(address, '@');
    if (!at) return answer('1', "");
    std::string domain = at + 1;
    // Only a host name is looked up or cached.
    if (!IsValidMailDomain(domain)) return answer('3', "Invalid domain");

    EmailServerCache cache;
    EmailServerRecord record;
    bool cached = false;
    if (!settings.sCachePath.empty() && cache.Open(settings.sCachePath.c_str()) == 0) {
        if (cache.Search(domain.c_str(), record) == 0 && !record.Empty()) {
            cached = true;
            unsigned int expiry = IsPositiveEmailStatus(record.Status()) ? settings.iExpiryValid : settings.iExpiryInvalid;
            // With an expiry of 1440 minutes, age 1439 is still fresh and 1440 is not. A negative
            // age, from a clock set back, counts as expired.
            if (record.Age() >= 0 && (unsigned int)record.Age() < expiry) return answer(record.Status(), "");
        }
    }

    char status;
    std::string detail;
    DnsResultRec reply;
    int rc = DnsResolveQuery(domain.c_str(), "MX", reply, detail);
    std::vector<std::string> exchanges;
    if (rc != 0) {
        status = '3';
    } else {
        detail.clear();
        for (const DnsResourceRec& r : reply.vAnswers)
            if (r.iType == 15) exchanges.push_back(r.sExchange);
        status = exchanges.empty() ? '3' : '4';
    }
    if (status == '4' && level > 2) status = ConnectToAnyMailServer(exchanges) ? '6' : '5';

    // An expired record is updated instead of added, which keeps one line per domain.
    if (cache.IsOpen()) {
        if (cached)
            cache.Update(record, status);
        else
            cache.Add(domain.c_str(), status);
    }
    return answer(status, detail);
}
