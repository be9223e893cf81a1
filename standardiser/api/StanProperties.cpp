// Library and handle properties.

#include <strings.h>

#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bindings/stanlib/StanFunctions.h"
#include "common/Portability.h"
#include "common/config/Registry.h"
#include "common/sealing/Base64.h"
#include "standardiser/api/StanErrors.h"
#include "standardiser/api/StanLibrary.h"
#include "standardiser/api/StanRemote.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/GrammarTable.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/GrammarErrors.h"

STAN_EXPORT StanGetPropertiesProc stanGet_Properties;
STAN_EXPORT StanPutPropertiesProc stanPut_Properties;
STAN_EXPORT StanGetPropertyProc stanGetProperty;
STAN_EXPORT StanPutPropertyProc stanPutProperty;

std::string GetProperties(const char* name);
bool PutProperties(const char* name, const char* value);
int GetHandleProperty(int handle, const char* name, char* value, int size, int& needed);

namespace {

bool Is(const char* name, const char* known) {
    return strcasecmp(name, known) == 0;
}

// The library's switches take "True" and "False" only, in any letter case.
bool IsTrue(const char* value) {
    return value && Is(value, "True");
}

bool IsFalse(const char* value) {
    return value && Is(value, "False");
}

// Returns false and leaves value alone for an unknown name, which lets callers go on to the next
// source.
bool GetLocalLibraryProperty(const char* name, std::string& value) {
    if (Is(name, "ActiveClientCount"))
        value = std::to_string(CountActiveHandles());
    else if (Is(name, "LogFile")) {
        char log[PATH_MAX];
        GetLibraryLogFileName(log);
        value = log;
    } else {
        return false;
    }
    return true;
}

// The five names answered locally in both modes: the socket settings, and the
// local library's own properties under the prefix "Local".
bool GetSocketProperty(const char* name, std::string& value) {
    if (Is(name, "UseSockets"))
        value = GetSocketMode() == 1 ? "True" : "False";
    else if (Is(name, "TcpHost"))
        value = GetStanTcpHost();
    else if (Is(name, "TcpPort"))
        value = GetStanTcpPort();
    else
        return strncasecmp(name, "Local", 5) == 0 && GetLocalLibraryProperty(name + 5, value);
    return true;
}

bool PutSocketProperty(const char* name, const char* value) {
    // Whatever is not "True", null and misspellings included, switches to mode 2. AutoLoad
    // differs: there an unrecognised value changes nothing.
    if (Is(name, "UseSockets"))
        SetSocketMode(IsTrue(value) ? 1 : 2);
    else if (Is(name, "TcpHost"))
        CopyCut(GetStanTcpHost(), GetStanTcpHostSize(), value ? value : "");
    else if (Is(name, "TcpPort"))
        CopyCut(GetStanTcpPort(), GetStanTcpPortSize(), value ? value : "");
    else
        return false;
    return true;
}

std::string ReadTopLevelKey(const char* key, const char* fallback) {
    char value[1024];
    int size = sizeof value;
    if (LookUpRegistry_(nullptr, key, value, size) != 0) return fallback;
    return value;
}

// The grammar's checksum is computed once and cached by the grammar, which
// handles of several threads share.
QZMutex checksumLock(QZMUTEX_NOT_RECURSIVE);

}  // namespace

// An unknown name gives an empty string, so callers cannot tell it from an empty property. The
// "Properties" list leaves out some names answered here: "Name", "AutoLoad", "MervishIdPrefix" and
// the "PAF:" prefix.
std::string GetProperties(const char* name) {
    if (Is(name, "Properties"))
        return "ClientCount;LoadedGrammars;PafVersionInfo;PafVersionCycle;PafVersionRelease;"
               "AmasCertifiedDate;"
               "StanVersion;StanMachine";
    if (Is(name, "ClientCount")) return std::to_string(GetClientCount());
    if (Is(name, "LoadedGrammars")) {
        // The list is a heap array that belongs to this function, so it is copied before delete[];
        // null reads as empty.
        char* list = GetListOfOpenGrammars();
        std::string text = list ? list : "";
        delete[] list;
        return text;
    }
    if (Is(name, "PafVersionInfo")) {
        char value[1024] = "";
        GetPafProperty("PafVersionInfo", value, 1023);
        return value;
    }
    if (Is(name, "PafVersionCycle") || Is(name, "PafVersionRelease")) {
        int cycle = 0, release = 0;
        GetPafVersion(cycle, release);
        return std::to_string(Is(name, "PafVersionCycle") ? cycle : release);
    }
    if (Is(name, "AmasCertifiedDate")) return ReadTopLevelKey("AmasCertifiedDate", "");
    if (Is(name, "Name")) return "Name";
    if (Is(name, "StanVersion")) {
        int a, b, c, d;
        GetStanVersion(a, b, c, d);
        char text[64];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", a, b, c, d);
        return text;
    }
    if (Is(name, "StanMachine")) {
        char machine[256] = "";
        GetComputerName_(machine, sizeof machine);
        return machine;
    }
    if (Is(name, "AutoLoad")) return gbAutoLoad ? "True" : "False";
    if (Is(name, "MervishIdPrefix")) return ReadTopLevelKey("MervishIdPrefix", "INT18_");
    if (strncasecmp(name, "PAF:", 4) == 0) {
        char value[1024] = "";
        GetPafProperty(name + 4, value, 1023);
        return value;
    }
    return "";
}

// The result says whether the name is known, not whether the value took effect: AutoLoad with
// "yes" keeps its setting and still returns true, which stanPut_Properties() reports as 0.
bool PutProperties(const char* name, const char* value) {
    if (Is(name, "AutoLoad")) {
        if (IsTrue(value)) gbAutoLoad = true;
        if (IsFalse(value)) gbAutoLoad = false;
        return true;
    }
    return false;
}

int stanGet_Properties(const char* name, char* value, int size) {
    if (!name) name = "";
    std::string text;
    if (GetSocketProperty(name, text)) {
        CopyCut(value, size, text.c_str());
        return 0;
    }
    // "N:name" asks for a property of handle N.
    char* end = nullptr;
    // The digit test keeps strtol() from taking leading blanks or a sign. "12:Country" gives
    // number 12 with end at the colon, so "Country" is asked of handle 12; "12Country" has no
    // colon there and goes on as a library name.
    long number = std::isdigit(static_cast<unsigned char>(name[0])) ? std::strtol(name, &end, 10) : 0;
    if (number > 0 && number <= INT_MAX && end && *end == ':') {
        int needed = 0;
        int code = GetHandleProperty(static_cast<int>(number), end + 1, value, size, needed);
        return code == ERR_STAN32_VALUE_TOO_LONG ? needed : 0;
    }
    if (UseSocketServer()) {
        // The server sends the whole value; it reaches the caller as a local
        // value of the same length would.
        char whole[2048] = "";
        int code = GetPropertiesViaSocket(name, whole, sizeof whole);
        if (code) {
            CopyCut(value, size, "");
            return code;
        }
        text = whole;
    } else {
        // In local mode these names work without "Local" as well. In remote mode the bare name is
        // sent to the server, and only the prefixed form asks this process.
        if (GetLocalLibraryProperty(name, text)) {
            CopyCut(value, size, text.c_str());
            return 0;
        }
        if (stanInitStatus.load() == ERR_STAN32_NOTINITIALIZED) ResetStanGlobals();
        text = GetProperties(name);
    }
    if (value && size > 0) value[0] = 0;
    // The length is capped at INT_MAX because the result is an int; a null value makes the call a
    // pure length query.
    int length = text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
    if (!value) return length;
    // A value fits only with its NUL; otherwise it is cut and its length given.
    CopyCut(value, size, text.c_str());
    return length < size ? 0 : length;
}

// Socket settings are applied in this process and not forwarded, so the mode can be switched
// whichever mode is on.
int stanPut_Properties(const char* name, const char* value) {
    if (!name) name = "";
    if (PutSocketProperty(name, value)) return 0;
    if (UseSocketServer()) return PutPropertiesViaSocket(name, value);
    if (stanInitStatus.load() == ERR_STAN32_NOTINITIALIZED) ResetStanGlobals();
    return PutProperties(name, value) ? 0 : ERR_STAN32_INVALID_PROPERTY;
}

namespace {

// The checksum text of a name beginning "CheckSum".
int ChecksumProperty(GrammarLoader* grammar, const char* name, std::string& text) {
    if (grammar->GetGrammar().iReadFlag != CGrammar::kFullRead) return ERR_GRAMMAR_NOT_OPEN;
    uint64_t sum;
    {
        QZScopedLock lock(checksumLock, true);
        sum = grammar->Checksum();
    }
    char buffer[64];
    // A zero sum prints as "0" in the Dec and Hex forms but leaves plain "CheckSum" empty. Any
    // other name with this prefix also leaves text empty, with code 0.
    if (Is(name, "CheckSumDec")) {
        std::snprintf(buffer, sizeof buffer, "%" PRIu64, sum);
        text = buffer;
    } else if (Is(name, "CheckSumHex")) {
        std::snprintf(buffer, sizeof buffer, "%" PRIx64, sum);
        text = buffer;
    } else if (Is(name, "CheckSum") && sum != 0) {
        unsigned char bytes[8];
        // Shifts of 56 down to 0 put the most significant byte first whatever the machine's byte
        // order: 0x0102030405060708 becomes the bytes 1 to 8 in that order.
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(sum >> (56 - 8 * i));
        text = Base64Encode(bytes, 8, true);
    }
    return 0;
}

}  // namespace

// Where the text is measured here, for checksums and remote handles, needed counts the NUL: 10
// characters that do not fit give 11.
int GetHandleProperty(int handle, const char* name, char* value, int size, int& needed) {
    needed = 0;
    if (!name) name = "";
    if (size <= 0) value = nullptr;
    if (value) value[0] = 0;
    StanInfo* info = nullptr;
    // Declared before the handle is acquired so that its destructor runs on every return below,
    // the early ones included.
    DecrementStanUseWhenFinished release(info);
    int code = AcquireStanInfo(handle, info);
    if (code) return code;
    if (info->serverHandle) {
        // Must precede building the request: a reopened handle may have a new number on the
        // server, so serverHandle is read only afterwards. Server handle 7 and "Country" then
        // travel as "7:Country", which stanGet_Properties() on the server splits again.
        code = ReopenIfBroken(info);
        if (code) return code;
        std::string request = std::to_string(info->serverHandle) + ":" + name;
        char whole[2048] = "";
        code = GetPropertiesViaSocket(request.c_str(), whole, sizeof whole);
        size_t length = std::strlen(whole);
        // The value is measured here so that the caller's buffer takes it whole or stays empty:
        // "AU" with size 2 needs 3 and gives ERR_STAN32_VALUE_TOO_LONG.
        if (code)
            needed = code;
        else if (value && length < static_cast<size_t>(size))
            std::memcpy(value, whole, length + 1);
        else
            needed = static_cast<int>(length) + 1;
        return needed ? ERR_STAN32_VALUE_TOO_LONG : 0;
    }
    if (strncasecmp(name, "CheckSum", 8) == 0 && info->grammar) {
        std::string text;
        code = ChecksumProperty(info->grammar, name, text);
        if (code) return code;
        if (!text.empty()) {
            if (value && text.size() < static_cast<size_t>(size))
                std::memcpy(value, text.c_str(), text.size() + 1);
            else
                needed = static_cast<int>(text.size()) + 1;
        }
        return needed ? ERR_STAN32_VALUE_TOO_LONG : 0;
    }
    size_t engineNeeded = 0;
    // The engine is asked first, and the grammar answers only what the engine does not. A handle
    // without an engine goes straight to the grammar.
    if (info->engine &&
        info->engine->GetProperty(name, value, value ? static_cast<size_t>(size) : 0, engineNeeded)) {
        needed = engineNeeded > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(engineNeeded);
        return needed ? ERR_STAN32_VALUE_TOO_LONG : 0;
    }
    if (!info->grammar) return ERR_STAN32_SYSTEM_INVALID_ID;
    needed = info->grammar->GetGrammar().GetProperty(name, value, value ? size : 0);
    return needed ? ERR_STAN32_VALUE_TOO_LONG : 0;
}

int stanGetProperty(int handle, const char* name, char* value, int size) {
    int needed = 0;
    return GetHandleProperty(handle, name, value, size, needed);
}

int stanPutProperty(int handle, const char* name, const char* value) {
    if (!name) return ERR_STAN32_INVALID_ARG;
    if (!value) value = "";
    StanInfo* info = nullptr;
    DecrementStanUseWhenFinished release(info);
    int code = AcquireStanInfo(handle, info);
    if (code) return code;
    if (info->serverHandle) {
        code = ReopenIfBroken(info);
        if (code) return code;
        return PutPropertyViaSocket(info->serverHandle, name, value);
    }
    if (!info->engine) return ERR_STAN32_SYSTEM_INVALID_ID;
    // The prefix is ten characters including the colon, so "PARAMETERS" does not match it and
    // reaches the list form below.
    if (strncasecmp(name, "PARAMETER:", 10) == 0) {
        info->engine->SetParameter(name + 10, value);
        return 0;
    }
    if (Is(name, "PARAMETERS")) {
        // Reads "name=value" items separated by semicolons. For "A=1;B=2" the first round finds
        // '=' at 1 and ';' at 3 and sets A to 1; the second starts at 4, finds no further
        // semicolon, sets B to 2 and stops. A value may hold '=' but not ';'.
        std::string list = value;
        size_t pos = 0;
        while (pos < list.size()) {
            size_t eq = list.find('=', pos);
            size_t semi = list.find(';', pos);
            // An item without '=' ends the list and keeps what is already set: "A=1;B;C=3" sets A
            // alone, and the call still returns 0.
            if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) break;
            std::string parameter = list.substr(pos, eq - pos);
            std::string text =
                list.substr(eq + 1, semi == std::string::npos ? std::string::npos : semi - eq - 1);
            info->engine->SetParameter(parameter.c_str(), text.c_str());
            if (semi == std::string::npos) break;
            pos = semi + 1;
        }
        return 0;
    }
    return ERR_STAN32_INVALID_PROPERTY;
}
