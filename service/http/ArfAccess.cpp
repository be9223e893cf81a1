// Reference-file access for requests.

#include "service/http/ArfAccess.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "service/auth/Authenticate.h"
#include "service/batch/StanGrammar.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/RequestHelpers.h"
#include "service/http/ServerSettings.h"
#include "service/http/ServiceSettings.h"

namespace {

bool Is(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

int ClampMaximum(int requested) {
    if (requested > 500) return 500;
    if (requested < 1) return 100;
    return requested;
}

// The first half of every opening: the allowed list, the id, the defaults.
int OpenRequestArf(const char* arf, int* id, int* maxAddresses, int& fileMaximum) {
    *id = 0;
    fileMaximum = 100;
    if (!IsArfAllowed(arf)) return ERR_ARF_NOT_AVAILABLE;
    int code = gSoapsvr_PafLib.pafOpenArfId(id, 0, arf ? arf : "");
    if (code) {
        *id = 0;
        return code;
    }
    if (maxAddresses) {
        *maxAddresses = 100;
        char buffer[256] = "";
        if (gSoapsvr_PafLib.pafGetPropertiesId(*id, "MaxAddressesReturned", buffer, 255) == 0) {
            fileMaximum = atoi(buffer);
            *maxAddresses = fileMaximum;
        }
        gSoapsvr_PafLib.pafSetPropertiesId(*id, "ReturnFormattedAddress", "True");
    }
    for (const std::string& entry : gDefaultProperties) {
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
        if (Is(name.c_str(), "MaxAddressesReturned")) {
            if (maxAddresses && !value.empty()) *maxAddresses = atoi(value.c_str());
            continue;
        }
        if (IsServerOnlyProperty(name.c_str())) continue;
        gSoapsvr_PafLib.pafSetPropertiesId(*id, name.c_str(), value.c_str());
    }
    return 0;
}

std::string Property(int id, const char* name) {
    char buffer[256] = "";
    if (gSoapsvr_PafLib.pafGetPropertiesId(id, name, buffer, 255) != 0) return "";
    return buffer;
}

void FinishArfSetup(int id, int fileMaximum, char* delimiter, int* maxAddresses, std::string* geocodes,
                    std::string* countryCode) {
    if (maxAddresses) {
        *maxAddresses = ClampMaximum(*maxAddresses);
        // The property is raised to the request's maximum, never lowered.
        if (fileMaximum < *maxAddresses)
            gSoapsvr_PafLib.pafSetPropertiesId(id, "MaxAddressesReturned", std::to_string(*maxAddresses).c_str());
    }
    if (delimiter) {
        std::string d = Property(id, "Delimiter");
        *delimiter = d.empty() ? '\t' : d[0];
    }
    if (geocodes) *geocodes = Property(id, "GeographicalCodes2");
    if (countryCode) *countryCode = Property(id, "CountryCode");
}

}  // namespace

bool IsServerOnlyProperty(const char* name) {
    static const char* const kNames[] = {
        // credentials
        "UserId", "Password", "Token",
        // the address library's connection to a socket server
        "UseSockets", "TcpHost", "TcpPort",
        // files, folders and reference files of the server
        "OpenARF", "OpenArfs", "OpenArfPaths", "ArfBaseDir", "PafDir", "OldPostcodeGif",
        // read by the operations themselves
        "DistributePolygonSearchResults", "ValidateUseGetHint", "MaxAddressesReturned"};
    for (const char* n : kNames)
        if (Is(name, n)) return true;
    return false;
}

int OpenArfWithProperties(const char* arf, const PropertyList& properties, int* id, char* delimiter,
                          int* maxAddresses, std::string* geocodes, std::string* countryCode) {
    int fileMaximum = 100;
    if (int code = OpenRequestArf(arf, id, maxAddresses, fileMaximum)) return code;
    for (int i = 0; i < properties.Count(); ++i) {
        const char* name = properties.Name(i);
        if (!name) continue;
        const char* value = properties.Value(i);
        if (Is(name, "MaxAddressesReturned")) {
            if (maxAddresses) *maxAddresses = value ? atoi(value) : 0;
            continue;
        }
        if (IsServerOnlyProperty(name)) continue;
        gSoapsvr_PafLib.pafSetPropertiesId(*id, name, value ? value : "");
    }
    FinishArfSetup(*id, fileMaximum, delimiter, maxAddresses, geocodes, countryCode);
    return 0;
}

int OpenArfWithDelimiter(const char* arf, int* id, char* delimiter, int* maxAddresses, std::string* geocodes) {
    char wanted = *delimiter;
    int fileMaximum = 100;
    if (int code = OpenRequestArf(arf, id, maxAddresses, fileMaximum)) return code;
    if (wanted) {
        char text[2] = {wanted, 0};
        gSoapsvr_PafLib.pafSetPropertiesId(*id, "Delimiter", text);
    }
    FinishArfSetup(*id, fileMaximum, delimiter, maxAddresses, geocodes, nullptr);
    return 0;
}

int GetLastResult(int code, int id, std::vector<char>& buffer, char*& result) {
    if (code != kPafResultTooLong) return code;
    char length[256] = "";
    int rc = gSoapsvr_PafLib.pafGetPropertiesId(id, "LastResultLength", length, 255);
    if (rc) return rc;
    if (!length[0]) return kPafResultTooLong;
    long n = atol(length);
    if (n < 0) return kPafResultTooLong;
    buffer.assign(static_cast<size_t>(n) + 2, '\0');
    result = buffer.data();
    return gSoapsvr_PafLib.pafGetPropertiesId(id, "LastResult", buffer.data(), static_cast<int>(n) + 1);
}

int GetArfProperty(int id, const char* name, std::string& value) {
    value.clear();
    char buffer[1024] = "";
    int code = gSoapsvr_PafLib.pafGetPropertiesId(id, name, buffer, 1023);
    if (code == 0) {
        value = buffer;
        return 0;
    }
    if (code != kPafResultTooLong) return code;
    char length[1024] = "";
    code = gSoapsvr_PafLib.pafGetPropertiesId(id, "LastResultLength", length, 1023);
    if (code == 0 && !length[0]) code = kPafResultTooLong;
    if (code) return code;
    long n = atol(length);
    std::vector<char> large(static_cast<size_t>(n > 0 ? n : 0) + 2, '\0');
    code = gSoapsvr_PafLib.pafGetPropertiesId(id, "LastResult", large.data(), static_cast<int>(n) + 1);
    if (code == 0) value = large.data();
    return code;
}

std::string GetRequestProperty(const PropertyList& properties, const char* name, bool useDefaults) {
    for (int i = 0; i < properties.Count(); ++i) {
        const char* n = properties.Name(i);
        if (n && Is(n, name)) {
            const char* v = properties.Value(i);
            return v ? v : "";
        }
    }
    if (useDefaults) {
        size_t length = strlen(name);
        for (const std::string& entry : gDefaultProperties)
            if (entry.size() > length && strncasecmp(entry.c_str(), name, length) == 0 && entry[length] == '=')
                return entry.substr(length + 1);
    }
    return "";
}

int IntlResultStatus(const char* record, char delimiter) {
    std::string field = GetField(record, 33, delimiter);
    if (field == "A") return 0;
    if (field == "B" || field == "C") return 1;
    return 2;
}

std::string ErrorText(int id, int code) {
    (void)id;
    if (IsAuthenticationError(code)) return "Authentication error";
    if (code == ERR_ARF_NOT_AVAILABLE) return "ARF not available";
    char text[256] = "";
    if (!gSoapsvr_PafLib.pafGetErrorDescription || gSoapsvr_PafLib.pafGetErrorDescription(text, code, 255) != 0)
        return "";
    return NameFilesOnly(text);
}

std::string StanErrorText(int code) {
    return StanErrorTextOf(code);
}

std::string GetServerProperty(const char* name) {
    if (Is(name, "Name")) return "QZ SOAP Server";
    if (Is(name, "SuggestedMaximumConnections")) return std::to_string(GetSuggestedMaxConnections());
    return "";
}
