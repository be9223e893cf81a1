// The start-up state of selvane and its start-up settings.

#include "service/http/ServerSettings.h"

#include <sched.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "common/config/CorvaneConfig.h"
#include "service/interface/WsdlTexts.h"
#include "service/http/HttpHandlers.h"

char gsProgramName[256] = "selvane";
bool gbDaemon = false;
bool gbDebug = false;
bool gbSilent = false;
bool bDebug2 = false;
bool gbDebugTime = false;
int giPort = 0;
int giPortSSL = 0;
std::string gsMasterServer;
std::string gsErrorLogFile;
std::string gsTraceDirectory;
int giCpuCount = 1;
int giMaxCPUs = 2;
bool gbThreadingSingle = false;
bool gbReloadOnError1993 = false;
std::atomic<bool> gbMatchLibraryReloading{false};
std::atomic<int> giActiveRequests{0};
int giBacklog = SOMAXCONN;
std::string gsIpHeaderName;
std::vector<std::string> gTrustedProxies;
std::string gsListenHost = "127.0.0.1";
long long giMaxSoapBytes = 8LL * 1024 * 1024;
int giHeaderTimeout = 10;
int giBodyTimeout = 30;
int giSendTimeout = 60;
int giMaxConnections = 0;
std::string gsLockFileDir;
std::string gsLockFile;
TlsSettings gTls;
int giTlsFlags = 0;
Settings gSettings;
QZMutex gSettingsMutex;

namespace {

bool ReadInt(CorvaneConfig& config, const char* name, int& value) {
    std::string text;
    if (!config.ReadValue(name, text) || text.empty()) return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 0);
    if (!end || *end) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int SystemBacklogLimit() {
    int limit = 0;
    if (FILE* f = fopen("/proc/sys/net/core/somaxconn", "re")) {
        if (fscanf(f, "%d", &limit) != 1) limit = 0;
        fclose(f);
    }
    return limit > 0 ? limit : SOMAXCONN;
}

void LoadServerSettings() {
    CorvaneConfig config;
    config.OpenKey("Selvane");
    giCpuCount = UsableProcessors();
    giMaxCPUs = giCpuCount - 1;
    if (giMaxCPUs <= 1) giMaxCPUs = 2;
    int value = 0;
    if (ReadInt(config, "MaxCPUs", value)) giMaxCPUs = value < 0 ? 1 : value;
    gbThreadingSingle = false;
    std::string text;
    if (config.ReadValue("Threading", text)) {
        if (strcasecmp(text.c_str(), "Single") == 0 || text == "1") {
            gbThreadingSingle = true;
        } else if (strcasecmp(text.c_str(), "Double") == 0 || text == "2") {
            giMaxCPUs = 1;
        }
    }
    if (config.ReadValue("TempDir", text)) {
        gsLockFileDir = text;
        if (!gsLockFileDir.empty() && gsLockFileDir.back() != '/') gsLockFileDir += '/';
    }
    if (config.ReadValue("ErrorLogFile", text)) gsErrorLogFile = text;
    gsLockFile = gsLockFileDir + (gsProgramName[0] ? gsProgramName : "selvane") + ".lock";
    gbReloadOnError1993 = config.ReadValue("ReloadOnError1993", text) && strcasecmp(text.c_str(), "True") == 0;
    giBacklog = SystemBacklogLimit();
    if (ReadInt(config, "Backlog", value)) giBacklog = value;
    if (config.ReadValue("IpHeaderName", text)) gsIpHeaderName = text;
    if (config.ReadValue("ListenHost", text) && !text.empty()) gsListenHost = text;
    if (config.ReadValue("MaxSoapBytes", text) && !text.empty()) {
        char* end = nullptr;
        long long bytes = strtoll(text.c_str(), &end, 0);
        if (end && !*end && bytes > 0) giMaxSoapBytes = bytes;
    }
    if (ReadInt(config, "HeaderTimeout", value) && value > 0) giHeaderTimeout = value;
    if (ReadInt(config, "BodyTimeout", value) && value > 0) giBodyTimeout = value;
    if (ReadInt(config, "SendTimeout", value) && value > 0) giSendTimeout = value;
    if (ReadInt(config, "MaxConnections", value) && value > 0) giMaxConnections = value;
    if (config.OpenKey("Selvane\\TrustedProxies")) {
        std::vector<std::string> names;
        config.EnumerateValues(names, gTrustedProxies);
    }
    if (config.OpenKey("Selvane\\SSL")) {
        config.ReadValue("KeyFile", gTls.keyFile);
        config.ReadValue("KeyFilePassword", gTls.keyFilePassword);
        config.ReadValue("CACertFile", gTls.caCertFile);
        config.ReadValue("CAPath", gTls.caPath);
        config.ReadValue("DHFile", gTls.dhFile);
        config.ReadValue("RandFile", gTls.randFile);
        config.ReadValue("ServerId", gTls.serverId);
        config.ReadValue("MinTLS", gTls.minTls);
    }
}

void LoadHttpSettings() {
    CorvaneConfig config;
    bool found = config.OpenKey("Selvane");
    QZScopedLock lock(gSettingsMutex, true);
    if (!gSettings.bindingWsdl) gSettings.bindingWsdl = kWsdl_ostrel;
    std::string text;
    gSettings.httpGetDirectory = found && config.ReadValue("HttpGetDirectory", text) ? text : "";
    gSettings.corsAllowOrigin = found && config.ReadValue("CorsAllowOrigin", text) ? text : "";
    gSettings.sentRecvDirSet = found && config.ReadValue("SentRecvDir", text);
    gSettings.sentRecvDir = gSettings.sentRecvDirSet ? text : "";
    if (found && config.ReadValue("Binding", text)) {
        const char* t = text.c_str();
        if (!strcasecmp(t, "rpc/encoded") || !strcasecmp(t, "rpc-encoded") || !strcasecmp(t, "rpc encoded") ||
            text == "1")
            gSettings.bindingWsdl = kWsdl_ostrel;
        else if (!strcasecmp(t, "document/literal") || !strcasecmp(t, "document-literal") ||
                 !strcasecmp(t, "document literal") || text == "2")
            gSettings.bindingWsdl = kWsdl_ostrel2;
        else if ((!strcasecmp(t, "namf") || text == "3") && gHttpHandlers.namfWsdl)
            gSettings.bindingWsdl = gHttpHandlers.namfWsdl;
    }
}

int GetSuggestedMaxConnections() {
    int n = giCpuCount < giMaxCPUs ? giCpuCount : giMaxCPUs;
    return n > 1 ? n : 1;
}
