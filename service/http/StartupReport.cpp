// The report of what selvane will serve, written as it starts.

#include "service/http/StartupReport.h"

#include <strings.h>

#include <algorithm>

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "service/core/ServiceLibraries.h"

namespace {

// Every key directly under section Selvane that the service reads: a new
// setting is added here, or the start reports it as unknown.
const char* const kSelvaneKeys[] = {
    // start-up and connections
    "MaxCPUs", "Threading", "TempDir", "ErrorLogFile", "ReloadOnError1993", "Backlog", "IpHeaderName", "ListenHost",
    "MaxSoapBytes", "HeaderTimeout", "BodyTimeout", "SendTimeout", "MaxConnections", "HttpGetDirectory", "Binding",
    "CorsAllowOrigin", "SentRecvDir",
    // request handling, authentication and logs
    "RequireUserId", "AuthenticationDLL", "AuthenticationFunction", "AuthenticationFunction2",
    "AuthenticationFunction3", "LogFunction", "RefreshFunction", "FilterGrammarsFunction", "DllInitFunction",
    "DllFinalFunction", "ServerId", "TokenKey", "LogFile", "LogItems", "LogErrorFile", "LogErrorStream",
    "LogErrorFormat", "LogFuncItems", "LogDir", "BatchStanRecordLimit", "PolygonSearchRecordLimit",
    "ExposedSecureUrl", "MaxTokenExpiration", "DefaultTokenExpiration", "GrammarKeepAliveDuration",
    "RequireAuthenToken", "AllowAuthenInUrl",
    // REST and the upload batch
    "DefaultAddressValidationOptions", "WorkDir", "MaxUploadBytes",
};

// The sub-sections of section Selvane that the service reads.
const char* const kSelvaneSections[] = {
    "SSL", "TrustedProxies", "AutoloadARFs", "Properties", "Grammars", "ARFs",
    "SearchOne", "Admins", "HeartBeat", "Match", "Distributed",
};

// The keys of the top level of the file that some part of the system reads.
const char* const kTopLevelKeys[] = {"HomeDir", "PafDir", "ArfBaseDir", "OpenPaf"};

// The array length N is deduced from the argument, so a name added to one of the tables above is
// searched without a count to update.
template <size_t N>
bool Listed(const char* const (&list)[N], const std::string& name) {
    // The whole name must match, in any case: "logfile" is found as "LogFile", but "LogFiles" is
    // not.
    return std::any_of(std::begin(list), std::end(list), [&](const char* k) { return strcasecmp(k, name.c_str()) == 0; });
}

// Gives a suffix to append after the folder's name, empty when the folder is there, so a missing
// folder is still reported by name.
std::string Exists(const std::string& folder) {
    return DirectoryExists_(folder.c_str()) ? "" : " (no such folder)";
}

}  // namespace

// Needs no configuration, only the names passed in. Unknown names come back in their given order
// and spelling, and a name given twice is returned twice.
std::vector<std::string> UnknownSelvaneKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> unknown;
    for (const std::string& k : keys)
        if (!Listed(kSelvaneKeys, k)) unknown.push_back(k);
    return unknown;
}

std::vector<std::string> UnknownSelvaneSections(const std::vector<std::string>& sections) {
    std::vector<std::string> unknown;
    for (const std::string& s : sections)
        if (!Listed(kSelvaneSections, s)) unknown.push_back(s);
    return unknown;
}

// One config object is moved from section to section by OpenKey, so each block opens its own
// section before reading. A section that does not open skips its block or takes the "not set"
// line; nothing here stops the start.
std::vector<std::string> StartupReport() {
    std::vector<std::string> lines;
    CorvaneConfig config;
    std::string grammars;
    if (config.OpenKey("StanRt") && config.ReadValue("GrammarPath", grammars) && !grammars.empty())
        lines.push_back("grammar folder " + grammars + Exists(grammars));
    else
        lines.push_back("grammar folder not set (StanRt/GrammarPath): grammars are looked for in the working folder");

    // The sets as the address library lists them (ARF/<country>/<name>, ARF/<country>=<folder>/*).
    std::string sets;
    // The entry is a function pointer and may be null; sets then stays empty and only PafDir below
    // can fill it.
    if (gSoapsvr_PafLib.pafGetPropertiesId) {
        std::vector<char> buffer(65536, '\0');
        // The size passed is one less than the buffer's 65536, so the last zero byte stays in
        // place and the text ends inside the buffer. The text is taken only when the call returns
        // 0.
        if (gSoapsvr_PafLib.pafGetPropertiesId(0, "ARFs", buffer.data(), static_cast<int>(buffer.size()) - 1) == 0)
            sets = buffer.data();
    }
    // The list separates its entries with semicolons: "a;b" is shown as "a b".
    for (char& c : sets)
        if (c == ';') c = ' ';
    std::string pafDir;
    // The comma is added only after listed sets: "a b" and an existing PafDir /paf give "a b, the
    // default (PafDir) /paf", while PafDir alone starts the text.
    if (config.OpenKey("") && config.ReadValue("PafDir", pafDir) && !pafDir.empty())
        sets += (sets.empty() ? "" : ", ") + std::string("the default (PafDir) ") + pafDir + Exists(pafDir);
    lines.push_back(sets.empty() ? "no reference sets named (ARF/<country>/<name>, PafDir)" : "reference sets " + sets);

    if (config.OpenKey("Selvane")) {
        std::vector<std::string> names, values;
        // The names alone are used; the values are never put in the report.
        config.EnumerateValues(names, values);
        for (const std::string& k : UnknownSelvaneKeys(names))
            lines.push_back("warning: Selvane/" + k + " is no setting of selvane and is not read");
        for (const std::string& s : UnknownSelvaneSections(config.EnumerateKeys()))
            lines.push_back("warning: Selvane/" + s + "/... is no section of selvane and is not read");
    }
    // A top-level name is warned about only when it is also a Selvane setting: LogFile here gives
    // a warning, while PafDir or a name in neither table passes silently.
    if (config.OpenKey("")) {
        std::vector<std::string> names, values;
        config.EnumerateValues(names, values);
        for (const std::string& k : names)
            if (!Listed(kTopLevelKeys, k) && Listed(kSelvaneKeys, k))
                lines.push_back("warning: " + k + " is outside section Selvane and is not read (Selvane/" + k + "?)");
    }
    return lines;
}
