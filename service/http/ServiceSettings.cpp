// Reading the request-handling settings and binding the customer plug-in.

#include "service/http/ServiceSettings.h"

#include <pthread.h>
#include <strings.h>

#include <cstring>

#include "common/LibraryWrapper.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "service/auth/AuthPlugin.h"
#include "service/auth/AuthenToken.h"
#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/http/ErrorLog.h"
#include "service/http/ServerSettings.h"

std::string gsLogFile;
unsigned int giLogItems = 7;
std::string gsLogErrorFile;
FILE* gLogErrorStream = nullptr;
bool gbLogErrorJson = false;
unsigned int giLogFuncItems = 8191;
unsigned int giLogMask = 7 | 8191;
std::string gsLogDir;
unsigned int giBatchStanRecordLimit = 0;
unsigned int giPolygonSearchRecordLimit = 0;
std::string gsExposedSecureUrl;
unsigned int miGrammarKeepAlive = 60;
bool gbAllowAuthenInUrl = true;
std::vector<std::string> gDefaultProperties;
unsigned int giSearchOneKeepLoadedFor = 600;
HeartBeatSettings gHeartBeat;
std::string gsMatchSpecBaseDir;
unsigned int giMatchResultLimit = 200;
unsigned int giMatchInputLimit = 0;

namespace {

bool FlagTrue(CorvaneConfig& config, const char* name) {
    std::string value;
    return config.ReadValue(name, value) && strcasecmp(value.c_str(), "True") == 0;
}

bool FlagNotFalse(CorvaneConfig& config, const char* name) {
    std::string value;
    return !(config.ReadValue(name, value) && strcasecmp(value.c_str(), "False") == 0);
}

unsigned int Number(CorvaneConfig& config, const char* name, unsigned int defaultValue) {
    unsigned int value = 0;
    return config.ReadValueI(name, value) ? value : defaultValue;
}

std::string Folder(const std::string& text) {
    if (text.empty() || text.back() == '/') return text;
    return text + "/";
}

void Say(bool silent, const std::string& message) {
    if (!silent) fprintf(stderr, "%s", message.c_str());
}

std::vector<std::string> Values(CorvaneConfig& config, const char* section) {
    std::vector<std::string> names, values;
    if (config.OpenKey(section)) config.EnumerateValues(names, values);
    return values;
}

// Binds the plug-in function a key names; false (library closed) when it
// cannot be.
template <class F>
bool BindFunction(CorvaneConfig& config, const char* key, const char* messageName, F& slot, bool silent) {
    std::string symbol;
    if (!config.ReadValue(key, symbol) || symbol.empty()) return true;
    if (!gAuthPlugin.library) {
        Say(silent, std::string(key) + " defined, but AuthenticationDLL not defined\n");
        return false;
    }
    void* address = QZDLL::GetProc(gAuthPlugin.library, symbol.c_str());
    if (!address) {
        QZDLL::Unload(gAuthPlugin.library);
        gAuthPlugin = AuthPlugin();
        Say(silent, std::string("Cannot find ") + messageName + " '" + symbol + "'\n");
        return false;
    }
    slot = reinterpret_cast<F>(address);
    return true;
}

}  // namespace

bool LoadServiceSettings(bool silent) {
    CorvaneConfig config;
    config.OpenKey("Selvane");
    gbRequireUserId = FlagTrue(config, "RequireUserId");

    gAuthPlugin = AuthPlugin();
    std::string library;
    if (config.ReadValue("AuthenticationDLL", library) && !library.empty()) {
        gAuthPlugin.library = QZDLL::Load(library.c_str());
        if (!gAuthPlugin.library) {
            char why[256] = "";
            QZDLL::GetError(why, sizeof why);
            Say(silent, "Error in opening AuthenticationDLL '" + library + "': " + why + "\n");
            return false;
        }
    }
    if (!BindFunction(config, "AuthenticationFunction", "AuthenticationFunction", gAuthPlugin.authenticate, silent) ||
        !BindFunction(config, "AuthenticationFunction2", "AuthenticationFunction2", gAuthPlugin.authenticate2, silent) ||
        !BindFunction(config, "AuthenticationFunction3", "AuthenticationFunction3", gAuthPlugin.authenticate3, silent) ||
        !BindFunction(config, "LogFunction", "LogFunc", gAuthPlugin.log, silent) ||
        !BindFunction(config, "RefreshFunction", "RefreshFunction", gAuthPlugin.refresh, silent) ||
        !BindFunction(config, "FilterGrammarsFunction", "FilterGrammarsFunction", gAuthPlugin.filterGrammars, silent) ||
        !BindFunction(config, "DllInitFunction", "DllInitFunction", gAuthPlugin.init, silent) ||
        !BindFunction(config, "DllFinalFunction", "DllFinalFunction", gAuthPlugin.final, silent))
        return false;
    if (gAuthPlugin.library && !HasAuthenticationPlugin()) {
        QZDLL::Unload(gAuthPlugin.library);
        gAuthPlugin = AuthPlugin();
        Say(silent, "AuthenticationDLL defined, but AuthenticationFunction or AuthenticationFunction2/3 not defined\n");
        return false;
    }

    std::string text;
    if (config.ReadValue("ServerId", text)) {
        gsServerId = text;
    } else {
        char host[256] = "";
        GetComputerName_(host, sizeof host);
        gsServerId = std::string(host) + "_" + std::to_string(static_cast<unsigned int>(pthread_self()));
    }
    // The token key: never built in; without one every start draws its own.
    if (config.ReadValue("TokenKey", text) && !text.empty()) {
        if (!SetTokenKey(text)) {
            Say(silent, "Invalid value for TokenKey: 32 hexadecimal digits expected\n");
            return false;
        }
    } else {
        SetRandomTokenKey();
        LogServerError("No TokenKey set: tokens are valid only until this service stops, and other servers refuse them", 0);
    }

    gsLogFile = config.ReadValue("LogFile", text) ? text : "";
    giLogItems = Number(config, "LogItems", 7);
    gsLogErrorFile = config.ReadValue("LogErrorFile", text) ? text : "";
    gLogErrorStream = nullptr;
    if (config.ReadValue("LogErrorStream", text)) {
        if (strcasecmp(text.c_str(), "stderr") == 0)
            gLogErrorStream = stderr;
        else if (strcasecmp(text.c_str(), "stdout") == 0)
            gLogErrorStream = stdout;
        else if (!text.empty()) {
            Say(silent, "Invalid value for LogErrorStream\n");
            return false;
        }
    }
    gbLogErrorJson = config.ReadValue("LogErrorFormat", text) && strcasecmp(text.c_str(), "JSON") == 0;
    giLogFuncItems = Number(config, "LogFuncItems", 8191);
    if (config.ReadValue("LogDir", text)) gsLogDir = Folder(text);

    gDefaultProperties.clear();
    std::vector<std::string> names, values;
    if (config.OpenKey("Selvane\\Properties")) {
        config.EnumerateValues(names, values);
        for (size_t i = 0; i < names.size(); ++i) gDefaultProperties.push_back(names[i] + "=" + values[i]);
    }
    gAllowedGrammars = Values(config, "Selvane\\Grammars");
    gAllowedArfs = Values(config, "Selvane\\ARFs");
    gAllowedDataSets = Values(config, "Selvane\\SearchOne\\DataSets");
    if (config.OpenKey("Selvane\\SearchOne")) giSearchOneKeepLoadedFor = Number(config, "KeepLoadedFor", 600);

    config.OpenKey("Selvane");
    giBatchStanRecordLimit = Number(config, "BatchStanRecordLimit", 0);
    giPolygonSearchRecordLimit = Number(config, "PolygonSearchRecordLimit", 0);
    if (config.OpenKey("Selvane\\HeartBeat")) {
        config.ReadValue("Function", gHeartBeat.function);
        config.ReadValue("ARF", gHeartBeat.arf);
        config.ReadValue("GIFs", gHeartBeat.gifs);
        config.ReadValue("Polygon", gHeartBeat.polygon);
        config.ReadValue("Statistic", gHeartBeat.statistic);
    }
    if (config.OpenKey("Selvane\\Match")) {
        if (config.ReadValue("SpecBaseDir", text)) gsMatchSpecBaseDir = Folder(text);
        giMatchResultLimit = Number(config, "ResultLimit", 200);
        unsigned int limit = 0;
        if (config.ReadValueI("InputLimit", limit)) giMatchInputLimit = limit;
    }

    config.OpenKey("Selvane");
    giLogMask = giLogItems | giLogFuncItems;
    if (config.ReadValue("ExposedSecureUrl", text)) gsExposedSecureUrl = UrlBase(text);
    unsigned int maximum = Number(config, "MaxTokenExpiration", 120);
    if (maximum > 10080) maximum = 10080;
    miMaxTokenExpiration = static_cast<int>(maximum);
    unsigned int lifetime = Number(config, "DefaultTokenExpiration", 10);
    if (lifetime > maximum) lifetime = maximum;
    miDefaultTokenExpiration = static_cast<int>(lifetime);
    miGrammarKeepAlive = Number(config, "GrammarKeepAliveDuration", 60);
    gbRequireAuthenToken = FlagTrue(config, "RequireAuthenToken");
    gbAllowAuthenInUrl = FlagNotFalse(config, "AllowAuthenInUrl");
    return true;
}

void (*GetShutdownCallback())(const char*) {
    return gAuthPlugin.final;
}

void CallDllInitFunction() {
    if (gAuthPlugin.init) gAuthPlugin.init(bDebug2 ? "d" : nullptr);
}
